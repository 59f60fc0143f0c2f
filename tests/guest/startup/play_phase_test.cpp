#include <string>

#include "tests/guest/startup/startup_test.h"
#include "guest/system/system.h"
#include "tests/guest/system/system_test_data.h"

namespace startup_test {
namespace play_phase_cases {

constexpr u32 PROFILE = 0x3aa354, ENTRY = 0x3aa358, FLOW = 0x3a0000, VAR_VALUE = 0x3a0100;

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
  // sys_var_find finds the variables named in `present`, each with its value.
  void vars(std::vector<std::pair<u32, u32>> present) {
    stub_with(SYS_VAR_FIND, [present](GuestContext& c) {
      u32 result = 0;
      for (size_t i = 0; i < present.size(); ++i)
        if (present[i].first == reg_u32(c, R_A0)) {
          mem_store32(VAR_VALUE + 4 * u32(i), present[i].second);
          result = VAR_VALUE + 4 * u32(i);
        }
      reg_set_u32(c, R_V0, result);
    });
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
// and stop (the draw task's packet-context query and console reset), the module reset, the
// rewind, the level start (its first and last module), the scripts' replay notice (sound off
// and on around it).
constexpr u32 LOAD_SCREEN_START = system_test::DMAPKT_GET_STANDIN,
              LOAD_SCREEN_STOP = system_test::CON_RESET;

TEST_F(PlayPhase, EnterRewindsForModeOne) {
  load_screen_kernel();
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
  for (u32 mode : {0u, 2u}) {
    log.clear();
    guest::log_clear(ctx);
    put_u32(P + PP_MODE, mode);
    put_u32(P + PP_STATE, 9), put_u32(P + PP_TRANSITION, 9);
    vars({{VAR_FLOW, 77}});
    stub_with(PROFILE_ENTRY_FORMAT_PATH,
              [this](GuestContext& c) { put_string(reg_u32(c, R_A1), "L07.pak"); });
    call<void>(PLAY_ENTER, P, 1);
    EXPECT_EQ(last(PROFILE_ENTRY_AT_COUNT).a[0], PROFILE);
    EXPECT_EQ(last(PROFILE_ENTRY_FORMAT_PATH).a[0], ENTRY);
    const u32 buffer = last(PROFILE_ENTRY_FORMAT_PATH).a[1];
    EXPECT_EQ(last(TABLE_LEVEL_SELECT_BY_NAME).a[0], buffer);
    EXPECT_EQ(get_string(system_test::LOG_SLOTS), "level L07.pak");
    EXPECT_EQ(last(slot_fn(G_APP, APP_LEVEL_CLEAR)).a[1], 0u);
    EXPECT_EQ(last(slot_fn(FLOW, FLOW_PACK)).a[1], 1u);
    const auto sets = calls(slot_fn(FLOW, FLOW_SET));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].a[1], 0u);
    EXPECT_EQ(sets[1].a[1], 77u);
    EXPECT_EQ(order({SOUND_RESET, WORLD_MODULE_INIT, TABLE_LEVEL_SELECT_BY_NAME,
                     POOL_INIT_144490, PROFILE_RUN_BEGIN}),
              (std::vector<u32>{SOUND_RESET, WORLD_MODULE_INIT, TABLE_LEVEL_SELECT_BY_NAME,
                                POOL_INIT_144490, PROFILE_RUN_BEGIN}));
    EXPECT_EQ(last(PROFILE_RUN_BEGIN).a[0], PROFILE);
    EXPECT_EQ(get_u32(P + PP_STATE), 0u);
    EXPECT_EQ(get_u32(P + PP_TRANSITION), 0u);
  }
}

TEST_F(PlayPhase, EnterWithAnUnknownModeLoadsNothing) {
  load_screen_kernel();
  put_u32(P + PP_MODE, 3);
  put_u32(P + PP_STATE, 9);
  call<void>(PLAY_ENTER, P, 1);
  EXPECT_EQ(count(SOUND_RESET), 0u);
  EXPECT_EQ(count(WORLD_ITEMS_RESET) + count(WORLD_MODULE_INIT), 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), 9u);
  EXPECT_EQ(count(LOAD_SCREEN_START), 1u);
  EXPECT_EQ(count(LOAD_SCREEN_STOP), 1u);
  EXPECT_EQ(count(SYS_TIMER_UPDATE), 2u);
  const Call cb = last(PAD_SET_CALLBACKS);
  EXPECT_EQ(cb.a[0], PAD_DEVICE);
  EXPECT_EQ(cb.a[1], 0x127980u);
  EXPECT_EQ(cb.a[2], 0x127a10u);
  EXPECT_EQ(cb.a[3], 0x127a20u);
  EXPECT_EQ(last(PAD_SET_LOCK_BYTE).a[1], 0u);
  EXPECT_EQ(last(DISP_SET_TWO_VBLANK_MODE).a[0], 1u);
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
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_EXIT_REASON, k.reason);
    put_u32(P + PP_MODE, 7), put_u32(P + PHASE_NEXT, 8);
    put_f32(G_REQUEST_SECONDS, 2.0f);
    call<void>(PLAY_LEAVE, P);
    EXPECT_EQ(get_u32(P + PP_MODE), k.mode) << k.reason;
    EXPECT_EQ(get_u32(P + PHASE_NEXT), k.next) << k.reason;
    EXPECT_EQ(count(WORLD_UNLOAD), k.unload ? 1u : 0u) << k.reason;
    EXPECT_EQ(count(IOPCMD_FILE_SHUTDOWN), k.unload ? 1u : 0u) << k.reason;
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
  put_u32(P + PP_EXIT_REASON, 4);
  put_u32(P + PP_OVERLAY, P + PP_MENU_OBJECT);
  put_u32(G_TIMER_PAUSE_A, 1), put_u32(G_TIMER_HOLD_B, 1);
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(last(slot_fn(P + PP_MENU_OBJECT, MENU_RELEASE)).a[0], P + PP_MENU_OBJECT);
  EXPECT_EQ(get_u32(P + PP_OVERLAY), 0u);
  EXPECT_EQ(count(SYS_TIMER_RESUME_A), 1u);
  EXPECT_EQ(count(SYS_TIMER_RESUME_B), 0u);
  EXPECT_EQ(count(SYS_TIMER_CLEAR_HOLD), 1u);
  EXPECT_EQ(last(TASK_START_VSYNC_DRAW).a[0], 1u);
  EXPECT_EQ(last(SOUND_STOP_GROUP).a[0], 0u);
  EXPECT_EQ(last(DISP_SET_TWO_VBLANK_MODE).a[0], 0u);
  const Call cb = last(PAD_SET_CALLBACKS);
  EXPECT_EQ(cb.a[1] | cb.a[2] | cb.a[3], 0u);
  // without an overlay nothing is released
  log.clear();
  call<void>(PLAY_LEAVE, P);
  EXPECT_EQ(count(slot_fn(P + PP_MENU_OBJECT, MENU_RELEASE)), 0u);
}

