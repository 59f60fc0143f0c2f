#include <string>

#include "tests/guest/startup/startup_test.h"
#include "guest/system/system.h"
#include "tests/guest/system/system_test_data.h"

namespace startup_test {
namespace play_phase_cases {

constexpr u32 PROFILE = 0x3aa354, ENTRY = 0x3aa358, FLOW = 0x3a0000;
// The frame timer's real clock (seconds, step), its hold word; the draw task's running byte and
// mode; the console's blink timer; where the heap of the leave tests lies.
constexpr u32 TIMER_REAL_S = 0x399960, TIMER_REAL_STEP_S = 0x399964, TIMER_HOLD = 0x399968;
constexpr u32 TASK_RUNNING = 0x3bb5f0, TASK_MODE = 0x3badc0 + 2048;
constexpr u32 CONSOLE_BLINK_TIMER = 0x3c3f90 + 140;
constexpr u32 HEAP_AT = 0x5a0000;

class PlayPhase : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_tables();
    plant_play_members();
    plant_level_world();
    put_u32(G_FLOW_PTR, FLOW);
    vobject(FLOW, new_vtable(), {FLOW_PACK, FLOW_SET});
    stub(STATE_GET_PROFILE, PROFILE);
    stub(PROFILE_ENTRY_AT_COUNT, ENTRY);
    stub_with(UI_STRING_GET, [](GuestContext& c) {
      reg_set_u32(c, R_V0, 0x500000 + 0x100 * reg_u32(c, R_A0) + reg_u32(c, R_A1));
    });
  }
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
  std::vector<u32> built;
  for (const Call& k : log)
    if (k.address == WIDGET_PANEL_CTOR || k.address == MENU_WIDGET_CTOR ||
        k.address == MENU_OBJECT_CTOR)
      built.push_back(k.a[0]);
  EXPECT_EQ(built, (std::vector<u32>{P + PP_HUD, P + PP_HUD_B, P + PP_MENU_WIDGET,
                                     P + PP_MENU_OBJECT}));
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

// Markers of the level driver's steps among the calls by guest address: the load screen's start
// and stop (the draw task's query of the kick mode, and the kick mode given back), the module
// reset, the rewind, the level start (its first and last module), the scripts' replay notice
// (sound off and on around it).
constexpr u32 LOAD_SCREEN_STOP = KICK_MODE_RESTORED;

TEST_F(PlayPhase, EnterRewindsForModeOne) {
  load_screen_kernel();
  const u32 LOAD_SCREEN_START = load_screen_start();
  put_u32(P + PP_MODE, 1);
  call<void>(PLAY_ENTER, P, 4);
  // the HUD set-up hands the dialog widget its open listener
  EXPECT_EQ(order({LOAD_SCREEN_START, SOUND_RESET, WORLD_ITEMS_RESET, WIDGET_SET_OPEN_LISTENER,
                   POOL_INIT_144490, EVENTLOG_START, SOUND_SET_ENABLED, LOAD_SCREEN_STOP}),
            (std::vector<u32>{LOAD_SCREEN_START, SOUND_RESET, WORLD_ITEMS_RESET,
                              WIDGET_SET_OPEN_LISTENER, POOL_INIT_144490, SOUND_SET_ENABLED,
                              SOUND_SET_ENABLED, EVENTLOG_START, SOUND_SET_ENABLED,
                              SOUND_SET_ENABLED, LOAD_SCREEN_STOP}));
  EXPECT_EQ(count(WORLD_MODULE_INIT), 0u);  // no level cleared, no pack loaded
  EXPECT_EQ(get_u32(P + PP_STATE), 1u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
}

TEST_F(PlayPhase, EnterLoadsTheProfilesPack) {
  load_screen_kernel();
  // The load logs the pack's path; with no heap the pack cannot be read and the load fails.
  put_string(FMT_LEVEL_LOAD, "level %s");
  // The table of levels: "L05" and "L07".
  constexpr u32 IMAGE14 = 0x6c0000, RECORDS14 = 0x6c1000;
  put_u32(IMAGE14 + guest::TIMAGE_ROW_COUNT, 2);
  put_u32(guest::TABLE14_IMAGE, IMAGE14);
  put_u32(guest::TABLE14_RECORDS, RECORDS14);
  put_string(RECORDS14 + 4, "L05");
  put_string(RECORDS14 + guest::TABLE14_RECORD_BYTES + 4, "L07");
  for (u32 mode : {0u, 2u}) {
    log.clear();
    guest::log_clear(ctx);
    put_u32(P + PP_MODE, mode);
    put_u32(P + PP_STATE, 9), put_u32(P + PP_TRANSITION, 9);
    vars({{VAR_FLOW, 77}});
    stub_with(PROFILE_ENTRY_FORMAT_PATH,
              [this](GuestContext& c) { put_string(reg_u32(c, R_A1), "L07.pak"); });
    put_u32(guest::TABLE14_SELECTED, 0);
    call<void>(PLAY_ENTER, P, 1);
    EXPECT_EQ(last(PROFILE_ENTRY_AT_COUNT).a[0], PROFILE);
    EXPECT_EQ(last(PROFILE_ENTRY_FORMAT_PATH).a[0], ENTRY);
    // the level of the pack's name selected
    EXPECT_EQ(get_u32(guest::TABLE14_SELECTED), RECORDS14 + guest::TABLE14_RECORD_BYTES);
    EXPECT_EQ(get_string(system_test::LOG_SLOTS), "level L07.pak");
    EXPECT_EQ(last(slot_fn(G_APP, APP_LEVEL_CLEAR)).a[1], 0u);
    EXPECT_EQ(last(slot_fn(FLOW, FLOW_PACK)).a[1], 1u);
    const auto sets = calls(slot_fn(FLOW, FLOW_SET));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].a[1], 0u);
    EXPECT_EQ(sets[1].a[1], 77u);
    EXPECT_EQ(order({SOUND_RESET, WORLD_MODULE_INIT, POOL_INIT_144490, PROFILE_RUN_BEGIN}),
              (std::vector<u32>{SOUND_RESET, WORLD_MODULE_INIT, POOL_INIT_144490,
                                PROFILE_RUN_BEGIN}));
    EXPECT_EQ(last(PROFILE_RUN_BEGIN).a[0], PROFILE);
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
  call<void>(PLAY_ENTER, P, 1);
  EXPECT_EQ(count(SOUND_RESET), 0u);
  EXPECT_EQ(count(WORLD_ITEMS_RESET) + count(WORLD_MODULE_INIT), 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), 9u);
  EXPECT_EQ(count(LOAD_SCREEN_START), 1u);
  EXPECT_EQ(count(LOAD_SCREEN_STOP), 1u);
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
  struct Case {
    u32 reason;
    u32 mode, next;
    bool unload;
    u32 profile_call;
  };
  const Case cases[] = {
      {0, 1, 4, false, PROFILE_RUN_RETRY},
      {1, 2, 4, true, PROFILE_RUN_ADVANCE},
      {2, 0, 3, true, PROFILE_RUN_ADVANCE},
      {3, 0, 3, true, PROFILE_RUN_END},
      {4, 7, 8, false, 0},  // the empty case keeps mode and next
      {6, 7, 8, false, 0},  // beyond the table: likewise
  };
  load_screen_kernel();  // the leave starts the load screen
  put_string(0x373910, "close all\n");  // the file service's log text
  for (const Case& k : cases) {
    log.clear();
    guest::log_clear(ctx);
    plant_heap(HEAP_AT, 0x10000);
    put_u32(HEAP_BOTTOM_WORD, HEAP_AT + 64);  // something taken
    put_u32(P + PP_EXIT_REASON, k.reason);
    put_u32(P + PP_MODE, 7), put_u32(P + PHASE_NEXT, 8);
    put_f32(G_REQUEST_SECONDS, 2.0f);
    call<void>(PLAY_LEAVE, P);
    EXPECT_EQ(get_u32(P + PP_MODE), k.mode) << k.reason;
    EXPECT_EQ(get_u32(P + PHASE_NEXT), k.next) << k.reason;
    EXPECT_EQ(count(WORLD_UNLOAD), k.unload ? 1u : 0u) << k.reason;
    // the file service closed everything (its log line) and the heap reset
    EXPECT_EQ(log_has("close all"), k.unload) << k.reason;
    EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), k.unload ? HEAP_AT + 16 : HEAP_AT + 64) << k.reason;
    if (k.profile_call) {
      EXPECT_EQ(last(k.profile_call).a[0], PROFILE) << k.reason;
    }
    EXPECT_EQ(count(MENU_SET_MODE), k.next == 3 ? 1u : 0u) << k.reason;
    EXPECT_EQ(get_f32(G_REQUEST_SECONDS), k.next == 3 ? 0.0f : 2.0f) << k.reason;
  }
  log.clear();
  put_u32(P + PP_EXIT_REASON, 1);
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(get_u32(GAME_LEVEL + GL_RESULT), 2u);
  EXPECT_EQ(last(slot_fn(FLOW, FLOW_PACK)).a[1], 0u);
  put_u32(P + PP_EXIT_REASON, 2);
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(last(MENU_SET_MODE).a[0], 10u);
}

