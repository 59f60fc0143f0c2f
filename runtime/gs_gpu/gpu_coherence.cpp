// Page flags, readbacks and uploads, scatter records, the coherence check, the batch flush's
// choice of renderer, and the GS's transfer, switch and capture hooks.
#include "runtime/gs_gpu/gpu_coherence.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "runtime/gs_gpu/gpu_batch.h"
#include "runtime/gs_gpu/gpu_device.h"
#include "runtime/gs_gpu/gpu_dispatch.h"
#include "runtime/gs_gpu/gpu_display.h"
#include "runtime/gs_gpu/gpu_kick.h"
#include "runtime/gs_gpu/gpu_verify.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

u8 gpu_newer[VRAM_PAGES];
u8 cpu_newer[VRAM_PAGES];
u8 scatter_page[VRAM_PAGES];
u32 gpu_cpu_written[VRAM_WORDS / 32];
bool gpu_scatter_recording = false;
u64 gpu_uploads = 0;
GpuCoherenceStats gpu_coherence_stats;

namespace gs_gpu_coherence {

constexpr u32 kPageBlocks = 32;
constexpr u32 kPageWords = 2048;
constexpr u32 kVramBlocks = VRAM_BYTES / 256;

std::vector<GpuScatter>* scatter = nullptr;  // kept for the run
// Per VRAM word, where its record lies in the pending list: a word has one record, which later
// writes of the word update (the scatter entry applies records in no order).
u32* scatter_at = nullptr;

std::vector<GpuScatter>& scatter_list() {
  if (!scatter) {
    scatter = new std::vector<GpuScatter>;
    scatter->reserve(4096);
    // Zeroed (calloc: untouched parts cost nothing); an entry counts only where the record it
    // names holds its word.
    scatter_at = static_cast<u32*>(std::calloc(VRAM_WORDS, sizeof(u32)));
    if (!scatter_at) throw std::bad_alloc();
  }
  return *scatter;
}

// The pages a host-to-local transfer covers whole that the GPU held newer. They count as
// rewritten from its start (no readback); should the transfer stop short, what its pixels have
// not reached comes from the GPU's copy once a reader needs the page.
// The rectangle is the part of the transfer still to come when its pages were made ready: its
// pixel (column k, row j) is the transfer's pixel base + j x stride + k in the order data comes.
struct UploadMerge {
  bool pending;
  u32 dbp, dbw, dpsm, dsax, dsay, rrw, rrh;
  u64 base;
  u32 stride;
  u8 page[VRAM_PAGES];
};
UploadMerge merge{};

// Copies the GPU's copy of pages [first, end) whose flag in `which` is set into the staging
// buffer, at their own offsets, and waits (a readback); false when nothing was staged.
bool stage_pages(u32 first, u32 end, const u8* which) {
  gpu_scatter_flush();
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  gpu_cmd_barrier_all(cmd);
  VkBufferCopy regions[VRAM_PAGES];
  u32 n = 0;
  for (u32 p = first; p < end;) {
    if (!which[p]) {
      ++p;
      continue;
    }
    const u32 run = p;
    while (p < end && which[p]) ++p;
    const VkDeviceSize offset = VkDeviceSize(run) * kPageWords * 4;
    regions[n++] = {offset, offset, VkDeviceSize(p - run) * kPageWords * 4};
  }
  if (n == 0) return false;
  vk.CmdCopyBuffer(cmd, gpu.vram.buffer, gpu.staging.buffer, n, regions);
  gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
  const double t0 = gpu_now();
  const bool ok = gpu_cmd_submit(true);
  gpu_stat_add(gpu_coherence_stats.readback_seconds, gpu_now() - t0);
  gpu_coherence_stats.readbacks.fetch_add(1, std::memory_order_relaxed);
  return ok;
}

// Before anyone reads the CPU copy of a page the current upload covers whole, or uploads it:
// a transfer that has not delivered every pixel takes the bits its pixels have not written
// from the GPU's copy. The transfer's position tells how far it got (the next transfer's start
// settles it before the position starts again).
void upload_merge_settle() {
  if (!merge.pending) return;
  merge.pending = false;
  const u64 reached = u64(gs.xfer_row) * merge.stride + gs.xfer_x;
  if (reached >= merge.base + u64(merge.rrh - 1) * merge.stride + merge.rrw || gpu_state != 1) return;
  // The bits of each such page that the pixels delivered so far wrote, in transfer order.
  u16 slot[VRAM_PAGES];
  u32 pages = 0;
  for (u32 p = 0; p < VRAM_PAGES; ++p) slot[p] = merge.page[p] ? u16(pages++) : u16(0);
  std::vector<u32> written(size_t(pages) * kPageWords, 0);
  for (u32 j = 0; j < merge.rrh && merge.base + u64(j) * merge.stride < reached; ++j) {
    const u32 y = (merge.dsay + j) & 0x7FF;
    for (u32 k = 0; k < merge.rrw && merge.base + u64(j) * merge.stride + k < reached; ++k) {
      const VramWordMask m = vram_word_mask(merge.dpsm, merge.dbp, merge.dbw, (merge.dsax + k) & 0x7FF, y);
      const u32 page = m.word / kPageWords;
      if (merge.page[page]) written[size_t(slot[page]) * kPageWords + m.word % kPageWords] |= m.mask;
    }
  }
  const u64 before = gpu_coherence_stats.readbacks.load(std::memory_order_relaxed);
  const bool staged = stage_pages(0, VRAM_PAGES, merge.page);
  gpu_coherence_stats.by_site[RB_PARTIAL_UPLOAD].fetch_add(
      gpu_coherence_stats.readbacks.load(std::memory_order_relaxed) - before, std::memory_order_relaxed);
  if (!staged) return;
  u32* cpu = vram_base();
  const u32* gpu_copy = static_cast<const u32*>(gpu.staging.map);
  for (u32 p = 0; p < VRAM_PAGES; ++p) {
    if (!merge.page[p]) continue;
    const u32* mine = &written[size_t(slot[p]) * kPageWords];
    for (u32 i = 0; i < kPageWords; ++i) {
      const size_t w = size_t(p) * kPageWords + i;
      cpu[w] = (cpu[w] & mine[i]) | (gpu_copy[w] & ~mine[i]);
    }
  }
}

bool gpu_frame_format(u32 psm) {
  return psm == PSMCT32 || psm == PSMCT24 || psm == PSMCT16 || psm == PSMCT16S;
}

}  // namespace gs_gpu_coherence

