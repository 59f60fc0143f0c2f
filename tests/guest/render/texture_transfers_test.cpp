// Texture image and palette transfers: the exact blocks each builder appends to a packet
// context on both roads and both contexts (headers, IMAGE tags, references to the data in place,
// the inline reordered palette), the rectangles of indexed images sent as their 32-bit view,
// chunking of large levels, and an upload that reaches GS memory through the DMAC.
#include <string>

#include "tests/guest/render/texture_test_support.h"

namespace texture_transfers_test {

using namespace texture_test;

constexpr u32 XFER_PALETTE = 0x1caf60, XFER_LEVELS = 0x1cb3b0;
constexpr u32 S = 0x200000, DATA = 0x100000;

Qword ad_q(u32 reg, u64 v) { return {u32(v), u32(v >> 32), reg, 0}; }
u64 bitbltbuf(u32 dbp, u32 dbw, u32 dpsm) {
  return u64(dbp) << 32 | u64(dbw) << 48 | u64(dpsm) << 56;
}
u64 trxreg(u32 w, u32 h) { return w | u64(h) << 32; }
// The PACKED header after its tag: TRXPOS, BITBLTBUF, TRXREG, TRXDIR.
std::vector<Qword> header(bool eop, u64 blt, u64 reg) {
  return {{0x8004u & (eop ? 0xffffu : 0x7fffu), 0x10000000, 0xe, 0}, ad_q(0x51, 0),
          ad_q(0x50, blt), ad_q(0x52, reg), ad_q(0x53, 0)};
}
Qword image_tag(u32 nloop, bool eop) { return {nloop | (eop ? 0x8000u : 0u), 0x08000000, 0, 0}; }

class TextureTransfers : public TextureTest {};

TEST_F(TextureTransfers, SixteenColoursOnTheVifRoadThroughEitherContext) {
  start();
  struct Case {
    u32 context, ring;
    std::vector<Qword> expected;
  };
  std::vector<Qword> vif1 = {{0x10000006, 0, 0, 0}, {0x11000000, 0, 0, 0x50000005}};
  for (const Qword& q : header(true, bitbltbuf(0x2c00, 1, 0), trxreg(8, 2))) vif1.push_back(q);
  for (const Qword& q : std::vector<Qword>{{0x10000002, 0, 0, 0},
                                           {0, 0, 0, 0x50000001},
                                           image_tag(4, true),
                                           {0x30000004, DATA, 0, 0x50000004}})
    vif1.push_back(q);
  std::vector<Qword> gif = {{0x10000005, 0, 0, 0}};
  for (const Qword& q : header(true, bitbltbuf(0x2c00, 1, 0), trxreg(8, 2))) gif.push_back(q);
  for (const Qword& q :
       std::vector<Qword>{{0x10000001, 0, 0, 0}, image_tag(4, true), {0x30000004, DATA, 0, 0}})
    gif.push_back(q);
  for (const Case& c : {Case{VIF1, RING_VIF1, vif1}, Case{GIF, RING_GIF, gif}}) {
    SCOPED_TRACE(c.context == VIF1 ? "VIF1 context" : "GIF context");
    const u32 from = pos(c.context) ? pos(c.context) : c.ring;
    call(XFER_PALETTE, c.context, DATA, 0x2c0000u, 0u, 0u, 16u);
    EXPECT_EQ(qwords(from, pos(c.context)), c.expected);
  }
}

TEST_F(TextureTransfers, GifRoadPalettesEndThePath3PacketOnlyWhenLast) {
  start(true);
  for (u32 last : {1u, 0u}) {
    SCOPED_TRACE(last);
    const u32 from = pos(GIF) ? pos(GIF) : RING_GIF;
    call(XFER_PALETTE, GIF, DATA, 0x2c0000u, 0u, last, 256u);
    std::vector<Qword> expected = {{0x10000006, 0, 0, 0}};
    for (const Qword& q : header(false, bitbltbuf(0x2c00, 4, 0), trxreg(16, 16)))
      expected.push_back(q);
    expected.push_back(image_tag(64, last != 0));
    expected.push_back({0x30000040, DATA, 0, 0});
    EXPECT_EQ(qwords(from, pos(GIF)), expected);
  }
}

TEST_F(TextureTransfers, InlinePaletteIsReorderedIntoThePacket) {
  start(true);
  for (u32 i = 0; i < 256; ++i) put_u32(DATA + 4 * i, 0xc0000000u | i);
  call(XFER_PALETTE, GIF, DATA, 0x2c0000u, 1u, 1u, 256u);
  const std::vector<Tag> t = tags(GIF, RING_GIF);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].id, 1u);
  EXPECT_EQ(t[0].qwc, 70u);
  ASSERT_EQ(t[0].data.size(), 70u);
  EXPECT_EQ(t[0].data[5], image_tag(64, true));
  const u32 colours = RING_GIF + 16 * 7;
  EXPECT_EQ(get_u32(colours + 4 * 16), 0xc0000008u);
  EXPECT_EQ(get_u32(colours + 4 * 8), 0xc0000010u);
  EXPECT_EQ(get_u32(colours + 4 * 255), 0xc00000ffu);

  // On the VIF road through the VIF1 context the colours follow a cnt tag carrying DIRECT 64.
  put_u8(TEX_PATH, 0);
  const u32 from = pos(VIF1) ? pos(VIF1) : RING_VIF1;
  call(XFER_PALETTE, VIF1, DATA, 0x2c0000u, 1u, 0u, 256u);
  const std::vector<Tag> v = tags(VIF1, from);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2].id, 1u);
  EXPECT_EQ(v[2].qwc, 64u);
  EXPECT_EQ(v[2].vif1, 0x50000040u);
  EXPECT_EQ(v[2].data[4][0], 0xc0000008u);  // qword 4 of the packet copy is source qword 2
}

