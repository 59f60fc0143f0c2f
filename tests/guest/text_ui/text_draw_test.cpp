// Glyph drawing: the laid-out lines as sprites on the GIF (positions and colours read back from
// the GS writes), alignment in the box, the drop shadow, colour tags, icons and their placement,
// expanded text, and the reveal limit.
#include "guest/display/draw2d_support.h"
#include "tests/guest/text_ui/text_fixture.h"

namespace text_ui_test {
namespace text_draw_test {

using namespace guest;
using draw2d_test::Corner;

constexpr u32 DRAW = 0x1e3700, DRAW_PASS = 0x1e4550, DRAW_LINE = 0x1e47f0, DRAW_GLYPH = 0x1e4b30,
              DRAW_ICON = 0x1e52c0, LAYOUT = 0x1e3680, RESET_LAYOUT = 0x1e3640;
constexpr u32 WHITE = 0xffffffff, SHADOW = 0x80000000;

class Draw : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    plant_keywords();
    // 'H' 'e' 'l' 'o' on page 0, 'p' on page 1; offsets and texture corners to recognise.
    std::vector<Glyph> g;
    for (char16_t ch : std::u16string(u"Helo")) g.push_back({u16(ch), 8, 10, 0, 12, 1, 2, 16, 32, 24, 44});
    g.push_back({u'p', 8, 10, 1, 12});
    g.push_back({u' ', 0, 5});
    make_font(g, 2, {{u"BTN", 6, 12, 0, 0, 96, 192}}, 16);
    box(100, 50, 200, 64);
    put_u32(field(TLS_COLOUR), WHITE);
    put_u32(field(TLS_ALIGN_X), 1);  // left
    put_u32(field(TLS_ALIGN_Y), 1);  // top
  }
  void lay_out(std::u16string_view text) {
    call<void>(RESET_LAYOUT);
    put_u16string(STR, text);
    call<void>(LAYOUT, STR);
  }
  // Every vertex drawn since the last call (the frame is sent and a new one begun).
  std::vector<Corner> vertices() {
    run_vif1();
    const std::vector<Corner> all = draw2d_test::corners(writes());
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  // Top-left corners of the sprites drawn (every second vertex), with their colour.
  std::vector<Corner> sprites() {
    std::vector<Corner> out;
    const std::vector<Corner> all = vertices();
    for (size_t i = 0; i + 1 < all.size(); i += 2) out.push_back(all[i]);
    return out;
  }
  // A sprite's first corner as it reaches the GS (the texture colour scaling of the 2-D drawers).
  static Corner at(u32 x, u32 y, u32 colour = WHITE) {
    return {x, y, draw2d_support::d2s_texture_colour(colour), 0x0d};
  }
};

TEST_F(Draw, GlyphsOfALineAtThePen) {
  lay_out(u"Hello");
  call<void>(DRAW);
  // x offset 1, y offset 2; each advances 10.
  EXPECT_EQ(sprites(), (std::vector<Corner>{at(101, 52), at(111, 52), at(121, 52), at(131, 52), at(141, 52)}));
  EXPECT_EQ(get_u32(field(TLS_DRAWN)), 5u);

  // The revealed characters only; the count restarts with each pass.
  put_u32(field(TLS_REVEAL), 3);
  call<void>(DRAW);
  EXPECT_EQ(sprites().size(), 3u);
  EXPECT_EQ(get_u32(field(TLS_DRAWN)), 3u);
}

TEST_F(Draw, AlignmentInTheBox) {
  struct Case {
    s32 align_x, align_y;
    u32 x, y;
  } cases[] = {
      {1, 1, 101, 52},                 // left, top
      {0, 1, 101 + 81, 52},            // "Hell" is 38 wide (the last l adds its width 8)
      {2, 1, 101 + 162, 52},
      {1, 0, 101, 52 + 24},            // one line of 16 in 64: 24 down
      {1, 4, 101, 52 + 48},
  };
  for (const auto& k : cases) {
      lay_out(u"Hell");
    put_u32(field(TLS_ALIGN_X), u32(k.align_x));
    put_u32(field(TLS_ALIGN_Y), u32(k.align_y));
    call<void>(DRAW);
    const std::vector<Corner> s = sprites();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], at(k.x, k.y)) << k.align_x << " " << k.align_y;
  }
}

TEST_F(Draw, LinesBelowTheBoxAreNotDrawn) {
  box(100, 50, 200, 30);
  put_u8(field(TLS_WORD_MODE), 1);
  lay_out(u"He\\He\\He");
  ASSERT_EQ(get_u32(field(TLS_LINE_COUNT)), 3u);
  call<void>(DRAW);
  EXPECT_EQ(sprites(), (std::vector<Corner>{at(101, 52), at(111, 52)}));  // 16 fits in 30, 32 not
}

