// The bone pose program on VU0: box bounds, constants and the key-list head (page 0), the
// quaternion rotation conjugated into a frame (page 3), the end of that routine, the chain
// product with its rigid inverse (both page-4 images) and the four-matrix blend block.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "tests/vu_pages/vu0_page_fixture.h"

namespace vu0_pose_test {

using vu0_page_test::FLT_MAX_F;
using V3 = std::array<f32, 3>;
using M4 = std::array<std::array<double, 4>, 4>;

constexpr u64 POSE_P0 = 0xe96a0a7ff94ef083, POSE_P1 = 0x94e87f977d6cc10b;
constexpr u64 POSE_P2 = 0x2ca3a37cd5a5b885, POSE_P3 = 0x14d0e27779d5d888;
constexpr u64 CHAIN_P4 = 0xb8c63f9492b3b18d, BLEND_P4 = 0xca3a5397bfca9140;
constexpr u64 BLEND_P5 = 0x5f56daa74255468e;

M4 mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// The transpose of the 3 x 3 part, w lanes 0, and the translation -(t . columns), 1.
M4 rigid_inverse(const M4& m) {
  M4 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  for (int j = 0; j < 3; ++j) r[3][j] = -(m[3][0] * r[0][j] + m[3][1] * r[1][j] + m[3][2] * r[2][j]);
  r[3][3] = 1;
  return r;
}

constexpr M4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// A rotation about an axis and a translation, rows in the row-vector convention.
M4 frame(V3 axis, double angle, V3 t) {
  double n = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] + double(axis[2]) * axis[2]);
  double x = axis[0] / n, y = axis[1] / n, z = axis[2] / n, c = std::cos(angle), s = std::sin(angle);
  M4 m = {{{c + x * x * (1 - c), x * y * (1 - c) + z * s, x * z * (1 - c) - y * s, 0},
           {y * x * (1 - c) - z * s, c + y * y * (1 - c), y * z * (1 - c) + x * s, 0},
           {z * x * (1 - c) + y * s, z * y * (1 - c) - x * s, c + z * z * (1 - c), 0},
           {t[0], t[1], t[2], 1}}};
  return m;
}

class PosePages : public vu0_page_test::Vu0PageTest {
 protected:
  void put_rows(int first, const M4& m) {
    for (int r = 0; r < 4; ++r) set(first + r, f32(m[r][0]), f32(m[r][1]), f32(m[r][2]), f32(m[r][3]));
  }
  M4 rows(int first) const {
    M4 m;
    for (int r = 0; r < 4; ++r)
      for (int l = 0; l < 4; ++l) m[r][l] = f(first + r, l);
    return m;
  }
  void expect_near(const M4& got, const M4& want, double tol, const char* what) {
    for (int r = 0; r < 4; ++r)
      for (int l = 0; l < 4; ++l) EXPECT_NEAR(got[r][l], want[r][l], tol) << what << " " << r << l;
  }
};

// ---- page 0: box bounds, constants, key-list head ----

class PoseHead : public PosePages {
 protected:
  void SetUp() override {
    PosePages::SetUp();
    load(POSE_P0, 0);
  }
  void bounds(const M4& m, const V3& c0, const V3& c1, bool fresh = true) {
    put_rows(1, m);
    set(5, c0[0], c0[1], c0[2], 0);
    set(6, c1[0], c1[1], c1[2], 0);
    if (fresh) {
      set(7, FLT_MAX_F, FLT_MAX_F, FLT_MAX_F, 0);
      set(8, -FLT_MAX_F, -FLT_MAX_F, -FLT_MAX_F, 0);
    }
    start(0);
    expect_translated(0, POSE_P0);
    EXPECT_EQ(end_pc(), 48u);
  }
};

