// Set-up of the world view tests: the world fixture's image with draw trees, cameras whose view
// volume the box test reads (a bounding box and six planes: all inside, or all straddled),
// stand-ins for the camera operations (not translated yet) that copy and store as described, and
// recorders of the draw-type submissions.
#pragma once
#include <cstring>
#include <vector>

#include "guest/model_draw/model_draw.h"
#include "guest/world/world_view.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {

constexpr u32 CAMERAS = 0x680000, TREES = 0x6a0000, VISITS = 0x6c0000, HEADS = 0x6c1000;
constexpr u32 LIGHTS = 0x6c2000;
constexpr u32 CAM_POINT = 1680;

class ViewTest : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    put_u32(WORLD_FRAME_COUNTER, 1);
    put_u32(DEDUP_BUCKETS, 8);
    put_u32(DEDUP_HEADS, HEADS);
    put_u32(WORLD_STATE + WS_VISIT_COUNT, 4);
    put_u32(WORLD_STATE + WS_VISIT_ENTRIES, VISITS);
    call<void>(0x226430, WORLD_STATE + WS_VISIT_LIST);  // world_visit_reset
    copy_stub(CAMERA_INIT_COPY);
    copy_stub(CAMERA_COPY);
    stubs({CAMERA_INIT, CAMERA_SET_VIEWPORT, CAMERA_FIT_POINTS, CAMERA_APPLY_VIEWPORT,
           CAMERA_CORNER_RAYS, CAMERA_PREMUL_VIEW, DTYPE_SET_CURRENT, DTYPE_PROCESS_ITEM,
           VU1DRAW_NODE_HOOK, DISP_CLEAR_SURFACE});
    stub(CAMERA_SET_WORD24, [](GuestContext& c) {
      mem_store32(reg_u32(c, R_A0) + 24, reg_u32(c, R_A1));
      return 0u;
    });
    stub(CAMERA_GET_VEC, [](GuestContext& c) {
      for (u32 k = 0; k < 16; k += 4)
        mem_store32(reg_u32(c, R_A0) + k, mem_load32(reg_u32(c, R_A1) + CAM_POINT + k));
      return 0u;
    });
    stub(CAMERA_GET_CORNERS, [](GuestContext& c) {
      for (u32 k = 0; k < 128; k += 4)
        mem_store32(reg_u32(c, R_A1) + k, mem_load32(reg_u32(c, R_A0) + WCAM_FRUSTUM + k));
      return 0u;
    });
    stub(CAMERA_SET_NEAR, [](GuestContext& c) {
      mem_storef(reg_u32(c, R_A0) + WCAM_NEAR, c.fpr[12].f);
      return 0u;
    });
    stub(CAMERA_CLIP_POLYGON, [this](GuestContext&) { return clip_left; });
  }
  void copy_stub(u32 address) {
    stub(address, [](GuestContext& c) {
      for (u32 k = 0; k < WCAM_BYTES; k += 4)
        mem_store32(reg_u32(c, R_A0) + k, mem_load32(reg_u32(c, R_A1) + k));
      return 0u;
    });
  }

  // Camera k at `point`: its view volume's bounding box [lo, hi] with every plane inside
  // (`inside`) or straddled; its first corner point (x, y, z).
  u32 camera(u32 k, Vec4 point, f32 lo = -100, f32 hi = 100, bool inside = true) {
    const u32 cam = CAMERAS + 0x800 * k, f = cam + WCAM_FRUSTUM;
    put_vec4(cam + CAM_POINT, point);
    put_vec4(f + 144, {lo, lo, lo, 0});
    put_vec4(f + 160, {hi, hi, hi, 0});
    for (u32 p = 0; p < 6; ++p) put_vec4(f + 320 + 16 * p, {0, 0, 0, inside ? -1.0f : 0.0f});
    put_f32(WCAM_FRUSTUM_FOV + cam, 0.785398185f);
    return cam;
  }
  // A draw tree node of item i (its root when `parent` is 0) with box [lo, hi] and a resource
  // whose one entry is `entry`.
  u32 draw_node(u32 i, u32 parent, f32 lo, f32 hi, u32 entry) {
    const u32 n = TREES + 0x400 * nodes_++, res = n + 0x100, list = n + 0x200;
    put_vec4(n + WDN_BOX_MIN, {lo, lo, lo, 0});
    put_vec4(n + WDN_BOX_MAX, {hi, hi, hi, 0});
    if (entry != 0) {
      put_u32(n + WDN_RES, res);
      put_u32(res + DRES_COUNT, 1);
      put_u32(res + DRES_ENTRIES, list);
      put_u32(list, entry);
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
  // Item i's own index and a root with entry 0xe0 + i.
  void drawable(u32 i) {
    put_u32(item(i) + WI_INDEX, i);
    draw_node(i, 0, -10, 10, 0xe0 + i);
  }
  // Portal s between items a (side 0) and b with the two depths, open, of `flags`; a quad in
  // the plane y = y0 whose normal points to -y (side 0).
  void portal(u32 s, s32 a, s32 b, s32 depth0, s32 depth1, u16 flags = 0, f32 y0 = 5) {
    link(s, a, b, flags);
    put_words(surface(s) + WP_DEPTH_0, {u32(depth0), u32(depth1)});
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
  // The entries handed to the draw types, in order.
  std::vector<u32> submitted() const {
    std::vector<u32> out;
    for (const script_test::ServiceCall& s : calls_to(DTYPE_PROCESS_ITEM)) out.push_back(s.a[0]);
    return out;
  }
  // Number of cameras stored in the camera table for item i.
  u32 stored(u32 i) {
    u32 n = 0;
    for (u32 s = get_u32(HEADS + 4 * i); s != 0; s = get_u32(s + DEDUP_SLOT_NEXT)) ++n;
    return n;
  }
  u32 visit(u32 i, u32 field) {
    return field == VIS_CAMERA_INDEX ? get_u32(VISITS + VIS_BYTES * i + field)
                                     : get_u8(VISITS + VIS_BYTES * i + field);
  }

  u32 clip_left = 3;
  u32 nodes_ = 0;
};

}  // namespace world_module_test
