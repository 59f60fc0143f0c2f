// The software rasterizer: a team of raster workers, each drawing 8-row bands of a batch (its
// own neighbouring bands first), every primitive of a band in order, and the queue of batches
// through which the GS thread hands them over: it goes on building the next batch while the
// team draws, and waits only where what it does next reads or writes memory a queued batch
// touches.
#pragma once
#include <atomic>

#include "runtime/core/types.h"

struct GsDrawCtx;

constexpr int RASTER_MAX_THREADS = 16;
// Batches queued at most (the one being built included).
constexpr int RASTER_QUEUE_MAX = 8;

// Fragments handed to shading, per worker, each on its own cache line.
struct alignas(64) RasterCounter {
  u64 n;
};
extern RasterCounter raster_fragments[RASTER_MAX_THREADS];
// The worker index of this thread (0 on every thread that is not a worker).
extern thread_local int raster_worker_index;

// Starts the worker team (first primitive): PS2_GS_THREADS, else the processors this process
// may use minus one, clamped to 1..16. With one, the GS thread draws every batch itself.
void raster_setup();
// Worker count in use (0 before raster_setup): the GS thread and the threads beside it.
int raster_threads();
// The worker count raster_setup starts with.
int raster_default_threads();
// Changes the worker count (1..16), starting workers as needed, once the queue is drawn (tests,
// benchmarks).
void raster_set_threads(int n);
// Batches the GS thread may have handed over and be building (1..RASTER_QUEUE_MAX; with 1 every
// hand-over waits until the team has drawn the batch). Changed once the queue is drawn (tests,
// benchmarks).
int raster_queue_depth();
void raster_set_queue_depth(int n);
// Test seam: the next primitive starts the team again, as the first did (the workers already
// started stay and are used again).
void raster_team_reset();
// Draws the rows of band `band` of n of every primitive of the pending batch, on this thread.
void raster_batch(int band, int n);
// Draws the pending batch with the whole team and waits for it; the batch stays pending (its
// caller empties it).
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

// Hands the pending primitive batch to the team and empties it; returns at once (with the GPU
// rasterizer, or with one worker, once it is drawn).
void gs_batch_submit();
// Hands the pending batch over and waits until every batch handed over is drawn.
void gs_batch_flush();
// Waits (GS thread) until no queued or pending primitive writes VRAM blocks [lo, hi) (hi may lie
// past the end of VRAM, which wraps): before the GS thread reads them. The pending batch is
// handed over first when it writes them.
void gs_batch_wait_writes(u32 lo, u32 hi);
// The same for any access: before the GS thread writes blocks [lo, hi), no queued or pending
// primitive may still read or write them.
void gs_batch_wait_access(u32 lo, u32 hi);
// Before the GS thread changes the CLUT buffers: no queued or pending primitive reads them.
void gs_batch_wait_clut();
// Hand-overs so far: the number the pending batch will get is one more. raster_batches_drawn()
// is the number of the last batch drawn (they are drawn in order).
u64 raster_batches_queued();
u64 raster_batches_drawn();
// Waits (GS thread) until batch `number` is drawn, handing the pending batch over first when it
// is that one.
void gs_batch_wait_drawn(u64 number);
// Waits until every batch handed over is drawn, from a thread that is not the GS thread (the
// guest's, while the GS thread is idle).
void raster_wait_all();
// Lets held workers go and waits until every batch handed over is drawn: before VRAM or the
// decoded images that queued batches read are reset (GS start-up, the texture cache's reset).
void raster_drain();
// True while batches handed over are still to be drawn.
bool raster_team_busy();
// Has the team call fn (from the thread that draws it, once) when it has drawn every batch
// handed over; null withdraws the call. The GS consumer's wake-up while it holds a batch back.
void raster_call_when_drawn(void (*fn)());
// Holds the workers off the queue, or lets them go again (tests: handed-over batches then stay
// queued until the GS thread waits for them, and draws them itself).
void raster_hold(bool held);
// The batch the GS thread last waited for (tests).
u64 raster_last_wait();
// The end block of what of VRAM the draw state's texture may be read from: its texels (with
// wraps, also what its wrap modes reach past them), past its buffer's width too, where texels
// lie in the pages of later rows.
u32 tex_reach_end(const GsDrawCtx& ctx, bool wraps);
// True when the draw state's texture is read from VRAM while drawing (no decoded image, or a
// region wrap mode reaching past it).
bool tex_reads_vram(const GsDrawCtx& ctx);
// Flushes of a non-empty batch so far (the decoded-texture cache's flush periods).
u64 raster_flush_number();

// Flush statistics (read by the frame statistics). On lines of their own: the GS thread adds to
// them at every hand-over, and the team's claims read the words around.
struct alignas(64) GsFlushStats {
  std::atomic<u64> flushes{0};      // batches handed over
  std::atomic<u64> prims{0};        // their primitives
  std::atomic<double> seconds{0.0}; // the GS thread's time in hand-overs and waits for the team
  std::atomic<s64> cpu_ns{0};       // its processor time in them, while the stage clock takes it
};
extern GsFlushStats gs_flush_stats;

// Where the pipeline's time goes while the stage clock runs (the frame benchmark): the GS
// thread's waits for the team (of them, the time it set batches up and drew them itself), its
// sleep for want of packets, and the workers' time on batches (set-up and drawing, summed over
// them). The GS thread's words and the team's on lines apart, and off the words every claim reads.
struct alignas(64) RasterTimes {
  std::atomic<s64> gs_wait_ns{0};
  std::atomic<s64> gs_help_ns{0};
  std::atomic<s64> gs_idle_ns{0};
  alignas(64) std::atomic<s64> team_busy_ns{0};
};
extern RasterTimes raster_times;
void raster_times_reset();
