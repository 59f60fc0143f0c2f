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

TEST_F(CamCtlCruise, FollowPathBuildsTheBankedPathAndEyeFrames) {
  entered();
  bank_at = 10.0f;
  struct Case {
    f32 t0, dt, ts, bank;
  };
  const Case cases[] = {
      {0.5f, 0.25f, 0.25f, 5.0f},  // dt x k = 0.5 of the way
      {0.5f, 0.25f, 0.0f, 5.0f},   // no scaled step: t stays, the bank still moves
      {0.5f, 1.0f, 0.25f, 20.0f},  // dt x k = 2 overshoots
  };
  for (const Case& k : cases) {
    put_f32(D + PCH_T, k.t0);
    put_f32(D + PCH_BANK, 0.0f);
    call<void>(PCH_FOLLOW, HANDLER, RUNNER, k.dt, k.ts);
    const f32 t = k.t0 + k.ts;
    EXPECT_EQ(f(PCH_T), t);
    EXPECT_EQ(f(PCH_T_PREV), k.t0);
    EXPECT_FLOAT_EQ(f(PCH_BANK), k.bank);
    const f32 r = k.bank * DEG, cs = std::cos(r), sn = std::sin(r);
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
  path_at = [](u32, f32) { return Vec4{3, 4, 5, 1}; };
  put_f32(D + PCH_BANK, 0.0f);
  bank_at = 0.0f;
  call<void>(PCH_FOLLOW, HANDLER, RUNNER, 0.25f, 0.25f);
  EXPECT_EQ(v(PCH_FORWARD), (Vec4{0, 1, 0, 0}));
  EXPECT_TRUE(near(v(PCH_SIDE), {1, 0, 0, 0}));
  EXPECT_TRUE(near(v(PCH_UP), {0, 0, 1, 0}));
  EXPECT_TRUE(near(v(PCH_EYE), {3, 4, 5 + HEIGHT / 2, 0}));
}

TEST_F(CamCtlCruise, BlendMixesTheTwoPathsOverTwoSecondsOfFrameTime) {
  entered();
  path_at = [](u32 path, f32 t) { return path == PATH ? Vec4{0, 80 * t, 0, 1} : Vec4{40, 80 * t, 0, 1}; };
  stub_with(PRH_CALL_ST39_BANK_AT, [](GuestContext& c) { c.fpr[0].f = reg_u32(c, R_A0) == PATH ? 10.0f : 30.0f; });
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
    // Bank target 30 + w (10 - 30), reached by dt x k of the way.
    EXPECT_NEAR(f(PCH_BANK), k.dt * CR_BANK_RATE * (30 + k.w * (10 - 30)), 1e-4f);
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

TEST_F(CamCtlCruise, BumpReactsAtMostEveryHalfSecondOfClockTime) {
  entered();
  cruise_frames({0, 10, 0, 1});
  put_vec4(D + PCH_LAST_POS, {0, 6, 0, 1});
  capsule = [this](u32 q) {
    put_u32(q + guest::CQ_HIT, 1);
    put_u32(q + guest::CQ_TRI, 0x5c9000);
    put_f32(q + guest::CQ_T, 0.5f);
  };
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
  // The sweep: from the last placed position to the position for the offsets, radius 8.
  const u32 q = queries.back();
  EXPECT_EQ(get_vec4(q + guest::CQ_START), (Vec4{0, 6, 0, 1}));
  EXPECT_EQ(get_vec4(q + guest::CQ_END), (Vec4{0, 10, 0, 1}));
  EXPECT_EQ(get_vec4(q + guest::CQ_DIR), (Vec4{0, 4, 0, 0}));
  for (u32 r : {guest::CQ_RADIUS, guest::CQ_RADIUS_H, guest::CQ_RADIUS_V}) EXPECT_EQ(get_f32(q + r), 8.0f);
  EXPECT_EQ(get_u32(q + guest::CQ_TRI_INCLUDE), 1u);
  // A hit without a triangle, and mode 2's softer reaction on motor 1.
  put_f32(PRH_CLOCK_TIME, NOW + 5);
  capsule = [this](u32 q2) { put_u32(q2 + guest::CQ_HIT, 1); };
  log.clear();
  call<void>(PCH_BUMP, HANDLER, RUNNER, OFF, OFF, OFF, 0.25f);
  EXPECT_EQ(count(op(PRH_OBJ_OP_EVENT_CALL)), 0u);
  capsule = [this](u32 q2) {
    put_u32(q2 + guest::CQ_HIT, 1);
    put_u32(q2 + guest::CQ_TRI, 0x5c9000);
  };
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
  put_u32(o.o + PCH_OBJ_QUERY_WORD, 0x111);
  const u32 BODIES = 0x5c9a00;
  const u32 owners[4] = {ahead.o, 0, other.o, behind.o};
  for (u32 i = 0; i < 4; ++i) put_u32(BODIES + 0x100 * i + 4, owners[i]);
  bool hit_any = true;
  nearest = [&](u32 q) {
    if (!hit_any) return;
    put_u32(q + guest::CQ_HIT, 1);
    put_u32(q + guest::CQ_TOUCH_COUNT, 4);
    for (u32 i = 0; i < 4; ++i) put_u32(q + guest::CQ_TOUCH_BODIES + 4 * i, BODIES + 0x100 * i);
  };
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
  const u32 q = queries.back();
  EXPECT_EQ(get_u32(q + guest::CQ_EXCLUDE_A), 0x111u);
  EXPECT_EQ(get_u32(q + guest::CQ_EXCLUDE_B), 0u);
  EXPECT_EQ(get_u32(q + guest::CQ_BODY_INCLUDE), 0x100du);
  EXPECT_EQ(get_u32(q + guest::CQ_TRI_INCLUDE), 0xffffffffu);
  EXPECT_EQ(get_f32(q + guest::CQ_RADIUS_SQ), 64.0f);
  // Nothing met: no reaction, no record.
  hit_any = false;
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
      {PCH_STRIKE, [&] { queries.clear(); call<void>(PCH_STRIKE, HANDLER, RUNNER, OFF, 0.0f); EXPECT_EQ(queries.size(), 1u); }},
      {PCH_BUMP, [&] { queries.clear(); call<void>(PCH_BUMP, HANDLER, RUNNER, OFF, VEL, ACC, 0.0f); EXPECT_EQ(queries.size(), 1u); }},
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
