// The path cruise's entry and per-frame update: each frame settles the speed mode's limits and
// target, moves the speed factor toward it, advances along the path, refreshes the look matrix
// with no input, cuts the offset motion back to the speed limits, runs the contact tests, leans
// the object into its accelerations and places it.
#include <utility>

#include "guest/script/script.h"
#include "guest/state_classes_2/path_cruise.h"

namespace guest {

using namespace state_classes_2;

namespace pch_update_detail {

constexpr f32 PCH_SLOW_GAIN = 0.25f;
constexpr s32 PCH_MODE_NORMAL = 0, PCH_MODE_SLOW1 = 1, PCH_MODE_SLOW2 = 2, PCH_MODE_BOOST = 3;

// The mode's gains and speed limits.
void pch_settings(u32 d, f32 gain, u32 limit_x, u32 limit_z) {
  mem_storef(d + PCH_GAIN_X, gain);
  mem_storef(d + PCH_GAIN_Z, gain);
  mem_store32(d + PCH_LIMIT_X, mem_load32(limit_x));
  mem_store32(d + PCH_LIMIT_Z, mem_load32(limit_z));
}

f32 pch_lean(GuestContext& c, f32 from, f32 accel, f32 norm, f32 limit, f32 dt, f32 rate) {
  const f32 target = fpu_mul(prh_clamp(fpu_div(accel, norm), -1.0f, 1.0f), limit);
  return math_angle_lerp_wrapped(c, from, target, dt, rate);
}

}  // namespace pch_update_detail

using namespace pch_update_detail;

// The definition record's accelerations, copied as they are.
void pch_entry_speeds(GuestContext&, u32, u32 runner) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  const u32 def = mem_load32(d + PCH_DEF);
  constexpr std::pair<u32, u32> fields[] = {
      {PCH_ACC_X_OPPOSE, 76}, {PCH_ACC_X_AGREE, 72}, {PCH_ACC_X_BRAKE, 80},
      {PCH_ACC_Z_OPPOSE, 88}, {PCH_ACC_Z_AGREE, 84}, {PCH_ACC_Z_BRAKE, 92},
  };
  for (auto [field, source] : fields) mem_store32(d + field, lobj_def_record_word(def, source));
}
GUEST_FUNCTION(pch_entry_speeds, 0x2ca8b0)

// The speed factor, the blend and the boost deadline carry over from the last visit.
s32 pch_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return -1;
  mem_store32(d + PCH_T, 0);
  mem_store32(d + PCH_T_PREV, 0);
  mem_store32(d + PCH_PATH, handlers::lobj_op<u32>(c, o, PRH_OBJ_OP_PATH));
  mem_store32(d + PCH_DEF, mem_load32(o + state_handlers::LOBJ_DEF));
  for (u32 k = 0; k < 24; k += 4) mem_store32(d + PCH_OFFSETS + k, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(d + PCH_LAST_POS + k, 0);
  mem_store32(d + PCH_OBJ_BANK, 0);
  mem_store32(d + PCH_OBJ_PITCH, 0);
  mem_store32(d + PCH_BUMP_TIME, mem_load32(PRH_CLOCK_TIME));
  mem_store8(d + PCH_BLENDING, 0);
  pch_entry_speeds(c, handler, runner);
  pch_settings(d, 1.0f, PCH_LIMIT_X_NORMAL, PCH_LIMIT_Z_NORMAL);
  mem_store32(d + PCH_MODE, u32(PCH_MODE_NORMAL));
  mem_store32(d + PCH_LOOK_PITCH, 0);
  mem_store32(d + PCH_LOOK_YAW, 0);
  mem_store32(d + PCH_BANK, 0);
  return -1;
}
GUEST_FUNCTION(pch_enter, 0x2c9180)

// An axis beyond its limit is held at it; its acceleration and offset follow from the stored
// velocity and offset.
void pch_clamp_speed(GuestContext&, u32, u32 runner, f32 dt, u32 offsets, u32 velocities,
                     u32 accels) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  const f32 inv = prh_inverse_step(dt);
  for (u32 lane : {0u, 4u}) {
    const f32 limit = mem_loadf(d + PCH_LIMIT_X + lane), v = mem_loadf(velocities + lane);
    f32 now;
    if (v > limit) now = limit;
    else if (v < fpu_neg(limit)) now = fpu_neg(limit);
    else continue;
    mem_storef(velocities + lane, now);
    mem_storef(accels + lane, fpu_mul(fpu_sub(now, mem_loadf(d + PCH_VELOCITIES + lane)), inv));
    mem_storef(offsets + lane, fpu_add(mem_loadf(d + PCH_OFFSETS + lane), fpu_mul(now, dt)));
  }
}
GUEST_FUNCTION(pch_clamp_speed, 0x2ca920)