using namespace gs_gpu_coherence;

void gpu_coherence_reset() {
  std::memset(gpu_newer, 0, sizeof gpu_newer);
  std::memset(cpu_newer, 0, sizeof cpu_newer);
  std::memset(scatter_page, 0, sizeof scatter_page);
  std::memset(gpu_cpu_written, 0, sizeof gpu_cpu_written);
  gpu_scatter_recording = false;
  scatter_list().clear();
  merge.pending = false;
  gpu_display_ring_reset();
  gpu_clut_reset();  // the palettes are the device's
}

bool gpu_renderer_active() { return gs_renderer.load(std::memory_order_relaxed) == 1 && gpu_state == 1; }

void gpu_readback_pages(u32 first, u32 end) {
  if (gpu_state != 1) return;
  upload_merge_settle();
  if (end > VRAM_PAGES) end = VRAM_PAGES;
  bool any = false;
  for (u32 p = first; p < end && !any; ++p) any = gpu_newer[p];
  if (!any) return;
  if (!stage_pages(first, end, gpu_newer)) return;  // the pages stay GPU-newer
  u32* cpu = vram_base();
  const u32* staged = static_cast<const u32*>(gpu.staging.map);
  for (u32 p = first; p < end; ++p) {
    if (!gpu_newer[p]) continue;
    std::memcpy(cpu + size_t(p) * kPageWords, staged + size_t(p) * kPageWords, kPageWords * 4);
    gpu_newer[p] = 0;
  }
}

void gpu_readback_range(u32 first_block, u32 end_block) {
  vram_span_pages(first_block, end_block, [](u32 first, u32 end) { gpu_readback_pages(first, end); });
}

void gpu_readback_all() { gpu_readback_pages(0, VRAM_PAGES); }

void gpu_readback_for(GpuReadbackSite site, u32 first_block, u32 end_block) {
  const u64 before = gpu_coherence_stats.readbacks.load(std::memory_order_relaxed);
  gpu_readback_range(first_block, end_block);
  gpu_coherence_stats.by_site[site].fetch_add(
      gpu_coherence_stats.readbacks.load(std::memory_order_relaxed) - before, std::memory_order_relaxed);
}

