// Copy passes and the stretch copy: the registers each binds inline, the strips with their
// texel and screen edges, the pass frame's state emissions around the packet, dithering into
// 16-bit destinations, and copies through the real GS checked pixel by pixel.
#include "runtime/gs/raster.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace copy_passes_test {

using namespace draw2d_test;

constexpr u32 COPY_STRIPS = 0x1d12f0, COPY_RECT_STRIPS = 0x1d1990, STRETCH = 0x1d3010;
constexpr u32 SRC = 0x120000, DST = 0x120100;
constexpr u32 SRC_GS = 0x300000, DST_GS = 0x200000;
constexpr u32 FRAME = 0x4c, TEXFLUSH = 0x3f, TEX0 = 0x06, TEX1 = 0x14, UV = 0x03, XYZ2 = 0x05,
              XYZ3 = 0x0d, DTHE = 0x45;

constexpr u64 frame(u32 gs, u32 fbw, u32 psm, u32 mask) {
  return u64(gs >> 13) | u64(fbw) << 16 | u64(psm) << 24 | u64(mask) << 32;
}
constexpr u64 tex0(u32 gs, u32 tbw, u32 psm, u32 tw, u32 th) {
  return u64(gs >> 8) | u64(tbw) << 14 | u64(psm) << 20 | u64(tw) << 26 | u64(th) << 30 |
         3ull << 34;
}

class CopyPasses : public Draw2dTest {
 protected:
  void surfaces(u16 sw, u16 sh, s32 sfmt, u16 dw, u16 dh, s32 dfmt) {
    render_core_test::plant_surface(SRC, {sw, sh, sfmt, 1, 0, -1, 0, SRC_GS});
    render_core_test::plant_surface(DST, {dw, dh, dfmt, 1, 0, -1, 0, DST_GS});
  }
  // The pass's packet: the writes after its state emission and before the two restores.
  std::vector<GsWrite> pass(u32 entry, std::vector<u32> args) {
    test::gif_rec = {};
    const u32 depth = get_u32(guest::RSTATE_DEPTH), tex_depth = get_u32(guest::TEXSTATE_DEPTH);
    begin(VIF1);
    for (size_t i = 0; i < args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), args[i]);
    ps2_call(ctx, entry);
    run_vif1();
    EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
    EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), tex_depth);
    all = writes();
    if (all.size() < 35) return {};
    return {all.begin() + 15, all.end() - 20};
  }
  // The strips as (register, value) pairs after the four register writes.
  static std::vector<std::pair<u32, u64>> strips(const std::vector<GsWrite>& p) {
    std::vector<std::pair<u32, u64>> out;
    for (size_t i = 4; i < p.size(); ++i) out.push_back({p[i].reg, p[i].value});
    return out;
  }
  std::vector<GsWrite> all;
};

TEST_F(CopyPasses, StretchedStripsWithBilinearFiltering) {
  surfaces(320, 224, 0, 640, 448, 0);
  const std::vector<GsWrite> p = pass(COPY_STRIPS, {SRC, DST, 0x12345678, 0, 0, 0, 1});
  ASSERT_EQ(p.size(), 24u);
  EXPECT_EQ(regs_of(p).size(), 24u);
  EXPECT_EQ(p[0].reg, FRAME);
  EXPECT_EQ(p[0].value, frame(DST_GS, 10, 0, 0x12345678));
  EXPECT_EQ(p[1].reg, TEXFLUSH);
  EXPECT_EQ(p[2].value, tex0(SRC_GS, 5, 0, 9, 8));
  EXPECT_EQ(p[3].value, 0x60u);
  const auto s = strips(p);
  EXPECT_EQ(std::vector(s.begin(), s.begin() + 4),
            (std::vector<std::pair<u32, u64>>{{UV, uv(8, 8)},
                                              {XYZ3, xyz(0, 0)},
                                              {UV, uv(64 * 16 + 8, 224 * 16 + 8)},
                                              {XYZ2, xyz(128 * 16, 448 * 16)}}));
  EXPECT_EQ(s[19], (std::pair<u32, u64>{XYZ2, xyz(640 * 16, 448 * 16)}));
  // The pass's own state: viewport mode 3 from 0, texture on, depth not written.
  const std::vector<GsWrite> state(all.begin(), all.begin() + 15);
  EXPECT_EQ(values_of(state, 0x18), (std::vector<u64>{0}));
  EXPECT_EQ(values_of(state, 0x1b)[0] & 0x50, 0x10u);  // TME, no blending
  EXPECT_EQ(values_of(state, 0x4e)[0] >> 32 & 1, 1u);
  EXPECT_EQ(values_of(state, DTHE), (std::vector<u64>{0}));
}

