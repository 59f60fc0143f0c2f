// Target framing: the back-off each target needs, the smoothed back-off applied to the eye, the
// view angle for a distance and the framing goal.
#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_framing_test {

constexpr u32 S = WORK + 0x100, P = WORK, D = WORK + 0x20, DIR = WORK + 0x30;
constexpr u32 POS = WORK + 0x400, OFS = WORK + 0x500, RH = WORK + 0x600, RV = WORK + 0x640;
constexpr f32 RIGHT_ANGLE = 1.5707964f;

class Framing : public PathsTest {
 protected:
  // A view state looking from `eye` at `look_at` with both view angles 90 degrees.
  void state(Vec4 eye, Vec4 look_at, u32 flags, f32 step = 1.0f / 60.0f) {
    put_vec4(S + CVS_EYE_NOW, eye);
    put_vec4(S + CVS_LOOK_AT_NOW, look_at);
    put_u32(S + CVS_TARGET_POS, POS);
    put_u32(S + CVS_TARGET_OFFSET, OFS);
    put_u32(S + CVS_TARGET_RADIUS_H, RH);
    put_u32(S + CVS_TARGET_RADIUS_V, RV);
    put_u32(S + CVS_TARGET_COUNT, 0);
    put_u32(S + CVS_FLAGS, flags);
    put_f32(S + CVS_STEP, step);
    put_f32(S + CVS_FOV, 90.0f);
    put_f32(S + CVS_FOV_H, 90.0f);
    put_u8(S + CVS_PRINT, 0);
    put_u32(S + CVS_AT_MAX_BACKOFF, 7);
  }
  // Target i at `pos` (split into position and offset) with radii rh and 1.0.
  void target(u32 i, Vec4 pos, f32 rh) {
    put_vec4(POS + 16 * i, {pos[0] - 1, pos[1], pos[2], 0});
    put_vec4(OFS + 16 * i, {1, 0, 0, 0});
    put_f32(RH + 4 * i, rh);
    put_f32(RV + 4 * i, 1.0f);
    put_u32(S + CVS_TARGET_COUNT, i + 1);
  }
  f32 fit(Vec4 p) {
    put_vec4(P, p);
    put_vec4(S, {0, 0, 0, 0});
    put_vec4(S + 16, {0, 10, 0, 0});
    call<void>(0x14a1d0, P, S, S + 16, D, DIR, RIGHT_ANGLE, RIGHT_ANGLE, 1.0f, 1.0f);
    return get_f32(D);
  }
};

TEST_F(Framing, EachTargetNeedsItsBackOff) {
  const struct {
    Vec4 p;
    f32 want;
  } cases[] = {{{0, 10, 0, 0}, -8.586f}, {{5, 10, 0, 0}, -3.586f}, {{12, 10, 0, 0}, 3.414f},
               {{0, 10, 12, 0}, 3.414f}};  // the vertical side needs the same room
  for (const auto& k : cases) {
    EXPECT_NEAR(fit(k.p), k.want, 2e-3f) << k.p[0] << " " << k.p[2];
    const Vec4 dir = get_vec4(DIR);
    EXPECT_NEAR(dir[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dir[1], 1.0f, 1e-6f);
    EXPECT_NEAR(dir[2], 0.0f, 1e-6f);
  }
}

TEST_F(Framing, MaxBackOffTakesTheLargestActiveNeed) {
  state({0, 0, 0, 0}, {0, 10, 0, 0}, 0);
  EXPECT_EQ(call<f32>(0x14a9b0, S, -100.0f), -100.0f);  // no entries
  target(0, {5, 10, 0, 0}, 1.0f);
  target(1, {12, 10, 0, 0}, -1.0f);  // released: skipped
  EXPECT_NEAR(call<f32>(0x14a9b0, S, -100.0f), -3.586f, 2e-3f);
  EXPECT_EQ(call<f32>(0x14a9b0, S, 2.0f), 2.0f);  // a floor above every need
  put_f32(RH + 4, 1.0f);
  EXPECT_NEAR(call<f32>(0x14a9b0, S, -100.0f), 3.414f, 2e-3f);
}

TEST_F(Framing, SmoothedBackOffMovesTheEye) {
  const struct {
    u32 flags;
    f32 pull_in, back_off, start;
    Vec4 target;
    f32 want;
  } cases[] = {
      {0, 0.0f, 10.0f, 0.0f, {100, 10, 0, 0}, 0.5f},         // rising, 3x per unit
      {8, 0.0f, 15.0f, 0.0f, {100, 10, 0, 0}, -1.0f / 3.0f},  // the 10-unit rule: goal -10
      {0, 0.0f, 10.0f, 10.005f, {100, 10, 0, 0}, 10.005f},    // dead band
      {1, 0.0f, 15.0f, 4.0f, {0, 10, 0, 0}, 0.0f},            // immediate, never pulled in
      {9, 0.0f, 15.0f, 4.0f, {32, 10, 0, 0}, 13.414f},        // immediate ignores the rule
      {1, 5.0f, 15.0f, 0.0f, {0, 10, 0, 0}, -5.0f},           // pulled in down to -p
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.flags);
    state({0, 0, 0, 0}, {0, 20, 0, 0}, k.flags);
    put_vec4(S + CVS_LOOK_AT_NOW, {0, 20, 0, 5});
    target(0, {k.target[0], k.target[1] + 10, k.target[2], 0}, 1.0f);
    put_f32(CTRL_SMOOTHED_BACKOFF, k.start);
    EXPECT_EQ(call<u32>(0x14a690, S, k.pull_in, k.back_off), 1u);
    const f32 s = get_f32(CTRL_SMOOTHED_BACKOFF);
    EXPECT_NEAR(s, k.want, 2e-3f);
    const Vec4 eye = get_vec4(S + CVS_OUT_EYE);
    EXPECT_EQ(eye[0], 0.0f);
    EXPECT_NEAR(eye[1], -s, 1e-5f);
    EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{0, 20, 0, 5}));
    if (k.flags & 1) {
      EXPECT_EQ(get_u32(S + CVS_AT_MAX_BACKOFF), 7u);  // left alone
    }
  }
}

