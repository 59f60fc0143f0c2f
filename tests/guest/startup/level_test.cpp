// The level driver's module lists, clear, rewind, load screen and replay notice, and the level
// start and frame passes: their calls in order with their arguments, on stand-ins.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "guest/model_draw/model_draw.h"
#include "guest/world/world.h"
#include "guest/script/script.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/small_systems/small_systems.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/startup/overlays_private.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/guest/system/system_test_data.h"

namespace startup_test {
namespace level_cases {

// Entries of the functions under test.
constexpr u32 MODULES_RESET = 0x19e5c0, MODULES_RELEASE = 0x19f4e0, NATIVES_ALL = 0x19f5f0;
constexpr u32 LEVEL_CLEAR = 0x19f6b0, LEVEL_REWIND = 0x19f720, LOADSCREEN_START = 0x19e580,
              LOADSCREEN_STOP = 0x19e590, SCRIPTS_START = 0x19f4b0, FLAGS_CLEAR = 0x19e560;
constexpr u32 MODULES_INIT = 0x19f1a0, MODULES_UPDATE = 0x19f7c0, OBJECTS_UPDATE = 0x19f940,
              LATE_UPDATE = 0x19fa30, VIEW_DRAW = 0x19fab0, WAIT_STREAMS = 0x19f040,
              SETTINGS_ONCE = 0x19f050, LISTENER = 0x19f110, RES_GET = 0x19f7a0,
              RES_SET = 0x19f7b0;

constexpr u32 REGION = 0x800000, REGION_BYTES = 0x100000;  // a heap of our own
constexpr u32 TASK_RUNNING = 0x3bb5f0, TASK_MODE = 0x3bb5c0;
constexpr u32 CONSOLE_COUNT = 0x3c3f90 + 16;  // the console's queued entries
// The elapsed-time display's slot 0 and the word its reset marks.
constexpr u32 CLOCK_SLOT0_MARK = 0x3ed900 + 12;

constexpr u32 LEVEL_RECORD = 0x640000, RIG = 0x650000, RIG_B = 0x660000, VIEW = 0x670000;
constexpr u32 PLAYER = 0x680000, BACKGROUND = 0x690000;
constexpr u32 ATTACHER = 0x6a0000, ATTACHER_NODE = 0x6a1000;
// What the caption slots and the subtitles (translated, called directly) reach by address.
constexpr u32 VOICE_CALLBACK_SET = guest::overlays::OV_SOUND_SET_VOICE_CALLBACK,
              HUD_PANEL_SHOWN = guest::overlays::OV_HUD_SET_PANEL_SHOWN,
              SUBTITLES_ASKED = guest::overlays::OV_STATE_GET_SUBTITLES;

class Level : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_level_world();
  }

  void heap() { plant_heap(REGION, REGION_BYTES); }
  // The clear's packet among the DIRECT packets: its colour, then its columns.
  std::vector<AdWrite> clear_packet() {
    for (const std::vector<AdWrite>& w : direct)
      if (w.size() > 2 && w[0].reg == 0x01 && w[1].reg == 0x0d) return w;
    return {};
  }

  // The calls at `addresses` in order, each with its first argument when it takes one (the
  // others leave a0 as it was).
  std::vector<std::pair<u32, u32>> calls_with_a0(std::initializer_list<u32> addresses,
                                                 std::initializer_list<u32> with_a0) const {
    std::vector<std::pair<u32, u32>> out;
    for (const Call& k : log)
      for (u32 a : addresses)
        if (k.address == a)
          out.emplace_back(a, std::find(with_a0.begin(), with_a0.end(), a) != with_a0.end()
                                  ? k.a[0]
                                  : 0);
    return out;
  }