TEST_F(PoseHead, TransformedBoxBounds) {
  for (int r = 9; r <= 12; ++r) set(r, 0, 0, 0, 0);
  M4 m = IDENTITY;
  m[3] = {10, 20, 30, 1};
  bounds(m, {1, 2, 3}, {-1, -2, -3});  // corners in either order
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(f(7, l), (V3{9, 18, 27})[l]) << l;
    EXPECT_EQ(f(8, l), (V3{11, 22, 33})[l]) << l;
  }
  // a quarter turn about z: x and y swap, y's range is -x's
  m = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  bounds(m, {1, 2, 3}, {4, 6, 5});
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(f(7, l), (V3{-6, 1, 3})[l]) << l;
    EXPECT_EQ(f(8, l), (V3{-2, 4, 5})[l]) << l;
  }
  // one point: both bounds are that point
  bounds(IDENTITY, {1, 2, 3}, {1, 2, 3});
  for (int l = 0; l < 3; ++l) EXPECT_EQ(f(7, l), f(8, l)) << l;
}

TEST_F(PoseHead, BoundsMergeAndClamp) {
  bounds(IDENTITY, {0, 0, 0}, {1, 1, 1});
  bounds(IDENTITY, {5, 5, 5}, {6, 6, 6}, false);  // merged into the first box
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(f(7, l), 0.0f) << l;
    EXPECT_EQ(f(8, l), 6.0f) << l;
  }
  // an overflowing corner is clamped to +-FLT_MAX before the merge
  M4 big = IDENTITY;
  big[0] = {3e38, 0, 0, 0};
  bounds(big, {10, 0, 0}, {-10, 0, 0});
  EXPECT_EQ(f(8, 0), FLT_MAX_F);
  EXPECT_EQ(f(7, 0), -FLT_MAX_F);
  // the w lanes take the scratch registers' w as they were
  set(9, 0, 0, 0, -4), set(10, 0, 0, 0, 2), set(11, 0, 0, 0, 7), set(12, 0, 0, 0, 1);
  set(7, FLT_MAX_F, FLT_MAX_F, FLT_MAX_F, 0);
  set(8, -FLT_MAX_F, -FLT_MAX_F, -FLT_MAX_F, 0);
  bounds(IDENTITY, {0, 0, 0}, {1, 1, 1}, false);
  EXPECT_EQ(f(7, 3), -4.0f);
  EXPECT_EQ(f(8, 3), 7.0f);
}

TEST_F(PoseHead, Constants) {
  for (int r : {15, 16, 17, 18, 29, 30, 31}) set(r, 9, 9, 9, 9);
  start(48);
  EXPECT_EQ(end_pc(), 54u);
  const f32 want[7][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                          {0.0078125f, 3.0517578125e-05f, 3.0517578125e-05f, 1}, {0, 0, 0, 2},
                          {1, 1, 1, 1}};
  const int regs[7] = {15, 16, 17, 18, 29, 30, 31};
  for (int i = 0; i < 7; ++i)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(f(regs[i], l), want[i][l]) << regs[i] << l;
  EXPECT_EQ(ctx.vi[VU_REG_I], 0x38000000u);
}

