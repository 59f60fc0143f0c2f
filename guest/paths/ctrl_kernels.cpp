// The controllers' leaf kernels on plain vectors and floats: the nearest point of a
// quadrilateral, a point's parameter along a segment, and linear and cosine-eased
// interpolation of scalars and vectors.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"

namespace guest {
namespace ctrl_kernels_detail {
using namespace vu0;

// The cosine ease of t: (1 - sin(pi/2 + t pi)) / 2, the argument formed as pi/2 + 0 plus t pi.
f32 cos_ease(f32 t) {
  f32 s = math_sin_approx(fpu_acc_madd(MATH_HALF_PI, t, MATH_PI));
  return fpu_div(fpu_sub(1.0f, s), 2.0f);
}

// out.xyz = v.xyz * 1/sqrt(v.v) (Q from VRSQRT with vf0.w as numerator); out.w kept.
void unit(GuestContext& c, u32 out, u32 v, u32 t) {
  vmul(c, XYZ, t, v, v);
  sum_xyz(c, t, t);
  vrsqrt(c, 0, BW, t, BX);
  vwaitq(c);
  vmove(c, XYZW, out, v);
  vmulq(c, XYZ, out, v);
}

void set_scalar(GuestContext& c, u32 reg, f32 v) { set_x(c, reg, v); }

// Per lane x, y, z: f*a + acc with acc = t*b; w = 0.0; one 16-byte store.
void vec_blend(u32 a, u32 b, u32 out, f32 f, f32 t) {
  f32 v[4];
  for (u32 k = 0; k < 3; ++k)
    v[k] = fpu_add(fpu_mul(f, mem_loadf(a + 4 * k)), fpu_mul(t, mem_loadf(b + 4 * k)));
  v[3] = 0.0f;
  mem_store128(out, v);
}
}  // namespace ctrl_kernels_detail
using namespace ctrl_kernels_detail;

f32 ctrl_lerp(GuestContext&, f32 a, f32 b, f32 t) {
  f32 f = fpu_sub(1.0f, t);
  f32 acc = fpu_mul(t, b);
  return fpu_add(fpu_mul(a, f), acc);
}
GUEST_FUNCTION(ctrl_lerp, 0x147a10)

f32 ctrl_lerp_cos(GuestContext&, f32 a, f32 b, f32 t) {
  f32 h = cos_ease(t);
  f32 acc = fpu_mul(h, b);
  return fpu_add(fpu_mul(fpu_sub(1.0f, h), a), acc);
}
GUEST_FUNCTION(ctrl_lerp_cos, 0x147a30)

// t is capped at 1.0 only: below 0 the result extrapolates beyond a.
void ctrl_vec_lerp(GuestContext&, u32 a, u32 b, u32 out, f32 t) {
  if (t > 1.0f) t = 1.0f;
  vec_blend(a, b, out, fpu_sub(1.0f, t), t);
}
GUEST_FUNCTION(ctrl_vec_lerp, 0x147b80)

void ctrl_vec_lerp_cos(GuestContext&, u32 a, u32 b, u32 out, f32 t) {
  f32 h = cos_ease(t);
  vec_blend(a, b, out, fpu_sub(1.0f, h), h);
}
GUEST_FUNCTION(ctrl_vec_lerp_cos, 0x147c00)

f32 ctrl_segment_param(GuestContext& c, u32 segment, u32 p) {
  lqc2(c, 1, segment);
  lqc2(c, 2, segment + 16);
  lqc2(c, 3, p);
  vsub(c, XYZ, 4, 2, 1);
  vsub(c, XYZ, 5, 3, 1);
  f32 along = dot(c, 6, 4, 5);
  f32 length2 = dot(c, 6, 4, 4);
  f32 q = fpu_div(along, length2);
  q = q > 0.0f ? q : 0.0f;
  return q < 1.0f ? q : 1.0f;
}
GUEST_FUNCTION(ctrl_segment_param, 0x1479a0)

// The point of the quadrilateral A-B-C-D nearest to P: the foot on an edge whose start sees P
// ahead and whose end sees it behind, a far corner when P lies beyond it, else P's projection
// onto the quadrilateral's plane.
void ctrl_quad_nearest_point(GuestContext& c, u32 p, u32 a, u32 b, u32 cc, u32 d, u32 out) {
  const u32 corner_addr[4] = {a, b, cc, d};
  for (u32 k = 0; k < 4; ++k) lqc2(c, 1 + k, corner_addr[k]);  // vf1..vf4 = A..D
  lqc2(c, 5, p);
  for (u32 k = 0; k < 4; ++k) {
    vsub(c, XYZ, 6 + k, 1 + (k + 1) % 4, 1 + k);  // raw edges e1..e4 in vf6..vf9
    unit(c, 10 + k, 6 + k, 29);                   // unit edges in vf10..vf13
  }
  for (u32 k = 0; k < 4; ++k) {
    vsub(c, XYZ, 14 + k, 5, 1 + k);  // raw offsets rA..rD in vf14..vf17
    unit(c, 18 + k, 14 + k, 29);     // unit offsets in vf18..vf21
  }
  vsub(c, XYZ, 22, 3, 1);
  cross(c, 23, 6, 22);
  unit(c, 23, 23, 29);
  f32 dist = dot(c, 29, 23, 14);
  set_scalar(c, 30, -1.0f);
  vmulbc(c, XYZ, 24, 23, 30, BX);
  set_scalar(c, 30, dist);
  vmulbc(c, XYZ, 24, 24, 30, BX);
  vadd(c, XYZ, 24, 5, 24);
  f32 cosine[4];
  for (u32 k = 0; k < 4; ++k) cosine[k] = dot(c, 29, 10 + k, 18 + k);
  u32 result = 24;
  for (u32 k = 0; k < 4; ++k) {
    u32 next = (k + 1) % 4;
    if (!(cosine[k] >= 0.0f && cosine[next] < 0.0f)) continue;
    set_scalar(c, 30, cosine[k]);
    vmulbc(c, XYZ, 25, 14 + k, 30, BX);
    if (dot(c, 29, 25, 25) > dot(c, 29, 6 + k, 6 + k)) {
      u8 far[16];
      mem_load128(far, corner_addr[next]);
      mem_store128(out, far);
      return;
    }
    f32 along = fpu_mul(fpu_sqrt(dot(c, 29, 14 + k, 14 + k)), cosine[k]);
    set_scalar(c, 30, along);
    vmulbc(c, XYZ, 25, 10 + k, 30, BX);
    vadd(c, XYZ, 26, 1 + k, 25);
    result = 26;
    break;
  }
  sqc2(c, result, out);
}
GUEST_FUNCTION(ctrl_quad_nearest_point, 0x147450)

}  // namespace guest
