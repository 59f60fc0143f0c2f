/*
 * Checks VU0 macro-mode operations by encoding an instruction word, running it on the fixture's
 * guest context and comparing registers, flags, Q and data memory, floats mostly by bit pattern.
 * The fixture points the VU0 and VU1 start hooks at recorders that append to global vectors, so
 * microprogram starts can be checked without running a unit. Most tests hold hand-computed tables
 * against the raw-word path; the constant-word test then takes that path as the reference for two
 * other ways to run an operation. Table inputs are reloaded before each row because operations
 * change them.
 */
#include "runtime/core/vu0_macro.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "tests/support/guest_fixture.h"

namespace {

constexpr u32 FMAX = 0x7f7fffff;
constexpr u32 NFMAX = 0xff7fffff;
constexpr u32 QNAN = 0x7fc00000;

struct StartRecord {
  GuestContext* ctx;
  u32 addr;
};
// Global because the hooks are plain functions with no access to the fixture. SetUp empties both
// lists, so the counts in a test include only its own starts.
std::vector<StartRecord> g_vu0_starts;
std::vector<u32> g_vu1_starts;

u64 record_vu0(GuestContext& c, u32 addr) {
  g_vu0_starts.push_back({&c, addr});
  return 0;
}
u64 record_vu1(u32 addr) {
  g_vu1_starts.push_back(addr);
  return 0;
}

class Vu0Macro : public test::GuestTest {
 protected:
  // vf0 must hold its constant (0, 0, 0, 1) before anything runs: the operations drop writes to
  // it, so none of them would put the 1 into w later.
  void SetUp() override {
    GuestTest::SetUp();
    set(0, 0, 0, 0, 1);
    g_vu0_starts.clear();
    g_vu1_starts.clear();
    vu0_start_hook = record_vu0;
    vu1_start_hook = record_vu1;
  }
  void TearDown() override {
    vu0_start_hook = nullptr;
    vu1_start_hook = nullptr;
    GuestTest::TearDown();
  }
  void set(int r, f32 x, f32 y, f32 z, f32 w) { ctx.vf[r].f[0] = x, ctx.vf[r].f[1] = y, ctx.vf[r].f[2] = z, ctx.vf[r].f[3] = w; }
  void set_bits(int r, u32 x, u32 y, u32 z, u32 w) { ctx.vf[r].w[0] = x, ctx.vf[r].w[1] = y, ctx.vf[r].w[2] = z, ctx.vf[r].w[3] = w; }
  void set_acc(f32 x, f32 y, f32 z, f32 w) { ctx.vu_acc.f[0] = x, ctx.vu_acc.f[1] = y, ctx.vu_acc.f[2] = z, ctx.vu_acc.f[3] = w; }
  void exec(u32 word) { vu0_macro_exec(ctx, 0x100000, word); }
  void expect_bits(const Reg128& r, std::array<u32, 4> bits, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.w[i], bits[i]) << what << " lane " << i;
  }
  // Compares patterns, not values, so +0 and -0 differ: a 0 in a table means +0, as from -2 + 2 in
  // ADDq.
  void expect_f(const Reg128& r, std::array<f32, 4> v, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f32_bits(r.f[i]), f32_bits(v[i])) << what << " lane " << i;
  }
};

// Every broadcast form, every field: ft = (10, 20, 30, 40) broadcast onto fs = (1, -2, 3, -4),
// ACC = (100, 200, 300, 400). Results go to vf3 (special1) or the ACC (special2).
TEST_F(Vu0Macro, EveryBroadcastFormAndField) {
  // expect receives the ACC lane, the broadcast ft lane and the fs lane, in that order.
  // Subtraction is fs minus ft: SUBbc with b = 10 and f = 1 gives -9.
  struct Form {
    const char* name;
    u32 op;
    bool special2;
    std::function<f32(f32 acc, f32 b, f32 f)> expect;
  } forms[] = {
      {"ADDbc", VU0_ADDBC, false, [](f32, f32 b, f32 f) { return b + f; }},
      {"SUBbc", VU0_SUBBC, false, [](f32, f32 b, f32 f) { return f - b; }},
      {"MADDbc", VU0_MADDBC, false, [](f32 a, f32 b, f32 f) { return a + b * f; }},
      {"MSUBbc", VU0_MSUBBC, false, [](f32 a, f32 b, f32 f) { return a - b * f; }},
      {"MAXbc", VU0_MAXBC, false, [](f32, f32 b, f32 f) { return b > f ? b : f; }},
      {"MINIbc", VU0_MINIBC, false, [](f32, f32 b, f32 f) { return b < f ? b : f; }},
      {"MULbc", VU0_MULBC, false, [](f32, f32 b, f32 f) { return b * f; }},
      {"ADDAbc", VU0_ADDABC, true, [](f32, f32 b, f32 f) { return b + f; }},
      {"SUBAbc", VU0_SUBABC, true, [](f32, f32 b, f32 f) { return f - b; }},
      {"MADDAbc", VU0_MADDABC, true, [](f32 a, f32 b, f32 f) { return a + b * f; }},
      {"MSUBAbc", VU0_MSUBABC, true, [](f32 a, f32 b, f32 f) { return a - b * f; }},
      {"MULAbc", VU0_MULABC, true, [](f32, f32 b, f32 f) { return b * f; }},
  };
  // Each sum and product of these is exact in single precision, so the lambdas need no tolerance.
  // ft.w equals fs.w, which also takes MAX and MINI through an equal pair.
  const f32 fs[4] = {1, -2, 3, -4}, ft[4] = {10, -20, 2.5f, -4}, acc[4] = {100, 200, 300, 400};
  for (const auto& form : forms) {
    for (u32 bc = 0; bc < 4; ++bc) {
      set(1, fs[0], fs[1], fs[2], fs[3]);
      set(2, ft[0], ft[1], ft[2], ft[3]);
      set(3, 7, 7, 7, 7);
      set_acc(acc[0], acc[1], acc[2], acc[3]);
      // The broadcast field sits in the low two bits of the operation number, so adding bc selects
      // x, y, z or w. A special2 word has no fd argument, as the result goes to the ACC.
      exec(form.special2 ? vu0_word2(form.op + bc, VU0_XYZW, 1, 2)
                         : vu0_word(form.op + bc, VU0_XYZW, 3, 1, 2));
      const Reg128& out = form.special2 ? ctx.vu_acc : ctx.vf[3];
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out.f[i], form.expect(acc[i], ft[bc], fs[i])) << form.name << " bc " << bc << " lane " << i;
      if (form.special2) expect_f(ctx.vf[3], {7, 7, 7, 7}, form.name);
    }
  }
}