TEST_F(Draw, ShadowFirstThenText) {
  put_u8(field(TLS_SHADOW_ON), 1);
  put_u32(field(TLS_SHADOW_COLOUR), 0x10203040);
  put_u32(field(TLS_COLOUR), 0x80ffffff);
  put_u32(field(TLS_SHADOW_X), 2);
  put_u32(field(TLS_SHADOW_Y), 1);
  put_f32(TEXT_SCALE_Y, 2.0f);
  lay_out(u"H{image=BTN}e");
  call<void>(DRAW);
  const u32 shadow = 0x80203040;  // the shadow colour with the text's alpha
  // The shadow pass: glyphs only, 2 right and 2 down (the vertical scale). Then the icon pass and
  // the glyph pass of the text.
  const std::vector<Corner> s = sprites();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0], at(103, 54, shadow));
  EXPECT_EQ(s[1], at(103 + 16, 54, shadow));  // the icon's 6 pixels of room
  EXPECT_EQ(s[2].x, 110u);                    // the icon, at the pen after 'H'
  EXPECT_EQ(s[3], at(101, 52, 0x80ffffff));
  EXPECT_EQ(s[4], at(117, 52, 0x80ffffff));
}

TEST_F(Draw, ColourTagsLastUntilTheReset) {
  put_u8(field(TLS_WORD_MODE), 1);
  put_u32(field(TLS_COLOUR), 0x80ffffff);
  lay_out(u"H{color r=255 g=16}e\\lo{/color}H");
  call<void>(DRAW);
  const u32 red = 0x800010ff;  // the tag's colour with the pass colour's alpha
  EXPECT_EQ(sprites(), (std::vector<Corner>{at(101, 52, 0x80ffffff), at(111, 52, red), at(101, 68, red),
                                            at(111, 68, red), at(121, 68, 0x80ffffff)}));
  EXPECT_EQ(get_u8(field(TLS_TAG_COLOUR_ON)), 0);

  // A tag colour left in force carries into the next line drawn by a later call.
  lay_out(u"H{color b=9}e");
  call<void>(DRAW);
  EXPECT_EQ(get_u8(field(TLS_TAG_COLOUR_ON)), 1);
  call<void>(DRAW_LINE, TEXT_STATE, FONT, 0, 0, text_line(TEXT_STATE, 0), field(TLS_COLOUR), 0, 0);
  const std::vector<Corner> s = sprites();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[2].colour, draw2d_support::d2s_texture_colour(0x80090000));
}

TEST_F(Draw, IconsArePlacedOnTheLine) {
  struct Case {
    std::u16string tag;
    u32 y;
  } cases[] = {{u"{image=btn placement=bottom}", 50 + 4}, {u"{image=btn placement=top}", 50},
               {u"{image=btn}", 50 + 2}};
  for (const auto& k : cases) {
      lay_out(k.tag + u"H");
    call<void>(DRAW);
    const std::vector<Corner> s = sprites();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].x, 100u);
    EXPECT_EQ(s[0].y, k.y) << std::string(k.tag.begin(), k.tag.end());
    EXPECT_EQ(s[1], at(101 + 6, 52));  // the glyph after the icon's width
  }
}

TEST_F(Draw, ExpandedTextIsDrawnWhole) {
  use_handler();
  answer = 0;
  replacement = u"ll";
  lay_out(u"H{image=x}o");
  put_u32(field(TLS_REVEAL), 2);
  call<void>(DRAW);
  // 'H', then the expansion's two characters (not counted), then 'o' reaches the limit of 2.
  EXPECT_EQ(sprites(), (std::vector<Corner>{at(101, 52), at(111, 52), at(121, 52), at(131, 52)}));
  EXPECT_EQ(get_u32(TEXT_TAG_DEPTH), 0u);
}

TEST_F(Draw, PagesAndTheDrawingEntries) {
  // 'p' lies on page 1: drawn in that page's pass, after page 0's glyphs, and it moves the pen in
  // the other passes.
  lay_out(u"pH");
  call<void>(DRAW_PASS, TEXT_STATE, 0, 0, field(TLS_COLOUR));
  EXPECT_EQ(sprites(), (std::vector<Corner>{at(111, 52), {100, 50, draw2d_support::d2s_texture_colour(WHITE), 0x0d}}));

  // One glyph at a pen held in guest words; the pen moves by the scaled advance.
  put_u32(CURSOR, 20);
  put_u32(CURSOR + 4, 30);
  put_f32(TEXT_SCALE_X, 1.5f);
  guest::draw2d_batch_begin(ctx, get_u32(FONT + FONT_PAGES));
  call<void>(DRAW_GLYPH, TEXT_STATE, FONT, CURSOR, CURSOR + 4, u32(u'e'), field(TLS_COLOUR), 0);
  call<void>(DRAW_GLYPH, TEXT_STATE, FONT, CURSOR, CURSOR + 4, u32(u'p'), field(TLS_COLOUR), 0);
  call<void>(DRAW_GLYPH, TEXT_STATE, FONT, CURSOR, CURSOR + 4, 9u, field(TLS_COLOUR), 0);
  guest::draw2d_batch_end(ctx);
  EXPECT_EQ(get_u32(CURSOR), 20u + 15 + 15);  // 'p' is on another page: only the pen moves
  EXPECT_EQ(sprites(), (std::vector<Corner>{at(21, 32)}));

  call<void>(DRAW_ICON, TEXT_STATE, 40, 60, FONT, get_u32(IMAGE + FH_ICONS), field(TLS_COLOUR));
  const std::vector<Corner> all = vertices();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].x - all[0].x, 6u);
  EXPECT_EQ(all[1].y - all[0].y, 12u);
}

}  // namespace text_draw_test
}  // namespace text_ui_test
