// The pixel pipeline: blending, colour clamp, PABE, FBA, write masks, alpha test failure modes,
// depth formats and the destination alpha test, each drawn as one point.
#include "tests/runtime/gs/raster_fixture.h"

using namespace gstest;

namespace {

class Pixel : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    zbuf(0x40, PSMZ32);
  }
  u64 alpha(u32 a, u32 b, u32 c, u32 d, u32 fix = 0) {
    return u64(a) | u64(b) << 2 | u64(c) << 4 | u64(d) << 6 | u64(fix) << 32;
  }
  void draw(u32 rgba, u32 z = 0) {
    point(vtx(1, 1, z, rgba));
    gs_batch_flush();
  }
};

TEST_F(Pixel, BlendTable) {
  struct Case {
    const char* name;
    u64 alpha;
    u32 src, dst;  // RGBA
    bool pabe, colclamp;
    u32 want;  // stored word
  } cases[] = {
      // Cs 200, Cd 100, As 0x40: 100 + ((100 x 64) >> 7).
      {"Cs-Cd*As+Cd", alpha(0, 1, 0, 1), 0x400000C8, 0x00000064, false, true, 0x40000096},
      // A negative product rounds toward minus infinity: 100 + (-99 x 64 >> 7) = 50.
      {"negative", alpha(0, 1, 0, 1), 0x40000001, 0x00000064, false, true, 0x40000032},
      // FIX 0x80 leaves (A - B) unscaled; D = 0.
      {"fix", alpha(0, 1, 2, 2, 0x80), 0x400000C8, 0x00000064, false, true, 0x40000064},
      // C = Ad.
      {"Ad", alpha(0, 2, 1, 2), 0x400000C8, 0x40000000, false, true, 0x40000064},
      // PABE with As 0x7F: the source colour unblended.
      {"pabe", alpha(0, 1, 0, 1), 0x7F0000C8, 0x00000064, true, true, 0x7F0000C8},
      // PABE with As bit 7 set blends as usual.
      {"pabe-set", alpha(2, 2, 2, 1, 0), 0x800000C8, 0x00000064, true, true, 0x80000064},
      // 100 + 200 = 300: clamped to 255, or 300 & 0xFF = 44 without COLCLAMP.
      {"clamp", alpha(0, 2, 2, 1, 0x80), 0x000000C8, 0x00000064, false, true, 0x000000FF},
      {"wrap", alpha(0, 2, 2, 1, 0x80), 0x000000C8, 0x00000064, false, false, 0x0000002C},
      // Below zero: 0 with COLCLAMP.
      {"below", alpha(2, 0, 2, 2, 0x80), 0x000000C8, 0x00000064, false, true, 0x00000000},
  };
  for (const Case& c : cases) {
    set_px(1, 1, c.dst);
    gs_reg_write(GS_ALPHA_1, c.alpha);
    gs_reg_write(GS_PABE, c.pabe);
    gs_reg_write(GS_COLCLAMP, c.colclamp);
    attr(1 << 6);  // ABE
    draw(c.src);
    EXPECT_EQ(px(1, 1), c.want) << c.name;
  }
}

TEST_F(Pixel, PlainPathColourClampAndFba) {
  struct Case {
    u32 colclamp, fba;
    s32 r;
    u32 a;
    u32 want;
  } cases[] = {{1, 0, 300, 0x00, 0x000000FF}, {0, 0, 300, 0x00, 0x0000002C},
               {1, 1, 5, 0x00, 0x80000005},   {1, 1, 5, 0x7F, 0xFF000005}};
  for (const Case& c : cases) {
    gs_reg_write(GS_COLCLAMP, c.colclamp);
    gs_reg_write(GS_FBA_1, c.fba);
    GsDrawCtx ctx;
    gs_draw_ctx_build(ctx);
    put_pixel(ctx, 1, 1, 0, c.r, 0, 0, s32(c.a));
    EXPECT_EQ(px(1, 1), c.want) << c.colclamp << c.fba << c.r;
    // The full path agrees.
    set_px(1, 1, 0);
    put_pixel_32(ctx, 1, 1, 0, c.r, 0, 0, s32(c.a));
    EXPECT_EQ(px(1, 1), c.want);
  }
  // FBA through a blended (general) draw as well.
  gs_reg_write(GS_FBA_1, 1);
  gs_reg_write(GS_ALPHA_1, alpha(0, 2, 2, 2, 0x80));
  attr(1 << 6);
  draw(0x00000010);
  EXPECT_EQ(px(1, 1), 0x80000010u);
}

