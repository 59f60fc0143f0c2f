// Building the GPU batch: states, primitives, tile binning in submission order, CLUT slots and
// the texture-copy ranges.
#include "runtime/gs_gpu/gpu_batch.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/gs/pixel.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_dispatch.h"
#include "runtime/host/env.h"

GpuClutSlots gpu_clut_slots;
int gpu_clut_held = -1;
GpuBuildStats gpu_build_stats;

namespace gs_gpu_batch {

// Scratch kept from batch to batch.
struct Scratch {
  std::vector<u32> states, prims;
  std::vector<u16> rects;  // tx0, ty0, tx1, ty1 per kept primitive
  std::vector<u32> source;  // the queued primitive of each kept one
  std::vector<u32> counter = std::vector<u32>(GPU_TILE_COUNT);
  std::vector<u32> offset = std::vector<u32>(GPU_TILE_COUNT);
  std::vector<u32> touched;
  std::vector<GpuTile> tiles;
  std::vector<u32> indices;
  std::vector<GpuCopyRange> ranges;
  bool page_mark[VRAM_PAGES] = {};
  GpuBatchStreams streams{};
};
Scratch* scratch = nullptr;

inline s64 ceil_i(f32 v) { return gs_pixel::trunc_s32(std::ceil(v)); }
inline s64 floor_i(f32 v) { return gs_pixel::trunc_s32(std::floor(v)); }

inline u32 vertex_count(u32 kind) {
  return kind == GS_KIND_TRIANGLE ? 3 : kind == GS_KIND_POINT ? 1 : 2;
}

// The texel coordinates one primitive can read on one axis: its coordinate span widened by a
// texel (bilinear taps), as the axis's wrap mode maps it; `whole` when the span is unknown.
// Every coordinate the mode can produce from the span is covered, also where a region mode
// reads past the texture's nominal size, so no texel the draw reads is left out of the copy.
void texel_span(f32 lo_f, f32 hi_f, u32 mode, s64 size, s64 min, s64 max, bool whole, s64& lo,
                s64& hi) {
  const s64 a = s64(gs_tex::floor_int(lo_f)) - 1, b = s64(-gs_tex::floor_int(-hi_f)) + 1;
  auto clamp = [](s64 v, s64 l, s64 h) { return v < l ? l : v > h ? h : v; };
  switch (mode) {
    case 0:  // repeat
      lo = 0, hi = size - 1;
      if (!whole && a >= 0 && b < size) lo = a, hi = b;
      return;
    case 1:  // clamp
      lo = whole ? 0 : clamp(a, 0, size - 1);
      hi = whole ? size - 1 : clamp(b, 0, size - 1);
      return;
    case 2:  // region clamp
      if (min > max) {
        lo = max, hi = min;  // only the two bounds come out
      } else {
        lo = whole ? min : clamp(a, min, max);
        hi = whole ? max : clamp(b, min, max);
      }
      return;
    default:  // region repeat: max | (c & min)
      lo = max;
      hi = max | min;
      return;
  }
}

// Marks the VRAM pages of a primitive's texel rectangle.
void mark_texture_pages(const GsPrim& p, const u32* state, bool* marks) {
  static const bool full_copy = host::env_set("PS2_GPU_FULLCOPY");
  const u32 n = vertex_count(p.kind);
  const s64 tw = state[GST_TW], th = state[GST_TH];
  bool whole = full_copy;
  f32 u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  for (u32 k = 0; k < n && !whole; ++k) {
    const GsVertex& v = p.v[k];
    // A sprite divides both corners by the q of its second vertex.
    const f32 q = p.kind == GS_KIND_SPRITE ? p.v[1].q : v.q;
    f32 u, t;
    if (state[GST_FLAGS] & GSF_FST) {
      u = v.u;
      t = v.v;
    } else if (q > 0.0f) {
      u = v.s / q * f32(tw);
      t = v.t / q * f32(th);
    } else {
      whole = true;  // no bound from a vertex behind the eye
      break;
    }
    if (k == 0 || u < u0) u0 = u;
    if (k == 0 || u > u1) u1 = u;
    if (k == 0 || t < v0) v0 = t;
    if (k == 0 || t > v1) v1 = t;
  }
  s64 xa, xb, ya, yb;
  texel_span(u0, u1, state[GST_WMS], tw, state[GST_MINU], state[GST_MAXU], whole, xa, xb);
  texel_span(v0, v1, state[GST_WMT], th, state[GST_MINV], state[GST_MAXV], whole, ya, yb);
  const u32 psm = state[GST_TPSM], tbp = state[GST_TBP], tbw = state[GST_TBW];
  psm_rect_pages(psm, tbp, tbw, u32(xa), u32(ya), u32(xb), u32(yb),
                 [marks](u32 page, bool) { marks[page] = true; });
}

}  // namespace gs_gpu_batch

