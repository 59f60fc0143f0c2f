// The vertex queue, the primitive kick with its hazard checks, and the batch bookkeeping.
#include "runtime/gs/prim.h"

#include <smmintrin.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/state.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/pixel.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_kick.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

GsBatch gs_batch{nullptr, 0, nullptr, 0, 0xFFFFFFFFu, 0, {}, 0, false};
std::atomic<bool> display_drawn{false};
GsFbTally gs_fb_tally[8];

namespace gs_prim {

u64 attr_reg() { return (gs.prmodecont & 1) ? gs.prim : gs.prmode; }

int vertex_count(u32 kind) {
  return kind == GS_KIND_POINT ? 1 : kind == GS_KIND_TRIANGLE ? 3 : 2;
}

// Drawing diagnostics, configured at GS start-up.
s64 drawlog = -1;  // PS2_DRAWLOG frame
s64 copylog = -1;  // PS2_COPYLOG frame
bool fasttest = false;
s64 shot = 0;
u32 draw_frame = 0;
s32 draw_count = 0;
u32 oversize_count = 0;
int huge_lines = 0, copy_lines = 0, draw_lines = 0;
// Region log: triangles of PATH1 whose centroid lies in a box.
bool region_on = false;
// Any of the region, copy and draw logs.
bool logs_on = false;
int region_box[4];
int region_lines = 0;
// Area statistics per target over three frames.
bool arealog = false;
struct AreaEntry {
  u32 fbp, fbw, fpsm;
  u64 prims, textured, blended;
  double pixels;
};
AreaEntry area[32];
int area_count = 0;
bool area_started = false, area_printed = false;
u32 area_start = 0;

void print_draw_line(const char* head, const GsPrim& p, bool raw) {
  char line[1024];
  int n = std::snprintf(line, sizeof line, "%s", head);
  const GsDrawCtx& c = p.ctx();
  u32 ofx = u32(c.regs.xyoffset & 0xFFFF), ofy = u32((c.regs.xyoffset >> 32) & 0xFFFF);
  for (int i = 0; i < vertex_count(p.kind) && n < int(sizeof line); ++i) {
    const GsVertex& v = p.v[i];
    if (raw)
      n += std::snprintf(line + n, sizeof line - n, " | raw %04x,%04x z=%08x q=%g",
                         u32(s32(v.x * 16.0f)) + ofx, u32(s32(v.y * 16.0f)) + ofy, v.z, double(v.q));
    else
      n += std::snprintf(line + n, sizeof line - n, " | %.1f,%.1f z=%08x c=%02x%02x%02x%02x q=%g",
                         double(v.x), double(v.y), v.z, v.r, v.g, v.b, v.a, double(v.q));
  }
  host::diag("%s\n", line);
}

// The vertices' bounding box.
struct Box {
  f32 x0, y0, x1, y1;
};
// The box's smallest and largest x and y, side by side in lanes 0 and 1 (the others 0).
struct BoxPair {
  __m128 lo, hi;
};
// Of the vertices the primitive is made of (p1 and p2 where its kind has them), read before
// they are copied: the copy's stores cannot change them, so the box needs no loads after them.
// x and y side by side in registers (a field at a time, the box went through memory, each step
// waiting for the last one's store); the minimum and maximum take the vertex's coordinate where
// it is below or above, as the box's otherwise (a NaN does not move the box).
[[gnu::always_inline]] inline BoxPair vertex_box_pair(const GsVertex* p0, const GsVertex* p1,
                                                      const GsVertex* p2) {
  auto xy = [](const GsVertex* v) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v->x)));
  };
  __m128 lo = xy(p0), hi = lo;
  if (p1) {
    const __m128 v = xy(p1);
    lo = _mm_min_ps(v, lo);
    hi = _mm_max_ps(v, hi);
  }
  if (p2) {
    const __m128 v = xy(p2);
    lo = _mm_min_ps(v, lo);
    hi = _mm_max_ps(v, hi);
  }
  return {lo, hi};
}
[[gnu::always_inline]] inline Box box_of(const BoxPair& p) {
  Box b;
  b.x0 = _mm_cvtss_f32(p.lo);
  b.y0 = _mm_cvtss_f32(_mm_movehdup_ps(p.lo));
  b.x1 = _mm_cvtss_f32(p.hi);
  b.y1 = _mm_cvtss_f32(_mm_movehdup_ps(p.hi));
  return b;
}

void diagnostic_logs(const GsPrim& p, u32 frame);

void diagnostics_rest(const GsPrim& p, Box box, u32 frame);

// What every primitive counts: its frame's draws and, but for sprites, the oversized ones;
// then the logs that are on. Inline the common case: a primitive of the frame so far, of no
// unusual size, with no log on. The record takes its draw state (until it is queued) only on
// the way to a log: a store per primitive into a line the team has read.
[[gnu::always_inline]] inline void diagnostics(GsPrim& p, const GsDrawCtx& ctx, Box box) {
  const u32 frame = vsync_count.load(std::memory_order_relaxed);
  if (frame == draw_frame && !logs_on &&
      (p.kind == GS_KIND_SPRITE || !(box.x1 - box.x0 > 1024.0f || box.y1 - box.y0 > 1024.0f))) {
    ++draw_count;
    if (gs_capture_draw_file(frame)) {
      p.state = &ctx;
      diagnostic_logs(p, frame);
    }
    return;
  }
  p.state = &ctx;
  diagnostics_rest(p, box, frame);
}

[[gnu::noinline]] void diagnostics_rest(const GsPrim& p, Box box, u32 frame) {
  const GsDrawCtx& c = p.ctx();

  if (frame != draw_frame) {
    s64 prev = draw_frame;
    if (drawlog >= 0 && prev >= drawlog - 200 && prev <= drawlog + 200 && prev % 10 == 0)
      host::diag("[drawcount] f%d %d\n", int(prev), draw_count);
    draw_count = 0;
    draw_frame = frame;
  }
  ++draw_count;

  if (p.kind != GS_KIND_SPRITE) {
    if (box.x1 - box.x0 > 1024.0f || box.y1 - box.y0 > 1024.0f) {
      ++oversize_count;
      gs_stats.huge_prims.fetch_add(1, std::memory_order_relaxed);
      if (drawlog < 0 && frame > 5000 && huge_lines < 12) {
        ++huge_lines;
        char head[256];
        std::snprintf(head, sizeof head, "[huge] f%d path%d t%d prim=%03llx frame=%llx off=%llx",
                      int(frame), gif_current_path, int(p.kind), (unsigned long long)gs.prim,
                      (unsigned long long)c.regs.frame, (unsigned long long)c.regs.xyoffset);
        print_draw_line(head, p, true);
      }
    }
  }

  if (logs_on || gs_capture_draw_file(frame)) diagnostic_logs(p, frame);
}