// The Q, I and vector forms, each checked on one lane pattern, with the operand order of each.
TEST_F(Vu0Macro, QIAndVectorForms) {
  // Multiply-add rows start from the ACC: MSUBi lane y is 200 - (-2 * 3) = 206. Dest 15 selects
  // all four lanes. In a masked row the lanes not selected show their earlier contents, 7 for vf3
  // or the preset ACC.
  struct Case {
    const char* name;
    u32 word;
    bool to_acc;
    std::array<f32, 4> out;
  } cases[] = {
      // vf1 = (1, -2, 3, -4), vf2 = (0.5, 4, -3, -4), Q = 2, I = 3, ACC = (100, 200, 300, 400)
      {"MULq", vu0_word(VU0_MULQ, 15, 3, 1, 0), false, {2, -4, 6, -8}},
      {"MAXi", vu0_word(VU0_MAXI, 15, 3, 1, 0), false, {3, 3, 3, 3}},
      {"MULi", vu0_word(VU0_MULI, 15, 3, 1, 0), false, {3, -6, 9, -12}},
      {"MINIi", vu0_word(VU0_MINII, 15, 3, 1, 0), false, {1, -2, 3, -4}},
      {"ADDq", vu0_word(VU0_ADDQ, 15, 3, 1, 0), false, {3, 0, 5, -2}},
      {"MADDq", vu0_word(VU0_MADDQ, 15, 3, 1, 0), false, {102, 196, 306, 392}},
      {"ADDi", vu0_word(VU0_ADDI, 15, 3, 1, 0), false, {4, 1, 6, -1}},
      {"MADDi", vu0_word(VU0_MADDI, 15, 3, 1, 0), false, {103, 194, 309, 388}},
      {"SUBq", vu0_word(VU0_SUBQ, 15, 3, 1, 0), false, {-1, -4, 1, -6}},
      {"MSUBq", vu0_word(VU0_MSUBQ, 15, 3, 1, 0), false, {98, 204, 294, 408}},
      {"SUBi", vu0_word(VU0_SUBI, 15, 3, 1, 0), false, {-2, -5, 0, -7}},
      {"MSUBi", vu0_word(VU0_MSUBI, 15, 3, 1, 0), false, {97, 206, 291, 412}},
      {"ADD", vu0_word(VU0_ADD, 15, 3, 1, 2), false, {1.5f, 2, 0, -8}},
      {"MADD", vu0_word(VU0_MADD, 15, 3, 1, 2), false, {100.5f, 192, 291, 416}},
      {"MUL", vu0_word(VU0_MUL, 15, 3, 1, 2), false, {0.5f, -8, -9, 16}},
      {"MAX", vu0_word(VU0_MAX, 15, 3, 1, 2), false, {1, 4, 3, -4}},
      {"SUB", vu0_word(VU0_SUB, 15, 3, 1, 2), false, {0.5f, -6, 6, 0}},
      {"MSUB", vu0_word(VU0_MSUB, 15, 3, 1, 2), false, {99.5f, 208, 309, 384}},
      {"MINI", vu0_word(VU0_MINI, 15, 3, 1, 2), false, {0.5f, -2, -3, -4}},
      {"MULAq", vu0_word2(VU0_MULAQ, 15, 1, 0), true, {2, -4, 6, -8}},
      {"MULAi", vu0_word2(VU0_MULAI, 15, 1, 0), true, {3, -6, 9, -12}},
      {"ADDAq", vu0_word2(VU0_ADDAQ, 15, 1, 0), true, {3, 0, 5, -2}},
      {"MADDAq", vu0_word2(VU0_MADDAQ, 15, 1, 0), true, {102, 196, 306, 392}},
      {"ADDAi", vu0_word2(VU0_ADDAI, 15, 1, 0), true, {4, 1, 6, -1}},
      {"MADDAi", vu0_word2(VU0_MADDAI, 15, 1, 0), true, {103, 194, 309, 388}},
      {"SUBAq", vu0_word2(VU0_SUBAQ, 15, 1, 0), true, {-1, -4, 1, -6}},
      {"MSUBAq", vu0_word2(VU0_MSUBAQ, 15, 1, 0), true, {98, 204, 294, 408}},
      {"SUBAi", vu0_word2(VU0_SUBAI, 15, 1, 0), true, {-2, -5, 0, -7}},
      {"MSUBAi", vu0_word2(VU0_MSUBAI, 15, 1, 0), true, {97, 206, 291, 412}},
      {"ADDA", vu0_word2(VU0_ADDA, 15, 1, 2), true, {1.5f, 2, 0, -8}},
      {"MADDA", vu0_word2(VU0_MADDA, 15, 1, 2), true, {100.5f, 192, 291, 416}},
      {"MULA", vu0_word2(VU0_MULA, 15, 1, 2), true, {0.5f, -8, -9, 16}},
      {"SUBA", vu0_word2(VU0_SUBA, 15, 1, 2), true, {0.5f, -6, 6, 0}},
      {"MSUBA", vu0_word2(VU0_MSUBA, 15, 1, 2), true, {99.5f, 208, 309, 384}},
      // dest masks the written lanes
      {"ADD.xz", vu0_word(VU0_ADD, VU0_X | VU0_Z, 3, 1, 2), false, {1.5f, 7, 0, 7}},
      {"MULA.yw", vu0_word2(VU0_MULA, VU0_Y | VU0_W, 1, 2), true, {100, -8, 300, 16}},
  };
  for (const auto& c : cases) {
    set(1, 1, -2, 3, -4);
    set(2, 0.5f, 4, -3, -4);
    set(3, 7, 7, 7, 7);
    set_acc(100, 200, 300, 400);
    ctx.vi[VI_Q] = f32_bits(2.0f);
    ctx.vi[VI_I] = f32_bits(3.0f);
    exec(c.word);
    expect_f(c.to_acc ? ctx.vu_acc : ctx.vf[3], c.out, c.name);
  }
}

