// The front-end mode and the start mode: each entry's own work, the idle clock and the attract
// fade, the final choice turned into the next mode, the movie sequence's sub-states, and the
// start mode's choice of the first mode.
#include <limits>

#include "guest/game_state/game_state.h"
#include "guest/sound/sound.h"
#include "runtime/host/diag.h"
#include "tests/guest/front_end/game_modes_fixture.h"
#include "tests/guest/startup/keyed_directory.h"

namespace game_modes_test {
namespace frontend_mode_test {

constexpr u32 INIT = 0x2a3d20, ENTER = 0x2a3d60, EXIT = 0x2a3de0, UPDATE = 0x2a3e90,
              FRAME = 0x2a3f60, BEGIN = 0x2a40b0, STEP = 0x2a4100, MOVIE = 0x2a4250,
              DRAW = 0x2a4500, START_INIT = 0x2abe40, START_ENTER = 0x2abf50;
constexpr u32 ASSIGN_TABLE = 0x5bd000, ASSIGN_START_OP = 0x5bd100, ASSIGN_PLAY_OP = 0x5bd110;

class FrontEnd : public GameModes {
 protected:
  void SetUp() override {
    GameModes::SetUp();
    put_f32(FE_FADE_SECONDS, 0.5f);
    put_f32(FE_FRAME_STEP, 0.1f);
    // The controller-assignment object with stand-ins in slots +8 and +24.
    put_u32(STM_ASSIGN, ASSIGN_TABLE);
    put_u32(ASSIGN_TABLE + STM_ASSIGN_START, ASSIGN_START_OP);
    put_u32(ASSIGN_TABLE + STM_ASSIGN_SET_PLAY, ASSIGN_PLAY_OP);
    on_call(ASSIGN_START_OP, [this](GuestContext& c) { assign_calls.push_back(reg_u32(c, R_A0)); });
    on_call(ASSIGN_PLAY_OP, [this](GuestContext& c) { assign_play.push_back(s32(reg_u32(c, R_A1))); });
  }
  void menus(s32 state, s32 fade, f32 idle) {
    put_u32(FRONT + FEM_STATE, u32(state));
    put_u32(FRONT + FEM_FADE_STATE, u32(fade));
    put_f32(FRONT + FEM_IDLE, idle);
  }
  u32 step(f32 dt) { return call<u32>(STEP, FRONT, dt); }
  s32 state() { return word(FRONT + FEM_STATE); }
  s32 fade() { return word(FRONT + FEM_FADE_STATE); }
  std::vector<u32> assign_calls;
  std::vector<s32> assign_play;
};

TEST_F(FrontEnd, EveryEntryDoesItsOwnWork) {
  // init: the no-attract flag from the engine variable.
  variable(FE_NO_ATTRACT_VAR, "noattract", 0);
  put_u32(FRONT + FEM_PREVIOUS, 9);
  call<void>(INIT, FRONT);
  EXPECT_EQ(word(FRONT + FEM_PREVIOUS), 0);
  EXPECT_EQ(get_u8(FRONT + FEM_NO_ATTRACT), 1);

  // begin: a zero duration becomes 0.5 seconds, the fade rises at 2 per second.
  put_f32(FE_FADE_SECONDS, 0.0f);
  menus(3, 0, 7.0f);
  call<void>(BEGIN, FRONT);
  EXPECT_EQ(get_f32(FE_FADE_SECONDS), 0.5f);
  EXPECT_EQ(get_f32(FRONT + FEM_FADE_RATE), 2.0f);
  EXPECT_EQ(fade(), GMODE_FADE_IN);
  EXPECT_EQ(state(), FEM_MENUS);
  EXPECT_EQ(word(FRONT + FEM_OUTCOME), FEM_OUTCOME_AGAIN);
  EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 0.0f);