// The region, copy, draw and capture logs.
void diagnostic_logs(const GsPrim& p, u32 frame) {
  const GsDrawCtx& c = p.ctx();
  const u32 mark = respawn_frame_mark.load(std::memory_order_relaxed);
  if (region_on && p.kind == GS_KIND_TRIANGLE && gif_current_path == 1 && mark &&
      frame > mark + 250 && region_lines < 12 && ((gs.prim >> 4) & 1) && !((gs.prim >> 8) & 1)) {
    f32 cx = (p.v[0].x + p.v[1].x + p.v[2].x) * 0.33333334f;
    f32 cy = (p.v[0].y + p.v[1].y + p.v[2].y) * 0.33333334f;
    if (cx >= f32(region_box[0]) && cx <= f32(region_box[2]) && cy >= f32(region_box[1]) &&
        cy <= f32(region_box[3])) {
      ++region_lines;
      const GsVertex *a = &p.v[0], *b = &p.v[1], *d = &p.v[2];
      host::diag("[region] f%d prim=%03llx frame=%llx zbuf=%llx test=%llx alpha=%llx tex0=%llx "
                 "tex1=%llx clamp=%llx fba=%llx texa=%llx\n         v %.1f,%.1f z=%08x "
                 "c=%02x%02x%02x%02x stq=%g,%g,%g | %.1f,%.1f z=%08x | %.1f,%.1f z=%08x\n",
                 int(frame), (unsigned long long)gs.prim, (unsigned long long)c.regs.frame,
                 (unsigned long long)c.regs.zbuf, (unsigned long long)c.regs.test,
                 (unsigned long long)c.regs.alpha, (unsigned long long)c.regs.tex0,
                 (unsigned long long)c.regs.tex1, (unsigned long long)c.regs.clamp,
                 (unsigned long long)c.regs.fba, (unsigned long long)c.texa, double(a->x),
                 double(a->y), a->z, a->r, a->g, a->b, a->a, double(a->s), double(a->t),
                 double(a->q), double(b->x), double(b->y), b->z, double(d->x), double(d->y), d->z);
    }
  }

  if (copylog >= 0 && s64(frame) >= copylog && c.fbp == 8960) {
    if (copy_lines < 4000 && (copy_lines < 20 || p.v[0].x == 0.0f)) {
      ++copy_lines;
      const GsVertex& a = p.v[0];
      GsVertex b{};
      if (vertex_count(p.kind) > 1) b = p.v[1];
      host::diag("[copy] f%d t%d prim=%03llx tex0=%llx zbuf=%llx rgbaq=%llx z=%x,%x test=%llx | "
                 "%.0f,%.0f c=%02x%02x%02x%02x uv=%.0f,%.0f | %.0f,%.0f uv=%.0f,%.0f "
                 "c2=%02x%02x%02x%02x\n",
                 int(frame), int(p.kind), (unsigned long long)gs.prim,
                 (unsigned long long)c.regs.tex0, (unsigned long long)c.regs.zbuf,
                 (unsigned long long)gs.rgbaq, a.z, b.z, (unsigned long long)c.regs.test,
                 double(a.x), double(a.y), a.r, a.g, a.b, a.a, double(a.u), double(a.v),
                 double(b.x), double(b.y), double(b.u), double(b.v), b.r, b.g, b.b, b.a);
    }
  }

  if (drawlog >= 0 && s64(frame) == drawlog) {
    if (draw_lines < 6000) {
      ++draw_lines;
      char head[256];
      std::snprintf(head, sizeof head,
                    "[draw] t%d prim=%03llx frame=%llx zbuf=%llx test=%llx alpha=%llx tex0=%llx",
                    int(p.kind), (unsigned long long)gs.prim, (unsigned long long)c.regs.frame,
                    (unsigned long long)c.regs.zbuf, (unsigned long long)c.regs.test,
                    (unsigned long long)c.regs.alpha, (unsigned long long)c.regs.tex0);
      print_draw_line(head, p, false);
    }
  }

  if (std::FILE* f = gs_capture_draw_file(frame)) {
    std::fprintf(f,
                 "f%d t%d path%d prim=%03llx frame=%llx zbuf=%llx test=%llx alpha=%llx tex0=%llx "
                 "tex1=%llx clamp=%llx texa=%llx fba=%llx scissor=%llx",
                 int(frame), int(p.kind), gif_current_path, (unsigned long long)gs.prim,
                 (unsigned long long)c.regs.frame, (unsigned long long)c.regs.zbuf,
                 (unsigned long long)c.regs.test, (unsigned long long)c.regs.alpha,
                 (unsigned long long)c.regs.tex0, (unsigned long long)c.regs.tex1,
                 (unsigned long long)c.regs.clamp, (unsigned long long)c.texa,
                 (unsigned long long)c.regs.fba, (unsigned long long)c.regs.scissor);
    for (int i = 0; i < vertex_count(p.kind); ++i) {
      const GsVertex& v = p.v[i];
      std::fprintf(f, " | %.2f,%.2f z=%08x c=%02x%02x%02x%02x stq=%g,%g,%g uv=%.2f,%.2f",
                   double(v.x), double(v.y), v.z, v.r, v.g, v.b, v.a, double(v.s), double(v.t),
                   double(v.q), double(v.u), double(v.v));
    }
    std::fputc('\n', f);
  }
}

// Per-target primitive counts and covered area over three frames once in game.
void area_stats(const GsPrim& p) {
  const u32 mark = respawn_frame_mark.load(std::memory_order_relaxed);
  const u32 frame = vsync_count.load(std::memory_order_relaxed);
  if (!arealog || area_printed || !mark || frame <= mark + 400) return;
  if (!area_started) {
    area_started = true;
    area_start = frame;
  }
  const GsDrawCtx& c = p.ctx();
  if (frame - area_start >= 3) {
    area_printed = true;
    for (int i = 0; i < area_count; ++i)
      host::diag("[area] fbp %05x fbw %2u psm %02x: %7llu prims (%llu textured, %llu blended), "
                 "%8.2f Mpixels\n",
                 area[i].fbp, area[i].fbw, area[i].fpsm, (unsigned long long)area[i].prims,
                 (unsigned long long)area[i].textured, (unsigned long long)area[i].blended,
                 area[i].pixels / 1e6);
    return;
  }
  AreaEntry* e = nullptr;
  for (int i = 0; i < area_count && !e; ++i)
    if (area[i].fbp == c.fbp && area[i].fbw == c.fbw && area[i].fpsm == c.fpsm) e = &area[i];
  if (!e) {
    if (area_count == 32) return;
    e = &area[area_count++];
    *e = {c.fbp, c.fbw, c.fpsm, 0, 0, 0, 0.0};
  }
  const int n = vertex_count(p.kind);
  f32 x0 = p.v[0].x, x1 = x0, y0 = p.v[0].y, y1 = y0;
  for (int i = 1; i < n; ++i) {
    x0 = p.v[i].x < x0 ? p.v[i].x : x0;
    x1 = p.v[i].x > x1 ? p.v[i].x : x1;
    y0 = p.v[i].y < y0 ? p.v[i].y : y0;
    y1 = p.v[i].y > y1 ? p.v[i].y : y1;
  }
  double bx0 = x0 > c.scax0 ? x0 : c.scax0, bx1 = x1 < c.scax1 + 1 ? x1 : c.scax1 + 1;
  double by0 = y0 > c.scay0 ? y0 : c.scay0, by1 = y1 < c.scay1 + 1 ? y1 : c.scay1 + 1;
  double a = (bx1 > bx0 && by1 > by0) ? (bx1 - bx0) * (by1 - by0) : 0.0;
  if (p.kind == GS_KIND_TRIANGLE) {
    double cross = double(p.v[1].x - p.v[0].x) * double(p.v[2].y - p.v[0].y) -
                   double(p.v[2].x - p.v[0].x) * double(p.v[1].y - p.v[0].y);
    double half = (cross < 0 ? -cross : cross) * 0.5;
    if (half < a) a = half;
  }
  ++e->prims;
  e->pixels += a;
  if (c.tme) ++e->textured;
  if (c.abe) ++e->blended;
}

