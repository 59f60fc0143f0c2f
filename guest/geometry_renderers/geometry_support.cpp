// What the renderer modules share: the compiler's unsigned conversions, the texture size
// exponent and quadword writes.
#include "guest/geometry_renderers/geometry_renderers.h"

namespace guest {

f32 geo_u32_to_f32(u32 v) {
  if (s32(v) >= 0) return fpu_cvt_s(s32(v));
  const f32 f = fpu_cvt_s(s32(v >> 1 | (v & 1)));
  return fpu_add(f, f);
}

u32 geo_f32_to_u32(f32 v) {
  if (v >= 2147483648.0f) return u32(fpu_cvt_w(fpu_sub(v, 2147483648.0f))) | 0x80000000u;
  return u32(fpu_cvt_w(v));
}

u32 geo_log2_ceil(u32 n) {
  const u32 x = n - 1;
  const u32 y = s32(x) < 0 ? ~x : x;  // leading sign bits become leading zeros
  u32 zeros = 0;
  while (zeros < 32 && (y >> (31 - zeros) & 1) == 0) ++zeros;
  return 31 - (zeros - 1);
}

void geo_qword(u32 a, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(a, w0);
  mem_store32(a + 4, w1);
  mem_store32(a + 8, w2);
  mem_store32(a + 12, w3);
}

}  // namespace guest
