// The drawing path's game data that no document gives as a file, shared by the level run, the
// frame benchmark and the world's fuzz target: the VU1 microprograms of the model renderer and
// of the world (their page images, as the page listings give them) with the program cache's
// descriptors, the VU0 program that bounds and poses models, the tables of the executable that
// the drawing reads, and the packet formats those programs read: a world batch's VIF data and a
// skinned model's pre-built batches. The packets are built as words; the benchmark plants them
// in guest memory, the level's files carry them. And the drawing path brought up as the game's
// start-up leaves it, with a camera, for code that draws without the whole game.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "runtime/core/types.h"

namespace test {

// ---- VU1 microprograms ----
// The model renderer's programs (ids 1 to 7, one group) and the world's: its base program and
// the slot program of its draw key (the batch kind of the world's batches).
constexpr u32 VU1_MODEL_GROUP = 3, VU1_WORLD_GROUP = 5;
constexpr u32 VU1_WORLD_BASE_PROGRAM = 24, VU1_WORLD_KEY = 14, VU1_WORLD_PROGRAM = 32;

// The page images of their microcode (unit 1: page, content hash of the page listing): the model
// program's pages 0 to 10; the world's base program's pages 0 to 2 and page 12, whose first half
// the base program and whose second half, with pages 13 and 14, the slot program holds.
using VuPages = std::vector<std::pair<u8, u64>>;
const VuPages& vu1_model_pages();
const VuPages& vu1_world_pages();

// Guest memory for the programs' blocks: `bytes` zeroed bytes aligned to `align`.
using GuestAlloc = std::function<u32(u32 bytes, u32 align)>;
// Bump allocation of zeroed records in guest RAM: `bytes` at the next multiple of `align` from
// `next`, which moves past them; beyond `end` aborts (the region was planned too small).
u32 bump_alloc(u32& next, u32 end, u32 bytes, u32 align);
// Plants the model and world programs' blocks where `alloc` puts them (in this order: the model
// image, the world's base block, the slot program's code) and points their descriptors at them.
void plant_draw_programs(const GuestAlloc& alloc);
// Points descriptor `id` at a group block of shared microcode and, for a slot program, its code.
void describe_vu1_program(u32 id, u32 group, u32 shared, u32 shared_bytes, u32 code = 0,
                          u32 code_bytes = 0);

// ---- VU0 microprograms ----
// Plants VU0 program `index` where `alloc` puts it: the program cache's record names one VIF0
// packet that loads each of the pages (unit 0: page, content hash) with MPG.
void plant_vu0_program(u32 index, const VuPages& pages, const GuestAlloc& alloc);
// VU0 program 1, the bone pose program (pages 0 to 4): the transformed box bounds of a model and
// its pose update.
constexpr u32 VU0_POSE_PROGRAM = 1;
void plant_pose_program(const GuestAlloc& alloc);

// ---- tables of the executable the drawing reads ----
// The math library's frustum tables (tests/guest/math/frustum_tables.h) and the model draw's
// level-of-detail table with one level that reaches everything.
void plant_draw_tables();

// ---- the drawing path brought up ----
// The light set of the start-up: a key light (kind 1) shining along `key_direction` and a second,
// ambient light (kind 2).
struct DrawLights {
  f32 key_direction[3], key_colour[3], ambient[3];
};
// The drawing path as the game's system and render start-up leave it, on the memory and DMAC that
// the run-time's start made: the packet contexts (their tables of operations, game data), the
// engine heap from `heap` to `heap_top` (the packet rings at its top), the Surface format tables,
// the video standard, the VU1 program cache with the programs of plant_draw_programs and those
// that `more_programs` plants, the draw tables, the render core and states, the display Surfaces
// in GS memory, the model renderer's parameters, the prebuilt VU1 blocks, the world's draw
// variant, the lights, the draw-type registry and the render lists.
void draw_path_start_up(const GuestAlloc& alloc, u32 heap, u32 heap_top, const DrawLights& lights,
                        const std::function<void()>& more_programs = {});
// A camera as the view code sets one up (with the display's size and the camera's global
// matrices): a 45-degree field of view over the 640 x 448 display, its view from `world`.
u32 draw_path_camera(const GuestAlloc& alloc, const f32 (&world)[4][4]);

// ---- VIF codes ----
constexpr u32 vif_stcycl(u32 cl, u32 wl) { return 0x01000000u | wl << 8 | cl; }
constexpr u32 vif_base(u32 b) { return 0x03000000u | b; }
constexpr u32 vif_offset(u32 o) { return 0x02000000u | o; }
constexpr u32 vif_itop(u32 t) { return 0x04000000u | t; }
constexpr u32 vif_unpack_v4_32_tops(u32 num) { return 0x6c000000u | (num & 0xff) << 16 | 0x8000; }
constexpr u32 VIF_MSCNT = 0x17000000;

// ---- a world batch ----
struct Corner {
  f32 x, y, z;
};
// The VIF data of one world batch over the cell o + a u + b v (u, v in 0..1): the codes that
// place the batch buffer, then per strip the UNPACK of its batch (header, three quadwords a
// vertex: position, texture coordinates (u, v) x `tex_scale`, colour) and the MSCNT that draws
// it with the textured vertex batch program. Adds its vertices to `*vertices` when given. The
// cell is `strips` strips of `columns` quads (a level kept small draws one of one).
std::vector<u32> world_cell_data(Corner o, Corner a, Corner b, f32 tex_scale,
                                 u32* vertices = nullptr, u32 strips = 4, u32 columns = 9);

// ---- a skinned model's batches ----
// The layout of one batch of the model program: `columns` x 2 vertices drawn as one strip,
// `groups[k]` of them blended over 4 - k matrices (in that order), over `bones` skinning
// matrices; positions and normals in 1 / `unit` (their matrices scale them back); the plate
// faces and bulges towards `facing` y (-1 or 1).
struct ModelBatchShape {
  u32 columns = 19;
  u32 groups[4] = {6, 6, 12, 14};
  u32 bones = 8;
  f32 unit = 16.0f;
  f32 facing = -1.0f;
};
// The pre-built VU1 packets of a plate of `batches` rows, `size` units on a side round the
// origin (model space: x right, y away, z up), four batches a packet: per packet the VIF
// set-up of the batch buffer, then per batch the UNPACK of its input block and its MSCNT.
std::vector<std::vector<u32>> model_plate_packets(u32 batches, f32 size,
                                                  const ModelBatchShape& shape = {});

}  // namespace test
