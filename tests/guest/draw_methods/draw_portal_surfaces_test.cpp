// The portal surface pass (near clamp of the item cameras, the untextured and the ramp-driven
// textured surface, the second submission by camera distance, the clear of a world without a
// render-pass record), the camera-to-portal distance, and the world ramps with the small
// routines of the draw-type binding.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_image.h"
#include "tests/guest/draw_methods/draw_vu1_fixture.h"

namespace draw_methods_test {
namespace draw_portal_surfaces_test {

using namespace guest;
using render_test::vif_mscal;

constexpr u32 WORLD = 0x5b0000, PORTALS = 0x5b1000, HEADS = 0x5b2000, TEX = 0x5b3000;
constexpr u32 RAMPS = 0x5b4000, ITEM_CAM = 0x5c0000;
constexpr u32 SLOT_CAM = VIEW_SLOT_CAMERAS;

class Portals : public DrawVu1Test {
 protected:
  void SetUp() override {
    DrawVu1Test::SetUp();
    render_core_test::plant_surface(DRAW_BACK_SURFACE, {640, 448, 0, 1, 0, -1, 0, 0});
    render_core_test::plant_surface(TEX, {64, 64, 11, 1, 0, -1, 0, 0x100000});
    put_u32(WORLD_DATA_WORD, WORLD);
    put_u32(WORLD + WDATA_PORTALS, PORTALS);
    // portal 0: untextured, its triangles in the plane z = 0 near the origin
    put_u32(PORTALS + WPORTAL_NUMBER, 0);
    put_u16(PORTALS + WPORTAL_QWC, 4);
    put_u32(PORTALS + WPORTAL_DATA, DATA);
    for (auto [at, v] : {std::pair{0u, Vec4{0, 0, 0, 1}}, {16u, Vec4{4, 0, 0, 1}},
                         {32u, Vec4{0, 4, 0, 1}}, {64u, Vec4{50, 50, 50, 1}},
                         {80u, Vec4{60, 50, 50, 1}}, {96u, Vec4{50, 60, 50, 1}}})
      put_vec4(PORTALS + WPORTAL_TRI0 + at, v);
    put_u32(VIEW_SLOT_PORTALS, PORTALS);
    put_f32(SLOT_CAM + DCAM_FAR, 900.0f);
    put_u32(DEDUP_BUCKETS, 34);
    put_u32(DEDUP_HEADS, HEADS);
    put_u32(WRAMP_TABLE, RAMPS);
    put_u32(DRAW_VU1_CACHED_KEY, u32(-1));  // as after draw_vu1_reset
    // The world: 34 items, a render-pass record (pass index 0).
    put_u32(WORLD + WD_ITEM_COUNT, 34);
    put_u32(WORLD_PASS_STATE, 0);
    // The slot camera's depth mapping: (0, 0, d, 1) maps to depth d.
    for (u32 at : {SLOT_CAM + 1312, SLOT_CAM + 1504, 0x522800u}) put_mat4(at, IDENTITY);
  }
  void textured(f32 value, f32 phase, Vec4 camera_point) {
    put_u32(PORTALS + WPORTAL_TEXTURE, TEX);
    put_u32(WRAMP_COUNT, 1);
    put_words(RAMPS, {0, 0, 0, 0, f32_bits(value), 0, 0, 0, 0, 0, f32_bits(phase), 0});
    put_vec4(SLOT_CAM + DCAM_POINT, camera_point);
  }
  std::vector<Tag> run() {
    put_u32(VIEW_SLOT_COUNT, 1);
    return appended([&] { call<void>(0x225020); });
  }
  // The drawing of the surface: the reference tags to the portal's data.
  static std::vector<Tag> surface_refs(const std::vector<Tag>& tags) {
    std::vector<Tag> out;
    for (const Tag& t : tags)
      if (t.id() == 3 && t.addr == DATA) out.push_back(t);
    return out;
  }
  // The depths (XYZ3's z) of the clear among `tags`: its sprites are 32 pixels wide, so one
  // starts at x = 32 (512 in sixteenths), where none of the alpha fill's 64-pixel sprites does.
  static std::vector<u32> clear_depths(const std::vector<Tag>& tags) {
    std::vector<u32> out;
    for (const Tag& k : tags)
      for (const Qword& q : k.data)
        if (q[2] == 0x0d && (q[0] & 0xffff) == 512) out.push_back(q[1]);
    return out;
  }
};

TEST_F(Portals, NoSlotsNoWork) {
  put_f32(ITEM_CAM, 9.0f);
  put_u32(HEADS + 4 * 33, ITEM_CAM);
  EXPECT_TRUE(appended([&] { call<void>(0x225020); }).empty());
  EXPECT_EQ(get_f32(ITEM_CAM), 9.0f);
}

TEST_F(Portals, UntexturedSurfaceAndNearClamp) {
  // bucket 33 (mask bit 1): a chain of two cameras, 2.5 and exactly 2.0
  put_u32(HEADS + 4 * 33, ITEM_CAM);
  put_f32(ITEM_CAM, 2.5f);
  put_u32(ITEM_CAM + DCAM_CHAIN, ITEM_CAM + 0x800);
  put_f32(ITEM_CAM + 0x800, 2.0f);
  put_u32(VU1PROG_NEXT_SLOT, 1);
  const u32 depth = get_u32(RSTATE_DEPTH);
  auto t = run();
  EXPECT_EQ(get_f32(ITEM_CAM), 2.0f);
  EXPECT_EQ(get_f32(ITEM_CAM + 0x800), 2.0f);
  EXPECT_EQ(get_u32(SLOT_CAM + 24), 1u);
  auto refs = surface_refs(t);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].qwc(), 4u);
  EXPECT_EQ(refs[0].vif0, vif_mscal(800 + 624 + 10));  // key 0, variant 63: entry 10
  size_t camera_packets = 0;
  for (const Tag& k : t) camera_packets += k.data.size() == 14;
  EXPECT_EQ(camera_packets, 2u);
  // the state of the surface: alpha only, alpha test GREATER 0, no texture
  std::map<u32, u64> regs;
  for (const Tag& k : t)
    if (k.qwc() == 16 && k.data.size() == 16 && (k.data[14][1] == 0x00ffffffu)) regs = render_states({k});
  ASSERT_FALSE(regs.empty());
  EXPECT_EQ(regs.at(0x47) & 0xf, 1u | 6u << 1);
  EXPECT_EQ(regs.at(0x00) >> 4 & 1, 0u);
  EXPECT_EQ(get_u32(RSTATE_DEPTH), depth);
  EXPECT_EQ(get_u32(I_SLOT_COUNT), 0u);          // nothing handed to the wave surfaces
  EXPECT_TRUE(clear_depths(t).empty());  // the world has a render-pass record: no clear
}