TEST_F(PlayPhase, ResetPreparesTheFadeIn) {
  put_u32(P + PP_EXIT_REASON, 3), put_u32(P + PP_PAUSE_LISTENER, 5);
  put_u8(P + PP_BYTE_11892, 1), put_u8(P + PP_BYTE_11893, 1);
  put_f32(P + PP_FADE_LEVEL, 0.7f);
  call<void>(PLAY_RESET, P);
  EXPECT_EQ(get_f32(P + PP_FADE_RATE), 5.0f);
  EXPECT_EQ(get_u32(P + PP_FADE_STATE), 1u);
  EXPECT_EQ(get_f32(P + PP_FADE_LEVEL), 0.0f);
  EXPECT_EQ(get_f32(P + PP_FADE_SCALE), 1.0f);
  EXPECT_EQ(get_u32(P + PP_EXIT_REASON), 0u);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), 0u);
  EXPECT_EQ(get_u8(P + PP_BYTE_11892) | get_u8(P + PP_BYTE_11893), 0);
  EXPECT_EQ(last(FADE_SET_COLOR).a[0], P + PP_FADE);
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
  // with the recorder on, the seeding sets the two-vblank mode
  log.clear();
  put_u32(RECORDER_MODE, 0);
  call<void>(PLAY_LOAD, P);
  EXPECT_EQ(order({WIDGET_SET_OPEN_LISTENER, POOL_INIT_144490, DISP_SET_TWO_VBLANK_MODE,
                   MENU_RESET_STATE_RECORDS, HEAP_LOCK}),
            (std::vector<u32>{WIDGET_SET_OPEN_LISTENER, POOL_INIT_144490,
                              DISP_SET_TWO_VBLANK_MODE, MENU_RESET_STATE_RECORDS, HEAP_LOCK}));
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
  stub(LOG_SEMA_ENABLED, 1);
  put_f32(G_FRAME_STEP, 0.02f);
  put_u32(RECORDER_MODE, 0);
  EXPECT_EQ(call<u32>(PLAY_UPDATE, P), 0u);
  EXPECT_EQ(get_u32(FRAME_COUNTER), 0u);  // no game frame
  EXPECT_EQ(last(LOG_TICK).a[0], 1u);
  EXPECT_EQ(last(LOG_TICK).f[0], 0.02f);
  EXPECT_EQ(last(CONSOLE_TICK).f[0], 0.02f);
  EXPECT_EQ(count(LOG_DRAW), 1u);
  EXPECT_EQ(count(DISP_FRAME_END), 1u);
}

