// The compiler's run-time helpers for 64-bit integers and for the conversions between floats,
// doubles and 64-bit integers (the console has no 64-bit divide and no double-precision FPU).
// Division by zero does not trap: the quotient is all ones (or -1 / 1 by the dividend's sign, as
// the processor's own divide gives it) and the remainder is the dividend.
#include <cmath>
#include <cstring>
#include <limits>

#include "guest/platform/libc.h"

namespace guest {

u64 __udivdi3(GuestContext&, u64 a, u64 b) { return b == 0 ? ~u64(0) : a / b; }
u64 __umoddi3(GuestContext&, u64 a, u64 b) { return b == 0 ? a : a % b; }

s64 __divdi3(GuestContext&, s64 a, s64 b) {
  if (b == 0) return a < 0 ? 1 : -1;
  if (b == -1) return s64(0 - u64(a));  // wraps for the most negative value
  return a / b;
}

s64 __moddi3(GuestContext&, s64 a, s64 b) {
  if (b == 0) return a;
  if (b == -1) return 0;
  return a % b;
}

s64 __muldi3(GuestContext&, s64 a, s64 b) { return s64(u64(a) * u64(b)); }
s64 __ashldi3(GuestContext&, s64 a, s32 shift) { return s64(u64(a) << (shift & 63)); }
s64 __ashrdi3(GuestContext&, s64 a, s32 shift) { return a >> (shift & 63); }
u64 __lshrdi3(GuestContext&, u64 a, s32 shift) { return a >> (shift & 63); }

// Rounded to nearest, as the library's conversion does.
f32 __floatdisf(GuestContext&, s64 v) { return f32(v); }
f32 __floatundisf(GuestContext&, u64 v) { return f32(v); }

// Truncation toward zero, saturating at the type's limits.
s64 __fixsfdi(GuestContext&, f32 v) {
  if (std::isnan(v)) return f32_bits(v) >> 31 ? std::numeric_limits<s64>::min() : std::numeric_limits<s64>::max();
  if (v >= 9223372036854775808.0f) return std::numeric_limits<s64>::max();
  if (v < -9223372036854775808.0f) return std::numeric_limits<s64>::min();
  return s64(v);
}

// Negative values give 0.
u64 __fixunssfdi(GuestContext&, f32 v) {
  if (std::isnan(v)) return f32_bits(v) >> 31 ? 0 : ~u64(0);
  if (!(v > 0.0f)) return 0;
  if (v >= 18446744073709551616.0f) return ~u64(0);
  return u64(v);
}

// The double travels as its 64-bit pattern.
u64 __extendsfdf2(GuestContext&, f32 v) {
  double d = v;
  u64 bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}
GUEST_FUNCTION(__extendsfdf2, 0x00107348)

f32 __truncdfsf2(GuestContext&, u64 bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return fpu_clamp(f32(d));
}

}  // namespace guest
