// Fill and invert passes: the A+D lists bit for bit, the packet frame around them, the order of
// the emissions, and the effect in GS memory through the run-time's GS.
#include "tests/guest/display/area_pass_test_support.h"

namespace fill_invert_passes_test {

using namespace area_pass_test;

constexpr u32 FILL = 0x1d0bf0, INVERT = 0x1d0f90;
constexpr u32 S = 0x200000;
constexpr u32 Z = 0xffffffff;

class FillInvert : public AreaPassTest {};

std::vector<Qword> strips(u32 width, u32 height) {
  std::vector<Qword> out;
  for (u32 j = 0; j < width / 64; ++j) {
    out.push_back(ad(0x0d, xyz(64 * j, 0, Z)));
    out.push_back(ad(0x05, xyz(64 * j + 64, height, Z)));
  }
  return out;
}

TEST_F(FillInvert, FillWritesFrameColourAndStrips) {
  surface(S, 640, 448, 1, 0x1a0000);
  call(FILL, S, 0x00ffffffu, 1u, 2u, 3u, 4u);
  std::vector<Qword> expected = {ad(0x4c, 0xd0 | 10ull << 16 | 0x00ffffffull << 32),
                                 ad(0x01, 0x04030201)};
  for (const Qword& q : strips(640, 448)) expected.push_back(q);
  EXPECT_EQ(ad_list(), expected);
  EXPECT_EQ(direct_code(), 0x50000000u | 23);
  EXPECT_EQ(gif_tag(), (Qword{0x8000 | 22, 0x10000000, 0xe, 0}));
  EXPECT_EQ(rstate_depth(), 0u);
  EXPECT_EQ(texstate_depth(), 0u);
  // The pass's render state, its packet, then the restored render and texture states.
  EXPECT_EQ(sent_packets(), (std::vector<u32>{15, 22, 15, 5}));
}

TEST_F(FillInvert, NarrowSurfacesAndLargeColourArguments) {
  struct Case {
    u16 width;
    u32 red, green, blue, alpha;
    u32 count;
    u64 rgbaq;
  };
  const Case cases[] = {
      {100, 0, 0, 0, 0x80, 4, 0x80000000ull},        // columns 0-63 only
      {63, 1, 2, 3, 4, 2, 0x04030201ull},            // no strip at all
      {64, 0x1ff, 0, 0, 0x100, 4, 0x1000001ffull},   // values past 255 spill over
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    surface(S, k.width, 32, 0, 0x2000);
    call(FILL, S, 0u, k.red, k.green, k.blue, k.alpha);
    EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), k.count);
    EXPECT_EQ(values_of(0x01), std::vector<u64>{k.rgbaq});
    EXPECT_EQ(values_of(0x05).size(), (k.count - 2) / 2);
  }
}

TEST_F(FillInvert, InvertKeepsAlphaAndRestoresTextureStateFirst) {
  surface(S, 640, 448, 0, 0x1a0000);
  call(INVERT, S);
  std::vector<Qword> expected = {ad(0x4c, 0xd0 | 10ull << 16 | 0xff000000ull << 32),
                                 ad(0x01, 0x00ffffff)};
  for (const Qword& q : strips(640, 448)) expected.push_back(q);
  EXPECT_EQ(ad_list(), expected);
  EXPECT_EQ(rstate_depth(), 0u);
  EXPECT_EQ(texstate_depth(), 0u);
  EXPECT_EQ(sent_packets(), (std::vector<u32>{15, 22, 5, 15}));
}

// Through the GS: the fill goes through the frame mask, and two inversions give the colour back
// without ever writing alpha.
TEST_F(FillInvert, FillAndInvertInGsMemory) {
  use_real_gs();
  render_core_test::clear_vram();
  surface(S, 64, 8, 0, 0x2000);
  call(FILL, S, 0u, 0x10u, 0x20u, 0x30u, 0x40u);
  call(FILL, S, 0xffff00ffu, 0xffu, 0xeeu, 0xddu, 0xccu);  // only green changes
  call(INVERT, S);
  end(render_test::VIF1);
  wait(render_test::VIF1);
  gs_batch_flush();
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 64; ++x)
      ASSERT_EQ(vram_read(PSMCT32, 0x20, 1, x, y), 0x40cf11efu) << x << "," << y;
  begin(render_test::VIF1);
  call(INVERT, S);
  end(render_test::VIF1);
  wait(render_test::VIF1);
  gs_batch_flush();
  EXPECT_EQ(vram_read(PSMCT32, 0x20, 1, 5, 5), 0x4030ee10u);
  EXPECT_EQ(vram_read(PSMCT32, 0x20, 1, 0, 8), 0u);  // below the Surface
}

}  // namespace fill_invert_passes_test

namespace fill_invert_passes_test {

// A width no game Surface has would need more qwords than the packet opens: the strips stop at
// the room, so nothing is written past the reserved qwords.
TEST_F(FillInvert, StripsStopAtThePacketsRoom) {
  surface(S, 0xffff, 16, 0, 0x2000);
  call(FILL, S, 0u, 1u, 2u, 3u, 4u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 2u + 2 * 254);  // 510 A+D qwords
  call(INVERT, S);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 2u + 2 * 254);  // 510 A+D qwords
  EXPECT_EQ(rstate_depth(), 0u);
}

}  // namespace fill_invert_passes_test