TEST_F(Framing, FallingBackOffAndTheUpperBoundReport) {
  state({0, 0, 0, 0}, {0, 10, 0, 0}, 0);
  put_f32(CTRL_SMOOTHED_BACKOFF, 0.0f);
  put_u8(CTRL_BACKOFF_REPORT, 1);
  // Toward -10 (a pull-in of 10 with nothing to frame): -0.3333 after one step.
  call<u32>(0x14a690, S, 10.0f, 15.0f);
  EXPECT_NEAR(get_f32(CTRL_SMOOTHED_BACKOFF), -1.0f / 3.0f, 1e-5f);
  EXPECT_EQ(get_u32(S + CVS_AT_MAX_BACKOFF), 0u);
  const struct {
    u8 report;
    f32 q, s;
    u32 want;
  } cases[] = {{1, 15.0f, 14.95f, 1}, {1, 15.0f, 14.0f, 0}, {0, 15.0f, 14.95f, 0},
               {1, 0.0f, 0.0f, 0}};
  for (const auto& k : cases) {
    put_u8(CTRL_BACKOFF_REPORT, k.report);
    put_f32(CTRL_SMOOTHED_BACKOFF, k.s);
    call<u32>(0x14a690, S, -k.s, k.q);  // goal = s: inside the dead band
    EXPECT_EQ(get_u32(S + CVS_AT_MAX_BACKOFF), k.want) << k.s;
  }
}

TEST_F(Framing, ViewAngleForDistanceAndFramingGoal) {
  const struct {
    f32 distance, want;
  } angles[] = {{0.0f, 90.0f}, {8.0f, 45.0f}, {16.0f, 26.57f}, {4.0f, 63.43f}};
  for (const auto& k : angles) {
    state({0, 0, 0, 0}, {0, k.distance, 0, 0}, 0);
    EXPECT_NEAR(call<f32>(0x14aad0, S), k.want, 0.01f) << k.distance;
  }
  constexpr u32 DIST = WORK + 0x40, ANGLE = WORK + 0x44;
  state({0, 0, 0, 0}, {0, 16, 0, 0}, 8);
  target(0, {12, 10, 0, 0}, 1.0f);
  call<void>(0x14aee0, S, DIST, ANGLE, 2.0f, 9.0f, 33.0f);
  EXPECT_EQ(get_f32(DIST), 0.0f);
  EXPECT_NEAR(get_f32(ANGLE), 26.57f, 0.01f);
  put_u32(S + CVS_FLAGS, 0);
  put_f32(RH, -1.0f);
  call<void>(0x14aee0, S, DIST, ANGLE, 2.0f, 9.0f, 33.0f);
  EXPECT_EQ(get_f32(DIST), 2.0f);
  EXPECT_EQ(get_f32(ANGLE), 33.0f);
  put_f32(RH, 1.0f);
  put_vec4(S + CVS_LOOK_AT_NOW, {0, 10, 0, 0});
  put_vec4(POS, {99, 10, 0, 0});
  call<void>(0x14aee0, S, DIST, ANGLE, 2.0f, 9.0f, 33.0f);
  EXPECT_EQ(get_f32(DIST), 9.0f);  // clamped to the upper bound
}

}  // namespace ctrl_framing_test
}  // namespace paths_test
