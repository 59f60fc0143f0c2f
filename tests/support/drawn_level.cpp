/*
 * Builds the bytes of a small room, a statue and a shot for tests to load. The room comes in two
 * halves that must agree: an image with the item's trees, textures and lights, and a streamed
 * block with the surfaces' batches. One table of surfaces feeds both, so row i is draw node 1 + i
 * in the image and draw resource 1 + i in the block. The statue's mesh and packets likewise come
 * from one batch shape.
 */
#include "tests/support/drawn_level.h"

#include <cstring>

#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "tests/guest/model_draw/anim_builder.h"
#include "tests/support/draw_path.h"

namespace test {
namespace {

// A surface of the room: its draw node's box and its cell o + a u + b v.
struct RoomSurface {
  NodeBox box;
  Corner o, a, b;
  u32 texture;
};
constexpr f32 R = ROOM_HALF, Y = ROOM_OPEN_END;
// Each box reaches one unit to either side of its flat surface. The order of a and b matters: a x
// b points into the room in every row, as for the wall at -x, where (0, -30, 0) x (0, 0, -24) is
// (720, 0, 0). The floor must stay first, since room_floor_batch and room_floor_batch_at rely on
// it.
const RoomSurface ROOM_SURFACES[] = {
    {{{-R, -R, -1}, {R, Y, 1}}, {-R, -R, 0}, {2 * R, 0, 0}, {0, Y + R, 0}, ROOM_TEX_FLOOR},
    {{{-R, -R - 1, 0}, {R, -R + 1, R}}, {-R, -R, R}, {2 * R, 0, 0}, {0, 0, -R}, ROOM_TEX_WALL},
    {{{-R - 1, -R, 0}, {-R + 1, Y, R}}, {-R, Y, R}, {0, -R - Y, 0}, {0, 0, -R}, ROOM_TEX_WALL},
    {{{R - 1, -R, 0}, {R + 1, Y, R}}, {R, -R, R}, {0, R + Y, 0}, {0, 0, -R}, ROOM_TEX_WALL}};
constexpr f32 ROOM_TEX_REPEATS = 4.0f;  // texture repeats along each side of a surface

constexpr u32 STATUE_ROWS = 8;
// Nine columns a batch (one unit apart), every vertex on the one matrix.
const ModelBatchShape STATUE_SHAPE{9, {0, 0, 0, 18}, 1, 1.0f, 1.0f};

}  // namespace

std::vector<u32> room_texels(u32 texture) {
  std::vector<u32> t(ROOM_TEXTURE_SIZE * ROOM_TEXTURE_SIZE);
  for (u32 y = 0; y < ROOM_TEXTURE_SIZE; ++y)
    for (u32 x = 0; x < ROOM_TEXTURE_SIZE; ++x) {
      // The floor changes shade every 8 texels both ways, so (8, 0) is light while (0, 0) and (8,
      // 8) are dark; the walls change every 4 rows, whatever x is.
      const bool light = texture == ROOM_TEX_FLOOR ? ((x / 8) ^ (y / 8)) & 1 : (y / 4) & 1;
      const u32 hi = light ? ROOM_LIGHT : ROOM_DARK, lo = light ? 0x30 : 0x18;
      // Red is the low byte, so a light floor texel is 0x8030e030 and a light wall texel
      // 0x803030e0.
      t[y * ROOM_TEXTURE_SIZE + x] = texture == ROOM_TEX_FLOOR
                                         ? (lo | hi << 8 | lo << 16 | 0x80000000u)
                                         : (hi | lo << 8 | lo << 16 | 0x80000000u);
    }
  return t;
}

WorldImage room_world_image(const std::vector<std::vector<u32>>& collision_triangles) {
  using namespace guest;
  WorldImage world;
  const u32 room = world.item("room");
  world.w32(room + WI_WANTED, 1);
  world.block_list(room, {0});
  const u32 root = world.draw_node(room, 0, 0, {{-R, -R - 1, -1}, {R, Y, R}});
  world.coll_node(room, 0, 0, {{-R, -R - 1, -1}, {R, Y, R}});
  for (u32 i = 0; i < std::size(ROOM_SURFACES); ++i)
    world.draw_node(room, root, 1 + i, ROOM_SURFACES[i].box);
  world.textures(
      {surface_file(ROOM_TEXTURE_SIZE, ROOM_TEXTURE_SIZE, room_texels(ROOM_TEX_FLOOR)),
       surface_file(ROOM_TEXTURE_SIZE, ROOM_TEXTURE_SIZE, room_texels(ROOM_TEX_WALL))});
  // The block is built here just for its length, which the source entry needs; the triangles go in
  // because they count towards it.
  const u32 block_bytes = u32(room_world_block(collision_triangles).bytes.size());
  world.sources({{ROOM_BLOCK_OFFSET, block_bytes}});
  world.w32(WD_CHUNK_SIZE, 0x8000);
  world.w32(WD_CHUNK_COUNT, 2);
  // A key light shining towards -y and down, a dim second light.
  const f32 lights[3][3] = {{0.8f, 0.75f, 0.7f}, {0.3f, -1.0f, -0.8f}, {0.3f, 0.3f, 0.35f}};
  for (u32 k = 0; k < 3; ++k) {
    world.f32w(WD_LIGHT_COLOUR + 4 * k, lights[0][k]);
    world.f32w(WD_LIGHT_DIR + 4 * k, lights[1][k]);
    world.f32w(WD_LIGHT2_COLOUR + 4 * k, lights[2][k]);
  }
  world.finish();
  return world;
}

// The repeats are per side, not per unit: four of them stretch over 12 units each along the
// floor's 48 and 7.5 each along its 30.
static std::vector<u32> surface_batch(const RoomSurface& f) {
  return world_cell_data(f.o, f.a, f.b, ROOM_TEX_REPEATS);
}

// room_world_block indexes `batches` with the row number, so a row added without raising the count
// would read past the array's end.
static_assert(std::size(ROOM_SURFACES) == ROOM_SURFACE_COUNT);

WorldBlock room_world_block(const std::vector<std::vector<u32>>& collision_triangles,
                            const RoomBatches& batches) {
  WorldBlock block(ROOM_BLOCK_OFFSET);
  for (u32 i = 0; i < std::size(ROOM_SURFACES); ++i)
    block.draw_res(1 + i, 1,
                   {{ROOM_SURFACES[i].texture, VU1_WORLD_KEY, batches[i].type,
                     surface_batch(ROOM_SURFACES[i]), batches[i].node_draw,
                     batches[i].with_data, batches[i].params}});
  if (!collision_triangles.empty()) block.tri_batch(0, collision_triangles);  // item 0, node 0
  block.finish();
  return block;
}

std::vector<u8> room_world_file(const std::vector<std::vector<u32>>& collision_triangles,
                                const RoomBatches& batches) {
  return world_file(room_world_image(collision_triangles),
                    {room_world_block(collision_triangles, batches)});
}

std::vector<u32> room_floor_batch() { return surface_batch(ROOM_SURFACES[0]); }

u32 room_floor_batch_at(const std::vector<u8>& bytes, u32 from) {
  // The bound leaves room for a whole batch record, so both reads stay inside `bytes`. Steps of 4
  // test only offsets that differ from `from` by whole words.
  for (u32 at = from; at + guest::DB_BYTES <= bytes.size(); at += 4) {
    u16 program, type;
    std::memcpy(&program, &bytes[at + guest::DB_PROGRAM], 2);
    std::memcpy(&type, &bytes[at + guest::DB_TYPE], 2);
    if (program == VU1_WORLD_KEY && type == ROOM_BATCH_TYPE) return at;
  }
  return u32(bytes.size());
}

std::vector<u8> statue_anim_file() {
  model_test::Desc d;
  d.bones = 1;
  d.box_min = {-STATUE_SIZE / 2, -STATUE_SIZE / 2, -STATUE_SIZE / 2};
  d.box_max = {STATUE_SIZE / 2, STATUE_SIZE / 2, STATUE_SIZE / 2};
  return model_test::build(d, 0).bytes;
}

std::vector<std::vector<u32>> statue_packets() {
  return model_plate_packets(STATUE_ROWS, STATUE_SIZE, STATUE_SHAPE);
}

// Packets and bone count both come from STATUE_SHAPE, so a change there reaches the two together.
std::vector<u8> statue_mesh_file() {
  return model_mesh_file(statue_packets(), STATUE_ELEMENT_TYPE, STATUE_SHAPE.bones);
}

std::vector<u32> statue_texels() {
  std::vector<u32> t(ROOM_TEXTURE_SIZE * ROOM_TEXTURE_SIZE);
  for (u32 i = 0; i < t.size(); ++i) {
    // Column half and row half are compared: texel 16 gives 1 ^ 0, light; texel 528 (column 16,
    // row 16) gives 1 ^ 1, dark.
    const bool light = ((i % ROOM_TEXTURE_SIZE) / 16 ^ (i / ROOM_TEXTURE_SIZE) / 16) & 1;
    t[i] = light ? 0x80e06030u : 0x80904018u;
  }
  return t;
}

std::vector<u8> statue_skin_file() {
  return surface_file(ROOM_TEXTURE_SIZE, ROOM_TEXTURE_SIZE, statue_texels());
}

DirGroup statue_group(u32 key1, u32 key2, s32 anim, s32 mesh, s32 skin) {
  return {key1, key2, {{1, anim}, {0, mesh}, {2, skin}}};
}

// The bounds are fixed: parts placed far from the origin do not widen them.
std::vector<u8> drawn_shot_file(const std::vector<std::array<f32, 3>>& parts) {
  return draw_resource_file(guest::DELEM_KIND_DATA, SHOT_BATCH_KIND, SHOT_TYPE, {0, 0, 0, 0},
                            {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, 0.9f, parts);
}

}  // namespace test
