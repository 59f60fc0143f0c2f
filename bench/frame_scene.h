// The frame benchmark's scenes: guest memory laid out as the game's start-up and level load
// leave it (the render core, the packet contexts, the VU1 program cache, the draw-type
// registry, a camera, textures, skinned model draw objects with their meshes, a world draw tree,
// sprite particles in the effect pass's render block and the 2D overlay), and one frame of the game's drawing path over it, from the frame begin
// to the GS memory that the frame leaves.
#pragma once
#include "runtime/core/types.h"

namespace frame_bench {

struct SceneShape {
  const char* name;
  int models;        // skinned model draw objects, one draw call each
  int batches;       // VU1 batches per model
  int model_size;    // a model's size: its plate's side is model_size x 0.075 world units
  int world_cells;   // cells of the world's draw tree along each side of its floor
  int overlay_rects; // 2D overlay panels
  int emitters;      // sprite particle emitters
  int particles_per_emitter;
};

// About 30k vertices through VU1, 2 Mpixels of textured fill, about 100 draw calls.
constexpr SceneShape SCENE_TYPICAL{"typical", 64, 11, 76, 4, 8, 4, 60};
// About 100k vertices, 6 Mpixels.
constexpr SceneShape SCENE_HEAVY{"heavy", 160, 15, 132, 8, 16, 8, 120};

// Lays the scene out in fresh guest memory (the GS memory is cleared too).
void scene_build(const SceneShape& shape);
// One frame of the game's drawing path, waited for until the GS has drawn all of it.
void scene_frame();

// What one frame did (counted by the scene as the run-time reports it).
struct FrameCounts {
  u64 vu1_vertices;   // vertices lit and projected by the VU1 model program
  u64 draw_calls;     // model draws, world batches, emitters and 2D draws
  u64 particles;      // sprites through the particle feed
  u64 fragments;      // fragments the rasterizer shaded
  u64 vu1_starts;
};
FrameCounts scene_last_counts();

// FNV-1a of the whole GS memory.
u64 vram_hash();

// The guest's memory use that must not grow from frame to frame: the engine heap's two ends,
// the packet rings' peaks and the draw lists' high-water marks.
struct GuestMarks {
  u32 heap_bottom, heap_top, vif1_peak_kib, gif_peak_kib, node_peak, list_peak;
  bool operator==(const GuestMarks&) const = default;
};
GuestMarks guest_marks();

}  // namespace frame_bench
