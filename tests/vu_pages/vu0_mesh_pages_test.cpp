// The VU0 pages of the mesh drawing code: facing signs of normals, the plane side of a reference
// point for batches of triangles (pages 0 and 1 of one program) and the per-vertex matrix
// transforms of skinned vertices.
#include <gtest/gtest.h>

#include "tests/vu_pages/vu0_page_fixture.h"

namespace vu0_mesh_test {

using V3 = std::array<f32, 3>;

constexpr u64 FACING_P0 = 0x2d7be4ca045bbf46;
constexpr u64 PLANE_SIDE_P0 = 0xa17306407f085a8b, PLANE_SIDE_P1 = 0x27327b28cdece9f1;

class FacingSigns : public vu0_page_test::Vu0PageTest {
 protected:
  void SetUp() override {
    Vu0PageTest::SetUp();
    load(FACING_P0, 0);
    set(25, 1, 1, 1, 1);
    set(26, 0.6f, 0.8f, 0, 0);  // R
  }
  u32 sign_of(int entry, const V3& v) {
    set(1, v[0], v[1], v[2], 0);
    start(entry);
    expect_translated(0, FACING_P0);
    return ctx.vi[1];
  }
};

TEST_F(FacingSigns, OneVector) {
  EXPECT_EQ(sign_of(2, {3, 4, 0}), 128u);
  EXPECT_EQ(end_pc(), 10u);
  EXPECT_EQ(ctx.vi[9], 128u);
  EXPECT_EQ(f(1, 0), 0.6f * 3 + 0.8f * 4);  // d
  EXPECT_EQ(sign_of(2, {-3, -4, 0}), 0u);
  // a dot product of exactly zero: +0 gives 128, -0 gives 0
  EXPECT_EQ(sign_of(2, {0.8f, -0.6f, 0}), 128u);
  EXPECT_EQ(sign_of(2, {0, 0, 0}), 128u);
  set(26, -1, -2, -3, 0);  // every component of R negative: the zero vector gives -0
  EXPECT_EQ(sign_of(2, {0, 0, 0}), 0u);
  EXPECT_EQ(bits(1, 0), 0x80000000u);
}

TEST_F(FacingSigns, TheZTermIsScaledByVf25x) {
  set(26, 1, 0, 1, 0);
  set(25, 0.25f, 1, 1, 1);
  EXPECT_EQ(sign_of(2, {-1, 0, 3}), 0u);  // -1 + 0.25 * 3 < 0
  EXPECT_EQ(f(1, 0), -0.25f);
  set(25, 1, 1, 1, 1);
  EXPECT_EQ(sign_of(2, {-1, 0, 3}), 128u);
}

TEST_F(FacingSigns, FourAtATimeOnTwoBanks) {
  const V3 vs[8] = {{1, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0.8f, 0, 0},
                    {0, 0, 5}, {-0.6f, 0, 0}, {1, -1, 0}, {-1, 1, 0}};
  const u32 want[8] = {128, 0, 0, 128, 128, 0, 0, 128};
  for (int i = 0; i < 8; ++i) set(1 + i, vs[i][0], vs[i][1], vs[i][2], 0);
  for (int i = 1; i <= 9; ++i) ctx.vi[i] = 0x5555;
  ctx.vi[10] = 0x77;
  start(10);
  EXPECT_EQ(end_pc(), 27u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx.vi[1 + i], want[i]) << i;
  for (int i = 4; i < 8; ++i) EXPECT_EQ(ctx.vi[1 + i], 0x5555u) << i;  // not this bank's
  start(27);
  EXPECT_EQ(end_pc(), 44u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ctx.vi[1 + i], want[i]) << i;  // the first four stay
  EXPECT_EQ(ctx.vi[9], 128u);
  EXPECT_EQ(ctx.vi[10], 0x77u);
}

TEST_F(FacingSigns, EntryZeroSetsOnlyTheOnes) {
  set(25, 0, 0, 0, 0);
  set(1, 3, 4, 5, 6);
  ctx.vi[1] = 9;
  const Reg128 acc = ctx.vu_acc;
  start(0);
  EXPECT_EQ(end_pc(), 2u);
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(25, l), 1.0f);
  EXPECT_EQ(f(1, 0), 3.0f);
  EXPECT_EQ(ctx.vi[1], 9u);
  EXPECT_EQ(ctx.vu_acc.w[0], acc.w[0]);
}

