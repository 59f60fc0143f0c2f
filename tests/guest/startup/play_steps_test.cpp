// The play states' steps on the real modules (the level started as after a load): the sequencer's
// scenes, the world stream, the sound manager, the text module, the widget, the game state's
// profile, the movie player over the host decoder (a movie written at test time, read through
// the file service) and the pad device. Game data planted: the phase's jump tables, its
// members' and the pad device's tables (recording stand-ins), a font, the level record.
#include <limits>

#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "guest/world/world_image.h"
#include "runtime/host/clock.h"
#include "tests/guest/front_end/movie_file.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/support/iop_world.h"

namespace startup_test {
namespace play_steps_cases {

constexpr u32 LEVEL = 0x610000, PROFILE = guest::PROFILE_RECORD;
constexpr u32 OUT_TEXT = 0x620000, OUT_WORD = 0x620004, OUT_FLOAT = 0x620008;
constexpr u32 SCENE_SLOT = 0x6b0000;  // the sequencer's one slot as scene() plants it

class PlaySteps : public sound_test::SoundFixture<StartupTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    plant_tables();
    plant_play_members();
    plant_level_world();
    start_level();
    // The sequencer's object manager, which a scene's end tells (its table is game data).
    constexpr u32 MANAGER = 0x6b8000;
    vobject(MANAGER, new_vtable(), {8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60});
    put_u32(guest::SEQ_MANAGER, MANAGER);
  }
  std::vector<Call> calls(u32 address) const { return StartupTest::calls(address); }
  // A running scene (kind 3, takeover) whose fade stands at `fade`, skippable after `elapsed`
  // milliseconds when `skippable`.
  void running_scene(f32 fade, bool skippable = false, f32 elapsed = 0.0f) {
    scene(true);
    put_f32(SCENE_SLOT + guest::SEQSLOT_FADE + 4, fade);
    put_u8(SCENE_SLOT + guest::SEQSLOT_FLAGS_B, skippable ? guest::SEQB_SKIPPABLE : 0);
    put_f32(SCENE_SLOT + guest::SEQSLOT_ELAPSED, elapsed);
  }
  // The world stream with one item, loading (not settled) or present.
  void world(bool settled) {
    put_u32(guest::WORLD_STREAM + guest::WSTR_ITEM_COUNT, 1);
    put_u32(guest::WORLD_STREAM + guest::WSTR_ITEMS + guest::WSI_STATE,
            u32(settled ? guest::WSTR_ITEM_PRESENT : guest::WSTR_ITEM_LOADING));
  }
  // A level record with the three entries' texts, words and the first entry's float.
  void level(const char* t0, const char* t1, const char* t2) {
    put_u32(G_LEVEL_RECORD, LEVEL);
    put_string(LEVEL + 36, t0);
    put_f32(LEVEL + 52, 2.5f);
    put_u32(LEVEL + 56, 0x3f800000);
    put_string(LEVEL + 60, t2);
    put_u32(LEVEL + 76, 0x76);
    put_string(LEVEL + 80, t1);
    put_u32(LEVEL + 96, 0x96);
  }
  u32 transition(f32 step = 0.1f) { return call<u32>(TRANSITION_STEP, P, step); }
};

TEST_F(PlaySteps, RequestStoresIndexTimePulseAndFullScale) {
  put_f32(G_REQUEST_SCALE, 0.2f);
  call<void>(PLAY_REQUEST, 0xdead, 31u, 0x101u, 10.0f);
  EXPECT_EQ(get_u32(G_REQUEST_INDEX), 31u);
  EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 10.0f);
  EXPECT_EQ(get_u8(G_REQUEST_PULSE), 1);  // the low byte
  EXPECT_EQ(get_f32(G_REQUEST_SCALE), 1.0f);
}