void gpu_sync_for_cpu_write(u32 first_block, u32 end_block) {
  if (gpu_state != 1) return;
  gpu_readback_range(first_block, end_block);
  vram_span_pages(first_block, end_block, [](u32 first, u32 end) {
    for (u32 p = first; p < end; ++p) cpu_newer[p] = 1;
  });
}

void gpu_mark_gpu_newer(u32 first_block, u32 end_block) {
  if (gpu_state != 1) return;
  vram_span_pages(first_block, end_block, [](u32 first, u32 end) {
    for (u32 p = first; p < end; ++p) gpu_newer[p] = 1;
  });
}

void gpu_page_cpu_rewritten(u32 page) {
  if (gpu_state != 1 || page >= VRAM_PAGES) return;
  gpu_newer[page] = 0;
  cpu_newer[page] = 1;
}

bool gpu_page_is_gpu_newer(u32 page) { return page < VRAM_PAGES && gpu_newer[page]; }

void gpu_upload_pages() {
  if (gpu_state != 1) return;
  upload_merge_settle();
  bool any = false;
  for (u32 p = 0; p < VRAM_PAGES && !any; ++p) any = cpu_newer[p];
  if (!any) return;
  ++gpu_uploads;
  const int pair = gpu_timer_begin();
  const u8* cpu = reinterpret_cast<const u8*>(vram_base());
  for (u32 p = 0; p < VRAM_PAGES;) {
    if (!cpu_newer[p]) {
      ++p;
      continue;
    }
    const u32 run = p;
    while (p < VRAM_PAGES && cpu_newer[p]) ++p;
    const u64 offset = u64(run) * kPageWords * 4, bytes = u64(p - run) * kPageWords * 4;
    // Each run's copy is recorded at once: a ring that starts again submits it first.
    u64 start;
    if (!gpu_ring_upload(GPU_RING_UPLOAD, 1, GPU_RING_MIN_UPLOAD, cpu + offset, bytes, &start)) return;
    VkCommandBuffer cmd = gpu_cmd_begin();
    if (!cmd) return;
    gpu_cmd_barrier_all(cmd);
    const VkBufferCopy region{start, offset, bytes};
    vk.CmdCopyBuffer(cmd, gpu.ring[GPU_RING_UPLOAD].buf.buffer, gpu.vram.buffer, 1, &region);
    for (u32 q = run; q < p; ++q) cpu_newer[q] = 0;
  }
  gpu_timer_end(pair, GPU_T_UPLOADS);
}

void gpu_scatter_push(u32 word, u32 value, u32 mask) {
  word &= VRAM_WORDS - 1;
  std::vector<GpuScatter>& list = scatter_list();
  const u32 at = scatter_at[word];
  if (at < list.size() && list[at].word == word) {  // written again: the last write's bits stay
    GpuScatter& r = list[at];
    r.value = (r.value & ~mask) | (value & mask);
    r.mask |= mask;
    return;
  }
  if (list.size() == list.capacity()) list.reserve(list.capacity() * 2);
  scatter_at[word] = u32(list.size());
  list.push_back({word, value, mask, 0});
}

void gpu_scatter_flush() {
  std::vector<GpuScatter>& list = scatter_list();
  if (gpu_state != 1 || list.empty()) return;
  if (gpu_scatter_dispatch(list.data(), int(list.size()))) list.clear();  // else they stay pending
}

int gpu_scatter_pending() { return int(scatter_list().size()); }

int gpu_coherence_check(u32 frame) {
  if (gpu_state != 1) return -1;
  gpu_scatter_flush();
  gpu_upload_pages();
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return -1;
  gpu_cmd_barrier_all(cmd);
  const VkBufferCopy region{0, 0, VRAM_BYTES};
  vk.CmdCopyBuffer(cmd, gpu.vram.buffer, gpu.staging.buffer, 1, &region);
  gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
  if (!gpu_cmd_submit(true)) return -1;
  const u32* cpu = vram_base();
  const u32* staged = static_cast<const u32*>(gpu.staging.map);
  char text[512];
  int len = 0, stale = 0;
  text[0] = 0;
  for (u32 p = 0; p < VRAM_PAGES; ++p) {
    if (gpu_newer[p]) continue;
    const u32* a = cpu + size_t(p) * kPageWords;
    const u32* b = staged + size_t(p) * kPageWords;
    if (std::memcmp(a, b, kPageWords * 4) == 0) continue;
    u32 words = 0;
    for (u32 i = 0; i < kPageWords; ++i) words += a[i] != b[i];
    ++stale;
    if (len < 480) len += std::snprintf(text + len, sizeof text - size_t(len), " %u(%u)", p, words);
  }
  host::diag("[cohere] f%d: %d stale CPU pages%s\n", int(frame), stale, text);
  return stale;
}

