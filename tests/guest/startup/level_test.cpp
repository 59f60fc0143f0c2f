// The level driver's module start, resets, frame passes, clear, rewind, load screen and replay
// notice on the real modules: the pools and lists they build and reset, the steps they take.
// Game data that no document gives is planted: the camera director's default controller class
// (its table as the game holds it, planted by the start-up fixture), and recorders in the tables of virtual operations of the
// application, of the four static objects whose operation +20 the resets call, of the tick list's
// nodes and of the attachments.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/game_state/game_state.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/model_draw/model_draw.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/small_systems.h"
#include "guest/sound/sound.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_private.h"
#include "guest/startup/overlays_private.h"
#include "runtime/host/diag.h"
#include "tests/guest/script/native_fixture.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/guest/system/system_test_data.h"
#include "tests/support/pack_file_notes.h"

namespace startup_test {
namespace level_cases {

// Entries of the functions under test.
constexpr u32 MODULES_RESET = 0x19e5c0, MODULES_RELEASE = 0x19f4e0;
constexpr u32 NATIVES_ALL = 0x19f5f0, SCRIPTS_START = 0x19f4b0;
constexpr u32 LEVEL_CLEAR = 0x19f6b0, LEVEL_REWIND = 0x19f720, LOADSCREEN_START = 0x19e580,
              LOADSCREEN_STOP = 0x19e590, FLAGS_CLEAR = 0x19e560;
constexpr u32 MODULES_INIT = 0x19f1a0, MODULES_UPDATE = 0x19f7c0, OBJECTS_UPDATE = 0x19f940,
              LATE_UPDATE = 0x19fa30, VIEW_DRAW = 0x19fab0, WAIT_STREAMS = 0x19f040,
              SETTINGS_ONCE = 0x19f050, LISTENER = 0x19f110, RES_GET = 0x19f7a0,
              RES_SET = 0x19f7b0;

constexpr u32 REGION = 0x800000, REGION_BYTES = 0x400000;  // a heap of our own
constexpr u32 TASK_RUNNING = 0x3bb5f0, TASK_MODE = 0x3bb5c0;
constexpr u32 CONSOLE_COUNT = 0x3c3f90 + 16;  // the console's queued entries
// The elapsed-time display's slot 0 and the word its reset marks.
constexpr u32 CLOCK_SLOT0_MARK = 0x3ed900 + 12;

constexpr u32 LEVEL_RECORD = 0x640000, RIG = 0x650000, PLAYER = 0x680000;
constexpr u32 ATTACHER = 0x6a0000, ATTACHER_NODE = 0x6a1000, TICK_NODE = 0x6a2000;
constexpr u32 HUD_PANEL_A = 0x6a3000, HUD_PANEL_B = 0x6a3400;

// Script type 17's list head (the state handlers' target queries, whose header's names clash
// with the camera director's).
constexpr u32 ST17_LIST_HEAD = 0x3995b8;

// A pool's element count: its free chain and the elements in use.
struct PoolWords {
  u32 pool;
  guest::PoolCounters k;
};

class Level : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_level_world();
    plant_heap(REGION, REGION_BYTES);
    put_f32(G_REFRESH_RATE, 50.0f);
  }

  // The level started for a fresh play, as the play phase does after a load.
  void start() {
    level_record();
    call<void>(MODULES_INIT);
  }

  u32 slot(u32 object, u32 s) { return slot_fn(object, s); }
  u32 free_elements(u32 pool, const guest::PoolCounters& k) {
    u32 n = 0;
    for (u32 e = get_u32(pool + k.free); e != 0 && n < 4096; e = get_u32(e + guest::POOL_ELEMENT_LINK))
      ++n;
    return n;
  }
  // The data tables as a level's load leaves them: every category registered, and words of
  // theirs that name its memory (images, records, selections, the index of pairs, the
  // named-record table's and the cue definitions').
  static constexpr u32 TABLE_WORDS[] = {
      guest::TABLE12_IMAGE,     guest::TABLE12_RECORDS,  guest::TABLE13_IMAGE,
      guest::TABLE13_RECORDS,   guest::TABLE0_RECORDS,   guest::TABLE21_SELECTED,
      guest::TABLE17_FALLBACK,  guest::PAIR_INDEX,       guest::NAMEDREC_IMAGE,
      guest::NAMEDREC_RECORDS,  guest::NAMEDREC_SELECTED, guest::CUE_DEF_IMAGE,
      guest::CUE_DEF_ARRAY};
  static u32 table_slot(u32 k) { return guest::TABLE_REGISTRY + guest::TSLOT_BYTES * k; }
  void plant_tables() {
    for (u32 k = 0; k < guest::TABLE_CATEGORY_COUNT; ++k)
      put_words(table_slot(k), {0x6f0000 + 0x100 * k, 0x6f8000, 12});
    for (u32 w : TABLE_WORDS) put_u32(w, 0x6f4000);
  }
  void expect_tables_forgotten() {
    for (u32 k = 0; k < guest::TABLE_CATEGORY_COUNT; ++k)
      for (u32 f : {guest::TSLOT_IMAGE, guest::TSLOT_RECORDS})
        EXPECT_EQ(get_u32(table_slot(k) + f), 0u) << "category " << k;
    for (u32 w : TABLE_WORDS) EXPECT_EQ(get_u32(w), 0u) << std::hex << w;
  }
  void expect_tables_kept() {
    for (u32 k = 0; k < guest::TABLE_CATEGORY_COUNT; ++k)
      EXPECT_EQ(get_u32(table_slot(k)), 0x6f0000 + 0x100 * k);
    for (u32 w : TABLE_WORDS) EXPECT_EQ(get_u32(w), 0x6f4000u) << std::hex << w;
  }
  // The prop list as a play leaves it: a chain, an item seen present, nodes taken.
  void prop_list_in_use() {
    put_u32(guest::PLST_HEADS + 4 * 3, 0x6e0000);
    put_u8(guest::PLST_PRESENT + 3, 1);
    put_u32(guest::PLST_FREE_COUNT, 5);
    put_u32(guest::PLST_ACTIVE_COUNT, 59);
  }
  // ... and as its start or reset leaves it: every node free, in address order.
  void prop_list_emptied() {
    EXPECT_EQ(get_u32(guest::PLST_HEADS + 4 * 3), 0u);
    EXPECT_EQ(get_u8(guest::PLST_PRESENT + 3), 0u);
    EXPECT_EQ(get_u32(guest::PLST_FREE_COUNT), guest::PLST_NODE_COUNT);
    EXPECT_EQ(get_u32(guest::PLST_ACTIVE_COUNT), 0u);
    EXPECT_EQ(get_u32(guest::PLST_FREE + guest::PLST_LIST_HEAD), guest::PLST_NODES);
  }
  static u32 caption(u32 i) { return STEXT_TABLE + STEXT_SLOTS + STEXT_SLOT_BYTES * i; }

