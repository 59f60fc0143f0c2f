// VRAM coherence between the CPU copy (the GS's VRAM image, which transfers, CLUT loads, the
// software rasterizer, captures and the display read) and the GPU's copy (which the compute
// program draws into), kept with per-page flags; the batch flush that decides for every batch
// whether the GPU or the CPU draws it; and the GS's hooks into both (transfers, the renderer
// switch, captures). Pages move between the copies only when a reader needs them.
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/gs/vram.h"

// Per page of 8 KiB: the GPU copy holds writes the CPU copy lacks (a CPU reader reads it back
// first), the CPU copy holds writes the GPU lacks (uploaded before the next dispatch), and
// a GPU-newer page that a host-to-local transfer writes in part (its words go to the GPU as
// scatter records).
extern u8 gpu_newer[VRAM_PAGES];
extern u8 cpu_newer[VRAM_PAGES];
extern u8 scatter_page[VRAM_PAGES];
// One bit per VRAM word: words of scatter pages that the CPU wrote whole, so that a CLUT load
// may read them from the CPU copy without a readback.
extern u32 gpu_cpu_written[VRAM_WORDS / 32];
// Set while a host-to-local transfer writes scatter pages.
extern bool gpu_scatter_recording;
// Uploads of CPU-newer pages so far: one clears the CPU-newer marks that a host-to-local
// transfer still taking data set on its pages.
extern u64 gpu_uploads;

// Readbacks, counted by the site that caused them.
enum GpuReadbackSite { RB_CLUT, RB_FALLBACK, RB_PARTIAL_UPLOAD, RB_LOCAL_COPY, RB_DISPLAY, RB_SITES };
struct GpuCoherenceStats {
  std::atomic<u64> by_site[RB_SITES] = {};
  std::atomic<u64> readbacks{0};          // readback operations (waits for the GPU)
  std::atomic<double> readback_seconds{0};
};
extern GpuCoherenceStats gpu_coherence_stats;

// Both copies equal, nothing pending (device start-up).
void gpu_coherence_reset();

// Block ranges are [first, end) in 256-byte blocks; they cover pages [first / 32, ceil(end /
// 32)), VRAM's addresses wrapping at its end (end may lie past it; a range of all of VRAM covers
// every page). Every operation does nothing unless the GPU path is ready.
void gpu_readback_pages(u32 first_page, u32 end_page);
void gpu_readback_range(u32 first_block, u32 end_block);
void gpu_readback_all();
// A readback whose operations count for a site.
void gpu_readback_for(GpuReadbackSite site, u32 first_block, u32 end_block);
// Reads the range's GPU-newer pages back, then marks its pages CPU-newer (around CPU writes).
void gpu_sync_for_cpu_write(u32 first_block, u32 end_block);
void gpu_mark_gpu_newer(u32 first_block, u32 end_block);
// The CPU is about to rewrite the whole page: no readback, CPU-newer.
void gpu_page_cpu_rewritten(u32 page);
bool gpu_page_is_gpu_newer(u32 page);
// Writes every run of CPU-newer pages into the GPU's VRAM.
void gpu_upload_pages();
// Scatter records: masked word writes waiting for the GPU.
void gpu_scatter_push(u32 word, u32 value, u32 mask);
void gpu_scatter_flush();
int gpu_scatter_pending();
// PS2_GPU_COHERCHECK: counts the pages that are not GPU-newer yet differ between the copies.
// Returns that count (-1 when the check could not run).
int gpu_coherence_check(u32 frame);

// True while batches go to the GPU (the renderer choice is the GPU and the device is ready).
bool gpu_renderer_active();

// The GS's hooks.
// Draws the pending batch (gs_batch_flush): on the GPU when the renderer is the GPU and every
// frame format is one the program draws, else with the software rasterizer.
void gpu_batch_draw();
// A transfer is about to start, while the GS still holds the position the last one reached:
// pages the last upload covers whole but has not delivered take the rest from the GPU's copy.
void gpu_xfer_settle();
// A host-to-local transfer into the rectangle starts (after the batch flush).
void gpu_xfer_upload_begin(u32 dbp, u32 dbw, u32 dpsm, u32 dsax, u32 dsay, u32 rrw, u32 rrh);
// The transfer goes on at column x of row `row` of its rectangle after batches were drawn or
// CPU-newer pages uploaded since it started: the pages of what is left of it are made ready again.
void gpu_xfer_upload_resume(u32 dbp, u32 dbw, u32 dpsm, u32 dsax, u32 dsay, u32 rrw, u32 rrh, u32 x,
                            u32 row);
// One pixel of a host-to-local transfer was stored: its word and the bits it owns.
void gpu_xfer_word(u32 word, u32 mask);
// A local-to-local transfer: the source and destination extents before, the destination after.
void gpu_xfer_local_begin(u32 src_first, u32 src_end, u32 dst_first, u32 dst_end);
void gpu_xfer_local_end(u32 dst_first, u32 dst_end);
// A local-to-host transfer reads the source extent.
void gpu_xfer_host_begin(u32 src_first, u32 src_end);
// The renderer switch (F10): GPU to software or back; false when nothing changed.
bool gpu_renderer_switch();
// Before a capture writes VRAM: every GPU-newer page read back.
void gpu_capture_prepare();
