// Line layout and measurement: character and word wrapping into TextLine records, the width of a
// first line, the wrapped height estimate, tag flags, and the 50-line cap.
#include "tests/guest/text_ui/text_fixture.h"

namespace text_ui_test {
namespace text_layout_test {

using namespace guest;

constexpr u32 LAYOUT_MARKUP = 0x1e3280, RESET_LAYOUT = 0x1e3640, LAYOUT = 0x1e3680,
              MEASURE = 0x1e3790, RUN_END = 0x1e37d0, MEASURE_LINE = 0x1e3820,
              MEASURE_RUN = 0x1e3990, LAYOUT_CHARS = 0x1e3dc0, LAYOUT_WORDS = 0x1e4040,
              IS_BREAK = 0x1e4cf0, IS_LINE_END = 0x1e4d50, IS_BRACE = 0x1e4d80;

class Layout : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    plant_keywords();
    // Letters 10 wide advancing 10, a blank 4 wide advancing 5, braces, a wide glyph 'W'.
    std::vector<Glyph> g = glyphs_of(u"abcdefx{}\\");
    g.push_back({u' ', 4, 5});
    g.push_back({u'W', 30, 30});
    make_font(g, 1, {{u"BTN", 24, 12}});
  }
  std::vector<Line> layout(std::u16string_view text, s32 box_w, u8 words) {
    call<void>(RESET_LAYOUT);
    put_u32(field(TLS_BOX_W), u32(box_w));
    put_u8(field(TLS_WORD_MODE), words);
    put_u16string(STR, text);
    call<void>(LAYOUT, STR);
    return lines();
  }
};

TEST_F(Layout, CharacterWrapping) {
  struct Case {
    std::u16string text;
    s32 box;
    std::vector<Line> want;
  } cases[] = {
      {u"abcdef", 25, {{20, u"ab"}, {20, u"cd"}, {20, u"ef"}}},  // the last f adds its width
      {u"ab\n", 100, {{20, u"ab"}, {0, u"\n"}}},                  // the line feed opens a line
      {u"", 100, {{0, u""}}},                                     // one empty line
      {u"a\rb\\c", 100, {{20, u"a\rb"}, {10, u"\\c"}}},          // CR skipped, backslash breaks
      {u"aqb", 100, {{20, u"aqb"}}},                              // no glyph: skipped in range
      {u"ab{image=btn}c", 100, {{54, u"ab{image=btn}c"}}},       // a tag never breaks the line
      {u"Wa", 20, {{0, u""}, {30, u"W"}, {10, u"a"}}},           // too wide even for a line alone
  };
  for (const auto& k : cases)
    EXPECT_EQ(layout(k.text, k.box, 0), k.want) << std::string(k.text.begin(), k.text.end());
  EXPECT_EQ(get_u32(field(TLS_CHAR_COUNT)), 2u);
  EXPECT_EQ(get_u32(field(TLS_REVEAL)), 2u);
}

TEST_F(Layout, WordWrapping) {
  struct Case {
    std::u16string text;
    s32 box;
    std::vector<Line> want;
  } cases[] = {
      {u"aaa bbb", 50, {{30, u"aaa "}, {35, u"bbb"}}},  // the blank's advance goes with "bbb"
      {u"aaaaaaa", 50, {{70, u"aaaaaaa"}}},              // a word is never split
      {u"ab\n", 100, {{20, u"ab"}}},                     // nothing measurable after the break
      {u"", 100, {}},
      {u"ab cd\\ef", 100, {{45, u"ab cd"}, {20, u"ef"}}},
      {u"aa bb cc", 55, {{45, u"aa bb "}, {25, u"cc"}}},
      {u"ab {image=btn}", 40, {{20, u"ab "}, {29, u"{image=btn}"}}},  // the blank goes along
  };
  for (const auto& k : cases)
    EXPECT_EQ(layout(k.text, k.box, 1), k.want) << std::string(k.text.begin(), k.text.end());
}

TEST_F(Layout, LinesAppendUpToFifty) {
  std::u16string many;
  for (int i = 0; i < 60; ++i) many += u"a\n";
  EXPECT_EQ(layout(many, 100, 0).size(), 50u);
  EXPECT_EQ(get_u32(field(TLS_CHAR_COUNT)), 99u);  // "a", then "\na" 49 times
  put_u16string(STR2, u"bb");
  call<void>(LAYOUT, STR2);
  EXPECT_EQ(lines().size(), 50u);  // full: nothing is added

  call<void>(RESET_LAYOUT);
  put_u8(field(TLS_WORD_MODE), 1);
  put_u16string(STR, u"ab");
  call<void>(LAYOUT, STR);
  call<void>(LAYOUT, STR2);  // a second string starts a line of its own
  EXPECT_EQ(lines(), (std::vector<Line>{{20, u"ab"}, {20, u"bb"}}));
  EXPECT_EQ(get_u32(field(TLS_REVEAL)), 4u);

  // The layouts reached directly on the state.
  call<void>(RESET_LAYOUT);
  put_u32(field(TLS_BOX_W), 25);
  call<void>(LAYOUT_CHARS, TEXT_STATE, FONT, STR);
  call<void>(LAYOUT_WORDS, TEXT_STATE, FONT, STR2);
  EXPECT_EQ(lines(), (std::vector<Line>{{20, u"ab"}, {20, u"bb"}}));
  call<void>(RESET_LAYOUT);
  EXPECT_EQ(get_u32(field(TLS_LINE_COUNT)) | get_u32(field(TLS_CHAR_COUNT)) | get_u32(field(TLS_REVEAL)), 0u);
}

