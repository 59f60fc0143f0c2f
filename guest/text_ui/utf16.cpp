// Strings of 16-bit characters: length, copies, appends, conversions from and to 8-bit strings
// and decimal, and the comparisons that fold only 'A'..'Z' (0 equal, 1 different).
#include "guest/text_ui/text_ui.h"

namespace guest {

// Works on guest addresses, two bytes a character, with a 0 character as the end of a string. The
// appending functions find the end of dst with u16str_len and let the copy or conversion write
// from there, over the old terminator. No destination size is passed, so the caller must provide
// room for the result and its terminator.
u32 u16str_len(GuestContext&, u32 s) {
  u32 n = 0;
  while (mem_load16(s + 2 * n) != 0) ++n;
  return n;
}
GUEST_FUNCTION(u16str_len, 0x1ea460)

void u16str_copy(GuestContext&, u32 dst, u32 src) {
  for (;; dst += 2, src += 2) {
    const u16 ch = mem_load16(src);
    // Stored before the test, so the terminator is copied as well.
    mem_store16(dst, ch);
    if (ch == 0) return;
  }
}
GUEST_FUNCTION(u16str_copy, 0x1ea4a0)

void u16str_from_cstr(GuestContext&, u32 dst, u32 src) {
  for (;; dst += 2, ++src) {
    const s8 ch = s8(mem_load8(src));
    mem_store16(dst, u16(s16(ch)));  // bytes above 0x7f widen with their sign
    if (ch == 0) return;
  }
}
GUEST_FUNCTION(u16str_from_cstr, 0x1ea4d0)

void u16str_to_cstr(GuestContext&, u32 dst, u32 src) {
  for (;; ++dst, src += 2) {
    // Keeps the low byte, so 0x0141 becomes 0x41; the end test looks at that byte too.
    const u8 ch = u8(mem_load16(src));
    mem_store8(dst, ch);
    if (ch == 0) return;
  }
}
GUEST_FUNCTION(u16str_to_cstr, 0x1ea500)

void u16str_copy_n(GuestContext&, u32 dst, u32 src, s32 n) {
  // n counts the terminator: 6 copies five characters and adds the 0, and 1 or less writes just
  // the 0. The source's own terminator does not stop the copy.
  for (s32 i = 0; i < n - 1; ++i, dst += 2, src += 2) mem_store16(dst, mem_load16(src));
  mem_store16(dst, 0);
}
GUEST_FUNCTION(u16str_copy_n, 0x1ea530)

void u16str_cat(GuestContext& c, u32 dst, u32 src) { u16str_copy(c, dst + 2 * u16str_len(c, dst), src); }
GUEST_FUNCTION(u16str_cat, 0x1ea600)

void u16str_cat_cstr(GuestContext& c, u32 dst, u32 src) {
  u16str_from_cstr(c, dst + 2 * u16str_len(c, dst), src);
}
GUEST_FUNCTION(u16str_cat_cstr, 0x1ea630)

void u16str_append_space(GuestContext& c, u32 dst) {
  const u32 end = dst + 2 * u16str_len(c, dst);
  mem_store16(end, 32);
  mem_store16(end + 2, 0);
}
GUEST_FUNCTION(u16str_append_space, 0x1ea660)

void u16str_from_int(GuestContext&, u32 dst, s32 value) {
  // Digits least significant first, then written out backwards; a negative value's remainders
  // are negative, as in the game's routine.
  u16 digits[16];
  u32 n = 0;
  // Runs at least once, so 0 gives "0"; 120 is gathered as 0, 2, 1 and written in reverse.
  do {
    digits[n++] = u16(48 + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) {
    mem_store16(dst, digits[--n]);
    dst += 2;
  }
  mem_store16(dst, 0);
}
GUEST_FUNCTION(u16str_from_int, 0x1ea6e0)

void u16str_cat_int(GuestContext& c, u32 dst, s32 value) {
  u16str_from_int(c, dst + 2 * u16str_len(c, dst), value);
}
GUEST_FUNCTION(u16str_cat_int, 0x1ea6a0)

s32 u16str_parse_int(GuestContext&, u32 cursor_word) {
  u32 p = mem_load32(cursor_word);
  s32 sign = 1;
  if (mem_load16(p) == '-') {
    sign = -1;
    p += 2;
    mem_store32(cursor_word, p);
  }
  u32 value = 0;
  for (u16 ch = mem_load16(p); ch >= '0' && ch <= '9'; ch = mem_load16(p)) {
    value = value * 10 + (ch - '0');
    p += 2;
    // The caller's cursor follows each character taken: "-12}" returns -12 and leaves it on the
    // '}'. Without digits the value is 0.
    mem_store32(cursor_word, p);
  }
  return s32(value * u32(sign));
}
GUEST_FUNCTION(u16str_parse_int, 0x1ea760)

u32 u16char_to_lower(GuestContext&, u32 ch) {
  ch &= 0xffff;
  return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch;
}
GUEST_FUNCTION(u16char_to_lower, 0x1ea7d0)

u32 u16str_casecmp(GuestContext& c, u32 a, u32 b) {
  for (;; a += 2, b += 2) {
    const u16 x = mem_load16(a), y = mem_load16(b);
    // Strings are equal here only if both end at the same place.
    if (x == 0 || y == 0) return x == y ? 0 : 1;
    if (u16char_to_lower(c, x) != u16char_to_lower(c, y)) return 1;
  }
}
GUEST_FUNCTION(u16str_casecmp, 0x1ea810)

u32 u16str_ncasecmp(GuestContext& c, u32 a, u32 b, s32 n) {
  for (s32 i = 0; i < n; ++i, a += 2, b += 2) {
    const u16 x = mem_load16(a), y = mem_load16(b);
    // Compared before the end test, so a string that ends early differs from the longer one. With
    // n of 0 or less the result is 0, equal.
    if (u16char_to_lower(c, x) != u16char_to_lower(c, y)) return 1;
    if (x == 0) return 0;  // both ended together
  }
  return 0;
}
GUEST_FUNCTION(u16str_ncasecmp, 0x1ea890)

}  // namespace guest