// Result bits, MAC and status of the flag-setting operations.
TEST_F(Vu0Macro, ResultsAndFlags) {
  // MAC holds four nibbles, from the bottom Z, S, U and O, and in each one x is the top bit and w
  // the lowest. In the first row y and w are zero (0x5) and z is negative (0x2), giving 0x0025.
  // Status folds each nibble into one bit, Z S U O in bits 0 to 3, with sticky copies in bits 6 to
  // 9: Z and S give 0x03 plus 0xc0, so 0x00c3.
  struct Case {
    const char* name;
    u32 word;
    std::array<u32, 4> a, b;  // vf1, vf2
    u32 status_before;
    int out_reg;  // vf register to read, -1 = ACC
    std::array<u32, 4> out;
    u32 mac, status;
  } cases[] = {
      // 1 + 1, -1 + 1 = +0, -1 + -1, 1 + -1
      {"ADD signs and zeros", vu0_word(VU0_ADD, 15, 3, 1, 2),
       {0x3f800000, 0xbf800000, 0xbf800000, 0x3f800000}, {0x3f800000, 0x3f800000, 0xbf800000, 0xbf800000},
       0, 3, {0x40000000, 0x00000000, 0xc0000000, 0x00000000}, 0x0025, 0x00c3},
      // fd = vf0: nothing written, flags still set
      {"ADD to vf0", vu0_word(VU0_ADD, 15, 0, 1, 2),
       {0xbf800000, 0, 0, 0}, {0xbf800000, 0, 0, 0},
       0, 0, {0, 0, 0, 0x3f800000}, 0x0087, 0x00c3},
      // overflow: held at FLT_MAX with the sign, no O flag anywhere
      {"MUL overflow", vu0_word(VU0_MUL, 15, 3, 1, 2),
       {FMAX, FMAX, 0x3f800000, 0x3f800000}, {0x40000000, 0xc0000000, 0x3f800000, 0x3f800000},
       0, 3, {FMAX, NFMAX, 0x3f800000, 0x3f800000}, 0x0040, 0x0082},
      // a product that falls to a denormal is kept and flagged U
      {"MUL denormal", vu0_word(VU0_MUL, VU0_X | VU0_Y, 3, 1, 2),
       {0x00800000, 0x80800000, 0, 0}, {0x3f000000, 0x3f000000, 0, 0},
       0, 3, {0x00400000, 0x80400000, 0, 0}, 0x0c40, 0x0186},
      // flags only for the dest lanes; sticky bits kept, low bits replaced
      {"SUB.w sticky", vu0_word(VU0_SUB, VU0_W, 3, 1, 2),
       {0xbf800000, 0xbf800000, 0xbf800000, 0x40400000}, {0, 0, 0, 0x3f800000},
       0x3cf, 3, {0, 0, 0, 0x40000000}, 0x0000, 0x03c0},
      // infinity in, held result out
      {"ADD infinity", vu0_word(VU0_ADD, 15, 3, 1, 2),
       {0xff800000, 0x7f800000, 0, 0}, {0x3f800000, 0x3f800000, 0, 0},
       0, 3, {NFMAX, FMAX, 0, 0}, 0x0083, 0x00c3},
      // -1 + (1 + 2^-12)^2: the rounded product gives 2^-11 exactly (a fused one would not)
      {"MADDA to ACC", vu0_word2(VU0_MADDA, VU0_X, 1, 2),
       {0x3f800800, 0, 0, 0}, {0x3f800800, 0, 0, 0},
       0, -1, {0x3a000000, 0, 0, 0}, 0x0000, 0x0000},
      // MAX sets no flags and leaves status alone
      {"MAX no flags", vu0_word(VU0_MAX, 15, 3, 1, 2),
       {0xbf800000, 0, 0, 0}, {0xc0000000, 0, 0, 0},
       0x123, 3, {0xbf800000, 0, 0, 0}, 0x0000, 0x123},
  };
  for (const auto& c : cases) {
    set_bits(1, c.a[0], c.a[1], c.a[2], c.a[3]);
    set_bits(2, c.b[0], c.b[1], c.b[2], c.b[3]);
    set_bits(3, 0, 0, 0, 0);
    // ACC x = -1 is the addend of the MADDA row. The square there is 1 + 2^-11 + 2^-24; the last
    // term is half a unit, and the tie rounds to even, which drops it before the addition.
    set_acc(-1, 0, 0, 0);
    ctx.vi[VI_MAC] = 0;
    ctx.vi[VI_STATUS] = c.status_before;
    exec(c.word);
    expect_bits(c.out_reg < 0 ? ctx.vu_acc : ctx.vf[c.out_reg], c.out, c.name);
    EXPECT_EQ(ctx.vi[VI_MAC], c.mac) << c.name;
    EXPECT_EQ(ctx.vi[VI_STATUS], c.status) << c.name;
  }
}

// The flag routine itself reports O for an exponent-255 value; the operations never hand it one.
TEST_F(Vu0Macro, FlagRoutineAndRegisterMoves) {
  Reg128 v;
  // The lanes are +infinity, a negative NaN, -0 and a positive denormal. O is raised for x and y
  // (0xc000), U for w (0x0100), S for y and z (0x0060) and Z for z (0x0002). The sign bit alone
  // decides S, so -0 raises both Z and S.
  v.w[0] = 0x7f800000, v.w[1] = 0xff800001, v.w[2] = 0x80000000, v.w[3] = 0x00000001;
  ctx.vi[VI_STATUS] = 0x800;
  vu0_macro_flags(ctx, VU0_XYZW, v);
  EXPECT_EQ(ctx.vi[VI_MAC], 0xc000u | 0x0100u | 0x0060u | 0x0002u);
  EXPECT_EQ(ctx.vi[VI_STATUS], 0x800u | 0xfu | 0x3c0u);
  vu0_macro_flags(ctx, VU0_Z, v);  // only z: Z and S
  // MAC is replaced as a whole, so the x, y and w bits of the first call are gone, while its
  // sticky status bits stay.
  EXPECT_EQ(ctx.vi[VI_MAC], 0x0022u);
  EXPECT_EQ(ctx.vi[VI_STATUS], 0x800u | 0x3u | 0x3c0u);

  // LQC2/SQC2 clear the low four address bits; vf0 is never loaded
  put_vec4(0x1000, {1, 2, 3, 4});
  vu0_lqc2(ctx, 5, 0x100c);
  expect_f(ctx.vf[5], {1, 2, 3, 4}, "LQC2");
  vu0_lqc2(ctx, 0, 0x1000);
  expect_f(ctx.vf[0], {0, 0, 0, 1}, "LQC2 to vf0");
  vu0_sqc2(ctx, 5, 0x2008);
  EXPECT_EQ(get_vec4(0x2000), (test::Vec4{1, 2, 3, 4}));
  vu0_qmfc2(ctx, R_T1, 5);
  EXPECT_EQ(ctx.gpr[R_T1].w[3], f32_bits(4.0f));
  vu0_qmtc2(ctx, 6, R_T1);
  expect_f(ctx.vf[6], {1, 2, 3, 4}, "QMTC2");
  ctx.vi[VI_CLIP] = 0x80000001;
  vu0_cfc2(ctx, R_T2, VI_CLIP);
  EXPECT_EQ(ctx.gpr[R_T2].d[0], 0xffffffff80000001ull);
}

