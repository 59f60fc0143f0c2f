// The software rasterizer: a team of raster workers, each drawing 8-row bands of the batch (its
// own neighbouring bands first), every primitive of a band in order, and the batch flush that
// dispatches them.
#pragma once
#include <atomic>

#include "runtime/core/types.h"

constexpr int RASTER_MAX_THREADS = 16;

// Fragments handed to shading, per worker, each on its own cache line.
struct alignas(64) RasterCounter {
  u64 n;
};
extern RasterCounter raster_fragments[RASTER_MAX_THREADS];
// The worker index of this thread (0 on every thread that is not a worker).
extern thread_local int raster_worker_index;

// Starts the worker team (first primitive): PS2_GS_THREADS, else the processors this process
// may use minus one, clamped to 1..16.
void raster_setup();
// Worker count in use (0 before raster_setup).
int raster_threads();
// Changes the worker count (1..16), starting workers as needed (tests, benchmarks).
void raster_set_threads(int n);
// Test seam: the next primitive starts the team again, as the first did (the workers already
// started stay and are used again).
void raster_team_reset();
// Draws the rows of band `band` of n of every primitive of the pending batch.
void raster_batch(int band, int n);
// Draws the pending batch with the whole team and waits for it.
void raster_dispatch();
// Sum of the per-worker fragment counters.
u64 raster_fragment_total();

// Vector paths of the row drawing: none (pixel by pixel), SSE4.1, AVX2 or AVX-512.
// AVX-512 is the AVX2 kernels built with AVX-512's 32 registers and encodings (still 256-bit).
enum RasterVectors : int {
  RASTER_VECTORS_OFF = 0,
  RASTER_VECTORS_SSE41 = 1,
  RASTER_VECTORS_AVX2 = 2,
  RASTER_VECTORS_AVX512 = 3
};
// The path in use: the best the processor has, or less when PS2_GS_VECTORS (0 to 3) asks.
int raster_vectors();
// Chooses the path (tests, benchmarks), at most the best the processor has; a negative level
// goes back to the default. Returns the path now in use.
int raster_set_vectors(int level);

// Draws the pending primitive batch, then empties it.
void gs_batch_flush();
// Flushes of a non-empty batch so far (the decoded-texture cache's flush periods).
u64 raster_flush_number();

// Flush statistics (read by the frame statistics).
struct GsFlushStats {
  std::atomic<u64> flushes{0};
  std::atomic<u64> prims{0};
  std::atomic<double> seconds{0.0};
};
extern GsFlushStats gs_flush_stats;
