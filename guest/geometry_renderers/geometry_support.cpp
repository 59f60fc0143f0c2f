// What the renderer modules share: the compiler's unsigned conversions, the texture size
// exponent, quadword writes and the end of a Camera copy.
#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/platform/cxx.h"

namespace guest {

// These stateless helpers turn sizes and surface records into GS register fields, build matrices,
// fill guest records and packets, and set up a picture capture. They work on guest addresses, so
// results mostly land in memory the caller supplies. The texture register builder relies on the
// format lookup and the exponent helper, and the wave block builder on the quadword writers. A
// value with its top bit set converts by halving and doubling, with the lost bit kept for
// rounding: 0x80000001 passes through as 0x40000001.
f32 geo_u32_to_f32(u32 v) {
  if (s32(v) >= 0) return fpu_cvt_s(s32(v));
  const f32 f = fpu_cvt_s(s32(v >> 1 | (v & 1)));
  return fpu_add(f, f);
}

u32 geo_f32_to_u32(f32 v) {
  // The signed conversion cannot hold 2^31 or more, so that part is subtracted first and put back
  // as the top bit: 3000000000 converts as 852516352.
  if (v >= 2147483648.0f) return u32(fpu_cvt_w(fpu_sub(v, 2147483648.0f))) | 0x80000000u;
  return u32(fpu_cvt_w(v));
}

u32 geo_log2_ceil(u32 n) {
  // Subtracting 1 keeps exact powers from rounding up: 512 gives 9, while 640 gives 10. Both 0 and
  // 1 give 0.
  const u32 x = n - 1;
  const u32 y = s32(x) < 0 ? ~x : x;  // leading sign bits become leading zeros
  u32 zeros = 0;
  while (zeros < 32 && (y >> (31 - zeros) & 1) == 0) ++zeros;
  return 31 - (zeros - 1);
}

u32 geo_psm(u32 s) { return surface_format_psm(s32(mem_load32(s + SURFACE_FORMAT))); }

u64 geo_tex0(u32 s, u32 tw_size, u32 th_size, u32 tfx) {
  const u32 psm = geo_psm(s);
  // The address goes in as 256-byte units and the buffer width as 64-pixel units. The width comes
  // from the surface, but the size exponents come from the caller.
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
  // This store must precede the delete, because the camera lies inside the record.
  if (camera != 0 && camera + GCAM_VIEWPORT != 0) mem_store16(camera + GCAM_VIEWPORT_KEEP, 0);
  // Only the low half of flags counts, as a signed value; zero or negative leaves the memory
  // allocated.
  if (s16(flags) > 0) operator_delete(c, record);
  return record;
}

void geo_random_floats(GuestContext& c, u32 dst, u32 n) {
  for (u32 i = 0; i < n; ++i) mem_storef(dst + 4 * i, math_random_float(c));
}

f32 geo_wave_angle(f32 s) {
  // Dropping the whole part makes the angle repeat per unit of s: 2.75 leaves 0.75, which gives
  // half of pi.
  const f32 frac = fpu_sub(s, fpu_cvt_s(fpu_cvt_w(s)));
  return fpu_sub(fpu_mul(fpu_mul(frac, 2.0f), MATH_PI), MATH_PI);
}

void geo_one_batch_element(u32 element, u32 batch, u32 kind, u32 type, u32 begin, u32 draw,
                           u32 end) {
  mem_store16(element, 3);
  mem_store8(element + DELEM_KIND, 0);
  mem_store32(element + DELEM_BATCH_COUNT, 1);
  mem_store32(element + DELEM_BATCHES, batch);
  // Element and batch point at each other, so neither may move alone.
  mem_store32(batch + DBATCH_OWNER, element);
  mem_store32(batch + DBATCH_TEXTURE, 0);
  mem_store16(batch + DBATCH_KIND, u16(kind));
  mem_store16(batch + DBATCH_TYPE, u16(type));
  mem_store32(batch + DBATCH_BEGIN, begin);
  mem_store32(batch + DBATCH_DRAW, draw);
  mem_store32(batch + DBATCH_END, end);
  mem_store16(batch + DBATCH_QWC, 0);
  mem_store16(batch + DBATCH_COUNT2, 0);
  mem_store32(batch + DBATCH_DATA, 0);
  mem_store32(batch + DBATCH_PARAMS, 0);
}

void geo_screen_copy_matrix(GuestContext& c, u32 m, u32 camera, f32 half_texel) {
  const f32 x = fpu_cvt_s(s16(mem_load16(camera + GCAM_ORIGIN_X)));
  const f32 y = fpu_cvt_s(s16(mem_load16(camera + GCAM_ORIGIN_Y)));
  const f32 w = fpu_cvt_s(s16(mem_load16(camera + GCAM_VIEWPORT)));
  const f32 h = fpu_cvt_s(s16(mem_load16(camera + GCAM_VIEWPORT_H)));
  mat4_identity(c, m);
  // Moving the origin to zero before scaling maps the viewport to 0..1; the half texel is added
  // last so it stays unscaled.
  mat4_translate(c, m, fpu_neg(x), fpu_neg(y), 0.0f);
  mat4_scale(c, m, fpu_div(1.0f, w), fpu_div(1.0f, h), 0.0f);
  mat4_translate(c, m, half_texel, half_texel, 1.0f);
}

void geo_scaled_world_matrix(GuestContext& c, u32 m, f32 scale, u32 centre, u32 camera) {
  mat4_identity(c, m);
  mat4_scale(c, m, scale, scale, scale);
  // Translating after the scale keeps the centre itself unscaled.
  mat4_translate(c, m, mem_loadf(centre), mem_loadf(centre + 4), mem_loadf(centre + 8));
  mat4_mul_inplace(c, m, camera + GCAM_SCREEN);
}

u32 geo_open_wave_block(GuestContext& c, u32 ctx, u32 qwords, u32 unpack, u32 vectors) {
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, qwords);
  // The unpack code sits in the header's last word, so the 32 vectors follow it directly. Together
  // they fill 528 bytes, and further data starts at p + 528.
  geo_qword(p, VIFCODE_FLUSH, 0, 0, unpack);
  for (u32 i = 0; i < 32; ++i) geo_copy_qword(p + 16 + 16 * i, vectors + 16 * i);
  return p;
}

void geo_capture_picture(GuestContext& c, u32 surface, u32 size, u32 pool, u32 parts, s32 width,
                         s32 height) {
  // The matching pop and the release of the surface are left to the caller.
  texstate_push(c);
  surface_init(c, surface, 1, size, size, 0);
  render_tex_acquire(c, surface, pool, parts, 0, 0);
  draw2d_copy_strips(c, DISP_BACK, surface, 0, width, height, 0, 0);
  render_tex_bind(c, surface, 0, 0);
  texstate_set_tfx(c, 0);
  texstate_set_filter(c, 1, 1);
  texstate_set_tcc(c, 0);
  texstate_emit(c);
}

}  // namespace guest