  u32 slot(u32 object, u32 s) { return slot_fn(object, s); }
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

// ---- module lists ----

TEST_F(Level, ModuleResetAndReleaseRunTheirListsInOrder) {
  const u32 frame_cb = slot(FRAME_CALLBACKS, STATIC_RESET), rec56 = slot(REC56_MANAGER, STATIC_RESET),
            view_cb = slot(VIEW_CALLBACKS, STATIC_RESET), pool = slot(POOL_3A9A30, STATIC_RESET);
  const u32 pad_valid = slot(PAD_DEVICE, 136);  // asked by the rumble reset, once per pad
  const std::initializer_list<u32> watched = {
      SOUND_RESET, SOUND_STOP_GROUP, MOD_RESET_2724E0, WORLD_UNLOAD, EVENTLOG_WRITE_FILE,
      HANDLE_RELEASE_ALL, frame_cb, rec56, pad_valid, MOD_RESET_144B70, MOD_RESET_143D00,
      view_cb, MOD_RESET_1430E0, MOD_RESET_143B80, pool, MOD_RESET_1688B0, MOD_RESET_13B880,
      MOD_RESET_165970, MOD_RESET_165B00, MOD_RESET_1D8360, TICKLIST_CLEAR};
  using Seq = std::vector<std::pair<u32, u32>>;
  const Seq shared = {{HANDLE_RELEASE_ALL, 0}, {frame_cb, FRAME_CALLBACKS}, {rec56, REC56_MANAGER},
                      {pad_valid, PAD_DEVICE}, {pad_valid, PAD_DEVICE},
                      {MOD_RESET_144B70, 0x3a99e0}, {MOD_RESET_143D00, 0x3a9760},
                      {view_cb, VIEW_CALLBACKS}, {MOD_RESET_1430E0, 0x3a9710},
                      {MOD_RESET_143B80, 0x3a97b0}, {MOD_RESET_143B80, 0x50ee30},
                      {pool, POOL_3A9A30}};
  Seq reset = {{SOUND_RESET, 0}, {SOUND_STOP_GROUP, 0}};
  reset.insert(reset.end(), shared.begin(), shared.end());
  reset.insert(reset.end(), {{MOD_RESET_1688B0, 0}, {MOD_RESET_13B880, 0},
                             {MOD_RESET_165970, 0}, {MOD_RESET_165B00, 0}, {TICKLIST_CLEAR, 0}});
  Seq release = {{MOD_RESET_2724E0, 0}, {WORLD_UNLOAD, 0}, {EVENTLOG_WRITE_FILE, 0}};
  release.insert(release.end(), shared.begin(), shared.end());
  release.insert(release.end(), {{MOD_RESET_165B00, 0}, {MOD_RESET_1D8360, 0}});

  const std::initializer_list<u32> with_a0 = {
      SOUND_STOP_GROUP, MOD_RESET_2724E0, frame_cb, rec56, pad_valid, MOD_RESET_144B70,
      MOD_RESET_143D00, view_cb, MOD_RESET_1430E0, MOD_RESET_143B80, pool};
  put_u8(G_TICKLIST_BYTE, 1);
  prop_list_in_use();
  call<void>(MODULES_RESET);
  EXPECT_EQ(calls_with_a0(watched, with_a0), reset);
  EXPECT_EQ(get_u8(G_TICKLIST_BYTE), 0);
  EXPECT_EQ(get_u32(guest::PLST_FREE_COUNT), 5u) << "the prop list is the release's";

  log.clear();
  put_u32(guest::TABLE19_IMAGE, 0x700000), put_u32(guest::TABLE19_RECORDS, 0x710000);
  put_u32(guest::TABLE14_SELECTED, 0x720000), put_u8(guest::TABLE14_FALLBACK, 0);
  // The prop list is emptied between these two resets.
  u32 free_before = 0, free_after = 0;
  stub_with(MOD_RESET_165B00, [&](GuestContext&) { free_before = get_u32(guest::PLST_FREE_COUNT); });
  stub_with(MOD_RESET_1D8360, [&](GuestContext&) { free_after = get_u32(guest::PLST_FREE_COUNT); });
  call<void>(MODULES_RELEASE);
  EXPECT_EQ(calls_with_a0(watched, with_a0), release);
  EXPECT_EQ(free_before, 5u);
  EXPECT_EQ(free_after, guest::PLST_NODE_COUNT);
  prop_list_emptied();
  EXPECT_EQ(last(MOD_RESET_2724E0).f[0], 0.0f);
  // the level tables' state: category 19 forgotten, no level record (the fallback has none)
  EXPECT_EQ(get_u32(guest::TABLE19_IMAGE) | get_u32(guest::TABLE19_RECORDS), 0u);
  EXPECT_EQ(get_u32(guest::TABLE14_SELECTED), 0u);
  EXPECT_EQ(get_u8(guest::TABLE14_FALLBACK), 1);
}

TEST_F(Level, NativesAreRegisteredModuleByModule) {
  call<void>(NATIVES_ALL);
  EXPECT_EQ(order({NATIVES_1AE2D0, NATIVES_1A7650, NATIVES_1AB110, NATIVES_REGISTER_ALL_CLASSES,
                   NATIVES_1A3220, NATIVES_1AA420, NATIVES_1A6DC0, NATIVES_1AEA10, NATIVES_1A8190,
                   NATIVES_1A3AC0, NATIVES_1A9DB0, NATIVES_1A85F0, NATIVES_1A9900,
                   NATIVES_136380, NATIVES_165AC0, NATIVES_168860, NATIVES_2DF370,
                   UI_REGISTER_NATIVES}),
            (std::vector<u32>{NATIVES_1AE2D0, NATIVES_1A7650, NATIVES_1AB110,
                              NATIVES_REGISTER_ALL_CLASSES, NATIVES_1A3220, NATIVES_1AA420,
                              NATIVES_1A6DC0, NATIVES_1AEA10, NATIVES_1A8190, NATIVES_1A3AC0,
                              NATIVES_1A9DB0, NATIVES_1A85F0, NATIVES_1A9900, NATIVES_136380,
                              NATIVES_165AC0, NATIVES_168860, NATIVES_2DF370,
                              UI_REGISTER_NATIVES}));
}

// ---- clear, rewind, load screen, replay notice ----

TEST_F(Level, ClearForgetsTheLevelButNotTheHeap) {
  heap();
  for (u32 s = 2; s <= 3; ++s) {
    put_u32(KEY_LISTS + 4 * s, 0x700000 + s);
    put_u32(KEY_DIRS + 4 * s, 0x710000 + s);
  }
  put_u8(GAME_LEVEL + GL_CLEAR_SET, 1);
  const u32 bottom = get_u32(HEAP_BOTTOM_WORD);
  call<void>(LEVEL_CLEAR);
  const u32 app_clear = slot(G_APP, APP_LEVEL_CLEAR);
  EXPECT_EQ(order({app_clear, WORLD_MODULE_INIT, UI_SCREEN_TABLE_CLEAR, WORLD_RESET_STATE,
                   TEXT_INIT}),
            (std::vector<u32>{app_clear, WORLD_MODULE_INIT, UI_SCREEN_TABLE_CLEAR,
                              WORLD_RESET_STATE, TEXT_INIT}));
  EXPECT_EQ(last(app_clear).a[0], G_APP);
  EXPECT_EQ(last(app_clear).a[1], 0u);
  EXPECT_EQ(last(WORLD_MODULE_INIT).f[0], 1024.0f);
  EXPECT_EQ(get_u32(KEY_LISTS + 12) | get_u32(KEY_DIRS + 12), 0u);  // slot 3 only
  EXPECT_EQ(get_u32(KEY_LISTS + 8), 0x700002u);
  EXPECT_EQ(get_u32(KEY_DIRS + 8), 0x710002u);
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_CLEAR_SET), 0);
  EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), bottom);
}