TEST_F(CopyPasses, RawModeCopiesTexelForTexelInFormatZero) {
  surfaces(256, 128, 2, 640, 448, 9);
  const std::vector<GsWrite> p = pass(COPY_STRIPS, {SRC, DST, 0x00ffffff, 128, 64, 1, 0});
  ASSERT_EQ(p.size(), 12u);
  EXPECT_EQ(p[0].value, frame(DST_GS, 10, 0, 0x00ffffff));
  EXPECT_EQ(p[2].value, tex0(SRC_GS, 4, 0, 8, 7));
  EXPECT_EQ(p[3].value, 0u);
  EXPECT_EQ(strips(p), (std::vector<std::pair<u32, u64>>{
                           {UV, uv(0, 0)}, {XYZ3, xyz(0, 0)},
                           {UV, uv(64 * 16, 64 * 16)}, {XYZ2, xyz(64 * 16, 64 * 16)},
                           {UV, uv(64 * 16, 0)}, {XYZ3, xyz(64 * 16, 0)},
                           {UV, uv(128 * 16, 64 * 16)}, {XYZ2, xyz(128 * 16, 64 * 16)}}));
}

// Screen edges are the running single-precision sum of 640 * 64 / 192.
TEST_F(CopyPasses, UnevenStepsMeetWithoutGaps) {
  surfaces(256, 128, 0, 640, 448, 0);
  const std::vector<GsWrite> p = pass(COPY_STRIPS, {SRC, DST, 0, 192, 0, 0, 0});
  std::vector<u64> xs, us;
  for (auto [reg, value] : strips(p)) {
    if (reg == XYZ3 || reg == XYZ2) xs.push_back(value & 0xffff);
    if (reg == UV) us.push_back(value & 0xffff);
  }
  EXPECT_EQ(xs, (std::vector<u64>{0, 3413, 3413, 6826, 6826, 10240}));
  EXPECT_EQ(us, (std::vector<u64>{0, 1024, 1024, 2048, 2048, 3072}));
}

struct WidthCase {
  u32 entry;
  std::vector<u32> args;
  size_t count;
};

// Widths under 64 draw no strip; the remainder of a width is left undrawn.
TEST_F(CopyPasses, StripCountsFollowTheWidth) {
  surfaces(100, 64, 0, 640, 448, 0);
  const WidthCase cases[] = {
      {COPY_STRIPS, {SRC, DST, 0, 0, 0, 0, 0}, 4 + 4},
      {COPY_STRIPS, {SRC, DST, 0, 63, 0, 1, 0}, 4},
      {COPY_RECT_STRIPS, {SRC, DST, 0, 0, 100, 64}, 4 + 4},
      {COPY_RECT_STRIPS, {SRC, DST, 0, 0, 40, 64}, 4},
  };
  for (const WidthCase& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry << " " << std::dec << k.args[3]);
    EXPECT_EQ(pass(k.entry, k.args).size(), k.count);
  }
}

// A damaged width would run past the room the packet opened: it is cut to the room.
TEST_F(CopyPasses, StripsStopAtThePacketsRoom) {
  surfaces(64, 64, 0, 640, 448, 0);
  EXPECT_EQ(pass(COPY_RECT_STRIPS, {SRC, DST, 0, 0, 0x100000, 64}).size(), 4u + 4u * 126u);
}

TEST_F(CopyPasses, RectStripsSampleTexelCentres) {
  surfaces(256, 128, 0, 640, 448, 2);
  const std::vector<GsWrite> p = pass(COPY_RECT_STRIPS, {SRC, DST, 16, 8, 128, 64});
  ASSERT_EQ(p.size(), 12u);
  EXPECT_EQ(p[0].value, frame(DST_GS, 10, 2, 0));  // PSMCT16 from the format table
  EXPECT_EQ(p[2].value, tex0(SRC_GS, 4, 0, 8, 7));
  EXPECT_EQ(p[3].value, 0u);
  EXPECT_EQ(strips(p), (std::vector<std::pair<u32, u64>>{
                           {UV, uv(264, 136)}, {XYZ3, xyz(0, 0)},
                           {UV, uv(1288, 1160)}, {XYZ2, xyz(1024, 1024)},
                           {UV, uv(1288, 136)}, {XYZ3, xyz(1024, 0)},
                           {UV, uv(2312, 1160)}, {XYZ2, xyz(2048, 1024)}}));
  // Dithering into the 16-bit destination for the pass only.
  const std::vector<u64> dthe = values_of(all, DTHE);
  EXPECT_EQ(dthe, (std::vector<u64>{1, 0}));
}

