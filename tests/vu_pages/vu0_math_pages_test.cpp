// The resident VU0 math routines: sine, cosine, the sine polynomial, a reciprocal square root
// estimate and an arc cosine (page 5, either image), and the three quaternion interpolations that
// start on pages 5 and 6 (the spherical one ends on page 7).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "tests/vu_pages/vu0_page_fixture.h"

namespace vu0_math_test {

using Q4 = std::array<f32, 4>;

constexpr u64 BLEND_TAIL_P5 = 0x5f56daa74255468e, EMPTY_HEAD_P5 = 0xeed3c875212707ed;
constexpr u64 CHAIN_P4 = 0xb8c63f9492b3b18d;
constexpr u64 QUAT_P6 = 0xe1bd78bfe0b7ee95, QUAT_P7 = 0x0f7825e856bfa2a2;

// Parameter: the page-5 image; pages 340-383 are the same in both.
class MathRoutines : public vu0_page_test::Vu0PageTest, public testing::WithParamInterface<u64> {
 protected:
  void SetUp() override {
    Vu0PageTest::SetUp();
    load(GetParam(), 5);
    load(QUAT_P6, 6);
    load(QUAT_P7, 7);
  }
  void set4(int r, const Q4& v) { set(r, v[0], v[1], v[2], v[3]); }
  Q4 get4(int r) const { return {f(r, 0), f(r, 1), f(r, 2), f(r, 3)}; }
  void run(u32 entry, u32 end) {
    start(entry);
    expect_translated(5, GetParam());
    EXPECT_EQ(end_pc(), end) << entry;
  }
};

TEST_P(MathRoutines, SinePolynomial) {
  set4(7, {0, 0.5f, 1.5707964f, -1.5707964f});
  run(354, 367);
  EXPECT_EQ(f(7, 0), 0.0f);
  EXPECT_FLOAT_EQ(f(7, 1), 0.47942555f);
  EXPECT_EQ(bits(7, 2), 0x3f7fffffu);
  EXPECT_EQ(bits(7, 3), 0xbf7fffffu);
  EXPECT_EQ(ctx.vi[VU_REG_I], f32_bits(1.0f));
}

TEST_P(MathRoutines, SineFoldsIntoTheMiddleRange) {
  set4(1, {2.0f, 5.0f, 0, -2.0f});
  run(345, 367);
  EXPECT_FLOAT_EQ(f(7, 0), 0.90929747f);
  EXPECT_FLOAT_EQ(f(7, 1), -0.95892578f);  // beyond 3 pi / 2: no further reduction
  EXPECT_EQ(f(7, 2), 0.0f);
  EXPECT_FLOAT_EQ(f(7, 3), -0.90929747f);
}

TEST_P(MathRoutines, Cosine) {
  set4(1, {0, 0, 0, 0});
  run(341, 367);
  for (int l = 0; l < 3; ++l) EXPECT_EQ(bits(7, l), 0x3f7fffffu) << l;  // pi/2 rounded up
  EXPECT_EQ(f(7, 3), 1.0f);                                            // pi/2 rounded down
  set4(1, {1.0f, -1.0f, 3.1415927f, 2.5f});
  run(341, 367);
  for (int l = 0; l < 4; ++l) EXPECT_NEAR(f(7, l), std::cos(ctx.vf[1].f[l]), 2e-6f) << l;
}

TEST_P(MathRoutines, ReciprocalSquareRootEstimate) {
  set4(1, {1.0f, 4.0f, 0.25f, 2.0f});
  run(367, 371);
  const u32 want[4] = {0x3f800000, 0x3f000000, 0x40000000, 0x3f400000};  // 1, 0.5, 2, 0.75
  for (int l = 0; l < 4; ++l) EXPECT_EQ(bits(2, l), want[l]) << l;
  EXPECT_EQ(ctx.vi[VU_REG_I], f32_bits(0.5f));
}

TEST_P(MathRoutines, ArcCosine) {
  struct Case {
    f32 x, acos;
  } cases[] = {{1, 0}, {0, 1.5707288f}, {0.5f, 1.0471513f}, {-1, 2.6528292f}};
  for (const Case& k : cases) {
    ctx.vi[VU_REG_STATUS] = 0;
    set4(1, {k.x, 7, 7, 7});
    run(371, 381);
    EXPECT_FLOAT_EQ(f(2, 0), k.acos) << k.x;
    EXPECT_EQ(ctx.vi[VU_REG_STATUS] & 0x410u, 0u) << k.x;
    for (int l = 0; l < 4; ++l) EXPECT_EQ(f(4, l), 1.0f);
  }
  // x > 1: the square root of x - 1 and the invalid flag
  ctx.vi[VU_REG_STATUS] = 0;
  set4(1, {2, 0, 0, 0});
  run(371, 381);
  EXPECT_EQ(ctx.vi[VU_REG_STATUS] & 0x410u, 0x410u);
  EXPECT_EQ(ctx.vi[VU_REG_Q], f32_bits(1.0f));
}

TEST_P(MathRoutines, LinearBlend) {
  const Q4 q1 = {0, 0, 0.6f, 0.8f}, q2 = {0, 0.6f, 0, 0.8f}, q3 = {0, 0, -0.8f, -0.6f};
  struct Case {
    Q4 b;
    f32 t;
    Q4 want;
    u32 end;  // 396 after the branch (dot product's sign clear), 395 without
  } cases[] = {
      {q2, 0, q1, 396},
      {q2, 1, q2, 396},
      {q3, 1, {0, 0, 0.8f, 0.6f}, 395},  // negative dot product: -q2
      {q3, 0, q1, 395},
      {q2, 2, {0, 1.2f, -0.6f, 0.8f}, 396},  // no clamp: extrapolated
  };
  for (const auto& k : cases) {
    set4(1, q1);
    set4(2, k.b);
    set(3, k.t, 9, 9, 9);
    run(381, k.end);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(f(4, l), k.want[l]) << k.t << " " << l;
    EXPECT_EQ(f(3, 3), 1 - k.t);
    EXPECT_EQ(f(3, 2), k.t);
  }
}

TEST_P(MathRoutines, TheSignBitOfTheDotProductDecides) {
  // products (-0, -0, -0, -0): d = -0 subtracts; with q2.x = +0 the sum is +0 and adds
  set4(1, {1, 1, 1, -0.0f});
  set4(2, {-0.0f, -0.0f, -0.0f, 5});
  set(3, 0.5f, 0, 0, 0);
  run(381, 395);
  EXPECT_EQ(f(4, 3), -2.5f);
  set4(2, {0, 0, 0, 5});
  run(381, 396);
  EXPECT_EQ(f(4, 3), 2.5f);
}

TEST_P(MathRoutines, NormalisedBlend) {
  set4(1, {0, 0, 1.2f, 1.6f});
  set4(2, {0, 0, -0.8f, -0.6f});
  set(3, 0, 0, 0, 0);
  run(396, 419);
  EXPECT_NEAR(f(4, 2), 0.6f, 1e-7f);
  EXPECT_NEAR(f(4, 3), 0.8f, 1e-7f);
  set4(1, {0, 0, 0.6f, 0.8f});
  set(3, 0.5f, 0, 0, 0);
  run(396, 419);
  EXPECT_NEAR(f(4, 2), 0.70710677f, 1e-6f);
  EXPECT_NEAR(f(4, 3), 0.70710677f, 1e-6f);
  // zero quaternions: the estimate of 1 / sqrt(0) is FLT_MAX and the result stays 0
  set4(1, {0, 0, 0, 0});
  set4(2, {0, 0, 0, 0});
  run(396, 419);
  EXPECT_EQ(ctx.vi[VU_REG_Q], f32_bits(vu0_page_test::FLT_MAX_F));
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(4, l), 0.0f) << l;
}

