// The frame every full-area pass shares: push the render and texture states and load the
// defaults; the pass sets and emits its state and writes one immediate DIRECT packet on the VIF1
// context that binds its Surfaces inline (FRAME_1, TEX0_1 by A+D) and draws its sprites; then
// both states are popped and emitted again, which sets every register the packet changed back
// to the caller's values (RGBAQ, UV and the vertex queue excepted).
#include "guest/render/render.h"

namespace guest {

void pass_frame_begin(GuestContext& c) {
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
}

void pass_frame_end(GuestContext& c) {
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
}

u32 pass_log2_ceil(u32 n) {
  u32 k = 0;
  while (k < 31 && (1u << k) < n) ++k;
  return k;
}

u64 pass_frame_value(u32 s, u32 psm, u32 frame_mask) {
  return u64((mem_load32(s + SURFACE_LEVEL_GS_ADDR) >> 13) & 0x1ff) |
         u64((mem_load16(s + SURFACE_WIDTH) >> 6) & 0x3f) << 16 | u64(psm & 0x3f) << 24 |
         u64(frame_mask) << 32;
}

u64 pass_tex0_value(u32 s, u32 psm, u32 height) {
  const u32 w = mem_load16(s + SURFACE_WIDTH);
  return u64((mem_load32(s + SURFACE_LEVEL_GS_ADDR) >> 8) & 0x3fff) |
         u64((w >> 6) & 0x3f) << 14 | u64(psm & 0x3f) << 20 | u64(pass_log2_ceil(w) & 0xf) << 26 |
         u64(pass_log2_ceil(height) & 0xf) << 30 | 1ull << 34 | 1ull << 35;
}

}  // namespace guest
