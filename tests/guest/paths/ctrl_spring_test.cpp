// The spring step toward a goal: the look-at spring with its shared velocity and the caller-owned
// position and velocity pair.
#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_spring_test {

constexpr u32 S = WORK + 0x100, GOAL = WORK, PAIR = WORK + 0x40;

class Spring : public PathsTest {
 protected:
  void state(Vec4 look_at, u32 flags, f32 h) {
    put_vec4(S + CVS_LOOK_AT_NOW, look_at);
    put_u32(S + CVS_FLAGS, flags);
    put_f32(S + CVS_STEP, h);
  }
};

TEST_F(Spring, PairStepFromRest) {
  state({0, 0, 0, 0}, 0, 1.0f / 60.0f);
  put_vec4(GOAL, {1, 0, 0, 0});
  put_vec4(PAIR, {0, 0, 0, 5});
  put_vec4(PAIR + 16, {0, 0, 0, 6});
  call<void>(0x148500, S, GOAL, PAIR);
  const Vec4 x = get_vec4(PAIR), u = get_vec4(PAIR + 16);
  EXPECT_NEAR(x[0], 0.0053f, 1e-4f);
  EXPECT_NEAR(u[0], 0.456f, 1e-3f);
  EXPECT_EQ(x[1], 0.0f);
  EXPECT_EQ(x[3], 5.0f);  // w lanes stay
  EXPECT_EQ(u[3], 6.0f);
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), x);
  // h = 0, or the goal reached at rest: nothing moves.
  const struct {
    f32 h;
    Vec4 goal;
  } still[] = {{0.0f, {9, 9, 9, 0}}, {0.5f, {x[0], x[1], x[2], 0}}};
  for (const auto& k : still) {
    put_vec4(PAIR + 16, k.h == 0.0f ? u : Vec4{0, 0, 0, 6});
    const Vec4 before_u = get_vec4(PAIR + 16);
    put_f32(S + CVS_STEP, k.h);
    put_vec4(GOAL, k.goal);
    call<void>(0x148500, S, GOAL, PAIR);
    EXPECT_EQ(get_vec4(PAIR), x);
    EXPECT_EQ(get_vec4(PAIR + 16), before_u);
  }
}

TEST_F(Spring, LookAtSpringOvershootsOnlyWhenSoft) {
  put_vec4(CTRL_SPRING_VELOCITY, {7, 7, 7, 7});  // zeroed at the first call
  put_u8(CTRL_SPRING_GUARD, 0);
  put_vec4(GOAL, {1, 0, 0, 0});
  const struct {
    u32 flags;
    f32 low, high;
  } cases[] = {{4, 1.10f, 1.14f}, {0, 0.99f, 1.0f}};
  for (const auto& k : cases) {
    state({0, 0, 0, 0}, k.flags, 1.0f / 60.0f);
    if (k.flags == 0) put_vec4(CTRL_SPRING_VELOCITY, {0, 0, 0, 0});
    f32 peak = 0.0f;
    for (u32 i = 0; i < 300; ++i) {
      call<void>(0x148140, S, GOAL);
      const f32 x = get_f32(S + CVS_LOOK_AT_NOW);
      EXPECT_EQ(get_f32(S + CVS_OUT_LOOK_AT), x);
      if (x > peak) peak = x;
    }
    EXPECT_GE(peak, k.low) << k.flags;
    EXPECT_LE(peak, k.high) << k.flags;
  }
  EXPECT_EQ(get_u8(CTRL_SPRING_GUARD), 1);
  EXPECT_NE(get_f32(CTRL_SPRING_VELOCITY + 12), 7.0f);  // zeroed once
}

}  // namespace ctrl_spring_test
}  // namespace paths_test