  // Whether a line of the log ring reads `text`.
  bool logged(const std::string& text) {
    for (u32 i = 0; i < 200; ++i)
      if (get_string(system_test::LOG_SLOTS + 128 * i, 128) == text) return true;
    return false;
  }
};

// ---- module resets ----

// The resets over a play's leftovers: each module's lists and pools emptied, the static objects'
// own resets run (operation +20, game data), the tick list and its byte cleared by the reset,
// the world, the scene slots and the level tables by the release.
TEST_F(Level, ModuleResetAndReleaseEmptyTheModules) {
  start();
  struct Case {
    u32 entry;
    bool release;
  };
  for (const Case& k : {Case{MODULES_RESET, false}, Case{MODULES_RELEASE, true}}) {
    log.clear();
    // what a play leaves: pool elements and chains taken, lists filled, the sound paused
    const u32 element = guest::pool188_take(ctx, POOL_188);
    ASSERT_NE(element, 0u);
    for (u32 pool : {POOL_188, POOL_272, POOL_384, POOL_144, POOL_50EE30})
      put_u32(pool + guest::CMGR_CHAIN, pool == POOL_188 ? element : 0);
    put_u8(POOL_384 + guest::BPOOL_STARTED, 1);
    put_u32(guest::ST33_HEAD, 0x6e2000);
    put_u32(ST17_LIST_HEAD, 0x6e3000);
    put_u32(guest::WPOOL_IN_USE, 3);
    put_u32(guest::SPAWNT_LIVE, 4);
    put_u32(guest::state_classes_1::TICKLIST_HEAD, TICK_NODE);
    put_u8(G_TICKLIST_BYTE, 1);
    put_u8(guest::SOUND_MANAGER + guest::SM_GLOBAL_FLAGS, guest::SM_GLOBAL_PAUSE);
    put_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED, 0);
    put_u32(guest::WORLD_STATE + guest::WS_DATA, 0x7f0000);
    put_u32(guest::SEQ_ARENA_SIZE, 0x1000);
    put_u32(guest::TABLE19_IMAGE, 0x700000), put_u32(guest::TABLE19_RECORDS, 0x710000);
    put_u32(guest::TABLE14_SELECTED, 0x720000), put_u8(guest::TABLE14_FALLBACK, 0);
    plant_tables();
    prop_list_in_use();

    call<void>(k.entry);
    for (u32 pool : {POOL_188, POOL_272, POOL_384, POOL_144, POOL_50EE30})
      EXPECT_EQ(get_u32(pool + guest::CMGR_CHAIN), 0u) << std::hex << pool;
    EXPECT_EQ(get_u8(POOL_384 + guest::BPOOL_STARTED), 0);
    EXPECT_EQ(get_u32(guest::WPOOL_IN_USE), 0u);
    // the static objects' resets, each on its object
    for (u32 object : {FRAME_CALLBACKS, REC56_MANAGER, VIEW_CALLBACKS, POOL_3A9A30}) {
      ASSERT_EQ(count(slot(object, STATIC_RESET)), 1u) << std::hex << object;
      EXPECT_EQ(last(slot(object, STATIC_RESET)).a[0], object);
    }
    // the vibration stopped: each of the pad device's two pads asked
    EXPECT_EQ(count(slot(PAD_DEVICE, PAD_DEVICE_INDEX_VALID)), 2u);
    if (!k.release) {
      // the sound system started afresh, the spawn table, kind-object and marker lists emptied
      EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_GLOBAL_FLAGS) & guest::SM_GLOBAL_PAUSE, 0);
      EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED), 1);
      EXPECT_EQ(get_u32(guest::SPAWNT_LIVE), 0u);
      EXPECT_EQ(get_u32(ST17_LIST_HEAD), 0u);
      EXPECT_EQ(get_u32(guest::ST33_HEAD), 0u);
      EXPECT_EQ(get_u32(guest::state_classes_1::TICKLIST_HEAD), 0u);
      EXPECT_EQ(get_u8(G_TICKLIST_BYTE), 0);
      EXPECT_EQ(get_u32(guest::PLST_FREE_COUNT), 5u) << "the prop list is the release's";
      EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_DATA), 0x7f0000u) << "the world stays";
    } else {
      // the sound and the other lists are the reset's; the world, the scene slots, the prop
      // list and the level tables are the release's
      EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED), 0);
      EXPECT_EQ(get_u32(guest::SPAWNT_LIVE), 4u);
      EXPECT_EQ(get_u32(guest::state_classes_1::TICKLIST_HEAD), TICK_NODE);
      EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_DATA), 0u);
      EXPECT_EQ(get_u32(guest::SEQ_ARENA_SIZE), 0u);
      prop_list_emptied();
      EXPECT_EQ(get_u32(guest::TABLE19_IMAGE) | get_u32(guest::TABLE19_RECORDS), 0u);
      EXPECT_EQ(get_u32(guest::TABLE14_SELECTED), 0u);
      EXPECT_EQ(get_u8(guest::TABLE14_FALLBACK), 0) << "no level table loaded";
      expect_tables_forgotten();
    }
    if (!k.release) expect_tables_kept();
  }
}

// ---- clear, rewind, load screen, replay notice ----