// A planted Surface of `format`, `w` x `h`, levels at GS 0x100000 + 0x10000 * L.
void level_surface(TextureTest& t, s32 format, u16 w, u16 h, u8 levels, s32 stored = -1) {
  t.surface(S, {w, h, format, levels, 0, stored, 0, 0x100000});
  for (u32 l = 0; l < levels; ++l) {
    t.put_u32(S + guest::SURFACE_LEVEL_GS_ADDR + 4 * l, 0x100000 + 0x10000 * l);
    t.put_u32(S + guest::SURFACE_LEVEL_DATA + 4 * l, DATA + 0x40000 * l);
  }
}

TEST_F(TextureTransfers, OneLevelOnTheVifRoad) {
  start();
  level_surface(*this, 0, 64, 32, 1);
  put_u8(S + 104, 1);
  const u32 from = RING_VIF1;
  call(XFER_LEVELS, VIF1, S, 1u, 0u);
  std::vector<Qword> expected = {{0x10000008, 0, 0, 0}, {0x11000000, 0, 0, 0x50000005}};
  for (const Qword& q : header(true, bitbltbuf(0x1000, 1, 0), trxreg(64, 32)))
    expected.push_back(q);
  expected.push_back({0, 0, 0, 0x50000001});
  expected.push_back(image_tag(512, true));
  expected.push_back({0x30000200, DATA, 0, 0x50000200});
  EXPECT_EQ(qwords(from, pos(VIF1)), expected);

  // Image 2 of the same Surface starts two images (8192 bytes each) further on.
  const u32 next = pos(VIF1);
  call(XFER_LEVELS, VIF1, S, 1u, 2u);
  EXPECT_EQ(get_u32(pos(VIF1) - 12), DATA + 2 * 8192);
  EXPECT_EQ(pos(VIF1) - next, 16u * 10);
}

