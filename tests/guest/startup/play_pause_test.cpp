// Pause and resume of the play phase, the HUD dialog, pad choice, HUD set-up, run seeding, the
// recorder's frame step, the join prompt and the request message.
#include <cmath>

#include "guest/display/display.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/support/script_asm.h"

namespace startup_test {
namespace play_pause_cases {

using test::GLOBAL;
using test::Op;
using test::ScriptCode;

constexpr u32 PAUSE = 0x126a60, SHOW_DIALOG = 0x126cc0, PAD_CHOOSE = 0x126e60,
              IS_PAUSED = 0x126f70, HUD_INIT = 0x126f80, SEED_INIT = 0x126fd0,
              SET_LISTENER = 0x127050, RECORD_STEP = 0x127060, AFTER_ENTER = 0x127120,
              JOIN_UPDATE = 0x1271b0, REQUEST_DRAW = 0x127490;

constexpr u32 MENU = P + PP_MENU_WIDGET;
constexpr u32 LISTENER = 0x620000;
constexpr u32 SCRIPT_IMAGE_AT = 0x640000, SCRIPT_HEAP = 0x700000, SCRIPT_HEAP_FREE = 0x6ffff0;
constexpr u32 G_FRAME_MS = GP - 30672, G_TIMER_PAUSE = GP - 30652;
constexpr u32 PAD_SLOTS[2] = {PAD_DEVICE + 28, PAD_DEVICE + 76};
// Pad slot slots: held test, the two queried values, the join question.
constexpr u32 SLOT_HELD = 32, SLOT_PORT = 40, SLOT_B = 44, SLOT_JOIN = 96;
constexpr u32 DEVICE_SLOT_COUNT = 60, DEVICE_ENABLE_MASK = 8;
// Registry slots {key, object, pad, active byte} of keys 0 and 1.
constexpr u32 REG0 = guest::REGISTRY_SLOTS, REG1 = guest::REGISTRY_SLOTS + 16;
constexpr u32 PLAYER0 = 0x630000, PLAYER1 = 0x631000;

class PlayPause : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_tables();
    plant_play_members();
    vobject(MENU, new_vtable(), {MENU_OPEN, MENU_CLOSE, MENU_SET_OWNER, MENU_ACTIVE, MENU_KEEP,
                                 MENU_OWNER_KEY});
    put_f32(G_FRAME_MS, 16.0f);
  }
  // Slot `slot` of the menu widget's table.
  u32 menu(u32 slot) { return slot_fn(MENU, slot); }
  std::vector<std::pair<u32, u32>> groups_paused() {
    std::vector<std::pair<u32, u32>> out;
    for (const Call& k : calls(SOUND_CATEGORY_SET_PAUSED)) out.push_back({k.a[0], k.a[1]});
    return out;
  }
  // The two keys of the registry, both present; key 0 active with pad 0, key 1 with pad 1.
  void registry(bool key1_active) {
    put_words(REG0, {0, PLAYER0, 0, 1});
    put_words(REG1, {1, PLAYER1, 1, key1_active ? 1u : 0u});
  }
  // A script whose instance counts the pause listener's notices: global 0 the pauses,
  // global 4 the resumes. Returns the instance.
  test::ScriptImage listener_script() {
    test::script_plant_handlers();
    test::script_plant_value_forms();
    put_u32(SCRIPT_HEAP_FREE, 0x100000);
    guest::heap_set_arena(ctx, SCRIPT_HEAP, SCRIPT_HEAP_FREE);
    put_string(0x366dc0, "Paused");
    put_string(0x366dc8, "Resumed");
    auto counts = [](s32 g) {
      return ScriptCode().op(Op::LOAD, g, GLOBAL).op(Op::INC).op(Op::STORE, g, GLOBAL).ret(1, 0);
    };
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Listener";
    cls.native_name = "NListener";
    cls.states.push_back({{"Paused", counts(0)}, {"Resumed", counts(4)}});
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc self;
    self.name = "self";
    self.members = {0, 0, 0, 0};
    desc.instances.push_back(self);
    test::ScriptImage img = test::write_script_image(SCRIPT_IMAGE_AT, desc);
    EXPECT_NE(guest::script_load_image(ctx, SCRIPT_IMAGE_AT), 0u);
    put_u32(LISTENER + 196, img.instances[0]);
    return img;
  }
};

// ---- pause and resume ----

