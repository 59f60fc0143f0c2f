// The play phase's construction, phase slots (init, enter, leave, update), reset, load, HUD
// layout and input step on the real modules: the level driver, the sound manager, the game
// state's profile, the widgets, message boxes and menus, the text module, the string banks, the
// file service client, the frame timer and the load screen's draw task. Game data planted: the
// phase's jump tables, its members' and the flow controller's tables (recording stand-ins),
// the string banks, a font, the profile's name format, the table of levels.
#include <string>

#include "guest/front_end/front_end.h"
#include "guest/front_end/message_box.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/small_systems/small_systems.h"
#include "guest/sound/sound.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "guest/text_ui/widget.h"
#include "guest/world/world_image.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/script/data_pack_fixture.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/guest/system/system_test_data.h"
#include "tests/support/level_files.h"

namespace startup_test {
namespace play_phase_cases {

constexpr u32 PROFILE = guest::PROFILE_RECORD, FLOW = 0x3a0000;
// The frame timer's real clock (seconds, step), its hold word; the draw task's running byte and
// mode; the console's blink timer; where the heap of the leave tests lies.
constexpr u32 TIMER_REAL_S = 0x399960, TIMER_REAL_STEP_S = 0x399964, TIMER_HOLD = 0x399968;
constexpr u32 TASK_RUNNING = 0x3bb5f0, TASK_MODE = 0x3badc0 + 2048;
constexpr u32 CONSOLE_BLINK_TIMER = 0x3c3f90 + 140;
constexpr u32 HEAP_AT = 0x5a0000;

class PlayPhase : public sound_test::SoundFixture<StartupTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    plant_tables();
    plant_play_members();
    plant_level_world();
    put_u32(G_FLOW_PTR, FLOW);
    vobject(FLOW, new_vtable(), {FLOW_PACK, FLOW_SET});
    plant_fonts();
    messages = string_bank(3, {{33, u"A"}, {43, u"AA"}, {46, u"AAA"}});
  }
  std::vector<Call> calls(u32 address) const { return StartupTest::calls(address); }
  // The profile's current entry.
  static u32 entry() { return PROFILE + guest::PRF_ENTRIES + guest::PEN_BYTES * mem_load32(PROFILE); }
  // The load screen's start: the draw task's query of the kick mode.
  u32 load_screen_start() { return slot_fn(VIF1_CONTEXT, PACKET_GET_KICK_MODE); }
  // Frames ended: the VIF1 context's end of frame.
  size_t frames_ended() {
    size_t n = 0;
    for (const Call& k : calls(slot_fn(VIF1_CONTEXT, PACKET_END_FRAME))) n += k.a[0] == VIF1_CONTEXT;
    return n;
  }
  // Whether the log overlay's background (its dark blue top colour) was drawn.
  bool drew_log_background() {
    for (const AdWrite& k : direct_sprite_colours())
      if (u32(k.value) == 0x80600000) return true;
    return false;
  }
  // Whether the log ring holds this line.
  bool log_has(const std::string& line) {
    for (u32 i = 0; i < 200; ++i)
      if (get_string(system_test::LOG_SLOTS + 128 * i, 128) == line) return true;
    return false;
  }
  // A PAL display (312 lines a field, 50 fields a second) and `hblanks` horizontal blanks
  // counted by timer 0 since the frame timer's last update.
  void frame_timer_hblanks(u32 hblanks) {
    put_f32(guest::DISP_FIELD_LINES, 312.0f), put_f32(guest::DISP_FIELD_RATE, 50.0f);
    put_u32(0x10000000, hblanks);
  }
  // The named variables in `present`, each with its value.
  void vars(std::vector<std::pair<u32, u32>> present) {
    put_u32(system_test::NAMED_VARS + system_test::NAMED_VARS_COUNT, 0);
    for (size_t i = 0; i < present.size(); ++i) named_vars_add(present[i].first, present[i].second);
  }
  // The prop list as a play leaves it: a chain, an item seen present, nodes taken.
  void prop_list_in_use() {
    put_u32(guest::PLST_HEADS + 4 * 3, 0x6e0000);
    put_u8(guest::PLST_PRESENT + 3, 1);
    put_u32(guest::PLST_ACTIVE_COUNT, 59);
  }
  bool prop_list_emptied() {
    return get_u32(guest::PLST_HEADS + 4 * 3) == 0 && get_u8(guest::PLST_PRESENT + 3) == 0 &&
           get_u32(guest::PLST_ACTIVE_COUNT) == 0;
  }
  // The messages' texts (string bank 3).
  std::map<u32, u32> messages;
};