TEST_F(PlaySteps, MessagesAgeUntilHidden) {
  const f32 big = std::numeric_limits<f32>::max();
  struct Case {
    f32 age, step, want;
  };
  const Case cases[] = {
      {0.0f, 0.5f, 0.5f},
      {3.0f, 0.5f, 3.0f},                  // hidden: not advanced
      {2.9f, 0.2f, 2.9f + 0.2f},
      {2.0f, big, big},                    // the sum is clamped
      {2.0f, f32_from_bits(0x00000001), 2.0f},
  };
  for (const Case& k : cases) {
    put_f32(G_MSG_2, k.age);
    call<void>(MSG_TICK, G_MSG_2, k.step);
    EXPECT_EQ(get_f32(G_MSG_2), k.want) << k.age;
  }
  // an infinite step gives the largest finite age
  put_f32(G_MSG_2, 1.0f);
  call<void>(MSG_TICK, G_MSG_2, std::numeric_limits<f32>::infinity());
  EXPECT_EQ(get_f32(G_MSG_2), big);
}

TEST_F(PlaySteps, HoldMovesTheAgeToTheFadeOut) {
  const std::pair<f32, u32> cases[] = {
      {0.0f, 0x40333333}, {2.79f, 0x40333333}, {2.9f, f32_bits(2.9f)}, {3.5f, f32_bits(3.5f)}};
  for (auto [age, want] : cases) {
    put_f32(G_MSG_1, age);
    call<void>(MSG_HOLD, G_MSG_1);
    EXPECT_EQ(get_u32(G_MSG_1), want) << age;
  }
}

// The message is laid out by the real text module in font 1 (lines of 18, 'A' 10 wide).
TEST_F(PlaySteps, MessageDrawFadesOutAtTheEnd) {
  plant_fonts(18);
  constexpr u32 TEXT = 0x1d04000;
  put_u16string(TEXT, u"AAAAAAAAAAAA");  // 120 wide
  put_u32(G_MSG_1 + MSG_TEXT, TEXT);
  struct Case {
    f32 age;
    s32 x, y;
    u32 drawn;
    u8 alpha;
    u32 box_x, box_y;
  };
  const Case cases[] = {
      {1.0f, 40, 60, 1, 255, 40, 60},
      {2.8f, -1, -5, 1, 255, 20, 20},  // negative positions give the margin
      {2.9f, 0, 0, 1, 127, 0, 0},      // half faded
      {2.99f, 0, 0, 1, 12, 0, 0},
      {3.0f, 0, 0, 0, 0, 0, 0},        // hidden
  };
  for (const Case& k : cases) {
    guest::text_reset_layout(ctx);
    put_u32(0x3eecf4, 0), put_u32(0x3eecf8, 0), put_u32(0x3eecec, 0);
    put_f32(G_MSG_1, k.age);
    EXPECT_EQ(call<u32>(MSG_DRAW, G_MSG_1, k.x, k.y), k.drawn) << k.age;
    EXPECT_EQ(get_u32(0x3eecf4), k.box_x) << k.age;
    EXPECT_EQ(get_u32(0x3eecf8), k.box_y) << k.age;
    if (!k.drawn) {
      EXPECT_TRUE(laid_out().empty());
      continue;
    }
    EXPECT_EQ(get_u32(0x3eecfc), 120u);
    EXPECT_EQ(get_u32(0x3eed00), 18u);
    EXPECT_EQ(get_u32(0x3eecec), 0x00ffffffu | u32(k.alpha) << 24) << k.age;
    EXPECT_EQ(laid_out(), (std::vector<u32>{TEXT}));
  }
  // A shown message without its text (none was ever set) draws nothing, nothing measured or laid
  // out of a text at address 0.
  guest::text_reset_layout(ctx);
  put_u32(G_MSG_1 + MSG_TEXT, 0);
  put_f32(G_MSG_1, 1.0f);
  EXPECT_EQ(call<u32>(MSG_DRAW, G_MSG_1, 40, 60), 0u);
  EXPECT_TRUE(laid_out().empty());
}