TEST_P(MathRoutines, SphericalInterpolation) {
  const f32 s = std::sin(0.5f), c = std::cos(0.5f);
  set4(1, {0, 0, 0, 1});
  set4(2, {0, 0, s, c});
  set(3, 0.5f, 0, 0, 0);
  run(419, 474);
  expect_translated(6, QUAT_P6);
  expect_translated(7, QUAT_P7);
  EXPECT_NEAR(f(4, 2), std::sin(0.25f), 1e-4f);
  EXPECT_NEAR(f(4, 3), std::cos(0.25f), 1e-4f);
  EXPECT_NEAR(f(8, 1), 0.5f, 1e-4f);  // the angle
  // the same with q2 negated: the short way round (page 7 leaves vf03 changed: t again)
  set4(2, {0, 0, -s, -c});
  set(3, 0.5f, 0, 0, 0);
  run(419, 474);
  EXPECT_NEAR(f(4, 2), std::sin(0.25f), 1e-4f);
  EXPECT_NEAR(f(4, 3), std::cos(0.25f), 1e-4f);
  EXPECT_EQ(f(2, 2), s);  // vf02 is left negated
}

TEST_P(MathRoutines, SphericalInterpolationNearOne) {
  // x = 0.9999 exactly takes the arc cosine path; the next float up the plain blend at 472
  set4(1, {0, 0, 0, 1});
  set(3, 0.25f, 0, 0, 0);
  set(2, 0, 0, 0, f32_from_bits(0x3f7ff972));
  run(419, 474);
  EXPECT_NEAR(f(8, 1), 0.0141428f, 2e-6f);  // sqrt(1 - x) (((a3 x + a2) x + a1) x + a0)
  set(2, 0, 0, 0, f32_from_bits(0x3f7ff973));
  set(3, 0.25f, 0, 0, 0);
  run(419, 474);
  EXPECT_EQ(f(8, 1), 1.0f);
  EXPECT_EQ(f(4, 3), 0.75f + 0.25f * f32_from_bits(0x3f7ff973));
  // equal unit quaternions: x = 1, the plain blend gives q1
  set4(2, {0, 0, 0, 1});
  set(3, 0.25f, 0, 0, 0);
  run(419, 474);
  EXPECT_EQ(f(4, 3), 1.0f);
}

