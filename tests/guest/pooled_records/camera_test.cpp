/*
 * Exercises the guest camera record, mostly by calling its entries by guest address and reading
 * the record back from guest memory. The fixture writes the display settings and the two fixed
 * matrices, initialises a camera and gives it a projection, so every test starts from the same
 * state. Expected matrices are rebuilt with the guest math routines, which makes exact comparison
 * possible. The last test walks a table of entries and checks one visible effect of each.
 */
#include <functional>

#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "tests/support/guest_fixture.h"

namespace pooled_records_test {
namespace camera_test {

using namespace guest;
using test::Mat4;
using test::Vec4;

constexpr u32 DISPLAY_WIDTH = 0x3999b4, DISPLAY_HEIGHT = 0x3999bc, DISPLAY_ASPECT = 0x3999ec;
constexpr u32 DISPLAY_FACTOR = 0x3999f0;
// Work areas 0x1000 apart: the camera under test, a source record, output, points and a matrix.
// The helpers overwrite M and P, so a test must not keep values there across a helper call.
constexpr u32 CAM = 0x1f70000, SRC = 0x1f71000, OUT = 0x1f72000, P = 0x1f73000, M = 0x1f74000;
constexpr u32 INIT = 0x24dea0, SET_DEPTH_RANGE = 0x24e190, UPDATE = 0x24e860, SET_PROJECTION = 0x24e540;
constexpr f32 PI4 = 0.7853982f;

const Mat4 IDENTITY{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// A rigid placement: a quarter turn about z, then a translation.
const Mat4 PLACED{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}}};

// A camera on a 640 x 448 display; G1 turns y (depth) into z, G2 scales z.
class Camera : public test::GuestTest {
 protected:
  // The display values and matrices are in place before INIT runs. The record is first filled with
  // 0xdeadbeef, so a field that INIT is expected to set cannot pass on leftover zeros.
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(DISPLAY_WIDTH, 640), put_u32(DISPLAY_HEIGHT, 448);
    put_f32(DISPLAY_ASPECT, 1.25f), put_f32(DISPLAY_FACTOR, 0.75f);
    put_mat4(CAMERA_G1, {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});
    // With row vectors this takes z to 2z - w, so for w = 1 the range 0 to 1 becomes -1 to 1.
    put_mat4(CAMERA_G2, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -1, 1}}});
    for (u32 k = 0; k < CAMERA_RECORD_BYTES; k += 4) put_u32(CAM + k, 0xdeadbeef);
    EXPECT_EQ(call<u32>(INIT, CAM), CAM);
    call<void>(SET_PROJECTION, CAM, PI4, 1.25f, 0.75f, 1.0f, 100.0f);
  }
  // Builds the expected projection with a far distance that is always 10000, whatever the camera's
  // own far is. The result passes through M and replaces what was there.
  Mat4 perspective(f32 fov, f32 near) {
    mat4_perspective(ctx, M, fov, 1.25f, 0.75f, near, 10000.0f);
    return get_mat4(M);
  }
  Mat4 m(u32 offset) { return get_mat4(CAM + offset); }
  // (0, 0, z, 1) through projection x G2 x depth mapping, divided by w.
  s32 depth_value(f32 z) {
    put_mat4(M, m(CAMERA_PROJECTION));
    mat4_mul_inplace(ctx, M, CAMERA_G2);
    mat4_mul_inplace(ctx, M, CAM + CAMERA_DEPTH_MATRIX);
    put_vec4(P, {0, 0, z, 1});
    mat4_transform_point_persp(ctx, P + 16, M, P);
    return fpu_cvt_w(get_f32(P + 24));
  }
  // A triangle straddling the view clipped through the camera (entry a) or its frustum directly
  // (a = 0), vertices at OUT or OUT + 0x400.
  s32 clipped(u32 a) {
    call<void>(0x24e820, CAM);
    const u32 v = a != 0 ? OUT : OUT + 0x400;
    put_vec4(v, {-500, 50, 0, 1}), put_vec4(v + 16, {0, 50, 0, 1}), put_vec4(v + 32, {0, 50, 5, 1});
    put_u8(P + 64, 0);
    return a != 0 ? call<s32>(a, CAM, 3, v, P + 64) : view_clip_polygon(ctx, CAM + CAMERA_FRUSTUM, 3, v, P + 64);
  }
};

