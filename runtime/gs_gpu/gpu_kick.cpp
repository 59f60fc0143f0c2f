// The primitive kick's GPU-mode steps: hazards, CLUT slots, palettes copied on the GPU, page
// marks.
#include "runtime/gs_gpu/gpu_kick.h"

#include <cmath>
#include <cstring>

#include "runtime/core/state.h"
#include "runtime/gs/pixel.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs_gpu/gpu_batch.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_dispatch.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

GpuPageMark gpu_page_marks[VRAM_PAGES];
bool gpu_pages_any = false;
GpuKickStats gpu_kick_stats;

namespace gs_gpu_kick {

// Where the search for a free palette starts (the one after the palette taken last).
int next_palette = 0;

// The last marking, so that primitives inside an area marked already in this batch cost
// nothing.
struct MarkCache {
  bool valid;
  u64 flush;
  u32 fbp, fbw, fpsm;
  s64 zbp;  // -1 when depth is not written
  u32 zpsm;
  s32 x0, x1, y0, y1;
};
MarkCache cache{};

// The program draws the pixels of a batch side by side, each pixel's primitives in order; the
// software rasterizer draws in order a batch whose pixels share words otherwise. A primitive's
// own pixels share words where its columns reach past the buffer's width (they lie in the pages
// of later rows; with a width of 0 every row of pages lies over the first), where its frame's
// rows of pages pass VRAM's end onto their own first pages, or where its frame meets the depth
// buffer it reads or writes. Such a primitive is drawn in a batch of its own: by
// the program where its pixels give the same words in any order (a point, or a past-the-width
// sprite of one colour and depth, see below), else by the CPU, which takes other such
// primitives beside it.
enum SharedWords { SHARED_NONE, SHARED_ONE_VALUE, SHARED_IN_ORDER };
SharedWords batch_shared = SHARED_NONE;

SharedWords shared_words(const GsDrawCtx& ctx, u32 kind, s32 x1, s32 y1) {
  const bool gpu_frame = ctx.fpsm == PSMCT32 || ctx.fpsm == PSMCT24 || ctx.fpsm == PSMCT16 || ctx.fpsm == PSMCT16S;
  if (!gpu_frame) return SHARED_NONE;  // the CPU draws the batch
  const bool z_touched = ctx.zmode >= 2 || (ctx.zmode == 1 && !ctx.zmsk);
  const u32 fend = ctx.fbp + psm_rect_end(ctx.fpsm, ctx.fbw, x1, y1);
  // (a depth buffer whose range holds all of VRAM meets the frame)
  if (z_touched && blocks_meet(ctx.fbp, fend, ctx.zbp, ctx.zbp + psm_rect_end(ctx.zpsm, ctx.fbw, x1, y1)))
    return SHARED_IN_ORDER;
  if (x1 < s32(ctx.fbw * 64) && !blocks_hold_all(ctx.fbp, fend)) return SHARED_NONE;
  // A depth test of GREATER that writes passes the first of two pixels over one depth word and
  // fails the other, whose frame word may be another; a 16-bit pixel is cleared and then set,
  // so one that keeps bits of what it draws over (a write mask, the destination's alpha) may
  // read another's half-written.
  const bool sixteen = ctx.fpsm == PSMCT16 || ctx.fpsm == PSMCT16S;
  const bool one_value = kind == GS_KIND_POINT ||
                         (kind == GS_KIND_SPRITE && !ctx.tme && !ctx.abe && !((ctx.test >> 14) & 1) &&
                          (ctx.zmode != 3 || ctx.zmsk) && (!sixteen || (ctx.fbmsk == 0 && !ctx.atest)));
  return one_value ? SHARED_ONE_VALUE : SHARED_IN_ORDER;
}

// Depth buffers that pending primitives test without writing: a later primitive that writes
// those words through another mapping must not share their batch (its pixels are others').
DstRange depth_reads[DST_RANGE_MAX];
int depth_read_count = 0;

bool meets_depth_read(u32 lo, u32 hi, u32 psm, u32 bp, u32 bw) {
  for (int i = 0; i < depth_read_count; ++i) {
    const DstRange& r = depth_reads[i];
    if (!(r.psm == psm && r.bp == bp && r.bw == bw) && blocks_meet(lo, hi, r.lo, r.hi)) return true;
  }
  return false;
}

int unsupported_told[64];
int clut_lines = 0, clutrb_lines = 0;

bool supported_texture(u32 psm) {
  switch (psm) {
    case 0x00: case 0x01: case 0x02: case 0x0A: case 0x13: case 0x14: case 0x1B: case 0x24:
    case 0x2C: case 0x30: case 0x31: case 0x32: case 0x3A:
      return true;
    default:
      return false;
  }
}

s32 floor_s32(f32 v) { return gs_pixel::trunc_s32(std::floor(v)); }

// A palette that no pending slot names, from the next one on (the load replaces the current
// CLUT, so its palette is free where no slot names it).
int palette_free() {
  const GpuClutSlots& s = gpu_clut_slots;
  bool named[GPU_PALETTES] = {};
  for (int k = 0; k < s.count; ++k)
    if (s.palette[k] >= 0) named[s.palette[k]] = true;
  for (int j = 0; j < GPU_PALETTES; ++j) {
    const int p = (next_palette + j) % GPU_PALETTES;
    if (named[p]) continue;
    next_palette = (p + 1) % GPU_PALETTES;
    return p;
  }
  return -1;
}

// A CSM1 CLUT of 256 32-bit entries at cbp whose first page the GPU holds newer: its entries are
// copied on the GPU, out of its VRAM into a palette, behind what was drawn before the load (and
// the CPU copy's newer pages and pending scatter records of its blocks, which go up first).
// The palette keeps them whatever is drawn or uploaded over them later.
bool palette_load(u32 cbp, VramSpan span) {
  const int p = palette_free();
  if (p < 0) return false;
  bool cpu_side = false;
  vram_span_pages(span.lo, span.hi, [&cpu_side](u32 first, u32 end) {
    for (u32 q = first; q < end; ++q) cpu_side = cpu_side || cpu_newer[q] || scatter_page[q];
  });
  if (cpu_side) {
    gpu_scatter_flush();
    gpu_upload_pages();
  }
  u32 words[GPU_PALETTE_WORDS];
  for (u32 i = 0; i < GPU_PALETTE_WORDS; ++i) {
    u32 x, y;
    clut_csm1_pixel(i, 256, x, y);
    words[i] = vram_addr32(cbp, 1, x, y);
  }
  if (!gpu_palette_copy(p, words)) return false;
  gpu_clut_held = p;
  return true;
}

}  // namespace gs_gpu_kick

