// Drawing queued primitives on the CPU in GPU mode, and the verification of GPU batches.
#include "runtime/gs_gpu/gpu_verify.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/gs/display.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_batch.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_dispatch.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

// Both counters rise before a batch's report is printed, so the numbers there already include that
// batch.
GpuVerifyStats gpu_verify_stats;

namespace gs_gpu_verify {

// VRAM in blocks of 256 bytes (64 words), the unit of the coherence calls: (0, kAllBlocks) covers
// the whole image.
constexpr u32 kAllBlocks = VRAM_BYTES / 256;

bool settings_read = false;
bool enabled = false, full_sync = false;
s64 compare_x0 = -1, report_max = 25;

// Scratch images, allocated on first use: before the batch, the CPU's result, the CPU's
// primitive-by-primitive image, the GPU's whole result.
std::vector<u32>* images = nullptr;
u32* before = nullptr;
u32* cpu_result = nullptr;
u32* cpu_one = nullptr;
u32* gpu_full = nullptr;

void read_settings() {
  if (settings_read) return;
  settings_read = true;
  enabled = host::env_set("PS2_GPUVERIFY");
  full_sync = host::env_set("PS2_GPUVERIFY_FULLSYNC");
  const char* x0 = host::env_get("PS2_GPUVERIFY_X0");
  compare_x0 = x0 ? std::atoi(x0) : -1;
  const char* max = host::env_get("PS2_GPUVERIFY_MAX");
  report_max = max ? std::atoi(max) : 25;
}

// One vector holds the four images end to end and is never resized, so the pointers into it stay
// valid.
void allocate() {
  if (images) return;
  images = new std::vector<u32>(size_t(VRAM_WORDS) * 4);  // kept for the run
  before = images->data();
  cpu_result = before + VRAM_WORDS;
  cpu_one = cpu_result + VRAM_WORDS;
  gpu_full = cpu_one + VRAM_WORDS;
}

void copy_image(u32* to, const u32* from) { std::memcpy(to, from, VRAM_BYTES); }

// Draws with the software rasterizer into another image than the CPU copy.
void cpu_draw_into(u32* image, int first, int count) {
  // The rasterizer draws through g_vram, so pointing it elsewhere redirects the drawing; it has to
  // be put back before anything else uses the CPU copy.
  u32* const cpu = g_vram;
  g_vram = image;
  gpu_cpu_draw(first, count);
  g_vram = cpu;
}

// The pixel of a 32-bit buffer that holds a word: the in-page positions of each word, once.
struct InversePage {
  u16 pos[2][2048];  // [layout][word in page] -> y * 64 + x
  InversePage() {
    for (int l = 0; l < 2; ++l)
      for (u32 i = 0; i < 2048; ++i) pos[l][vram_page_offset[l == 0 ? VL_CT32 : VL_Z32][i]] = u16(i);
  }
};

// Undoes the page layout: the word's distance from bp (in units of 64 words, wrapping at the end
// of VRAM) gives a page and a place in it. With bw 10, page 11 is column 1, row 1, so its pixels
// start at 64,32. Rows from 1024 up are refused, and x and y are then left as they were.
bool pixel_of_word(u32 word, u32 bp, u32 bw, bool z, s32* x, s32* y) {
  static const InversePage* inverse = new InversePage;  // kept for the run
  if (bw == 0) bw = 10;
  const u32 offset = (word - bp * 64) & (VRAM_WORDS - 1);
  const u32 page = offset / 2048, in_page = inverse->pos[z ? 1 : 0][offset % 2048];
  const u32 px = (page % bw) * 64 + (in_page & 63), py = (page / bw) * 32 + (in_page >> 6);
  if (px >= bw * 64 || py >= 1024) return false;
  *x = s32(px);
  *y = s32(py);
  return true;
}

void prim_box(const GsPrim& p, f32* x0, f32* y0, f32* x1, f32* y1) {
  const int n = p.kind == GS_KIND_TRIANGLE ? 3 : p.kind == GS_KIND_POINT ? 1 : 2;
  *x0 = *x1 = p.v[0].x;
  *y0 = *y1 = p.v[0].y;
  for (int k = 1; k < n; ++k) {
    *x0 = p.v[k].x < *x0 ? p.v[k].x : *x0;
    *x1 = p.v[k].x > *x1 ? p.v[k].x : *x1;
    *y0 = p.v[k].y < *y0 ? p.v[k].y : *y0;
    *y1 = p.v[k].y > *y1 ? p.v[k].y : *y1;
  }
}

// Primitive by primitive on both renderers from the batch's start, until the word parts.
void one_by_one(u32 w) {
  u32* cpu = vram_base();
  // On entry the CPU copy holds the GPU's whole result; it is saved first, because the replay
  // below reads the GPU's image back into that copy.
  copy_image(gpu_full, cpu);
  copy_image(cpu_one, before);
  copy_image(cpu, before);
  // The copy was just rewritten as a whole, so every block is declared written by the CPU; the
  // GPU's replay has to start from the same image.
  gpu_sync_for_cpu_write(0, kAllBlocks);
  for (int i = 0; i < gs_batch.count; ++i) {
    // Earlier primitives left both images equal at w, so this is also the GPU's value before the
    // primitive.
    const u32 was = cpu_one[w];
    cpu_draw_into(cpu_one, i, 1);
    const GpuBatchStreams& s = gs_gpu_build(&gs_batch.prims[i], 1);
    if (s.tile_count > 0) gpu_dispatch_batch(s);
    gpu_mark_gpu_newer(0, kAllBlocks);
    gpu_readback_all();
    if (cpu_one[w] == cpu[w]) continue;
    const GsPrim& p = gs_batch.prims[i];
    const GsDrawCtx& c = p.ctx();
    host::diag("   diverges at prim %d: before %08x -> cpu %08x gpu %08x; type %d scissor %d..%d,%d..%d "
               "fbmsk %08x test %x alpha %llx tme %d tfx %u tpsm %02x tbp %05x tw %d th %d fst %d bil %d | "
               "v0 %.2f,%.2f uv %.1f,%.1f st %g,%g q %g | v1 %.2f,%.2f uv %.1f,%.1f c1 %d,%d,%d,%d\n",
               i, was, cpu_one[w], cpu[w], int(p.kind), c.scax0, c.scax1, c.scay0, c.scay1, c.fbmsk, c.test,
               (unsigned long long)c.regs.alpha, c.tme, c.tfx, c.tpsm, c.tbp0, c.tw, c.th, c.fst, c.bilinear,
               double(p.v[0].x), double(p.v[0].y), double(p.v[0].u), double(p.v[0].v), double(p.v[0].s),
               double(p.v[0].t), double(p.v[0].q), double(p.v[1].x), double(p.v[1].y), double(p.v[1].u),
               double(p.v[1].v), int(p.v[1].r), int(p.v[1].g), int(p.v[1].b), int(p.v[1].a));
    break;
  }
  // cpu[w] still holds the replay's value, so this has to come before the GPU's result is
  // restored. After a divergence, both one-by-one values are those right after the primitive that
  // diverged.
  host::diag("   pixel after: cpu full %08x, cpu one-by-one %08x, gpu full %08x, gpu one-by-one %08x\n",
             cpu_result[w], cpu_one[w], gpu_full[w], cpu[w]);

  // Counts the primitives by target and texture. The key fields are all u32 and stand before
  // count, so memcmp up to count meets no padding.
  struct Group {
    u32 fbp, fbw, fpsm, fbmsk, zbp, zpsm, zwrite, tme, tbp, tpsm;
    int count, first;
  };
  Group groups[16];
  int ngroups = 0;
  for (int i = 0; i < gs_batch.count; ++i) {
    const GsDrawCtx& c = gs_batch.prims[i].ctx();
    // An untextured primitive gets 0 for tbp and tpsm, so leftover texture settings do not split a
    // group.
    const Group key{c.fbp, c.fbw, c.fpsm, c.fbmsk, c.zbp, c.zpsm, u32(c.zmode > 0 && !c.zmsk), u32(c.tme),
                    c.tme ? c.tbp0 : 0, c.tme ? c.tpsm : 0, 0, i};
    Group* g = nullptr;
    for (int k = 0; k < ngroups && !g; ++k)
      if (std::memcmp(&groups[k], &key, offsetof(Group, count)) == 0) g = &groups[k];
    if (!g) {
      // With 16 groups taken, primitives of a new target are left out, while the known groups go
      // on counting.
      if (ngroups == 16) continue;
      g = &groups[ngroups++];
      *g = key;
    }
    ++g->count;
  }
  for (int k = 0; k < ngroups; ++k) {
    const Group& g = groups[k];
    host::diag("   target: fbp %05x fbw %u fpsm %02x fbmsk %08x zbp %05x zpsm %02x zwrite %u tme %u tbp %05x "
               "tpsm %02x: %d prims from #%d\n",
               g.fbp, g.fbw, g.fpsm, g.fbmsk, g.zbp, g.zpsm, g.zwrite, g.tme, g.tbp, g.tpsm, g.count, g.first);
  }
  // The GPU's result stays.
  copy_image(cpu, gpu_full);
  gpu_sync_for_cpu_write(0, kAllBlocks);
}

void report(u32 count, u32 w) {
  u32* cpu = vram_base();
  host::diag("[gpuverify] flush %llu (%d prims): %u words differ, first at word %05x (block %04x): cpu %08x gpu %08x\n",
             (unsigned long long)gpu_verify_stats.verified.load(), gs_batch.count, count, w, w >> 6, cpu_result[w],
             cpu[w]);
  s32 px = -1, py = -1;
  const char* where = "?";
  int owner = -1;
  // The owner is the first primitive whose frame or z buffer could hold the word. Scissor and
  // shape are not looked at, so it need not have drawn there.
  for (int i = 0; i < gs_batch.count && owner < 0; ++i) {
    const GsDrawCtx& c = gs_batch.prims[i].ctx();
    if (pixel_of_word(w, c.fbp, c.fbw, false, &px, &py))
      where = "frame", owner = i;
    else if (pixel_of_word(w, c.zbp, c.fbw, true, &px, &py))
      where = "z", owner = i;
  }
  if (owner < 0) px = py = -1;
  host::diag("   pixel %d,%d (%s)\n", px, py, where);

  if (owner >= 0 && gpu_verify_stats.differing.load() <= 4) {
    const GsDrawCtx& c = gs_batch.prims[owner].ctx();
    const u32 bw = c.fbw ? c.fbw : 10;
    int runs = 0;
    // Lists stretches of differing words in the owner's frame buffer, addressed as 32-bit pixels:
    // if x 10 to 12 differ, the line says 10..12. It stops after 40 stretches.
    for (u32 y = 0; y < 512 && runs < 40; ++y)
      for (u32 x = 0; x < 640 && runs < 40;) {
        auto differs = [&](u32 xx) {
          const u32 a = vram_addr32(c.fbp, bw, xx, y);
          return cpu_result[a] != cpu[a];
        };
        if (!differs(x)) {
          ++x;
          continue;
        }
        const u32 x0 = x;
        while (x < 640 && differs(x)) ++x;
        host::diag("     y %u x %u..%u\n", y, x0, x - 1);
        ++runs;
      }
  }
  one_by_one(w);

  int shown = 0;
  for (int i = 0; i < gs_batch.count && shown < 6 && owner >= 0; ++i) {
    const GsPrim& p = gs_batch.prims[i];
    f32 x0, y0, x1, y1;
    prim_box(p, &x0, &y0, &x1, &y1);
    // Only primitives whose vertex box, widened by one pixel on each side, holds the pixel are
    // shown.
    if (f32(px) < x0 - 1 || f32(px) > x1 + 1 || f32(py) < y0 - 1 || f32(py) > y1 + 1) continue;
    ++shown;
    const GsDrawCtx& c = p.ctx();
    host::diag("   prim %d type %d fbp %05x fpsm %02x fbmsk %08x zbp %05x zpsm %02x test %x tme %d tfx %u tcc %u "
               "tpsm %02x tbp %05x abe %d alpha %llx fba %llx | %.1f,%.1f..%.1f,%.1f c0 %d,%d,%d,%d "
               "c1 %d,%d,%d,%d z %08x\n",
               i, int(p.kind), c.fbp, c.fpsm, c.fbmsk, c.zbp, c.zpsm, c.test, c.tme, c.tfx, c.tcc, c.tpsm, c.tbp0,
               c.abe, (unsigned long long)c.regs.alpha, (unsigned long long)c.regs.fba, double(x0), double(y0),
               double(x1), double(y1), int(p.v[0].r), int(p.v[0].g), int(p.v[0].b), int(p.v[0].a),
               int(p.v[1].r), int(p.v[1].g), int(p.v[1].b), int(p.v[1].a), p.v[0].z);
  }
}

}  // namespace gs_gpu_verify

