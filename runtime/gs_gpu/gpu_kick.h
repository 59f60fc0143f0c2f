// What the primitive kick does when the GPU draws the batches: hazard checks that split a batch
// where one dispatch would differ from the software rasterizer, the CLUT slot of each textured
// primitive, the choice to let the program read a CLUT straight from the GPU's VRAM, and the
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
// column and row are x1 and y1 (they may flush the batch), its CLUT slot and CLUT-in-VRAM
// marker.
void gpu_kick_prepare(GsDrawCtx& ctx, u32 kind, s32 x1, s32 y1);
// The pending batch holds primitives whose pixels share words in an order the program would
// not keep: the CPU draws it.
bool gpu_kick_in_order();
// After the append: the pages it may write, and the CLUT it reads from VRAM.
void gpu_kick_mark(const GsPrim& p);
// The batch's bookkeeping starts again (batch flush): slots, marks, CLUTs read from VRAM.
void gpu_kick_reset();

// A CLUT load in GPU mode, before its entries are read from the CPU copy: flushes when the
// pending batch writes the CLUT, and reads the CLUT's pages back unless the CPU copy already
// holds its words or the program is to read it from the GPU's VRAM.
void gpu_clut_load_prepare(u64 tex0);

// Flushes caused by the checks (the frame statistics).
struct GpuKickStats {
  std::atomic<u64> view_conflict_flushes{0};
  std::atomic<u64> write_after_read_flushes{0};
};
extern GpuKickStats gpu_kick_stats;
