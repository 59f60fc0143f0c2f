// Entry points of the GS blocks that are not built yet: the rasterizer and its workers and the
// decoded-texture cache. The register, transfer and primitive code calls them where they
// belong; gs_later.cpp holds minimal stand-ins that record what reaches them.
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/gs/gs_regs.h"

// Draws the pending primitive batch, then empties it (gs_batch_reset).
void gs_batch_flush();
// Starts the raster worker team (first primitive).
void raster_setup();
// The decoded image of a textured primitive's texture, or none.
const TexCacheEntry* tex_cache_get(const GsDrawCtx& ctx);

// What reached the stand-ins (read by tests).
struct GsLaterLog {
  u64 flushes;        // flushes of a non-empty batch
  u64 flushed_prims;  // primitives they drew
  u64 raster_setups;
  u64 tex_lookups;
};
extern GsLaterLog gs_later_log;
