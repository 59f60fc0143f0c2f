// The controlled object's per-frame layer is mostly plain functions, called directly by their
// callers: one table reaches each small operation directly and checks its own effect. The
// operations the class's table of operations or other documents name by guest entry (enable and
// disable, the two candidate switches, the key ring's clear) are reached at those entries.
#include <functional>

#include "guest/controlled_objects/co_record.h"
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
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

TEST_F(CoUpdateTest, EntriesOtherDocumentsNameDoTheirWork) {
  const u32 bindings = OBJ + LO_PARAMS;
  put_u32(bindings + 768, 1);
  put_words(bindings, {CO_COMMAND_LOCKON, 0, 0, 0});  // its enable byte at +12
  put_u32(OBJ + CO_PLAYER_KEY, 0);
  put_u8(OBJ + LO_F493, LO_F493_SKIP_WORLD);  // no world body to build
  state_set_pair10(ctx, GAME_STATE, 0, -1);    // key 0 plays with no pad: not activated
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  const std::vector<Entry> entries = {
      {0x181290,
       [&] {
         call<void>(0x181290, OBJ, 1u);
         EXPECT_EQ(get_u8(OBJ + CO_PICK_COMP12_OK), 1u);
         EXPECT_EQ(get_u8(bindings + 12), 1u);
         call<void>(0x181290, OBJ, 0u);
         EXPECT_EQ(get_u8(bindings + 12), 0u);
       }},
      {0x1812e0,
       [&] {
         call<void>(0x1812e0, OBJ, 1u);
         EXPECT_EQ(get_u8(OBJ + CO_PICK_PLAIN_OK), 1u);
         EXPECT_EQ(get_u8(bindings + 12), 1u);
       }},
      {0x183220,
       [&] {
         for (u32 k = 0; k < 160; k += 4) put_u32(OBJ + CO_KEY_RING + k, 0x01020304);
         put_u32(OBJ + CO_KEY_RING_NEWEST, 7);
         call<void>(0x183220, OBJ);
         for (u32 i = 0; i < 20; ++i) {
           EXPECT_EQ(get_u32(OBJ + CO_KEY_RING + 8 * i), 0u) << i;
           EXPECT_EQ(get_u8(OBJ + CO_KEY_RING + 8 * i + 4), 3u) << i;
         }
         EXPECT_EQ(s32(get_u32(OBJ + CO_KEY_RING_NEWEST)), -1);
       }},
      {0x17cba0,
       [&] {
         answers[{OBJ, COU_SLOT_IS_ENABLED}] = 0;
         call<void>(0x17cba0, OBJ);
         EXPECT_EQ(registry_object_by_key(ctx, 0), OBJ);
         EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
       }},
      {0x17cc00,
       [&] {
         answers[{OBJ, COU_SLOT_IS_ENABLED}] = 1;
         call<void>(0x17cc00, OBJ);
         EXPECT_EQ(registry_object_by_key(ctx, 0), 0u);
         EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << e.address);
    e.check();
  }
}

}  // namespace
}  // namespace co_update_test