// Primitives dropped outside the frames that lead up to each screenshot.
bool fast_test_drop() {
  if (!fasttest || shot <= 20) return false;
  s64 frame = vsync_count.load(std::memory_order_relaxed);
  return (shot - frame % shot) % shot > 20;
}

// The draw state of the last primitive and the registers it was built from: the primitives of
// one draw share it, so it is rebuilt only when one of those registers has changed.
struct DrawCtxKey {
  GsCtxRegs regs;
  u64 attr, texa, colclamp, pabe;
};
static_assert(sizeof(DrawCtxKey) == 14 * sizeof(u64), "compared as words: no padding");

bool same_key(const DrawCtxKey& a, const DrawCtxKey& b) {
  u64 wa[14], wb[14];
  std::memcpy(wa, &a, sizeof wa);
  std::memcpy(wb, &b, sizeof wb);
  u64 diff = 0;
  for (int i = 0; i < 14; ++i) diff |= wa[i] ^ wb[i];
  return diff == 0;
}
DrawCtxKey draw_ctx_key;
GsDrawCtx draw_ctx;
bool draw_ctx_valid = false;

bool indexed(u32 psm) {
  return psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
}

// Adds a range the pending batch reads to its reads (merged with one it meets; the last one
// widened when the table is full).
void read_range_add(u32 lo, u32 hi) {
  GsBlockRange* r = gs_batch.reads;
  int& n = gs_batch.read_count;
  for (int i = 0; i < n; ++i)
    if (lo <= r[i].hi && r[i].lo <= hi) {
      if (lo < r[i].lo) r[i].lo = lo;
      if (hi > r[i].hi) r[i].hi = hi;
      return;
    }
  if (n < GS_READ_RANGE_MAX) {
    r[n++] = {lo, hi};
    return;
  }
  if (lo < r[n - 1].lo) r[n - 1].lo = lo;
  if (hi > r[n - 1].hi) r[n - 1].hi = hi;
}

// What a primitive reads of VRAM while the team draws it, beside the buffers it writes: its
// texture when there is no decoded image of all it samples (and then the CLUT buffers of an
// indexed format), a depth buffer it tests without writing (up to its last column and row).
// Whether it added any (the same for every primitive of the draw state and its texture).
bool reads_add(const GsDrawCtx& ctx, s32 x1, s32 y1) {
  bool any = false;
  if (ctx.tme && tex_reads_vram(ctx)) {
    read_range_add(ctx.tbp0, tex_reach_end(ctx, true));
    if (indexed(ctx.tpsm)) gs_batch.reads_clut = true;
    any = true;
  }
  if (ctx.zmode >= 2 && ctx.zmsk) {
    read_range_add(ctx.zbp, ctx.zbp + psm_rect_end(ctx.zpsm, ctx.fbw, x1, y1));
    any = true;
  }
  return any;
}

// What the primitive kick works out of the draw state once per change: the batch's destination
// extent, its texture's extent, and whether the texture lies in that extent.
struct DrawFacts {
  u32 dst_end;       // fbp + (fbw or 10) x 512: the batch's destination extent
  bool z_written;
  u32 tex_lo, tex_end;  // the blocks of the texture's texels (psm_area_span)
  u32 tex_page_end;     // the same up to its last page (the decoded-texture cache's)
  bool tex_in_dst;   // the texture's base lies in the destination extent
};
DrawFacts facts;

void facts_build(const GsDrawCtx& c) {
  DrawFacts& f = facts;
  f.dst_end = c.fbp + (c.fbw ? c.fbw : 10) * 512;
  f.z_written = c.zmode > 0 && !c.zmsk;
  const VramSpan tex = psm_area_span(c.tpsm, c.tbp0, c.tbw, u32(c.tw - 1), u32(c.th - 1));
  f.tex_lo = tex.lo;
  f.tex_end = tex.hi;
  const u32 end_page = (f.tex_end + 31) >> 5 < VRAM_PAGES ? (f.tex_end + 31) >> 5 : VRAM_PAGES;
  f.tex_page_end = end_page * 32;
  f.tex_in_dst = c.tme && c.tbp0 >= c.fbp && c.tbp0 < f.dst_end;
}

// The last column or row a primitive may reach along one axis from its vertices' largest
// coordinate m: a triangle's or sprite's box ends before ceil(m) (at m - 1 for a whole m, else
// at trunc(m) or before), a point lies at trunc(m), a line's steps stay below m (one more for
// rounding); cut to the scissor's s, also when m is not a number.
inline s32 prim_last(u32 kind, f32 m, s32 s) {
  if (!(m < f32(s))) return s;
  const s32 t = gs_pixel::trunc_s32(m);
  switch (kind) {
    case GS_KIND_TRIANGLE:
    case GS_KIND_SPRITE: return f32(t) == m ? t - 1 : t;
    case GS_KIND_LINE: return t + 1;
    default: return t;
  }
}

