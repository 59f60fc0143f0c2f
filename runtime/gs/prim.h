// The vertex queue, the primitive kick and the batch of primitives waiting to be drawn.
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/gs/gs_regs.h"

enum : u32 { GS_KIND_POINT = 0, GS_KIND_LINE = 1, GS_KIND_TRIANGLE = 3, GS_KIND_SPRITE = 6 };

// One queued primitive: its kind, its vertices and its draw state, which it shares with the
// other primitives of its batch that have the same one (an entry of the batch's table).
struct GsPrim {
  const GsDrawCtx* state;
  u32 kind;
  GsVertex v[3];
  // The primitive's draw state: whatever reads it goes through here.
  const GsDrawCtx& ctx() const { return *state; }
};

constexpr int GS_BATCH_MAX = 4096;

// VRAM blocks [lo, hi) (hi may lie past the end of VRAM, which wraps).
struct GsBlockRange {
  u32 lo, hi;
};
constexpr int GS_READ_RANGE_MAX = 16;

// The batch being built. What it writes is the destination ranges (vram.h); what the team reads
// of VRAM beside the buffers it writes is in reads (textures read from VRAM, depth buffers tested
// but not written), and whether it reads the CLUT buffers while drawing. Its primitives point
// into its table of draw states, one entry per run of primitives with the same state; both live
// in a slot of the team's queue, neither rewritten until the team has drawn the batch.
struct GsBatch {
  GsPrim* prims;  // GS_BATCH_MAX, in a slot of the team's queue (raster_setup)
  int count;
  GsDrawCtx* states;  // GS_BATCH_MAX, in the same slot
  int state_count;    // states[state_count - 1] is the last primitive's
  u32 dst_lo;  // lowest frame base in blocks
  u32 dst_hi;  // highest frame end
  GsBlockRange reads[GS_READ_RANGE_MAX];
  int read_count;
  bool reads_clut;
};
extern GsBatch gs_batch;

// Queues one primitive; p1 and p2 may be null for the kinds that do not use them.
void gs_prim_kick(u32 kind, const GsVertex* p0, const GsVertex* p1, const GsVertex* p2);
// Empties the batch after its hand-over: the written ranges count in the page write counters,
// the destination, texture and read ranges and the extent start again.
void gs_batch_reset();
// GS start-up: reads the drawing diagnostics' switches and empties the batch.
void gs_prim_reset();

// Set when a primitive draws into the displayed frame buffer; the display read-out clears it.
extern std::atomic<bool> display_drawn;
// Per-frame tally of frame buffer targets.
struct GsFbTally {
  u32 fbp;
  u32 count;
};
extern GsFbTally gs_fb_tally[8];
