/*
 * Checks the helpers for FPU arithmetic and for the 128-bit multimedia instructions, bit for bit.
 * The FPU tests pass raw bit patterns, because infinities, NaNs, denormals and signed zeros are
 * the point. The Mmi tests load registers, run one helper on register numbers and compare both
 * 64-bit halves of the destination. HI, LO and the shift amount sa live in the same context and
 * are set or read there directly.
 */
#include "tests/support/guest_fixture.h"

#include "runtime/core/mmi.h"

namespace {

using test::GuestTest;

// No infinity, NaN or denormal may come out. An exponent of all ones becomes the largest finite
// value and a denormal becomes zero, both keeping the sign.
TEST(Fpu, ClampAndDivide) {
  struct Case {
    u32 in, out;
  } clamps[] = {
      {0x7f800000, 0x7f7fffff},  // +inf
      {0xff800000, 0xff7fffff},  // -inf
      {0xffc00001, 0xff7fffff},  // negative NaN
      {0x7fc00000, 0x7f7fffff},  // positive NaN
      {0x80000001, 0x80000000},  // negative denormal
      {0x00400000, 0x00000000},  // positive denormal
      {0x3f800000, 0x3f800000},  // 1.0 unchanged
      {0x00800000, 0x00800000},  // smallest normal unchanged
  };
  for (const auto& c : clamps) EXPECT_EQ(fpu_clamp_bits(c.in), c.out) << std::hex << c.in;

  struct Div {
    u32 a, b, out;
  } divs[] = {
      {0x3f800000, 0x80000000, 0xff7fffff},  // 1 / -0
      {0x80000000, 0x80000000, 0x7f7fffff},  // -0 / -0
      {0x00000000, 0x00000000, 0x7f7fffff},  // 0 / 0
      {0x3f800000, 0xffc00000, 0xff7fffff},  // 1 / negative NaN: the clamp of the NaN
      {0x40c00000, 0x40000000, 0x40400000},  // 6 / 2
      {0x7f7fffff, 0x3f000000, 0x7f7fffff},  // overflow clamps to FLT_MAX
      {0x00800000, 0x4b000000, 0x00000000},  // underflow to denormal flushes to zero
  };
  // Results are compared as bits, since a float comparison would treat -0 and 0 as equal. A zero
  // divisor gives the largest value with the signs of both operands combined, so -0 / -0 is
  // positive. In the last row 2^-126 / 2^23 is 2^-149, a denormal, and becomes zero.
  for (const auto& d : divs) {
    EXPECT_EQ(f32_bits(fpu_div(f32_from_bits(d.a), f32_from_bits(d.b))), d.out) << std::hex << d.a;
    EXPECT_EQ(f32_bits(fpu_div2(f32_from_bits(d.a), f32_from_bits(d.b))), d.out);
  }
}

// Rounding is toward zero, so -1.5 gives -1. Values out of range and NaNs go to the limit that
// matches their sign; a plain C++ cast would be undefined for them.
TEST(Fpu, ConversionToIntegerTruncatesAndSaturates) {
  struct Case {
    u32 in;
    s32 out;
  } cases[] = {
      {f32_bits(-1.5f), -1},        {f32_bits(2.99f), 2},
      {f32_bits(2147483648.0f), INT32_MAX}, {f32_bits(-2147483648.0f), INT32_MIN},
      {f32_bits(-3e9f), INT32_MIN}, {0x7f800000, INT32_MAX},
      {0x7fc00000, INT32_MAX},      {0xffc00000, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(fpu_cvt_w(f32_from_bits(c.in)), c.out) << std::hex << c.in;
}

// d[0] is the low half of a register and d[1] the high half, so the literals read from low to high
// as they are passed.
class Mmi : public GuestTest {
 protected:
  void set(int r, u64 lo, u64 hi) {
    ctx.gpr[r].d[0] = lo;
    ctx.gpr[r].d[1] = hi;
  }
  void expect(int r, u64 lo, u64 hi) {
    EXPECT_EQ(ctx.gpr[r].d[0], lo) << std::hex << ctx.gpr[r].d[0];
    EXPECT_EQ(ctx.gpr[r].d[1], hi) << std::hex << ctx.gpr[r].d[1];
  }
};

TEST_F(Mmi, InterleavesAndPacks) {
  set(R_T0, 0x1716151413121110ull, 0x1f1e1d1c1b1a1918ull);  // rs
  set(R_T1, 0x2726252423222120ull, 0x2f2e2d2c2b2a2928ull);  // rt
  // Each source byte holds its own position, with 0x10 added for rs and 0x20 for rt, so a result
  // shows where every byte came from. In each pair rt takes the lower place: 0x23222120 lies below
  // 0x13121110.
  mmi_pextlw(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x1312111023222120ull, 0x1716151427262524ull);
  mmi_pextlh(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x1312232211102120ull, 0x1716272615142524ull);
  mmi_pextlb(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x1323122211211020ull, 0x1727162615251424ull);
  mmi_pextuh(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x1b1a2b2a19182928ull, 0x1f1e2f2e1d1c2d2cull);
  mmi_pextub(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x1b2b1a2a19291828ull, 0x1f2f1e2e1d2d1c2cull);
  // Takes the even halfwords of both sources and interleaves them; the pack below takes the same
  // halfwords but keeps rt's in the low half and rs's in the high half.
  mmi_pinteh(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x1514252411102120ull, 0x1d1c2d2c19182928ull);
  mmi_ppach(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x2d2c292825242120ull, 0x1d1c191815141110ull);
  // rd may be a source.
  mmi_pextlw(ctx, R_T0, R_T0, R_T1);
  expect(R_T0, 0x1312111023222120ull, 0x1716151427262524ull);
  // rd = 0 is never written.
  mmi_pextlw(ctx, R_ZERO, R_T0, R_T1);
  expect(R_ZERO, 0, 0);
}

TEST_F(Mmi, Ppac5PacksRgba) {
  set(R_T1, 0x80f8f8f8000000f8ull, 0x0000f80000f80000ull);
  // Each word shrinks to 16 bits by keeping the top five bits of each colour and the top bit of
  // alpha. Red 0xf8 gives 0x1f, green 0x3e0, blue 0x7c00, and the word 0x80f8f8f8 gives 0xffff.
  mmi_ppac5(ctx, R_T2, R_T1);
  expect(R_T2, 0x0000ffff0000001full, 0x000003e000007c00ull);
}

TEST_F(Mmi, SaturatingArithmetic) {
  set(R_T0, 0x7000800000050000ull, 0x00000000ffffff00ull);
  set(R_T1, 0x2000800000030001ull, 0x0000000000000101ull);
  mmi_paddsh(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x7fff800000080001ull, 0x00000000ffff0001ull);  // 0x7000 + 0x2000 saturates
  mmi_paddub(ctx, R_T2, R_T0, R_T1);
  EXPECT_EQ(ctx.gpr[R_T2].b[9], 0xff);  // 0xff + 0x01 saturates
  EXPECT_EQ(ctx.gpr[R_T2].b[8], 0x01);
  mmi_psubuh(ctx, R_T2, R_T1, R_T0);           // 3 - 5 gives 0
  EXPECT_EQ(ctx.gpr[R_T2].h[1], 0);
  EXPECT_EQ(ctx.gpr[R_T2].h[0], 1);
  set(R_T0, 0x800000007fffffffull, 0);
  set(R_T1, 0xffffffff00000001ull, 0);
  // Both words hit a limit: 0x7fffffff + 1 stays at the maximum, and 0x80000000 + -1 stays at the
  // minimum.
  mmi_paddsw(ctx, R_T2, R_T0, R_T1);
  EXPECT_EQ(ctx.gpr[R_T2].d[0], 0x800000007fffffffull);
}

TEST_F(Mmi, LeadingBitsAndFunnelShift) {
  struct Case {
    u32 in, out;
  } cases[] = {{0x00000001, 30}, {0xffffffff, 31}, {0x00000000, 31}, {0x80000000, 0},
               {0x40000000, 0},  {0xc0000000, 1}};
  for (const auto& c : cases) {
    set(R_T0, u64(c.in) << 32 | c.in, 0);
    set(R_T2, 0, 0xabcdef);
    // Counts the leading bits equal to the sign bit, less the sign bit itself: 0x00000001 has 31
    // leading zeros and gives 30. Just the two low words are counted, and the upper half of rd
    // must survive.
    mmi_plzcw(ctx, R_T2, R_T0);
    expect(R_T2, u64(c.out) << 32 | c.out, 0xabcdef);
  }
  set(R_T0, 0x1111111100000000ull | 0xaaaaaaaa, 0x2222222233333333ull);  // rs
  set(R_T1, 0x5555555544444444ull, 0x7777777766666666ull);               // rt
  // sa counts bytes here. rs and rt form one 256-bit value with rt at the bottom; moving it right
  // by 4 bytes drops 0x44444444 and brings 0xaaaaaaaa in at the top. With sa = 0 the result is rt.
  ctx.sa = 4;
  mmi_qfsrv(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x6666666655555555ull, 0xaaaaaaaa77777777ull);
  ctx.sa = 0;
  mmi_qfsrv(ctx, R_T2, R_T0, R_T1);
  expect(R_T2, 0x5555555544444444ull, 0x7777777766666666ull);
}

TEST_F(Mmi, MultiplyAndMoveFromHiLo) {
  Reg128 s, t;
  // The products run from -2000 to -72000, all different, so a swapped lane shows up, and the
  // larger ones need more than 16 bits.
  for (int i = 0; i < 8; ++i) {
    s.sh[i] = s16((i + 1) * 1000);
    t.sh[i] = s16(-(i + 2));
  }
  ctx.gpr[R_T0] = s;
  ctx.gpr[R_T1] = t;
  mmi_pmulth(ctx, R_T2, R_T0, R_T1);
  auto p = [](int i) { return (i + 1) * 1000 * -(i + 2); };
  const int lo_idx[] = {0, 1, 4, 5}, hi_idx[] = {2, 3, 6, 7}, rd_idx[] = {0, 2, 4, 6};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ctx.lo.sw[i], p(lo_idx[i]));
    EXPECT_EQ(ctx.hi.sw[i], p(hi_idx[i]));
    EXPECT_EQ(ctx.gpr[R_T2].sw[i], p(rd_idx[i]));
  }
  mmi_pmulth(ctx, R_ZERO, R_T0, R_T1);  // HI/LO written even for rd = 0
  expect(R_ZERO, 0, 0);

  // The words of LO are 1, 3, 5, 7 and those of HI are 2, 4, 6, 8, from low to high. Form 0
  // gathers the even words of both and form 1 the odd ones.
  ctx.lo.d[0] = 0x0000000300000000ull | 0x00000001;
  ctx.lo.d[1] = 0x0000000700000005ull;
  ctx.hi.d[0] = 0x0000000400000002ull;
  ctx.hi.d[1] = 0x0000000800000006ull;
  mmi_pmfhl(ctx, R_T2, 0);
  expect(R_T2, 0x0000000200000001ull, 0x0000000600000005ull);
  mmi_pmfhl(ctx, R_T2, 1);
  expect(R_T2, 0x0000000400000003ull, 0x0000000800000007ull);
  ctx.lo.d[0] = 0;
  ctx.hi.d[0] = 1;
  ctx.lo.d[1] = 0x80000000;
  ctx.hi.d[1] = 0xffffffff;
  mmi_pmfhl(ctx, R_T2, 2);  // SLW: 0x1_00000000 saturates; -2^31 is kept
  expect(R_T2, 0x7fffffffull, 0xffffffff80000000ull);
  ctx.lo.d[0] = 0x0001234500005678ull;
  ctx.hi.d[0] = 0xffff0000fffe9abcull;
  ctx.lo.d[1] = 0;
  ctx.hi.d[1] = 0;
  // Form 3 cuts each word to its low 16 bits, so 0x00012345 becomes 0x2345. Form 4 below, given
  // the same input, clamps it to 0x7fff.
  mmi_pmfhl(ctx, R_T2, 3);  // LH
  EXPECT_EQ(ctx.gpr[R_T2].h[0], 0x5678);
  EXPECT_EQ(ctx.gpr[R_T2].h[1], 0x2345);
  EXPECT_EQ(ctx.gpr[R_T2].h[2], 0x9abc);
  EXPECT_EQ(ctx.gpr[R_T2].h[3], 0x0000);
  mmi_pmfhl(ctx, R_T2, 4);  // SH: each word saturated to 16 bits
  EXPECT_EQ(ctx.gpr[R_T2].sh[0], 0x5678);
  EXPECT_EQ(ctx.gpr[R_T2].sh[1], 0x7fff);
  EXPECT_EQ(ctx.gpr[R_T2].sh[2], -32768);
  EXPECT_EQ(ctx.gpr[R_T2].sh[3], -32768);
}

}  // namespace