  // enter: the copies, the menus loaded and the current screen entered, the menu layer as tag
  // handler, the button sequences cleared with a fresh progress pool.
  put_u8(DISP_PROGRESSIVE, 1);
  put_u32(0x3aa31c, 2);
  put_u32(FRONT + GMODE_NEXT, 4);
  put_u32(BSEQ_RECORD_A + BSEQ_HEAD, 0x123450);
  put_u32(BPROG_POOL_COUNT, 3);
  menu_calls.clear();
  call<void>(ENTER, FRONT, 3);
  EXPECT_EQ(word(FRONT + FEM_PREVIOUS), 3);
  EXPECT_EQ(word(FRONT + GMODE_NEXT), 0);
  EXPECT_EQ(get_u8(FE_PROGRESSIVE_COPY), 1);
  EXPECT_EQ(word(FE_SCREEN_MODE_COPY), 2);
  EXPECT_EQ(get_u32(FE_TAG_HANDLER), SINGLETON);
  EXPECT_EQ(menu_calls, (std::vector<u32>{MOBJ_OP_ENTER}));
  EXPECT_EQ(get_u32(BSEQ_RECORD_A + BSEQ_HEAD), 0u);
  EXPECT_EQ(get_u32(BPROG_POOL_COUNT), 0u);
  EXPECT_NE(get_u32(BPROG_POOL_BASE), 0u);

  // draw: the menus' set-up and the screen's draw with the frame time.
  menu_calls.clear();
  call<void>(DRAW, FRONT, 0.25f);
  EXPECT_EQ(menu_calls, (std::vector<u32>{MOBJ_OP_DRAW}));
  EXPECT_EQ(menu_times, (std::vector<f32>{0.25f}));

  // step while leaving: complete once the fade has settled out.
  menus(FEM_LEAVING, GMODE_FADE_OUT, 0.0f);
  EXPECT_EQ(step(0.1f), 0u);
  put_u32(FRONT + FEM_FADE_STATE, 0);
  EXPECT_EQ(step(0.1f), 1u);

  // movie return: the menus fade in again, the request is cleared, music request 9.
  put_u32(FRONT + FEM_MOVIE_STATE, u32(FEM_MOVIE_RETURN));
  put_u8(FE_MOVIE_REQUEST, 1);
  put_u8(0x5c3463, 1);
  put_f32(FE_FADE_SECONDS, 0.25f);
  menus(FEM_MOVIE, 0, 0.0f);
  call<void>(MOVIE, FRONT, 0.1f);
  EXPECT_EQ(state(), FEM_MENUS);
  EXPECT_EQ(fade(), GMODE_FADE_IN);
  EXPECT_EQ(get_f32(FRONT + FEM_FADE_RATE), 4.0f);
  EXPECT_EQ(get_u8(FE_MOVIE_REQUEST), 0);
  EXPECT_EQ(get_u8(0x5c3463), 0);  // sound streams unblocked
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 9u);

  // update in a state without frame work: only the watched values.
  put_u32(FRONT + FEM_STATE, 7);
  put_u8(DISP_PROGRESSIVE, 0);
  menu_calls.clear();
  EXPECT_EQ(call<u32>(UPDATE, FRONT), 0u);
  EXPECT_EQ(display_changed, 1u);
  EXPECT_EQ(get_u8(FE_PROGRESSIVE_COPY), 0);
  EXPECT_TRUE(menu_calls.empty());
  put_u32(0x3aa31c, 0);
  EXPECT_EQ(call<u32>(UPDATE, FRONT), 0u);
  EXPECT_EQ(display_changed, 1u);
  EXPECT_EQ(menu_calls, (std::vector<u32>{MOBJ_OP_REFRESH}));

