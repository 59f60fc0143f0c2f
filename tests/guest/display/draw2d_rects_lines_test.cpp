// 2D rectangles and lines: the vertex records and colours the rectangles hand to the sprite and
// quad writers, the line packet in the caller's state, and a line drawn into the GS.
#include "runtime/gs/raster.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace draw2d_rects_lines_test {

using namespace draw2d_test;

constexpr u32 FILL_RECT = 0x1bf4b0, FILL_RECT_ALT = 0x1bf8a0, VGRAD = 0x1bf980,
              HGRAD = 0x1bfb20, LINE = 0x1bf590, LINE_GRADIENT = 0x1bf710;
constexpr u32 COLOUR_A = 0x100000, COLOUR_B = 0x100010;

using RectsLines = Draw2dTest;

// Both entries: a sprite from (x, y) to (x + w, y + h), alpha on the GS scale, no texture.
TEST_F(RectsLines, FillRectSendsOneSpriteWithHalvedAlpha) {
  struct Case {
    u32 entry, rgba, sent;
  } cases[] = {{FILL_RECT, 0xff332211, 0x80332211},
               {FILL_RECT_ALT, 0x80332211, 0x40332211},
               {FILL_RECT, 0x00332211, 0x00332211}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry << " " << k.rgba);
    test::gif_rec = {};
    colour(COLOUR_A, k.rgba);
    begin(VIF1);
    call(k.entry, 100u, 50u, 30u, 20u, COLOUR_A);
    run_vif1();
    EXPECT_EQ(corners(writes()), (std::vector<Corner>{{100, 50, k.sent, 0x0d},
                                                      {130, 70, k.sent, 0x05}}));
    EXPECT_EQ(get_u32(COLOUR_A), k.rgba);
    EXPECT_TRUE(values_of(writes(), GS_TEX0).empty());  // no texture bound
  }
}

TEST_F(RectsLines, GradientsSendTheCornersInStripOrder) {
  colour(COLOUR_A, 0xff0000aa);
  colour(COLOUR_B, 0x800000bb);
  constexpr u32 A = 0x800000aa, B = 0x400000bb;
  struct Case {
    u32 entry;
    std::vector<Corner> expected;
  } cases[] = {
      {VGRAD, {{100, 50, A, 0x0d}, {130, 50, A, 0x0d}, {100, 70, B, 0x05}, {130, 70, B, 0x05}}},
      {HGRAD, {{100, 50, A, 0x0d}, {130, 50, B, 0x0d}, {100, 70, A, 0x05}, {130, 70, B, 0x05}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry);
    test::gif_rec = {};
    begin(VIF1);
    call(k.entry, 100u, 50u, 30u, 20u, COLOUR_A, COLOUR_B);
    run_vif1();
    const std::vector<GsWrite> w = writes();
    EXPECT_EQ(corners(w), k.expected);
    // The quad's set-up: triangle strip with Gouraud shading.
    const std::vector<GsWrite> set_up(w.begin(), w.begin() + 15);
    EXPECT_EQ(values_of(set_up, 0x00)[0] & 0xf, 4u | 8u);
  }
}

// The line packet: its bytes in the ring and what reaches the GIF, on the caller's origin.
TEST_F(RectsLines, LineGradientPacket) {
  colour(COLOUR_A, 0xff332211);
  colour(COLOUR_B, 0x81665544);
  begin(VIF1);
  const u32 before = render_test::VIF1_RING | 0x20000000;  // the frame's first block
  call(LINE_GRADIENT, 10u, 20u, 300u, 400u, COLOUR_A, COLOUR_B);
  // The cnt tag, then the packet: 128 bytes from the write address.
  EXPECT_EQ(field(VIF1, render_test::WIN_PTR), before + 16 + 128);
  const u32 p = before + 16;
  EXPECT_EQ(qwords(p, p + 128),
            (std::vector<Qword>{{0, 0, 0, 0x50000007},
                                {0x8002, 0x3004c000, 0x412, 0},
                                {0, 0, 0, 0},
                                {0x11, 0x22, 0x33, 0x7f},
                                {0x6ca0, 0x7340, 0, 0},
                                {0, 0, 0, 0},
                                {0x44, 0x55, 0x66, 0x40},
                                {0x7ec0, 0x8b00, 0, 0}}));
  run_vif1();
  EXPECT_EQ(test::gif_rec.path2.size(), 7u);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);  // nothing pushed
}

TEST_F(RectsLines, LineUsesOneColourAtBothEnds) {
  colour(COLOUR_A, 0x01030507);
  begin(VIF1);
  const u32 p = (render_test::VIF1_RING | 0x20000000) + 16;
  call(LINE, 0u, 0u, 5u, 0u, COLOUR_A);
  EXPECT_EQ(get_qword(p + 48), (Qword{0x07, 0x05, 0x03, 0}));
  EXPECT_EQ(get_qword(p + 96), (Qword{0x07, 0x05, 0x03, 0}));
}

// A horizontal line in the default state of the display: the pixels of its row from the start
// point up to the end point.
TEST_F(RectsLines, LineDrawsIntoTheGs) {
  use_real_gs();
  render_core_test::clear_vram();
  guest::rstate_set_texture_enable(ctx, 0);
  colour(COLOUR_A, 0xff00ff00);
  begin(VIF1);
  guest::rstate_emit(ctx);
  call(LINE, 10u, 20u, 40u, 20u, COLOUR_A);
  run_vif1();
  gs_batch_flush();
  for (u32 y = 19; y <= 21; ++y)
    for (u32 x = 5; x < 45; ++x) {
      const bool on = y == 20 && x >= 10 && x < 40;
      EXPECT_EQ(vram_read(PSMCT32, BACK_GS / 256, 10, x, y) & 0xffffff, on ? 0x00ff00u : 0u)
          << x << "," << y;
    }
}

}  // namespace draw2d_rects_lines_test
