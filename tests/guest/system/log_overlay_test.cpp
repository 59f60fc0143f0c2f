// The log overlay: its layout from the console font and the display, the lines it queues (read
// back from the glyph sprites the console draws), the bars and their colours, and what it sends
// around the render state, all read back from what reaches the GIF.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "guest/render/render.h"
#include "tests/guest/system/console_test_support.h"
#include "tests/guest/system/system_test_data.h"

namespace log_overlay_test {

using namespace console_test_support;
using system_test::LOG_FLAGS, system_test::LOG_PAGE_TOP, system_test::LOG_VISIBLE,
    system_test::LOG_LINE_HEIGHT, system_test::LOG_PROGRESS, system_test::LOG_BLINK,
    system_test::LOG_TOP_MARGIN, system_test::LOG_BOTTOM_MARGIN, system_test::LOG_SLOTS;

constexpr u32 LAYOUT = 0x1b9380, DRAW = 0x1b9870, BACKGROUND = 0x1b98e0, TEXT = 0x1b9920;
constexpr u32 PROGRESS = 0x1b9c60, BAR = 0x1b9f40;
constexpr u32 LOG_COLUMNS = 0x3bdb74;
constexpr u32 FMT_LINE = 0x373718, FMT_CURRENT = 0x373720, FMT_STATUS = 0x373740;
constexpr u32 FMT_FILE = 0x373750, FILE_STATUS_TEXT = 0x3cde34;
constexpr u32 LAST_X = CONSOLE_STATE + 28, LAST_Y = CONSOLE_STATE + 32;
constexpr u32 FILE_STATUS_WORDS = 0x3cde14;  // the file-service client's status words

class LogOverlay : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    init();
    put_string(FMT_LINE, "%s");
    put_string(FMT_CURRENT, "%s_");
    put_string(FMT_STATUS, "=%s");
    put_string(FMT_FILE, "FILE %s");
    for (u32 i = 0; i < 200; ++i) put_string(LOG_SLOTS + 128 * i, "s" + std::to_string(i));
    put_u32(LOG_LINE_HEIGHT, 10);
    put_u32(LOG_TOP_MARGIN, 16);
    put_u32(LOG_BOTTOM_MARGIN, 16);
  }
  // What the overlay sent so far: its lines and its rectangles.
  void take_sent() {
    const std::vector<GsWrite> w = sent();
    sprites_sent = sprites_of(w);
    rects = rects_of(w);
  }
  // The text drawn on each row, by y; the glyphs are 8 pixels apart from x = 16, so a blank
  // (which has no sprite) shows as a gap.
  std::map<s32, std::string> lines() {
    std::map<s32, std::string> out;
    for (const Sprite& s : sprites_sent) {
      std::string& line = out[s.y0];
      const size_t column = size_t((s.x0 - 16) / 8);
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column] = s.ch;
    }
    return out;
  }
  std::vector<Sprite> sprites_sent;
  std::vector<Rect> rects;
};

TEST_F(LogOverlay, LayoutFromTheConsoleFontAndTheDisplay) {
  struct Case {
    s32 height, margin;
    u16 font_line_height;
    s32 line_height, visible;
  };
  const Case cases[] = {
      {448, 16, 10, 10, 38}, {448, 16, 0, 10, 38},  // a line height of 0 from the font: 10
      {512, 32, 10, 10, 41}, {448, 16, 14, 14, 26}, {9, 16, 10, 10, 1},  // below one line
      {40, 16, 10, 10, -3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.height * 100 + k.font_line_height);
    put_u32(guest::DISP_HEIGHT, u32(k.height));
    put_u32(LOG_TOP_MARGIN, u32(k.margin));
    put_u32(LOG_BOTTOM_MARGIN, u32(k.margin));
    put_u16(FONT1_IMAGE + 10, k.font_line_height);
    call<u32>(LAYOUT);
    EXPECT_EQ(s32(get_u32(LOG_LINE_HEIGHT)), k.line_height);
    EXPECT_EQ(s32(get_u32(LOG_VISIBLE)), k.visible);
    EXPECT_EQ(get_u32(LOG_COLUMNS), 80u);  // 640 / the width of glyph record 32
  }
  put_u16(glyph(FONT1_IMAGE, '@') + 16, 6);
  call<u32>(LAYOUT);
  EXPECT_EQ(get_u32(LOG_COLUMNS), 106u);
  put_u16(glyph(FONT1_IMAGE, '@') + 16, 0);  // no trap: the processor's result of a / 0
  call<u32>(LAYOUT);
  EXPECT_EQ(get_u32(LOG_COLUMNS), 0xffffffffu);
}

