// Raster workers on 8-row bands and the stepping of points, lines, sprites and triangles.
// Every worker walks the whole batch in order and draws only its own rows, so primitives land
// in submission order within every pixel without locks, whatever the worker count.
#include "runtime/gs/raster.h"

#include <sched.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "runtime/gs/display.h"
#include "runtime/gs/pixel.h"
#include "runtime/gs/prim.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "runtime/host/sync.h"

RasterCounter raster_fragments[RASTER_MAX_THREADS];
thread_local int raster_worker_index = 0;
GsFlushStats gs_flush_stats;

namespace gs_raster {

int thread_count = 0;  // workers in use, the calling thread included
int started = 1;       // threads running raster_worker, plus the caller
int dispatch_n = 1;    // band count of the batch being drawn
// Never destroyed: workers wait on them until the process ends.
host::AutoResetEvent* const wake = new host::AutoResetEvent[RASTER_MAX_THREADS];
host::AutoResetEvent* const done = new host::AutoResetEvent;
alignas(64) std::atomic<int> running{0};
u64 flush_number = 0;

// A worker polls its own line for a while after a batch before it blocks on its event: a
// flush usually follows shortly, and waking a blocked thread costs tens of microseconds (far
// more on a busy or virtual machine), a large part of a small batch.
struct alignas(64) WorkerSlot {
  std::atomic<u32> go{0};          // batch number the worker is to draw
  std::atomic<bool> asleep{false}; // blocked (or about to block) on its event
};
WorkerSlot slots[RASTER_MAX_THREADS];
alignas(64) std::atomic<bool> caller_asleep{false};
u32 batch_number = 0;
constexpr s64 kSpinNs = 50000;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls `ready` for up to kSpinNs; true when it became true.
template <class F>
bool spin_until(F ready) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::nanoseconds(kSpinNs)) return false;
  }
}

constexpr f32 kTol = -1e-6f;

inline bool my_row(s32 y, int band, int n) { return (u32(y) >> 3) % u32(n) == u32(band); }

// The first row at or after y (y >= 0) in band `band` of n.
inline s32 band_first_row(s32 y, int band, int n) {
  const u32 b = u32(y) >> 3, skip = (u32(band) + u32(n) - b % u32(n)) % u32(n);
  return skip == 0 ? y : s32((b + skip) << 3);
}
// The row after y (in the band) in the same band: past the band's last row, jump over the
// other workers' bands.
inline s32 band_next_row(s32 y, int n) { return (y & 7) == 7 ? y + 1 + 8 * (n - 1) : y + 1; }

// float to int truncation, saturated.
inline s32 trunc_f(f32 v) { return gs_pixel::trunc_s32(v); }
inline s32 ceil_f(f32 v) { return gs_pixel::trunc_s32(std::ceil(v)); }

inline f32 min3(f32 a, f32 b, f32 c) {
  const f32 m = b < a ? b : a;
  return c < m ? c : m;
}
inline f32 max3(f32 a, f32 b, f32 c) {
  const f32 m = b > a ? b : a;
  return c > m ? c : m;
}

// Depth beyond the 32-bit range saturates (the pixel stage then clamps to the format's
// maximum) rather than wrapping: an edge pixel of a z = 0xFFFFFFFF primitive would write 0.
inline u32 depth_from(double v) {
  if (!(v > 0.0)) return 0;  // below 0, or NaN
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return u32(v);
}

void draw_point(const GsPrim& p, int band, int n) {
  const GsVertex& v = p.v[0];
  const s32 x = trunc_f(v.x), y = trunc_f(v.y);
  if (!my_row(y, band, n)) return;
  shade(p.ctx, x, y, v.z, f32(v.r), f32(v.g), f32(v.b), f32(v.a), v.s, v.t, v.q, v.u, v.v);
}