// What the play took above the level's heap mark is given back, the mark's own block included.
TEST_F(Level, RewindGivesTheHeapBackToTheMark) {
  heap();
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
  EXPECT_EQ(order({MOD_RESET_2724E0, UI_SCREEN_TABLE_CLEAR, app_rewind, WORLD_ITEMS_RESET}),
            (std::vector<u32>{MOD_RESET_2724E0, UI_SCREEN_TABLE_CLEAR, app_rewind,
                              WORLD_ITEMS_RESET}));
  EXPECT_EQ(last(MOD_RESET_2724E0).a[0], 0u);
  EXPECT_EQ(last(MOD_RESET_2724E0).f[0], 0.0f);
  EXPECT_EQ(last(app_rewind).a[0], G_APP);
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

TEST_F(Level, ReplayNoticeRunsWithSoundEventsOff) {
  call<void>(SCRIPTS_START);
  const auto sound = calls(SOUND_SET_ENABLED);
  ASSERT_EQ(sound.size(), 2u);
  EXPECT_EQ(sound[0].a[0], 0u);
  EXPECT_EQ(sound[1].a[0], 1u);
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

class LevelStart : public Level {
 protected:
  void SetUp() override {
    Level::SetUp();
    put_f32(G_REFRESH_RATE, 50.0f);
  }
  void level_record() {
    put_u32(G_LEVEL_RECORD, LEVEL_RECORD);
    put_words(LEVEL_RECORD + LVL_SPAWN_B, {48 + 100, 5 + 100, 250, 251, 120, 80, 2561, 40 + 100});
  }
};

TEST_F(LevelStart, ModulesStartInOrder) {
  level_record();
  const u32 app_start = slot(G_APP, APP_PLAY_START), app_wait = slot(G_APP, APP_WAIT_FRAME);
  const std::initializer_list<u32> steps = {
      STATE_GET_W08, STATE_GET_PROFILE, PROFILE_ENTRY_AT_COUNT, FIELD4_GET, POOL_INIT_144490,
      POOL_CREATE_1448F0, POOL_CREATE_143BD0, POOL384_CREATE, POOL_CREATE_1445F0, EVENTLOG_ALLOC,
      MOD_INIT_192470, OBJSLOT_INIT, MOD_INIT_14DE50, MOD_INIT_15C4D0,
      MOD_INIT_188950, MOD_INIT_15AEE0, REC_TASK_POOL_INIT,
      MOD_INIT_23F0F0, REC_POOLS_RESET, MOD_INIT_15E0C0, MOD_INIT_2C8440, MOD_INIT_1EC930,
      VU1DRAW_M_INIT, VU1DRAW_C_CLEAR_FLAG, SPAWN_TABLE_INIT, MOD_RESET_13B880,
      MOD_RESET_2A2BD0, MOD_RESET_165970, MOD_INIT_165A60, MOD_RESET_15AD10,
      MOD_INIT_230E90, MOD_INIT_15B320, VU1DRAW_H_SET_VALUE, MOD_INIT_1392F0, MOD_INIT_29E1A0,
      VOICE_CALLBACK_SET, MOD_INIT_2209E0, FXB_INIT,
      app_start, MOD_INIT_12CAC0, SOUND_SET_ENABLED, POOL384_BEGIN, EVENTLOG_START,
      WORLD_WAIT_BEGIN, WORLD_UPDATE_ALL, app_wait, WORLD_WAIT_DONE, SOUND_STREAM_BUSY};
  // The attachment pool is built between these two modules.
  u32 ready_before = 9, ready_after = 9;
  stub_with(MOD_INIT_188950, [&](GuestContext&) { ready_before = get_u8(G_ATT_READY); });
  stub_with(MOD_INIT_15AEE0, [&](GuestContext&) { ready_after = get_u8(G_ATT_READY); });
  // The elapsed-time display's slot is reset between these two; the blank waited for between
  // the world's wait and its update.
  put_u32(CLOCK_SLOT0_MARK, 7);
  u32 mark_before = 9, mark_after = 9, blanks_before = 9, blanks_after = 9;
  stub_with(VU1DRAW_C_CLEAR_FLAG, [&](GuestContext&) { mark_before = get_u32(CLOCK_SLOT0_MARK); });
  stub_with(SPAWN_TABLE_INIT, [&](GuestContext&) { mark_after = get_u32(CLOCK_SLOT0_MARK); });
  stub_with(WORLD_WAIT_BEGIN, [&](GuestContext&) { blanks_before = blanks.taken(); });
  stub_with(WORLD_UPDATE_ALL, [&](GuestContext&) { blanks_after = blanks.taken(); });
  // The prop list starts between these two modules, the registry points' list is emptied
  // between these two.
  prop_list_in_use();
  put_u32(guest::ST19_HEAD, 0x6e1000);
  u32 props_before = 9, props_after = 9, points_before = 9, points_after = 9;
  stub_with(MOD_INIT_192470, [&](GuestContext&) { props_before = get_u32(guest::PLST_FREE_COUNT); });
  stub_with(OBJSLOT_INIT, [&](GuestContext&) { props_after = get_u32(guest::PLST_FREE_COUNT); });
  stub_with(MOD_RESET_2A2BD0, [&](GuestContext&) { points_before = get_u32(guest::ST19_HEAD); });
  stub_with(MOD_RESET_165970, [&](GuestContext&) { points_after = get_u32(guest::ST19_HEAD); });
  // the dedup table sized from the world's items
  put_u32(guest::WORLD_STATE + guest::WS_DATA, 0x7f0000);
  put_u32(0x7f0000 + guest::WD_ITEM_COUNT, 3);
  call<void>(MODULES_INIT);
  EXPECT_EQ(props_before, 5u);
  EXPECT_EQ(props_after, guest::PLST_NODE_COUNT);
  prop_list_emptied();
  EXPECT_EQ(points_before, 0x6e1000u);
  EXPECT_EQ(points_after, 0u);
  EXPECT_EQ(ready_before, 0u);
  EXPECT_EQ(ready_after, 1u);
  EXPECT_EQ(mark_before, 7u);
  EXPECT_EQ(mark_after, 0xffffffffu);
  EXPECT_EQ(blanks_before, 0u);
  EXPECT_EQ(blanks_after, 1u);
  EXPECT_EQ(get_u32(guest::DEDUP_BUCKETS), 3u);
  EXPECT_EQ(order(steps),
            (std::vector<u32>{
                STATE_GET_W08, STATE_GET_PROFILE, PROFILE_ENTRY_AT_COUNT, FIELD4_GET,
                POOL_INIT_144490, POOL_CREATE_1448F0, POOL_CREATE_143BD0, POOL384_CREATE,
                POOL_CREATE_1445F0, EVENTLOG_ALLOC, MOD_INIT_192470, OBJSLOT_INIT, MOD_INIT_14DE50, MOD_INIT_15C4D0, MOD_INIT_188950,
                MOD_INIT_15AEE0, REC_TASK_POOL_INIT, MOD_INIT_23F0F0,
                REC_POOLS_RESET, MOD_INIT_15E0C0, MOD_INIT_2C8440, MOD_INIT_1EC930,
                VU1DRAW_M_INIT, VU1DRAW_C_CLEAR_FLAG, SPAWN_TABLE_INIT,
                MOD_RESET_13B880, MOD_RESET_2A2BD0, MOD_RESET_165970,
                MOD_INIT_165A60, MOD_RESET_15AD10, MOD_INIT_230E90, MOD_INIT_15B320,
                VU1DRAW_H_SET_VALUE, MOD_INIT_1392F0, MOD_INIT_29E1A0, VOICE_CALLBACK_SET,
                MOD_INIT_2209E0, FXB_INIT, app_start,
                MOD_INIT_12CAC0, SOUND_SET_ENABLED, SOUND_SET_ENABLED, POOL384_BEGIN,
                EVENTLOG_START, WORLD_WAIT_BEGIN, WORLD_UPDATE_ALL, app_wait,
                WORLD_WAIT_DONE, SOUND_STREAM_BUSY}));
  // pools sized from the level record
  const std::pair<u32, std::array<u32, 2>> pools[] = {
      {POOL_INIT_144490, {0x3a97b0, 0}},   {POOL_CREATE_1448F0, {0x3a99e0, 250}},
      {POOL_CREATE_143BD0, {0x3a9760, 251}}, {POOL384_CREATE, {0x3a9710, 120}},
      {POOL_CREATE_1445F0, {0x3a97b0, 80}}, {REC_TASK_POOL_INIT, {192, 256}},
      {POOL384_BEGIN, {0x3a9710, 0}}};
  for (const auto& [fn, args] : pools) {
    EXPECT_EQ(last(fn).a[0], args[0]) << std::hex << fn;
    if (args[1] != 0) {
      EXPECT_EQ(last(fn).a[1], args[1]) << std::hex << fn;
    }
  }
  const Call spawn = last(SPAWN_TABLE_INIT);
  EXPECT_EQ((std::array<u32, 4>{spawn.a[0], spawn.a[1], spawn.a[2], spawn.a[3]}),
            (std::array<u32, 4>{2880, 140, 148, 105}));
  EXPECT_EQ(last(VU1DRAW_H_SET_VALUE).f[0], 0.0f);
  EXPECT_EQ(last(app_start).a[0], G_APP);
  EXPECT_EQ(last(app_start).a[1] | last(app_start).a[2], 0u);
  const auto sound = calls(SOUND_SET_ENABLED);
  EXPECT_EQ(sound[0].a[0], 0u);
  EXPECT_EQ(sound[1].a[0], 1u);
  EXPECT_EQ(last(WORLD_UPDATE_ALL).f[0], fpu_div(1.0f, 50.0f));
  // the caption slots start free (numbered from 1); the subtitles hear of the voices
  EXPECT_EQ(get_u32(STEXT_TABLE + STEXT_NEXT_ID), 1u);
  EXPECT_EQ(get_u8(STEXT_TABLE + STEXT_SLOTS + ST_FREE), 1);
  EXPECT_EQ(last(VOICE_CALLBACK_SET).a[0], guest::overlays::SUBTITLE_VOICE_EVENT);
}

TEST_F(LevelStart, WithoutALevelRecordTheSpawnTableTakesItsDefaults) {
  call<void>(MODULES_INIT);
  const Call spawn = last(SPAWN_TABLE_INIT);
  EXPECT_EQ((std::array<u32, 4>{spawn.a[0], spawn.a[1], spawn.a[2], spawn.a[3]}),
            (std::array<u32, 4>{2880, 40, 48, 5}));
}

// The free memory is reported in KiB: the byte count as a float over 1024.0, as a double.
TEST_F(LevelStart, ReportsTheFreeKilobytes) {
  heap();
  put_string(FMT_LEVEL_FREE_KB, "%.7f KB");
  put_u32(HEAP_FREE_WORD, 1000);
  call<void>(MODULES_INIT);
  // What is left after the attachment pool took its nodes from the heap.
  const u32 left = get_u32(HEAP_FREE_WORD);
  EXPECT_LT(left, 1000u);
  char want[32];
  std::snprintf(want, sizeof want, "%.7f KB", double(left) / 1024.0);
  EXPECT_TRUE(logged(want)) << want;
}

TEST_F(LevelStart, EffectSlotsTakeTheDefinitionsOfTheirGroups) {
  constexpr u32 DIR = 0x6a0000;
  // groups (15, 0), (15, 3) and (15, 15), each with entries 1 and 2
  const u32 groups[3] = {0x6a1000, 0x6a2000, 0x6a3000};
  const u32 index[3] = {0, 3, 15};
  put_u32(KEY_DIRS + 12, DIR);
  put_words(DIR + 8, {3, groups[0], groups[1], groups[2]});
  for (u32 g = 0; g < 3; ++g)
    put_words(groups[g], {15, index[g], 2, 1, 0, 0, 0x7001, 2, 0, 0, 0x7100 + index[g]});
  call<void>(MODULES_INIT);
  const auto defs = calls(FXA_SET_DEF);
  ASSERT_EQ(defs.size(), 3u);
  for (u32 g = 0; g < 3; ++g) {
    EXPECT_EQ(defs[g].a[0], index[g]);
    EXPECT_EQ(defs[g].a[1], 0x7100 + index[g]);
  }
}

// The wait runs whole frames until one where the world is done and no sound stream is busy.
TEST_F(LevelStart, WaitForTheStreamsEndsWithTheFirstQuietFrame) {
  struct Case {
    std::vector<u32> done, busy;
    u32 frames, busy_asked;
  };
  const Case cases[] = {
      {{1}, {0}, 1, 1},
      {{0, 1}, {0}, 2, 1},          // the world first
      {{1, 1, 1}, {1, 1, 0}, 3, 3},  // then the sound
      {{0, 1, 0, 1}, {1, 0}, 4, 2},  // only one of them holds: the loop goes on
  };
  for (const Case& k : cases) {
    log.clear();
    engine_blanks();
    size_t d = 0, b = 0;
    stub_with(WORLD_WAIT_DONE, [&](GuestContext& c) { reg_set_u32(c, R_V0, k.done[d++]); });
    stub_with(SOUND_STREAM_BUSY, [&](GuestContext& c) { reg_set_u32(c, R_V0, k.busy[b++]); });
    call<void>(WAIT_STREAMS);
    EXPECT_EQ(count(WORLD_WAIT_BEGIN), 1u);
    EXPECT_EQ(blanks.taken(), k.frames);  // a blank waited for each frame
    EXPECT_EQ(count(WORLD_UPDATE_ALL), k.frames);
    EXPECT_EQ(count(slot(G_APP, APP_WAIT_FRAME)), k.frames);
    EXPECT_EQ(b, k.busy_asked);
  }
}

TEST_F(LevelStart, SettingsRecordIsAppliedOncePerLoad) {
  constexpr u32 IMAGE21 = 0x6b0000, RECORDS21 = 0x6b1000;
  put_u32(IMAGE21 + guest::TIMAGE_ROW_COUNT, 2);
  put_u32(guest::TABLE21_IMAGE, IMAGE21);
  put_u32(guest::TABLE21_RECORDS, RECORDS21);
  put_u32(RECORDS21, 4), put_u32(RECORDS21 + 32, 7);
  put_f32(RECORDS21 + 32 + 4, 1.25f);
  stub(STATE_GET_W08, 7);
  call<void>(SETTINGS_ONCE);
  EXPECT_EQ(get_u32(guest::TABLE21_SELECTED), RECORDS21 + 32);
  EXPECT_EQ(last(LOBJ_SET_SCALE).f[0], 1.25f);
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_SETTINGS_APPLIED), 1);
  call<void>(SETTINGS_ONCE);  // applied: nothing more
  EXPECT_EQ(count(STATE_GET_W08), 1u);
  // with no record selected the flag stays clear, and the next start tries again
  put_u8(GAME_LEVEL + GL_SETTINGS_APPLIED, 0);
  put_u32(guest::TABLE21_SELECTED, 0);
  stub(STATE_GET_W08, 99);
  call<void>(SETTINGS_ONCE);
  EXPECT_EQ(count(LOBJ_SET_SCALE), 1u);
  EXPECT_EQ(get_u8(GAME_LEVEL + GL_SETTINGS_APPLIED), 0);
}