TEST_F(LogOverlay, RowsStatusAndCurrentLine) {
  struct Case {
    s32 page_top, visible;
    bool progress;
    std::map<s32, std::string> lines;
  };
  const Case cases[] = {
      {5, 0, false, {{16, "s5_"}, {26, "="}}},  // no rows: the current line at the top
      {199, 3, false, {{16, "s199"}, {26, "s0"}, {36, "s1"}, {46, "s2_"}, {56, "=s1"}}},
      {10, 2, true, {{16, "s10"}, {26, "s11"}, {36, "s12"}, {46, "=s11"}}},
      // A page top no tick gives (past the ring, below 0) names the ring's first line.
      {202, 0, false, {{16, "s0_"}, {26, "="}}},
      {-45, 1, false, {{16, "s0"}, {26, "s1_"}, {36, "=s0"}}},
  };
  put_string(0x270000, "");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.page_top);
    put_u32(LOG_PAGE_TOP, u32(k.page_top));
    put_u32(LOG_VISIBLE, u32(k.visible));
    put_u8(LOG_FLAGS, k.progress ? 4 : 0);
    reg_set_u32(ctx, R_A3, 0x270000);  // what the first variable argument held on entry
    call<u32>(TEXT);
    take_sent();
    EXPECT_EQ(lines(), k.lines);
    EXPECT_EQ(rects.size(), k.progress ? 3u : 0u);
    EXPECT_EQ(get_u32(CONSOLE_STATE + 16), 0u);  // the queue is empty again
    EXPECT_EQ(get_u32(CONSOLE_STATE + 4), 0u);   // both font textures released
    EXPECT_EQ(get_u32(CONSOLE_STATE + 12), 0u);
    EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0u);  // their GS memory given back
  }
}

TEST_F(LogOverlay, ProgressBarPulsesBlue) {
  struct Case {
    f32 timer;
    u8 blue;
  };
  const Case cases[] = {{0.25f, 210}, {0.0f, 165}, {1.0f, 165}, {0.5f, 255}, {0.75f, 210}};
  put_u8(LOG_FLAGS, 4);
  put_f32(LOG_PROGRESS, 0.5f);
  put_u32(LAST_X, 100);
  put_u32(LAST_Y, 40);
  for (const Case& k : cases) {
    put_f32(LOG_BLINK, k.timer);
    call<u32>(PROGRESS);
    take_sent();
    ASSERT_EQ(rects.size(), 3u) << k.timer;
    EXPECT_EQ(rects[2].colour, gs_colour(0xff000000u | u32(k.blue) << 16)) << k.timer;
  }
  EXPECT_EQ(rects, (std::vector<Rect>{{106, 40, 128, 10, gs_colour(0xffffffff)},
                                      {107, 41, 126, 8, gs_colour(0xff000000)},
                                      {109, 42, 61, 6, gs_colour(0xffd20000)}}));
  EXPECT_EQ(get_u32(0x373768), 0xffffffffu);
  EXPECT_EQ(get_u8(0x39998c), 1);
  EXPECT_EQ(get_u32(0x373770), 0xff000000u);
  EXPECT_EQ(get_u8(0x399990), 1);

  // Off: nothing.
  put_u8(LOG_FLAGS, 0xfb);
  call<u32>(PROGRESS);
  take_sent();
  EXPECT_TRUE(rects.empty());
}

TEST_F(LogOverlay, BarGeometryFollowsTheFractionAndLineHeight) {
  struct Case {
    f32 fraction;
    s32 line_height, width, y;
  };
  const Case cases[] = {{0.5f, 10, 61, 40}, {1.0f, 10, 122, 40}, {0.0f, 10, 0, 40},
                        {0.5f, 9, 61, 40},  {0.5f, 14, 61, 42},  {-0.5f, 10, -61, 40}};
  put_u8(LOG_FLAGS, 4);
  put_u32(LAST_X, 100);
  put_u32(LAST_Y, 40);
  put_u8(0x39998c, 1);  // a colour already set is not written again
  put_u32(0x373768, 0x12345678);
  for (const Case& k : cases) {
    put_f32(LOG_PROGRESS, k.fraction);
    put_u32(LOG_LINE_HEIGHT, u32(k.line_height));
    call<u32>(PROGRESS);
    take_sent();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].y, k.y) << k.line_height;
    EXPECT_EQ(rects[0].colour, gs_colour(0x12345678u));
    EXPECT_EQ(rects[2].w, k.width) << k.fraction;  // a fill of width 0 is still drawn
  }
  call<u32>(BAR, 5, 6, 0x373768u, 0x373770u, 0.25f);
  take_sent();
  EXPECT_EQ(rects, (std::vector<Rect>{{5, 6, 128, 10, gs_colour(0x12345678)},
                                      {6, 7, 126, 8, gs_colour(0xff000000)},
                                      {8, 8, 30, 6, gs_colour(0xff000000)}}));
}