TEST_F(Layout, TagsAtALineEndGetFlagBitOne) {
  use_handler();
  answer = 1;
  replacement = u"BTN";
  struct Case {
    std::u16string text;
    u8 words;
    u32 flags;
  } cases[] = {{u"{image=a}", 0, 3}, {u"a{image=b}", 0, 2}, {u"a{image=b}c", 0, 0},
               {u"a{image=b}\nc", 0, 2}, {u"a{image=b}", 1, 3}, {u"a{image=b}c", 1, 1}};
  for (const auto& k : cases) {
    expands.clear();
    layout(k.text, 200, k.words);
    ASSERT_FALSE(expands.empty());
    EXPECT_EQ(expands.back().flags, k.flags) << std::string(k.text.begin(), k.text.end());
  }
  expands.clear();
  put_u16string(STR, u"{image=a}");
  call<s32>(MEASURE, 0, STR);
  EXPECT_EQ(expands.back().flags, 3u);
  put_u16string(STR, u"x{image=a}");
  call<u32>(LAYOUT_MARKUP, STR, 0, 100);
  EXPECT_EQ(expands.back().flags, 2u);
}

TEST_F(Layout, Measurements) {
  struct Case {
    std::u16string text;
    s32 width;
  } cases[] = {{u"ab\ncdef", 20}, {u"a b", 25}, {u"a\x01\rb", 20}, {u"}ab", 30},
               {u"a{image=btn}b", 44}, {u"", 0}};
  for (const auto& k : cases) {
    put_u16string(STR, k.text);
    EXPECT_EQ(call<s32>(MEASURE, 0, STR), k.width) << std::string(k.text.begin(), k.text.end());
  }

  // The pieces: run ends, character classes, one run, a line with a limit.
  put_u16string(STR, u"}ab{x}\\");
  EXPECT_EQ(call(RUN_END, STR), STR + 6);      // a '}' at the run's start is a character
  EXPECT_EQ(call(RUN_END, STR + 2), STR + 6);  // stops at the '{'
  struct Class {
    char16_t ch;
    u32 is_break, is_end, is_brace;
  } classes[] = {{u' ', 1, 0, 0},    {u'\n', 1, 1, 0},  {u'\\', 1, 1, 0},   {0, 0, 1, 0},
                 {u'{', 0, 0, 1},    {u'}', 0, 0, 1},   {u'a', 0, 0, 0},    {char16_t(256), 1, 0, 0},
                 {char16_t(1023), 1, 0, 0}, {char16_t(1024), 0, 0, 0}, {char16_t(1279), 0, 0, 0},
                 {char16_t(1280), 1, 0, 0}, {u'\r', 0, 0, 0}};
  for (const auto& k : classes) {
    put_u16(STR2, k.ch);
    EXPECT_EQ(call(IS_BREAK, STR2), k.is_break) << u32(k.ch);
    EXPECT_EQ(call(IS_LINE_END, STR2), k.is_end) << u32(k.ch);
    EXPECT_EQ(call(IS_BRACE, STR2), k.is_brace) << u32(k.ch);
  }
  put_u16string(STR, u"abc");
  put_u32(CURSOR, STR);
  EXPECT_EQ(call<s32>(MEASURE_RUN, CURSOR, STR + 6, FONT, 0, 0, 1), 30);
  EXPECT_EQ(get_u32(CURSOR), STR + 6);
  put_u32(CURSOR, STR);
  EXPECT_EQ(call<s32>(MEASURE_LINE, CURSOR, FONT, 0, 25), 20);  // stops before the piece past 25
  EXPECT_EQ(get_u32(CURSOR), STR + 4);
  put_u16string(STR, u"Wa");
  put_u32(CURSOR, STR);
  EXPECT_EQ(call<s32>(MEASURE_LINE, CURSOR, FONT, 0, 25), 30);  // not even the first piece fits
}

TEST_F(Layout, WrappedHeightEstimate) {
  struct Case {
    std::u16string text;
    s32 width;
    u32 lines;
  } cases[] = {
      {u"ab cd", 0, 1},   {u"ab cd", -5, 1},  {u"ab cd", 45, 1}, {u"ab cd", 44, 2},
      {u"\r\n", 100, 2},  {u"", 100, 0},      {u"ab\ncd", 100, 2},
      {u"a b\nc d", 35, 3},  // the line width carries over the break
      {u"a{image=btn}", 30, 2}, {u"{image=btn}", 30, 1},
  };
  for (const auto& k : cases) {
    put_u16string(STR, k.text);
    EXPECT_EQ(call(LAYOUT_MARKUP, STR, 0, k.width), 16 * k.lines)
        << std::string(k.text.begin(), k.text.end()) << " " << k.width;
  }
}

TEST_F(Layout, UnclosedTagEndsAtTheTerminator) {
  for (u8 words : {0, 1}) {
    EXPECT_EQ(layout(u"ab{image", 100, words).size(), 1u);
    EXPECT_EQ(get_u32(field(TLS_CHAR_COUNT)), 8u);
  }
  put_u16string(STR, u"ab{image");
  EXPECT_EQ(call<s32>(MEASURE, 0, STR), 20);
}

}  // namespace text_layout_test
}  // namespace text_ui_test