TEST_F(Level, ClearForgetsTheLevelButNotTheHeap) {
  for (u32 s = 2; s <= 3; ++s) {
    put_u32(KEY_LISTS + 4 * s, 0x700000 + s);
    put_u32(KEY_DIRS + 4 * s, 0x710000 + s);
  }
  put_u8(GAME_LEVEL + GL_CLEAR_SET, 1);
  put_u32(guest::WORLD_STATE + guest::WS_CALLBACK, 0x15f890);
  put_u32(guest::WORLD_STATE + guest::WS_STATE, 5);
  const u32 bottom = get_u32(HEAP_BOTTOM_WORD);
  call<void>(LEVEL_CLEAR);
  const u32 app_clear = slot(G_APP, APP_LEVEL_CLEAR);
  ASSERT_EQ(count(app_clear), 1u);
  EXPECT_EQ(last(app_clear).a[0], G_APP);
  EXPECT_EQ(last(app_clear).a[1], 0u);
  // the world module started again with 1024.0 (its callback forgotten), its state reset
  EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_CALLBACK), 0u);
  EXPECT_EQ(get_f32(guest::WORLD_STATE + guest::WS_MODULE_N_VALUE), 1024.0f);
  EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 0u);
  EXPECT_EQ(get_u32(KEY_LISTS + 12) | get_u32(KEY_DIRS + 12), 0u);  // slot 3 only
  EXPECT_EQ(get_u32(KEY_LISTS + 8), 0x700002u);
  EXPECT_EQ(get_u32(KEY_DIRS + 8), 0x710002u);
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_CLEAR_SET), 0);
  EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), bottom);
}

// What the play took above the level's heap mark is given back, the mark's own block included.
TEST_F(Level, RewindGivesTheHeapBackToTheMark) {
  guest::heap_alloc(ctx, 0x400);  // the level's data
  const u32 mark = guest::heap_alloc(ctx, 1);
  put_u32(GAME_LEVEL + GL_HEAP_MARK, mark);
  guest::heap_alloc(ctx, 0x2000);  // the play's objects
  guest::heap_lock(ctx);
  put_u8(GAME_LEVEL + GL_SETTINGS_APPLIED, 1);
  call<void>(LEVEL_REWIND);
  EXPECT_EQ(get_u8(HEAP_LOCK_BYTE), 0);
  EXPECT_EQ(guest::heap_alloc(ctx, 32), mark);
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_SETTINGS_APPLIED), 0);
  const u32 app_rewind = slot(G_APP, APP_LEVEL_REWIND);
  ASSERT_EQ(count(app_rewind), 1u);
  EXPECT_EQ(last(app_rewind).a[0], G_APP);
}

// Without a mark (the heap had no room for it at the load) the rewind gives nothing back: the
// level's data and the blocks below it stay where they are.
TEST_F(Level, RewindWithoutAMarkKeepsTheHeap) {
  guest::heap_alloc(ctx, 0x400);  // the level's data
  put_u32(GAME_LEVEL + GL_HEAP_MARK, 0);
  guest::heap_alloc(ctx, 0x2000);  // the play's objects
  const u32 bottom = get_u32(HEAP_BOTTOM_WORD);
  guest::heap_lock(ctx);
  call<void>(LEVEL_REWIND);
  EXPECT_EQ(get_u8(HEAP_LOCK_BYTE), 0);
  EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), bottom);
  EXPECT_EQ(count(slot(G_APP, APP_LEVEL_REWIND)), 1u);
}

TEST_F(Level, LoadScreenRunsTheDrawTaskWhileTheLevelLoads) {
  load_screen_kernel();
  call<void>(LOADSCREEN_START);
  EXPECT_EQ(get_u8(TASK_RUNNING), 1);
  EXPECT_EQ(get_u32(TASK_MODE), 1u);
  put_u32(CONSOLE_COUNT, 2);  // text queued on the console
  call<void>(LOADSCREEN_STOP);
  EXPECT_EQ(get_u8(TASK_RUNNING), 0);
  EXPECT_EQ(get_u32(CONSOLE_COUNT), 0u);  // the console reset
  EXPECT_EQ(count(KICK_MODE_RESTORED), 1u);
}

TEST_F(Level, FlagsClearAndTheResultWord) {
  put_u8(GAME_LEVEL + GL_SETTINGS_APPLIED, 1), put_u8(GAME_LEVEL + GL_CLEAR_SET, 1);
  put_u8(GAME_LEVEL + GL_CLEAR_RGB, 9);
  call<void>(FLAGS_CLEAR);
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_SETTINGS_APPLIED) | get_u8(GAME_LEVEL + GL_CLEAR_SET), 0);
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_CLEAR_RGB), 9);
  call<void>(RES_SET, 0x12345678u);
  EXPECT_EQ(get_u32(GAME_LEVEL + GL_RESULT), 0x12345678u);
  EXPECT_EQ(call<u32>(RES_GET), 0x12345678u);
}

// ---- level start ----