using namespace gs_gpu_verify;

void gpu_verify_reset() { settings_read = false; }

// A mark of 0 is never due. The sum is made in 64 bits, so a large mark cannot wrap; with a mark
// of 1000, the first due count is 1301.
bool gpu_verify_due() {
  read_settings();
  if (!enabled) return false;
  const u32 mark = respawn_frame_mark.load(std::memory_order_relaxed);
  return mark != 0 && u64(mark) + 300 < vsync_count.load(std::memory_order_relaxed);
}

// Hands raster_dispatch one window of the batch after another by moving gs_batch.prims and count,
// a window for each run that can share a CLUT. The batch fields and the CLUT in gs are put back at
// the end.
void gpu_cpu_draw(int first, int count) {
  GsPrim* const all = gs_batch.prims;
  const int total = gs_batch.count;
  // A run of primitives that share a CLUT: its slot (>= 0), or none needed (-1).
  auto key = [&](int i) -> int {
    const GsDrawCtx& c = all[i].ctx();
    if (!c.tme) return -1;
    return c.gpu_clut_slot >= 0 && c.gpu_clut_slot < gpu_clut_slots.count ? c.gpu_clut_slot : -1;
  };
  bool any = false;
  for (int i = first; i < first + count && !any; ++i) any = key(i) != -1;
  if (!any) {
    gs_batch.prims = all + first;
    gs_batch.count = count;
    raster_dispatch();
    gs_batch.prims = all;
    gs_batch.count = total;
    return;
  }
  gpu_clut_slots_settle();
  u32 clut32[256];
  u16 clut16[512];
  std::memcpy(clut32, gs.clut32, sizeof clut32);
  std::memcpy(clut16, gs.clut16, sizeof clut16);
  for (int i = first; i < first + count;) {
    // Primitives with key -1 join any run. Keys -1, 3, -1, 3, 5 give two runs: the first four with
    // slot 3, then the last with slot 5. If only -1 keys remain, they go together with the CLUT
    // loaded last.
    int k = -1;
    for (int j = i; j < first + count && k == -1; ++j) k = key(j);
    int j = i;
    while (j < first + count && (key(j) == -1 || key(j) == k)) ++j;
    if (k >= 0) {
      // A slot is 256 words of 32-bit entries, followed by 512 words that each hold one 16-bit
      // entry.
      const u32* slot = gpu_clut_slots.words + size_t(k) * GPU_CLUT_WORDS;
      std::memcpy(gs.clut32, slot, sizeof gs.clut32);
      for (u32 e = 0; e < 512; ++e) gs.clut16[e] = u16(slot[256 + e]);
    }
    gs_batch.prims = all + i;
    gs_batch.count = j - i;
    raster_dispatch();
    i = j;
  }
  gs_batch.prims = all;
  gs_batch.count = total;
  std::memcpy(gs.clut32, clut32, sizeof clut32);
  std::memcpy(gs.clut16, clut16, sizeof clut16);
}