TEST_F(Pixel, AlphaTestFailureModes) {
  // GREATER with AREF 0x80 and A = 0x80 fails.
  struct Case {
    u32 afail;
    u32 want_colour;
    u32 want_z;
  } cases[] = {
      {0, 0x11223344, 5},   // KEEP: nothing
      {1, 0x80445566, 5},   // FB_ONLY: colour and alpha, no depth
      {2, 0x11223344, 9},   // ZB_ONLY: depth only
      {3, 0x11445566, 5},   // RGB_ONLY: RGB, destination alpha kept, no depth
  };
  for (const Case& c : cases) {
    set_px(1, 1, 0x11223344);
    set_zpx(1, 1, 5);
    gs_reg_write(GS_TEST_1, 1 | 6 << 1 | 0x80 << 4 | c.afail << 12 | 1 << 16 | 1 << 17);
    draw(0x80445566, 9);
    EXPECT_EQ(px(1, 1), c.want_colour) << c.afail;
    EXPECT_EQ(zpx(1, 1), c.want_z) << c.afail;
  }
  // A passing alpha test writes both.
  set_px(1, 1, 0);
  gs_reg_write(GS_TEST_1, 1 | 6 << 1 | 0x7F << 4 | 1 << 16 | 1 << 17);
  draw(0x80445566, 9);
  EXPECT_EQ(px(1, 1), 0x80445566u);
  // NEVER always fails, ALWAYS always passes.
  gs_reg_write(GS_TEST_1, 1 | 0 << 1);
  draw(0x01010101);
  EXPECT_EQ(px(1, 1), 0x80445566u);
  gs_reg_write(GS_TEST_1, 1 | 1 << 1);
  draw(0x01010101);
  EXPECT_EQ(px(1, 1), 0x01010101u);
}

TEST_F(Pixel, DepthFormatsAndTests) {
  struct Case {
    u32 zpsm, ztst;
    u32 stored, z;
    bool drawn;
    u32 want_z;
  } cases[] = {
      {PSMZ32, 2, 100, 100, true, 100},         // GEQUAL passes on equal
      {PSMZ32, 3, 100, 100, false, 100},        // GREATER fails on equal
      {PSMZ32, 2, 100, 99, false, 100},
      {PSMZ32, 1, 100, 3, true, 3},             // ALWAYS
      {PSMZ32, 0, 100, 300, false, 100},        // NEVER
      {PSMZ24, 2, 0xAB000010, 0x1000000, true, 0xABFFFFFF},  // clamped, bits 24-31 kept
      {PSMZ24, 3, 0xAB000010, 0x10, false, 0xAB000010},      // stored masked to 24 bits
      {PSMZ16, 2, 0x1234, 0x12345, true, 0xFFFF},            // clamped to 0xFFFF
      {PSMZ16, 3, 0xFFFF, 0x12345, false, 0xFFFF},
      {PSMZ16S, 2, 0x10, 0x20, true, 0x20},
  };
  for (const Case& c : cases) {
    zbuf(0x40, c.zpsm);
    vram_write(c.zpsm == PSMZ24 ? PSMZ32 : c.zpsm, zbp_, fbw_, 1, 1, c.stored);
    set_px(1, 1, 0);
    gs_reg_write(GS_TEST_1, 1 << 16 | c.ztst << 17);
    draw(0xFF000001, c.z);
    EXPECT_EQ(px(1, 1) != 0, c.drawn) << c.zpsm << " " << c.ztst << " " << c.z;
    const u32 zraw = vram_read(c.zpsm == PSMZ24 ? PSMZ32 : c.zpsm, zbp_, fbw_, 1, 1);
    EXPECT_EQ(zraw, c.want_z) << c.zpsm << " " << c.ztst << " " << c.z;
  }
}