// Asks for a cache line to be written (PREFETCHW; a no-operation where the processor lacks it).
inline void prefetch_for_write(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

// The draw state into the batch's table, 16 bytes at a time: an assignment copies a record of
// this size with a string instruction, slow to start.
inline void draw_ctx_copy(GsDrawCtx& to, const GsDrawCtx& from) {
  static_assert(sizeof(GsDrawCtx) % 16 == 0, "copied in whole quadwords");
  const auto* s = reinterpret_cast<const __m128i*>(&from);
  auto* d = reinterpret_cast<__m128i*>(&to);
#pragma GCC unroll 18
  for (size_t i = 0; i < sizeof(GsDrawCtx) / 16; ++i) _mm_storeu_si128(d + i, _mm_loadu_si128(s + i));
}

// The register writes seen when the draw state was last checked: with none since, it holds.
u32 draw_writes_seen = 0;
// Builds of the draw state so far, and the build the batch's last table entry was copied from.
u32 draw_ctx_builds = 0;
u32 state_build = 0;

// The draw state of the current registers; fresh when it was built now. The kick fills in its
// per-primitive part (the decoded texture, the GPU's CLUT slot) before it is queued.
GsDrawCtx& draw_ctx_check(bool& fresh);
[[gnu::always_inline]] inline GsDrawCtx& current_draw_ctx(bool& fresh) {
  fresh = false;
  if (draw_ctx_valid && gs.draw_writes == draw_writes_seen) return draw_ctx;
  return draw_ctx_check(fresh);
}

// The registers were written since the last check: the state is rebuilt if the key differs.
[[gnu::noinline]] GsDrawCtx& draw_ctx_check(bool& fresh) {
  draw_writes_seen = gs.draw_writes;
  const u64 attr = attr_reg();
  const DrawCtxKey key{gs.ctx[(attr >> 9) & 1], attr, gs.texa, gs.colclamp, gs.pabe};
  fresh = !draw_ctx_valid || !same_key(key, draw_ctx_key);
  if (fresh) {
    gs_draw_ctx_build(draw_ctx);
    facts_build(draw_ctx);
    draw_ctx_key = key;
    draw_ctx_valid = true;
    ++draw_ctx_builds;
  }
  return draw_ctx;
}

// The batch's table entry for the draw state as it is now: the last entry while it holds the
// same, else a new copy.
const GsDrawCtx* batch_state_add();
[[gnu::always_inline]] inline const GsDrawCtx* batch_state() {
  GsBatch& b = gs_batch;
  if (b.state_count > 0) {
    const GsDrawCtx& last = b.states[b.state_count - 1];
    if (state_build == draw_ctx_builds && last.tex == draw_ctx.tex &&
        last.gpu_clut_slot == draw_ctx.gpu_clut_slot)
      return &last;
  }
  return batch_state_add();
}

[[gnu::noinline]] const GsDrawCtx* batch_state_add() {
  GsBatch& b = gs_batch;
  GsDrawCtx& e = b.states[b.state_count++];
  draw_ctx_copy(e, draw_ctx);
  e.reg = &e.regs;
  state_build = draw_ctx_builds;
  // The next entry is asked for, to be written: the team read it last, from other processors'
  // caches, and the copy would wait for those to go.
  if (b.state_count < GS_BATCH_MAX) {
    const char* next = reinterpret_cast<const char*>(&b.states[b.state_count]);
    for (u32 line = 0; line < sizeof(GsDrawCtx); line += 64) prefetch_for_write(next + line);
  }
  return &e;
}

// Bounds of the largest vertex coordinates of a primitive within a last column and row
// (run_bounds): a triangle's or sprite's, a point's or line's.
struct RunBounds {
  f32 tx1, ty1, px1, py1;
};
static_assert(offsetof(RunBounds, ty1) == offsetof(RunBounds, tx1) + 4 &&
                  offsetof(RunBounds, py1) == offsetof(RunBounds, px1) + 4,
              "the run-bound test loads each pair of bounds at once");
// Whether a textured draw's texture begins within the extent of the pending batch's buffers.
inline bool tex_in_extent(const GsDrawCtx& c) {
  return c.tme && c.tbp0 >= gs_batch.dst_lo && c.tbp0 < gs_batch.dst_hi;
}
// Whether a textured draw's frame (up to frame_end) or the depth buffer it writes (up to z_end)
// meets its texture's pages: then its own drawing changes what it samples.
inline bool draws_into_texture(const GsDrawCtx& c, u32 frame_end, u32 z_end) {
  auto meets = [](u32 lo, u32 end) { return blocks_meet(facts.tex_lo, facts.tex_page_end, lo, end); };
  return c.tme && (meets(c.fbp, frame_end) || (facts.z_written && meets(c.zbp, z_end)));
}
// A run of primitives of one draw state in one batch: while the batch, VRAM and the CLUT stay
// as they were, a primitive within the columns and rows the run has reached adds no range and
// meets no hazard the run has not met, and takes the run's texture. A run whose own drawing
// meets its texture ends at once. One that reaches further (run_grow) meets no hazard either
// while its texture lies outside the batch's destination extent: what the batch wrote before
// the run began was tested against the texture then, and what the run writes as it grows is
// tested against the texture's pages at each growth.
struct Run {
  bool valid;  // until the batch is handed over
  u32 write_gen, clut_gen;
  const TexCacheEntry* tex;
  // Its entry of the batch's table: the primitives of the run take it as it is (the draw state,
  // its texture and CLUT choices stay as they were when the run began).
  const GsDrawCtx* state;
  // The last column and row its primitives reach, but for those the short kick took within its
  // reach (where its ranges end as they do for these).
  s32 x1, y1;
  RunBounds exact;  // within x1, y1 (kick_full's test)
  RunBounds reach;  // within its reach (run_reach; the short kick's test)
  u32 frame_end, z_end;  // the ends of its frame's and depth buffer's written ranges
  // Its texture lies within the batch's destination extent (its growth takes the full kick).
  bool tex_in_extent;
  bool reads;  // it adds read ranges as it grows (reads_add)
};
Run run{};

// Coordinates from which a vertex's last column or row (prim_last) can be bounded without
// working it out: at most -kNear away, trunc and its float are exact.
constexpr f32 kNear = 1048576.0f;
// A largest vertex coordinate m, within kNear, whose primitive's last column or row stays at or
// before `last`, the scissor's being s: m <= last + 1 for a triangle or sprite when last >= 0
// and last + 1 is not s (its last column is ceil(m) - 1, or trunc(m) for a negative m, or s from
// m = s on), else m <= last for them and a point, and m <= last - 1 for a line (one past
// trunc(m)). NaN (no such m) for a last column that far out. Any m at all (but NaN) once last is
// the scissor's: no primitive's last column or row goes past it, and most primitives of a draw
// that reaches the scissor's edge lie across it.
inline void run_bounds(s32 last, s32 s, f32& tri, f32& other) {
  if (last >= s) {
    tri = other = __builtin_inff();
    return;
  }
  if (last < -s32(kNear)) {
    tri = other = __builtin_nanf("");
    return;
  }
  other = f32(last);
  tri = last >= 0 && last + 1 != s ? f32(last) + 1.0f : f32(last);
}
inline void run_bounds(RunBounds& b, s32 x1, s32 y1, const GsDrawCtx& c) {
  run_bounds(x1, c.scax1, b.tx1, b.px1);
  run_bounds(y1, c.scay1, b.ty1, b.py1);
}
// The run's reach and its bounds from the last column and row x1, y1 its primitives reach: as
// far as the ranges it writes (frame, and a depth buffer it writes) end where they do for those,
// so that a primitive within adds nothing to them and meets no hazard the run has not met; x1,
// y1 themselves where each growth takes the full kick or adds read ranges again (exact).
inline void run_reach(const GsDrawCtx& c, bool exact, s32 x1, s32 y1) {
  s32 rx = x1, ry = y1;
  if (!exact) {
    rx = ry = 0x7FFFFFFF;
    psm_rect_reach(c.fpsm, c.fbw, x1, y1, rx, ry);
    if (facts.z_written) psm_rect_reach(c.zpsm, c.fbw, x1, y1, rx, ry);
  }
  run_bounds(run.reach, rx, ry, c);
}
// Whether the run still holds for another primitive of its draw state, as far as memory goes: no
// image or CLUT written since it began, and room to note what it writes when it grows.
[[gnu::always_inline]] inline bool run_holds_memory() {
  return run.valid && run.write_gen == vram_write_gen && run.clut_gen == clut_generation &&
         dst_range_count < DST_RANGE_MAX;
}
// Whether a primitive whose vertices' largest x and y are lanes 0 and 1 of hi stays within the
// run's columns and rows, by the bounds alone; false when they cannot tell (a NaN is within
// nothing).
[[gnu::always_inline]] inline bool within_run_bounds(u32 kind, __m128 hi, const RunBounds& b) {
  const bool wide = kind == GS_KIND_TRIANGLE || kind == GS_KIND_SPRITE;
  __m128 bound = _mm_castsi128_ps(_mm_loadl_epi64(
      reinterpret_cast<const __m128i*>(wide ? &b.tx1 : &b.px1)));
  if (kind == GS_KIND_LINE) bound = _mm_sub_ps(bound, _mm_set1_ps(1.0f));
  const __m128 within = _mm_and_ps(_mm_cmple_ps(hi, bound), _mm_cmpge_ps(hi, _mm_set1_ps(-kNear)));
  return (_mm_movemask_ps(within) & 3) == 3;
}

// A vertex in the pieces it was stored by (x y z rgba, s t q u, v): an assignment of this size
// may become a string instruction, slow to start.
[[gnu::always_inline]] inline void vertex_copy(GsVertex& to, const GsVertex& from) {
  u8* d = reinterpret_cast<u8*>(&to);
  const u8* f = reinterpret_cast<const u8*>(&from);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(f)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16)));
  std::memcpy(d + 32, f + 32, 4);
}