void draw_line(const GsPrim& p, int band, int n) {
  const GsVertex &a = p.v[0], &b = p.v[1];
  const f32 dx = b.x - a.x, dy = b.y - a.y;
  const f32 adx = std::fabs(dx), ady = std::fabs(dy);
  s32 steps = trunc_f(adx > ady ? adx : ady);
  if (steps < 1) steps = 1;
  const GsDrawCtx& ctx = p.ctx;
  const f32 dr = f32(s32(b.r) - s32(a.r)), dg = f32(s32(b.g) - s32(a.g)),
            db = f32(s32(b.b) - s32(a.b)), da = f32(s32(b.a) - s32(a.a));
  const double z0 = double(a.z), dz = double(b.z) - double(a.z);
  for (s32 i = 0; i < steps; ++i) {
    const f32 h = f32(i) / f32(steps);
    const s32 y = trunc_f(a.y + h * dy);
    if (!my_row(y, band, n)) continue;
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

// The frame word of the plain path.
inline u32 pack_plain(const GsDrawCtx& ctx, s32 r, s32 g, s32 b, s32 a) {
  if (ctx.colclamp & 1) {
    r = gs_pixel::clamp255(r);
    g = gs_pixel::clamp255(g);
    b = gs_pixel::clamp255(b);
  }
  return u32(r & 0xFF) | u32(g & 0xFF) << 8 | u32(b & 0xFF) << 16 |
         u32((a & 0xFF) | (ctx.regs.fba & 1) * 0x80) << 24;
}

void draw_sprite(const GsPrim& p, int band, int n) {
  const GsDrawCtx& ctx = p.ctx;
  const GsVertex &a = p.v[0], &b = p.v[1];
  const f32 xmin = a.x < b.x ? a.x : b.x, xmax = a.x < b.x ? b.x : a.x;
  const f32 ymin = a.y < b.y ? a.y : b.y, ymax = a.y < b.y ? b.y : a.y;
  if (!(xmax - xmin > 0.0f) || !(ymax - ymin > 0.0f)) return;
  s32 xa = ceil_f(xmin), xb = ceil_f(xmax);
  if (xa < ctx.scax0) xa = ctx.scax0;
  if (xb > ctx.scax1 + 1) xb = ctx.scax1 + 1;
  s32 ya = ceil_f(ymin), yb = ceil_f(ymax);
  if (ya < ctx.scay0) ya = ctx.scay0;
  if (yb > ctx.scay1 + 1) yb = ctx.scay1 + 1;
  if (xa >= xb || ya >= yb) return;

  const GsVertex& lx = a.x <= b.x ? a : b;
  const GsVertex& hx = a.x <= b.x ? b : a;
  const GsVertex& ly = a.y <= b.y ? a : b;
  const GsVertex& hy = a.y <= b.y ? b : a;
  const f32 wx = xmax - xmin, wy = ymax - ymin;
  const f32 du = (hx.u - lx.u) / wx, ds = (hx.s - lx.s) / wx;
  const f32 dv = (hy.v - ly.v) / wy, dt = (hy.t - ly.t) / wy;
  const f32 u0 = lx.u + (f32(xa) - xmin) * du, s0 = lx.s + (f32(xa) - xmin) * ds;
  const s32 r = s32(b.r), g = s32(b.g), bl = s32(b.b), al = s32(b.a);
  const u32 z = b.z;
  const bool early = ctx.zmode >= 2 && ctx.z32;
  u64& frags = raster_fragments[raster_worker_index].n;
  const f32 q = b.q;

  // Nearest texels from a repeating decoded image, by row (what tex_sample would return).
  const TexCacheEntry* img = ctx.tex;
  const bool row_tex = ctx.tme && ctx.fst && !ctx.bilinear && img && ctx.wms == 0 && ctx.wmt == 0;
  // The plain path, as for triangles; the scissor is already applied.
  const s32 zmode = ctx.zmode;
  const bool plain = !ctx.general && ctx.fpsm == PSMCT32 && (zmode < 0 || (ctx.z32 && zmode >= 1));
  const u32 zmax = ctx.zpsm == PSMZ32 ? 0xFFFFFFFFu : 0xFFFFFFu;
  const u32 zc = z > zmax ? zmax : z;
  const bool zwrite = zmode >= 1 && !ctx.zmsk;
  // Kept in locals: the VRAM stores could otherwise alias them for the compiler.
  const u32 tfx = ctx.tfx, tcc = ctx.tcc;
  const bool clamp = (ctx.colclamp & 1) != 0;
  const u32 fba = (ctx.regs.fba & 1) * 0x80;

  for (s32 y = band_first_row(ya, band, n); y < yb; y = band_next_row(y, n)) {
    frags += u64(xb - xa);
    const f32 vv = ly.v + (f32(y) - ymin) * dv, tt = ly.t + (f32(y) - ymin) * dt;
    f32 uu = u0, ss = s0;
    if (plain && (!ctx.tme || row_tex)) {
      const u32* trow =
          row_tex ? img->texels + (gs_tex::floor_int(vv) & (img->th - 1)) * img->tw : nullptr;
      const s32 umask = row_tex ? img->tw - 1 : 0;
      const u32 page_row = ctx.fbp * 64 + (u32(y) >> 5) * ctx.fbw * 2048;
      const u32 zpage_row = ctx.zbp * 64 + (u32(y) >> 5) * ctx.fbw * 2048;
      const u16* fofs = vram_page_offset[VL_CT32] + ((y & 31) << 6);
      const u16* zofs = vram_page_offset[VL_Z32] + ((y & 31) << 6);
      u32* const vr = g_vram;
      const u32 flat_word = pack_plain(ctx, r, g, bl, al);
      for (s32 x = xa; x < xb; ++x, uu += du) {
        u32* zw = nullptr;
        if (zmode >= 1) {
          zw = &vr[(zpage_row + (u32(x) >> 6) * 2048 + zofs[x & 63]) & (VRAM_WORDS - 1)];
          if (zmode >= 2 && (zmode == 2 ? zc < (*zw & zmax) : zc <= (*zw & zmax))) continue;
        }
        u32 word = flat_word;
        if (trow) {
          s32 cr = r, cg = g, cb = bl, ca = al;
          gs_pixel::tex_function(tfx, tcc, trow[gs_tex::floor_int(uu) & umask], cr, cg, cb, ca);
          if (clamp) {
            cr = gs_pixel::clamp255(cr);
            cg = gs_pixel::clamp255(cg);
            cb = gs_pixel::clamp255(cb);
          }
          word = u32(cr & 0xFF) | u32(cg & 0xFF) << 8 | u32(cb & 0xFF) << 16 |
                 u32((ca & 0xFF) | fba) << 24;
        }
        vr[(page_row + (u32(x) >> 6) * 2048 + fofs[x & 63]) & (VRAM_WORDS - 1)] = word;
        if (zwrite) *zw = zmax == 0xFFFFFFFFu ? zc : (*zw & 0xFF000000u) | zc;
      }
      continue;
    }
    for (s32 x = xa; x < xb; ++x, uu += du, ss += ds) {
      if (early && !gs_pixel::early_depth_pass(ctx, x, y, z)) continue;
      s32 cr = r, cg = g, cb = bl, ca = al;
      if (ctx.tme) {
        f32 tu, tv;
        if (ctx.fst) {
          tu = uu;
          tv = vv;
        } else if (q == 0.0f) {
          tu = tv = 0.0f;
        } else {
          tu = ss / q * ctx.twf;
          tv = tt / q * ctx.thf;
        }
        gs_pixel::tex_function(ctx, tex_sample(ctx, tu, tv), cr, cg, cb, ca);
      }
      put_pixel(ctx, x, y, z, cr, cg, cb, ca);
    }
  }
}

template <bool Iip, bool Tme>
void draw_triangle_t(const GsPrim& p, int band, int n) {
  const GsDrawCtx& ctx = p.ctx;
  const GsVertex &v0 = p.v[0], &v1 = p.v[1], &v2 = p.v[2];
  const f32 x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
  const f32 area = (y2 - y0) * (x1 - x0) - (y1 - y0) * (x2 - x0);
  if (area == 0.0f || area != area) return;
  // No coordinate is NaN here (the area would be), so plain comparisons match fmin/fmax.
  const f32 miny = min3(y0, y1, y2), maxy = max3(y0, y1, y2);
  s32 by0 = ceil_f(miny), by1 = ceil_f(maxy) - 1;
  if (by0 < ctx.scay0) by0 = ctx.scay0;
  if (by1 > ctx.scay1) by1 = ctx.scay1;
  if (by0 > by1) return;
  // Every worker visits every triangle: leave at once when none of its rows is covered.
  by0 = band_first_row(by0, band, n);
  if (by0 > by1) return;
  const f32 minx = min3(x0, x1, x2), maxx = max3(x0, x1, x2);
  s32 bx0 = ceil_f(minx), bx1 = ceil_f(maxx) - 1;
  if (bx0 < ctx.scax0) bx0 = ctx.scax0;
  if (bx1 > ctx.scax1) bx1 = ctx.scax1;
  if (bx0 > bx1) return;
  const s32 W = bx1 - bx0;
  const f32 d0 = (y1 - y2) / area, d1 = (y2 - y0) / area, d2 = (y0 - y1) / area;
  const f32 fx = f32(bx0);

  // Attribute sets: colour, then s, t, q, u, v.
  const f32 r0 = f32(v0.r), r1 = f32(v1.r), r2 = f32(v2.r);
  const f32 g0 = f32(v0.g), g1 = f32(v1.g), g2 = f32(v2.g);
  const f32 b0 = f32(v0.b), b1 = f32(v1.b), b2 = f32(v2.b);
  const f32 a0 = f32(v0.a), a1 = f32(v1.a), a2 = f32(v2.a);
  const f32 z0 = f32(v0.z), z1 = f32(v1.z);
  const double z2 = double(v2.z);

  // The plain path: PSMCT32 frame, no blending, tests or masks, depth off or 32/24-bit.
  const s32 zmode = ctx.zmode;
  const bool plain = !ctx.general && ctx.fpsm == PSMCT32 && (zmode < 0 || (ctx.z32 && zmode >= 1));
  const u32 zmax = ctx.zpsm == PSMZ32 ? 0xFFFFFFFFu : 0xFFFFFFu;
  const bool z24 = ctx.zpsm != PSMZ32;
  const bool zwrite = zmode >= 1 && !ctx.zmsk;
  const u32 flat_word = pack_plain(ctx, trunc_f(r2), trunc_f(g2), trunc_f(b2), trunc_f(a2));

  // The textured path below: what shade and put_pixel_32 do for a decoded repeating texture,
  // a 32-bit frame and a 32/24-bit or no depth buffer, without alpha tests or masks.
  const TexCacheEntry* img = ctx.tex;
  const bool tex_fast = Tme && img && ctx.wms == 0 && ctx.wmt == 0 && img->tw == ctx.tw &&
                        img->th == ctx.th && ctx.fpsm == PSMCT32 &&
                        (zmode < 0 || (ctx.z32 && zmode >= 1)) && !(ctx.test & 1) &&
                        !((ctx.test >> 14) & 1) && ctx.fbmsk == 0;
  const u32* const texels = img ? img->texels : nullptr;
  const s32 tw = ctx.tw, umask = ctx.tw - 1, vmask = ctx.th - 1;
  const s32 flat_r = trunc_f(r2), flat_g = trunc_f(g2), flat_b = trunc_f(b2), flat_a = trunc_f(a2);
  const bool abe = ctx.abe != 0, pabe = (ctx.pabe & 1) != 0, clamp = (ctx.colclamp & 1) != 0;
  const u32 fba = (ctx.regs.fba & 1) ? 0x80 : 0;
  const u64 alpha_reg = ctx.regs.alpha;
  const u32 blend_a = u32(alpha_reg & 3), blend_b = u32((alpha_reg >> 2) & 3),
            blend_c = u32((alpha_reg >> 4) & 3), blend_d = u32((alpha_reg >> 6) & 3);
  const s32 blend_fix = s32((alpha_reg >> 32) & 0xFF);
  // Kept in locals: the VRAM stores could otherwise alias them for the compiler.
  const bool fst = ctx.fst != 0, bilinear = ctx.bilinear != 0;
  const u32 tfx = ctx.tfx, tcc = ctx.tcc;
  const f32 tu0 = v0.u, tu1 = v1.u, tu2 = v2.u, tv0 = v0.v, tv1 = v1.v, tv2 = v2.v;

  for (s32 y = by0; y <= by1; y = band_next_row(y, n)) {
    const f32 fy = f32(y);
    f32 w0 = ((x1 - fx) * (y2 - fy) - (y1 - fy) * (x2 - fx)) / area;
    f32 w1 = ((y0 - fy) * (x2 - fx) - (x0 - fx) * (y2 - fy)) / area;
    f32 w2 = 1.0f - w0 - w1;
    f32 lo = 0.0f, hi = f32(W);
    bool empty = false;
    const f32 ws[3] = {w0, w1, w2}, ds[3] = {d0, d1, d2};
    for (int k = 0; k < 3; ++k) {
      if (ds[k] > 0.0f) {
        const f32 l = (kTol - ws[k]) / ds[k];
        if (l > lo) lo = l;
      } else if (ds[k] < 0.0f) {
        const f32 h = (kTol - ws[k]) / ds[k];
        if (h < hi) hi = h;
      } else if (ws[k] < kTol) {
        empty = true;
      }
    }
    if (empty || !(lo <= hi + 1.0f)) continue;
    s32 first = s32(lo) - 1, last = s32(hi) + 1;
    if (first < 0) first = 0;
    if (last > W) last = W;
    if (first > last) continue;
    for (s32 c = 0; c < first; ++c) {
      w0 += d0;
      w1 += d1;
      w2 += d2;
    }
    const s32 py = y;
    if (!Tme && plain) {
      // Plain 32-bit path inlined: same tests and packing as put_pixel, row address hoisted.
      const u32 page_row = ctx.fbp * 64 + (u32(py) >> 5) * ctx.fbw * 2048;
      const u32 zpage_row = ctx.zbp * 64 + (u32(py) >> 5) * ctx.fbw * 2048;
      const u16* fofs = vram_page_offset[VL_CT32] + ((py & 31) << 6);
      const u16* zofs = vram_page_offset[VL_Z32] + ((py & 31) << 6);
      u32* const vr = g_vram;
      u64 frags = 0;
      for (s32 c = first; c <= last; ++c, w0 += d0, w1 += d1, w2 += d2) {
        if (!(w0 >= kTol && w1 >= kTol && 1.0f - w0 - w1 >= kTol)) continue;
        ++frags;
        const u32 px = u32(bx0 + c);
        u32 zc = 0;
        u32* zw = nullptr;
        if (zmode >= 1) {
          const u32 z = depth_from(std::trunc(double(z1 * w1 + z0 * w0) + z2 * double(w2)));
          zc = z > zmax ? zmax : z;
          zw = &vr[(zpage_row + (px >> 6) * 2048 + zofs[px & 63]) & (VRAM_WORDS - 1)];
          if (zmode >= 2 && (zmode == 2 ? zc < (*zw & zmax) : zc <= (*zw & zmax))) continue;
        }
        u32 word = flat_word;
        if (Iip) {
          s32 r = trunc_f((r1 * w1 + r0 * w0) + r2 * w2), g = trunc_f((g1 * w1 + g0 * w0) + g2 * w2),
              b = trunc_f((b1 * w1 + b0 * w0) + b2 * w2), a = trunc_f((a1 * w1 + a0 * w0) + a2 * w2);
          word = pack_plain(ctx, r, g, b, a);
        }
        vr[(page_row + (px >> 6) * 2048 + fofs[px & 63]) & (VRAM_WORDS - 1)] = word;
        if (zwrite) *zw = z24 ? (*zw & 0xFF000000u) | zc : zc;
      }
      raster_fragments[raster_worker_index].n += frags;
      continue;
    }
    if (Tme && tex_fast) {
      // Decoded repeating texture onto a 32-bit frame with no alpha or destination alpha
      // test and no write mask: shade and put_pixel_32 inlined, row addresses hoisted.
      const u32 page_row = ctx.fbp * 64 + (u32(py) >> 5) * ctx.fbw * 2048;
      const u32 zpage_row = ctx.zbp * 64 + (u32(py) >> 5) * ctx.fbw * 2048;
      const u16* fofs = vram_page_offset[VL_CT32] + ((py & 31) << 6);
      const u16* zofs = vram_page_offset[VL_Z32] + ((py & 31) << 6);
      u32* const vr = g_vram;
      u64 frags = 0;
      for (s32 c = first; c <= last; ++c, w0 += d0, w1 += d1, w2 += d2) {
        if (!(w0 >= kTol && w1 >= kTol && 1.0f - w0 - w1 >= kTol)) continue;
        ++frags;
        const u32 px = u32(bx0 + c);
        u32 zc = 0;
        u32* zw = nullptr;
        if (zmode >= 1) {
          const u32 z = depth_from(std::trunc(double(z1 * w1 + z0 * w0) + z2 * double(w2)));
          zc = z > zmax ? zmax : z;
          zw = &vr[(zpage_row + (px >> 6) * 2048 + zofs[px & 63]) & (VRAM_WORDS - 1)];
          if (zmode >= 2 && (zmode == 2 ? zc < (*zw & zmax) : zc <= (*zw & zmax))) continue;
        }
        s32 r = flat_r, g = flat_g, b = flat_b, a = flat_a;
        if (Iip) {
          r = trunc_f((r1 * w1 + r0 * w0) + r2 * w2);
          g = trunc_f((g1 * w1 + g0 * w0) + g2 * w2);
          b = trunc_f((b1 * w1 + b0 * w0) + b2 * w2);
          a = trunc_f((a1 * w1 + a0 * w0) + a2 * w2);
        }
        f32 tu, tv;
        if (fst) {
          tu = (tu1 * w1 + tu0 * w0) + tu2 * w2;
          tv = (tv1 * w1 + tv0 * w0) + tv2 * w2;
        } else {
          const f32 s = (v1.s * w1 + v0.s * w0) + v2.s * w2;
          const f32 t = (v1.t * w1 + v0.t * w0) + v2.t * w2;
          const f32 q = (v1.q * w1 + v0.q * w0) + v2.q * w2;
          gs_pixel::tex_coord(ctx, s, t, q, 0.0f, 0.0f, tu, tv);
        }
        u32 texel;
        if (bilinear) {
          const f32 fa = tu - 0.5f, fb = tv - 0.5f;
          const s32 tx0 = gs_tex::floor_int(fa), ty0 = gs_tex::floor_int(fb);
          const u32* ra = texels + ((ty0 & vmask) * tw);
          const u32* rb = texels + (((ty0 + 1) & vmask) * tw);
          const s32 xa = tx0 & umask, xb = (tx0 + 1) & umask;
          const u32 t00 = ra[xa], t10 = ra[xb], t01 = rb[xa], t11 = rb[xb];
          if (t00 == t10 && t00 == t01 && t00 == t11) {
            texel = t00;
          } else {
            texel = gs_tex::bilerp(t00, t10, t01, t11, gs_tex::weight256(fa, tx0),
                                   gs_tex::weight256(fb, ty0));
          }
        } else {
          texel = texels[(gs_tex::floor_int(tv) & vmask) * tw + (gs_tex::floor_int(tu) & umask)];
        }
        gs_pixel::tex_function(tfx, tcc, texel, r, g, b, a);
        u32* const fw = &vr[(page_row + (px >> 6) * 2048 + fofs[px & 63]) & (VRAM_WORDS - 1)];
        const u32 dst = *fw;
        if (abe && !(pabe && !(a & 0x80))) {
          const s32 rd = s32(dst & 0xFF), gd = s32((dst >> 8) & 0xFF), bd = s32((dst >> 16) & 0xFF);
          const s32 ca = blend_c == 0 ? a : blend_c == 1 ? s32(dst >> 24) : blend_fix;
          const s32 src[3] = {r, g, b}, dc[3] = {rd, gd, bd};
          s32 out[3];
          for (int i = 0; i < 3; ++i) {
            const s32 va = blend_a == 0 ? src[i] : blend_a == 1 ? dc[i] : 0;
            const s32 vb = blend_b == 0 ? src[i] : blend_b == 1 ? dc[i] : 0;
            const s32 vd = blend_d == 0 ? src[i] : blend_d == 1 ? dc[i] : 0;
            out[i] = vd + (((va - vb) * ca) >> 7);
          }
          r = out[0]; g = out[1]; b = out[2];
        }
        if (clamp) {
          r = gs_pixel::clamp255(r); g = gs_pixel::clamp255(g); b = gs_pixel::clamp255(b);
        } else {
          r &= 0xFF; g &= 0xFF; b &= 0xFF;
        }
        *fw = u32(r) | u32(g) << 8 | u32(b) << 16 | u32((a & 0xFF) | fba) << 24;
        if (zwrite) *zw = z24 ? (*zw & 0xFF000000u) | zc : zc;
      }
      raster_fragments[raster_worker_index].n += frags;
      continue;
    }
    for (s32 c = first; c <= last; ++c, w0 += d0, w1 += d1, w2 += d2) {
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
      shade(ctx, bx0 + c, py, z, r, g, b, a, s, t, q, u, v);
    }
  }
}

void draw_triangle(const GsPrim& p, int band, int n) {
  const int sel = (p.ctx.iip ? 1 : 0) | (p.ctx.tme ? 2 : 0);
  switch (sel) {
    case 0: draw_triangle_t<false, false>(p, band, n); break;
    case 1: draw_triangle_t<true, false>(p, band, n); break;
    case 2: draw_triangle_t<false, true>(p, band, n); break;
    default: draw_triangle_t<true, true>(p, band, n); break;
  }
}

void raster_worker(int k) {
  raster_worker_index = k;
  WorkerSlot& slot = slots[k];
  u32 seen = 0;
  for (;;) {
    // The store of asleep and the load of go pair with the dispatcher's store of go and load
    // of asleep (both sequentially consistent): one of the two sides sees the other, so a
    // wake-up is never lost; a surplus set of the event only costs one more turn of the loop.
    if (!spin_until([&] { return slot.go.load(std::memory_order_acquire) != seen; })) {
      while (slot.go.load(std::memory_order_acquire) == seen) {
        slot.asleep.store(true);
        if (slot.go.load() == seen) wake[k].wait();
        slot.asleep.store(false, std::memory_order_relaxed);
      }
    }
    seen = slot.go.load(std::memory_order_acquire);
    raster_batch(k, dispatch_n);
    if (running.fetch_sub(1) == 1 && caller_asleep.load()) done->set();
  }
}

int default_threads() {
  if (host::env_get("PS2_GS_THREADS")) {
    const s64 env = host::env_int("PS2_GS_THREADS", 1);
    return int(env < 1 ? 1 : env > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : env);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  if (cpus <= 0) cpus = int(std::thread::hardware_concurrency());
  const int n = cpus - 1;
  return n < 1 ? 1 : n > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : n;
}

}  // namespace gs_raster

using namespace gs_raster;

void raster_batch(int band, int n) {
  const GsPrim* prims = gs_batch.prims;
  const int count = gs_batch.count;
  for (int i = 0; i < count; ++i) {
    const GsPrim& p = prims[i];
    switch (p.kind) {
      case GS_KIND_POINT: draw_point(p, band, n); break;
      case GS_KIND_LINE: draw_line(p, band, n); break;
      case GS_KIND_TRIANGLE: draw_triangle(p, band, n); break;
      case GS_KIND_SPRITE: draw_sprite(p, band, n); break;
      default: break;
    }
  }
}

void raster_set_threads(int n) {
  n = n < 1 ? 1 : n > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : n;
  while (started < n) {
    const int k = started++;
    std::thread(raster_worker, k).detach();
  }
  thread_count = n;
}

void raster_setup() {
  if (thread_count == 0) raster_set_threads(default_threads());
}

int raster_threads() { return thread_count; }

void raster_dispatch() {
  if (thread_count == 0) raster_setup();
  const int n = thread_count;
  if (n < 2) {
    raster_batch(0, 1);
    return;
  }
  dispatch_n = n;
  running.store(n - 1, std::memory_order_relaxed);
  ++batch_number;
  for (int k = 1; k < n; ++k) {
    slots[k].go.store(batch_number);
    if (slots[k].asleep.load()) wake[k].set();
  }
  raster_batch(0, n);
  if (!spin_until([] { return running.load(std::memory_order_acquire) == 0; })) {
    while (running.load(std::memory_order_acquire) != 0) {
      caller_asleep.store(true);
      if (running.load() != 0) done->wait();
      caller_asleep.store(false, std::memory_order_relaxed);
    }
  }
}

u64 raster_fragment_total() {
  u64 sum = 0;
  for (const RasterCounter& c : raster_fragments) sum += c.n;
  return sum;
}

u64 raster_flush_number() { return flush_number; }

void gs_batch_flush() {
  if (gs_batch.count == 0) return;
  const s64 start = host::clock_now_ns();
  gpu_batch_draw();  // on the GPU, or raster_dispatch (runtime/gs_gpu)
  ++flush_number;
  gs_flush_stats.flushes.fetch_add(1, std::memory_order_relaxed);
  gs_flush_stats.prims.fetch_add(u64(gs_batch.count), std::memory_order_relaxed);
  const double secs = double(host::clock_now_ns() - start) * 1e-9;
  gs_flush_stats.seconds.store(gs_flush_stats.seconds.load(std::memory_order_relaxed) + secs,
                               std::memory_order_relaxed);
  gs_batch_reset();
}
