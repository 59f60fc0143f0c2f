#include <limits>

#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace play_steps_cases {

constexpr u32 LEVEL = 0x610000, PROFILE = 0x3aa354;
constexpr u32 OUT_TEXT = 0x620000, OUT_WORD = 0x620004, OUT_FLOAT = 0x620008;

class PlaySteps : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_tables();
    plant_play_members();
    plant_level_world();
    stub(STATE_GET_PROFILE, PROFILE);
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

TEST_F(PlaySteps, MessageDrawFadesOutAtTheEnd) {
  stub(TEXT_MEASURE, 120);
  stub(TEXT_FONT_LINE_HEIGHT, 18);
  put_u32(G_MSG_1 + MSG_TEXT, 0x3e0000);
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
    log.clear();
    put_u32(0x3eecf4, 0), put_u32(0x3eecf8, 0), put_u32(0x3eecec, 0);
    put_f32(G_MSG_1, k.age);
    EXPECT_EQ(call<u32>(MSG_DRAW, G_MSG_1, k.x, k.y), k.drawn) << k.age;
    EXPECT_EQ(get_u32(0x3eecf4), k.box_x) << k.age;
    EXPECT_EQ(get_u32(0x3eecf8), k.box_y) << k.age;
    if (!k.drawn) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    EXPECT_EQ(get_u32(0x3eecfc), 120u);
    EXPECT_EQ(get_u32(0x3eed00), 18u);
    EXPECT_EQ(get_u32(0x3eecec), 0x00ffffffu | u32(k.alpha) << 24) << k.age;
    EXPECT_EQ(last(TEXT_MEASURE).a[0], 1u);
    EXPECT_EQ(last(TEXT_MEASURE).a[1], 0x3e0000u);
    EXPECT_EQ(last(TEXT_LAYOUT).a[0], 0x3e0000u);
    EXPECT_EQ(order({TEXT_FONT_IS_LOADED, TEXT_SELECT_FONT, TEXT_RESET_LAYOUT, TEXT_LAYOUT,
                     TEXT_DRAW, TEXT_BIND_FONT}),
              (std::vector<u32>{TEXT_FONT_IS_LOADED, TEXT_SELECT_FONT, TEXT_RESET_LAYOUT,
                                TEXT_LAYOUT, TEXT_DRAW, TEXT_BIND_FONT}));
    EXPECT_EQ(last(TEXT_BIND_FONT).a[0], 1u);
  }
}

TEST_F(PlaySteps, SkipAskedDuringALongSceneSkipsIt) {
  struct Case {
    u32 world, long_scene, stream;
    bool skipped;
  };
  const Case cases[] = {
      {1, 1, 0, true},
      {0, 1, 0, false},  // the world still loads: message 1 is shown instead
      {1, 0, 0, false},
      {1, 1, 1, false},
  };
  // Two active players, both on pad 0, whose slot is ready.
  const u32 slot = PAD_SLOT_OBJECTS[0];
  vobject(slot, new_vtable(), {PAD_PRESSED, PAD_IS_ACTIVE, PAD_JOIN_ASK, PAD_MOTOR_SET});
  stub(SEQ_ANY_SCENE_FLAG08, 1);
  stub_f(SEQ_MIN_FADE_LEVEL, 0.25f);
  registry(0, 0, 2, 2);
  put_u32(guest::REGISTRY_SLOTS + guest::RSLOTREC_BYTES + guest::RSLOTREC_PAD, 0);
  pad_slots_ready(true, false);
  stub_f(slot_fn(slot, PAD_PRESSED), 1.0f);
  for (const Case& k : cases) {
    log.clear();
    put_f32(G_MSG_1, 3.0f);
    stub(WORLD_WAIT_DONE, k.world);
    stub(SEQ_LONG_SCENE_RUNNING, k.long_scene);
    stub(SOUND_STREAM_BUSY, k.stream);
    call<void>(PLAY_STEP, P, 0.02f, 0.04f);
    EXPECT_EQ(count(SEQ_SKIP_SCENES), k.skipped ? 1u : 0u);
    EXPECT_EQ(get_f32(G_MSG_1), k.skipped ? 3.0f : 0.0f);  // hold leaves 3.0
    EXPECT_EQ(get_f32(G_SCENE_FADE), 0.25f);
    EXPECT_EQ(count(slot_fn(slot, PAD_PRESSED)), 1u);  // the first press stops the search
    EXPECT_EQ(last(slot_fn(slot, PAD_PRESSED)).a[1], 256u);
  }
  // no pad pressed: nothing
  log.clear();
  put_f32(G_MSG_1, 3.0f);
  stub_f(slot_fn(slot, PAD_PRESSED), 0.0f);
  call<void>(PLAY_STEP, P, 0.02f, 0.04f);
  EXPECT_EQ(count(slot_fn(slot, PAD_PRESSED)), 2u);
  EXPECT_EQ(get_f32(G_MSG_1), 3.0f);
  // without a scene the fade word is full
  stub(SEQ_ANY_SCENE_FLAG08, 0);
  call<void>(PLAY_STEP, P, 0.02f, 0.04f);
  EXPECT_EQ(get_f32(G_SCENE_FADE), 1.0f);
  EXPECT_EQ(last(MOD_UPDATE_168910).f[0], 0.02f);  // the module updates' two steps
  EXPECT_EQ(last(MOD_UPDATE_29E410).f[0], 0.04f);
}

