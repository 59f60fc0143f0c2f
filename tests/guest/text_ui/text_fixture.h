// Fixture of the text module's tests: the 2-D drawing fixture (real packet contexts, render and
// texture states, a 640 x 448 display) with a small engine heap, the text module initialised,
// the default tag handler planted as the static initialiser leaves it, and a builder of font
// file images that the real font_init turns into fonts.
#pragma once
#include <string>
#include <vector>

#include "guest/text_ui/text_ui.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace text_ui_test {

constexpr u32 FONT = 0x600000, IMAGE = 0x601000, SURFACES = 0x640000, SURFACE_STRIDE = 0x100;
constexpr u32 STR = 0x680000, STR2 = 0x681000, CURSOR = 0x682000;
constexpr u32 HEAP_AT = 0x700000;
constexpr u32 PAGE_INIT = 0x5f0000;  // the font page class's slot +8 (not the text module's)
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64;
constexpr u32 TEXT_INIT = 0x1e31e0, DEFAULT_EXPAND = 0x1e53b0;
constexpr u32 HANDLER = 0x690000, HANDLER_TABLE = 0x690100, EXPAND_STUB = 0x5f0100;

struct Glyph {
  u16 code;
  u8 width = 10;
  s8 advance = 10;
  u8 page = 0;
  u16 height = 16;
  s8 x_offset = 0, y_offset = 0;
  u32 u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
struct Icon {
  std::u16string name;
  u16 width, height;
  u32 u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Glyphs 10 wide advancing 10 for each character of `chars`.
inline std::vector<Glyph> glyphs_of(std::u16string_view chars) {
  std::vector<Glyph> out;
  for (char16_t ch : chars) out.push_back({u16(ch)});
  return out;
}

class TextTest : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    begin(render_test::VIF1);  // a VIF1 frame open for the sprites and texture uploads
    put_u32(HEAP_BOTTOM_WORD, HEAP_AT);
    put_u32(HEAP_FREE_WORD, 0x100000);
    put_f32(guest::TEXT_SCALE_X, 1.0f);
    put_f32(guest::TEXT_SCALE_Y, 1.0f);
    put_vtable(guest::FONT_PAGE_VT, {0, 0, PAGE_INIT});
    on_call(PAGE_INIT, [this](GuestContext& c) { pages_initialised.push_back(reg_u32(c, R_A0)); });
    put_u32(guest::TEXT_DEFAULT_HANDLER, guest::TEXT_HANDLER_TABLE);
    put_vtable(guest::TEXT_HANDLER_TABLE, {0, 0, 0, DEFAULT_EXPAND});
    call<void>(TEXT_INIT);
  }

  static u32 page_surface(u32 i) { return SURFACES + SURFACE_STRIDE * i; }
  static u32 icon_surface() { return page_surface(8); }

  // A font file image at IMAGE (glyph records grouped by bucket, `pages` page images and an icon
  // image as Surfaces), built into FONT by font_clear and font_init and set in slot 0.
  void make_font(const std::vector<Glyph>& glyphs, u32 pages = 1, const std::vector<Icon>& icons = {},
                 u16 line_height = 16, u16 buckets = 4) {
    constexpr u32 GLYPHS = 0x200;  // offsets in the image
    const u32 icons_at = GLYPHS + guest::FG_BYTES * u32(glyphs.size());
    std::vector<Glyph> sorted = glyphs;
    std::stable_sort(sorted.begin(), sorted.end(), [buckets](const Glyph& a, const Glyph& b) {
      return (a.code & (buckets - 1)) < (b.code & (buckets - 1));
    });
    for (u32 i = 0; i < 0x200; i += 4) put_u32(IMAGE + i, 0);
    put_u16(IMAGE + guest::FH_GLYPH_COUNT, u16(sorted.size()));
    put_u16(IMAGE + guest::FH_LINE_HEIGHT, line_height);
    put_u16(IMAGE + guest::FH_PAGE_COUNT, u16(pages));
    put_u16(IMAGE + guest::FH_ICON_COUNT, u16(icons.size()));
    put_u16(IMAGE + guest::FH_BUCKETS, buckets);
    put_u32(IMAGE + guest::FH_GLYPHS, GLYPHS);
    put_u32(IMAGE + guest::FH_ICONS, icons_at);
    put_u32(IMAGE + guest::FH_ICON_IMAGE, icon_surface() - IMAGE);
    for (u32 i = 0; i < guest::FONT_MAX_PAGES; ++i)
      put_u32(IMAGE + guest::FH_PAGE_IMAGES + 4 * i, page_surface(i) - IMAGE);
    for (u32 b = 0; b < buckets; ++b) {
      u32 first = 0;  // an empty bucket names the first record
      for (u32 i = 0; i < sorted.size(); ++i)
        if ((sorted[i].code & (buckets - 1)) == b) {
          first = i;
          break;
        }
      put_u32(IMAGE + guest::FH_BUCKET_TABLE + 4 * b, guest::FG_BYTES * first);
    }
    for (u32 i = 0; i < sorted.size(); ++i) {
      const Glyph& g = sorted[i];
      const u32 r = IMAGE + GLYPHS + guest::FG_BYTES * i;
      put_words(r, {g.u0, g.v0, g.u1, g.v1});
      put_u16(r + guest::FG_HEIGHT, g.height);
      put_u8(r + guest::FG_WIDTH, g.width);
      put_u8(r + guest::FG_PAGE, g.page);
      put_u16(r + guest::FG_CODE, g.code);
      put_u8(r + guest::FG_X_OFFSET, u8(g.x_offset));
      put_u8(r + guest::FG_Y_OFFSET, u8(g.y_offset));
      put_u8(r + guest::FG_ADVANCE, u8(g.advance));
    }
    for (u32 i = 0; i < icons.size(); ++i) {
      const Icon& k = icons[i];
      const u32 r = IMAGE + icons_at + guest::FI_BYTES * i;
      put_u16string(r + guest::FI_NAME, k.name);
      put_u16(r + guest::FI_WIDTH, k.width);
      put_u16(r + guest::FI_HEIGHT, k.height);
      put_words(r + guest::FI_U0, {k.u0, k.v0, k.u1, k.v1});
    }
    for (u32 i = 0; i <= 8; ++i)
      render_core_test::plant_surface(page_surface(i), {8, 8, 0, 1, 0, -1, 0, 0xffffffff});
    guest::font_clear(ctx, FONT);
    guest::font_init(ctx, FONT, IMAGE, 0);
    guest::text_set_font(ctx, 0, FONT);
  }

