// ScriptType08: construction on the large object, the ready-part query, the chance start of the
// last ready part (through the part's real start), the acceptance test and the binder.
#include "guest/large_object/lobj_hits.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/st21.h"
#include "tests/guest/script_types_4/st21_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"

namespace types4_test {
namespace st08_variant_test {

constexpr u32 OBJ = 0x640000, OWNER = 0x6f0000, PART0 = 0x650000, PART_STRIDE = 0x1000;
constexpr u32 HELPERS = 0x660000, PART_TABLE = 0x668000, QUERY_FN = 0x7e9000;

class St08Test : public St21Test {
 protected:
  void SetUp() override {
    St21Test::SetUp();
    put_u8(HELPER_POOL_READY, 1);
    plant_table(PART_TABLE);
    plant_table(HELPERS + 0x100);  // the helpers' and the node's table
    put_u32(HELPERS, HELPERS + 0x100);         // transform helper
    put_u32(HELPERS + 0x40, HELPERS + 0x100);  // link helper's node
    put_u32(HELPERS + 0x80 + GO464_HELPER_NODE, HELPERS + 0x40);
    plant_table(ST08_VTABLE);
    put_u32(ST08_VTABLE + ST08_SLOT_QUERY, QUERY_FN);
    on_call(QUERY_FN, [this](GuestContext& c) {
      ++queries;
      c.fpr[0].f = query;
    });
    put_u32(OBJ + GOBJ_VTABLE, ST08_VTABLE);
    put_u32(OBJ + GOBJ_DESCRIPTOR, ST08_CLASS);
    cue_test::plant_cue_requests();
  }
  // n parts with these states (0 = ready); other bits of the flag byte set around the count.
  void parts(std::initializer_list<u32> states) {
    u32 i = 0;
    for (u32 s : states) {
      const u32 p = PART0 + PART_STRIDE * i;
      put_u32(p + GOBJ_VTABLE, PART_TABLE);
      put_u32(p + GOBJ_XFORM_HELPER, HELPERS);
      put_u32(p + GOBJ_LINK_HELPER, HELPERS + 0x80);
      put_u32(p + GO464_OWNER, OWNER);
      put_u32(p + GO464_BANK, 0xffffffff);
      put_u32(p + GO464_EVENT, 0xffffffff);
      put_u32(p + GO464_STATE, s);
      put_u32(OBJ + ST08_PARTS + 4 * i, p);
      ++i;
    }
    put_u8(OBJ + ST08_PART_FLAGS, u8(0xe1 | (i << 1)));
  }
  u32 state(u32 i) { return get_u32(PART0 + PART_STRIDE * i + GO464_STATE); }

  f32 query = 0.0f;
  u32 queries = 0;
};

TEST_F(St08Test, ConstructorIsTheLargeObjectsWithTheClassIdentity) {
  EXPECT_EQ(call<u32>(0x2bd1e0, OBJ), OBJ);
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST08_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST08_CLASS);
  EXPECT_EQ(get_u8(OBJ + ST08_PART_FLAGS) & 0x1e, 0u);
  EXPECT_TRUE(obj_is_kind_of(ctx, OBJ, LO_CLASS));
}

TEST_F(St08Test, AnyReadyPartAnswersOne) {
  struct Case {
    std::initializer_list<u32> states;
    f32 want;
  };
  const Case cases[] = {{{}, 0.0f}, {{1, 2}, 0.0f}, {{1, 1, 0}, 1.0f}, {{0}, 1.0f}};
  for (const Case& k : cases) {
    parts(k.states);
    EXPECT_EQ(f32_bits(call<f32>(0x2bd220, OBJ)), f32_bits(k.want)) << k.states.size();
  }
}

TEST_F(St08Test, WithoutAReadyPartNothingStartsAndNoDrawIsMade) {
  for (auto states : {std::initializer_list<u32>{}, {1, 2, 1}}) {
    parts(states);
    put_u32(sound_test::RANDOM_SEED, 1234);
    EXPECT_EQ(call<u32>(0x2bd270, OBJ, ST08_FLAG_CHANCE_SURE), 0u);
    EXPECT_EQ(get_u32(sound_test::RANDOM_SEED), 1234u);
  }
  EXPECT_TRUE(cue_test::requested_cues().empty());
}

TEST_F(St08Test, TheLastReadyPartIsTheOneStarted) {
  parts({0, 1, 0});
  next_draw(0x3f7fffff);  // the surest chance still starts on the highest draw below 1
  EXPECT_EQ(call<u32>(0x2bd270, OBJ, ST08_FLAG_CHANCE_SURE), 1u);
  EXPECT_EQ(state(2), 1u) << "started";
  EXPECT_EQ(state(0), 0u);
  EXPECT_EQ(state(1), 1u);
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{GO464_CUE});  // the part's cue
}