TEST_F(PlayPhase, ConstructionBuildsMembersAndListeners) {
  put_words(OPEN_LISTENER_PMF, {0x11, 0x22, 0x33});
  put_words(CLOSE_LISTENER_PMF, {0x44, 0x55, 0x66});
  put_u32(P + PP_PAUSE_LISTENER, 0x999);
  put_u32(P + PP_WIDGET_A + 2660, 0x999), put_u32(P + PP_WIDGET_B + 2664, 0x999);
  EXPECT_EQ(call<u32>(PLAY_CTOR, P), P);
  EXPECT_EQ(get_u32(P), VT_PLAY);
  EXPECT_EQ(get_u32(P + PHASE_NEXT), 0u);
  EXPECT_EQ(get_u32(P + PP_WIDGET_A), VT_UI_WIDGET);
  EXPECT_EQ(get_u32(P + PP_WIDGET_B), VT_UI_WIDGET);
  EXPECT_EQ(get_u32(P + PP_WIDGET_A + 2660), 0u);
  EXPECT_EQ(get_u32(P + PP_WIDGET_B + 2664), 0u);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), 0u);
  // the two HUD message boxes and the two menu members, each of its class
  EXPECT_EQ(get_u32(P + PP_HUD), guest::MSGBOX_VT);
  EXPECT_EQ(get_u32(P + PP_HUD_B), guest::MSGBOX_VT);
  EXPECT_EQ(get_u32(P + PP_MENU_WIDGET), VT_MENU_WIDGET);
  EXPECT_EQ(get_u32(P + PP_MENU_OBJECT), VT_MENU_OBJECT);
  EXPECT_EQ(get_u32(P + PP_OPEN_LISTENER), VT_OPEN_LISTENER);
  EXPECT_EQ(get_u32(P + PP_OPEN_LISTENER + 4), P);
  EXPECT_EQ(get_u32(P + PP_OPEN_LISTENER + 8), 0x11u);
  EXPECT_EQ(get_u32(P + PP_OPEN_LISTENER + 16), 0x33u);
  EXPECT_EQ(get_u32(P + PP_CLOSE_LISTENER), VT_CLOSE_LISTENER);
  EXPECT_EQ(get_u32(P + PP_CLOSE_LISTENER + 4), P);
  EXPECT_EQ(get_u32(P + PP_CLOSE_LISTENER + 12), 0x55u);
}

TEST_F(PlayPhase, InitResetsRequestsAndReadsTheNamedVariables) {
  struct Case {
    std::vector<std::pair<u32, u32>> present;
    u8 clamp, flag;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{{VAR_CLAMP_30, 0}, {VAR_FLAG, 0}}, 0, 0},  // present but 0
      {{{VAR_CLAMP_30, 7}}, 1, 0},
      {{{VAR_FLAG, 1}}, 0, 1},
  };
  for (const Case& k : cases) {
    put_u32(P + PP_FADE_STATE, 4), put_u32(P + PP_MODE, 2), put_u8(P + PP_CLAMP_30, 1);
    put_u8(G_VAR_FLAG, 0), put_u32(G_PENDING_PAD, 3), put_u8(G_PENDING_PAD_FLAG, 1);
    put_f32(G_REQUEST_SECONDS, 2.0f), put_f32(G_REQUEST_SCALE, 0.5f);
    put_u32(G_REQUEST_INDEX, 9), put_u8(G_REQUEST_PULSE, 1);
    vars(k.present);
    call<void>(PLAY_INIT, P);
    EXPECT_EQ(get_u8(P + PP_CLAMP_30), k.clamp);
    EXPECT_EQ(get_u8(G_VAR_FLAG), k.flag);
    EXPECT_EQ(get_u32(P + PP_FADE_STATE), 0u);
    EXPECT_EQ(get_u32(P + PP_MODE), 0u);
    EXPECT_EQ(get_u32(G_PENDING_PAD), u32(-1));
    EXPECT_EQ(get_u8(G_PENDING_PAD_FLAG), 0);
    EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 0.0f);
    EXPECT_EQ(get_f32(G_REQUEST_SCALE), 1.0f);
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), 0u);
    EXPECT_EQ(get_u8(G_REQUEST_PULSE), 0);
  }
}