using namespace gs_gpu_kick;

void gpu_pages_mark(u32 bp, u32 bw, u32 psm, s32 x0, s32 x1, s32 y0, s32 y1) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 < x0 || y1 < y0) return;
  const GpuPageMark mark{true, s32(bp), s32(psm), x0, y0, x1, y1};
  psm_rect_pages(psm, bp, bw, u32(x0), u32(y0), u32(x1), u32(y1),
                 [&mark](u32 page, bool) { gpu_page_marks[page] = mark; });
  gpu_pages_any = true;
}

bool gpu_pages_marked(u32 first_block, u32 end_block) {
  if (!gpu_pages_any) return false;
  bool any = false;
  vram_span_pages(first_block, end_block, [&any](u32 first, u32 end) {
    for (u32 p = first; p < end && !any; ++p) any = gpu_page_marks[p].marked;
  });
  return any;
}

namespace gs_gpu_kick {

// The checks against what the pending batch draws and reads, and the CLUT slot.
void prepare_hazards(GsDrawCtx& ctx) {
  const u32 fend = ctx.fbp + psm_rect_end(ctx.fpsm, ctx.fbw, ctx.scax1, ctx.scay1);
  const bool zwrite = ctx.zmode > 0 && !ctx.zmsk;
  const u32 zend = ctx.zbp + psm_rect_end(ctx.zpsm, ctx.fbw, ctx.scax1, ctx.scay1);
  // Whether [lo, hi) meets what the primitive may write (around VRAM's end too).
  auto writes = [&](u32 lo, u32 hi) {
    return blocks_meet(lo, hi, ctx.fbp, fend) || (zwrite && blocks_meet(lo, hi, ctx.zbp, zend));
  };

  const bool zread = ctx.zmode >= 2 && ctx.zmsk;  // tested, not written
  if (dst_range_conflict(ctx.fbp, fend, ctx.fpsm, ctx.fbp, ctx.fbw) ||
      ((zwrite || zread) && dst_range_conflict(ctx.zbp, zend, ctx.zpsm, ctx.zbp, ctx.fbw)) ||
      meets_depth_read(ctx.fbp, fend, ctx.fpsm, ctx.fbp, ctx.fbw) ||
      (zwrite && meets_depth_read(ctx.zbp, zend, ctx.zpsm, ctx.zbp, ctx.fbw))) {
    gpu_kick_stats.view_conflict_flushes.fetch_add(1, std::memory_order_relaxed);
    gs_batch_flush();
  } else {
    for (int i = 0; i < tex_range_count; ++i)
      if (writes(tex_ranges[i].lo, tex_ranges[i].hi)) {
        gpu_kick_stats.write_after_read_flushes.fetch_add(1, std::memory_order_relaxed);
        gs_batch_flush();
        break;
      }
  }

  if (zread) {
    bool known = false;
    for (int i = 0; i < depth_read_count && !known; ++i) {
      DstRange& r = depth_reads[i];
      known = r.psm == ctx.zpsm && r.bp == ctx.zbp && r.bw == ctx.fbw;
      if (known && zend > r.hi) r.hi = zend;
    }
    if (!known && depth_read_count == DST_RANGE_MAX) gs_batch_flush();
    if (!known) depth_reads[depth_read_count++] = {ctx.zbp, zend, ctx.zpsm, ctx.zbp, ctx.fbw};
  }

  ctx.gpu_clut_slot = -1;
  if (!ctx.tme) return;
  // A texture inside the primitive's own target is copied before the dispatch instead. The
  // program reads every texel from VRAM, up to what the wrap modes reach.
  const u32 tlo = ctx.tbp0, thi = tex_reach_end(ctx, true);
  const bool record = !writes(tlo, thi);
  if (record && !tex_range_add(tlo, thi)) {
    gs_batch_flush();
    tex_range_add(tlo, thi);
  }
  int slot = gpu_clut_slot_take();
  if (slot < 0) {
    gs_batch_flush();
    if (record) tex_range_add(tlo, thi);
    slot = gpu_clut_slot_take();
  }
  ctx.gpu_clut_slot = slot;

  if (!supported_texture(ctx.tpsm) && unsupported_told[ctx.tpsm & 63] < 3) {
    ++unsupported_told[ctx.tpsm & 63];
    host::diag("[gs] texture with unsupported PSM 0x%02x: tbp %05x tbw %u %dx%d fbp %05x (frame %d)\n",
               ctx.tpsm, ctx.tbp0, ctx.tbw, ctx.tw, ctx.th, ctx.fbp,
               int(vsync_count.load(std::memory_order_relaxed)));
  }
}

}  // namespace gs_gpu_kick

