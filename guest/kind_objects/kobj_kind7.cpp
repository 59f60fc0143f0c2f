// The kind-7 object: a cubic path of four points from where it starts to an aim point near its
// target, bent sideways at random when the target is far and pulled back to walls; it follows
// the path at its speed, then flies straight on.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

// Kind 7: the kind-0 table with its own start, path step, head hit and path build.
GUEST_TABLE(KOB7_VTABLE_ADDRESS, KOB0_VTABLE_ADDRESS, KOB_TABLE_BYTES);
u32 kobj7_ctor(GuestContext& c, u32 o) {
  kobj0_ctor(c, o);
  mem_store32(o + KOB_VTABLE, KOB7_VTABLE_ADDRESS);
  mem_store8(o + K7_OFF_PATH, 0);
  return o;
}

void kobj7_retarget(GuestContext& c, u32 o) {
  const u32 f = o + K0_PREVIOUS;
  kobj_copy_vec(f, o + KOB_POSITION);
  GuestFrame frame(c, 16);
  const u32 t = frame.at(0);
  if (const u32 target = kobj_get_target(c, o))
    kobj_target_point(c, t, target);
  else
    kobj_point_ahead(c, o, mem_loadf(o + KOB_RANGE), t);
  kobj_aim_point(c, o, f, t, o + K0_AIM);
  for (u32 i = 0; i < 4; ++i) mem_storef(t + 4 * i, i < 3 ? fpu_sub(mem_loadf(t + 4 * i), mem_loadf(f + 4 * i)) : 0.0f);
  mem_storef(o + KOB_RANGE, kobj_vec_length(c, t));
  ps2_invoke<void>(c, cxx_vslot(o, K7_SLOT_BUILD_PATH, KOB_VTABLE), o, f, o + K0_AIM);
}
GUEST_SLOT(kobj7_retarget, KOB7_VTABLE_ADDRESS, KOB_SLOT_START);

void kobj7_build_path(GuestContext& c, u32 o, u32 from, u32 to) {
  const f32 dist = mem_loadf(o + KOB_RANGE);
  const f32 inv = fpu_div(1.0f, dist);
  f32 u[3];
  for (u32 i = 0; i < 3; ++i) u[i] = fpu_mul(fpu_sub(mem_loadf(to + 4 * i), mem_loadf(from + 4 * i)), inv);
  kobj_copy_vec(o + K7_POINTS, from);
  kobj_copy_vec(o + K7_POINTS + 48, to);
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  for (u32 i = 1; i <= 2; ++i) {
    f32 e[3] = {0.0f, 0.0f, 0.0f};
    if (dist > K7_BEND_DISTANCE) {
      const f32 r1 = math_random_float(c), r2 = math_random_float(c);
      e[0] = fpu_mul(10.0f, r2);
      e[2] = fpu_mul(6.0f, r1);
      if (math_random_float(c) < 0.5f)
        for (f32& x : e) x = -x;
    }
    const f32 along = fpu_sub(fpu_div(dist, 4.0f), fpu_cvt_s(s32(i)));
    const u32 prev = o + K7_POINTS + 16 * (i - 1), point = o + K7_POINTS + 16 * i;
    for (u32 k = 0; k < 3; ++k)
      mem_storef(point + 4 * k, fpu_add(fpu_add(mem_loadf(from + 4 * k), fpu_mul(u[k], along)), e[k]));
    mem_storef(point + 12, mem_loadf(from + 12));
    kobj_copy_vec(q + CQ_START, prev);
    kobj_copy_vec(q + CQ_END, point);
    for (u32 k = 0; k < 3; ++k)
      mem_storef(q + CQ_DIR + 4 * k, fpu_sub(mem_loadf(point + 4 * k), mem_loadf(prev + 4 * k)));
    mem_storef(q + CQ_RADIUS, K7_QUERY_RADIUS);
    mem_store32(q + CQ_EXCLUDE_A, 0);
    mem_store32(q + CQ_EXCLUDE_B, 0);
    mem_store32(q + CQ_BODY_INCLUDE, K7_QUERY_FLAGS);
    mem_store32(q + CQ_BODY_EXCLUDE, K0_QUERY_BODY_EXCLUDE);
    mem_store32(q + CQ_TRI_EXCLUDE, K0_QUERY_TRI_EXCLUDE);
    mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
    mem_storef(q + CQ_RADIUS_SQ, K7_QUERY_RADIUS);
    coll_query_segment_ex(c, 0, q);
    if (mem_load32(q + CQ_HIT) != 0) {
      // Pulled back to where the segment meets the world.
      const f32 t = mem_loadf(q + CQ_T);
      for (u32 k = 0; k < 3; ++k)
        mem_storef(point + 4 * k, fpu_add(mem_loadf(prev + 4 * k), fpu_mul(mem_loadf(q + CQ_DIR + 4 * k), t)));
    }
    guest_back_edge(c, 0);
  }
  path_cache_set_count(c, o + K7_PATH, s32(K7_POINT_COUNT), o + K7_POINTS);
  mem_storef(o + K7_PATH_TIME, 0.0f);
}
GUEST_SLOT(kobj7_build_path, KOB7_VTABLE_ADDRESS, K7_SLOT_BUILD_PATH);

// A step of no time (0, below 0 or NaN) keeps the object where it is on its path and keeps its
// velocity: a rate from no time would be the largest value, or none.
void kobj7_path_step(GuestContext& c, u32 o, f32 dt) {
  dt = sys_time_step(dt);
  const u32 s = o + K0_PREVIOUS, v = o + K0_VELOCITY;
  kobj_copy_vec(s, o + KOB_POSITION);
  const f32 time = fpu_add(mem_loadf(o + K7_PATH_TIME), dt);
  mem_storef(o + K7_PATH_TIME, time);
  const f32 u = fpu_div(fpu_mul(time, mem_loadf(o + KOB_SPEED)), mem_loadf(o + KOB_RANGE));
  GuestFrame frame(c, 32);
  const u32 p = frame.at(0), n = frame.at(16);
  if (u >= 0.0f && u <= 1.0f && mem_load8(o + K7_OFF_PATH) == 0) {
    path_cache_eval(c, p, o + K7_PATH, u);
    if (dt > 0.0f) {
      const f32 inv = fpu_div(1.0f, dt);
      for (u32 i = 0; i < 3; ++i)
        mem_storef(v + 4 * i, fpu_mul(fpu_sub(mem_loadf(p + 4 * i), mem_loadf(s + 4 * i)), inv));
    }
  } else {
    kobj_copy_vec(p, s);
    for (u32 i = 0; i < 3; ++i) mem_storef(p + 4 * i, fpu_add(mem_loadf(s + 4 * i), fpu_mul(mem_loadf(v + 4 * i), dt)));
  }
  kobj_vec_unit(c, n, v);
  kobj_orient_along(c, o, p, n);
}
GUEST_SLOT(kobj7_path_step, KOB7_VTABLE_ADDRESS, KOB_SLOT_FLY);

void kobj7_on_head_hit(GuestContext& c, u32 o, u32 q) {
  kobj0_on_hit(c, o, q);
  mem_store8(o + K7_OFF_PATH, 1);
}
GUEST_SLOT(kobj7_on_head_hit, KOB7_VTABLE_ADDRESS, K0_SLOT_ON_HIT);

}  // namespace guest