// The frame buffer tally's entry of the last primitive.
GsFbTally* fb_tally_last = gs_fb_tally;

// The kick of every primitive that does not take the quick way.
[[gnu::noinline]] void kick_full(u32 kind, const GsVertex* p0, const GsVertex* p1,
                                 const GsVertex* p2, u32 fog);

}  // namespace gs_prim

using namespace gs_prim;

void gs_vertex_kick(u32 x, u32 y, u32 z, u32 fog, int kick) { gs_vertex_add(x, y, z, fog, kick); }

namespace gs_prim {

// Most primitives go on with the run of the one before, in a batch with room, with no log or
// capture on: they take their run's entry and texture and count in the tally's last entry, as
// kick_full would make them, without its register-heavy frame. Anything else goes there. Inline
// in the GIF's vertex loop, where the kind is known and the vertices are there: no call, no tests
// of the kind or of missing vertices.
// The part of the test that only the GS thread's own register writes, transfers, full kicks and
// batch hand-overs change (none of which happens between two short kicks of one vertex loop).
[[gnu::always_inline]] inline bool short_kick_state() {
  return gs_batch.prims && !fasttest && draw_ctx_valid && gs.draw_writes == draw_writes_seen &&
         !logs_on && !arealog && run_holds_memory() && fb_tally_last->count &&
         fb_tally_last->fbp == draw_ctx.fbp;
}
void run_grow(u32 kind, __m128 hi);
// What short_kick did: nothing (the primitive needs the full kick), queued it within the run,
// or queued it and grew the run (whose state the next kick tests again).
enum ShortKick { KICK_FULL = 0, KICK_HELD, KICK_GREW };
// The rest, then the short kick of a primitive whose vertices' box is `box`; fill(q) writes the
// record's kind, fog and vertices. Counted: it counts as a draw, a use of the run's texture and
// in the tally's last entry (else the caller counts it, with short_kick_counts).
template <bool Counted = true, class Fill>
[[gnu::always_inline]] inline ShortKick short_kick_box(u32 kind, const BoxPair& box, Fill&& fill) {
  GsBatch& b = gs_batch;
  const int count = b.count;
  const bool quick = count + 8 < GS_BATCH_MAX && !gs_capture::draw_log &&
                     display_drawn.load(std::memory_order_relaxed) &&
                     vsync_count.load(std::memory_order_relaxed) == draw_frame &&
                     gs_renderer.load(std::memory_order_relaxed) == 0;
  if (!quick) return KICK_FULL;
  // The oversize test of diagnostics on x and y side by side (lanes 0 and 1): a NaN is not
  // oversized.
  if (kind != GS_KIND_SPRITE &&
      (_mm_movemask_ps(_mm_cmpgt_ps(_mm_sub_ps(box.hi, box.lo), _mm_set1_ps(1024.0f))) & 3))
    return KICK_FULL;
  // Beyond the run's bounds, the run grows: the full kick's own tests would find no hazard and
  // the run's texture entry as it is (the one used last: no look-up or reset since).
  const bool grows = !within_run_bounds(kind, box.hi, run.reach);
  if (grows && (run.tex_in_extent || (run.tex && run.tex != gs_tex::last_used))) return KICK_FULL;
  GsPrim& q = b.prims[count];
  const char* ahead = reinterpret_cast<const char*>(&b.prims[count + 8]);
  for (u32 line = 0; line < sizeof(GsPrim); line += 64) prefetch_for_write(ahead + line);
  fill(q);
  q.state = run.state;
  b.count = count + 1;
  if (Counted) {
    ++draw_count;
    if (run.tex) tex_cache_use(run.tex);
    ++fb_tally_last->count;
  }
  if (!grows) return KICK_HELD;
  run_grow(kind, box.hi);
  return KICK_GREW;
}
// A record's kind, fog and vertices from vertices in memory (p1 and p2 where its kind has them).
[[gnu::always_inline]] inline void record_fill(GsPrim& q, u32 kind, const GsVertex* p0,
                                               const GsVertex* p1, const GsVertex* p2, u32 fog) {
  q.kind = u8(kind);
  q.fog[0] = u8(fog);
  q.fog[1] = u8(fog >> 8);
  q.fog[2] = u8(fog >> 16);
  vertex_copy(q.v[0], *p0);
  if (p1) vertex_copy(q.v[1], *p1);
  if (p2) vertex_copy(q.v[2], *p2);
}
// The short kick of vertices in memory.
[[gnu::always_inline]] inline ShortKick short_kick(u32 kind, const GsVertex* p0, const GsVertex* p1,
                                                   const GsVertex* p2, u32 fog) {
  return short_kick_box(kind, vertex_box_pair(p0, p1, p2),
                        [&](GsPrim& q) { record_fill(q, kind, p0, p1, p2, fog); });
}

// A primitive of the run beyond its bounds, queued: the run reaches its last column and row,
// what it reads and writes grows with it (the ranges only where their ends move: each is in the
// one entry of its buffer, which reaches the end before), and it ends if it now meets its
// texture, as kick_full makes it.
[[gnu::noinline]] void run_grow(u32 kind, __m128 hi) {
  const GsDrawCtx& c = draw_ctx;  // (the run's entry is a copy of it)
  const s32 px = prim_last(kind, _mm_cvtss_f32(hi), c.scax1);
  const s32 py = prim_last(kind, _mm_cvtss_f32(_mm_movehdup_ps(hi)), c.scay1);
  s32 x1 = px > run.x1 ? px : run.x1, y1 = py > run.y1 ? py : run.y1;
  if (x1 == run.x1 && y1 == run.y1) return;  // within after all
  if (run.reads) reads_add(c, x1, y1);
  const u32 frame_end = c.fbp + psm_rect_end(c.fpsm, c.fbw, x1, y1);
  const u32 z_end = c.zbp + psm_rect_end(c.zpsm, c.fbw, x1, y1);
  if (frame_end != run.frame_end) dst_range_add(c.fbp, frame_end, c.fpsm, c.fbp, c.fbw);
  if (facts.z_written && z_end != run.z_end) dst_range_add(c.zbp, z_end, c.zpsm, c.zbp, c.fbw);
  run.valid = !draws_into_texture(c, frame_end, z_end);
  run.x1 = x1;
  run.y1 = y1;
  run.frame_end = frame_end;
  run.z_end = z_end;
  run_bounds(run.exact, x1, y1, c);
  run_reach(c, run.reads, x1, y1);  // (a run whose texture lies in the extent does not grow here)
}

// Short kicks of the run whose texture is the cache's last used, as the kick before them left it,
// counted at once.
[[gnu::always_inline]] inline void short_kick_counts(u32 n) {
  draw_count += s32(n);
  if (run.tex) tex_cache_use(run.tex, n);
  fb_tally_last->count += n;
}

// The kick of the GIF's vertex loop: after a short kick within the run, the next one of the
// loop needs only the tests of short_kick.
struct LoopKick {
  bool state_held = false;
  // The short kicks made since the last one that counted itself, counted before anything else
  // of the GS thread reads the counts (a full kick, the loop's end): a kick after one held in the
  // run finds the run, its texture (the cache's last used) and the tally's entry as they were.
  u32 uncounted = 0;
  [[gnu::always_inline]] void count() {
    if (uncounted) short_kick_counts(uncounted);
    uncounted = 0;
  }
  // The primitive of the vertices at p0, p1 and p2.
  [[gnu::always_inline]] void operator()(u32 kind, const GsVertex* p0, const GsVertex* p1,
                                         const GsVertex* p2, u32 fog) {
    (*this)(kind, vertex_box_pair(p0, p1, p2),
            [&](GsPrim& q) { record_fill(q, kind, p0, p1, p2, fog); },
            [&] { kick_full(kind, p0, p1, p2, fog); });
  }
  // The primitive whose vertices' box is `box`: fill(q) writes its record's kind, fog and
  // vertices on the short kick, full() makes the full kick.
  template <class Fill, class Full>
  [[gnu::always_inline]] void operator()(u32 kind, const BoxPair& box, Fill&& fill, Full&& full) {
    ShortKick k;
    if (state_held) {
      k = short_kick_box<false>(kind, box, fill);
      uncounted += k != KICK_FULL;
      if (k == KICK_HELD) return;
      count();
    } else {
      k = short_kick_state() ? short_kick_box(kind, box, fill) : KICK_FULL;
    }
    state_held = k == KICK_HELD;
    if (k == KICK_FULL) full();
  }
};

// The registers a whole vertex at `at` writes (ST, and RGBAQ with the ST quadword's Q).
[[gnu::always_inline]] inline void whole_vertex_regs(const u8* at) {
  u64 st, st_hi;
  std::memcpy(&st, at, 8);
  std::memcpy(&st_hi, at + 8, 8);
  gs.st = st;
  gs.saved_q = u32(st_hi);
  gs.rgbaq = packed_rgba(at + 16) | (st_hi << 32);
}

template <u32 Prim, u32 Xyz>
[[gnu::noinline]] u32 vertex_run(const u8* data, u32 i, u32 count, s32& loops_left, u64 uv,
                                 u64 xyoff) {
  int n = gs.vq_count, f = gs.vq_first;
  // (in a local: the vertex's stores may not write it)
  const s32 loops = loops_left;
  LoopKick kick;
  // The vertices the tag has left and the packet holds whole, counted once.
  const u32 whole = (count - i) / 3;
  const s32 todo = loops <= 0 ? 0 : u32(loops) < whole ? loops : s32(whole);
  for (s32 vertices = 0; vertices < todo; ++vertices, i += 3) {
    const u8* at = data + size_t(i) * 16;
    u64 pos_lo, pos_hi;
    std::memcpy(&pos_lo, at + 32, 8);
    std::memcpy(&pos_hi, at + 40, 8);
    whole_vertex_regs(at);
    // (the fields as packed_vertex takes them apart)
    constexpr bool fog = Xyz == 4;
    gs_vertex_step<Prim>(n, f, u32(pos_lo & 0xFFFF), u32((pos_lo >> 32) & 0xFFFF),
                         fog ? u32((pos_hi >> 4) & 0xFFFFFF) : u32(pos_hi),
                         fog ? u32((pos_hi >> 36) & 0xFF) : 0, !((pos_hi >> 47) & 1), gs.rgbaq,
                         gs.st, uv, xyoff, kick);
  }
  kick.count();
  loops_left = loops - todo;
  gs.vq_count = n;
  gs.vq_first = f;
  gs.vertex_kicks += todo;
  return i;
}

// A vertex of the GIF's whole vertices in the pieces it is stored by (x y z rgba, s t q u, v)
// and its fog, from its quadwords at `at` (ST, RGBAQ, XYZF2 for Xyz 4 or XYZ2 for 5), with the
// loop's offset, u and v (whole_vertex_form).
struct WholeVertex {
  __m128i xyz_rgba, stq_u;
  u32 v_bits;
  u32 fog;
};
// The vertex's fixed parts over a loop: the offset to take off x and y, u and v.
struct WholeVertexForm {
  __m128i offset;  // lanes 0 and 1
  __m128 vu;       // v and u in lanes 2 and 3, as floats
  u32 v_bits;
};
[[gnu::always_inline]] inline WholeVertexForm whole_vertex_form(u64 uv, u64 xyoff) {
  WholeVertexForm w;
  w.offset = _mm_setr_epi32(s32(xyoff & 0xFFFF), s32((xyoff >> 32) & 0xFFFF), 0, 0);
  w.vu = _mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(0, 0, s32((uv >> 16) & 0x3FFF), s32(uv & 0x3FFF))),
                    _mm_set1_ps(0.0625f));
  w.v_bits = u32(_mm_extract_ps(w.vu, 2));
  return w;
}
// (as packed_vertex takes the position apart, and gs_vertex_step converts and stores it)
template <u32 Xyz>
[[gnu::always_inline]] inline WholeVertex whole_vertex(const u8* at, const WholeVertexForm& w) {
  const auto quad = [at](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k)); };
  const __m128i pos = quad(2);
  const __m128 xy = _mm_mul_ps(
      _mm_cvtepi32_ps(_mm_sub_epi32(_mm_and_si128(pos, _mm_setr_epi32(0xFFFF, 0xFFFF, 0, 0)), w.offset)),
      _mm_set1_ps(0.0625f));
  const __m128i z = Xyz == 4 ? _mm_and_si128(_mm_srli_epi32(pos, 4), _mm_setr_epi32(0, 0, 0xFFFFFF, 0))
                             : _mm_and_si128(pos, _mm_setr_epi32(0, 0, -1, 0));
  const __m128i rgba = _mm_shuffle_epi8(quad(1), _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                               -1, -1, -1, 0, 4, 8, 12));
  WholeVertex v;
  v.xyz_rgba = _mm_or_si128(_mm_or_si128(_mm_castps_si128(xy), z), rgba);
  // S, T and Q are the ST quadword's first three words (Q from the ST quadword).
  v.stq_u = _mm_castps_si128(_mm_blend_ps(_mm_castsi128_ps(quad(0)), w.vu, 8));
  v.v_bits = w.v_bits;
  u32 top;
  std::memcpy(&top, at + 44, 4);
  v.fog = Xyz == 4 ? (top >> 4) & 0xFF : 0;
  return v;
}
[[gnu::always_inline]] inline void vertex_store(u8* to, const WholeVertex& v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v.xyz_rgba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), v.stq_u);
  std::memcpy(to + 32, &v.v_bits, 4);
}
// Triangle strips' whole vertices, most of the GIF's vertices: vertex_run's work, each vertex
// converted a piece of its record at a time and the record's last vertex written from those
// registers (not read back from the queue), the queue's two vertices reached by pointers that
// move on by one per vertex (no index arithmetic), their fog carried along and stored at the
// end; the registers ST and RGBAQ written once, as the last vertex leaves them (and before a
// full kick, whose logs show them).
template <u32 Xyz>
[[gnu::noinline]] u32 strip_run(const u8* data, u32 i, u32 count, s32& loops_left, u64 uv, u64 xyoff) {
  const s32 loops = loops_left;
  const u32 whole = (count - i) / 3;
  const s32 todo = loops <= 0 ? 0 : u32(loops) < whole ? loops : s32(whole);
  // The strip's first vertices (until two are queued) draw nothing.
  s32 done = 0;
  while (done < todo && gs.vq_count < 2) {
    s32 one = 1;
    i = vertex_run<4, Xyz>(data, i, i + 3, one, uv, xyoff);
    ++done;
  }
  if (done == todo) {
    loops_left = loops - todo;
    return i;
  }
  const s32 peeled = done;  // (counted by vertex_run)
  // The queue's two vertices, then the slot the next one goes to (a fuller queue goes on from
  // its first two, as gs_vertex_step's does): each vertex moves them on by one.
  GsVertex* q0 = &gs.vq[gs.vq_first];
  GsVertex* q1 = &gs.vq[gs.vq_first == 2 ? 0 : gs.vq_first + 1];
  GsVertex* q2 = &gs.vq[3 - (q0 - gs.vq) - (q1 - gs.vq)];
  auto fog_of = [](const GsVertex* v) { return u32(gs.vq_fog[v - gs.vq]); };
  u32 fogs = fog_of(q0) | fog_of(q1) << 8;  // the two vertices' fog
  u32 last_fogs = 0;                         // the last primitive's
  const WholeVertexForm form = whole_vertex_form(uv, xyoff);
  LoopKick kick;
  const auto xy = [](const GsVertex* v) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v->x)));
  };
  for (; done < todo; ++done, i += 3) {
    const u8* at = data + size_t(i) * 16;
    const WholeVertex v = whole_vertex<Xyz>(at, form);
    vertex_store(reinterpret_cast<u8*>(q2), v);
    const u32 fog = fogs | v.fog << 16;  // (the queue's fog is stored at the end)
    u32 top;
    std::memcpy(&top, at + 44, 4);
    if (!(top & 0x8000)) {  // (ADC, bit 47: the strip moves on without drawing)
      BoxPair box;
      const __m128 xy2 = _mm_castsi128_ps(_mm_move_epi64(v.xyz_rgba));
      box.lo = box.hi = xy(q0);
      box.lo = _mm_min_ps(xy(q1), box.lo);
      box.hi = _mm_max_ps(xy(q1), box.hi);
      box.lo = _mm_min_ps(xy2, box.lo);
      box.hi = _mm_max_ps(xy2, box.hi);
      kick(
          GS_KIND_TRIANGLE, box,
          [&](GsPrim& r) {
            const u32 kind_fog = GS_KIND_TRIANGLE | fog << 8;
            static_assert(offsetof(GsPrim, kind) == 8 && offsetof(GsPrim, fog) == 9 &&
                              offsetof(GsPrim, v) == 12,
                          "the kind and fog in one word, then the vertices");
            std::memcpy(reinterpret_cast<u8*>(&r) + 8, &kind_fog, 4);
            vertex_copy(r.v[0], *q0);
            vertex_copy(r.v[1], *q1);
            vertex_store(reinterpret_cast<u8*>(&r.v[2]), v);
          },
          [&] {
            whole_vertex_regs(at);
            kick_full(GS_KIND_TRIANGLE, q0, q1, q2, fog);
          });
    }
    last_fogs = fog;
    fogs = fog >> 8;
    GsVertex* const first = q0;
    q0 = q1;
    q1 = q2;
    q2 = first;
  }
  kick.count();
  // The fog of the last three vertices (the last primitive's), in the order they came, where
  // they are queued.
  gs.vq_fog[q2 - gs.vq] = u8(last_fogs);
  gs.vq_fog[q0 - gs.vq] = u8(last_fogs >> 8);
  gs.vq_fog[q1 - gs.vq] = u8(last_fogs >> 16);
  const int f = int(q0 - gs.vq);
  whole_vertex_regs(data + size_t(i - 3) * 16);
  loops_left = loops - todo;
  gs.vq_count = 2;
  gs.vq_first = f;
  gs.vertex_kicks += todo - peeled;
  return i;
}

}  // namespace gs_prim

