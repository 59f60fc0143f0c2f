// Handing work to the device: a built batch (its streams, the texture copies, the dispatch of
// "main"), scatter records (the dispatch of "scatter"), and moves of VRAM ranges between a CPU
// image and the GPU's VRAM. One submission is in flight at a time: the stream buffers are
// rewritten only after the fence of the previous one.
#pragma once
#include "runtime/core/types.h"
#include "runtime/gs_gpu/gpu_batch.h"

// Draws a built batch into the GPU's VRAM (returns once it is submitted).
void gpu_dispatch_batch(const GpuBatchStreams& s);
// Applies masked word writes to the GPU's VRAM; false when the GPU path is not ready or fails.
bool gpu_scatter_dispatch(const GpuScatter* records, int count);
// Copies blocks [first, end) of a 4 MiB VRAM image into the GPU's VRAM, at the same offsets.
bool gpu_vram_write(u32 first_block, u32 end_block, const u32* image);
// Copies blocks [first, end) of the GPU's VRAM into a 4 MiB VRAM image, waiting for the GPU.
bool gpu_vram_read(u32 first_block, u32 end_block, u32* image);

// PS2_GPU_DBG as read at start-up: 1 coverage only, 2 no texturing, 3 textures from live VRAM.
u32 gpu_dbg_mode();