// Equal or unordered operands: the broadcast forms keep the fs lane, the others take ft or I.
TEST_F(Vu0Macro, MaxMiniTies) {
  // +0 and -0 compare equal but differ in bits, so the result tells which operand was taken:
  // 0x80000000 is fs.x, 0 is ft or I. In the bc NaN rows ft.y is the NaN; MAXi NaN has it in fs.y.
  // Swapping the operands of the comparison would pass on ordinary numbers and fail here.
  struct Case {
    const char* name;
    u32 word;
    u32 out;
  } cases[] = {
      {"MAXbc equal", vu0_word(VU0_MAXBC + VU0_BC_X, VU0_X, 3, 1, 2), 0x80000000},
      {"MINIbc equal", vu0_word(VU0_MINIBC + VU0_BC_X, VU0_X, 3, 1, 2), 0x80000000},
      {"MAXbc NaN", vu0_word(VU0_MAXBC + VU0_BC_Y, VU0_X, 3, 1, 2), 0x80000000},
      {"MINIbc NaN", vu0_word(VU0_MINIBC + VU0_BC_Y, VU0_X, 3, 1, 2), 0x80000000},
      {"MAX equal", vu0_word(VU0_MAX, VU0_X, 3, 1, 2), 0x00000000},
      {"MINI equal", vu0_word(VU0_MINI, VU0_X, 3, 1, 2), 0x00000000},
      {"MAXi equal", vu0_word(VU0_MAXI, VU0_X, 3, 1, 0), 0x00000000},
      {"MINIi equal", vu0_word(VU0_MINII, VU0_X, 3, 1, 0), 0x00000000},
      {"MAXi NaN", vu0_word(VU0_MAXI, VU0_Y, 3, 1, 0), 0x00000000},
  };
  for (const auto& c : cases) {
    set_bits(1, 0x80000000, QNAN, 0, 0);  // fs.x = -0, fs.y = NaN
    set_bits(2, 0x00000000, QNAN, 0, 0);  // ft.x = +0, ft.y = NaN
    set_bits(3, 0x12345678, 0x12345678, 0, 0);
    ctx.vi[VI_I] = 0;  // +0
    exec(c.word);
    u32 lane = (c.word >> 21 & 15) == VU0_X ? 0 : 1;
    EXPECT_EQ(ctx.vf[3].w[lane], c.out) << c.name;
  }
}

TEST_F(Vu0Macro, OuterProduct) {
  set(1, 1, 2, 3, 9);
  set(2, 4, 5, 6, 9);
  set(3, 0, 0, 0, 5);
  set_acc(0, 0, 0, 8);
  ctx.vi[VI_STATUS] = 0;
  // ACC = (fs.y ft.z, fs.z ft.x, fs.x ft.y), vf3 = ACC - (ft.y fs.z, ft.z fs.x, ft.x fs.y): cross
  exec(vu0_word2(VU0_OPMULA, VU0_XYZ, 1, 2));
  expect_f(ctx.vu_acc, {12, 12, 5, 8}, "OPMULA");
  // Must follow OPMULA, whose products it reads from the ACC. The operands are swapped so that the
  // other half is subtracted: x = 12 - 5 * 3 = -3, y = 12 - 6 * 1 = 6, z = 5 - 4 * 2 = -3.
  exec(vu0_word(VU0_OPMSUB, VU0_XYZ, 3, 2, 1));
  expect_f(ctx.vf[3], {-3, 6, -3, 5}, "OPMSUB");
  EXPECT_EQ(ctx.vi[VI_MAC], 0xa0u);  // x and z negative, w never flagged
  // dest has no say: x, y, z are written and flagged even with dest = w
  exec(vu0_word(VU0_OPMSUB, VU0_W, 4, 2, 1));
  expect_f(ctx.vf[4], {-3, 6, -3, 0}, "OPMSUB dest w");
}

TEST_F(Vu0Macro, DivSqrtRsqrtSetQAndNoStatus) {
  // a is the dividend and b the divisor or the root's operand. A zero divisor gives the largest
  // finite value, signed by both operands for DIV (-0/-0 is positive) and by the dividend alone
  // for RSQRT. Roots drop the sign of their operand: 8/sqrt(-16) is 8/4 = 2.
  struct Case {
    const char* name;
    u32 op, a, b, q;
  } cases[] = {
      {"DIV 1/0", VU0_DIV, 0x3f800000, 0x00000000, FMAX},
      {"DIV -1/0", VU0_DIV, 0xbf800000, 0x00000000, NFMAX},
      {"DIV 1/-0", VU0_DIV, 0x3f800000, 0x80000000, NFMAX},
      {"DIV 0/0", VU0_DIV, 0x00000000, 0x00000000, FMAX},
      {"DIV -0/-0", VU0_DIV, 0x80000000, 0x80000000, FMAX},
      {"DIV 1/NaN", VU0_DIV, 0x3f800000, QNAN, FMAX},
      {"DIV 6/2", VU0_DIV, 0x40c00000, 0x40000000, 0x40400000},
      {"DIV overflow", VU0_DIV, FMAX, 0x3f000000, FMAX},
      {"DIV to denormal", VU0_DIV, 0x00800000, 0x40000000, 0x00400000},
      {"SQRT -4", VU0_SQRT, 0, 0xc0800000, 0x40000000},
      {"SQRT -0", VU0_SQRT, 0, 0x80000000, 0x00000000},
      {"RSQRT 8/sqrt(-16)", VU0_RSQRT, 0x41000000, 0xc1800000, 0x40000000},
      {"RSQRT 1/sqrt(0)", VU0_RSQRT, 0x3f800000, 0x00000000, FMAX},
      {"RSQRT -1/sqrt(0)", VU0_RSQRT, 0xbf800000, 0x80000000, NFMAX},
      {"RSQRT 0/sqrt(NaN)", VU0_RSQRT, 0x00000000, QNAN, FMAX},
  };
  for (const auto& c : cases) {
    // the operands sit in fs.z and ft.y
    set_bits(1, 0, 0, c.a, 0);
    set_bits(2, 0, c.b, 0, 0);
    ctx.vi[VI_STATUS] = 0x0;
    ctx.vi[VI_MAC] = 0x55;
    exec(vu0_word_div(c.op, 1, VU0_BC_Z, 2, VU0_BC_Y));
    EXPECT_EQ(ctx.vi[VI_Q], c.q) << c.name;
    EXPECT_EQ(ctx.vi[VI_STATUS], 0u) << c.name;
    EXPECT_EQ(ctx.vi[VI_MAC], 0x55u) << c.name;
  }
}

