// The text module's fonts and tags: a font file image built in place, glyph and icon lookup,
// counted texture use, and the two tag parsers with the default and a planted tag handler.
#include <cstdio>
#include <string>

#include "tests/guest/text_ui/text_fixture.h"

namespace text_ui_test {
namespace text_fonts_test {

using namespace guest;

constexpr u32 STARTUP = 0x1e31b0, SET_FONT = 0x1e31c0, SELECT_FONT = 0x1e3230,
              LINE_HEIGHT = 0x1e3240, CHAR_ADVANCE = 0x1e3530, FONT_ACQUIRE = 0x1e3590,
              FONT_RELEASE = 0x1e3660, FONT_INIT = 0x1e5430, FONT_CLEAR = 0x1e5690,
              FIND_GLYPH = 0x1e56d0, TEX_ACQUIRE = 0x1e5730, TEX_RELEASE = 0x1e57e0,
              FIND_ICON = 0x1e5870, ICON_PAGE = 0x1e5920;
constexpr u32 TAG_MEASURE = 0x1e3b30, TAG_DRAW = 0x1e4db0, HANDLER_DTOR = 0x1e53e0;

class Fonts : public TextTest {
 protected:
  u32 glyph_at(u32 i) { return get_u32(IMAGE + FH_GLYPHS) + FG_BYTES * i; }
  u16 transient_uses() { return get_u16(TEX_TRANSIENT_USES); }
};

TEST_F(Fonts, InitTurnsOffsetsIntoAddressesAndBuildsThePages) {
  make_font(glyphs_of(u"ab"), 2, {{u"BTN", 24, 12}});
  EXPECT_EQ(get_u32(FONT + FONT_HEADER), IMAGE);
  EXPECT_EQ(get_u32(IMAGE + FH_GLYPHS), IMAGE + 0x200);
  EXPECT_EQ(get_u32(IMAGE + FH_ICONS), IMAGE + 0x200 + 2 * FG_BYTES);
  EXPECT_EQ(get_u32(IMAGE + FH_ICON_IMAGE), icon_surface());
  EXPECT_EQ(get_u32(FONT + FONT_GLYPHS_END), IMAGE + 0x200 + 2 * FG_BYTES);
  EXPECT_EQ(get_u32(IMAGE + FH_BUCKET_TABLE + 4), IMAGE + 0x200);  // 'a' & 3 = 1: the first record
  for (u32 i = 0; i < FONT_MAX_PAGES; ++i) EXPECT_EQ(get_u32(IMAGE + FH_PAGE_IMAGES + 4 * i), page_surface(i));
  std::vector<u32> pages;
  for (u32 i = 0; i < 2; ++i) {
    const u32 p = get_u32(FONT + FONT_PAGES + 4 * i);
    pages.push_back(p);
    EXPECT_EQ(get_u32(p), FONT_PAGE_VT);
    EXPECT_EQ(get_u32(p + 4) | get_u32(p + 8) | get_u32(p + 12), 0u);
    EXPECT_EQ(get_u32(p + FP_IMAGE), page_surface(i));
  }
  EXPECT_EQ(get_u32(FONT + FONT_PAGES + 8), 0u);
  const u32 icons = get_u32(FONT + FONT_ICON_PAGE);
  EXPECT_EQ(get_u32(icons + FP_IMAGE), icon_surface());
  EXPECT_EQ(call(ICON_PAGE, FONT), icons);
  pages.push_back(icons);
  EXPECT_EQ(pages_initialised, pages);
  EXPECT_EQ(get_u32(FONT + FONT_USES), 0u);

  // No icons: no icon page. An exhausted heap: no pages and no calls of their class.
  make_font(glyphs_of(u"ab"), 1);
  EXPECT_EQ(get_u32(FONT + FONT_ICON_PAGE), 0u);
  put_u32(HEAP_FREE_WORD, 0);
  pages_initialised.clear();
  make_font(glyphs_of(u"ab"), 2, {{u"BTN", 24, 12}});
  EXPECT_EQ(get_u32(FONT + FONT_PAGES) | get_u32(FONT + FONT_PAGES + 4) | get_u32(FONT + FONT_ICON_PAGE), 0u);
  EXPECT_TRUE(pages_initialised.empty());
}

// Each header word changed in turn; a texture page's Surface, which its page lays out, may not
// write the font's tables.
TEST_F(Fonts, ImagesWhoseTablesLeaveMemoryAreRefused) {
  struct Case {
    const char* what;
    u32 word, value;  // a header word changed after a valid image was written
  } cases[] = {{"a valid image", FH_ICON_IMAGE, icon_surface() - IMAGE},
               {"bucket past the records", FH_BUCKET_TABLE + 4, 2 * FG_BYTES},
               {"bucket inside a record", FH_BUCKET_TABLE + 4, 3},
               {"records past the end of memory", FH_GLYPHS, 0x2000000 - IMAGE - 8},
               {"icons past the end of memory", FH_ICONS, 0x2000000 - IMAGE - 40},
               {"page image past the end of memory", FH_PAGE_IMAGES, 0x2000000 - IMAGE - 64},
               {"no buckets", FH_BUCKETS, 0},
               {"nine pages", FH_PAGE_COUNT, 9},
               {"a page's Surface over the font's header", FH_PAGE_IMAGES, 0},
               {"the icons' Surface over the page words", FH_ICON_IMAGE, FH_PAGE_IMAGES - 8}};
  for (const auto& k : cases) {
    make_font(glyphs_of(u"ab"), 1, {{u"BTN", 24, 12}});
    call<void>(0x1e5690, FONT);  // font_clear
    for (u32 i = 0; i < FONT_MAX_PAGES; ++i)
      put_u32(IMAGE + FH_PAGE_IMAGES + 4 * i, page_surface(i) - IMAGE);
    put_u32(IMAGE + FH_GLYPHS, 0x200);
    put_u32(IMAGE + FH_ICONS, 0x200 + 2 * FG_BYTES);
    put_u32(IMAGE + FH_ICON_IMAGE, icon_surface() - IMAGE);
    put_words(IMAGE + FH_BUCKET_TABLE, {0, 0, FG_BYTES, 0});
    if (k.word == FH_BUCKETS || k.word == FH_PAGE_COUNT)
      put_u16(IMAGE + k.word, u16(k.value));
    else
      put_u32(IMAGE + k.word, k.value);
    const u32 glyphs = get_u32(IMAGE + FH_GLYPHS);
    const bool valid = &k == &cases[0];
    EXPECT_EQ(call(FONT_INIT, FONT, IMAGE, 0), valid ? 1u : 0u) << k.what;
    EXPECT_EQ(get_u32(FONT + FONT_HEADER), valid ? IMAGE : 0u) << k.what;
    EXPECT_EQ(get_u32(IMAGE + FH_GLYPHS), valid ? IMAGE + glyphs : glyphs) << k.what;  // untouched
    if (valid) continue;
    // The refused font, in a slot, is one the text module has nothing of: its header word is 0,
    // and nothing is read through it (a line height at address 10 would be read as the font's).
    put_u16(FH_LINE_HEIGHT, 99);
    call(SET_FONT, 1, FONT);
    EXPECT_EQ(call(LINE_HEIGHT, 1), 0u) << k.what;
    EXPECT_EQ(call(FONT_ACQUIRE, 1), 0u) << k.what;
    call(FONT_RELEASE, 1);
    put_u16(FH_LINE_HEIGHT, 0);
  }
}

TEST_F(Fonts, GlyphLookupScansOnFromTheBucket) {
  make_font({{u'a'}, {u'e', 7}, {u'b'}}, 1, {{u"BTN", 24, 12}});  // 'a' and 'e' share bucket 1
  EXPECT_EQ(call(FIND_GLYPH, FONT, u32(u'a')), glyph_at(0));
  EXPECT_EQ(call(FIND_GLYPH, FONT, u32(u'e')), glyph_at(1));
  EXPECT_EQ(get_u8(glyph_at(1) + FG_WIDTH), 7);
  EXPECT_EQ(call(FIND_GLYPH, FONT, u32(u'b')), glyph_at(2));
  for (char16_t absent : {u'q', u'd'}) EXPECT_EQ(call(FIND_GLYPH, FONT, u32(absent)), 0u);

  put_u16string(STR, u"Btn");
  EXPECT_EQ(call(FIND_ICON, FONT, STR), get_u32(IMAGE + FH_ICONS));
  put_u16string(STR, u"Bt");
  EXPECT_EQ(call(FIND_ICON, FONT, STR), 0u);
  // A slot that holds no font (none, or the word of a heap block never written) has neither.
  put_u16string(STR, u"Btn");
  for (u32 none : {0u, HEAP_FILL_WORD}) {
    EXPECT_EQ(call(FIND_GLYPH, none, u32(u'a')), 0u) << std::hex << none;
    EXPECT_EQ(call(FIND_ICON, none, STR), 0u) << std::hex << none;
  }
}

TEST_F(Fonts, SlotsMetricsAndInit) {
  make_font({{u'a', 10, 10}, {u'b', 10, -3}}, 1, {}, 18);
  EXPECT_EQ(call(SET_FONT, 2, FONT), 1u);
  EXPECT_EQ(get_u32(field(TLS_FONTS + 8)), FONT);
  call<void>(SELECT_FONT, 2);
  EXPECT_EQ(get_u32(field(TLS_FONT_SLOT)), 2u);
  EXPECT_EQ(call(LINE_HEIGHT, 2), 18u);
  EXPECT_EQ(call(LINE_HEIGHT, 3), 0u);
  put_f32(TEXT_SCALE_X, 1.5f);
  EXPECT_EQ(call<s32>(CHAR_ADVANCE, 2, u32(u'a')), 15);
  EXPECT_EQ(call<s32>(CHAR_ADVANCE, 2, u32(u'b')), -4);  // truncated toward zero
  EXPECT_EQ(call<s32>(CHAR_ADVANCE, 2, u32(u'z')), 0);

  put_u32(field(TLS_TAG_HANDLER), HANDLER);
  put_u8(field(TLS_SHADOW_ON), 1);
  put_u32(field(TLS_SHADOW_X), 3);
  put_u32(field(TLS_BOX_W), 99);
  call<void>(STARTUP);
  for (s32 slot = 0; slot < 5; ++slot) EXPECT_EQ(call(LINE_HEIGHT, slot), 0u);
  EXPECT_EQ(get_u32(field(TLS_TAG_HANDLER)), TEXT_DEFAULT_HANDLER);
  EXPECT_EQ(get_u32(field(TLS_SHADOW_COLOUR)), 0xff000000u);
  EXPECT_EQ(get_u8(field(TLS_SHADOW_ON)) | get_u32(field(TLS_SHADOW_X)), 0u);
  EXPECT_EQ(get_u32(field(TLS_BOX_W)), 99u);  // nothing else is touched
}

TEST_F(Fonts, TextureUseIsCounted) {
  make_font(glyphs_of(u"a"), 2, {{u"BTN", 24, 12}});
  const u16 before = transient_uses();
  EXPECT_EQ(call(FONT_ACQUIRE, 0), 1u);
  EXPECT_EQ(transient_uses(), before + 3);  // two pages and the icon page
  EXPECT_EQ(call(FONT_ACQUIRE, 0), 1u);
  EXPECT_EQ(transient_uses(), before + 3);
  EXPECT_EQ(get_u32(FONT + FONT_USES), 2u);
  call<void>(FONT_RELEASE, 0);
  EXPECT_EQ(transient_uses(), before + 3);
  call<void>(FONT_RELEASE, 0);
  EXPECT_EQ(transient_uses(), before);
  // One release too many, by the slot and by the font: nothing is released, the count stays at
  // 0, one line; the next use takes the pages again.
  testing::internal::CaptureStderr();
  call<void>(FONT_RELEASE, 0);
  call<void>(TEX_RELEASE, FONT);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(FONT + FONT_USES), 0u);
  EXPECT_EQ(transient_uses(), before);
  char line[80];
  std::snprintf(line, sizeof line, "[text] font 0x%08x released with 0 uses: nothing to release\n",
                FONT);
  EXPECT_NE(lines.find(line), std::string::npos) << lines;
  EXPECT_EQ(call(FONT_ACQUIRE, 0), 1u);
  EXPECT_EQ(get_u32(FONT + FONT_USES), 1u);
  EXPECT_EQ(transient_uses(), before + 3);
  call<void>(FONT_RELEASE, 0);
  EXPECT_EQ(transient_uses(), before);