  // frame in the menus state: the fade steps, the menus run and draw.
  menus(FEM_MENUS, GMODE_FADE_IN, 0.0f);
  put_f32(FRONT + FEM_FADE_LEVEL, 0.0f);
  put_f32(FRONT + FEM_FADE_RATE, 2.0f);
  put_f32(FRONT + FEM_FADE_LEVEL + 4, 1.0f);
  menu_calls.clear();
  EXPECT_EQ(call<u32>(FRAME, FRONT), 0u);
  // The frame time is the frame timer's step of this frame.
  EXPECT_EQ(get_f32(FRONT + FEM_FADE_LEVEL), std::min(1.0f, 2.0f * get_f32(FE_FRAME_STEP)));
  // (the no-attract flag set by init: no idle query)
  EXPECT_EQ(menu_calls, (std::vector<u32>{MOBJ_OP_UPDATE, MOBJ_OP_DRAW}));

  // exit after the choice to quit: no next mode, no draw task, the menus marked unloaded.
  put_u32(FRONT + FEM_OUTCOME, u32(FEM_OUTCOME_QUIT));
  put_u32(FRONT + GMODE_NEXT, 4);
  menu_calls.clear();
  call<void>(EXIT, FRONT);
  EXPECT_EQ(word(FRONT + GMODE_NEXT), GMODE_NONE);
  EXPECT_EQ(get_u8(TASK_RUNNING_BYTE), 0);
  EXPECT_TRUE(menu_calls.empty());
  EXPECT_EQ(get_u8(MENU_SYSTEM + MSYS_LOADED), 0);  // the menus marked unloaded

  // start mode init: the two object words, the assignment's start, every screen reset and the
  // default mode.
  menu_calls.clear();
  put_u32(MENU_SYSTEM + MSYS_MODE, 9);
  call<void>(START_INIT, START);
  EXPECT_EQ(get_u32(STM_OBJECT_WORD), STM_OBJECT);
  EXPECT_EQ(get_u32(STM_ASSIGN_WORD), STM_ASSIGN);
  EXPECT_EQ(assign_calls, (std::vector<u32>{STM_ASSIGN}));
  EXPECT_EQ(menu_calls, std::vector<u32>(11, MOBJ_OP_RESET));
  EXPECT_EQ(menu_mode(), MENU_DEFAULT_MODE);
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 0u);

  // start mode enter: with nothing set, the front end first, in menu mode 4.
  call<void>(START_ENTER, START, 0);
  EXPECT_EQ(word(START + GMODE_NEXT), GMODE_FRONT_END);
  EXPECT_EQ(menu_mode(), FEMENU_MODE_TITLE);
  EXPECT_EQ(assign_play, (std::vector<s32>{0}));
}

TEST_F(FrontEnd, IdleClockStartsTheAttractFadeAtTheLimit) {
  // 29.4 idle seconds, then input: the clock restarts and no fade starts.
  menu_idle = 1;
  menus(FEM_MENUS, GMODE_SHOWN, 29.3f);
  EXPECT_EQ(step(0.1f), 0u);
  EXPECT_FLOAT_EQ(get_f32(FRONT + FEM_IDLE), 29.4f);
  EXPECT_EQ(state(), FEM_MENUS);
  menu_idle = 0;
  EXPECT_EQ(step(0.1f), 0u);
  EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 0.0f);
  EXPECT_EQ(fade(), GMODE_FADE_IN);
  EXPECT_EQ(state(), FEM_MENUS);
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 0xffffu);

  // At 29.5 seconds the fade-out starts; input after that does not stop it.
  menu_idle = 1;
  menus(FEM_MENUS, GMODE_SHOWN, 29.4f);
  step(0.1f);
  EXPECT_EQ(state(), FEM_FADING_FOR_MOVIE);
  EXPECT_EQ(fade(), GMODE_FADE_OUT);
  EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 0.0f);
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 8u);
  menu_idle = 0;
  step(0.1f);
  EXPECT_EQ(state(), FEM_FADING_FOR_MOVIE);
  EXPECT_EQ(fade(), GMODE_FADE_OUT);

  // With the no-attract flag the clock never runs; only a request starts the movie state.
  put_u8(FRONT + FEM_NO_ATTRACT, 1);
  menu_idle = 1;
  menus(FEM_MENUS, GMODE_SHOWN, 100.0f);
  step(0.1f);
  EXPECT_EQ(state(), FEM_MENUS);
  EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 0.0f);
  put_u8(FE_MOVIE_REQUEST, 1);
  step(0.1f);
  EXPECT_EQ(state(), FEM_FADING_FOR_MOVIE);

  // The frame that finds the fade settled out starts the movie state.
  put_u32(FRONT + FEM_FADE_STATE, 0);
  put_u32(FRONT + FEM_MOVIE_STATE, 5);
  menu_calls.clear();
  call<u32>(FRAME, FRONT);
  EXPECT_EQ(state(), FEM_MOVIE);
  EXPECT_EQ(word(FRONT + FEM_MOVIE_STATE), FEM_MOVIE_PREPARE);
  EXPECT_EQ(menu_count(MOBJ_OP_DRAW), 0u);
}