TEST_F(Portals, TexturedSurfaceFollowsItsRamp) {
  struct Case {
    f32 value;
    Vec4 point;
    bool drawn, submitted;
    f32 scale;
  } cases[] = {{0.5f, {1, 1, 1.0001f, 1}, true, true, 1.96094f},
               {0.5f, {1, 1, 1.0f, 1}, true, false, 1.96094f},
               {1.0f, {1, 1, 5, 1}, true, true, 0.0f},
               {0.0f, {1, 1, 5, 1}, false, false, 0.0f}};
  for (const Case& k : cases) {
    put_u32(I_SLOT_COUNT, 0);  // the submissions of this frame
    put_u32(DTYPE_VIEW, 0);
    textured(k.value, 0.0f, k.point);
    auto t = run();
    auto refs = surface_refs(t);
    ASSERT_EQ(refs.size(), k.drawn ? 1u : 0u) << k.value;
    // Handed to the wave surfaces: the portal's data in their first slot, seen from the slot's
    // camera.
    ASSERT_EQ(get_u32(I_SLOT_COUNT), k.submitted ? 1u : 0u) << k.value;
    if (k.submitted) {
      EXPECT_EQ(get_u32(I_BATCHES + 32), DATA);
      EXPECT_EQ(get_u32(DTYPE_VIEW), SLOT_CAM);
    }
    if (!k.drawn) continue;
    for (const Tag& m : t)
      if (m.data.size() == 5 && m.data[4][0] == vif_mscal(0x32)) {
        EXPECT_NEAR(f32_from_bits(m.data[0][0]), k.scale, 1e-3f);
        EXPECT_EQ(f32_from_bits(m.data[2][2]), 1.0f);
      }
  }
  EXPECT_EQ(get_u32(I_SLOT_COUNT), 0u);  // the last case submitted nothing
  // a phase turns the matrix
  textured(0.5f, 1.5f, {1, 1, 5, 1});
  for (const Tag& m : run()) {
    if (m.data.size() == 5 && m.data[4][0] == vif_mscal(0x32)) {
      EXPECT_NEAR(f32_from_bits(m.data[0][1]), 1.96094f * std::sin(1.5f), 1e-3f);
    }
  }
}

TEST_F(Portals, ClearWithoutPassRecord) {
  put_u32(WORLD_PASS_STATE, u32(-1));
  // The clear's depth: the slot camera's far distance, 70000 = 0x11170, through the depth
  // mapping (its middle bytes, less one).
  put_f32(SLOT_CAM + DCAM_FAR, 70000.0f);
  put_u32(DISP_WIDTH, 640);  // the display the clear covers
  put_u32(DISP_HEIGHT, 448);
  const u32 env = 0x5b5000;
  for (bool with_env : {false, true}) {
    // The world's environment record holds the clear colour.
    put_u32(WORLD + WD_ENV, with_env ? env : 0);
    put_words(env + ENV_CLEAR_COLOUR, {0x001e140a});
    u32 rgba = 0xffffffff;
    const std::vector<Tag> t = run();
    for (const Tag& k : t)
      for (const Qword& q : k.data)
        if (q[2] == 0x01 && q[1] == 0x3f800000) rgba = q[0];
    EXPECT_EQ(rgba, with_env ? 0x1e140au : 0u);
    const std::vector<u32> depths = clear_depths(t);
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths[0], 0x0110ffu);
  }
}

