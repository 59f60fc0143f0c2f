// The standard library stand-ins of the engine services (see support.h).
#include "guest/system/support.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/host/diag.h"

namespace guest::system_support {
namespace {

// Longest width or precision a conversion may ask for: more could never fit an output.
constexpr u32 FORMAT_FIELD_LIMIT = 1024;
// Longest guest text a conversion or a number parser reads.
constexpr size_t TEXT_LIMIT = 4096;

// A guest text up to its NUL, at most `limit` bytes, never past the end of its memory region.
std::string guest_text(u32 at, size_t limit) {
  std::string s;
  // The smaller of the two bounds ends the loop, so a text without a NUL yields the bytes up to
  // that bound.
  const size_t left = std::min<size_t>(limit, mem_region_left(at));
  for (size_t i = 0; i < left; ++i) {
    const u8 ch = mem_load8(at + u32(i));
    if (ch == 0) break;
    s += char(ch);
  }
  return s;
}

// One conversion through the host's snprintf with a specification built here from checked
// characters only.
template <typename T>
void append_formatted(std::string& out, const std::string& spec, T value) {
  // The first call only measures. A result of 0 (an empty %s, or %.0d of 0) adds nothing, and
  // neither does a negative one, which is an encoding failure.
  const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n <= 0) return;
  std::string buf(size_t(n) + 1, '\0');
  std::snprintf(buf.data(), buf.size(), spec.c_str(), value);
  // Appending by length, not up to a NUL, keeps the zero byte that %c of 0 produces.
  out.append(buf.data(), size_t(n));
}

// The printf family's formatting of a guest format text; `next` yields the 64-bit argument
// slots in order. Stops once `cap` bytes are produced.
template <typename NextArg>
std::string format_text(u32 format, size_t cap, NextArg next) {
  std::string out;
  const u32 left = std::min<u32>(mem_region_left(format), u32(TEXT_LIMIT * 4));
  u32 i = 0;
  // Past the bound the text reads as ended, so each scan below stops there without a test of its
  // own.
  auto peek = [&]() -> char { return i < left ? char(mem_load8(format + i)) : '\0'; };
  auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  // The cap is tested between items only: one wide conversion can carry the text past it, and
  // store_text makes the final cut.
  while (out.size() < cap) {
    const char ch = peek();
    if (ch == '\0') break;
    ++i;
    if (ch != '%') {
      out += ch;
      continue;
    }
    std::string spec = "%";
    for (char f = peek(); f == '-' || f == '+' || f == ' ' || f == '#' || f == '0'; f = peek())
      spec += f, ++i;
    if (peek() == '*') {
      ++i;
      const s32 w = s32(next());
      if (w < 0) spec += '-';
      // A negative width means left-aligned with its magnitude: -6 becomes "-6" in the
      // specification. Negating in 64 bits keeps the lowest s32 from overflowing.
      spec += std::to_string(std::min<u32>(u32(w < 0 ? -s64(w) : w), FORMAT_FIELD_LIMIT));
    } else {
      u32 w = 0;
      bool any = false;
      // Clamping at each digit keeps the product small however many digits follow: "2000" goes 2,
      // 20, 200, 1024.
      for (; is_digit(peek()); ++i) any = true, w = std::min<u32>(w * 10 + u32(peek() - '0'), FORMAT_FIELD_LIMIT);
      if (any) spec += std::to_string(w);
    }
    s64 precision = -1;
    if (peek() == '.') {
      ++i;
      if (peek() == '*') {
        ++i;
        const s32 p = s32(next());
        // A negative precision argument counts as none given, unlike a bare ".", which means 0.
        precision = p < 0 ? -1 : std::min<s64>(p, FORMAT_FIELD_LIMIT);
      } else {
        precision = 0;
        for (; is_digit(peek()); ++i)
          precision = std::min<s64>(precision * 10 + (peek() - '0'), FORMAT_FIELD_LIMIT);
      }
      if (precision >= 0) spec += "." + std::to_string(precision);
    }
    int bits = 32;  // int; long and long long are 64-bit on the EE
    for (char l = peek(); l == 'h' || l == 'l' || l == 'j' || l == 'q' || l == 'L' || l == 'z' || l == 't';
         l = peek()) {
      ++i;
      // One h selects 16 bits and a second narrows to 8; z and t leave the 32 bits of a guest
      // size.
      if (l == 'h') bits = bits == 16 ? 8 : 16;
      else if (l == 'l' || l == 'j' || l == 'q' || l == 'L') bits = 64;
    }
    const char conv = peek();
    if (conv == '\0') break;
    ++i;
    switch (conv) {
      case 'd':
      case 'i': {
        const u64 raw = next();
        // The slot is cut to the argument's width and sign-extended, so %hd of 0x1ffff prints -1.
        // Widening every case to long long lets one "lld" specification match the value passed.
        const s64 v = bits == 64 ? s64(raw) : bits == 16 ? s64(s16(raw)) : bits == 8 ? s64(s8(raw)) : s64(s32(raw));
        append_formatted(out, spec + "lld", static_cast<long long>(v));
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const u64 raw = next();
        const u64 v = bits == 64 ? raw : bits == 16 ? u64(u16(raw)) : bits == 8 ? u64(u8(raw)) : u64(u32(raw));
        append_formatted(out, spec + "ll" + conv, static_cast<unsigned long long>(v));
        break;
      }
      case 'p':
        out += "0x";
        append_formatted(out, spec + "x", unsigned(u32(next())));
        break;
      case 'c':
        append_formatted(out, spec + 'c', int(u8(next())));
        break;
      case 's': {
        const u32 at = u32(next());
        // A given precision bounds the guest read as well as the output: %.3s looks at no more
        // than three bytes, so its text needs no terminator.
        const std::string s = at ? guest_text(at, precision >= 0 ? size_t(precision) : cap) : "(null)";
        append_formatted(out, spec + 's', s.c_str());
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
        const u64 raw = next();
        double d;
        // The slot holds the bits of a double, so they are copied, not converted as a number.
        std::memcpy(&d, &raw, sizeof d);
        append_formatted(out, spec + conv, d);
        break;
      }
      case 'n':  // refused: a format never writes through an argument
        // The slot is still consumed, or the conversions after it would each take the wrong
        // argument.
        next();
        break;
      case '%':
        out += '%';
        break;
      default:
        out += spec;
        out += conv;
        break;
    }
  }
  return out;
}

u32 store_text(u32 out, u32 cap, const std::string& text) {
  if (cap == 0) return 0;
  // One byte is kept for the terminator, and the result is the length stored, not the full length
  // C's snprintf reports: ten characters with a cap of 8 store 7 and return 7. The zero test above
  // keeps cap - 1 from wrapping.
  const u32 n = u32(std::min<size_t>(text.size(), cap - 1));
  for (u32 k = 0; k < n; ++k) mem_store8(out + k, u8(text[k]));
  mem_store8(out + n, 0);
  return n;
}

}  // namespace