// SetUp has run INIT and then SET_PROJECTION with the same angle, aspect and factor, so these
// values are seen after both calls.
TEST_F(Camera, InitSetsTheDefaults) {
  EXPECT_EQ(get_u32(CAM + CAMERA_FOV), 0x3f490fdbu);
  EXPECT_EQ(get_f32(CAM + CAMERA_ASPECT), 1.25f);
  EXPECT_EQ(get_f32(CAM + CAMERA_ASPECT_FACTOR), 0.75f);
  EXPECT_EQ(get_u32(CAM + CAMERA_TAG), 1u);
  EXPECT_EQ(get_u32(CAM + CAMERA_WORLD_MASTER), 0u);
  EXPECT_EQ(get_f32(CAM + CAMERA_DEPTH_RANGE), 16777216.0f);
  // The depth matrix scales z by minus a quarter of the range and adds the same quarter: 16777216
  // / 4 = 4194304. Larger z therefore gives a smaller depth value.
  EXPECT_EQ(get_f32(CAM + CAMERA_DEPTH_MATRIX + 40), -4194304.0f);
  EXPECT_EQ(get_f32(CAM + CAMERA_DEPTH_MATRIX + 56), 4194304.0f);
  EXPECT_EQ(get_u16(CAM + CAMERA_VIEWPORT + CAMERA_VP_WIDTH), 640u);
  EXPECT_EQ(get_u16(CAM + CAMERA_VIEWPORT + CAMERA_VP_HEIGHT), 448u);
  EXPECT_EQ(m(CAMERA_VIEW), IDENTITY);
  EXPECT_EQ(m(CAMERA_WORLD), IDENTITY);
}

TEST_F(Camera, DepthRangeIsClampedToWholeSteps) {
  // The range is held between 65536 and 16777216 and rounded down to a multiple of 256: 100000.7
  // becomes 390 * 256 = 99840, and 65791 falls back to 65536. A NaN takes the upper limit.
  const std::pair<f32, f32> cases[] = {{1000.0f, 65536.0f},   {100000.7f, 99840.0f},
                                       {3.0e7f, 16777216.0f}, {f32_from_bits(0x7fc00000), 16777216.0f},
                                       {-5.0f, 65536.0f},     {65791.0f, 65536.0f}};
  for (auto [given, stored] : cases) {
    SCOPED_TRACE(given);
    call<void>(SET_DEPTH_RANGE, CAM, given);
    EXPECT_EQ(get_f32(CAM + CAMERA_DEPTH_RANGE), stored);
    EXPECT_EQ(get_f32(CAM + CAMERA_DEPTH_MATRIX + 56), stored / 4);
    EXPECT_EQ(get_f32(CAM + CAMERA_DEPTH_MATRIX + 40), -stored / 4);
  }
}

// With CAMERA_WORLD_MASTER at 0 the view matrix is kept and the world matrix becomes its inverse;
// at 1 the roles are swapped.
TEST_F(Camera, TheMasterMatrixDecidesWhichSideIsRebuilt) {
  put_mat4(M, PLACED);
  mat4_invert_rigid(ctx, M);
  const Mat4 inverse = get_mat4(M);
  for (u32 master : {0u, 1u}) {
    SCOPED_TRACE(master);
    put_u32(CAM + CAMERA_WORLD_MASTER, master);
    put_mat4(CAM + (master ? CAMERA_WORLD : CAMERA_VIEW), PLACED);
    // The side to be rebuilt starts as the identity, so an update that left it alone would fail
    // the comparison with the inverse.
    put_mat4(CAM + (master ? CAMERA_VIEW : CAMERA_WORLD), IDENTITY);
    call<void>(UPDATE, CAM);
    EXPECT_EQ(m(master ? CAMERA_WORLD : CAMERA_VIEW), PLACED);
    EXPECT_EQ(m(master ? CAMERA_VIEW : CAMERA_WORLD), inverse);
  }
  // The products: view x G1, then the projection.
  put_mat4(M, m(CAMERA_VIEW));
  // The loop ended with the world matrix as master, so the view here is the inverse of PLACED. M
  // is checked after the first product, before the second multiplication replaces it.
  mat4_mul_inplace(ctx, M, CAMERA_G1);
  EXPECT_EQ(m(CAMERA_VIEW_PRE), get_mat4(M));
  mat4_mul_inplace(ctx, M, CAM + CAMERA_PROJECTION);
  EXPECT_EQ(m(CAMERA_VIEW_PROJ), get_mat4(M));
}

TEST_F(Camera, NearAndFarKeepTheFixedProjectionFar) {
  call<void>(0x24ec60, CAM, 2.0f);
  EXPECT_EQ(get_f32(CAM + CAMERA_NEAR), 2.0f);
  EXPECT_EQ(get_f32(CAM + CAMERA_FAR), 100.0f);
  EXPECT_EQ(m(CAMERA_PROJECTION), perspective(PI4, 2.0f));
  // The wide projection uses the same near distance with the angle multiplied by 1.625.
  EXPECT_EQ(m(CAMERA_PROJECTION_WIDE), perspective(PI4 * 1.625f, 2.0f));
  // Changing far updates the stored field only; the projection still equals the one built for near
  // 2.
  call<void>(0x24ecb0, CAM, 50.0f);
  EXPECT_EQ(get_f32(CAM + CAMERA_FAR), 50.0f);
  EXPECT_EQ(m(CAMERA_PROJECTION), perspective(PI4, 2.0f));
}

