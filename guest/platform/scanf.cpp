// sscanf of the console's C library: the format and the input are guest text; every result is
// stored through a guest pointer taken from the argument slots. Text stored by %s, %c and %[
// stops at the end of the destination's memory region.
#include <cstring>

#include "guest/platform/guest_bytes.h"
#include "guest/platform/libc.h"

namespace guest {
namespace {

using namespace libc_bytes;

// The range from '\t' to '\r' takes in tab, newline, vertical tab, form feed and carriage return.
bool scan_space(u8 ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// Stores a converted integer in the width its size modifier gives.
void store_integer(u32 dst, int size, u64 v) {
  // A single l already selects eight bytes here, so %ld needs a 64-bit destination, while %hhd
  // writes one byte and %hd two. The upper bits of v are simply dropped.
  switch (size) {
    case -2: mem_store8(dst, u8(v)); break;
    case -1: mem_store16(dst, u16(v)); break;
    case 1: mem_store64(dst, v); break;
    default: mem_store32(dst, u32(v)); break;
  }
}

// A byte of text at dst + i, dropped past dst's region.
void store_text_byte(u32 dst, u32 i, u8 ch) {
  if (i < room(dst)) mem_store8(dst + i, ch);
}

// The set of a %[ conversion; i is past the '['. Returns the index past the closing ']'.
u32 parse_set(const View& f, u32 i, bool set[256]) {
  bool invert = false;
  if (f[i] == '^') invert = true, ++i;
  bool member[256] = {};
  // A ']' straight after '[' or '[^' is a member and does not close the set, so "[]a]" matches ']'
  // and 'a'.
  bool first = true;
  while (f[i] != 0 && (first || f[i] != ']')) {
    u8 lo = f[i];
    // A '-' just before the closing ']' is an ordinary member: "[a-]" matches 'a' and '-'.
    if (f[i + 1] == '-' && f[i + 2] != ']' && f[i + 2] != 0) {
      // The counter is wider than a byte, because a u8 could never pass an upper bound of 255 and
      // the loop would not end. A reversed range such as "z-a" adds nothing.
      for (u32 ch = lo; ch <= f[i + 2]; ++ch) member[ch] = true;
      i += 3;
    } else {
      member[lo] = true;
      ++i;
    }
    first = false;
  }
  if (f[i] == ']') ++i;
  for (u32 ch = 0; ch < 256; ++ch) set[ch] = member[ch] != invert;
  // Byte 0 is never a member, not even of an inverted set, so the scan over the input stops at its
  // terminator.
  set[0] = false;
  return i;
}

}  // namespace

s32 vsscanf(GuestContext&, u32 s, u32 fmt, GuestVaList& args) {
  const libc_bytes::Call call;
  View in(s), f(fmt);
  u32 p = 0, i = 0;
  s32 assigned = 0;
  // Suppressed conversions count here too: "%*d %d" on "5" runs out of input at the second
  // conversion and answers 0, not -1.
  bool converted_any = false;
  // End of input before the first conversion answers -1 (EOF).
  auto input_failure = [&]() { return converted_any ? assigned : -1; };
  for (;;) {
    u8 ch = f[i];
    if (ch == 0) return assigned;
    if (scan_space(ch)) {
      while (scan_space(f[i])) ++i;
      while (scan_space(in[p])) ++p;
      continue;
    }
    if (ch != '%' || f[i + 1] == '%') {
      if (ch == '%') ++i;
      if (in[p] == 0) return input_failure();
      if (in[p] != ch) return assigned;
      ++i, ++p;
      continue;
    }
    ++i;
    bool suppress = false;
    if (f[i] == '*') suppress = true, ++i;
    u32 width = 0;
    while (f[i] >= '0' && f[i] <= '9') width = std::min<u32>(width * 10 + (f[i++] - '0'), 1u << 30);
    int size = 0;
    for (bool more = true; more;) {
      switch (f[i]) {
        case 'h': size = size == -1 ? -2 : -1, ++i; break;
        case 'l': case 'L': case 'q': size = 1, ++i; break;
        default: more = false;
      }
    }
    u8 conv = f[i];
    if (conv == 0) return assigned;
    ++i;
    // %n is handled before the end-of-input test, so it still stores the number of bytes consumed
    // when nothing is left. It does not add to the assigned count.
    if (conv == 'n') {
      if (!suppress) store_integer(u32(args.next()), size, p);
      continue;
    }
    // For %c and %[ white space is data, so only the other conversions skip it.
    if (conv != 'c' && conv != '[')
      while (scan_space(in[p])) ++p;
    if (in[p] == 0) return input_failure();
    u32 limit = width ? width : 0xffffffffu;
    switch (conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p': {
        s32 base = conv == 'd' || conv == 'u' ? 10 : conv == 'i' ? 0 : conv == 'o' ? 8 : 16;
        // The field width bounds the view: "%2d" on "1234" takes "12" and leaves "34" to the next
        // conversion.
        libc_detail::ParsedInt n = libc_detail::parse_integer(View(s + p, limit), base);
        if (n.length == 0) return assigned;
        p += n.length;
        converted_any = true;
        // The negation is done in 64 unsigned bits and stays right when store_integer cuts it
        // down: 5 negated ends in 0xfffffffb as a 32-bit word.
        u64 v = n.negative ? 0 - n.magnitude : n.magnitude;
        // All ones survive the cut to any width, so an overflowing number reads back as -1 or as
        // the unsigned maximum, whatever its sign was.
        if (n.overflow) v = ~u64(0);
        if (!suppress) store_integer(u32(args.next()), size, v), ++assigned;
        break;
      }
      case 'f': case 'e': case 'g': case 'E': case 'G': {
        libc_detail::ParsedFloat x = libc_detail::parse_float(View(s + p, limit));
        if (x.length == 0) return assigned;
        p += x.length;
        converted_any = true;
        if (!suppress) {
          u32 dst = u32(args.next());
          // With an l modifier the double's bits are stored as they are; only the single-precision
          // result passes through fpu_clamp.
          if (size >= 1) {
            u64 bits;
            std::memcpy(&bits, &x.value, sizeof bits);
            mem_store64(dst, bits);
          } else {
            mem_storef(dst, fpu_clamp(f32(x.value)));
          }
          ++assigned;
        }
        break;
      }
      case 's': {
        // A suppressed conversion takes no argument slot, so the pointers of later conversions
        // stay in step.
        u32 dst = suppress ? 0 : u32(args.next());
        u32 k = 0;
        for (; k < limit && in[p] != 0 && !scan_space(in[p]); ++k, ++p)
          if (!suppress) store_text_byte(dst, k, in[p]);
        // The terminator comes on top of the width: "%7s" can write eight bytes.
        if (!suppress) store_text_byte(dst, k, 0), ++assigned;
        converted_any = true;
        break;
      }
      case 'c': {
        u32 n = width ? width : 1;
        u32 dst = suppress ? 0 : u32(args.next());
        u32 k = 0;
        for (; k < n && in[p] != 0; ++k, ++p)
          if (!suppress) store_text_byte(dst, k, in[p]);
        // A field cut short by the end of input is not counted, though the bytes read so far are
        // already stored. %c adds no terminator.
        if (k < n) return input_failure();
        if (!suppress) ++assigned;
        converted_any = true;
        break;
      }
      case '[': {
        bool set[256];
        i = parse_set(f, i, set);
        u32 dst = suppress ? 0 : u32(args.next());
        u32 k = 0;
        for (; k < limit && set[in[p]]; ++k, ++p)
          if (!suppress) store_text_byte(dst, k, in[p]);
        // An empty match ends the scan with the destination untouched, not even a terminator
        // written.
        if (k == 0) return assigned;
        if (!suppress) store_text_byte(dst, k, 0), ++assigned;
        converted_any = true;
        break;
      }
      default:
        return assigned;
    }
  }
}

s32 sscanf(GuestContext& c, u32 s, u32 fmt) {
  // The two named parameters, s and fmt, come first, so the variable arguments start at index 2.
  GuestVaList args = GuestVaList::from_registers(c, 2);
  return vsscanf(c, s, fmt, args);
}

}  // namespace guest