// A pad of an active player asks to skip the running scene: skipped when the world is ready,
// the scene skippable (and past its first three seconds) and no sound bank loads; otherwise
// message 1 asks to wait.
TEST_F(PlaySteps, SkipAskedDuringALongSceneSkipsIt) {
  struct Case {
    bool world, skippable, bank_loading;
    bool skipped;
  };
  const Case cases[] = {
      {true, true, false, true},
      {false, true, false, false},  // the world still loads: message 1 is shown instead
      {true, false, false, false},
      {true, true, true, false},
  };
  // Two active players, both on pad 0, whose slot is ready.
  const u32 slot = PAD_SLOT_OBJECTS[0];
  vobject(slot, new_vtable(), {PAD_PRESSED, PAD_IS_ACTIVE, PAD_JOIN_ASK, PAD_MOTOR_SET});
  registry(0, 0, 2, 2);
  put_u32(guest::REGISTRY_SLOTS + guest::RSLOTREC_BYTES + guest::RSLOTREC_PAD, 0);
  pad_slots_ready(true, false);
  stub_f(slot_fn(slot, PAD_PRESSED), 1.0f);
  guest::sound_bank_register(ctx, 4, 0);
  const u32 bank = guest::sound_bank_find(ctx, sound_test::M, 4);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.world << k.skippable << k.bank_loading);
    log.clear();
    put_f32(G_MSG_1, 3.0f);
    running_scene(0.25f, k.skippable, 4000.0f);
    world(k.world);
    put_u32(bank + guest::SBK_STATE, k.bank_loading ? guest::SBK_LOADING : guest::SBK_READY);
    call<void>(PLAY_STEP, P, 0.02f, 0.04f);
    // a skipped scene's slot is torn down
    EXPECT_EQ(get_u32(SCENE_SLOT + guest::SEQSLOT_KIND) == u32(guest::SEQ_KIND_FREE), k.skipped);
    EXPECT_EQ(get_f32(G_MSG_1), k.skipped ? 3.0f : 0.0f);  // hold leaves 3.0
    EXPECT_EQ(get_f32(G_SCENE_FADE), k.skipped ? 1.0f : 0.25f);  // full once no scene runs
    EXPECT_EQ(count(slot_fn(slot, PAD_PRESSED)), 1u);  // the first press stops the search
    EXPECT_EQ(last(slot_fn(slot, PAD_PRESSED)).a[1], 256u);
  }
  // no pad pressed: nothing
  log.clear();
  put_f32(G_MSG_1, 3.0f);
  running_scene(0.25f, true, 4000.0f);
  stub_f(slot_fn(slot, PAD_PRESSED), 0.0f);
  call<void>(PLAY_STEP, P, 0.02f, 0.04f);
  EXPECT_EQ(count(slot_fn(slot, PAD_PRESSED)), 2u);
  EXPECT_EQ(get_f32(G_MSG_1), 3.0f);
  EXPECT_EQ(get_u32(SCENE_SLOT + guest::SEQSLOT_KIND), u32(guest::SEQ_KIND_SCENE));
  // without a scene the fade word is full; the modules run with the game and interface steps
  scene(false);
  put_f32(G_ATT_CLOCK, 1.0f);
  call<void>(PLAY_STEP, P, 0.02f, 0.04f);
  EXPECT_EQ(get_f32(G_SCENE_FADE), 1.0f);
  EXPECT_EQ(get_f32(G_ATT_CLOCK), fpu_add(1.0f, 0.02f));
}

