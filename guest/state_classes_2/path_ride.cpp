// The path ride's entry and per-frame update. Each frame settles the speed mode, moves the speed
// factor toward the mode's target, drives the view effects from it, advances along the path,
// turns one stick into the offset motion, lets the helpers correct that motion, leans the object
// into its accelerations and places it.
#include "guest/game_state/game_state.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_classes_2/path_ride_support.h"
#include "guest/system/system.h"

namespace guest {

using namespace state_classes_2;

namespace prh_update_detail {

// Scales the stick's accelerations in both slow modes. Braking leaves prh_axis_accel before the
// gain is applied, so it keeps its full strength there.
constexpr f32 PRH_SLOW_GAIN = 0.25f;
constexpr f32 PRH_EFFECT_THRESHOLD = 1.001f;
// The period is 0.02 longer than a pulse, so one pulse ends before the next is due.
constexpr f32 PRH_PULSE_STRENGTH = 0.7f, PRH_PULSE_DURATION = 0.2f, PRH_PULSE_PERIOD = 0.22f;
// The vertical limits are uneven: a downward acceleration must pass 70 to be signalled, an upward
// one only 20.
constexpr f32 PRH_DOWN_LIMIT = -70.0f, PRH_UP_LIMIT = 20.0f, PRH_SIDE_LIMIT = 30.0f;
constexpr u32 PRH_PAD_DEVICE = 0x3ce450;

// The mode's gains and speed limits.
void prh_settings(u32 d, f32 gain, u32 limit_x, u32 limit_z) {
  // Both axes share one gain, while the limits are copied from the game's data. The update calls
  // this every frame, so a changed data word takes effect at once.
  mem_storef(d + PRH_GAIN_X, gain);
  mem_storef(d + PRH_GAIN_Z, gain);
  mem_store32(d + PRH_LIMIT_X, mem_load32(limit_x));
  mem_store32(d + PRH_LIMIT_Z, mem_load32(limit_z));
}

// One axis's acceleration from its stick value u and velocity v: braking (no more than stops the
// motion this frame) with the stick centred, else the opposing or agreeing acceleration.
f32 prh_axis_accel(f32 u, f32 v, f32 inv, f32 brake, f32 oppose, f32 agree, f32 gain) {
  if (u == 0.0f) {
    // A negative brake counts as zero, so braking cannot push the object along its motion.
    const f32 b = fpu_max(brake, 0.0f);
    // The cap v * inv is what brings v to zero in one step. With inv 60 and v -0.5 that is 30: a
    // brake of 50 is cut to 30, a brake of 20 is used whole. Without the cap the velocity would
    // swing past zero and back.
    if (v < 0.0f) return fpu_min(b, fpu_mul(fpu_neg(v), inv));
    if (v > 0.0f) return fpu_neg(fpu_min(b, fpu_mul(v, inv)));
    return 0.0f;
  }
  // A standing object (v = 0) gets the agreeing acceleration. The direction comes from u alone: u
  // 0.5 against v -3 gives half the opposing acceleration, on the positive side.
  const f32 g = fpu_mul(v, u) < 0.0f ? oppose : agree;
  return fpu_mul(fpu_mul(u, g), gain);
}

f32 prh_lean(GuestContext& c, f32 from, f32 accel, f32 norm, f32 limit, f32 dt, f32 rate) {
  // The share of the normaliser becomes the same share of the limit: acceleration 30 over 40 with
  // limit 0.4 aims at 0.3. Anything beyond the normaliser is held at the full limit.
  const f32 target = fpu_mul(prh_clamp(fpu_div(accel, norm), -1.0f, 1.0f), limit);
  return math_angle_lerp_wrapped(c, from, target, dt, rate);
}

}  // namespace prh_update_detail

using namespace prh_update_detail;

// Puts the record at the path's start, in normal mode with no lean. The path is asked of the
// object only here; prh_update works from the stored word and checks each frame that it is still
// held.
s32 prh_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return -1;
  mem_store32(d + PRH_T, 0);
  mem_store32(d + PRH_T_PREV, 0);
  mem_store32(d + PRH_PATH, handlers::lobj_op<u32>(c, o, PRH_OBJ_OP_PATH));
  const u32 def = mem_load32(o + state_handlers::LOBJ_DEF);
  mem_store32(d + PRH_DEF, def);
  for (u32 k = 0; k < 24; k += 4) mem_store32(d + PRH_OFFSETS + k, 0);
  mem_store8(d + PRH_SETTLED, 0);
  mem_store32(d + PRH_UPDATES, 0);
  for (u32 k = 0; k < 16; k += 4) {
    mem_store32(d + PRH_LAST_POS + k, 0);
    mem_store32(d + PRH_PROBE1 + k, 0);
  }
  mem_store32(d + PRH_OBJ_BANK, 0);
  mem_store32(d + PRH_OBJ_PITCH, 0);
  mem_store32(d + PRH_EFFECT_TIME, mem_load32(PRH_CLOCK_TIME));
  mem_store8(d + PRH_BLENDING, 0);
  mem_store8(d + PRH_BYTE492, 0);
  mem_store32(d + PRH_HELD, 0);
  prh_load_accels(c, handler, runner);
  prh_settings(d, 1.0f, PRH_LIMIT_X_NORMAL, PRH_LIMIT_Z_NORMAL);
  mem_store32(d + PRH_MODE, u32(PRH_MODE_NORMAL));
  mem_store32(d + PRH_DISTANCE, lobj_def_record_word(def, PRH_LDEF_DISTANCE));
  mem_storef(d + PRH_FOV_DIVISOR, 1.0f);
  mem_store32(d + PRH_LOOK_PITCH, 0);
  mem_store32(d + PRH_LOOK_YAW, 0);
  // Starting at the base speed spares the first updates a run-up, since in normal mode target and
  // speed are already equal.
  mem_store32(d + PRH_SPEED, mem_load32(PRH_BASE_SPEED_K));
  mem_store32(d + PRH_BASE_SPEED, mem_load32(PRH_BASE_SPEED_K));
  mem_store32(d + PRH_BANK, 0);
  return -1;
}
GUEST_FUNCTION(prh_enter, 0x2aeb10)