// A retry: the level's modules reset and started again over the level loaded before (no level
// cleared, no pack read), the HUD set up, the messages set, the scripts' replay notice run (the
// sound events off, then on), the load screen shown meanwhile.
TEST_F(PlayPhase, EnterRewindsForModeOne) {
  start_level();
  load_screen_kernel();
  const u32 LOAD_SCREEN_START = load_screen_start();
  prop_list_in_use();
  put_u32(G_ATT_LIVE, 5);
  put_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED, 0);
  log.clear();
  put_u32(P + PP_MODE, 1);
  call<void>(PLAY_ENTER, P, 4);
  EXPECT_EQ(count(LOAD_SCREEN_START), 1u);
  EXPECT_EQ(count(KICK_MODE_RESTORED), 1u);  // the load screen stopped
  EXPECT_TRUE(prop_list_emptied());
  EXPECT_EQ(get_u32(G_ATT_LIVE), 0u);
  EXPECT_EQ(get_u8(G_ATT_READY), 1u);  // started again
  EXPECT_EQ(count(slot_fn(G_APP, APP_LEVEL_CLEAR)), 0u);
  EXPECT_EQ(get_u32(P + PP_HUD_B + guest::W_OPEN_LISTENER), P + PP_OPEN_LISTENER);
  EXPECT_EQ(get_u32(G_MSG_1 + MSG_TEXT), messages[33]);
  EXPECT_EQ(get_u8(HEAP_LOCK_BYTE), 1u);
  EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_EVENTS_ENABLED), 1u);
  EXPECT_EQ(get_u32(P + PP_STATE), 1u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
}

// With the IOP side and its file service running over a data root of our own, the profile's
// pack is read from a file: a pack of one resource, a resource directory without groups, so the
// level load stops at the missing level group; the application's per-frame service (its table is
// game data) passes the batch to the IOP and lets its answers in.
class PlayPhaseFiles : public PlayPhase, protected test::IopWorld {
 protected:
  void SetUp() override {
    PlayPhase::SetUp();
    load_screen_kernel();
    iop_world_start();
    iop_system_test::plant_iop_texts(ctx);
    put_string(iop_system_test::TEXT, "cdrom0:\\");
    guest::iopcmd_file_set_root(ctx, iop_system_test::TEXT);
    testing::internal::CaptureStderr();
    guest::iopcmd_file_cd_init(ctx);
    guest::iop_link_reset(ctx);
    guest::iop_link_bind(ctx);
    guest::iopcmd_file_init(ctx);
    testing::internal::GetCapturedStderr();
    for (const data_pack_test::Text& t : data_pack_test::PACK_TEXTS) put_string(t.address, t.text);
    put_u32(data_pack_test::WORD_A, data_pack_test::MAGIC_A);
    put_u32(data_pack_test::WORD_B, data_pack_test::MAGIC_B);
    put_string(0x383468, "KEYT");
    stub_with(slot_fn(G_APP, APP_WAIT_FRAME), [this](GuestContext& c) {
      guest::iopcmd_flush(c);
      for (int i = 0; i < 64 && (sif_queue_size() != 0 || dmac_pending.load() != 0); ++i)
        guest_loop_budget(ctx);
    });
    make_file("LEVELS/DIR.KEY", test::directory_image({}));
    make_file("LEVELS/L07.PAK", test::file_pack({"LEVELS/DIR.KEY"}));
  }
  void TearDown() override {
    iop_world_stop();
    PlayPhase::TearDown();
  }
};

