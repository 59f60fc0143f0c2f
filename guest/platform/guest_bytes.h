// Byte ranges of guest memory as the C library walks them: a host view from an address to the
// end of its memory region. Text that reaches the end of a region ends there; writes past it are
// dropped. Bulk writes take the host path only while no write watch is set, so watched stores
// are still reported one by one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/core/memory.h"

namespace guest::libc_bytes {

// Bytes readable or writable from a (0 for I/O addresses).
inline u32 room(u32 a) { return mem_region_left(a); }

// Host pointer of a guest address that has room.
inline u8* at(u32 a) { return mem_host_ptr(a); }

// One call of a routine of the library: what it reaches of the page at address 0 is said in one
// line for its loads and one for its stores when it returns. Each routine that walks guest bytes
// holds one for its call; it calls no guest code meanwhile.
using Call = NullPageCall;

// The n bytes at a that a routine reads or writes, as the page at address 0's report sees them.
inline void reach(u32 a, u32 n, bool store) {
  if (n != 0) mem_reach(a, n, store);
}

// Length of the text at s, at most `limit`; the end of the region ends the text.
inline u32 text_length(u32 s, u32 limit = 0xffffffffu) {
  u32 n = std::min(room(s), limit);
  if (n == 0) return 0;
  const void* z = std::memchr(at(s), 0, n);
  const u32 len = z ? u32(static_cast<const u8*>(z) - at(s)) : n;
  reach(s, std::min(n, len + 1), false);
  return len;
}

// Read view of guest bytes from an address: bytes past the region read as 0. Its bytes to the
// text's end are the ones a routine reads, as the page's report counts them.
struct View {
  explicit View(u32 a, u32 limit = 0xffffffffu) : n(std::min(room(a), limit)), p(n ? at(a) : nullptr) {
    if (n != 0 && mem_null_page(a)) [[unlikely]]
      text_length(a, n);
  }
  u8 operator[](u32 i) const { return i < n ? p[i] : 0; }
  u32 n;
  const u8* p;
};

// The byte at s + i (0 past the region).
inline u8 byte_at(u32 s, u32 i) { return View(s)[i]; }

inline bool watching() { return watch_granules[0] != 0; }

// Stores n bytes from host memory at dst, clamped to dst's region. Returns the bytes stored.
inline u32 store_bytes(u32 dst, const void* src, u32 n) {
  n = std::min(n, room(dst));
  if (n == 0) return 0;
  reach(dst, n, true);
  if (watching()) {
    const u8* s = static_cast<const u8*>(src);
    for (u32 i = 0; i < n; ++i) mem_store8(dst + i, s[i]);
  } else {
    std::memmove(at(dst), src, n);
  }
  return n;
}

// Fills n bytes at dst with v, clamped to dst's region. A page of host memory that holds v
// throughout already is left unwritten: the heap's reset fills megabytes mostly filled before,
// and a page written in a forked process is a page copied.
inline u32 fill_bytes(u32 dst, u8 v, u32 n) {
  n = std::min(n, room(dst));
  if (n == 0) return 0;
  reach(dst, n, true);
  if (watching()) {
    for (u32 i = 0; i < n; ++i) mem_store8(dst + i, v);
    return n;
  }
  constexpr u32 PAGE = 4096;
  u8* p = at(dst);
  if (n < 4 * PAGE) {
    std::memset(p, v, n);
    return n;
  }
  alignas(64) static thread_local u8 filled[PAGE];
  static thread_local int filled_with = -1;
  if (filled_with != v) std::memset(filled, v, PAGE), filled_with = v;
  for (u32 done = 0; done < n;) {
    const u32 run = std::min<u32>(PAGE - u32(reinterpret_cast<uintptr_t>(p + done) % PAGE), n - done);
    if (std::memcmp(p + done, filled, run) != 0) std::memset(p + done, v, run);
    done += run;
  }
  return n;
}

}  // namespace guest::libc_bytes

namespace guest::libc_detail {

// An integer as strtol reads it: the magnitude (saturated), its sign, and the characters taken
// including leading spaces (0 when there are no digits).
struct ParsedInt {
  u64 magnitude = 0;
  bool negative = false, overflow = false;
  u32 length = 0;
};
ParsedInt parse_integer(const libc_bytes::View& v, s32 base);

// A decimal floating-point number (or inf, infinity, nan) as strtod reads it.
struct ParsedFloat {
  double value = 0.0;
  bool range_error = false;
  u32 length = 0;  // characters taken including leading spaces; 0 when there is no number
};
ParsedFloat parse_float(const libc_bytes::View& v);

}  // namespace guest::libc_detail
