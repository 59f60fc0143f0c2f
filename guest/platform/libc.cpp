// The console's standard library as the game's code calls it: memory and string functions,
// translated at their guest entry addresses. They work byte by byte through guest memory, so
// any guest address behaves as on the console; plain RAM copies take a host fast path.
#include "runtime/core/guest.h"

namespace guest {
namespace {

// Both ranges lie wholly inside linear RAM: host memory can be used directly.
bool in_ram(u32 address, u32 length) {
  return address < RAM_SIZE && length <= RAM_SIZE - address;
}

u8 lower(u8 ch) { return ch >= 'A' && ch <= 'Z' ? u8(ch + 32) : ch; }

}  // namespace

// Forward copy; overlapping ranges behave as the console's forward loop does.
u32 memcpy(GuestContext&, u32 dst, u32 src, u32 n) {
  if (in_ram(dst, n) && in_ram(src, n) && (dst + n <= src || src + n <= dst)) {
    std::memcpy(g_ram + dst, g_ram + src, n);
  } else {
    for (u32 i = 0; i < n; ++i) mem_store8(dst + i, mem_load8(src + i));
  }
  return dst;
}
GUEST_FUNCTION(memcpy, 0x0011cde8)

u32 memmove(GuestContext&, u32 dst, u32 src, u32 n) {
  if (in_ram(dst, n) && in_ram(src, n)) {
    std::memmove(g_ram + dst, g_ram + src, n);
  } else if (dst <= src) {
    for (u32 i = 0; i < n; ++i) mem_store8(dst + i, mem_load8(src + i));
  } else {
    for (u32 i = n; i-- > 0;) mem_store8(dst + i, mem_load8(src + i));
  }
  return dst;
}
GUEST_FUNCTION(memmove, 0x0011ce98)

u32 strlen(GuestContext&, u32 s) {
  u32 n = 0;
  while (mem_load8(s + n) != 0) ++n;
  return n;
}
GUEST_FUNCTION(strlen, 0x0011f728)

u32 strcpy(GuestContext&, u32 dst, u32 src) {
  for (u32 i = 0;; ++i) {
    u8 ch = mem_load8(src + i);
    mem_store8(dst + i, ch);
    if (ch == 0) break;
  }
  return dst;
}
GUEST_FUNCTION(strcpy, 0x0011f610)

// Comparisons give the difference of the first differing bytes, taken as unsigned.
s32 strcmp(GuestContext&, u32 a, u32 b) {
  for (u32 i = 0;; ++i) {
    u8 x = mem_load8(a + i), y = mem_load8(b + i);
    if (x != y || x == 0) return s32(x) - s32(y);
  }
}
GUEST_FUNCTION(strcmp, 0x0011f4c8)

s32 strncmp(GuestContext&, u32 a, u32 b, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    u8 x = mem_load8(a + i), y = mem_load8(b + i);
    if (x != y || x == 0) return s32(x) - s32(y);
  }
  return 0;
}
GUEST_FUNCTION(strncmp, 0x0011f860)

s32 strcasecmp(GuestContext&, u32 a, u32 b) {
  for (u32 i = 0;; ++i) {
    u8 x = lower(mem_load8(a + i)), y = lower(mem_load8(b + i));
    if (x != y || x == 0) return s32(x) - s32(y);
  }
}
GUEST_FUNCTION(strcasecmp, 0x0011f168)

}  // namespace guest