TEST_F(LevelStart, ListenerFollowsTheFirstPlayerOrTheFocusOfTwo) {
  stub(OBJSLOT_GET, RIG);
  // one active player, under key 1
  put_words(guest::REGISTRY_SLOTS + 16, {1, PLAYER, 0, 1});
  put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, 1);
  call<void>(LISTENER);
  EXPECT_EQ(last(SOUND_LISTENER_SET).a[0], PLAYER + 112);
  EXPECT_EQ(last(SOUND_LISTENER_SET).a[1], RIG + 1632);
  EXPECT_EQ(count(CTRLSET_FOCUS_GET), 0u);
  // two: the rig's focus, copied to a vector of the caller's
  log.clear();
  put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, 2);
  call<void>(LISTENER);
  const Call focus = last(CTRLSET_FOCUS_GET);
  EXPECT_EQ(focus.a[1], RIG);
  EXPECT_EQ(last(SOUND_LISTENER_SET).a[0], focus.a[0]);
  EXPECT_EQ(last(SOUND_LISTENER_SET).a[1], RIG + 1632);
  // none: no listener
  log.clear();
  put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, 0);
  put_u8(guest::REGISTRY_SLOTS + 16 + 12, 0);
  call<void>(LISTENER);
  EXPECT_EQ(count(SOUND_LISTENER_SET), 0u);
}

