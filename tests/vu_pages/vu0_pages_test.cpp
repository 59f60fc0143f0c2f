// The translated VU0 pages as the game reaches them: VU0 code memory holds the page images, the
// run loop's page lookup picks their functions by content, and VCALLMS-style starts run them.
// What each page computes, on the inputs the programs give it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/vu_pages/vu0_page_fixture.h"

namespace vu_page {
void u0_p01_94e87f977d6cc10b(VuRunState*, VuStep*);
void u0_p02_029f1974111b0a81(VuRunState*, VuStep*);
void u0_p02_2ca3a37cd5a5b885(VuRunState*, VuStep*);
void u0_p07_0f7825e856bfa2a2(VuRunState*, VuStep*);
void u0_p03_zero(VuRunState*, VuStep*);
}  // namespace vu_page

namespace {

constexpr u64 POSE_P1 = 0x94e87f977d6cc10b, CLOSEST_P2 = 0x029f1974111b0a81;
constexpr u64 POSE_P2 = 0x2ca3a37cd5a5b885, QUAT_P7 = 0x0f7825e856bfa2a2;

class Vu0Pages : public vu0_page_test::Vu0PageTest {};

TEST_F(Vu0Pages, TheLookupChoosesThePageFunctionsByContent) {
  load(POSE_P1, 1);
  load(POSE_P2, 2);
  load(QUAT_P7, 7);
  start(504);  // any start makes the run loop look the pages up
  EXPECT_EQ(vu_page_slots[0][1], &vu_page::u0_p01_94e87f977d6cc10b);
  EXPECT_EQ(vu_page_slots[0][2], &vu_page::u0_p02_2ca3a37cd5a5b885);
  EXPECT_EQ(vu_page_slots[0][7], &vu_page::u0_p07_0f7825e856bfa2a2);
  EXPECT_EQ(vu_page_slots[0][3], &vu_page::u0_p03_zero);  // code nobody loaded
  // Another program's page 2 replaces the first; a page of unknown content runs interpreted.
  load(CLOSEST_P2, 2);
  end_at(64);
  start(504);
  EXPECT_EQ(vu_page_slots[0][2], &vu_page::u0_p02_029f1974111b0a81);
  EXPECT_EQ(vu_page_slots[0][1], nullptr);
}

TEST_F(Vu0Pages, EveryKnownVu0ImageHasItsPageFunction) {
  // The VU0 rows of the page table: every image the game's programs leave in micro memory.
  const struct {
    u8 page;
    u64 hash;
  } rows[] = {{0, 0x1fa187081659d100}, {0, 0x2d7be4ca045bbf46}, {0, 0x9866b39901fa3eb2},
              {0, 0xa17306407f085a8b}, {0, 0xe96a0a7ff94ef083}, {1, 0x27327b28cdece9f1},
              {1, 0x73c4615df8628878}, {1, 0x94e87f977d6cc10b}, {2, 0x029f1974111b0a81},
              {2, 0x2ca3a37cd5a5b885}, {3, 0x14d0e27779d5d888}, {3, 0xd02cbac48e6262c9},
              {4, 0xb8c63f9492b3b18d}, {4, 0xca3a5397bfca9140}, {5, 0x5f56daa74255468e},
              {5, 0xeed3c875212707ed}, {6, 0xe1bd78bfe0b7ee95}, {7, 0x0f7825e856bfa2a2}};
  for (const auto& r : rows) {
    const VuPageImage* img = vu_page_image_find(0, r.page, r.hash);
    ASSERT_NE(img, nullptr) << std::hex << r.hash;
    EXPECT_TRUE(img->hash_matched) << std::hex << r.hash;  // the image is the page's content
    EXPECT_EQ(vu_page_hash(img->image), r.hash);
    // the run loop finds it by content
    load(r.hash, r.page);
    end_at(r.page == 7 ? 0 : 511);
    start(r.page == 7 ? 0 : 511);
    EXPECT_EQ(vu_page_slots[0][r.page], img->fn) << std::hex << r.hash;
    std::memset(g_vu_code[0], 0, VU0_MEM_SIZE);
  }
}

TEST_F(Vu0Pages, QuaternionToMatrix) {
  load(QUAT_P7, 7);
  set(1, 0, 0, 0, 1);
  start(474);
  EXPECT_EQ(end_pc(), 489u);
  const f32 identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(f(24 + r, l), identity[r][l]) << r << l;

  // a quarter turn about z: x goes to y
  const f32 h = 0.70710677f;
  set(1, 0, 0, h, h);
  start(474);
  const f32 rot[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(f(24 + r, l), rot[r][l], 1e-6f) << r << l;
}

TEST_F(Vu0Pages, QuaternionAndTranslationToMatrix) {
  load(QUAT_P7, 7);
  set(1, 0, 0, 0, 1);
  set(23, 5, 6, 7, 8);
  start(489);
  EXPECT_EQ(end_pc(), 504u);
  EXPECT_EQ(f(24, 3), 5.0f);
  EXPECT_EQ(f(25, 3), 6.0f);
  EXPECT_EQ(f(26, 3), 7.0f);
  EXPECT_EQ(f(24, 0), 1.0f);
  EXPECT_EQ(f(27, 3), 1.0f);
  const f32 moved[4] = {7, 8, 5, 6};  // (tz, tw, tx, ty)
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(23, l), moved[l]);
}

TEST_F(Vu0Pages, QuaternionProduct) {
  load(QUAT_P7, 7);
  struct Case {
    f32 a[4], b[4];
  } cases[] = {{{0.1f, 0.2f, 0.3f, 0.9f}, {0, 0, 0, 1}},
               {{0.5f, -0.5f, 0.5f, 0.5f}, {0.1f, 0.7f, -0.2f, 0.6f}}};
  for (const Case& k : cases) {
    set(1, k.a[0], k.a[1], k.a[2], k.a[3]);
    set(2, k.b[0], k.b[1], k.b[2], k.b[3]);
    start(504);
    EXPECT_EQ(end_pc(), 512u);  // one past the end of code memory
    const f32 *a = k.a, *b = k.b;
    const f32 want[4] = {b[3] * a[0] + a[3] * b[0] + a[1] * b[2] - a[2] * b[1],
                         b[3] * a[1] + a[3] * b[1] + a[2] * b[0] - a[0] * b[2],
                         b[3] * a[2] + a[3] * b[2] + a[0] * b[1] - a[1] * b[0],
                         a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    for (int l = 0; l < 4; ++l) EXPECT_NEAR(f(1, l), want[l], 1e-6f) << l;
  }
}

TEST_F(Vu0Pages, SphericalBlendTail) {
  load(QUAT_P7, 7);
  // From 448: the sines of vf08 and the weighted sum of P (vf09) and R (vf10).
  const f32 ang[4] = {0.3f, 1.2f, 0.4f, 0.8f};
  set(8, ang[0], ang[1], ang[2], ang[3]);
  set(9, 1, 0, 0, 0);
  set(10, 0, 1, 0, 0);
  start(448);
  EXPECT_EQ(end_pc(), 474u);
  for (int l = 0; l < 4; ++l) EXPECT_NEAR(f(7, l), std::sin(ang[l]), 2e-6f) << l;
  EXPECT_NEAR(f(8, 2), std::sin(ang[2]) / std::sin(ang[1]), 2e-6f);
  EXPECT_NEAR(f(8, 3), std::sin(ang[3]) / std::sin(ang[1]), 2e-6f);
  EXPECT_NEAR(f(4, 0), std::sin(ang[3]) / std::sin(ang[1]), 2e-6f);
  EXPECT_NEAR(f(4, 1), std::sin(ang[2]) / std::sin(ang[1]), 2e-6f);

  // From 472 only the final sum runs, on what the caller left in vf01, vf02 and vf08.zw.
  set(1, 1, 2, 3, 4);
  set(2, 10, 20, 30, 40);
  set(8, 0, 0, 0.5f, 2.0f);
  start(472);
  EXPECT_EQ(end_pc(), 474u);
  const f32 want[4] = {7, 14, 21, 28};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(f(4, l), want[l]);

  // A zero sine divides by zero: the quotient is the largest float, and the sum that overflows
  // is clamped to it.
  set(8, 0, 0, 1.5f, 1.5f);
  set(9, 1, 0, 0, 0);
  set(10, 1, 0, 0, 0);
  start(448);
  EXPECT_EQ(ctx.vi[VU_REG_Q], f32_bits(3.4028235e38f));
  EXPECT_NEAR(f(8, 2) / 3.4028235e38f, std::sin(1.5f), 1e-6f);
  EXPECT_EQ(f(4, 0), 3.4028235e38f);
}

// The pose blend program from 64 on: data memory holds the further records from quadword 6.
class PoseBlend : public Vu0Pages {
 protected:
  void SetUp() override {
    Vu0Pages::SetUp();
    load(POSE_P1, 1);
    load(POSE_P2, 2);
    end_at(192);  // the program's page 3 is not loaded here
    set(29, 1.0f / 128, 1.0f / 32768, 1.0f / 32768, 1.0f);
    set(31, 1, 1, 1, 1);
    set(30, 0, 0, 0, 2.0f);
  }
  // Base record as page 0 leaves it: translation keys A (ACC, vf08) and B (vf01), packed
  // rotation keys (vf02, vf10), control quadword vf09 (y rotation factor, z translation factor).
  void base(const f32 ta[3], const f32 tb[3], const s32 ra[3], const s32 rb[3], f32 t, f32 u) {
    for (int l = 0; l < 3; ++l) {
      ctx.vu_acc.f[l] = ta[l];
      ctx.vf[8].f[l] = ta[l];
      ctx.vf[1].f[l] = tb[l];
      ctx.vf[2].w[l] = u32(ra[l]);
      ctx.vf[10].w[l] = u32(rb[l]);
    }
    ctx.vf[2].f[3] = 1.0f;
    ctx.vf[10].f[3] = 1.0f;
    set(9, 0, t, u, 0);
    ctx.vi[3] = 0;
  }
};

TEST_F(PoseBlend, OneRecordInterpolatesTheBaseKeys) {
  const f32 ta[3] = {1, 2, 3}, tb[3] = {5, 6, 7};
  const s32 ra[3] = {0, 0, 0}, rb[3] = {0, 0, 23170};  // identity, and about z by 90 degrees
  base(ta, tb, ra, rb, 0.5f, 0.25f);
  ctx.vi[1] = 1;
  start(64);
  EXPECT_EQ(end_pc(), 194u);
  for (int l = 0; l < 3; ++l) EXPECT_NEAR(f(19, l), ta[l] + (tb[l] - ta[l]) * 0.25f, 1e-6f);
  EXPECT_EQ(f(19, 3), 1.0f);
  // halfway between the identity and a quarter turn: an eighth turn about z, normalized
  const f32 c = std::cos(0.3926991f), s = std::sin(0.3926991f);
  EXPECT_NEAR(f(2, 2), s, 1e-4f);
  EXPECT_NEAR(f(2, 3), c, 1e-4f);
  EXPECT_NEAR(f(17, 2), 2 * s, 2e-4f);
  EXPECT_EQ(ctx.vi[2], 6u);  // the address of the first further record
}

TEST_F(PoseBlend, AWeightOfZeroKeepsTheBasePose) {
  const f32 ta[3] = {1, 2, 3}, tb[3] = {1, 2, 3};
  const s32 ra[3] = {0, 0, 0}, rb[3] = {0, 0, 0};
  base(ta, tb, ra, rb, 0.5f, 0.5f);
  ctx.vi[1] = 2;
  // record at quadword 6: translation keys far away, packed rotation keys, weight 0
  put_data(6, 16384, 0, 0, f32_bits(1.0f));
  put_data(7, 16384, 0, 0, f32_bits(1.0f));
  put_data(8, 1280, 1280, 1280, 0);
  put_data(9, 1280, 1280, 1280, 0);
  put_data(10, f32_bits(0.0f), f32_bits(0.5f), f32_bits(0.5f), 0);
  start(64);
  EXPECT_EQ(end_pc(), 194u);
  for (int l = 0; l < 3; ++l) EXPECT_NEAR(f(19, l), ta[l], 1e-6f);
  EXPECT_NEAR(f(2, 3), 1.0f, 1e-6f);
  EXPECT_NEAR(f(2, 0), 0.0f, 1e-6f);
  EXPECT_EQ(ctx.vi[3], 0u);  // the loop ran out
  EXPECT_EQ(ctx.vi[2], 11u);

  // With weight 1 the record's translation (1280 / 128 = 10) and rotation take over.
  put_data(10, f32_bits(1.0f), f32_bits(0.5f), f32_bits(0.5f), 0);
  base(ta, tb, ra, rb, 0.5f, 0.5f);
  ctx.vi[1] = 2;
  start(64);
  for (int l = 0; l < 3; ++l) EXPECT_NEAR(f(19, l), 10.0f, 1e-5f);
  const f32 x = 0.5f, w = std::sqrt(0.75f), n = std::sqrt(x * x + w * w);
  EXPECT_NEAR(f(2, 0), x / n, 1e-5f);
}

TEST_F(PoseBlend, PlainBaseKeysSkipTheDecoding) {
  const f32 ta[3] = {0, 0, 0}, tb[3] = {2, 2, 2};
  const s32 ra[3] = {0, 0, 0}, rb[3] = {0, 0, 0};
  base(ta, tb, ra, rb, 0.0f, 0.5f);
  set(2, 0.6f, 0, 0, 0.8f);  // plain float quaternions
  set(10, 0, 0, 0, 1);
  ctx.vi[3] = 1;
  ctx.vi[1] = 1;
  start(64);
  EXPECT_EQ(ctx.vi[2], 6u);  // the delay slot of the branch still runs
  EXPECT_NEAR(f(19, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(f(2, 0), 0.6f, 1e-6f);
  EXPECT_NEAR(f(2, 3), 0.8f, 1e-6f);
}

// The closest-point test's page 2 between its page 1 and page 3 (not loaded here).
class ClosestPoint : public Vu0Pages {
 protected:
  void SetUp() override {
    Vu0Pages::SetUp();
    load(CLOSEST_P2, 2);
    end_at(192);
    end_at(222);
    set(1, 1, 0, 0, 0);   // base point
    set(28, 0, 1, 0, 0);  // scaled by t
    set(29, 0, 0, 1, 0);  // scaled by s
    set(7, 0, 0, 0, 0);   // reference point
    set(4, 4.0f, 0, 0, 0);
    ctx.vi[11] = 0x80;  // sign of x
    ctx.vi[12] = 0xffff;
  }
};

TEST_F(ClosestPoint, ScalingCaseAndTheDistanceTest) {
  // vi08 = vi09 = 0: s and t are scaled by 1 / vf21.x
  ctx.vi[8] = ctx.vi[9] = 0;
  set(19, 1, 0, 0, 0);
  set(20, 2, 0, 0, 0);
  set(21, 4, 0, 0, 0);
  start(137);
  EXPECT_EQ(f(19, 0), 0.25f);
  EXPECT_EQ(f(20, 0), 0.5f);
  // P = (1, 0.5, 0.25); |d|^2 weighted = 1 + 0.25 + 4 * 0.0625 = 1.5 < 4: the sign flag is
  // set, so the program goes on into page 3
  EXPECT_EQ(f(18, 1), 0.5f);
  EXPECT_EQ(f(18, 2), 0.25f);
  EXPECT_EQ(ctx.vi[10], 0x80u);
  EXPECT_EQ(end_pc(), 194u);

  // far away: no bit of vi11 is set and the program leaves for 222
  set(7, 10, 0, 0, 0);
  set(19, 1, 0, 0, 0);
  set(20, 2, 0, 0, 0);
  start(137);
  EXPECT_EQ(ctx.vi[10], 0u);
  EXPECT_EQ(end_pc(), 224u);
}

TEST_F(ClosestPoint, AMaskedFlagGivesSOneWithoutDivision) {
  // At 128 the MAC flag word already has a bit of vi11 set: s = 1, t = 0.
  ctx.vi[VU_REG_MAC] = 0x80;
  set(19, 7, 0, 0, 0);
  set(20, 7, 0, 0, 0);
  set(22, 0, 0, 0, 0);  // a division by zero would show in Q
  ctx.vi[VU_REG_Q] = f32_bits(3.0f);
  start(128);
  EXPECT_EQ(f(19, 0), 1.0f);
  EXPECT_EQ(f(20, 0), 0.0f);
  EXPECT_EQ(ctx.vi[VU_REG_Q], f32_bits(3.0f));
}

TEST_F(ClosestPoint, CappedQuotient) {
  // vi08 = 0, vi09 != 0, vi01 != 0: s = min(-vf25.x / vf22.x, 1), t = 0
  ctx.vi[8] = 0;
  ctx.vi[9] = 1;
  set(1, 1, 0, 0, 0);
  ctx.vf[1].w[3] = 1;  // vi01 comes from vf01.w at 174; the case reads vi01 before that
  ctx.vi[1] = 1;
  set(25, -6, 0, 0, 0);
  set(22, 2, 0, 0, 0);
  start(137);
  EXPECT_EQ(f(19, 0), 1.0f);  // 3 capped
  EXPECT_EQ(f(20, 0), 0.0f);
  set(25, -1, 0, 0, 0);
  start(137);
  EXPECT_EQ(f(19, 0), 0.5f);
  set(22, 0, 0, 0, 0);  // division by zero: +-FLT_MAX, capped when positive
  start(137);
  EXPECT_EQ(f(19, 0), 1.0f);
}

}  // namespace