TEST_F(PlayPause, PauseFromPlayOpensTheMenuAndStopsTheGame) {
  put_u32(P + PP_STATE, PLAY_RUNNING);
  put_u32(P + PP_TRANSITION, 0);
  call<void>(PAUSE, P, 1u, 1u, 7u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_PAUSED);
  EXPECT_EQ(get_u32(P + PP_OVERLAY), MENU);
  EXPECT_EQ(order({menu(MENU_SET_OWNER), menu(MENU_OPEN)}),
            (std::vector<u32>{menu(MENU_SET_OWNER), menu(MENU_OPEN)}));
  EXPECT_EQ(last(menu(MENU_SET_OWNER)).a[1], 7u);
  EXPECT_EQ(last(menu(MENU_OPEN)).a[0], MENU);
  // both pads' vibration stopped: the device was asked for slots 0 and 1
  const auto asked = calls(slot_fn(PAD_DEVICE, PAD_DEVICE_INDEX_VALID));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].a[2], 0u);
  EXPECT_EQ(asked[1].a[2], 1u);
  const Call volume = last(SOUND_CATEGORY_SET_VOLUME);
  EXPECT_EQ(volume.a[0], 10u);
  EXPECT_EQ(volume.f[0], -96.0f);
  EXPECT_EQ(volume.f[1], -96.0f);
  EXPECT_EQ(groups_paused(),
            (std::vector<std::pair<u32, u32>>{{99, 1}, {10, 1}, {100, 1}, {110, 1}}));
  EXPECT_EQ(last(MOVIE_PAUSE).a[0], 1u);
  EXPECT_EQ(last(SEQ_FRAME_UPDATE).f[0], 16.0f);
  EXPECT_EQ(get_u32(G_TIMER_PAUSE), 1u);
  EXPECT_EQ(order({SOUND_CATEGORY_SET_VOLUME, SOUND_CATEGORY_SET_PAUSED, MOVIE_PAUSE,
                   SEQ_FRAME_UPDATE, EVLOG_FLUSH})
                .back(),
            EVLOG_FLUSH);
}

TEST_F(PlayPause, PauseFlagsChooseTheMenuAndTheSound) {
  struct Case {
    u8 flags;
    u32 transition;
    bool menu, silenced, movie;
  };
  const Case cases[] = {
      {0, 0, false, true, true},  {2, 0, false, false, true}, {4, 0, true, true, true},
      {5, 6, true, true, false},  {6, 6, true, false, false}, {8, 0, false, true, true},
  };
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, PLAY_RUNNING), put_u32(P + PP_OVERLAY, 0);
    put_u32(P + PP_TRANSITION, k.transition);
    call<void>(PAUSE, P, 1u, u32(k.flags), 0u);
    SCOPED_TRACE(int(k.flags));
    EXPECT_EQ(get_u32(P + PP_STATE), PLAY_PAUSED);
    EXPECT_EQ(get_u32(P + PP_OVERLAY), k.menu ? MENU : 0u);
    EXPECT_EQ(count(menu(MENU_OPEN)), k.menu ? 1u : 0u);
    EXPECT_EQ(count(SOUND_CATEGORY_SET_PAUSED), k.silenced ? 4u : 0u);
    EXPECT_EQ(count(SOUND_CATEGORY_SET_VOLUME), k.silenced ? 1u : 0u);
    EXPECT_EQ(count(MOVIE_PAUSE), k.movie ? 1u : 0u);
    EXPECT_EQ(count(EVLOG_FLUSH), 1u);
  }
}

TEST_F(PlayPause, PausingTwiceNotifiesTheListenerOnceAndResumingClearsIt) {
  const test::ScriptImage img = listener_script();
  put_u32(P + PP_STATE, PLAY_RUNNING);
  put_u32(P + PP_PAUSE_LISTENER, LISTENER);
  call<void>(PAUSE, P, 1u, 0u, 0u);
  call<void>(PAUSE, P, 1u, 0u, 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_PAUSED);
  EXPECT_EQ(get_u32(img.base), 1u);      // one pause notice
  EXPECT_EQ(get_u32(img.base + 4), 0u);  // no resume notice
  EXPECT_EQ(count(EVLOG_FLUSH), 2u);     // the rest of the pause runs both times
  call<void>(PAUSE, P, 0u, 0u, 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_RUNNING);
  EXPECT_EQ(get_u32(img.base + 4), 1u);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), 0u);
  // the pause menu state is not paused again and tells nobody
  put_u32(P + PP_STATE, PLAY_PAUSE_MENU);
  put_u32(P + PP_PAUSE_LISTENER, LISTENER);
  call<void>(PAUSE, P, 1u, 0u, 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_PAUSE_MENU);
  EXPECT_EQ(get_u32(img.base), 1u);
}

