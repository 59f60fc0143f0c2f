// 2D images and glyph batches: the converted vertex copies, the image drawn at its own size,
// the batch's order of states and sprites and its settings, and a glyph batch drawn from a
// texture in GS memory.
#include "runtime/gs/raster.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace draw2d_images_test {

using namespace draw2d_test;

constexpr u32 SURFACE_RECT = 0x1bfcc0, IMAGE_RECT = 0x1bfeb0, IMAGE_AT = 0x1bfe10,
              BATCH_BEGIN = 0x1c0140, BATCH_RECT = 0x1c0000, BATCH_END = 0x1c0230;
constexpr u32 HOLDER = 0x110000, V1 = 0x100000, V2 = 0x100010, V3 = 0x100020, V4 = 0x100030;
constexpr u32 COLOUR = 0x100040;

class Images : public Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    render_core_test::plant_surface(TEXTURE, {64, 32, 0, 1, 0, -1, 0, TEXTURE_GS});
    put_u32(HOLDER + 20, TEXTURE);
  }
  // The vertex writes of the primitives: RGBAQ, UV and XYZ values.
  static std::vector<GsWrite> vertex_writes(const std::vector<GsWrite>& w) {
    std::vector<GsWrite> out;
    for (const GsWrite& g : w)
      if (g.reg == 0x01 || g.reg == 0x03 || g.reg == 0x05 || g.reg == 0x0d) out.push_back(g);
    return out;
  }
};

TEST_F(Images, ImageRectConvertsColoursOnCopies) {
  vertex(V1, 10, 20, 30, 40, 0xff7f80ff);
  vertex(V2, 1, 2, 3, 4, 0x04030201);
  for (u32 entry : {IMAGE_RECT, SURFACE_RECT}) {
    SCOPED_TRACE(testing::Message() << std::hex << entry);
    test::gif_rec = {};
    begin(VIF1);
    call(entry, entry == IMAGE_RECT ? HOLDER : TEXTURE, V1, V2);
    run_vif1();
    const std::vector<GsWrite> w = writes();
    EXPECT_EQ(vertex_writes(w),
              (std::vector<GsWrite>{{0x01, rgbaq(0x40404080), {}},
                                    {0x03, uv(30 * 16, 40 * 16), {}},
                                    {0x0d, xyz((2048 + 10) * 16, (2048 + 20) * 16), {}},
                                    {0x01, rgbaq(0x01020101), {}},
                                    {0x03, uv(3 * 16, 4 * 16), {}},
                                    {0x05, xyz((2048 + 1) * 16, (2048 + 2) * 16), {}}}));
    // The texture bound, then the caller's texture state restored.
    const std::vector<u64> tex0 = values_of(w, GS_TEX0);
    ASSERT_EQ(tex0.size(), 2u);
    EXPECT_EQ(tex0_base(tex0[0]), TEXTURE_GS);
    EXPECT_EQ(tex0[1], 0u);
    EXPECT_EQ(get_u32(V1 + 8), 0xff7f80ffu);  // the caller's records unchanged
    EXPECT_EQ(get_u32(V2 + 8), 0x04030201u);
  }
}

TEST_F(Images, ImageAtDrawsTheWholeImageTexelForTexel) {
  colour(COLOUR, 0xff7f80ff);
  begin(VIF1);
  call(IMAGE_AT, HOLDER, 100u, 50u, COLOUR);
  run_vif1();
  EXPECT_EQ(vertex_writes(writes()),
            (std::vector<GsWrite>{{0x01, rgbaq(0x40404080), {}},
                                  {0x03, uv(0, 0), {}},
                                  {0x0d, xyz((2048 + 100) * 16, (2048 + 50) * 16), {}},
                                  {0x01, rgbaq(0x40404080), {}},
                                  {0x03, uv(64 * 16, 32 * 16), {}},
                                  {0x05, xyz((2048 + 164) * 16, (2048 + 82) * 16), {}}}));
  EXPECT_EQ(get_u32(COLOUR), 0xff7f80ffu);
}