TEST_F(PoseHead, TheKeyListHead) {
  set(29, 1.0f / 128, 0, 0, 0);
  set(10, 9, 9, 9, 9);
  ctx.vi[3] = 0x99;
  put_data(1, f32_bits(0.1f), f32_bits(0.2f), f32_bits(0.3f), f32_bits(0.4f));
  put_data(2, f32_bits(1), f32_bits(2), f32_bits(3), f32_bits(4));
  put_data(3, 128, u32(-256), 0, 0);
  put_data(4, 640, 768, 896, 0);
  put_data(5, 5, f32_bits(0.5f), f32_bits(0.25f), 0x10007);
  end_at(64);
  end_at(186);
  for (u32 count : {0u, 65536u}) {  // an empty list (the count's low 16 bits) goes to 186
    put_data(0, count, 0, 0, 0);
    start(54);
    EXPECT_EQ(end_pc(), 188u) << count;
    for (int l = 0; l < 3; ++l) EXPECT_EQ(f(1, l), 0.0f);
    EXPECT_EQ(f(2, 3), 1.0f);
    EXPECT_EQ(bits(7, 1), u32(-256));  // still the integers
    EXPECT_EQ(f(9, 2), 0.25f);
    EXPECT_EQ(ctx.vi[3], 0x99u);
    EXPECT_EQ(f(10, 0), 9.0f);
  }
  put_data(0, 2, 0, 0, 0);
  start(54);
  EXPECT_EQ(end_pc(), 66u);
  EXPECT_EQ(ctx.vi[1], 2u);
  EXPECT_EQ(ctx.vi[3], 7u);
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(f(8, l), (V3{1, -2, 0})[l]) << l;
    EXPECT_EQ(acc(l), f(8, l)) << l;
    EXPECT_EQ(f(7, l), (V3{128, -256, 0})[l]) << l;
    EXPECT_EQ(f(1, l), (V3{5, 6, 7})[l]) << l;
    EXPECT_EQ(f(10, l), f32(l + 1)) << l;
  }
  EXPECT_EQ(f(2, 3), 0.4f);
  EXPECT_EQ(f(9, 1), 0.5f);
}

// ---- page 3 and the end of its routine on page 4 ----

class FrameConjugation : public PosePages {
 protected:
  void SetUp() override {
    PosePages::SetUp();
    load(POSE_P3, 3);
    load(CHAIN_P4, 4);
  }
  // The registers as the pages before 192 leave them, for quaternion q, translation t, frame V
  // and matrix N; then the run to the E bit at 264.
  void run(const std::array<f32, 4>& q, const V3& t, const M4& v, const M4& n) {
    set(2, q[0], q[1], q[2], q[3]);
    set(17, 2 * q[0], 2 * q[1], 2 * q[2], 0);
    set(31, 1, 1, 1, 1);
    set(19, t[0], t[1], t[2], 1);
    put_rows(3, v);
    put_rows(11, n);
    ctx.vf[8].f[1] = f32(v[1][0]);
    ctx.vf[8].f[2] = f32(v[2][0]);
    ctx.vf[1].f[2] = f32(v[2][1]);
    start(192);
    expect_translated(3, POSE_P3);
    expect_translated(4, CHAIN_P4);
    EXPECT_EQ(end_pc(), 266u);
  }
  static M4 rotation(const std::array<f32, 4>& q, const V3& t) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 0},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 0},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), 0},
             {t[0], t[1], t[2], 1}}};
  }
};

TEST_F(FrameConjugation, TheRotationInTheFrameTimesN) {
  const M4 v = frame({1, 0, 0}, 0.5, {1, 2, 3});
  const M4 n = frame({0, 1, 1}, -1.1, {-4, 5, 0.5});
  const f32 h = std::sin(0.4f);
  const std::array<f32, 4> q = {h / 3, 2 * h / 3, 2 * h / 3, std::cos(0.4f)};
  const V3 t = {0.5f, -1, 2};
  run(q, t, v, n);
  const M4 want = mul(mul(mul(v, rotation(q, t)), rigid_inverse(v)), n);
  expect_near(rows(15), want, 2e-5, "V R V' N");
  // what the routine leaves behind: -r3, V's inverse translation row, vf02 no longer q
  for (int l = 0; l < 3; ++l) EXPECT_EQ(f(20, l), f32(-v[3][l])) << l;
  const M4 inv = rigid_inverse(v);
  for (int l = 0; l < 4; ++l) EXPECT_NEAR(f(3, l), inv[3][l], 1e-5) << l;
  EXPECT_EQ(f(2, 0), f32(v[0][2]));
}