int gpu_clut_slot_take() {
  GpuClutSlots& s = gpu_clut_slots;
  if (s.count > 0 && s.last_gen == clut_generation) return s.count - 1;
  if (s.count == GPU_CLUT_SLOTS) return -1;
  u32* w = s.words + size_t(s.count) * GPU_CLUT_WORDS;
  std::memcpy(w, gs.clut32, sizeof gs.clut32);
  for (u32 i = 0; i < 512; ++i) w[256 + i] = gs.clut16[i];
  s.palette[s.count] = gpu_clut_held;
  s.last_gen = clut_generation;
  return s.count++;
}

void gpu_clut_slots_reset() { gpu_clut_slots.count = 0; }

void gpu_clut_slots_settle() {
  GpuClutSlots& s = gpu_clut_slots;
  bool any = false;
  for (int k = 0; k < s.count && !any; ++k) any = s.palette[k] >= 0;
  if (!any) return;
  const u32* palettes = gpu_palettes_read();
  for (int k = 0; k < s.count; ++k) {
    if (s.palette[k] < 0) continue;
    if (palettes)
      std::memcpy(s.words + size_t(k) * GPU_CLUT_WORDS, palettes + size_t(s.palette[k]) * GPU_PALETTE_WORDS,
                  GPU_PALETTE_WORDS * 4);
    s.palette[k] = -1;
  }
}

void gs_pack_gstate(u32 out[STATE_WORDS], const GsPrim& p) {
  const GsDrawCtx& c = p.ctx();
  std::memset(out, 0, STATE_WORDS * 4);
  out[GST_FBP] = c.fbp;
  out[GST_FBW] = c.fbw;
  out[GST_FPSM] = c.fpsm;
  out[GST_FBMSK] = c.fbmsk;
  out[GST_ZBP] = c.zbp;
  out[GST_ZPSM] = c.zpsm;
  out[GST_ZMSK] = c.zmsk;
  out[GST_TEST] = c.test;
  out[GST_SX0] = u32(c.scax0);
  out[GST_SX1] = u32(c.scax1);
  out[GST_SY0] = u32(c.scay0);
  out[GST_SY1] = u32(c.scay1);
  u32 flags = 0;
  if (c.regs.fba & 1) flags |= GSF_FBA;
  if (c.pabe & 1) flags |= GSF_PABE;
  if (c.colclamp & 1) flags |= GSF_COLCLAMP;
  if (c.iip) flags |= GSF_IIP;
  if (c.fst) flags |= GSF_FST;
  if (c.abe) flags |= GSF_ABE;
  if (c.tme) flags |= GSF_TME;
  out[GST_ALPHA] = u32(c.regs.alpha);
  out[GST_AFIX] = u32(c.regs.alpha >> 32);
  if (c.tme) {
    if (c.tcc) flags |= GSF_TCC;
    if (c.bilinear) flags |= GSF_BILINEAR;
    out[GST_TBP] = c.tbp0;
    out[GST_TBW] = c.tbw;
    out[GST_TPSM] = c.tpsm;
    out[GST_TW] = u32(c.tw);
    out[GST_TH] = u32(c.th);
    out[GST_TFX] = c.tfx;
    out[GST_WMS] = c.wms;
    out[GST_WMT] = c.wmt;
    out[GST_MINU] = c.minu;
    out[GST_MAXU] = c.maxu;
    out[GST_MINV] = c.minv;
    out[GST_MAXV] = c.maxv;
    out[GST_CPSM] = c.cpsm;
    out[GST_CSA] = c.csa;
    out[GST_TEXA] = u32(c.texa & 0xFF) | u32((c.texa >> 15) & 1) << 8 | u32((c.texa >> 32) & 0xFF) << 16;
    out[GST_CLUT] = u32(c.gpu_clut_slot);
    // A texture overlapping what the draw writes is sampled from a copy made before it: the
    // pages of its texels (as far as the wrap modes reach, past its width too) against the
    // frame's and a written depth buffer's, around VRAM's end as well.
    const u32 tend = tex_reach_end(c, true);
    const u32 fend = c.fbp + psm_rect_end(c.fpsm, c.fbw, c.scax1, c.scay1);
    bool overlap = blocks_meet(c.tbp0, tend, c.fbp, fend);
    if (!overlap && c.zmode > 0 && !c.zmsk) {
      const u32 zend = c.zbp + psm_rect_end(c.zpsm, c.fbw, c.scax1, c.scay1);
      overlap = blocks_meet(c.tbp0, tend, c.zbp, zend);
    }
    if (overlap) flags |= GSF_TEXCOPY;
  }
  out[GST_FLAGS] = flags;
}