  // The font entries themselves.
  put_u32(FONT + FONT_USES, 0);
  call<void>(TEX_ACQUIRE, FONT);
  EXPECT_EQ(transient_uses(), before + 3);
  call<void>(TEX_RELEASE, FONT);
  EXPECT_EQ(transient_uses(), before);

  // Empty slots and the heap's fill pattern.
  EXPECT_EQ(call(FONT_ACQUIRE, 1), 0u);
  call<void>(FONT_RELEASE, 1);
  put_u32(field(TLS_FONTS + 4), HEAP_FILL_WORD);
  EXPECT_EQ(call(FONT_ACQUIRE, 1), 0u);
  put_u32(FONT + FONT_HEADER, HEAP_FILL_WORD);
  put_u32(FONT + FONT_USES, 1);  // no textures are taken again on this use
  EXPECT_EQ(call(FONT_ACQUIRE, 0), 0u);
  EXPECT_EQ(get_u32(FONT + FONT_USES), 2u);  // the use stays counted
}

// ---- tags ----

class Tags : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    plant_keywords();
    make_font(glyphs_of(u"abx{}"), 1, {{u"BTN", 24, 12}, {u"ab", 8, 8}});
  }
  s32 measure(std::u16string_view text, s32 limit, u32 flags = 1) {
    put_u16string(STR, text);
    put_u32(CURSOR, STR);
    return call<s32>(TAG_MEASURE, CURSOR, FONT, flags, limit);
  }
  u32 draw(std::u16string_view text, u32 flags = 1) {
    put_u16string(STR, text);
    return call(TAG_DRAW, TEXT_STATE, STR, FONT, 1, flags);
  }
};