TEST_F(TextureTransfers, LargeLevelGoesInChunksOfAtMost32766Qwords) {
  start();
  level_surface(*this, 0, 1024, 1024, 1);
  call(XFER_LEVELS, GIF, S, 1u, 0u);
  std::vector<Tag> t = tags(GIF, RING_GIF);
  std::vector<u32> refs, addresses;
  for (const Tag& tag : t)
    if (tag.id == 3) {
      refs.push_back(tag.qwc);
      addresses.push_back(tag.addr);
    }
  std::vector<u32> expected(8, 32766);
  expected.push_back(16);
  EXPECT_EQ(refs, expected);
  for (u32 i = 0; i < addresses.size(); ++i) EXPECT_EQ(addresses[i], DATA + 32766u * 16 * i);
  // Each chunk has its own IMAGE tag: in the first cnt block, then one per further chunk.
  EXPECT_EQ(t[2].id, 1u);
  ASSERT_EQ(t[2].data.size(), 1u);
  EXPECT_EQ(t[2].data[0], image_tag(32766, true));
  EXPECT_EQ(t.back().qwc, 16u);
}

TEST_F(TextureTransfers, IndexedImagesSentAsTheir32BitView) {
  struct Level {
    u32 dpsm, dbw, w, h, nloop;
  };
  struct Case {
    const char* name;
    s32 format;
    u16 w, h;
    u8 levels;
    std::vector<Level> expected;
  } const cases[] = {
      {"8-bit 256 x 256",
       4,
       256,
       256,
       4,
       {{0, 2, 128, 128, 4096}, {0, 1, 64, 64, 1024}, {0, 1, 32, 32, 256}, {0, 1, 16, 16, 64}}},
      {"4-bit 256 x 64", 6, 256, 64, 3, {{0, 2, 128, 16, 512}, {0x14, 1, 128, 32, 128},
                                         {0x14, 1, 64, 16, 32}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    start();
    level_surface(*this, c.format, c.w, c.h, c.levels, 0);
    call(XFER_LEVELS, VIF1, S, u32(c.levels), 0u);
    std::vector<Level> got;
    const std::vector<Tag> t = tags(VIF1, RING_VIF1);
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i].id != 1 || t[i].data.size() != 8) continue;  // header and first IMAGE tag
      const Qword blt = t[i].data[3], reg = t[i].data[4];
      got.push_back({(blt[1] >> 24) & 0x3f, (blt[1] >> 16) & 0x3f, reg[0], reg[1],
                     t[i].data[7][0] & 0x7fff});
    }
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].dpsm, c.expected[i].dpsm);
      EXPECT_EQ(got[i].dbw, c.expected[i].dbw);
      EXPECT_EQ(got[i].w, c.expected[i].w);
      EXPECT_EQ(got[i].h, c.expected[i].h);
      EXPECT_EQ(got[i].nloop, c.expected[i].nloop);
    }
  }
}

TEST_F(TextureTransfers, GifRoadEndsThePacketWithTheLastLevelsLastChunk) {
  start(true);
  level_surface(*this, 0, 64, 64, 2);
  call(XFER_LEVELS, GIF, S, 2u, 0u);
  std::vector<bool> image_eops, header_eops;
  for (const Tag& tag : tags(GIF, RING_GIF)) {
    if (tag.id != 1) continue;
    header_eops.push_back((tag.data[0][0] & 0x8000) != 0);
    image_eops.push_back((tag.data[5][0] & 0x8000) != 0);
  }
  EXPECT_EQ(header_eops, (std::vector<bool>{false, false}));
  EXPECT_EQ(image_eops, (std::vector<bool>{false, true}));
}

TEST_F(TextureTransfers, ImageAlreadyInGsMemorySendsNothing) {
  start();
  level_surface(*this, 11, 64, 64, 1);
  const u32 window = pos(VIF1), left = field(VIF1, WIN_LEFT);
  call(XFER_LEVELS, VIF1, S, 1u, 0u);
  EXPECT_EQ(pos(VIF1), window);
  EXPECT_EQ(field(VIF1, WIN_LEFT), left);
}