u32 gs_vertex_run(u32 prim, u32 xyz, const u8* data, u32 i, u32 count, s32& loops, u64 uv,
                  u64 xyoff) {
  switch ((prim & 7) * 2 + (xyz == 4)) {
#define VERTEX_RUN(P)                                                           \
  case 2 * P: return vertex_run<P, 5>(data, i, count, loops, uv, xyoff);        \
  case 2 * P + 1: return vertex_run<P, 4>(data, i, count, loops, uv, xyoff);
    VERTEX_RUN(0) VERTEX_RUN(1) VERTEX_RUN(2) VERTEX_RUN(3)
    VERTEX_RUN(5) VERTEX_RUN(6) VERTEX_RUN(7)
#undef VERTEX_RUN
    case 2 * 4: return strip_run<5>(data, i, count, loops, uv, xyoff);
    case 2 * 4 + 1: return strip_run<4>(data, i, count, loops, uv, xyoff);
  }
  return i;
}

void gs_prim_kick(u32 kind, const GsVertex* p0, const GsVertex* p1, const GsVertex* p2, u32 fog) {
  if (!short_kick_state() || short_kick(kind, p0, p1, p2, fog) == KICK_FULL)
    kick_full(kind, p0, p1, p2, fog);
}

void gs_prim::kick_full(u32 kind, const GsVertex* p0, const GsVertex* p1, const GsVertex* p2,
                        u32 fog) {
  if (!gs_batch.prims) raster_setup();
  if (fasttest && fast_test_drop()) {
    ++gs.vertex_kicks;
    return;
  }
  // The primitive is made where it will be queued (the spare one when the batch is full); a
  // flush on the way moves it to the batch's front.
  static GsPrim spare;
  GsPrim* p = gs_batch.count < GS_BATCH_MAX ? &gs_batch.prims[gs_batch.count] : &spare;
  // The record a few primitives on is asked for, to be written: the team read it last, from
  // other processors' caches, and the write would wait for those copies to go.
  if (gs_batch.count + 8 < GS_BATCH_MAX) {
    const char* ahead = reinterpret_cast<const char*>(&gs_batch.prims[gs_batch.count + 8]);
    for (u32 line = 0; line < sizeof(GsPrim); line += 64) prefetch_for_write(ahead + line);
  }
  bool fresh;
  GsDrawCtx& ctx = current_draw_ctx(fresh);
  const BoxPair pair = vertex_box_pair(p0, p1, p2);
  const Box box = box_of(pair);
  p->kind = u8(kind);
  p->fog[0] = u8(fog);
  p->fog[1] = u8(fog >> 8);
  p->fog[2] = u8(fog >> 16);
  p->v[0] = *p0;
  if (p1) p->v[1] = *p1;
  if (p2) p->v[2] = *p2;
  diagnostics(*p, ctx, box);
  if (gs_batch.count >= GS_BATCH_MAX) gs_batch_submit();

  // The first primitive needs the renderer choice; with the GPU, its queue-time steps.
  if (gs_renderer.load(std::memory_order_relaxed) == -1) gs_renderer_settle();
  const bool gpu = gs_renderer.load(std::memory_order_relaxed) == 1;
  const bool run_holds = !fresh && !gpu && run_holds_memory();
  // Most primitives of a run lie well within what it has reached: the bounds tell that without
  // their last column and row.
  const bool within = run_holds && within_run_bounds(kind, pair.hi, run.exact);
  s32 x1 = 0, y1 = 0;
  bool reads = false;
  if (!within) x1 = prim_last(kind, box.x1, ctx.scax1), y1 = prim_last(kind, box.y1, ctx.scay1);
  const bool in_run = within || (run_holds && x1 <= run.x1 && y1 <= run.y1);
  if (in_run) {
    // (the draw state holds the run's texture already: it was copied into the run's entry)
    if (run.tex) tex_cache_use(run.tex);
  } else {
    // Hazards: a texture read from memory that the pending primitives draw into starts a new
    // batch (the team draws the batches in order, so the primitive reads what they drew).
    if (tex_in_extent(ctx)) gs_batch_submit();
    if (ctx.tme)
      for (int i = 0; i < dst_range_count; ++i)
        if (blocks_meet(facts.tex_lo, facts.tex_end, dst_ranges[i].lo, dst_ranges[i].hi)) {
          gs_batch_submit();
          break;
        }
    if (gpu) {
      ctx.tex = nullptr;
      gpu_kick_prepare(ctx, kind, x1, y1);
    } else {
      ctx.gpu_clut_slot = -1;
      ctx.tex = ctx.tme ? tex_cache_get(ctx) : nullptr;
      reads = reads_add(ctx, run_holds && x1 < run.x1 ? run.x1 : x1, run_holds && y1 < run.y1 ? run.y1 : y1);
    }
  }
  if (arealog) {
    p->state = &ctx;
    area_stats(*p);
  }

  if (!display_drawn.load(std::memory_order_relaxed)) {
    const u64 dispfb = (gs_priv.pmode.load(std::memory_order_relaxed) & 2)
                           ? gs_priv.dispfb2.load(std::memory_order_relaxed)
                           : gs_priv.dispfb1.load(std::memory_order_relaxed);
    if (ctx.fbp == u32(dispfb & 0x1FF) * 32) display_drawn.store(true, std::memory_order_relaxed);
  }

  // (the entry of the last primitive first: the tally's targets are distinct)
  if (fb_tally_last->count && fb_tally_last->fbp == ctx.fbp) {
    ++fb_tally_last->count;
  } else {
    for (GsFbTally& t : gs_fb_tally) {
      if (t.count && t.fbp == ctx.fbp) {
        ++t.count;
        fb_tally_last = &t;
        break;
      }
      if (!t.count) {
        t = {ctx.fbp, 1};
        fb_tally_last = &t;
        break;
      }
    }
  }

  GsPrim& q = gs_batch.prims[gs_batch.count++];
  if (&q != p) {
    q.v[0] = p->v[0];
    if (p1) q.v[1] = p->v[1];
    if (p2) q.v[2] = p->v[2];
    q.kind = u8(kind);
    std::memcpy(q.fog, p->fog, sizeof q.fog);
  }
  if (in_run) {
    q.state = run.state;
    return;
  }
  q.state = batch_state();
  // What it writes: its buffers up to its last column and row.
  const GsDrawCtx& c = *q.state;
  if (run_holds && run.valid) {  // the run goes on, further out (unless handed over since)
    x1 = x1 > run.x1 ? x1 : run.x1;
    y1 = y1 > run.y1 ? y1 : run.y1;
  }
  if (c.fbp < gs_batch.dst_lo) gs_batch.dst_lo = c.fbp;
  if (facts.dst_end > gs_batch.dst_hi) gs_batch.dst_hi = facts.dst_end;
  const u32 frame_end = c.fbp + psm_rect_end(c.fpsm, c.fbw, x1, y1);
  const u32 z_end = c.zbp + psm_rect_end(c.zpsm, c.fbw, x1, y1);
  dst_range_add(c.fbp, frame_end, c.fpsm, c.fbp, c.fbw);
  if (facts.z_written) dst_range_add(c.zbp, z_end, c.zpsm, c.zbp, c.fbw);
  if (gpu) gpu_kick_mark(q);
  const bool self_hazard = (c.tme && facts.tex_in_dst) || draws_into_texture(c, frame_end, z_end);
  const bool in_extent = tex_in_extent(c);
  run = {!gpu && !self_hazard, vram_write_gen, clut_generation, c.tex, &c, x1, y1, {}, {},
         frame_end, z_end, in_extent, reads};
  run_bounds(run.exact, x1, y1, c);
  run_reach(c, reads || in_extent, x1, y1);
}

