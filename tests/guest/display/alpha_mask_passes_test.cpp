// Alpha mask passes: the A+D lists and counts, the strips of 64 and 32 pixels, the one stretched
// sprite, and the GS effect of each pass.
#include "tests/guest/display/area_pass_test_support.h"

namespace alpha_mask_passes_test {

using namespace area_pass_test;

constexpr u32 FROM_TEXTURE = 0x1d1e40, MODULATE = 0x1d2300, SCALE = 0x1d26b0;
constexpr u32 A = 0x200000, B = 0x200100;
constexpr u32 Z = 0xffffffff;

class AlphaMask : public AreaPassTest {};

TEST_F(AlphaMask, AlphaFromTextureList) {
  surface(A, 640, 448, 1, 0x0c0000);  // source, 24-bit
  surface(B, 640, 448, 0, 0x1a0000);  // mask
  call(FROM_TEXTURE, A, B, 0x55u);
  const std::vector<Qword> list = ad_list();
  ASSERT_EQ(list.size(), 45u);
  EXPECT_EQ(direct_code(), 0x50000000u | 46);
  EXPECT_EQ(gif_tag(), (Qword{0x8000 | 45, 0x10000000, 0xe, 0}));
  const u64 tex0 = 0xc00 | 10ull << 14 | 0x01ull << 20 | 10ull << 26 | 9ull << 30 | 3ull << 34;
  EXPECT_EQ(std::vector<Qword>(list.begin(), list.begin() + 9),
            (std::vector<Qword>{ad(0x4c, 0xd0 | 10ull << 16 | 0x00ffffffull << 32), ad(0x3f, 1),
                                ad(0x06, tex0), ad(0x14, 0), ad(0x3b, 0x8055),
                                ad(0x03, uv16(0, 0)), ad(0x0d, xyz(0, 0, Z)),
                                ad(0x03, uv16(64 * 16, 448 * 16)), ad(0x05, xyz(64, 448, Z))}));
  EXPECT_EQ(list.back(), ad(0x05, xyz(640, 448, Z)));
  EXPECT_EQ(rstate_depth(), 0u);
  EXPECT_EQ(texstate_depth(), 0u);
}

TEST_F(AlphaMask, StripCountsAndTheStretchedSprite) {
  surface(A, 100, 64, 0, 0x2000);
  call(SCALE, A, A, 0x40u, 0u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 4u + 4 * 3);
  EXPECT_EQ(values_of(0x05).back(), xyz(96, 64, Z));

  surface(A, 640, 448, 0, 0x1a0000);
  call(SCALE, A, A, 0x40u, 0x12345678u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 84u);
  EXPECT_EQ(values_of(0x4c), std::vector<u64>{0xd0 | 10ull << 16 | 0x12345678ull << 32});

  surface(A, 16, 16, 0, 0x2000);
  call(SCALE, A, A, 0x40u, 0u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 4u);
  call(FROM_TEXTURE, A, A, 1u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 5u);

  surface(A, 640, 448, 0, 0x1a0000);
  surface(B, 320, 224, 3, 0x0c0000);
  call(MODULATE, A, B);
  EXPECT_EQ(ad_list(),
            (std::vector<Qword>{
                ad(0x4c, 0xd0 | 10ull << 16 | 0xff000000ull << 32), ad(0x3f, 1),
                ad(0x06, 0xc00 | 5ull << 14 | 9ull << 26 | 8ull << 30 | 3ull << 34),
                ad(0x14, 0x60), ad(0x03, 0x80008), ad(0x05, xyz(0, 0, Z)),
                ad(0x03, uv16(320 * 16 + 8, 224 * 16 + 8)), ad(0x05, xyz(640, 448, Z))}));
}

// Through the GS: the mask takes the texture's alpha where it is above 0, then scales the
// target's colour; the scale pass halves colours where the texture's alpha is set.
TEST_F(AlphaMask, MaskAndScaleInGsMemory) {
  use_real_gs();
  render_core_test::clear_vram();
  constexpr u32 TARGET = 0x200200;
  surface(A, 64, 8, 0, 0x2000);       // source with alpha in the left half only
  surface(B, 64, 8, 0, 0x4000);       // mask
  surface(TARGET, 64, 8, 0, 0x6000);  // target
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 64; ++x) {
      vram_write(PSMCT32, 0x20, 1, x, y, (x < 32 ? 0x40u : 0u) << 24 | 0x123456);
      vram_write(PSMCT32, 0x40, 1, x, y, 0x80000000u);
      vram_write(PSMCT32, 0x60, 1, x, y, 0x7f808080u);
    }
  call(FROM_TEXTURE, A, B, 0x80u);
  call(MODULATE, TARGET, B);
  end(render_test::VIF1);
  wait(render_test::VIF1);
  gs_batch_flush();
  EXPECT_EQ(vram_read(PSMCT32, 0x40, 1, 3, 3), 0x40000000u);   // alpha only, from the texel
  EXPECT_EQ(vram_read(PSMCT32, 0x40, 1, 40, 3), 0x80000000u);  // alpha 0 fails the test
  EXPECT_EQ(vram_read(PSMCT32, 0x60, 1, 3, 3), 0x7f404040u);   // x 0x40 / 0x80, alpha kept
  EXPECT_EQ(vram_read(PSMCT32, 0x60, 1, 40, 3), 0x7f808080u);  // x 0x80 / 0x80

  begin(render_test::VIF1);
  call(SCALE, TARGET, A, 0x40u, 0xff000000u);
  end(render_test::VIF1);
  wait(render_test::VIF1);
  gs_batch_flush();
  EXPECT_EQ(vram_read(PSMCT32, 0x60, 1, 3, 3), 0x7f202020u);
  EXPECT_EQ(vram_read(PSMCT32, 0x60, 1, 40, 3), 0x7f808080u);
}

}  // namespace alpha_mask_passes_test
