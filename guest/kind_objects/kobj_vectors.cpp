// The kind objects' shared vector routines: the fast sine and the heading angle the kind code
// evaluates in place, the point to aim at on a target, the definition's random offsets and the
// aim point built from them, the deflected direction, the facing matrix and the lead point.
// Lengths and unit vectors go through VU0; scalar steps through the FPU rules.
#include <cmath>

#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/script/script.h"
#include "guest/script_types_3/script_types_3.h"

namespace guest {
namespace kobj_vectors_detail {

using namespace vu0;

// Vectors arrive and leave as guest memory addresses, and the routines work on them in a few VU0
// registers held in the context. Those registers are scratch shared by the VU0 routines here, so a
// value needed after a call that uses them is loaded again. The aim point draws its random offsets
// first and then stretches the line between two points. Orienting an object builds a matrix on the
// guest stack and hands it to the object; the other results go to output addresses or are
// returned.
constexpr f32 KV_PI = 3.1415927f, KV_HALF_PI = 1.5707964f, KV_TWO_PI = 6.2831855f;
// Working VU0 registers (vf2 is the normalisation's scratch).
constexpr u32 VA = 4, VB = 5, VC = 6, VT = 7;

// vf `v`.xyz made a unit vector (a zero vector stays zero).
void unit(GuestContext& c, u32 v) { normalize_xyz(c, v, VT); }

// vf `v`.xyz scaled by the float `s` (through lane x of VT).
void scale(GuestContext& c, u32 v, f32 s) {
  // Overwrites VT, so `v` must be another register. The XYZ mask leaves the w of `v` as it was.
  set_x(c, VT, s);
  vmulbc(c, XYZ, v, v, VT, BX);
}

}  // namespace kobj_vectors_detail

using namespace kobj_vectors_detail;

void kobj_copy_vec(u32 dst, u32 src) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(dst + k, mem_load32(src + k));
}

f32 kobj_vec_length(GuestContext& c, u32 v) {
  lqc2(c, VA, v);
  return length(c, VT, VA);
}

void kobj_vec_unit(GuestContext& c, u32 out, u32 v) {
  const f32 inv = fpu_div(1.0f, kobj_vec_length(c, v));
  // Loaded again because the length call used the same registers. The w of `v` passes through to
  // `out`.
  lqc2(c, VA, v);
  scale(c, VA, inv);
  sqc2(c, VA, out);
}

// Corrects by one turn at most, so the input must lie within about three half turns of zero. Pi
// itself becomes -pi and then pi again, so the result includes pi but not -pi.
f32 kobj_wrap_angle(f32 a) {
  if (!(a < KV_PI)) a = fpu_sub(a, KV_TWO_PI);
  if (a <= -KV_PI) a = fpu_add(a, KV_TWO_PI);
  return a;
}

f32 kobj_fast_sin(GuestContext&, f32 x) {
  // sin(pi - x) equals sin(x), which makes a negative input positive before whole turns are cut
  // off. For x = -1 this gives 4.14, the fold below brings it to -1, and the polynomial then runs
  // within a quarter turn of zero.
  if (x < 0.0f) x = fpu_sub(KV_PI, x);
  const f32 a = std::fabs(x);
  const s32 n = fpu_cvt_w(fpu_mul(a, 0.15915494f));
  f32 r = fpu_sub(a, fpu_mul(fpu_cvt_s(n), KV_TWO_PI));
  if (r <= KV_PI) {
    if (r > KV_HALF_PI) r = fpu_sub(KV_PI, r);
  } else {
    r = fpu_sub(r, KV_TWO_PI);
    if (r < -KV_HALF_PI) r = fpu_sub(-KV_PI, r);
  }
  const f32 q = fpu_mul(r, r);
  return fpu_mul(fpu_add(fpu_mul(fpu_sub(fpu_mul(q, 0.00761f), 0.16605f), q), 1.0f), r);
}