TEST_F(Pixel, DepthWriteNeedsZteAndNoMask) {
  set_zpx(1, 1, 7);
  gs_reg_write(GS_TEST_1, 0);  // ZTE clear
  draw(0xFF000001, 50);
  EXPECT_EQ(zpx(1, 1), 7u);
  zbuf(0x40, PSMZ32, true);  // ZMSK
  gs_reg_write(GS_TEST_1, 1 << 16 | 1 << 17);
  draw(0xFF000001, 50);
  EXPECT_EQ(zpx(1, 1), 7u);
  zbuf(0x40, PSMZ32, false);
  draw(0xFF000001, 50);
  EXPECT_EQ(zpx(1, 1), 50u);
}

TEST_F(Pixel, DestinationAlphaTest) {
  for (u32 datm : {0u, 1u}) {
    set_px(1, 1, 0x80000000);
    set_px(2, 1, 0x7F000000);
    gs_reg_write(GS_TEST_1, 1 << 14 | datm << 15);
    point(vtx(1, 1, 0, 0x00000055));
    point(vtx(2, 1, 0, 0x00000055));
    gs_batch_flush();
    EXPECT_EQ(px(1, 1) == 0x55u, datm == 1) << datm;
    EXPECT_EQ(px(2, 1) == 0x55u, datm == 0) << datm;
  }
}

TEST_F(Pixel, SixteenBitFrame) {
  frame(0, 1, PSMCT16);
  // FBMSK 0xFF000000 keeps bit 15 of the stored pixel.
  frame(0, 1, PSMCT16, 0xFF000000);
  set_px(1, 1, 0x8000);
  draw(0x00F8F8F8);
  EXPECT_EQ(px(1, 1), 0xFFFFu);
  set_px(1, 1, 0x0000);
  draw(0xFFF8F8F8);
  EXPECT_EQ(px(1, 1), 0x7FFFu);
  // No mask: packed 5:5:5:1.
  frame(0, 1, PSMCT16);
  draw(0x80081018);  // r 0x18, g 0x10, b 0x08
  EXPECT_EQ(px(1, 1), 0x8000u | 1u << 10 | 2u << 5 | 3u);
  // DATE reads bit 15.
  gs_reg_write(GS_TEST_1, 1 << 14 | 1 << 15);
  set_px(1, 1, 0x0001);
  draw(0x80F8F8F8);
  EXPECT_EQ(px(1, 1), 0x0001u);
  // Blending reads the destination expanded to 8 bits: D = Cd = 0x18.
  gs_reg_write(GS_TEST_1, 0);
  set_px(1, 1, 0x0003);
  gs_reg_write(GS_ALPHA_1, alpha(2, 2, 2, 1));
  attr(1 << 6);
  draw(0x80000000);
  EXPECT_EQ(px(1, 1), 0x8003u);
}

TEST_F(Pixel, TwentyFourBitFrameKeepsTheTopByte) {
  frame(0, 1, PSMCT24);
  vram_write(PSMCT32, 0, 1, 1, 1, 0xAA000000);
  draw(0x11223344);
  EXPECT_EQ(px(1, 1), 0xAA223344u);
  // Ad reads as 128 for PSMCT24.
  gs_reg_write(GS_ALPHA_1, alpha(0, 2, 1, 2));
  attr(1 << 6);
  draw(0x00000010);
  EXPECT_EQ(px(1, 1) & 0xFFFFFF, 0x10u);
}

TEST_F(Pixel, FrameMaskKeepsMaskedBits) {
  frame(0, 1, PSMCT32, 0xFF00FF00);
  set_px(1, 1, 0x12345678);
  draw(0xAABBCCDD);
  EXPECT_EQ(px(1, 1), 0x12BB56DDu);
}

TEST_F(Pixel, ScissorRejects) {
  gs_reg_write(GS_SCISSOR_1, u64(2) | u64(3) << 16 | u64(2) << 32 | u64(3) << 48);
  draw(0xFFFFFFFF);  // at 1,1
  EXPECT_EQ(px(1, 1), 0u);
  point(vtx(2, 3, 0, 0xFFFFFFFF));
  gs_batch_flush();
  EXPECT_EQ(px(2, 3), 0xFFFFFFFFu);
}

}  // namespace
