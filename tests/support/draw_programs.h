// The drawing path's game data that no document gives as a file, shared by the level run and the
// frame benchmark: the VU1 microprograms of the model renderer and of the world (their page
// images, as the page listings give them) with the program cache's descriptors, and the packet
// formats those programs read: a world batch's VIF data and a skinned model's pre-built batches.
// The packets are built as words; the benchmark plants them in guest memory, the level's files
// carry them.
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

// Guest memory for the programs' blocks: `bytes` zeroed bytes aligned to `align`.
using GuestAlloc = std::function<u32(u32 bytes, u32 align)>;
// Plants the model and world programs' blocks where `alloc` puts them (in this order: the model
// image, the world's base block, the slot program's code) and points their descriptors at them.
void plant_draw_programs(const GuestAlloc& alloc);
// Points descriptor `id` at a group block of shared microcode and, for a slot program, its code.
void describe_vu1_program(u32 id, u32 group, u32 shared, u32 shared_bytes, u32 code = 0,
                          u32 code_bytes = 0);

// ---- VU0 microprograms ----
// Plants VU0 program `index` where `alloc` puts it: the program cache's record names one VIF0
// packet that loads each of the pages (unit 0: page, content hash) with MPG.
void plant_vu0_program(u32 index, const std::vector<std::pair<u8, u64>>& pages,
                       const GuestAlloc& alloc);
// VU0 program 1, the bone pose program (pages 0 to 4): the transformed box bounds of a model and
// its pose update.
constexpr u32 VU0_POSE_PROGRAM = 1;
void plant_pose_program(const GuestAlloc& alloc);

// ---- tables of the executable the drawing reads ----
// The math library's frustum tables (tests/guest/math/frustum_tables.h) and the model draw's
// level-of-detail table with one level that reaches everything.
void plant_draw_tables();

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
// it with the textured vertex batch program. Adds its vertices to `*vertices` when given.
std::vector<u32> world_cell_data(Corner o, Corner a, Corner b, f32 tex_scale,
                                 u32* vertices = nullptr);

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