TEST_F(Portals, CameraDistanceToTheNearerTriangle) {
  const u32 point = 0x5d2000;
  struct Case {
    Vec4 p;
    f32 want;
  } cases[] = {{{1, 1, 1, 1}, 1.0f}, {{1, 1, -3, 1}, 3.0f}, {{55, 55, 52, 1}, 2.0f}};
  for (const Case& k : cases) {
    put_vec4(point, k.p);
    EXPECT_NEAR(call<f32>(0x2256b0, point, 0), k.want, 1e-5f);
  }
  for (u32 i = 0; i < 128; i += 16)  // portal 1: far away
    put_vec4(PORTALS + WPORTAL_BYTES + WPORTAL_TRI0 + i, {1e6f, 1e6f, 1e6f, 1});
  EXPECT_EQ(call<f32>(0x2256b0, point, 1), 100000.0f);
}

TEST_F(Portals, RampsFindTheLastRecordOfAKey) {
  put_u32(WRAMP_COUNT, 3);
  auto ramp = [](u32 i) { return RAMPS + WRAMP_BYTES * i; };
  for (u32 i = 0; i < 3; ++i) {
    put_u32(ramp(i), i == 1 ? 9 : 5);
    put_f32(ramp(i) + WRAMP_VALUE, 0.5f);
    put_f32(ramp(i) + WRAMP_PHASE, f32(i));
  }
  const u32 out = 0x5d3000;
  world_ramp_get(ctx, 5, out, out + 4);
  EXPECT_EQ(get_f32(out + 4), 2.0f);
  world_ramp_get(ctx, 77, out, out + 4);
  EXPECT_EQ(get_f32(out), 1.0f);
  EXPECT_EQ(get_f32(out + 4), 0.0f);
  struct Case {
    f32 duration, elapsed, value, rate;
  } cases[] = {{2.0f, 0.0f, 0.5f, 0.5f}, {0.25f, -1.0f, 1.5f, 4.0f}, {-2.0f, 0.0f, 0.5f, -0.5f},
               {0.0f, -1.0f, 1.5f, 3.4028235e38f}};
  for (const Case& k : cases) {
    put_f32(ramp(2) + WRAMP_VALUE, 0.5f);
    call<void>(0x220d30, 5, k.duration, 1.5f);
    EXPECT_EQ(get_f32(ramp(2) + WRAMP_V_ELAPSED), k.elapsed) << k.duration;
    EXPECT_EQ(get_f32(ramp(2) + WRAMP_VALUE), k.value) << k.duration;
    EXPECT_EQ(get_f32(ramp(2) + WRAMP_V_RATE), k.rate) << k.duration;
    EXPECT_EQ(get_f32(ramp(2) + WRAMP_V_TARGET), 1.5f);
    EXPECT_EQ(get_f32(ramp(0) + WRAMP_V_DURATION), 0.0f);  // the earlier record stays
  }
  // the speed ramp always runs
  put_f32(ramp(2) + WRAMP_S_ELAPSED, -1.0f);
  call<void>(0x220dc0, 5, 0.1f, 1.0f);
  EXPECT_EQ(get_f32(ramp(2) + WRAMP_S_ELAPSED), 0.0f);
  EXPECT_EQ(get_f32(ramp(2) + WRAMP_S_RATE), 10.0f);
  call<void>(0x220dc0, 5, 0.0f, 1.0f);
  EXPECT_EQ(get_f32(ramp(2) + WRAMP_S_ELAPSED), 0.0f);
  EXPECT_EQ(get_f32(ramp(2) + WRAMP_S_RATE), 3.4028235e38f);
  // an unknown key changes nothing
  const Qword before = get_qword(ramp(1));
  call<void>(0x220d30, 6, 1.0f, 1.0f);
  EXPECT_EQ(get_qword(ramp(1)), before);
}

TEST_F(Portals, WordListAndRelocation) {
  const u32 list = 0x5d4000;
  put_u32(list + WLIST_COUNT, 2);
  put_words(list + WLIST_WORDS, {3, 7});
  EXPECT_EQ(dtype_list_add_unique(ctx, list, 7), 0u);
  EXPECT_EQ(get_u32(list + WLIST_COUNT), 2u);
  EXPECT_EQ(dtype_list_add_unique(ctx, list, 9), 1u);
  EXPECT_EQ(get_u32(list + WLIST_WORDS + 8), 9u);
  EXPECT_EQ(get_u32(list + WLIST_COUNT), 3u);
  put_u32(list + WLIST_COUNT, 0);
  EXPECT_EQ(dtype_list_add_unique(ctx, list, 3), 1u);  // nothing searched
  put_u32(list + 8, 0);
  draw_res_relocate_word8(ctx, list, 0x1000);
  EXPECT_EQ(get_u32(list + 8), 0u);
  put_u32(list + 8, 0x40);
  draw_res_relocate_word8(ctx, list, 0x1000);
  EXPECT_EQ(get_u32(list + 8), 0x1040u);
}

}  // namespace draw_portal_surfaces_test
}  // namespace draw_methods_test
