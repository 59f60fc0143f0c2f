// The controller's chance and value tables, its allow and deny lists and the acceptance test.
#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {
namespace chance_tables_test {

constexpr u32 ROLL0 = 0x12dc90, ROLL1 = 0x12ddb0, ROLL2 = 0x12ded0, VALUE = 0x12e010;
constexpr u32 ACCEPTS = 0x12e0a0, ADD = 0x12e1a0, REMOVE = 0x12e210, CLEAR = 0x12e280;
constexpr u32 CONTAINS = 0x12e2c0, COUNT = 0x12e360, ITEM = 0x12e3a0, SET_ADD = 0x12e3f0;
constexpr u32 SET_CONTAINS = 0x12e460, SET_REMOVE = 0x12e4a0;
constexpr u32 CTL = 0x5d0000, MAIN_STATE = 0x5d0400, SUB = 0x5d0500, SUB_STATE = 0x5d0600;
constexpr u32 SUBS = 0x5d0700, TABLE = 0x5d0800, SUB_TABLE = 0x5d0900, BYTES = 0x5d0a00;
constexpr u32 VALUES = 0x5d0b00, MAIN_DEF = 0x5d0c00;

// The owner is in main state 1 (of two) and its sub-state 2; tables 0 to 2 share one sub-table
// of 3 rows and 4 columns.
class Chances : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    put_u32(CTL + BCTL_RUNNER + RUNNER_DEF, MAIN_DEF);
    put_u32(MAIN_DEF + DEF_STATE_COUNT, 2);
    put_u32(CTL + BCTL_RUNNER + RUNNER_CURRENT, MAIN_STATE);
    put_u32(MAIN_STATE + STATE_POSITION, 1);
    put_u32(CTL + BCTL_SUB_RUNNERS, SUBS);
    put_u32(SUBS + 4, SUB);
    put_u32(SUB + RUNNER_CURRENT, SUB_STATE);
    put_u32(SUB_STATE + STATE_POSITION, 2);
    for (u32 t = 0; t < 3; ++t) put_u32(CTL + BCTL_TABLES + 4 * t, TABLE);
    put_u32(TABLE + 4, SUB_TABLE);
    put_words(SUB_TABLE, {3, 4, BYTES});
    put_bytes(BYTES + 8, {0, 100, 101, 50});  // row 2
  }
  u32 rolls(u32 entry, s32 column, u32 n, u32 above = 7) {
    u32 hits = 0;
    for (u32 i = 0; i < n; ++i) hits += call<u32>(entry, CTL, column, above);
    return hits;
  }
};

TEST_F(Chances, ChancesOfNoneAlwaysAndAbove100) {
  for (u32 entry : {ROLL0, ROLL1, ROLL2}) {
    EXPECT_EQ(rolls(entry, 0, 50), 0u) << std::hex << entry;
    EXPECT_EQ(rolls(entry, 1, 50), 50u) << std::hex << entry;
  }
  EXPECT_EQ(rolls(ROLL0, 2, 50), 50u);
  EXPECT_EQ(rolls(ROLL2, 2, 10, 7), 70u);  // the caller's value, without a roll
  const u32 half = rolls(ROLL0, 3, 400);
  EXPECT_GT(half, 120u);
  EXPECT_LT(half, 280u);
}

TEST_F(Chances, AnythingMissingOrOutsideGivesNoRoll) {
  const std::function<void()> breaks[] = {
      [&] { put_bytes(BYTES + 8, {100, 100, 100, 100}); put_u32(CTL + BCTL_TABLES, 0); },
      [&] { put_bytes(BYTES + 8, {100, 100, 100, 100}); put_u32(CTL + BCTL_RUNNER + RUNNER_CURRENT, 0); },
      [&] { put_bytes(BYTES + 8, {100, 100, 100, 100}); put_u32(SUBS + 4, 0); },
      [&] { put_bytes(BYTES + 8, {100, 100, 100, 100}); put_u32(SUB + RUNNER_CURRENT, 0); },
      [&] { put_bytes(BYTES + 8, {100, 100, 100, 100}); put_u32(TABLE + 4, 0); },
      [&] { put_bytes(BYTES + 8, {100, 100, 100, 100}); put_u32(SUB_STATE + STATE_POSITION, 3); },
      [&] { put_bytes(BYTES + 8, {100, 100, 100, 100}); put_u32(SUB_STATE + STATE_POSITION, u32(-1)); },
  };
  for (const auto& b : breaks) {
    SetUp();
    b();
    EXPECT_EQ(call<u32>(ROLL0, CTL, 1), 0u);
  }
  for (s32 column : {-1, 4}) EXPECT_EQ(call<u32>(ROLL1, CTL, column), 0u);
}

