// The log overlay: its layout from the console font and the display, the lines it queues (read
// back from the glyph sprites the console draws), the bars and their colours, and its calling
// order around the render state.
#include <map>
#include <string>
#include <vector>

#include "guest/render/render.h"
#include "tests/guest/system/display_test_support.h"
#include "tests/guest/system/system_test_data.h"

namespace log_overlay_test {

using namespace display_test;
using system_test::LOG_FLAGS, system_test::LOG_PAGE_TOP, system_test::LOG_VISIBLE,
    system_test::LOG_LINE_HEIGHT, system_test::LOG_PROGRESS, system_test::LOG_BLINK,
    system_test::LOG_TOP_MARGIN, system_test::LOG_BOTTOM_MARGIN, system_test::LOG_SLOTS;

constexpr u32 LAYOUT = 0x1b9380, DRAW = 0x1b9870, BACKGROUND = 0x1b98e0, TEXT = 0x1b9920;
constexpr u32 PROGRESS = 0x1b9c60, BAR = 0x1b9f40;
constexpr u32 LOG_COLUMNS = 0x3bdb74;
constexpr u32 FMT_LINE = 0x373718, FMT_CURRENT = 0x373720, FMT_STATUS = 0x373740;
constexpr u32 FMT_FILE = 0x373750, FILE_STATUS_TEXT = 0x3cde34;
constexpr u32 LAST_X = CONSOLE_STATE + 28, LAST_Y = CONSOLE_STATE + 32;

// One rectangle of the 2D drawer, with the colour bytes it was given.
struct Rect {
  s32 x, y, w, h;
  u32 colour;
  bool operator==(const Rect&) const = default;
};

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
    on_call(DRAW2D_FILL_RECT, [this](GuestContext& c) {
      rects.push_back({s32(reg_u32(c, R_A0)), s32(reg_u32(c, R_A1)), s32(reg_u32(c, R_A2)),
                       s32(reg_u32(c, R_A3)), get_u32(reg_u32(c, R_T0))});
      calls.push_back({DRAW2D_FILL_RECT, args(c), 0});
    });
  }
  // The text drawn on each row, by y; the glyphs are 8 pixels apart from x = 16, so a blank
  // (which has no sprite) shows as a gap.
  std::map<s32, std::string> lines() {
    std::map<s32, std::string> out;
    for (const Sprite& s : sprites()) {
      std::string& line = out[s.y0];
      const size_t column = size_t((s.x0 - 16) / 8);
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column] = s.ch;
    }
    return out;
  }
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
    put_u32(DISP_HEIGHT, u32(k.height));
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
  };
  put_string(0x270000, "");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.page_top);
    put_u32(VIF1_CONTEXT + CTX_WRITE, CHAIN);
    put_u32(LOG_PAGE_TOP, u32(k.page_top));
    put_u32(LOG_VISIBLE, u32(k.visible));
    put_u8(LOG_FLAGS, k.progress ? 4 : 0);
    reg_set_u32(ctx, R_A3, 0x270000);  // what the first variable argument held on entry
    call<u32>(TEXT);
    EXPECT_EQ(lines(), k.lines);
    EXPECT_EQ(rects.size(), k.progress ? 3u : 0u);
    EXPECT_EQ(get_u32(CONSOLE_STATE + 16), 0u);  // the queue is empty again
    EXPECT_EQ(get_u32(CONSOLE_STATE + 4), 0u);   // both font textures released
    EXPECT_EQ(get_u32(CONSOLE_STATE + 12), 0u);
    rects.clear();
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
    rects.clear();
    put_f32(LOG_BLINK, k.timer);
    call<u32>(PROGRESS);
    ASSERT_EQ(rects.size(), 3u) << k.timer;
    EXPECT_EQ(rects[2].colour, 0xff000000u | u32(k.blue) << 16) << k.timer;
  }
  EXPECT_EQ(rects, (std::vector<Rect>{{106, 40, 128, 10, 0xffffffff},
                                      {107, 41, 126, 8, 0xff000000},
                                      {109, 42, 61, 6, 0xffd20000}}));
  EXPECT_EQ(get_u32(0x373768), 0xffffffffu);
  EXPECT_EQ(get_u8(0x39998c), 1);
  EXPECT_EQ(get_u32(0x373770), 0xff000000u);
  EXPECT_EQ(get_u8(0x399990), 1);

  // Off: nothing.
  rects.clear();
  put_u8(LOG_FLAGS, 0xfb);
  call<u32>(PROGRESS);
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
    rects.clear();
    put_f32(LOG_PROGRESS, k.fraction);
    put_u32(LOG_LINE_HEIGHT, u32(k.line_height));
    call<u32>(PROGRESS);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].y, k.y) << k.line_height;
    EXPECT_EQ(rects[0].colour, 0x12345678u);
    EXPECT_EQ(rects[2].w, k.width) << k.fraction;  // a fill of width 0 is still drawn
  }
  rects.clear();
  call<u32>(BAR, 5, 6, 0x373768u, 0x373770u, 0.25f);
  EXPECT_EQ(rects, (std::vector<Rect>{{5, 6, 128, 10, 0x12345678},
                                      {6, 7, 126, 8, 0xff000000},
                                      {8, 8, 30, 6, 0xff000000}}));
}

