// The stepping of points, lines, sprites and triangles over the rows of one band, the set-up of
// a primitive for the bins, and the memory check that decides whether a batch may be drawn by
// band. The team that draws batches is in raster_team.cpp.
#include "runtime/gs/raster.h"

#include <cmath>
#include <cstring>

#include "runtime/gs/pixel.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster_internal.h"
#include "runtime/gs/raster_rows.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/vram.h"

RasterCounter raster_fragments[RASTER_MAX_THREADS];
thread_local int raster_worker_index = 0;
constinit thread_local u64 gs_raster::raster_band_draw = 0;

namespace gs_raster {

inline f32 min3(f32 a, f32 b, f32 c) {
  const f32 m = b < a ? b : a;
  return c < m ? c : m;
}
inline f32 max3(f32 a, f32 b, f32 c) {
  const f32 m = b > a ? b : a;
  return c > m ? c : m;
}


void draw_point(const GsPrim& p) {
  const GsVertex& v = p.v[0];
  const s32 x = trunc_f(v.x), y = trunc_f(v.y);
  shade(p.ctx(), x, y, v.z, f32(v.r), f32(v.g), f32(v.b), f32(v.a), v.s, v.t, v.q, v.u, v.v);
}

// Steps of a line and the row of each (the same expressions wherever a line is walked).
struct LineSteps {
  s32 steps;
  f32 dx, dy;
  s32 row(const GsPrim& p, s32 i) const {
    const f32 h = f32(i) / f32(steps);
    return trunc_f(p.v[0].y + h * dy);
  }
};
LineSteps line_steps(const GsPrim& p) {
  const GsVertex &a = p.v[0], &b = p.v[1];
  LineSteps l;
  l.dx = b.x - a.x;
  l.dy = b.y - a.y;
  const f32 adx = std::fabs(l.dx), ady = std::fabs(l.dy);
  l.steps = trunc_f(adx > ady ? adx : ady);
  if (l.steps < 1) l.steps = 1;
  return l;
}

// Draws the steps of a line whose rows lie in ylo..yhi. The row never moves against dy, so the
// first step in the rows is found by bisection.
void draw_line(const GsPrim& p, s32 ylo, s32 yhi) {
  const GsVertex &a = p.v[0], &b = p.v[1];
  const LineSteps ls = line_steps(p);
  const f32 dx = ls.dx, dy = ls.dy;
  const s32 steps = ls.steps;
  s32 from = 0;
  if (dy > 0.0f || dy < 0.0f) {
    s32 lo = 0, hi = steps;  // first step at or past the rows in the direction of travel
    while (lo < hi) {
      const s32 mid = lo + (hi - lo) / 2;
      const s32 y = ls.row(p, mid);
      if (dy > 0.0f ? y >= ylo : y <= yhi)
        hi = mid;
      else
        lo = mid + 1;
    }
    from = lo;
  }
  const GsDrawCtx& ctx = p.ctx();
  const f32 dr = f32(s32(b.r) - s32(a.r)), dg = f32(s32(b.g) - s32(a.g)),
            db = f32(s32(b.b) - s32(a.b)), da = f32(s32(b.a) - s32(a.a));
  const double z0 = double(a.z), dz = double(b.z) - double(a.z);
  for (s32 i = from; i < steps; ++i) {
    const f32 h = f32(i) / f32(steps);
    const s32 y = trunc_f(a.y + h * dy);
    if (y < ylo || y > yhi) {
      if (dy > 0.0f ? y > yhi : dy < 0.0f ? y < ylo : false) break;
      continue;
    }
    const s32 x = trunc_f(a.x + h * dx);
    f32 r, g, bl, al;
    if (ctx.iip) {
      r = f32(a.r) + h * dr;
      g = f32(a.g) + h * dg;
      bl = f32(a.b) + h * db;
      al = f32(a.a) + h * da;
    } else {
      r = f32(b.r); g = f32(b.g); bl = f32(b.b); al = f32(b.a);
    }
    const double hd = double(i) / double(steps);
    const u32 z = depth_from(std::trunc(z0 + hd * dz));
    shade(ctx, x, y, z, r, g, bl, al, a.s + h * (b.s - a.s), a.t + h * (b.t - a.t),
          a.q + h * (b.q - a.q), a.u + h * (b.u - a.u), a.v + h * (b.v - a.v));
  }
}

bool sprite_apart(const GsPrim& p);
bool triangle_apart(const GsPrim& p, const PrimSetup& su);
u32 wrap_max(u32 mode, s32 n, u32 lo, u32 hi);
u32 buffer_row_pixels(u32 psm, u32 bw);
bool folds_rows(const GsDrawCtx& c, s32 x1);

// What a sprite drawn pixel by pixel works out once for each of its columns: the texel
// coordinate there, stepped from column to column as it always has been (the same at every row),
// wrapped, and the terms of the frame's and depth buffer's indices. Tex: how texels are read,
// kTexNone (TME off), kTexUnits (from VRAM by index: a format stored in words or half-words with
// no decoded image) or kTexFetch (gs_tex::fetch: the decoded image where it holds the texel).
enum { kTexNone, kTexUnits, kTexFetch };
constexpr int kSpriteColumns = 2048;  // a scissor's columns at most
struct SpriteColumns {
  u32 frame[kSpriteColumns], depth[kSpriteColumns];
  // Texels: the column's wrapped coordinate (kTexFetch) or its index term (kTexUnits), and the
  // next one's and the weight 0..256 of the next (bilinear).
  u32 t0[kSpriteColumns], t1[kSpriteColumns], w[kSpriteColumns];
  // Which rows of a lean sprite (sprite_pixels_lean) are drawn four pixels at a time, each
  // four's texels and frame units read before any of them is written: kStagedNone, kStagedAll
  // (no pixel reads a unit another pixel writes) or kStagedOtherRows (the texture is the frame,
  // through its own mapping, and only a row reading texels of another row reads none of its own).
  int staged;
};
enum { kStagedNone, kStagedAll, kStagedOtherRows };

// A texel coordinate along one axis as tex_sample takes it: the texel under it (t0) or, bilinear,
// the pair about it (t0, t1) and the weight of the second (w), wrapped by the axis's mode.
struct TexelAxis {
  u32 mode;
  s32 n, lo, hi;
  bool bilinear;
  void at(f32 c, s32& t0, s32& t1, u32& w) const {
    if (bilinear) {
      const f32 a = c - 0.5f;
      const s32 c0 = gs_tex::floor_int(a);
      t0 = gs_tex::wrap(c0, mode, n, lo, hi);
      t1 = gs_tex::wrap(c0 + 1, mode, n, lo, hi);
      w = gs_tex::weight256(a, c0);
    } else {
      t0 = t1 = gs_tex::wrap(gs_tex::floor_int(c), mode, n, lo, hi);
      w = 0;
    }
  }
};

// The texel at a column's and a row's part: coordinates (kTexFetch) or index terms (kTexUnits,
// U the units of the texture's format).
template <int Tex, VramKind U>
[[gnu::always_inline]] inline u32 sprite_texel_at(const GsDrawCtx& ctx, const VramAxes& ta, u32 c,
                                                  u32 r) {
  if constexpr (Tex == kTexUnits) {
    const u32 i = (r + c) & ta.mask;
    // (the formats stored in half-words all decode as c16_to_32)
    if constexpr (U == VK_16) return c16_to_32(ctx, reinterpret_cast<const u16*>(g_vram)[i]);
    return tex_decode(ctx, g_vram[i]);
  }
  return gs_tex::fetch(ctx, s32(c), s32(r));
}

// The texel of one pixel, from its column's and its row's parts, as tex_sample gives it.
template <int Tex, VramKind U>
[[gnu::always_inline]] inline u32 sprite_texel(const GsDrawCtx& ctx, const VramAxes& ta, u32 c0,
                                               u32 c1, u32 cw, u32 r0, u32 r1, u32 rw,
                                               bool bilinear) {
  const u32 t00 = sprite_texel_at<Tex, U>(ctx, ta, c0, r0);
  if (!bilinear) return t00;
  const u32 t10 = sprite_texel_at<Tex, U>(ctx, ta, c1, r0),
            t01 = sprite_texel_at<Tex, U>(ctx, ta, c0, r1),
            t11 = sprite_texel_at<Tex, U>(ctx, ta, c1, r1);
  if (t00 == t10 && t00 == t01 && t00 == t11) return t00;
  return gs_tex::bilerp(t00, t10, t01, t11, cw, rw);
}

// The texture's row coordinate down a sprite: its upper vertex's, stepped row by row (v with
// FST, else t / q x TH, 0 when q is 0).
struct SpriteRowCoord {
  f32 ymin, v, t, dv, dt, q;
  explicit SpriteRowCoord(const GsPrim& p) {
    const GsVertex &a = p.v[0], &b = p.v[1];
    ymin = a.y < b.y ? a.y : b.y;
    const f32 ymax = a.y < b.y ? b.y : a.y;
    const GsVertex& ly = a.y <= b.y ? a : b;
    const GsVertex& hy = a.y <= b.y ? b : a;
    const f32 wy = ymax - ymin;
    v = ly.v;
    t = ly.t;
    dv = (hy.v - ly.v) / wy;
    dt = (hy.t - ly.t) / wy;
    q = b.q;
  }
  f32 at(const GsDrawCtx& ctx, s32 y) const {
    if (ctx.fst) return v + (f32(y) - ymin) * dv;
    return q == 0.0f ? 0.0f : (t + (f32(y) - ymin) * dt) / q * ctx.thf;
  }
};

// Rows ylo..yhi of a sprite pixel by pixel, row after row and left to right, each pixel as
// tex_sample, tex_function and put_pixel draw it, its addresses from its column's terms and its
// row's:
// F and Z the units of the frame and depth buffer (F VK_NONE: some buffer of another format,
// addressed pixel by pixel), U the texture's.
template <VramKind F, VramKind Z, int Tex, VramKind U>
void sprite_pixels(const GsPrim& p, const SpriteColumns& cols, s32 xa, s32 xb, s32 ylo, s32 yhi) {
  // A copy of the draw state: no store to VRAM can reach it, so the pipeline's tests of it are
  // worked out once rather than at every pixel.
  const GsDrawCtx ctx = p.ctx();
  const GsVertex& b = p.v[1];
  const SpriteRowCoord rows(p);
  const s32 r = s32(b.r), g = s32(b.g), bl = s32(b.b), al = s32(b.a);
  const u32 z = b.z;
  const VramFormat& ff = vram_format(ctx.fpsm);
  const VramFormat& zf = vram_format(ctx.zpsm);
  const VramAxes fa = vram_axes(ctx.fpsm, ctx.fbp, ctx.fbw);
  const VramAxes za = vram_axes(ctx.zpsm, ctx.zbp, ctx.fbw);
  const VramAxes ta = vram_axes(ctx.tpsm, ctx.tbp0, ctx.tbw);
  const TexelAxis tv_axis{ctx.wmt, ctx.th, s32(ctx.minv), s32(ctx.maxv), ctx.bilinear != 0};
  const bool bilinear = ctx.bilinear != 0;
  const s32 n = xb - xa;
  u64& frags = raster_fragments[raster_worker_index].n;
  for (s32 y = ylo; y <= yhi; ++y) {
    frags += u64(n);
    if (y < ctx.scay0 || y > ctx.scay1) continue;
    u32 r0 = 0, r1 = 0, rw = 0;
    if constexpr (Tex != kTexNone) {
      s32 y0, y1;
      tv_axis.at(rows.at(ctx, y), y0, y1, rw);
      r0 = u32(y0);
      r1 = u32(y1);
      if constexpr (Tex == kTexUnits) {
        r0 = vram_row_term(ta, r0);
        r1 = vram_row_term(ta, r1);
      }
    }
    const u32 frow = F != VK_NONE ? vram_row_term(fa, u32(y)) : 0;
    const u32 zrow = Z != VK_NONE ? vram_row_term(za, u32(y)) : 0;
    for (s32 k = 0; k < n; ++k) {
      s32 cr = r, cg = g, cb = bl, ca = al;
      if constexpr (Tex != kTexNone)
        gs_pixel::tex_function(ctx,
                               sprite_texel<Tex, U>(ctx, ta, cols.t0[k], cols.t1[k], cols.w[k],
                                                    r0, r1, rw, bilinear),
                               cr, cg, cb, ca);
      if constexpr (F == VK_NONE) {
        gs_pixel::PixelAnywhere m{ctx, u32(xa + k), u32(y)};
        gs_pixel::put_pixel_core(ctx, m, z, cr, cg, cb, ca);
      } else {
        gs_pixel::PixelUnits<F, Z> m{ff, zf, (frow + cols.frame[k]) & fa.mask,
                                     (zrow + cols.depth[k]) & za.mask};
        gs_pixel::put_pixel_core(ctx, m, z, cr, cg, cb, ca);
      }
    }
  }
}

// A sprite's draw state the lean loop serves: texels from VRAM by index, point-sampled; no alpha
// or destination alpha test; the depth buffer neither read nor written.
bool sprite_lean(const GsDrawCtx& ctx) {
  return !ctx.bilinear && !(ctx.test & 1) && !((ctx.test >> 14) & 1) &&
         (ctx.zmode < 0 || (ctx.zmode == 1 && ctx.zmsk));
}

// Four lanes of 32-bit integers (GCC vector extensions, one SSE register).
using Lanes = s32 __attribute__((vector_size(16)));
constexpr int kLanes = 4;
// a where the mask lane is set (all ones), else b.
inline Lanes lanes_pick(Lanes mask, Lanes a, Lanes b) { return (mask & a) | (~mask & b); }
inline Lanes lanes_clamp255(Lanes v) {
  v = lanes_pick(v < 0, Lanes{}, v);
  return lanes_pick(v > 255, Lanes{} + 255, v);
}

// sprite_pixels for a state sprite_lean serves, on a frame of units F (VK_32 or VK_16) from a
// texture of units U: each pixel as put_pixel_core draws it in that state, in the same order,
// with what the state decides (the blend's operands, the masks) worked out once.
template <VramKind F, VramKind U>
void sprite_pixels_lean(const GsPrim& p, const SpriteColumns& cols, s32 xa, s32 xb, s32 ylo,
                        s32 yhi) {
  const GsDrawCtx ctx = p.ctx();
  const GsVertex& b = p.v[1];
  const SpriteRowCoord rows(p);
  const s32 vr = s32(b.r), vg = s32(b.g), vb = s32(b.b), va = s32(b.a);
  const VramFormat& ff = vram_format(ctx.fpsm);
  const VramAxes fa = vram_axes(ctx.fpsm, ctx.fbp, ctx.fbw);
  const VramAxes ta = vram_axes(ctx.tpsm, ctx.tbp0, ctx.tbw);
  const TexelAxis tv_axis{ctx.wmt, ctx.th, s32(ctx.minv), s32(ctx.maxv), false};
  const u32 tfx = ctx.tfx, tcc = ctx.tcc;
  const bool blend = ctx.abe != 0, pabe = (ctx.pabe & 1) != 0, clamp = (ctx.colclamp & 1) != 0;
  const u64 al = ctx.regs.alpha;
  const u32 sa = u32(al & 3), sb = u32((al >> 2) & 3), sc = u32((al >> 4) & 3),
            sd = u32((al >> 6) & 3);
  const s32 fix = s32((al >> 32) & 0xFF);
  const u32 fba = (ctx.regs.fba & 1) ? 0x80 : 0;
  const bool ct24 = ctx.fpsm == PSMCT24;
  u32 fbmsk = ctx.fbmsk;
  if constexpr (F == VK_16)
    fbmsk = ((fbmsk >> 3) & 0x1F) | ((fbmsk >> 11) & 0x1F) << 5 | ((fbmsk >> 19) & 0x1F) << 10 |
            (fbmsk >> 31) << 15;
  u16* const halves = reinterpret_cast<u16*>(g_vram);
  const s32 n = xb - xa;
  u64& frags = raster_fragments[raster_worker_index].n;
  for (s32 y = ylo; y <= yhi; ++y) {
    frags += u64(n);
    if (y < ctx.scay0 || y > ctx.scay1) continue;
    s32 y0, y1;
    u32 rw;
    tv_axis.at(rows.at(ctx, y), y0, y1, rw);
    const u32 r0 = vram_row_term(ta, u32(y0));
    const u32 frow = vram_row_term(fa, u32(y));
    if (cols.staged == kStagedAll || (cols.staged == kStagedOtherRows && y0 != y)) {
      // Four pixels at a time: what put_pixel_core does to each, lane by lane (integers
      // only), their texels and frame units read before any is written (no lane reads what
      // another writes).
      const Lanes fix_l = Lanes{} + fix, fba_l = Lanes{} + s32(fba);
      for (s32 k0 = 0; k0 < n; k0 += kLanes) {
        const int m = n - k0 < kLanes ? int(n - k0) : kLanes;
        u32 fi[kLanes];
        Lanes t, dl;
        for (int l = 0; l < kLanes; ++l) {
          const s32 k = k0 + (l < m ? l : 0);  // lanes past the row repeat the four's first
          fi[l] = (frow + cols.frame[k]) & fa.mask;
          t[l] = s32(sprite_texel_at<kTexUnits, U>(ctx, ta, cols.t0[k], r0));
          dl[l] = s32(F == VK_16 ? u32(halves[fi[l]]) : g_vram[fi[l]]);
        }
        const Lanes tr = t & 0xFF, tg = (t >> 8) & 0xFF, tb = (t >> 16) & 0xFF,
                    ta8 = (t >> 24) & 0xFF;
        Lanes r = Lanes{} + vr, g = Lanes{} + vg, bl = Lanes{} + vb, al8 = Lanes{} + va;
        gs_pixel::tex_combine(tfx, tcc, tr, tg, tb, ta8, r, g, bl, al8);
        r = lanes_clamp255(r); g = lanes_clamp255(g); bl = lanes_clamp255(bl);
        al8 = lanes_clamp255(al8);
        Lanes rd, gd, bd, ad;
        if constexpr (F == VK_16) {
          rd = (dl & 0x1F) << 3;
          gd = ((dl >> 5) & 0x1F) << 3;
          bd = ((dl >> 10) & 0x1F) << 3;
          ad = ((dl & 0x8000) != 0) & 0x80;
        } else {
          rd = dl & 0xFF;
          gd = (dl >> 8) & 0xFF;
          bd = (dl >> 16) & 0xFF;
          ad = ct24 ? Lanes{} + 128 : (dl >> 24) & 0xFF;
        }
        if (blend) {
          const Lanes c = sc == 0 ? al8 : sc == 1 ? ad : fix_l;
          // PABE: lanes whose alpha has its top bit clear are not blended.
          const Lanes on = pabe ? (al8 & 0x80) != 0 : Lanes{} - 1;
          r = lanes_pick(on, gs_pixel::blend_channel(sa, sb, sd, r, rd, c), r);
          g = lanes_pick(on, gs_pixel::blend_channel(sa, sb, sd, g, gd, c), g);
          bl = lanes_pick(on, gs_pixel::blend_channel(sa, sb, sd, bl, bd, c), bl);
        }
        if (clamp) {
          r = lanes_clamp255(r); g = lanes_clamp255(g); bl = lanes_clamp255(bl);
        } else {
          r &= 0xFF; g &= 0xFF; bl &= 0xFF;
        }
        const Lanes alpha = (al8 & 0xFF) | fba_l;
        Lanes value;
        if constexpr (F == VK_16)
          value = (r >> 3) | (g >> 3) << 5 | (bl >> 3) << 10 | (alpha >> 7) << 15;
        else
          value = r | g << 8 | bl << 16 | alpha << 24;
        const Lanes out = (dl & s32(fbmsk)) | (value & ~s32(fbmsk));
        for (int l = 0; l < m; ++l) {
          if constexpr (F == VK_16)
            halves[fi[l]] = u16(out[l]);
          else
            vram_put32(g_vram[fi[l]], ff, u32(out[l]));
        }
      }
      continue;
    }
    for (s32 k = 0; k < n; ++k) {
      s32 r = vr, g = vg, bl = vb, al8 = va;
      gs_pixel::tex_function(tfx, tcc, sprite_texel_at<kTexUnits, U>(ctx, ta, cols.t0[k], r0),
                             r, g, bl, al8);
      const u32 f = (frow + cols.frame[k]) & fa.mask;
      const u32 dst = F == VK_16 ? u32(halves[f]) : g_vram[f];
      s32 rd, gd, bd, ad;
      gs_pixel::dest_channels(dst, F == VK_16, ct24, rd, gd, bd, ad);
      if (blend && !(pabe && !(al8 & 0x80))) {
        const s32 c = sc == 0 ? al8 : sc == 1 ? ad : fix;
        r = gs_pixel::blend_channel(sa, sb, sd, r, rd, c);
        g = gs_pixel::blend_channel(sa, sb, sd, g, gd, c);
        bl = gs_pixel::blend_channel(sa, sb, sd, bl, bd, c);
      }
      if (clamp) {
        r = gs_pixel::clamp255(r); g = gs_pixel::clamp255(g); bl = gs_pixel::clamp255(bl);
      } else {
        r &= 0xFF; g &= 0xFF; bl &= 0xFF;
      }
      const u32 alpha = u32(al8 & 0xFF) | fba;
      if constexpr (F == VK_16) {
        const u32 value =
            u32(r) >> 3 | (u32(g) >> 3) << 5 | (u32(bl) >> 3) << 10 | (alpha >> 7) << 15;
        halves[f] = u16((dst & fbmsk) | (value & ~fbmsk));
      } else {
        const u32 value = u32(r) | u32(g) << 8 | u32(bl) << 16 | alpha << 24;
        vram_put32(g_vram[f], ff, (dst & fbmsk) | (value & ~fbmsk));
      }
    }
  }
}

template <VramKind F, VramKind Z>
void sprite_pixels_by_texture(const GsPrim& p, const SpriteColumns& cols, int tex, VramKind units,
                              s32 xa, s32 xb, s32 ylo, s32 yhi) {
  if constexpr (F == VK_16 || F == VK_32) {
    if (tex == kTexUnits && sprite_lean(p.ctx())) {
      if (units == VK_16)
        sprite_pixels_lean<F, VK_16>(p, cols, xa, xb, ylo, yhi);
      else
        sprite_pixels_lean<F, VK_32>(p, cols, xa, xb, ylo, yhi);
      return;
    }
  }
  if (tex == kTexNone)
    sprite_pixels<F, Z, kTexNone, VK_NONE>(p, cols, xa, xb, ylo, yhi);
  else if (tex == kTexFetch)
    sprite_pixels<F, Z, kTexFetch, VK_NONE>(p, cols, xa, xb, ylo, yhi);
  else if (units == VK_16)
    sprite_pixels<F, Z, kTexUnits, VK_16>(p, cols, xa, xb, ylo, yhi);
  else
    sprite_pixels<F, Z, kTexUnits, VK_32>(p, cols, xa, xb, ylo, yhi);
}

// sprite_pixels on a frame of units F, picked by the depth buffer's units (VK_NONE: none).
template <VramKind F>
void sprite_pixels_by_depth(const GsPrim& p, const SpriteColumns& cols, VramKind depth, int tex,
                            VramKind units, s32 xa, s32 xb, s32 ylo, s32 yhi) {
  if (depth == VK_32)
    sprite_pixels_by_texture<F, VK_32>(p, cols, tex, units, xa, xb, ylo, yhi);
  else if (depth == VK_16)
    sprite_pixels_by_texture<F, VK_16>(p, cols, tex, units, xa, xb, ylo, yhi);
  else
    sprite_pixels_by_texture<F, VK_NONE>(p, cols, tex, units, xa, xb, ylo, yhi);
}

// Draws rows ylo..yhi of a sprite (rows its box holds): with the vector rows where the batch's
// mappings lie apart (`vectors`), or the sprite's own do, else pixel by pixel, one pixel after
// the other (a sprite that reads what it draws reads each texel as it stands when its pixel is
// drawn).
void draw_sprite(const GsPrim& p, s32 ylo, s32 yhi, bool vectors) {
  if ((vectors || sprite_apart(p)) && rows_sprite(p, ylo, yhi)) return;
  const GsDrawCtx& ctx = p.ctx();
  const GsVertex &a = p.v[0], &b = p.v[1];
  const f32 xmin = a.x < b.x ? a.x : b.x, xmax = a.x < b.x ? b.x : a.x;
  s32 xa = 0, xb = 0, ya = 0, yb = 0;  // the box is never empty here
  sprite_box(p, xa, xb, ya, yb);
  const GsVertex& lx = a.x <= b.x ? a : b;
  const GsVertex& hx = a.x <= b.x ? b : a;
  const f32 wx = xmax - xmin;
  const f32 du = (hx.u - lx.u) / wx, ds = (hx.s - lx.s) / wx;
  const f32 u0 = lx.u + (f32(xa) - xmin) * du, s0 = lx.s + (f32(xa) - xmin) * ds;
  const f32 q = b.q;

  // Frames and depth buffers stored in words or half-words are addressed by index; any other
  // format (or mix with one) pixel by pixel.
  const VramKind fk = vram_format(ctx.fpsm).kind;
  const VramKind zk = ctx.zmode >= 1 ? vram_format(ctx.zpsm).kind : VK_NONE;
  const bool units = (fk == VK_32 || fk == VK_16) && (ctx.zmode < 1 || zk == VK_32 || zk == VK_16);
  const VramKind tk = vram_format(ctx.tpsm).kind;
  const int tex = !ctx.tme ? kTexNone : !ctx.tex && (tk == VK_32 || tk == VK_16) ? kTexUnits
                                                                                 : kTexFetch;
  SpriteColumns cols;
  const VramAxes fa = vram_axes(ctx.fpsm, ctx.fbp, ctx.fbw);
  const VramAxes za = vram_axes(ctx.zpsm, ctx.zbp, ctx.fbw);
  const VramAxes ta = vram_axes(ctx.tpsm, ctx.tbp0, ctx.tbw);
  const TexelAxis tu_axis{ctx.wms, ctx.tw, s32(ctx.minu), s32(ctx.maxu), ctx.bilinear != 0};
  f32 uu = u0, ss = s0;
  s32 col_last = 0;       // the last texel column read
  bool col_drawn = false;  // some texel column is one the sprite draws
  for (s32 x = xa, k = 0; x < xb; ++x, ++k, uu += du, ss += ds) {
    if (units) {
      cols.frame[k] = vram_col_term(fa, u32(x));
      cols.depth[k] = zk != VK_NONE ? vram_col_term(za, u32(x)) : 0;
    }
    if (tex == kTexNone) continue;
    const f32 tu = ctx.fst ? uu : q == 0.0f ? 0.0f : ss / q * ctx.twf;
    s32 c0, c1;
    tu_axis.at(tu, c0, c1, cols.w[k]);
    cols.t0[k] = tex == kTexUnits ? vram_col_term(ta, u32(c0)) : u32(c0);
    cols.t1[k] = tex == kTexUnits ? vram_col_term(ta, u32(c1)) : u32(c1);
    if (c0 > col_last) col_last = c0;
    col_drawn = col_drawn || (c0 >= xa && c0 < xb);
  }
  cols.staged = kStagedNone;
  if (units && tex == kTexUnits && sprite_lean(ctx)) {
    // Through the frame's own mapping, with every column (texels' and pixels') within the
    // buffer's width and its rows short of wrapping VRAM, texel (c, r) is the unit of pixel
    // (c, r) and of no other: a row reading another row's texels reads none its pixels write.
    const s32 width = s32(buffer_row_pixels(ctx.fpsm, ctx.fbw));
    const s32 rows = s32(wrap_max(ctx.wmt, ctx.th, ctx.minv, ctx.maxv)) > yb - 1
                         ? s32(wrap_max(ctx.wmt, ctx.th, ctx.minv, ctx.maxv))
                         : yb - 1;
    const bool own = ctx.tpsm == ctx.fpsm && ctx.tbp0 == ctx.fbp && ctx.tbw == ctx.fbw &&
                     !folds_rows(ctx, xb - 1) && col_last < width &&
                     !blocks_hold_all(ctx.fbp, ctx.fbp + psm_rect_end(ctx.fpsm, ctx.fbw,
                                                                      width - 1, rows));
    if (sprite_apart(p))
      cols.staged = kStagedAll;
    else if (own)
      cols.staged = col_drawn ? kStagedOtherRows : kStagedAll;
  }
  if (!units)
    sprite_pixels_by_texture<VK_NONE, VK_NONE>(p, cols, tex, tk, xa, xb, ylo, yhi);
  else if (fk == VK_32)
    sprite_pixels_by_depth<VK_32>(p, cols, zk, tex, tk, xa, xb, ylo, yhi);
  else
    sprite_pixels_by_depth<VK_16>(p, cols, zk, tex, tk, xa, xb, ylo, yhi);
}

// The box and edge steps of a triangle; false when it covers nothing.
bool triangle_setup(const GsPrim& p, PrimSetup& s) {
  const GsDrawCtx& ctx = p.ctx();
  const GsVertex &v0 = p.v[0], &v1 = p.v[1], &v2 = p.v[2];
  const f32 x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
  const f32 area = (y2 - y0) * (x1 - x0) - (y1 - y0) * (x2 - x0);
  if (area == 0.0f || area != area) return false;
  // No coordinate is NaN here (the area would be), so plain comparisons match fmin/fmax.
  const f32 miny = min3(y0, y1, y2), maxy = max3(y0, y1, y2);
  s32 by0 = ceil_f(miny), by1 = ceil_f(maxy) - 1;
  if (by0 < ctx.scay0) by0 = ctx.scay0;
  if (by1 > ctx.scay1) by1 = ctx.scay1;
  if (by0 > by1) return false;
  const f32 minx = min3(x0, x1, x2), maxx = max3(x0, x1, x2);
  s32 bx0 = ceil_f(minx), bx1 = ceil_f(maxx) - 1;
  if (bx0 < ctx.scax0) bx0 = ctx.scax0;
  if (bx1 > ctx.scax1) bx1 = ctx.scax1;
  if (bx0 > bx1) return false;
  s.y0 = by0;
  s.y1 = by1;
  s.bx0 = bx0;
  s.bx1 = bx1;
  s.area = area;
  // The weight steps along x: once here rather than in every band the triangle crosses.
  s.d0 = (y1 - y2) / area;
  s.d1 = (y2 - y0) / area;
  s.d2 = (y0 - y1) / area;
  return true;
}

// Draws rows ylo..yhi of a triangle (rows its box holds), pixel by pixel.
template <bool Iip, bool Tme>
void draw_triangle_t(const GsPrim& p, const PrimSetup& su, s32 ylo, s32 yhi) {
  const GsDrawCtx& ctx = p.ctx();
  const GsVertex &v0 = p.v[0], &v1 = p.v[1], &v2 = p.v[2];
  const s32 bx0 = su.bx0;
  const f32 d0 = su.d0, d1 = su.d1, d2 = su.d2;
  const f32 r0 = f32(v0.r), r1 = f32(v1.r), r2 = f32(v2.r);
  const f32 g0 = f32(v0.g), g1 = f32(v1.g), g2 = f32(v2.g);
  const f32 b0 = f32(v0.b), b1 = f32(v1.b), b2 = f32(v2.b);
  const f32 a0 = f32(v0.a), a1 = f32(v1.a), a2 = f32(v2.a);
  const f32 z0 = f32(v0.z), z1 = f32(v1.z);
  const double z2 = double(v2.z);
  const s32 zmode = ctx.zmode;
  for (s32 y = ylo; y <= yhi; ++y) {
    TriRow row;
    if (!triangle_row(p, su, y, row)) continue;
    f32 w0 = row.w0, w1 = row.w1, w2 = row.w2;
    for (s32 c = row.first; c <= row.last; ++c, w0 += d0, w1 += d1, w2 += d2) {
      if (!(w0 >= kTol && w1 >= kTol && 1.0f - w0 - w1 >= kTol)) continue;
      // Depth is read only by the depth stages.
      const u32 z =
          zmode >= 0 ? depth_from(std::trunc(double(z1 * w1 + z0 * w0) + z2 * double(w2))) : 0;
      f32 r, g, b, a;
      if (Iip) {
        r = (r1 * w1 + r0 * w0) + r2 * w2;
        g = (g1 * w1 + g0 * w0) + g2 * w2;
        b = (b1 * w1 + b0 * w0) + b2 * w2;
        a = (a1 * w1 + a0 * w0) + a2 * w2;
      } else {
        r = r2; g = g2; b = b2; a = a2;
      }
      f32 s = 0, t = 0, q = 0, u = 0, v = 0;
      if (Tme) {
        s = (v1.s * w1 + v0.s * w0) + v2.s * w2;
        t = (v1.t * w1 + v0.t * w0) + v2.t * w2;
        q = (v1.q * w1 + v0.q * w0) + v2.q * w2;
        u = (v1.u * w1 + v0.u * w0) + v2.u * w2;
        v = (v1.v * w1 + v0.v * w0) + v2.v * w2;
      }
      shade(ctx, bx0 + c, y, z, r, g, b, a, s, t, q, u, v);
    }
  }
}

void draw_triangle(const GsPrim& p, const PrimSetup& s, s32 ylo, s32 yhi, bool vectors) {
  if (vectors && rows_triangle(p, s, ylo, yhi)) return;
  const int sel = (p.ctx().iip ? 1 : 0) | (p.ctx().tme ? 2 : 0);
  switch (sel) {
    case 0: draw_triangle_t<false, false>(p, s, ylo, yhi); break;
    case 1: draw_triangle_t<true, false>(p, s, ylo, yhi); break;
    case 2: draw_triangle_t<false, true>(p, s, ylo, yhi); break;
    default: draw_triangle_t<true, true>(p, s, ylo, yhi); break;
  }
}

// Sets primitive i up: the rows it may draw. Points and line steps off the scissor's rows draw
// nothing but count as fragments, as they always have: they are counted here.
void setup_prim(const GsPrim& p, PrimSetup& s, u64& off_rows) {
  s.y0 = 0;
  s.y1 = -1;
  const GsDrawCtx& ctx = p.ctx();
  switch (p.kind) {
    case GS_KIND_POINT: {
      const s32 y = trunc_f(p.v[0].y);
      if (y >= ctx.scay0 && y <= ctx.scay1)
        s.y0 = s.y1 = y;
      else
        ++off_rows;
      return;
    }
    case GS_KIND_LINE: {
      const LineSteps ls = line_steps(p);
      s32 lo = 0x7FFFFFFF, hi = -1;
      for (s32 i = 0; i < ls.steps; ++i) {
        const s32 y = ls.row(p, i);
        if (y < ctx.scay0 || y > ctx.scay1) {
          ++off_rows;
          continue;
        }
        if (y < lo) lo = y;
        if (y > hi) hi = y;
      }
      if (lo <= hi) {
        s.y0 = lo;
        s.y1 = hi;
      }
      return;
    }
    case GS_KIND_TRIANGLE:
      if (!triangle_setup(p, s)) {
        s.y0 = 0;
        s.y1 = -1;
      }
      return;
    case GS_KIND_SPRITE: {
      s32 xa, xb, ya, yb;
      if (sprite_box(p, xa, xb, ya, yb)) {
        s.y0 = ya;
        s.y1 = yb - 1;
        s.bx0 = xa;
        s.bx1 = xb - 1;
      }
      return;
    }
    default:
      return;
  }
}

// Memory a batch draws or reads through one mapping of pixels to words.
struct TargetRange {
  u32 psm, bp, bw, lo, hi;  // blocks, hi exclusive (past the end of VRAM it wraps)
  bool own_band = false;    // a texture every primitive reads in the band it draws (see below)
};
constexpr int kTargetMax = 32;

// Adds a range to the table (merged with its mapping's entry); false when the table is full.
bool target_add(TargetRange* t, int& n, u32 psm, u32 bp, u32 bw, u32 lo, u32 hi,
                bool own_band = false) {
  for (int i = 0; i < n; ++i)
    if (t[i].psm == psm && t[i].bp == bp && t[i].bw == bw) {
      if (lo < t[i].lo) t[i].lo = lo;
      if (hi > t[i].hi) t[i].hi = hi;
      t[i].own_band = t[i].own_band && own_band;
      return true;
    }
  if (n == kTargetMax) return false;
  t[n++] = {psm, bp, bw, lo, hi, own_band};
  return true;
}

bool ranges_meet(const TargetRange& a, const TargetRange& b) {
  return blocks_meet(a.lo, a.hi, b.lo, b.hi);
}

bool same_mapping(const TargetRange& a, const TargetRange& b) {
  return a.psm == b.psm && a.bp == b.bp && a.bw == b.bw;
}

// The largest coordinate a texture wrap mode gives.
u32 wrap_max(u32 mode, s32 n, u32 lo, u32 hi) {
  switch (mode) {
    case 0: case 1: return u32(n - 1);
    case 2: return lo > hi ? lo : hi;
    default: return hi | lo;
  }
}

// The last texel column or row a sprite reads along one axis under REPEAT or CLAMP, from the
// first and last coordinates it samples there (they step one way, so they bound the others):
// the image's last when a coordinate lies past the image and REPEAT wraps it.
u32 sprite_texel_reach(f32 c0, f32 c1, bool bilinear, u32 mode, s32 n) {
  const f32 lo = c0 < c1 ? c0 : c1, hi = c0 < c1 ? c1 : c0;
  if (!(lo == lo && hi == hi)) return u32(n - 1);
  const s32 a = bilinear ? gs_tex::floor_int(lo - 0.5f) : gs_tex::floor_int(lo);
  const s32 b = bilinear ? gs_tex::floor_int(hi - 0.5f) + 1 : gs_tex::floor_int(hi);
  if (mode == 1) return b < 0 ? 0u : b > n - 1 ? u32(n - 1) : u32(b);
  return a >= 0 && b <= n - 1 ? u32(b) : u32(n - 1);
}

// A sprite's texture coordinates along one axis at a pixel position, worked out as draw_sprite
// works them: along x, u (FST) and s at column x; along y, v and t at row y.
struct SpriteAxis {
  f32 lo, df, ds, lf, ls;
  SpriteAxis(const GsPrim& p, bool along_y) {
    const GsVertex &a = p.v[0], &b = p.v[1];
    const f32 pa = along_y ? a.y : a.x, pb = along_y ? b.y : b.x;
    lo = pa < pb ? pa : pb;
    const f32 hi = pa < pb ? pb : pa;
    const GsVertex& l = pa <= pb ? a : b;
    const GsVertex& h = pa <= pb ? b : a;
    const f32 w = hi - lo;
    lf = along_y ? l.v : l.u;
    ls = along_y ? l.t : l.s;
    df = ((along_y ? h.v : h.u) - lf) / w;
    ds = ((along_y ? h.t : h.s) - ls) / w;
  }
  f32 fst(s32 at) const { return lf + (f32(at) - lo) * df; }
  f32 stq(s32 at) const { return ls + (f32(at) - lo) * ds; }
};

// The texel coordinate along y that a sprite samples at row y.
inline f32 sprite_tv(const GsPrim& p, const SpriteAxis& r, s32 y) {
  const GsDrawCtx& ctx = p.ctx();
  if (ctx.fst) return r.fst(y);
  const f32 q = p.v[1].q;
  return q == 0.0f ? 0.0f : r.stq(y) / q * ctx.thf;
}

// The last texel column and row a sprite reads under REPEAT or CLAMP: its coordinates worked
// out as draw_sprite works them, at its first and last column and row.
void sprite_texel_box(const GsPrim& p, const PrimSetup& su, u32& tx, u32& ty) {
  const GsDrawCtx& ctx = p.ctx();
  const SpriteAxis cols(p, false);
  const f32 du = cols.df, ds = cols.ds;
  const f32 u0 = cols.fst(su.bx0), s0 = cols.stq(su.bx0);
  f32 u1 = u0, s1 = s0;
  for (s32 x = su.bx0; x < su.bx1; ++x) {
    u1 += du;
    s1 += ds;
  }
  const f32 q = p.v[1].q;
  f32 cu0, cu1;
  if (ctx.fst) {
    cu0 = u0; cu1 = u1;
  } else if (q == 0.0f) {
    cu0 = cu1 = 0.0f;
  } else {
    cu0 = s0 / q * ctx.twf; cu1 = s1 / q * ctx.twf;
  }
  const SpriteAxis rows(p, true);
  const bool bil = ctx.bilinear != 0;
  tx = sprite_texel_reach(cu0, cu1, bil, ctx.wms, ctx.tw);
  ty = sprite_texel_reach(sprite_tv(p, rows, su.y0), sprite_tv(p, rows, su.y1), bil, ctx.wmt,
                          ctx.th);
}

// Pixels in one row of a buffer before the next row's pages begin.
u32 buffer_row_pixels(u32 psm, u32 bw) {
  return psm == PSMT8 || psm == PSMT4 ? ((bw + 1) >> 1) * 128 : bw * 64;  // 128-pixel pages
}

// True when a sprite read from FST coordinates in whole texel steps reads, at every column,
// texel columns at or right of the column drawn and within the image (none wraps).
bool sprite_reads_right(const GsPrim& p, const PrimSetup& su) {
  const GsDrawCtx& ctx = p.ctx();
  if (!ctx.fst) return false;
  const SpriteAxis cols(p, false);
  // Coordinates and positions are sixteenths: whole steps keep every column's exact (a step
  // longer than the image leaves it at the second column).
  const f32 du = cols.df;
  if (!(du >= 1.0f && du <= f32(ctx.tw)) || du != std::floor(du)) return false;
  const f32 u0 = cols.fst(su.bx0), u1 = u0 + f32(su.bx1 - su.bx0) * du;
  const bool bil = ctx.bilinear != 0;
  const s32 c0 = bil ? gs_tex::floor_int(u0 - 0.5f) : gs_tex::floor_int(u0);
  const s32 c1 = bil ? gs_tex::floor_int(u1 - 0.5f) + 1 : gs_tex::floor_int(u1);
  return c0 >= su.bx0 && c1 <= s32(ctx.tw) - 1;
}

// True when a sprite textured from VRAM under REPEAT or CLAMP reads, at every row it draws,
// only texel rows of that row's 8-row band (the shortest, which lies within the band of any
// height drawing the row; a copy of rows onto the same rows, as a screen copy makes), and only
// columns within its buffer's width (texels past it lie in the pages of other rows). Through the
// texture's own mapping it then reads only words that the band drawing it may write: drawn by
// band, it reads them at the same point of the primitive order as drawn one after the other.
bool sprite_reads_own_band(const GsPrim& p, const PrimSetup& su, u32 tx) {
  const GsDrawCtx& ctx = p.ctx();
  // Drawn by band it goes through the vector rows, which take its pixels by column stretches
  // and row pairs, not one after the other. Where it reads what it draws, both orders read only
  // texels it has not drawn yet when each lies at or after its pixel: rows at or below, columns
  // at or right.
  const bool apart = sprite_apart(p);
  if (!apart && !sprite_reads_right(p, su)) return false;
  const u32 width = buffer_row_pixels(ctx.tpsm, ctx.tbw);
  if (tx >= width) return false;
  // The vector rows work out lanes beside the sprite's columns too: bilinear, such a lane at
  // coordinate 0 reads the column REPEAT wraps -1 to, the image's last.
  if (ctx.bilinear && ctx.wms == 0 && u32(ctx.tw) > width) return false;
  const SpriteAxis rows(p, true);
  const s32 minv = s32(ctx.minv), maxv = s32(ctx.maxv);
  // The row pairs of the vector rows: a sprite's first row odd or its last even brings in the
  // row before or after it (in the same band), whose texels are read too.
  const s32 first = su.y0 & 1 ? su.y0 - 1 : su.y0, last = su.y1 & 1 ? su.y1 : su.y1 + 1;
  for (s32 y = first; y <= last; ++y) {
    const f32 tv = sprite_tv(p, rows, y);
    // The rows tex_sample reads: the one under the coordinate, or the bilinear pair.
    const s32 r0 = ctx.bilinear ? gs_tex::floor_int(tv - 0.5f) : gs_tex::floor_int(tv);
    const s32 r1 = ctx.bilinear ? r0 + 1 : r0;
    const s32 w0 = gs_tex::wrap(r0, ctx.wmt, ctx.th, minv, maxv);
    const s32 w1 = gs_tex::wrap(r1, ctx.wmt, ctx.th, minv, maxv);
    if (w0 >> kMinBandShift != y >> kMinBandShift || w1 >> kMinBandShift != y >> kMinBandShift)
      return false;
    if (!apart && (w0 < y || w1 < y)) return false;
  }
  return true;
}

// The last column a primitive may draw: its box for triangles and sprites (cut to the scissor
// by the set-up), its vertices for lines and points.
s32 prim_last_column(const GsPrim& p, const PrimSetup& s) {
  const s32 scax1 = p.ctx().scax1;
  switch (p.kind) {
    case GS_KIND_TRIANGLE:
    case GS_KIND_SPRITE:
      return s.bx1;
    case GS_KIND_LINE: {
      const f32 x = p.v[0].x > p.v[1].x ? p.v[0].x : p.v[1].x;
      return x < f32(scax1) ? trunc_f(x) : scax1;
    }
    default:
      return p.v[0].x < f32(scax1) ? trunc_f(p.v[0].x) : scax1;
  }
}

// True when columns up to x1 reach past the width of a buffer the primitive writes: those
// pixels lie in the pages of rows further down (with a width of 0, every page row lies in the
// same pages), so the one mapping reaches some words from two rows.
bool folds_rows(const GsDrawCtx& c, s32 x1) {
  const bool depth_written = c.zmode >= 1 && !c.zmsk;  // the depth formats' pages are 64 wide
  return x1 >= s32(buffer_row_pixels(c.fpsm, c.fbw)) || (depth_written && x1 >= s32(c.fbw * 64));
}

// The frame and depth buffer a primitive draws over its box `su`: true when no pixel's frame
// or depth words are another pixel's (its columns within the buffers' width, its frame's rows of
// pages short of VRAM's end, past which they wrap onto the frame's own, and the depth buffer it
// reads or writes apart from the frame).
bool buffers_apart(const GsDrawCtx& c, const PrimSetup& su, TargetRange& frame,
                   TargetRange& depth) {
  if (folds_rows(c, su.bx1)) return false;
  frame = {c.fpsm, c.fbp, c.fbw, c.fbp, c.fbp + psm_rect_end(c.fpsm, c.fbw, su.bx1, su.y1)};
  if (blocks_hold_all(frame.lo, frame.hi)) return false;
  const bool z_reads = c.zmode >= 2 || (c.zmode == 1 && !c.zmsk);
  depth = {c.zpsm, c.zbp, c.fbw, c.zbp, c.zbp + psm_rect_end(c.zpsm, c.fbw, su.bx1, su.y1)};
  return !(z_reads && ranges_meet(frame, depth));
}

// True when texels come from the decoded image wherever the wrap modes put them (no read of
// VRAM, which the batch may be drawing).
bool texels_decoded(const GsDrawCtx& c) {
  return c.tex && wrap_max(c.wms, c.tw, c.minu, c.maxu) < u32(c.tw) &&
         wrap_max(c.wmt, c.th, c.minv, c.maxv) < u32(c.th);
}

// True when no pixel of a triangle reads or writes a word that another of its pixels writes
// (buffers_apart, and texels, if any, from the decoded image): its pixels then give the same
// VRAM in any order, so a batch drawn in order still draws it with the vector rows.
bool triangle_apart(const GsPrim& p, const PrimSetup& su) {
  const GsDrawCtx& c = p.ctx();
  TargetRange frame, depth;
  return buffers_apart(c, su, frame, depth) && (!c.tme || texels_decoded(c));
}

// True when no pixel of a sprite reads or writes a word that another of its pixels writes: its
// buffers lie apart (buffers_apart) and so do the texels it reads from VRAM. Its pixels then
// give the same VRAM in any order, so a batch drawn in order (whose mappings meet) still draws
// it with the vector rows.
bool sprite_apart(const GsPrim& p) {
  const GsDrawCtx& c = p.ctx();
  PrimSetup su{};
  s32 xa, xb, ya, yb;
  if (!sprite_box(p, xa, xb, ya, yb)) return true;  // draws nothing
  su.y0 = ya;
  su.y1 = yb - 1;
  su.bx0 = xa;
  su.bx1 = xb - 1;
  TargetRange frame, depth;
  if (!buffers_apart(c, su, frame, depth)) return false;
  const bool z_writes = c.zmode >= 1 && !c.zmsk;
  if (!c.tme || texels_decoded(c)) return true;
  u32 tx = wrap_max(c.wms, c.tw, c.minu, c.maxu), ty = wrap_max(c.wmt, c.th, c.minv, c.maxv);
  if (c.wms < 2 && c.wmt < 2) sprite_texel_box(p, su, tx, ty);
  const TargetRange tex{c.tpsm, c.tbp0, c.tbw, c.tbp0,
                        c.tbp0 + psm_area_end(c.tpsm, c.tbw, tx, ty)};
  return !ranges_meet(frame, tex) && !(z_writes && ranges_meet(depth, tex));
}

// What of a primitive's state the memory check looks at.
struct TargetKey {
  u32 fpsm, fbp, fbw, zreads, zpsm, zbp, tread, tpsm, tbp0, tbw, tx, ty, own_band;
};

}  // namespace gs_raster

