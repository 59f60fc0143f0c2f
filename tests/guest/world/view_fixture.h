// Set-up of the world view tests: the world fixture's image with draw trees whose resources are
// batch sets bound to the real draw-type registry, real cameras (on a 640 x 448 display, with
// the game's two camera matrices and the math library's frustum tables planted), portals as
// quads, and readers of what the traversal queued in the draw types and stored in the camera
// table.
#pragma once
#include <cmath>
#include <vector>

#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world_view.h"
#include "tests/guest/math/frustum_tables.h"
#include "tests/guest/world/draw_types_support.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {

using namespace world_draw_test;

constexpr u32 CAMERAS = 0x680000, TREES = 0x6a0000, VISITS = 0x6c0000, HEADS = 0x6c1000;
constexpr u32 LIGHTS = 0x6c2000, SETS = 0x6d0000;
constexpr u32 CAM_POINT = CAMERA_POSITION;
constexpr u32 DISPLAY_WIDTH = 0x3999b4, DISPLAY_HEIGHT = 0x3999bc;
constexpr f32 PI4 = 0.7853982f;

class ViewTest : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    // The display and the game's camera matrices (G1 turns y, the depth, into z; G2 scales z).
    put_u32(DISPLAY_WIDTH, 640), put_u32(DISPLAY_HEIGHT, 448);
    put_f32(WORLD_TOUCH_ASPECT_A, 1.25f), put_f32(WORLD_TOUCH_ASPECT_B, 0.75f);
    put_mat4(CAMERA_G1, {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});
    put_mat4(CAMERA_G2, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -1, 1}}});
    test::plant_frustum_tables();  // the math library's tables the view volumes are built from
    bring_up_draw_types(ctx);
    put_u32(WORLD_FRAME_COUNTER, 1);
    put_u32(DEDUP_BUCKETS, 8);
    put_u32(DEDUP_HEADS, HEADS);
    put_u32(WORLD_STATE + WS_VISIT_COUNT, 4);
    put_u32(WORLD_STATE + WS_VISIT_ENTRIES, VISITS);
    call<void>(0x226430, WORLD_STATE + WS_VISIT_LIST);  // world_visit_reset
  }

  // Camera k at `point`, looking along its depth axis y turned by `turn` about z (0: +y,
  // pi: -y): a 45-degree view from 1 to 100, placed by its world matrix.
  u32 camera(u32 k, Vec4 point, f32 turn = 0.0f) {
    const u32 cam = CAMERAS + 0x800 * k;
    camera_init(ctx, cam);
    camera_set_projection(ctx, cam, PI4, 1.25f, 0.75f, 1.0f, 100.0f);
    put_u32(cam + CAMERA_WORLD_MASTER, 1);
    const f32 s = std::sin(turn), co = std::cos(turn);
    point[3] = 1.0f;
    put_mat4(cam + CAMERA_WORLD, {{{co, s, 0, 0}, {-s, co, 0, 0}, {0, 0, 1, 0}, point}});
    camera_apply_viewport(ctx, cam);
    return cam;
  }
  // The x and z slopes of a camera's view volume at its far end: the largest of the far
  // rectangle's corners' (a narrowed view keeps its near rectangle).
  Vec4 slopes(u32 cam) {
    camera_get_corner_slopes(ctx, cam, SLOPES);
    f32 x = 0, z = 0;
    for (u32 i = 4; i < 8; ++i) {
      x = std::fmax(x, std::fabs(get_f32(SLOPES + 16 * i)));
      z = std::fmax(z, std::fabs(get_f32(SLOPES + 16 * i + 8)));
    }
    return {x, 0, z, 0};
  }

  // A draw tree node of item i (its root when `parent` is 0) with box [lo, hi] and a resource
  // whose one entry is the batch set `set` (none when 0).
  u32 draw_node(u32 i, u32 parent, f32 lo, f32 hi, u32 set) {
    const u32 n = TREES + 0x400 * nodes_++, res = n + 0x100, list = n + 0x200;
    put_vec4(n + WDN_BOX_MIN, {lo, lo, lo, 0});
    put_vec4(n + WDN_BOX_MAX, {hi, hi, hi, 0});
    if (set != 0) {
      put_u32(n + WDN_RES, res);
      put_u32(res + DRES_COUNT, 1);
      put_u32(res + DRES_ENTRIES, list);
      put_u32(list, set);
    }
    if (parent == 0) {
      put_u32(item(i) + WI_DRAW_ROOT, n);
    } else {
      const u32 k = get_u32(parent + NODE_CHILD_COUNT);
      put_u32(parent + NODE_CHILDREN + 4 * k, n);
      put_u32(parent + NODE_CHILD_COUNT, k + 1);
    }
    return n;
  }
  // The batch set of item i's root: one batch of draw type 0x1012.
  static u32 set_of(u32 i) { return SETS + 0x100 * i; }
  // Item i's own index and a root over [-100, 100] holding its set.
  void drawable(u32 i) {
    put_u32(item(i) + WI_INDEX, i);
    draw_node(i, 0, -100, 100, batch_set(ctx, set_of(i), 1, {0x1012}));
  }
  // Portal s between items a (side 0) and b with the two depths, open, of `flags`; a quad in
  // the plane y = y0 whose normal points to -y (side 0).
  void portal(u32 s, s32 a, s32 b, s32 depth0, s32 depth1, u16 flags = 0, f32 y0 = 5) {
    link(s, a, b, flags);
    put_words(surface(s) + WP_DEPTH_0, {u32(depth0), u32(depth1)});
    quad(s, y0);
  }
  // The sets handed to the draw types, in order.
  std::vector<u32> submitted() const { return queued_sets(); }
  // A new frame of the draw types and of the draw trees' stamps, the camera table empty.
  void new_frame() {
    clear_queued(ctx);
    put_u32(WORLD_FRAME_COUNTER, get_u32(WORLD_FRAME_COUNTER) + 1);
    for (u32 b = 0; b < 8; ++b) put_u32(HEADS + 4 * b, 0);
    put_u32(DEDUP_POOL_USED, 0);
    call<void>(0x226430, WORLD_STATE + WS_VISIT_LIST);
  }
  // The cameras stored in the camera table for item i, in chain order.
  std::vector<u32> stored(u32 i) {
    std::vector<u32> out;
    for (u32 s = get_u32(HEADS + 4 * i); s != 0; s = get_u32(s + DEDUP_SLOT_NEXT)) out.push_back(s);
    return out;
  }
  u32 visit(u32 i, u32 field) {
    return field == VIS_CAMERA_INDEX ? get_u32(VISITS + VIS_BYTES * i + field)
                                     : get_u8(VISITS + VIS_BYTES * i + field);
  }

  static constexpr u32 SLOPES = 0x6c8000;
  u32 nodes_ = 0;
};

}  // namespace world_module_test
