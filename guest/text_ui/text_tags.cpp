// Markup tags in braces: the expansion tag (text or an icon chosen by the installed tag handler),
// the colour tag and its reset. One parser measures tags for layout, the other reads them while
// drawing; expanded text lives on a stack of four 128-character entries.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/text_ui/text_ui.h"

namespace guest {
namespace text_tags_detail {

constexpr u32 NAME_CHARS = 5, PLACE_SKIP = 9;

bool is_separator(u16 ch) { return ch == ' ' || ch == '=' || ch == '\t'; }
u32 skip_separators(u32 p) {
  while (is_separator(mem_load16(p))) p += 2;
  return p;
}
// Characters of a value: up to a blank, '=', tab or '}' (or the string's end).
s32 value_length(u32 p) {
  s32 n = 0;
  for (u16 ch = mem_load16(p); ch != 0 && ch != '}' && !is_separator(ch); ch = mem_load16(p))
    ++n, p += 2;
  return n;
}
bool keyword(GuestContext& c, u32 p, u32 word, s32 n) { return u16str_ncasecmp(c, p, word, n) == 0; }


u32 tag_depth() { return mem_load32(TEXT_TAG_DEPTH); }
u32 tag_entry(u32 depth) { return TEXT_TAG_BUFFERS + TEXT_TAG_BUFFER_BYTES * depth; }

u32 expand(GuestContext& c, u32 entry, u32 value, s32 length, u32 flags) {
  return cxx_vcall<u32>(c, mem_load32(TEXT_STATE + TLS_TAG_HANDLER), TEXT_HANDLER_EXPAND, entry,
                        value, length, s32(TEXT_TAG_CAPACITY), flags);
}

}  // namespace text_tags_detail

using namespace text_tags_detail;

u32 text_tag_after(u32 p) {
  for (u16 ch = mem_load16(p); ch != '}' && ch != 0; ch = mem_load16(p)) p += 2;
  return mem_load16(p) == '}' ? p + 2 : p;
}

s32 text_tag_measure(GuestContext& c, u32 cursor_word, u32 font, u32 flags, s32 limit) {
  const u32 tag = mem_load32(cursor_word), p = tag + 2;
  s32 width = 0;
  u32 after;
  if (keyword(c, p, TAG_EXPAND_MEASURE, NAME_CHARS)) {
    const u32 value = skip_separators(p + 2 * NAME_CHARS);
    const s32 length = value_length(value);
    const u32 depth = tag_depth();
    const u32 entry = tag_entry(depth < TEXT_TAG_LEVELS ? depth : TEXT_TAG_LEVELS - 1);
    const u32 r = expand(c, entry, value, length, flags);
    after = text_tag_after(value);
    if (r == 0 && depth + 1 < TEXT_TAG_LEVELS) {
      // Replacement text: measured one level deeper (text expanded at depth 3 is not).
      mem_store32(TEXT_TAG_DEPTH, depth + 1);
      GuestFrame f(c, 16);
      mem_store32(f.at(0), entry);
      width = text_measure_line(c, f.at(0), font, 0, 0);
      mem_store32(TEXT_TAG_DEPTH, depth);
    } else if (r == 1) {
      const u32 icon = font_find_icon(c, font, entry);
      if (icon != 0) width = text_scaled_x(mem_load16(icon + FI_WIDTH));
    }
  } else {
    after = text_tag_after(p);
  }
  if (limit > 0 && width > limit) return -1;
  mem_store32(cursor_word, after);
  return width;
}
GUEST_FUNCTION(text_tag_measure, 0x1e3b30)

u32 text_tag_draw(GuestContext& c, u32, u32 tag, u32 font, u32, u32 flags) {
  const u32 p = tag + 2;
  if (keyword(c, p, TAG_EXPAND_DRAW, NAME_CHARS)) {
    mem_store32(TEXT_ICON_PLACE, 0);
    const u32 value = skip_separators(p + 2 * NAME_CHARS);
    const s32 length = value_length(value);
    u32 q = value + 2 * u32(length);
    if (mem_load16(q) != '}') {
      while (mem_load16(q) == ' ' || mem_load16(q) == '\t') q += 2;
      if (keyword(c, q, TAG_PLACE, NAME_CHARS)) {
        q = skip_separators(q + 2 * PLACE_SKIP);
        if (keyword(c, q, TAG_PLACE_TOP, 3))
          mem_store32(TEXT_ICON_PLACE, 1);
        else if (keyword(c, q, TAG_PLACE_CENTRE, 6))
          mem_store32(TEXT_ICON_PLACE, 0);
        else if (keyword(c, q, TAG_PLACE_BOTTOM, 6))
          mem_store32(TEXT_ICON_PLACE, 2);
      }
    }
    const u32 depth = tag_depth();
    if (depth >= TEXT_TAG_LEVELS) return TAG_TOO_DEEP;
    const u32 entry = tag_entry(depth);
    if (expand(c, entry, value, length, flags) == 0) return TAG_EXPANDED;
    const u32 icon = font_find_icon(c, font, entry);
    if (icon == 0) return TAG_NOTHING;
    mem_store32(TEXT_ICON_FOUND, icon);
    return TAG_ICON;
  }
  if (keyword(c, p, TAG_COLOUR_RESET, 6)) return TAG_COLOUR_CLEAR;
  if (!keyword(c, p, TAG_COLOUR, NAME_CHARS)) return TAG_NOTHING;
  mem_store32(TEXT_TAG_COLOUR, 0xff000000);  // 0, 0, 0, 255
  GuestFrame f(c, 16);
  u32 q = skip_separators(p + 2 * NAME_CHARS);
  for (u16 ch = mem_load16(q); ch != '}' && ch != 0; ch = mem_load16(q)) {
    const u32 lower = u16char_to_lower(c, ch);
    const u32 component = lower == 'r' ? 0 : lower == 'g' ? 1 : lower == 'b' ? 2 : 3;
    q += 2;
    if (component == 3) continue;
    mem_store32(f.at(0), skip_separators(q));
    const s32 v = u16str_parse_int(c, f.at(0));
    mem_store8(TEXT_TAG_COLOUR + component, u8(v));
    q = mem_load32(f.at(0));
  }
  return TAG_COLOUR_SET;
}
GUEST_FUNCTION(text_tag_draw, 0x1e4db0)

u32 text_tag_default_expand(GuestContext& c, u32, u32 entry, u32 value, s32 length, s32 capacity,
                            u32) {
  const s32 n = length < capacity - 1 ? length : capacity - 1;
  u16str_copy_n(c, entry, value, n + 1);
  return 1;  // by default every expansion names an icon
}
GUEST_FUNCTION(text_tag_default_expand, 0x1e53b0)

// What a level's texts laid out and expanded is its own: at its leave no line of the layout names
// its strings (they lie in memory the heap takes back), the tag stack is empty and blank, and no
// word names an icon of its fonts.
void text_forget_level() {
  mem_store32(TEXT_STATE + TLS_LINE_COUNT, 0);
  for (u32 a = 0; a < TL_BYTES * TEXT_MAX_LINES; a += 4) mem_store32(text_line(TEXT_STATE, 0) + a, 0);
  for (u32 a = 0; a < TEXT_TAG_BUFFER_BYTES * TEXT_TAG_LEVELS; a += 4) mem_store32(TEXT_TAG_BUFFERS + a, 0);
  mem_store32(TEXT_TAG_DEPTH, 0);
  mem_store32(TEXT_ICON_FOUND, 0);
}

u32 text_tag_handler_dtor(GuestContext& c, u32 object, s32 flags) {
  mem_store32(object, TEXT_HANDLER_TABLE);
  if (s16(flags) > 0) operator_delete(c, object);
  return object;
}
GUEST_FUNCTION(text_tag_handler_dtor, 0x1e53e0)

}  // namespace guest