TEST_F(PlayPhaseFiles, EnterLoadsTheProfilesPack) {
  level_record();
  put_string(FMT_LEVEL_LOAD, "level %s\n");
  // The table of levels: "L05" and "LEVELS/L07".
  constexpr u32 IMAGE14 = 0x6c0000, RECORDS14 = 0x6c1000;
  put_u32(IMAGE14 + guest::TIMAGE_ROW_COUNT, 2);
  put_u32(guest::TABLE14_IMAGE, IMAGE14);
  put_u32(guest::TABLE14_RECORDS, RECORDS14);
  put_string(RECORDS14 + 4, "L05");
  put_string(RECORDS14 + guest::TABLE14_RECORD_BYTES + 4, "L07");
  // The profile's current entry names level 7: its word +4 is the text the name's format takes,
  // as the named records' selection reads it too.
  constexpr u32 STAGE_NAME = 0x6c2000;
  put_string(STAGE_NAME, "L07");
  put_string(guest::PROFILE_NAME_FORMAT, "LEVELS/%s.PAK");
  put_u32(PROFILE + guest::PRF_CURRENT, 2);
  put_u32(entry() + guest::PEN_NAME_ARG, STAGE_NAME);
  for (u32 mode : {0u, 2u}) {
    log.clear();
    guest::log_clear(ctx);
    // the engine heap as the unload of a previous run leaves it
    plant_heap(LEVEL_HEAP, LEVEL_HEAP_BYTES);
    put_u8(HEAP_LOCK_BYTE, 0);
    put_u32(P + PP_MODE, mode);
    put_u32(P + PP_STATE, 9), put_u32(P + PP_TRANSITION, 9);
    vars({{VAR_FLOW, 77}});
    put_u32(guest::TABLE14_SELECTED, 0);
    put_u8(entry() + guest::PEN_PLAYED, 0), put_u32(entry() + guest::PEN_ATTEMPT, 5);
    put_u8(G_ATT_READY, 0);
    testing::internal::CaptureStderr();
    call<void>(PLAY_ENTER, P, 1);
    testing::internal::GetCapturedStderr();
    // the level of the pack's name selected, the pack's path logged
    EXPECT_EQ(get_u32(guest::TABLE14_SELECTED), RECORDS14 + guest::TABLE14_RECORD_BYTES);
    EXPECT_TRUE(log_has("level LEVELS/L07.PAK"));
    EXPECT_EQ(last(slot_fn(G_APP, APP_LEVEL_CLEAR)).a[1], 0u);
    EXPECT_EQ(last(slot_fn(FLOW, FLOW_PACK)).a[1], 1u);
    const auto sets = calls(slot_fn(FLOW, FLOW_SET));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].a[1], 0u);
    EXPECT_EQ(sets[1].a[1], 77u);
    // the pack read into the heap, the level's modules started, the HUD set up, the profile's
    // attempt begun
    EXPECT_NE(get_u32(GAME_LEVEL), 0u);
    EXPECT_EQ(get_u8(G_ATT_READY), 1u);
    EXPECT_EQ(get_u32(P + PP_HUD_B + guest::W_OPEN_LISTENER), P + PP_OPEN_LISTENER);
    EXPECT_EQ(get_u8(entry() + guest::PEN_PLAYED), 1u);
    EXPECT_EQ(get_u32(entry() + guest::PEN_ATTEMPT), 0u);
    EXPECT_EQ(get_u32(P + PP_STATE), 0u);
    EXPECT_EQ(get_u32(P + PP_TRANSITION), 0u);
  }
}

TEST_F(PlayPhase, EnterWithAnUnknownModeLoadsNothing) {
  load_screen_kernel();
  const u32 LOAD_SCREEN_START = load_screen_start();
  put_u32(P + PP_MODE, 3);
  put_u32(P + PP_STATE, 9);
  put_u8(PAD_DEVICE + PAD_DEVICE_NOTIFY, 1);
  frame_timer_hblanks(1560);  // a tenth of a second of horizontal blanks since the last update
  prop_list_in_use();
  call<void>(PLAY_ENTER, P, 1);
  EXPECT_FALSE(prop_list_emptied());  // no module reset or start
  EXPECT_EQ(get_u8(G_ATT_READY), 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), 9u);
  EXPECT_EQ(count(LOAD_SCREEN_START), 1u);
  EXPECT_EQ(count(KICK_MODE_RESTORED), 1u);
  // the frame timer updated twice: the first update took the blanks, the second found none
  EXPECT_EQ(get_f32(TIMER_REAL_S), 0.1f);
  EXPECT_EQ(get_f32(TIMER_REAL_STEP_S), 0.0f);
  // the pad device's callbacks, and its notices on
  EXPECT_EQ(get_u32(PAD_DEVICE + 16), 0x127980u);
  EXPECT_EQ(get_u32(PAD_DEVICE + 20), 0x127a10u);
  EXPECT_EQ(get_u32(PAD_DEVICE + 24), 0x127a20u);
  EXPECT_EQ(pad_notify(), 0);
  EXPECT_EQ(get_u8(guest::VBLANK_TWO_MODE), 1);  // frames start every second blank
  EXPECT_EQ(get_u32(G_REQUEST_INDEX), 0u);  // no free player and pad: no join prompt
}