TEST_F(Vu0Macro, ConversionsAbsMoves) {
  // vf1 holds integers, not floats. ITOF12 divides by 4096, so -8192 becomes -2, and ITOF4 divides
  // by 16, so 4096 becomes 256. Both write the register named by ft.
  set_bits(1, u32(4096), u32(-8192), u32(24), u32(-1));
  exec(vu0_word2(VU0_ITOF12, VU0_XYZW, 1, 3));
  expect_f(ctx.vf[3], {1.0f, -2.0f, 24.0f / 4096, -1.0f / 4096}, "ITOF12");
  exec(vu0_word2(VU0_ITOF4, VU0_X | VU0_W, 1, 4));
  expect_f(ctx.vf[4], {256.0f, 0, 0, -1.0f / 16}, "ITOF4.xw");

  // Inputs are scaled by 2 to the power in the name and truncated toward zero: 1.53 * 16 = 24.48
  // gives 24, and -1.9 gives -1. Results out of range saturate, so 70000 * 32768 stops at
  // 0x7fffffff. A NaN of either sign gives 0x80000000.
  struct Ftoi {
    u32 index;
    f32 in;
    u32 out;
  } ftois[] = {
      {VU0_FTOI0, -1.9f, u32(-1)},         {VU0_FTOI0, 3e9f, 0x7fffffff},
      {VU0_FTOI0, -3e9f, 0x80000000},      {VU0_FTOI0, 2147483648.0f, 0x7fffffff},
      {VU0_FTOI0, -2147483648.0f, 0x80000000}, {VU0_FTOI4, 1.53f, 24},
      {VU0_FTOI12, -0.5f, u32(-2048)},     {VU0_FTOI15, 1.0f, 32768},
      {VU0_FTOI15, 70000.0f, 0x7fffffff},  {VU0_FTOI0, f32_from_bits(QNAN), 0x80000000},
      {VU0_FTOI0, f32_from_bits(0xffc00000), 0x80000000},
  };
  for (const auto& f : ftois) {
    set(1, f.in, 0, 0, 0);
    ctx.vi[VI_MAC] = 0x77;
    exec(vu0_word2(f.index, VU0_X, 1, 5));
    EXPECT_EQ(ctx.vf[5].w[0], f.out) << f.index << " " << f.in;
    EXPECT_EQ(ctx.vi[VI_MAC], 0x77u);
  }
  // no write to vf0
  exec(vu0_word2(VU0_FTOI0, VU0_XYZW, 1, 0));
  expect_f(ctx.vf[0], {0, 0, 0, 1}, "vf0");

  set(1, -1, 2, -0.0f, -4);
  exec(vu0_word2(VU0_ABS, VU0_XYZW, 1, 6));
  expect_f(ctx.vf[6], {1, 2, 0, 4}, "ABS");
  set(1, 1, 2, 3, 4);
  set(7, 9, 9, 9, 9);
  exec(vu0_word2(VU0_MOVE, VU0_Y | VU0_W, 1, 7));
  expect_f(ctx.vf[7], {9, 2, 9, 4}, "MOVE");
  exec(vu0_word2(VU0_MR32, VU0_XYZW, 1, 7));
  expect_f(ctx.vf[7], {2, 3, 4, 1}, "MR32");
  exec(vu0_word2(VU0_MOVE, VU0_XYZW, 1, 0));
  expect_f(ctx.vf[0], {0, 0, 0, 1}, "MOVE to vf0");
}

TEST_F(Vu0Macro, Clip) {
  // Each axis has two bits, above +|w| then below -|w|, with x in bits 0 and 1 and z in bits 4 and
  // 5. (0, 2, -2) sets y above (0x04) and z below (0x20), so 0x24. The last row shows that a
  // coordinate equal to the limit is inside.
  struct Case {
    std::array<f32, 3> v;
    f32 w;
    u32 judgement;
  } cases[] = {
      {{0, 0, 0}, 1, 0x00},   {{2, 0, 0}, 1, 0x01},    {{-2, 0, 0}, -1, 0x02},
      {{0, 2, -2}, 1, 0x24},  {{0, -2, 2}, -1, 0x18},  {{1, -1, 1}, 1, 0x00},
  };
  // Starts with 18 set bits so that old judgements must be pushed past bit 23 and lost: 0x3ffff
  // becomes 0xffffc0, then 0xfff001. The register keeps the last four.
  ctx.vi[VI_CLIP] = 0x3ffff;
  u32 expected = 0x3ffff;
  for (const auto& c : cases) {
    set(1, c.v[0], c.v[1], c.v[2], 0);
    set(2, 0, 0, 0, c.w);
    exec(vu0_word2(VU0_CLIP, VU0_XYZ, 1, 2));
    expected = ((expected << 6) & 0xffffff) | c.judgement;
    EXPECT_EQ(ctx.vi[VI_CLIP], expected);
  }
}

TEST_F(Vu0Macro, IntegerOperations) {
  // The three-register forms write the register named by fd. IADDI writes the one named by ft and
  // takes fd as a signed five-bit immediate, so 0x1d is -3. Results keep 16 bits, and writes to
  // vi0 are dropped.
  struct Case {
    const char* name;
    u32 word;
    int reg;
    u32 out;
  } cases[] = {
      {"IADD wraps", vu0_word(VU0_IADD, 0, 3, 1, 2), 3, 0x0001},    // 0xffff + 2
      {"ISUB wraps", vu0_word(VU0_ISUB, 0, 3, 4, 2), 3, 0xfffe},    // 0 - 2
      {"IADDI -3", vu0_word(VU0_IADDI, 0, 0x1d, 2, 5), 5, 0xffff},   // 2 + -3
      {"IADDI +15", vu0_word(VU0_IADDI, 0, 15, 2, 5), 5, 17},
      {"IAND", vu0_word(VU0_IAND, 0, 3, 1, 6), 3, 0x0f00},
      {"IOR", vu0_word(VU0_IOR, 0, 3, 2, 6), 3, 0x0f02},
      {"IADD to vi0", vu0_word(VU0_IADD, 0, 0, 1, 2), 0, 0},
      {"IADDI to vi0", vu0_word(VU0_IADDI, 0, 1, 2, 0), 0, 0},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 16; ++i) ctx.vi[i] = 0;
    ctx.vi[1] = 0xffff;
    ctx.vi[2] = 2;
    ctx.vi[6] = 0x0f00;
    exec(c.word);
    EXPECT_EQ(ctx.vi[c.reg], c.out) << c.name;
  }
  // MTIR takes the low 16 bits of the field's pattern; MFIR sign-extends through dest
  set_bits(1, 0, 0, 0x1234abcd, 0);
  exec(vu0_word_div(VU0_MTIR, 1, VU0_BC_Z, 7, 0));
  EXPECT_EQ(ctx.vi[7], 0xabcdu);
  exec(vu0_word2(VU0_MFIR, VU0_X | VU0_W, 7, 3));
  expect_bits(ctx.vf[3], {0xffffabcd, 0, 0, 0xffffabcd}, "MFIR");
  exec(vu0_word2(VU0_MTIR, 0, 1, 0));
  EXPECT_EQ(ctx.vi[0], 0u);
}