// A batch: the bound texture state and one render state, the sprites, then the restored
// render state and texture state. No alpha test even with the flag, and no depth writes.
TEST_F(Images, BatchEmitsItsStatesOnceAroundTheSprites) {
  put_u8(guest::DRAW2D_ALPHA_TEST_FLAG, 1);
  vertex(V1, 0, 0, 0, 0, 0xffffffff);
  vertex(V2, 8, 8, 8, 8, 0xffffffff);
  const u32 depth = get_u32(guest::RSTATE_DEPTH), tex_depth = get_u32(guest::TEXSTATE_DEPTH);
  begin(VIF1);
  call(BATCH_BEGIN, HOLDER);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth + 1);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), tex_depth + 1);
  for (u32 i = 0; i < 3; ++i) call(BATCH_RECT, V1, V2);
  call(BATCH_END);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), tex_depth);
  run_vif1();

  const std::vector<GsWrite> w = writes();
  ASSERT_EQ(w.size(), 6u + 15u + 3u * 6u + 15u + 5u);
  // 'B' the bind (TEXFLUSH and the texture state), 'T' texture state, 'R' render state,
  // 'S' sprite.
  std::vector<u32> kinds;
  for (size_t i = 0; i < w.size();) {
    const char k = w[i].reg == GS_TEXFLUSH ? 'B'
                   : w[i].reg == GS_TEX0   ? 'T'
                   : w[i].reg == 0x01      ? 'S'
                                           : 'R';
    kinds.push_back(u32(k));
    i += k == 'T' ? 5 : k == 'S' || k == 'B' ? 6 : 15;
  }
  EXPECT_EQ(kinds, (std::vector<u32>{'B', 'R', 'S', 'S', 'S', 'R', 'T'}));
  EXPECT_EQ(tex0_base(w[1].value), TEXTURE_GS);
  const std::vector<GsWrite> set_up(w.begin() + 6, w.begin() + 21);
  EXPECT_EQ(values_of(set_up, 0x47)[0] & 1, 0u);            // ATE 0
  EXPECT_EQ(values_of(set_up, 0x4e)[0] >> 32 & 1, 1u);      // ZMSK: no depth writes
  EXPECT_EQ(values_of(set_up, 0x1b)[0] & 0x10, 0x10u);      // TME
  EXPECT_EQ(w[21].value, rgbaq(0x40808080));
}

// Glyphs of a texture in GS memory drawn through a batch with 2D blending off: MODULATE with
// the converted colour 0x80 gives the texels back.
TEST_F(Images, GlyphBatchDrawsTexelsIntoTheBackSurface) {
  use_real_gs();
  render_core_test::clear_vram();
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 64; ++x)
      vram_write(PSMCT32, TEXTURE_GS / 256, 1, x, y, 0x80000000u | (y << 16) | (x << 8) | 0x40);
  put_u8(guest::DRAW2D_BLEND_OFF, 1);
  // Glyph 1: texels (0, 0)-(8, 8) at (10, 10); glyph 2: texels (32, 16)-(40, 24) at (30, 12).
  vertex(V1, 10, 10, 0, 0, 0xffffffff);
  vertex(V2, 18, 18, 8, 8, 0xffffffff);
  vertex(V3, 30, 12, 32, 16, 0xffffffff);
  vertex(V4, 38, 20, 40, 24, 0xffffffff);
  begin(VIF1);
  call(BATCH_BEGIN, HOLDER);
  call(BATCH_RECT, V1, V2);
  call(BATCH_RECT, V3, V4);
  call(BATCH_END);
  run_vif1();
  gs_batch_flush();
  for (u32 y = 8; y < 24; ++y)
    for (u32 x = 8; x < 42; ++x) {
      u32 expected = 0;
      if (x >= 10 && x < 18 && y >= 10 && y < 18) expected = (y - 10) << 16 | (x - 10) << 8 | 0x40;
      if (x >= 30 && x < 38 && y >= 12 && y < 20)
        expected = (y - 12 + 16) << 16 | (x - 30 + 32) << 8 | 0x40;
      EXPECT_EQ(vram_read(PSMCT32, BACK_GS / 256, 10, x, y) & 0xffffff, expected)
          << x << "," << y;
    }
}

}  // namespace draw2d_images_test