void gpu_kick_prepare(GsDrawCtx& ctx, u32 kind, s32 x1, s32 y1) {
  const SharedWords shared = shared_words(ctx, kind, x1, y1);
  // Primitives whose pixels share words join only a batch the CPU draws in order.
  const bool joins = shared == batch_shared ? shared != SHARED_ONE_VALUE
                                            : batch_shared == SHARED_IN_ORDER && shared == SHARED_ONE_VALUE;
  if (gs_batch.count > 0 && !joins) gs_batch_flush();
  prepare_hazards(ctx);
  if (shared > batch_shared) batch_shared = shared;  // (the checks may have flushed the batch)
}

bool gpu_kick_in_order() { return batch_shared == SHARED_IN_ORDER; }

void gpu_kick_mark(const GsPrim& p) {
  const GsDrawCtx& c = p.ctx();
  const int n = p.kind == GS_KIND_TRIANGLE ? 3 : p.kind == GS_KIND_POINT ? 1 : 2;
  f32 minx = p.v[0].x, maxx = minx, miny = p.v[0].y, maxy = miny;
  for (int k = 1; k < n; ++k) {
    minx = p.v[k].x < minx ? p.v[k].x : minx;
    maxx = p.v[k].x > maxx ? p.v[k].x : maxx;
    miny = p.v[k].y < miny ? p.v[k].y : miny;
    maxy = p.v[k].y > maxy ? p.v[k].y : maxy;
  }
  const bool area = p.kind == GS_KIND_TRIANGLE || p.kind == GS_KIND_SPRITE;
  s32 x0 = floor_s32(minx), y0 = floor_s32(miny);
  s32 x1 = area ? -floor_s32(-maxx) - 1 : floor_s32(maxx);
  s32 y1 = area ? -floor_s32(-maxy) - 1 : floor_s32(maxy);
  if (x0 < c.scax0) x0 = c.scax0;
  if (y0 < c.scay0) y0 = c.scay0;
  if (x1 > c.scax1) x1 = c.scax1;
  if (y1 > c.scay1) y1 = c.scay1;
  if (x1 < x0 || y1 < y0) return;

  const bool zwrite = c.zmode > 0 && !c.zmsk;
  const s64 zbp = zwrite ? s64(c.zbp) : -1;
  const u64 flush = raster_flush_number();
  if (cache.valid && cache.flush == flush && cache.fbp == c.fbp && cache.fbw == c.fbw &&
      cache.fpsm == c.fpsm && cache.zbp == zbp && (zbp < 0 || cache.zpsm == c.zpsm) &&
      cache.x0 <= x0 && x1 <= cache.x1 && cache.y0 <= y0 && y1 <= cache.y1)
    return;
  const s32 bx0 = x0 & ~63, bx1 = (x1 | 63), by0 = y0 & ~31, by1 = (y1 | 31);
  gpu_pages_mark(c.fbp, c.fbw, c.fpsm, bx0, bx1, by0, by1);
  if (zwrite) gpu_pages_mark(c.zbp, c.fbw, c.zpsm, bx0, bx1, by0, by1);
  cache = {true, flush, c.fbp, c.fbw, c.fpsm, zbp, c.zpsm, bx0, bx1, by0, by1};
}

