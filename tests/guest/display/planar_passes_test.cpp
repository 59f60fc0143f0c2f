// The full-area pass frame and the three-plane texture passes: the block each pass leaves in the
// VIF1 chain (its render state, one DIRECT packet, the restored states), the Surfaces bound
// inline, the columns scaled onto the destination, the two palette halves, the blend settings,
// and the GS register values a Surface gives.
#include "tests/guest/render/texture_test_support.h"

namespace planar_passes_test {

using namespace texture_test;

constexpr u32 SCALED_COPY = 0x1d2b40, SPLIT_COPY = 0x1d3450, BLEND = 0x1d3b30;
constexpr u32 DST = 0x200000, SRC = 0x200200;
constexpr u32 RS_DEPTH = 0x399af4, TS_DEPTH = 0x399af0;

u64 value(const Qword& q) { return u64(q[0]) | u64(q[1]) << 32; }

class PlanarPasses : public TextureTest {
 protected:
  void surfaces(u16 dw, u16 dh, u16 sw, u16 sh, s32 dst_format = 0, u32 palette = 0x3f0000) {
    surface(DST, {dw, dh, dst_format, 1, 0, -1, 0, 0x100000});
    surface(SRC, {sw, sh, 4, 1, 1, -1, 0, 0x300000});
    put_u32(SRC + 92, palette);
  }
  // The pass's blocks: render state, DIRECT packet, restored render and texture states.
  std::vector<Tag> blocks() {
    std::vector<Tag> t = tags(VIF1, RING_VIF1);
    EXPECT_EQ(t.size(), 4u);
    if (t.size() != 4) t.resize(4);
    return t;
  }
  // The A+D writes of the DIRECT packet, checking its frame: n + 3 qwords in the chain.
  std::vector<Qword> packet(const Tag& t) {
    EXPECT_EQ(t.id, 1u);
    if (t.data.size() < 2) return {};
    const u32 n = t.qwc - 2;
    EXPECT_EQ(t.data[0], (Qword{0, 0, 0, 0x50000000u | (n + 1)}));
    EXPECT_EQ(t.data[1], (Qword{0x8000 | n, 0x10000000, 0xe, 0}));
    return std::vector<Qword>(t.data.begin() + 2, t.data.end());
  }
};

TEST_F(PlanarPasses, ScaledCopyCoversTheDestinationInScaledColumns) {
  for (u32 filter : {0u, 1u}) {
    SCOPED_TRACE(filter);
    SetUp();
    start();
    surfaces(512, 448, 320, 224);
    call(SCALED_COPY, DST, SRC, 0xff000000u, filter);
    const std::vector<Tag> b = blocks();
    EXPECT_EQ(b[0].qwc, 16u);
    EXPECT_EQ(b[2].qwc, 16u);
    EXPECT_EQ(b[3].qwc, 7u);
    EXPECT_EQ(get_u32(RS_DEPTH), 0u);
    EXPECT_EQ(get_u32(TS_DEPTH), 0u);
    const std::vector<Qword> ad = packet(b[1]);
    ASSERT_EQ(ad.size(), 24u);
    EXPECT_EQ(ad[0], (Qword{0x80 | 8 << 16, 0xff000000, 0x4c, 0}));
    EXPECT_EQ(ad[1], (Qword{1, 0, 0x3f, 0}));
    EXPECT_EQ(value(ad[2]), 0x3000 | 5ull << 14 | 0x13ull << 20 | 9ull << 26 | 8ull << 30 |
                                3ull << 34 | 0x3f00ull << 37 | 1ull << 61);
    EXPECT_EQ(value(ad[3]), filter ? 0x60u : 0u);
    const u32 off = filter ? 8 : 0;
    EXPECT_EQ(ad[4], (Qword{off | off << 16, 0, 0x03, 0}));
    EXPECT_EQ(ad[5], (Qword{0, 0xffffffff, 0x0d, 0}));
    EXPECT_EQ(ad[6], (Qword{(1024 + off) | (224 * 16 + off) << 16, 0, 0x03, 0}));
    EXPECT_EQ(ad[7], (Qword{102 * 16 | (448 * 16) << 16, 0xffffffff, 0x05, 0}));
    // Five columns 102 pixels wide: the last ends at 510, two columns short.
    EXPECT_EQ(ad[21], (Qword{408 * 16, 0xffffffff, 0x0d, 0}));
    EXPECT_EQ(ad[22][0] & 0xffff, 320u * 16 + off);
    EXPECT_EQ(ad[23][0] & 0xffff, 510u * 16);
  }
}

TEST_F(PlanarPasses, NarrowSourceWritesOnlyTheRegisters) {
  struct Case {
    const char* name;
    u32 entry;
    u32 count;
  } const cases[] = {{"scaled copy", SCALED_COPY, 4}, {"split copy", SPLIT_COPY, 5},
                     {"blend", BLEND, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    start();
    surfaces(640, 448, 63, 32);
    call(c.entry, DST, SRC, 0u, 0u);
    EXPECT_EQ(packet(blocks()[1]).size(), c.count);
  }
}

TEST_F(PlanarPasses, SplitCopyDrawsTheSourceIntoEachHalfThroughEachPalette) {
  start();
  surfaces(128, 9, 64, 16);
  call(SPLIT_COPY, DST, SRC, 0x00ffffffu, 0u);
  const std::vector<Qword> ad = packet(blocks()[1]);
  ASSERT_EQ(ad.size(), 13u);
  EXPECT_EQ((value(ad[2]) >> 37) & 0x3fff, 0x3f00u);
  EXPECT_EQ(ad[8][2], 0x06u);
  EXPECT_EQ((value(ad[8]) >> 37) & 0x3fff, 0x3f04u);
  EXPECT_EQ(value(ad[8]) & ((1ull << 37) - 1), value(ad[2]) & ((1ull << 37) - 1));
  // Rows 0 to 4, then 4 to 9; both runs sample the whole source.
  EXPECT_EQ(ad[5][0] >> 16, 0u);
  EXPECT_EQ(ad[7][0] >> 16, 4u * 16);
  EXPECT_EQ(ad[10][0] >> 16, 4u * 16);
  EXPECT_EQ(ad[12][0] >> 16, 9u * 16);
  EXPECT_EQ(ad[6], ad[11]);
  EXPECT_EQ(ad[6][0] >> 16, 16u * 16);
}

TEST_F(PlanarPasses, BlendByDestinationAlphaSettings) {
  start();
  surfaces(64, 32, 64, 32, 2);
  call(BLEND, DST, SRC, 0xff000000u);
  const std::vector<Tag> b = blocks();
  // The pass's render state: COLCLAMP on, ALPHA (Cs - Cd) * Ad + Cd, dithering into 16 bits.
  EXPECT_EQ(value(b[0].data[1]), 1u);
  EXPECT_EQ(value(b[0].data[5]), 0x54u);
  EXPECT_EQ(value(b[0].data[9]), 1u);
  EXPECT_EQ(value(b[0].data[12]) & 0x40, 0x40u);  // PRIM ABE
  const std::vector<Qword> ad = packet(b[1]);
  ASSERT_EQ(ad.size(), 8u);
  EXPECT_EQ(value(ad[2]) >> 37, 0u);  // no palette fields
  EXPECT_EQ(value(ad[3]), 0u);
  EXPECT_EQ(ad[4][0], 0u);  // no half-texel offset
  EXPECT_EQ(value(ad[0]) & 0x3f000000, 2u << 24);

  // Dithering follows the destination's format only.
  SetUp();
  start();
  surfaces(64, 32, 64, 32, 0);
  call(BLEND, DST, SRC, 0xff000000u);
  EXPECT_EQ(value(blocks()[0].data[9]), 0u);
}

TEST_F(PlanarPasses, DamagedWideSourceStaysInsideThePacketRoom) {
  start();
  surfaces(640, 448, 65535, 32);
  call(SCALED_COPY, DST, SRC, 0u, 0u);
  EXPECT_EQ(packet(blocks()[1]).size(), 4u + 4u * 126u);  // 510 A+D qwords hold 126 columns
}

TEST_F(PlanarPasses, RegisterValuesOfASurface) {
  const std::pair<u32, u32> sizes[] = {{0, 0},   {1, 0},   {2, 1},   {3, 2},  {224, 8},
                                       {320, 9}, {448, 9}, {512, 9}, {640, 10}};
  for (const auto& [n, k] : sizes) EXPECT_EQ(guest::pass_log2_ceil(n), k) << n;
  surface(DST, {640, 448, 0, 1, 0, -1, 0, 0x1a4000});
  const u64 tex0 = guest::pass_tex0_value(DST, 0x02, 448);
  EXPECT_EQ(tex0, 0x1a40 | 10ull << 14 | 2ull << 20 | 10ull << 26 | 9ull << 30 | 3ull << 34);
  EXPECT_EQ(guest::pass_frame_value(DST, 0x02, 0xff),
            0xd2 | 10ull << 16 | 2ull << 24 | 0xffull << 32);
}

}  // namespace planar_passes_test
