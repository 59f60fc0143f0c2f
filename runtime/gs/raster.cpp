// Raster workers on 8-row bands and the stepping of points, lines, sprites and triangles.
// A flush sets every primitive of the batch up once and sorts the primitives into bins by band,
// in submission order; workers claim bands as they free up and draw each band whole, so
// primitives land in submission order within every pixel without locks, whatever the worker
// count.
#include "runtime/gs/raster.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/gs/display.h"
#include "runtime/gs/pixel.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster_internal.h"
#include "runtime/gs/raster_rows.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/vram.h"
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
// Never destroyed: workers wait on them until the process ends.
host::AutoResetEvent* const wake = new host::AutoResetEvent[RASTER_MAX_THREADS];
host::AutoResetEvent* const done = new host::AutoResetEvent;
u64 flush_number = 0;

// Bands of 8 rows over the 2048 rows a scissor can reach.
constexpr int kBandShift = 3;
constexpr int kBands = 2048 >> kBandShift;
// Workers take bands from homes: runs of neighbouring bands of about equal cost, cut at page
// rows of a 32-bit frame or depth buffer (four bands), worker k's home first. Two workers then
// rarely draw into one page (when they do, their caches fight over its lines, the processor's
// prefetchers reaching across band edges, and each draws a fifth slower than alone), and while
// the batches look alike a worker draws the same rows from one flush to the next, so they stay
// in its cache. Within a home the costliest bands go first, so whoever takes the last ones
// (the owner, or a worker whose own home is drawn) has little left to do and the team finishes
// together.
constexpr int kCutShift = 2;

PrimSetup* const setups = new PrimSetup[GS_BATCH_MAX];
// The set-up goes by chunks of primitives, in parallel on a large batch: each chunk sorts its
// own primitives into per-band lists, and a band's primitives are its lists chunk after chunk,
// so still in submission order.
constexpr int kChunkShift = 7;
constexpr int kChunkPrims = 1 << kChunkShift;
constexpr int kChunks = (GS_BATCH_MAX + kChunkPrims - 1) >> kChunkShift;
struct Chunk {
  s32 band_lo = 0, band_hi = -1;  // bands with primitives of the chunk
  u16 start[kBands + 1];          // band b: entries[start[b] .. start[b + 1]), b in lo..hi
  u32 cost[kBands];               // band b's cost, b in lo..hi
  u16* entries = nullptr;
  u32 capacity = 0;
};
Chunk* const chunks = new Chunk[kChunks];
int chunk_count = 0;
u32 band_cost[kBands];
// The bands with primitives, in row order.
u16 active_bands[kBands];
int active_count = 0;

// Home k's bands are home_bands[homes[k].base ..], costliest first; its word hands them out:
// the band count in the high half, the next one in the low half. A flush stores fresh words
// (after resetting bands_done); a claim is one fetch_add, so a worker that comes late to a
// finished flush only sees the count reached, and one that reaches the next flush's word sees
// that flush's count and lists with it. Only a claimed band's list entry is read.
struct alignas(64) Home {
  std::atomic<u64> word{0};
  u32 base = 0;
};
Home homes[RASTER_MAX_THREADS];
u16 home_bands[kBands];
std::atomic<int> home_count{0};
alignas(64) std::atomic<int> bands_done{0};
std::atomic<int> batch_bands{0};
// The parallel set-up: chunk claims (count high, next low, as above), chunks done, and the
// batch number whose homes are out (workers that set chunks up wait for it).
alignas(64) std::atomic<u64> setup_claim{0};
alignas(64) std::atomic<int> chunks_done{0};
alignas(64) std::atomic<u32> homes_ready{0};

