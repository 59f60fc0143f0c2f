// Minimal stand-ins for the GS blocks that are not built yet (see gs_later.h); each records
// that it was reached so the callers can be tested.
#include "runtime/gs/gs_later.h"

#include "runtime/gs/prim.h"

GsLaterLog gs_later_log{};

// Will draw the batch with the raster workers (or the GPU) before emptying it.
void gs_batch_flush() {
  if (gs_batch.count == 0) return;
  ++gs_later_log.flushes;
  gs_later_log.flushed_prims += u64(gs_batch.count);
  gs_batch_reset();
}

// Will start the raster worker threads.
void raster_setup() { ++gs_later_log.raster_setups; }

// Will look up or decode the texture in the decoded-texture cache.
const TexCacheEntry* tex_cache_get(const GsDrawCtx&) {
  ++gs_later_log.tex_lookups;
  return nullptr;
}