TEST_F(PlayPhase, EnterPromptsASecondPadToJoin) {
  load_screen_kernel();
  put_u32(P + PP_MODE, 3);
  put_u32(guest::REGISTRY_COUNT, 2), put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, 1);
  put_u8(PAD_DEVICE + PAD_DEVICE_OPEN_MASK, 3);
  call<void>(PLAY_ENTER, P, 1);
  EXPECT_EQ(get_u32(G_REQUEST_INDEX), 31u);
  EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 10.0f);
  EXPECT_EQ(get_u8(G_REQUEST_PULSE), 1);
}

TEST_F(PlayPhase, LeaveChoosesTheNextRunByExitReason) {
  // The profile's entry restored from its checkpoint (a retry) or its backup (a next run, an
  // advance), or its attempt completed (the end).
  enum Profile { NONE, CHECKPOINT, BACKUP, COMPLETED };
  struct Case {
    u32 reason;
    u32 mode, next;
    bool unload;
    Profile profile;
  };
  const Case cases[] = {
      {0, 1, 4, false, CHECKPOINT},
      {1, 2, 4, true, BACKUP},
      {2, 0, 3, true, BACKUP},
      {3, 0, 3, true, COMPLETED},
      {4, 7, 8, false, NONE},  // the empty case keeps mode and next
      {6, 7, 8, false, NONE},  // beyond the table: likewise
  };
  load_screen_kernel();  // the leave starts the load screen
  put_string(0x373910, "close all\n");  // the file service's log text
  // The menus' mode table (game data): the leave's mode 10 takes the routine's first case.
  put_u32(guest::MENU_MODE_TABLE + 4 * 10, guest::MENU_MODE_CASE_FIRST);
  for (const Case& k : cases) {
    log.clear();
    guest::log_clear(ctx);
    plant_heap(HEAP_AT, 0x10000);
    put_u32(HEAP_BOTTOM_WORD, HEAP_AT + 64);  // something taken
    put_u32(P + PP_EXIT_REASON, k.reason);
    put_u32(P + PP_MODE, 7), put_u32(P + PHASE_NEXT, 8);
    put_f32(G_REQUEST_SECONDS, 2.0f);
    put_u32(entry(), 0x100), put_u32(PROFILE + guest::PRF_CHECK_ENTRY, 0x200);
    put_u32(PROFILE + guest::PRF_BACKUP_ENTRY, 0x300);
    put_u8(PROFILE + guest::PRF_LAST_COMPLETED, 0);
    put_u32(guest::MENU_SYSTEM + guest::MSYS_MODE, 0);
    put_u32(guest::WORLD_DATA_WORD, 0x7f0000);
    call<void>(PLAY_LEAVE, P);
    EXPECT_EQ(get_u32(P + PP_MODE), k.mode) << k.reason;
    EXPECT_EQ(get_u32(P + PHASE_NEXT), k.next) << k.reason;
    // the unload releases the modules: the world forgotten
    EXPECT_EQ(get_u32(guest::WORLD_DATA_WORD), k.unload ? 0u : 0x7f0000u) << k.reason;
    const u32 restored = k.profile == CHECKPOINT ? 0x200 : k.profile == BACKUP ? 0x300 : 0x100;
    EXPECT_EQ(get_u32(entry()), restored) << k.reason;
    EXPECT_EQ(get_u8(PROFILE + guest::PRF_LAST_COMPLETED), k.profile == COMPLETED ? 1u : 0u);
    // the file service closed everything (its log line) and the heap reset
    EXPECT_EQ(log_has("close all"), k.unload) << k.reason;
    EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), k.unload ? HEAP_AT + 16 : HEAP_AT + 64) << k.reason;
    // the menus leave for the front end
    EXPECT_EQ(get_u32(guest::MENU_SYSTEM + guest::MSYS_MODE), k.next == 3 ? 10u : 0u) << k.reason;
    EXPECT_EQ(get_f32(G_REQUEST_SECONDS), k.next == 3 ? 0.0f : 2.0f) << k.reason;
  }
  log.clear();
  put_u32(P + PP_EXIT_REASON, 1);
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(get_u32(GAME_LEVEL + GL_RESULT), 2u);
  EXPECT_EQ(last(slot_fn(FLOW, FLOW_PACK)).a[1], 0u);
}