void gpu_kick_reset() {
  gpu_clut_slots_reset();
  if (gpu_pages_any)
    for (GpuPageMark& m : gpu_page_marks) m.marked = false;  // who marked it stays, for "[clut]"
  gpu_pages_any = false;
  cache.valid = false;
  batch_shared = SHARED_NONE;
  depth_read_count = 0;
}

bool gpu_clut_load_prepare(u64 tex0) {
  static const bool log = host::env_set("PS2_CLUTLOG");
  static const bool no_palettes = host::env_set("PS2_NOCLUTVRAM");
  if (!gpu_renderer_active()) return false;
  const u32 psm = u32((tex0 >> 20) & 0x3F), cbp = u32((tex0 >> 37) & 0x3FFF);
  const u32 cpsm = u32((tex0 >> 51) & 0xF), csm = u32((tex0 >> 55) & 1), cld = u32(tex0 >> 61);
  const u32 n = (psm == PSMT8 || psm == PSMT8H) ? 256 : 16;
  const u32 cbw = u32(gs.texclut & 0x3F), cou = u32((gs.texclut >> 6) & 0x3F),
            cov = u32((gs.texclut >> 12) & 0x3FF);
  const VramSpan span = clut_span(tex0);
  const u32 first = span.lo, end = span.hi, first_page = cbp / 32;

  // 32-bit entries loaded over a CLUT that a palette holds: all 256 make another CLUT whatever
  // the buffers held (a new generation); fewer keep the rest, which come back first.
  if (gpu_clut_held >= 0 && cpsm < 2) {
    if (n == 256) {
      gpu_clut_held = -1;
      ++clut_generation;
    } else {
      gpu_clut_settle();
    }
  }

  if (gpu_pages_marked(first, end)) gs_batch_flush();  // the pending batch draws the CLUT

  // The CPU copy already holds every entry's word (whole words that a transfer wrote).
  if (cpsm < 2 && gpu_page_is_gpu_newer(first_page)) {
    bool all = true;
    for (u32 i = 0; i < n && all; ++i) {
      u32 x, y, bw = 1;
      if (csm)
        x = cou * 16 + i, y = cov, bw = cbw;
      else
        clut_csm1_pixel(i, n, x, y);
      const VramWordMask m = vram_word_mask(PSMCT32, cbp, bw, x, y);
      all = (gpu_cpu_written[m.word >> 5] >> (m.word & 31)) & 1;
    }
    if (all) return false;
  }

  if (gpu_page_is_gpu_newer(first_page) && log && clut_lines < 400) {
    ++clut_lines;
    const GpuPageMark& m = gpu_page_marks[first_page];
    host::diag("[clut] cbp %05x cpsm %x csm %u psm %02x n %d  page %u marked by bp %05x psm %02x "
               "rect %d,%d..%d,%d\n",
               cbp, cpsm, csm, psm, int(n), first_page, u32(m.base), u32(m.psm), m.x0, m.y0, m.x1, m.y1);
  }
  if (!csm && cpsm == 0 && n == 256 && gpu_page_is_gpu_newer(first_page) && !no_palettes &&
      palette_load(cbp, span))
    return true;
  if (log && clutrb_lines < 60) {
    int newer = 0, pages = 0;
    for (u32 p = first / 32; p < (end + 31) / 32 && p < VRAM_PAGES; ++p, ++pages) newer += gpu_newer[p];
    if (newer) {
      ++clutrb_lines;
      host::diag("[clutrb] cbp %05x hi %05x cpsm %x csm %u psm %02x n %d cld %u newer %d/%d\n", cbp, end,
                 cpsm, csm, psm, int(n), cld, newer, pages);
    }
  }
  gpu_readback_for(RB_CLUT, first, end);
  return false;
}

void gpu_clut_settle() {
  const int p = gpu_clut_held;
  if (p < 0) return;
  gpu_clut_held = -1;
  const u32* palettes = gpu_palettes_read();
  if (!palettes) return;
  std::memcpy(gs.clut32, palettes + size_t(p) * GPU_PALETTE_WORDS, sizeof gs.clut32);
  clut_hash = clut_buffers_hash();  // the generation's contents, as the buffers now hold them
}

void gpu_clut_reset() {
  gpu_clut_held = -1;
  next_palette = 0;
}