void gs_prim_reset() {
  // Batches a run left queued draw into the VRAM the start-up is about to take over.
  raster_drain();
  drawlog = host::env_int("PS2_DRAWLOG", -1);
  copylog = host::env_int("PS2_COPYLOG", -1);
  fasttest = host::env_set("PS2_FASTTEST");
  shot = host::env_int("PS2_SHOT", 0);
  draw_frame = 0;
  draw_count = 0;
  oversize_count = 0;
  huge_lines = copy_lines = draw_lines = 0;
  const char* box = host::env_get("PS2_REGIONLOG");
  region_on = box && std::sscanf(box, "%d,%d,%d,%d", &region_box[0], &region_box[1],
                                 &region_box[2], &region_box[3]) == 4;
  region_lines = 0;
  logs_on = region_on || copylog >= 0 || drawlog >= 0;
  arealog = host::env_set("PS2_AREALOG");
  area_count = 0;
  area_started = area_printed = false;
  draw_ctx_valid = false;
  run.valid = false;
  display_drawn.store(false);
  for (GsFbTally& t : gs_fb_tally) t = {};
  gs_batch_reset();
}

void gs_batch_reset() {
  // A range past the end of VRAM wraps to its first pages: all of VRAM is counted.
  for (int i = 0; i < dst_range_count; ++i)
    if (dst_ranges[i].hi > VRAM_BLOCKS)
      vram_pages_touch(0, VRAM_BLOCKS);
    else
      vram_pages_touch(dst_ranges[i].lo, dst_ranges[i].hi);
  vram_ranges_reset();
  gpu_kick_reset();
  gs_batch.count = 0;
  gs_batch.state_count = 0;
  run.valid = false;
  gs_batch.dst_lo = 0xFFFFFFFFu;
  gs_batch.dst_hi = 0;
  gs_batch.read_count = 0;
  gs_batch.reads_clut = false;
}