// Angle zero points along -y and a quarter turn along +x. The larger component is the divisor, so
// the ratio stays within -1..1, where the arctangent polynomial fits. For (1, 1) the ratio is -1
// and the base pi, giving about 2.356.
f32 kobj_heading_angle(GuestContext&, f32 x, f32 y) {
  const f32 ny = -y;
  // Also keeps the zero vector from reaching a 0/0 division.
  if (ny == 0.0f) return x == 0.0f ? 0.0f : (x < 0.0f ? -KV_HALF_PI : KV_HALF_PI);
  const bool a = ny >= x, b = y >= x;
  f32 base, sign, o;
  if (!a && !b) {
    base = KV_HALF_PI, sign = -1.0f, o = fpu_div(ny, x);
  } else if (b && !a) {
    sign = 1.0f, o = fpu_div(x, ny), base = x > 0.0f ? KV_PI : -KV_PI;
  } else if (a && !b) {
    sign = 1.0f, o = fpu_div(x, ny), base = 0.0f;
  } else {
    base = -KV_HALF_PI, sign = -1.0f, o = fpu_div(ny, x);
  }
  const f32 t = fpu_mul(o, o);
  f32 p = fpu_sub(fpu_mul(t, 0.0208351f), 0.085133f);
  p = fpu_add(fpu_mul(p, t), 0.180141f);
  p = fpu_sub(fpu_mul(p, t), 0.3302995f);
  p = fpu_add(fpu_mul(p, t), 0.999866f);
  p = fpu_mul(p, o);
  return fpu_add(fpu_add(base, 0.0f), fpu_mul(sign, p));
}

void kobj_target_point(GuestContext& c, u32 out, u32 target) {
  GuestFrame frame(c, 64);
  // Used when the target is of neither class below; otherwise the matrix's translation row at +48
  // replaces it.
  u32 row = target + KOB_POSITION;
  if (obj_is_kind_of(c, target, KOB_LARGE_CLASS)) {
    lobj_get_world_matrix(c, frame.at(0), target);
    row = frame.at(48);
  } else if (obj_is_kind_of(c, target, STB1_CLASS)) {
    stb1_get_matrix(c, frame.at(0), target);
    row = frame.at(48);
  }
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(row + k));
}

void kobj_random_offsets(GuestContext& c, u32 object, u32 out_height, u32 out_distance) {
  const u32 def = mem_load32(object + KOB_DEFINITION);
  if (def == 0) {
    mem_storef(out_height, 0.0f);
    mem_storef(out_distance, 0.0f);
    return;
  }
  // One draw per offset, height first; an object without a definition draws none. With low 2, high
  // 6 and a draw of 0.25 the offset is 3.
  const f32 r1 = math_random_float(c);
  const f32 h0 = mem_loadf(def + KDEF_HEIGHT_LOW), h1 = mem_loadf(def + KDEF_HEIGHT_HIGH);
  mem_storef(out_height, fpu_add(fpu_mul(fpu_sub(h1, h0), r1), fpu_add(h0, 0.0f)));
  const f32 r2 = math_random_float(c);
  const f32 e0 = mem_loadf(def + KDEF_DISTANCE_LOW), e1 = mem_loadf(def + KDEF_DISTANCE_HIGH);
  mem_storef(out_distance, fpu_add(fpu_mul(fpu_sub(e1, e0), r2), fpu_add(e0, 0.0f)));
}
GUEST_FUNCTION(kobj_random_offsets, 0x18b2e0)

void kobj_aim_point(GuestContext& c, u32 object, u32 from, u32 to, u32 out) {
  GuestFrame frame(c, 16);
  kobj_random_offsets(c, object, frame.at(0), frame.at(4));
  const f32 h = mem_loadf(frame.at(0)), e = mem_loadf(frame.at(4));
  lqc2(c, VA, from);
  lqc2(c, VB, to);
  vsub(c, XYZ, VC, VB, VA);
  const f32 len = length(c, VT, VC);
  scale(c, VC, fpu_div(1.0f, len));
  // From (0, 0, 0) to (3, 4, 0) with distance offset 5 and height offset 1, length 5 grows to 10
  // and the result is (6, 8, 1).
  scale(c, VC, fpu_add(len, e));
  vadd(c, XYZ, VA, VA, VC);
  sqc2(c, VA, out);
  // Reads `to` after `out` is written, so the two must not overlap.
  mem_storef(out + 8, fpu_add(mem_loadf(to + 8), h));
}