TEST_F(Tags, MeasuringIconsTextAndLimits) {
  struct Case {
    std::u16string text;
    s32 limit;
    s32 width;
    u32 consumed;  // characters the cursor moved
  } cases[] = {
      {u"{IMAGE btn}x", 0, 24, 11},        // names fold their case; a blank separates
      {u"{image==\tbtn}", -1, 24, 13},     // separators repeat
      {u"{images=btn}", 0, 0, 12},         // the value is "s": no icon
      {u"{image=btn}", 20, -1, 0},         // too wide for the limit: the cursor stays
      {u"{image=btn}", 24, 24, 11},
      {u"{image=zzz}", 0, 0, 11},          // no such icon
      {u"{color r=255}x", 0, 0, 13},       // other tags measure 0
  };
  for (const auto& k : cases) {
    EXPECT_EQ(measure(k.text, k.limit), k.width) << std::string(k.text.begin(), k.text.end());
    EXPECT_EQ(get_u32(CURSOR), STR + 2 * k.consumed);
  }
  put_f32(TEXT_SCALE_X, 1.5f);
  EXPECT_EQ(measure(u"{image=btn}", 0), 36);
  EXPECT_EQ(get_u16string(TEXT_TAG_BUFFERS), u"btn");  // the default handler copied the value
}