TEST_F(PlaySteps, LevelEndOpensTheMenuOrLeavesAfterTheLastEntry) {
  put_u8(G_LEVEL_END, 1);
  put_u32(P + PP_STATE, PLAY_RUNNING);
  put_u32(PROFILE + guest::PRF_CURRENT, 19);  // the profile's last entry
  call<void>(PLAY_STEP, P, 0.02f, 0.04f);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_LEAVING);
  EXPECT_EQ(get_u32(P + PP_EXIT_REASON), 4u);
  EXPECT_EQ(count(PAUSE_SLOT), 0u);

  // The scene's fade level replaces the play fade's level when below it; the fade's level is
  // taken within [0, 1].
  struct Case {
    f32 scene_fade, level, want;
  };
  const Case cases[] = {{0.25f, 0.8f, 0.25f}, {1.0f, 0.8f, 0.8f}, {1.2f, 1.5f, 1.5f}};
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, PLAY_RUNNING);
    put_u32(P + PP_OVERLAY, 0);
    put_f32(P + PP_FADE_LEVEL, k.level);
    put_u32(PROFILE + guest::PRF_CURRENT, 4);
    running_scene(k.scene_fade);  // keeps the scene fade word
    call<void>(PLAY_STEP, P, 0.02f, 0.04f);
    EXPECT_EQ(get_u32(P + PP_STATE), PLAY_LEVEL_END);
    const Call pause = last(PAUSE_SLOT);
    EXPECT_EQ(pause.a[0], P);
    EXPECT_EQ(pause.a[1], 1u);
    EXPECT_EQ(pause.a[2] | pause.a[3], 0u);
    EXPECT_EQ(get_f32(P + PP_FADE_LEVEL), k.want);
    EXPECT_EQ(get_u32(P + PP_FADE_STATE), 3u);
    EXPECT_EQ(get_f32(P + PP_FADE_RATE), 2.0f);
    EXPECT_EQ(get_u32(P + PP_OVERLAY), P + PP_MENU_OBJECT);
    EXPECT_EQ(count(slot_fn(P + PP_MENU_OBJECT, MENU_OPEN)), 1u);
  }
  // not again while leaving or moving to the next entry
  for (u32 state : {PLAY_LEAVING, PLAY_NEXT_ENTRY}) {
    log.clear();
    put_u32(P + PP_STATE, state);
    put_u32(P + PP_OVERLAY, 0);
    call<void>(PLAY_STEP, P, 0.02f, 0.04f);
    EXPECT_EQ(get_u32(P + PP_STATE), state);
    EXPECT_EQ(get_u32(P + PP_OVERLAY), 0u);
    EXPECT_EQ(count(PAUSE_SLOT), 0u);
  }
}

TEST_F(PlaySteps, LevelResultOneMovesToTheNextEntry) {
  put_u32(GAME_LEVEL + GL_RESULT, 1);
  level("MOVIE1.PSS", "", "");
  put_u32(P + PP_TRANSITION, 0);
  call<void>(PLAY_STEP, P, 0.02f, 0.04f);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 1u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_LEAVING);  // entry 1's text is empty
  level("", "NEXT.PAK", "");
  call<void>(PLAY_STEP, P, 0.02f, 0.04f);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_NEXT_ENTRY);
}

