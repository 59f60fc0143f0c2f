// Pause and resume of the play phase, the HUD dialog, pad choice, HUD set-up, run seeding, the
// recorder's frame step, the join prompt and the request message, on the real sound manager,
// movie player, sequencer, widget, message box, text module, string banks and game state. Game
// data planted: the play phase's and its members' tables (recording stand-ins), the listener
// records' table, string banks, a font, the level's resource directory with an image group.
#include <cmath>

#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/platform/libc.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "tests/guest/sound/sound_fixture.h"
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
// The sequencer's one slot as scene(true) plants it.
constexpr u32 SCENE_SLOT = 0x6b0000;
constexpr u32 PLAYER0 = 0x630000, PLAYER1 = 0x631000;

constexpr u32 SOUND_GROUPS[] = {99, 10, 100, 110};

class PlayPause : public sound_test::SoundFixture<StartupTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    plant_tables();
    // The play phase as its constructor builds it; the listener records' table holds the
    // listener thunk, the members' tables recording stand-ins.
    call<u32>(PLAY_CTOR, P);
    for (u32 table : {VT_OPEN_LISTENER, VT_CLOSE_LISTENER}) put_u32(table + 8, 0x127d50);
    plant_play_members();
    plant_fonts();
    vobject(MENU, new_vtable(), {MENU_OPEN, MENU_CLOSE, MENU_SET_OWNER, MENU_ACTIVE, MENU_KEEP,
                                 MENU_OWNER_KEY});
    put_f32(G_FRAME_MS, 16.0f);
  }
  // The start-up fixture's record of calls (the sound fixture's list shares the name).
  std::vector<Call> calls(u32 address) const { return StartupTest::calls(address); }
  // Slot `slot` of the menu widget's table.
  u32 menu(u32 slot) { return slot_fn(MENU, slot); }
  // The sound manager's category of `key`: whether paused, its levels.
  u32 category(u32 key) { return guest::sound_category_get(ctx, sound_test::M, key); }
  std::vector<u32> groups_paused() {
    std::vector<u32> out;
    for (u32 g : SOUND_GROUPS) out.push_back(get_u8(category(g) + guest::SC_FLAGS) & guest::SCF_PAUSED);
    return out;
  }
  std::pair<f32, f32> main_volume() {
    return {get_f32(category(10) + guest::SC_VOLUME_L), get_f32(category(10) + guest::SC_VOLUME_R)};
  }
  // The sound as a frame of play leaves it: nothing paused, full levels.
  void sound_running() {
    for (u32 g : SOUND_GROUPS) guest::sound_category_set_paused(ctx, g, 0);
    guest::sound_category_set_volume(ctx, 10, 0.0f, 0.0f);
  }
  u8 movie_paused() { return get_u8(guest::MOVIE_PLAYER + guest::MP_PAUSED); }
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
  scene(true);
  put_u32(guest::SEQ_ARENA_MARK, 0x1234);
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
  // the main sound silenced, the four groups paused, the movie paused
  EXPECT_EQ(main_volume(), (std::pair<f32, f32>{-96.0f, -96.0f}));
  EXPECT_EQ(groups_paused(), (std::vector<u32>{1, 1, 1, 1}));
  EXPECT_EQ(movie_paused(), 1u);
  // the sequencer's frame ran with the frame timer's step: the running scene's time
  EXPECT_EQ(get_f32(SCENE_SLOT + guest::SEQSLOT_ELAPSED), 16.0f);
  EXPECT_EQ(get_u32(guest::SEQ_STAT_USED), 0x1234u);
  EXPECT_EQ(get_u32(G_TIMER_PAUSE), 1u);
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
    sound_running();
    put_u8(guest::MOVIE_PLAYER + guest::MP_PAUSED, 0);
    call<void>(PAUSE, P, 1u, u32(k.flags), 0u);
    SCOPED_TRACE(int(k.flags));
    EXPECT_EQ(get_u32(P + PP_STATE), PLAY_PAUSED);
    EXPECT_EQ(get_u32(P + PP_OVERLAY), k.menu ? MENU : 0u);
    EXPECT_EQ(count(menu(MENU_OPEN)), k.menu ? 1u : 0u);
    const u32 p = k.silenced ? 1 : 0;
    EXPECT_EQ(groups_paused(), (std::vector<u32>{p, p, p, p}));
    const f32 level = k.silenced ? -96.0f : 0.0f;
    EXPECT_EQ(main_volume(), (std::pair<f32, f32>{level, level}));
    EXPECT_EQ(movie_paused(), k.movie ? 1u : 0u);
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
  // the rest of the pause runs both times
  put_u8(guest::MOVIE_PLAYER + guest::MP_PAUSED, 0);
  call<void>(PAUSE, P, 1u, 0u, 0u);
  EXPECT_EQ(movie_paused(), 1u);
  EXPECT_EQ(get_u32(img.base), 1u);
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
    for (u32 g : SOUND_GROUPS) guest::sound_category_set_paused(ctx, g, 1);
    stub(menu(MENU_ACTIVE), k.active);
    stub(menu(MENU_KEEP), k.keep);
    call<void>(PAUSE, P, 0u, 0u, 0u);
    EXPECT_EQ(count(menu(MENU_CLOSE)), k.closed ? 1u : 0u) << k.active << k.keep;
    EXPECT_EQ(get_u32(P + PP_STATE), k.resumed ? PLAY_RUNNING : PLAY_PAUSED);
    EXPECT_EQ(get_u32(G_TIMER_PAUSE), k.resumed ? 0u : 1u);
    const u32 p = k.resumed ? 0 : 1;
    EXPECT_EQ(groups_paused(), (std::vector<u32>{p, p, p, p}));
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
    guest::sound_set_global_pause(ctx, k.global_paused);
    for (u32 g : SOUND_GROUPS) guest::sound_category_set_paused(ctx, g, 1);
    guest::sound_category_set_volume(ctx, 10, -96.0f, -96.0f);
    put_u8(guest::MOVIE_PLAYER + guest::MP_PAUSED, 1);
    call<void>(PAUSE, P, 0u, 0u, 0u);
    SCOPED_TRACE(k.state);
    EXPECT_EQ(get_u32(P + PP_STATE), k.want);
    EXPECT_EQ(guest::sound_is_global_paused(ctx), 0u);
    EXPECT_EQ(movie_paused(), k.transition == 6 ? 1u : 0u);  // no movie: left alone
    EXPECT_EQ(main_volume(), (std::pair<f32, f32>{0.0f, 0.0f}));
    EXPECT_EQ(groups_paused(), (std::vector<u32>{0, 0, 0, 0}));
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
    // the titles in bank 5, the answers in bank 6
    titles = string_bank(5, {{1, u"A"}, {11, u"AAA"}});
    answers = string_bank(6, {{2, u"A"}, {12, u"AA"}});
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
  bool opened() {
    return get_u32(W + guest::W_FADE + guest::WF_STATE) == u32(guest::WF_RISING) &&
           get_u32(W + guest::W_STATE) == u32(guest::UIW_ACTIVE);
  }
  std::map<u32, u32> titles, answers;
};

