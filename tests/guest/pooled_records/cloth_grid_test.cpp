// The cloth grid's drawing: normals, the two double-sided lights and the strip vertices, drawn
// through the real vertex-list path into the VIF1 chain.
#include <cmath>

#include "guest/pooled_records/softbody.h"
#include "guest/render/render.h"
#include "tests/guest/render/render_test_support.h"

namespace pooled_records_test {
namespace cloth_grid_test {

using namespace render_test;
using namespace guest;
using test::Vec4;

constexpr u32 DRAW = 0x243c20, OBJ = 0x1e00000, GRID = 0x1e01000, MATERIAL = 0x1e02000;
constexpr u32 POINTS = 0x1e03000, LIGHT = 0x40df90;

class ClothGrid : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    begin(VIF1);
    guest::dmapkt_set_staging(ctx, VIF1, 1);
    guest::dmapkt_reserve(ctx, VIF1, 1);
    put_u32(OBJ + CLOTH_OBJ_MATERIAL, MATERIAL);
    put_u32(OBJ + CLOTH_OBJ_GRID, GRID);
    put_f32(MATERIAL, 1.5f);
    // The grid's frame is the identity; the back light turns the main one half a turn about y.
    put_vec4(GRID + CGRID_ROWS_XFORM, {1, 0, 0, 0});
    put_vec4(GRID + CGRID_ROWS_XFORM + 16, {0, 1, 0, 0});
    put_vec4(GRID + CGRID_ROWS_XFORM + 32, {0, 0, 1, 0});
    put_vec4(CLOTH_BACK_ROTATION, {-1, 0, 0, 0});
    put_vec4(CLOTH_BACK_ROTATION + 16, {0, 1, 0, 0});
    put_vec4(CLOTH_BACK_ROTATION + 32, {0, 0, -1, 0});
    put_vec4(GRID + CGRID_COLOUR, {0.5f, 1, 1, 1});
    // The main light shines down the z axis with colour (1, 0.5, 0.25).
    put_vec4(LIGHT + LIGHTSET_DIRECTION, {0, 0, -1, 0});
    put_words(LIGHT + LIGHTSET_COLOUR, {f32_bits(1.0f), f32_bits(0.5f), f32_bits(0.25f)});
  }
  // A rows x cols grid in the z = 0 plane, point (r, c) at (c, r, 0).
  void grid(s32 rows, s32 cols) {
    put_u32(GRID + CGRID_ROWS, u32(rows));
    put_u32(GRID + CGRID_COLS, u32(cols));
    for (s32 r = 0; r < rows; ++r)
      for (s32 c = 0; c < cols; ++c) {
        const u32 p = POINTS + 16 * u32(r * cols + c);
        put_vec4(p, {f32(c), f32(r), 0, 1});
        put_u32(GRID + CGRID_POINTS + 4 * u32(r * cols + c), p);
      }
  }
  Vec4 vertex(u32 i, u32 part) { return get_vec4(CLOTH_VERTICES + CLOTH_VERTEX_BYTES * i + 16 * part); }
  u32 ring_at() { return field(VIF1, WIN_PTR); }
};

TEST_F(ClothGrid, NoGridDrawsNothing) {
  put_u32(OBJ + CLOTH_OBJ_GRID, 0);
  const u32 before = ring_at();
  EXPECT_EQ(call<u32>(DRAW, OBJ), 1u);
  EXPECT_EQ(ring_at(), before);
}

TEST_F(ClothGrid, TwoByTwoIsOneStripOfFive) {
  grid(2, 2);
  const u32 before = ring_at();
  EXPECT_EQ(call<u32>(DRAW, OBJ), 1u);
  EXPECT_GT(ring_at(), before) << "the vertex list went into the chain";
  // Every normal is (0, 0, 1) x ... : the grid is flat, normals along +z (either sign lights
  // alike). Colour = cA |n . dA| + cB |n . dB| with dA = (0, 0, 1), dB = (0, 0, -1).
  const Vec4 lit{1.0f * 0.5f + 0.2f, 0.5f + 0.1f, 0.25f + 0.05f, 2.0f};
  const struct { Vec4 uv, xyz; u32 w; } want[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 0x8000}, {{1, 0, 0, 0}, {1, 0, 0, 0}, 0x8000},
      {{0, 1, 0, 0}, {0, 1, 0, 0}, 0},      {{1, 1, 0, 0}, {1, 1, 0, 0}, 0},
      {{0, 1, 0, 0}, {1, 1, 0, 0}, 0}};  // closing: (c / C, 1), point (R - 1, c + 1)
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(vertex(i, 0), want[i].uv) << i;
    const Vec4 p = vertex(i, 2);
    EXPECT_EQ((Vec4{p[0], p[1], p[2], 0}), want[i].xyz) << i;
    EXPECT_EQ(get_u32(CLOTH_VERTICES + CLOTH_VERTEX_BYTES * i + 44), want[i].w) << i;
    for (int l = 0; l < 4; ++l) EXPECT_NEAR(vertex(i, 1)[l], lit[l], 1e-6f) << i << " lane " << l;
  }
  EXPECT_EQ(get_vec4(CLOTH_NORMALS), (Vec4{0, 0, 1, 0}));
}

TEST_F(ClothGrid, NormalsFollowTheShapeAndFacingAwayLightsAlike) {
  // A 3 x 2 grid folded along its middle row: the two cells face different ways.
  grid(3, 2);
  put_vec4(POINTS + 16 * 4, {0, 2, 1, 1});
  put_vec4(POINTS + 16 * 5, {1, 2, 1, 1});
  call<u32>(DRAW, OBJ);
  EXPECT_EQ(get_vec4(CLOTH_NORMALS), (Vec4{0, 0, 1, 0}));
  const Vec4 top = get_vec4(CLOTH_NORMALS + 16 * 4);
  EXPECT_NEAR(top[1], -std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(top[2], std::sqrt(0.5f), 1e-6f);
  // 2 x 3 + 1 vertices; the closing vertex's texture coordinate is (0 / 2, 1).
  EXPECT_EQ(vertex(6, 0), (Vec4{0, 1, 0, 0}));
  // Turning the surface over lights it the same.
  const Vec4 before = vertex(0, 1);
  for (u32 i = 0; i < 6; ++i) put_f32(POINTS + 16 * i, -get_f32(POINTS + 16 * i));
  call<u32>(DRAW, OBJ);
  EXPECT_EQ(vertex(0, 1), before);
}

TEST_F(ClothGrid, AGridBeyondItsBuffersIsNotDrawn) {
  grid(2, 2);
  put_u32(GRID + CGRID_ROWS, 200);
  const u32 before = ring_at();
  put_u32(CLOTH_MATRIX_BLOCK, 0x1234);
  EXPECT_EQ(call<u32>(DRAW, OBJ), 1u);
  EXPECT_EQ(ring_at(), before);
  EXPECT_EQ(get_u32(CLOTH_MATRIX_BLOCK), 0x1234u);
}

}  // namespace cloth_grid_test
}  // namespace pooled_records_test
