// The vertex queue, the primitive kick and the batch of primitives waiting to be drawn.
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/gs/gs_regs.h"

enum : u32 { GS_KIND_POINT = 0, GS_KIND_LINE = 1, GS_KIND_TRIANGLE = 3, GS_KIND_SPRITE = 6 };

struct GsPrim {
  GsDrawCtx ctx;
  GsVertex v[3];
  u32 kind;
};

constexpr int GS_BATCH_MAX = 4096;

struct GsBatch {
  GsPrim* prims;  // GS_BATCH_MAX, allocated at the first primitive
  int count;
  u32 dst_lo;  // lowest frame base in blocks
  u32 dst_hi;  // highest frame end
};
extern GsBatch gs_batch;

// Adds a vertex (12.4 register coordinates) and kicks the primitive it completes.
void gs_vertex_kick(u32 x, u32 y, u32 z, u32 fog, int kick);
// Queues one primitive; p1 and p2 may be null for the kinds that do not use them.
void gs_prim_kick(u32 kind, const GsVertex* p0, const GsVertex* p1, const GsVertex* p2);
// Empties the batch after a flush: the written ranges count in the page write counters, the
// destination and texture ranges and the extent start again.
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