TEST_F(Level, ModulesStartBuildTheirPoolsAndEmptyTheirLists) {
  // what an earlier play left in the lists the start empties
  prop_list_in_use();
  put_u32(guest::ST19_HEAD, 0x6e1000);
  put_u32(guest::state_classes_1::ST18_LIST_HEAD, 0x6e2000);
  put_u32(guest::ST33_HEAD, 0x6e3000);
  put_u32(ST17_LIST_HEAD, 0x6e4000);
  put_u32(CLOCK_SLOT0_MARK, 7);
  // the dedup table sized from the world's items (three, with no trees and no portals)
  constexpr u32 WORLD = 0x7f0000, ITEMS = WORLD + 0x400, ITEM_RECORDS = WORLD + 0x800;
  put_u32(guest::WORLD_STATE + guest::WS_DATA, WORLD);
  put_u32(WORLD + guest::WD_ITEM_COUNT, 3);
  put_u32(WORLD + guest::WD_ITEMS, ITEMS);
  for (u32 i = 0; i < 3; ++i) put_u32(ITEMS + 4 * i, ITEM_RECORDS + guest::WI_BYTES * i);
  start();
  // the four object pools with the level record's capacities, every element free
  const std::pair<PoolWords, u32> pools[] = {{{POOL_188, guest::UPDSUB_POOL_COUNTERS}, 250},
                                             {{POOL_272, guest::VOLUME_POOL_COUNTERS}, 251},
                                             {{POOL_384, guest::BODY_POOL_COUNTERS}, 120},
                                             {{POOL_144, guest::BODYLINK_POOL_COUNTERS}, 80}};
  for (const auto& [p, capacity] : pools) {
    EXPECT_EQ(get_u32(p.pool + p.k.capacity), capacity) << std::hex << p.pool;
    EXPECT_EQ(free_elements(p.pool, p.k), capacity) << std::hex << p.pool;
    EXPECT_EQ(get_u32(p.pool + p.k.used), 0u) << std::hex << p.pool;
  }
  EXPECT_NE(get_u32(guest::RBLOCK_FREE), 0u) << "the rigid-body blocks";
  EXPECT_EQ(get_u8(POOL_384 + guest::BPOOL_STARTED), 1) << "the bodies' start of play";
  // 192 task records of 256 bytes, none in use
  EXPECT_EQ(get_u32(guest::TASK_POOL_COUNT), 192u);
  EXPECT_EQ(get_u32(guest::TASK_POOL_STRIDE), 256u);
  EXPECT_NE(get_u32(guest::TASK_POOL_BASE), 0u);
  EXPECT_EQ(get_u32(guest::TASK_ACTIVE_HEAD), 0u);
  // the spawn table sized from the level record: 2880-byte blocks, arenas of 140 KiB, 148 + 105
  EXPECT_EQ(get_u32(guest::SPAWNT_BLOCK_SIZE), 2880u);
  EXPECT_EQ(get_u32(guest::SPAWNT_ARENA_SIZE), 140u * 1024);
  EXPECT_EQ(get_u32(guest::SPAWNT_COUNT), 148u + 105);
  EXPECT_EQ(get_u32(guest::SPAWNT_RESERVE), 105u);
  // the effect handles and kind-object slots all free, the event log's buffer taken
  EXPECT_EQ(get_u32(guest::HREG_FREE + guest::PLIST_COUNT), guest::HREG_POOL);
  EXPECT_EQ(get_u32(guest::KSLOT_FREE_COUNT), guest::KSLOT_COUNT);
  EXPECT_NE(get_u32(guest::EVL_BUFFER), 0u);
  // the rig entered in the object table with its view drawn
  EXPECT_EQ(get_u32(guest::OBJSLOT_COUNT), 1u);
  const u32 rig = get_u32(guest::OBJSLOT_ENTRY0);
  ASSERT_NE(rig, 0u);
  EXPECT_EQ(get_u8(rig + RIG_FLAGS) & RIG_FLAG_DRAWN, RIG_FLAG_DRAWN);
  // the attachment pool built, the prop list and the lists of the object kinds emptied
  EXPECT_EQ(get_u8(G_ATT_READY), 1);
  prop_list_emptied();
  for (u32 head : {guest::ST19_HEAD, guest::state_classes_1::ST18_LIST_HEAD, guest::ST33_HEAD, ST17_LIST_HEAD})
    EXPECT_EQ(get_u32(head), 0u) << std::hex << head;
  EXPECT_EQ(get_u32(CLOCK_SLOT0_MARK), 0xffffffffu) << "the elapsed-time display reset";
  EXPECT_EQ(get_u32(guest::DEDUP_BUCKETS), 3u);
  // the caption slots start free (numbered from 1); the subtitles hear of the voices
  EXPECT_EQ(get_u32(STEXT_TABLE + STEXT_NEXT_ID), 1u);
  EXPECT_EQ(get_u8(STEXT_TABLE + STEXT_SLOTS + ST_FREE), 1);
  EXPECT_EQ(get_u32(guest::SOUND_MANAGER + guest::SM_END_CALLBACK),
            guest::overlays::SUBTITLE_VOICE_EVENT);
  // the application's start of play; sound events on again after the scripts heard of it
  const u32 app_start = slot(G_APP, APP_PLAY_START);
  ASSERT_EQ(count(app_start), 1u);
  EXPECT_EQ(last(app_start).a[0], G_APP);
  EXPECT_EQ(last(app_start).a[1] | last(app_start).a[2], 0u);
  EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED), 1);
  // one frame waited for the streams: a blank, then the application's frame
  EXPECT_EQ(blanks.taken(), 1u);
  EXPECT_EQ(count(slot(G_APP, APP_WAIT_FRAME)), 1u);
}

// ... and the object pools, which the record sizes, are empty.
TEST_F(Level, WithoutALevelRecordTheSpawnTableTakesItsDefaults) {
  const u32 heap_free = get_u32(HEAP_FREE_WORD);
  testing::internal::CaptureStderr();
  call<void>(MODULES_INIT);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(guest::SPAWNT_BLOCK_SIZE), 2880u);
  EXPECT_EQ(get_u32(guest::SPAWNT_ARENA_SIZE), 40u * 1024);
  EXPECT_EQ(get_u32(guest::SPAWNT_COUNT), 48u + 5);
  EXPECT_EQ(get_u32(guest::SPAWNT_RESERVE), 5u);
  const PoolWords pools[] = {{POOL_188, guest::UPDSUB_POOL_COUNTERS},
                             {POOL_272, guest::VOLUME_POOL_COUNTERS},
                             {POOL_384, guest::BODY_POOL_COUNTERS},
                             {POOL_144, guest::BODYLINK_POOL_COUNTERS}};
  for (const PoolWords& p : pools) {
    EXPECT_EQ(get_u32(p.pool + p.k.capacity), 0u) << std::hex << p.pool;
    EXPECT_EQ(free_elements(p.pool, p.k), 0u) << std::hex << p.pool;
  }
  EXPECT_LT(get_u32(HEAP_FREE_WORD), heap_free) << "the other modules took their memory";
  EXPECT_NE(err.find("[level] no level record selected: the object pools are made empty"),
            std::string::npos)
      << err;
}