// ---- frame passes ----

TEST_F(LevelStart, ModuleUpdateRunsEveryModuleWithItsStep) {
  stub(OBJSLOT_GET, RIG);
  // one timed caption, counted down with the interface step
  put_u8(caption(0) + ST_FREE, 0);
  put_u32(caption(0) + ST_MODE, ST_TIMED);
  put_f32(caption(0) + ST_SECONDS, 1.0f);
  // The attachment pool's clock advances between these two modules.
  put_f32(G_ATT_CLOCK, 1.0f);
  f32 clock_before = -1.0f, clock_after = -1.0f;
  stub_with(MOD_UPDATE_188AB0, [&](GuestContext&) { clock_before = get_f32(G_ATT_CLOCK); });
  stub_with(SEQ_STEP_ALL, [&](GuestContext&) { clock_after = get_f32(G_ATT_CLOCK); });
  // The routine player's update (between these two) releases a routine that asked for it.
  constexpr u32 ROUTINE_SLOT = 0x6b8000;
  put_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_ACTIVE, 1);
  put_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_SLOTS, ROUTINE_SLOT);
  put_u32(ROUTINE_SLOT + guest::RSLOT_RUN + guest::RRUN_STATE, guest::RRUN_FINISHED);
  put_u8(ROUTINE_SLOT + guest::RSLOT_RELEASE, 1);
  u32 routines_before = 9, routines_after = 9;
  stub_with(POOL_STEP_ALL, [&](GuestContext&) {
    routines_before = get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_ACTIVE);
  });
  stub_with(EVENTLOG_TICK, [&](GuestContext&) {
    routines_after = get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_ACTIVE);
  });
  // The prop list's frame step (between these two) records the items' presence: item 1 came.
  constexpr u32 WORLD_DATA = 0x7f0000;
  put_u32(guest::WORLD_DATA_WORD, WORLD_DATA);
  put_u32(WORLD_DATA + guest::WD_ITEM_COUNT, 2);
  put_u32(guest::WORLD_DRIVER_STATES + guest::WORLD_DRIVER_STATE_STRIDE, guest::WORLD_DRIVER_PRESENT);
  u32 present_before = 9, present_after = 9;
  stub_with(MOD_UPDATE_168910, [&](GuestContext&) { present_before = get_u8(guest::PLST_PRESENT + 1); });
  stub_with(MOD_UPDATE_15C630, [&](GuestContext&) { present_after = get_u8(guest::PLST_PRESENT + 1); });
  call<void>(MODULES_UPDATE, 0.02f, 0.05f);
  EXPECT_EQ(present_before, 0u);
  EXPECT_EQ(present_after, 1u);
  EXPECT_EQ(get_u8(guest::PLST_PRESENT + 0), 0u);
  EXPECT_EQ(routines_before, 1u);
  EXPECT_EQ(routines_after, 0u);
  EXPECT_EQ(clock_before, 1.0f);
  EXPECT_EQ(clock_after, fpu_add(1.0f, 0.02f));
  struct Step {
    u32 fn, a0;
    f32 f12;  // -1: no time argument
  };
  const Step steps[] = {
      {POOL_UPDATE_1443D0, 0x3a9790, 0.02f}, {MOD_UPDATE_168910, 0, 0.02f},
      {MOD_UPDATE_15C630, 0, 0.02f},
      {MOD_UPDATE_188AB0, 0, 0.02f},
      {SEQ_STEP_ALL, 0, fpu_mul(0.02f, 1000.0f)}, {REC_TASK_STEP_ALL, 0, 0.02f},
      {MOD_UPDATE_15B010, 0, 0.02f},         {POOL_UPDATE_299BB0, 0x5c7210, 0.02f},
      {MOD_UPDATE_15E190, 0, 0.02f},         {MOD_UPDATE_2C8510, 0, 0.02f},
      {MOD_UPDATE_25A5D0, 0, 0.02f},         {MOD_UPDATE_2723C0, 0, 0.02f},
      {POOL_UPDATE_1458B0, 0x3a9a30, -1},    {MOD_UPDATE_253EA0, 0, 0.02f},
      {MOD_UPDATE_15B450, 0, 0.02f},         {POOL_STEP_ALL, 0x3a99e0, 0.02f},
      {EVENTLOG_TICK, 0, 0.02f},
      {MOD_UPDATE_29E410, 0, 0.05f},
      {POOL_UPDATE_1431A0, 0x3a9710, -1},    {POOL_UPDATE_1447E0, 0x3a97b0, -1},
      {MOD_UPDATE_244B90, 0, 0.02f},         {OBJSLOT_STEP_ALL, 0, 0.02f},
      {MOD_UPDATE_1EC920, RIG, 0.02f}};
  std::vector<u32> want, seen;
  for (const Step& s : steps) {
    want.push_back(s.fn);
    const Call k = last(s.fn);
    if (s.a0 != 0) {
      EXPECT_EQ(k.a[0], s.a0) << std::hex << s.fn;
    }
    if (s.f12 >= 0.0f) {
      EXPECT_EQ(k.f[0], s.f12) << std::hex << s.fn;
    }
  }
  for (const Call& k : log)
    for (const Step& s : steps)
      if (k.address == s.fn) seen.push_back(k.address);
  EXPECT_EQ(seen, want);
  // the pad vibration is aged with the game step (both pads asked)
  EXPECT_EQ(count(slot(PAD_DEVICE, 136)), 2u);
  EXPECT_EQ(get_f32(caption(0) + ST_SECONDS), fpu_sub(1.0f, 0.05f));
}