TEST_F(PlayPhase, LeaveReleasesTheOverlayAndTheClock) {
  load_screen_kernel();
  put_u32(P + PP_EXIT_REASON, 4);
  put_u32(P + PP_OVERLAY, P + PP_MENU_OBJECT);
  put_u32(G_TIMER_PAUSE_A, 1), put_u32(G_TIMER_HOLD_B, 1);
  put_u8(guest::VBLANK_TWO_MODE, 1);
  put_words(PAD_DEVICE + 16, {1, 2, 3});
  put_u8(PAD_DEVICE + PAD_DEVICE_NOTIFY, 1);
  guest::sound_set_global_pause(ctx, 1);
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(last(slot_fn(P + PP_MENU_OBJECT, MENU_RELEASE)).a[0], P + PP_MENU_OBJECT);
  EXPECT_EQ(get_u32(P + PP_OVERLAY), 0u);
  // the game clock's pause and the fixed step let go
  EXPECT_EQ(get_u32(G_TIMER_PAUSE_A), 0u);
  EXPECT_EQ(get_u32(G_TIMER_HOLD_B), 0u);
  // the load screen runs: the draw task in its first mode, drawing
  EXPECT_EQ(get_u8(TASK_RUNNING), 1);
  EXPECT_EQ(get_u32(TASK_MODE), 1u);
  EXPECT_EQ(pad_notify(), 0);
  EXPECT_EQ(guest::sound_is_global_paused(ctx), 0u);
  EXPECT_EQ(get_u8(guest::VBLANK_TWO_MODE), 0);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_u32(PAD_DEVICE + 16 + 4 * i), 0u);  // no callbacks
  // without an overlay nothing is released
  log.clear();
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(count(slot_fn(P + PP_MENU_OBJECT, MENU_RELEASE)), 0u);
}

// A level left while its transition movie still runs (stopped at the entry's end time, its
// pictures suppressed until it ends) closes the movie with the level: the next movie's open
// would take the handle over, its decoder and its block in the arena never given back.
TEST_F(PlayPhase, LeaveClosesTheTransitionMovieStillOpen) {
  constexpr u32 HANDLE = 0x5f0000, RECORD = 0x5f1000;
  load_screen_kernel();
  put_u32(P + PP_EXIT_REASON, 4);
  put_u32(P + PP_TRANSITION, 5);  // waiting for the movie's end
  put_u8(G_MOVIE_OPEN, 1);
  put_u32(guest::MOVIE_PLAYER + guest::MP_HANDLE, HANDLE);
  put_u32(guest::MOVIE_EVENT_RECORD, RECORD);
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(get_u32(guest::MOVIE_PLAYER + guest::MP_HANDLE), 0u);
  EXPECT_EQ(get_u32(guest::MOVIE_EVENT_RECORD), 0u);
  EXPECT_EQ(get_u8(G_MOVIE_OPEN), 0u);
  // without a transition movie the player's movie is not the level's: it is left alone
  put_u8(G_MOVIE_OPEN, 0);
  put_u32(guest::MOVIE_PLAYER + guest::MP_HANDLE, HANDLE);
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(get_u32(guest::MOVIE_PLAYER + guest::MP_HANDLE), HANDLE);
}

