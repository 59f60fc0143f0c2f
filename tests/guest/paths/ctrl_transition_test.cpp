// The per-frame transition blend, channel by channel.
#include <cmath>

#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_transition_test {

// T lies inside the set record, so the blend works on the same bytes the set itself carries; S is
// scratch memory.
constexpr u32 T = SET + PCS_TRANSITION, S = WORK + 0x400;

// Drives 0x146c90 directly. A test plants two controllers, calls begin once and then frame once
// per step. Elapsed time and direction carry over from frame to frame in the record at T, while
// the view state at S is filled again each time.
class Blend : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    place_set();
  }
  // Writes the record by hand. All three durations get the same value, so one ratio describes the
  // progress: 0.5 into 2.0 is a quarter.
  void begin(s32 mode, f32 duration, u32 kinds = 0) {
    put_u32(T + CTR_OUTGOING, CTRL_A);
    put_u32(T + CTR_INCOMING, CTRL_B);
    put_u32(T + CTR_MODE, u32(mode));
    for (u32 f : {CTR_DURATION, CTR_DURATION1, CTR_DURATION2}) put_f32(T + f, duration);
    put_u32(T + CTR_KIND1, kinds);
    put_u32(T + CTR_KIND2, kinds);
    put_f32(T + CTR_ELAPSED, 0.0f);
    put_f32(T + CTR_DIRECTION, 1.0f);
    put_vec4(T + CTR_EYE, {0, 0, 0, 0});
  }
  u32 frame(f32 step, u8 keep = 0) {
    ctrl_view_state_fill(ctx, S, SET, 0, step, 0.0f);
    // Written after the fill, so the fill can't overwrite it.
    put_u8(S + CVS_KEEP, keep);
    return call<u32>(0x146c90, T, S);
  }
  Vec4 out_eye() { return get_vec4(S + CVS_OUT_EYE); }
};

TEST_F(Blend, ModeOneCutsInTheFirstFrame) {
  controller(CTRL_A, {{1, 1, 1, 0}, {2, 2, 2, 0}, 40.0f, 3.0f});
  controller(CTRL_B, {{5, 5, 5, 0}, {6, 6, 6, 0}, 60.0f, 4.0f});
  begin(1, 2.0f, 1);
  EXPECT_EQ(frame(0.1f), 1u);
  EXPECT_EQ(get_u8(S + CVS_DONE), 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].ctrl, CTRL_A);  // the outgoing one runs first, on the copy
  EXPECT_EQ(seen[1].ctrl, CTRL_B);
  EXPECT_EQ(seen[1].flags, 1u);
  EXPECT_EQ(seen[1].done, 1);
  EXPECT_EQ(out_eye(), (Vec4{5, 5, 5, 0}));
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{6, 6, 6, 0}));
  EXPECT_EQ(get_f32(S + CVS_FOV), 60.0f);
  EXPECT_EQ(get_f32(S + CVS_ROLL), 4.0f);
  // The outgoing view is carried in the record for the next frame.
  EXPECT_EQ(get_vec4(T + CTR_EYE), (Vec4{1, 1, 1, 0}));
  EXPECT_EQ(get_f32(T + CTR_FOV), 40.0f);
  EXPECT_EQ(get_f32(T + CTR_ELAPSED), 0.1f);
}

// Steps of 0.5 over a duration of 2.0 give the weights 0.25, 0.5, 0.75 and 1, so the first eye x
// is 8 * 0.25 = 2. The field of view uses the weight of the frame before, which is why done comes
// only in the fifth frame.
TEST_F(Blend, LinearModeWeightsAndTheLaggingFieldOfView) {
  controller(CTRL_A, {{0, 0, 0, 0}, {0, 10, 0, 0}, 40.0f, 0.0f});
  controller(CTRL_B, {{8, 0, 0, 0}, {0, 10, 0, 0}, 60.0f, 4.0f});
  begin(2, 2.0f);
  const struct {
    f32 eye_x, roll, fov_weight;
    u8 done;
  } frames[] = {
      {2, 1, 0.0f, 0}, {4, 2, 0.25f, 0}, {6, 3, 0.5f, 0}, {8, 4, 0.75f, 0}, {8, 4, 1.0f, 1}};
  for (const auto& f : frames) {
    frame(0.5f);
    EXPECT_FLOAT_EQ(out_eye()[0], f.eye_x);
    EXPECT_FLOAT_EQ(get_f32(S + CVS_ROLL), f.roll);
    // Cosine easing: the third frame's weight of 0.5 gives k = 0.5 and so a field of view of 50.
    const f32 k = f32((1.0 - std::cos(M_PI * f.fov_weight)) / 2.0);
    EXPECT_NEAR(get_f32(S + CVS_FOV), 40.0f + 20.0f * k, 5e-3f) << f.fov_weight;
    EXPECT_EQ(get_u8(S + CVS_DONE), f.done) << f.eye_x;
  }
  EXPECT_EQ(seen[1].flags, 2u);  // the first frame's record
  EXPECT_EQ(seen[3].flags, 0u);
}

