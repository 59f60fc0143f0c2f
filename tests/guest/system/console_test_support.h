// Fixture of the console and log overlay tests: the display fixture's real packet contexts,
// render and texture states and texture use, the console's two built-in font images planted,
// and what the draws send read back from the GIF: glyph sprites, rectangles and the order of
// render state, texture binds and glyphs.
#pragma once
#include <string>
#include <vector>

#include "guest/render/render.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace console_test_support {

using draw2d_test::GsWrite;

// The console's state, its two built-in font images as planted here, and its entries.
constexpr u32 CONSOLE_STATE = 0x3c3f90, STATE = CONSOLE_STATE;
constexpr u32 CON_INIT = 0x1ba1d0, CON_PRINTF = 0x1ba380, CON_DRAW = 0x1ba510;
constexpr u32 FONT0_IMAGE = 0x2fef00, FONT1_IMAGE = 0x2faa80;
constexpr u32 IMG_SURFACE = 0x800, IMG_TABLE = 0x40, IMG_GLYPHS = 0x80;
constexpr u32 DEFAULT = 0xfff0f0f0;  // the console's default colour
constexpr u32 FONT0_SURFACE = FONT0_IMAGE + IMG_SURFACE, FONT1_SURFACE = FONT1_IMAGE + IMG_SURFACE;

// A glyph vertex's registers as PACKED descriptors among the writes.
constexpr u32 GS_PACKED_UV = 0x100 | GS_UV, GS_PACKED_RGBAQ = 0x100 | GS_RGBAQ;
constexpr u32 GS_PACKED_XYZF2 = 0x100 | GS_XYZF2;

// A drawn glyph as the GIF gives it back.
struct Sprite {
  s32 x0, y0, x1, y1;
  u32 u0, v0, u1, v1;
  u32 r, g, b, a;
  char ch;
};

// One rectangle of the 2D drawer as the GIF gives it back: its corners and its colour word
// (alpha on the GS scale).
struct Rect {
  s32 x, y, w, h;
  u32 colour;
  bool operator==(const Rect&) const = default;
};

// A colour word of four bytes red, green, blue, alpha with the alpha on the GS scale, as the 2D
// drawer sends it.
constexpr u32 gs_colour(u32 word) { return (word & 0xffffff) | ((word >> 24) + 1) >> 1 << 24; }