// SQI with vi3 = 0xff stores to quadword 255 and leaves 0x100; the next store wraps to 0.
TEST_F(Vu0Macro, DataMemoryTransfersWrap) {
  set(1, 1, 2, 3, 4);
  // The register counts quadwords, and the memory has 256 of them. Only the index used for the
  // access is reduced modulo 256; vi3 itself runs on to 0x100.
  ctx.vi[3] = 0xff;
  exec(vu0_word2(VU0_SQI, VU0_XYZW, 1, 3));
  EXPECT_EQ(ctx.vi[3], 0x100u);
  EXPECT_EQ(get_vec4(0x11004000 + 255 * 16), (test::Vec4{1, 2, 3, 4}));
  set(1, 5, 6, 7, 8);
  exec(vu0_word2(VU0_SQI, VU0_Y | VU0_Z, 1, 3));
  EXPECT_EQ(ctx.vi[3], 0x101u);
  EXPECT_EQ(get_vec4(0x11004000), (test::Vec4{0, 6, 7, 0}));

  // SQD pre-decrements; through vi0 nothing moves
  ctx.vi[4] = 0;
  // vi4 wraps from 0 to 0xffff in 16 bits before the access, and 0xffff modulo 256 is again
  // quadword 255.
  exec(vu0_word2(VU0_SQD, VU0_XYZW, 1, 4));
  EXPECT_EQ(ctx.vi[4], 0xffffu);
  EXPECT_EQ(get_vec4(0x11004000 + 255 * 16), (test::Vec4{5, 6, 7, 8}));
  exec(vu0_word2(VU0_SQI, VU0_X, 1, 0));
  EXPECT_EQ(ctx.vi[0], 0u);
  EXPECT_EQ(get_f32(0x11004000), 5.0f);

  // LQI reads then increments, LQD decrements then reads
  ctx.vi[5] = 0x1ff;
  set(8, 0, 0, 0, 0);
  // Loads name the address register in fs and the target in ft, the reverse of the stores. 0x1ff
  // is quadword 255, where SQD left (5, 6, 7, 8); LQD steps back from 0x200 to the same place.
  exec(vu0_word2(VU0_LQI, VU0_XYZW, 5, 8));
  EXPECT_EQ(ctx.vi[5], 0x200u);
  expect_f(ctx.vf[8], {5, 6, 7, 8}, "LQI");
  exec(vu0_word2(VU0_LQD, VU0_X | VU0_Y, 5, 9));
  EXPECT_EQ(ctx.vi[5], 0x1ffu);
  expect_f(ctx.vf[9], {5, 6, 0, 0}, "LQD");
  exec(vu0_word2(VU0_LQI, VU0_XYZW, 5, 0));
  expect_f(ctx.vf[0], {0, 0, 0, 1}, "LQI to vf0");
  EXPECT_EQ(ctx.vi[5], 0x200u);

  // ISWR writes the zero-extended value into each dest field; ILWR reads the first field
  ctx.vi[6] = 0x10;
  ctx.vi[7] = 0x8001;
  exec(vu0_word2(VU0_ISWR, VU0_Y | VU0_W, 6, 7));
  EXPECT_EQ(get_u32(0x11004100 + 4), 0x8001u);
  EXPECT_EQ(get_u32(0x11004100 + 12), 0x8001u);
  EXPECT_EQ(get_u32(0x11004100 + 8), 0u);
  put_u32(0x11004100 + 8, 0x12345678);
  // z is the first selected field, at + 8, and its low half 0x5678 is kept. With no field
  // selected, as below, the target keeps its 9.
  exec(vu0_word2(VU0_ILWR, VU0_Z | VU0_W, 6, 8));
  EXPECT_EQ(ctx.vi[8], 0x5678u);
  ctx.vi[8] = 9;
  exec(vu0_word2(VU0_ILWR, 0, 6, 8));
  EXPECT_EQ(ctx.vi[8], 9u);
}

TEST_F(Vu0Macro, RandomRegister) {
  set_bits(1, 0xdeadbeef, 0, 0, 0);
  exec(vu0_word_div(VU0_RINIT, 1, VU0_BC_X, 0, 0));
  EXPECT_EQ(ctx.vi[VI_R], 0x3fadbeefu);
  // bits 22 and 4 of 0x2dbeef are both clear: shifted, a 0 comes in
  const u32 expect_next = 0x3fdb7dde;
  // RNEXT shifts the low 23 bits left and feeds in bit 22 XOR bit 4, under a fixed 0x3f800000:
  // 0x2dbeef doubled is 0x5b7dde, giving 0x3fdb7dde.
  exec(vu0_word2(VU0_RNEXT, VU0_X | VU0_Z, 0, 2));
  EXPECT_EQ(ctx.vi[VI_R], expect_next);
  expect_bits(ctx.vf[2], {expect_next, 0, expect_next, 0}, "RNEXT");
  // a pattern with bit 22 set and bit 4 clear feeds in a 1
  ctx.vi[VI_R] = 0x3fc00000;
  // With no dest lane and vf0 as target the generator still advances. Bit 22 is shifted out,
  // leaving just the 1 that came in.
  exec(vu0_word2(VU0_RNEXT, 0, 0, 0));
  EXPECT_EQ(ctx.vi[VI_R], 0x3f800001u);
  ctx.vi[VI_R] = 0x3fc00010;  // both set: 0
  exec(vu0_word2(VU0_RNEXT, 0, 0, 0));
  EXPECT_EQ(ctx.vi[VI_R], 0x3f800020u);
  set_bits(1, 0, 0, 0, 0xffffffff);
  exec(vu0_word_div(VU0_RXOR, 1, VU0_BC_W, 0, 0));
  EXPECT_EQ(ctx.vi[VI_R], 0x3fffffdfu);
  exec(vu0_word2(VU0_RGET, VU0_W, 0, 3));
  EXPECT_EQ(ctx.vf[3].w[3], 0x3fffffdfu);
}