TEST_F(PlaySteps, PauseWidgetClosesAndResumes) {
  struct Case {
    f32 fade;
    u32 state, saved;
    u32 want_state;
    f32 want_scale;
    bool resumed, closed;
  };
  const Case cases[] = {
      {0.0f, 4, 1, 1, 1.0f, true, true},
      {0.0f, 4, 3, 3, 1.0f, false, true},
      {0.0f, 2, 1, 2, 1.0f, true, true},  // only the pause-menu state returns
      {0.4f, 4, 1, 4, 0.8f, false, false},
  };
  stub(slot_fn(PAD_SLOT_OBJECTS[0], PAD_IS_ACTIVE), 1);  // a controller in slot 0 only
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, k.state), put_u32(P + PP_SAVED_STATE, k.saved);
    // the pause widget open, at this fade level
    const u32 w = P + PP_WIDGET_B;
    put_u32(w + guest::W_STATE, u32(guest::UIW_ACTIVE));
    put_u32(w + guest::W_FADE + guest::WF_STATE, u32(guest::WF_SHOWN));
    put_f32(w + guest::W_FADE + guest::WF_LEVEL, k.fade);
    call<void>(PAUSE_STEP, P, 0.05f);
    EXPECT_EQ(last(slot_fn(P + PP_WIDGET_B, WIDGET_UPDATE)).f[0], 0.05f);
    EXPECT_EQ(get_u32(P + PP_STATE), k.want_state);
    EXPECT_EQ(get_f32(P + PP_FADE_SCALE), k.want_scale);
    // the resume goes through the phase's own slot +28 with (0, 0, 0)
    const auto resumes = calls(PAUSE_SLOT);
    EXPECT_EQ(resumes.size(), k.resumed ? 1u : 0u);
    if (!resumes.empty()) {
      EXPECT_EQ(resumes[0].a[1] | resumes[0].a[2] | resumes[0].a[3], 0u);
    }
    // a closed widget leaves its active state
    EXPECT_EQ(get_u32(w + guest::W_STATE) != u32(guest::UIW_ACTIVE), k.closed);
    // the vibration of the active controller stopped: both motors set to 0
    const auto motors = calls(slot_fn(PAD_SLOT_OBJECTS[0], PAD_MOTOR_SET));
    ASSERT_EQ(motors.size(), 2u);
    for (const Call& m : motors) EXPECT_EQ(m.f[0], 0.0f);
    EXPECT_NE(motors[0].a[1], motors[1].a[1]);
    EXPECT_EQ(count(slot_fn(PAD_SLOT_OBJECTS[1], PAD_MOTOR_SET)), 0u);
  }
}

TEST_F(PlaySteps, PickNextReadsTheSelectedEntry) {
  level("MOV0", "MOV1", "MOV2");
  struct Case {
    u32 kind, text, word;
    f32 value;
  };
  const Case cases[] = {
      {0, LEVEL + 36, 0x3f800000, 2.5f},
      {1, LEVEL + 80, 0x96, 0.0f},
      {2, LEVEL + 60, 0x76, 0.0f},
      {6, LEVEL + 60, 0x76, 0.0f},
  };
  for (const Case& k : cases) {
    put_u32(P + PP_TRANSITION, k.kind);
    put_f32(OUT_FLOAT, 9.0f);
    EXPECT_EQ(call<u32>(PICK_NEXT, P, OUT_TEXT, OUT_WORD, OUT_FLOAT), 1u);
    EXPECT_EQ(get_u32(OUT_TEXT), k.text);
    EXPECT_EQ(get_u32(OUT_WORD), k.word);
    EXPECT_EQ(get_f32(OUT_FLOAT), k.value);
  }
  level("", "", "");
  put_u32(P + PP_TRANSITION, 0);
  EXPECT_EQ(call<u32>(PICK_NEXT, P, OUT_TEXT, OUT_WORD, OUT_FLOAT), 0u);
  EXPECT_EQ(get_u32(OUT_TEXT), LEVEL + 36);  // stored all the same
  put_u32(G_LEVEL_RECORD, 0);
  put_u32(OUT_TEXT, 0x5555);
  EXPECT_EQ(call<u32>(PICK_NEXT, P, OUT_TEXT, OUT_WORD, OUT_FLOAT), 0u);
  EXPECT_EQ(get_u32(OUT_TEXT), 0x5555u);
}

TEST_F(PlaySteps, PickWithoutAnEntryEndsTheTransition) {
  for (u32 state : {PLAY_NEXT_ENTRY, PLAY_RUNNING}) {
    log.clear();
    level("", "", "");
    put_u32(P + PP_TRANSITION, 0);
    put_u32(P + PP_STATE, state);
    EXPECT_EQ(transition(), 0u);
    EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
    EXPECT_EQ(get_u32(P + PP_STATE), state == PLAY_NEXT_ENTRY ? 9u : state);
    EXPECT_EQ(get_u8(G_MOVIE_OPEN), 0u);
    EXPECT_EQ(get_u8(sound_test::M + guest::SM_STREAMS_BLOCKED), 0u);  // the streams left on
  }
}

