// The aiming kind's scatter-aim state: the object keeps its aim point on a spot 260 units along
// the second axis of its target's component frame, moved along the frame's first and third axes
// by random offsets drawn anew at random intervals, and an aim value from its own height along
// that axis. Leaving drops both.
#include "guest/large_object/large_object.h"
#include "guest/math/math_approx.h"
#include "guest/script_types_5/st12.h"
#include "guest/state_classes_2/fire_support.h"
#include "guest/state_classes_2/path_ride_support.h"

namespace guest {

using namespace fire_handlers;

namespace {

constexpr f32 SAH_DEFAULT_PERIOD = 4.0f, SAH_DEFAULT_LIMIT = 100.0f;
constexpr f32 SAH_REACH = 260.0f, SAH_HEIGHT = 130.0f, SAH_VALUE_SCALE = 90.0f;
// VU0 registers: the frame's rows, the point and the result.
constexpr u32 SAH_VF_ROW = 8, SAH_VF_POINT = 12, SAH_VF_OUT = 13;

// out.xyz = row3 + row0 * x + row1 * y + row2 * z of the matrix at m, accumulated on VU0 in
// that order; out.w = 1.
state_classes_2::PrhVec sah_through(GuestContext& c, u32 m, f32 x, f32 y, f32 z) {
  using namespace vu0;
  for (u32 i = 0; i < 4; ++i) lqc2(c, SAH_VF_ROW + i, m + 16 * i);
  state_classes_2::prh_to_vf(c, SAH_VF_POINT, {{x, y, z, 1.0f}});
  vmulabc(c, XYZ, SAH_VF_ROW + 3, 0, BW);
  vmaddabc(c, XYZ, SAH_VF_ROW + 0, SAH_VF_POINT, BX);
  vmaddabc(c, XYZ, SAH_VF_ROW + 1, SAH_VF_POINT, BY);
  vmaddbc(c, XYZ, SAH_VF_OUT, SAH_VF_ROW + 2, SAH_VF_POINT, BZ);
  state_classes_2::PrhVec r = state_classes_2::prh_from_vf(c, SAH_VF_OUT);
  r[3] = 1.0f;
  return r;
}

// A limit times a random number, negated when the first of two draws is above one half.
f32 sah_offset(GuestContext& c, f32 limit) {
  const f32 sign = math_random_float(c);
  const f32 v = fpu_mul(limit, math_random_float(c));
  return sign > 0.5f ? fpu_neg(v) : v;
}

}  // namespace

s32 sah_enter(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  mem_storef(d + SAH_PERIOD, st12_get_param_1(c, o));
  mem_storef(d + SAH_LIMIT_X, st12_get_param_2(c, o));
  mem_storef(d + SAH_LIMIT_Z, st12_get_param_3(c, o));
  return -1;
}
GUEST_FUNCTION(sah_enter, 0x2d8820)

// Without a target (the link is not set) there is no frame to aim in: the frame is passed over;
// so with a target of another class than the pad-driven kind, whose velocity it adds.
s32 sah_update(GuestContext& c, u32, u32 runner, f32 dt) {
  using namespace state_classes_2;
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  const u32 t = st12_anchor_object(c, o);
  if (t == 0 || !fh_pad_kind(c, t)) return -1;
  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), point = frame.at(64);
  mat4_identity(c, m);
  lobj_get_component_matrix(c, t, m);
  mat4_invert(c, m);
  const PrhVec p = prh_load(o + LOBJ_MATRIX + 48);
  const PrhVec q = sah_through(c, m, p[0], p[1], p[2]);
  const f32 h = fpu_sub(SAH_HEIGHT, q[1]);
  mat4_identity(c, m);
  lobj_get_component_matrix(c, t, m);
  prh_to_vf(c, PRH_VF_A, prh_unit(c, prh_load(m + 16)));
  prh_to_vf(c, PRH_VF_B, prh_load(t + FH_TARGET_V4832));
  const f32 s = vu0::dot(c, PRH_VF_T, PRH_VF_B, PRH_VF_A);
  const f32 value = fpu_acc_madd(s, fpu_div(h, SAH_HEIGHT), SAH_VALUE_SCALE);
  st12_set_speed_override(c, o, value);
  mem_storef(d + SAH_TIMER, fpu_sub(mem_loadf(d + SAH_TIMER), dt));
  if (mem_loadf(d + SAH_TIMER) <= 0.0f) {
    mem_storef(d + SAH_OFFSET_X, sah_offset(c, mem_loadf(d + SAH_LIMIT_X)));
    mem_storef(d + SAH_OFFSET_Z, sah_offset(c, mem_loadf(d + SAH_LIMIT_Z)));
    mem_storef(d + SAH_TIMER, fpu_mul(mem_loadf(d + SAH_PERIOD), math_random_float(c)));
  }
  prh_store(point, sah_through(c, m, mem_loadf(d + SAH_OFFSET_X), SAH_REACH, mem_loadf(d + SAH_OFFSET_Z)));
  st12_follow_fixed_point(c, o, point);
  return -1;
}
GUEST_FUNCTION(sah_update, 0x2d8890)

s32 sah_leave(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  st12_clear_speed_override(c, o);
  st12_stop_following(c, o);
  lobj_op(c, o, FH_OBJ_OP_140, 0u);
  mem_store8(d + SAH_BYTE32, 0);
  return -1;
}
GUEST_FUNCTION(sah_leave, 0x2d8b10)

// The class reads nothing from its stream; it leaves v0 as it found it.
void sah_read_fields(GuestContext&, u32 d) {
  params_reset(d);
  for (u32 k = 0; k < 16; k += 4) mem_store32(d + SAH_ZERO16 + k, 0);
  mem_store8(d + SAH_BYTE32, 0);
  mem_storef(d + SAH_LIMIT_X, SAH_DEFAULT_LIMIT);
  mem_storef(d + SAH_LIMIT_Z, SAH_DEFAULT_LIMIT);
  mem_storef(d + SAH_PERIOD, SAH_DEFAULT_PERIOD);
  for (u32 f : {SAH_TIMER, SAH_OFFSET_X, SAH_OFFSET_Z}) mem_storef(d + f, 0.0f);
}
GUEST_FUNCTION(sah_read_fields, 0x2d8b80)

u32 sah_get_descriptor(GuestContext&, u32) { return SAH_DESCRIPTOR; }
GUEST_FUNCTION(sah_get_descriptor, 0x2d8bd0)

}  // namespace guest