TEST_F(FrontEnd, FrameInTheMovieStateStepsTheMovie) {
  // The movie state's frame runs the sequence instead of the menus (here its last sub-state,
  // which hands back to the menus).
  menus(FEM_MOVIE, 0, 3.0f);
  put_u32(FRONT + FEM_MOVIE_STATE, u32(FEM_MOVIE_RETURN));
  put_u8(FE_MOVIE_REQUEST, 1);
  EXPECT_EQ(call<u32>(UPDATE, FRONT), 0u);
  EXPECT_EQ(state(), FEM_MENUS);
  EXPECT_EQ(get_u8(FE_MOVIE_REQUEST), 0);
  EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 3.0f);  // left as it was
  EXPECT_EQ(menu_count(MOBJ_OP_UPDATE) + menu_count(MOBJ_OP_DRAW), 0u);
  // The leaving state completes in the frame whose fade step settles at 0 (4 -> 5 -> 0).
  menus(FEM_LEAVING, 4, 0.0f);
  EXPECT_EQ(call<u32>(UPDATE, FRONT), 0u);
  EXPECT_EQ(fade(), 5);
  EXPECT_EQ(call<u32>(UPDATE, FRONT), 1u);
}

TEST_F(FrontEnd, FinalChoiceGivesTheNextMode) {
  struct Case {
    s32 choice, outcome, next;
  };
  // The menu manager ends the menus on modes 0 to 2 only.
  const Case cases[] = {{0, FEM_OUTCOME_QUIT, GMODE_NONE},
                        {1, FEM_OUTCOME_AGAIN, GMODE_FRONT_END},
                        {2, FEM_OUTCOME_PLAY, GMODE_PLAY}};
  // The draw task counts as running, so its start only records the mode.
  put_u8(TASK_RUNNING_BYTE, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.choice);
    menu_done = 1;
    menu_choice = k.choice;
    menus(FEM_MENUS, GMODE_SHOWN, 5.0f);
    EXPECT_EQ(step(0.1f), 0u);
    EXPECT_EQ(state(), FEM_LEAVING);
    EXPECT_EQ(fade(), GMODE_FADE_OUT);
    EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 0.0f);
    EXPECT_EQ(word(FRONT + FEM_OUTCOME), k.outcome);
    EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 10u);
    put_u32(FRONT + GMODE_NEXT, 99);
    call<void>(EXIT, FRONT);
    EXPECT_EQ(word(FRONT + GMODE_NEXT), k.next);
  }
  // A menu that is done but asks for another screen's mode keeps the menus running: the
  // manager enters that screen.
  menu_choice = 5;
  menu_calls.clear();
  menus(FEM_MENUS, GMODE_SHOWN, 5.0f);
  step(0.1f);
  EXPECT_EQ(state(), FEM_MENUS);
  EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 0.0f);
  EXPECT_EQ(menu_mode(), 5);
  EXPECT_EQ(menu_calls, (std::vector<u32>{MOBJ_OP_UPDATE, MOBJ_OP_LEAVE, MOBJ_OP_ENTER}));
  // An outcome outside 0..2 leaves the next mode id as it is.
  put_u32(FRONT + FEM_OUTCOME, 5);
  put_u32(FRONT + GMODE_NEXT, 0);
  call<void>(EXIT, FRONT);
  EXPECT_EQ(word(FRONT + GMODE_NEXT), 0);
}

