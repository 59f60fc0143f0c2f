// Glyph drawing: the laid-out lines as 2-D sprites, one batch per texture page of the font and a
// stand-alone rectangle per inline icon, aligned in the box, with an optional drop shadow, colour
// tags, expanded text drawn in place from the tag stack, and the reveal limit.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/text_ui/text_ui.h"

namespace guest {
namespace text_draw_detail {

// SpriteCorner (12 bytes).
constexpr u32 SC_X = 0, SC_Y = 2, SC_U = 4, SC_V = 6, SC_COLOUR = 8, SC_BYTES = 12;

u32 state_word(u32 state, u32 field) { return mem_load32(state + field); }
// The product goes through float and back to a whole number, so one scaled line step is rounded
// once and then added repeatedly.
s32 scaled_y(s32 v) { return fpu_cvt_w(fpu_mul(fpu_cvt_s(v), mem_loadf(TEXT_SCALE_Y))); }

// The colour argument is the address of a colour word, not its value. Coordinates keep their low
// 16 bits, so a negative position is stored in two's complement.
void put_corner(u32 corner, s32 x, s32 y, u32 u, u32 v, u32 colour) {
  mem_store16(corner + SC_X, u16(x));
  mem_store16(corner + SC_Y, u16(y));
  mem_store16(corner + SC_U, u16(u));
  mem_store16(corner + SC_V, u16(v));
  mem_store32(corner + SC_COLOUR, mem_load32(colour));
}

}  // namespace text_draw_detail

using namespace text_draw_detail;

// The shadow pass runs first so that the text lands on top of it. The tag colour is switched off
// beforehand because it otherwise carries over from line to line.
void text_draw(GuestContext& c) {
  const u32 s = TEXT_STATE;
  mem_store8(s + TLS_TAG_COLOUR_ON, 0);
  if (mem_load8(s + TLS_SHADOW_ON) != 0) {
    GuestFrame f(c, 16);
    mem_store32(f.at(0), mem_load32(s + TLS_SHADOW_COLOUR));
    // The shadow keeps its own red, green and blue but fades with the text: shadow 0xff000000
    // under text of alpha 0x40 is drawn as 0x40000000.
    mem_store8(f.at(3), mem_load8(s + TLS_COLOUR + 3));  // the text's alpha
    text_draw_pass(c, s, s32(state_word(s, TLS_SHADOW_X)), s32(state_word(s, TLS_SHADOW_Y)), f.at(0));
  }
  text_draw_pass(c, s, 0, 0, s + TLS_COLOUR);
}
GUEST_FUNCTION(text_draw, 0x1e3700)

void text_draw_pass(GuestContext& c, u32 state, s32 ox, s32 oy, u32 colour) {
  const u32 font = text_font_in_slot(s32(state_word(state, TLS_FONT_SLOT)));
  const u32 header = font == 0 ? 0 : mem_load32(font + FONT_HEADER);
  if (header != 0) {
    const s32 lh = mem_load16(header + FH_LINE_HEIGHT);
    const u32 count = state_word(state, TLS_LINE_COUNT);
    const s32 box_x = s32(state_word(state, TLS_BOX_X)), box_y = s32(state_word(state, TLS_BOX_Y));
    const s32 box_w = s32(state_word(state, TLS_BOX_W)), box_h = s32(state_word(state, TLS_BOX_H));
    const s32 text_h = s32(count) * lh;
    s32 voff = 0;
    // Three lines of 20 in a box of 100 give an offset of 20 centred or 40 at the bottom. Text as
    // tall as the box or taller starts at its top.
    if (text_h < box_h) {
      const s32 code = s32(state_word(state, TLS_ALIGN_Y));
      if (code == TEXT_ALIGN_CENTRE) voff = (box_h - text_h) / 2;
      if (code == TEXT_ALIGN_BOTTOM) voff = box_h - text_h;
    }
    // The count restarts for each pass, so shadow and text reveal the same number of glyphs, but
    // it runs on through the pages within a pass.
    mem_store32(state + TLS_DRAWN, 0);
    const s32 top = box_y + voff;
    const bool shadow = ox != 0 || oy != 0;
    const s32 dx = text_scaled_x(ox), dy = scaled_y(oy), step = scaled_y(lh);
    const s32 pages = mem_load16(header + FH_PAGE_COUNT);
    // Page -1 is the icon round, left out for a shadow. Each later round walks all the lines again
    // for one texture page, since a batch draws from a single page.
    for (s32 page = -1; page < pages && page < s32(FONT_MAX_PAGES); ++page) {
      if (page < 0 ? shadow : mem_load32(font + FONT_PAGES + 4 * u32(page)) == 0) continue;
      s32 y = top;
      for (u32 i = 0; i < count && i < TEXT_MAX_LINES; ++i) {
        // A limit of 0 draws nothing. The icon round counts no glyphs, so any other limit leaves
        // its icons showing.
        if (state_word(state, TLS_DRAWN) == state_word(state, TLS_REVEAL)) break;
        // A line must fit whole: with height 20, scale 1 and a box of 50, lines at 0 and 20 are
        // drawn and the one at 40 is dropped.
        if (y + lh - box_y > box_h) break;
        const u32 line = text_line(state, i);
        const s32 w = s32(mem_load32(line + TL_WIDTH));
        s32 hoff = 0;
        if (w < box_w) {
          const s32 code = s32(state_word(state, TLS_ALIGN_X));
          if (code == TEXT_ALIGN_CENTRE) hoff = (box_w - w) / 2;
          if (code == TEXT_ALIGN_RIGHT) hoff = box_w - w;
        }
        text_draw_line(c, state, font, box_x + hoff + dx, y + dy, line, colour, page, shadow ? 1 : 0);
        y += step;
      }
    }
  }
  // text_draw_line starts from the stored depth, so a leftover level would make the next pass read
  // its first line as expanded text. This runs even without a font.
  mem_store32(TEXT_TAG_DEPTH, 0);
}
GUEST_FUNCTION(text_draw_pass, 0x1e4550)

void text_draw_line(GuestContext& c, u32 state, u32 font, s32 x, s32 y, u32 line, u32 colour,
                    s32 page, u32 shadow) {
  const u32 header = mem_load32(font + FONT_HEADER);
  if (page < 0 && mem_load16(header + FH_ICON_COUNT) == 0) return;
  const s32 lh = mem_load16(header + FH_LINE_HEIGHT);
  const u32 end = mem_load32(line + TL_END);
  u32 p = mem_load32(line + TL_START), flags = TAG_FLAG_LINE_START;
  if (page >= 0) draw2d_batch_begin(c, mem_load32(font + FONT_PAGES + 4 * u32(page)));
  u32 cur = colour;
  // A colour tag still open from an earlier line goes on here; a shadow ignores it.
  if (mem_load8(state + TLS_TAG_COLOUR_ON) != 0 && shadow == 0) cur = TEXT_TAG_COLOUR;
  GuestFrame f(c, 16);
  const u32 pen_x = f.at(0), pen_y = f.at(4), icon_colour = f.at(8);
  mem_store32(pen_x, u32(x));
  mem_store32(pen_y, u32(y));
  u32 resume[TEXT_TAG_LEVELS] = {};  // where the line goes on after each expanded text
  for (;; guest_back_edge(c, 0x1e47f0)) {
    const u32 depth = mem_load32(TEXT_TAG_DEPTH);
    // The line's end counts only at depth 0, because inside expanded text p points into a tag
    // buffer, which a zero character ends.
    if (depth == 0 && p >= end) break;
    const u16 ch = mem_load16(p);
    if (depth > 0 && ch == 0) {
      if (depth > TEXT_TAG_LEVELS) break;
      mem_store32(TEXT_TAG_DEPTH, depth - 1);
      p = resume[depth - 1];
      continue;
    }
    if (ch == '{') {
      const u32 after = text_tag_after(p);
      if (after == end) flags |= TAG_FLAG_LINE_END;
      const u32 action = text_tag_draw(c, state, p, font, page >= 0 ? 1 : 0, flags);
      p = after;
      if (action == TAG_EXPANDED) {
        // A tag met at depth 0 stores its return point in resume[0], reads buffer 0 and raises the
        // depth to 1; the closing zero lowers it and takes resume[0] back.
        resume[depth] = after;
        p = TEXT_TAG_BUFFERS + TEXT_TAG_BUFFER_BYTES * depth;
        mem_store32(TEXT_TAG_DEPTH, depth + 1);
      } else if (action == TAG_ICON) {
        const u32 icon = mem_load32(TEXT_ICON_FOUND);
        const s32 iw = mem_load16(icon + FI_WIDTH), ih = mem_load16(icon + FI_HEIGHT);
        const s32 px = s32(mem_load32(pen_x));
        if (page < 0) {
          const u32 place = mem_load32(TEXT_ICON_PLACE);
          // For a line height of 24 and an icon of 16, place 2 puts the icon 8 down, place 0 puts
          // it 4 down, and other values at the line's top.
          const s32 top = place == 2 ? y + lh - ih : place == 0 ? y + (lh - ih) / 2 : y;
          mem_store32(icon_colour, 0x00ffffff | (u32(mem_load8(cur + 3)) << 24));
          text_draw_icon(c, state, px, top, font, icon, icon_colour);
        }
        // The pen moves past the icon in glyph rounds too, which keeps its space free in the text.
        mem_store32(pen_x, u32(px + iw));
      } else if (action == TAG_COLOUR_SET && shadow == 0) {
        // The tag supplies the colour only; its alpha is replaced by that of the pass, so tagged
        // text fades with the rest.
        mem_store8(TEXT_TAG_COLOUR + 3, mem_load8(colour + 3));
        cur = TEXT_TAG_COLOUR;
        mem_store8(state + TLS_TAG_COLOUR_ON, 1);
      } else if (action == TAG_COLOUR_CLEAR && shadow == 0) {
        mem_store8(state + TLS_TAG_COLOUR_ON, 0);
        cur = colour;
      }
      continue;
    }
    // Only a character ends the line start, so several tags in a row at the beginning all get the
    // flag.
    flags &= ~TAG_FLAG_LINE_START;
    text_draw_glyph(c, state, font, pen_x, pen_y, ch, cur, page);
    p += 2;
    if (mem_load32(state + TLS_DRAWN) == mem_load32(state + TLS_REVEAL)) break;
  }
  if (page >= 0) draw2d_batch_end(c);
}
GUEST_FUNCTION(text_draw_line, 0x1e47f0)

void text_draw_glyph(GuestContext& c, u32 state, u32 font, u32 x_word, u32 y_word, u32 ch,
                     u32 colour, s32 page) {
  if ((ch & 0xffff) < 32) return;
  const u32 g = font_find_glyph(c, font, ch);
  if (g == 0) return;
  const s32 x = s32(mem_load32(x_word)), advance = text_scaled_x(s8(mem_load8(g + FG_ADVANCE)));
  // A glyph of another page still moves the pen, so every round places its glyphs at the same
  // positions. It is not counted as drawn.
  if (s32(mem_load8(g + FG_PAGE)) != page) {
    mem_store32(x_word, u32(x + advance));
    return;
  }
  GuestFrame f(c, 32);
  const u32 first = f.at(0), second = f.at(SC_BYTES);
  const s32 x0 = x + s8(mem_load8(g + FG_X_OFFSET)), y0 = s32(mem_load32(y_word)) + s8(mem_load8(g + FG_Y_OFFSET));
  put_corner(first, x0, y0, mem_load32(g + FG_U0), mem_load32(g + FG_V0), colour);
  put_corner(second, x0 + mem_load8(g + FG_WIDTH), y0 + mem_load16(g + FG_HEIGHT),
             mem_load32(g + FG_U1), mem_load32(g + FG_V1), colour);
  draw2d_batch_rect(c, first, second);
  mem_store32(x_word, u32(x + advance));
  // Characters of expanded text do not use up the reveal limit; only those of the line itself do.
  if (mem_load32(TEXT_TAG_DEPTH) == 0)
    mem_store32(state + TLS_DRAWN, mem_load32(state + TLS_DRAWN) + 1);
}
GUEST_FUNCTION(text_draw_glyph, 0x1e4b30)

void text_draw_icon(GuestContext& c, u32, s32 x, s32 y, u32 font, u32 icon, u32 colour) {
  // The page is 0 when the font has no icons or its icon page could not be allocated; the caller
  // still advances the pen.
  const u32 page = mem_load32(font + FONT_ICON_PAGE);
  if (page == 0) return;
  GuestFrame f(c, 32);
  const u32 first = f.at(0), second = f.at(SC_BYTES);
  put_corner(first, x, y, mem_load32(icon + FI_U0), mem_load32(icon + FI_V0), colour);
  put_corner(second, x + mem_load16(icon + FI_WIDTH), y + mem_load16(icon + FI_HEIGHT),
             mem_load32(icon + FI_U1), mem_load32(icon + FI_V1), colour);
  draw2d_image_rect(c, page, first, second);
}
GUEST_FUNCTION(text_draw_icon, 0x1e52c0)

}  // namespace guest