class Views : public LevelStart {
 protected:
  // Rigs in the object-slot table: entry 0 is RIG, entry 1 RIG_B, with their draw flags.
  void rigs(u8 flags0, u8 flags1, u32 count) {
    put_u8(RIG + RIG_FLAGS, flags0);
    put_u8(RIG_B + RIG_FLAGS, flags1);
    put_u32(RIG + RIG_VIEW, VIEW);
    put_u32(RIG_B + RIG_VIEW, VIEW + 0x100);
    stub_with(OBJSLOT_GET, [](GuestContext& c) {
      reg_set_u32(c, R_V0, reg_u32(c, R_A0) == 0 ? RIG : RIG_B);
    });
    stub(OBJSLOT_COUNT, count);
  }
};

TEST_F(Views, EntryZeroIsSteppedAndEveryDrawnRigIsDrawn) {
  put_u32(G_SCREEN_W, 640), put_u32(G_SCREEN_H, 448);
  struct Case {
    u8 flags0, flags1;
    u32 count;
    std::vector<u32> drawn;
  };
  const Case cases[] = {{0x08, 0x08, 2, {RIG, RIG_B}}, {0xf7, 0x08, 2, {RIG_B}},
                        {0x08, 0x00, 2, {RIG}},        {0x08, 0x08, 1, {RIG}},
                        {0x08, 0x08, 0, {}}};
  // One active attachment, drawn by the level step with its rig.
  vobject(ATTACHER, new_vtable(), {ATT_SLOT_DRAW});
  put_u32(ATTACHER_NODE + ATTNODE_ATTACHER, ATTACHER);
  guest::dlist_push_back(ctx, ATT_ACTIVE, ATTACHER_NODE);
  for (const Case& k : cases) {
    log.clear();
    rigs(k.flags0, k.flags1, k.count);
    call<void>(OBJECTS_UPDATE, 0.25f);
    // the level step: on entry 0, whatever its flag
    EXPECT_EQ(count(slot_fn(ATTACHER, ATT_SLOT_DRAW)), 1u);
    EXPECT_EQ(last(slot_fn(ATTACHER, ATT_SLOT_DRAW)).a[1], RIG);
    EXPECT_EQ(last(WORLD_UPDATE_ALL).f[0], 0.25f);
    std::vector<u32> synced, drawn;
    for (const Call& c : calls(CTRL_SYNC_FROM_MATRIX)) {
      synced.push_back(c.a[0]);
      EXPECT_EQ((std::array<u32, 6>{c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], 0}),
                (std::array<u32, 6>{640, 448, 0, 0, 2, 0}));
    }
    for (const Call& c : calls(DTYPE_SET_CURRENT)) drawn.push_back(c.a[0]);
    EXPECT_EQ(synced, k.drawn);
    EXPECT_EQ(drawn, k.drawn);
    EXPECT_EQ(count(CTRL_UPDATE_14DBD0), k.drawn.size());
    EXPECT_EQ(order({MOD_UPDATE_256360, RLIST_UPDATE_1F2720, RLIST_DRAW_1F2EF0,
                     MOD_UPDATE_256240, MOD_DRAW_259D50}),
              (std::vector<u32>{MOD_UPDATE_256360, RLIST_UPDATE_1F2720, RLIST_DRAW_1F2EF0,
                                MOD_UPDATE_256240, MOD_DRAW_259D50}));
  }
}

