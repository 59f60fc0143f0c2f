// The counter-tier action state. Entry picks the sequence from the tier the object's counter
// reaches among the five thresholds of its definition; the update turns the object towards its
// current target, watches the object's countdown and the tier's own, and reports the stick's
// direction relative to the camera while it is pushed far enough.
#include "guest/script/script.h"
#include "guest/state_classes_1/class_support.h"

namespace guest {

using namespace state_classes_1;

namespace {

constexpr f32 DEGREES_TO_RADIANS = 0.017453292f;  // 0x3c8efa35
constexpr f32 PUSHED = 0.75f;                     // 0x3f400000
constexpr s32 NO_TIER = -1;

}  // namespace

// The tier of the counter: 0 at 0, i + 1 for the first threshold i at or above it, past them all
// 1 + the last positive threshold's index, plus the mode (v0 = 1). Past thresholds none of which
// is positive there is no tier: -1 and time 0. An object without a definition record has
// thresholds and times of 0.
u32 lobj_counter_tier(GuestContext&, u32 o, u32 mode, u32 tier, u32 time) {
  const s32 counter = s32(mem_load32(o + LOBJ_COUNTER));
  auto time_of = [&](u32 j) { return mode == 0 ? lobj_def_f32(o, LDEF_TIER_TIMES + 4 * j) : 0.0f; };
  if (counter == 0) {
    mem_store32(tier, 0);
    mem_storef(time, 0.0f);
    return 0;
  }
  s32 last_positive = -1;
  for (u32 i = 0; i < TIER_THRESHOLDS; ++i) {
    const s32 t = s32(lobj_def_word(o, LDEF_TIER_THRESHOLDS + 4 * i));
    if (t >= counter) {
      mem_store32(tier, i + 1);
      mem_storef(time, time_of(i));
      return 0;
    }
    if (t > 0) last_positive = s32(i);
  }
  if (last_positive < 0) {
    mem_store32(tier, u32(NO_TIER));
    mem_storef(time, 0.0f);
    return 1;
  }
  const u32 k = u32(last_positive) + 1;
  mem_store32(tier, k + (mode & 0xff));
  mem_storef(time, time_of(k));
  return 1;
}

void lobj_load_timer2220(GuestContext&, u32 o) {
  mem_storef(o + LOBJ_COUNTDOWN, def_of(o) != 0 ? lobj_def_f32(o, LDEF_COUNTDOWN) : -1.0f);
}

// A tier outside the mode's table plays the default sequence.
s32 ctier_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  mem_store8(data + CTIER_TOP, 0);
  if (mem_load8(data + CTIER_RESTART) != 0) {
    mem_store32(o + LOBJ_COUNTER, 0);
    lobj_load_timer2220(c, o);
  }
  const u8 mode = mem_load8(data + CTIER_MODE);
  const u32 row = mem_load8(data + CTIER_ROW);
  GuestFrame frame(c, 16);
  const u32 tier_at = frame.at(0);
  const u32 top = lobj_counter_tier(c, o, mode, tier_at, data + CTIER_COUNTDOWN);
  mem_store8(data + CTIER_TOP, u8(top));
  if (registry_active_by_object(c, o) != 0) mem_storef(data + CTIER_COUNTDOWN, 0.0f);
  const s32 tier = s32(mem_load32(tier_at));
  u32 seq = mem_load32(data + CTIER_DEFAULT_SEQ);
  if (mode == 0) {
    if (tier > 0 && tier < s32(CTIER_TIERS_A))
      seq = mem_load32(CTIER_TABLE_A + CTIER_ROW_A * row + 4 * u32(tier));
  } else if (tier >= 0 && tier < s32(CTIER_TIERS_B)) {
    seq = mem_load32(CTIER_TABLE_B + CTIER_ROW_B * row + 4 * u32(tier));
  }
  mem_store32(data + PARAMS_FIRST, seq);
  clip_start(c, o, seq, u32(-1), mode == 0 ? 1 : 0, 1.0f);
  return -1;
}
GUEST_FUNCTION(ctier_enter, 0x2a19a0)

s32 ctier_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  mem_storef(data + CTIER_COUNTDOWN, fpu_sub(mem_loadf(data + CTIER_COUNTDOWN), dt));
  GuestFrame frame(c, 48);
  const u32 aim_point = frame.at(0), x = frame.at(16), y = frame.at(20), z = frame.at(24);
  const u32 u = frame.at(32), v = frame.at(36);
  const u32 target = lobj_op<u32>(c, o, LOBJ_OP_CURRENT_TARGET);
  if (target != 0) {
    vec_copy(aim_point, target + LOBJ_POSITION);
    const f32 aim = vec3_xy_angle_between(c, o + LOBJ_POSITION, aim_point);
    const f32 rate = fpu_mul(DEGREES_TO_RADIANS, lobj_def_f32(o, LDEF_TURN_RATE));
    const f32 h = math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), aim, dt, rate);
    mem_store8(o + LOBJ_BYTE144, 0);
    obj_reset_rotation(c, o, h);
  }
  const f32 countdown = fpu_sub(mem_loadf(o + LOBJ_COUNTDOWN), dt);
  mem_storef(o + LOBJ_COUNTDOWN, countdown);
  if (countdown < 0.0f) lobj_event(c, o, EV_COUNTDOWN_OUT);
  read_input(c, o, x, y, z);
  if (mem_loadf(z) > PUSHED) {
    const f32 ref = model_heading(o);
    const f32 camera = camera_heading(c);
    read_stick(c, o, u, v);
    const f32 stick = math_atan2_poly(c, 0, mem_loadf(u), mem_loadf(v));
    const f32 deg = stick_degrees(c, ref, stick, camera);
    lobj_event(c, o, EV_STEERING);
    lobj_event(c, o, direction_event(deg));
  }
  if (mem_loadf(data + CTIER_COUNTDOWN) < 0.0f) lobj_event(c, o, EV_TIER_TIME_OUT);
  if (mem_load8(data + CTIER_TOP) != 0) lobj_event(c, o, EV_TOP_TIER);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(ctier_update, 0x2a1ae0)

u32 ctier_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  ParamStream in(c, state);
  in.word(data + CTIER_DEFAULT_SEQ);
  in.flag(data + CTIER_MODE);
  in.flag(data + CTIER_ROW);
  in.flag(data + CTIER_RESTART);
  return in.result();
}
GUEST_FUNCTION(ctier_read_params, 0x2a1ed0)

u32 ctier_identity(GuestContext&) { return CTIER_IDENTITY; }
GUEST_FUNCTION(ctier_identity, 0x2a1f80)

}  // namespace guest
