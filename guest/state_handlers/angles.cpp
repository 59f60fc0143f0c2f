// Angle arithmetic on the horizontal plane: the one-step wrap into (-pi, pi], the arctangent by
// octant reduction, the bearing of a point from an object's heading, and the heading taken from
// the pad input or from storage relative to a reference object. The wrap and the arctangent
// exist twice in the game, as methods (a0 not read) and as free functions.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/state_handlers/mover_private.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {
namespace angles_detail {

using namespace state_handlers;

constexpr f32 WRAP_LIMIT = MATH_PI;
constexpr f32 HEADING_INPUT_MIN = 0.01f;  // 0x3c23d70a: input z below this keeps the heading

f32 wrap_once(f32 x) {
  if (!(x < WRAP_LIMIT)) x = fpu_sub(x, MATH_TWO_PI);
  if (x <= -WRAP_LIMIT) x = fpu_add(x, MATH_TWO_PI);
  return x;
}

void wrap_in_place(u32 angle) {
  // Two loads and stores, as the game does: the second test sees the first store.
  const f32 x = mem_loadf(angle);
  if (!(x < WRAP_LIMIT)) mem_storef(angle, fpu_sub(x, MATH_TWO_PI));
  const f32 y = mem_loadf(angle);
  if (y <= -WRAP_LIMIT) mem_storef(angle, fpu_add(y, MATH_TWO_PI));
}

// Steps 1 to 4 of the arctangent: the angle of (v, -u) from +x, not yet wrapped.
f32 atan2_octants(f32 u, f32 v) {
  if (v == 0.0f) {
    if (u == 0.0f) return 0.0f;
    return u > 0.0f ? -MATH_HALF_PI : MATH_HALF_PI;
  }
  const f32 nu = fpu_neg(u);
  f32 t, o, s;
  if (v >= nu) {
    if (u < v)
      t = fpu_div(nu, v), o = 0.0f, s = 1.0f;
    else
      t = fpu_div(v, nu), o = -MATH_HALF_PI, s = -1.0f;
  } else if (u < v) {
    t = fpu_div(v, nu), o = MATH_HALF_PI, s = -1.0f;
  } else {
    t = fpu_div(nu, v), o = u < 0.0f ? MATH_PI : -MATH_PI, s = 1.0f;
  }
  return fpu_acc_madd(o, s, math_atan_poly(t));
}

// The result wrapped in a stack slot by the given wrap routine, as the game hands it over.
template <typename Wrap>
f32 wrap_through_slot(GuestContext& c, f32 x, Wrap wrap) {
  GuestFrame frame(c, 16);
  mem_storef(frame.at(0), x);
  wrap(frame.at(0));
  return mem_loadf(frame.at(0));
}

}  // namespace angles_detail

using namespace angles_detail;

void math_wrap_angle_pi(GuestContext&, u32, u32 angle) { wrap_in_place(angle); }
GUEST_FUNCTION(math_wrap_angle_pi, 0x129390)

void math_wrap_angle_pi_2(GuestContext&, u32 angle) { wrap_in_place(angle); }
GUEST_FUNCTION(math_wrap_angle_pi_2, 0x12a3c0)

f32 math_atan2_poly(GuestContext& c, u32 object, f32 u, f32 v) {
  return wrap_through_slot(c, atan2_octants(u, v),
                           [&](u32 slot) { math_wrap_angle_pi(c, object, slot); });
}
GUEST_FUNCTION(math_atan2_poly, 0x129410)

f32 math_atan2_poly_2(GuestContext& c, f32 u, f32 v) {
  return wrap_through_slot(c, atan2_octants(u, v), [&](u32 slot) { math_wrap_angle_pi_2(c, slot); });
}
GUEST_FUNCTION(math_atan2_poly_2, 0x12a1e0)

f32 camera_heading(GuestContext& c) {
  const u32 director = objslot_get(c, 0);
  if (director == 0) return 0.0f;
  const u32 row1 = director + CAMERA_VIEW + 16;
  return math_atan2_poly(c, 0, mem_loadf(row1), fpu_neg(mem_loadf(row1 + 4)));
}

f32 obj_bearing_to_point(GuestContext& c, u32 object, u32 point) {
  using namespace vu0;
  lqc2(c, 1, point);
  lqc2(c, 2, object + LOBJ_POSITION);
  vsub(c, XYZ, 3, 1, 2);
  const f32 a = atan2_octants(lane(c, 3, 0), lane(c, 3, 1));
  return wrap_once(fpu_sub(a, mem_loadf(object + LOBJ_HEADING)));
}
GUEST_FUNCTION(obj_bearing_to_point, 0x12a710)

f32 obj_heading_sync(GuestContext& c, u32 object, f32 x, f32 y, f32 z) {
  const f32 h0 = mem_loadf(mover::model_owner(object) + LOBJ_HEADING);  // the model's owner's
  const u32 reference = mem_load32(object + LOBJ_REFERENCE);
  if (z < HEADING_INPUT_MIN) {
    if (reference == 0) return h0;
    const f32 h = fpu_add(mem_loadf(object + LOBJ_REL_HEADING),
                          mem_loadf(reference + LOBJ_HEADING));
    return wrap_through_slot(c, h, [&](u32 slot) { math_wrap_angle_pi_2(c, slot); });
  }
  const f32 input = obj_vcall<f32>(c, object, LOBJ_OP_HEADING_FROM_INPUT, x, y, z);
  const f32 h = wrap_through_slot(c, input, [&](u32 slot) { math_wrap_angle_pi_2(c, slot); });
  if (reference != 0)
    mem_storef(object + LOBJ_REL_HEADING, fpu_sub(h, mem_loadf(reference + LOBJ_HEADING)));
  return h;
}
GUEST_FUNCTION(obj_heading_sync, 0x12a440)

}  // namespace guest