TEST_F(Dialog, PlainMessageClosesItselfAfterTheGivenTime) {
  using namespace guest;
  put_u8(P + 10726, 1);
  put_u32(W + W_COUNT, 2);
  call<void>(SHOW_DIALOG, P, 11u, 12u, 0u, 5u, 0u, LISTENER, 9.0f, 2.5f);
  EXPECT_EQ(get_u32(W + W_CAPTION), titles[11]);
  EXPECT_EQ(get_u8(W + W_FRAME_ON), 0u);
  EXPECT_EQ(get_u32(W + W_FRAME_IMAGE), 0u);
  EXPECT_EQ(get_u8(P + 10726), 0);
  EXPECT_EQ(last(slot_fn(W, 8)).f[0], 2.5f);
  EXPECT_EQ(get_u32(W + W_COUNT), 0u);  // the items cleared
  EXPECT_EQ(count(PAUSE_SLOT), 0u);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), 0u);
  // the height fitted to the caption (one line of 40) and no items
  EXPECT_EQ(get_u32(W + W_HEIGHT), 40u + 6 + 10);
  EXPECT_TRUE(opened());
}

TEST_F(Dialog, QuestionPausesWithSoundAndKeepsTheListener) {
  using namespace guest;
  constexpr u32 GROUP = 0x3b0000;
  image_group(GROUP, {{6000, 0x3b2000}, {7000, 0x3b1000}});
  level_directory(GROUP);  // the group (23, 70) of the level's directory
  call<void>(SHOW_DIALOG, P, 11u, 12u, 1u, 5u, 1u, LISTENER, 9.0f, 2.5f);
  EXPECT_EQ(get_u8(W + W_FRAME_ON), 1u);
  EXPECT_EQ(get_u32(W + W_FRAME_IMAGE), 0x3b1000u);  // the entry with key 7000
  // one answer item (id 1, the answer from bank 6, aligned 3), selected
  ASSERT_EQ(get_u32(W + W_COUNT), 1u);
  const u32 item = get_u32(W + W_HEAD);
  EXPECT_EQ(get_u32(item + UI_ID), 1u);
  EXPECT_EQ(get_u32(item + UI_TEXT), answers[12]);
  EXPECT_EQ(get_u32(item + UI_VALIGN), 3u);
  EXPECT_EQ(widget_current_item_id(ctx, W), 1);
  EXPECT_EQ(get_u8(P + 10726), 1);
  EXPECT_EQ(get_u8(P + 10727), 0);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), LISTENER);
  const Call pause = last(PAUSE_SLOT);
  EXPECT_EQ(pause.a[0], P);
  EXPECT_EQ(pause.a[1], 1u);
  EXPECT_EQ(pause.a[2], 2u);
  EXPECT_EQ(pause.a[3], 0u);
  EXPECT_EQ(count(slot_fn(W, 8)), 0u);
  // the height fitted to the caption and the item, each one line of 40
  EXPECT_EQ(get_u32(W + W_HEIGHT), 40u + 6 + 40 + 10);
  EXPECT_TRUE(opened());
}