void gpu_batch_draw() {
  if (gs_renderer.load() == -1) gs_renderer_settle();
  const bool gpu_mode = gpu_renderer_active();
  bool gpu_batch = gpu_mode && !gpu_kick_in_order();
  for (int i = 0; i < gs_batch.count && gpu_batch; ++i) gpu_batch = gpu_frame_format(gs_batch.prims[i].ctx().fpsm);

  if (gpu_batch) {
    static const bool one_by_one = host::env_set("PS2_GPU_ONEBYONE");
    if (gpu_verify_due()) {
      gpu_verify_batch();
    } else if (one_by_one) {
      for (int i = 0; i < gs_batch.count; ++i) {
        const GpuBatchStreams& s = gs_gpu_build(&gs_batch.prims[i], 1);
        if (s.tile_count > 0) gpu_dispatch_batch(s);
      }
    } else {
      gs_gpu_build_batch();
    }
    // What the batch wrote is newest on the GPU; the CPU's whole-word writes there are not.
    if (gpu_pages_any)
      for (u32 p = 0; p < VRAM_PAGES; ++p) {
        if (!gpu_page_marks[p].marked) continue;
        gpu_mark_gpu_newer(p * kPageBlocks, (p + 1) * kPageBlocks);
        std::memset(&gpu_cpu_written[p * (kPageWords / 32)], 0, kPageWords / 8);
      }
    return;
  }

  if (gpu_mode) gpu_readback_for(RB_FALLBACK, 0, kVramBlocks);
  gpu_cpu_draw(0, gs_batch.count);
  if (gpu_mode)
    for (int i = 0; i < dst_range_count; ++i) gpu_sync_for_cpu_write(dst_ranges[i].lo, dst_ranges[i].hi);
}

void gpu_xfer_settle() {
  if (gpu_state == 1) upload_merge_settle();
}

namespace gs_gpu_coherence {

// Makes the pages of the rectangle ready for the transfer's CPU writes; its pixels are the
// transfer's from `base` on, rows `stride` apart. A fresh preparation settles the last one and
// starts the scatter marks and the merge anew; one that adds a part of a row to it (which
// covers no page whole) keeps them.
void upload_prepare(u32 dbp, u32 dbw, u32 dpsm, u32 dsax, u32 dsay, u32 rrw, u32 rrh, u64 base,
                    u32 stride, bool fresh) {
  if (fresh) {
    upload_merge_settle();
    gpu_scatter_flush();
    std::memset(scatter_page, 0, sizeof scatter_page);
    gpu_scatter_recording = false;
    merge = UploadMerge{false, dbp, dbw, dpsm, dsax, dsay, rrw, rrh, base, stride, {}};
  }
  if (!gpu_renderer_active() || rrw == 0 || rrh == 0) return;
  // A page the rectangle covers is rewritten whole only by a format that owns every bit of its
  // words; the others keep bits the GPU may hold.
  const VramFormat& f = vram_format(dpsm);
  const bool whole_words = f.kind != VK_NONE && (f.kind != VK_32 || f.mask == 0xFFFFFFFFu);
  auto page_of = [whole_words](u32 page, bool whole) {
    if (whole && whole_words) {
      // Until the transfer has delivered every pixel, the GPU's copy holds the rest.
      if (gpu_page_is_gpu_newer(page)) {
        merge.pending = true;
        merge.page[page] = 1;
      }
      gpu_page_cpu_rewritten(page);
    } else if (gpu_page_is_gpu_newer(page)) {
      scatter_page[page] = 1;
      gpu_scatter_recording = true;
    } else {
      const u64 before = gpu_coherence_stats.readbacks.load(std::memory_order_relaxed);
      gpu_sync_for_cpu_write(page * kPageBlocks, (page + 1) * kPageBlocks);
      gpu_coherence_stats.by_site[RB_PARTIAL_UPLOAD].fetch_add(
          gpu_coherence_stats.readbacks.load(std::memory_order_relaxed) - before, std::memory_order_relaxed);
    }
  };
  // Columns and rows wrap at 2048 (as the transfer's pixels do): the rectangle is up to two runs
  // of columns by two of rows.
  struct Run {
    u32 lo, hi;
  };
  auto runs = [](u32 at, u32 n, Run* out) {
    if (n >= 2048) {
      out[0] = {0, 2047};
      return 1;
    }
    if (at + n <= 2048) {
      out[0] = {at, at + n - 1};
      return 1;
    }
    out[0] = {at, 2047};
    out[1] = {0, at + n - 2049};
    return 2;
  };
  Run cols[2], rows[2];
  const int nc = runs(dsax, rrw, cols), nr = runs(dsay, rrh, rows);
  for (int r = 0; r < nr; ++r)
    for (int c = 0; c < nc; ++c)
      psm_rect_pages(dpsm, dbp, dbw, cols[c].lo, rows[r].lo, cols[c].hi, rows[r].hi, page_of);
}

}  // namespace gs_gpu_coherence