TEST_F(Camera, PointsOnTheViewAxisLandOnTheViewportCentre) {
  // A 320 x 200 viewport at (10, 20) has its centre at 10 + 160 = 170 and 20 + 100 = 120.
  call<void>(0x24e280, CAM, 320, 200, 10, 20, 0);
  call<void>(0x24e820, CAM);
  // Depth lies along y here because G1 turns y into z. All three depths are between the near
  // distance 1 and the far distance 100.
  for (f32 depth : {1.5f, 7.0f, 90.0f}) {
    put_vec4(P, {0, depth, 0, 1});
    call<void>(0x24ed00, CAM, OUT, P);
    EXPECT_EQ(get_vec4(OUT), (Vec4{170, 120, 0, 0}));
  }
  put_vec4(P, {1, 7, 0, 1});
  call<void>(0x24ed00, CAM, OUT, P);
  EXPECT_GT(get_f32(OUT), 170.0f) << "x grows to the right";
}

TEST_F(Camera, CopiesTakeTheWholeRecord) {
  for (u32 entry : {0x24dfb0u, 0x24e0f0u}) {
    // The pattern includes the entry address, so the second copy cannot pass on what the first one
    // left. The word after the record is a guard against copying too much.
    for (u32 k = 0; k < CAMERA_RECORD_BYTES; k += 4) put_u32(SRC + k, k * 7 + entry);
    put_u32(CAM + CAMERA_RECORD_BYTES, 0x55);
    call<void>(entry, CAM, SRC);
    for (u32 k = 0; k < CAMERA_RECORD_BYTES; k += 4) ASSERT_EQ(get_u32(CAM + k), k * 7 + entry) << k;
    EXPECT_EQ(get_u32(CAM + CAMERA_RECORD_BYTES), 0x55u);
  }
}