// Two routines over four triangles each, the second one ending on page 1; then the skinning
// routines of page 1.
class PlaneSide : public vu0_page_test::Vu0PageTest {
 protected:
  void SetUp() override {
    Vu0PageTest::SetUp();
    load(PLANE_SIDE_P0, 0);
    load(PLANE_SIDE_P1, 1);
    set(25, 1, 1, 1, 1);
  }
  void triangle(int first_reg, const V3& a, const V3& b, const V3& c) {
    set(first_reg, a[0], a[1], a[2], 0);
    set(first_reg + 1, b[0], b[1], b[2], 0);
    set(first_reg + 2, c[0], c[1], c[2], 0);
  }
  // With P = (1, 1, 1): P above the face (0), below a face wound the other way (128), a
  // degenerate triangle whose distance is -0 (0), and P in the plane, +0 (128).
  void four(int first_reg) {
    triangle(first_reg, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    triangle(first_reg + 3, {0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    triangle(first_reg + 6, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    triangle(first_reg + 9, {0, 0, 1}, {1, 0, 1}, {0, 1, 1});
  }
};

TEST_F(PlaneSide, RoutineA) {
  four(1);
  set(26, 1, 1, 1, 0);
  ctx.vi[5] = 128, ctx.vi[6] = 0, ctx.vi[7] = 0xffff, ctx.vi[8] = 5;
  start(0);
  expect_translated(0, PLANE_SIDE_P0);
  EXPECT_EQ(end_pc(), 37u);
  const u32 want[4] = {0, 128, 0, 128};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx.vi[1 + i], want[i]) << i;
  EXPECT_EQ(f(1, 0), -1.0f);
  EXPECT_EQ(f(4, 0), 1.0f);
  EXPECT_EQ(bits(7, 0), 0x80000000u);  // -0
  EXPECT_EQ(bits(10, 0), 0u);          // +0
  for (int l = 0; l < 3; ++l) EXPECT_EQ(f(2, l), (V3{0, 0, 1})[l]) << l;  // T1's normal
  for (int l = 0; l < 3; ++l) EXPECT_EQ(f(3, l), (V3{-1, 1, 0})[l]) << l;  // c - b
  // vf31 holds vi05-vi08 as integers (sign-extended), not as floats
  const u32 copy[4] = {0x80, 0, 0xffffffff, 5};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(bits(31, l), copy[l]) << l;
  const u32 kept[4] = {128, 0, 0xffff, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx.vi[5 + i], kept[i]) << i;
}

TEST_F(PlaneSide, RoutineBRunsOnIntoPageOne) {
  four(13);
  set(26, 1, 1, 1, 0);
  ctx.vi[1] = 128, ctx.vi[2] = 0, ctx.vi[3] = 0, ctx.vi[4] = 128;
  start(37);
  expect_translated(0, PLANE_SIDE_P0);
  expect_translated(1, PLANE_SIDE_P1);
  EXPECT_EQ(end_pc(), 74u);
  const u32 want[4] = {0, 128, 0, 128};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx.vi[5 + i], want[i]) << i;
  const u32 first[4] = {128, 0, 0, 128};  // routine A's results stay, and are copied to vf30
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx.vi[1 + i], first[i]) << i;
  for (int l = 0; l < 4; ++l) EXPECT_EQ(bits(30, l), first[l]) << l;
  EXPECT_EQ(f(13, 0), -1.0f);
  EXPECT_EQ(f(16, 0), 1.0f);
  EXPECT_EQ(bits(19, 0), 0x80000000u);
  EXPECT_EQ(bits(22, 0), 0u);
}

TEST_F(PlaneSide, AnOverflowingDistanceIsClampedBeforeItsSign) {
  four(13);
  // T6 far away: its distance overflows to -inf and is clamped to -FLT_MAX, sign set
  triangle(16, {0, 0, 0}, {1e30f, 0, 0}, {0, 1e30f, 0});
  set(26, 1, 1, 1e30f, 0);
  start(37);
  EXPECT_EQ(f(16, 0), -vu0_page_test::FLT_MAX_F);
  EXPECT_EQ(ctx.vi[6], 0u);
}

// Skinned vertices: integer x, y, z and a matrix address in w; four rows per matrix in data
// memory; the result is row3 + row0 x + row1 y + row2 z.
class SkinVertices : public PlaneSide {
 protected:
  void matrix(u32 qw, f32 sx, f32 sy, f32 sz, const V3& t) {
    put_dataf(qw, sx, 0, 0, 0);
    put_dataf((qw + 1) & 255, 0, sy, 0, 0);
    put_dataf((qw + 2) & 255, 0, 0, sz, 0);
    put_dataf((qw + 3) & 255, t[0], t[1], t[2], 1);
  }
  void vertex(int r, u32 x, u32 y, u32 z, u32 w) { set_bits(r, x, y, z, w); }
};

TEST_F(SkinVertices, FourVerticesThroughTheirMatrices) {
  matrix(10, 2, 3, 4, {5, 6, 7});
  matrix(254, 1, 1, 1, {100, 0, 0});  // rows at 254, 255, 0, 1
  matrix(20, 1, 1, 1, {0, 0, 0});
  vertex(5, 1, 2, 3, 10);
  vertex(6, 1, 2, 3, 254);
  vertex(7, 65535, 0, 0, 20);
  vertex(8, 1, 1, 1, 0x10014);  // the low 16 bits: 20
  for (int r = 13; r <= 20; ++r) set(r, 9, 9, 9, 9);
  start(74);
  expect_translated(1, PLANE_SIDE_P1);
  EXPECT_EQ(end_pc(), 98u);
  const f32 want[4][4] = {{7, 12, 19, 1}, {101, 2, 3, 1}, {65535, 0, 0, 1}, {1, 1, 1, 1}};
  for (int v = 0; v < 4; ++v)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(f(9 + v, l), want[v][l]) << v << l;
  EXPECT_EQ(f(5, 0), 1.0f);  // the inputs are floats now; w keeps the address
  EXPECT_EQ(bits(5, 3), 10u);
  EXPECT_EQ(ctx.vi[1], 20u);
  for (int r = 13; r <= 20; ++r) EXPECT_EQ(f(r, 0), 9.0f) << r;  // the other bank
}

TEST_F(SkinVertices, TheSecondBank) {
  matrix(10, 2, 3, 4, {5, 6, 7});
  for (int r = 13; r <= 16; ++r) vertex(r, 1, 2, 3, 10);
  for (int r = 5; r <= 12; ++r) set(r, 9, 9, 9, 9);
  start(98);
  EXPECT_EQ(end_pc(), 122u);
  const f32 want[4] = {7, 12, 19, 1};
  for (int v = 0; v < 4; ++v)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(f(17 + v, l), want[l]) << v << l;
  for (int r = 5; r <= 12; ++r) EXPECT_EQ(f(r, 0), 9.0f) << r;
}

}  // namespace vu0_mesh_test
