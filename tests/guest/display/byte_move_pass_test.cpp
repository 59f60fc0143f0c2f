// Byte move pass: the 16-bit views chosen per Surface and flag, one and two halves, the sprite
// grid, and the effect in GS memory: byte 1 of each source word lands in byte 3 of the
// destination word.
#include "tests/guest/display/area_pass_test_support.h"

namespace byte_move_pass_test {

using namespace area_pass_test;

constexpr u32 PASS = 0x1d0460;
constexpr u32 DEST = 0x200000, SOURCE = 0x200100;

class ByteMove : public AreaPassTest {};

u64 tex0(u32 gs, u32 tw, u32 th, u32 psm) {
  return (gs >> 8) | 10ull << 14 | u64(psm) << 20 | u64(tw) << 26 | u64(th) << 30 | 3ull << 34;
}

TEST_F(ByteMove, OneHalfOnADepthViewOfOneSurface) {
  surface(DEST, 640, 448, 1, 0x1a0000);
  call(PASS, DEST, DEST, 0u);
  const std::vector<Qword> list = ad_list();
  ASSERT_EQ(list.size(), 168u);
  const std::vector<Qword> head = {
      ad(0x18, 0), ad(0x40, 640ull << 16 | 896ull << 48),
      ad(0x4c, 0xd0 | 10ull << 16 | 0x32ull << 24 | 0x3fffull << 32), ad(0x3f, 1), ad(0x14, 0),
      ad(0x3b, 0x80ull << 32), ad(0x01, 0x80808080 | 0x3f800000ull << 32),
      ad(0x06, tex0(0x1a0000, 10, 10, 0x32))};
  EXPECT_EQ(std::vector<Qword>(list.begin(), list.begin() + 8), head);
  EXPECT_EQ(std::vector<Qword>(list.begin() + 8, list.begin() + 12),
            (std::vector<Qword>{ad(0x03, uv16(8, 8)), ad(0x05, xyz(8, 0, 0)),
                                ad(0x03, uv16(8 * 16 + 8, 896 * 16 + 8)),
                                ad(0x05, xyz(16, 896, 0))}));
  EXPECT_EQ(list.back(), ad(0x05, xyz(640, 896, 0)));
  EXPECT_EQ(rstate_depth(), 0u);
  EXPECT_EQ(texstate_depth(), 0u);
}

TEST_F(ByteMove, ViewsAndHalvesByFormatFlagAndHeight) {
  struct Case {
    u16 height;
    s32 dest_format, source_format;
    u32 flag;
    u32 frame_psm, tex_psm, count;
  };
  const Case cases[] = {
      {448, 0, 1, 1, 0x02, 0x02, 168},
      {512, 0, 3, 0, 0x02, 0x32, 329},
      {512, 0, 3, 1, 0x02, 0x02, 329},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.height << " " << k.flag);
    surface(DEST, 640, k.height, k.dest_format, 0x1a0000);
    surface(SOURCE, 640, k.height, k.source_format, 0x0c0000);
    call(PASS, DEST, SOURCE, k.flag);
    EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), k.count);
    EXPECT_EQ((values_of(0x4c).at(0) >> 24) & 0x3f, k.frame_psm);
    const std::vector<u64> tex = values_of(0x06);
    for (u64 t : tex) EXPECT_EQ((t >> 20) & 0x3f, k.tex_psm);
    if (k.height < 512) continue;
    // Two halves: the second texture starts half the byte size further on.
    ASSERT_EQ(tex.size(), 2u);
    EXPECT_EQ(tex[0], tex0(0x0c0000, 10, 9, k.tex_psm));
    EXPECT_EQ(tex[1] & 0x3fff, (tex[0] & 0x3fff) + 0xa00);
    const std::vector<u64> corners = values_of(0x05);
    ASSERT_EQ(corners.size(), 160u);
    EXPECT_EQ(corners[0], xyz(8, 0, 0));
    EXPECT_EQ(corners[1], xyz(16, 512, 0));
    EXPECT_EQ(corners[80], xyz(8, 512, 0));
    EXPECT_EQ(corners[81], xyz(16, 1024, 0));
    const std::vector<u64> uvs = values_of(0x03);
    EXPECT_EQ(uvs[81], uv16(8 * 16 + 8, 512 * 16 + 8));
  }
}

// Destinations wider than the packet's room allows (992 pixels in two halves, 2000 in one) get
// the blocks that fit.
TEST_F(ByteMove, BlocksStopAtThePacketsRoom) {
  surface(DEST, 2048, 512, 0, 0x0);
  call(PASS, DEST, DEST, 0u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 9u + 8 * 62);
  surface(DEST, 2048, 448, 0, 0x0);
  call(PASS, DEST, DEST, 0u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 8u + 4 * 125);  // 510 A+D qwords
  surface(DEST, 992, 512, 0, 0x0);
  call(PASS, DEST, DEST, 0u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 9u + 8 * 62);
}

TEST_F(ByteMove, NarrowDestinationDrawsNoSprite) {
  surface(DEST, 7, 16, 0, 0x2000);
  call(PASS, DEST, DEST, 0u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 8u);
  EXPECT_TRUE(values_of(0x05).empty());
}

// Through the GS: green of a colour buffer moves into the alpha byte of another one.
TEST_F(ByteMove, GreenMovesIntoAlphaInGsMemory) {
  use_real_gs();
  render_core_test::clear_vram();
  surface(DEST, 64, 32, 0, 0x2000);
  surface(SOURCE, 64, 32, 0, 0x4000);
  auto source_word = [](u32 x, u32 y) { return 0x5a000000u | (x * 3 + y * 7) << 8 | 0x99u; };
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 64; ++x) {
      vram_write(PSMCT32, 0x20, 1, x, y, 0x00c0ffee);
      vram_write(PSMCT32, 0x40, 1, x, y, source_word(x, y));
    }
  call(PASS, DEST, SOURCE, 0u);
  end(render_test::VIF1);
  wait(render_test::VIF1);
  gs_batch_flush();
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 64; ++x) {
      const u32 moved = (source_word(x, y) >> 8) & 0xff;
      ASSERT_EQ(vram_read(PSMCT32, 0x20, 1, x, y), moved << 24 | 0x00c0ffee) << x << "," << y;
      ASSERT_EQ(vram_read(PSMCT32, 0x40, 1, x, y), source_word(x, y));
    }
}

}  // namespace byte_move_pass_test