TEST_F(Tags, ExpandedTextIsMeasuredOneLevelDeeper) {
  use_handler();
  replacement = u"ab";
  answer = 0;
  EXPECT_EQ(measure(u"{image=v}", 0, 3), 20);  // 'a' advances 10, the last 'b' adds its width
  ASSERT_EQ(expands.size(), 1u);
  EXPECT_EQ(expands[0].entry, TEXT_TAG_BUFFERS);
  EXPECT_EQ(expands[0].value, u"v");
  EXPECT_EQ(expands[0].capacity, TEXT_TAG_CAPACITY);
  EXPECT_EQ(expands[0].flags, 3u);
  EXPECT_EQ(get_u32(TEXT_TAG_DEPTH), 0u);

  put_u32(TEXT_TAG_DEPTH, 3);  // text produced at depth 3 is not measured
  EXPECT_EQ(measure(u"{image=v}", 0), 0);
  EXPECT_EQ(expands.back().entry, TEXT_TAG_BUFFERS + 3 * TEXT_TAG_BUFFER_BYTES);
  EXPECT_EQ(get_u32(TEXT_TAG_DEPTH), 3u);

  answer = 1;  // an icon name: the handler's text is looked up
  replacement = u"Ab";
  put_u32(TEXT_TAG_DEPTH, 0);
  EXPECT_EQ(measure(u"{image=v}", 0), 8);
}