void pch_apply_pose(GuestContext& c, u32 handler, u32 runner) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  pch_build_object_matrix(c, m, handler, runner, d + PCH_OFFSETS);
  for (u32 k = 0; k < 16; k += 4) mem_store32(d + PCH_LAST_POS + k, mem_load32(m + 48 + k));
  obj_set_matrix(c, object_of(runner), m);
}
GUEST_FUNCTION(pch_apply_pose, 0x2caa70)

// Without a path object the cruise stands.
s32 pch_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !prh_path_held(c, mem_load32(d + PCH_PATH))) return -1;
  const f32 s0 = mem_loadf(PCH_BASE_SPEED_K);
  f32 target = s0;
  switch (s32(mem_load32(d + PCH_MODE))) {
    case PCH_MODE_BOOST:
      pch_settings(d, 1.0f, PCH_LIMIT_X_NORMAL, PCH_LIMIT_Z_NORMAL);
      target = fpu_mul(s0, mem_loadf(PCH_BOOST_K));
      if (mem_loadf(PRH_CLOCK_TIME) > mem_loadf(d + PCH_BOOST_END))
        handlers::lobj_op(c, o, PRH_OBJ_OP_SIGNAL, PRH_SIGNAL_BOOST_OVER);
      break;
    case PCH_MODE_SLOW1:
    case PCH_MODE_SLOW2:
      pch_settings(d, PCH_SLOW_GAIN, PCH_LIMIT_X_SLOW, PCH_LIMIT_Z_SLOW);
      target = fpu_mul(s0, mem_loadf(PCH_SLOW_K));
      break;
    case PCH_MODE_NORMAL:
      pch_settings(d, 1.0f, PCH_LIMIT_X_NORMAL, PCH_LIMIT_Z_NORMAL);
      break;
    default:
      break;
  }
  const f32 now = mem_loadf(d + PCH_SPEED);
  const f32 s =
      fpu_add(now, fpu_mul(fpu_sub(target, now), fpu_mul(dt, mem_loadf(PCH_APPROACH_RATE))));
  mem_storef(d + PCH_SPEED, s);
  mem_storef(PRH_FRAME_SPEED, s);

  pch_follow_path(c, handler, runner, dt, fpu_mul(s, dt));
  pch_update_look_matrix(c, handler, runner, dt, 0.0f, 0.0f);

  // The work area: offsets, velocities and (no) accelerations, corrected by the helpers.
  GuestFrame frame(c, 32);
  const u32 offsets = frame.at(0), velocities = frame.at(8), accels = frame.at(16);
  for (u32 k = 0; k < 16; k += 4) mem_store32(offsets + k, mem_load32(d + PCH_OFFSETS + k));
  mem_storef(accels, 0.0f);
  mem_storef(accels + 4, 0.0f);
  pch_clamp_speed(c, handler, runner, dt, offsets, velocities, accels);
  pch_bump(c, handler, runner, offsets, velocities, accels, dt);
  pch_strike(c, handler, runner, offsets, dt);

  // Leans into the corrected accelerations.
  const u32 def = mem_load32(d + PCH_DEF);
  const f32 bank = pch_lean(c, mem_loadf(d + PCH_OBJ_BANK), mem_loadf(accels),
                            mem_loadf(d + PCH_ACC_X_AGREE), lobj_def_record_f32(def, PRH_LDEF_BANK_LIMIT),
                            dt, lobj_def_record_f32(def, PRH_LDEF_BANK_RATE));
  const f32 pitch = pch_lean(c, mem_loadf(d + PCH_OBJ_PITCH), mem_loadf(accels + 4),
                             mem_loadf(d + PCH_ACC_Z_AGREE), lobj_def_record_f32(def, PRH_LDEF_PITCH_LIMIT),
                             dt, lobj_def_record_f32(def, PRH_LDEF_PITCH_RATE));
  for (u32 k = 0; k < 24; k += 4) mem_store32(d + PCH_OFFSETS + k, mem_load32(offsets + k));
  mem_storef(d + PCH_OBJ_BANK, bank);
  mem_storef(d + PCH_OBJ_PITCH, pitch);
  pch_apply_pose(c, handler, runner);
  return -1;
}
GUEST_FUNCTION(pch_update, 0x2c9290)

}  // namespace guest