class ConsoleTest : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    display(640, 448);
    plant_font(FONT0_IMAGE, 12, 96, 0);
    plant_font(FONT1_IMAGE, 10, 96, 16);
    begin(render_test::VIF1);
  }

  void display(s32 width, s32 height) {
    put_u32(guest::DISP_WIDTH, u32(width));
    put_u32(guest::DISP_HEIGHT, u32(height));
    put_f32(guest::DISP_WIDTH_F, f32(width));
    put_f32(guest::DISP_HEIGHT_F, f32(height));
  }

  // A font image: glyph i is 8 texels wide in column 8i, rows from `row`, advance 8.
  void plant_font(u32 image, u16 line_height, u32 count, u32 row) {
    put_u16(image + 10, line_height);
    put_u32(image + 12, IMG_TABLE);
    put_u32(image + 16, IMG_SURFACE);
    // The texture: 128 x 32 texels, 32-bit, one level.
    put_u16(image + IMG_SURFACE + 8, 128);
    put_u16(image + IMG_SURFACE + 10, 32);
    put_u8(image + IMG_SURFACE + 28, 1);
    put_u32(image + IMG_TABLE + 0, count);
    put_u32(image + IMG_TABLE + 8, IMG_GLYPHS);
    for (u32 i = 0; i < count; ++i) {
      const u32 g = image + IMG_GLYPHS + 20 * i;
      put_words(g, {8 * i, row, 8 * i + 7, row + line_height - 1u});
      put_u16(g + 16, 8);
    }
  }
  u32 glyph(u32 image, char ch) { return image + IMG_GLYPHS + 20 * u32(ch - 32); }

  void init() { call<u32>(CON_INIT); }
  void print(s32 x, s32 y, const std::string& format, u64 a3 = 0, u64 t0 = 0) {
    constexpr u32 FORMAT = 0x380000;
    put_string(FORMAT, format);
    call<u32>(CON_PRINTF, x, y, FORMAT, a3, t0);
  }
  void draw(f32 alpha = 1.0f) { call<u32>(CON_DRAW, alpha); }

  // The writes of the VIF1 frame so far, through the DMAC; a new frame is begun.
  std::vector<GsWrite> sent() {
    run_vif1();
    std::vector<GsWrite> w = writes();
    test::gif_rec = {};
    begin(render_test::VIF1);
    return w;
  }
  // Drops what was drawn so far.
  void restart() { sent(); }
  // The glyph sprites drawn so far, in order.
  std::vector<Sprite> sprites() { return sprites_of(sent()); }
  std::vector<Sprite> sprites_of(const std::vector<GsWrite>& w) {
    std::vector<Sprite> out;
    const s32 hw = s32(get_u32(guest::DISP_WIDTH)) / 2, hh = s32(get_u32(guest::DISP_HEIGHT)) / 2;
    auto gx = [&](const GsWrite& v) { return (s32(v.raw[0]) - 8) / 16 - 2048 + hw; };
    auto gy = [&](const GsWrite& v) { return (s32(v.raw[1]) - 8) / 16 - 2048 + hh; };
    for (size_t i = 0; i + 5 < w.size(); ++i) {
      if (w[i].reg != GS_PACKED_UV) continue;
      EXPECT_EQ(w[i + 1].reg, GS_PACKED_RGBAQ);
      EXPECT_EQ(w[i + 2].reg, GS_PACKED_XYZF2);
      EXPECT_EQ(w[i + 3].reg, GS_PACKED_UV);
      const GsWrite &uv0 = w[i], &colour = w[i + 1], &xyz0 = w[i + 2], &uv1 = w[i + 3],
                    &xyz1 = w[i + 5];
      out.push_back({gx(xyz0), gy(xyz0), gx(xyz1), gy(xyz1), uv0.raw[0], uv0.raw[1],
                     uv1.raw[0], uv1.raw[1], colour.raw[0], colour.raw[1], colour.raw[2],
                     colour.raw[3], char(32 + uv0.raw[0] / 128)});
      i += 5;
    }
    return out;
  }
  // The sprite rectangles of the 2D drawer among the writes (untextured: no UV), in order.
  static std::vector<Rect> rects_of(const std::vector<GsWrite>& w) {
    std::vector<Rect> out;
    const std::vector<draw2d_test::Corner> k = draw2d_test::corners(w);
    for (size_t i = 0; i + 1 < k.size(); i += 2)
      out.push_back({s32(k[i].x), s32(k[i].y), s32(k[i + 1].x - k[i].x),
                     s32(k[i + 1].y - k[i].y), k[i].colour});
    return out;
  }
  // What the writes are, in order: R a render state emission (its first register), T a texture
  // bind, G a glyph.
  static std::string kinds_of(const std::vector<GsWrite>& w) {
    std::string out;
    for (const GsWrite& g : w) {
      if (g.reg == GS_COLCLAMP) out += 'R';
      if (g.reg == GS_TEX0_1) out += 'T';
      if (g.reg == GS_PACKED_UV) out += 'G';
    }
    std::string glyphs;  // two UV writes make one glyph
    for (size_t i = 0; i < out.size(); ++i) {
      glyphs += out[i];
      if (out[i] == 'G') ++i;
    }
    return glyphs;
  }
  static std::string text(const std::vector<Sprite>& s) {
    std::string out;
    for (const Sprite& k : s) out += k.ch;
    return out;
  }
  static std::vector<s32> xs(const std::vector<Sprite>& s) {
    std::vector<s32> out;
    for (const Sprite& k : s) out.push_back(k.x0);
    return out;
  }
  // A colour word as the sprite carries it: each byte halved, alpha quartered.
  static std::vector<u32> rgba(u32 word, f32 alpha = 1.0f) {
    return {(word & 0xff) >> 1, (word >> 8 & 0xff) >> 1, (word >> 16 & 0xff) >> 1,
            u32(f32(word >> 24) * alpha) >> 2};
  }
  static std::vector<u32> rgba(const Sprite& s) { return {s.r, s.g, s.b, s.a}; }
  std::string entry_text(u32 i) { return get_string(get_u32(CONSOLE_STATE + 2204 + 8 * i + 4)); }
  // The GS address a font texture was given (not resident: all ones).
  u32 font_gs(u32 surface) { return get_u32(surface + guest::SURFACE_LEVEL_GS_ADDR); }
};

}  // namespace console_test_support