TEST_F(Views, TheCameraEffectStepRunsOnlyInWorldSubStatesZeroAndOne) {
  rigs(0, 0, 0);
  for (u32 state : {0u, 1u, 2u}) {
    log.clear();
    stub(WORLD_SUB_STATE_IS0, state == 0);
    stub(WORLD_SUB_STATE_IS1, state == 1);
    call<void>(OBJECTS_UPDATE, 0.5f);
    EXPECT_EQ(count(MOD_UPDATE_26F0C0), state < 2 ? 1u : 0u) << state;
    if (state < 2) {
      EXPECT_EQ(last(MOD_UPDATE_26F0C0).a[0], RIG);
      EXPECT_EQ(last(MOD_UPDATE_26F0C0).f[0], 0.5f);
    }
  }
}

// A view without a background object is cleared to the override colour when it is set, else to
// the world's colour; one with a background draws it instead.
TEST_F(Views, ViewsAreClearedOrDrawTheirBackground) {
  put_f32(RIG + RIG_DEPTH, 7.5f);
  stub(CAMERA_MATRIX_TO_INT_B, 0x111);
  stub(CAMERA_MATRIX_TO_INT_A, 0x222);
  stub_with(WORLD_CLEAR_COLOR, [](GuestContext& c) {
    mem_store8(reg_u32(c, R_A0), 1);
    mem_store8(reg_u32(c, R_A1), 2);
    mem_store8(reg_u32(c, R_A2), 3);
  });
  struct Case {
    bool override_set;
    u32 background;
    std::array<u32, 3> colour;
  };
  const Case cases[] = {{true, 0, {10, 20, 30}}, {false, 0, {1, 2, 3}}, {true, BACKGROUND, {}}};
  put_u32(guest::DISP_WIDTH, 640), put_u32(guest::DISP_HEIGHT, 448);
  u32 pool_before = 9, pool_after = 9;
  stub_with(MOD_DRAW_255970, [&](GuestContext&) { pool_before = get_u32(guest::DEDUP_POOL_USED); });
  stub_with(WORLD_VIEW_BEGIN, [&](GuestContext&) { pool_after = get_u32(guest::DEDUP_POOL_USED); });
  for (const Case& k : cases) {
    log.clear();
    direct.clear();
    put_u32(guest::DEDUP_POOL_USED, 5);
    put_u8(GAME_LEVEL + GL_CLEAR_RGB, 10), put_u8(GAME_LEVEL + GL_CLEAR_RGB + 1, 20);
    put_u8(GAME_LEVEL + GL_CLEAR_RGB + 2, 30);
    put_u8(GAME_LEVEL + GL_CLEAR_SET, k.override_set);
    stub(WORLD_BG_GET, k.background);
    call<void>(VIEW_DRAW, VIEW, RIG, 0.125f);
    EXPECT_EQ(get_u32(G_VIEW_RIG), RIG);
    EXPECT_EQ(count(WORLD_CLEAR_COLOR), !k.override_set && !k.background ? 1u : 0u);
    const std::vector<AdWrite> clear = clear_packet();
    if (k.background) {
      EXPECT_TRUE(clear.empty());
      EXPECT_EQ(last(WORLD_BG_DRAW).a[0], BACKGROUND);
    } else {
      // the target cleared in the colour, at the depth of the camera's first word
      ASSERT_GE(clear.size(), 2u);
      EXPECT_EQ(u32(clear[0].value), k.colour[0] | k.colour[1] << 8 | k.colour[2] << 16);
      EXPECT_EQ(clear[1].value >> 32, (0x111u & 0xffff00) - 1);  // the depth's middle bytes
      EXPECT_EQ(last(CAMERA_MATRIX_TO_INT_A).f[0], 7.5f);
      EXPECT_EQ(last(CAMERA_MATRIX_TO_INT_B).a[0], RIG);
      EXPECT_EQ(count(WORLD_BG_DRAW), 0u);
    }
    EXPECT_EQ(order({DTYPE_SET_CURRENT, MOD_DRAW_260FC0, MOD_DRAW_259B00, MOD_DRAW_255330,
                     MOD_DRAW_255970, WORLD_VIEW_BEGIN, WORLD_VIEW_SETUP,
                     POOL_DRAW_143DF0, WORLD_BG_GET, POOL_DRAW_143B10, WORLD_DRAW}),
              (std::vector<u32>{DTYPE_SET_CURRENT, MOD_DRAW_260FC0, MOD_DRAW_259B00,
                                MOD_DRAW_255330, MOD_DRAW_255970,
                                WORLD_VIEW_BEGIN, WORLD_VIEW_SETUP, POOL_DRAW_143DF0,
                                WORLD_BG_GET, POOL_DRAW_143B10, WORLD_DRAW}));
    // the dedup table emptied between the last renderer and the view
    EXPECT_EQ(pool_before, 5u);
    EXPECT_EQ(pool_after, 0u);
    EXPECT_EQ(last(WORLD_VIEW_SETUP).a[0], VIEW);
    EXPECT_EQ(last(WORLD_VIEW_SETUP).a[1], RIG);
    EXPECT_EQ(last(WORLD_VIEW_SETUP).a[2], 0u);
    EXPECT_EQ(last(POOL_DRAW_143DF0).a[0], 0x3a9760u);
    EXPECT_EQ(last(POOL_DRAW_143B10).a[0], 0x3a9740u);
    EXPECT_EQ(last(POOL_DRAW_143B10).a[1], RIG);
    EXPECT_EQ(last(MOD_DRAW_260FC0).f[0], 0.125f);
  }
}

