// The path ride's frames: the path and eye frames from the path object (single path and blend),
// the stick's look offset and the object's pose in the eye frame.
#include "guest/math/math.h"
#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {
namespace path_ride_frames_test {

constexpr f32 DEG = 0.017453292f;

struct V3 {
  double x, y, z;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 mul(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) { return mul(a, 1 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z)); }
Vec4 vec(V3 a) { return {f32(a.x), f32(a.y), f32(a.z), 0}; }

class Frames : public RideTest {
 protected:
  void follow(f32 ts) { call<void>(FOLLOW, HANDLER, RUNNER, 9.0f, ts); }
  // The eye frame the ride builds from path point p, look-ahead point l, rolled up vector u_r
  // and height h.
  void expect_eye(V3 p, V3 l, V3 u_r, double h) {
    const V3 eye = add(p, mul(u_r, h / 2));
    const V3 f2 = unit(sub(sub(l, mul(u_r, h / 2)), eye));
    const V3 s2 = cross(f2, u_r);
    EXPECT_TRUE(near(v(PRH_EYE), vec(eye)));
    EXPECT_TRUE(near(v(PRH_EYE_FORWARD), vec(f2)));
    EXPECT_TRUE(near(v(PRH_EYE_SIDE), vec(s2)));
    EXPECT_TRUE(near(v(PRH_EYE_UP), vec(cross(s2, f2))));
  }
};

// On the straight path the turn is the arcsine polynomial's residue at 0 (shaped by the bank
// scale), so the bank falls toward about 0.
TEST_F(Frames, ASinglePathAdvancesAndRollsTowardItsBank) {
  put_f32(D + PRH_T, 1.0f);
  put_f32(D + PRH_BANK, 6.0f);
  put_u32(D + PRH_PATH, PATH);
  follow(0.25f);
  EXPECT_EQ(f(PRH_T_PREV), 1.0f);
  EXPECT_EQ(f(PRH_T), 1.25f);
  const f32 target = turn(PATH, 1.25f);
  EXPECT_NEAR(target, 0.0f, 2e-3f);
  EXPECT_FLOAT_EQ(f(PRH_BANK), 6.0f + 0.25f * BANK_RATE * (target - 6.0f));
  const double r = f(PRH_BANK) * DEG;
  EXPECT_TRUE(near(v(PRH_POS), {0, 100, 0, 1}));
  EXPECT_TRUE(near(v(PRH_FORWARD), {0, 1, 0, 0}));
  EXPECT_TRUE(near(v(PRH_SIDE), {f32(std::cos(r)), 0, f32(-std::sin(r)), 0}));
  const V3 u_r{std::sin(r), 0, std::cos(r)};
  EXPECT_TRUE(near(v(PRH_UP), vec(u_r)));
  expect_eye({0, 100, 0}, {0, 110, 0}, u_r, HEIGHT);
  // No step: the parameter stays and its previous value equals it.
  follow(0.0f);
  EXPECT_EQ(f(PRH_T_PREV), 1.25f);
  EXPECT_EQ(f(PRH_T), 1.25f);
}

// The bank target is the path's turn at the new time: a quarter turn at time 1 is the full bank
// scale, negative to the left.
TEST_F(Frames, TheBankFollowsThePathsTurnAtTheNewTime) {
  for (bool left : {true, false}) {
    SCOPED_TRACE(left);
    bent_path(PATH, left, HEIGHT);
    EXPECT_EQ(turn(PATH, 1.0f), left ? -BANK_SCALE : BANK_SCALE);
    EXPECT_NE(turn(PATH, 0.75f), turn(PATH, 1.0f));
    put_f32(D + PRH_T, 0.75f);
    put_f32(D + PRH_BANK, 6.0f);
    put_u32(D + PRH_PATH, PATH);
    follow(0.25f);
    EXPECT_EQ(f(PRH_BANK), 6.0f + 0.25f * BANK_RATE * ((left ? -BANK_SCALE : BANK_SCALE) - 6.0f));
  }
}

TEST_F(Frames, ALookAheadOnThePathPointFallsBackToFixedAxes) {
  path(PATH, {{3, 4, 5, 1}, {3, 4, 5, 1}, {3, 4, 5, 1}}, {0, 0, 0, 0}, {0, 0, 0, 0}, HEIGHT);
  put_u32(D + PRH_PATH, PATH);
  follow(0.25f);
  EXPECT_TRUE(near(v(PRH_FORWARD), {0, 1, 0, 0}));
  EXPECT_TRUE(near(v(PRH_SIDE), {1, 0, 0, 0}));
  EXPECT_TRUE(near(v(PRH_UP), {0, 0, 1, 0}));
  expect_eye({3, 4, 5}, {3, 5, 5}, {0, 0, 1}, HEIGHT);
}

TEST_F(Frames, APathStraightUpDegenerates) {
  line_path(PATH, {0, 0, 0, 1}, {0, 0, 10, 0}, HEIGHT);
  put_u32(D + PRH_PATH, PATH);
  follow(0.25f);
  EXPECT_TRUE(near(v(PRH_FORWARD), {0, 0, 1, 0}));
  EXPECT_TRUE(near(v(PRH_SIDE), {0, 0, 0, 0}));
  EXPECT_TRUE(near(v(PRH_UP), {0, 0, 0, 0}));
  EXPECT_TRUE(near(v(PRH_EYE), v(PRH_POS)));
  EXPECT_TRUE(near(v(PRH_EYE_SIDE), {0, 0, 0, 0}));
}

// A change of path mixes the two paths by a smoothstep over two units of scaled time; the bank
// follows the turn between the motion and the way to the current path's look-ahead point.
TEST_F(Frames, ABlendMixesTheTwoPaths) {
  line_path(OLD_PATH, {10, 0, 4, 1}, {0, 80, 0, 0}, 4.0f);
  auto start = [&](f32 time) {
    put_u32(D + PRH_PATH, PATH);
    put_u32(D + PRH_BLEND_PATH, OLD_PATH);
    put_u8(D + PRH_BLENDING, 1);
    put_f32(D + PRH_BLEND_TIME, time);
    put_f32(D + PRH_T, 0.75f);
    put_f32(D + PRH_BLEND_T, 0.75f);
    put_f32(D + PRH_BANK, 0.0f);
    put_vec4(D + PRH_BLEND_PREV_POS, {5, 70, 2, 1});
  };
  start(0.75f);
  follow(0.25f);  // blend time 1.0: w = 0.5
  EXPECT_EQ(get_u8(D + PRH_BLENDING), 1u);
  EXPECT_EQ(f(PRH_BLEND_TIME), 1.0f);
  EXPECT_EQ(f(PRH_BLEND_T), 1.0f);
  EXPECT_TRUE(near(v(PRH_POS), {5, 80, 2, 1}));
  EXPECT_EQ(v(PRH_BLEND_PREV_POS), v(PRH_POS));
  // The motion (0, 1) against the way (-5, 10) to the current look-ahead point.
  const double turn = -5 / std::sqrt(125.0);
  const double target = 2 * std::asin(turn) / M_PI * BANK_SCALE;
  EXPECT_NEAR(f(PRH_BANK), 2 * 0.5 * 0.25 * BANK_RATE * target, 2e-3);
  const V3 side = {1, 0, 0}, up = {0, 0, 1};
  const double r = f(PRH_BANK) * DEG;
  const V3 u_r = add(mul(up, std::cos(r)), mul(side, std::sin(r)));
  EXPECT_TRUE(near(v(PRH_UP), vec(u_r), 2e-4f));
  expect_eye({5, 80, 2}, {5, 90, 2}, u_r, 3.0);  // height halfway between 4 and 2

  // The blend ends at time 2: the current path alone, the flag cleared.
  start(1.875f);
  follow(0.25f);
  EXPECT_EQ(get_u8(D + PRH_BLENDING), 0u);
  EXPECT_TRUE(near(v(PRH_POS), {0, 80, 0, 1}));
  // The motion (-5, 10) against the way (0, 10): the other sense, at full weight.
  EXPECT_NEAR(f(PRH_BANK), 2 * 1.0 * 0.25 * BANK_RATE * -target, 2e-3);
  const double r2 = f(PRH_BANK) * DEG;
  expect_eye({0, 80, 0}, {0, 90, 0}, add(mul(up, std::cos(r2)), mul(side, std::sin(r2))), HEIGHT);
}

TEST_F(Frames, NoTurnInABlendBanksTowardZero) {
  line_path(OLD_PATH, {0, 0, 4, 1}, {0, 80, 0, 0}, 4.0f);
  put_u32(D + PRH_PATH, PATH);
  put_u32(D + PRH_BLEND_PATH, OLD_PATH);
  put_u8(D + PRH_BLENDING, 1);
  put_f32(D + PRH_BLEND_TIME, 0.75f);
  put_f32(D + PRH_T, 0.75f);
  put_f32(D + PRH_BLEND_T, 0.75f);
  put_f32(D + PRH_BANK, 8.0f);
  put_vec4(D + PRH_BLEND_PREV_POS, {0, 70, 2, 1});
  follow(0.25f);
  // Halfway to a target of 0 (up to the arcsine polynomial's residual at 0, 6.8e-5).
  EXPECT_NEAR(f(PRH_BANK), 4.0f, 1e-3f);
  EXPECT_GE(f(PRH_BANK), 4.0f) << "no turn counts as a left one";
}

// The look offset follows the stick within its limits at the smoothing rate; its matrix is
// Rx(pitch) x Rz(yaw), each rotation skipped at 0.
TEST_F(Frames, TheStickTurnsTheLookOffset) {
  struct Case {
    f32 ux, uz;
    u8 invert;
    f32 dt, pitch0, yaw0, pitch, yaw;
  };
  const Case cases[] = {
      {0, 0, 0, 0.125f, 0, 0, 0, 0},
      {1, 0, 0, 0.125f, 0, 0, 0, 0.5f * -YAW_LIMIT},               // yaw target clamped
      {-0.25f, 0, 0, 0.125f, 0, 0, 0, 0.5f * 0.125f},
      {0, 0.5f, 0, 0.125f, 0, 0, 0.5f * -PITCH_DOWN, 0},             // down, clamped
      {0, 0.5f, 1, 0.125f, 0, 0, 0.5f * 0.1875f, 0},                 // inverted: up
      {0, 1.0f, 1, 0.125f, 0, 0, 0.5f * PITCH_UP, 0},                // up, clamped
      {0, 0, 0, 0.125f, 0.25f, -0.125f, 0.125f, -0.0625f},           // relaxing by half
      {0, 0, 0, 0.5f, 0.125f, 0, -0.125f, 0},                        // dt x k = 2 overshoots
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ux << " " << k.uz << " " << int(k.invert));
    put_u8(INVERT_OPTION, k.invert);
    put_f32(D + PRH_LOOK_PITCH, k.pitch0);
    put_f32(D + PRH_LOOK_YAW, k.yaw0);
    put_mat4(D + PRH_LOOK, {});
    call<void>(LOOK, HANDLER, RUNNER, k.dt, k.ux, k.uz);
    EXPECT_EQ(f(PRH_LOOK_PITCH), k.pitch);
    EXPECT_EQ(f(PRH_LOOK_YAW), k.yaw);
    guest::mat4_identity(ctx, SCRATCH);
    if (k.yaw != 0) guest::mat4_prerotate_z(ctx, SCRATCH, k.yaw);
    if (k.pitch != 0) guest::mat4_prerotate_x(ctx, SCRATCH, k.pitch);
    EXPECT_EQ(get_mat4(D + PRH_LOOK), get_mat4(SCRATCH));
    if (k.pitch == 0 && k.yaw == 0) {
      EXPECT_EQ(get_mat4(D + PRH_LOOK), (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
    }
  }
}

// The object faces backward along the path in the eye frame at (x, distance, z).
TEST_F(Frames, ThePoseFacesBackwardAtTheOffsets) {
  plain_frames();
  put_f32(SCRATCH, 1.5f);
  put_f32(SCRATCH + 4, -0.5f);
  call<void>(BUILD, SCRATCH + 64, HANDLER, RUNNER, SCRATCH);
  EXPECT_EQ(get_mat4(SCRATCH + 64),
            (Mat4{{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {1.5f, DISTANCE, -0.5f, 1}}}));
  // The translation is E + x S2 + d F2 + z U2, with the eye rows as they are.
  put_vec4(D + PRH_EYE, {5, 6, 7, 1});
  put_vec4(D + PRH_EYE_SIDE, {2, 0, 0, 0});
  put_vec4(D + PRH_EYE_FORWARD, {0, 1, 1, 0});
  call<void>(BUILD, SCRATCH + 64, HANDLER, RUNNER, SCRATCH);
  EXPECT_EQ(get_vec4(SCRATCH + 112), (Vec4{5 + 3, 6 + DISTANCE, 7 + DISTANCE - 0.5f, 1}));
  // The position alone: 16 bytes, nothing around them.
  for (u32 k = 0; k < 48; k += 4) put_u32(SCRATCH + 128 + k, 0xcccccccc);
  call<void>(POSITION, SCRATCH + 144, HANDLER, RUNNER, SCRATCH);
  EXPECT_EQ(get_vec4(SCRATCH + 144), get_vec4(SCRATCH + 112));
  EXPECT_EQ(get_u32(SCRATCH + 140), 0xccccccccu);
  EXPECT_EQ(get_u32(SCRATCH + 160), 0xccccccccu);
}

TEST_F(Frames, ThePoseLeansByBankAndPitch) {
  plain_frames();
  put_f32(SCRATCH, 0.0f);
  put_f32(SCRATCH + 4, 0.0f);
  const f32 bank = 0.5f;
  put_f32(D + PRH_OBJ_BANK, bank);
  call<void>(BUILD, SCRATCH + 64, HANDLER, RUNNER, SCRATCH);
  const Mat4 m = get_mat4(SCRATCH + 64);
  EXPECT_TRUE(near(m[0], {-std::cos(bank), 0, std::sin(bank), 0}));
  EXPECT_TRUE(near(m[1], {0, -1, 0, 0}));
  EXPECT_TRUE(near(m[2], {std::sin(bank), 0, std::cos(bank), 0}));
  EXPECT_EQ(m[3], (Vec4{0, DISTANCE, 0, 1}));
  // Pitch turns the lean about its side axis after the bank.
  put_f32(D + PRH_OBJ_BANK, 0.0f);
  put_f32(D + PRH_OBJ_PITCH, 0.25f);
  call<void>(BUILD, SCRATCH + 64, HANDLER, RUNNER, SCRATCH);
  put_mat4(SCRATCH + 128, {{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  guest::mat4_rotate_x(ctx, SCRATCH + 128, 0.25f);
  const Mat4 pitched = get_mat4(SCRATCH + 64), want = get_mat4(SCRATCH + 128);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(pitched[i], want[i])) << i;
  EXPECT_FALSE(near(pitched[1], {0, -1, 0, 0}));
}

}  // namespace path_ride_frames_test
}  // namespace sc2_test
