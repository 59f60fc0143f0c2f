// Memory and string functions of the console's C library over guest memory, and the errno
// accessor. Comparisons give the difference of the first differing bytes taken as unsigned.
#include <cstdint>

#include "guest/platform/guest_bytes.h"
#include "guest/platform/libc.h"

namespace guest {
namespace {

using namespace libc_bytes;

u8 lower_ascii(u8 ch) { return ch >= 'A' && ch <= 'Z' ? u8(ch + 32) : ch; }
u8 upper_ascii(u8 ch) { return ch >= 'a' && ch <= 'z' ? u8(ch - 32) : ch; }

// Copies n bytes from src to dst, clamped to dst's region; source bytes past src's region read
// as 0. `forward` copies byte by byte upwards as the console's loop does, so an overlapping
// destination above the source repeats its head; otherwise overlaps copy as memmove does.
void copy_range(u32 dst, u32 src, u32 n, bool forward) {
  u32 nd = std::min(n, room(dst)), ns = std::min(nd, room(src));
  if (nd == 0) return;
  if (watching()) {  // the loads and stores below say what they reach
    if (!forward && dst > src) {
      for (u32 i = nd; i-- > 0;) mem_store8(dst + i, i < ns ? mem_load8(src + i) : 0);
    } else {
      for (u32 i = 0; i < nd; ++i) mem_store8(dst + i, i < ns ? mem_load8(src + i) : 0);
    }
    return;
  }
  reach(src, ns, false);
  reach(dst, nd, true);
  u8* d = at(dst);
  const u8* s = ns ? at(src) : d;
  auto du = std::uintptr_t(d), su = std::uintptr_t(s);
  if (forward && du > su && du < su + ns) {
    for (u32 i = 0; i < ns; ++i) d[i] = s[i];
  } else {
    std::memmove(d, s, ns);
  }
  if (nd > ns) std::memset(d + ns, 0, nd - ns);
}

// Copies the text at src (with its terminator) to dst. The length is measured first, so
// overlapping texts copy as a move.
void copy_text(u32 dst, u32 src, u32 len) {
  copy_range(dst, src, len, false);
  if (len < room(dst)) mem_store8(dst + len, 0);
}

// Membership of ch in the text at set.
bool in_set(u32 set, u32 set_len, u8 ch) {
  return set_len != 0 && std::memchr(at(set), ch, set_len) != nullptr;
}

// Text comparison over at most n bytes, optionally folding ASCII case.
s32 compare_texts(u32 a, u32 b, u32 n, bool fold) {
  View va(a), vb(b);
  for (u32 i = 0; i < n; ++i) {
    u8 x = va[i], y = vb[i];
    if (fold) x = lower_ascii(x), y = lower_ascii(y);
    if (x != y || x == 0) return s32(x) - s32(y);
  }
  return 0;
}

}  // namespace

// ---- errno ----

u32 errno_address(GuestContext&) { return LIBC_ERRNO; }
GUEST_FUNCTION(errno_address, 0x0011b268)

void errno_set(GuestContext& c, s32 value) { mem_store32(errno_address(c), u32(value)); }

// ---- memory ----

u32 memcpy(GuestContext&, u32 dst, u32 src, u32 n) {
  const libc_bytes::Call call;
  copy_range(dst, src, n, true);
  return dst;
}
GUEST_FUNCTION(memcpy, 0x0011cde8)

u32 memmove(GuestContext&, u32 dst, u32 src, u32 n) {
  const libc_bytes::Call call;
  copy_range(dst, src, n, false);
  return dst;
}
GUEST_FUNCTION(memmove, 0x0011ce98)

u32 memset(GuestContext&, u32 dst, s32 ch, u32 n) {
  const libc_bytes::Call call;
  fill_bytes(dst, u8(ch), n);
  return dst;
}

s32 memcmp(GuestContext&, u32 a, u32 b, u32 n) {
  const libc_bytes::Call call;
  View va(a), vb(b);
  n = std::min(n, std::max(va.n, vb.n));  // past both regions only zeros remain
  for (u32 i = 0; i < n; ++i) {
    u8 x = va[i], y = vb[i];
    if (x != y) return s32(x) - s32(y);
  }
  return 0;
}

u32 memchr(GuestContext&, u32 s, s32 ch, u32 n) {
  const libc_bytes::Call call;
  u32 m = std::min(n, room(s));
  if (m == 0) return 0;
  reach(s, m, false);
  const void* p = std::memchr(at(s), u8(ch), m);
  return p ? s + u32(static_cast<const u8*>(p) - at(s)) : 0;
}

// ---- strings ----

u32 strlen(GuestContext&, u32 s) {
  const libc_bytes::Call call;
  return text_length(s);
}
GUEST_FUNCTION(strlen, 0x0011f728)

u32 strcpy(GuestContext&, u32 dst, u32 src) {
  const libc_bytes::Call call;
  copy_text(dst, src, text_length(src));
  return dst;
}
GUEST_FUNCTION(strcpy, 0x0011f610)

// At most n bytes: the text, then zeros up to n; no terminator when the text fills n.
u32 strncpy(GuestContext&, u32 dst, u32 src, u32 n) {
  const libc_bytes::Call call;
  u32 len = text_length(src, n);
  copy_range(dst, src, len, false);
  if (n > len) fill_bytes(dst + len, 0, n - len);
  return dst;
}

u32 strcat(GuestContext&, u32 dst, u32 src) {
  const libc_bytes::Call call;
  u32 end = dst + text_length(dst);
  copy_text(end, src, text_length(src));
  return dst;
}

u32 strncat(GuestContext&, u32 dst, u32 src, u32 n) {
  const libc_bytes::Call call;
  u32 end = dst + text_length(dst);
  copy_text(end, src, text_length(src, n));
  return dst;
}

s32 strcmp(GuestContext& c, u32 a, u32 b) { return strncmp(c, a, b, 0xffffffffu); }
GUEST_FUNCTION(strcmp, 0x0011f4c8)

s32 strncmp(GuestContext&, u32 a, u32 b, u32 n) {
  const libc_bytes::Call call;
  return compare_texts(a, b, n, false);
}
GUEST_FUNCTION(strncmp, 0x0011f860)

s32 strcasecmp(GuestContext&, u32 a, u32 b) {
  const libc_bytes::Call call;
  return compare_texts(a, b, 0xffffffffu, true);
}
GUEST_FUNCTION(strcasecmp, 0x0011f168)

s32 strncasecmp(GuestContext&, u32 a, u32 b, u32 n) {
  const libc_bytes::Call call;
  return compare_texts(a, b, n, true);
}

// The terminator itself is found for ch = 0.
u32 strchr(GuestContext&, u32 s, s32 ch) {
  const libc_bytes::Call call;
  u32 len = text_length(s);
  if (u8(ch) == 0) return len < room(s) ? s + len : 0;
  const void* p = len ? std::memchr(at(s), u8(ch), len) : nullptr;
  return p ? s + u32(static_cast<const u8*>(p) - at(s)) : 0;
}

u32 strrchr(GuestContext&, u32 s, s32 ch) {
  const libc_bytes::Call call;
  u32 len = text_length(s);
  if (u8(ch) == 0) return len < room(s) ? s + len : 0;
  for (u32 i = len; i-- > 0;)
    if (at(s)[i] == u8(ch)) return s + i;
  return 0;
}

// An empty needle is found at the start of the haystack.
u32 strstr(GuestContext&, u32 haystack, u32 needle) {
  const libc_bytes::Call call;
  u32 hl = text_length(haystack), nl = text_length(needle);
  if (nl == 0) return haystack;
  if (nl > hl) return 0;
  const u8* h = at(haystack);
  const u8* n = at(needle);
  for (u32 i = 0; i + nl <= hl; ++i)
    if (std::memcmp(h + i, n, nl) == 0) return haystack + i;
  return 0;
}

u32 strspn(GuestContext&, u32 s, u32 accept) {
  const libc_bytes::Call call;
  u32 len = text_length(s), al = text_length(accept);
  u32 i = 0;
  while (i < len && in_set(accept, al, at(s)[i])) ++i;
  return i;
}

u32 strcspn(GuestContext&, u32 s, u32 reject) {
  const libc_bytes::Call call;
  u32 len = text_length(s), rl = text_length(reject);
  u32 i = 0;
  while (i < len && !in_set(reject, rl, at(s)[i])) ++i;
  return i;
}

u32 strpbrk(GuestContext& c, u32 s, u32 accept) {
  const libc_bytes::Call call;
  u32 i = strcspn(c, s, accept);
  return i < text_length(s) ? s + i : 0;
}

// The position after the last token is kept in the library's static block.
u32 strtok(GuestContext& c, u32 s, u32 delimiters) {
  const libc_bytes::Call call;
  if (s == 0) s = mem_load32(LIBC_STRTOK_NEXT);
  if (s == 0) return 0;
  s += strspn(c, s, delimiters);
  if (byte_at(s, 0) == 0) {
    mem_store32(LIBC_STRTOK_NEXT, 0);
    return 0;
  }
  u32 end = s + strcspn(c, s, delimiters);
  if (byte_at(end, 0) == 0) {
    mem_store32(LIBC_STRTOK_NEXT, 0);
  } else {
    mem_store8(end, 0);
    mem_store32(LIBC_STRTOK_NEXT, end + 1);
  }
  return s;
}

u32 strupr(GuestContext&, u32 s) {
  const libc_bytes::Call call;
  View v(s);
  u32 len = text_length(s);
  for (u32 i = 0; i < len; ++i)
    if (upper_ascii(v[i]) != v[i]) mem_store8(s + i, upper_ascii(v[i]));
  return s;
}

u32 strlwr(GuestContext&, u32 s) {
  const libc_bytes::Call call;
  View v(s);
  u32 len = text_length(s);
  for (u32 i = 0; i < len; ++i)
    if (lower_ascii(v[i]) != v[i]) mem_store8(s + i, lower_ascii(v[i]));
  return s;
}

}  // namespace guest