TEST_P(MathRoutines, SphericalInterpolationOfANegativeZeroDot) {
  // d = -0: q2 is negated, x = +0 and the angle is the polynomial's constant term exactly
  set4(1, {1, 1, 1, -0.0f});
  set4(2, {-0.0f, -0.0f, -0.0f, 5});
  set(3, 0.5f, 0, 0, 0);
  run(419, 474);
  EXPECT_EQ(f(2, 3), -5.0f);
  EXPECT_EQ(bits(8, 1), 0x3fc90da4u);
}

INSTANTIATE_TEST_SUITE_P(BothPage5Images, MathRoutines, testing::Values(BLEND_TAIL_P5, EMPTY_HEAD_P5),
                         [](const testing::TestParamInfo<u64>& i) {
                           return std::string(i.param == BLEND_TAIL_P5 ? "blend_tail" : "empty_head");
                         });

class Page5Images : public vu0_page_test::Vu0PageTest {
 protected:
  // The registers a start leaves, after loading the given page-5 image.
  std::array<Reg128, 12> run(u64 image, u32 entry) {
    load(image, 5);
    load(QUAT_P6, 6);
    load(QUAT_P7, 7);
    set(1, 0.3f, -0.7f, 2.0f, 0.9f);
    set(2, 0.5f, 0.1f, -0.2f, 0.8f);
    set(3, 0.4f, 0, 0, 0);
    for (int r = 4; r <= 10; ++r) set(r, 0, 0, 0, 0);
    ctx.vu_acc = Reg128{};
    for (int w : {VU_REG_STATUS, VU_REG_MAC, VU_REG_I, VU_REG_Q}) ctx.vi[w] = 0;
    start(entry);
    std::array<Reg128, 12> out;
    for (int r = 0; r < 10; ++r) out[r] = ctx.vf[1 + r];
    out[10] = ctx.vu_acc;
    out[11].w[0] = ctx.vi[VU_REG_I], out[11].w[1] = ctx.vi[VU_REG_Q];
    out[11].w[2] = ctx.vi[VU_REG_TPC], out[11].w[3] = ctx.vi[VU_REG_STATUS];
    return out;
  }
};

TEST_F(Page5Images, TheSharedRoutinesGiveIdenticalBits) {
  for (u32 entry : {341u, 345u, 354u, 367u, 371u, 381u, 396u, 419u}) {
    const auto a = run(BLEND_TAIL_P5, entry);
    const auto b = run(EMPTY_HEAD_P5, entry);
    for (int r = 0; r < 12; ++r)
      for (int l = 0; l < 4; ++l) EXPECT_EQ(a[r].w[l], b[r].w[l]) << entry << " " << r << l;
  }
}

TEST_F(Page5Images, TheEmptyHeadRunsIntoTheCosine) {
  load(EMPTY_HEAD_P5, 5);
  set(1, 0, 0, 0, 0);
  start(320);
  expect_translated(5, EMPTY_HEAD_P5);
  EXPECT_EQ(end_pc(), 367u);
  const f32 want[4] = {0.99999994f, 0.99999994f, 0.99999994f, 1.0f};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(7, l), want[l]) << l;
  // the same from 308 of the page-4 image whose tail is empty too
  const Reg128 v7 = ctx.vf[7];
  set(7, 5, 5, 5, 5);
  load(CHAIN_P4, 4);
  start(308);
  expect_translated(4, CHAIN_P4);
  EXPECT_EQ(end_pc(), 367u);
  for (int l = 0; l < 4; ++l) EXPECT_EQ(bits(7, l), v7.w[l]) << l;
}

}  // namespace vu0_math_test
