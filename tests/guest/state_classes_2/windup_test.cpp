// The wind-up kind object on the kind objects' fixture: construction, the captured start pose,
// the three stage timers and the launch, the wind-up effect, the collision test and movement
// held back, and the pose between the start and the launch's aim.
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/state_classes_2/effects_plant.h"
#include "tests/support/null_page.h"

namespace sc2_test {
namespace windup_test {

using namespace kind_test;
using namespace guest::state_classes_2;
using test::Mat4;
using test::Vec4;

constexpr u32 CONSTRUCT = 0x2c26f0, UPDATE = 0x2c2750, CAPTURE = 0x2c2980, SWEEP = 0x2c2d00;
constexpr u32 MOVE = 0x2c2d90, POSE = 0x2c2e20, RISE_INIT = 0x391cf0;
constexpr u32 FN_FX = 0x0ea000, PLAIN = 0x7a0000, VOLUME = 0x7a1000;
constexpr s32 WINDUP_FX = 9;
constexpr f32 GRAVITY = 4.0f, LENGTH = 6.0f, RANGE = 20.0f, SPEED = 10.0f;
constexpr Vec4 START = {10, 20, 0, 1};

class Windup : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    recorders(WKO_VTABLE_ADDRESS, FN_K3);
    recorders(guest::EOBJ_VTABLE, FN_KOB);
    plant_effects(ctx, FN_KOB, {WINDUP_FX}, 2);
    call<void>(RISE_INIT);
    o = call<u32>(CONSTRUCT, block(0));
    // Without its transform helper the object's own set-matrix operation places it.
    put_u32(o + KOB_HELPER_A, 0);
    put_u32(o + KOB_DEFINITION, DEF);
    put_f32(DEF + KDEF_GRAVITY, GRAVITY);
    put_f32(DEF + KDEF_LENGTH, LENGTH);
    put_f32(DEF + KDEF_ELEVATION, 45.0f);
    put_f32(o + KOB_RANGE, RANGE);
    put_f32(o + KOB_SPEED, SPEED);
    put_u32(o + KOB_LINKED, 0x55);
    // Facing -y from START.
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, START}});
    put_vec4(o + KOB_POSITION, START);
    call<void>(CAPTURE, o);
  }
  f32 timer(u32 field) { return get_f32(o + field); }
  // The collision test's v0, which held a marker before the call.
  u32 swept(f32 dt) {
    reg_set_u32(ctx, R_A0, o);
    ctx.fpr[12].f = dt;
    reg_set_u32(ctx, R_V0, 0x1234);
    ps2_call(ctx, SWEEP);
    return reg_u32(ctx, R_V0);
  }
  void timers(f32 s1, f32 s2, f32 s3) {
    put_f32(o + WKO_STAGE1, s1);
    put_f32(o + WKO_STAGE2, s2);
    put_f32(o + WKO_STAGE3, s3);
  }
  Mat4 euler(f32 pitch, f32 yaw) {
    guest::mat4_from_euler(ctx, OUT, pitch, 0.0f, yaw);
    return get_mat4(OUT);
  }
  static bool same_rows(const Mat4& a, const Mat4& b, f32 tol = 0.0f) {
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < 4; ++i)
        if (std::fabs(a[r][i] - b[r][i]) > tol) return false;
    return true;
  }
  u32 o = 0;
};

TEST_F(Windup, ConstructionAndTheCapturedStart) {
  EXPECT_EQ(get_u32(o + KOB_VTABLE), WKO_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(o + KOB_DESCRIPTOR), KOB_CLASS);
  const f32 want[4] = {0.0f, 0.35f, 0.35f, 0.25f};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_f32(o + WKO_TIME + 4 * i), want[i]) << i;
  EXPECT_EQ(get_u32(o + WKO_EFFECT), 0u);
  EXPECT_EQ(get_vec4(o + WKO_START_POS), START);
  // The identity: the direction is -z, yaw 0 and pitch pi/2.
  EXPECT_EQ(get_f32(o + WKO_START_YAW), 0.0f);
  EXPECT_EQ(get_f32(o + WKO_START_PITCH), guest::MATH_HALF_PI);
  struct Case {
    Vec4 up_row;  // the matrix's third row; the direction is its negative
    f32 yaw, pitch;
  };
  const Case cases[] = {
      {{-1, 0, 0, 0}, guest::MATH_HALF_PI, -(guest::MATH_HALF_PI - 1.5707288f)},
      {{1, 0, 0, 0}, -guest::MATH_HALF_PI, -(guest::MATH_HALF_PI - 1.5707288f)},
      {{0, -1, 0, 0}, guest::MATH_PI, -(guest::MATH_HALF_PI - 1.5707288f)},  // -pi wrapped
      {{0, 0, -1, 0}, 0.0f, -guest::MATH_HALF_PI},
  };
  // (The level directions' pitch is the approximation's arcsine of 0, pi/2 - 1.5707288.)
  for (const Case& k : cases) {
    put_vec4(o + KOB_MATRIX + 32, k.up_row);
    call<void>(CAPTURE, o);
    EXPECT_EQ(get_f32(o + WKO_START_YAW), k.yaw);
    EXPECT_EQ(get_f32(o + WKO_START_PITCH), k.pitch);
  }
}