using namespace gs_raster;

u32 tex_reach_end(const GsDrawCtx& c, bool wraps) {
  u32 x1 = u32(c.tw - 1), y1 = u32(c.th - 1);
  if (wraps) {
    const u32 wx = wrap_max(c.wms, c.tw, c.minu, c.maxu), wy = wrap_max(c.wmt, c.th, c.minv, c.maxv);
    x1 = wx > x1 ? wx : x1;
    y1 = wy > y1 ? wy : y1;
  }
  return c.tbp0 + psm_area_end(c.tpsm, c.tbw, x1, y1);
}

bool tex_reads_vram(const GsDrawCtx& c) {
  if (!c.tex) return true;
  return wrap_max(c.wms, c.tw, c.minu, c.maxu) >= u32(c.tw) ||
         wrap_max(c.wmt, c.th, c.minv, c.maxv) >= u32(c.th);
}

namespace gs_raster {

bool batch_shares_memory(const GsPrim* prims, const PrimSetup* setups, int count) {
  TargetRange t[kTargetMax];
  int n = 0;
  TargetRange tex[kTargetMax];
  int ntex = 0;
  TargetKey last{};
  bool have_last = false;
  s32 last_x1 = 0, last_y1 = 0;  // the box last added for the key
  // The state the last key came from, when it came from the state alone (not a sprite's
  // texels): a primitive of the same state has the same key.
  const GsDrawCtx* last_ctx = nullptr;
  for (int i = 0; i < count; ++i) {
    if (setups[i].y0 > setups[i].y1) continue;
    const GsDrawCtx& c = prims[i].ctx();
    const s32 x1 = prim_last_column(prims[i], setups[i]);
    if (x1 >= s32(c.fbw * 64) && folds_rows(c, x1)) return true;
    // The buffers are reached up to the primitive's last column and row, not the scissor's:
    // two buffers one above the other in VRAM under a scissor taller than the picture are
    // apart as long as nothing is drawn past the picture.
    const s32 y1 = setups[i].y1;
    const bool per_prim = prims[i].kind == GS_KIND_SPRITE;
    // A primitive of the state the last key came from has that key; others build theirs.
    bool same = &c == last_ctx && !per_prim;
    if (!same) {
      TargetKey k{};
      k.fpsm = c.fpsm;
      k.fbp = c.fbp;
      k.fbw = c.fbw;
      k.zreads = c.zmode >= 2 || (c.zmode == 1 && !c.zmsk);
      if (k.zreads) {
        k.zpsm = c.zpsm;
        k.zbp = c.zbp;
      }
      if (c.tme && tex_reads_vram(c)) {
        k.tread = 1;
        k.tpsm = c.tpsm;
        k.tbp0 = c.tbp0;
        k.tbw = c.tbw;
        k.tx = wrap_max(c.wms, c.tw, c.minu, c.maxu);
        k.ty = wrap_max(c.wmt, c.th, c.minv, c.maxv);
        // A sprite read from VRAM reaches only the texels its coordinates fall on.
        if (prims[i].kind == GS_KIND_SPRITE && c.wms < 2 && c.wmt < 2) {
          sprite_texel_box(prims[i], setups[i], k.tx, k.ty);
          k.own_band = sprite_reads_own_band(prims[i], setups[i], k.tx);
        }
      }
      same = have_last && std::memcmp(&k, &last, sizeof k) == 0;
      last = k;
      have_last = true;
    }
    last_ctx = per_prim ? nullptr : &c;
    // A range's end grows with its last column and row: one inside the box last added for
    // the key adds nothing.
    if (same && x1 <= last_x1 && y1 <= last_y1) continue;
    if (same) {
      if (x1 > last_x1) last_x1 = x1;
      if (y1 > last_y1) last_y1 = y1;
    } else {
      last_x1 = x1;
      last_y1 = y1;
    }
    if (!target_add(t, n, c.fpsm, c.fbp, c.fbw, c.fbp,
                    c.fbp + psm_rect_end(c.fpsm, c.fbw, last_x1, last_y1)))
      return true;
    if (last.zreads && !target_add(t, n, c.zpsm, c.zbp, c.fbw, c.zbp,
                                   c.zbp + psm_rect_end(c.zpsm, c.fbw, last_x1, last_y1)))
      return true;
    if (last.tread && !target_add(tex, ntex, c.tpsm, c.tbp0, c.tbw, c.tbp0,
                                  c.tbp0 + psm_area_end(c.tpsm, c.tbw, last.tx, last.ty),
                                  last.own_band != 0))
      return true;
  }
  for (int i = 0; i < n; ++i) {
    // Rows of pages that pass VRAM's end onto the buffer's own first pages.
    if (blocks_hold_all(t[i].lo, t[i].hi)) return true;
    for (int j = i + 1; j < n; ++j)
      if (ranges_meet(t[i], t[j])) return true;
    // A texture read by band through the mapping a buffer is drawn through meets the buffer
    // only in the band that draws it.
    for (int j = 0; j < ntex; ++j)
      if (ranges_meet(t[i], tex[j]) && !(tex[j].own_band && same_mapping(t[i], tex[j])))
        return true;
  }
  return false;
}

// Draws every primitive whole, one after the other (a batch that shares memory).
void draw_in_order(const GsPrim* prims, const PrimSetup* setups, int count) {
  for (int i = 0; i < count; ++i) {
    const GsPrim& p = prims[i];
    const PrimSetup& s = setups[i];
    if (s.y0 > s.y1) continue;
    switch (p.kind) {
      case GS_KIND_POINT: draw_point(p); break;
      case GS_KIND_LINE: draw_line(p, s.y0, s.y1); break;
      // Pixel by pixel unless no pixel reaches another's words: the vector rows take a block
      // row's words in one go.
      case GS_KIND_TRIANGLE: draw_triangle(p, s, s.y0, s.y1, triangle_apart(p, s)); break;
      case GS_KIND_SPRITE: draw_sprite(p, s.y0, s.y1, false); break;
      default: break;
    }
  }
}

// A primitive's drawing cost per row, roughly: the columns of its box (half of them for a
// triangle).
u32 prim_width(u32 kind, const PrimSetup& s) {
  switch (kind) {
    case GS_KIND_TRIANGLE: return u32(s.bx1 - s.bx0) / 2 + 4;
    case GS_KIND_SPRITE: return u32(s.bx1 - s.bx0) + 4;
    default: return 4;
  }
}


}  // namespace gs_raster