TEST_F(LogOverlay, FileLoadLineAndBarWhileTheClientReportsALoad) {
  // The client's status words: 3 of 4 parts loaded.
  put_f32(FILE_STATUS_WORDS + 16, 3.0f);
  put_f32(FILE_STATUS_WORDS + 20, 4.0f);
  put_u32(LOG_PAGE_TOP, 0);
  put_u32(LOG_VISIBLE, 1);
  call<u32>(TEXT);
  take_sent();
  EXPECT_TRUE(rects.empty());  // no status text: no line, no bar
  EXPECT_EQ(lines().size(), 3u);

  put_string(FILE_STATUS_TEXT, "load.bin");
  call<u32>(TEXT);
  take_sent();
  const auto l = lines();
  EXPECT_EQ(l.at(16 + 3 * 10), "FILE load.bin");  // the line after the status line
  // After "FILE load.bin" the console's last x is that of its last character.
  EXPECT_EQ(rects, (std::vector<Rect>{{16 + 12 * 8 + 10, 46, 128, 10, gs_colour(0xff808080)},
                                      {16 + 12 * 8 + 11, 47, 126, 8, gs_colour(0xff000000)},
                                      {16 + 12 * 8 + 13, 48, 91, 6, gs_colour(0xff404040)}}));
  EXPECT_EQ(get_u8(0x399984), 1);
  EXPECT_EQ(get_u8(0x399988), 1);
  EXPECT_EQ(get_u32(CONSOLE_STATE + 4), 0u);
  EXPECT_EQ(get_u32(CONSOLE_STATE + 12), 0u);
}

TEST_F(LogOverlay, DrawSetsItsStateAroundBackgroundAndText) {
  put_u32(LOG_VISIBLE, 1);
  // The current record strays from the defaults in a register the draw does not set.
  const u64 dither = get_u64(guest::RSTATE_DEFAULTS + guest::RS_DTHE);
  put_u64(guest::RSTATE_STACK + guest::RS_DTHE, dither ^ 1);
  restart();
  call<u32>(DRAW);
  const std::vector<GsWrite> w = sent();
  // The render state, from the defaults, is emitted first and alone before the background.
  ASSERT_GE(w.size(), 15u);
  const std::vector<GsWrite> state(w.begin(), w.begin() + 15);
  EXPECT_EQ(w[0].reg, u32(GS_COLCLAMP));
  EXPECT_EQ(values_of(state, GS_DTHE), std::vector<u64>{dither});
  EXPECT_EQ(values_of(state, GS_TEST_1)[0] >> 17 & 3, 1u);   // depth test: always
  EXPECT_EQ(values_of(state, GS_ZBUF_1)[0] >> 32 & 1, 1u);   // depth writes masked
  EXPECT_EQ(values_of(state, GS_PRIM)[0] >> 4 & 1, 0u);      // untextured
  EXPECT_EQ(values_of(state, GS_PRIM)[0] >> 6 & 1, 1u);      // blended
  EXPECT_EQ(values_of(state, GS_ALPHA_1), std::vector<u64>{0x44});  // (Cs - Cd) x As + Cd
  // Then the background over the whole display, a dark gradient from top to bottom.
  const u32 top = gs_colour(0xff600000), bottom = gs_colour(0xff000000);
  const std::vector<draw2d_test::Corner> background =
      draw2d_test::corners(std::vector<GsWrite>(w.begin() + 15, w.end()));
  ASSERT_GE(background.size(), 4u);
  EXPECT_EQ(std::vector<draw2d_test::Corner>(background.begin(), background.begin() + 4),
            (std::vector<draw2d_test::Corner>{{0, 0, top, GS_XYZ3}, {640, 0, top, GS_XYZ3},
                                              {0, 448, bottom, GS_XYZ2},
                                              {640, 448, bottom, GS_XYZ2}}));
  // The text follows: the font textures uploaded after the background and before the glyphs,
  // given back at the end; depth writes are back on in the record, not emitted.
  size_t first_image = w.size(), first_glyph = w.size(), gradient_end = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i].reg == draw2d_test::GS_IMAGE && first_image == w.size()) first_image = i;
    if (w[i].reg == GS_PACKED_UV && first_glyph == w.size()) first_glyph = i;
    if (w[i].reg == GS_XYZ2 && gradient_end == 0) gradient_end = i;
  }
  EXPECT_LT(gradient_end, first_image);
  EXPECT_LT(first_image, first_glyph);
  EXPECT_EQ(values_of(w, draw2d_test::GS_IMAGE).size(), 2u);  // both fonts
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0u);
  EXPECT_EQ(get_u32(CONSOLE_STATE + 4), 0u);
  EXPECT_EQ(get_u32(CONSOLE_STATE + 12), 0u);
  EXPECT_EQ(get_u64(guest::RSTATE_STACK + guest::RS_ZBUF) >> 32 & 1, 0u);
  std::set<s32> rows;
  for (const Sprite& s : sprites_of(w)) rows.insert(s.y0);
  EXPECT_EQ(rows.size(), 3u);  // one row, the status line and the current line
}

}  // namespace log_overlay_test