TEST_F(PlayPause, ResumeWhileAMenuIsOpenLeavesTheGamePaused) {
  struct Case {
    u32 active, keep;
    bool closed, resumed;
  };
  const Case cases[] = {
      {1, 0, true, false},   // the menu takes the request and closes
      {1, 1, false, false},  // the menu takes the request and stays
      {0, 0, false, true},   // a finished menu lets the game resume
  };
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, PLAY_PAUSED), put_u32(P + PP_OVERLAY, MENU);
    put_u32(G_TIMER_PAUSE, 1);
    stub(menu(MENU_ACTIVE), k.active);
    stub(menu(MENU_KEEP), k.keep);
    call<void>(PAUSE, P, 0u, 0u, 0u);
    EXPECT_EQ(count(menu(MENU_CLOSE)), k.closed ? 1u : 0u) << k.active << k.keep;
    EXPECT_EQ(get_u32(P + PP_STATE), k.resumed ? PLAY_RUNNING : PLAY_PAUSED);
    EXPECT_EQ(get_u32(G_TIMER_PAUSE), k.resumed ? 0u : 1u);
    EXPECT_EQ(count(SOUND_CATEGORY_SET_PAUSED), k.resumed ? 4u : 0u);
  }
}

TEST_F(PlayPause, ResumeRestartsSoundMovieAndTimer) {
  struct Case {
    u32 state, want;
    u32 global_paused, transition;
  };
  const Case cases[] = {
      {PLAY_PAUSED, PLAY_RUNNING, 1, 0}, {PLAY_PAUSE_MENU, PLAY_RUNNING, 0, 6},
      {PLAY_LEVEL_END, PLAY_LEVEL_END, 0, 0}, {PLAY_LEAVING, PLAY_LEAVING, 1, 6},
  };
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, k.state), put_u32(P + PP_OVERLAY, 0);
    put_u32(P + PP_TRANSITION, k.transition);
    put_u32(G_TIMER_PAUSE, 1);
    stub(SOUND_IS_GLOBAL_PAUSED, k.global_paused);
    call<void>(PAUSE, P, 0u, 0u, 0u);
    SCOPED_TRACE(k.state);
    EXPECT_EQ(get_u32(P + PP_STATE), k.want);
    EXPECT_EQ(count(SOUND_STOP_GROUP), k.global_paused);
    if (k.global_paused) {
      EXPECT_EQ(last(SOUND_STOP_GROUP).a[0], 0u);
    }
    EXPECT_EQ(count(MOVIE_PAUSE), k.transition == 6 ? 0u : 1u);
    if (k.transition != 6) {
      EXPECT_EQ(last(MOVIE_PAUSE).a[0], 0u);
    }
    const Call volume = last(SOUND_CATEGORY_SET_VOLUME);
    EXPECT_EQ(volume.a[0], 10u);
    EXPECT_EQ(volume.f[0], 0.0f);
    EXPECT_EQ(volume.f[1], 0.0f);
    EXPECT_EQ(groups_paused(),
              (std::vector<std::pair<u32, u32>>{{99, 0}, {10, 0}, {100, 0}, {110, 0}}));
    EXPECT_EQ(get_u32(G_TIMER_PAUSE), 0u);
  }
}

TEST_F(PlayPause, IsPausedOnlyInThePausedState) {
  for (u32 state = 0; state < 10; ++state) {
    put_u32(P + PP_STATE, state);
    EXPECT_EQ(call<u32>(IS_PAUSED, P), state == PLAY_PAUSED ? 1u : 0u) << state;
  }
  call<void>(SET_LISTENER, P, LISTENER);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), LISTENER);
}

// ---- the dialog ----

class Dialog : public PlayPause {
 protected:
  static constexpr u32 W = P + PP_HUD_B;
  void SetUp() override {
    PlayPause::SetUp();
    vobject(W, new_vtable(), {8});
    stub_with(UI_STRING_GET, [](GuestContext& c) {
      reg_set_u32(c, R_V0, 0x500000 + 0x100 * reg_u32(c, R_A0) + reg_u32(c, R_A1));
    });
  }
  // The level's resource directory (slot 3) with one group, under the key pair (kind, index).
  void level_directory(u32 group, u32 kind = 23, u32 index = 70) {
    constexpr u32 DIRECTORY = 0x3b8000;
    put_words(DIRECTORY, {0, 0, 1, group});
    put_u32(KEY_DIRS + 4 * 3, DIRECTORY);
    put_words(group, {kind, index});
  }
  // A keyed group: count at +8, 16-byte entries from +12 with the key at +0, the value at +12.
  void image_group(u32 group, std::initializer_list<std::pair<u32, u32>> entries) {
    put_u32(group + 8, u32(entries.size()));
    u32 e = group + 12;
    for (auto [key, value] : entries) {
      put_words(e, {key, 0, 0, value});
      e += 16;
    }
  }
};

