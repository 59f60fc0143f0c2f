// The pixel pipeline: texture function, scissor, alpha test, depth test, destination alpha
// test, blending, colour clamp, FBA and write masks. The plain path serves the common 32-bit
// case; put_pixel_32 and put_pixel_slow give the same results for every feature (both are
// put_pixel_core, as the pixel-by-pixel sprites are).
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

// Combines a texel's channels (tr, tg, tb, ta) with the colour by TFX and TCC, unclamped: one
// pixel's (s32) or a few pixels' at once (lanes of s32), by the same operations.
template <class V>
[[gnu::always_inline]] inline void tex_combine(u32 tfx, u32 tcc, V tr, V tg, V tb, V ta, V& r, V& g, V& b,
                                               V& a) {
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
}

// The blend's D + ((A - B) x C >> 7) for one channel: each of A, B and D the source's value, the
// destination's or 0 by its selector (0, 1, 2). One pixel's or a few pixels' at once.
template <class V>
[[gnu::always_inline]] inline V blend_channel(u32 sa, u32 sb, u32 sd, V src, V dst, V c) {
  const V x = sa == 0 ? src : sa == 1 ? dst : V{};
  const V w = sb == 0 ? src : sb == 1 ? dst : V{};
  const V z = sd == 0 ? src : sd == 1 ? dst : V{};
  return z + (((x - w) * c) >> 7);
}

// A frame pixel's channels for the blend: a 16-bit one's widened to 8 bits, its alpha 0 or 0x80;
// a 24-bit one's alpha 128.
[[gnu::always_inline]] inline void dest_channels(u32 dst, bool f16, bool ct24, s32& rd, s32& gd, s32& bd,
                                                 s32& ad) {
  if (f16) {
    rd = s32((dst & 0x1F) << 3);
    gd = s32(((dst >> 5) & 0x1F) << 3);
    bd = s32(((dst >> 10) & 0x1F) << 3);
    ad = (dst & 0x8000) ? 0x80 : 0;
  } else {
    rd = s32(dst & 0xFF);
    gd = s32((dst >> 8) & 0xFF);
    bd = s32((dst >> 16) & 0xFF);
    ad = ct24 ? 128 : s32(dst >> 24);
  }
}