TEST_F(PlaySteps, LevelEndOpensTheMenuOrLeavesAfterTheLastEntry) {
  put_u8(G_LEVEL_END, 1);
  put_u32(P + PP_STATE, PLAY_RUNNING);
  stub(GET_FIELD0, 19);
  call<void>(PLAY_STEP, P, 0.02f, 0.04f);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_LEAVING);
  EXPECT_EQ(get_u32(P + PP_EXIT_REASON), 4u);
  EXPECT_EQ(last(GET_FIELD0).a[0], PROFILE);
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
    stub(GET_FIELD0, 4);
    stub(SEQ_ANY_SCENE_FLAG08, 1);  // keeps the scene fade word
    stub_f(SEQ_MIN_FADE_LEVEL, k.scene_fade);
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
    call<void>(PLAY_STEP, P, 0.02f, 0.04f);
    EXPECT_EQ(get_u32(P + PP_STATE), state);
    EXPECT_EQ(count(GET_FIELD0), 0u);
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
    stub_f(WIDGET_GET_FADE, k.fade);
    call<void>(PAUSE_STEP, P, 0.05f);
    EXPECT_EQ(last(slot_fn(P + PP_WIDGET_B, WIDGET_UPDATE)).f[0], 0.05f);
    EXPECT_EQ(last(WIDGET_GET_FADE).a[0], P + PP_WIDGET_B);
    EXPECT_EQ(get_u32(P + PP_STATE), k.want_state);
    EXPECT_EQ(get_f32(P + PP_FADE_SCALE), k.want_scale);
    // the resume goes through the phase's own slot +28 with (0, 0, 0)
    const auto resumes = calls(PAUSE_SLOT);
    EXPECT_EQ(resumes.size(), k.resumed ? 1u : 0u);
    if (!resumes.empty()) {
      EXPECT_EQ(resumes[0].a[1] | resumes[0].a[2] | resumes[0].a[3], 0u);
    }
    EXPECT_EQ(count(WIDGET_CLOSE), k.closed ? 1u : 0u);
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
    EXPECT_EQ(count(MOVIE_OPEN), 0u);
  }
}

TEST_F(PlaySteps, PickOpensTheMovieOnceTheStreamsAreQuiet) {
  level("MOVIE.PSS", "", "");
  put_u32(P + PP_TRANSITION, 0);
  put_u32(P + PP_STATE, PLAY_NEXT_ENTRY);
  stub(SOUND_CHANNELS_FADE_OUT, 1);
  EXPECT_EQ(transition(), 0u);  // streams still fading: try again next frame
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_NEXT_ENTRY);
  EXPECT_EQ(last(SOUND_SET_STREAM_ENABLE).a[0], 1u);
  EXPECT_EQ(last(SOUND_CHANNELS_FADE_OUT).a[0], 1u);

  // the movie cannot be opened
  stub(SOUND_CHANNELS_FADE_OUT, 0);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
  EXPECT_EQ(get_u32(P + PP_STATE), 9u);
  EXPECT_EQ(last(MOVIE_OPEN).a[0], LEVEL + 36);
  EXPECT_EQ(get_u8(G_MOVIE_OPEN), 0);

  // opened: the movie's fade from the entry word, the timer and the pads cleared
  const u32 slots[2] = {PAD_SLOT_OBJECTS[0], PAD_SLOT_OBJECTS[1]};
  for (u32 s : slots) vobject(s, new_vtable(), {PAD_CLEAR, PAD_IS_ACTIVE, PAD_MOTOR_SET});
  pad_slots_ready(true, true);
  stub(MOVIE_OPEN, 1);
  put_u32(P + PP_TRANSITION, 0);
  put_f32(G_MOVIE_TIMER, 7.0f);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 3u);
  EXPECT_EQ(get_u8(G_MOVIE_OPEN), 1);
  EXPECT_EQ(get_f32(G_MOVIE_TIMER), 0.0f);
  EXPECT_EQ(get_f32(G_ENTRY_END_TIME), 2.5f);
  EXPECT_EQ(last(MOVIE_SET_FADE).f[0], 1.0f);  // the word 0x3f800000
  EXPECT_EQ(last(MOVIE_SET_FADE).f[1], 0.0f);
  for (u32 s : slots) EXPECT_EQ(count(slot_fn(s, PAD_CLEAR)), 1u);
}