TEST_F(Vu0Macro, Ctc2Masks) {
  struct Case {
    u32 index, value, stored;
  } cases[] = {
      {3, 0x12345, 0x2345},           {15, 0xffffffff, 0xffff},
      {VI_Q, 0x12345678, 0x12345678}, {VI_STATUS, 0xabcdef, 0xabcdef},
      {VI_CMSAR0, 0x12345, 0x12345},  {VI_I, 0x3f800000, 0x3f800000},
  };
  for (const auto& c : cases) {
    vu0_macro_ctc2(ctx, c.index, c.value);
    EXPECT_EQ(ctx.vi[c.index], c.stored) << c.index;
  }
  for (u32 ignored : {0u, u32(VI_FBRST), u32(VI_VPU_STAT)}) {
    ctx.vi[ignored] = 0;
    vu0_macro_ctc2(ctx, ignored, 0x1234);
    EXPECT_EQ(ctx.vi[ignored], 0u) << ignored;
  }
  // Writing CMSAR1 is a command, not a store: the low 16 bits count 8-byte instructions, so
  // 0x12345 starts VU1 at 0x2345 * 8 = 0x11a28 and the register stays 0.
  ctx.vi[VI_CMSAR1] = 0;
  vu0_macro_ctc2(ctx, VI_CMSAR1, 0x12345);
  EXPECT_EQ(ctx.vi[VI_CMSAR1], 0u);
  ASSERT_EQ(g_vu1_starts.size(), 1u);
  EXPECT_EQ(g_vu1_starts[0], 0x2345u * 8);
  EXPECT_TRUE(g_vu0_starts.empty());
  vu1_start_hook = nullptr;
  vu0_macro_ctc2(ctx, VI_CMSAR1, 0x10);  // no unit: nothing happens
  EXPECT_EQ(g_vu1_starts.size(), 1u);
}

// VCALLMS and VCALLMSR hand the unit this context; what the program leaves is seen at once.
TEST_F(Vu0Macro, MicroprogramStartsAndHandover) {
  // Stands in for a microprogram by changing registers through the context it is given. Both calls
  // copy vf1 afresh, so vf4.x ends as 2, not 3.
  vu0_start_hook = [](GuestContext& c, u32 addr) -> u64 {
    g_vu0_starts.push_back({&c, addr});
    c.vf[4] = c.vf[1];
    c.vf[4].f[0] += 1.0f;
    return 0;
  };
  set(1, 1, 2, 3, 4);
  // Takes a byte address and encodes it in units of 8 from bit 6 up: 0xed0 / 8 = 0x1da, shifted to
  // 0x7680, plus 0x38 for the operation gives the 0x76b8 that ends the word expected below.
  exec(vu0_word_vcallms(0xed0));
  ctx.vi[VI_CMSAR0] = 0x1017a;
  exec(vu0_word(VU0_VCALLMSR, 0, 0, 0, 0));
  ASSERT_EQ(g_vu0_starts.size(), 2u);
  EXPECT_EQ(g_vu0_starts[0].ctx, &ctx);
  EXPECT_EQ(g_vu0_starts[0].addr, 0xed0u);
  EXPECT_EQ(g_vu0_starts[1].addr, 0x17au * 8);
  expect_f(ctx.vf[4], {2, 2, 3, 4}, "after VCALLMS");
  EXPECT_EQ(vu0_word_vcallms(0xed0), 0x4a0076b8u);

  // the register file follows the thread: copied whole, and a self-copy is harmless
  ctx.vi[VI_Q] = 0x40400000;
  ctx.vi[5] = 77;
  set_acc(9, 8, 7, 6);
  GuestContext other{};
  vu0_regs_copy(other, ctx);
  expect_f(other.vf[4], {2, 2, 3, 4}, "copied vf4");
  expect_f(other.vf[0], {0, 0, 0, 1}, "copied vf0");
  expect_f(other.vu_acc, {9, 8, 7, 6}, "copied ACC");
  EXPECT_EQ(other.vi[VI_Q], 0x40400000u);
  EXPECT_EQ(other.vi[5], 77u);
  EXPECT_EQ(other.gpr[R_SP].d[0], 0u);
  vu0_regs_copy(ctx, ctx);
  EXPECT_EQ(ctx.vi[5], 77u);

  vu0_start_hook = nullptr;
  exec(vu0_word_vcallms(0x100));
  EXPECT_EQ(g_vu0_starts.size(), 2u);
}

// Every operation form reached through a constant word (vu0_macro_op, as translated code issues
// it) and through the form table leaves the registers, the flags, Q, the ACC, VU0 data memory
// and the microprogram starts exactly as vu0_macro_exec does on the same raw word. Each form
// runs with all, some and no dest lanes, with vf0 and aliased targets, and on register states
// full of zeros, denormals, huge values, infinities and NaNs (division by zero included).
namespace fold {

struct Fields {
  u32 dest, fd, fs, ft;
};
// The second row aims at vf0 through both fd and ft, and the fourth selects no lane. The third and
// sixth reuse a source as fd, while the fifth has fs equal to ft, which aliases source and target
// in the special2 forms that write ft.
constexpr Fields FIELDS[] = {
    {VU0_XYZW, 3, 1, 2}, {VU0_X | VU0_Z, 0, 2, 0}, {VU0_Y | VU0_W, 5, 5, 4},
    {0, 6, 3, 1},        {VU0_X, 7, 4, 4},         {VU0_Z | VU0_W, 2, 6, 2},
};
constexpr size_t FIELD_COUNT = std::size(FIELDS);
constexpr u32 OPS1 = 60, OPS2 = 128;

// Numbers left out are not run by the comparison. A new operation has to be added here and to the
// expected count at its end, or it goes untested there.
constexpr bool known1(u32 op) { return op <= 50 || op == 52 || op == 53 || op == 56 || op == 57; }
constexpr bool known2(u32 i) { return i <= 42 || (i >= 44 && i <= 49) || (i >= 52 && i <= 67); }

// Word n: special1 op n / FIELD_COUNT, then special2 index, each with FIELDS[n % FIELD_COUNT];
// 0 where the operation is not known.
constexpr u32 word_at(size_t n) {
  // With six field sets, n = 360 gives k = 60, the first special2 index. Real words carry the
  // 0x4a000000 opcode bits, so 0 can't be mistaken for one.
  const Fields& f = FIELDS[n % FIELD_COUNT];
  u32 k = u32(n / FIELD_COUNT);
  if (k < OPS1) return known1(k) ? vu0_word(k, f.dest, f.fd, f.fs, f.ft) : 0;
  k -= OPS1;
  return known2(k) ? vu0_word2(k, f.dest, f.fs, f.ft) : 0;
}
constexpr size_t WORD_COUNT = (OPS1 + OPS2) * FIELD_COUNT;

using Folded = void (*)(GuestContext&);
template <size_t... n>
constexpr std::array<Folded, WORD_COUNT> folded_calls(std::index_sequence<n...>) {
  // The pack expands around the whole lambda, making one function for each n whose word is a
  // compile-time constant. Unknown n are compiled too, with word 0, but the loop that calls these
  // functions skips them.
  return {[](GuestContext& c) {
    constexpr u32 w = word_at(n);
    vu0_macro_op(c, 0x100000, w);
  }...};
}
constexpr std::array<Folded, WORD_COUNT> FOLDED =
    folded_calls(std::make_index_sequence<WORD_COUNT>{});

// The patterns serve as floats and as integers: 0x00000007 is a denormal and the integer 7,
// 0xfffffff9 a NaN and -7. Both zeros and both infinities are included.
constexpr u32 POOL[] = {0x00000000, 0x80000000, 0x3f800000, 0xc0200000, 0x7f1e0000, 0xff1e0000,
                        0x00012345, 0x80654321, 0x7f800000, 0xff800000, 0x7fc00000, 0xff812345,
                        0x60ad78ec, 0x1e3ce508, 0x40e00000, 0xbf400000, 0x00000007, 0xfffffff9,
                        0x7f7fffff, 0x00800000};

}  // namespace fold

