#include <cmath>

#include "guest/math/geometry.h"
#include "tests/guest/math/math_test_data.h"
#include "tests/support/guest_fixture.h"

namespace rigid_body_test {

using test::Mat4;
using test::Vec4;

constexpr u32 INIT = 0x23dcc0, STEP = 0x23ddc0, CLAMP_FORCES = 0x23e360, ADD_FORCE = 0x23e5b0;
constexpr u32 CLEAR = 0x23e660, IMPULSE = 0x23e6a0, GET_MATRIX = 0x23e720, GET_POS = 0x23e7f0;
constexpr u32 PAIR = 0x23e830, STATIC = 0x23e930, PAIR_IMPULSE = 0x23ea20, RECORD = 0x23ee90;
constexpr u32 BODY = 0x100000, OTHER = 0x100400, INERTIA = 0x100800, XFORM = 0x100840;
constexpr u32 VEL = 0x100880, VEC = 0x100900, PT = 0x100910, NRM = 0x100920, OUT = 0x100940;

class RigidBody : public test::GuestTest {
 protected:
  void make(u32 body, const Vec4& pos, const Vec4& vel, f32 mass) {
    put_mat4(INERTIA, {{{0.4f, 0, 0, 0}, {0, 0.4f, 0, 0}, {0, 0, 0.4f, 0}, {0, 0, 0, 0}}});
    Mat4 x = math_test::IDENTITY;
    x[3] = pos;
    put_mat4(XFORM, x);
    put_vec4(VEL, vel);
    call<u32>(INIT, body, INERTIA, XFORM, VEL, mass);
  }
  Vec4 vec(u32 body, u32 field) { return get_vec4(body + field); }
  f32 length(const Vec4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
};

TEST_F(RigidBody, InitBuildsAnAsleepBody) {
  put_u32(BODY + 588, 0x77777777);
  make(BODY, {1, 2, 3, 1}, {4, 5, 6, 0}, 2.0f);
  EXPECT_EQ(get_f32(BODY), 2.0f);
  EXPECT_EQ(get_u32(BODY + 588), 0u);
  EXPECT_NEAR(get_f32(BODY + 16), 1.25f, 1e-6);
  EXPECT_NEAR(get_f32(BODY + 36), 1.25f, 1e-6);
  EXPECT_EQ(get_f32(BODY + 76), 1.0f);
  EXPECT_EQ(get_u32(BODY + 84), 0x3d4ccccdu);
  EXPECT_EQ(get_f32(BODY + 80), 0.0f);
  EXPECT_EQ(vec(BODY, 96), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(vec(BODY, 176), (Vec4{4, 5, 6, 0}));
  EXPECT_EQ(get_f32(BODY + 324), 0.5f);
  EXPECT_EQ(get_u8(BODY + 321), 1);
  EXPECT_NEAR(get_f32(BODY + 240), 1.25f, 1e-6);  // world inverse inertia
  call<u32>(GET_MATRIX, OUT, BODY);
  EXPECT_EQ(get_vec4(OUT + 48), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_vec4(OUT), (Vec4{1, 0, 0, 0}));
  call<u32>(GET_POS, VEC, BODY);
  EXPECT_EQ(get_vec4(VEC), (Vec4{1, 2, 3, 1}));
}

TEST_F(RigidBody, RestingBodyStaysAsleep) {
  make(BODY, {0, 0, 5, 1}, {0, 0, 0, 0}, 1.0f);
  for (int i = 0; i < 3; ++i) call<u32>(STEP, BODY, 1.0f / 60);
  EXPECT_EQ(vec(BODY, 96), (Vec4{0, 0, 5, 1}));
  EXPECT_EQ(get_u8(BODY + 321), 1);
}

TEST_F(RigidBody, WeightWakesAndFalls) {
  make(BODY, {0, 0, 5, 1}, {0, 0, 0, 0}, 2.0f);
  const f32 dt = 1.0f / 60;
  f32 z = 5, v = 0;
  for (int i = 0; i < 4; ++i) {
    put_vec4(VEC, {0, 0, -19.6f, 0});
    call<u32>(ADD_FORCE, BODY, VEC, BODY + 96);
    call<u32>(STEP, BODY, dt);
    call<u32>(CLEAR, BODY);
    f32 a = -9.8f;
    z = z + v * dt;
    z = z + a * 0.5f * dt * dt;
    v = v + a * dt;
    EXPECT_NEAR(get_f32(BODY + 104), z, 1e-5) << i;
    EXPECT_NEAR(get_f32(BODY + 184), v, 1e-5) << i;
  }
  EXPECT_EQ(get_u8(BODY + 321), 0);
  EXPECT_EQ(get_f32(BODY + 96), 0.0f);
  EXPECT_EQ(vec(BODY, 208), (Vec4{0, 0, 0, 0}));
}

TEST_F(RigidBody, ForceAndVelocityLimits) {
  make(BODY, {0, 0, 0, 1}, {0, 0, 0, 0}, 1.0f);
  // an applied force above 1000 m is cut and written back
  put_vec4(VEC, {2000, 0, 0, 0});
  put_vec4(PT, {0, 1, 0, 1});
  call<u32>(ADD_FORCE, BODY, VEC, PT);
  EXPECT_FLOAT_EQ(get_f32(VEC), 1000.0f);
  EXPECT_FLOAT_EQ(get_f32(BODY + 208), 1000.0f);
  EXPECT_FLOAT_EQ(get_f32(BODY + 232), -1000.0f);  // (0,1,0) x (1000,0,0)
  // the step limits: 20000 -> 18000 and 1000 -> 4 pi 60
  put_vec4(BODY + 208, {0, 20000, 0, 0});
  put_vec4(BODY + 224, {0, 0, 1000, 0});
  call<u32>(CLAMP_FORCES, BODY, 1.0f / 60);
  EXPECT_NEAR(length(vec(BODY, 208)), 18000.0f, 0.01f);
  EXPECT_NEAR(length(vec(BODY, 224)), 753.98224f, 1e-3f);
  // dt 0 skips them
  put_vec4(BODY + 208, {0, 20000, 0, 0});
  call<u32>(CLAMP_FORCES, BODY, 0.0f);
  EXPECT_EQ(get_f32(BODY + 212), 20000.0f);
  // a speed of 400 comes back as 300; a spin of 20 as 4 pi with L in proportion
  put_vec4(VEC, {0, 400, 0, 0});
  put_vec4(PT, {0, 0, 0, 1});
  call<u32>(IMPULSE, BODY, VEC, PT);
  EXPECT_FLOAT_EQ(get_f32(BODY + 180), 300.0f);
  put_vec4(VEC, {0, 8, 0, 0});
  put_vec4(PT, {1, 0, 0, 1});  // L = (1,0,0) x (0,8,0) = (0,0,8); w = 8 * 2.5 = 20
  call<u32>(IMPULSE, BODY, VEC, PT);
  EXPECT_NEAR(get_f32(BODY + 312), 12.566371f, 1e-5);
  EXPECT_NEAR(get_f32(BODY + 200), 8.0f * 12.566371f / 20.0f, 1e-5);
}

TEST_F(RigidBody, PairContactHeadOnAndSeparating) {
  make(BODY, {0, 0, 1, 1}, {0, 0, -2, 0}, 1.0f);
  make(OTHER, {0, 0, -1, 1}, {0, 0, 0, 0}, 1.0f);
  put_vec4(PT, {0, 0, 0, 1});
  put_vec4(NRM, {0, 0, 1, 0});
  call<u32>(PAIR_IMPULSE, OUT, BODY, OTHER, PT, NRM, 0.0f);
  Vec4 j = get_vec4(OUT);
  EXPECT_EQ(j[0], 0.0f);
  EXPECT_EQ(j[1], 0.0f);
  EXPECT_FLOAT_EQ(j[2], 1.1f * 2.0f / 2.0f);
  EXPECT_EQ(call<s32>(PAIR, BODY, OTHER, PT, NRM, 0.0f), 1);
  EXPECT_FLOAT_EQ(get_f32(BODY + 184), -0.9f);
  EXPECT_EQ(get_u32(BODY + 328), 1u);  // the other body is asleep: a support
  EXPECT_EQ(get_f32(OTHER + 184), 0.0f);
  // moving apart: no impulse
  put_vec4(BODY + 176, {0, 0, 1, 0});
  EXPECT_EQ(call<s32>(PAIR, BODY, OTHER, PT, NRM, 0.5f), 0);
  call<u32>(PAIR_IMPULSE, OUT, BODY, OTHER, PT, NRM, 0.5f);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 0}));
}