void gpu_verify_batch() {
  read_settings();
  allocate();
  if (full_sync) gpu_mark_gpu_newer(0, kAllBlocks);
  // Both renderers have to start from the same image, so the GPU's newer blocks come back before
  // the snapshot is taken.
  gpu_readback_all();
  u32* cpu = vram_base();
  copy_image(before, cpu);
  gpu_cpu_draw(0, gs_batch.count);
  copy_image(cpu_result, cpu);
  // With the old image back, a word the CPU changed outside the ranges read back below keeps its
  // old value and shows up as a difference.
  copy_image(cpu, before);

  gs_gpu_build_batch();
  for (int i = 0; i < dst_range_count; ++i) gpu_mark_gpu_newer(dst_ranges[i].lo, dst_ranges[i].hi);
  gpu_readback_all();
  const u64 verified = gpu_verify_stats.verified.fetch_add(1) + 1;

  u32 differ = 0, first = 0;
  auto compare = [&](u32 a) {
    if (cpu_result[a] == cpu[a]) return;
    if (differ++ == 0) first = a;
  };
  if (compare_x0 < 0) {
    for (u32 a = 0; a < VRAM_WORDS; ++a) compare(a);
  } else {
    // The limited comparison covers 640 x 448 32-bit pixels at address 0, from compare_x0 to the
    // right edge: 320 compares the right half.
    for (u32 y = 0; y < 448; ++y)
      for (u32 x = u32(compare_x0); x < 640; ++x) compare(vram_addr32(0, 10, x, y));
  }
  // fetch_add returns the count before this batch, so a report_max of 25 reports the first 25
  // differing batches; later ones are only counted.
  if (differ && s64(gpu_verify_stats.differing.fetch_add(1)) < report_max) report(differ, first);
  if (verified % 5000 == 0)
    host::diag("[gpuverify] %llu flushes, %llu with differences\n", (unsigned long long)verified,
               (unsigned long long)gpu_verify_stats.differing.load());
}
