// Register values and the frame that the full-area passes of this directory share: FRAME_1 and
// TEX0_1 of a Surface bound inline, vertex and texel coordinates, and the push, DIRECT packet and
// pop around each pass.
#pragma once
#include "guest/display/display.h"
#include "guest/render/render.h"

namespace guest::area_pass_kit {

// GS registers written by A+D in the passes.
constexpr u32 AP_RGBAQ = 0x01, AP_UV = 0x03, AP_XYZ2 = 0x05, AP_TEX0_1 = 0x06, AP_XYZ3 = 0x0d,
              AP_TEX1_1 = 0x14, AP_XYOFFSET_1 = 0x18, AP_TEXA = 0x3b, AP_TEXFLUSH = 0x3f,
              AP_SCISSOR_1 = 0x40, AP_FRAME_1 = 0x4c;
constexpr u32 AP_PSMCT32 = 0x00, AP_PSMCT16 = 0x02, AP_PSMT8H = 0x1b, AP_PSMZ16 = 0x32;
constexpr u32 AP_PRIM_SPRITE = 6, AP_ZTEST_ALWAYS = 1, AP_VIEWPORT_ORIGIN0 = 3;
constexpr u32 AP_ATEST_GREATER = 6;
constexpr u64 AP_TEX1_BILINEAR = 0x60;

inline u32 ap_width(u32 s) { return mem_load16(s + SURFACE_WIDTH); }
inline u32 ap_height(u32 s) { return mem_load16(s + SURFACE_HEIGHT); }
inline u32 ap_gs_addr(u32 s) { return mem_load32(s + SURFACE_LEVEL_GS_ADDR); }
inline u32 ap_own_psm(u32 s) { return surface_format_psm(s32(mem_load32(s + SURFACE_FORMAT))); }

// Smallest k with 2^k >= n (0 for 0 and 1).
inline u32 ap_log2_ceil(u32 n) {
  u32 k = 0;
  while (k < 31 && (1u << k) < n) ++k;
  return k;
}

inline u64 ap_frame(u32 s, u32 psm, u32 fbmsk) {
  return u64((ap_gs_addr(s) >> 13) & 0x1ff) | u64((ap_width(s) >> 6) & 0x3f) << 16 |
         u64(psm & 0x3f) << 24 | u64(fbmsk) << 32;
}

// TEX0_1 of a Surface with TCC 1 and DECAL; th_of is the height TH is taken of.
inline u64 ap_tex0(u32 gs_addr, u32 width, u32 th_of, u32 psm) {
  return u64((gs_addr >> 8) & 0x3fff) | u64((width >> 6) & 0x3f) << 14 | u64(psm & 0x3f) << 20 |
         u64(ap_log2_ceil(width) & 0xf) << 26 | u64(ap_log2_ceil(th_of) & 0xf) << 30 |
         1ull << 34 | 1ull << 35;
}
inline u64 ap_tex0(u32 s, u32 psm) { return ap_tex0(ap_gs_addr(s), ap_width(s), ap_height(s), psm); }

// Values in 12.4 (XYZ) and 10.4 (UV) fixed point, given already scaled by 16.
inline u64 ap_xyz(u32 x16, u32 y16, u32 z) {
  return u64(x16 & 0xffff) | u64(y16 & 0xffff) << 16 | u64(z) << 32;
}
inline u64 ap_uv(u32 u16, u32 v16) { return u64(u16 & 0x3fff) | u64(v16 & 0x3fff) << 16; }
inline u64 ap_scissor(u32 x1, u32 y1) { return u64(x1 & 0x7ff) << 16 | u64(y1 & 0x7ff) << 48; }

// Pushes both states and loads the render state defaults.
inline void ap_begin(GuestContext& c) {
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
}
// Pops and emits the render state, then the texture state.
inline void ap_end(GuestContext& c) {
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
}

}  // namespace guest::area_pass_kit
