// The path ride's entry and per-frame update: the speed modes, the speed factor and its view
// effects, the stick's offset motion, the helpers' corrections, the leans and the signals.
#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {
namespace path_ride_test {

constexpr f32 DT = 0.125f;

class PathRide : public RideTest {
 protected:
  // The speed factor after one update from `from` toward `target`.
  static f32 approached(f32 from, f32 target, f32 dt) {
    return from + (target - from) * (dt * APPROACH);
  }
};

TEST_F(PathRide, EnterResetsTheVisitAndKeepsTheBlendAndTimers) {
  for (u32 k = 0; k < PRH_BYTES; k += 4) put_u32(D + k, 0x3f000000 + k);  // leftovers: 0.5 and up
  put_u32(D + PRH_MODE, u32(PRH_MODE_BOOST));
  for (u32 i = 0; i < 6; ++i) put_f32(o.def + 72 + 4 * i, f32(i + 1));
  EXPECT_EQ(call<s32>(ENTER, HANDLER, RUNNER), -1);
  EXPECT_EQ(f(PRH_ACC_X_AGREE), 1.0f) << "the accelerations are loaded";
  EXPECT_EQ(f(PRH_ACC_Z_BRAKE), 6.0f);
  EXPECT_EQ(get_u32(D + PRH_PATH), PATH);
  EXPECT_EQ(get_u32(D + PRH_DEF), o.def);
  for (u32 field : {PRH_T, PRH_T_PREV, PRH_OFFSETS, PRH_OFFSETS + 4, PRH_VELOCITIES,
                    PRH_VELOCITIES + 4, PRH_ACCELS, PRH_ACCELS + 4, PRH_OBJ_BANK, PRH_OBJ_PITCH,
                    PRH_UPDATES, PRH_HELD, PRH_LOOK_PITCH, PRH_LOOK_YAW, PRH_BANK})
    EXPECT_EQ(get_u32(D + field), 0u) << field;
  EXPECT_EQ(v(PRH_LAST_POS), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(v(PRH_PROBE1), (Vec4{0, 0, 0, 0}));
  for (u32 field : {PRH_SETTLED, PRH_BLENDING, PRH_BYTE492}) EXPECT_EQ(get_u8(D + field), 0u);
  EXPECT_EQ(get_u32(D + PRH_MODE), 0u);
  EXPECT_EQ(f(PRH_GAIN_X), 1.0f);
  EXPECT_EQ(f(PRH_GAIN_Z), 1.0f);
  EXPECT_EQ(f(PRH_LIMIT_X), LIMIT_X);
  EXPECT_EQ(f(PRH_LIMIT_Z), LIMIT_Z);
  EXPECT_EQ(f(PRH_DISTANCE), DISTANCE);
  EXPECT_EQ(f(PRH_FOV_DIVISOR), 1.0f);
  EXPECT_EQ(f(PRH_SPEED), BASE_SPEED);
  EXPECT_EQ(f(PRH_BASE_SPEED), BASE_SPEED);
  EXPECT_EQ(f(PRH_EFFECT_TIME), NOW);
  // The blend and the timers keep the previous visit's values.
  for (u32 field : {PRH_BLEND_TIME, PRH_BLEND_PATH, PRH_BLEND_T, PRH_BOOST_END, PRH_PULSE_TIME,
                    PRH_COOL_TIME})
    EXPECT_EQ(get_u32(D + field), 0x3f000000 + field) << field;
}

// Each mode's gains, limits and speed target; mode 4 counts its time and returns to mode 0.
TEST_F(PathRide, ModesSetGainsLimitsAndTheSpeedTarget) {
  struct Case {
    s32 mode;
    f32 gain, limit_x, limit_z, target;
    s32 mode_after;
  };
  const Case cases[] = {
      {PRH_MODE_NORMAL, 1.0f, LIMIT_X, LIMIT_Z, BASE_SPEED, 0},
      {PRH_MODE_SLOW1, 0.25f, SLOW_LIMIT_X, SLOW_LIMIT_Z, BASE_SPEED * SLOW_K, 1},
      {PRH_MODE_SLOW2, 0.25f, SLOW_LIMIT_X, SLOW_LIMIT_Z, BASE_SPEED * SLOW_K, 2},
      {PRH_MODE_BOOST, 1.0f, LIMIT_X, LIMIT_Z, BASE_SPEED * BOOST_K, 3},
      {PRH_MODE_COOL, 1.0f, LIMIT_X, LIMIT_Z, BASE_SPEED, 4},
      {7, 9.0f, 9.0f, 9.0f, BASE_SPEED, 7},  // undefined: nothing set, the base target
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    entered();
    put_u32(D + PRH_MODE, u32(k.mode));
    for (u32 field : {PRH_GAIN_X, PRH_GAIN_Z, PRH_LIMIT_X, PRH_LIMIT_Z}) put_f32(D + field, 9.0f);
    put_f32(D + PRH_SPEED, 1.5f);
    put_f32(D + PRH_COOL_TIME, 0.0f);
    put_f32(D + PRH_BOOST_END, NOW + 10);
    update(DT);
    EXPECT_EQ(f(PRH_GAIN_X), k.gain);
    EXPECT_EQ(f(PRH_GAIN_Z), k.gain);
    EXPECT_EQ(f(PRH_LIMIT_X), k.limit_x);
    EXPECT_EQ(f(PRH_LIMIT_Z), k.limit_z);
    EXPECT_EQ(f(PRH_SPEED), approached(1.5f, k.target, DT));
    EXPECT_EQ(get_f32(PRH_FRAME_SPEED), f(PRH_SPEED));
    EXPECT_EQ(s32(get_u32(D + PRH_MODE)), k.mode_after);
  }
  // Mode 4 adds the frame step to its time until the duration has passed.
  entered();
  put_u32(D + PRH_MODE, u32(PRH_MODE_COOL));
  put_f32(D + PRH_COOL_TIME, 0.5f);
  update(DT);
  EXPECT_EQ(f(PRH_COOL_TIME), 1.0f);
  EXPECT_EQ(get_u32(D + PRH_MODE), u32(PRH_MODE_COOL));
  update(DT);
  EXPECT_EQ(f(PRH_COOL_TIME), 1.5f);
  EXPECT_EQ(get_u32(D + PRH_MODE), u32(PRH_MODE_NORMAL));
  // A clock step below 0 or NaN is no time: the cool-down stands.
  for (u32 bits : {f32_bits(-0.5f), 0x7fc00000u, 0xffc00000u}) {
    entered();
    put_u32(D + PRH_MODE, u32(PRH_MODE_COOL));
    put_f32(D + PRH_COOL_TIME, 0.5f);
    put_u32(PRH_CLOCK_STEP, bits);
    update(DT);
    EXPECT_EQ(f(PRH_COOL_TIME), 0.5f) << std::hex << bits;
    EXPECT_EQ(get_u32(D + PRH_MODE), u32(PRH_MODE_COOL)) << std::hex << bits;
  }
}

TEST_F(PathRide, ABoostPastItsEndSignalsEveryFrame) {
  entered();
  put_u32(D + PRH_MODE, u32(PRH_MODE_BOOST));
  put_f32(D + PRH_BOOST_END, NOW);  // not yet past
  update(DT);
  EXPECT_TRUE(events(o.o).empty());
  put_f32(D + PRH_BOOST_END, NOW - 1);
  update(DT);
  update(DT);
  EXPECT_EQ(events(o.o), (std::vector<u32>{75, 75}));
}

// Above 1.001 the renderer value and the divisor follow the boost ratio and the pad pulses;
// between 0 and 1.001 the normal value, and the divisor unless cooling down; at 0 nothing.
TEST_F(PathRide, ViewEffectsFollowTheSpeedFactor) {
  struct Case {
    f32 speed;  // the factor this frame (the target equals it)
    s32 mode;
    f32 render, divisor;
  };
  const f32 r = (1.5f - 1) / (BOOST_K - 1);
  const Case cases[] = {
      {1.5f, PRH_MODE_BOOST, RENDER_NORMAL + r * (RENDER_BOOST - RENDER_NORMAL),
       DIVISOR + r * (DIVISOR_BOOST - DIVISOR)},
      {1.0f, PRH_MODE_NORMAL, RENDER_NORMAL, DIVISOR},
      {1.0f, PRH_MODE_COOL, RENDER_NORMAL, 7.0f},  // cooling down: the divisor stays
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    entered();
    put_u32(D + PRH_MODE, u32(k.mode));
    put_f32(D + PRH_BOOST_END, NOW + 10);
    put_f32(PRH_BASE_SPEED_K, k.mode == PRH_MODE_BOOST ? k.speed / BOOST_K : k.speed);
    put_f32(D + PRH_SPEED, k.speed);
    put_f32(D + PRH_FOV_DIVISOR, 7.0f);
    put_f32(D + PRH_PULSE_TIME, NOW + 1);  // no pulse due
    update(DT);
    EXPECT_EQ(f(PRH_SPEED), k.speed);
    EXPECT_FLOAT_EQ(get_f32(RENDER_VALUE), k.render);
    EXPECT_FLOAT_EQ(f(PRH_FOV_DIVISOR), k.divisor);
    EXPECT_TRUE(rumbles(1).empty());
  }
  // No input: the factor is 0 for the frame and the stored factor is kept.
  entered();
  put_u8(o.o + PRH_OBJ_NO_INPUT, 1);
  put_f32(D + PRH_SPEED, 1.5f);
  put_f32(D + PRH_FOV_DIVISOR, 7.0f);
  put_f32(RENDER_VALUE, 5.0f);
  update(DT);
  EXPECT_EQ(get_f32(PRH_FRAME_SPEED), 0.0f);
  EXPECT_EQ(f(PRH_SPEED), 1.5f);
  EXPECT_EQ(get_f32(RENDER_VALUE), 0.0f);
  EXPECT_EQ(f(PRH_FOV_DIVISOR), DIVISOR);
  EXPECT_EQ(f(PRH_T), 0.0f) << "the ride does not advance";
}

TEST_F(PathRide, BoostPulsesCatchUpWithTheClockInSteps) {
  entered();
  put_u32(D + PRH_MODE, u32(PRH_MODE_BOOST));
  put_f32(D + PRH_BOOST_END, NOW + 10);
  put_f32(D + PRH_SPEED, 2.0f);  // full boost: r = 1
  put_f32(D + PRH_PULSE_TIME, NOW - 0.3f);
  update(DT);
  update(DT);
  // One pulse per frame while behind the clock, on the object's pad (1): motor 0, 0.7, 0.2 s.
  const std::vector<Rumble> two(2, Rumble{0, 0.2f, 0.7f});
  EXPECT_EQ(rumbles(1), two);
  EXPECT_EQ(f(PRH_PULSE_TIME), NOW - 0.3f + 0.22f + 0.22f);
  update(DT);
  EXPECT_EQ(rumbles(1), two);
}

// The stick's accelerations: braking to a stop at most, opposing or agreeing gains, the gain of
// the mode, and the integration of velocity then offset.
TEST_F(PathRide, TheStickDrivesTheOffsetMotion) {
  struct Case {
    f32 ux, vx, brake;
    s32 mode;
    f32 ax;
  };
  const Case cases[] = {
      {0.0f, 5.0f, 100.0f, 0, -std::min(100.0f, 5.0f / DT)},  // brake capped at a stop
      {0.0f, 5.0f, 8.0f, 0, -8.0f},
      {0.0f, -5.0f, 8.0f, 0, 8.0f},
      {0.0f, 5.0f, -8.0f, 0, 0.0f},  // a negative brake is none
      {0.0f, 0.0f, 8.0f, 0, 0.0f},
      {-0.5f, 5.0f, 8.0f, 0, -0.5f * 40},  // against the motion: the opposing value
      {0.5f, 4.0f, 8.0f, 0, 0.5f * 20},    // with it: the agreeing value
      {0.5f, 0.0f, 8.0f, 0, 0.5f * 20},
      {0.5f, 1.0f, 8.0f, PRH_MODE_SLOW1, 0.5f * 20 * 0.25f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ux << " " << k.vx << " " << k.brake << " " << k.mode);
    entered();
    put_u32(D + PRH_MODE, u32(k.mode));
    put_f32(D + PRH_ACC_X_BRAKE, k.brake);
    put_f32(D + PRH_OFFSETS, 1.0f);
    put_f32(D + PRH_VELOCITIES, k.vx);
    stick_x = k.ux;
    log.clear();
    update(DT);
    const f32 vx = k.vx + k.ax * DT;
    EXPECT_EQ(f(PRH_ACCELS), k.ax);
    EXPECT_EQ(f(PRH_VELOCITIES), vx);
    EXPECT_EQ(f(PRH_OFFSETS), 1.0f + vx * DT);
    // The speed ratios the object keeps (ScriptType06's pair).
    EXPECT_EQ(get_f32(o.o + guest::ST06_PAIR), vx / f(PRH_LIMIT_X));
    EXPECT_EQ(get_f32(o.o + guest::ST06_PAIR + 4), f(PRH_VELOCITIES + 4) / f(PRH_LIMIT_Z));
  }
}

TEST_F(PathRide, TheVerticalAxisUsesItsOwnValuesAndTheInvertOption) {
  for (u8 invert : {0, 1}) {
    entered();
    put_u8(INVERT_OPTION, invert);
    put_f32(D + PRH_VELOCITIES + 4, 2.0f);
    stick_z = 0.5f;
    update(DT);
    const f32 az = invert ? -0.5f * 30 : 0.5f * 10;  // inverted it opposes the motion
    EXPECT_EQ(f(PRH_ACCELS + 4), az);
    EXPECT_EQ(f(PRH_VELOCITIES + 4), 2.0f + az * DT);
  }
  // Centred with the vertical brake.
  entered();
  put_f32(D + PRH_VELOCITIES + 4, -2.0f);
  stick_z = 0.0f;
  update(DT);
  EXPECT_EQ(f(PRH_ACCELS + 4), 2.0f / DT);
}

TEST_F(PathRide, AZeroStepMovesNothing) {
  entered();
  put_f32(D + PRH_OFFSETS, 1.0f);
  put_f32(D + PRH_VELOCITIES, 5.0f);
  put_f32(D + PRH_OBJ_BANK, 0.25f);
  update(0.0f);
  EXPECT_EQ(f(PRH_ACCELS), 0.0f) << "braking needs 1/dt";
  EXPECT_EQ(f(PRH_VELOCITIES), 5.0f);
  EXPECT_EQ(f(PRH_OFFSETS), 1.0f);
  EXPECT_EQ(f(PRH_OBJ_BANK), 0.25f);
  EXPECT_EQ(f(PRH_T), 0.0f);
}

// Whose pad is read: the object's own while it holds an active slot, else its partner's; no pad
// at all takes the no-input path.
TEST_F(PathRide, ThePadComesFromTheObjectOrItsPartner) {
  const Obj partner = large_object(1);
  struct Case {
    u8 active;
    u32 partner_word, registered;
    bool reads;
  };
  const Case cases[] = {
      {1, 0, o.o, true},               // own active slot
      {0, partner.o, partner.o, true},  // partner's slot
      {0, 0, o.o, false},              // no partner
      {0, partner.o, 0x123, false},     // partner holds no slot
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.partner_word);
    entered();
    registry_slot(0, k.registered, k.active);
    put_u32(o.o + PRH_OBJ_PARTNER, k.partner_word);
    stick_x = 0.5f;
    put_f32(D + PRH_LOOK_YAW, 0.125f);
    log.clear();
    update(DT);
    EXPECT_EQ(count(PAD_OP_BASE + PRH_PAD_OP_VALUE), k.reads ? 2u : 0u);
    EXPECT_EQ(f(PRH_ACCELS), k.reads ? 10.0f : 0.0f);
    // Without input the look offset relaxes toward 0.
    if (!k.reads) {
      EXPECT_EQ(f(PRH_LOOK_YAW), 0.125f + DT * LOOK_RATE * -0.125f);
    }
  }
}

// The helpers run in order on the work area; the leans and signals take their corrected
// accelerations, the signals the stick's too. The world's impact pushes the object 3 units along
// the path's side axis (a surface whose normal has a +x part), its effects not due.
TEST_F(PathRide, HelpersCorrectTheMotionBeforeLeansAndSignals) {
  entered();
  settle_with_push(1.0f, 0.0f);
  stick_x = 1.0f;  // ax = 20
  update(DT);
  // The pose set last: its translation kept as the last object point.
  EXPECT_EQ(count(op(52)), 1u);
  EXPECT_EQ(get_vec4(last(op(52)).a[1] + 48), v(PRH_LAST_POS));
  const f32 x = (20 * DT) * DT + 3.0f, vx = x / DT, ax = vx / DT;
  EXPECT_FLOAT_EQ(f(PRH_OFFSETS), x);
  EXPECT_FLOAT_EQ(f(PRH_VELOCITIES), vx);
  EXPECT_FLOAT_EQ(f(PRH_ACCELS), ax);
  // The bank leans toward the full limit (ax / 20 clamped to 1) at rate 3.
  EXPECT_EQ(f(PRH_OBJ_BANK), DT * 3.0f * 0.5f);
  EXPECT_TRUE(events(o.o).empty()) << "the stick's own 20 is not above 30";
  // The ratios take the velocity before the helpers: 0 + 20 x dt.
  EXPECT_EQ(get_f32(o.o + guest::ST06_PAIR), 20 * DT / LIMIT_X);
}

// A signal needs the stick's acceleration and the helpers' corrected one beyond the threshold,
// and the corrected acceleration of the other axis smaller. The world's impact pushes the
// offsets 3 units along (u, w): with a step of 0.25 the corrected accelerations are the stick's
// plus 48 (u, w).
TEST_F(PathRide, StrongAccelerationsRaiseSignals) {
  constexpr f32 STEP = 0.25f;
  struct Signal {
    f32 ux, uz, u, w;
    std::vector<u32> codes;
  };
  // With the agreeing values 40 and 80 the stick gives ax = 40 ux and az = 80 uz.
  const Signal signals[] = {
      {0, -1, 0, -1, {71}}, {0, -1, 0, 1, {}},   {0, 1, 0, -1, {72}}, {0, 0.3f, 1, 0, {}},
      {1, 0, 0, 0, {74}},   {-1, 0, 0, 0, {73}}, {1, 0, -1, 0, {}},   {0, 0, 1, 0, {}},
  };
  put_f32(PRH_LIMIT_X_NORMAL, 1000.0f);
  put_f32(PRH_LIMIT_Z_NORMAL, 1000.0f);
  for (const Signal& s : signals) {
    SCOPED_TRACE(testing::Message() << s.ux << " " << s.uz << " " << s.u << " " << s.w);
    entered();
    put_f32(D + PRH_ACC_X_AGREE, 40.0f);
    put_f32(D + PRH_ACC_Z_AGREE, 80.0f);
    settle_with_push(s.u, s.w);
    stick_x = s.ux;
    stick_z = s.uz;
    log.clear();
    update(STEP);
    EXPECT_EQ(events(o.o), s.codes);
  }
  // No input: no signal whatever the helpers leave.
  entered();
  settle_with_push(1.0f, 0.0f);
  put_u8(o.o + PRH_OBJ_NO_INPUT, 1);
  log.clear();
  update(STEP);
  EXPECT_GT(f(PRH_ACCELS), 30.0f);
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(PathRide, TheFourthUpdateSettles) {
  entered();
  for (u32 i = 1; i <= 5; ++i) {
    update(DT);
    EXPECT_EQ(get_u32(D + PRH_UPDATES), std::min(i, 3u));
    EXPECT_EQ(get_u8(D + PRH_SETTLED), i >= 4 ? 1u : 0u) << i;
  }
}

}  // namespace path_ride_test
}  // namespace sc2_test
