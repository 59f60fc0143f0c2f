// The scene camera: stepping, placing and framing the position, surface crossings, the snapshot
// restore and the four camera queries.
#include <cmath>

#include "guest/math/math.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace scene_camera_test {

using namespace guest;

constexpr u32 UPDATE = 0x1dab20, SEEK = 0x1dad60, POSITION = 0x1d85d0, ROTATION = 0x1d86d0;
constexpr u32 FOV = 0x1d8900, PARAM = 0x1d8990;

class Camera : public SeqTest {
 protected:
  void SetUp() override {
    SeqTest::SetUp();
    start_module();
    calls.clear();
    view = slot(0) + SEQSLOT_VIEW;
  }
  void put_xyz(u32 at, f32 x, f32 y, f32 z) {
    put_f32(at, x);
    put_f32(at + 4, y);
    put_f32(at + 8, z);
  }
  Vec4 position_value() { return get_vec4(view + SEQVIEW_POS_VALUE); }
  u32 view = 0;
};

TEST_F(Camera, UpdateStepsTheTracksThenPlacesAndFramesThePosition) {
  put_u32(view + SEQVIEW_PLACE_MODE, 2);
  put_mat4(view + SEQVIEW_PLACE_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  put_mat4(view + SEQVIEW_FRAME, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 50, 1}}});
  // each of the five tracks ends on its one key in this step
  one_key(view, SCRATCH + 0x100, SEQKEY_VEC_BYTES, {10, 0, 0});
  one_key(view + 44, SCRATCH + 0x140, SEQKEY_ROT_BYTES, {0, 0, 0, 1});
  one_key(view + 88, SCRATCH + 0x180, SEQKEY_SCALAR_BYTES, {30});
  one_key(view + 132, SCRATCH + 0x1c0, SEQKEY_VEC_BYTES, {1, 2, 3});
  one_key(view + 176, SCRATCH + 0x200, SEQKEY_SCALAR_BYTES, {0.5f});
  call<void>(UPDATE, view, 16.0f);
  for (u32 t : {view, view + 44, view + 88, view + 132, view + 176}) {
    EXPECT_EQ(get_u32(t + SEQTRK_NEXT), 0u) << t - view;
    EXPECT_EQ(get_f32(t + SEQTRK_TIME), 16.0f) << t - view;
  }
  EXPECT_EQ(get_f32(view + SEQVIEW_FOV_VALUE), 30.0f);
  EXPECT_EQ(get_f32(view + SEQVIEW_PARAM_VALUE), 0.5f);
  // placed (11, 2, 3), then through the frame: (-2, 11, 53)
  const Vec4 p = position_value();
  EXPECT_EQ((Vec4{p[0], p[1], p[2], 0}), (Vec4{-2, 11, 53, 0}));
  EXPECT_EQ(s32(get_u32(view + SEQVIEW_ITEM)), -1);  // no world item, no crossing
  EXPECT_TRUE(manager_calls(24).empty());
}

TEST_F(Camera, CrossingAFlaggedSurfaceMovesTheFrameAndTheWorldItem) {
  // Item 5's portal at x = 2.5, linked to a portal 100 higher that leads into item 9.
  put_u32(view + SEQVIEW_ITEM, 5);
  put_xyz(view + SEQVIEW_POS_VALUE, 1, 2, 3);
  const u32 linked = portal(0, 5, 2.5f, 7, WP_FLAG_LINKED);
  const u32 target = portal(1, 9, 50.0f, 9);
  put_mat4(target + WP_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 100, 1}}});
  link_portal(0, 1);
  // the track moves the position during the step, across the portal
  one_key(view, SCRATCH + 0x100, SEQKEY_VEC_BYTES, {4, 6, 3});
  call<void>(UPDATE, view, 1.0f);
  EXPECT_EQ(get_u32(view + SEQVIEW_ITEM), 9u);
  ASSERT_EQ(manager_calls(24).size(), 1u);
  EXPECT_EQ(manager_calls(24)[0].a[1], 9u);
  EXPECT_EQ(get_mat4(view + SEQVIEW_FRAME)[3], (Vec4{0, 0, 100, 1}));
  const Vec4 p = position_value();
  EXPECT_EQ((Vec4{p[0], p[1], p[2]}), (Vec4{4, 6, 103}));

  // a crossing of a surface that is not linked changes nothing
  put_u16(linked + WP_FLAGS, 0);
  put_u32(view + SEQVIEW_ITEM, 5);
  put_xyz(view + SEQVIEW_POS_VALUE, 1, 2, 3);
  put_mat4(view + SEQVIEW_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 100, 1}}});
  one_key(view, SCRATCH + 0x100, SEQKEY_VEC_BYTES, {4, 6, 3});
  calls.clear();
  call<void>(UPDATE, view, 1.0f);
  EXPECT_EQ(get_u32(view + SEQVIEW_ITEM), 5u);
  EXPECT_EQ(manager_calls(24).size(), 0u);
  EXPECT_EQ(get_mat4(view + SEQVIEW_FRAME)[3], (Vec4{0, 0, 100, 1}));
}

