// What the renderer modules share: the compiler's unsigned conversions, the texture size
// exponent, quadword writes and the end of a Camera copy.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/platform/cxx.h"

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

u32 geo_psm(u32 s) { return surface_format_psm(s32(mem_load32(s + SURFACE_FORMAT))); }

u64 geo_tex0(u32 s, u32 tw_size, u32 th_size, u32 tfx) {
  const u32 psm = geo_psm(s);
  return u64((mem_load32(s + SURFACE_LEVEL_GS_ADDR) >> 8) & 0x3fff) |
         u64((mem_load16(s + SURFACE_WIDTH) >> 6) & 0x3f) << 14 | u64(psm & 0x3f) << 20 |
         u64(geo_log2_ceil(tw_size) & 0xf) << 26 | u64(geo_log2_ceil(th_size) & 0xf) << 30 |
         1ull << 34 | u64(tfx & 3) << 35;
}

void geo_qword(u32 a, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(a, w0);
  mem_store32(a + 4, w1);
  mem_store32(a + 8, w2);
  mem_store32(a + 12, w3);
}

void geo_copy_qword(u32 dst, u32 src) {
  Reg128 q;
  mem_load128(&q, src);
  mem_store128(dst, &q);
}

u32 geo_camera_holder_dtor(GuestContext& c, u32 record, u32 camera_offset, u32 flags) {
  if (record == 0) return 0;
  // The compiled null tests of the member and its viewport block.
  const u32 camera = record + camera_offset;
  if (camera != 0 && camera + GCAM_VIEWPORT != 0) mem_store16(camera + GCAM_VIEWPORT_KEEP, 0);
  if (s16(flags) > 0) operator_delete(c, record);
  return record;
}

}  // namespace guest