TEST_F(FrameConjugation, IdentityRotationAndIdentityFrame) {
  // q = identity: R is the translation only; with V = N = identity the result is that
  run({0, 0, 0, 1}, {7, 8, 9}, IDENTITY, IDENTITY);
  M4 want = IDENTITY;
  want[3] = {7, 8, 9, 1};
  expect_near(rows(15), want, 0, "T");
  // with a frame and N: V T V' N
  const M4 v = frame({0, 0, 1}, 1.0, {3, 0, 0}), n = frame({1, 1, 0}, 0.3, {0, 1, 0});
  run({0, 0, 0, 1}, {7, 8, 9}, v, n);
  expect_near(rows(15), mul(mul(mul(v, want), rigid_inverse(v)), n), 2e-5, "V T V' N");
}

TEST_F(FrameConjugation, NoNormalisation) {
  // a quaternion of length sqrt(2) goes through the same formulas: the rows are scaled
  const std::array<f32, 4> q = {0, 0, 1, 1};
  run(q, {0, 0, 0}, IDENTITY, IDENTITY);
  expect_near(rows(15), rotation(q, {0, 0, 0}), 0, "unnormalised");
}

// ---- the whole per-bone routine from 54 ----

class BonePose : public PosePages {
 protected:
  void SetUp() override {
    PosePages::SetUp();
    load(POSE_P0, 0);
    load(POSE_P1, 1);
    load(POSE_P2, 2);
    load(POSE_P3, 3);
    load(CHAIN_P4, 4);
    start(48);  // the program's constants
  }
};

TEST_F(BonePose, AnEmptyKeyListGivesN) {
  const M4 v = frame({1, 2, 3}, 0.7, {1, -2, 3}), n = frame({0, 0, 1}, 0.2, {9, 8, 7});
  put_rows(3, v);
  put_rows(11, n);
  put_data(0, 0, 0, 0, 0);
  start(54);
  EXPECT_EQ(end_pc(), 266u);
  const u64 pages[5] = {POSE_P0, POSE_P1, POSE_P2, POSE_P3, CHAIN_P4};
  for (u8 p = 0; p < 5; ++p) expect_translated(p, pages[p]);
  expect_near(rows(15), n, 2e-5, "V V' N");
}

TEST_F(BonePose, OneKeyPairInterpolated) {
  put_rows(3, IDENTITY);
  put_rows(11, IDENTITY);
  const f32 h = 0.70710677f;
  put_data(0, 1, 0, 0, 0);
  put_dataf(1, 0, 0, 0, 1);  // rotation keys as plain floats (qw5.w != 0)
  put_dataf(2, 0, 0, h, h);  // a quarter turn about z
  put_data(3, 128, 256, 384, 0);
  put_data(4, 640, 768, 896, 0);
  put_data(5, 0, f32_bits(0.5f), f32_bits(0.25f), 1);
  start(54);
  EXPECT_EQ(end_pc(), 266u);
  // halfway in rotation: an eighth turn about z; a quarter of the way in translation
  const double c = std::sqrt(0.5), s = c;
  const M4 want = {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {2, 3, 4, 1}}};
  expect_near(rows(15), want, 1e-5, "bone");
}

// ---- the chain product and the one-pair routine, on both page-4 images ----

class ChainProduct : public PosePages, public testing::WithParamInterface<u64> {
 protected:
  void SetUp() override {
    PosePages::SetUp();
    load(GetParam(), 4);
  }
  void run(const M4& b, const M4& m, const M4& n) {
    put_rows(5, b);
    put_rows(1, m);
    put_rows(9, n);
    start(268);
    expect_translated(4, GetParam());
    EXPECT_EQ(end_pc(), 308u);
  }
};

TEST_P(ChainProduct, IdentityFactorsGiveBAndItsRigidInverse) {
  const M4 b = frame({1, 1, 1}, 0.9, {4, 5, 6});
  run(b, IDENTITY, IDENTITY);
  for (int r = 0; r < 4; ++r)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(f(17 + r, l), f32(b[r][l])) << r << l;
  const M4 inv = rigid_inverse(rows(17));
  expect_near(rows(13), inv, 1e-6, "inverse");
  for (int r = 0; r < 3; ++r)
    for (int l = 0; l < 3; ++l) EXPECT_EQ(f(13 + r, l), f(17 + l, r)) << r << l;  // exact transpose
}

