// Verification of GPU batches against the software rasterizer (PS2_GPUVERIFY), and the drawing
// of queued primitives by the software rasterizer in GPU mode, which both the flush and the
// verification use.
#pragma once
#include <atomic>

#include "runtime/core/types.h"

// Draws primitives [first, first + count) of the pending batch with the software rasterizer
// into the CPU copy of VRAM. In GPU mode the primitives were queued without CLUT loads
// flushing the batch, so each is drawn with the CLUT its slot holds (or, for a CLUT read from
// the GPU's VRAM, the CPU copy's entries at that address, read back by the caller).
void gpu_cpu_draw(int first, int count);

// PS2_GPUVERIFY is set and the game is 300 frames past its respawn point (the watchdog's mark).
bool gpu_verify_due();
// Draws the pending batch on both renderers, keeps the GPU's result and reports differences.
void gpu_verify_batch();

struct GpuVerifyStats {
  std::atomic<u64> verified{0};   // batches verified
  std::atomic<u64> differing{0};  // of them, batches with differences
};
extern GpuVerifyStats gpu_verify_stats;
// Forgets the cached settings (tests).
void gpu_verify_reset();
