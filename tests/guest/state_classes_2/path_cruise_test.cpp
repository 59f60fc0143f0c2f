// The path cruise: entry, path and eye frames with the blend, look and pose matrices, the speed
// clamp, the per-frame update by speed mode, and the bump and strike tests.
#include <cmath>
#include <functional>

#include "tests/guest/state_classes_2/cruise_fixture.h"

namespace sc2_test {
namespace path_cruise_test {

constexpr f32 DEG = 0.017453292f;

class CamCtlCruise : public CruiseTest {};

TEST_F(CamCtlCruise, EnterResetsTheVisitButKeepsSpeedBlendAndBoostDeadline) {
  for (u32 k = 0; k < PCH_BYTES; k += 4) put_u32(D + k, 0x41200000);  // 10.0 everywhere
  put_u8(D + PCH_BLENDING, 1);
  entered();
  EXPECT_EQ(get_u32(D + PCH_PATH), PATH);
  EXPECT_EQ(get_u32(D + PCH_DEF), o.def);
  for (u32 field : {PCH_T, PCH_T_PREV, PCH_OFFSETS, PCH_OFFSETS + 4, PCH_VELOCITIES,
                    PCH_VELOCITIES + 4, PCH_ACCELS, PCH_ACCELS + 4, PCH_OBJ_BANK, PCH_OBJ_PITCH,
                    PCH_LAST_POS, PCH_LAST_POS + 12, PCH_LOOK_PITCH, PCH_LOOK_YAW, PCH_BANK, PCH_MODE})
    EXPECT_EQ(get_u32(D + field), 0u) << field;
  EXPECT_EQ(get_u8(D + PCH_BLENDING), 0u);
  EXPECT_EQ(f(PCH_BUMP_TIME), NOW);
  EXPECT_EQ(f(PCH_GAIN_X), 1.0f);
  EXPECT_EQ(f(PCH_GAIN_Z), 1.0f);
  EXPECT_EQ(f(PCH_LIMIT_X), CR_LIMIT_X);
  EXPECT_EQ(f(PCH_LIMIT_Z), CR_LIMIT_Z);
  // The definition's accelerations unchanged, whatever the profile.
  const std::pair<u32, f32> copied[] = {{PCH_ACC_X_OPPOSE, 40}, {PCH_ACC_X_AGREE, 20},
                                        {PCH_ACC_X_BRAKE, 100}, {PCH_ACC_Z_OPPOSE, 30},
                                        {PCH_ACC_Z_AGREE, 10}, {PCH_ACC_Z_BRAKE, 50}};
  for (auto [field, v] : copied) EXPECT_EQ(f(field), v) << field;
  for (u32 field : {PCH_SPEED, PCH_BLEND_TIME, PCH_BLEND_PATH, PCH_BLEND_T, PCH_BOOST_END})
    EXPECT_EQ(f(field), 10.0f) << field;
  // A second visit keeps the speed the first one left.
  update(0.25f);
  const f32 s = f(PCH_SPEED);
  put_f32(D + PCH_OFFSETS, 3.0f);
  entered();
  EXPECT_EQ(f(PCH_SPEED), s);
  EXPECT_EQ(f(PCH_OFFSETS), 0.0f);
}

// The straight path's turn is the arcsine polynomial's residue at 0: the bank moves toward it.
TEST_F(CamCtlCruise, FollowPathBuildsTheBankedPathAndEyeFrames) {
  entered();
  struct Case {
    f32 t0, dt, ts;
  };
  const Case cases[] = {
      {0.5f, 0.25f, 0.25f},  // dt x k = 0.5 of the way
      {0.5f, 0.25f, 0.0f},   // no scaled step: t stays, the bank still moves
      {0.5f, 1.0f, 0.25f},   // dt x k = 2 overshoots
  };
  for (const Case& k : cases) {
    put_f32(D + PCH_T, k.t0);
    put_f32(D + PCH_BANK, 0.0f);
    call<void>(PCH_FOLLOW, HANDLER, RUNNER, k.dt, k.ts);
    const f32 t = k.t0 + k.ts;
    EXPECT_EQ(f(PCH_T), t);
    EXPECT_EQ(f(PCH_T_PREV), k.t0);
    EXPECT_FLOAT_EQ(f(PCH_BANK), k.dt * CR_BANK_RATE * turn(PATH, t));
    const f32 r = f(PCH_BANK) * DEG, cs = std::cos(r), sn = std::sin(r);
    EXPECT_TRUE(near(v(PCH_FORWARD), {0, 1, 0, 0}));
    EXPECT_TRUE(near(v(PCH_SIDE), {cs, 0, -sn, 0}));
    EXPECT_TRUE(near(v(PCH_UP), {sn, 0, cs, 0}));
    const Vec4 p{0, 80 * t, 0, 1}, lift{sn * HEIGHT / 2, 0, cs * HEIGHT / 2, 0};
    EXPECT_TRUE(near(v(PCH_EYE), {p[0] + lift[0], p[1], p[2] + lift[2], 0}));
    // The eye looks at the look-ahead point lowered by as much as it is raised.
    const f32 gx = -2 * lift[0], gy = 80 * CR_LOOK_AHEAD, gz = -2 * lift[2];
    const f32 len = std::sqrt(gx * gx + gy * gy + gz * gz);
    EXPECT_TRUE(near(v(PCH_EYE_FORWARD), {gx / len, gy / len, gz / len, 0}));
  }
  // A look-ahead point on the path point: the fallback frame, rolled.
  path(PATH, {{3, 4, 5, 1}, {3, 4, 5, 1}, {3, 4, 5, 1}}, {0, 0, 0, 0}, {0, 0, 0, 0}, HEIGHT);
  put_f32(D + PCH_BANK, 0.0f);
  call<void>(PCH_FOLLOW, HANDLER, RUNNER, 0.25f, 0.25f);
  EXPECT_EQ(v(PCH_FORWARD), (Vec4{0, 1, 0, 0}));
  EXPECT_TRUE(near(v(PCH_SIDE), {1, 0, 0, 0}));
  EXPECT_TRUE(near(v(PCH_UP), {0, 0, 1, 0}));
  EXPECT_TRUE(near(v(PCH_EYE), {3, 4, 5 + HEIGHT / 2, 0}));
}

// The bank target is the path's turn at the new time (a quarter turn at time 1: the full bank
// scale, negative to the left), reached by dt x rate of the way.
TEST_F(CamCtlCruise, TheBankFollowsThePathsTurnAtTheNewTime) {
  entered();
  for (bool left : {true, false}) {
    for (f32 dt : {0.25f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << left << " " << dt);
      bent_path(PATH, left, HEIGHT);
      put_f32(D + PCH_T, 0.75f);
      put_f32(D + PCH_BANK, 0.0f);
      call<void>(PCH_FOLLOW, HANDLER, RUNNER, dt, 0.25f);
      EXPECT_EQ(f(PCH_BANK), dt * CR_BANK_RATE * (left ? -BANK_SCALE : BANK_SCALE));
    }
  }
}

TEST_F(CamCtlCruise, BlendMixesTheTwoPathsOverTwoSecondsOfFrameTime) {
  entered();
  line_path(OLD_PATH, {40, 0, 0, 1}, {0, 80, 0, 0}, 4.0f);
  struct Case {
    f32 time, dt;
    bool running;
    f32 w;
  };
  // Smoothstep of time / 2; at 2 seconds the blend ends and takes the current path whole.
  const Case cases[] = {{1.0f, 0.5f, true, 0.5f}, {1.5f, 0.25f, true, 0.84375f},
                        {2.0f, 0.25f, false, 1.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.time);
    put_u8(D + PCH_BLENDING, 1);
    put_u32(D + PCH_BLEND_PATH, OLD_PATH);
    put_f32(D + PCH_BLEND_TIME, k.time - k.dt);
    put_f32(D + PCH_BLEND_T, 0.25f);
    put_f32(D + PCH_T, 0.5f);
    put_f32(D + PCH_BANK, 0.0f);
    call<void>(PCH_FOLLOW, HANDLER, RUNNER, k.dt, 0.125f);
    EXPECT_FLOAT_EQ(f(PCH_BLEND_TIME), k.time);
    EXPECT_EQ(f(PCH_BLEND_T), 0.375f);
    EXPECT_EQ(get_u8(D + PCH_BLENDING), k.running ? 1u : 0u);
    // Bank target: the old path's turn mixed toward the current one's (both the residue of a
    // straight path), reached by dt x k of the way.
    const f32 b1 = turn(PATH, 0.625f), b2 = turn(OLD_PATH, 0.375f);
    EXPECT_NEAR(f(PCH_BANK), k.dt * CR_BANK_RATE * (b2 + k.w * (b1 - b2)), 1e-6f);
    // Position 40 (1 - w) across, height 4 + w (2 - 4).
    const f32 h = 4 + k.w * (HEIGHT - 4), x = 40 * (1 - k.w);
    const f32 r = f(PCH_BANK) * DEG;
    EXPECT_NEAR(f(PCH_EYE), x + std::sin(r) * h / 2, 1e-3f);
    EXPECT_NEAR(f(PCH_EYE + 8), std::cos(r) * h / 2, 1e-3f);
  }
  // One path at one parameter on both sides: the single path's frames for any weight.
  put_u8(D + PCH_BLENDING, 1);
  put_u32(D + PCH_BLEND_PATH, PATH);
  put_f32(D + PCH_BLEND_TIME, 0.5f);
  put_f32(D + PCH_BLEND_T, 0.5f);
  put_f32(D + PCH_T, 0.5f);
  put_f32(D + PCH_BANK, 0.0f);
  call<void>(PCH_FOLLOW, HANDLER, RUNNER, 0.25f, 0.0f);
  const Vec4 eye = v(PCH_EYE), fwd = v(PCH_EYE_FORWARD);
  put_u8(D + PCH_BLENDING, 0);
  put_f32(D + PCH_BANK, 0.0f);
  call<void>(PCH_FOLLOW, HANDLER, RUNNER, 0.25f, 0.0f);
  EXPECT_TRUE(near(eye, v(PCH_EYE)));
  EXPECT_TRUE(near(fwd, v(PCH_EYE_FORWARD)));
}

// In a blend the bank target mixes the two paths' turns: the old path turning right (+30) at its
// time 1, the current one left (-30) at its own.
TEST_F(CamCtlCruise, ABlendMixesTheTwoPathsTurns) {
  entered();
  bent_path(PATH, true, HEIGHT);
  bent_path(OLD_PATH, false, 4.0f, 40.0f);
  put_u8(D + PCH_BLENDING, 1);
  put_u32(D + PCH_BLEND_PATH, OLD_PATH);
  put_f32(D + PCH_BLEND_TIME, 0.0f);
  put_f32(D + PCH_BLEND_T, 0.875f);
  put_f32(D + PCH_T, 0.875f);
  put_f32(D + PCH_BANK, 0.0f);
  call<void>(PCH_FOLLOW, HANDLER, RUNNER, 0.5f, 0.125f);  // blend time 0.5: w = 0.15625
  EXPECT_FLOAT_EQ(f(PCH_BANK), 0.5f * CR_BANK_RATE * (BANK_SCALE + 0.15625f * (-2 * BANK_SCALE)));
  put_f32(D + PCH_BLEND_TIME, 1.0f);
  put_f32(D + PCH_BLEND_T, 0.875f);
  put_f32(D + PCH_T, 0.875f);
  put_f32(D + PCH_BANK, 0.0f);
  call<void>(PCH_FOLLOW, HANDLER, RUNNER, 0.5f, 0.125f);  // blend time 1.5: w = 0.84375
  EXPECT_FLOAT_EQ(f(PCH_BANK), 0.5f * CR_BANK_RATE * (BANK_SCALE + 0.84375f * (-2 * BANK_SCALE)));
}

TEST_F(CamCtlCruise, LookMatrixIsTheMirroredEyeFrameWhileTheAnglesAreZero) {
  entered();
  put_vec4(D + PCH_EYE_SIDE, {0, 1, 0, 0});
  put_vec4(D + PCH_EYE_FORWARD, {-1, 0, 0, 0});
  put_vec4(D + PCH_EYE_UP, {0, 0, 1, 0});
  put_vec4(D + PCH_BONE1, {0, 0, 0, 3});
  call<void>(PCH_LOOK_M, HANDLER, RUNNER, 0.125f, 0.0f, 0.0f);
  // The bone's position lies in the look matrix's translation row: its w is the matrix's.
  EXPECT_EQ(get_mat4(D + PCH_LOOK), (Mat4{{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}}));
  EXPECT_EQ(v(PCH_BONE1), (Vec4{7, 8, 9, 1}));
  EXPECT_EQ(f(PCH_LOOK_YAW), 0.0f);
  // Angles other code left relax toward the zero targets by (1 - dt k) per frame.
  put_f32(D + PCH_LOOK_YAW, 0.2f);
  put_f32(D + PCH_LOOK_PITCH, -0.1f);
  call<void>(PCH_LOOK_M, HANDLER, RUNNER, 0.125f, 0.0f, 0.0f);
  EXPECT_NEAR(f(PCH_LOOK_YAW), 0.1f, 1e-6f);
  EXPECT_NEAR(f(PCH_LOOK_PITCH), -0.05f, 1e-6f);
  EXPECT_NE(get_mat4(D + PCH_LOOK)[0], (Vec4{0, -1, 0, 0}));
  // Inputs drive the targets within the limits: yaw -ux ky, pitch -uz kp.
  put_f32(D + PCH_LOOK_YAW, 0.0f);
  put_f32(D + PCH_LOOK_PITCH, 0.0f);
  call<void>(PCH_LOOK_M, HANDLER, RUNNER, 0.25f, 0.25f, 10.0f);
  EXPECT_NEAR(f(PCH_LOOK_YAW), -0.125f, 1e-6f);
  EXPECT_NEAR(f(PCH_LOOK_PITCH), -0.125f, 1e-6f);
}

TEST_F(CamCtlCruise, ObjectPoseSitsInTheEyeFrameAtTheOffsetsWithNoForwardDistance) {
  const u32 OFF = SCRATCH + 0x100, OUT = SCRATCH + 0x200;
  struct Case {
    f32 x, z, bank, pitch;
    Vec4 want;
  };
  const Case cases[] = {{0, 0, 0.3f, 0.2f, {5, 6, 7, 1}}, {2, 3, 0, 0, {7, 6, 10, 1}},
                        {-1, 0.5f, 0.3f, -0.2f, {4, 6, 7.5f, 1}}};
  for (const Case& k : cases) {
    cruise_frames({5, 6, 7, 1});
    put_f32(D + PCH_OBJ_BANK, k.bank);
    put_f32(D + PCH_OBJ_PITCH, k.pitch);
    put_f32(OFF, k.x);
    put_f32(OFF + 4, k.z);
    call<void>(PCH_POSITION, OUT, HANDLER, RUNNER, OFF);
    EXPECT_TRUE(near(get_vec4(OUT), k.want));
    call<void>(PCH_BUILD, OUT, HANDLER, RUNNER, OFF);
    EXPECT_TRUE(near(get_vec4(OUT + 48), k.want));
    // Unbanked and unpitched the object faces back along the eye's forward axis.
    if (k.bank == 0) {
      EXPECT_TRUE(near(get_vec4(OUT + 16), {0, -1, 0, 0}));
    }
  }
}

TEST_F(CamCtlCruise, SpeedClampHoldsAnAxisAtItsLimitFromTheStoredMotion) {
  const u32 OFF = SCRATCH + 0x100, VEL = OFF + 8, ACC = OFF + 16;
  struct Case {
    f32 dt, vx, vz;
    Vec4 want_v, want_a, want_x;  // (lateral, vertical) in lanes 0 and 1
  };
  // Stored: offsets (1, 2), velocities (2, -1); limits 6 and 4.
  const Case cases[] = {
      {0.5f, 9, -5, {6, -4}, {8, -6}, {4, 0}},
      {0.5f, 6, -4, {6, -4}, {7, 8}, {9, 9}},  // exactly at the limits: untouched
      {0.0f, -9, 1, {-6, 1}, {0, 8}, {1, 9}},  // no step: no acceleration, the stored offset
  };
  for (const Case& k : cases) {
    put_f32(D + PCH_LIMIT_X, CR_LIMIT_X);
    put_f32(D + PCH_LIMIT_Z, CR_LIMIT_Z);
    put_f32(D + PCH_OFFSETS, 1);
    put_f32(D + PCH_OFFSETS + 4, 2);
    put_f32(D + PCH_VELOCITIES, 2);
    put_f32(D + PCH_VELOCITIES + 4, -1);
    const f32 work[6] = {9, 9, k.vx, k.vz, 7, 8};
    for (u32 i = 0; i < 6; ++i) put_f32(OFF + 4 * i, work[i]);
    call<void>(PCH_CLAMP, HANDLER, RUNNER, k.dt, OFF, VEL, ACC);
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_EQ(get_f32(VEL + 4 * i), k.want_v[i]);
      EXPECT_EQ(get_f32(ACC + 4 * i), k.want_a[i]);
      EXPECT_EQ(get_f32(OFF + 4 * i), k.want_x[i]);
    }
  }
}

TEST_F(CamCtlCruise, UpdateSettlesTheModeAndMovesTheSpeedFactor) {
  struct Case {
    s32 mode;
    f32 boost_end;
    f32 limit_x, limit_z, gain, speed;
    size_t signals;
  };
  const Case cases[] = {
      {0, 0, CR_LIMIT_X, CR_LIMIT_Z, 1.0f, 0.5f * CR_BASE, 0},
      {1, 0, CR_SLOW_LIMIT_X, CR_SLOW_LIMIT_Z, 0.25f, 0.5f * CR_BASE * CR_SLOW, 0},
      {2, 0, CR_SLOW_LIMIT_X, CR_SLOW_LIMIT_Z, 0.25f, 0.5f * CR_BASE * CR_SLOW, 0},
      {3, NOW + 1, CR_LIMIT_X, CR_LIMIT_Z, 1.0f, 0.5f * CR_BASE * CR_BOOST, 0},
      {3, NOW - 1, CR_LIMIT_X, CR_LIMIT_Z, 1.0f, 0.5f * CR_BASE * CR_BOOST, 1},
      {5, 0, 99, 98, 7.0f, 0.5f * CR_BASE, 0},  // others keep the settings
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    entered();
    log.clear();
    put_u32(D + PCH_MODE, u32(k.mode));
    put_f32(D + PCH_BOOST_END, k.boost_end);
    put_f32(D + PCH_SPEED, 0.0f);
    put_f32(D + PCH_LIMIT_X, 99);
    put_f32(D + PCH_LIMIT_Z, 98);
    put_f32(D + PCH_GAIN_X, 7);
    put_f32(D + PCH_GAIN_Z, 7);
    EXPECT_EQ(update(0.25f), -1);
    EXPECT_EQ(f(PCH_LIMIT_X), k.limit_x);
    EXPECT_EQ(f(PCH_LIMIT_Z), k.limit_z);
    EXPECT_EQ(f(PCH_GAIN_X), k.gain);
    EXPECT_EQ(f(PCH_GAIN_Z), k.gain);
    EXPECT_EQ(f(PCH_SPEED), k.speed);
    EXPECT_EQ(get_f32(PRH_FRAME_SPEED), k.speed);
    EXPECT_EQ(f(PCH_T), k.speed * 0.25f);
    EXPECT_EQ(events(o.o), std::vector<u32>(k.signals, PRH_SIGNAL_BOOST_OVER));
    // The object is placed where its pose puts it.
    EXPECT_EQ(v(PCH_LAST_POS), get_vec4(last(op(52)).a[1] + 48));
    EXPECT_EQ(count(op(52)), 1u);
  }
}

TEST_F(CamCtlCruise, ASlowModeCutsTheVelocityAndTheObjectLeansIntoTheCut) {
  entered();
  update(0.25f);
  put_u32(D + PCH_MODE, 1);
  put_f32(D + PCH_VELOCITIES, 5.0f);
  const f32 x0 = f(PCH_OFFSETS);
  update(0.25f);
  EXPECT_EQ(f(PCH_VELOCITIES), CR_SLOW_LIMIT_X);
  const f32 a = (CR_SLOW_LIMIT_X - 5.0f) / 0.25f;
  EXPECT_EQ(f(PCH_ACCELS), a);
  EXPECT_EQ(f(PCH_OFFSETS), x0 + CR_SLOW_LIMIT_X * 0.25f);
  // Bank target clamp(a / 20, -1, 1) x 0.5, reached by dt x rate = 0.75 of the way.
  const f32 target = std::max(-1.0f, std::min(1.0f, a / 20.0f)) * 0.5f;
  EXPECT_NEAR(f(PCH_OBJ_BANK), 0.75f * target, 1e-6f);
  EXPECT_EQ(f(PCH_OBJ_PITCH), 0.0f);
  // With no step nothing advances and the leans hold.
  const f32 t = f(PCH_T), bank = f(PCH_OBJ_BANK);
  update(0.0f);
  EXPECT_EQ(f(PCH_T), t);
  EXPECT_EQ(f(PCH_OBJ_BANK), bank);
}

// The bump: the sphere (radius 8) swept from the last placed position (0, 6, 0) to the position
// for the offsets (0, 10, 0) meets a surface (triangle flags 1) of the world, here the plane
// y = 16 facing back along the path, halfway.
TEST_F(CamCtlCruise, BumpReactsAtMostEveryHalfSecondOfClockTime) {
  entered();
  cruise_frames({0, 10, 0, 1});
  put_vec4(D + PCH_LAST_POS, {0, 6, 0, 1});
  auto plane = [](f32 y) { return Vec4{-200, y, -200, 1}; };
  const Vec4 e1 = {400, 0, 0, 0}, e2 = {0, 0, 400, 0};
  const u32 wall = world.quad(5, plane(16), e1, e2, 1);
  effect_registry(2, {138});
  const u32 OFF = SCRATCH + 0x100;
  put_f32(OFF, 0);
  put_f32(OFF + 4, 0);
  struct Case {
    f32 clock;
    bool reacts;
  };
  for (const Case& k : {Case{NOW, true}, Case{NOW + 0.4f, false}, Case{NOW + 0.6f, true}}) {
    SCOPED_TRACE(k.clock);
    log.clear();
    put_f32(PRH_CLOCK_TIME, k.clock);
    call<void>(PCH_BUMP, HANDLER, RUNNER, OFF, OFF, OFF, 0.25f);
    EXPECT_EQ(count(op(PRH_OBJ_OP_EVENT_CALL)), k.reacts ? 1u : 0u);
    EXPECT_EQ(events(o.o), k.reacts ? std::vector<u32>{131} : std::vector<u32>{});
  }
  EXPECT_EQ(f(PCH_BUMP_TIME), NOW + 0.6f + 0.5f);
  const Call react = last(op(PRH_OBJ_OP_EVENT_CALL));
  EXPECT_EQ(react.a[3], 100u);
  EXPECT_EQ(rumbles(1).back(), (Rumble{0, 0.5f, 1.0f}));
  // Effect 138 where the sphere met the plane, each time the bump reacted.
  const auto fx = live_effects();
  ASSERT_EQ(fx.size(), 2u);
  for (const Live& e : fx) EXPECT_TRUE(near(e.at, {0, 8, 0, 1}, 1e-3f));
  // The sweep ends at the position for the offsets with radius 8: the plane y = 17.5 is met, the
  // plane y = 18.5 not; nor a triangle of other flags.
  struct Reach {
    f32 y;
    u16 flags;
    bool reacts;
  };
  for (const Reach& k : {Reach{17.5f, 1, true}, Reach{18.5f, 1, false}, Reach{16, 2, false}}) {
    SCOPED_TRACE(k.y);
    world.reset();
    world.quad(5, plane(k.y), e1, e2, k.flags);
    put_f32(PRH_CLOCK_TIME, get_f32(PRH_CLOCK_TIME) + 5);
    log.clear();
    call<void>(PCH_BUMP, HANDLER, RUNNER, OFF, OFF, OFF, 0.25f);
    EXPECT_EQ(count(op(PRH_OBJ_OP_EVENT_CALL)), k.reacts ? 1u : 0u);
  }
  (void)wall;
  // Mode 2's softer reaction on motor 1.
  world.reset();
  world.quad(5, plane(16), e1, e2, 1);
  put_f32(PRH_CLOCK_TIME, get_f32(PRH_CLOCK_TIME) + 5);
  log.clear();
  put_u32(D + PCH_MODE, 2);
  call<void>(PCH_BUMP, HANDLER, RUNNER, OFF, OFF, OFF, 0.25f);
  EXPECT_EQ(last(op(PRH_OBJ_OP_EVENT_CALL)).a[3], 0u);
  EXPECT_TRUE(events(o.o).empty());
  EXPECT_EQ(rumbles(1).back().motor, 1u);
}

TEST_F(CamCtlCruise, StrikeSendsEachStruckGameObjectARecordMarkedFromBehind) {
  entered();
  cruise_frames({0, 10, 0, 1});
  record_messages(48);
  const Obj ahead = large_object(1), behind = large_object(2), other = large_object(3, 0x5c9800);
  put_u32(0x5c9800 + 4, 0);
  put_vec4(ahead.o + LOBJ_POSITION, {0, 20, 0, 1});   // the rider at a smaller y: no mark
  put_vec4(behind.o + LOBJ_POSITION, {0, 0, 0, 1});   // the rider at a larger y: marked
  put_f32(ahead.o + LOBJ_HEADING, 0.0f);
  put_f32(behind.o + LOBJ_HEADING, 0.0f);
  // Their bodies where the sphere (radius 8) swept from (0, 0, 0) to (0, 10, 0) meets them, with
  // masks the strike takes (bits of 0x100d); beside them a body of the rider's own (the word at
  // PCH_OBJ_QUERY_WORD names it), one of its partner's, and one whose mask the strike does not
  // take: none of these is struck.
  const Obj partner = large_object(4);
  put_u32(o.o + PRH_OBJ_PARTNER, partner.o);
  const u32 own = world.sphere(o.o, {0, 5, 0, 1}, 1.0f, 0x4);
  world.sphere(ahead.o, {0, 5, 0, 1}, 1.0f, 0x1);
  world.sphere(0, {0, 5, 0, 1}, 1.0f, 0x4);
  const u32 partners = world.sphere(partner.o, {0, 5, 0, 1}, 1.0f, 0x4);
  world.sphere(other.o, {0, 5, 0, 1}, 1.0f, 0x8);
  world.sphere(large_object(5).o, {0, 5, 0, 1}, 1.0f, 0x10);
  world.sphere(behind.o, {0, 5, 0, 1}, 1.0f, 0x1000);
  put_u32(o.o + PCH_OBJ_QUERY_WORD, own);
  put_u32(partner.o + PCH_OBJ_QUERY_WORD, partners);
  const u32 OFF = SCRATCH + 0x100;
  put_f32(OFF, 0);
  put_f32(OFF + 4, 0);
  struct Case {
    s32 mode;
    u32 amount, motor;
    size_t signals;
  };
  for (const Case& k : {Case{0, 1000, 0, 1}, Case{2, 10000, 1, 0}}) {
    SCOPED_TRACE(k.mode);
    messages.clear();
    log.clear();
    put_u32(D + PCH_MODE, u32(k.mode));
    call<void>(PCH_STRIKE, HANDLER, RUNNER, OFF, 0.25f);
    ASSERT_EQ(messages.size(), 2u);
    for (u32 i = 0; i < 2; ++i) {
      const auto& m = messages[i];
      EXPECT_EQ(m[0], HITR_VTABLE_ADDRESS);
      EXPECT_EQ(m[1], HITR_CODE_CONTACT | (HITR_BYTES << 16));
      for (u32 w = 2; w < 8; ++w) EXPECT_EQ(m[w], 0u);
      EXPECT_EQ(m[8], o.o);
      EXPECT_EQ(m[9], k.amount);
      EXPECT_EQ(m[10], 0u);
      EXPECT_EQ(m[11], i == 0 ? 258u : 258u | 0x400u);
    }
    EXPECT_EQ(calls(op(32))[0].a[0], ahead.o);
    EXPECT_EQ(calls(op(32))[1].a[0], behind.o);
    EXPECT_EQ(events(o.o).size(), k.signals);
    EXPECT_EQ(rumbles(1).back().motor, k.motor);
  }
  // Nothing met: no reaction, no record.
  world.clear_bodies();
  messages.clear();
  log.clear();
  call<void>(PCH_STRIKE, HANDLER, RUNNER, OFF, 0.25f);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(count(op(PRH_OBJ_OP_EVENT_CALL)), 0u);
}

TEST_F(CamCtlCruise, EveryEntryIsReachedThroughPs2Call) {
  const u32 OFF = SCRATCH + 0x100, VEL = OFF + 8, ACC = OFF + 16, OUT = SCRATCH + 0x200;
  struct Entry {
    u32 address;
    std::function<void()> run;
  };
  const Entry entries[] = {
      {PCH_ENTER, [&] { put_u32(D + PCH_PATH, 0); call<s32>(PCH_ENTER, HANDLER, RUNNER); EXPECT_EQ(get_u32(D + PCH_PATH), PATH); }},
      {PCH_UPDATE, [&] { put_f32(D + PCH_SPEED, 0); call<s32>(PCH_UPDATE, HANDLER, RUNNER, 0.25f); EXPECT_EQ(f(PCH_SPEED), 0.5f); }},
      {PCH_FOLLOW, [&] { put_f32(D + PCH_T, 0.5f); call<void>(PCH_FOLLOW, HANDLER, RUNNER, 0.0f, 0.25f); EXPECT_EQ(f(PCH_T), 0.75f); }},
      {PCH_LOOK_M, [&] { put_f32(D + PCH_BONE1, 0); call<void>(PCH_LOOK_M, HANDLER, RUNNER, 0.125f, 0.0f, 0.0f); EXPECT_EQ(v(PCH_BONE1)[0], 7.0f); }},
      {PCH_POSITION, [&] { cruise_frames(); put_f32(OFF, 2); put_f32(OFF + 4, 3); call<void>(PCH_POSITION, OUT, HANDLER, RUNNER, OFF); EXPECT_TRUE(near(get_vec4(OUT), {2, 0, 3, 1})); }},
      {PCH_BUILD, [&] { cruise_frames(); call<void>(PCH_BUILD, OUT, HANDLER, RUNNER, OFF); EXPECT_TRUE(near(get_vec4(OUT + 48), {2, 0, 3, 1})); }},
      {PCH_STRIKE, [&] { world.sphere(large_object(6).o, v(PCH_LAST_POS), 1.0f, 1); log.clear(); call<void>(PCH_STRIKE, HANDLER, RUNNER, OFF, 0.0f); EXPECT_EQ(count(op(PCH_STRUCK_OP_MESSAGE)), 1u); }},
      {PCH_BUMP, [&] { world.quad(5, {-200, -200, 10, 1}, {0, 400, 0, 0}, {400, 0, 0, 0}, 1); log.clear(); call<void>(PCH_BUMP, HANDLER, RUNNER, OFF, VEL, ACC, 0.0f); EXPECT_EQ(count(op(PRH_OBJ_OP_EVENT_CALL)), 1u); }},
      {PCH_SPEEDS, [&] { put_f32(D + PCH_ACC_Z_BRAKE, 0); call<void>(PCH_SPEEDS, HANDLER, RUNNER); EXPECT_EQ(f(PCH_ACC_Z_BRAKE), 50.0f); }},
      {PCH_CLAMP, [&] { put_f32(D + PCH_LIMIT_X, 6); put_f32(VEL, 9); call<void>(PCH_CLAMP, HANDLER, RUNNER, 0.5f, OFF, VEL, ACC); EXPECT_EQ(get_f32(VEL), 6.0f); }},
      {PCH_POSE, [&] { cruise_frames({1, 2, 3, 1}); put_f32(D + PCH_OFFSETS, 0); put_f32(D + PCH_OFFSETS + 4, 0); call<void>(PCH_POSE, HANDLER, RUNNER); EXPECT_TRUE(near(v(PCH_LAST_POS), {1, 2, 3, 1})); }},
  };
  entered();
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
}

}  // namespace path_cruise_test
}  // namespace sc2_test
