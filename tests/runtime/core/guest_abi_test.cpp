// The register convention between typed translated functions and the guest registers.
#include "tests/support/guest_fixture.h"

namespace guest {
namespace {

// Mixed integer and float parameters, each kind counted on its own.
f32 abi_mixed(GuestContext&, u32 a, f32 x, s32 b, f32 y, u64 c, u8 d, s16 e, u32 f, u32 g, u32 h) {
  return f32(a) + x * 10 + f32(b) * 100 + y * 1000 + f32(c >> 32) + f32(d) + f32(e) + f32(f) +
         f32(g) + f32(h);
}

s16 abi_narrow(GuestContext&, s16 v) { return s16(v - 1); }
u32 abi_unsigned(GuestContext&) { return 0x80000000u; }
bool abi_bool(GuestContext&, bool v) { return !v; }
void abi_void(GuestContext& c, u32 v) { reg_set_u32(c, R_T9, v); }

}  // namespace
}  // namespace guest

namespace {

using test::GuestTest;
using GuestAbi = GuestTest;

TEST_F(GuestAbi, ArgumentsComeFromTheirRegisters) {
  reg_set_u32(ctx, R_A0, 1);
  ctx.fpr[12].f = 2;
  reg_set_s32(ctx, R_A1, 3);
  ctx.fpr[13].f = 4;
  reg_set_u64(ctx, R_A2, u64(5) << 32);
  reg_set_u32(ctx, R_A3, 0x106);  // u8 takes the low byte
  reg_set_s32(ctx, R_T0, -7);
  reg_set_u32(ctx, R_T1, 8);
  reg_set_u32(ctx, R_T2, 9);
  reg_set_u32(ctx, R_T3, 10);
  guest_abi::invoke(ctx, &guest::abi_mixed);
  EXPECT_EQ(ctx.fpr[0].f, 1 + 20 + 300 + 4000 + 5 + 6 - 7 + 8 + 9 + 10);
}

TEST_F(GuestAbi, InvokePlacesArgumentsTheSameWay) {
  on_call(0x500000, [](GuestContext& c) { guest_abi::invoke(c, &guest::abi_mixed); });
  f32 r = call<f32>(0x500000, 1u, 2.0f, 3, 4.0f, u64(5) << 32, u8(6), s16(-7), 8u, 9u, 10u);
  EXPECT_EQ(r, 1 + 20 + 300 + 4000 + 5 + 6 - 7 + 8 + 9 + 10);
}

TEST_F(GuestAbi, ResultsAreHeldAsTheProcessorHoldsThem) {
  reg_set_s32(ctx, R_A0, -5);
  guest_abi::invoke(ctx, &guest::abi_narrow);
  EXPECT_EQ(ctx.gpr[R_V0].d[0], u64(s64(-6)));
  guest_abi::invoke(ctx, &guest::abi_unsigned);
  EXPECT_EQ(ctx.gpr[R_V0].d[0], 0xffffffff80000000ull);  // 32-bit values sign-extended
  reg_set_u32(ctx, R_A0, 0);
  guest_abi::invoke(ctx, &guest::abi_bool);
  EXPECT_EQ(ctx.gpr[R_V0].d[0], 1u);
  ctx.gpr[R_V0].d[0] = 77;
  reg_set_u32(ctx, R_A0, 9);
  guest_abi::invoke(ctx, &guest::abi_void);
  EXPECT_EQ(ctx.gpr[R_V0].d[0], 77u);  // a void function leaves v0 alone
  EXPECT_EQ(reg_u32(ctx, R_T9), 9u);
}

}  // namespace
