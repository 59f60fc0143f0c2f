// What the ripple field's sources share: the buffer index and its build flag, Surface fields and
// the GS register values composed from them.
#pragma once
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render/render.h"

namespace guest {
namespace ripple {

inline s32 index() { return s32(mem_load32(J_BUFFER_INDEX)); }
// The buffer index's build flag: non-zero while its prebuilt packets are still empty.
inline u32 build_flag_address() { return J_BUILD_FLAGS + u32(index()); }
inline bool building() { return mem_load8(build_flag_address()) != 0; }
// The record of a per-index packet set.
inline u32 per_index(u32 first, u32 stride) { return first + stride * u32(index()); }

inline u32 width(u32 s) { return mem_load16(s + SURFACE_WIDTH); }
inline u32 height(u32 s) { return mem_load16(s + SURFACE_HEIGHT); }
inline u32 gs_addr(u32 s) { return mem_load32(s + SURFACE_LEVEL_GS_ADDR); }
inline u32 psm(u32 s) { return geo_psm(s); }
// TW and TH of a size: the significant bits of size - 1.
inline u32 size_bits(u32 n) { return tex_bit_length(n - 1); }

// TEX0_1 fields: base in 256-byte units, buffer width from a width, format, sizes, TCC 1 and
// the texture function.
inline u64 tex0(u32 tbp0, u32 tbw_width, u32 format, u32 tw_size, u32 th_size, u32 tfx) {
  return u64(tbp0 & 0x3fff) | u64((tbw_width >> 6) & 0x3f) << 14 | u64(format & 0x3f) << 20 |
         u64(size_bits(tw_size) & 0xf) << 26 | u64(size_bits(th_size) & 0xf) << 30 | 1ull << 34 |
         u64(tfx & 3) << 35;
}
// TEX0_1 of a Surface.
inline u64 tex0_of(u32 s, u32 tfx) { return geo_tex0(s, width(s), height(s), tfx); }
// UV and XYZ data: two 16-bit halves (Z 0).
inline u64 xy(u32 x, u32 y) { return u64(x & 0xffff) | u64(y & 0xffff) << 16; }

constexpr u64 TEX0_CLD_LOAD = 1ull << 61;
constexpr u32 FBMSK_ALPHA_ONLY = 0x00ffffff, FBMSK_BLUE_ONLY = 0xff00ffff;

}  // namespace ripple
}  // namespace guest