// The movie's event record is the keyed entry's object of its class, which the player writes: a
// value that is no object the directory made is none (one line), and none of its words is
// written.
TEST_F(FrontEnd, TheMovieTakesItsEventRecordOnlyOfTheDirectorysObject) {
  constexpr u32 IMAGE = 0x6e0000, RECORD = 0x6e1000;
  constexpr s32 KEY = 4;
  keyed_test::plant_keyed_directory(FE_MOVIE_SLOT, IMAGE,
                                    {{s32(FE_MOVIE_KEY1), KEY, {{s32(FE_MOVIE_RESOURCE), RECORD}}}});
  put_u32(FE_MOVIE_KEY, u32(KEY));
  put_f32(FE_MOVIE_FADE_SECONDS, 0.0f);
  menus(FEM_MOVIE, 0, 0.0f);
  for (const bool made : {true, false}) {
    SCOPED_TRACE(made ? "the directory's object" : "no object the directory made");
    if (!made) guest::res_object_forget(RECORD);
    put_words(RECORD + 32, {0, 0});
    put_u32(MOVIE_EVENT_RECORD, 0);
    put_u8(FE_MOVIE_REQUEST, 1);
    put_u32(FRONT + FEM_MOVIE_STATE, u32(FEM_MOVIE_PREPARE));
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(MOVIE, FRONT, 0.1f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(MOVIE_EVENT_RECORD), made ? RECORD : 0u);
    EXPECT_EQ(get_u32(RECORD + 32), made ? 1u : 0u);
    EXPECT_EQ(err.find("[movie] event record refused: 006e1000 is no resource object the "
                       "directory made\n") != std::string::npos,
              !made)
        << err;
  }
}

TEST_F(FrontEnd, MovieSequenceWithoutAPlayableMovie) {
  // Movies switched off: no picture, straight back to the menus with two-vblank mode off.
  variable(MOVIE_OFF_VAR, "nomovies", 1);
  put_f32(FE_MOVIE_FADE_SECONDS, 0.0f);
  put_f32(0x3aa324, 0.75f);  // the volume setting
  put_u32(FRONT + FEM_MOVIE_STATE, u32(FEM_MOVIE_PREPARE));
  menus(FEM_MOVIE, 0, 0.0f);
  call<void>(MOVIE, FRONT, 0.1f);
  EXPECT_EQ(get_u8(0x5c3463), 1);  // sound streams blocked
  EXPECT_EQ(fade(), GMODE_SHOWN);
  EXPECT_EQ(get_f32(FRONT + FEM_FADE_LEVEL), 1.0f);
  EXPECT_EQ(get_f32(MOVIE_FADE_TARGET), 0.75f);
  EXPECT_EQ(word(FRONT + FEM_MOVIE_STATE), FEM_MOVIE_RETURN);

  // With a fade duration the picture fades in at 1 / d.
  put_f32(FE_MOVIE_FADE_SECONDS, 2.0f);
  put_u32(FRONT + FEM_MOVIE_STATE, u32(FEM_MOVIE_PREPARE));
  call<void>(MOVIE, FRONT, 0.1f);
  EXPECT_EQ(fade(), GMODE_FADE_IN);
  EXPECT_EQ(get_f32(FRONT + FEM_FADE_RATE), 0.5f);
  EXPECT_EQ(get_f32(MOVIE_FADE_RATE), 0.375f);  // from silence to 0.75 over 2 seconds

  // Playing with no movie open: the one-second fade-out, then the close on the settled fade.
  put_u32(FRONT + FEM_MOVIE_STATE, u32(FEM_MOVIE_PLAYING));
  call<void>(MOVIE, FRONT, 0.1f);
  EXPECT_EQ(word(FRONT + FEM_MOVIE_STATE), FEM_MOVIE_FADING);
  EXPECT_EQ(fade(), GMODE_FADE_OUT);
  EXPECT_EQ(get_f32(FRONT + FEM_FADE_RATE), 1.0f);
  call<void>(MOVIE, FRONT, 0.1f);
  EXPECT_EQ(word(FRONT + FEM_MOVIE_STATE), FEM_MOVIE_FADING);
  put_u32(FRONT + FEM_FADE_STATE, 0);
  call<void>(MOVIE, FRONT, 0.1f);
  EXPECT_EQ(word(FRONT + FEM_MOVIE_STATE), FEM_MOVIE_RETURN);
  // Sub-states outside 0..3 do nothing.
  put_u32(FRONT + FEM_MOVIE_STATE, 4);
  call<void>(MOVIE, FRONT, 0.1f);
  EXPECT_EQ(word(FRONT + FEM_MOVIE_STATE), 4);
}