// With dt = 0.125: stage 1 ends on the 3rd update, stage 2 runs from the 5th to the 7th, stage 3
// from the 9th; the 10th launches, the 11th releases the effect and runs the base update.
TEST_F(Windup, StagesRunInTurnThenTheObjectLaunches) {
  put_u32(DEF + WKO_DEF_WINDUP_EFFECT, u32(WINDUP_FX));
  struct Step {
    f32 s1, s2, s3;
  };
  const Step steps[] = {{0.225f, 0.35f, 0.25f}, {0.1f, 0.35f, 0.25f}, {0, 0.35f, 0.25f},
                        {0, 0.35f, 0.25f},      {0, 0.225f, 0.25f},   {0, 0.1f, 0.25f},
                        {0, 0, 0.25f},          {0, 0, 0.25f},        {0, 0, 0.125f},
                        {0, 0, 0}};
  for (u32 i = 0; i < 10; ++i) {
    SCOPED_TRACE(i + 1);
    call<void>(UPDATE, o, 0.125f);
    EXPECT_FLOAT_EQ(timer(WKO_STAGE1), steps[i].s1);
    EXPECT_FLOAT_EQ(timer(WKO_STAGE2), steps[i].s2);
    EXPECT_FLOAT_EQ(timer(WKO_STAGE3), steps[i].s3);
    EXPECT_EQ(get_f32(o + K3_TAIL_TIME), 0.0f) << "no base update while winding up";
    // The effect, created on the first update, follows the object.
    ASSERT_EQ(live_effects().size(), 1u);
    EXPECT_EQ(get_u32(o + WKO_EFFECT), u32(live_effects()[0].id));
    const Vec4 fx = get_vec4(live_effects()[0].object + KOB_POSITION), here = get_vec4(o + KOB_POSITION);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(fx[k], here[k]);
    EXPECT_EQ(get_vec4(o + K3_LAUNCH_VELOCITY) != (Vec4{0, 0, 0, 0}), i == 9) << "launched on the 10th";
  }
  call<void>(UPDATE, o, 0.125f);
  EXPECT_EQ(get_u32(o + WKO_EFFECT), 0u);
  EXPECT_EQ(get_f32(o + K3_TAIL_TIME), 0.125f) << "the base update runs";
}

TEST_F(Windup, OneLongStepRunsEveryStage) {
  call<void>(UPDATE, o, 2.0f);
  EXPECT_EQ(timer(WKO_STAGE1), 0.0f);
  EXPECT_EQ(timer(WKO_STAGE2), 0.0f);
  EXPECT_EQ(timer(WKO_STAGE3), 0.0f);
  EXPECT_NE(get_vec4(o + K3_LAUNCH_VELOCITY), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(o + WKO_EFFECT), 0u) << "no effect id in the definition";
}

// The collision test answers 0 and the movement waits while any stage runs.
TEST_F(Windup, CollisionAndMovementWaitForTheLaunch) {
  struct Case {
    f32 s1, s2, s3;
    bool winding;
  };
  const Case cases[] = {{0.1f, 0, 0, true}, {0, 0.1f, 0, true}, {0, 0, 0.1f, true}, {0, 0, 0, false}};
  for (const Case& k : cases) {
    timers(k.s1, k.s2, k.s3);
    put_vec4(o + KOB_POSITION, START);
    put_vec4(o + K3_VELOCITY, {1, 2, 3, 0});
    put_vec4(o + K3_PREVIOUS, {0, 0, 0, 0});
    if (k.winding) {
      EXPECT_EQ(swept(0.5f), 0u) << "the answer is 0, whatever v0 held";
    }
    call<void>(MOVE, o, 0.5f);
    EXPECT_EQ(get_vec4(o + K3_PREVIOUS) == START, !k.winding) << "the base step keeps the position";
  }
}