// The precipitation is set up for each play of a world whose height grid is of rain (mode 0) or
// snow (mode 1): its pools taken afresh from the heap, empty, and the effect off until a script
// switches it on. A world without a grid, or of another mode, leaves it as it was.
TEST_F(Level, StartSetsThePrecipitationUpForAWorldOfRainOrSnow) {
  using namespace guest;
  constexpr u32 WORLD_DATA = 0x7f0000, GRID = 0x7f1000, KEPT = 0x77;
  struct Case {
    s32 mode;  // -1: no grid
    s32 fall, hit, slow;
    f32 speed, spread;
  };
  const Case cases[] = {{-1, -1, -1, -1, 0, 0},
                        {0, PRECIP_FALL_CAPACITY_0, PRECIP_HIT_CAPACITY, 0, 30.0f, 60.0f},
                        {1, PRECIP_FALL_CAPACITY_1, 0, PRECIP_SLOW_CAPACITY, 20.0f, 45.0f},
                        {2, -1, -1, -1, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    TearDown();
    SetUp();
    put_u32(WORLD_DATA_WORD, WORLD_DATA);
    if (k.mode >= 0) {
      put_u32(WORLD_DATA + WD_SUBSTATE, GRID);
      put_u32(GRID + WG_MODE, u32(k.mode));
      put_u32(GRID + WG_DTYPE_A, 0xffffffff);  // no drop texture
    }
    // what an earlier play left
    for (u32 pool : {PRECIP_FALL_POOL, PRECIP_HIT_POOL})
      put_words(pool + PPOOL_FREE, {KEPT, KEPT});
    put_u32(PRECIP_SLOW_POOL + PPOOL_FREE, KEPT);
    put_u32(PRECIP_MODE, KEPT);
    put_u32(PRECIP_TEXTURE, KEPT);
    put_u8(PRECIP_ENABLED, 1);
    start();
    if (k.fall < 0) {
      EXPECT_EQ(get_u32(PRECIP_MODE), KEPT);
      EXPECT_EQ(get_u32(PRECIP_FALL_POOL + PPOOL_FREE), KEPT);
      EXPECT_EQ(get_u8(PRECIP_ENABLED), 1u);
      continue;
    }
    EXPECT_EQ(get_u32(PRECIP_MODE), u32(k.mode));
    EXPECT_EQ(get_u32(PRECIP_TEXTURE), 0u);
    EXPECT_EQ(get_u8(PRECIP_ENABLED), 0u) << "off until a script switches it on";
    EXPECT_EQ(get_f32(PRECIP_FALL_POOL + PFALL_SPEED), k.speed);
    EXPECT_EQ(get_f32(PRECIP_SPREAD), k.spread);
    // Each pool empty, its free slots its capacity, its buffer a block of the heap of its size,
    // none over another.
    struct Pool {
      u32 header, base, end;
      s32 capacity;
      u32 bytes;
    };
    const Pool pools[] = {
        {PRECIP_FALL_POOL, PPOOL_BASE, PPOOL_END, k.fall, PDROP_BYTES},
        {PRECIP_HIT_POOL, PPOOL_BASE, PPOOL_END, k.hit, PHIT_BYTES},
        {PRECIP_SLOW_POOL, PSLOW_BASE, PSLOW_END, k.slow, PDROP_BYTES}};
    std::vector<std::pair<u32, u32>> blocks;
    for (const Pool& p : pools) {
      SCOPED_TRACE(testing::Message() << std::hex << p.header);
      const u32 base = get_u32(p.header + p.base);
      EXPECT_EQ(get_u32(p.header + p.end), base);
      EXPECT_EQ(get_u32(p.header + PPOOL_FREE), u32(p.capacity));
      EXPECT_EQ(get_u32(p.header + PPOOL_LIVE), 0u);
      if (p.capacity == 0) {
        EXPECT_EQ(base, 0u) << "no buffer";
        continue;
      }
      EXPECT_GE(base, REGION);
      EXPECT_LE(base + u32(p.capacity) * p.bytes, REGION + REGION_BYTES);
      for (auto [at, bytes] : blocks)
        EXPECT_TRUE(base + u32(p.capacity) * p.bytes <= at || at + bytes <= base) << "apart";
      blocks.emplace_back(base, u32(p.capacity) * p.bytes);
    }
  }
}

// The free memory is reported in KiB: the byte count as a float over 1024.0, as a double.
TEST_F(Level, ReportsTheFreeKilobytes) {
  put_string(FMT_LEVEL_FREE_KB, "%.7f KB");
  start();
  const u32 left = get_u32(HEAP_FREE_WORD);
  EXPECT_LT(left, REGION_BYTES - 16) << "the modules took their memory";
  char want[32];
  std::snprintf(want, sizeof want, "%.7f KB", double(left) / 1024.0);
  EXPECT_TRUE(logged(want)) << want;
}

// Each slot's image is the holder of its group's entry 2 whose word names a Surface of the level's
// pack that its class laid out. The holders of groups (15, 5), (15, 7) and (15, 15) are objects of
// other classes made first for their keys, and those slots stay empty: a plain object (its word
// its own file, of the class of meshes), a font object (the font its class made on the heap) and
// a save object (the resource's size).
TEST_F(Level, EffectSlotsTakeTheDefinitionsOfTheirGroups) {
  constexpr u32 DIR = 0x6a0000, HOLDERS = 0x6a4000, SURFACES = 0x6b0000, FONT = 0x6a8000;
  enum class Holder { SURFACE, PLAIN, FONT, SAVE };
  const struct {
    u32 index;
    Holder holder;
  } groups[] = {{0, Holder::SURFACE}, {3, Holder::SURFACE}, {5, Holder::PLAIN},
                {7, Holder::FONT},    {15, Holder::SAVE}};
  constexpr u32 N = std::size(groups);
  // groups (15, i), each with entries 1 and 2, at 0x6a1000 on
  put_u32(KEY_DIRS + 12, DIR);
  put_u32(DIR + 8, N);
  for (u32 g = 0; g < N; ++g) {
    const u32 group = 0x6a1000 + 0x100 * g, holder = HOLDERS + 0x100 * g;
    const u32 file = SURFACES + 0x1000 * g;
    put_u32(DIR + 12 + 4 * g, group);
    put_words(group, {15, groups[g].index, 2, 1, 0, 0, 0x7001, 2, 0, 0, holder});
    u32 word = file, cls = guest::RES_CLASS_SURFACE;
    switch (groups[g].holder) {
      case Holder::SURFACE:  // a pack resource's Surface, noted and laid out as the directory
        test::note_image_surface(file, 0x1000);
        break;
      case Holder::PLAIN:  // a pack resource of the class of meshes, as noted
        guest::res_bytes_note(3, file, 0x1000, guest::RES_CLASS_MESH);
        cls = guest::RES_CLASS_MESH;
        break;
      case Holder::FONT: word = FONT, cls = guest::RES_CLASS_FONT; break;
      case Holder::SAVE: word = 0x100, cls = 0x394c70; break;  // the save class
    }
    test::plant_holder(holder, cls, word);
  }
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  start();
  const std::string err = testing::internal::GetCapturedStderr();
  // the other slots stay as the tube module's start leaves them: empty
  for (u32 i = 0; i < guest::TUBE_TEXTURE_SLOTS; ++i) {
    u32 want = 0;
    for (u32 g = 0; g < N; ++g)
      if (groups[g].index == i && groups[g].holder == Holder::SURFACE) want = HOLDERS + 0x100 * g;
    EXPECT_EQ(get_u32(guest::TUBE_TEXTURES + 4 * i), want) << i;
  }
  size_t lines = 0;
  for (size_t at = err.find("[image]"); at != std::string::npos; at = err.find("[image]", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3u) << "one line for each: " << err;
}

// The wait runs whole frames until one where the world is done and no sound bank loads. The
// application's frame callback (game data) changes the world item's and the sound bank's states
// for the frame that follows.
TEST_F(Level, WaitForTheStreamsEndsWithTheFirstQuietFrame) {
  struct Case {
    std::vector<s32> item;  // the world item's state in each frame
    std::vector<u32> bank;  // the sound bank's state in each frame
    u32 frames;
  };
  constexpr s32 LOADING = guest::WSTR_ITEM_LOADING, LOADED = guest::WSTR_ITEM_LOADED,
                PRESENT = guest::WSTR_ITEM_PRESENT;
  const u32 BUSY = guest::SBK_LOADING, IDLE = 0;
  const Case cases[] = {
      {{PRESENT}, {IDLE}, 1},
      {{LOADING, PRESENT}, {IDLE, IDLE}, 2},                 // the world first
      {{PRESENT, PRESENT, PRESENT}, {BUSY, BUSY, IDLE}, 3},  // then the sound
      {{LOADED, PRESENT, LOADING, PRESENT}, {IDLE, BUSY, IDLE, IDLE}, 4},  // one is not enough
  };
  put_u32(guest::WORLD_STREAM + guest::WSTR_ITEM_COUNT, 1);
  put_u32(guest::SOUND_MANAGER + guest::SM_BANK_COUNT, 1);
  const u32 bank = guest::sound_bank_at(guest::SOUND_MANAGER, 0);
  for (const Case& k : cases) {
    log.clear();
    engine_blanks();
    size_t frame = 0;
    auto set_frame = [&](size_t f) {
      put_u32(guest::WORLD_DRIVER_STATES, u32(k.item[std::min(f, k.item.size() - 1)]));
      put_u32(bank + guest::SBK_STATE, k.bank[std::min(f, k.bank.size() - 1)]);
    };
    set_frame(0);
    stub_with(slot(G_APP, APP_WAIT_FRAME), [&](GuestContext&) { set_frame(frame++); });
    call<void>(WAIT_STREAMS);
    EXPECT_EQ(blanks.taken(), k.frames);  // a blank waited for each frame
    EXPECT_EQ(count(slot(G_APP, APP_WAIT_FRAME)), k.frames);
  }
}

TEST_F(Level, SettingsRecordIsAppliedOncePerLoad) {
  constexpr u32 IMAGE21 = 0x6b0000, RECORDS21 = 0x6b1000;
  put_u32(IMAGE21 + guest::TIMAGE_ROW_COUNT, 2);
  put_u32(guest::TABLE21_IMAGE, IMAGE21);
  put_u32(guest::TABLE21_RECORDS, RECORDS21);
  put_u32(RECORDS21, 4), put_u32(RECORDS21 + 32, 7);
  put_f32(RECORDS21 + 32 + 4, 1.25f);
  put_u32(guest::GST_W08, 7);
  put_f32(guest::LO_GLOBAL_FACTOR, 0.5f);
  call<void>(SETTINGS_ONCE);
  EXPECT_EQ(get_u32(guest::TABLE21_SELECTED), RECORDS21 + 32);
  EXPECT_EQ(get_f32(guest::LO_GLOBAL_FACTOR), 1.0f) << "the large objects' factor put back";
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_SETTINGS_APPLIED), 1);
  put_u32(guest::GST_W08, 4);
  call<void>(SETTINGS_ONCE);  // applied: nothing more
  EXPECT_EQ(get_u32(guest::TABLE21_SELECTED), RECORDS21 + 32);
  // with no record selected the flag stays clear, and the next start tries again
  put_u8(GAME_LEVEL + GL_SETTINGS_APPLIED, 0);
  put_u32(guest::TABLE21_SELECTED, 0);
  put_u32(guest::GST_W08, 99);
  put_f32(guest::LO_GLOBAL_FACTOR, 0.5f);
  call<void>(SETTINGS_ONCE);
  EXPECT_EQ(get_u32(guest::TABLE21_SELECTED), 0u);
  EXPECT_EQ(get_f32(guest::LO_GLOBAL_FACTOR), 0.5f);
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_SETTINGS_APPLIED), 0);
}