// A level and a palette reach GS memory through the DMAC, the VIF and the GIF.
TEST_F(TextureTransfers, UploadReachesGsMemory) {
  use_real_gs();
  render_core_test::clear_vram();
  start();
  level_surface(*this, 0, 8, 4, 1);
  put_u8(S + 104, 1);
  for (u32 i = 0; i < 32; ++i) put_u32(DATA + 4 * i, 0x01000000u * i + i);
  for (u32 i = 0; i < 16; ++i) put_u32(0x180000 + 4 * i, 0xabc00000u | i);
  call(XFER_LEVELS, VIF1, S, 1u, 0u);
  call(XFER_PALETTE, VIF1, 0x180000u, 0x2c0000u, 0u, 0u, 16u);
  end(VIF1);
  wait(VIF1);
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 8; ++x)
      EXPECT_EQ(vram_read(PSMCT32, 0x1000, 1, x, y), 0x01000000u * (8 * y + x) + 8 * y + x);
  for (u32 i = 0; i < 16; ++i)
    EXPECT_EQ(vram_read(PSMCT32, 0x2c00, 1, i % 8, i / 8), 0xabc00000u | i);
}

// A level or a palette of no whole quadword (a Surface of no width, of no palettes) sends its
// header and an IMAGE tag of no data, on both roads, and no reference: on the VIF road it was led
// by a DIRECT of 0, which VIF1 reads as 65536 quadwords. One line each.
TEST_F(TextureTransfers, ALevelOrPaletteOfNoQuadwordSendsNoData) {
  constexpr u32 DIRECT_OF_0 = 0x50000000, IMAGE_FLG = 0x08000000;
  for (const bool gif : {false, true}) {
    SCOPED_TRACE(gif ? "GIF road" : "VIF road");
    SetUp();
    start(gif);
    const u32 context = gif ? GIF : VIF1, ring = gif ? RING_GIF : RING_VIF1;
    level_surface(*this, 0, 0, 0, 1);
    testing::internal::CaptureStderr();
    call(XFER_LEVELS, context, S, 1u, 0u);
    call(XFER_PALETTE, context, DATA, 0x2c0000u, 0u, 1u, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[render] texture level 0 of 0 x 0 (Surface 0x00200000) holds no quadword"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[render] palette of 0 colours holds no quadword"), std::string::npos)
        << err;
    std::vector<u32> image_tags;
    for (const Tag& t : tags(context, ring)) {
      EXPECT_NE(t.id, 3u) << "a reference to the data";
      EXPECT_NE(t.vif1, DIRECT_OF_0);
      for (const Qword& q : t.data) {
        EXPECT_NE(q[3], DIRECT_OF_0);
        if (q[1] == IMAGE_FLG) image_tags.push_back(q[0]);
      }
    }
    // The level's and the palette's, of no loops, each the last of its packet.
    EXPECT_EQ(image_tags, (std::vector<u32>{0x8000u, 0x8000u}));
  }
}

// An upload after a level of no quadword reaches GS memory through the DMAC, the VIF and the GIF.
TEST_F(TextureTransfers, UploadAfterALevelOfNoQuadwordReachesGsMemory) {
  use_real_gs();
  render_core_test::clear_vram();
  start();
  level_surface(*this, 0, 0, 0, 1);
  call(XFER_LEVELS, VIF1, S, 1u, 0u);
  level_surface(*this, 0, 8, 4, 1);
  put_u8(S + 104, 1);
  for (u32 i = 0; i < 32; ++i) put_u32(DATA + 4 * i, 0x01000000u * i + i);
  call(XFER_LEVELS, VIF1, S, 1u, 0u);
  end(VIF1);
  wait(VIF1);
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 8; ++x)
      EXPECT_EQ(vram_read(PSMCT32, 0x1000, 1, x, y), 0x01000000u * (8 * y + x) + 8 * y + x);
}

}  // namespace texture_transfers_test