TEST_F(Blend, EqualViewsAreDoneAtOnce) {
  controller(CTRL_A, {{3, 3, 3, 1}, {4, 4, 4, 1}, 45.0f, 0.0f});
  controller(CTRL_B, {{3, 3, 3, 7}, {4, 4, 4, 7}, 45.0f, 0.0f});  // w differs: not compared
  // A step of 0.1 is a fiftieth of this duration, so done has to come from the equal views and not
  // from the clock.
  begin(0, 5.0f);
  frame(0.1f);
  EXPECT_EQ(get_u8(S + CVS_DONE), 1);
}

TEST_F(Blend, KeepLeavesTheRecordAsItWas) {
  controller(CTRL_A, {{1, 1, 1, 0}, {2, 2, 2, 0}});
  controller(CTRL_B, {{5, 5, 5, 0}, {6, 6, 6, 0}});
  begin(2, 2.0f);
  std::vector<u32> before;
  for (u32 o = 0; o < 96; o += 4) before.push_back(get_u32(T + o));
  frame(0.5f, 1);
  std::vector<u32> after;
  for (u32 o = 0; o < 96; o += 4) after.push_back(get_u32(T + o));
  EXPECT_EQ(after, before);
  EXPECT_FLOAT_EQ(out_eye()[0], 2.0f);  // the outputs are written as usual
}

TEST_F(Blend, AReversedClockRunsBackThenRecovers) {
  controller(CTRL_A, {{0, 0, 0, 0}, {0, 1, 0, 0}});
  controller(CTRL_B, {{9, 0, 0, 0}, {0, 1, 0, 0}});
  begin(2, 2.0f);
  put_f32(T + CTR_ELAPSED, 1.0f);
  put_f32(T + CTR_DIRECTION, -1.0f);
  frame(0.1f);
  // The direction climbs by four times the step before the clock uses it: -1 + 0.4 = -0.6, then
  // 1.0 + 0.1 * -0.6 = 0.94.
  EXPECT_FLOAT_EQ(get_f32(T + CTR_DIRECTION), -0.6f);
  EXPECT_FLOAT_EQ(get_f32(T + CTR_ELAPSED), 0.94f);
  frame(0.5f);  // -0.6 + 2.0 is capped at 1.0
  EXPECT_EQ(get_f32(T + CTR_DIRECTION), 1.0f);
  EXPECT_FLOAT_EQ(get_f32(T + CTR_ELAPSED), 1.44f);
}

TEST_F(Blend, OrbitModeKeepsTheEyeOnTheSphere) {
  controller(CTRL_A, {{10, 0, 0, 0}, {0, 0, 0, 0}});
  controller(CTRL_B, {{0, 10, 0, 0}, {0, 0, 0, 0}});
  begin(5, 2.0f);
  frame(1.0f);  // halfway
  Vec4 e = out_eye();
  EXPECT_NEAR(std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]), 10.0f, 1e-2f);
  EXPECT_NEAR(e[0], e[1], 0.1f);  // the angle halfway between the two
  // A straight blend would give x = 5 and the long way round about -7.07; the short arc gives
  // about 7.07.
  EXPECT_GT(e[0], 5.0f);
}

TEST_F(Blend, UnknownModesLeaveTheIncomingEyeAndRoll) {
  controller(CTRL_A, {{0, 0, 0, 0}, {0, 1, 0, 0}, 45.0f, 1.0f});
  controller(CTRL_B, {{9, 0, 0, 0}, {0, 1, 0, 0}, 45.0f, 2.0f});
  begin(7, 2.0f);
  // This is a quarter of the duration, where a linear blend would give x = 2.25 and roll 1.25.
  frame(0.5f);
  EXPECT_EQ(out_eye(), (Vec4{9, 0, 0, 0}));
  EXPECT_EQ(get_f32(S + CVS_ROLL), 2.0f);
  EXPECT_EQ(get_u8(S + CVS_DONE), 0);
}

}  // namespace ctrl_transition_test
}  // namespace paths_test