// The ride is the pad-driven kind's (its stick, speed ratios and hit queue are its words), along a
// path object: without either it stands.
s32 prh_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !handlers::state_object_is(c, o, ST06_CLASS, "path ride") ||
      !prh_path_held(c, mem_load32(d + PRH_PATH)))
    return -1;
  const f32 inv = prh_inverse_step(dt);
  const f32 s0 = mem_loadf(PRH_BASE_SPEED_K), boost = mem_loadf(PRH_BOOST_K);
  mem_storef(d + PRH_BASE_SPEED, s0);
  // Normal and cool modes keep this target; only boost and the slow modes replace it.
  f32 target = s0;
  const s32 mode = s32(mem_load32(d + PRH_MODE));
  switch (mode) {
    case PRH_MODE_COOL: {
      prh_settings(d, 1.0f, PRH_LIMIT_X_NORMAL, PRH_LIMIT_Z_NORMAL);
      const f32 cool = fpu_add(mem_loadf(d + PRH_COOL_TIME), sys_clock_step(PRH_CLOCK_STEP));
      mem_storef(d + PRH_COOL_TIME, cool);
      // Only the stored word changes, so the rest of this switch still acts on the old mode. The
      // view effects below read the word afresh and see normal mode in this same frame.
      if (!(cool < mem_loadf(PRH_COOL_DURATION))) mem_store32(d + PRH_MODE, u32(PRH_MODE_NORMAL));
      break;
    }
    case PRH_MODE_BOOST:
      prh_settings(d, 1.0f, PRH_LIMIT_X_NORMAL, PRH_LIMIT_Z_NORMAL);
      target = fpu_mul(s0, boost);
      // This case leaves the mode word alone, so the signal goes out again each frame until the
      // mode is changed elsewhere.
      if (mem_loadf(d + PRH_BOOST_END) < mem_loadf(PRH_CLOCK_TIME))
        handlers::lobj_op(c, o, PRH_OBJ_OP_SIGNAL, PRH_SIGNAL_BOOST_OVER);
      break;
    case PRH_MODE_SLOW1:
    case PRH_MODE_SLOW2:
      prh_settings(d, PRH_SLOW_GAIN, PRH_LIMIT_X_SLOW, PRH_LIMIT_Z_SLOW);
      target = fpu_mul(s0, mem_loadf(PRH_SLOW_K));
      break;
    case PRH_MODE_NORMAL:
      prh_settings(d, 1.0f, PRH_LIMIT_X_NORMAL, PRH_LIMIT_Z_NORMAL);
      break;
    // An unknown mode keeps the gains and limits last set and rides at the base speed.
    default:
      break;
  }

  // The speed factor; none while the object takes no input.
  const bool no_input = mem_load8(o + PRH_OBJ_NO_INPUT) != 0;
  // With input off, the stored speed is left as it was and the ride later resumes from it rather
  // than from a standstill.
  f32 s = 0.0f;
  if (!no_input) {
    const f32 now = mem_loadf(d + PRH_SPEED);
    // Closes the fraction dt * rate of the remaining gap. From 1 toward 2 with a fraction of 0.1,
    // the speed goes to 1.1, then 1.19.
    s = fpu_add(now, fpu_mul(fpu_sub(target, now), fpu_mul(dt, mem_loadf(PRH_APPROACH_RATE))));
    mem_storef(d + PRH_SPEED, s);
  }
  mem_storef(PRH_FRAME_SPEED, s);

  // View effects: the renderer value and the field-of-view divisor rise with a boost.
  const f32 d0 = mem_loadf(PRH_DIVISOR_NORMAL);
  if (!(s > PRH_EFFECT_THRESHOLD)) {
    if (!(s > 0.0f)) {
      vu1draw_h_set_value(c, 0.0f);
      mem_storef(d + PRH_FOV_DIVISOR, d0);
    } else {
      vu1draw_h_set_value(c, mem_loadf(PRH_RENDER_NORMAL));
      // During the cool mode the divisor is left as it stands; in the other modes it returns to
      // normal at once.
      if (s32(mem_load32(d + PRH_MODE)) != PRH_MODE_COOL) mem_storef(d + PRH_FOV_DIVISOR, d0);
    }
  } else {
    // The share of the boost: with boost 1.5 and s 1.25, r is 0.5, and both the renderer value and
    // the divisor land halfway between normal and boost.
    const f32 r = fpu_div(fpu_sub(s, 1.0f), fpu_sub(boost, 1.0f));
    const f32 n = mem_loadf(PRH_RENDER_NORMAL);
    vu1draw_h_set_value(c, fpu_add(n, fpu_mul(r, fpu_sub(mem_loadf(PRH_RENDER_BOOST), n))));
    mem_storef(d + PRH_FOV_DIVISOR,
               fpu_add(d0, fpu_mul(r, fpu_sub(mem_loadf(PRH_DIVISOR_BOOST), d0))));
    const f32 pulse = mem_loadf(d + PRH_PULSE_TIME);
    if (pulse < mem_loadf(PRH_CLOCK_TIME)) {
      // The square root makes a weak boost felt early: r 0.25 already gives half the strength,
      // 0.35.
      prh_rumble(c, handler, runner, 0, fpu_mul(PRH_PULSE_STRENGTH, fpu_sqrt(r)),
                 PRH_PULSE_DURATION);
      mem_storef(d + PRH_PULSE_TIME, fpu_add(pulse, PRH_PULSE_PERIOD));
    }
  }

  // With input off the path step is zero, yet the call still gets the real dt.
  prh_follow_path(c, handler, runner, dt, fpu_mul(s, dt));

  // Working copies: the record holds last frame's motion until the write-back near the end, so the
  // helpers get the new motion through the work area.
  f32 x = mem_loadf(d + PRH_OFFSETS), z = mem_loadf(d + PRH_OFFSETS + 4);
  f32 vx = mem_loadf(d + PRH_VELOCITIES), vz = mem_loadf(d + PRH_VELOCITIES + 4);
  f32 ax = 0.0f, az = 0.0f;

  // The stick of the object's pad, or of its partner's when the object holds no active slot.
  const u32 pad_object =
      registry_active_by_object(c, o) != 0 ? o : mem_load32(o + PRH_OBJ_PARTNER);
  u32 slot = 0;
  if (pad_object != 0 && !no_input) {
    const s32 pad = registry_word8_by_object(c, pad_object);
    // A negative word means no pad; the slot then stays 0 and the stick is skipped.
    if (pad >= 0) slot = pad_get_slot(c, PRH_PAD_DEVICE, 0, pad);
  }
  if (slot != 0) {
    const f32 ux = cxx_vcall<f32>(c, slot, PRH_PAD_OP_VALUE, PRH_STICK_X);
    f32 uz = cxx_vcall<f32>(c, slot, PRH_PAD_OP_VALUE, PRH_STICK_Z);
    // The look takes the stick as read. The sign change below reaches only the vertical
    // acceleration.
    prh_update_look_offset(c, handler, runner, dt, ux, uz);
    ax = prh_axis_accel(ux, vx, inv, mem_loadf(d + PRH_ACC_X_BRAKE), mem_loadf(d + PRH_ACC_X_OPPOSE),
                        mem_loadf(d + PRH_ACC_X_AGREE), mem_loadf(d + PRH_GAIN_X));
    if (state_get_b16f8(c, 0) != 0) uz = fpu_neg(uz);
    az = prh_axis_accel(uz, vz, inv, mem_loadf(d + PRH_ACC_Z_BRAKE), mem_loadf(d + PRH_ACC_Z_OPPOSE),
                        mem_loadf(d + PRH_ACC_Z_AGREE), mem_loadf(d + PRH_GAIN_Z));
    // Velocity first, then offset, so the new velocity already counts in this frame. A brake that
    // stops the motion therefore leaves the offset where it is.
    vx = fpu_add(vx, fpu_mul(ax, dt));
    vz = fpu_add(vz, fpu_mul(az, dt));
    x = fpu_add(x, fpu_mul(vx, dt));
    z = fpu_add(z, fpu_mul(vz, dt));
  } else {
    prh_update_look_offset(c, handler, runner, dt, 0.0f, 0.0f);
  }

  // The helpers correct the motion in a work area of three pairs.
  GuestFrame frame(c, 32);
  // Each pair holds x, then z four bytes on. The ratios fill the last 8 of the 32 bytes.
  const u32 offsets = frame.at(0), velocities = frame.at(8), accels = frame.at(16);
  const u32 ratios = frame.at(24);
  mem_storef(offsets, x);
  mem_storef(offsets + 4, z);
  mem_storef(velocities, vx);
  mem_storef(velocities + 4, vz);
  mem_storef(accels, ax);
  mem_storef(accels + 4, az);
  // The calls share the same pairs in turn, so a later one starts from what the earlier ones left.
  // Reordering them can change the result.
  prh_clamp_speed(c, handler, runner, dt, offsets, velocities, accels);
  prh_world_collision(c, handler, runner, dt, offsets, velocities, accels);
  prh_strike(c, handler, runner, offsets, dt);
  prh_keep_on_screen(c, handler, runner, dt, offsets, velocities, accels);
  prh_clamp_to_screen(c, handler, runner, dt, offsets, velocities, accels);

  // Taken from the stick's velocities, before the helpers' corrections: vx 15 with limit 30 gives
  // 0.5. Nothing here holds the ratio within 1.
  mem_storef(ratios, fpu_div(vx, mem_loadf(d + PRH_LIMIT_X)));
  mem_storef(ratios + 4, fpu_div(vz, mem_loadf(d + PRH_LIMIT_Z)));
  st06_set_pair4848(c, o, ratios);

  // Leans into the corrected accelerations.
  const f32 ax2 = mem_loadf(accels), az2 = mem_loadf(accels + 4);
  const u32 def = mem_load32(d + PRH_DEF);
  // The agreeing acceleration is the normaliser, so a full agreeing stick aims at the whole bank
  // limit at gain 1 and at a quarter of it in the slow modes.
  const f32 bank = prh_lean(c, mem_loadf(d + PRH_OBJ_BANK), ax2, mem_loadf(d + PRH_ACC_X_AGREE),
                            lobj_def_record_f32(def, PRH_LDEF_BANK_LIMIT), dt,
                            lobj_def_record_f32(def, PRH_LDEF_BANK_RATE));
  const f32 pitch = prh_lean(c, mem_loadf(d + PRH_OBJ_PITCH), az2, mem_loadf(d + PRH_ACC_Z_AGREE),
                             lobj_def_record_f32(def, PRH_LDEF_PITCH_LIMIT), dt,
                             lobj_def_record_f32(def, PRH_LDEF_PITCH_RATE));

  // Strong accelerations, held by the stick and the helpers alike, are signalled.
  const f32 abs_x = std::fabs(ax2), abs_z = std::fabs(az2);
  u32 signal = 0;
  // At most one signal a frame, for the stronger axis. An az of -80 corrected to -75 with ax2 10
  // signals down; corrected to -20 it signals nothing. Equal strengths on both axes signal nothing
  // either.
  if (az < PRH_DOWN_LIMIT && az2 < PRH_DOWN_LIMIT && abs_x < abs_z) signal = PRH_SIGNAL_DOWN;
  else if (az > PRH_UP_LIMIT && az2 > PRH_UP_LIMIT && abs_x < abs_z) signal = PRH_SIGNAL_UP;
  else if (ax < -PRH_SIDE_LIMIT && ax2 < -PRH_SIDE_LIMIT && abs_z < abs_x) signal = PRH_SIGNAL_LEFT;
  else if (ax > PRH_SIDE_LIMIT && ax2 > PRH_SIDE_LIMIT && abs_z < abs_x) signal = PRH_SIGNAL_RIGHT;
  if (signal != 0) handlers::lobj_op(c, o, PRH_OBJ_OP_SIGNAL, signal);

  // Must come before prh_apply_pose, which is handed no offsets or leans and so can find the new
  // ones only in the record.
  for (u32 k = 0; k < 8; k += 4) {
    mem_store32(d + PRH_OFFSETS + k, mem_load32(offsets + k));
    mem_store32(d + PRH_VELOCITIES + k, mem_load32(velocities + k));
    mem_store32(d + PRH_ACCELS + k, mem_load32(accels + k));
  }
  mem_storef(d + PRH_OBJ_BANK, bank);
  mem_storef(d + PRH_OBJ_PITCH, pitch);
  prh_apply_pose(c, handler, runner);

  const u32 updates = mem_load32(d + PRH_UPDATES);
  // The count stops at 3, so the fourth completed update marks the ride settled. Updates that
  // return early do not count.
  if (s32(updates) < 3) mem_store32(d + PRH_UPDATES, updates + 1);
  else mem_store8(d + PRH_SETTLED, 1);
  return -1;
}
GUEST_FUNCTION(prh_update, 0x2aec60)

}  // namespace guest