TEST_F(Vu0Macro, ConstantWordFormsMatchTheRawWordPath) {
  using namespace fold;
  constexpr size_t VU0_DATA_BYTES = 4096;
  u32 seed = 0x2545f491;
  // The seed is fixed and unsigned overflow wraps, so each run draws the same states and a
  // reported state can be reproduced.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int compared = 0;
  for (int state = 0; state < 6; ++state) {
    // State 0 runs through the pool lane by lane (vf0 gives the zero divisors); the rest draw.
    for (int r = 1; r < 32; ++r)
      for (int i = 0; i < 4; ++i)
        ctx.vf[r].w[i] = POOL[(state == 0 ? u32(r * 4 + i) : next()) % std::size(POOL)];
    for (int i = 0; i < 4; ++i) ctx.vu_acc.w[i] = POOL[next() % std::size(POOL)];
    // vi0 is left out, as vf0 is above, since both are constants. Values up to 399 exceed 255, so
    // memory indices also wrap.
    for (int r = 1; r < 16; ++r) ctx.vi[r] = next() % 400;
    ctx.vi[VI_Q] = POOL[next() % std::size(POOL)];
    ctx.vi[VI_I] = POOL[next() % std::size(POOL)];
    ctx.vi[VI_R] = 0x3f800000 | (next() & 0x7fffff);
    ctx.vi[VI_STATUS] = next() & 0xfff;
    ctx.vi[VI_MAC] = next() & 0xffff;
    ctx.vi[VI_CLIP] = next() & 0xffffff;
    ctx.vi[VI_CMSAR0] = next() & 0x1ff;
    for (u32 a = 0; a < VU0_DATA_BYTES; a += 4) {
      u32 v = next();
      std::memcpy(g_vu_data[0] + a, &v, 4);
    }
    std::vector<u8> start_ctx(sizeof ctx), start_data(g_vu_data[0], g_vu_data[0] + VU0_DATA_BYTES);
    std::memcpy(start_ctx.data(), &ctx, sizeof ctx);

    for (size_t n = 0; n < WORD_COUNT; ++n) {
      const u32 w = word_at(n);
      if (w == 0) continue;
      Vu0Form form = vu0_form_of(w);
      ASSERT_NE(form, nullptr) << std::hex << w;
      struct Outcome {
        std::vector<u8> ctx, data;
        std::vector<u32> starts;
      } out[3];
      // The paths must start from identical context and data memory, otherwise one path's results
      // would become the next one's input. Path 0 is the reference.
      for (int path = 0; path < 3; ++path) {
        std::memcpy(&ctx, start_ctx.data(), sizeof ctx);
        std::memcpy(g_vu_data[0], start_data.data(), VU0_DATA_BYTES);
        g_vu0_starts.clear();
        if (path == 0) vu0_macro_exec(ctx, 0x100000, w);
        else if (path == 1) FOLDED[n](ctx);
        else form(ctx, w);
        out[path].ctx.resize(sizeof ctx);
        std::memcpy(out[path].ctx.data(), &ctx, sizeof ctx);
        out[path].data.assign(g_vu_data[0], g_vu_data[0] + VU0_DATA_BYTES);
        for (const auto& s : g_vu0_starts) out[path].starts.push_back(s.addr);
      }
      for (int path = 1; path < 3; ++path) {
        const char* how = path == 1 ? "constant word" : "form table";
        EXPECT_TRUE(out[path].ctx == out[0].ctx)
            << how << " registers, word " << std::hex << w << " state " << state;
        EXPECT_TRUE(out[path].data == out[0].data) << how << " data memory, word " << std::hex << w;
        EXPECT_EQ(out[path].starts, out[0].starts) << how << " starts, word " << std::hex << w;
      }
      ++compared;
    }
    std::memcpy(&ctx, start_ctx.data(), sizeof ctx);
  }
  // 55 special1 and 65 special2 operations, FIELD_COUNT field sets, 6 states.
  EXPECT_EQ(compared, (55 + 65) * int(FIELD_COUNT) * 6);
}

TEST_F(Vu0Macro, NopAndWaitqChangeNothing) {
  set(1, 1, 2, 3, 4);
  GuestContext before = ctx;
  exec(vu0_word2(VU0_NOP, 0, 0, 0));
  exec(vu0_word2(VU0_WAITQ, 0, 0, 0));
  EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
}

// 51 and 43 fall in the gaps of known1 and known2. The expected text is a regular expression,
// hence the escaped parentheses. In 0x4a0002bf index 43 is split: its low two bits are in 0x3f,
// and the rest, 10, starts at bit 6.
TEST_F(Vu0Macro, UnknownOperationsFail) {
  EXPECT_GUEST_FATAL(vu0_macro_exec(ctx, 0x123450, vu0_word(51, 0, 0, 0, 0)),
                     "unimplemented VU0 special1 op \\(4a000033\\) at 0x00123450");
  EXPECT_GUEST_FATAL(vu0_macro_exec(ctx, 0x123450, vu0_word2(43, 0, 0, 0)),
                     "unimplemented VU0 special2 op \\(4a0002bf\\) at 0x00123450");
}

}  // namespace