TEST_F(Dialog, MissingImageLeavesTheFrameImageAlone) {
  constexpr u32 GROUP = 0x3b0000;
  constexpr u32 FRAME_IMAGE = P + PP_HUD_B + guest::W_FRAME_IMAGE;
  image_group(GROUP, {{6000, 0x3b2000}, {7000, 0x3b1000}});
  // no directory; a directory without the group (23, 70)
  for (u32 index : {0u, 71u}) {
    put_u32(FRAME_IMAGE, 0x5555);
    if (index != 0) level_directory(GROUP, 23, index);
    call<void>(SHOW_DIALOG, P, 1u, 2u, 0u, 5u, 1u, 0u, 0.0f, 0.0f);
    EXPECT_EQ(get_u32(FRAME_IMAGE), 0x5555u) << index;
  }
  level_directory(GROUP);
  image_group(GROUP, {{6000, 0x3b2000}, {7000, 0}});  // the entry holds no image
  call<void>(SHOW_DIALOG, P, 1u, 2u, 0u, 5u, 1u, 0u, 0.0f, 0.0f);
  EXPECT_EQ(get_u32(FRAME_IMAGE), 0x5555u);
  image_group(GROUP, {{6000, 0x3b2000}});  // no entry with the image's key
  call<void>(SHOW_DIALOG, P, 1u, 2u, 0u, 5u, 1u, 0u, 0.0f, 0.0f);
  EXPECT_EQ(get_u32(FRAME_IMAGE), 0x5555u);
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
    put_u32(guest::GST_PAIR10, 0x55);
    call<void>(PAD_CHOOSE, P, u32(k.pad));
    EXPECT_EQ(s32(get_u32(PAD_DEVICE + 4)), k.select ? k.pad : k.selected);
    // the first player's pad in the game state (the registry sets the second's itself)
    EXPECT_EQ(get_u32(guest::GST_PAIR10), k.select ? u32(k.pad) : 0x55u);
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
    put_u32(guest::GST_PAIR10 + 4, u32(k.second_pad));  // the second player's pad
    stub(menu(MENU_OWNER_KEY), k.owner);
    call<void>(PAD_CHOOSE, P, 3u);
    EXPECT_EQ(count(menu(MENU_CLOSE)), k.closed ? 1u : 0u) << k.second_pad << k.owner;
  }
}

// ---- HUD and seeding ----