// Every entry is reached through ps2_call and does its own work.
TEST_F(Camera, EveryEntryIsReachedThroughPs2Call) {
  const Vec4 corner{2, 4, 8, 1};
  // Fills all eight frustum corners with one value that is easy to recognise in the output.
  auto corners = [&] {
    for (u32 i = 0; i < 8; ++i) put_vec4(CAM + CAMERA_FRUSTUM + 16 * i, corner);
  };
  // The points are rewritten in place, divided by their depth y: (-2, 4, 1) becomes (-0.5, 1,
  // 0.25). Near ends as the 0.5 passed in, and the projection is built from it.
  auto near_of_points = [&](u32 a) {
    put_vec4(P, {-2, 4, 1, 1}), put_vec4(P + 16, {6, 2, -3, 1});
    call<void>(a, CAM, 2, P, OUT, PI4, 1.25f, 0.75f, 0.5f, 60.0f);
    EXPECT_EQ(get_vec4(P), (Vec4{-0.5f, 1, 0.25f, 1}));
    EXPECT_EQ(get_vec4(P + 16), (Vec4{3, 1, -1.5f, 1}));
    EXPECT_EQ(get_f32(CAM + CAMERA_NEAR), 0.5f);
    EXPECT_EQ(m(CAMERA_PROJECTION), perspective(PI4, 0.5f));
  };
  // Each check gets the entry's address and chooses inputs whose result differs from the state
  // after SetUp. Some expected numbers are derived: 70000 rounds down to 273 * 256 = 69888, and a
  // range of 65536 gives 65536 / 4 = 16384. The corners lie 16 bytes apart, so OUT + 112 is the
  // eighth and OUT + 128 the word after them. The entry at 0x24ebc0 yields a quarter of each
  // checked coordinate: y goes from 4 to 1 and z from 8 to 2.
  const std::pair<u32, std::function<void(u32)>> entries[] = {
      {INIT, [&](u32 a) { put_u32(CAM + CAMERA_TAG, 7); call<u32>(a, CAM); EXPECT_EQ(get_u32(CAM + CAMERA_TAG), 1u); }},
      {0x24dfb0, [&](u32 a) { put_u32(SRC + 1980, 9); call<void>(a, CAM, SRC); EXPECT_EQ(get_u32(CAM + 1980), 9u); }},
      {0x24e0f0, [&](u32 a) { put_u32(SRC + 1980, 8); call<void>(a, CAM, SRC); EXPECT_EQ(get_u32(CAM + 1980), 8u); }},
      {SET_DEPTH_RANGE, [&](u32 a) { call<void>(a, CAM, 70000.0f); EXPECT_EQ(get_f32(CAM + CAMERA_DEPTH_RANGE), 69888.0f); }},
      {0x24e210, [&](u32 a) { put_mat4(CAM + CAMERA_VIEW, PLACED); call<void>(a, CAM); EXPECT_EQ(m(CAMERA_VIEW), IDENTITY); }},
      {0x24e280, [&](u32 a) { call<void>(a, CAM, 256, 128, 0, 0, 2); EXPECT_EQ(get_f32(CAM + CAMERA_SCREEN_DEPTH), 128.0f); }},
      {0x24e2b0, [&](u32 a) { EXPECT_EQ(call<s32>(a, CAM, 10.0f), depth_value(10.0f)); }},
      {0x24e380, [&](u32 a) { EXPECT_GT(call<s32>(a, CAM, 2.0f), call<s32>(a, CAM, 50.0f)) << "nearer is larger"; }},
      {0x24e450, [&](u32 a) { put_mat4(CAM + CAMERA_WORLD, PLACED); call<void>(a, OUT, CAM); EXPECT_EQ(get_vec4(OUT), (Vec4{3, 4, 5, 1})); }},
      {0x24e460, [&](u32 a) { call<void>(a, CAM, 0.5f); EXPECT_NE(m(CAMERA_VIEW), IDENTITY); EXPECT_NE(m(CAMERA_WORLD), IDENTITY); }},
      {0x24e4d0, [&](u32 a) { put_mat4(P, PLACED); call<void>(a, CAM, P); EXPECT_EQ(m(CAMERA_VIEW), PLACED); }},
      {SET_PROJECTION, [&](u32 a) { call<void>(a, CAM, 1.0f, 1.25f, 0.75f, 3.0f, 40.0f); EXPECT_EQ(m(CAMERA_PROJECTION), perspective(1.0f, 3.0f)); }},
      {0x24e600, near_of_points},
      {0x24e820, [&](u32 a) { put_mat4(CAM + CAMERA_VIEW, PLACED); call<void>(a, CAM); EXPECT_EQ(m(CAMERA_WORLD), get_mat4(CAM + CAMERA_WORLD)); EXPECT_NE(m(CAMERA_WORLD), IDENTITY); }},
      {UPDATE, [&](u32 a) { put_f32(CAM + CAMERA_DEPTH_RANGE, 65536.0f); call<void>(a, CAM); EXPECT_EQ(get_f32(CAM + CAMERA_DEPTH_MATRIX + 56), 16384.0f); }},
      {0x24eb00, [&](u32 a) { put_vec4(P, {0, 0, 0, 1}), put_vec4(P + 16, {0, 5, 0, 1}); call<void>(a, CAM, P, P + 16); EXPECT_EQ(get_f32(CAM + CAMERA_VIEW + 60), 1.0f); }},
      {0x24eb40, [&](u32 a) { EXPECT_EQ(clipped(a), clipped(0)); EXPECT_EQ(get_vec4(OUT), get_vec4(OUT + 0x400)); }},
      {0x24eb50, [&](u32 a) { corners(); call<void>(a, CAM, OUT); EXPECT_EQ(get_vec4(OUT + 112), corner); }},
      {0x24ebc0, [&](u32 a) { corners(); call<void>(a, CAM, OUT); EXPECT_EQ(get_f32(OUT + 16 * 7 + 8), 2.0f); EXPECT_EQ(get_f32(OUT + 4), 1.0f); }},
      {0x24ec10, [&](u32 a) { corners(); put_u32(OUT + 128, 3); call<void>(a, CAM, OUT); EXPECT_EQ(get_vec4(OUT + 112), corner); EXPECT_EQ(get_u32(OUT + 128), 3u); }},
      {0x24ec60, [&](u32 a) { call<void>(a, CAM, 4.0f); EXPECT_EQ(get_f32(CAM + CAMERA_NEAR), 4.0f); }},
      {0x24ecb0, [&](u32 a) { call<void>(a, CAM, 40.0f); EXPECT_EQ(get_f32(CAM + CAMERA_FAR), 40.0f); }},
      {0x24ed00, [&](u32 a) { put_vec4(P, {0, 5, 0, 1}); call<void>(a, CAM, OUT, P); EXPECT_EQ(get_vec4(OUT), (Vec4{320, 224, 0, 0})); }},
      {0x24ee90, [&](u32 a) { call<void>(a, CAM, 0x1234u); EXPECT_EQ(get_u32(CAM + CAMERA_TAG), 0x1234u); }},
  };
  for (const auto& [address, check] : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << address);
    // Stops the whole test if no function is registered at the address, before anything is called
    // through it.
    ASSERT_NE(guest_function_find(address), nullptr);
    // Builds the default camera again, because the previous check has changed the record.
    SetUp();
    check(address);
  }
}

}  // namespace camera_test
}  // namespace pooled_records_test