void kobj_deflect_dir(GuestContext& c, u32, u32 motion, u32 surface, u32 out) {
  lqc2(c, VA, motion);
  unit(c, VA);
  // vf0 holds zero in xyz, so this subtraction negates.
  vsub(c, XYZ, VA, 0, VA);  // n = -unit(m)
  lqc2(c, VB, surface);
  const f32 k = fpu_mul(2.0f, dot(c, VT, VB, VA));
  vsub(c, XYZ, VC, VB, VA);
  scale(c, VC, k);
  sqc2(c, VC, out);
  unit(c, VC);
  sqc2(c, VC, out);
}

void kobj_orient_along(GuestContext& c, u32 object, u32 position, u32 direction) {
  GuestFrame frame(c, 128);
  const u32 m = frame.at(0), right = frame.at(64), back = frame.at(80), up = frame.at(96);
  const u32 z_axis = frame.at(112);
  mat4_identity(c, m);
  lqc2(c, VA, direction);
  unit(c, VA);
  mem_storef(z_axis, 0.0f);
  mem_storef(z_axis + 4, 0.0f);
  mem_storef(z_axis + 8, 1.0f);
  mem_storef(z_axis + 12, 0.0f);
  lqc2(c, VB, z_axis);
  cross(c, VB, VA, VB);  // right = f x (0, 0, 1)
  // The cross product shortens as the direction tilts towards z, so it needs normalising again.
  unit(c, VB);
  sqc2(c, VB, right);
  cross(c, VC, VB, VA);  // up = right x f
  unit(c, VC);
  sqc2(c, VC, up);
  // Negated only now, because both cross products need the forward direction. Forward (0, 1, 0)
  // gives right (1, 0, 0), up (0, 0, 1) and back (0, -1, 0).
  vsub(c, XYZ, VA, 0, VA);
  sqc2(c, VA, back);
  mat4_set_axes(c, m, right, back, up);
  // Copies x, y and z only, keeping the w already in the matrix.
  for (u32 k = 0; k < 12; k += 4) mem_store32(m + 48 + k, mem_load32(position + k));
  obj_set_matrix(c, object, m);
}

// Solves in the xy plane for the time when a shot at `speed` covers the distance to the moving
// point. Offset (10, 0), velocity (0, 3) and speed 5 give a = -16, roots -2.5 and 2.5, and a point
// 7.5 further along y. On a 0 return `out` is untouched.
s32 kobj_intercept_point(GuestContext&, u32, u32 p, u32 shooter, u32 velocity, u32 out, f32 speed) {
  const f32 wx = fpu_sub(mem_loadf(p), mem_loadf(shooter));
  const f32 wy = fpu_sub(mem_loadf(p + 4), mem_loadf(shooter + 4));
  const f32 dx = mem_loadf(velocity), dy = mem_loadf(velocity + 4), dz = mem_loadf(velocity + 8);
  const f32 a = fpu_sub(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)), fpu_mul(speed, speed));
  const f32 b = fpu_mul(2.0f, fpu_add(fpu_mul(wx, dx), fpu_mul(wy, dy)));
  const f32 cc = fpu_add(fpu_mul(wx, wx), fpu_mul(wy, wy));
  const f32 disc = fpu_sub(fpu_mul(b, b), fpu_mul(cc, fpu_mul(a, 4.0f)));
  if (disc < 0.0f) return 0;
  // Target and shot speeds nearly match here, and the root formula would divide by almost zero.
  if (std::fabs(a) <= 0.00001f) return 0;
  const f32 q = fpu_sqrt(disc);
  const f32 two_a = fpu_mul(2.0f, a);
  const f32 root1 = fpu_div(fpu_add(-b, q), two_a), root2 = fpu_div(fpu_sub(-b, q), two_a);
  bool found = root1 > 0.0f;
  f32 s = root1;
  // The sign of `a` decides which root is smaller, so both are compared to take the earliest
  // positive time.
  if (root2 > 0.0f && (!found || root1 > root2)) {
    s = root2;
    found = true;
  }
  if (!found) return 0;
  mem_storef(out, fpu_add(mem_loadf(p), fpu_mul(dx, s)));
  mem_storef(out + 4, fpu_add(mem_loadf(p + 4), fpu_mul(dy, s)));
  mem_storef(out + 8, fpu_add(mem_loadf(p + 8), fpu_mul(dz, s)));
  return 1;
}

}  // namespace guest
