// The framing springs, the zoom pulse they start, and the focus point accessor.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_framing_springs_test {

// Calls guest routines by address on records laid out in scratch memory at WORK: two springs, each
// a value with its velocity in the next word, and a view state at S. The first test steps the two
// spring routines alone. The next two go through 0x14af90, which moves both springs toward the
// framing goals and then starts, reads or ends a timed pulse that drives the blends of modules n
// and h. The pulse lives in globals with the clock, so a test sets those before its call.
constexpr u32 S = WORK + 0x100, DIST = WORK, ANGLE = WORK + 8, OUT = WORK + 0x40;

class FramingSprings : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    for (u32 a : {CTRL_SPRING_A_STIFFNESS, CTRL_SPRING_B_STIFFNESS}) put_f32(a, 30.0f);
    for (u32 a : {CTRL_SPRING_A_MASS, CTRL_SPRING_B_MASS}) put_f32(a, 1.0f);
    // Leaves the eye at the origin and the target count and flags at 0, so with the look-at below
    // the view distance is 16.
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(S + o, 0);
    put_vec4(S + CVS_LOOK_AT_NOW, {0, 16, 0, 0});
    put_f32(S + CVS_STEP, 1.0f / 60.0f);
  }
  void spring(u32 a, f32 value, f32 velocity) {
    put_f32(a, value);
    put_f32(a + 4, velocity);
  }
};

TEST_F(FramingSprings, SpringStepsAndTheirStillPoints) {
  for (u32 entry : {0x14ac80u, 0x14adb0u}) {
    SCOPED_TRACE(entry);
    spring(DIST, 0.0f, 0.0f);
    call<void>(entry, DIST, 1.0f, 1.0f / 60.0f);
    EXPECT_NEAR(get_f32(DIST), 0.0053f, 1e-4f);  // critically damped, K = 30
    EXPECT_GT(get_f32(DIST + 4), 0.4f);
    // A zero step must change nothing even 7 units from the goal, and a spring at rest on its goal
    // must stay there exactly.
    const struct {
      f32 value, velocity, goal, h;
    } still[] = {{2.0f, 0.5f, 9.0f, 0.0f}, {3.0f, 0.0f, 3.0f, 0.25f}};
    for (const auto& k : still) {
      spring(DIST, k.value, k.velocity);
      call<void>(entry, DIST, k.goal, k.h);
      EXPECT_EQ(get_f32(DIST), k.value);
      EXPECT_EQ(get_f32(DIST + 4), k.velocity);
    }
  }
  EXPECT_EQ(get_f32(CTRL_SPRING_A_K), 30.0f);
  EXPECT_EQ(get_u8(CTRL_SPRING_B_GUARD), 1);
}

TEST_F(FramingSprings, SnapHoldsTheGoalsAndStopsThePulse) {
  put_u32(S + CVS_FLAGS, 2 | 8);  // snap; the view-angle rule: 26.57 degrees at 16
  spring(DIST, 5.0f, 1.0f);
  spring(ANGLE, 40.0f, -3.0f);
  put_u8(CTRL_PULSE_ACTIVE, 1);
  put_f32(CTRL_PULSE_END, 5000.0f);
  // The pulse still has 500 ms to run, so only the snap can account for its end.
  put_f32(CLOCK_TIME_MS, 4500.0f);
  call<void>(0x14af90, S, DIST, ANGLE, 1.0f, 9.0f, 33.0f);
  EXPECT_EQ(get_f32(DIST), 0.0f);
  EXPECT_EQ(get_f32(DIST + 4), 0.0f);
  EXPECT_NEAR(get_f32(ANGLE), 26.57f, 0.01f);
  EXPECT_EQ(get_f32(ANGLE + 4), 0.0f);
  EXPECT_EQ(get_u8(CTRL_PULSE_ACTIVE), 0);
  EXPECT_EQ(get_f32(H_BLEND), 0.0f);
}

TEST_F(FramingSprings, ClosingAngleStartsThePulse) {
  put_f32(CLOCK_TIME_MS, 1000.0f);
  put_u8(CTRL_PULSE_ACTIVE, 0);
  spring(DIST, 0.0f, 0.0f);
  spring(ANGLE, 80.0f, -20.0f);  // closing on the default angle 33
  put_u8(N_BLEND_ON, 1);
  call<void>(0x14af90, S, DIST, ANGLE, 0.0f, 9.0f, 33.0f);
  EXPECT_LT(get_f32(ANGLE + 4), -15.0f);
  EXPECT_EQ(get_u8(CTRL_PULSE_ACTIVE), 1);
  EXPECT_EQ(get_f32(CTRL_PULSE_END), 1900.0f);
  EXPECT_EQ(get_u8(N_BLEND_ON), 0);  // p = 0: module n off, module h at 0.5
  EXPECT_EQ(get_f32(H_BLEND), 0.5f);
  const struct {
    f32 now;
    u8 on;
    f32 n, h;
  } cases[] = {{1540, 1, 0.28f, 0.0f}, {1675, 1, 0.7f, 0.0f}, {1855, 1, 0.14f, 0.0f},
               {1873, 0, 0.0f, 0.0f}, {1300, 0, 0.0f, 0.5f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.now);
    put_f32(CLOCK_TIME_MS, k.now);
    put_f32(N_BLEND_AMOUNT, -1.0f);
    // At rest on its goal the angle has no closing speed, so the pulse begun at 1000 is the one
    // read.
    spring(ANGLE, 33.0f, 0.0f);
    call<void>(0x14af90, S, DIST, ANGLE, 0.0f, 9.0f, 33.0f);
    EXPECT_EQ(get_u8(N_BLEND_ON), k.on);
    if (k.on) {
      EXPECT_NEAR(get_f32(N_BLEND_AMOUNT), k.n, 1e-4f);
    }
    EXPECT_EQ(get_f32(H_BLEND), k.h);
  }
  put_f32(H_BLEND, 0.5f);
  put_f32(CLOCK_TIME_MS, 1901.0f);
  call<void>(0x14af90, S, DIST, ANGLE, 0.0f, 9.0f, 33.0f);
  EXPECT_EQ(get_u8(CTRL_PULSE_ACTIVE), 0);
  EXPECT_EQ(get_f32(H_BLEND), 0.0f);
}

TEST_F(FramingSprings, FocusPointDropsNegativeZero) {
  put_vec4(S + CVS_FOCUS, {-0.0f, 2, -3, 9});
  call<void>(0x14a980, OUT, S);
  const Vec4 v = get_vec4(OUT);
  // Compares bits because -0.0f == 0.0f would pass as floats.
  EXPECT_EQ(f32_bits(v[0]), 0u);
  EXPECT_EQ(v[1], 2.0f);
  EXPECT_EQ(v[2], -3.0f);
}

}  // namespace ctrl_framing_springs_test
}  // namespace paths_test
