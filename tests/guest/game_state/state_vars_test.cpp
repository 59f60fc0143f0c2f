// The GameState variables: the bounded setters and getters, the flag and bit words, the screen
// mode with its aspect, and the operations that pass a value on to the sound, pads and movies.
#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/sound/sound.h"
#include "tests/guest/game_state/game_state_fixture.h"

namespace game_state_test {
namespace state_vars_test {

// Guest entry addresses for call<>. The tests pass STATE as the first argument and mostly check
// the outcome by reading the guest words directly, so a setter is not judged by its own getter.
constexpr u32 SET_W00 = 0x153090, SET_W04 = 0x1530c0, SET_PAIR = 0x153130, GET_PAIR = 0x153160,
              FIND_PAIR = 0x1531a0, CHANGE_FLAGS = 0x153210, SET_W5C = 0x153340,
              SET_BIT = 0x153630, COUNT_BITS = 0x153670, COUNT_BITS_B = 0x153720,
              COUNT_OVER_15 = 0x1536b0, SET_F64 = 0x153410;

using StateVars = GameStateTest;

TEST_F(StateVars, BoundedWordsKeepTheirValueOutOfRange) {
  struct Case {
    u32 setter, word;
    s32 value;
    s32 stored;
  };
  // The rows run in order on the same words, so a refused value is expected to leave what the row
  // before stored: 3 leaves the 2, and 7 leaves the 1. Negative values are stored as given.
  const Case cases[] = {{SET_W00, GST_W00, 2, 2},   {SET_W00, GST_W00, 3, 2},
                        {SET_W00, GST_W00, -1, -1}, {SET_W04, GST_W04, 1, 1},
                        {SET_W04, GST_W04, 7, 1},   {SET_W04, GST_W04, -5, -5}};
  for (const Case& k : cases) {
    call<void>(k.setter, STATE, k.value);
    EXPECT_EQ(s32(get_u32(k.word)), k.stored) << k.value;
  }
}

TEST_F(StateVars, PairIsIndexedZeroAndOne) {
  call<void>(SET_PAIR, STATE, 0, 11);
  call<void>(SET_PAIR, STATE, 1, 22);
  call<void>(SET_PAIR, STATE, 2, 99);
  call<void>(SET_PAIR, STATE, -1, 99);
  EXPECT_EQ(get_u32(GST_PAIR10), 11u);
  EXPECT_EQ(get_u32(GST_PAIR10 + 4), 22u);
  EXPECT_EQ(get_u32(GST_PAIR10 + 8), 0u);   // nothing past the pair
  // The word an index of -1 would reach if it were not refused.
  EXPECT_EQ(get_u32(GST_PAIR10 - 4), 0u);
  EXPECT_EQ(call<s32>(GET_PAIR, STATE, 1), 22);
  EXPECT_EQ(call<s32>(GET_PAIR, STATE, 2), -1);
  EXPECT_EQ(call<s32>(FIND_PAIR, STATE, 22), 1);
  EXPECT_EQ(call<s32>(FIND_PAIR, STATE, 5), -1);
  call<void>(SET_PAIR, STATE, 1, 11);
  EXPECT_EQ(call<s32>(FIND_PAIR, STATE, 11), 0);  // both equal: the lower index
  // Written directly so that a matching word does exist at index 0; the -1 below therefore comes
  // from refusing the value, not from a failed search.
  put_u32(GST_PAIR10, u32(-3));
  EXPECT_EQ(call<s32>(FIND_PAIR, STATE, -3), -1);  // a negative value is never looked for
}

TEST_F(StateVars, FlagsAndBits) {
  // A last argument of 0 clears the mask's bits and 1 sets them: 0x0f without 4 is 0x0b, and with
  // 0x30 added it is 0x3b.
  put_u32(GST_FLAGS, 0x0f);
  call<void>(CHANGE_FLAGS, STATE, 4, 0);
  EXPECT_EQ(get_u32(GST_FLAGS), 0x0bu);
  call<void>(CHANGE_FLAGS, STATE, 0x30, 1);
  EXPECT_EQ(get_u32(GST_FLAGS), 0x3bu);
  EXPECT_EQ(call<u32>(0x1531f0, STATE, 0x20), 1u);
  EXPECT_EQ(call<u32>(0x1531f0, STATE, 0x04), 0u);

  // The bit number wraps at 32: 35 is 32 + 3, so bit 3 is set, giving 8.
  call<void>(SET_BIT, STATE, 35);
  EXPECT_EQ(get_u32(GST_BITS_A), 8u);
  put_u32(GST_BITS_A, 0xff800000);  // bits 23..31 only
  EXPECT_EQ(call<u32>(COUNT_BITS, STATE), 0u);
  put_u32(GST_BITS_B, 0xff800000 | 0x400001);  // bit 22 and bit 0 count
  EXPECT_EQ(call<u32>(COUNT_BITS_B, STATE), 2u);
}

TEST_F(StateVars, ScreenModeSelectsTheAspect) {
  struct Case {
    s32 request;
    bool wide_var;
    s32 stored, aspect;
  };
  // 4:3 screen: mode 2 only where the engine variable forces it.
  const Case cases[] = {{2, false, 0, 1}, {1, false, 1, 2}, {0, false, 0, 1}, {2, true, 2, 3}};
  for (const Case& k : cases) {
    // The variable stays defined for later rows, so the row that needs it has to come last.
    if (k.wide_var) named_var(GST_WIDE_VAR_NAME, "widescreen", 2);
    // 99 is a marker no row expects, so a matching aspect must have been written by the call.
    put_u32(DISP_ASPECT_MODE, 99);
    call<void>(SET_W5C, STATE, k.request);
    EXPECT_EQ(s32(get_u32(GST_W5C)), k.stored) << k.request;
    EXPECT_EQ(s32(get_u32(DISP_ASPECT_MODE)), k.aspect) << k.request;
  }
  put_u32(DISP_ASPECT_MODE, 99);
  call<void>(SET_W5C, STATE, 7);
  EXPECT_EQ(get_u32(GST_W5C), 7u);
  EXPECT_EQ(get_u32(DISP_ASPECT_MODE), 99u);  // no display call
}

TEST_F(StateVars, VolumeGoesToSoundAndMovies) {
  call<void>(SET_F64, STATE, 0.5f);
  EXPECT_EQ(get_f32(GST_F64), 0.5f);
  EXPECT_EQ(get_f32(SOUND_MANAGER + SM_MASTER_L_DB), -12.0f);  // 24 x 0.5 - 24
  // Movies take the linear volume unchanged, while the sound manager's value is in decibels.
  EXPECT_EQ(get_f32(MOVIE_MASTER_VOLUME), 0.5f);
}

TEST_F(StateVars, CountOverFifteenAsksTheObject) {
  constexpr u32 TABLE = WORK, OP = 0x5f9000;
  s32 count = 0;
  // The object's first word points to its operation table, through which the count is requested.
  put_u32(STATE, TABLE);
  put_u32(TABLE + GST_OP_COUNT, OP);
  // Captures count by reference, so the loop changes the answer without registering again.
  on_call(OP, [&](GuestContext& c) { reg_set_s32(c, R_V0, count); });
  // 15 and 16 sit on either side of the limit; -20 would count as over it if compared unsigned.
  for (auto [n, want] : {std::pair{15, 0u}, {16, 1u}, {-20, 0u}}) {
    count = n;
    EXPECT_EQ(call<u32>(COUNT_OVER_15, STATE), want) << n;
  }
}

}  // namespace state_vars_test
}  // namespace game_state_test