void libc_memset(u32 dst, u8 value, u32 n) {
  // Comparing n with the room left avoids the wrap that dst + n could have; a range not wholly
  // inside RAM goes byte by byte through mem_store8.
  if (dst < RAM_SIZE && n <= RAM_SIZE - dst) {
    std::memset(g_ram + dst, value, n);
    return;
  }
  for (u32 k = 0; k < n; ++k) mem_store8(dst + k, value);
}

u32 libc_vsnprintf(u32 out, u32 cap, u32 format, u32 args) {
  if (cap == 0) return 0;
  u32 slot = 0;
  // Every argument takes one 8-byte slot whatever its type, and the counter advances only when a
  // conversion asks for one.
  const std::string text = format_text(format, cap, [&]() { return mem_load64(args + 8 * slot++); });
  return store_text(out, cap, text);
}

u32 libc_snprintf(u32 out, u32 cap, u32 format, std::initializer_list<u64> args) {
  if (cap == 0) return 0;
  auto it = args.begin();
  const std::string text =
      format_text(format, cap, [&]() { return it != args.end() ? *it++ : u64(0); });
  return store_text(out, cap, text);
}

void libc_printf(u32 format) {
  // No arguments reach this call, so each conversion formats 0 and %s prints "(null)". Trailing
  // newlines are dropped as the log line adds its own.
  std::string text = format_text(format, TEXT_LIMIT, []() { return u64(0); });
  while (!text.empty() && text.back() == '\n') text.pop_back();
  host::diag("%s\n", text.c_str());
}

bool libc_isspace(s8 ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
bool libc_isdigit(s8 ch) { return ch >= '0' && ch <= '9'; }
bool libc_isalpha(s8 ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// strtol with the EE's 64-bit long, then cut to int.
s32 libc_atoi(u32 text) {
  const std::string s = guest_text(text, TEXT_LIMIT);
  size_t k = 0;
  while (k < s.size() && libc_isspace(s8(s[k]))) ++k;
  bool negative = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
  s64 v = 0;
  // Negative numbers are built downwards so that INT64_MIN is reachable. The division tests for
  // overflow before multiplying, and a saturated value stays put through further digits. The final
  // cut keeps the low 32 bits: "4294967297" gives 1, and a saturated positive gives -1.
  for (; k < s.size() && libc_isdigit(s8(s[k])); ++k) {
    const s64 d = s[k] - '0';
    if (negative)
      v = v < (INT64_MIN + d) / 10 ? INT64_MIN : v * 10 - d;
    else
      v = v > (INT64_MAX - d) / 10 ? INT64_MAX : v * 10 + d;
  }
  return s32(u32(u64(v)));
}

double libc_atof(u32 text) {
  const std::string s = guest_text(text, TEXT_LIMIT);
  size_t k = 0;
  while (k < s.size() && libc_isspace(s8(s[k]))) ++k;
  bool negative = false;
  // The sign is taken here because from_chars accepts no leading '+'.
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
  double v = 0.0;
  const auto r = std::from_chars(s.data() + k, s.data() + s.size(), v);
  if (r.ec == std::errc::invalid_argument) return 0.0;
  // from_chars leaves v untouched when out of range; strtod supplies the infinity or the tiny
  // value instead.
  if (r.ec == std::errc::result_out_of_range) v = std::strtod(s.c_str() + k, nullptr);
  return negative ? -v : v;
}

void libc_operator_delete(u32 block) {
  static host::DiagLimit limit(4);
  // The limit silences only the log line; no call releases anything.
  if (limit.take()) host::diag("[system] operator delete of %08x: the block is kept\n", block);
}

}  // namespace guest::system_support