// The movies run on the movie player over the host decoder: a movie of five pictures at ten a
// second (half a second) written at test time below the data root, which the file service
// reads. The movie system is set up by its own start over the engine heap; the clock is the
// manual one, so that a movie's pictures come due only when a test moves it.
class PlayStepsMovie : public PlaySteps, protected test::IopWorld {
 protected:
  void SetUp() override {
    PlaySteps::SetUp();
    iop_world_start();
    host::clock_use_manual(host::NS_PER_SECOND);
    using namespace guest;
    put_string(MOVIE_PATH_FMT_A, "host0:MOVIES/%s.NUT");
    put_string(MOVIE_PATH_FMT_B, "cdrom0:\\MOVIES\\%s.NUT;1");
    for (u32 f : {MOVIE_FMT_OPENING, MOVIE_FMT_OPEN_FAILED, MOVIE_FMT_INIT, MOVIE_FMT_READY})
      put_string(f, "movie %s\n");
    put_string(MOVIE_FMT_OPENED, "opened\n");
    put_string(MOVIE_FMT_NO_IOP_MEMORY, "no iop memory %d\n");
    ASSERT_EQ(movie_system_init(ctx), 1u);
    put_f32(MOVIE_MASTER_VOLUME, 1.0f);
    std::filesystem::create_directories(root / "MOVIES");
    ASSERT_TRUE(movie_test_file::write_movie((root / "MOVIES" / "INTRO.NUT").string(), {}));
  }
  void TearDown() override {
    guest::movie_close(ctx);
    host::clock_use_real();
    iop_world_stop();
    PlaySteps::TearDown();
  }
  void open_movie() {
    put_string(LEVEL + 0x200, "intro");
    ASSERT_EQ(guest::movie_open_simple(ctx, LEVEL + 0x200), guest::MOVIE_PLAYING);
  }
  bool movie_is_open() { return get_u32(guest::MOVIE_PLAYER + guest::MP_HANDLE) != 0; }
};

// The pick plays the entry's movie when the movie player has opened it (result 0) and ends the
// transition when it could not (result 3).
TEST_F(PlayStepsMovie, PickPlaysTheEntrysMovieWhenThePlayerOpensIt) {
  const u32 slots[2] = {PAD_SLOT_OBJECTS[0], PAD_SLOT_OBJECTS[1]};
  for (u32 s : slots) vobject(s, new_vtable(), {PAD_CLEAR, PAD_IS_ACTIVE, PAD_MOTOR_SET});
  pad_slots_ready(true, true);
  // the movie opened: the movie branch
  level("intro", "", "");
  put_u32(P + PP_TRANSITION, 0);
  put_u32(P + PP_STATE, PLAY_NEXT_ENTRY);
  put_f32(G_MOVIE_TIMER, 7.0f);
  put_f32(guest::MOVIE_FADE_LEVEL, 0.0f);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u8(sound_test::M + guest::SM_STREAMS_BLOCKED), 1u);  // no stream to fade
  EXPECT_EQ(get_u32(P + PP_STATE), 9u);
  EXPECT_TRUE(movie_is_open());
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 3u);
  EXPECT_EQ(get_u8(G_MOVIE_OPEN), 1);
  EXPECT_EQ(get_f32(G_MOVIE_TIMER), 0.0f);
  EXPECT_EQ(get_f32(G_ENTRY_END_TIME), 2.5f);
  EXPECT_EQ(get_f32(guest::MOVIE_FADE_LEVEL), 1.0f);  // the word 0x3f800000, at once
  for (u32 s : slots) EXPECT_EQ(count(slot_fn(s, PAD_CLEAR)), 1u);
  // a movie the player cannot open (no such file): the end of the transition
  guest::movie_close(ctx);
  log.clear();
  put_u8(G_MOVIE_OPEN, 0);
  level("MISSING", "", "");
  put_u32(P + PP_TRANSITION, 0);
  put_u32(P + PP_STATE, PLAY_NEXT_ENTRY);
  EXPECT_EQ(transition(), 0u);
  EXPECT_FALSE(movie_is_open());
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
  EXPECT_EQ(get_u32(P + PP_STATE), 9u);
  EXPECT_EQ(get_u8(G_MOVIE_OPEN), 0);
  for (u32 s : slots) EXPECT_EQ(count(slot_fn(s, PAD_CLEAR)), 0u);  // no pad cleared
}

