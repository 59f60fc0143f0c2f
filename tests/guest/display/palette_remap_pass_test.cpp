// Palette remap pass: the palette record rebuilt and acquired as a transient texture on every
// call (placed above the persistent stack, uploaded, given back), TEX0_1 with PSMT8H and the
// CLUT load, the strips texel for pixel, and the effect through the GS with a frame mask.
#include "tests/guest/display/area_pass_test_support.h"

namespace palette_remap_pass_test {

using namespace area_pass_test;

constexpr u32 PASS = 0x1cffc0;
constexpr u32 PALETTE = 0x3d3f00, COLOURS = 0x35cc70;
constexpr u32 TARGET = 0x200000, SOURCE = 0x200100, RESERVE = 0x200200;
constexpr u32 PAL_KIND_SURFACE = 4;  // the palette-upload kind of a palette record

class PaletteRemap : public AreaPassTest {
 protected:
  void SetUp() override {
    AreaPassTest::SetUp();
    for (u32 i = 0; i < 256; ++i) put_u32(COLOURS + 4 * i, 0x01010101u * i ^ 0x00ff0000u);
    // The game's upload kind of format 10 on the VIF road: its record's own palette data.
    put_u32(guest::TEX_PALETTE_KINDS_VIF + 4 * (10 - 3), PAL_KIND_SURFACE);
  }

 public:
  // GS memory below `top` kept on the persistent stack: transient textures start there.
  void reserve(u32 top) {
    render_core_test::plant_surface(RESERVE, {64, u16(top / 8192 * 32), 0});
    guest::gsmem_alloc_persistent(ctx, guest::GSMEM_AREA, RESERVE);
    ASSERT_EQ(guest::gsmem_persistent_top(ctx), top);
  }
  // The texture words the acquire and release leave: uploads queued, transient uses, half.
  std::vector<u32> texture_words() {
    return {get_u32(guest::TEX_PENDING_UPLOADS), get_u16(guest::TEX_TRANSIENT_USES),
            get_u32(guest::TEX_HALF_INDEX)};
  }
};

TEST_F(PaletteRemap, WritesTheListAndUsesThePaletteOnce) {
  surface(TARGET, 640, 448, 0, 0x1a0000);
  surface(SOURCE, 640, 448, 3, 0x0c0000);
  reserve(0x2f0000);
  call(PASS, TARGET, SOURCE, 0xffff00ffu);

  // One upload queued; the palette's page given back and the transient halves swapped.
  EXPECT_EQ(texture_words(), (std::vector<u32>{1, 0, 1}));
  EXPECT_EQ(get_u32(PALETTE + guest::SURFACE_PALETTE_GS_ADDR), guest::SURFACE_NOT_RESIDENT);
  EXPECT_EQ(get_u32(PALETTE + guest::SURFACE_FORMAT), 10u);
  EXPECT_EQ(get_u32(PALETTE + guest::SURFACE_PALETTE_DATA), COLOURS);

  const std::vector<Qword> list = ad_list();
  ASSERT_EQ(list.size(), 46u);
  // TBP0 0xc00, TBW 10, PSMT8H, TW 10, TH 9, TCC, DECAL, CBP 0x2f00 (the persistent top),
  // CPSM 0, CSM 0, CLD 1.
  const u64 tex0 = 0xc00 | 10ull << 14 | 0x1bull << 20 | 10ull << 26 | 9ull << 30 | 1ull << 34 |
                   1ull << 35 | 0x2f00ull << 37 | 1ull << 61;
  const std::vector<Qword> head = {ad(0x18, 0), ad(0x40, 640ull << 16 | 448ull << 48),
                                   ad(0x4c, 0xd0 | 10ull << 16 | 0xffff00ffull << 32),
                                   ad(0x3f, 1), ad(0x14, 0), ad(0x06, tex0)};
  EXPECT_EQ(std::vector<Qword>(list.begin(), list.begin() + 6), head);
  EXPECT_EQ(std::vector<Qword>(list.begin() + 6, list.begin() + 10),
            (std::vector<Qword>{ad(0x03, uv16(8, 8)), ad(0x0d, xyz(0, 0, 0)),
                                ad(0x03, uv16(64 * 16 + 8, 448 * 16 + 8)),
                                ad(0x05, xyz(64, 448, 0))}));
  EXPECT_EQ(list.back(), ad(0x05, xyz(640, 448, 0)));
  EXPECT_EQ(rstate_depth(), 0u);
  EXPECT_EQ(texstate_depth(), 0u);
}

TEST_F(PaletteRemap, NarrowSourceStillPlacesAndReleasesThePalette) {
  surface(TARGET, 32, 32, 0, 0x2000);
  surface(SOURCE, 32, 32, 0, 0x4000);
  for (int i = 0; i < 2; ++i) call(PASS, TARGET, SOURCE, 0u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 6u);
  // Two uploads; each release ends its half's last use.
  EXPECT_EQ(texture_words(), (std::vector<u32>{2, 0, 0}));
  EXPECT_EQ(get_u32(guest::GSMEM_AREA + guest::GSM_TRANSIENT_COUNT), 0u);
}

// Through the GS: the palette uploaded by the acquire (reordered for CSM1 on the way), the
// source's top bytes picking its colours; only green is written.
TEST_F(PaletteRemap, RecoloursGreenThroughThePalette) {
  use_real_gs();
  render_core_test::clear_vram();
  reserve(0x10000);  // the palette at block 0x100
  for (u32 i = 0; i < 256; ++i) put_u32(COLOURS + 4 * i, 0xff000000u | i << 8 | 0x77);
  surface(TARGET, 64, 4, 0, 0x2000);
  surface(SOURCE, 64, 4, 0, 0x4000);
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 64; ++x) {
      vram_write(PSMCT32, 0x20, 1, x, y, 0x11223344);
      vram_write(PSMCT32, 0x40, 1, x, y, (x * 4 + y) << 24 | 0x00abcdef);
    }
  call(PASS, TARGET, SOURCE, 0xffff00ffu);
  end(render_test::VIF1);
  wait(render_test::VIF1);
  gs_batch_flush();
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 64; ++x)
      ASSERT_EQ(vram_read(PSMCT32, 0x20, 1, x, y), 0x11220044u | ((x * 4 + y) & 0xff) << 8)
          << x << "," << y;
}

}  // namespace palette_remap_pass_test
