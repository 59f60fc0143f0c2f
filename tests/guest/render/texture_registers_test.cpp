// Texture register values of a Surface: the fields of TEX0, TEX1, the mip base pointers and TEXA
// written into the top texture state, the 9-qword block with its TEXFLUSH that reaches the GS,
// the values computed for other packet builders, and the register getter.
#include "tests/guest/render/texture_test_support.h"

namespace texture_registers_test {

using namespace texture_test;

// The first three are guest addresses that the tests run through call(); OUT receives the two
// values that SURFACE_REGS writes.
constexpr u32 BIND_SURFACE = 0x1cbcf0, SURFACE_REGS = 0x1cbbc0, GET_REG = 0x1cc820;
constexpr u32 S = 0x200000, OUT = 0x210000;
constexpr u32 TS_STACK = 0x3d2b00;

class TextureRegisters : public TextureTest {
 protected:
  // A 256 x 128 Surface at 0x100000 with `levels` levels at 0x110000, 0x120000...; widths 1..7.
  void mip_surface(u8 levels, s32 format = 0) {
    surface(S, {256, 128, format, levels, 0, -1, 1, 0x100000});
    // Addresses and widths are filled for levels 1 to 6 whatever `levels` says, so the count alone
    // decides which pointer registers a bind writes.
    for (u32 l = 1; l < 7; ++l) {
      put_u32(S + 60 + 4 * l, 0x100000 + 0x10000 * l);
      put_u8(S + 104 + l, u8(l + 1));
    }
  }
  // Reads the bottom entry, which is the top one until something is pushed. Each register value
  // sits 16 bytes after the one before, from TEX0 at +32 to TEXA at +96.
  u64 reg(u32 offset) { return get_u64(TS_STACK + offset); }
};

TEST_F(TextureRegisters, BindFillsTheTopEntryAndSendsItBehindATexflush) {
  start();
  mip_surface(4);
  // Markers: with four levels the first must be overwritten and the second must survive.
  put_u64(TS_STACK + 64, 0x5555);
  put_u64(TS_STACK + 80, 0x6666);
  call(BIND_SURFACE, S, 0x13u, 0x2c0000u, 1u);

  // GS addresses go in as units of 256 bytes: 0x100000 becomes 0x1000 and the palette's 0x2c0000
  // becomes 0x2c00. The sizes are powers of two, 8 for 256 and 7 for 128.
  const u64 tex0 = 0x1000 | 1ull << 14 | 0x13ull << 20 | 8ull << 26 | 7ull << 30 | 1ull << 34 |
                   0x2c00ull << 37 | 1ull << 61;
  EXPECT_EQ(reg(32), tex0);
  // The field holds the highest mip level, so four levels give 3.
  EXPECT_EQ(reg(48), 3ull << 2);
  EXPECT_EQ(reg(64), 0x1100 | 2ull << 14 | 0x1200ull << 20 | 3ull << 34 | 0x1300ull << 40 |
                         4ull << 54);
  EXPECT_EQ(reg(80), 0x6666u);  // five levels needed
  EXPECT_EQ(get_u64(TS_STACK + 112), 1ull << 34);  // staged TCC

  const std::vector<Qword> sent = qwords(RING_VIF1, pos(VIF1));
  ASSERT_EQ(sent.size(), 9u);
  // The counts nest: the DMA tag covers 8 qwords, DIRECT the 7 after the VIF codes, and the GIF
  // tag the 6 register writes.
  EXPECT_EQ(sent[0], (Qword{0x10000008, 0, 0, 0}));
  EXPECT_EQ(sent[1], (Qword{0x11000000, 0, 0, 0x50000007}));
  EXPECT_EQ(sent[2], (Qword{0x8006, 0x10000000, 0xe, 0}));
  EXPECT_EQ(sent[3], (Qword{0, 0, 0x3f, 0}));
  EXPECT_EQ(sent[4], (Qword{u32(tex0), u32(tex0 >> 32), 0x06, 0}));
  EXPECT_EQ(sent[8][2], 0x3bu);
  // The entry keeps its own counts.
  EXPECT_EQ(get_u32(TS_STACK + 12), 0x50000006u);
  // One less than the 6 sent, because the TEXFLUSH is only in the packet and not in the stored
  // entry.
  EXPECT_EQ(get_u32(TS_STACK + 16), 0x8005u);
}

TEST_F(TextureRegisters, LevelCountsTexaAndSizes) {
  struct Case {
    const char* name;
    u16 w, h;
    u8 levels;
    u32 psm;
    bool mip1, mip2;
    u32 ta0;  // byte +96 of the entry afterwards
    u32 tw, th;
  } const cases[] = {
      {"one level, 24-bit", 256, 128, 1, 1, false, false, 0xff, 8, 7},
      {"six levels, 16-bit", 256, 128, 6, 2, true, true, 0, 8, 7},
      {"16-bit S", 256, 128, 2, 10, true, false, 0, 8, 7},
      {"32-bit leaves TEXA", 256, 128, 1, 0, false, false, 0x42, 8, 7},
      {"1 x 1", 1, 1, 1, 0, false, false, 0x42, 0, 0},
      {"3 x 5", 3, 5, 1, 0, false, false, 0x42, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // googletest runs SetUp once per test, so the loop repeats it for each case.
    SetUp();
    start();
    mip_surface(c.levels);
    put_u16(S + 8, c.w);
    put_u16(S + 10, c.h);
    put_u64(TS_STACK + 64, 0x5555);
    put_u64(TS_STACK + 80, 0x6666);
    put_u8(TS_STACK + 96, 0x42);
    // The pixel format comes from this argument; the Surface's own format stays 0 in every case.
    call(BIND_SURFACE, S, c.psm, 0u, 0u);
    EXPECT_EQ(reg(64) != 0x5555, c.mip1);
    EXPECT_EQ(reg(80) != 0x6666, c.mip2);
    EXPECT_EQ(get_u8(TS_STACK + 96), c.ta0);
    // Sizes that are no power of two round up: 3 gives 2 (4 texels) and 5 gives 3 (8 texels).
    EXPECT_EQ((reg(32) >> 26) & 0xf, c.tw);
    EXPECT_EQ((reg(32) >> 30) & 0xf, c.th);
    EXPECT_EQ(reg(32) >> 37, 0u);  // no palette
    EXPECT_EQ(reg(48), u64(c.levels - 1) << 2);
  }
}

TEST_F(TextureRegisters, SixLevelsFillBothPointerRegisters) {
  start();
  mip_surface(6);
  call(BIND_SURFACE, S, 0u, 0u, 0u);
  // Six levels end at level 5, yet the register is written whole, with level 6's address and width
  // too.
  EXPECT_EQ(reg(80), 0x1400 | 5ull << 14 | 0x1500ull << 20 | 6ull << 34 | 0x1600ull << 40 |
                         7ull << 54);
}

TEST_F(TextureRegisters, RegsForOtherPacketBuildersKeepTheStackAlone) {
  start();
  // Staged TCC and a texture function of 1, which come back as the 3 at bit 34 below.
  put_u64(TS_STACK + 112, 1ull << 34 | 1ull << 35);
  put_u64(TS_STACK + 120, 0x60);
  struct Case {
    s32 format;
    u32 palette;
    bool palette_fields;
  } const cases[] = {{6, 0x2c0000, false}, {4, 0xffffffff, false}, {4, 0x2c0000, true},
                     {10, 0x300000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    mip_surface(1, c.format);
    put_u32(S + 92, c.palette);
    const u32 window = pos(VIF1);
    call(SURFACE_REGS, S, OUT, OUT + 8);
    const u64 base = 0x1000 | 1ull << 14 | 8ull << 26 | 7ull << 30 | 3ull << 34;
    const u64 psm = u64(get_u8(0x35d070 + u32(c.format))) << 20;
    const u64 palette = c.palette_fields ? u64(c.palette >> 8) << 37 | 1ull << 61 : 0;
    EXPECT_EQ(get_u64(OUT), base | psm | palette);
    EXPECT_EQ(get_u64(OUT + 8), 0x60u);
    EXPECT_EQ(pos(VIF1), window);
    // No bind has run, so the entry's TEX0 must still be 0.
    EXPECT_EQ(reg(32), 0u);
  }
  // No Surface (a material without its second one): the staged values alone.
  put_u64(OUT, 0x5555), put_u64(OUT + 8, 0x6666);
  call(SURFACE_REGS, 0u, OUT, OUT + 8);
  EXPECT_EQ(get_u64(OUT), 3ull << 34);
  EXPECT_EQ(get_u64(OUT + 8), 0x60u);
}

TEST_F(TextureRegisters, GetterReadsTheTopEntry) {
  start();
  call(0x1ca120);  // texstate_push
  // Written to the second entry, 128 bytes up, so a getter that still read the bottom one would
  // fail.
  for (u32 i = 0; i < 5; ++i) put_u64(TS_STACK + 128 + 32 + 16 * i, 0x100 + i);
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(call<u64>(GET_REG, i), u64(0x100 + i));
  // Indices outside 0 to 4 return all ones.
  EXPECT_EQ(call<u64>(GET_REG, 5), ~0ull);
  EXPECT_EQ(call<u64>(GET_REG, -1), ~0ull);
}

TEST_F(TextureRegisters, BoundValuesReachTheGs) {
  use_real_gs();
  start();
  mip_surface(4);
  call(BIND_SURFACE, S, 0x13u, 0x2c0000u, 1u);
  // The bind only queues its packet; the chain must be ended and waited for before the GS
  // registers can be compared.
  end(VIF1);
  wait(VIF1);
  EXPECT_EQ(gs.ctx[0].tex0, reg(32));
  EXPECT_EQ(gs.ctx[0].tex1, reg(48));
  EXPECT_EQ(gs.texa, reg(96));
}

}  // namespace texture_registers_test