void gpu_xfer_upload_begin(u32 dbp, u32 dbw, u32 dpsm, u32 dsax, u32 dsay, u32 rrw, u32 rrh) {
  upload_prepare(dbp, dbw, dpsm, dsax, dsay, rrw, rrh, 0, rrw, true);
}

void gpu_xfer_upload_resume(u32 dbp, u32 dbw, u32 dpsm, u32 dsax, u32 dsay, u32 rrw, u32 rrh, u32 x,
                            u32 row) {
  if (!gpu_renderer_active() || row >= rrh) return;
  // The rows still to come whole as at a start, then what is left of the current one, which
  // covers no page whole: the pixels before it keep what was drawn over them.
  const u32 rows_from = row + (x != 0);
  upload_prepare(dbp, dbw, dpsm, dsax, (dsay + rows_from) & 0x7FF, rrw, rrh - rows_from,
                 u64(rows_from) * rrw, rrw, true);
  if (x != 0)
    upload_prepare(dbp, dbw, dpsm, (dsax + x) & 0x7FF, (dsay + row) & 0x7FF, rrw - x, 1,
                   u64(row) * rrw + x, rrw, false);
}

void gpu_xfer_word(u32 word, u32 mask) {
  word &= VRAM_WORDS - 1;
  if (!scatter_page[word / kPageWords]) return;
  gpu_scatter_push(word, vram_base()[word], mask);
  if (mask == 0xFFFFFFFFu) gpu_cpu_written[word >> 5] |= 1u << (word & 31);
}

void gpu_xfer_local_begin(u32 src_first, u32 src_end, u32 dst_first, u32 dst_end) {
  if (!gpu_renderer_active()) return;
  gpu_readback_for(RB_LOCAL_COPY, src_first, src_end);
  gpu_readback_for(RB_LOCAL_COPY, dst_first, dst_end);
}

void gpu_xfer_local_end(u32 dst_first, u32 dst_end) {
  if (gpu_renderer_active()) gpu_sync_for_cpu_write(dst_first, dst_end);
}

void gpu_xfer_host_begin(u32 src_first, u32 src_end) {
  if (gpu_renderer_active()) gpu_readback_for(RB_LOCAL_COPY, src_first, src_end);
}

bool gpu_renderer_switch() {
  if (gs_renderer.load() == 1) {
    gpu_display_ring_drain();
    gpu_readback_all();
    gpu_clut_settle();  // the software rasterizer reads the CLUT buffers
    gs_renderer.store(0);
    vram_pages_touch(0, kVramBlocks);  // decoded textures are built again from the CPU copy
    host::diag("[gs] F10: software rasterizer\n");
    return true;
  }
  if (!gpu_available()) {
    gs_renderer_settle();
    return false;
  }
  gpu_sync_for_cpu_write(0, kVramBlocks);  // the whole VRAM goes up before the next dispatch
  gs_renderer.store(1);
  host::diag("[gs] F10: GPU rasterizer\n");
  return true;
}

void gpu_capture_prepare() {
  if (gpu_renderer_active()) gpu_readback_all();
}