TEST_F(Dialog, PlainMessageClosesItselfAfterTheGivenTime) {
  put_u8(P + 10726, 1);
  call<void>(SHOW_DIALOG, P, 11u, 12u, 0u, 5u, 0u, LISTENER, 9.0f, 2.5f);
  EXPECT_EQ(last(WIDGET_SET_CAPTION).a[0], W);
  EXPECT_EQ(last(WIDGET_SET_CAPTION).a[1], 0x500000u + 0x500 + 11);
  EXPECT_EQ(last(WIDGET_SET_BYTE2647).a[1], 0u);
  EXPECT_EQ(last(WIDGET_SET_W2592).a[1], 0u);
  EXPECT_EQ(get_u8(P + 10726), 0);
  EXPECT_EQ(last(slot_fn(W, 8)).f[0], 2.5f);
  EXPECT_EQ(count(WIDGET_ADD_ITEM), 0u);
  EXPECT_EQ(count(PAUSE_SLOT), 0u);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), 0u);
  EXPECT_EQ(order({WIDGET_CLEAR_ITEMS, slot_fn(W, 8), WIDGET_PANEL_LAYOUT, WIDGET_OPEN}),
            (std::vector<u32>{WIDGET_CLEAR_ITEMS, slot_fn(W, 8), WIDGET_PANEL_LAYOUT,
                              WIDGET_OPEN}));
  EXPECT_EQ(last(WIDGET_OPEN).a[0], W);
}

TEST_F(Dialog, QuestionPausesWithSoundAndKeepsTheListener) {
  constexpr u32 GROUP = 0x3b0000;
  image_group(GROUP, {{6000, 0x3b2000}, {7000, 0x3b1000}});
  level_directory(GROUP);  // the group (23, 70) of the level's directory
  call<void>(SHOW_DIALOG, P, 11u, 12u, 1u, 5u, 1u, LISTENER, 9.0f, 2.5f);
  EXPECT_EQ(last(WIDGET_SET_BYTE2647).a[1], 1u);
  EXPECT_EQ(last(WIDGET_SET_W2592).a[1], 0x3b1000u);  // the entry with key 7000
  const Call item = last(WIDGET_ADD_ITEM);
  EXPECT_EQ(item.a[0], W);
  EXPECT_EQ(item.a[1], 1u);
  EXPECT_EQ(item.a[4], 0x500000u + 0x600 + 12);  // the answer from bank 6
  EXPECT_EQ(item.stack0, 3u);
  EXPECT_EQ(last(WIDGET_SELECT_ITEM).a[1], 1u);
  EXPECT_EQ(get_u8(P + 10726), 1);
  EXPECT_EQ(get_u8(P + 10727), 0);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), LISTENER);
  const Call pause = last(PAUSE_SLOT);
  EXPECT_EQ(pause.a[0], P);
  EXPECT_EQ(pause.a[1], 1u);
  EXPECT_EQ(pause.a[2], 2u);
  EXPECT_EQ(pause.a[3], 0u);
  EXPECT_EQ(count(slot_fn(W, 8)), 0u);
  EXPECT_EQ(order({WIDGET_CLEAR_ITEMS, WIDGET_ADD_ITEM, PAUSE_SLOT, WIDGET_PANEL_LAYOUT,
                   WIDGET_OPEN}),
            (std::vector<u32>{WIDGET_CLEAR_ITEMS, WIDGET_ADD_ITEM, PAUSE_SLOT,
                              WIDGET_PANEL_LAYOUT, WIDGET_OPEN}));
}

TEST_F(Dialog, MissingImageLeavesTheFrameImageAlone) {
  constexpr u32 GROUP = 0x3b0000;
  image_group(GROUP, {{6000, 0x3b2000}, {7000, 0x3b1000}});
  // no directory; a directory without the group (23, 70)
  for (u32 index : {0u, 71u}) {
    log.clear();
    if (index != 0) level_directory(GROUP, 23, index);
    call<void>(SHOW_DIALOG, P, 1u, 2u, 0u, 5u, 1u, 0u, 0.0f, 0.0f);
    EXPECT_EQ(count(WIDGET_SET_W2592), 0u) << index;
  }
  level_directory(GROUP);
  image_group(GROUP, {{6000, 0x3b2000}, {7000, 0}});  // the entry holds no image
  log.clear();
  call<void>(SHOW_DIALOG, P, 1u, 2u, 0u, 5u, 1u, 0u, 0.0f, 0.0f);
  EXPECT_EQ(count(WIDGET_SET_W2592), 0u);
  image_group(GROUP, {{6000, 0x3b2000}});  // no entry with the image's key
  call<void>(SHOW_DIALOG, P, 1u, 2u, 0u, 5u, 1u, 0u, 0.0f, 0.0f);
  EXPECT_EQ(count(WIDGET_SET_W2592), 0u);
}

// ---- pad choice ----

