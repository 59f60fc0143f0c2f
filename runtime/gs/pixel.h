// The pixel pipeline: texture function, scissor, alpha test, depth test, destination alpha
// test, blending, colour clamp, FBA and write masks. The plain path serves the common 32-bit
// case; put_pixel_32 and put_pixel_slow give the same results for every feature.
#pragma once
#include "runtime/core/types.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/vram.h"

void put_pixel_32(const GsDrawCtx& ctx, s32 x, s32 y, u32 z, s32 r, s32 g, s32 b, s32 a);
void put_pixel_slow(const GsDrawCtx& ctx, s32 x, s32 y, u32 z, s32 r, s32 g, s32 b, s32 a);

namespace gs_pixel {

inline u32 depth_max(u32 zpsm) {
  return zpsm == PSMZ32 ? 0xFFFFFFFFu : zpsm == PSMZ24 ? 0xFFFFFFu : 0xFFFFu;
}
inline s32 clamp255(s32 v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The depth test for GEQUAL/GREATER on a 32- or 24-bit depth buffer: true when the pixel passes.
inline bool early_depth_pass(const GsDrawCtx& ctx, s32 x, s32 y, u32 z) {
  const u32 max = ctx.zpsm == PSMZ32 ? 0xFFFFFFFFu : 0xFFFFFFu;
  const u32 zc = z > max ? max : z;
  const u32 stored = g_vram[vram_addr32(ctx.zbp, ctx.fbw, u32(x), u32(y), VL_Z32)] & max;
  return ctx.zmode == 2 ? zc >= stored : zc > stored;
}

// Combines a texel with the colour by TFX and TCC; clamps all four channels.
[[gnu::always_inline]] inline void tex_function(u32 tfx, u32 tcc, u32 t, s32& r, s32& g, s32& b,
                                                s32& a) {
  const s32 tr = s32(t & 0xFF), tg = s32((t >> 8) & 0xFF), tb = s32((t >> 16) & 0xFF),
            ta = s32(t >> 24);
  switch (tfx) {
    case 0:
      r = (r * tr) >> 7; g = (g * tg) >> 7; b = (b * tb) >> 7;
      if (tcc) a = (a * ta) >> 7;
      break;
    case 1:
      r = tr; g = tg; b = tb;
      if (tcc) a = ta;
      break;
    case 2:
      r = a + ((r * tr) >> 7); g = a + ((g * tg) >> 7); b = a + ((b * tb) >> 7);
      if (tcc) a = a + ta;
      break;
    default:
      r = a + ((r * tr) >> 7); g = a + ((g * tg) >> 7); b = a + ((b * tb) >> 7);
      if (tcc) a = ta;
      break;
  }
  r = clamp255(r); g = clamp255(g); b = clamp255(b); a = clamp255(a);
}

[[gnu::always_inline]] inline void tex_function(const GsDrawCtx& ctx, u32 t, s32& r, s32& g, s32& b,
                                                s32& a) {
  tex_function(ctx.tfx, ctx.tcc, t, r, g, b, a);
}

// Texel coordinate of a pixel: (u, v) with FST, else (s/q x TW, t/q x TH), 0 when q is 0.
inline void tex_coord(const GsDrawCtx& ctx, f32 s, f32 t, f32 q, f32 u, f32 v, f32& tu, f32& tv) {
  if (ctx.fst) {
    tu = u;
    tv = v;
  } else if (q == 0.0f) {
    tu = tv = 0.0f;
  } else {
    tu = s / q * ctx.twf;
    tv = t / q * ctx.thf;
  }
}

// float to int truncation, saturated (colours and depths from wild vertices stay defined).
inline s32 trunc_s32(f32 v) {
  if (!(v > -2147483520.0f)) return v != v ? 0 : -2147483647 - 1;
  if (v >= 2147483520.0f) return 2147483647;
  return s32(v);
}

}  // namespace gs_pixel

inline void put_pixel(const GsDrawCtx& ctx, s32 x, s32 y, u32 z, s32 r, s32 g, s32 b, s32 a) {
  if (x < ctx.scax0 || x > ctx.scax1 || y < ctx.scay0 || y > ctx.scay1) return;
  if (ctx.general || !ctx.frame32) {
    put_pixel_slow(ctx, x, y, z, r, g, b, a);
    return;
  }
  u32 zc = z;
  if (ctx.zmode >= 0) {
    if (!ctx.z32 || ctx.zmode == 0) {
      put_pixel_slow(ctx, x, y, z, r, g, b, a);
      return;
    }
    const u32 max = ctx.zpsm == PSMZ32 ? 0xFFFFFFFFu : 0xFFFFFFu;
    zc = z > max ? max : z;
    if (ctx.zmode >= 2) {
      const u32 stored = g_vram[vram_addr32(ctx.zbp, ctx.fbw, u32(x), u32(y), VL_Z32)] & max;
      if (ctx.zmode == 2 ? zc < stored : zc <= stored) return;
    }
  }
  if (ctx.colclamp & 1) {
    r = gs_pixel::clamp255(r); g = gs_pixel::clamp255(g); b = gs_pixel::clamp255(b);
  }
  const u32 word = u32(r & 0xFF) | u32(g & 0xFF) << 8 | u32(b & 0xFF) << 16 |
                   u32((a & 0xFF) | (ctx.regs.fba & 1) * 0x80) << 24;
  g_vram[vram_addr32(ctx.fbp, ctx.fbw, u32(x), u32(y))] = word;
  if (ctx.zmode > 0 && !ctx.zmsk) {
    u32& w = g_vram[vram_addr32(ctx.zbp, ctx.fbw, u32(x), u32(y), VL_Z32)];
    w = ctx.zpsm == PSMZ32 ? zc : (w & 0xFF000000u) | zc;
  }
}

inline void shade(const GsDrawCtx& ctx, s32 x, s32 y, u32 z, f32 rf, f32 gf, f32 bf, f32 af,
                  f32 s, f32 t, f32 q, f32 u, f32 v) {
  ++raster_fragments[raster_worker_index].n;
  // Off the scissor nothing is drawn; the depth read would reach words of other rows (another
  // worker's) past the buffer's edge.
  if (x < ctx.scax0 || x > ctx.scax1 || y < ctx.scay0 || y > ctx.scay1) return;
  if (ctx.zmode >= 2 && ctx.z32 && !gs_pixel::early_depth_pass(ctx, x, y, z)) return;
  s32 r = gs_pixel::trunc_s32(rf), g = gs_pixel::trunc_s32(gf), b = gs_pixel::trunc_s32(bf),
      a = gs_pixel::trunc_s32(af);
  if (ctx.tme) {
    f32 tu, tv;
    gs_pixel::tex_coord(ctx, s, t, q, u, v, tu, tv);
    gs_pixel::tex_function(ctx, tex_sample(ctx, tu, tv), r, g, b, a);
  }
  put_pixel(ctx, x, y, z, r, g, b, a);
}
