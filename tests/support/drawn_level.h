// A level that draws, in the formats its load reads (tests/support/level_files.h), shared by the
// level run and the seeds of the fuzz targets of those formats: a room (the world file: a floor
// and walls whose draw batches come in a streamed block, textured), a statue (a skinned
// model's animation resource, mesh and skin, and the resource directory's group that defines it)
// and a shot's draw resource.
#pragma once
#include <array>
#include <vector>

#include "tests/support/level_files.h"

namespace test {

// ---- the room ----
// One item "room" (z up): a floor at z = 0, a back wall and two side walls, ROOM_HALF units from
// the middle and ROOM_HALF high, open towards +y up to ROOM_OPEN_END. A camera at the open end
// looking in sees nothing but room; no surface reaches as far as that camera's near plane.
constexpr f32 ROOM_HALF = 24.0f, ROOM_OPEN_END = 6.0f;
constexpr u32 ROOM_TEX_FLOOR = 0, ROOM_TEX_WALL = 1, ROOM_TEXTURE_SIZE = 32;
constexpr u32 ROOM_BLOCK_OFFSET = 0x10000;  // the streamed block of the surfaces' draw resources
constexpr u16 ROOM_BATCH_TYPE = 0x1011;     // the draw type of the world's batches
// The textures' texels (32-bit, alpha 0x80): the floor in green checks, the walls in red bands
// of two shades each (the high channel 0xe0 or 0x90, the others 0x30 or 0x18).
std::vector<u32> room_texels(u32 texture);
constexpr u32 ROOM_LIGHT = 0xe0, ROOM_DARK = 0x90;
// The surfaces: the floor, the back wall and the two side walls (at -x, at +x), in the block's
// order, each a draw resource of one batch. What a test may give a surface's batch in place of
// what the room's file holds (node draw word 0, its VIF data, the world's draw type, no parameter
// record): its node draw word, whether it names its data, the draw type it declares and its
// parameter record's words.
constexpr u32 ROOM_SURFACE_COUNT = 4;
struct RoomBatchWords {
  u32 node_draw = 0;
  bool with_data = true;
  u16 type = ROOM_BATCH_TYPE;
  std::vector<u32> params = {};  // the batch's parameter record (none: its word is 0)
};
using RoomBatches = std::array<RoomBatchWords, ROOM_SURFACE_COUNT>;
// The world image (header, the item with its draw and collision trees, the texture entries, the
// chunk source of the block, the lights) and the block that holds the surfaces' draw resources
// and, when given, collision triangles (16 words each) on the item's collision root.
WorldImage room_world_image(const std::vector<std::vector<u32>>& collision_triangles = {});
WorldBlock room_world_block(const std::vector<std::vector<u32>>& collision_triangles = {},
                            const RoomBatches& batches = {});
// The whole file: the image, then the block at its offset.
std::vector<u8> room_world_file(const std::vector<std::vector<u32>>& collision_triangles = {},
                                const RoomBatches& batches = {});
// The VIF data of the floor's draw batch.
std::vector<u32> room_floor_batch();
// Where the floor's draw batch lies in `bytes`, the room's block or world file (the first batch
// of the room's draw type and program key from `from` on, the block's offset in a file); the
// size of `bytes` when none lies there.
u32 room_floor_batch_at(const std::vector<u8>& bytes, u32 from = 0);

// ---- the statue ----
// A plate STATUE_SIZE units on a side round the origin facing +y, drawn through the model
// renderer with one skinning matrix (the identity: no pose update changes the palette, so the
// mesh holds its positions in whole units); its skin in blue quarters.
constexpr f32 STATUE_SIZE = 8.0f;
constexpr u16 STATUE_ELEMENT_TYPE = 0x2020;  // the model draw type of its element
std::vector<u8> statue_anim_file();
std::vector<u8> statue_mesh_file();
// The mesh's pre-built VU1 packets.
std::vector<std::vector<u32>> statue_packets();
std::vector<u32> statue_texels();
std::vector<u8> statue_skin_file();
// The directory group {key1, key2} of its definition: the animation resource (type 1), mesh
// (type 0) and skin (type 2) as the pack's resources `anim`, `mesh` and `skin`.
DirGroup statue_group(u32 key1, u32 key2, s32 anim, s32 mesh, s32 skin);

// ---- the drawn shot ----
// The draw resource of a shot the level fires: a part at each of `parts` (its matrix relative to
// the shot a translation there), each holding one element of kind 2 with one batch of batch kind
// SHOT_BATCH_KIND (the draw queue's) and draw type SHOT_TYPE, its data block one quadword of VIF
// no-ops (the level's stand-in for the queue's program draws from the instance data alone); the
// box of its bounds one unit round its origin.
constexpr u16 SHOT_BATCH_KIND = 20, SHOT_TYPE = 0xa020;
std::vector<u8> drawn_shot_file(const std::vector<std::array<f32, 3>>& parts = {{0, 0, 0}});

}  // namespace test