TEST_F(Chances, TableThreeValues) {
  EXPECT_EQ(call<f32>(VALUE, CTL, 5, 0), -1.0f);  // no table
  put_u32(CTL + BCTL_VALUE_TABLE, VALUES);
  put_words(VALUES, {2, 3, VALUES + 0x20, VALUES + 0x40});
  put_words(VALUES + 0x20, {7, 5});
  for (u32 i = 0; i < 6; ++i) put_f32(VALUES + 0x40 + 4 * i, 10.0f + f32(i));
  EXPECT_EQ(call<f32>(VALUE, CTL, 5, 2), 15.0f);
  EXPECT_EQ(call<f32>(VALUE, CTL, 7, 0), 10.0f);
  for (s32 column : {-1, 3}) EXPECT_EQ(call<f32>(VALUE, CTL, 5, column), -1.0f);
  EXPECT_EQ(call<f32>(VALUE, CTL, 6, 0), -1.0f);
}

// A controller the heap could not give (0, as its owner then holds it) and one whose table of
// sub-runners it could not give have no chance and no value, though address 0 holds what a
// controller there would lead to (the record's words, a sub-runner in the table's place).
TEST_F(Chances, NoControllerOrNoSubRunnersGiveNoRollAndNoValue) {
  put_bytes(BYTES + 8, {100, 100, 100, 100});
  put_u32(CTL + BCTL_VALUE_TABLE, VALUES);
  put_words(VALUES, {1, 1, VALUES + 0x20, VALUES + 0x40});
  put_words(VALUES + 0x20, {5});
  put_f32(VALUES + 0x40, 10.0f);
  for (u32 w = 0; w < 0x100; w += 4) put_u32(w, get_u32(CTL + w));
  put_u32(4, SUB);
  EXPECT_EQ(call<u32>(ROLL0, 0u, 1), 0u);
  EXPECT_EQ(call<u32>(ROLL2, 0u, 1, 7u), 0u);
  EXPECT_EQ(call<f32>(VALUE, 0u, 5, 0), -1.0f);
  put_u32(CTL + BCTL_SUB_RUNNERS, 0);
  EXPECT_EQ(call<u32>(ROLL0, CTL, 1), 0u);
  EXPECT_EQ(call<f32>(VALUE, CTL, 5, 0), 10.0f) << "the value table needs no sub-runner";
}

TEST_F(Chances, IdSets) {
  constexpr u32 SET = 0x5d1000;
  for (u32 i = 1; i <= 8; ++i) EXPECT_EQ(call<u32>(SET_ADD, SET, i * 10), 1u);
  EXPECT_EQ(call<u32>(SET_ADD, SET, 90u), 0u);  // full
  put_u32(SET + IDSET_COUNT, 7);
  EXPECT_EQ(call<u32>(SET_ADD, SET, 30u), 1u);  // already there
  EXPECT_EQ(get_u32(SET + IDSET_COUNT), 7u);
  put_words(SET, {5, 3, 4, 3, 6, 3});
  call<void>(SET_REMOVE, SET, 3u);  // every copy
  EXPECT_EQ(get_u32(SET + IDSET_COUNT), 2u);
  EXPECT_EQ(get_u32(SET + IDSET_ITEMS), 4u);
  EXPECT_EQ(get_u32(SET + IDSET_ITEMS + 4), 6u);
  EXPECT_EQ(call<u32>(SET_CONTAINS, SET, 6u), 1u);
  EXPECT_EQ(call<u32>(SET_CONTAINS, SET, 3u), 0u);
}

