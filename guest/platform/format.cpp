// The printf family of the console's C library. The format is guest text read as data: each
// conversion is parsed here and its digits produced here (floats through the host's conversion
// of one number, with a conversion pattern built from parsed fields, never from the guest's text).
// Output is bounded by the caller's size or the destination's memory region; %n is refused.
#include <cmath>
#include <cstdio>
#include <string>

#include "guest/platform/guest_bytes.h"
#include "guest/oslib/oslib_io.h"
#include "guest/platform/libc.h"
#include "runtime/host/diag.h"

namespace guest {

// ---- variadic arguments ----

GuestVaList GuestVaList::from_registers(const GuestContext& c, u32 first) {
  GuestVaList v;
  for (u32 r = first; r < 8; ++r) v.regs_[v.reg_count_++] = c.gpr[R_A0 + r].d[0];
  v.memory_ = reg_u32(c, R_SP);
  v.has_memory_ = true;
  return v;
}

GuestVaList GuestVaList::from_memory(u32 address) {
  GuestVaList v;
  v.memory_ = address;
  v.has_memory_ = true;
  return v;
}

GuestVaList GuestVaList::from_values(std::initializer_list<u64> values) {
  GuestVaList v;
  for (u64 x : values)
    if (v.reg_count_ < 8) v.regs_[v.reg_count_++] = x;
  return v;
}

u64 GuestVaList::next() {
  if (reg_next_ < reg_count_) return regs_[reg_next_++];
  if (!has_memory_) return 0;
  u64 v = mem_load64(memory_);
  memory_ += 8;
  return v;
}

namespace {

using namespace libc_bytes;

// Where formatted text goes: `cap` bytes at most, the last for the terminator. `total` counts
// the whole text, stored or not.
class FormatSink {
 public:
  FormatSink(char* host, u32 guest, u32 cap) : host_(host), guest_(guest), cap_(cap) {}

  void put(char ch) {
    if (total_ + 1 < cap_) {
      if (host_)
        host_[total_] = ch;
      else
        mem_store8(guest_ + u32(total_), u8(ch));
    }
    ++total_;
  }
  void put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) put(s[i]);
  }
  // n copies of ch; only the stored part is walked.
  void pad(char ch, u64 n) {
    u64 stored = total_ + 1 < cap_ ? std::min<u64>(n, cap_ - 1 - total_) : 0;
    for (u64 i = 0; i < stored; ++i) put(ch);
    total_ += n - stored;
  }
  void finish() {
    if (cap_ == 0) return;
    u64 end = std::min<u64>(total_, cap_ - 1);
    if (host_)
      host_[end] = 0;
    else
      mem_store8(guest_ + u32(end), 0);
  }
  u32 total() const { return u32(std::min<u64>(total_, 0x7fffffff)); }

 private:
  char* host_;
  u32 guest_;
  u64 cap_;
  u64 total_ = 0;
};

struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  u64 width = 0;
  s32 precision = -1;  // -1: none
  int size = 0;        // -2 hh, -1 h, 0 int, 1 long and long long (64-bit slots)
  char conv = 0;
};

// Sign or prefix, then zeros for the precision, then digits, padded to the width.
void emit_number(FormatSink& out, const Conversion& s, const char* prefix,
                 const std::string& digits, u64 min_digits) {
  size_t pl = std::strlen(prefix);
  u64 body = std::max<u64>(digits.size(), min_digits);
  u64 len = pl + body;
  u64 fill = s.width > len ? s.width - len : 0;
  if (!s.left && !(s.zero && s.precision < 0)) out.pad(' ', fill);
  out.put(prefix, pl);
  if (!s.left && s.zero && s.precision < 0) out.pad('0', fill);
  out.pad('0', body - digits.size());
  out.put(digits.data(), digits.size());
  if (s.left) out.pad(' ', fill);
}

void format_integer(FormatSink& out, const Conversion& s, u64 slot) {
  bool is_signed = s.conv == 'd' || s.conv == 'i';
  u64 v = slot;
  bool negative = false;
  if (is_signed) {
    s64 x = s.size == 1 ? s64(slot) : s.size == -1 ? s64(s16(slot)) : s.size == -2 ? s64(s8(slot)) : s64(s32(slot));
    negative = x < 0;
    v = negative ? 0 - u64(x) : u64(x);
  } else if (s.size == 0) {
    v = u32(slot);
  } else if (s.size == -1) {
    v = u16(slot);
  } else if (s.size == -2) {
    v = u8(slot);
  }
  u32 base = s.conv == 'o' ? 8 : (s.conv == 'x' || s.conv == 'X' || s.conv == 'p') ? 16 : 10;
  const char* digit_chars = s.conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string digits;
  for (u64 x = v; x != 0; x /= base) digits.insert(digits.begin(), digit_chars[x % base]);
  u64 min_digits = s.precision < 0 ? 1 : u64(s.precision);
  const char* prefix = "";
  if (is_signed) {
    prefix = negative ? "-" : s.plus ? "+" : s.space ? " " : "";
  } else if (s.conv == 'p' || (s.alt && v != 0 && (s.conv == 'x' || s.conv == 'X'))) {
    prefix = s.conv == 'X' ? "0X" : "0x";
  } else if (s.alt && s.conv == 'o' && min_digits <= digits.size()) {
    min_digits = digits.size() + 1;  // a leading 0
  }
  emit_number(out, s, prefix, digits, min_digits);
}