TEST_F(PlaySteps, MoviePlayStopsAtTheEntryEndTime) {
  put_u32(P + PP_TRANSITION, 3);
  put_f32(G_MOVIE_TIMER, 1.0f);
  put_f32(G_ENTRY_END_TIME, 4.0f);
  stub_f(MOVIE_GET_TIME, 4.0f);
  EXPECT_EQ(transition(0.5f), 1u);
  EXPECT_EQ(get_f32(G_MOVIE_TIMER), 1.5f);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 5u);
  EXPECT_EQ(last(MOVIE_SET_FADE).f[1], 4.0f);
  EXPECT_EQ(last(MOVIE_SET_FLAG).a[0], 1u);
  // past the end time the movie runs on
  put_u32(P + PP_TRANSITION, 3);
  stub_f(MOVIE_GET_TIME, 4.5f);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 3u);
}

TEST_F(PlaySteps, FinishedMovieFadesOutWhenTheWorldIsReady) {
  struct Case {
    f32 timer;
    u32 world, state;
    u32 want_kind;
    bool shown;
  };
  const Case cases[] = {
      {1.0f, 1, 9, 3, true},   // too short: message 1 asks to wait
      {5.0f, 0, 8, 3, true},   // the world still loads
      {5.0f, 0, 9, 4, false},  // state 9 fades out anyway
      {5.0f, 1, 8, 4, false},
  };
  stub(MOVIE_IS_DONE, 1);
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_TRANSITION, 3);
    put_u32(P + PP_STATE, k.state);
    put_f32(G_MOVIE_TIMER, k.timer);
    put_f32(G_ENTRY_END_TIME, 0.0f);
    put_f32(G_MSG_1, 3.0f);
    stub(WORLD_WAIT_DONE, k.world);
    EXPECT_EQ(transition(), 0u);
    EXPECT_EQ(get_u32(P + PP_TRANSITION), k.want_kind) << k.timer << k.state;
    EXPECT_EQ(get_f32(G_MSG_1), k.shown ? 0.0f : 3.0f) << k.timer << k.state;
    if (k.want_kind == 4) {
      EXPECT_EQ(get_u32(P + PP_FADE_STATE), 3u);
      EXPECT_EQ(get_f32(P + PP_FADE_RATE), 1.0f);
      EXPECT_EQ(last(MOVIE_SET_FADE).f[1], 1.0f);
    }
    EXPECT_EQ(count(DRAW_WORLD_UPDATE), k.world == 0 && k.state == 8 ? 1u : 0u);
  }
  // input ends the wait as well; a running movie only draws the world
  stub(MOVIE_IS_DONE, 0);
  stub(MOVIE_POLL_INPUT, 0);
  put_u32(P + PP_TRANSITION, 3);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 3u);
  EXPECT_EQ(last(MOVIE_POLL_INPUT).a[0], 1u);
}

TEST_F(PlaySteps, FadeInWaitAndCloseBodies) {
  // fade in: waits for the movie or the fade
  put_u32(P + PP_TRANSITION, 4);
  put_u32(P + PP_FADE_STATE, 3);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 4u);
  put_u32(P + PP_FADE_STATE, 0);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
  EXPECT_EQ(get_u32(P + PP_FADE_STATE), 1u);
  EXPECT_EQ(get_f32(P + PP_FADE_RATE), 1.0f);
  // wait
  put_u32(P + PP_TRANSITION, 5);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 5u);
  stub(MOVIE_IS_DONE, 1);
  EXPECT_EQ(transition(), 0u);
  EXPECT_EQ(get_u32(P + PP_TRANSITION), 6u);
  // close: reports 1 each time, closes an open movie once
  put_u8(G_MOVIE_OPEN, 1);
  EXPECT_EQ(transition(), 1u);
  EXPECT_EQ(transition(), 1u);
  EXPECT_EQ(count(MOVIE_CLOSE), 1u);
  EXPECT_EQ(get_u8(G_MOVIE_OPEN), 0);
  EXPECT_EQ(last(SOUND_SET_STREAM_ENABLE).a[0], 0u);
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

TEST_F(PlaySteps, HudDrawUnlessTheStateHidesIt) {
  call<void>(HUD_DRAW, P, 0.03f);
  const auto draws = calls(WIDGET_DRAW);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].a[0], P + PP_HUD_B);
  EXPECT_EQ(draws[1].a[0], P + PP_HUD);
  EXPECT_EQ(draws[1].f[0], 0.03f);
  const Call flags = last(STATE_TEST_FLAGS);
  EXPECT_EQ(flags.a[0], G_GAME_STATE);
  EXPECT_EQ(flags.a[1], 4u);
  log.clear();
  stub(STATE_TEST_FLAGS, 1);
  call<void>(HUD_DRAW, P, 0.03f);
  EXPECT_EQ(count(WIDGET_DRAW), 0u);
}

}  // namespace play_steps_cases
}  // namespace startup_test
