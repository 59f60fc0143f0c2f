// Character classes, number conversion, abs and rand of the console's C library. Classes follow
// the "C" locale: only the 128 ASCII codes belong to any class.
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "guest/platform/guest_bytes.h"
#include "guest/platform/libc.h"

namespace guest {
namespace {

using namespace libc_bytes;

// Character tests compare bits of a mask computed from the code, with no table in guest memory.
// The integer conversions share parse_integer, which turns guest text into a sign, a magnitude and
// a length; strtol and strtoul then apply their own range rules, and atoi and atol go through
// strtol. strtod and atof rely on parse_float in the same way. The parsers only report overflow or
// range errors, and their callers write the end pointer and errno. rand and srand share a state
// word and a seeded flag in guest memory.
constexpr u8 C_UPPER = 1, C_LOWER = 2, C_DIGIT = 4, C_SPACE = 8, C_PUNCT = 16, C_CNTRL = 32,
             C_HEX = 64, C_BLANK = 128;

// Gives every class bit of ch at once: 'a' yields C_LOWER | C_HEX = 66, a tab C_SPACE | C_CNTRL =
// 40. Negative codes and those above 127 yield 0, so every test fails for them.
constexpr u8 class_of(s32 ch) {
  if (ch < 0 || ch > 127) return 0;
  u8 k = 0;
  if (ch >= 'A' && ch <= 'Z') k |= C_UPPER;
  if (ch >= 'a' && ch <= 'z') k |= C_LOWER;
  if (ch >= '0' && ch <= '9') k |= C_DIGIT;
  if (ch == ' ' || (ch >= '\t' && ch <= '\r')) k |= C_SPACE;
  if (ch < 32 || ch == 127) k |= C_CNTRL;
  if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')) k |= C_HEX;
  // A tab gets no C_BLANK, which keeps it out of isprint.
  if (ch == ' ') k |= C_BLANK;
  // Must come after the letter and digit tests, since punctuation is whatever visible code they
  // left unmarked.
  if (ch > 32 && ch < 127 && !(k & (C_UPPER | C_LOWER | C_DIGIT))) k |= C_PUNCT;
  return k;
}

bool is(s32 ch, u8 k) { return (class_of(ch) & k) != 0; }

s32 digit_value(u8 ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
  // 99 is above the largest base, 36, so a non-digit ends the digit loop in any base.
  return 99;
}

void store_end(u32 end_out, u32 s, u32 length) {
  if (end_out != 0) mem_store32(end_out, s + length);
}

// The extent of a decimal floating-point number (or inf, infinity, nan) from i.
u32 float_extent(const View& v, u32 i) {
  u32 start = i;
  if (v[i] == '-' || v[i] == '+') ++i;
  auto word = [&](const char* w) {
    u32 k = 0;
    while (w[k] && (v[i + k] | 0x20) == u8(w[k])) ++k;
    return w[k] == 0 ? k : 0;
  };
  // The longer word is tried first; otherwise "infinity" would match as "inf" and end after three
  // letters.
  if (u32 k = word("infinity")) return i + k - start;
  if (u32 k = word("inf")) return i + k - start;
  if (u32 k = word("nan")) return i + k - start;
  u32 digits = 0;
  while (is(v[i], C_DIGIT)) ++i, ++digits;
  if (v[i] == '.') {
    ++i;
    while (is(v[i], C_DIGIT)) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if ((v[i] | 0x20) == 'e') {
    u32 j = i + 1;
    if (v[j] == '-' || v[j] == '+') ++j;
    // An exponent counts only if a digit follows: "1e+5" has extent 4, but "1e+" has extent 1 and
    // ends before the 'e'.
    if (is(v[j], C_DIGIT)) {
      while (is(v[j], C_DIGIT)) ++j;
      i = j;
    }
  }
  return i - start;
}

}  // namespace

namespace libc_detail {

ParsedInt parse_integer(const View& v, s32 base) {
  ParsedInt r;
  u32 i = 0;
  while (is(v[i], C_SPACE)) ++i;
  if (v[i] == '-' || v[i] == '+') r.negative = v[i++] == '-';
  if (base < 0 || base == 1 || base > 36) return r;
  // The prefix is skipped only when a hex digit follows. "0xg" is therefore read as the number 0,
  // ending at the 'x'.
  if ((base == 0 || base == 16) && v[i] == '0' && (v[i + 1] | 0x20) == 'x' &&
      digit_value(v[i + 2]) < 16) {
    i += 2;
    base = 16;
  } else if (base == 0) {
    base = v[i] == '0' ? 8 : 10;
  }
  u32 start = i;
  for (; digit_value(v[i]) < base; ++i) {
    u64 d = u64(digit_value(v[i]));
    // Tested before multiplying, because the u64 product would wrap. After an overflow the loop
    // still consumes digits, so the length covers the whole number.
    if (r.magnitude > (~u64(0) - d) / u64(base)) r.overflow = true;
    if (!r.overflow) r.magnitude = r.magnitude * u64(base) + d;
  }
  // The length runs from the start of the text, blanks and sign included: "  -12" gives 5.
  if (i != start) r.length = i;
  return r;
}

// The number's characters are checked here; the host converts only that checked text.
ParsedFloat parse_float(const View& v) {
  ParsedFloat r;
  u32 i = 0;
  while (is(v[i], C_SPACE)) ++i;
  u32 n = float_extent(v, i);
  if (n == 0) return r;
  std::string text(n, ' ');
  for (u32 k = 0; k < n; ++k) text[k] = char(v[i + k]);
  // strtod sets errno only on failure, so an old ERANGE would otherwise pass for this call's
  // error.
  errno = 0;
  r.value = std::strtod(text.c_str(), nullptr);
  r.range_error = errno == ERANGE;
  r.length = i + n;
  return r;
}

}  // namespace libc_detail

using libc_detail::ParsedFloat;
using libc_detail::ParsedInt;

// ---- character classes ----

s32 isalpha(GuestContext&, s32 ch) { return is(ch, C_UPPER | C_LOWER); }
s32 isdigit(GuestContext&, s32 ch) { return is(ch, C_DIGIT); }
s32 isxdigit(GuestContext&, s32 ch) { return is(ch, C_HEX); }
s32 isalnum(GuestContext&, s32 ch) { return is(ch, C_UPPER | C_LOWER | C_DIGIT); }
s32 isspace(GuestContext&, s32 ch) { return is(ch, C_SPACE); }
s32 isupper(GuestContext&, s32 ch) { return is(ch, C_UPPER); }
s32 islower(GuestContext&, s32 ch) { return is(ch, C_LOWER); }
s32 isprint(GuestContext&, s32 ch) { return is(ch, C_UPPER | C_LOWER | C_DIGIT | C_PUNCT | C_BLANK); }
s32 isgraph(GuestContext&, s32 ch) { return is(ch, C_UPPER | C_LOWER | C_DIGIT | C_PUNCT); }
s32 ispunct(GuestContext&, s32 ch) { return is(ch, C_PUNCT); }
s32 iscntrl(GuestContext&, s32 ch) { return is(ch, C_CNTRL); }
s32 toupper(GuestContext&, s32 ch) { return is(ch, C_LOWER) ? ch - 32 : ch; }
s32 tolower(GuestContext&, s32 ch) { return is(ch, C_UPPER) ? ch + 32 : ch; }

// ---- numbers ----

s64 strtol(GuestContext& c, u32 s, u32 end_out, s32 base) {
  const libc_bytes::Call call;
  ParsedInt p = libc_detail::parse_integer(View(s), base);
  store_end(end_out, s, p.length);
  constexpr u64 limit = u64(1) << 63;
  // A negative number may reach 2^63, a positive one only 2^63 - 1.
  if (p.overflow || p.magnitude > (p.negative ? limit : limit - 1)) {
    errno_set(c, LIBC_ERANGE);
    return p.negative ? std::numeric_limits<s64>::min() : std::numeric_limits<s64>::max();
  }
  return p.negative ? s64(0 - p.magnitude) : s64(p.magnitude);
}

u64 strtoul(GuestContext& c, u32 s, u32 end_out, s32 base) {
  const libc_bytes::Call call;
  ParsedInt p = libc_detail::parse_integer(View(s), base);
  store_end(end_out, s, p.length);
  if (p.overflow) {
    errno_set(c, LIBC_ERANGE);
    return ~u64(0);
  }
  // A minus sign wraps modulo 2^64 without a range error: "-1" gives the largest u64.
  return p.negative ? 0 - p.magnitude : p.magnitude;
}

s32 atoi(GuestContext& c, u32 s) { return s32(strtol(c, s, 0, 10)); }
s64 atol(GuestContext& c, u32 s) { return strtol(c, s, 0, 10); }

double strtod(GuestContext& c, u32 s, u32 end_out) {
  const libc_bytes::Call call;
  ParsedFloat p = libc_detail::parse_float(View(s));
  store_end(end_out, s, p.length);
  if (p.range_error) errno_set(c, LIBC_ERANGE);
  return p.value;
}

double atof(GuestContext& c, u32 s) { return strtod(c, s, 0); }

// Negating as unsigned avoids signed overflow; the smallest s32 comes back unchanged.
s32 abs(GuestContext&, s32 v) { return v < 0 ? s32(0u - u32(v)) : v; }
s64 labs(GuestContext&, s64 v) { return v < 0 ? s64(0 - u64(v)) : v; }

// The library's 64-bit linear congruential generator; the state starts at 1.
s32 rand(GuestContext&) {
  // The flag tells an unseeded state from srand(0), whose state really is 0.
  u64 next = mem_load32(LIBC_RAND_SEEDED) ? mem_load64(LIBC_RAND_NEXT) : 1;
  next = next * 6364136223846793005ull + 1;
  mem_store64(LIBC_RAND_NEXT, next);
  mem_store32(LIBC_RAND_SEEDED, 1);
  // The result comes from the upper half because the low bits of such a generator repeat quickly;
  // bit 0 merely alternates.
  return s32((next >> 32) & u64(LIBC_RAND_MAX));
}

void srand(GuestContext&, u32 seed) {
  mem_store64(LIBC_RAND_NEXT, seed);
  mem_store32(LIBC_RAND_SEEDED, 1);
}

}  // namespace guest