// A worker polls its own line for a while after a batch before it blocks on its event: a
// flush usually follows shortly, and waking a blocked thread costs tens of microseconds (far
// more on a busy or virtual machine), a large part of a small batch. The flushing thread polls
// longer for the bands still being drawn: it has nothing else to do until they are.
struct alignas(64) WorkerSlot {
  std::atomic<u32> go{0};          // batch number the worker is to draw
  std::atomic<bool> asleep{false}; // blocked (or about to block) on its event
};
WorkerSlot slots[RASTER_MAX_THREADS];
alignas(64) std::atomic<bool> caller_asleep{false};
u32 batch_number = 0;
constexpr s64 kSpinNs = 50000;
constexpr s64 kWaitSpinNs = 1000000;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls `ready` for up to limit_ns; true when it became true.
template <class F>
bool spin_until(F ready, s64 limit_ns) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::nanoseconds(limit_ns)) return false;
  }
}

// Polls `ready` until it holds, giving the processor up now and then: for the short waits
// inside a flush, which the waiting thread cannot sleep through (nothing signals their end).
template <class F>
void poll_until(F ready) {
  for (u32 polls = 0; !ready(); ++polls) {
    cpu_relax();
    if (polls > 4096) std::this_thread::yield();
  }
}

// Takes the next index from a claim word (count in the high half, next in the low half);
// false when none is left.
inline bool claim_next(std::atomic<u64>& word, u32& next) {
  const u64 v = word.fetch_add(1, std::memory_order_acq_rel);
  next = u32(v);
  return next < u32(v >> 32);
}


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
  shade(p.ctx, x, y, v.z, f32(v.r), f32(v.g), f32(v.b), f32(v.a), v.s, v.t, v.q, v.u, v.v);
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
  const GsDrawCtx& ctx = p.ctx;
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

