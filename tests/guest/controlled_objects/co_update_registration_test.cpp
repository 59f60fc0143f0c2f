// The controlled object's per-frame layer has no guest entry of its own: its operations are
// plain functions, called directly by their callers and the class's tables. One table reaches
// each small entry directly and checks its own effect.
#include <functional>

#include "tests/guest/controlled_objects/co_update_fixture.h"

namespace co_update_test {
namespace {

TEST_F(CoUpdateTest, CoUpdateEntriesDoTheirOwnWork) {
  const u32 a = cand(0, {0, 0, 0, 1}), b = cand(1, {0.1f, 0, 0, 1});
  struct Entry {
    const char* name;
    std::function<void()> check;
  };
  const std::vector<Entry> entries = {
      {"cobj_noop",
       [&] {
         std::vector<u32> before;
         for (u32 k = 0; k < COB_BYTES; k += 4) before.push_back(get_u32(OBJ + k));
         cobj_noop(ctx, OBJ);
         for (u32 k = 0; k < COB_BYTES; k += 4) EXPECT_EQ(get_u32(OBJ + k), before[k / 4]) << k;
       }},
      {"cobj_list2_pick",
       [&] {
         refused = {a};
         list(OBJ + CO_CAND_LIST2, {a, b});
         EXPECT_EQ(cobj_list2_pick(ctx, OBJ), b);
         refused.clear();
       }},
      {"cobj_spend_gauge",
       [&] {
         put_words(OBJ + COU_GAUGE, {5, 10});
         put_f32(OBJ + CO_GAUGE_REFILL_ELAPSED_MS, 300.0f);
         EXPECT_EQ(cobj_spend_gauge(ctx, OBJ, 3), 1u);
         EXPECT_EQ(get_u32(OBJ + COU_GAUGE), 2u);
         EXPECT_EQ(get_f32(OBJ + CO_GAUGE_REFILL_ELAPSED_MS), 0.0f);
       }},
      {"cobj_lockon_entry_flag",
       [&] {
         list(OBJ + CO_CAND_LIST1, {a}, {1});
         lockon(1, 0);
         EXPECT_EQ(cobj_lockon_entry_flag(ctx, OBJ), 1);
       }},
      {"cobj_pick_nearest_target",
       [&] {
         list(OBJ + CO_CAND_LIST1, {b, a});
         EXPECT_EQ(cobj_pick_nearest_target(ctx, OBJ, 1), a);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    e.check();
  }
}

}  // namespace
}  // namespace co_update_test