TEST_F(PlayPause, PadChoiceSelectsOrActivatesThePad) {
  struct Case {
    u32 state;
    s32 selected, pad;
    bool select, activate;
  };
  const Case cases[] = {
      {PLAY_PAUSE_MENU, -1, 1, true, false}, {PLAY_PAUSE_MENU, 0, 3, false, true},
      {PLAY_PAUSE_MENU, 1, 1, false, false}, {PLAY_PAUSE_MENU, -1, -1, false, false},
      {PLAY_PAUSED, -1, 1, false, false},
  };
  vobject(PAD_DEVICE, new_vtable(), {PAD_DEVICE_INDEX_VALID, DEVICE_SLOT_COUNT});
  stub(slot_fn(PAD_DEVICE, DEVICE_SLOT_COUNT), 2);
  for (const Case& k : cases) {
    log.clear();
    SCOPED_TRACE(testing::Message() << k.state << " " << k.selected << " " << k.pad);
    put_u32(PAD_DEVICE + 4, u32(k.selected));
    put_u32(PAD_DEVICE + DEVICE_ENABLE_MASK, 3);
    registry(false);
    put_u32(P + PP_STATE, k.state), put_u32(P + PP_OVERLAY, 0);
    put_u32(G_REQUEST_INDEX, 9);
    call<void>(PAD_CHOOSE, P, u32(k.pad));
    EXPECT_EQ(s32(get_u32(PAD_DEVICE + 4)), k.select ? k.pad : k.selected);
    // the first player's pad in the game state (the registry sets the second's itself)
    std::vector<Call> first;
    for (const Call& set : calls(STATE_SET_PAIR10))
      if (set.a[1] == 0) first.push_back(set);
    ASSERT_EQ(first.size(), k.select ? 1u : 0u);
    if (k.select) {
      EXPECT_EQ(first[0].a[0], G_GAME_STATE);
      EXPECT_EQ(first[0].a[2], u32(k.pad));
    }
    EXPECT_EQ(get_u8(REG1 + 12), k.activate ? 1 : 0);  // key 1 active with the pad
    EXPECT_EQ(get_u32(REG1 + 8), k.activate ? u32(k.pad) : 1u);
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), k.activate ? 0u : 9u);  // the request was cleared
    // a paused game resumes through the phase's slot +28
    EXPECT_EQ(count(PAUSE_SLOT), k.state == PLAY_PAUSED ? 1u : 0u);
  }
  const Call resume = last(PAUSE_SLOT);
  EXPECT_EQ(resume.a[1] | resume.a[2] | resume.a[3], 0u);
}

TEST_F(PlayPause, PadChoiceClosesTheSecondPlayersMenu) {
  struct Case {
    s32 second_pad;
    u32 owner;
    bool closed;
  };
  const Case cases[] = {{-1, 1, true}, {-1, 0, false}, {2, 1, false}};
  for (const Case& k : cases) {
    log.clear();
    put_u32(PAD_DEVICE + 4, 3);
    put_u32(P + PP_STATE, PLAY_PAUSE_MENU), put_u32(P + PP_OVERLAY, MENU);
    stub(STATE_GET_PAIR10, u32(k.second_pad));
    stub(menu(MENU_OWNER_KEY), k.owner);
    call<void>(PAD_CHOOSE, P, 3u);
    EXPECT_EQ(count(menu(MENU_CLOSE)), k.closed ? 1u : 0u) << k.second_pad << k.owner;
    EXPECT_EQ(last(STATE_GET_PAIR10).a[1], 1u);
  }
}

// ---- HUD and seeding ----

TEST_F(PlayPause, HudInitLaysOutBothPanelsAndHandsTheListeners) {
  call<void>(HUD_INIT, P);
  const auto setups = calls(WIDGET_PANEL_SETUP);
  ASSERT_EQ(setups.size(), 2u);
  EXPECT_EQ(setups[0].a[0], P + PP_HUD);  // the layout of the first panel
  EXPECT_EQ(setups[1].a[0], P + PP_HUD_B);
  EXPECT_EQ(last(WIDGET_SET_OPEN_LISTENER).a[0], P + PP_HUD_B);
  EXPECT_EQ(last(WIDGET_SET_OPEN_LISTENER).a[1], P + PP_OPEN_LISTENER);
  EXPECT_EQ(last(WIDGET_SET_CLOSE_LISTENER).a[0], P + PP_HUD_B);
  EXPECT_EQ(last(WIDGET_SET_CLOSE_LISTENER).a[1], P + PP_CLOSE_LISTENER);
}