// Combines a texel with the colour by TFX and TCC; clamps all four channels.
[[gnu::always_inline]] inline void tex_function(u32 tfx, u32 tcc, u32 t, s32& r, s32& g, s32& b,
                                                s32& a) {
  tex_combine(tfx, tcc, s32(t & 0xFF), s32((t >> 8) & 0xFF), s32((t >> 16) & 0xFF), s32(t >> 24), r, g, b, a);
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

// The pipeline after texturing (alpha test, depth test, destination alpha test, blending,
// colour clamp, FBA and write masks) on one pixel whose frame and depth words `m` reaches: Words32
// (32/24-bit frame and depth buffers, addressed from the pixel's position), PixelAnywhere (any
// format, through vram_read and vram_write) or PixelUnits (words or half-words by index, the
// pixel-by-pixel sprites' stepped addresses). Each addresses its words where the pipeline first
// needs them, depth_at and frame_at.
template <class Mem>
[[gnu::always_inline]] inline void put_pixel_core(const GsDrawCtx& ctx, Mem& m, u32 z, s32 r,
                                                  s32 g, s32 b, s32 a) {
  const u32 test = ctx.test;
  bool colour_on = true, alpha_on = true, depth_on = !ctx.zmsk;

  if (test & 1) {
    const u32 aref = (test >> 4) & 0xFF, as = u32(a);
    bool pass;
    switch ((test >> 1) & 7) {
      case 0: pass = false; break;
      case 1: pass = true; break;
      case 2: pass = s32(as) < s32(aref); break;
      case 3: pass = s32(as) <= s32(aref); break;
      case 4: pass = s32(as) == s32(aref); break;
      case 5: pass = s32(as) >= s32(aref); break;
      case 6: pass = s32(as) > s32(aref); break;
      default: pass = s32(as) != s32(aref); break;
    }
    if (!pass) {
      switch ((test >> 12) & 3) {
        case 0: return;
        case 1: depth_on = false; break;
        case 2: colour_on = alpha_on = false; break;
        default: depth_on = alpha_on = false; break;
      }
    }
  }

  const u32 zmax = depth_max(ctx.zpsm);
  const u32 zc = z > zmax ? zmax : z;
  if (ctx.zmode >= 0) {
    if (ctx.zmode == 0) return;
    m.depth_at();
    if (ctx.zmode >= 2) {
      const u32 stored = m.depth_read() & zmax;
      if (ctx.zmode == 2 ? zc < stored : zc <= stored) return;
    }
  } else {
    depth_on = false;
  }

  const bool f16 = m.frame16();
  m.frame_at();
  u32 dst = 0;
  bool dst_read = false;
  if ((test >> 14) & 1) {
    dst = m.frame_read();
    dst_read = true;
    const u32 bit = f16 ? (dst >> 15) & 1 : dst >> 31;
    if (bit != ((test >> 15) & 1)) return;
  }

  if (colour_on) {
    if (!dst_read) dst = m.frame_read();
    s32 rd, gd, bd, ad;
    dest_channels(dst, f16, ctx.fpsm == PSMCT24, rd, gd, bd, ad);
    if (ctx.abe && !((ctx.pabe & 1) && !(a & 0x80))) {
      const u64 al = ctx.regs.alpha;
      const u32 sa = u32(al & 3), sb = u32((al >> 2) & 3), sc = u32((al >> 4) & 3),
                sd = u32((al >> 6) & 3);
      const s32 c = sc == 0 ? a : sc == 1 ? ad : s32((al >> 32) & 0xFF);
      r = blend_channel(sa, sb, sd, r, rd, c);
      g = blend_channel(sa, sb, sd, g, gd, c);
      b = blend_channel(sa, sb, sd, b, bd, c);
    }
    if (ctx.colclamp & 1) {
      r = clamp255(r); g = clamp255(g); b = clamp255(b);
    } else {
      r &= 0xFF; g &= 0xFF; b &= 0xFF;
    }
    const u32 alpha = alpha_on ? u32((a & 0xFF) | ((ctx.regs.fba & 1) ? 0x80 : 0)) : u32(ad);
    u32 value, fbmsk = ctx.fbmsk;
    if (f16) {
      value = u32(r) >> 3 | (u32(g) >> 3) << 5 | (u32(b) >> 3) << 10 | (alpha >> 7) << 15;
      fbmsk = ((fbmsk >> 3) & 0x1F) | ((fbmsk >> 11) & 0x1F) << 5 | ((fbmsk >> 19) & 0x1F) << 10 |
              (fbmsk >> 31) << 15;
    } else {
      value = u32(r) | u32(g) << 8 | u32(b) << 16 | alpha << 24;
    }
    m.frame_write((dst & fbmsk) | (value & ~fbmsk));
  }

  if (depth_on) m.depth_write(zc);
}

// The words of pixel (x, y) of a PSMCT32/PSMCT24 frame and a PSMZ32/PSMZ24 depth buffer.
struct Words32 {
  const GsDrawCtx& ctx;
  u32 x, y;
  u32* fword = nullptr;
  u32* zword = nullptr;
  void depth_at() { zword = &g_vram[vram_addr32(ctx.zbp, ctx.fbw, x, y, VL_Z32)]; }
  u32 depth_read() const { return *zword; }
  void depth_write(u32 zc) {
    *zword = ctx.zpsm == PSMZ32 ? zc : (*zword & 0xFF000000u) | (zc & 0xFFFFFFu);
  }
  static constexpr bool frame16() { return false; }
  void frame_at() { fword = &g_vram[vram_addr32(ctx.fbp, ctx.fbw, x, y)]; }
  u32 frame_read() const { return *fword; }
  void frame_write(u32 value) {
    *fword = ctx.fpsm == PSMCT24 ? (*fword & 0xFF000000u) | (value & 0xFFFFFFu) : value;
  }
};

// Pixel (x, y) of frame and depth buffers of any format.
struct PixelAnywhere {
  const GsDrawCtx& ctx;
  u32 x, y;
  void depth_at() {}
  u32 depth_read() const { return vram_read(ctx.zpsm, ctx.zbp, ctx.fbw, x, y); }
  void depth_write(u32 zc) { vram_write(ctx.zpsm, ctx.zbp, ctx.fbw, x, y, zc); }
  bool frame16() const { return vram_format(ctx.fpsm).kind == VK_16; }
  void frame_at() {}
  u32 frame_read() const { return vram_read(ctx.fpsm, ctx.fbp, ctx.fbw, x, y); }
  void frame_write(u32 value) { vram_write(ctx.fpsm, ctx.fbp, ctx.fbw, x, y, value); }
};

// A pixel's frame and depth units by index (VramAxes): F and Z the units of the buffers' formats,
// VK_32 words or VK_16 half-words (Z VK_NONE: the depth buffer is not touched, ZTE off or NEVER);
// fmt and zfmt the formats, for the bits of a word they own. What vram_read and vram_write do at
// those indices.
template <VramKind F, VramKind Z>
struct PixelUnits {
  const VramFormat& fmt;
  const VramFormat& zfmt;
  u32 f, z;
  static u16* halves() { return reinterpret_cast<u16*>(g_vram); }
  void depth_at() {}
  u32 depth_read() const {
    if constexpr (Z == VK_32) return g_vram[z];
    if constexpr (Z == VK_16) return halves()[z];
    return 0;
  }
  void depth_write(u32 zc) {
    if constexpr (Z == VK_32) vram_put32(g_vram[z], zfmt, zc);
    if constexpr (Z == VK_16) halves()[z] = u16(zc);
  }
  static constexpr bool frame16() { return F == VK_16; }
  void frame_at() {}
  u32 frame_read() const {
    if constexpr (F == VK_16) return halves()[f];
    return g_vram[f];
  }
  void frame_write(u32 value) {
    if constexpr (F == VK_16)
      halves()[f] = u16(value);
    else
      vram_put32(g_vram[f], fmt, value);
  }
};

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