TEST_F(PlayPhase, ResetPreparesTheFadeIn) {
  put_u32(P + PP_EXIT_REASON, 3), put_u32(P + PP_PAUSE_LISTENER, 5);
  put_u8(P + PP_BYTE_11892, 1), put_u8(P + PP_BYTE_11893, 1);
  put_f32(P + PP_FADE_LEVEL, 0.7f);
  put_words(P + PP_FADE + 16, {0xffffffff});  // a colour left from before
  call<void>(PLAY_RESET, P);
  EXPECT_EQ(get_f32(P + PP_FADE_RATE), 5.0f);
  EXPECT_EQ(get_u32(P + PP_FADE_STATE), 1u);
  EXPECT_EQ(get_f32(P + PP_FADE_LEVEL), 0.0f);
  EXPECT_EQ(get_f32(P + PP_FADE_SCALE), 1.0f);
  EXPECT_EQ(get_u32(P + PP_EXIT_REASON), 0u);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), 0u);
  EXPECT_EQ(get_u8(P + PP_BYTE_11892) | get_u8(P + PP_BYTE_11893), 0);
  EXPECT_EQ(get_u32(P + PP_FADE + 16) & 0xffffff, 0u);  // black
  EXPECT_EQ(count(slot_fn(P + PP_MENU_WIDGET, MENU_RESET)), 1u);
  EXPECT_EQ(count(slot_fn(P + PP_MENU_OBJECT, MENU_RESET)), 1u);
}

TEST_F(PlayPhase, LoadSetsTheMessagesHidden) {
  plant_heap(LEVEL_HEAP, LEVEL_HEAP_BYTES);
  level_record();
  call<void>(PLAY_LOAD, P);
  EXPECT_EQ(get_u32(G_MSG_1 + MSG_TEXT), messages[33]);
  EXPECT_EQ(get_u32(G_MSG_2 + MSG_TEXT), messages[46]);
  EXPECT_EQ(get_u32(G_MSG_3 + MSG_TEXT), messages[43]);
  for (u32 m : {G_MSG_1, G_MSG_2, G_MSG_3}) EXPECT_EQ(get_f32(m + MSG_AGE), 3.0f);
  EXPECT_EQ(get_u32(G_MENU_SINGLETON), guest::menu_singleton_get(ctx));
  // with the recorder on, the seeding sets the two-vblank mode; the heap is locked
  put_u32(RECORDER_MODE, 0);
  put_u8(guest::VBLANK_TWO_MODE, 0), put_u8(HEAP_LOCK_BYTE, 0);
  plant_heap(LEVEL_HEAP, LEVEL_HEAP_BYTES);
  call<void>(PLAY_LOAD, P);
  EXPECT_EQ(get_u8(guest::VBLANK_TWO_MODE), 1u);
  EXPECT_EQ(get_u8(HEAP_LOCK_BYTE), 1);
  EXPECT_EQ(get_u32(P + PP_HUD_B + guest::W_OPEN_LISTENER), P + PP_OPEN_LISTENER);
  EXPECT_EQ(get_u8(G_ATT_READY), 1u);  // the level's modules started
}

TEST_F(PlayPhase, HudLayoutPlacesThePanelBelowTheCentre) {
  struct Case {
    f32 height;
    u16 line;
    s32 want;
  };
  const Case cases[] = {
      {448.0f, 16, 124 + 48},
      {449.9f, 10, 124 + 30},      // the height truncates, then halving
      {101.0f, 16, -49 + 48},      // halving rounds toward zero
      {3.0e10f, 0, 0x7fffffff / 2 - 100},  // the conversion saturates
  };
  const u32 w = P + PP_HUD;
  for (const Case& k : cases) {
    put_f32(G_DISP_H, k.height);
    plant_fonts(k.line);
    put_u8(w + guest::W_FRAME_ON, 1);
    call<void>(HUD_LAYOUT, P);
    EXPECT_EQ(s32(get_u32(w + guest::W_Y)), k.want) << k.height;
  }
  // a message box with its frame turned off
  EXPECT_EQ(get_u32(w + guest::W_WIDTH), 320u);
  EXPECT_EQ(get_u8(w + guest::W_FRAME_ON), 0u);
  EXPECT_EQ(get_u8(w + 2654), 0);
  EXPECT_EQ(get_u8(w + 2655), 1);
}