TEST_F(PlayPause, SeedingOnlyWithTheRecorderOn) {
  constexpr u32 SEED_A = GP - 32564, SEED_B = GP - 30680, SEED_AUX = GP - 30684,
                HOLD = GP - 32524;
  for (s32 mode : {-1, 0, 1}) {
    log.clear();
    put_u32(RECORDER_MODE, u32(mode));
    put_u32(SEED_A, 0x1234), put_u32(SEED_B, 0x5678), put_u32(SEED_AUX, 0x9abc);
    put_u8(HOLD, 1), put_u32(guest::LIBC_RAND_SEEDED, 0);
    put_u8(guest::VBLANK_TWO_MODE, 0);
    call<void>(SEED_INIT, P);
    const bool on = mode != -1;
    SCOPED_TRACE(mode);
    EXPECT_EQ(get_u32(SEED_A), on ? 0u : 0x1234u);
    EXPECT_EQ(get_u32(SEED_B), on ? 0u : 0x5678u);
    EXPECT_EQ(get_u32(SEED_AUX), on ? 0u : 0x9abcu);
    EXPECT_EQ(get_u32(guest::LIBC_RAND_SEEDED), on ? 1u : 0u);
    EXPECT_EQ(get_u8(HOLD), on ? 0 : 1);
    EXPECT_EQ(get_u8(guest::VBLANK_TWO_MODE), on ? 1 : 0);  // frames start every second blank
  }
}

// ---- the recorder's frame step ----

TEST_F(PlayPause, RecorderKeepsOrReplacesTheFrameStep) {
  constexpr u32 RECORDING = 0x610000, ENTRIES = 0x610100, STEP = 0x612000;
  // The console's text list: entry count and entries {x, y, text}.
  constexpr u32 CONSOLE_COUNT = guest::CONSOLE_STATE + 16, CONSOLE_ENTRIES = guest::CONSOLE_STATE + 2204;
  put_string(0x366dd8, "<%s>");
  put_string(0x366de8, "ON");
  put_string(0x366df0, "off");
  struct Case {
    s32 mode;
    u32 counter;
    f32 step_after, kept;
    const char* line;
  };
  const Case cases[] = {
      {-1, 5, 0.25f, 7.0f, nullptr},   // off: nothing changes
      {0, 5, 0.25f, 0.25f, "<off>"},    // recording: the step is kept
      {0, 16, 0.25f, 0.25f, "<ON>"},    // the line alternates every 16 frames
      {1, 5, 7.0f, 7.0f, nullptr},      // replaying: the kept step comes back
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    put_u32(RECORDER_MODE, u32(k.mode));
    put_u32(RECORDER_PORT0, RECORDING);
    put_words(RECORDING, {4, 0, ENTRIES});
    put_f32(ENTRIES, 7.0f);
    put_f32(STEP, 0.25f);
    put_u32(FRAME_COUNTER, k.counter);
    put_u32(CONSOLE_COUNT, 0);
    call<void>(RECORD_STEP, P, STEP);
    EXPECT_EQ(get_f32(STEP), k.step_after);
    EXPECT_EQ(get_f32(ENTRIES), k.kept);
    const bool on = k.mode != -1;
    EXPECT_EQ(get_u32(RECORDING + 4), on ? 1u : 0u);  // the recording advanced
    EXPECT_EQ(get_u32(FRAME_COUNTER), k.counter + (on ? 1 : 0));
    EXPECT_EQ(get_u32(CONSOLE_COUNT), k.line ? 1u : 0u);
    if (k.line) {
      EXPECT_EQ(get_u16(CONSOLE_ENTRIES), 10u);
      EXPECT_EQ(get_u16(CONSOLE_ENTRIES + 2), 10u);
      EXPECT_EQ(get_string(get_u32(CONSOLE_ENTRIES + 4)), k.line);
    }
  }
}

// ---- the join prompt ----

TEST_F(PlayPause, JoinPromptNeedsAFreePlayerAndAFreePad) {
  struct Case {
    f32 seconds;
    s32 limit, active;
    u8 open_pads;
    bool prompt;
  };
  const Case cases[] = {
      {0.0f, 2, 1, 3, true},   {-1.0f, 2, 0, 1, true},  {0.5f, 2, 1, 3, false},
      {0.0f, 1, 1, 3, false},  // no free player
      {0.0f, 2, 1, 1, false},  // no free pad
      {0.0f, 2, 1, 2, false},  // one pad
      {0.0f, 3, 1, 7, true},   // bits above 1 do not count: two pads
  };
  for (const Case& k : cases) {
    put_f32(G_REQUEST_SECONDS, k.seconds), put_u32(G_REQUEST_INDEX, 0);
    put_u32(guest::REGISTRY_COUNT, u32(k.limit));
    put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, u32(k.active));
    put_u8(PAD_DEVICE + PAD_DEVICE_OPEN_MASK, k.open_pads);
    call<void>(AFTER_ENTER, P);
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), k.prompt ? 31u : 0u)
        << k.seconds << " " << k.limit << " " << k.active << " " << int(k.open_pads);
    if (k.prompt) {
      EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 10.0f);
      EXPECT_EQ(get_u8(G_REQUEST_PULSE), 1);
    }
  }
}

