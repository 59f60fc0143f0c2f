// GS mip-level generation: the DIRECT packet that draws each level from the one above, the
// render and texture states saved around it, and the levels the GS draws from level 0.
#include "tests/guest/render/texture_test_support.h"

namespace mip_generation_test {

using namespace texture_test;

constexpr u32 GEN_MIPS = 0x1cc0a0;
constexpr u32 S = 0x200000;
constexpr u32 RS_DEPTH = 0x399af4, TS_DEPTH = 0x399af0;

Qword ad_q(u32 reg, u64 v) { return {u32(v), u32(v >> 32), reg, 0}; }

class MipGeneration : public TextureTest {
 protected:
  void mip_surface(u16 w, u16 h, u8 levels) {
    surface(S, {w, h, 0, levels, 0, -1, 0, 0x100000});
    for (u32 l = 1; l < levels; ++l) put_u32(S + 60 + 4 * l, 0x100000 + 0x10000 * l);
  }
};

TEST_F(MipGeneration, PacketDrawsEachLevelFromTheOneAbove) {
  start();
  mip_surface(256, 128, 4);
  call(GEN_MIPS, S);
  const std::vector<Tag> t = tags(VIF1, RING_VIF1);
  ASSERT_EQ(t.size(), 4u);
  // The pass's render state, the packet, then the restored texture and render states.
  EXPECT_EQ(t[0].qwc, 16u);
  EXPECT_EQ(t[2].qwc, 7u);
  EXPECT_EQ(t[3].qwc, 16u);
  const Tag& p = t[1];
  EXPECT_EQ(p.id, 1u);
  ASSERT_EQ(p.qwc, 30u);
  EXPECT_EQ(p.data[0], (Qword{0, 0, 0, 0x5000001d}));
  EXPECT_EQ(p.data[1], (Qword{0x801c, 0x10000000, 0xe, 0}));
  EXPECT_EQ(p.data[2], ad_q(0x14, 0x60));
  const u64 far = 0xffffffffull << 32;
  const std::vector<Qword> first = {
      ad_q(0x06, 0x1000 | 4ull << 14 | 8ull << 26 | 7ull << 30 | 12ull << 32),
      ad_q(0x4c, 0x88 | 2ull << 16),
      ad_q(0x3f, 1),
      ad_q(0x03, 0x10 | 0x10ull << 16),
      ad_q(0x01, 0xffffffff),
      ad_q(0x0d, far),
      ad_q(0x03, 257 * 16 | (129 * 16ull) << 16),
      ad_q(0x01, 0xffffffff),
      ad_q(0x05, 0x800 | 0x400ull << 16 | far)};
  EXPECT_EQ(std::vector<Qword>(p.data.begin() + 3, p.data.begin() + 12), first);
  // The second level: from 128 x 64 at 0x110000 into 0x120000.
  EXPECT_EQ(p.data[12], ad_q(0x06, 0x1100 | 2ull << 14 | 7ull << 26 | 6ull << 30 | 12ull << 32));
  EXPECT_EQ(p.data[13], ad_q(0x4c, 0x90 | 1ull << 16));
  EXPECT_EQ(p.data[20], ad_q(0x05, 64 * 16 | (32 * 16ull) << 16 | far));
  EXPECT_EQ(p.data[29], ad_q(0x05, 32 * 16 | (16 * 16ull) << 16 | far));
  EXPECT_EQ(get_u32(RS_DEPTH), 0u);
  EXPECT_EQ(get_u32(TS_DEPTH), 0u);
}

TEST_F(MipGeneration, OneLevelWritesNothing) {
  start();
  mip_surface(64, 64, 1);
  call(GEN_MIPS, S);
  EXPECT_TRUE(tags(VIF1, RING_VIF1).empty());
  EXPECT_EQ(get_u32(RS_DEPTH), 0u);
  EXPECT_EQ(get_u32(TS_DEPTH), 0u);
}

// Each texel of level 1 is the mean of its 2 x 2 block of level 0; level 2 of level 1's.
TEST_F(MipGeneration, GsDrawsTheMeanOfEachBlock) {
  use_real_gs();
  render_core_test::clear_vram();
  start();
  mip_surface(16, 16, 3);
  auto texel = [](u32 x, u32 y) {
    return (4 * x) | (8 * y) << 8 | (4 * (x ^ y)) << 16 | 0x80u << 24;
  };
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) vram_write(PSMCT32, 0x1000, 1, x, y, texel(x, y));
  call(GEN_MIPS, S);
  finish_frame();
  auto mean = [](u32 a, u32 b, u32 c, u32 d) {
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
      const u32 sum = (a >> shift & 0xff) + (b >> shift & 0xff) + (c >> shift & 0xff) +
                      (d >> shift & 0xff);
      out |= (sum / 4) << shift;
    }
    return out;
  };
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) {
      const u32 want = mean(texel(2 * x, 2 * y), texel(2 * x + 1, 2 * y),
                            texel(2 * x, 2 * y + 1), texel(2 * x + 1, 2 * y + 1));
      EXPECT_EQ(vram_read(PSMCT32, 0x1100, 1, x, y), want) << x << "," << y;
    }
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 4; ++x) {
      auto l1 = [&](u32 i, u32 j) { return vram_read(PSMCT32, 0x1100, 1, i, j); };
      EXPECT_EQ(vram_read(PSMCT32, 0x1200, 1, x, y),
                mean(l1(2 * x, 2 * y), l1(2 * x + 1, 2 * y), l1(2 * x, 2 * y + 1),
                     l1(2 * x + 1, 2 * y + 1)))
          << x << "," << y;
    }
  EXPECT_EQ(vram_read(PSMCT32, 0x1100, 1, 8, 0), 0u);  // nothing right of the level
}

}  // namespace mip_generation_test
