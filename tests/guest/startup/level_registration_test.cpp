// Every function of the level driver, the keyed resource directory, the class factory and the
// global object list is reached through ps2_call at each of its guest entries.
#include <functional>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/named_records.h"
#include "guest/sound/sound.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace level_registration_cases {

// Rows reuse WORD in different roles: a bare address to store and read back, a resource entry
// whose fields they set, and the base of a script frame. What one row leaves there is still there
// for the next.
constexpr u32 WORD = 0x640000, OBJECT = 0x650000, PATH = 0x660000;
// Four rows in turn expect this byte to be 1, 0, 1, 0 (entries 0x19e580, 0x19fc20, 0x19fc10,
// 0x19e590). Each change shows only against the value the row before left, so those rows must keep
// their order.
constexpr u32 TASK_RUNNING = 0x3bb5f0;

// Plants just enough guest state for the entries to run and leave a visible trace: a level world,
// a heap, one object with stubbed operations and one tick node.
class LevelRegistration : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_level_world();
    // The heap starts above the scratch addresses used here, the highest being 0x6a1000. The first
    // row sets the heap's free word to 0, so later rows that need memory plant the heap again.
    plant_heap(0x800000, 0x400000);
    // a game object for the object list: entered, leaving and notify operations
    const u32 vt = new_vtable();
    put_u32(OBJECT + OBJ_VTABLE, vt);
    // Each operation gets its own fake function answering 0x77. The 0x1a23b0 row expects 0x77 in
    // V0, which shows that entering the object ran one of its operations and passed the answer on.
    for (u32 s : {OBJ_NOTIFY, OBJ_ENTERED, OBJ_LEAVING}) {
      put_u32(vt + s, fake());
      stub(get_u32(vt + s), 0x77);
    }
    // The 0x1a2470 row looks up key 9 and expects OBJECT. It finds it only because the 0x1a23b0
    // row has just entered it and the 0x1a23e0 row, which takes it out, comes later.
    put_u32(OBJECT + OBJ_KEY, 9);
    put_string(PATH, "levels/L01.pak");
    // a tick node for the tick list (its table is game data)
    vobject(TICK_NODE, new_vtable(), {TICK_OP_TICK});
  }
  // The 0x19fa30 row writes this node straight into the list head and expects exactly one call of
  // its operation.
  static constexpr u32 TICK_NODE = 0x670000, TICKLIST_HEAD = 0x39a1d4, TICK_OP_TICK = 8;
  u32 events_enabled() { return get_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED); }
  // Called before an entry that should enable events, so that the 1 read afterwards is that
  // entry's work and not a leftover.
  void events_off() { put_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED, 0); }
};