TEST_F(PlayPause, AHeldPadOfNoPlayerThatAsksBringsThePrompt) {
  struct Case {
    u32 held, port, ask;
    bool prompt;
  };
  const Case cases[] = {
      {1, 5, 1, true},   // port 5 belongs to no player
      {1, 5, 0, false},  // the pad does not ask
      {1, 1, 1, false},  // port 1 is player 1's
      {0, 5, 1, false},  // not held
  };
  vobject(PAD_DEVICE, new_vtable(), {PAD_DEVICE_INDEX_VALID});
  stub_with(slot_fn(PAD_DEVICE, PAD_DEVICE_INDEX_VALID),
            [](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A2) == 1 ? 1 : 0); });
  vobject(PAD_SLOTS[1], new_vtable(), {SLOT_HELD, SLOT_PORT, SLOT_B, SLOT_JOIN});
  const u32 slot = PAD_SLOTS[1];
  put_u32(guest::REGISTRY_COUNT, 2), put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, 1);
  put_u8(PAD_DEVICE + PAD_DEVICE_OPEN_MASK, 3);
  for (const Case& k : cases) {
    log.clear();
    registry(true);
    put_u32(G_REQUEST_INDEX, 0), put_f32(G_REQUEST_SECONDS, 0.0f);
    stub(slot_fn(slot, SLOT_HELD), k.held);
    stub(slot_fn(slot, SLOT_PORT), k.port);
    stub(slot_fn(slot, SLOT_B), 9);
    stub(slot_fn(slot, SLOT_JOIN), k.ask);
    call<void>(JOIN_UPDATE, P);
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), k.prompt ? 31u : 0u) << k.held << k.port << k.ask;
    const Call held = last(slot_fn(slot, SLOT_HELD));
    EXPECT_EQ(held.a[1], k.port);
    EXPECT_EQ(held.a[2], 9u);
  }
  // both slots were asked for, in order
  const auto asked = calls(slot_fn(PAD_DEVICE, PAD_DEVICE_INDEX_VALID));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].a[2], 0u);
  EXPECT_EQ(asked[1].a[2], 1u);
}

TEST_F(PlayPause, RequestScaleFadesOutAndPulses) {
  struct Case {
    u8 pulse;
    f32 seconds;
    f32 want;
    f32 tolerance;
  };
  const Case cases[] = {
      {0, 1.0f, 1.0f, 0.0f},   {0, 0.5f, 1.0f, 0.0f},  {0, 0.3f, 0.6f, 0.0f},
      {0, 0.0f, 0.0f, 0.0f},   {0, -2.0f, 0.0f, 0.0f},
      // pulsing: |sin 2t|, faded below half a second
      {1, 0.25f, std::fabs(std::sin(0.5f)) * 0.5f, 2e-4f},
      {1, 2.0f, std::fabs(std::sin(4.0f)), 2e-4f},  // the sine is negative there
      {1, 1.0f, std::fabs(std::sin(2.0f)), 2e-4f},
  };
  for (const Case& k : cases) {
    put_u8(G_REQUEST_PULSE, k.pulse);
    put_f32(G_REQUEST_SECONDS, k.seconds);
    put_f32(G_REQUEST_SCALE, 0.5f);
    call<void>(JOIN_UPDATE, P);
    const f32 got = get_f32(G_REQUEST_SCALE);
    if (k.tolerance == 0.0f) {
      EXPECT_EQ(got, k.want) << int(k.pulse) << " " << k.seconds;
    } else {
      EXPECT_NEAR(got, k.want, k.tolerance) << k.seconds;
    }
    EXPECT_GE(got, 0.0f);
    EXPECT_LE(got, 1.0f);
  }
  EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 1.0f);  // the update does not consume the time
}

// ---- the request message ----

class RequestDraw : public PlayPause {
 protected:
  void SetUp() override {
    PlayPause::SetUp();
    put_u32(G_REQUEST_INDEX, 31);
    put_f32(G_REQUEST_SECONDS, 2.0f);
    put_f32(G_REQUEST_SCALE, 0.5f);
    // An NTSC display: the safe area is 32..608 by 32..416.
    put_f32(G_DISP_W, 640.0f);
    put_f32(G_DISP_H, 448.0f);
    put_u32(guest::DISP_SAFE_X, 32);
    put_u32(guest::DISP_SAFE_Y, 32);
    stub(TEXT_FONT_IS_LOADED, 1);
    stub(UI_STRING_GET, 0x3c0000);
    stub(TEXT_LAYOUT_MARKUP, 40);
  }
  u32 box(u32 i) { return get_u32(0x3eecf4 + 4 * i); }
};