TEST_F(Level, ListenerFollowsTheFirstPlayerOrTheFocusOfTwo) {
  put_u32(guest::OBJSLOT_ENTRY0, RIG);
  put_u32(guest::OBJSLOT_COUNT, 1);
  put_vec4(PLAYER + 112, {1.0f, 2.0f, 3.0f, 1.0f});
  put_vec4(RIG + guest::PCS_FOCUS, {7.0f, 8.0f, 9.0f, 1.0f});
  const u32 listener = guest::SOUND_MANAGER + guest::SM_LISTENER_POS;
  struct Case {
    u32 active;
    std::array<f32, 4> position;
    bool set;
  };
  const Case cases[] = {{1, {1.0f, 2.0f, 3.0f, 1.0f}, true},   // the first active player
                        {2, {7.0f, 8.0f, 9.0f, 1.0f}, true},   // the rig's focus
                        {0, {0.0f, 0.0f, 0.0f, 0.0f}, false}};  // none: no listener
  for (const Case& k : cases) {
    put_vec4(listener, {0.0f, 0.0f, 0.0f, 0.0f});
    put_u8(guest::SOUND_MANAGER + guest::SM_LISTENER_SET, 0);
    // the player under key 1, active when one or two are
    put_words(guest::REGISTRY_SLOTS + 16, {1, PLAYER, 0, k.active != 0 ? 1u : 0u});
    put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, k.active);
    call<void>(LISTENER);
    EXPECT_EQ(get_vec4(listener), k.position) << k.active;
    EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_LISTENER_SET), k.set ? 1 : 0) << k.active;
  }
}

