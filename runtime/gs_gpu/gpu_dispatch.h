// Handing work to the device: batch streams, scatter records and page uploads appended to
// rings, the texture copies and the dispatch of "main", the dispatch of "scatter", moves of
// VRAM ranges between a CPU image and the GPU's VRAM, the display ring's staging copies, and
// the optional timing of GPU work (PS2_GPUTIME). Several submissions may be in flight; a ring
// is reused only behind them.
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/gs_gpu/gpu_batch.h"

// Minimum ring capacities, in elements.
constexpr u64 GPU_RING_MIN_STATE = 0x7C000;     // 16384 states of 31 words
constexpr u64 GPU_RING_MIN_PRIM = 0x280000;     // 65536 primitives of 40 words
constexpr u64 GPU_RING_MIN_TILE = 0x10000;      // 16-byte tiles
constexpr u64 GPU_RING_MIN_INDEX = 0x100000;
constexpr u64 GPU_RING_MIN_CLUT = 0xC0000;      // 1024 slots of 768 words
constexpr u64 GPU_RING_MIN_SCATTER = 0x10000;   // 16-byte records
constexpr u64 GPU_RING_MIN_UPLOAD = 8u << 20;   // bytes

// Appends count elements of elem bytes to a ring, creating it (or growing it to four times the
// request) when needed; start receives the element index of the first. False when the GPU
// path failed (the failure ends it; the caller draws nothing).
bool gpu_ring_upload(int ring, u32 elem, u64 min_capacity, const void* src, u64 count, u64* start);

// Draws a built batch into the GPU's VRAM: pending scatter records and CPU-newer pages first,
// then the texture copies, the streams, the slots' entries from the palettes that hold them and
// the dispatch (returns once it is submitted).
void gpu_dispatch_batch(const GpuBatchStreams& s);
// Records the copy of 256 words of the GPU's VRAM (word indices, in entry order) into one of the
// GPU's palettes, behind the work recorded so far; false when the GPU path is not ready or fails.
bool gpu_palette_copy(int palette, const u32* words);
// The GPU's palettes (GPU_PALETTES of GPU_PALETTE_WORDS) as the work recorded so far leaves them,
// waiting for the GPU (a readback of the CLUT site); none when the GPU path is not ready or fails.
const u32* gpu_palettes_read();
// Applies masked word writes to the GPU's VRAM; false when the GPU path is not ready or fails.
bool gpu_scatter_dispatch(const GpuScatter* records, int count);
// Copies blocks [first, end) of a 4 MiB VRAM image into the GPU's VRAM, at the same offsets.
bool gpu_vram_write(u32 first_block, u32 end_block, const u32* image);
// Copies blocks [first, end) of the GPU's VRAM into a 4 MiB VRAM image, waiting for the GPU.
bool gpu_vram_read(u32 first_block, u32 end_block, u32* image);

// The display ring's staging copies: begin copies blocks [first, end) of the GPU's VRAM into
// the slot's staging buffer (at the same offsets) and submits; false when it cannot start.
// map gives the copy once it has landed (with wait, after waiting for it), else none.
bool gpu_display_copy_begin(int slot, u32 first_block, u32 end_block);
const u32* gpu_display_map(int slot, bool wait);
void gpu_display_unmap(int slot);

// PS2_GPU_DBG as read at start-up: 1 coverage only, 2 no texturing, 3 textures from live VRAM.
u32 gpu_dbg_mode();

// GPU timing (PS2_GPUTIME): a timestamp pair around one operation of a category; begin gives
// -1 when timing is off or the set in use still waits for its results.
enum GpuTimerCategory { GPU_T_COPIES, GPU_T_RASTER, GPU_T_SCATTER, GPU_T_UPLOADS, GPU_T_SPAN, GPU_T_COUNT };
extern const char* const gpu_timer_names[GPU_T_COUNT];
int gpu_timer_begin();
void gpu_timer_end(int pair, int category);
// Seconds from the host's monotonic clock.
double gpu_now();

// Submission figures for the frame statistics.
struct GpuSubmitStats {
  std::atomic<double> map_seconds{0};       // appending to rings, waits included
  std::atomic<double> upload_seconds{0};    // page uploads
  std::atomic<double> dispatch_seconds{0};  // recording and submitting dispatches
  std::atomic<u64> copied_bytes{0};         // texture copies
  std::atomic<u64> timer_ops[GPU_T_COUNT] = {};
  std::atomic<double> timer_ms[GPU_T_COUNT] = {};
  std::atomic<u64> timer_sets{0};           // timing sets collected
  std::atomic<double> timer_total_ms{0};
};
extern GpuSubmitStats gpu_submit_stats;
// Adds to an atomic double (one writer: the GS thread).
inline void gpu_stat_add(std::atomic<double>& a, double v) {
  a.store(a.load(std::memory_order_relaxed) + v, std::memory_order_release);
}