// A frame time or a duration of no time (negative or NaN, as 0) moves no fade and no idle clock:
// the front end's fade-in takes its default duration, the movie's fades are none, and a NaN
// idle clock never started the attract movie at once.
TEST_F(FrontEnd, TimesOfNoTimeMoveNothing) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  menu_idle = 1;
  for (f32 dt : {-0.25f, nan}) {
    SCOPED_TRACE(dt);
    menus(FEM_MENUS, GMODE_SHOWN, 10.0f);
    EXPECT_EQ(step(dt), 0u);
    EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 10.0f);
    EXPECT_EQ(state(), FEM_MENUS);
    // The frame's own time, from the frame timer.
    put_f32(FE_FRAME_STEP, dt);
    menus(FEM_MENUS, GMODE_FADE_IN, 10.0f);
    put_f32(FRONT + FEM_FADE_LEVEL, 0.5f);
    put_f32(FRONT + FEM_FADE_RATE, 2.0f);
    call<u32>(FRAME, FRONT);
    EXPECT_EQ(get_f32(FRONT + FEM_FADE_LEVEL), 0.5f);
    EXPECT_EQ(fade(), GMODE_FADE_IN);
    EXPECT_EQ(get_f32(FRONT + FEM_IDLE), 10.0f);
  }
  for (f32 seconds : {-1.0f, nan}) {
    SCOPED_TRACE(seconds);
    put_f32(FE_FADE_SECONDS, seconds);
    call<void>(BEGIN, FRONT);
    EXPECT_EQ(get_f32(FE_FADE_SECONDS), 0.5f);
    EXPECT_EQ(get_f32(FRONT + FEM_FADE_RATE), 2.0f);
    // The movie's fade duration: none, the picture shown at once.
    variable(MOVIE_OFF_VAR, "nomovies", 1);
    put_f32(FE_MOVIE_FADE_SECONDS, seconds);
    put_u32(FRONT + FEM_MOVIE_STATE, u32(FEM_MOVIE_PREPARE));
    menus(FEM_MOVIE, 0, 0.0f);
    call<void>(MOVIE, FRONT, 0.1f);
    EXPECT_EQ(fade(), GMODE_SHOWN);
    EXPECT_EQ(get_f32(FRONT + FEM_FADE_LEVEL), 1.0f);
  }
}