void format_float(FormatSink& out, const Conversion& s, u64 bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  std::string pattern = "%";
  if (s.plus) pattern += '+';
  if (s.space) pattern += ' ';
  if (s.alt) pattern += '#';
  pattern += ".*";
  pattern += s.conv;
  int precision = s.precision < 0 ? 6 : std::min(s.precision, 100);
  char text[512];
  int n = std::snprintf(text, sizeof text, pattern.c_str(), precision, v);
  n = std::clamp(n, 0, int(sizeof text) - 1);
  // Zero padding goes after the sign, and never into "inf" or "nan".
  size_t sign = n > 0 && (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
  std::string prefix(text, sign);
  std::string digits(text + sign, size_t(n) - sign);
  Conversion t = s;
  t.precision = -1;
  if (!std::isfinite(v)) t.zero = false;
  emit_number(out, t, prefix.c_str(), digits, 0);
}

void format_string(FormatSink& out, const Conversion& s, u32 address) {
  static const char null_text[] = "(null)";
  u64 len;
  if (address == 0) {
    len = sizeof null_text - 1;
    if (s.precision >= 0) len = std::min<u64>(len, u64(s.precision));
  } else {
    len = text_length(address, s.precision < 0 ? 0xffffffffu : u32(s.precision));
  }
  u64 fill = s.width > len ? s.width - len : 0;
  if (!s.left) out.pad(' ', fill);
  if (address == 0) {
    out.put(null_text, len);
  } else {
    View v(address);
    for (u64 i = 0; i < len; ++i) out.put(char(v[u32(i)]));
  }
  if (s.left) out.pad(' ', fill);
}

u32 format_into(FormatSink& out, u32 fmt, GuestVaList& args) {
  static host::DiagLimit refused(10);
  View f(fmt);
  u32 i = 0;
  auto number = [&]() {
    u64 n = 0;
    while (f[i] >= '0' && f[i] <= '9') n = std::min<u64>(n * 10 + (f[i++] - '0'), 0xffffffffu);
    return n;
  };
  for (;;) {
    char ch = char(f[i]);
    if (ch == 0) break;
    ++i;
    if (ch != '%') {
      out.put(ch);
      continue;
    }
    Conversion s;
    for (bool flag = true; flag;) {
      switch (f[i]) {
        case '-': s.left = true, ++i; break;
        case '+': s.plus = true, ++i; break;
        case ' ': s.space = true, ++i; break;
        case '#': s.alt = true, ++i; break;
        case '0': s.zero = true, ++i; break;
        default: flag = false;
      }
    }
    if (f[i] == '*') {
      ++i;
      s32 w = s32(args.next());
      if (w < 0) s.left = true;
      s.width = w < 0 ? u64(0) - u64(s64(w)) : u64(w);
    } else {
      s.width = number();
    }
    if (f[i] == '.') {
      ++i;
      if (f[i] == '*') {
        ++i;
        s32 p = s32(args.next());
        s.precision = p < 0 ? -1 : p;
      } else {
        s.precision = s32(std::min<u64>(number(), 0x7fffffff));
      }
    }
    for (bool size = true; size;) {
      switch (f[i]) {
        case 'h': s.size = s.size == -1 ? -2 : -1, ++i; break;
        case 'l': case 'q': case 'L': case 'j': s.size = 1, ++i; break;
        case 'z': case 't': s.size = 0, ++i; break;
        default: size = false;
      }
    }
    s.conv = char(f[i]);
    if (s.conv == 0) break;
    ++i;
    switch (s.conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        format_integer(out, s, args.next());
        break;
      case 'p':
        s.size = 0;
        format_integer(out, s, args.next());
        break;
      case 'c': {
        char v = char(args.next());
        u64 fill = s.width > 1 ? s.width - 1 : 0;
        if (!s.left) out.pad(' ', fill);
        out.put(v);
        if (s.left) out.pad(' ', fill);
        break;
      }
      case 's':
        format_string(out, s, u32(args.next()));
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        format_float(out, s, args.next());
        break;
      case 'n':
        args.next();  // the pointer is consumed and nothing is written through it
        if (refused.take()) host::diag("[libc] printf: %%n refused (format at 0x%08x)\n", fmt);
        break;
      case '%':
        out.put('%');
        break;
      default:
        out.put(s.conv);  // an unknown conversion prints its letter
        break;
    }
  }
  out.finish();
  return out.total();
}

// A guest destination of at most `size` bytes, clamped to its region.
u32 guest_cap(u32 out, u32 size) { return std::min(size, room(out)); }

}  // namespace