TEST_P(ChainProduct, RigidChains) {
  const M4 b = frame({1, 0, 0}, 0.3, {1, 2, 3}), m = frame({0, 1, 0}, -1.2, {0, 0, 5}),
           n = frame({1, 2, 0}, 2.0, {-3, 0, 1});
  run(b, m, n);
  expect_near(rows(17), mul(mul(b, m), n), 2e-5, "W");
  expect_near(mul(rows(17), rows(13)), IDENTITY, 2e-5, "W times its inverse");
  // the factors are not modified
  expect_near(rows(5), b, 1e-7, "B");
  expect_near(rows(1), m, 1e-7, "M");
  expect_near(rows(9), n, 1e-7, "N");
}

TEST_P(ChainProduct, AScaledProductGivesTheTransposeNotTheInverse) {
  M4 b = IDENTITY;
  b[0][0] = b[1][1] = b[2][2] = 2;
  b[3] = {1, 1, 1, 1};
  run(b, IDENTITY, IDENTITY);
  EXPECT_EQ(f(13, 0), 2.0f);
  EXPECT_EQ(f(16, 0), -2.0f);  // -(1 * 2)
}

TEST_P(ChainProduct, InfinitiesAreClampedAndCopiesKeepOrLoseTheSignOfZero) {
  M4 b = IDENTITY;
  b[0][0] = INFINITY;
  b[2][2] = NAN;
  b[1] = {-0.0, -0.0, -1, -1};
  run(b, IDENTITY, IDENTITY);
  for (int r = 13; r <= 20; ++r)
    for (int l = 0; l < 4; ++l) EXPECT_TRUE(std::isfinite(f(r, l))) << r << l;
  EXPECT_EQ(f(17, 0), FLT_MAX_F);
  EXPECT_EQ(bits(18, 0), 0x80000000u);  // W10 = -0
  EXPECT_EQ(bits(13, 1), 0u);           // copied by an ADD: +0
  EXPECT_EQ(bits(14, 1), 0x80000000u);  // W11 = -0 copied by MOVE
}

TEST_P(ChainProduct, TheOnePairRoutine) {
  set(31, 0, 0, 0, 0);
  set(17, 5, 5, 5, 5);
  set(13, 6, 6, 6, 6);
  start(266);
  EXPECT_EQ(end_pc(), 268u);
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(31, l), 1.0f);
  EXPECT_EQ(f(17, 0), 5.0f);
  EXPECT_EQ(f(13, 0), 6.0f);
}

INSTANTIATE_TEST_SUITE_P(BothImages, ChainProduct, testing::Values(CHAIN_P4, BLEND_P4),
                         [](const testing::TestParamInfo<u64>& i) {
                           return i.param == CHAIN_P4 ? std::string("empty_tail") : std::string("blend_head");
                         });

// ---- the four-matrix blend block from 308 ----

