// What the primitive kick does when the GPU draws the batches: hazard checks that split a batch
// where one dispatch would differ from the software rasterizer, the CLUT slot of each textured
// primitive, the CLUT loads whose entries the GPU copies into a palette of its own, and the
// marks of the VRAM pages that the pending batch writes (which the flush makes GPU-newer).
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/vram.h"

// The pages the pending GPU batch writes, with the buffer and rectangle that marked each last.
struct GpuPageMark {
  bool marked;
  s32 base, psm, x0, y0, x1, y1;
};
extern GpuPageMark gpu_page_marks[VRAM_PAGES];
extern bool gpu_pages_any;
// Marks the pages of a pixel rectangle (inclusive bounds) of a buffer, as its addresses lay
// them out (psm_rect_pages: past the width in later rows, wrapping at VRAM's end).
void gpu_pages_mark(u32 bp, u32 bw, u32 psm, s32 x0, s32 x1, s32 y0, s32 y1);
// Whether a page of blocks [first, end) is marked (end may pass VRAM's end).
bool gpu_pages_marked(u32 first_block, u32 end_block);

// Queue-time checks of a primitive of the kind about to be queued in GPU mode, whose last
// column and row are x1 and y1 (they may flush the batch), and its CLUT slot.
void gpu_kick_prepare(GsDrawCtx& ctx, u32 kind, s32 x1, s32 y1);
// The pending batch holds primitives whose pixels share words in an order the program would
// not keep: the CPU draws it.
bool gpu_kick_in_order();
// After the append: the pages it may write.
void gpu_kick_mark(const GsPrim& p);
// The batch's bookkeeping starts again (batch flush): slots, marks.
void gpu_kick_reset();

// A CLUT load in GPU mode, before its entries are read from the CPU copy: flushes when the
// pending batch writes the CLUT, and reads the CLUT's pages back unless the CPU copy already
// holds its words. A CSM1 CLUT of 256 32-bit entries that the GPU holds newer is copied on the
// GPU instead, into a palette that later slots take the entries from: true, the entries are not
// to be read.
bool gpu_clut_load_prepare(u64 tex0);
// The CLUT buffers take the current CLUT's 32-bit entries from the palette that holds them
// (waiting for the GPU), when one does: before the CPU reads the CLUT buffers as the current CLUT.
void gpu_clut_settle();
// No palette holds the current CLUT (the GS or the device starts again).
void gpu_clut_reset();

// Flushes caused by the checks (the frame statistics).
struct GpuKickStats {
  std::atomic<u64> view_conflict_flushes{0};
  std::atomic<u64> write_after_read_flushes{0};
};
extern GpuKickStats gpu_kick_stats;
