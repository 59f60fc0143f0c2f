// The path ride's screen-margin speed limiter and the re-derivation of the offset motion after a
// helper corrected one of its quantities (finite differences against the previous frame's values
// in the state record).
#include "guest/display/display.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/state_classes_2/path_ride_support.h"

namespace guest {

// The camera director's object table (guest/paths; its header's object fields share names with
// the state-handler library's).
u32 objslot_get(GuestContext& c, s32 index);

using namespace state_classes_2;

namespace prh_limits_detail {

// How far (0 to 1) a screen coordinate has gone into a margin from its inner border.
f32 prh_depth(f32 beyond, s32 margin) {
  return prh_clamp(fpu_div(beyond, fpu_cvt_s(margin)), 0.0f, 1.0f);
}

}  // namespace prh_limits_detail

using namespace prh_limits_detail;

namespace state_classes_2 {

bool prh_project(GuestContext& c, u32 handler, u32 runner, u32 offsets, u32 pos, u32 rect,
                 bool need_set) {
  const u32 d = state_data(runner);
  if (d == 0) return false;
  GuestFrame frame(c, CAMERA_RECORD_BYTES);
  const u32 cam = frame.at(0);
  prh_object_position(c, pos, handler, runner, offsets);
  const u32 set = objslot_get(c, 0);
  if (need_set && set == 0) return false;
  // The set begins with its current camera.
  camera_init_copy(c, cam, set);
  camera_set_projection(c, cam, fpu_div(mem_loadf(cam + CAMERA_FOV), mem_loadf(d + PRH_FOV_DIVISOR)),
                        mem_loadf(cam + CAMERA_ASPECT), mem_loadf(cam + CAMERA_ASPECT_FACTOR),
                        mem_loadf(cam + CAMERA_NEAR), mem_loadf(cam + CAMERA_FAR));
  camera_world_to_screen(c, cam, pos, pos);
  disp_get_picture_rect(c, rect, rect + 4, rect + 8, rect + 12);
  return true;
}

}  // namespace state_classes_2

void prh_keep_on_screen(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                        u32 velocities, u32 accels) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  GuestFrame frame(c, 32);
  const u32 pos = frame.at(0), rect = frame.at(16);
  prh_project(c, handler, runner, offsets, pos, rect, false);
  const f32 sx = mem_loadf(pos), sy = mem_loadf(pos + 4);
  const s32 left = s32(mem_load32(rect)), right = s32(mem_load32(rect + 4));
  const s32 top = s32(mem_load32(rect + 8)), bottom = s32(mem_load32(rect + 12));

  // Toward a side edge the velocity is capped from the full limit at the margin's inner border
  // down to 0 at the edge.
  const f32 vx = mem_loadf(velocities), limit_x = mem_loadf(d + PRH_LIMIT_X);
  const f32 inner_left = fpu_cvt_s(left + PRH_MARGIN_X);
  const f32 inner_right = fpu_cvt_s(right - PRH_MARGIN_X);
  if (sx < inner_left) {
    if (vx < 0.0f) {
      const f32 u = prh_depth(fpu_sub(inner_left, sx), PRH_MARGIN_X);
      mem_storef(velocities, fpu_max(vx, fpu_neg(fpu_mul(fpu_sub(1.0f, u), limit_x))));
      prh_rederive_lateral(c, handler, runner, dt, offsets, velocities, accels);
    }
  } else if (sx > inner_right && vx > 0.0f) {
    const f32 u = prh_depth(fpu_sub(sx, inner_right), PRH_MARGIN_X);
    mem_storef(velocities, fpu_min(vx, fpu_mul(fpu_sub(1.0f, u), limit_x)));
    prh_rederive_lateral(c, handler, runner, dt, offsets, velocities, accels);
  }

  // Upward motion (positive) moves up the screen, toward smaller y.
  const f32 vz = mem_loadf(velocities + 4), limit_z = mem_loadf(d + PRH_LIMIT_Z);
  const f32 inner_top = fpu_cvt_s(top + PRH_MARGIN_Z);
  const f32 inner_bottom = fpu_cvt_s(bottom - PRH_MARGIN_Z);
  if (sy < inner_top) {
    if (vz > 0.0f) {
      const f32 u = prh_depth(fpu_sub(inner_top, sy), PRH_MARGIN_Z);
      mem_storef(velocities + 4, fpu_min(vz, fpu_mul(fpu_sub(1.0f, u), limit_z)));
      prh_rederive_vertical(c, handler, runner, dt, offsets, velocities, accels);
    }
  } else if (sy > inner_bottom && vz < 0.0f) {
    const f32 u = prh_depth(fpu_sub(sy, inner_bottom), PRH_MARGIN_Z);
    mem_storef(velocities + 4, fpu_max(vz, fpu_neg(fpu_mul(fpu_sub(1.0f, u), limit_z))));
    prh_rederive_vertical(c, handler, runner, dt, offsets, velocities, accels);
  }
}
GUEST_FUNCTION(prh_keep_on_screen, 0x2b02e0)

namespace prh_limits_detail {

// One axis (lane 0 lateral, 4 vertical): acceleration from the corrected velocity, offset from
// the stored one moved by it.
void prh_rederive_axis(u32 d, f32 dt, u32 lane, u32 offsets, u32 velocities, u32 accels) {
  const f32 inv = prh_inverse_step(dt);
  const f32 v = mem_loadf(velocities + lane);
  mem_storef(accels + lane, fpu_mul(fpu_sub(v, mem_loadf(d + PRH_VELOCITIES + lane)), inv));
  mem_storef(offsets + lane, fpu_acc_madd(mem_loadf(d + PRH_OFFSETS + lane), dt, v));
}

}  // namespace prh_limits_detail

void prh_rederive_lateral(GuestContext&, u32, u32 runner, f32 dt, u32 offsets, u32 velocities,
                          u32 accels) {
  if (const u32 d = state_data(runner)) prh_rederive_axis(d, dt, 0, offsets, velocities, accels);
}
GUEST_FUNCTION(prh_rederive_lateral, 0x2b0140)

void prh_rederive_vertical(GuestContext&, u32, u32 runner, f32 dt, u32 offsets, u32 velocities,
                           u32 accels) {
  if (const u32 d = state_data(runner)) prh_rederive_axis(d, dt, 4, offsets, velocities, accels);
}
GUEST_FUNCTION(prh_rederive_vertical, 0x2b01c0)

void prh_rederive_motion(GuestContext&, u32, u32 runner, f32 dt, u32 offsets, u32 velocities,
                         u32 accels) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  const f32 inv = prh_inverse_step(dt);
  for (u32 lane : {0u, 4u}) {
    mem_storef(velocities + lane,
               fpu_mul(fpu_sub(mem_loadf(offsets + lane), mem_loadf(d + PRH_OFFSETS + lane)), inv));
  }
  for (u32 lane : {0u, 4u}) {
    mem_storef(accels + lane, fpu_mul(fpu_sub(mem_loadf(velocities + lane),
                                              mem_loadf(d + PRH_VELOCITIES + lane)), inv));
  }
}
GUEST_FUNCTION(prh_rederive_motion, 0x2b0240)

}  // namespace guest