u32 format_guest(GuestContext&, u32 out, u32 cap, u32 fmt, GuestVaList& args) {
  const libc_bytes::Call call;
  FormatSink sink(nullptr, out, guest_cap(out, cap));
  return format_into(sink, fmt, args);
}

u32 format_host(GuestContext&, char* out, u32 cap, u32 fmt, GuestVaList& args) {
  const libc_bytes::Call call;
  FormatSink sink(out, 0, cap);
  return format_into(sink, fmt, args);
}

// sprintf's destination is bounded by its memory region.
s32 sprintf(GuestContext& c, u32 out, u32 fmt) {
  GuestVaList args = GuestVaList::from_registers(c, 2);
  return s32(std::min(format_guest(c, out, 0xffffffffu, fmt, args), room(out) ? room(out) - 1 : 0));
}

s32 snprintf(GuestContext& c, u32 out, u32 size, u32 fmt) {
  GuestVaList args = GuestVaList::from_registers(c, 3);
  return s32(format_guest(c, out, size, fmt, args));
}

s32 vsprintf(GuestContext& c, u32 out, u32 fmt, u32 list) {
  GuestVaList args = GuestVaList::from_memory(list);
  return s32(std::min(format_guest(c, out, 0xffffffffu, fmt, args), room(out) ? room(out) - 1 : 0));
}

s32 vsnprintf(GuestContext& c, u32 out, u32 size, u32 fmt, u32 list) {
  GuestVaList args = GuestVaList::from_memory(list);
  return s32(format_guest(c, out, size, fmt, args));
}

s32 sprintf_args(GuestContext& c, u32 out, u32 fmt, std::initializer_list<u64> values) {
  GuestVaList args = GuestVaList::from_values(values);
  return s32(std::min(format_guest(c, out, 0xffffffffu, fmt, args), room(out) ? room(out) - 1 : 0));
}

s32 snprintf_args(GuestContext& c, u32 out, u32 size, u32 fmt, std::initializer_list<u64> values) {
  GuestVaList args = GuestVaList::from_values(values);
  return s32(format_guest(c, out, size, fmt, args));
}

namespace {

// Hands `n` bytes of text to the write hook of standard output from a buffer on the guest
// stack. Returns the hook's result.
s32 write_stdout(GuestContext& c, const char* text, u32 n) {
  constexpr u32 FRAME = 0x110;
  u32 sp = reg_u32(c, R_SP) - FRAME;
  reg_set_u32(c, R_SP, sp);
  store_bytes(sp, text, n);
  s32 r = os_sys_write(c, 1, sp, s32(n));
  reg_set_u32(c, R_SP, sp + FRAME);
  return r;
}

s32 print_list(GuestContext& c, u32 fmt, GuestVaList& args) {
  char text[PRINTF_MAX + 1];
  u32 total = format_host(c, text, sizeof text, fmt, args);
  u32 n = std::min(total, PRINTF_MAX);
  if (n != 0 && write_stdout(c, text, n) < 0) return -1;
  return s32(total);
}

}  // namespace

s32 printf(GuestContext& c, u32 fmt) {
  GuestVaList args = GuestVaList::from_registers(c, 1);
  return print_list(c, fmt, args);
}

s32 vprintf(GuestContext& c, u32 fmt, u32 list) {
  GuestVaList args = GuestVaList::from_memory(list);
  return print_list(c, fmt, args);
}

s32 printf_args(GuestContext& c, u32 fmt, std::initializer_list<u64> values) {
  GuestVaList args = GuestVaList::from_values(values);
  return print_list(c, fmt, args);
}

// The text and a line feed, as one write.
s32 puts(GuestContext& c, u32 s) {
  char text[PRINTF_MAX + 1];
  u32 n = std::min(text_length(s), PRINTF_MAX - 1);
  View v(s);
  for (u32 i = 0; i < n; ++i) text[i] = char(v[i]);
  text[n++] = '\n';
  return write_stdout(c, text, n) < 0 ? -1 : s32(n);
}

}  // namespace guest