// One table drives every entry through a single machine, with no reset between rows. Most rows
// first plant a value that the function must change, and some read what an earlier row stored:
// 0x19f7b0 stores 5 and 0x19f7a0 then returns it.
TEST_F(LevelRegistration, EveryEntryReachesItsFunction) {
  struct Row {
    u32 entry;
    std::function<void()> act, check;
  };
  // Reads the register when a check runs, not when the table is built, so a check must use it
  // before anything else calls guest code.
  auto v0 = [this] { return reg_u32(ctx, R_V0); };
  // Building the table runs nothing. The lambdas hold references to this test's locals, and their
  // set-up happens only when the loop reaches the row.
  const Row rows[] = {
      // level load, unload and restart
      // (with no heap free the packs cannot be read)
      {0x19e6c0, [&] { put_u32(HEAP_FREE_WORD, 0); call<u32>(0x19e6c0, PATH, 0u); },
       [&] { EXPECT_EQ(v0(), 0u); }},
      {0x19fc30, [&] { call<u32>(0x19fc30, GAME_LEVEL, PATH); }, [&] { EXPECT_EQ(v0(), 0u); }},
      {0x19f6b0, [&] { call<void>(0x19f6b0); },
       [&] { EXPECT_EQ(get_f32(guest::WORLD_STATE + guest::WS_MODULE_N_VALUE), 1024.0f); }},
      {0x19f720, [&] { put_u8(GAME_LEVEL + GL_SETTINGS_APPLIED, 1); call<void>(0x19f720); },
       [&] { EXPECT_EQ(get_u8(GAME_LEVEL + GL_SETTINGS_APPLIED), 0); }},
      {0x19e5c0, [&] { events_off(); call<void>(0x19e5c0); },
       [&] { EXPECT_EQ(events_enabled(), 1u); }},
      {0x19f4e0, [&] { put_u32(guest::WORLD_DATA_WORD, WORD); call<void>(0x19f4e0); },
       [&] { EXPECT_EQ(get_u32(guest::WORLD_DATA_WORD), 0u); }},
      {0x19f5f0, [&] { call<void>(0x19f5f0); }, [&] { EXPECT_EQ(get_u32(guest::SCRIPT_IMAGE), 0u); }},
      {0x19e580, [&] { load_screen_kernel(); call<void>(0x19e580); },
       [&] { EXPECT_EQ(get_u8(TASK_RUNNING), 1); }},
      {0x19fc20, [&] { call<void>(0x19fc20, GAME_LEVEL); },
       [&] { EXPECT_EQ(get_u8(TASK_RUNNING), 0); }},
      {0x19fc10, [&] { call<void>(0x19fc10, GAME_LEVEL); },
       [&] { EXPECT_EQ(get_u8(TASK_RUNNING), 1); }},
      {0x19e590, [&] { call<void>(0x19e590); }, [&] { EXPECT_EQ(get_u8(TASK_RUNNING), 0); }},
      {0x19f4b0, [&] { events_off(); call<void>(0x19f4b0); },
       [&] { EXPECT_EQ(events_enabled(), 1u); }},
      {0x19e560, [&] { put_u8(GAME_LEVEL + GL_CLEAR_SET, 1); call<void>(0x19e560); },
       [&] { EXPECT_EQ(get_u8(GAME_LEVEL + GL_CLEAR_SET), 0); }},
      // level start and frame update
      {0x19f1a0, [&] { plant_heap(0x800000, 0x400000); call<void>(0x19f1a0); },
       [&] { EXPECT_EQ(get_u32(guest::TASK_POOL_COUNT), 192u); }},
      {0x19f7c0, [&] { put_f32(guest::HREG_CLOCK, 0.0f); call<void>(0x19f7c0, 0.1f, 0.1f); },
       [&] { EXPECT_EQ(get_f32(guest::HREG_CLOCK), 0.1f); }},
      {0x19f940,
       [&] { put_u32(guest::WORLD_STATE + guest::WS_CAMERA_COUNT, 3); call<void>(0x19f940, 0.1f); },
       [&] { EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_CAMERA_COUNT), 0u); }},
      {0x19fa30, [&] { put_u32(TICKLIST_HEAD, TICK_NODE); call<void>(0x19fa30, 0.1f); },
       [&] { EXPECT_EQ(count(slot_fn(TICK_NODE, TICK_OP_TICK)), 1u); }},
      {0x19fab0, [&] { call<void>(0x19fab0, 0u, WORD, 0.1f); },
       [&] { EXPECT_EQ(get_u32(G_VIEW_RIG), WORD); }},
      {0x19fe80,
       [&] {
         // A count other than 0 makes the reset visible; the 0x19f940 row uses the same value.
         put_u32(guest::WORLD_STATE + guest::WS_CAMERA_COUNT, 3);
         call<void>(0x19fe80, GAME_LEVEL, 0u, WORD, 0.1f);
       },
       [&] { EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_CAMERA_COUNT), 0u); }},
      {0x19ff10, [&] { put_u32(guest::F_PATCH_COUNT, 2); call<void>(0x19ff10, GAME_LEVEL); },
       [&] { EXPECT_EQ(get_u32(guest::F_PATCH_COUNT), 0u); }},
      {0x19fdf0, [&] { call<void>(0x19fdf0, GAME_LEVEL); },
       [&] { EXPECT_EQ(count(slot_fn(G_APP, APP_WAIT_FRAME)), 1u); }},
      {0x19f040, [&] { call<void>(0x19f040); },
       [&] { EXPECT_EQ(count(slot_fn(G_APP, APP_WAIT_FRAME)), 1u); }},
      {0x19f050,
       [&] {
         // a settings record of id 0, the game state's word 8 as it starts
         put_u32(0x6a0000 + guest::TIMAGE_ROW_COUNT, 1);
         put_u32(guest::TABLE21_IMAGE, 0x6a0000);
         put_u32(guest::TABLE21_RECORDS, 0x6a1000);
         // The 0x19f720 row left the applied flag at 0, so the 1 checked next comes from this
         // call.
         call<void>(0x19f050);
       },
       [&] { EXPECT_EQ(get_u8(GAME_LEVEL + GL_SETTINGS_APPLIED), 1); }},
      {0x19f0d0, [&] { put_u32(guest::NAMEDREC_SELECTED, 1); call<void>(0x19f0d0); },
       [&] { EXPECT_EQ(get_u32(guest::NAMEDREC_SELECTED), 0u) << "no named record"; }},
      {0x19f110, [&] { call<void>(0x19f110); }, [&] { EXPECT_TRUE(log.empty()); }},
      {0x19f7b0, [&] { call<void>(0x19f7b0, 5u); },
       [&] { EXPECT_EQ(get_u32(GAME_LEVEL + GL_RESULT), 5u); }},
      {0x19f7a0, [&] { call<u32>(0x19f7a0); }, [&] { EXPECT_EQ(v0(), 5u); }},
      // keyed resource directory
      {0x19fff0, [&] { call<u32>(0x19fff0, 3u, 0u, 0u, 0u); }, [&] { EXPECT_EQ(v0(), 0u); }},
      {0x1a0230, [&] { call<u32>(0x1a0230, 3u, 1, 0); }, [&] { EXPECT_EQ(v0(), 0u); }},
      {0x1a0250, [&] { call<void>(0x1a0250, 3u, 1, 0u); }, [&] { EXPECT_TRUE(log.empty()); }},
      {0x19ff80, [&] { put_u32(KEY_DIRS, 1); call<void>(0x19ff80, 0u); },
       [&] { EXPECT_EQ(get_u32(KEY_DIRS), 0u); }},
      {0x19ff40, [&] { put_u32(KEY_DIRS + 8, 1); call<void>(0x19ff40); },
       [&] { EXPECT_EQ(get_u32(KEY_DIRS + 8), 0u); }},
      {0x1a0270, [&] { call<void>(0x1a0270, KEY_LISTS, 0u, WORD); },
       [&] { EXPECT_EQ(get_u32(KEY_LISTS), WORD); }},
      {0x19ffa0, [&] { put_u32(WORD + RES_KEY, 4); call<u32>(0x19ffa0, 0u, 4); },
       [&] { EXPECT_EQ(v0(), WORD); }},
      {0x1a02a0,
       [&] {
         plant_heap(0x800000, 0x100000);
         // Overwrites the entry that the 0x1a0270 row put in KEY_LISTS; the lookup by key 4 has
         // already used it. The check follows the address in V0 and compares the first word there.
         put_words(WORD, {3000, u32(-1), 0, 0});
         call<u32>(0x1a02a0, KEY_LISTS, 0u, WORD, 0u);
       },
       [&] { EXPECT_EQ(get_u32(v0()), 0x394be0u); }},
      {0x1a1080,
       [&] {
         // A marker other than 0, so that reading 0 afterwards proves the field was written.
         put_u32(WORD + RES_DATA, 0x55);
         call<u32>(0x1a1080, WORD);
       },
       [&] { EXPECT_EQ(get_u32(WORD + RES_DATA), 0u) << "no font of no file"; }},
      {0x1a10d0, [&] { put_u32(WORD + RES_AUX, 0x55); call<u32>(0x1a10d0, WORD); },
       [&] { EXPECT_EQ(get_u32(G_DRAW_RES_AUX), 0x55u); }},
      {0x1a1100,
       [&] {
         put_u32(WORD + RES_DATA, 0);
         put_u32(RES_BLOCK_SIGNATURE, 1);
         // The marker must be cleared even though the entry has no data, and the call still
         // answers 1.
         put_u32(WORD + 24, 0x99);
         call<u32>(0x1a1100, WORD);
       },
       [&] { EXPECT_EQ(v0(), 1u); EXPECT_EQ(get_u32(WORD + 24), 0u); }},  // no data: no records
      // class creation, global object list
      {0x1a11e0, [&] { call<u32>(0x1a11e0, 0x1234u, 0u); }, [&] { EXPECT_EQ(v0(), 0u); }},
      {0x1a23b0, [&] { call<u32>(0x1a23b0, OBJECT); },
       [&] { EXPECT_EQ(v0(), 0x77u); EXPECT_EQ(get_u32(G_OBJLIST_HEAD), OBJECT); }},
      {0x1a2470, [&] { call<u32>(0x1a2470, 9u); }, [&] { EXPECT_EQ(v0(), OBJECT); }},
      {0x1a23e0, [&] { call<void>(0x1a23e0, OBJECT); },
       [&] { EXPECT_EQ(get_u32(G_OBJLIST_HEAD), 0u); }},
      {0x1a23a0, [&] { put_u32(G_OBJLIST_HEAD, 1); call<void>(0x1a23a0); },
       [&] { EXPECT_EQ(get_u32(G_OBJLIST_HEAD), 0u); }},
      {0x38f590, [&] { put_u32(G_OBJLIST_HEAD, 1); call<void>(0x38f590); },
       [&] { EXPECT_EQ(get_u32(G_OBJLIST_HEAD), 0u); }},
      {0x1a24b0,
       [&] {  // called as the interpreter calls it: three arguments, the first no object
         put_u32(guest::VM_FRAME, WORD + 0x40), put_u32(guest::SCRIPT_ARG_COUNT, 3);
         // No arguments go in registers here: the frame address and the count set above stand for
         // them.
         call<void>(0x1a24b0);
       },
       [&] { EXPECT_EQ(get_u32(guest::TASK_ACTIVE_HEAD), 0u) << "no object, no task"; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    // Ends the whole test at an unregistered entry, before calling it, since later rows may depend
    // on its effects.
    ASSERT_NE(guest_function_find(r.entry), nullptr);
    // Without this, the rows that expect an empty log would see the calls of earlier rows.
    log.clear();
    r.act();
    // The checks use EXPECT only, so a row that fails does not keep the remaining rows from
    // running.
    r.check();
  }
}

}  // namespace level_registration_cases
}  // namespace startup_test
