// The wander-turn state of large objects: the object turns about z at a random rate for a random
// time, then draws again. With the probe flag set, each draw first casts collision rays at fixed
// angles from the object's facing and keeps the nearest hit point; once one is known the object
// steers its heading by that point at its definition's turn rate.
#include "guest/state_classes_2/fire_support.h"
#include "guest/state_classes_2/path_ride_support.h"

namespace guest {

using namespace fire_handlers;

namespace {

constexpr f32 WTH_FULL_TURN = 6.2831855f, WTH_DEG = 0.017453292f;
constexpr f32 WTH_FIRST_PROBES[4] = {0.0f, 90.0f, -90.0f, 180.0f};
constexpr f32 WTH_LATER_PROBES[2] = {30.0f, -30.0f};
constexpr u32 WTH_TRI_INCLUDE = 2816;
constexpr u8 WTH_F493_PROBING = 0x80;

// The squared distance from a to b over x and y.
f32 wth_xy_dist2(u32 a, u32 b) {
  const f32 dx = fpu_sub(mem_loadf(b), mem_loadf(a)), dy = fpu_sub(mem_loadf(b + 4), mem_loadf(a + 4));
  return fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
}

}  // namespace

void wth_probe(GuestContext& c, u32, u32 runner, f32 degrees, f32 length) {
  using namespace state_classes_2;
  namespace sh = state_handlers;
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return;
  GuestFrame frame(c, 64 + CQ_BYTES + 16);
  const u32 m = frame.at(0), q = frame.at(64), hit = frame.at(64 + CQ_BYTES);
  for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(o + LOBJ_MATRIX + w));
  mat4_rotate_z(c, m, fpu_mul(fpu_neg(degrees), WTH_DEG));
  PrhVec start = prh_load(o + LOBJ_POSITION);
  const f32 rise = fpu_mul(2.0f, lobj_def_f32(o, FH_LDEF_HEIGHT));
  start[2] = fpu_add(start[2], rise);
  PrhVec dir = prh_scale(prh_load(m + 16), fpu_neg(length));
  dir[3] = 0.0f;
  PrhVec end = prh_add(start, dir);
  end[3] = start[3];
  for (u32 w = 0; w < CQ_BYTES; w += 4) mem_store32(q + w, 0);
  prh_store(q + CQ_START, start);
  prh_store(q + CQ_END, end);
  prh_store(q + CQ_DIR, dir);
  mem_store32(q + CQ_TRI_INCLUDE, WTH_TRI_INCLUDE);
  coll_query_segment(c, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  PrhVec point = prh_add(start, prh_scale(dir, mem_loadf(q + CQ_T)));
  point[3] = start[3];
  prh_store(hit, point);
  prh_store(q, start);  // the start kept for the distance test
  if (mem_load8(d + WTH_HAVE_POINT) == 0 || wth_xy_dist2(q, d + WTH_POINT) > wth_xy_dist2(q, hit)) {
    prh_store(d + WTH_POINT, point);
    mem_store8(d + WTH_HAVE_POINT, 1);
  }
}
GUEST_FUNCTION(wth_probe, 0x2bc510)

s32 wth_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  using namespace state_classes_2;
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return -1;
  mem_storef(d + WTH_TIMER, fpu_sub(mem_loadf(d + WTH_TIMER), dt));
  const bool probing = mem_load8(d + WTH_PROBE_FLAG) != 0;
  if (mem_loadf(d + WTH_TIMER) < 0.0f) {
    if (probing) {
      const f32 length = mem_loadf(WTH_PROBE_LENGTH);
      if (mem_load8(d + WTH_HAVE_POINT) == 0)
        for (f32 a : WTH_FIRST_PROBES) wth_probe(c, handler, runner, a, length);
      else
        for (f32 a : WTH_LATER_PROBES) wth_probe(c, handler, runner, a, length);
    }
    const f32 r = math_random_float(c);
    mem_storef(d + WTH_RATE, fpu_mul(fpu_sub(fpu_mul(2.0f, r), 1.0f), WTH_FULL_TURN));
    const f32 r2 = math_random_float(c);
    const f32 lo = mem_loadf(WTH_DRAW_MIN), hi = mem_loadf(WTH_DRAW_MAX);
    mem_storef(d + WTH_TIMER, fpu_add(lo, fpu_mul(fpu_sub(hi, lo), r2)));
  }
  f32 h = mem_loadf(o + LOBJ_HEADING);
  if (probing) mem_store8(o + LOBJ_FLAGS493, u8(mem_load8(o + LOBJ_FLAGS493) | WTH_F493_PROBING));
  if (probing && mem_load8(d + WTH_HAVE_POINT) == 1) {
    const PrhVec to = prh_unit(c, prh_sub(prh_load(d + WTH_POINT), prh_load(o + LOBJ_POSITION)));
    const f32 target = math_atan2_poly_2(c, fpu_neg(to[0]), fpu_neg(to[1]));
    const f32 rate = fpu_mul(WTH_DEG, lobj_def_f32(o, FH_LDEF_TURN_RATE));
    h = math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), target, dt, rate);
  } else {
    h = fpu_add(h, fpu_mul(dt, mem_loadf(d + WTH_RATE)));
  }
  mem_store8(o + FH_OBJ_HEADING_LOCK, 0);
  obj_reset_rotation(c, o, h);
  mem_store8(o + FH_OBJ_HEADING_LOCK, 1);
  return -1;
}
GUEST_FUNCTION(wth_update, 0x2bc240)

s32 wth_motion_step(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  fsm_state_update_common(c, o, o + LOBJ_VELOCITY, dt);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(wth_motion_step, 0x2bc4b0)

// The timer, rate and probe point start at 0 (the heap does not clear new records): the first
// update draws at once.
u32 wth_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  mem_storef(d + WTH_TIMER, 0.0f);
  mem_storef(d + WTH_RATE, 0.0f);
  for (u32 w = 0; w < 16; w += 4) mem_store32(d + WTH_POINT + w, 0);
  mem_store8(d + WTH_HAVE_POINT, 0);
  ParamStream in(c, state);
  if (!fh_read_anim(in, d)) return in.result();
  mem_store8(d + WTH_PROBE_FLAG, 0);
  mem_storef(d + FH_ANIM_ARG, -1.0f);
  if (in.flag(d + WTH_PROBE_FLAG)) in.real(d + FH_ANIM_ARG);
  return in.result();
}
GUEST_FUNCTION(wth_read_fields, 0x2bc6c0)

u32 wth_get_descriptor(GuestContext&, u32) { return WTH_DESCRIPTOR; }
GUEST_FUNCTION(wth_get_descriptor, 0x2bc7a0)

}  // namespace guest