const GpuBatchStreams& gs_gpu_build(const GsPrim* prims, int count) {
  using namespace gs_gpu_batch;
  if (!scratch) scratch = new Scratch;  // kept for the run
  Scratch& s = *scratch;
  s.states.clear();
  s.prims.clear();
  s.rects.clear();
  s.source.clear();
  s.touched.clear();
  s.tiles.clear();
  s.ranges.clear();
  u64 pairs = 0;

  for (int i = 0; i < count; ++i) {
    const GsPrim& p = prims[i];
    const GsDrawCtx& c = p.ctx();
    if (p.kind != GS_KIND_POINT && p.kind != GS_KIND_LINE && p.kind != GS_KIND_TRIANGLE &&
        p.kind != GS_KIND_SPRITE)
      continue;
    const u32 n = vertex_count(p.kind);
    f32 minx = p.v[0].x, maxx = minx, miny = p.v[0].y, maxy = miny;
    for (u32 k = 1; k < n; ++k) {
      minx = p.v[k].x < minx ? p.v[k].x : minx;
      maxx = p.v[k].x > maxx ? p.v[k].x : maxx;
      miny = p.v[k].y < miny ? p.v[k].y : miny;
      maxy = p.v[k].y > maxy ? p.v[k].y : maxy;
    }
    s64 x0, x1, y0, y1;
    if (p.kind == GS_KIND_TRIANGLE || p.kind == GS_KIND_SPRITE) {
      x0 = ceil_i(minx), x1 = ceil_i(maxx) - 1, y0 = ceil_i(miny), y1 = ceil_i(maxy) - 1;
    } else if (p.kind == GS_KIND_LINE) {
      x0 = floor_i(minx), x1 = floor_i(maxx) + 1, y0 = floor_i(miny), y1 = floor_i(maxy) + 1;
    } else {
      x0 = x1 = gs_pixel::trunc_s32(p.v[0].x);
      y0 = y1 = gs_pixel::trunc_s32(p.v[0].y);
    }
    const s64 limit = GPU_TILES_ACROSS * GPU_TILE_SIZE - 1;
    if (x0 < c.scax0) x0 = c.scax0;
    if (x0 < 0) x0 = 0;
    if (y0 < c.scay0) y0 = c.scay0;
    if (y0 < 0) y0 = 0;
    if (x1 > c.scax1) x1 = c.scax1;
    if (x1 > limit) x1 = limit;
    if (y1 > c.scay1) y1 = c.scay1;
    if (y1 > limit) y1 = limit;
    if (x1 < x0 || y1 < y0) continue;
    if (p.kind == GS_KIND_TRIANGLE) {
      const GsVertex &a = p.v[0], &b = p.v[1], &d = p.v[2];
      const f32 area = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
      if (area == 0.0f || area != area) continue;  // zero or not a number
    }

    u32 st[STATE_WORDS];
    gs_pack_gstate(st, p);
    // A slot the batch does not hold (none taken) reads the first one.
    if ((st[GST_FLAGS] & GSF_TME) && st[GST_CLUT] >= u32(gpu_clut_slots.count)) st[GST_CLUT] = 0;
    const size_t ns = s.states.size() / STATE_WORDS;
    u32 state_index;
    if (ns && std::memcmp(&s.states[(ns - 1) * STATE_WORDS], st, sizeof st) == 0) {
      state_index = u32(ns - 1);
    } else {
      s.states.insert(s.states.end(), st, st + STATE_WORDS);
      state_index = u32(ns);
    }

    const size_t base = s.prims.size();
    s.prims.resize(base + PRIM_WORDS);
    u32* w = &s.prims[base];
    w[GPR_TYPE] = p.kind;
    w[GPR_STATE] = state_index;
    w[GPR_BOX0] = u32(x0) | u32(y0) << 16;
    w[GPR_BOX1] = u32(x1) | u32(y1) << 16;
    for (u32 k = 0; k < 3; ++k) {
      const GsVertex& v = p.v[k < n ? k : 0];
      u32* o = w + GPR_V0 + GPR_VERTEX_WORDS * k;
      o[0] = f32_bits(v.x);
      o[1] = f32_bits(v.y);
      o[2] = v.z;
      o[3] = f32_bits(f32(v.r));
      o[4] = f32_bits(f32(v.g));
      o[5] = f32_bits(f32(v.b));
      o[6] = f32_bits(f32(v.a));
      o[7] = f32_bits(v.s);
      o[8] = f32_bits(v.t);
      o[9] = f32_bits(v.q);
      o[10] = f32_bits(v.u);
      o[11] = f32_bits(v.v);
    }
    s.source.push_back(u32(i));

    const u16 tx0 = u16(x0 >> 4), ty0 = u16(y0 >> 4), tx1 = u16(x1 >> 4), ty1 = u16(y1 >> 4);
    s.rects.insert(s.rects.end(), {tx0, ty0, tx1, ty1});
    for (u32 ty = ty0; ty <= ty1; ++ty)
      for (u32 tx = tx0; tx <= tx1; ++tx) {
        const u32 t = ty * GPU_TILES_ACROSS + tx;
        if (s.counter[t]++ == 0) s.touched.push_back(t);
        ++pairs;
      }
  }

  // Tiles in order of first touch, each list's place by a running offset: the lists come out
  // in submission order without sorting.
  u32 running = 0;
  for (u32 t : s.touched) {
    s.tiles.push_back({t, running, s.counter[t], 0});
    s.offset[t] = running;
    running += s.counter[t];
    s.counter[t] = 0;
  }
  if (s.indices.size() < running) s.indices.resize(running * 2 > 65536 ? running * 2 : 65536);
  const u32 kept = u32(s.source.size());
  for (u32 l = 0; l < kept; ++l) {
    const u16* r = &s.rects[l * 4];
    for (u32 ty = r[1]; ty <= r[3]; ++ty)
      for (u32 tx = r[0]; tx <= r[2]; ++tx) {
        const u32 t = ty * GPU_TILES_ACROSS + tx;
        s.indices[s.offset[t] + s.counter[t]++] = l;
      }
  }
  for (u32 t : s.touched) s.counter[t] = 0;

  // Pages that draws sampling their own target read, in runs.
  bool any = false;
  for (u32 l = 0; l < kept; ++l) {
    const u32* st = &s.states[s.prims[l * PRIM_WORDS + GPR_STATE] * STATE_WORDS];
    if (!(st[GST_FLAGS] & GSF_TEXCOPY)) continue;
    mark_texture_pages(prims[s.source[l]], st, s.page_mark);
    any = true;
  }
  if (any) {
    for (u32 pg = 0; pg < VRAM_PAGES;) {
      if (!s.page_mark[pg]) {
        ++pg;
        continue;
      }
      const u32 first = pg;
      while (pg < VRAM_PAGES && s.page_mark[pg]) s.page_mark[pg++] = false;
      s.ranges.push_back({first * 32, pg * 32});
    }
  }

  gpu_build_stats.copy_ranges.fetch_add(s.ranges.size(), std::memory_order_relaxed);
  gpu_build_stats.tile_prims.fetch_add(pairs, std::memory_order_relaxed);
  gpu_build_stats.tiles.fetch_add(s.tiles.size(), std::memory_order_relaxed);

  GpuBatchStreams& o = s.streams;
  o.states = s.states.data();
  o.state_count = int(s.states.size() / STATE_WORDS);
  o.prims = s.prims.data();
  o.prim_count = int(kept);
  o.tiles = s.tiles.data();
  o.tile_count = int(s.tiles.size());
  o.indices = s.indices.data();
  o.index_count = int(running);
  o.cluts = gpu_clut_slots.words;
  o.clut_palettes = gpu_clut_slots.count > 0 ? gpu_clut_slots.palette : nullptr;
  o.clut_count = gpu_clut_slots.count > 0 ? gpu_clut_slots.count : 1;
  o.ranges = s.ranges.data();
  o.range_count = int(s.ranges.size());
  return o;
}

void gs_gpu_build_batch() {
  const GpuBatchStreams& s = gs_gpu_build(gs_batch.prims, gs_batch.count);
  if (s.tile_count > 0) gpu_dispatch_batch(s);
}