TEST_F(PlayPhase, UpdateReportsDoneWhenTheFrameLeaves) {
  // Leaving with the fade already out: the frame update reports 1.
  put_u32(P + PP_STATE, PLAY_LEAVING);
  put_u32(P + PP_TRANSITION, 5);
  put_u32(P + PP_FADE_STATE, 0);
  put_u32(RECORDER_MODE, 0);
  EXPECT_EQ(call<u32>(PLAY_UPDATE, P), 1u);
  EXPECT_EQ(count(DISP_FRAME_END), 1u);
  EXPECT_EQ(get_u32(FRAME_COUNTER), 1u);  // the recorder saw the frame
  EXPECT_EQ(count(FSM_GLOBAL_SET), 1u);  // the input step ran first
  // a frame that stays
  log.clear();
  put_u32(P + PP_STATE, 2);
  EXPECT_EQ(call<u32>(PLAY_UPDATE, P), 0u);
  EXPECT_EQ(count(DISP_FRAME_END), 1u);
}

TEST_F(PlayPhase, InputStepSetsThePadAndTheHold) {
  const u32 slot = 0x3ce450 + 28 + 48;
  vobject(slot, new_vtable(), {PAD_SET_MODE});
  stub(PAD_GET_SLOT, slot);
  put_u8(G_HOLD_REQUEST, 1);
  call<void>(PLAY_INPUT_STEP, P);
  const Call mode = last(slot_fn(slot, PAD_SET_MODE));
  EXPECT_EQ(mode.a[0], slot);
  EXPECT_EQ(mode.a[1], 1u);
  EXPECT_EQ(mode.a[2], 0u);
  EXPECT_EQ(last(PAD_GET_SLOT).a[2], 1u);
  EXPECT_EQ(count(SYS_TIMER_SET_HOLD), 1u);
  EXPECT_EQ(get_u8(G_HOLD_REQUEST), 0);
  EXPECT_EQ(last(FSM_GLOBAL_SET).a[0], 0u);
  log.clear();
  stub(PAD_GET_SLOT, 0);
  call<void>(PLAY_INPUT_STEP, P);
  EXPECT_EQ(count(SYS_TIMER_SET_HOLD), 0u);
}

TEST_F(PlayPhase, MessageSetHidesTheMessage) {
  call<void>(MSG_SET, G_MSG_2, 0x1234u);
  EXPECT_EQ(get_u32(G_MSG_2 + MSG_TEXT), 0x1234u);
  EXPECT_EQ(get_f32(G_MSG_2 + MSG_AGE), 3.0f);
}

}  // namespace play_phase_cases
}  // namespace startup_test