// ---- frame passes ----

TEST_F(Level, ModuleUpdateStepsEveryModuleWithItsStep) {
  start();
  log.clear();
  // one timed caption, counted down with the interface step
  put_u8(caption(0) + ST_FREE, 0);
  put_u32(caption(0) + ST_MODE, ST_TIMED);
  put_f32(caption(0) + ST_SECONDS, 1.0f);
  put_f32(G_ATT_CLOCK, 1.0f);
  // The routine player releases a routine that asked for it.
  constexpr u32 ROUTINE_SLOT = 0x6b8000;
  put_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_ACTIVE, 1);
  put_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_SLOTS, ROUTINE_SLOT);
  put_u32(ROUTINE_SLOT + guest::RSLOT_RUN + guest::RRUN_STATE, guest::RRUN_FINISHED);
  put_u8(ROUTINE_SLOT + guest::RSLOT_RELEASE, 1);
  // The prop list's frame step records the items' presence: item 1 came.
  constexpr u32 WORLD_DATA = 0x7f0000;
  put_u32(guest::WORLD_DATA_WORD, WORLD_DATA);
  put_u32(WORLD_DATA + guest::WD_ITEM_COUNT, 2);
  put_u32(guest::WORLD_DRIVER_STATES + guest::WORLD_DRIVER_STATE_STRIDE, guest::WORLD_DRIVER_PRESENT);
  const f32 handles_clock = get_f32(guest::HREG_CLOCK), log_time = get_f32(guest::EVL_TIME);
  call<void>(MODULES_UPDATE, 0.02f, 0.05f);
  EXPECT_EQ(get_u8(guest::PLST_PRESENT + 1), 1u);
  EXPECT_EQ(get_u8(guest::PLST_PRESENT + 0), 0u);
  EXPECT_EQ(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_ACTIVE), 0u);
  // the modules' clocks advance with the game step
  EXPECT_EQ(get_f32(G_ATT_CLOCK), fpu_add(1.0f, 0.02f));
  EXPECT_EQ(get_f32(guest::HREG_CLOCK), fpu_add(handles_clock, 0.02f));
  EXPECT_EQ(get_f32(guest::EVL_TIME), fpu_add(log_time, 0.02f));
  // the pad vibration is aged with the game step (both pads asked)
  EXPECT_EQ(count(slot(PAD_DEVICE, PAD_DEVICE_INDEX_VALID)), 2u);
  // the caption with the interface step
  EXPECT_EQ(get_f32(caption(0) + ST_SECONDS), fpu_sub(1.0f, 0.05f));
}

class Views : public Level {
 protected:
  // The rig in the object table's entry 0 with its draw flags, its view the world item 0.
  void rig(u8 flags, u32 count) {
    put_u8(RIG + RIG_FLAGS, flags);
    put_u32(RIG + RIG_VIEW, 0);
    put_u32(guest::OBJSLOT_ENTRY0, RIG);
    put_u32(guest::OBJSLOT_COUNT, count);
  }
};

TEST_F(Views, EntryZeroIsSteppedAndADrawnRigIsDrawn) {
  put_u32(G_SCREEN_W, 640), put_u32(G_SCREEN_H, 448);
  struct Case {
    u8 flags;
    u32 count;
    bool drawn;
  };
  const Case cases[] = {{0x08, 1, true}, {0xf7, 1, false}, {0x08, 0, false}};
  // One active attachment, drawn by the level step with its rig.
  vobject(ATTACHER, new_vtable(), {ATT_SLOT_DRAW});
  put_u32(ATTACHER_NODE + ATTNODE_ATTACHER, ATTACHER);
  guest::dlist_push_back(ctx, ATT_ACTIVE, ATTACHER_NODE);
  for (const Case& k : cases) {
    log.clear();
    rig(k.flags, k.count);
    put_u32(guest::FOG_CAMERA, 0);
    put_u32(guest::DTYPE_VIEW, 0);
    put_u32(G_VIEW_RIG, 0);
    call<void>(OBJECTS_UPDATE, 0.25f);
    // the level step: on entry 0, whatever its flag
    ASSERT_EQ(count(slot_fn(ATTACHER, ATT_SLOT_DRAW)), 1u);
    EXPECT_EQ(last(slot_fn(ATTACHER, ATT_SLOT_DRAW)).a[1], RIG);
    // a drawn rig: its viewport set from the screen, its camera the fog's and the draw types'
    const u32 want = k.drawn ? RIG : 0;
    EXPECT_EQ(get_u32(guest::FOG_CAMERA), want);
    EXPECT_EQ(get_u32(G_VIEW_RIG), want);
    if (k.drawn) {
      const u32 viewport = RIG + guest::PCS_CAMERA + guest::CAMERA_VIEWPORT;
      EXPECT_EQ(get_u16(viewport + guest::CAMERA_VP_WIDTH), 640u);
      EXPECT_EQ(get_u16(viewport + guest::CAMERA_VP_HEIGHT), 448u);
    }
  }
}

TEST_F(Views, TheCameraEffectStepRunsOnlyInWorldSubStatesZeroAndOne) {
  rig(0, 0);
  // a world whose height grid is in the mode
  constexpr u32 WORLD_DATA = 0x7f0000, GRID = 0x7f1000;
  put_u32(guest::WORLD_DATA_WORD, WORLD_DATA);
  put_u32(WORLD_DATA + guest::WD_SUBSTATE, GRID);
  for (u32 state : {0u, 1u, 2u}) {
    put_u32(GRID + guest::WG_MODE, state);
    put_u8(guest::PRECIP_ENABLED, 1);
    put_u8(guest::PRECIP_UP_SET, 0);
    call<void>(OBJECTS_UPDATE, 0.5f);
    EXPECT_EQ(get_u8(guest::PRECIP_UP_SET), state < 2 ? 1 : 0) << state;
  }
}

