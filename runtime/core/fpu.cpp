/*
 * Sorts out zero divisors, NaN patterns and out-of-range values by bit pattern or comparison
 * first, because C++ leaves those host operations undefined.
 */
#include "runtime/core/fpu.h"

f32 fpu_div(f32 a, f32 b) {
  u32 bb = f32_bits(b);
  if ((bb & 0x7fffffff) == 0) return f32_from_bits(((f32_bits(a) ^ bb) & 0x80000000) | 0x7f7fffff);
  return fpu_clamp(a / b);
}

s32 fpu_cvt_w(f32 x) {
  u32 bits = f32_bits(x);
  bool negative = bits & 0x80000000;
  if ((bits & 0x7f800000) == 0x7f800000) return negative ? INT32_MIN : INT32_MAX;
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return s32(x);
}
