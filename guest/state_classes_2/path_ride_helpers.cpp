// The path ride's small helpers: the pad vibration of the ridden object and its partner, the
// speed clamp of the offset motion, the pose set on the object at the end of a frame, the hard
// screen clamp, and the accelerations loaded at entry.
#include "guest/game_state/game_state.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/path_ride_support.h"
#include "guest/system/system.h"

namespace guest {

using namespace state_classes_2;

namespace prh_helpers_detail {

constexpr u32 PRH_NAMEDREC_NAME = 4;
constexpr u32 PRH_TRIPLED_NAME = 0x389ee0;  // the named record whose profile triples them
constexpr u32 PRH_PROFILE_TRIPLED = 18, PRH_PROFILE_BY_NAME = 22;
constexpr f32 PRH_TRIPLE = 3.0f;
constexpr s32 PRH_SCREEN_GROWTH = 80;

// The definition record's accelerations by state field: the pairs are crossed.
constexpr std::pair<u32, u32> PRH_ACCEL_SOURCES[] = {
    {PRH_ACC_X_OPPOSE, 76}, {PRH_ACC_X_AGREE, 72}, {PRH_ACC_X_BRAKE, 80},
    {PRH_ACC_Z_OPPOSE, 88}, {PRH_ACC_Z_AGREE, 84}, {PRH_ACC_Z_BRAKE, 92},
};

void prh_rumble_pad(GuestContext& c, u32 object, u32 motor, f32 strength, f32 duration) {
  const s32 pad = registry_word8_by_object(c, object);
  if (pad >= 0) rumble_start(c, u32(pad), motor, strength, duration);
}

}  // namespace prh_helpers_detail

using namespace prh_helpers_detail;

void prh_rumble(GuestContext& c, u32, u32 runner, u32 motor, f32 strength, f32 duration) {
  prh_rumble_pad(c, object_of(runner), motor, strength, duration);
  const u32 partner = mem_load32(object_of(runner) + PRH_OBJ_PARTNER);
  if (partner != 0) prh_rumble_pad(c, partner, motor, strength, duration);
}
GUEST_FUNCTION(prh_rumble, 0x2b0f50)

// An axis beyond its limit is held at it; its acceleration and offset follow the new velocity.
void prh_clamp_speed(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                     u32 velocities, u32 accels) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  for (u32 lane : {0u, 4u}) {
    const f32 limit = mem_loadf(d + PRH_LIMIT_X + lane), v = mem_loadf(velocities + lane);
    if (v > limit) mem_storef(velocities + lane, limit);
    else if (v < fpu_neg(limit)) mem_storef(velocities + lane, fpu_neg(limit));
    else continue;
    if (lane == 0) prh_rederive_lateral(c, handler, runner, dt, offsets, velocities, accels);
    else prh_rederive_vertical(c, handler, runner, dt, offsets, velocities, accels);
  }
}
GUEST_FUNCTION(prh_clamp_speed, 0x2b1e70)

void prh_apply_pose(GuestContext& c, u32 handler, u32 runner) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  prh_build_object_matrix(c, m, handler, runner, d + PRH_OFFSETS);
  for (u32 k = 0; k < 16; k += 4) mem_store32(d + PRH_LAST_POS + k, mem_load32(m + 48 + k));
  obj_set_matrix(c, object_of(runner), m);
}
GUEST_FUNCTION(prh_apply_pose, 0x2b1fc0)

// Beyond the visible rectangle grown by 80 pixels both offsets shrink toward the centre by one
// factor, which brings the farther-out axis back to the grown edge, and the motion stops.
void prh_clamp_to_screen(GuestContext& c, u32 handler, u32 runner, f32, u32 offsets,
                         u32 velocities, u32 accels) {
  GuestFrame frame(c, 32);
  const u32 pos = frame.at(0), rect = frame.at(16);
  if (!prh_project(c, handler, runner, offsets, pos, rect, true)) return;
  const f32 sx = mem_loadf(pos), sy = mem_loadf(pos + 4);
  const s32 l = s32(mem_load32(rect)) - PRH_SCREEN_GROWTH;
  const s32 r = s32(mem_load32(rect + 4)) + PRH_SCREEN_GROWTH;
  const s32 t = s32(mem_load32(rect + 8)) - PRH_SCREEN_GROWTH;
  const s32 b = s32(mem_load32(rect + 12)) + PRH_SCREEN_GROWTH;
  const f32 lf = fpu_cvt_s(l), rf = fpu_cvt_s(r), tf = fpu_cvt_s(t), bf = fpu_cvt_s(b);
  if (!(sx < lf || sx > rf || sy < tf || sy > bf)) return;
  const f32 cx = fpu_mul(0.5f, fpu_cvt_s(l + r)), cy = fpu_mul(0.5f, fpu_cvt_s(t + b));
  f32 k = 1.0f;
  if (cx > sx) k = fpu_min(k, fpu_div(fpu_sub(lf, cx), fpu_sub(sx, cx)));
  else if (cx < sx) k = fpu_min(k, fpu_div(fpu_sub(rf, cx), fpu_sub(sx, cx)));
  if (sy < cy) k = fpu_min(k, fpu_div(fpu_sub(tf, cy), fpu_sub(sy, cy)));
  else if (sy > cy) k = fpu_min(k, fpu_div(fpu_sub(bf, cy), fpu_sub(sy, cy)));
  for (u32 lane : {0u, 4u}) {
    mem_storef(offsets + lane, fpu_mul(mem_loadf(offsets + lane), k));
    mem_storef(velocities + lane, 0.0f);
    mem_storef(accels + lane, 0.0f);
  }
}
GUEST_FUNCTION(prh_clamp_to_screen, 0x2b19e0)

// Tripled in profile entry 18, and in entry 22 while the named record of that name is selected.
void prh_load_accels(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  const u32 def = mem_load32(d + PRH_DEF);
  for (auto [field, source] : PRH_ACCEL_SOURCES) mem_store32(d + field, lobj_def_record_word(def, source));
  const u32 entry = field_get_w00(c, state_get_profile(c, 0));
  bool triple = entry == PRH_PROFILE_TRIPLED;
  if (entry == PRH_PROFILE_BY_NAME) {
    const u32 rec = namedrec_table_get(c);
    triple = rec != 0 && strcmp(c, rec + PRH_NAMEDREC_NAME, PRH_TRIPLED_NAME) == 0;
  }
  if (!triple) return;
  for (const auto& source : PRH_ACCEL_SOURCES)
    mem_storef(d + source.first, fpu_mul(mem_loadf(d + source.first), PRH_TRIPLE));
}
GUEST_FUNCTION(prh_load_accels, 0x2b1d40)

}  // namespace guest