TEST_F(Camera, SeekRestoresTheSnapshotOnly) {
  put_xyz(view + SEQVIEW_POS_VALUE, 7, 7, 7);
  call<void>(SEEK, view);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(get_f32(view + SEQVIEW_POS_VALUE), 7.0f);

  put_u8(view + SEQVIEW_SNAP, 1);
  put_vec4(view + SEQVIEW_SNAP_POS, {1, 2, 3, 9});
  put_vec4(view + SEQVIEW_SNAP_ROT, {0, 0, 1, 0});
  put_u16(view + SEQVIEW_SNAP_ITEM, 0xfffe);
  put_u32(view + SEQVIEW_ORIENT, 1);
  put_f32(view + SEQVIEW_FOV_VALUE, 60.0f);
  put_f32(view + SEQVIEW_PARAM_VALUE, 3.0f);
  put_mat4(view + SEQVIEW_FRAME, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 1, 1, 1}}});
  call<void>(SEEK, view);
  EXPECT_EQ(position_value()[2], 3.0f);
  EXPECT_EQ(get_vec4(view + SEQVIEW_ROT_VALUE), (Vec4{0, 0, 1, 0}));
  EXPECT_EQ(get_u32(view + SEQVIEW_ORIENT), 0u);
  EXPECT_EQ(get_f32(view + SEQVIEW_FOV_VALUE), 45.0f);
  EXPECT_EQ(get_f32(view + SEQVIEW_PARAM_VALUE), 0.0f);
  EXPECT_EQ(get_u32(view + SEQVIEW_ITEM), 0xfffffffeu);
  EXPECT_EQ(get_mat4(view + SEQVIEW_FRAME), IDENTITY);
  EXPECT_EQ(order_of({MGR_FN + 24, MGR_FN + 20}), (std::vector<u32>{MGR_FN + 24, MGR_FN + 20}));
  EXPECT_EQ(manager_calls(24)[0].a[1], 0xfffffffeu);
  EXPECT_EQ(manager_calls(20)[0].a[1], 0u);
}

TEST_F(Camera, QueriesWithoutACameraSourceGiveTheirDefaults) {
  const u32 out = SCRATCH;
  auto expect_defaults = [&] {
    put_vec4(out, {9, 9, 9, 9});
    call<void>(POSITION, out);
    EXPECT_EQ(get_vec4(out), (Vec4{0, 0, 0, 0}));
    call<void>(ROTATION, out);
    EXPECT_EQ(get_vec4(out), (Vec4{1, 0, 0, 0}));
    EXPECT_EQ(call<f32>(FOV), 45.0f);
    EXPECT_EQ(call<f32>(PARAM), 0.0f);
  };
  expect_defaults();  // slots free
  run(0, scene(0, 0, 1));  // running, but its scene does not drive the camera
  expect_defaults();
  put_u32(SEQ_TABLE, 0);  // no table
  expect_defaults();
}

TEST_F(Camera, QueriesUseTheFirstCameraSource) {
  run(0, scene(0, 0, 0));
  const u32 s1 = run(1, scene(1, 1, 0)), s2 = run(2, scene(2, 0, 0));
  put_u8(s2 + SEQSLOT_FLAGS_A, SEQA_MODULE);  // module mode makes it a source as well
  const u32 v1 = s1 + SEQSLOT_VIEW, v2 = s2 + SEQSLOT_VIEW;
  put_f32(v1 + SEQVIEW_FOV_VALUE, 30.0f);
  put_f32(v1 + SEQVIEW_PARAM_VALUE, 0.5f);
  put_vec4(v1 + SEQVIEW_POS_VALUE, {1, 2, 3, 7});
  put_u32(v1 + SEQVIEW_PLACE_MODE, 2);
  put_mat4(v1 + SEQVIEW_PLACE_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  EXPECT_EQ(call<f32>(FOV), 30.0f);
  EXPECT_EQ(call<f32>(PARAM), 0.5f);
  call<void>(POSITION, SCRATCH);
  const Vec4 p = get_vec4(SCRATCH);
  EXPECT_EQ((Vec4{p[0], p[1], p[2]}), (Vec4{11, 2, 3}));
  // an orientation mode of 2 passes the slot over for the rotation only
  put_u32(v1 + SEQVIEW_ORIENT, 2);
  put_vec4(v2 + SEQVIEW_ROT_VALUE, {0, 1, 0, 0});
  call<void>(ROTATION, SCRATCH);
  EXPECT_EQ(get_vec4(SCRATCH), (Vec4{0, 1, 0, 0}));
  EXPECT_EQ(call<f32>(FOV), 30.0f);
}

TEST_F(Camera, LookAtRotationHasYForwardAndWorldZUp) {
  const u32 s = run(0, scene(0, 1, 0));
  const u32 v = s + SEQSLOT_VIEW;
  put_u32(v + SEQVIEW_ORIENT, 1);
  put_vec4(v + SEQVIEW_POS_VALUE, {5, 5, 0, 0});
  put_vec4(v + SEQVIEW_TARGET_VALUE, {5, 9, 0, 0});  // straight along +y: no turn
  call<void>(ROTATION, SCRATCH);
  EXPECT_EQ(get_vec4(SCRATCH), (Vec4{0, 0, 0, 1}));
  put_vec4(v + SEQVIEW_TARGET_VALUE, {8, 5, 0, 0});  // along +x: a quarter turn clockwise
  call<void>(ROTATION, SCRATCH);
  // the quaternion turns back into the rows right (0, -1, 0), forward (1, 0, 0), up (0, 0, 1)
  guest::quat_to_mat4(ctx, SCRATCH, SCRATCH + 64);
  const test::Mat4 m = get_mat4(SCRATCH + 64);
  const Vec4 rows[3] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[r][i], rows[r][i], 1e-6f) << r << "," << i;
  // looking straight up has no right axis: the result stays finite
  put_vec4(v + SEQVIEW_TARGET_VALUE, {5, 5, 10, 0});
  call<void>(ROTATION, SCRATCH);
  for (f32 x : get_vec4(SCRATCH)) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace scene_camera_test
}  // namespace seq_test
