// The display read-out with the GPU rasterizer: each vertical blank's displayed buffer is
// copied out of the GPU's VRAM into one of three staging buffers and shown once the copy has
// landed, one to three vertical blanks later, in order, so the drawing never waits for a frame.
#pragma once
#include "runtime/core/types.h"

// The read-out of one vertical blank in GPU mode (after the batch flush): a staging copy, or,
// with PS2_GPU_SYNCDISPLAY or when the copy cannot start, a readback and the read-out at once.
void gpu_display_frame(u32 frame, u64 pmode, u64 smode2, u64 dispfb, u64 display);
// Shows every finished staged picture in order; with wait, waits for the oldest first.
void gpu_display_ring_poll(bool wait);
// Staged pictures not shown yet.
int gpu_display_ring_pending();
// Shows every staged picture, waiting for each.
void gpu_display_ring_drain();
// Forgets the staged pictures (GS start-up, or the GPU path ended).
void gpu_display_ring_reset();