TEST_F(Chances, ListsBySelector) {
  call<void>(ADD, CTL, 11u, 0u);
  call<void>(ADD, CTL, 22u, 1u);
  call<void>(ADD, CTL, 33u, 2u);
  call<void>(ADD, CTL, 44u, 3u);  // no list
  EXPECT_EQ(call<s32>(COUNT, CTL, 0u), 2);
  EXPECT_EQ(call<s32>(COUNT, CTL, 1u), 2);
  EXPECT_EQ(call<s32>(COUNT, CTL, 2u), 2);  // list 0
  EXPECT_EQ(call<s32>(COUNT, CTL, 3u), 0);
  EXPECT_EQ(call<u32>(ITEM, CTL, 0u, 1), 33u);
  EXPECT_EQ(call<u32>(ITEM, CTL, 1u, 0), 22u);
  EXPECT_EQ(call<u32>(ITEM, CTL, 1u, 9), 0u);
  EXPECT_EQ(call<u32>(ITEM, CTL, 3u, 0), 0u);
  EXPECT_EQ(call<u32>(CONTAINS, CTL, 0u, 22u), 0u);
  EXPECT_EQ(call<u32>(CONTAINS, CTL, 2u, 22u), 1u);
  EXPECT_EQ(call<u32>(CONTAINS, CTL, 1u, 11u), 0u);
  call<void>(REMOVE, CTL, 33u, 2u);
  EXPECT_EQ(call<s32>(COUNT, CTL, 0u), 1);
  EXPECT_EQ(call<s32>(COUNT, CTL, 1u), 1);
  call<void>(CLEAR, CTL, 1u);
  EXPECT_EQ(call<s32>(COUNT, CTL, 1u), 0);
  EXPECT_EQ(call<s32>(COUNT, CTL, 0u), 1);
}

TEST_F(Chances, AcceptanceByListsAndArea) {
  const Obj x = large_object(0), centre = large_object(1);
  put_u32(x.o + LOBJ_SCRIPT_INSTANCE, 0x5e0400);
  EXPECT_EQ(call<u32>(ACCEPTS, CTL, x.o), 1u);  // empty lists, no area
  call<void>(ADD, CTL, 0x5e0400u, 1u);
  EXPECT_EQ(call<u32>(ACCEPTS, CTL, x.o), 0u);  // denied
  call<void>(CLEAR, CTL, 1u);
  call<void>(ADD, CTL, 0x5e0500u, 0u);
  EXPECT_EQ(call<u32>(ACCEPTS, CTL, x.o), 0u);  // not on the allow list
  call<void>(ADD, CTL, 0x5e0400u, 0u);
  EXPECT_EQ(call<u32>(ACCEPTS, CTL, x.o), 1u);
  // The area: the outer radius counts, within it inclusive.
  put_u32(CTL + BCTL_AREA_CENTRE, centre.o);
  put_f32(CTL + BCTL_AREA_OUTER, 5.0f);
  put_vec4(centre.o + LOBJ_POSITION, {3, 4, 0, 1});
  put_vec4(x.o + LOBJ_POSITION, {0, 0, 0, 1});
  EXPECT_EQ(call<u32>(ACCEPTS, CTL, x.o), 1u);  // no area flag
  put_u8(CTL + BCTL_AREA_FLAG, 1);
  EXPECT_EQ(call<u32>(ACCEPTS, CTL, x.o), 1u);  // exactly at the radius
  put_vec4(x.o + LOBJ_POSITION, {0, 0, -0.5f, 1});
  EXPECT_EQ(call<u32>(ACCEPTS, CTL, x.o), 0u);
  // Objects that are not scriptable are judged by the area alone.
  const u32 plain = OBJ_BASE + 5 * OBJ_STRIDE;
  put_u32(plain + 8, 0x382660);
  put_vec4(plain + LOBJ_POSITION, {3, 4, 1, 1});
  EXPECT_EQ(call<u32>(ACCEPTS, CTL, plain), 1u);
}

}  // namespace chance_tables_test
}  // namespace sh_test