// Draws rows ylo..yhi of a sprite (rows its box holds), pixel by pixel.
void draw_sprite(const GsPrim& p, s32 ylo, s32 yhi, bool vectors) {
  if (vectors && rows_sprite(p, ylo, yhi)) return;
  const GsDrawCtx& ctx = p.ctx;
  const GsVertex &a = p.v[0], &b = p.v[1];
  const f32 xmin = a.x < b.x ? a.x : b.x, xmax = a.x < b.x ? b.x : a.x;
  const f32 ymin = a.y < b.y ? a.y : b.y, ymax = a.y < b.y ? b.y : a.y;
  s32 xa = 0, xb = 0, ya = 0, yb = 0;  // the box is never empty here
  sprite_box(p, xa, xb, ya, yb);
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
  for (s32 y = ylo; y <= yhi; ++y) {
    frags += u64(xb - xa);
    const f32 vv = ly.v + (f32(y) - ymin) * dv, tt = ly.t + (f32(y) - ymin) * dt;
    f32 uu = u0, ss = s0;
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

// The box and edge steps of a triangle; false when it covers nothing.
bool triangle_setup(const GsPrim& p, PrimSetup& s) {
  const GsDrawCtx& ctx = p.ctx;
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
  return true;
}

// The weight steps along x, worked out where the triangle is drawn (in parallel, band by band)
// rather than in the flush's serial set-up.
inline PrimSetup with_steps(const GsPrim& p, const PrimSetup& s) {
  PrimSetup t = s;
  const f32 y0 = p.v[0].y, y1 = p.v[1].y, y2 = p.v[2].y;
  t.d0 = (y1 - y2) / s.area;
  t.d1 = (y2 - y0) / s.area;
  t.d2 = (y0 - y1) / s.area;
  return t;
}

// Draws rows ylo..yhi of a triangle (rows its box holds), pixel by pixel.
template <bool Iip, bool Tme>
void draw_triangle_t(const GsPrim& p, const PrimSetup& su, s32 ylo, s32 yhi) {
  const GsDrawCtx& ctx = p.ctx;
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

void draw_triangle(const GsPrim& p, const PrimSetup& box, s32 ylo, s32 yhi, bool vectors) {
  const PrimSetup s = with_steps(p, box);
  if (vectors && rows_triangle(p, s, ylo, yhi)) return;
  const int sel = (p.ctx.iip ? 1 : 0) | (p.ctx.tme ? 2 : 0);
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
  const GsDrawCtx& ctx = p.ctx;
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
};
constexpr int kTargetMax = 32;
constexpr u32 kVramBlocks = VRAM_WORDS / 64;

// Adds a range to the table (merged with its mapping's entry); false when the table is full.
bool target_add(TargetRange* t, int& n, u32 psm, u32 bp, u32 bw, u32 lo, u32 hi) {
  for (int i = 0; i < n; ++i)
    if (t[i].psm == psm && t[i].bp == bp && t[i].bw == bw) {
      if (lo < t[i].lo) t[i].lo = lo;
      if (hi > t[i].hi) t[i].hi = hi;
      return true;
    }
  if (n == kTargetMax) return false;
  t[n++] = {psm, bp, bw, lo, hi};
  return true;
}

// Whether two block ranges meet, VRAM addresses wrapping at its end.
bool ranges_meet(const TargetRange& a, const TargetRange& b) {
  if (a.hi - a.lo >= kVramBlocks || b.hi - b.lo >= kVramBlocks) return true;
  for (u32 sa = 0; sa < 2; ++sa)
    for (u32 sb = 0; sb < 2; ++sb) {
      const u32 alo = a.lo + sa * kVramBlocks, blo = b.lo + sb * kVramBlocks;
      const u32 ahi = a.hi + sa * kVramBlocks, bhi = b.hi + sb * kVramBlocks;
      if (alo < bhi && blo < ahi) return true;
    }
  return false;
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

// The last texel column and row a sprite reads under REPEAT or CLAMP: its coordinates worked
// out as draw_sprite works them, at its first and last column and row.
void sprite_texel_box(const GsPrim& p, const PrimSetup& su, u32& tx, u32& ty) {
  const GsDrawCtx& ctx = p.ctx;
  const GsVertex &a = p.v[0], &b = p.v[1];
  const f32 xmin = a.x < b.x ? a.x : b.x, xmax = a.x < b.x ? b.x : a.x;
  const f32 ymin = a.y < b.y ? a.y : b.y, ymax = a.y < b.y ? b.y : a.y;
  const GsVertex& lx = a.x <= b.x ? a : b;
  const GsVertex& hx = a.x <= b.x ? b : a;
  const GsVertex& ly = a.y <= b.y ? a : b;
  const GsVertex& hy = a.y <= b.y ? b : a;
  const f32 wx = xmax - xmin, wy = ymax - ymin;
  const f32 du = (hx.u - lx.u) / wx, ds = (hx.s - lx.s) / wx;
  const f32 dv = (hy.v - ly.v) / wy, dt = (hy.t - ly.t) / wy;
  const f32 u0 = lx.u + (f32(su.bx0) - xmin) * du, s0 = lx.s + (f32(su.bx0) - xmin) * ds;
  f32 u1 = u0, s1 = s0;
  for (s32 x = su.bx0; x < su.bx1; ++x) {
    u1 += du;
    s1 += ds;
  }
  const f32 v0 = ly.v + (f32(su.y0) - ymin) * dv, t0 = ly.t + (f32(su.y0) - ymin) * dt;
  const f32 v1 = ly.v + (f32(su.y1) - ymin) * dv, t1 = ly.t + (f32(su.y1) - ymin) * dt;
  const f32 q = b.q;
  f32 cu0, cu1, cv0, cv1;
  if (ctx.fst) {
    cu0 = u0; cu1 = u1; cv0 = v0; cv1 = v1;
  } else if (q == 0.0f) {
    cu0 = cu1 = cv0 = cv1 = 0.0f;
  } else {
    cu0 = s0 / q * ctx.twf; cu1 = s1 / q * ctx.twf;
    cv0 = t0 / q * ctx.thf; cv1 = t1 / q * ctx.thf;
  }
  const bool bil = ctx.bilinear != 0;
  tx = sprite_texel_reach(cu0, cu1, bil, ctx.wms, ctx.tw);
  ty = sprite_texel_reach(cv0, cv1, bil, ctx.wmt, ctx.th);
}

// The last column a primitive may draw: its box for triangles and sprites (cut to the scissor
// by the set-up), its vertices for lines and points.
s32 prim_last_column(const GsPrim& p, const PrimSetup& s) {
  const s32 scax1 = p.ctx.scax1;
  switch (p.kind) {
    case GS_KIND_TRIANGLE:
    case GS_KIND_SPRITE:
      return s.bx1;
    case GS_KIND_LINE: {
      const f32 x = p.v[0].x > p.v[1].x ? p.v[0].x : p.v[1].x;
      return x < f32(scax1) ? s32(x) : scax1;
    }
    default:
      return p.v[0].x < f32(scax1) ? s32(p.v[0].x) : scax1;
  }
}

// True when columns up to x1 reach past the width of a buffer the primitive writes: those
// pixels lie in the pages of rows further down (with a width of 0, every page row lies in the
// same pages), so the one mapping reaches some words from two rows.
bool folds_rows(const GsDrawCtx& c, s32 x1) {
  const bool wide_pages = c.fpsm == PSMT8 || c.fpsm == PSMT4;  // 128 pixels, (bw + 1) / 2 a row
  const u32 frame_row = wide_pages ? ((c.fbw + 1) >> 1) * 128 : c.fbw * 64;
  const bool depth_written = c.zmode >= 1 && !c.zmsk;  // the depth formats' pages are 64 wide
  return x1 >= s32(frame_row) || (depth_written && x1 >= s32(c.fbw * 64));
}

// What of a primitive's state the memory check looks at.
struct TargetKey {
  u32 fpsm, fbp, fbw, zreads, zpsm, zbp, tread, tpsm, tbp0, tbw, tx, ty;
};

// True when some word of VRAM may be reached through two mappings in the batch (a depth buffer
// over a frame, two frame formats, bases or widths over one page, a texture read from VRAM
// where the batch draws), or from two rows of one mapping (pixels past the buffer's width):
// pixels of different bands may then share words, and only drawing the primitives one after
// the other gives the same VRAM every time. Textures are read from VRAM when they have no
// decoded image, or where a region wrap mode reaches past the image.
bool batch_shares_memory() {
  const GsPrim* prims = gs_batch.prims;
  const int count = gs_batch.count;
  TargetRange t[kTargetMax];
  int n = 0;
  TargetRange tex[kTargetMax];
  int ntex = 0;
  TargetKey last{};
  bool have_last = false;
  s32 last_x1 = 0, last_y1 = 0;  // the box last added for the key
  for (int i = 0; i < count; ++i) {
    if (setups[i].y0 > setups[i].y1) continue;
    const GsDrawCtx& c = prims[i].ctx;
    const s32 x1 = prim_last_column(prims[i], setups[i]);
    if (x1 >= s32(c.fbw * 64) && folds_rows(c, x1)) return true;
    // The buffers are reached up to the primitive's last column and row, not the scissor's:
    // two buffers one above the other in VRAM under a scissor taller than the picture are
    // apart as long as nothing is drawn past the picture.
    const s32 y1 = setups[i].y1;
    TargetKey k{};
    k.fpsm = c.fpsm;
    k.fbp = c.fbp;
    k.fbw = c.fbw;
    k.zreads = c.zmode >= 2 || (c.zmode == 1 && !c.zmsk);
    if (k.zreads) {
      k.zpsm = c.zpsm;
      k.zbp = c.zbp;
    }
    if (c.tme) {
      k.tx = wrap_max(c.wms, c.tw, c.minu, c.maxu);
      k.ty = wrap_max(c.wmt, c.th, c.minv, c.maxv);
      k.tread = !c.tex || k.tx >= u32(c.tw) || k.ty >= u32(c.th);
      // A sprite read from VRAM reaches only the texels its coordinates fall on.
      if (k.tread && prims[i].kind == GS_KIND_SPRITE && c.wms < 2 && c.wmt < 2)
        sprite_texel_box(prims[i], setups[i], k.tx, k.ty);
      if (k.tread) {
        k.tpsm = c.tpsm;
        k.tbp0 = c.tbp0;
        k.tbw = c.tbw;
      } else {
        k.tx = k.ty = 0;
      }
    }
    // A range's end grows with its last column and row: one inside the box last added for
    // the key adds nothing.
    if (have_last && std::memcmp(&k, &last, sizeof k) == 0 && x1 <= last_x1 && y1 <= last_y1)
      continue;
    if (have_last && std::memcmp(&k, &last, sizeof k) == 0) {
      if (x1 > last_x1) last_x1 = x1;
      if (y1 > last_y1) last_y1 = y1;
    } else {
      last_x1 = x1;
      last_y1 = y1;
    }
    last = k;
    have_last = true;
    if (!target_add(t, n, c.fpsm, c.fbp, c.fbw, c.fbp,
                    c.fbp + psm_rect_end(c.fpsm, c.fbw, last_x1, last_y1)))
      return true;
    if (k.zreads && !target_add(t, n, c.zpsm, c.zbp, c.fbw, c.zbp,
                                c.zbp + psm_rect_end(c.zpsm, c.fbw, last_x1, last_y1)))
      return true;
    if (k.tread && !target_add(tex, ntex, c.tpsm, c.tbp0, c.tbw, c.tbp0,
                               c.tbp0 + psm_rect_end(c.tpsm, c.tbw, s32(k.tx), s32(k.ty))))
      return true;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j)
      if (ranges_meet(t[i], t[j])) return true;
    for (int j = 0; j < ntex; ++j)
      if (ranges_meet(t[i], tex[j])) return true;
  }
  return false;
}

// Draws every primitive whole, one after the other (a batch that shares memory).
void draw_in_order() {
  const GsPrim* prims = gs_batch.prims;
  const int count = gs_batch.count;
  for (int i = 0; i < count; ++i) {
    const GsPrim& p = prims[i];
    const PrimSetup& s = setups[i];
    if (s.y0 > s.y1) continue;
    switch (p.kind) {
      case GS_KIND_POINT: draw_point(p); break;
      case GS_KIND_LINE: draw_line(p, s.y0, s.y1); break;
      // Pixel by pixel: the vector rows take a block row's words in one go.
      case GS_KIND_TRIANGLE: draw_triangle(p, s, s.y0, s.y1, false); break;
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

// Sets chunk c of the pending batch up and sorts its primitives into its band lists.
void setup_chunk(int c) {
  const GsPrim* prims = gs_batch.prims;
  const int lo = c << kChunkShift;
  const int hi = gs_batch.count - lo < kChunkPrims ? gs_batch.count : lo + kChunkPrims;
  Chunk& ch = chunks[c];
  u32 counts[kBands] = {};
  u32 cost[kBands] = {};
  s32 blo = kBands, bhi = -1;
  u64 off_rows = 0;
  for (int i = lo; i < hi; ++i) {
    // The set-up reads a primitive's scissor and vertices, lines apart in a large record:
    // asked for a few primitives ahead, they come from memory in parallel.
    if (i + 6 < hi) {
      const GsPrim& ahead = prims[i + 6];
      __builtin_prefetch(&ahead.ctx.scax0);
      __builtin_prefetch(&ahead.v[0]);
      __builtin_prefetch(&ahead.v[2]);
    }
    PrimSetup& s = setups[i];
    setup_prim(prims[i], s, off_rows);
    if (s.y0 > s.y1) continue;
    const u32 w = prim_width(prims[i].kind, s);
    const s32 b0 = s.y0 >> kBandShift, b1 = s.y1 >> kBandShift;
    if (b0 < blo) blo = b0;
    if (b1 > bhi) bhi = b1;
    for (s32 b = b0; b <= b1; ++b) {
      ++counts[b];
      cost[b] += w;
    }
  }
  raster_fragments[raster_worker_index].n += off_rows;
  ch.band_lo = blo;
  ch.band_hi = bhi;
  if (blo > bhi) return;
  u32 total = 0;
  for (s32 b = blo; b <= bhi; ++b) {
    ch.start[b] = u16(total);
    ch.cost[b] = cost[b];
    total += counts[b];
  }
  ch.start[bhi + 1] = u16(total);  // at most 128 primitives x 256 bands
  if (total > ch.capacity) {
    delete[] ch.entries;
    ch.capacity = total + total / 2;
    ch.entries = new u16[ch.capacity];
  }
  u32 fill[kBands];
  for (s32 b = blo; b <= bhi; ++b) fill[b] = ch.start[b];
  for (int i = lo; i < hi; ++i) {
    const PrimSetup& s = setups[i];
    if (s.y0 > s.y1) continue;
    for (s32 b = s.y0 >> kBandShift; b <= s.y1 >> kBandShift; ++b) ch.entries[fill[b]++] = u16(i);
  }
}

// The bands with primitives and their costs, from every chunk's lists.
void merge_chunks() {
  std::memset(band_cost, 0, sizeof band_cost);
  bool used[kBands] = {};
  for (int c = 0; c < chunk_count; ++c) {
    const Chunk& ch = chunks[c];
    for (s32 b = ch.band_lo; b <= ch.band_hi; ++b)
      if (ch.start[b + 1] > ch.start[b]) {
        used[b] = true;
        band_cost[b] += ch.cost[b];
      }
  }
  active_count = 0;
  for (int b = 0; b < kBands; ++b)
    if (used[b]) active_bands[active_count++] = u16(b);
}

int chunks_for(int prims) { return (prims + kChunkPrims - 1) >> kChunkShift; }

// Sets the pending batch up and sorts it into bins on this thread.
void bin_batch() {
  chunk_count = chunks_for(gs_batch.count);
  for (int c = 0; c < chunk_count; ++c) setup_chunk(c);
  merge_chunks();
}

// Claims and sets up chunks of the current flush until none is left.
void setup_claimed_chunks() {
  for (u32 next; claim_next(setup_claim, next);) {
    setup_chunk(int(next));
    chunks_done.fetch_add(1, std::memory_order_acq_rel);
  }
}

// Draws band b of the binned batch: its rows of each of its primitives, in order.
// Asks for the band's blocks of a 32-bit frame or depth buffer ahead of use: its primitives
// reach them in no order a cache could guess.
void prefetch_band(u32 bp, u32 bw, s32 x0, s32 x1, s32 band_lo, s32 band_hi,
                   VramLayout layout = VL_CT32) {
  for (s32 y = band_lo & ~7; y <= band_hi; y += 8)
    for (s32 x = x0 & ~7; x <= x1; x += 8) {
      const u32* block = g_vram + (vram_addr32(bp, bw, u32(x), u32(y), layout) & ~63u);
      for (int line = 0; line < 64; line += 16) __builtin_prefetch(block + line, 1, 2);
    }
}

void draw_band(int b) {
  const GsPrim* prims = gs_batch.prims;
  const s32 band_lo = b << kBandShift, band_hi = band_lo + (1 << kBandShift) - 1;
  bool first = true;
  for (int c = 0; c < chunk_count; ++c) {
    const Chunk& ch = chunks[c];
    if (b < ch.band_lo || b > ch.band_hi) continue;
    for (u32 k = ch.start[b]; k < ch.start[b + 1]; ++k) {
      const int i = ch.entries[k];
      const GsPrim& p = prims[i];
      // Asked for while this primitive is drawn: the record and set-up of the one after the
      // next (bands take their primitives from all over the batch, whose records are large),
      // and the frame and depth blocks the next one draws in.
      if (k + 2 < ch.start[b + 1]) {
        const int ahead = ch.entries[k + 2];
        const char* rec = reinterpret_cast<const char*>(&prims[ahead]);
        for (u32 line = 0; line < sizeof(GsPrim); line += 64) __builtin_prefetch(rec + line);
        __builtin_prefetch(&setups[ahead]);
      }
      if (k + 1 < ch.start[b + 1]) {
        const int next = ch.entries[k + 1];
        const GsPrim& q = prims[next];
        const GsDrawCtx& x = q.ctx;
        if ((q.kind == GS_KIND_TRIANGLE || q.kind == GS_KIND_SPRITE) &&
            (x.fpsm == PSMCT32 || x.fpsm == PSMCT24)) {
          const PrimSetup& qs = setups[next];
          const s32 lo = qs.y0 > band_lo ? qs.y0 : band_lo, hi = qs.y1 < band_hi ? qs.y1 : band_hi;
          prefetch_band(x.fbp, x.fbw, qs.bx0, qs.bx1, lo, hi);
          if (x.zmode >= 1 && x.z32) prefetch_band(x.zbp, x.fbw, qs.bx0, qs.bx1, lo, hi, VL_Z32);
        }
      }
      if (first) {
        first = false;
        const GsDrawCtx& x = p.ctx;
        if (x.fpsm == PSMCT32 || x.fpsm == PSMCT24) {
          const s32 lo = x.scay0 > band_lo ? x.scay0 : band_lo;
          const s32 hi = x.scay1 < band_hi ? x.scay1 : band_hi;
          prefetch_band(x.fbp, x.fbw, x.scax0, x.scax1, lo, hi);
          if (x.zmode >= 1 && x.z32) prefetch_band(x.zbp, x.fbw, x.scax0, x.scax1, lo, hi, VL_Z32);
        }
      }
      const PrimSetup& s = setups[i];
      const s32 ylo = s.y0 > band_lo ? s.y0 : band_lo, yhi = s.y1 < band_hi ? s.y1 : band_hi;
      switch (p.kind) {
        case GS_KIND_POINT: draw_point(p); break;
        case GS_KIND_LINE: draw_line(p, ylo, yhi); break;
        case GS_KIND_TRIANGLE: draw_triangle(p, s, ylo, yhi, true); break;
        case GS_KIND_SPRITE: draw_sprite(p, ylo, yhi, true); break;
        default: break;
      }
    }
  }
}

// Draws the bands of home h still unclaimed, one claim at a time.
void draw_home(int h) {
  Home& home = homes[h];
  for (u32 next; claim_next(home.word, next);) {
    draw_band(home_bands[home.base + next]);
    if (bands_done.fetch_add(1) + 1 == batch_bands.load(std::memory_order_relaxed) &&
        caller_asleep.load())
      done->set();
  }
}

// Cuts the active bands, in row order and at page rows, into n homes of about equal cost
// (a page row goes to the home its middle falls in) and orders each home costliest first.
void set_homes(int n) {
  u64 total = 0;
  for (int i = 0; i < active_count; ++i) total += band_cost[active_bands[i]];
  u64 acc = 0;
  int i = 0;
  for (int k = 0; k < n; ++k) {
    const int start = i;
    const u64 target = total * u64(k + 1) / u64(n);
    while (i < active_count) {
      const int cut = active_bands[i] >> kCutShift;
      int e = i;
      u64 c = 0;
      while (e < active_count && active_bands[e] >> kCutShift == cut)
        c += band_cost[active_bands[e++]];
      if (k < n - 1 && 2 * acc + c > 2 * target) break;
      acc += c;
      i = e;
    }
    for (int m = start; m < i; ++m) home_bands[m] = active_bands[m];
    std::stable_sort(home_bands + start, home_bands + i,
                     [](u16 a, u16 b) { return band_cost[a] > band_cost[b]; });
    homes[k].base = u32(start);
  }
}

// Draws worker k's home, then the bands left in the others.
void draw_claimed_bands(int k) {
  const int n = home_count.load(std::memory_order_relaxed);
  if (k < n) draw_home(k);
  for (int j = 1; j < n; ++j) draw_home((k + j) % n);
}

void raster_worker(int k) {
  raster_worker_index = k;
  WorkerSlot& slot = slots[k];
  u32 seen = 0;
  for (;;) {
    // The store of asleep and the load of go pair with the dispatcher's store of go and load
    // of asleep (both sequentially consistent): one of the two sides sees the other, so a
    // wake-up is never lost; a surplus set of the event only costs one more turn of the loop.
    if (!spin_until([&] { return slot.go.load(std::memory_order_acquire) != seen; }, kSpinNs)) {
      while (slot.go.load(std::memory_order_acquire) == seen) {
        slot.asleep.store(true);
        if (slot.go.load() == seen) wake[k].wait();
        slot.asleep.store(false, std::memory_order_relaxed);
      }
    }
    seen = slot.go.load(std::memory_order_acquire);
    setup_claimed_chunks();
    poll_until([seen] { return s32(homes_ready.load(std::memory_order_acquire) - seen) >= 0; });
    draw_claimed_bands(k);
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
  bin_batch();
  for (int k = 0; k < active_count; ++k)
    if (active_bands[k] % n == band) draw_band(active_bands[k]);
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

void raster_team_reset() {
  thread_count = 0;
  if (gs_batch.count == 0) {  // the next primitive allocates the batch and starts the team
    std::free(gs_batch.prims);
    gs_batch.prims = nullptr;
  }
}

// Hands the active bands out to n homes and opens them (the bands done count first: a late
// worker that claims a band through a home's word has seen the reset).
void open_homes(int n) {
  bands_done.store(0, std::memory_order_relaxed);
  batch_bands.store(active_count, std::memory_order_relaxed);
  set_homes(n);
  home_count.store(n, std::memory_order_relaxed);
  for (int k = 0; k < n; ++k) {
    const u32 end = k + 1 < n ? homes[k + 1].base : u32(active_count);
    homes[k].word.store(u64(end - homes[k].base) << 32, std::memory_order_release);
  }
}

// Every go word first, so that the workers still polling start at once, then the wake-ups.
void start_workers(int n) {
  for (int k = 1; k < n; ++k) slots[k].go.store(batch_number);
  for (int k = 1; k < n; ++k)
    if (slots[k].asleep.load()) wake[k].set();
}

void raster_dispatch() {
  if (thread_count == 0) raster_setup();
  const int chunks_now = chunks_for(gs_batch.count);
  if (thread_count < 2 || chunks_now < 2) {
    bin_batch();
    if (batch_shares_memory()) {
      draw_in_order();
      return;
    }
    const int n = thread_count < active_count ? thread_count : active_count;
    if (n < 2) {
      for (int k = 0; k < active_count; ++k) draw_band(active_bands[k]);
      return;
    }
    open_homes(n);
    ++batch_number;
    homes_ready.store(batch_number, std::memory_order_release);
    start_workers(n);
  } else {
    // A large batch: the whole team sets it up, then the flushing thread merges the chunks'
    // lists and opens the homes the others wait for.
    chunk_count = chunks_now;
    chunks_done.store(0, std::memory_order_relaxed);
    setup_claim.store(u64(chunks_now) << 32, std::memory_order_release);
    ++batch_number;
    start_workers(thread_count);
    setup_claimed_chunks();
    poll_until([chunks_now] { return chunks_done.load(std::memory_order_acquire) == chunks_now; });
    merge_chunks();
    const bool in_order = batch_shares_memory();
    open_homes(in_order ? 0 : thread_count < active_count ? thread_count : active_count);
    homes_ready.store(batch_number, std::memory_order_release);
    if (in_order) {
      draw_in_order();
      return;
    }
  }
  draw_claimed_bands(0);
  // Only bands still being drawn are waited for, not workers that have yet to wake.
  const int count = active_count;
  auto finished = [count] { return bands_done.load(std::memory_order_acquire) == count; };
  if (!spin_until(finished, kWaitSpinNs)) {
    while (!finished()) {
      caller_asleep.store(true);
      if (bands_done.load() != count) done->wait();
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
