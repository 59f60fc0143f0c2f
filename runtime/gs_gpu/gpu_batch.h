// The GPU batch format: the word streams that the compute program reads (one GState per
// distinct draw state, one GpuPrim per primitive that can touch a pixel, 16 x 16 pixel tiles
// with the indices of the primitives that overlap them, CLUT slots, and the VRAM ranges copied
// before the dispatch for draws that sample their own target), and their building from the
// software rasterizer's pending batch.
#pragma once
#include <atomic>

#include "runtime/core/types.h"
#include "runtime/gs/prim.h"

constexpr u32 STATE_WORDS = 31;
constexpr u32 PRIM_WORDS = 40;

// GState word 12.
enum : u32 {
  GSF_TME = 1,
  GSF_ABE = 2,
  GSF_FST = 4,
  GSF_IIP = 8,
  GSF_BILINEAR = 16,
  GSF_COLCLAMP = 32,
  GSF_PABE = 64,
  GSF_FBA = 128,
  GSF_TCC = 256,
  GSF_TEXCOPY = 512,
};

// GState words.
enum : u32 {
  GST_FBP, GST_FBW, GST_FPSM, GST_FBMSK, GST_ZBP, GST_ZPSM, GST_ZMSK, GST_TEST, GST_SX0, GST_SX1,
  GST_SY0, GST_SY1, GST_FLAGS, GST_ALPHA, GST_AFIX, GST_TBP, GST_TBW, GST_TPSM, GST_TW, GST_TH,
  GST_TFX, GST_WMS, GST_WMT, GST_MINU, GST_MAXU, GST_MINV, GST_MAXV, GST_CPSM, GST_CSA, GST_TEXA,
  GST_CLUT,
};

// GpuPrim words: type, state index, the inclusive pixel box, then three vertices of 12 words
// (x, y as floats, z, r, g, b, a as floats, s, t, q, u, v).
enum : u32 { GPR_TYPE = 0, GPR_STATE = 1, GPR_BOX0 = 2, GPR_BOX1 = 3, GPR_V0 = 4, GPR_VERTEX_WORDS = 12 };

// Tiles of 16 x 16 pixels; 128 x 128 of them cover 2048 x 2048 pixels.
constexpr u32 GPU_TILE_SIZE = 16;
constexpr u32 GPU_TILES_ACROSS = 128;
constexpr u32 GPU_TILE_COUNT = GPU_TILES_ACROSS * GPU_TILES_ACROSS;

struct GpuTile {
  u32 tile;   // row x 128 + column
  u32 first;  // first entry of its list in the bin index list
  u32 count;  // entries
  u32 zero;
};

// A masked word write applied on the GPU.
struct GpuScatter {
  u32 word, value, mask, zero;
};

// Blocks [first, end) of VRAM, whole 8 KiB pages, copied before the dispatch.
struct GpuCopyRange {
  u32 first, end;
};

// CLUT slots of the pending batch: the 256 entries of the 32-bit CLUT, then the 512 of the
// 16-bit one zero-extended. A textured primitive takes a slot when it is queued.
constexpr int GPU_CLUT_SLOTS = 64;
constexpr u32 GPU_CLUT_WORDS = 768;
// The GPU's palettes: the 32-bit entries of CLUTs that a load copied on the GPU, out of its
// VRAM, where that held them newer than the CPU copy. A slot takes its 32-bit entries from such
// a palette at the dispatch; a palette a pending slot names keeps what its load copied (there
// are more palettes than slots).
constexpr int GPU_PALETTES = GPU_CLUT_SLOTS + 2;
constexpr u32 GPU_PALETTE_WORDS = 256;
struct GpuClutSlots {
  u32 words[GPU_CLUT_SLOTS * GPU_CLUT_WORDS];
  s32 palette[GPU_CLUT_SLOTS];  // each slot's palette of its 32-bit entries, or -1 (its words)
  int count;      // slots used in this batch
  u32 last_gen;   // CLUT generation copied last
};
extern GpuClutSlots gpu_clut_slots;
// The palette that holds the current CLUT's 32-bit entries (the CLUT buffers' are older), or
// -1: the CLUT buffers hold them.
extern int gpu_clut_held;
// The slot for a textured primitive being queued: the last one while the CLUT is unchanged
// since it was filled, else the current CLUT copied into the next one (with the palette that
// holds its 32-bit entries); -1 when all are in use (the batch must be drawn first).
int gpu_clut_slot_take();
// Empties the slots (batch flush).
void gpu_clut_slots_reset();
// The 32-bit entries of the slots that palettes hold, brought into the slots' words (the CPU
// draws the batch): waits for the GPU.
void gpu_clut_slots_settle();

// Everything one dispatch of "main" needs.
struct GpuBatchStreams {
  const u32* states;
  int state_count;
  const u32* prims;
  int prim_count;
  const GpuTile* tiles;
  int tile_count;
  const u32* indices;
  int index_count;
  const u32* cluts;          // slots of GPU_CLUT_WORDS
  const s32* clut_palettes;  // each slot's palette of its 32-bit entries or -1; none: no palette
  int clut_count;            // at least 1
  const GpuCopyRange* ranges;
  int range_count;
};

// Fills one GState from a primitive's draw state.
void gs_pack_gstate(u32 out[STATE_WORDS], const GsPrim& p);
// Builds the streams of count primitives in order (the result lives until the next build).
// With no primitive that can touch a pixel, the streams hold no tile.
const GpuBatchStreams& gs_gpu_build(const GsPrim* prims, int count);
// Builds the pending batch and hands it to gpu_dispatch_batch.
void gs_gpu_build_batch();

// Work of the built batches, for the frame statistics.
struct GpuBuildStats {
  std::atomic<u64> copy_ranges{0};
  std::atomic<u64> tile_prims{0};  // tile-primitive pairs
  std::atomic<u64> tiles{0};
};
extern GpuBuildStats gpu_build_stats;
