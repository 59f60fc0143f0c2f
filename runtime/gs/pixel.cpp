// The full pixel paths: put_pixel_32 for 32/24-bit frame and depth buffers with the addressing
// inlined, put_pixel_slow for every other format combination through vram_read/vram_write (the
// pipeline itself is put_pixel_core, in pixel.h).
#include "runtime/gs/pixel.h"

void put_pixel_32(const GsDrawCtx& ctx, s32 x, s32 y, u32 z, s32 r, s32 g, s32 b, s32 a) {
  gs_pixel::Words32 m{ctx, u32(x), u32(y)};
  gs_pixel::put_pixel_core(ctx, m, z, r, g, b, a);
}

void put_pixel_slow(const GsDrawCtx& ctx, s32 x, s32 y, u32 z, s32 r, s32 g, s32 b, s32 a) {
  if ((ctx.fpsm == PSMCT32 || ctx.fpsm == PSMCT24) && (ctx.z32 || ctx.zmode < 0)) {
    put_pixel_32(ctx, x, y, z, r, g, b, a);
    return;
  }
  gs_pixel::PixelAnywhere m{ctx, u32(x), u32(y)};
  gs_pixel::put_pixel_core(ctx, m, z, r, g, b, a);
}
