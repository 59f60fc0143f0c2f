// R5900 FPU rules for translated code. The FPU has no infinities, NaNs or denormals: results
// are clamped, division by zero gives the largest finite value, and conversions to integer
// saturate. These rules hold wherever the game's floating point is reproduced.
#pragma once
#include "runtime/core/types.h"

// Exponent 255 (infinity, NaN) -> largest finite value with the same sign; exponent 0 (zero,
// denormal) -> zero with the same sign; anything else unchanged.
inline u32 fpu_clamp_bits(u32 x) {
  u32 exp = x & 0x7f800000;
  if (exp == 0x7f800000) return (x & 0x80000000) | 0x7f7fffff;
  if (exp == 0) return x & 0x80000000;
  return x;
}
inline f32 fpu_clamp(f32 x) { return f32_from_bits(fpu_clamp_bits(f32_bits(x))); }

// DIV.S: b zero -> largest finite value with the sign of a XOR b (also for a = 0).
f32 fpu_div(f32 a, f32 b);
inline f32 fpu_div2(f32 a, f32 b) { return fpu_div(a, b); }

// ADD.S, SUB.S, MUL.S: host single precision, round to nearest, result clamped.
inline f32 fpu_add(f32 a, f32 b) { return fpu_clamp(a + b); }
inline f32 fpu_sub(f32 a, f32 b) { return fpu_clamp(a - b); }
inline f32 fpu_mul(f32 a, f32 b) { return fpu_clamp(a * b); }

// CVT.W.S: truncation toward zero, saturating at the 32-bit limits. A NaN pattern stands for a
// value of the largest magnitude with its sign (0x7fffffff or 0x80000000), as the clamp treats it.
s32 fpu_cvt_w(f32 x);
// CVT.S.W: the integer rounded to nearest.
inline f32 fpu_cvt_s(s32 x) { return f32(x); }
