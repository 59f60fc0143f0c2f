// What the fill, invert, palette remap, byte move and alpha mask passes add to the shared pass
// helpers of draw2d_support.h: TEX0_1 of a texture given by address and sizes (for the halves
// of the byte move pass), texel coordinates, the scissor, and the bound on the number of
// sprites a pass writes into the 512 qwords it opens.
#pragma once
#include "guest/display/draw2d_support.h"

namespace guest::area_pass_kit {

using namespace draw2d_support;

constexpr u32 AP_PSMCT32 = 0x00, AP_PSMCT16 = 0x02, AP_PSMT8H = 0x1b, AP_PSMZ16 = 0x32;
constexpr u32 AP_PRIM_SPRITE = 6, AP_ZTEST_ALWAYS = 1, AP_VIEWPORT_ORIGIN0 = 3;
constexpr u32 AP_ATEST_GREATER = 6;

inline u32 ap_width(u32 s) { return mem_load16(s + SURFACE_WIDTH); }
inline u32 ap_height(u32 s) { return mem_load16(s + SURFACE_HEIGHT); }
inline u32 ap_gs_addr(u32 s) { return mem_load32(s + SURFACE_LEVEL_GS_ADDR); }

// TEX0_1 with TCC 1 and DECAL; `th_of` is the height TH is taken of.
inline u64 ap_tex0(u32 gs_addr, u32 width, u32 th_of, u32 psm) {
  return u64((gs_addr >> 8) & 0x3fff) | u64((width >> 6) & 0x3f) << 14 | u64(psm & 0x3f) << 20 |
         u64(pass_log2_ceil(width) & 0xf) << 26 | u64(pass_log2_ceil(th_of) & 0xf) << 30 |
         1ull << 34 | 1ull << 35;
}

// UV in 10.4 fixed point (values given already scaled by 16).
inline u64 ap_uv(u32 u16x, u32 v16x) { return u64(u16x & 0x3fff) | u64(v16x & 0x3fff) << 16; }
inline u64 ap_scissor(u32 x1, u32 y1) { return u64(x1 & 0x7ff) << 16 | u64(y1 & 0x7ff) << 48; }

// Sprites (of `qwords_each` A+D qwords) that fit beside `fixed` other A+D qwords in the packet's
// room after its VIF code and GIF tag: a width the game never passes would otherwise write past
// the reserved qwords over what follows in the VIF1 ring.
u32 ap_sprites_in_room(u32 sprites, u32 qwords_each, u32 fixed);

}  // namespace guest::area_pass_kit