TEST_F(LogOverlay, FileLoadLineAndBarWhileTheClientReportsALoad) {
  on_call(IOPCMD_FILE_STATUS_WORDS, [this](GuestContext& c) {
    put_f32(reg_u32(c, R_A0), 3.0f);
    put_f32(reg_u32(c, R_A1), 4.0f);
  });
  put_u32(LOG_PAGE_TOP, 0);
  put_u32(LOG_VISIBLE, 1);
  call<u32>(TEXT);
  EXPECT_TRUE(rects.empty());  // no status text: no line, no bar
  EXPECT_EQ(lines().size(), 3u);

  put_u32(VIF1_CONTEXT + CTX_WRITE, CHAIN);
  put_string(FILE_STATUS_TEXT, "load.bin");
  call<u32>(TEXT);
  const auto l = lines();
  EXPECT_EQ(l.at(16 + 3 * 10), "FILE load.bin");  // the line after the status line
  // After "FILE load.bin" the console's last x is that of its last character.
  EXPECT_EQ(rects, (std::vector<Rect>{{16 + 12 * 8 + 10, 46, 128, 10, 0xff808080},
                                      {16 + 12 * 8 + 11, 47, 126, 8, 0xff000000},
                                      {16 + 12 * 8 + 13, 48, 91, 6, 0xff404040}}));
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
  calls.clear();
  static std::vector<u32> gradient;
  static u32 written_before_background;
  on_call(DRAW2D_FILL_RECT_VGRAD, [this](GuestContext& c) {
    calls.push_back({DRAW2D_FILL_RECT_VGRAD, args(c), 0});
    gradient = {get_u32(reg_u32(c, R_T0)), get_u32(reg_u32(c, R_T1))};
    written_before_background = write_pos(VIF1_CONTEXT);
  });
  call<u32>(DRAW);
  // The render state, from the defaults, is emitted first and alone before the background.
  EXPECT_EQ(written_before_background, CHAIN + guest::RS_PACKET_BYTES);
  EXPECT_EQ(get_u32(CHAIN) & 0xffff, RSTATE_PACKET_QWC);
  EXPECT_EQ(get_u64(CHAIN + guest::RS_DTHE), dither);
  EXPECT_EQ(get_u64(CHAIN + guest::RS_TEST) >> 17 & 3, 1u);    // depth test: always
  EXPECT_EQ(get_u64(CHAIN + guest::RS_ZBUF) >> 32 & 1, 1u);    // depth writes masked
  EXPECT_EQ(get_u64(CHAIN + guest::RS_PRIM) >> 4 & 1, 0u);     // untextured
  EXPECT_EQ(get_u64(CHAIN + guest::RS_PRIM) >> 6 & 1, 1u);     // blended
  EXPECT_EQ(get_u64(CHAIN + guest::RS_ALPHA), 0x44u);          // (Cs - Cd) x As + Cd
  // The routines called by address, without the packet context's own operations.
  std::vector<Call> routines;
  for (const Call& k : calls)
    if (k.entry != OP_RESERVE && k.entry != OP_COMMIT) routines.push_back(k);
  ASSERT_GE(routines.size(), 3u);
  EXPECT_EQ(routines[0].entry, DRAW2D_FILL_RECT_VGRAD);
  EXPECT_EQ(std::vector<u32>(routines[0].a.begin(), routines[0].a.begin() + 4),
            (std::vector<u32>{0, 0, 640, 448}));
  EXPECT_EQ(gradient, (std::vector<u32>{0xff600000, 0xff000000}));
  // The text follows; at the end depth writes are back on in the record, not emitted.
  EXPECT_EQ(routines[1].entry, RENDER_TEX_ACQUIRE);
  EXPECT_EQ(routines.back().entry, RENDER_TEX_RELEASE_A);
  EXPECT_EQ(get_u64(guest::RSTATE_STACK + guest::RS_ZBUF) >> 32 & 1, 0u);
  EXPECT_EQ(lines().size(), 3u);
}

}  // namespace log_overlay_test