  // The text state's fields.
  static u32 field(u32 offset) { return guest::TEXT_STATE + offset; }
  void box(s32 x, s32 y, s32 w, s32 h) {
    put_words(field(guest::TLS_BOX_X), {u32(x), u32(y), u32(w), u32(h)});
  }
  struct Line {
    s32 width;
    std::u16string text;
    bool operator==(const Line&) const = default;
    friend void PrintTo(const Line& l, std::ostream* os) {
      *os << l.width << " \"" << std::string(l.text.begin(), l.text.end()) << "\"";
    }
  };
  std::vector<Line> lines() {
    std::vector<Line> out;
    for (u32 i = 0; i < get_u32(field(guest::TLS_LINE_COUNT)); ++i) {
      const u32 l = guest::text_line(guest::TEXT_STATE, i);
      std::u16string text;
      for (u32 p = get_u32(l + guest::TL_START); p < get_u32(l + guest::TL_END); p += 2)
        text += char16_t(get_u16(p));
      out.push_back({s32(get_u32(l + guest::TL_WIDTH)), text});
    }
    return out;
  }

  // The tag keywords of the game's data: "image", its "placement" top, center or bottom, "color"
  // and "/color".
  void plant_keywords() {
    put_u16string(guest::TAG_EXPAND_MEASURE, u"image");
    put_u16string(guest::TAG_EXPAND_DRAW, u"image");
    put_u16string(guest::TAG_PLACE, u"placement");
    put_u16string(guest::TAG_PLACE_TOP, u"top");
    put_u16string(guest::TAG_PLACE_CENTRE, u"center");
    put_u16string(guest::TAG_PLACE_BOTTOM, u"bottom");
    put_u16string(guest::TAG_COLOUR_RESET, u"/color");
    put_u16string(guest::TAG_COLOUR, u"color");
  }
  // Installs a tag handler whose expand records its call, writes `replacement` and answers
  // `answer`.
  void use_handler() {
    put_u32(HANDLER, HANDLER_TABLE);
    put_vtable(HANDLER_TABLE, {0, 0, 0, EXPAND_STUB});
    on_call(EXPAND_STUB, [this](GuestContext& c) {
      expands.push_back({reg_u32(c, R_A1), get_u16string(reg_u32(c, R_A2), reg_u32(c, R_A3)),
                         reg_u32(c, R_T0), reg_u32(c, R_T1)});
      put_u16string(reg_u32(c, R_A1), replacement);
      reg_set_u32(c, R_V0, answer);
    });
    put_u32(field(guest::TLS_TAG_HANDLER), HANDLER);
  }
  struct Expand {
    u32 entry;
    std::u16string value;
    u32 capacity, flags;
  };
  std::vector<Expand> expands;
  std::u16string replacement;
  u32 answer = 0;

  std::vector<u32> pages_initialised;
};

}  // namespace text_ui_test