// The application object's word and the controller assignment's are 0 until the static
// initialisers and the start mode store them: nothing is called through them.
TEST_F(FrontEnd, NothingIsCalledThroughObjectsNotYetNamed) {
  put_u32(FE_APP_POINTER, 0);
  put_u32(FRONT + FEM_STATE, 7);
  put_u8(FE_PROGRESSIVE_COPY, 0);
  put_u8(DISP_PROGRESSIVE, 1);
  EXPECT_EQ(call<u32>(UPDATE, FRONT), 0u);
  EXPECT_EQ(get_u8(FE_PROGRESSIVE_COPY), 1);
  EXPECT_EQ(display_changed, 0u);
  put_u32(STM_ASSIGN_WORD, 0);
  call<void>(START_ENTER, START, 0);
  EXPECT_EQ(word(START + GMODE_NEXT), GMODE_FRONT_END);
  EXPECT_TRUE(assign_play.empty());
  variable(STM_PLAY_VAR, "play", 0);
  call<void>(START_ENTER, START, 0);
  EXPECT_EQ(word(START + GMODE_NEXT), GMODE_PLAY);
  EXPECT_TRUE(assign_play.empty());
}

TEST_F(FrontEnd, StartModeChoosesTheFirstMode) {
  struct Case {
    const char* what;
    bool play_var;
    s32 boot_a, boot_b;  // -1: the variable does not exist
    u8 media;
    s32 next;
    s32 play_arg;
  };
  const Case cases[] = {
      {"nothing set", false, -1, -1, 0, GMODE_FRONT_END, 0},
      {"first boot variable", false, 1, -1, 0, GMODE_BOOT, 0},
      {"second overrides first", false, 1, 0, 0, GMODE_FRONT_END, 0},
      {"media forces the boot flow", false, 0, 0, 1, GMODE_BOOT, 0},
      {"play variable wins", true, 1, 1, 1, GMODE_PLAY, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(system_test::NAMED_VARS + system_test::NAMED_VARS_COUNT, 0);
    if (k.play_var) variable(STM_PLAY_VAR, "play", 0);
    if (k.boot_a >= 0) variable(STM_BOOT_VAR_A, "boota", u32(k.boot_a));
    if (k.boot_b >= 0) variable(STM_BOOT_VAR_B, "bootb", u32(k.boot_b));
    put_u8(STM_MEDIA_BYTE, k.media);
    put_u32(0x5c3463, 0);
    put_u32(MENU_SYSTEM + MSYS_MODE, u32(-1));
    assign_play.clear();
    put_u32(STM_ASSIGN_WORD, STM_ASSIGN);
    call<void>(START_ENTER, START, 0);
    EXPECT_EQ(word(START + GMODE_NEXT), k.next);
    EXPECT_EQ(assign_play, (std::vector<s32>{k.play_arg}));
    EXPECT_EQ(menu_mode(), k.next == GMODE_FRONT_END ? FEMENU_MODE_TITLE : -1);
  }
}

TEST_F(FrontEnd, StartModeLogsTheTextChecksum) {
  put_string(STM_FMT_BUILD, "build %d %s\n");
  put_string(STM_BUILD_TEXT, "x1");
  put_u32(STM_BUILD_WORD, 42);
  put_string(STM_FMT_LINE, "line\n");
  put_string(STM_FMT_SUM_GOOD, "sum good\n");
  put_string(STM_FMT_SUM_BAD, "sum bad\n");
  // Characters read as signed bytes: 'A' + 0x80 (-128) + 'B' = 3.
  put_bytes(STM_SUM_TEXT, {'A', 0x80, 'B', 0});
  for (s32 expected : {3, 4}) {
    SCOPED_TRACE(expected);
    for (u32 i = 0; i < 64 + LOG_LINES * LOG_LINE_BYTES; i += 4) put_u32(LOG_SLOTS - 64 + i, 0);
    put_u32(STM_SUM_EXPECTED, u32(expected));
    call<void>(START_INIT, START);
    std::string all;
    for (u32 i = 0; i < LOG_LINES; ++i) all += log_line(i) + "|";
    EXPECT_NE(all.find("build 42 x1"), std::string::npos);
    EXPECT_NE(all.find(expected == 3 ? "sum good" : "sum bad"), std::string::npos);
    EXPECT_EQ(all.find(expected == 3 ? "sum bad" : "sum good"), std::string::npos);
  }
}

}  // namespace frontend_mode_test
}  // namespace game_modes_test
