// Set-up of the world tests: a world image written field by field (as the file holds it, with
// offsets, or as the fix-up leaves it, with addresses), the world-state block pointing at it with
// every item present, surfaces, a material index, and the DMA enabled for the collision
// queries' VU0 programs. The world's callees are the real ones; recorders stand only at the
// addresses of game functions that the world calls through pointers it keeps.
#pragma once
#include <vector>

#include "guest/render_lists/render_lists.h"
#include "guest/world/world_private.h"
#include "tests/guest/script/native_fixture.h"

namespace world_module_test {

using namespace guest;
using namespace guest::world;
using script_test::F;
using test::Mat4;
using test::Vec4;

// The image and where its parts lie (offsets from its start).
constexpr u32 IMG = 0x200000, IMG_SIZE = 0x10000;
constexpr u32 O_ITEMS = 0x400, O_ITEM0 = 0x1000, ITEM_STRIDE = 0x100, O_REFS = 0x3800;
constexpr u32 O_PASSES = 0x3000, O_ENV = 0x3100, O_GRID = 0x3200, O_SAMPLES = 0x3300;
constexpr u32 O_SURFACES = 0x4000, O_NODES = 0x8000, NODE_STRIDE = 0x80;

class WorldModuleTest : public script_test::ServiceTest {
 protected:
  static constexpr u32 D_CTRL_REGISTER = 0x1000e000;
  void SetUp() override {
    ServiceTest::SetUp();
    put_u32(D_CTRL_REGISTER, 1);  // DMA enabled, as the system start-up leaves it (VU0 programs)
  }
  // A world of `items` items and `surfaces` surfaces; pointer fields hold `base` + offset (0 for
  // the image as read, IMG once relocated). Item i: name "item<i>", mask 1 << i, root node
  // O_NODES + i * NODE_STRIDE, pass key 0, layer key -1, no surface references.
  void world(u32 items, u32 surfaces = 0, u32 base = IMG) {
    base_ = base;
    put_u32(WORLD_STATE + WS_DATA, IMG);
    put_u32(IMG + WD_RESIDENT_SIZE, IMG_SIZE);
    put_u32(IMG + WD_ITEM_COUNT, items);
    put_u32(IMG + WD_PORTAL_COUNT, surfaces);
    put_u32(IMG + WD_ITEMS, base + O_ITEMS);
    put_u32(IMG + WD_PORTALS, surfaces ? base + O_SURFACES : 0);
    for (u32 i = 0; i < items; ++i) {
      put_u32(IMG + O_ITEMS + 4 * i, base + O_ITEM0 + ITEM_STRIDE * i);
      put_string(item(i), "item" + std::to_string(i));
      put_u32(item(i) + WI_WANTED, 1u << i);
      put_u32(item(i) + WI_COLL_ROOT, base + O_NODES + NODE_STRIDE * i);
      put_u32(item(i) + WI_PASS_KEY, 0);
      put_u32(item(i) + WI_LAYER_KEY, 0xffffffff);
      put_u32(item(i) + WI_PORTAL_LIST, base + O_REFS + 0x20 * i);
      put_u32(WORLD_DRIVER_STATES + WORLD_DRIVER_STATE_STRIDE * i, WORLD_DRIVER_PRESENT);
    }
  }
  static u32 item(u32 i) { return IMG + O_ITEM0 + ITEM_STRIDE * i; }
  static u32 node(u32 i) { return IMG + O_NODES + NODE_STRIDE * i; }
  static u32 surface(u32 s) { return IMG + O_SURFACES + WP_BYTES * s; }
  // The item's surface references.
  void refs(u32 i, std::vector<u32> indices) {
    put_u32(item(i) + WI_PORTAL_COUNT, u32(indices.size()));
    for (u32 k = 0; k < indices.size(); ++k) put_u32(IMG + O_REFS + 0x20 * i + 4 * k, indices[k]);
  }
  // Surface s: active, its values for the two sides, linked to (index, side) per exit side.
  void link(u32 s, s32 value0, s32 value1, u16 flags = 0, s32 t0 = -1, s32 ts0 = -1, s32 t1 = -1,
            s32 ts1 = -1) {
    put_u16(surface(s) + WP_FLAGS, flags);
    put_u16(surface(s) + WP_OPEN, 1);
    put_words(surface(s) + WP_ITEM_0, {u32(value0), u32(value1)});
    put_words(surface(s) + WP_LINK_0, {u32(t0), u32(t1), u32(ts0), u32(ts1)});
  }
  // Surface s as two triangles over x, z in [-1, 1] in the plane y = y0, box and frame
  // included. A segment going towards +y crosses it entering from side 0 (its back), one going
  // towards -y entering from side 1.
  void quad(u32 s, f32 y0) {
    const u32 t0 = surface(s) + WP_TRI_0, t1 = surface(s) + WP_TRI_1;
    put_vec4(t0, {-1, y0, -1, 0}), put_vec4(t0 + 16, {1, y0, 1, 0}), put_vec4(t0 + 32, {1, y0, -1, 0});
    put_f32(t0 + WP_TRI_SCALE, 1.0f);
    put_vec4(t1, {-1, y0, -1, 0}), put_vec4(t1 + 16, {1, y0, 1, 0}), put_vec4(t1 + 32, {-1, y0, 1, 0});
    put_f32(t1 + WP_TRI_SCALE, 1.0f);
    for (u32 k = 0; k < 3; ++k) {
      put_f32(surface(s) + WP_BOX_MIN + 4 * k, k == 1 ? y0 : -1.0f);
      put_f32(surface(s) + WP_BOX_MAX + 4 * k, k == 1 ? y0 : 1.0f);
    }
  }
  // A segment query from `from` to `to` (start, end and direction).
  void segment(u32 q, Vec4 from, Vec4 to) {
    put_vec4(q + CQ_START, from), put_vec4(q + CQ_END, to);
    put_vec4(q + CQ_DIR, {to[0] - from[0], to[1] - from[1], to[2] - from[2], 0});
  }
  // The pass table with `n` entries, pass k being 0x9000 + k.
  void passes(u32 n) {
    put_u32(IMG + WD_PASS_VALUE, n);
    put_u32(IMG + WD_PASS_RECORD, base_ + O_PASSES);
    for (u32 k = 0; k < n; ++k) put_u32(IMG + O_PASSES + 4 * k, 0x9000 + k);
  }
  // An environment record with the light height and the clear colour.
  void env(f32 height, u8 r = 0, u8 g = 0, u8 b = 0) {
    put_u32(IMG + WD_ENV, base_ + O_ENV);
    put_f32(IMG + O_ENV + WE_LIGHT_HEIGHT, height);
    put_u8(IMG + O_ENV + ENV_CLEAR_COLOUR, r);
    put_u8(IMG + O_ENV + ENV_CLEAR_COLOUR + 1, g);
    put_u8(IMG + O_ENV + ENV_CLEAR_COLOUR + 2, b);
  }
  // A height grid of `columns` x `rows` cells, every sample `sample`, in mode `mode`.
  void grid(s32 columns, s32 rows, f32 scale, f32 ox, f32 oy, s16 sample, u32 mode = 0) {
    const u32 g = IMG + O_GRID;
    put_u32(IMG + WD_SUBSTATE, base_ + O_GRID);
    put_words(g, {u32(columns), u32(rows)});
    put_f32(g + WG_SCALE, scale);
    put_f32(g + WG_ORIGIN_X, ox);
    put_f32(g + WG_ORIGIN_Y, oy);
    put_u32(g + WG_SAMPLES, base_ + O_SAMPLES);
    put_u32(g + WG_MODE, mode);
    for (s32 i = 0; i < columns * rows; ++i) put_u16(IMG + O_SAMPLES + 2 * u32(i), u16(sample));
  }
  void sample(u32 index, s16 value) { put_u16(IMG + O_SAMPLES + 2 * index, u16(value)); }
  // The material index as a world load builds it: the 16-byte materials {key, Surface} at
  // `array`, room for keys below 16.
  void materials(u32 array, std::initializer_list<std::pair<u32, u32>> key_surface) {
    u32 n = 0;
    for (auto [key, surface] : key_surface) put_words(array + 16 * n++, {key, surface, 0, 0});
    dtype_index_init(ctx, s32(n), 16 - n, 0, array);
  }

  // Recording stand-ins at every given address (v0 0).
  void stubs(std::initializer_list<u32> addresses) {
    for (u32 a : addresses) stub(a);
  }
  std::vector<u32> order() const {
    std::vector<u32> out;
    for (const script_test::ServiceCall& s : seen) out.push_back(s.address);
    return out;
  }

  u32 base_ = IMG;
};

}  // namespace world_module_test