TEST_F(PlayPhase, LeaveReleasesTheOverlayAndTheClock) {
  load_screen_kernel();
  put_u32(P + PP_EXIT_REASON, 4);
  put_u32(P + PP_OVERLAY, P + PP_MENU_OBJECT);
  put_u32(G_TIMER_PAUSE_A, 1), put_u32(G_TIMER_HOLD_B, 1);
  put_u8(guest::VBLANK_TWO_MODE, 1);
  put_words(PAD_DEVICE + 16, {1, 2, 3});
  put_u8(PAD_DEVICE + PAD_DEVICE_NOTIFY, 1);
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
  EXPECT_EQ(last(SOUND_STOP_GROUP).a[0], 0u);
  EXPECT_EQ(get_u8(guest::VBLANK_TWO_MODE), 0);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_u32(PAD_DEVICE + 16 + 4 * i), 0u);  // no callbacks
  // without an overlay nothing is released
  log.clear();
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(count(slot_fn(P + PP_MENU_OBJECT, MENU_RELEASE)), 0u);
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
  stub(MENU_SINGLETON_GET, 0x3eea00);
  call<void>(PLAY_LOAD, P);
  EXPECT_EQ(get_u32(G_MSG_1 + MSG_TEXT), 0x500000u + 0x300 + 33);
  EXPECT_EQ(get_u32(G_MSG_2 + MSG_TEXT), 0x500000u + 0x300 + 46);
  EXPECT_EQ(get_u32(G_MSG_3 + MSG_TEXT), 0x500000u + 0x300 + 43);
  for (u32 m : {G_MSG_1, G_MSG_2, G_MSG_3}) EXPECT_EQ(get_f32(m + MSG_AGE), 3.0f);
  EXPECT_EQ(get_u32(G_MENU_SINGLETON), 0x3eea00u);
  // with the recorder on, the seeding sets the two-vblank mode; then the menus' state records
  // are reset, then the heap is locked
  log.clear();
  put_u32(RECORDER_MODE, 0);
  put_u8(guest::VBLANK_TWO_MODE, 0), put_u8(HEAP_LOCK_BYTE, 0);
  u32 two_mode = 0xff, locked = 0xff;
  stub_with(MENU_RESET_STATE_RECORDS, [&](GuestContext&) {
    two_mode = get_u8(guest::VBLANK_TWO_MODE);
    locked = get_u8(HEAP_LOCK_BYTE);
  });
  call<void>(PLAY_LOAD, P);
  EXPECT_EQ(order({WIDGET_SET_OPEN_LISTENER, POOL_INIT_144490, MENU_RESET_STATE_RECORDS}),
            (std::vector<u32>{WIDGET_SET_OPEN_LISTENER, POOL_INIT_144490,
                              MENU_RESET_STATE_RECORDS}));
  EXPECT_EQ(two_mode, 1u);
  EXPECT_EQ(locked, 0u);
  EXPECT_EQ(get_u8(HEAP_LOCK_BYTE), 1);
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
  for (const Case& k : cases) {
    put_f32(G_DISP_H, k.height);
    stub(TEXT_FONT_LINE_HEIGHT, k.line);
    call<void>(HUD_LAYOUT, P);
    EXPECT_EQ(s32(last(FIELD_SET_W48).a[1]), k.want) << k.height;
    EXPECT_EQ(last(FIELD_SET_W48).a[0], P + PP_HUD);
  }
  EXPECT_EQ(last(WIDGET_PANEL_SETUP).a[0], P + PP_HUD);
  EXPECT_EQ(last(WIDGET_SET_BYTE2647).a[1], 0u);
  EXPECT_EQ(get_u8(P + PP_HUD + 2654), 0);
  EXPECT_EQ(get_u8(P + PP_HUD + 2655), 1);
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
  put_u32(P + PP_STATE, PLAY_LEAVING);
  put_u32(P + PP_TRANSITION, 5);
  put_u32(P + PP_FADE_STATE, 0);
  put_u32(RECORDER_MODE, 0);
  EXPECT_EQ(call<u32>(PLAY_UPDATE, P), 1u);
  EXPECT_EQ(frames_ended(), 1u);
  EXPECT_EQ(get_u32(FRAME_COUNTER), 1u);  // the recorder saw the frame
  EXPECT_EQ(count(FSM_GLOBAL_SET), 1u);  // the input step ran first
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
  call<void>(PLAY_INPUT_STEP, P);
  const Call mode = last(slot_fn(slot, PAD_SET_MODE));
  EXPECT_EQ(mode.a[0], slot);
  EXPECT_EQ(mode.a[1], 1u);
  EXPECT_EQ(mode.a[2], 0u);
  EXPECT_EQ(count(slot_fn(PAD_SLOT_OBJECTS[0], PAD_SET_MODE)), 0u);
  EXPECT_EQ(get_u32(TIMER_HOLD), 1u);  // the game clock held
  EXPECT_EQ(get_u8(G_HOLD_REQUEST), 0);
  EXPECT_EQ(last(FSM_GLOBAL_SET).a[0], 0u);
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
