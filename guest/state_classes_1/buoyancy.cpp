// The buoyancy state. A segment probed from four sizes above the object down to it finds the
// surface; how deep the object lies under it gives an upward or downward acceleration of up to
// 32.2, and a sloped surface pushes the object downhill with a quadratic drag towards that flow.
#include "guest/script/script.h"
#include "guest/state_classes_1/class_support.h"

namespace guest {

using namespace state_classes_1;

namespace {

constexpr f32 GRAVITY = 32.2f;                 // 0x4200cccd
constexpr f32 SPEED_LIMIT_SQ = 1036.84f;       // 0x44819ae2
constexpr f32 TIMED_CALL_ARG = 1.5f;
constexpr f32 DEFAULT_DELAY = 5.0f;
constexpr f32 SLOPE_MIN_DEGREES = 2.0f;
constexpr u32 PROBE_TRIANGLES = 32;

f32 dot3(const f32 a[3], const f32 b[3]) {
  return fpu_add(fpu_add(fpu_mul(a[0], b[0]), fpu_mul(a[1], b[1])), fpu_mul(a[2], b[2]));
}
void cross3(f32 out[3], const f32 a[3], const f32 b[3]) {
  out[0] = fpu_sub(fpu_mul(a[1], b[2]), fpu_mul(a[2], b[1]));
  out[1] = fpu_sub(fpu_mul(a[2], b[0]), fpu_mul(a[0], b[2]));
  out[2] = fpu_sub(fpu_mul(a[0], b[1]), fpu_mul(a[1], b[0]));
}

}  // namespace

s32 buoy_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  start_from_data(c, o, data);
  mem_store8(data + BUOY_CALLED, 0);
  return -1;
}
GUEST_FUNCTION(buoy_enter, 0x2a1f90)

// The object's operation +168 once per entry, when the time in state has passed the delay.
s32 buoy_timed_call(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  if (mem_load8(data + BUOY_CALLED) == 0 &&
      !(mem_loadf(data + BUOY_DELAY) >= mem_loadf(runner + RUNNER_TIME))) {
    lobj_op(c, o, LOBJ_OP_168, TIMED_CALL_ARG);
    mem_store8(data + BUOY_CALLED, 1);
  }
  return -1;
}
GUEST_FUNCTION(buoy_timed_call, 0x2a2000)

// A half-depth equal to the full size divides by zero under the float division rule.
s32 buoy_physics(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  const u32 p = o + LOBJ_POSITION;
  const f32 h = lobj_def_f32(o, LDEF_HEIGHT);
  const f32 half_override = mem_loadf(data + BUOY_HALF_DEPTH);
  const f32 half = half_override > 0.0f ? half_override : h;
  const f32 full = fpu_mul(h, 2.0f);
  f32 v[3];
  for (u32 i = 0; i < 3; ++i) v[i] = mem_loadf(o + LOBJ_VELOCITY + 4 * i);
  const f32 speed_sq = dot3(v, v);
  if (speed_sq > SPEED_LIMIT_SQ) {
    const f32 k = fpu_div(GRAVITY, fpu_sqrt(speed_sq));
    for (f32& x : v) x = fpu_mul(x, k);
  }
  GuestFrame frame(c, CQ_BYTES + 16);
  const u32 q = frame.at(0), moved = frame.at(CQ_BYTES);
  mover::query_clear(q);
  const f32 probe = fpu_mul(h, 4.0f);
  for (u32 i = 0; i < 16; i += 4) {
    mem_store32(q + CQ_START + i, mem_load32(p + i));
    mem_store32(q + CQ_END + i, mem_load32(p + i));
  }
  mem_storef(q + CQ_START + 8, fpu_add(mem_loadf(p + 8), probe));
  mem_storef(q + CQ_DIR + 8, fpu_neg(probe));
  mem_store32(q + CQ_TRI_INCLUDE, PROBE_TRIANGLES);
  coll_query_segment(c, q);
  f32 r = 0.0f;
  if (mem_load32(q + CQ_HIT) != 0) {
    const f32 t = mem_loadf(q + CQ_T);
    if (t < 0.5f) {
      r = 1.0f;
    } else {
      const f32 d = fpu_mul(fpu_sub(1.0f, t), probe);
      r = half > d ? fpu_div(fpu_mul(d, 0.5f), half)
                   : fpu_add(fpu_div(fpu_mul(fpu_sub(d, half), 0.5f), fpu_sub(full, half)), 0.5f);
    }
  }
  const f32 rc = fpu_min(1.0f, fpu_max(0.0f, r));
  f32 a[3] = {0.0f, 0.0f, fpu_mul(fpu_sub(fpu_mul(2.0f, rc), 1.0f), GRAVITY)};
  if (rc > 0.0f) {
    f32 n[3];
    for (u32 i = 0; i < 3; ++i) n[i] = mem_loadf(q + CQ_NORMAL + 4 * i);
    const f32 deg = fpu_mul(math_acos_approx(n[2]), RADIANS_TO_DEGREES);
    f32 w[3] = {0.0f, 0.0f, 0.0f};
    if (deg > SLOPE_MIN_DEGREES) {
      const f32 up[3] = {0.0f, 0.0f, 1.0f};
      f32 c1[3], c2[3];
      cross3(c1, up, n);
      cross3(c2, c1, n);
      const f32 len = fpu_sqrt(dot3(c2, c2)), push = fpu_mul(deg, 2.0f);
      for (u32 i = 0; i < 3; ++i) w[i] = fpu_mul(fpu_div(c2[i], len), push);
    }
    f32 e[3];
    for (u32 i = 0; i < 3; ++i) e[i] = fpu_sub(v[i], w[i]);
    const f32 drag = fpu_mul(0.5f, fpu_sqrt(dot3(e, e)));
    for (u32 i = 0; i < 3; ++i) a[i] = fpu_sub(a[i], fpu_mul(drag, e[i]));
  }
  mem_store32(moved + 12, mem_load32(p + 12));
  for (u32 i = 0; i < 3; ++i) {
    v[i] = fpu_add(v[i], fpu_mul(a[i], dt));
    mem_storef(moved + 4 * i, fpu_add(mem_loadf(p + 4 * i), fpu_mul(v[i], dt)));
  }
  obj_set_position(c, o, moved);
  for (u32 i = 0; i < 3; ++i) mem_storef(o + LOBJ_VELOCITY + 4 * i, v[i]);
  return -1;
}
GUEST_FUNCTION(buoy_physics, 0x2a20a0)

// The three last fields get their defaults only once the first three are read.
u32 buoy_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  ParamStream in(c, state);
  if (in.word(data + PARAMS_FIRST) && in.flag(data + BUOY_FLAG) && in.real(data + BUOY_RATE)) {
    mem_storef(data + BUOY_COUNT, -1.0f);
    mem_storef(data + BUOY_HALF_DEPTH, -1.0f);
    mem_storef(data + BUOY_DELAY, DEFAULT_DELAY);
    in.real(data + BUOY_COUNT);
    in.real(data + BUOY_HALF_DEPTH);
    in.real(data + BUOY_DELAY);
  }
  return in.result();
}
GUEST_FUNCTION(buoy_read_params, 0x2a2580)

u32 buoy_identity(GuestContext&) { return BUOY_IDENTITY; }
GUEST_FUNCTION(buoy_identity, 0x2a2680)

}  // namespace guest
