// The LWL..SDR family against a byte model of little-endian memory: the left/right pair at
// (a + n - 1, a) must read or write exactly the n bytes from a, for every misalignment.
#include "tests/support/guest_fixture.h"

#include "runtime/core/memory.h"

namespace {

using test::GuestTest;
using Unaligned = GuestTest;

// Accesses start between BASE + 8 and BASE + 15, so even an 8-byte one ends by BASE + 22 and
// leaves patterned bytes on both sides that would show a stray write.
constexpr u32 BASE = 0x1000;

void fill_pattern() {
  for (u32 i = 0; i < 32; ++i) mem_store8(BASE + i, u8(0x10 + i));
}

// Builds the value from the highest address down, so the byte at a ends lowest: n = 4 at BASE
// gives 0x13121110.
u64 model_load(u32 a, int n) {
  u64 v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | mem_load8(a + u32(i));
  return v;
}

TEST_F(Unaligned, LoadPairsReadTheBytesAtAnyOffset) {
  fill_pattern();
  for (u32 off = 0; off < 8; ++off) {
    u32 a = BASE + 8 + off;
    ctx.gpr[R_T0].d[0] = 0x0123456789abcdefull;
    ctx.gpr[R_T0].d[1] = 0x5555;
    mem_ldr(ctx, R_T0, a);
    mem_ldl(ctx, R_T0, a + 7);
    EXPECT_EQ(ctx.gpr[R_T0].d[0], model_load(a, 8)) << off;
    EXPECT_EQ(ctx.gpr[R_T0].d[1], 0x5555u) << "upper 64 bits are not the load's";

    ctx.gpr[R_T1].d[0] = 0x0123456789abcdefull;
    mem_lwr(ctx, R_T1, a);
    mem_lwl(ctx, R_T1, a + 3);
    // A completed word load is sign-extended from bit 31 into the 64-bit register, hence the chain
    // of casts.
    EXPECT_EQ(ctx.gpr[R_T1].d[0], u64(s64(s32(u32(model_load(a, 4)))))) << off;
  }
}

TEST_F(Unaligned, LwrKeepsTheUpperWordUnlessAligned) {
  put_u32(BASE, 0x80706050);
  ctx.gpr[R_T0].d[0] = 0x1111111122222222ull;
  mem_lwr(ctx, R_T0, BASE + 1);
  // Bytes 60 70 80 from BASE + 1 fill the low three bytes; 0x22 and the upper word stay.
  EXPECT_EQ(ctx.gpr[R_T0].d[0], 0x1111111122807060ull);
  mem_lwr(ctx, R_T0, BASE);
  // Aligned, LWR supplies all four bytes, so bit 31 is copied through the upper word.
  EXPECT_EQ(ctx.gpr[R_T0].d[0], 0xffffffff80706050ull);
}

TEST_F(Unaligned, StorePairsWriteExactlyTheirBytes) {
  for (u32 off = 0; off < 8; ++off) {
    fill_pattern();
    u32 a = BASE + 8 + off;
    ctx.gpr[R_T0].d[0] = 0xa1a2a3a4a5a6a7a8ull;
    mem_sdr(ctx, R_T0, a);
    mem_sdl(ctx, R_T0, a + 7);
    for (u32 i = 0; i < 32; ++i) {
      u32 at = BASE + i;
      // Byte k of the value lands at a + k, so at a itself want is 0xa8.
      u8 want = (at >= a && at < a + 8) ? u8(0xa1a2a3a4a5a6a7a8ull >> (8 * (at - a))) : u8(0x10 + i);
      EXPECT_EQ(get_u8(at), want) << "doubleword offset " << off << " byte " << i;
    }
    fill_pattern();
    mem_swr(ctx, R_T0, a);
    mem_swl(ctx, R_T0, a + 3);
    for (u32 i = 0; i < 32; ++i) {
      u32 at = BASE + i;
      u8 want = (at >= a && at < a + 4) ? u8(0xa5a6a7a8u >> (8 * (at - a))) : u8(0x10 + i);
      EXPECT_EQ(get_u8(at), want) << "word offset " << off << " byte " << i;
    }
  }
}

TEST_F(Unaligned, LoadsIntoR0WriteNothing) {
  fill_pattern();
  for (auto load : {mem_ldl, mem_ldr, mem_lwl, mem_lwr}) {
    load(ctx, R_ZERO, BASE + 3);
    EXPECT_EQ(ctx.gpr[R_ZERO].d[0], 0u);
  }
}

}  // namespace