TEST_F(PlayPhase, UpdateOnlyDrawsTheLogWhileTheLoadingTaskRuns) {
  put_u8(system_test::LOG_FLAGS, 2);  // the log takes its semaphore: the loading task runs
  frame_timer_hblanks(312);           // the frame timer's step: a fiftieth of a second
  put_u32(RECORDER_MODE, 0);
  EXPECT_EQ(call<u32>(PLAY_UPDATE, P), 0u);
  EXPECT_EQ(get_u32(FRAME_COUNTER), 0u);  // no game frame
  // the log and the console ticked by the frame step, and the log was drawn
  EXPECT_EQ(get_f32(G_FRAME_STEP), 0.02f);
  EXPECT_EQ(get_f32(system_test::LOG_BLINK), 0.02f);
  EXPECT_EQ(get_f32(CONSOLE_BLINK_TIMER), 0.02f);
  EXPECT_TRUE(drew_log_background());
  EXPECT_EQ(frames_ended(), 1u);
}

TEST_F(PlayPhase, UpdateReportsDoneWhenTheFrameLeaves) {
  // Leaving with the fade already out: the frame update reports 1.
  put_u32(guest::state_handlers::HANDLER_GLOBAL, 5);
  put_u32(P + PP_STATE, PLAY_LEAVING);
  put_u32(P + PP_TRANSITION, 5);
  put_u32(P + PP_FADE_STATE, 0);
  put_u32(RECORDER_MODE, 0);
  EXPECT_EQ(call<u32>(PLAY_UPDATE, P), 1u);
  EXPECT_EQ(frames_ended(), 1u);
  EXPECT_EQ(get_u32(FRAME_COUNTER), 1u);  // the recorder saw the frame
  EXPECT_EQ(get_u32(guest::state_handlers::HANDLER_GLOBAL), 0u);  // the input step ran first
  // a frame that stays
  log.clear();
  put_u32(P + PP_STATE, 2);
  EXPECT_EQ(call<u32>(PLAY_UPDATE, P), 0u);
  EXPECT_EQ(frames_ended(), 1u);
}

TEST_F(PlayPhase, InputStepSetsThePadAndTheHold) {
  // The second slot of port 0 is ready; the first is not asked for.
  const u32 slot = PAD_SLOT_OBJECTS[1];
  vobject(slot, new_vtable(), {PAD_SET_MODE});
  vobject(PAD_SLOT_OBJECTS[0], new_vtable(), {PAD_SET_MODE});
  pad_slots_ready(true, true);
  put_u8(G_HOLD_REQUEST, 1);
  put_u32(guest::state_handlers::HANDLER_GLOBAL, 5);
  call<void>(PLAY_INPUT_STEP, P);
  const Call mode = last(slot_fn(slot, PAD_SET_MODE));
  EXPECT_EQ(mode.a[0], slot);
  EXPECT_EQ(mode.a[1], 1u);
  EXPECT_EQ(mode.a[2], 0u);
  EXPECT_EQ(count(slot_fn(PAD_SLOT_OBJECTS[0], PAD_SET_MODE)), 0u);
  EXPECT_EQ(get_u32(TIMER_HOLD), 1u);  // the game clock held
  EXPECT_EQ(get_u8(G_HOLD_REQUEST), 0);
  EXPECT_EQ(get_u32(guest::state_handlers::HANDLER_GLOBAL), 0u);
  // the slot not ready: no mode set; no request: the clock is not held
  log.clear();
  put_u32(TIMER_HOLD, 0);
  pad_slots_ready(true, false);
  call<void>(PLAY_INPUT_STEP, P);
  EXPECT_EQ(count(slot_fn(slot, PAD_SET_MODE)), 0u);
  EXPECT_EQ(get_u32(TIMER_HOLD), 0u);
}

TEST_F(PlayPhase, MessageSetHidesTheMessage) {
  call<void>(MSG_SET, G_MSG_2, 0x1234u);
  EXPECT_EQ(get_u32(G_MSG_2 + MSG_TEXT), 0x1234u);
  EXPECT_EQ(get_f32(G_MSG_2 + MSG_AGE), 3.0f);
}

}  // namespace play_phase_cases
}  // namespace startup_test
