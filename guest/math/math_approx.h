// The game's inline scalar approximations of sine, cosine, arcsine, arccosine and arctangent,
// reproduced step by step in single precision as the FPU rounds and clamps them. Callers
// compare results with exact values, so the order of every step matters.
#pragma once
#include <cmath>

#include "runtime/core/fpu.h"

namespace guest {

constexpr f32 MATH_PI = 3.1415927f;          // 0x40490fdb
constexpr f32 MATH_HALF_PI = 1.5707964f;     // 0x3fc90fdb
constexpr f32 MATH_TWO_PI = 6.2831855f;      // 0x40c90fdb
constexpr f32 MATH_INV_TWO_PI = 0.15915494f; // 0x3e22f983

// SQRT.S: the root of the absolute value, clamped.
inline f32 fpu_sqrt(f32 x) { return fpu_clamp(std::sqrt(std::fabs(x))); }
// MADD.S / MSUB.S with the accumulator loaded as a + 0: each step rounded and clamped.
inline f32 fpu_acc_madd(f32 a, f32 b, f32 c) { return fpu_add(fpu_add(a, 0.0f), fpu_mul(b, c)); }
inline f32 fpu_acc_msub(f32 a, f32 b, f32 c) { return fpu_sub(fpu_add(a, 0.0f), fpu_mul(b, c)); }
inline f32 fpu_neg(f32 x) { return f32_from_bits(f32_bits(x) ^ 0x80000000u); }
inline f32 fpu_max(f32 a, f32 b) { return a > b ? a : b; }
inline f32 fpu_min(f32 a, f32 b) { return a < b ? a : b; }

inline f32 math_sin_approx(f32 h) {
  f32 x = h < 0.0f ? fpu_sub(MATH_PI, h) : h;
  x = std::fabs(x);
  f32 n = fpu_cvt_s(fpu_cvt_w(fpu_mul(x, MATH_INV_TWO_PI)));
  f32 r = fpu_sub(fpu_add(x, 0.0f), fpu_mul(n, MATH_TWO_PI));
  if (r <= MATH_PI) {
    if (r > MATH_HALF_PI) r = fpu_sub(MATH_PI, r);
  } else {
    r = fpu_sub(r, MATH_TWO_PI);
    if (r < -MATH_HALF_PI) r = fpu_sub(-MATH_PI, r);
  }
  f32 r2 = fpu_mul(r, r);
  f32 s = fpu_mul(r2, f32_from_bits(0x3bf95d4f));
  s = fpu_sub(s, f32_from_bits(0x3e2a0903));
  s = fpu_mul(s, r2);
  s = fpu_add(s, 1.0f);
  return fpu_mul(s, r);
}

inline f32 math_cos_approx(f32 h) { return math_sin_approx(fpu_add(h, MATH_HALF_PI)); }

inline f32 math_asin_approx(f32 v) {
  v = fpu_min(fpu_max(v, -1.0f), 1.0f);
  f32 s = v < 0.0f ? -1.0f : 1.0f;
  f32 x = fpu_mul(v, s);
  f32 r = fpu_sqrt(fpu_sub(1.0f, x));
  f32 p = fpu_mul(x, f32_from_bits(0xbc996e30));
  p = fpu_add(p, f32_from_bits(0x3d981627));
  p = fpu_mul(p, x);
  p = fpu_sub(p, f32_from_bits(0x3e593484));
  p = fpu_mul(p, x);
  p = fpu_add(p, f32_from_bits(0x3fc90da4));
  f32 a = fpu_acc_msub(MATH_HALF_PI, r, p);
  return fpu_mul(a, s);
}

inline f32 math_acos_approx(f32 v) { return fpu_sub(MATH_HALF_PI, math_asin_approx(v)); }

// The odd arctangent polynomial on |q| <= 1: q * (((((q^2 c9 - c7) q^2 + c5) q^2 - c3) q^2 + c1).
inline f32 math_atan_poly(f32 q) {
  f32 q2 = fpu_mul(q, q);
  f32 t = fpu_mul(q2, f32_from_bits(0x3caaae5f));
  t = fpu_sub(t, f32_from_bits(0x3dae5a36));
  t = fpu_mul(t, q2);
  t = fpu_add(t, f32_from_bits(0x3e3876e2));
  t = fpu_mul(t, q2);
  t = fpu_sub(t, f32_from_bits(0x3ea91d04));
  t = fpu_mul(t, q2);
  t = fpu_add(t, f32_from_bits(0x3f7ff738));
  return fpu_mul(t, q);
}

inline f32 math_atan2_approx(f32 y, f32 x) {
  if (x == 0.0f) {
    if (y == 0.0f) return 0.0f;
    return y <= 0.0f ? -MATH_HALF_PI : MATH_HALF_PI;
  }
  bool a = y <= x;
  bool b = y <= fpu_neg(x);
  f32 q, base, sign;
  if (!a && !b) {
    q = fpu_div(x, y), base = MATH_HALF_PI, sign = -1.0f;
  } else if (!a) {
    q = fpu_div(y, x), base = y <= 0.0f ? -MATH_PI : MATH_PI, sign = 1.0f;
  } else if (!b) {
    q = fpu_div(y, x), base = 0.0f, sign = 1.0f;
  } else {
    q = fpu_div(x, y), base = -MATH_HALF_PI, sign = -1.0f;
  }
  return fpu_acc_madd(base, sign, math_atan_poly(q));
}

}  // namespace guest