class BlendBlock : public PosePages {
 protected:
  void SetUp() override {
    PosePages::SetUp();
    load(BLEND_P4, 4);
    // matrices: P5 at 20, P6 at 24, P7 at 28, P8 at 32 (translations only), the previous P8's
    // row 2 at 38
    const V3 t[4] = {{1, 0, 0}, {0, 10, 0}, {0, 0, 100}, {1000, 0, 0}};
    for (int k = 0; k < 4; ++k) {
      const u32 qw = 20 + 4 * k;
      put_dataf(qw, 1, 0, 0, 0);
      put_dataf(qw + 1, 0, 1, 0, 0);
      put_dataf(qw + 2, 0, 0, 1, 0);
      put_dataf(qw + 3, t[k][0], t[k][1], t[k][2], 1);
    }
    put_dataf(38, 0, 0, 1, 0);
    ctx.vi[5] = 20;
    ctx.vi[8] = 36;
    put_data(255, 0, 24, 28, 0x10020);  // addresses of P6, P7, P8; high bits dropped
    put_dataf(254, 0.5f, 0.25f, 0.125f, 0.125f);  // the weights the run loads
    put_dataf(250, 11, 12, 13, 14);
    put_dataf(251, 21, 22, 23, 24);
    put_dataf(252, 31, 32, 33, 34);
    set(14, 0, 0, 0, 1);  // the point W in the w lanes
    set(15, 0, 0, 0, 2);
    set(16, 0, 0, 0, 3);
    set(17, 0, 0, 0, 1);
    set(18, 0, 0, 0, 0);
    set(19, 0, 0, 0, 3);
    set(21, 1, 2, 3, 4);  // the previous run's results, written out
    set(22, 5, 6, 7, 8);
  }
};

TEST_F(BlendBlock, ThePipelinedStoresAndLoads) {
  end_at(320);  // page 4 alone
  start(308);
  expect_translated(4, BLEND_P4);
  EXPECT_EQ(end_pc(), 322u);
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(data_word(253, l), f32_bits(f32(5 + l))) << l;  // vf22 as the run began
    EXPECT_EQ(data_word(254, l), f32_bits(f32(1 + l))) << l;  // vf21 as the run began
  }
  // vf17 holds the weights loaded before the store at 318
  const f32 weights[4] = {0.5f, 0.25f, 0.125f, 0.125f};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(17, l), weights[l]) << l;
  EXPECT_EQ(ctx.vi[6], 24u);
  EXPECT_EQ(ctx.vi[7], 28u);
  EXPECT_EQ(ctx.vi[8], 32u);
  // vf21 = (vf17.w, vf18.w, vf19.w) through P5's rows 0-2 (the old vf17.w, read before its load)
  const f32 turned[4] = {1, 0, 3, 0};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(21, l), turned[l]) << l;
}

TEST_F(BlendBlock, AddressesWrap) {
  end_at(320);
  ctx.vi[5] = 254;  // P5's rows from 254, 255, 0 and 1
  put_dataf(0, 0, 0, 7, 0);
  start(308);
  // rows 0 and 2 are the old DM[254] and DM[0]; vf18.w = 0 drops row 1
  const f32 want[4] = {0.5f, 0.25f, 0.125f + 21, 0.125f};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(21, l), want[l]) << l;
}

TEST_F(BlendBlock, TheWholeBlockAcrossThePageSeam) {
  load(BLEND_P5, 5);
  start(308);
  expect_translated(5, BLEND_P5);
  EXPECT_EQ(end_pc(), 340u);
  // W = (1, 2, 3) through the four translations, blended with the weights
  const f32 blend[4] = {126.5f, 4.5f, 15.5f, 1};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(17, l), blend[l]) << l;
  const f32 p5[4] = {2, 2, 3, 1}, p8[4] = {1001, 2, 3, 1};
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(f(23, l), p5[l]) << l;
    EXPECT_EQ(f(26, l), p8[l]) << l;
  }
  // the next run's inputs
  EXPECT_EQ(f(18, 0), 11.0f);
  EXPECT_EQ(f(19, 3), 34.0f);
  EXPECT_EQ(f(14, 2), 23.0f);
  EXPECT_EQ(f(14, 3), 11.0f);  // DM[250].x
  EXPECT_EQ(f(15, 0), 5.0f);   // DM[253], stored by this run
  EXPECT_EQ(f(20, 3), 4.0f);   // DM[254], stored by this run
  EXPECT_EQ(f(16, 3), 1.0f);   // DM[254].x
  EXPECT_EQ(f(16, 0), f(22, 0));
}

}  // namespace vu0_pose_test