TEST_F(RigidBody, StaticContactBiasAndFriction) {
  make(BODY, {0, 0, 1, 1}, {0, 0, -5, 0}, 2.0f);
  put_vec4(PT, {0, 0, 0, 1});
  put_vec4(NRM, {0, 0, 1, 0});
  EXPECT_EQ(call<s32>(STATIC, BODY, PT, NRM, 0.0f), 1);
  EXPECT_NEAR(get_f32(BODY + 184), -5.0f + 1.1f * 5.3f, 1e-5);
  EXPECT_EQ(get_u32(BODY + 328), 1u);
  // no point velocity at all: nothing
  put_vec4(BODY + 176, {0, 0, 0, 0});
  EXPECT_EQ(call<s32>(STATIC, BODY, PT, NRM, 0.5f), 0);
  // sliding: friction opposes the tangential motion
  put_vec4(BODY + 176, {1, 0, -1, 0});
  EXPECT_EQ(call<s32>(STATIC, BODY, PT, NRM, 0.5f), 1);
  // u = (1, 0, -1.3) after the bias; jn = 1.1 * 1.3 * m; friction 0.5 * jn along -t
  EXPECT_NEAR(get_f32(BODY + 176), 0.5640568f, 1e-5);
  EXPECT_NEAR(get_f32(BODY + 184), 0.43f, 1e-5);
  EXPECT_NEAR(get_f32(BODY + 180), 0.0f, 1e-7);
}