TEST_F(St08Test, TheFlagsChooseTheChance) {
  struct Case {
    u32 flags, chance;
  };
  const Case cases[] = {
      {0, ST08_CHANCE_DEFAULT},
      {ST08_FLAG_CHANCE_QUARTER, ST08_CHANCE_QUARTER},
      {ST08_FLAG_CHANCE_HALF | ST08_FLAG_CHANCE_QUARTER, ST08_CHANCE_HALF},
      {ST08_FLAG_CHANCE_SURE | ST08_FLAG_CHANCE_HALF, ST08_CHANCE_SURE},
      {ST08_FLAG_QUERY | ST08_FLAG_REFUSE, ST08_CHANCE_DEFAULT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    // A draw equal to the chance starts the part; the next draw above it does not. The sure
    // chance, which no draw exceeds, starts on the highest draw below 1.
    parts({0});
    next_draw(k.chance == ST08_CHANCE_SURE ? 0x3f7fffff : k.chance);
    EXPECT_EQ(call<u32>(0x2bd270, OBJ, k.flags), 1u);
    EXPECT_EQ(state(0), 1u);
    if (k.chance != ST08_CHANCE_SURE) {
      parts({0});
      next_draw(k.chance + 1);
      EXPECT_EQ(call<u32>(0x2bd270, OBJ, k.flags), 0u);
      EXPECT_EQ(state(0), 0u);
    }
  }
}

TEST_F(St08Test, AcceptanceLetsTheQueryBitThroughOnAPositiveQuery) {
  struct Case {
    u32 flags;
    f32 query;
    u8 gate;    // byte +490 (bit 4 opens the large object's own test)
    u32 all;    // word +2080
    u32 want, queries;
  };
  const Case cases[] = {
      {ST08_FLAG_REFUSE | ST08_FLAG_QUERY, 1.0f, 0x10, 0, 0, 0},  // refused before the query
      {ST08_FLAG_QUERY, 1.0f, 0x00, 0, 1, 1},                     // the query passes it
      {ST08_FLAG_QUERY, 0.0f, 0x10, 0, 1, 1},                     // the base test decides
      {ST08_FLAG_QUERY, 0.0f, 0x00, 0, 0, 1},
      {ST08_FLAG_QUERY, -1.0f, 0x00, 0, 0, 1},
      {0x8, 1.0f, 0x10, 0x8, 1, 0},                               // no query bit: base only
      {0x8, 1.0f, 0x10, 0x18, 0, 0},
      {0x8, 1.0f, 0x00, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    put_u8(OBJ + LO_F490, k.gate);
    put_u32(OBJ + LO_GATE_C_ALL, k.all);
    put_u32(OBJ + LO_GATE_C_SOME, 0);
    query = k.query;
    queries = 0;
    EXPECT_EQ(call<u32>(0x2bd370, OBJ, k.flags), k.want);
    EXPECT_EQ(queries, k.queries);
    if (k.queries == 0) {
      EXPECT_EQ(call<u32>(0x2bd370, OBJ, k.flags), lobj_gate_test_c(ctx, OBJ, k.flags));
    }
  }
}

TEST_F(St08Test, TheBinderRegistersFourteenMethods) {
  expect_binder(0x2bd400, ST08_INVOKERS, ST08_MEMBERS, ST08_METHOD_COUNT);
}

}  // namespace st08_variant_test
}  // namespace types4_test