TEST_F(CopyPasses, StretchCopyIsOneSpriteWithHalfTexelEdges) {
  surfaces(320, 224, 4, 640, 448, 2);
  put_u32(SRC + guest::SURFACE_PALETTE_GS_ADDR, 0x12300);
  for (u32 filter : {1u, 0u}) {
    SCOPED_TRACE(filter);
    const std::vector<GsWrite> p = pass(STRETCH, {DST, SRC, filter});
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].value, frame(DST_GS, 10, 2, 0));
    EXPECT_EQ(p[1].reg, TEXFLUSH);
    EXPECT_EQ(p[2].value, tex0(SRC_GS, 5, 0x13, 9, 8) | 0x123ull << 37 | 1ull << 61);
    EXPECT_EQ(p[3].value, filter != 0 ? 0x60u : 0u);
    EXPECT_EQ(strips(p), (std::vector<std::pair<u32, u64>>{
                             {UV, 0x80008}, {XYZ3, xyz(0, 0)},
                             {UV, uv(320 * 16 + 8, 224 * 16 + 8)}, {XYZ2, xyz(10240, 7168)}}));
    // DIRECT 9 with a tag of NLOOP 8.
    EXPECT_NE(std::find(test::gif_rec.path2.begin(), test::gif_rec.path2.end(),
                        Qword{0x8008, 0x10000000, 0xe, 0}),
              test::gif_rec.path2.end());
    EXPECT_EQ(values_of(all, DTHE), (std::vector<u64>{1, 0}));
  }
}

// A 64 x 32 image of 16 x 16 blocks stretched onto 128 x 64: each block's middle holds its
// colour with either filter, and nothing outside the destination is written.
TEST_F(CopyPasses, StretchCopyScalesBlocksInTheGs) {
  use_real_gs();
  surfaces(64, 32, 0, 128, 64, 0);
  for (u32 filter : {0u, 1u}) {
    SCOPED_TRACE(filter);
    render_core_test::clear_vram();
    auto block = [](u32 bx, u32 by) { return 0x80000000u | (by * 4 + bx + 1) * 0x00102030u; };
    for (u32 y = 0; y < 32; ++y)
      for (u32 x = 0; x < 64; ++x) vram_write(PSMCT32, SRC_GS / 256, 1, x, y, block(x / 16, y / 16));
    begin(VIF1);
    call(STRETCH, DST, SRC, filter);
    run_vif1();
    gs_batch_flush();
    for (u32 by = 0; by < 2; ++by)
      for (u32 bx = 0; bx < 4; ++bx)
        for (u32 dy : {12u, 16u, 20u})
          for (u32 dx : {12u, 16u, 20u}) {
            const u32 x = 32 * bx + dx, y = 32 * by + dy;
            EXPECT_EQ(vram_read(PSMCT32, DST_GS / 256, 2, x, y), block(bx, by)) << x << "," << y;
          }
    EXPECT_EQ(vram_read(PSMCT32, DST_GS / 256, 2, 0, 64), 0u);
  }
}

// The rectangle copy through the GS: a 128 x 64 window of the source at (16, 8) lands at the
// destination's origin texel for texel.
TEST_F(CopyPasses, RectCopyMovesTexelsOneToOne) {
  use_real_gs();
  render_core_test::clear_vram();
  surfaces(256, 128, 0, 128, 64, 0);
  auto texel = [](u32 x, u32 y) { return 0x80000000u | y << 12 | x; };
  for (u32 y = 0; y < 128; ++y)
    for (u32 x = 0; x < 256; ++x) vram_write(PSMCT32, SRC_GS / 256, 4, x, y, texel(x, y));
  begin(VIF1);
  call(COPY_RECT_STRIPS, SRC, DST, 16u, 8u, 128u, 64u);
  run_vif1();
  gs_batch_flush();
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 128; ++x)
      ASSERT_EQ(vram_read(PSMCT32, DST_GS / 256, 2, x, y), texel(x + 16, y + 8)) << x << "," << y;
}

}  // namespace copy_passes_test