TEST_F(PlayStepsMovie, MoviePlayStopsAtTheEntryEndTime) {
  open_movie();
  put_u32(P + PP_TRANSITION, 3);
  put_f32(G_MOVIE_TIMER, 1.0f);
  put_f32(G_ENTRY_END_TIME, 4.0f);  // beyond the half second left
  put_f32(guest::MOVIE_FADE_LEVEL, 1.0f);
  EXPECT_EQ(transition(0.5f), 1u);
  EXPECT_EQ(get_f32(G_MOVIE_TIMER), 1.5f);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 5u);
  // the volume fades to 0 over the end time, the pictures suppressed
  EXPECT_EQ(get_f32(guest::MOVIE_FADE_TARGET), 0.0f);
  EXPECT_EQ(get_f32(guest::MOVIE_FADE_RATE), -0.25f);
  EXPECT_EQ(get_u8(guest::MOVIE_PLAYER + guest::MP_SUPPRESS), 1u);
  // with more of the movie left than the end time it runs on
  put_u8(guest::MOVIE_PLAYER + guest::MP_SUPPRESS, 0);
  put_u32(P + PP_TRANSITION, 3);
  put_f32(G_ENTRY_END_TIME, 0.25f);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 3u);
}

TEST_F(PlayStepsMovie, FinishedMovieFadesOutWhenTheWorldIsReady) {
  struct Case {
    f32 timer;
    bool world;
    u32 state;
    u32 want_kind;
    bool shown;
  };
  const Case cases[] = {
      {1.0f, true, 9, 3, true},    // too short: message 1 asks to wait
      {5.0f, false, 8, 3, true},   // the world still loads
      {5.0f, false, 9, 4, false},  // state 9 fades out anyway
      {5.0f, true, 8, 4, false},
  };
  for (const Case& k : cases) {
    log.clear();
    guest::movie_close(ctx);  // no movie: the movie player reports it finished
    put_u32(P + PP_TRANSITION, 3);
    put_u32(P + PP_STATE, k.state);
    put_f32(G_MOVIE_TIMER, k.timer);
    put_f32(G_ENTRY_END_TIME, 0.0f);
    put_f32(G_MSG_1, 3.0f);
    put_f32(guest::MOVIE_FADE_LEVEL, 1.0f), put_f32(guest::MOVIE_FADE_TARGET, 1.0f);
    world(k.world);
    EXPECT_EQ(transition(), 0u);
    EXPECT_EQ(get_u32(P + PP_TRANSITION), k.want_kind) << k.timer << k.state;
    EXPECT_EQ(get_f32(G_MSG_1), k.shown ? 0.0f : 3.0f) << k.timer << k.state;
    if (k.want_kind == 4) {
      EXPECT_EQ(get_u32(P + PP_FADE_STATE), 3u);
      EXPECT_EQ(get_f32(P + PP_FADE_RATE), 1.0f);
      EXPECT_EQ(get_f32(guest::MOVIE_FADE_RATE), -1.0f);  // the volume out over a second
    }
  }
  // a running movie that no pad skips goes on
  open_movie();
  put_u32(P + PP_TRANSITION, 3);
  put_f32(G_ENTRY_END_TIME, 0.0f);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 3u);
  EXPECT_TRUE(movie_is_open());
}