TEST_F(RigidBody, ContactNormalsKeptInOrderUpToSixteen) {
  make(BODY, {0, 0, 0, 1}, {0, 0, 0, 0}, 1.0f);
  for (u32 i = 0; i < 18; ++i) {
    put_vec4(NRM, {f32(i), 0, 0, 0});
    call<u32>(RECORD, BODY, PT, NRM);
  }
  EXPECT_EQ(get_u32(BODY + 328), 16u);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(get_f32(BODY + 336 + 16 * i), f32(i));
  EXPECT_EQ(get_u32(BODY + 592), 0u);
}

TEST_F(RigidBody, SupportedBodyFallsAsleepUnderItsWeight) {
  make(BODY, {0, 0, 1, 1}, {0, 0, 0, 0}, 1.0f);
  const f32 dt = 0.2f;
  for (int i = 0; i < 5; ++i) {
    put_vec4(VEC, {0, 0, -9.8f, 0});
    call<u32>(ADD_FORCE, BODY, VEC, BODY + 96);
    put_vec4(NRM, {0, 0, 1, 0});
    call<u32>(RECORD, BODY, PT, NRM);
    call<u32>(STEP, BODY, dt);
    call<u32>(CLEAR, BODY);
  }
  // supported: stays at rest, timer grows past 0.5 and the body sleeps without moving
  EXPECT_EQ(get_u8(BODY + 320), 1);
  EXPECT_EQ(get_u8(BODY + 321), 1);
  EXPECT_GT(get_f32(BODY + 324), 0.5f);
  EXPECT_EQ(vec(BODY, 96), (Vec4{0, 0, 1, 1}));
  // without the support the same force wakes it
  put_vec4(VEC, {0, 0, -9.8f, 0});
  call<u32>(ADD_FORCE, BODY, VEC, BODY + 96);
  call<u32>(STEP, BODY, dt);
  EXPECT_EQ(get_u8(BODY + 321), 0);
  EXPECT_EQ(get_f32(BODY + 324), 0.0f);
  EXPECT_LT(get_f32(BODY + 104), 1.0f);
}

TEST_F(RigidBody, SpinTurnsTheOrientation) {
  make(BODY, {0, 0, 0, 1}, {0, 0, 1, 0}, 1.0f);
  put_vec4(BODY + 192, {0, 0, 0.4f, 0});  // L: w = 1 about z
  call<u32>(0x23e1d0, BODY);
  EXPECT_NEAR(get_f32(BODY + 312), 1.0f, 1e-6);
  call<u32>(STEP, BODY, 0.1f);
  // r0 turned about z by about 0.1 and kept unit length
  Vec4 r0 = get_vec4(BODY + 112);
  EXPECT_NEAR(std::atan2(r0[1], r0[0]), 0.1, 1e-3);
  EXPECT_NEAR(length(r0), 1.0f, 1e-6);
  EXPECT_EQ(get_vec4(BODY + 160), (Vec4{0, 0, 0, 1}));
}

// Contact counts no body record holds: below 0 nothing is recorded (not in front of the
// normals), past the sixteen normals the rest test reads no more than sixteen.
TEST_F(RigidBody, ContactCountsOutsideTheNormalsReachNothingBeyondThem) {
  make(BODY, {0, 0, 0, 1}, {0, 0, 0, 0}, 1.0f);
  put_vec4(NRM, {0, 0, 1, 0});
  std::vector<u32> before;
  for (u32 a = BODY; a < BODY + 592; a += 4) before.push_back(get_u32(a));
  put_u32(BODY + 328, u32(-1));
  before[328 / 4] = u32(-1);
  call<u32>(RECORD, BODY, PT, NRM);
  for (u32 a = BODY, i = 0; a < BODY + 592; a += 4, ++i) EXPECT_EQ(get_u32(a), before[i]) << a - BODY;
  // Sixteen normals that do not hold the body up, then a normal past the record that would.
  for (u32 i = 0; i < 16; ++i) put_vec4(BODY + 336 + 16 * i, {0, 0, -1, 0});
  put_vec4(BODY + 592, {0, 0, 1, 0});
  put_u32(BODY + 328, 17);
  put_vec4(BODY + 208, {0, 0, -10, 0});  // a force down
  put_u8(BODY + 321, 0);
  call<u32>(0x23eed0, BODY, 0.1f);
  EXPECT_EQ(get_u8(BODY + 320), 0u);  // not at rest: none of the sixteen supports it
  EXPECT_EQ(get_u32(BODY + 328), 0u);
}

}  // namespace rigid_body_test
