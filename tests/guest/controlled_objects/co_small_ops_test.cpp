// The controlled object's small operations: recent objects, the candidate switches and the
// lock-on command, the state-44 reset and the return to a start position.
#include "guest/controlled_objects/co_items.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "tests/guest/controlled_objects/co_target_fixture.h"

namespace co_target_test {
namespace {

constexpr u32 RUNNER = 0x760000, STATE = 0x760100, DATA = 0x760200, DATA_TABLE = 0x760300;
constexpr u32 PLAYER = 0x768000;

class CoSmallOps : public CoTargetTest {
 protected:
  std::vector<std::pair<u32, f32>> recent() {
    std::vector<std::pair<u32, f32>> v;
    for (u32 i = 0; i < CO_RECENT_COUNT; ++i)
      v.push_back({get_u32(OBJ + CO_RECENT_OBJECTS + 8 * i), get_f32(OBJ + CO_RECENT_OBJECTS + 8 * i + 4)});
    return v;
  }
};

TEST_F(CoSmallOps, RecentObjectsRefreshOrEvictTheLeastTimeLeft) {
  for (u32 i = 0; i < 8; ++i) {
    put_u32(OBJ + CO_RECENT_OBJECTS + 8 * i, 0x100 + i);
    put_f32(OBJ + CO_RECENT_OBJECTS + 8 * i + 4, i == 3 || i == 6 ? 0.5f : 2.0f);
  }
  auto want = recent();
  cobj_recent_add(ctx, OBJ, 0x105, 9.0f);  // present: only its time
  want[5].second = 9.0f;
  EXPECT_EQ(recent(), want);
  cobj_recent_add(ctx, OBJ, 0x200, 4.0f);  // the first of the two with 0.5 left goes
  want[3] = {0x200, 4.0f};
  EXPECT_EQ(recent(), want);
  cobj_recent_add(ctx, OBJ, 0x201, 1.0f);
  want[6] = {0x201, 1.0f};
  EXPECT_EQ(recent(), want);
}

TEST_F(CoSmallOps, LockOnCommandStaysEnabledWhileEitherSwitchIsOn) {
  const u32 rec = OBJ + LO_PARAMS;
  put_u32(rec + 768, 3);
  put_words(rec, {108, 0, 0, 1, 7, 0, 0, 1, 108, 0, 0, 1});  // enabled bytes at +12
  auto enabled = [&] {
    return std::vector<u8>{get_u8(rec + 12), get_u8(rec + 16 + 12), get_u8(rec + 32 + 12)};
  };
  struct Step {
    bool comp12;
    u8 flag;
    std::vector<u8> after;
  };
  const Step steps[] = {
      {true, 0, {0, 1, 0}},   // both off: 108 disabled, command 7 untouched
      {true, 1, {1, 1, 1}},
      {false, 0, {1, 1, 1}},  // the other switch is still on
      {true, 0, {0, 1, 0}},
      {false, 2, {1, 1, 1}},  // the flag byte is stored as given; the bindings take 1
  };
  for (const Step& s : steps) {
    if (s.comp12)
      cobj_set_pick_comp12_ok(ctx, OBJ, s.flag);
    else
      cobj_set_pick_plain_ok(ctx, OBJ, s.flag);
    EXPECT_EQ(get_u8(OBJ + (s.comp12 ? CO_PICK_COMP12_OK : CO_PICK_PLAIN_OK)), s.flag);
    EXPECT_EQ(enabled(), s.after);
  }
}

TEST_F(CoSmallOps, State44ResetClearsOnlyInState44) {
  put_u32(OBJ + LO_RUNNER, RUNNER);
  put_u32(RUNNER + 8, STATE);
  put_u32(RUNNER + 40, DATA_TABLE);
  put_u32(DATA_TABLE + 4 * 2, DATA);
  for (s32 code : {43, 44}) {
    put_words(STATE, {0, 2, u32(code)});
    put_u32(DATA + CO_STATE44_WORD, 0x55);
    cobj_state44_reset(ctx, OBJ);
    EXPECT_EQ(get_u32(DATA + CO_STATE44_WORD), code == 44 ? 0u : 0x55u);
  }
}

TEST_F(CoSmallOps, ReturnToStartOrToTheFirstActivePlayer) {
  put_vec4(OBJ + LO_SYNCED_POSITION, {1, 2, 3, 1});
  put_vec4(OBJ + 1984, {5, 5, 5, 5});
  made(PLAYER);
  Vec4 placed{};  // the translation handed to the object's own set-matrix operation
  on_call(FN_LO + 52, [&](GuestContext& c) {
    for (u32 i = 0; i < 4; ++i) placed[i] = mem_loadf(reg_u32(c, R_A1) + 48 + 4 * i);
  });
  put_vec4(PLAYER + LO_POSITION, {7, 8, 9, 1});
  // Not registered, no active player: it stays.
  cobj_return_to_start(ctx, OBJ);
  EXPECT_EQ(get_vec4(OBJ + 1984), (Vec4{5, 5, 5, 5}));
  put_words(REGISTRY_SLOTS, {0, PLAYER, 0, 1, 1, 0, 0, 0});  // key 0 active with the player
  cobj_return_to_start(ctx, OBJ);
  EXPECT_EQ(placed, (Vec4{7, 8, 9, 1}));
  EXPECT_EQ(get_vec4(OBJ + 1984), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(ops_of(OBJ, 12).size(), 1u);
}

}  // namespace
}  // namespace co_target_test