TEST_F(RequestDraw, DrawsAtTheBottomOfTheSafeAreaAndConsumesTheTime) {
  call<void>(REQUEST_DRAW, P, 0.25f);
  EXPECT_EQ(last(UI_STRING_GET).a[0], 3u);
  EXPECT_EQ(last(UI_STRING_GET).a[1], 31u);
  const Call measure = last(TEXT_LAYOUT_MARKUP);
  EXPECT_EQ(measure.a[0], 0x3c0000u);
  EXPECT_EQ(measure.a[1], 0u);
  EXPECT_EQ(measure.a[2], 576u);
  EXPECT_EQ(box(0), 32u);
  EXPECT_EQ(box(1), 416u - 40);
  EXPECT_EQ(box(2), 576u);
  EXPECT_EQ(box(3), 40u);
  EXPECT_EQ(get_u32(0x3eecec), 0x7fffffffu);  // white, alpha trunc(127.5)
  EXPECT_EQ(get_u8(0x3eef7c), 1);
  EXPECT_EQ(last(TEXT_SELECT_FONT).a[0], 0u);
  EXPECT_EQ(last(TEXT_LAYOUT).a[0], 0x3c0000u);
  EXPECT_EQ(last(TEXT_BIND_FONT).a[0], 0u);
  EXPECT_EQ(order({TEXT_RESET_LAYOUT, TEXT_FONT_IS_LOADED, TEXT_SELECT_FONT, TEXT_LAYOUT_MARKUP,
                   TEXT_LAYOUT, TEXT_DRAW, TEXT_BIND_FONT}),
            (std::vector<u32>{TEXT_RESET_LAYOUT, TEXT_FONT_IS_LOADED, TEXT_SELECT_FONT,
                              TEXT_LAYOUT_MARKUP, TEXT_LAYOUT, TEXT_DRAW, TEXT_BIND_FONT}));
  EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 1.75f);
}

TEST_F(RequestDraw, ViewSlotAndProfileEntryMoveTheText) {
  put_words(REG0, {0, PLAYER0, 0, 1});
  stub_with(VIEW_SLOT_POSITION, [](GuestContext& c) {
    mem_store32(reg_u32(c, R_A1), 300);
    mem_store32(reg_u32(c, R_A2), 120);
  });
  stub(TEXT_FONT_IS_LOADED, 0);
  call<void>(REQUEST_DRAW, P, 0.25f);
  EXPECT_EQ(last(VIEW_SLOT_POSITION).a[0], PLAYER0);
  EXPECT_EQ(box(0), 300u);
  EXPECT_EQ(box(1), 120u);
  EXPECT_EQ(count(TEXT_SELECT_FONT), 0u);  // font 0 not loaded: no selection
  // the profile entry 14 puts it at 0.4 of the display float, rounded
  struct Case {
    f32 display;
    s32 want;
  };
  const Case cases[] = {{640.0f, 256}, {641.0f, 256}, {642.0f, 257}, {-10.0f, -4}, {-11.25f, -5}};
  for (const Case& k : cases) {
    put_f32(G_DISP_W, k.display);
    stub(GET_FIELD0, 14);
    call<void>(REQUEST_DRAW, P, 0.25f);
    EXPECT_EQ(s32(box(1)), k.want) << k.display;
    EXPECT_EQ(box(0), 300u);
  }
}

TEST_F(RequestDraw, NothingIsDrawnWhenHiddenOrSpent) {
  struct Case {
    u32 flags, scene, index;
    f32 scale, seconds;
  };
  const Case cases[] = {
      {1, 0, 31, 0.5f, 2.0f}, {0, 1, 31, 0.5f, 2.0f}, {0, 0, 0, 0.5f, 2.0f},
      {0, 0, 31, 0.0f, 2.0f}, {0, 0, 31, 0.5f, 0.0f}, {0, 0, 31, 0.5f, -1.0f},
  };
  for (const Case& k : cases) {
    log.clear();
    stub(STATE_TEST_FLAGS, k.flags);
    stub(SEQ_ANY_SCENE_FLAG08, k.scene);
    put_u32(G_REQUEST_INDEX, k.index);
    put_f32(G_REQUEST_SCALE, k.scale), put_f32(G_REQUEST_SECONDS, k.seconds);
    call<void>(REQUEST_DRAW, P, 0.25f);
    EXPECT_EQ(count(TEXT_DRAW), 0u) << k.flags << k.scene << k.index << k.scale << k.seconds;
    EXPECT_EQ(get_f32(G_REQUEST_SECONDS), k.seconds);
  }
  EXPECT_EQ(last(STATE_TEST_FLAGS).a[1], 4u);
}

}  // namespace play_pause_cases
}  // namespace startup_test