// Both panels become message boxes (320 wide, framed, centred on a 640 x 448 display); the first
// lies three lines below the centre; the second hands its notices to the phase.
TEST_F(PlayPause, HudInitLaysOutBothPanelsAndHandsTheListeners) {
  using namespace guest;
  put_f32(DISP_WIDTH_F, 640.0f), put_f32(DISP_HEIGHT_F, 448.0f);
  put_f32(G_DISP_H, 448.0f);
  call<void>(HUD_INIT, P);
  for (u32 w : {P + PP_HUD, P + PP_HUD_B}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(get_u32(w + W_WIDTH), 320u);
    EXPECT_EQ(get_u32(w + W_X), 160u);
  }
  EXPECT_EQ(get_u8(P + PP_HUD_B + W_FRAME_ON), 1u);
  EXPECT_EQ(get_u8(P + PP_HUD + W_FRAME_ON), 0u);  // the first panel's frame turned off
  EXPECT_EQ(get_u32(P + PP_HUD + W_Y), (448u - 200) / 2 + 3 * 40);
  EXPECT_EQ(get_u32(P + PP_HUD_B + W_OPEN_LISTENER), P + PP_OPEN_LISTENER);
  EXPECT_EQ(get_u32(P + PP_HUD_B + W_CLOSE_LISTENER), P + PP_CLOSE_LISTENER);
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

// The request's text (bank 3, id 31) is laid out by the real text module in the font's lines of
// 40.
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
    text = string_bank(3, {{31, u"A"}})[31];
  }
  u32 box(u32 i) { return get_u32(0x3eecf4 + 4 * i); }
  u32 text = 0;
};

TEST_F(RequestDraw, DrawsAtTheBottomOfTheSafeAreaAndConsumesTheTime) {
  call<void>(REQUEST_DRAW, P, 0.25f);
  EXPECT_EQ(box(0), 32u);
  EXPECT_EQ(box(1), 416u - 40);
  EXPECT_EQ(box(2), 576u);
  EXPECT_EQ(box(3), 40u);
  EXPECT_EQ(get_u32(0x3eecec), 0x7fffffffu);  // white, alpha trunc(127.5)
  EXPECT_EQ(get_u8(0x3eef7c), 1);
  EXPECT_EQ(laid_out(), (std::vector<u32>{text}));
  EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 1.75f);
}

// The first player's HUD panel (at (300, 120)) places the text; the profile's entry 14 puts it
// at 0.4 of the display float, rounded.
TEST_F(RequestDraw, ViewSlotAndProfileEntryMoveTheText) {
  using namespace guest::state_classes_1;
  constexpr u32 PANEL = 0x1d02000;
  put_words(REG0, {0, PLAYER0, 0, 1});
  put_words(HUDM_PANELS, {PANEL, 0});
  put_u32(PANEL + HPNL_OWNER, PLAYER0);
  put_words(HUDM_POSITIONS, {300, 120});
  call<void>(REQUEST_DRAW, P, 0.25f);
  EXPECT_EQ(box(0), 300u);
  EXPECT_EQ(box(1), 120u);
  struct Case {
    f32 display;
    s32 want;
  };
  const Case cases[] = {{640.0f, 256}, {641.0f, 256}, {642.0f, 257}, {-10.0f, -4}, {-11.25f, -5}};
  put_u32(guest::PROFILE_RECORD + guest::PRF_CURRENT, 14);
  for (const Case& k : cases) {
    put_f32(G_DISP_W, k.display);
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
    guest::text_reset_layout(ctx);
    put_u32(guest::GST_FLAGS, k.flags != 0 ? 4u : 0u);  // the state's no-request flag
    scene(k.scene != 0);
    put_u32(G_REQUEST_INDEX, k.index);
    put_f32(G_REQUEST_SCALE, k.scale), put_f32(G_REQUEST_SECONDS, k.seconds);
    call<void>(REQUEST_DRAW, P, 0.25f);
    EXPECT_TRUE(laid_out().empty()) << k.flags << k.scene << k.index << k.scale << k.seconds;
    EXPECT_EQ(get_f32(G_REQUEST_SECONDS), k.seconds);
  }
}

}  // namespace play_pause_cases
}  // namespace startup_test