TEST_F(LevelStart, LatePassDrawsUnlessTheOverlayIsHidden) {
  struct Case {
    u32 hidden, scene;
    bool drawn, ticks;
  };
  const Case cases[] = {{0, 0, true, true}, {0, 1, true, false}, {1, 0, false, false}};
  for (const Case& k : cases) {
    log.clear();
    stub(STATE_TEST_FLAGS, k.hidden);
    stub(SEQ_ANY_SCENE_FLAG08, k.scene);
    call<void>(LATE_UPDATE, 0.75f);
    EXPECT_EQ(last(STATE_TEST_FLAGS).a[1], 4u);
    const u32 n = k.drawn ? 1 : 0;
    // the captions show both HUD panels (none is low); the subtitles ask the game state
    for (u32 fn : {SEQ_FADE_DRAW, MOD_DRAW_29E8A0, SUBTITLES_ASKED, SEQ_UPDATE_1D9AB0})
      EXPECT_EQ(count(fn), n) << std::hex << fn;
    EXPECT_EQ(count(HUD_PANEL_SHOWN), 2 * n);
    EXPECT_EQ(count(TICKLIST_RUN), k.ticks ? 1u : 0u);
    if (k.drawn) {
      EXPECT_EQ(last(MOD_DRAW_29E8A0).f[0], 0.75f);
    }
    if (k.ticks) {
      EXPECT_EQ(last(TICKLIST_RUN).f[0], 0.75f);
    }
  }
}

}  // namespace level_cases
}  // namespace startup_test