TEST_F(Tags, DrawingParserActions) {
  struct Case {
    std::u16string text;
    u32 action;
    u32 colour;  // the tag colour word for action 1
    u32 place;   // the placement word for action 0
  } cases[] = {
      {u"{color g=300}", TAG_COLOUR_SET, 0xff002c00, 0},
      {u"{COLOR r=10, B = 3}", TAG_COLOUR_SET, 0xff03000a, 0},
      {u"{color red=10}", TAG_COLOUR_SET, 0xff000000, 0},  // 'r' then no digit: 0, the rest skipped
      {u"{color}", TAG_COLOUR_SET, 0xff000000, 0},
      {u"{/color}", TAG_COLOUR_CLEAR, 0, 0},
      {u"{colorful g=1}", TAG_COLOUR_SET, 0xff000100, 0},  // any name starting with the keyword
      {u"{other}", TAG_NOTHING, 0, 0},
      {u"{image=btn}", TAG_ICON, 0, 0},
      {u"{image=btn placement=top}", TAG_ICON, 0, 1},
      {u"{image=btn\tplacement = Bottom}", TAG_ICON, 0, 2},
      {u"{image=btn placement=center}", TAG_ICON, 0, 0},
      {u"{image=btn placement=left}", TAG_ICON, 0, 0},
      {u"{image=nothing}", TAG_NOTHING, 0, 0},
  };
  for (const auto& k : cases) {
    put_u32(TEXT_ICON_PLACE, 9);
    const u32 action = draw(k.text);
    EXPECT_EQ(action, k.action) << std::string(k.text.begin(), k.text.end());
    if (k.action == TAG_COLOUR_SET) {
      EXPECT_EQ(get_u32(TEXT_TAG_COLOUR), k.colour);
    }
    if (k.action == TAG_ICON) {
      EXPECT_EQ(get_u32(TEXT_ICON_PLACE), k.place);
      EXPECT_EQ(get_u32(TEXT_ICON_FOUND), get_u32(IMAGE + FH_ICONS));
    }
  }
}

TEST_F(Tags, DrawingExpansionsUseTheStack) {
  use_handler();
  replacement = u"xx";
  answer = 0;
  put_u32(TEXT_TAG_DEPTH, 2);
  EXPECT_EQ(draw(u"{image=v}", 2), TAG_EXPANDED);
  EXPECT_EQ(get_u16string(TEXT_TAG_BUFFERS + 2 * TEXT_TAG_BUFFER_BYTES), u"xx");
  EXPECT_EQ(expands.back().flags, 2u);
  put_u32(TEXT_TAG_DEPTH, 4);  // all four entries in use: the handler is not asked
  const size_t asked = expands.size();
  EXPECT_EQ(draw(u"{image=v}"), TAG_TOO_DEEP);
  EXPECT_EQ(expands.size(), asked);
}

TEST_F(Tags, DefaultHandlerAndDestructor) {
  std::u16string long_value(200, u'q');
  put_u16string(STR, long_value);
  const u32 entry = TEXT_TAG_BUFFERS + TEXT_TAG_BUFFER_BYTES;
  EXPECT_EQ(call(DEFAULT_EXPAND, TEXT_DEFAULT_HANDLER, entry, STR, 200, 128, 1), 1u);
  EXPECT_EQ(get_u16string(entry), std::u16string(127, u'q'));
  EXPECT_EQ(call(DEFAULT_EXPAND, TEXT_DEFAULT_HANDLER, entry, STR, 3, 128, 1), 1u);
  EXPECT_EQ(get_u16string(entry), u"qqq");

  for (u32 flags : {0u, 1u, 0x10000u}) {
    put_u32(HANDLER, 0x12345678);
    EXPECT_EQ(call(HANDLER_DTOR, HANDLER, flags), HANDLER);
    EXPECT_EQ(get_u32(HANDLER), TEXT_HANDLER_TABLE);
  }
}

}  // namespace text_fonts_test
}  // namespace text_ui_test