TEST_F(PlayStepsMovie, FadeInWaitAndCloseBodies) {
  // fade in: waits for the movie or the fade
  open_movie();
  put_u32(P + PP_TRANSITION, 4);
  put_u32(P + PP_FADE_STATE, 3);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 4u);
  put_u32(P + PP_FADE_STATE, 0);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
  EXPECT_EQ(get_u32(P + PP_FADE_STATE), 1u);
  EXPECT_EQ(get_f32(P + PP_FADE_RATE), 1.0f);
  // wait: until the movie has finished
  put_u32(P + PP_TRANSITION, 5);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 5u);
  guest::movie_close(ctx);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
  // close: reports 1 each time, closes an open movie once, lets the streams run
  open_movie();
  put_u8(G_MOVIE_OPEN, 1);
  put_u8(sound_test::M + guest::SM_STREAMS_BLOCKED, 1);
  put_u32(P + PP_TRANSITION, 2);
  EXPECT_EQ(transition(), 1u);
  EXPECT_FALSE(movie_is_open());
  EXPECT_EQ(transition(), 1u);
  EXPECT_EQ(get_u8(G_MOVIE_OPEN), 0);
  EXPECT_EQ(get_u8(sound_test::M + guest::SM_STREAMS_BLOCKED), 0u);
  // kinds from 7 read no table
  put_u32(P + PP_TRANSITION, 7);
  put_u32(TRANSITION_TABLE + 28, TR_CLOSE);
  EXPECT_EQ(transition(), 0u);
}

TEST_F(PlaySteps, EndStepByFadeAndLevelResult) {
  struct Case {
    u32 fade_state, result;
    u32 want, fade_after, reason;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 9},  // faded out: leave
      {3, 1, 0, 3, 9},  // the fade-out runs (falling)
      {4, 1, 0, 4, 9},  // or has fallen
      {1, 1, 1, 0, 4},
      {1, 2, 0, 3, 2},
      {1, 0, 0, 3, 9},
  };
  for (const Case& k : cases) {
    put_u32(P + PP_FADE_STATE, k.fade_state);
    put_u32(P + PP_EXIT_REASON, 9);
    put_f32(P + PP_FADE_LEVEL, 0.5f);
    put_u32(GAME_LEVEL + GL_RESULT, k.result);
    EXPECT_EQ(call<u32>(END_STEP, P, 0.1f), k.want);
    EXPECT_EQ(get_u32(P + PP_FADE_STATE), k.fade_after);
    EXPECT_EQ(get_u32(P + PP_EXIT_REASON), k.reason);
    EXPECT_EQ(get_f32(P + PP_FADE_LEVEL), k.reason == 4 ? 0.0f : 0.5f);
  }
}

// The two HUD widgets shown are drawn (through their class's frame operation, game data: a
// recording stand-in), the second first; the game state's flag 4 hides them.
TEST_F(PlaySteps, HudDrawUnlessTheStateHidesIt) {
  plant_fonts();
  for (u32 w : {P + PP_HUD, P + PP_HUD_B}) put_f32(w + guest::W_FADE + guest::WF_LEVEL, 1.0f);
  call<void>(HUD_DRAW, P, 0.03f);
  const u32 hud = slot_fn(P + PP_HUD, guest::WIDGET_OP_FRAME);
  const u32 hud_b = slot_fn(P + PP_HUD_B, guest::WIDGET_OP_FRAME);
  EXPECT_EQ(order({hud, hud_b}), (std::vector<u32>{hud_b, hud}));
  EXPECT_EQ(last(hud).a[0], P + PP_HUD);
  log.clear();
  put_u32(guest::GST_FLAGS, 4);
  call<void>(HUD_DRAW, P, 0.03f);
  EXPECT_EQ(count(hud) + count(hud_b), 0u);
}

}  // namespace play_steps_cases
}  // namespace startup_test