// A view of a world without passes is cleared to the override colour when it is set, else to
// the world's colour; one of a world with passes draws them instead.
TEST_F(Views, ViewsAreClearedOrDrawTheirPasses) {
  put_f32(RIG + RIG_DEPTH, 7.5f);
  struct Case {
    bool override_set;
    bool passes;
    std::array<u32, 3> colour;
  };
  const Case cases[] = {{true, false, {10, 20, 30}}, {false, false, {0, 0, 0}}, {true, true, {}}};
  put_u32(guest::DISP_WIDTH, 640), put_u32(guest::DISP_HEIGHT, 448);
  for (const Case& k : cases) {
    direct.clear();
    put_u32(guest::DEDUP_POOL_USED, 5);
    put_u8(GAME_LEVEL + GL_CLEAR_RGB, 10), put_u8(GAME_LEVEL + GL_CLEAR_RGB + 1, 20);
    put_u8(GAME_LEVEL + GL_CLEAR_RGB + 2, 30);
    put_u8(GAME_LEVEL + GL_CLEAR_SET, k.override_set);
    put_u32(guest::WORLD_PASS_STATE, k.passes ? 0 : u32(-1));
    call<void>(VIEW_DRAW, 0u, RIG, 0.125f);
    EXPECT_EQ(get_u32(G_VIEW_RIG), RIG);
    EXPECT_EQ(get_u32(guest::DTYPE_VIEW), RIG);
    // emptied for the view (the view's traversal may enter its item again)
    EXPECT_LT(get_u32(guest::DEDUP_POOL_USED), 5u);
    std::vector<AdWrite> clear;
    for (const std::vector<AdWrite>& w : direct)
      if (w.size() > 2 && w[0].reg == 0x01 && w[1].reg == 0x0d) clear = w;
    if (k.passes) {
      EXPECT_TRUE(clear.empty());
    } else {
      // the target cleared in the colour
      ASSERT_GE(clear.size(), 2u);
      EXPECT_EQ(u32(clear[0].value), k.colour[0] | k.colour[1] << 8 | k.colour[2] << 16);
    }
  }
}

TEST_F(Level, LatePassDrawsUnlessTheOverlayIsHidden) {
  struct Case {
    bool hidden, scene;
    bool drawn, ticks;
  };
  const Case cases[] = {{false, false, true, true}, {false, true, true, false},
                        {true, false, false, false}};
  put_words(guest::state_classes_1::HUDM_PANELS, {HUD_PANEL_A, HUD_PANEL_B});
  vobject(TICK_NODE, new_vtable(), {guest::state_classes_1::TICK_OP_TICK});
  put_u32(guest::state_classes_1::TICKLIST_HEAD, TICK_NODE);
  for (const Case& k : cases) {
    log.clear();
    put_u32(guest::GST_FLAGS, k.hidden ? 4 : 0);
    scene(k.scene);
    put_u8(HUD_PANEL_A + guest::state_classes_1::HPNL_SHOWN, 0), put_u8(HUD_PANEL_B + guest::state_classes_1::HPNL_SHOWN, 0);
    call<void>(LATE_UPDATE, 0.75f);
    // the captions show both HUD panels (none is low)
    EXPECT_EQ(get_u8(HUD_PANEL_A + guest::state_classes_1::HPNL_SHOWN), k.drawn ? 1 : 0);
    EXPECT_EQ(get_u8(HUD_PANEL_B + guest::state_classes_1::HPNL_SHOWN), k.drawn ? 1 : 0);
    ASSERT_EQ(count(slot_fn(TICK_NODE, guest::state_classes_1::TICK_OP_TICK)), k.ticks ? 1u : 0u);
    if (k.ticks) {
      EXPECT_EQ(last(slot_fn(TICK_NODE, guest::state_classes_1::TICK_OP_TICK)).f[0], 0.75f);
    }
  }
}

// ---- the natives and the scripts' replay notice ----

class LevelScripts : public script_test::NativeTest {};

// An image that imports one native of every module binds each import to that module's entry.
TEST_F(LevelScripts, EveryModuleRegistersItsNatives) {
  using script_test::NativeRow;
  const std::vector<NativeRow> rows = {
      {0x372710, 0x1ab1a0, "ModK", 0, 0},  {0x371d18, 0x1a7520, "ModD", 0, 0},
      {0x383120, 0x24ad30, "Scene", 0, 0}, {0x3725a0, 0x1aa7e0, "ModJ", 0, 0},
      {0x370f50, 0x1a24b0, "ModA", 0, 0},  {0x372490, 0x1a9e00, "ModI", 0, 0},
      {0x371280, 0x1a3c00, "ModC", 0, 0},  {0x373030, 0x1ae990, "ModL", 0, 0},
      {0x371d50, 0x1a7670, "ModE", 0, 0},  {0x3710c0, 0x1a3350, "ModB", 0, 0},
      {0x372430, 0x1a9cf0, "ModH", 0, 0},  {0x372020, 0x1a83c0, "ModF", 0, 0},
      {0x3720f0, 0x1a8680, "ModG", 0, 0},  {0x3692a0, 0x137240, "Party", 0, 0},
      {0x36e400, 0x165da0, "Weapon", 0, 0}, {0x36e6e0, 0x169000, "Spawn", 0, 0},
      {0x38cc20, 0x2df3e0, "Cue", 0, 0},   {0x382e08, 0x24a1b0, "Sound", 0, 0},
      {0x38b7d0, 0x2cbf60, "Menu", 0, 0}};
  setup(rows, NATIVES_ALL);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(get_u32(img.native_cells[i]), rows[i].entry) << rows[i].name;
}

// The scripts hear of the replay with sound events off: a sound they post is dropped. The
// level's script (game data) runs a native of its own that notes the sound system's switch.
TEST_F(LevelScripts, ReplayNoticeRunsWithSoundEventsOff) {
  constexpr u32 PROBE = 0x01f80000;
  using test::Op;
  put_string(SCRIPT_FN_REPLAY, "OnReplay");
  test::ScriptImageDesc desc = script_test::one_class(
      {{"OnReplay", test::ScriptCode().native(Op::CALLN, "Probe", 0).ret(1, 0)}});
  desc.natives = {"Probe"};
  img = load(desc);
  put_u32(img.native_cells[0], PROBE);
  std::vector<u8> seen;
  on_call(PROBE, [&](GuestContext&) {
    seen.push_back(get_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED));
  });
  put_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED, 1);
  call<void>(SCRIPTS_START);
  EXPECT_EQ(seen, (std::vector<u8>{0}));
  EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED), 1);
}

}  // namespace level_cases
}  // namespace startup_test