// Before stage 2 the object keeps its start angles; after it, it faces the aim. Stage 1 has
// raised it by the rise vector (0, 0, 8); stage 3 pulls it back by half the length.
TEST_F(Windup, ThePoseTurnsFromTheStartToTheAim) {
  const Vec4 p = {START[0], START[1], START[2] + 8, 1};
  timers(0, 0.35f, 0.25f);
  call<void>(POSE, o, 0.0f);
  EXPECT_TRUE(same_rows(get_mat4(o + KOB_MATRIX),
                        euler(get_f32(o + WKO_START_PITCH), get_f32(o + WKO_START_YAW))));
  EXPECT_EQ(get_vec4(o + KOB_POSITION), p);
  // No target: the aim lies the range ahead of the current matrix (back at the start here), 8
  // below the raised point; speed mode: flight time range / speed, velocity
  // (0, -10, (g/2 tf^2 - 8) / tf) = (0, -10, 0).
  auto at_start = [&] { put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, START}}); };
  at_start();
  timers(0, 0, 0.25f);
  call<void>(POSE, o, 0.0f);
  EXPECT_EQ(get_f32(o + KOB_FLIGHT_TIME), RANGE / SPEED);
  const Mat4 level = euler(-guest::math_asin_approx(0.0f), 0.0f);
  EXPECT_TRUE(same_rows(get_mat4(o + KOB_MATRIX), level));
  EXPECT_EQ(get_vec4(o + KOB_POSITION), p);
  timers(0, 0, 0);
  at_start();
  call<void>(POSE, o, 0.0f);
  const Vec4 back = get_vec4(o + KOB_POSITION);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i] + level[1][i] * LENGTH / 2, 1e-5f) << i;
  // Angle mode at 45 degrees: the velocity's pitch, upward along the aim.
  put_f32(o + KOB_SPEED, -1.0f);
  at_start();
  call<void>(POSE, o, 0.0f);
  const f32 w = guest::math_sin_approx(0.7853982f) /
                std::sqrt(std::pow(guest::math_sin_approx(0.7853982f + guest::MATH_HALF_PI), 2.0f) +
                          std::pow(guest::math_sin_approx(0.7853982f), 2.0f));
  EXPECT_TRUE(same_rows(get_mat4(o + KOB_MATRIX), euler(-guest::math_asin_approx(w), 0.0f), 1e-5f));
}

// The aim distance: the target's horizontal distance when nearer than the range, else the range
// (seen in the speed mode's flight time); the target's point by its kind.
TEST_F(Windup, TheAimDistanceFollowsTheTarget) {
  timers(0, 0, 0);
  struct Case {
    const char* what;
    Vec4 at;
    bool large;
    f32 flight;
  };
  const Case cases[] = {
      {"near plain object", {16, 20, 0, 1}, false, 0.6f},
      {"far plain object", {10, 70, 8, 1}, false, RANGE / SPEED},
      {"near large object", {10, 12, 30, 1}, true, 0.8f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    u32 t = PLAIN;
    if (k.large) {
      t = large(1, k.at);
    } else {
      put_u32(PLAIN + KOB_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
      put_vec4(PLAIN + KOB_POSITION, k.at);
    }
    put_u32(o + KOB_TARGET, t);
    call<void>(POSE, o, 0.0f);
    EXPECT_FLOAT_EQ(get_f32(o + KOB_FLIGHT_TIME), k.flight);
    // Facing the target horizontally: its forward (-y row) has no sideways part off the line.
    const Mat4 m = get_mat4(o + KOB_MATRIX);
    const f32 dx = k.at[0] - START[0], dy = k.at[1] - START[1];
    EXPECT_NEAR(-m[1][0] * dy + m[1][1] * dx, 0.0f, 2e-3f);
  }
}

// The volume takes the new matrix and the object's word; the effect takes both too.
TEST_F(Windup, TheVolumeAndTheEffectFollowThePose) {
  put_u32(o + KOB_VOLUME, VOLUME);
  put_u32(VOLUME + guest::CV_KIND, u32(guest::VOLUME_SPHERE));
  timers(0.35f, 0.35f, 0.25f);
  put_u32(o + WKO_EFFECT, u32(guest::handle_create(ctx, WINDUP_FX, OUT, OUT + 16, 0, 0, -1.0f)));
  ops.clear();
  call<void>(POSE, o, 0.0f);
  EXPECT_EQ(get_u32(VOLUME + KOB_VOLUME_LINKED), 0x55u);
  const Vec4 centre = get_vec4(VOLUME + guest::CVOL_SPHERE);  // its local centre 0 placed
  for (int i = 0; i < 3; ++i) EXPECT_EQ(centre[i], START[i]) << i;
  const u32 fx = live_effects()[0].object;
  EXPECT_EQ(get_mat4(fx + KOB_MATRIX), get_mat4(o + KOB_MATRIX));
  const auto linked = ops_of(fx, WKO_EFFECT_OP_LINK);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].a[0], 0x55u);
}

// A kind object made without a definition record (the spawn named none) poses with the
// record's words as zeros in both launch modes: no gravity, elevation or pull-back (it stands at
// the raised point), and nothing is read from address 0 up.
TEST_F(Windup, AnObjectOfNoDefinitionPosesWithTheRecordsZeros) {
  const Vec4 p = {START[0], START[1], START[2] + 8, 1};
  put_u32(o + KOB_DEFINITION, 0);
  for (f32 speed : {SPEED, -1.0f}) {
    SCOPED_TRACE(speed);
    put_f32(o + KOB_SPEED, speed);
    timers(0, 0, 0);
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, START}});
    const test::NullPageExpected page;
    call<void>(POSE, o, 0.0f);
    EXPECT_EQ(page.reached(), 0u);
    EXPECT_EQ(get_vec4(o + KOB_POSITION), p);
    const Mat4 m = get_mat4(o + KOB_MATRIX);
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(m[r][i])) << r << " " << i;
  }
}

}  // namespace windup_test
}  // namespace sc2_test
