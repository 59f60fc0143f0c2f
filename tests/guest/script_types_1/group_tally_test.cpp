#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "guest/large_object/large_object.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace group_tally_test {

constexpr u32 KEY_A = 0x7a0000, KEY_B = 0x7a4000, CHAIN = 0x7b0000, CHAIN_STRIDE = 0x1000;
// The objects' definitions (their side at +184) and the engaged set's link records.
constexpr u32 DEFS = 0x7c0000, LINKS = 0x7c8000;

class GroupTally : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    put_words(TALLY_KEYS, {11, 12});
    put_u32(TALLY_ENGAGED + CMGR_CHAIN, 0);
    tally_reset(ctx);
  }
  // `o`'s side, in a definition of its own.
  void side(u32 o, s32 s) {
    const u32 d = DEFS + 0x100 * defs++;
    put_u32(o + LO_DEFINITION, d);
    put_u32(d + LODEF_SIDE, u32(s));
  }
  // `o` on the engaged set: its link record first on the set's chain.
  void engage(u32 o) {
    const u32 r = LINKS + 0x40 * links++;
    put_u32(r + state_classes_1::REC56_OWNER, o);
    put_u32(r + CLINK_CHAIN, get_u32(TALLY_ENGAGED + CMGR_CHAIN));
    put_u32(TALLY_ENGAGED + CMGR_CHAIN, r);
  }
  void key_objects(s32 a, s32 b) {
    put_words(REGISTRY_SLOTS, {11, KEY_A, 0, 0, 12, KEY_B, 0, 0});
    put_u32(KEY_A + LARGE_HEALTH, u32(a));
    put_u32(KEY_B + LARGE_HEALTH, u32(b));
    side(KEY_A, 2);
    side(KEY_B, 2);
  }
  // Chain objects: (health, side, engaged), linked in order from the head.
  void chain(const std::vector<std::tuple<s32, s32, bool>>& objects) {
    u32 prev = 0;
    for (u32 i = 0; i < objects.size(); ++i) {
      const u32 o = CHAIN + CHAIN_STRIDE * i;
      put_u32(o + LARGE_HEALTH, u32(std::get<0>(objects[i])));
      side(o, std::get<1>(objects[i]));
      if (std::get<2>(objects[i])) engage(o);
      put_u32(o + TALLY_CHAIN_NEXT, 0);
      put_u32(prev == 0 ? TALLY_CHAIN_HEAD : prev + TALLY_CHAIN_NEXT, o);
      prev = o;
    }
  }
  u32 defs = 0, links = 0;
};

TEST_F(GroupTally, ResetRuleComparesHealth) {
  EXPECT_EQ(get_f32(TALLY_RULE + TALLY_FACTOR), 1.0f);
  EXPECT_EQ(get_u32(TALLY_RULE + TALLY_CODE), 1u);
  key_objects(30, 20);
  // two engaged opponents; one of the same side and one not engaged are left out
  chain({{40, 3, true}, {99, 2, true}, {15, 3, true}, {77, 3, false}});
  EXPECT_EQ(group_tally_apply(ctx), 1u);  // 55.0 >= 50.0
  tally_set_rule(ctx, 0, 1, 0, 0.5f);
  EXPECT_EQ(group_tally_apply(ctx), 0u);  // 27.5 < 50.0
  tally_set_rule(ctx, 1, 4, 1, 1.0f);
  EXPECT_EQ(group_tally_apply(ctx), 1u);  // two above one
  tally_set_rule(ctx, 1, 2, 0, 1.0f);
  EXPECT_EQ(group_tally_apply(ctx), 0u);
  tally_set_rule(ctx, 2, 1, 0, 1.0f);
  EXPECT_EQ(group_tally_apply(ctx), 0u);  // no such mode
}

TEST_F(GroupTally, NoKeyObjectsCountsEveryOtherSide) {
  chain({{5, 2, true}, {6, 3, true}, {7, -1, true}});
  tally_set_rule(ctx, 1, 2, 2, 1.0f);
  EXPECT_EQ(group_tally_apply(ctx), 1u);  // side -1 against 2 and 3; not against -1
  EXPECT_EQ(get_u32(TALLY_RULE + TALLY_THRESHOLD), 2u);
}

TEST_F(GroupTally, ComparisonCodes) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Row {
    s32 code;
    f32 m, r;
    u32 want;
  } rows[] = {{0, 1, 2, 1}, {0, 2, 2, 0}, {1, 2, 2, 1}, {1, 3, 2, 0}, {2, 2, 2, 1}, {2, 1, 2, 0},
              {3, 2, 2, 1}, {3, 1, 2, 0}, {4, 3, 2, 1}, {4, 2, 2, 0}, {5, 1, 2, 0},
              {0, nan, 2, 0}, {1, nan, 2, 0}, {2, nan, 2, 0}, {3, nan, 2, 1}, {4, nan, 2, 1}};
  for (const Row& r : rows) {
    put_u32(TALLY_RULE + TALLY_CODE, u32(r.code));
    EXPECT_EQ(tally_compare(ctx, TALLY_RULE, r.m, r.r), r.want) << r.code << " " << r.m;
  }
}

}  // namespace group_tally_test
}  // namespace types1_test
