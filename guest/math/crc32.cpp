// CRC-32 (polynomial 0x04C11DB7, most significant bit first, initial value 0, no final XOR)
// over guest memory, with the table built on first use in the game's static data.
#include "guest/math/math.h"
#include "runtime/host/diag.h"

namespace guest {

namespace crc32_detail {
constexpr u32 CRC_TABLE = 0x3ba850;
constexpr u32 CRC_READY = 0x399910;  // gp - 30688
}  // namespace crc32_detail

using namespace crc32_detail;

void math_crc32_init(GuestContext&) {
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04c11db7u : c << 1;
    mem_store32(CRC_TABLE + 4 * i, c);
  }
  mem_store8(CRC_READY, 1);
}
GUEST_FUNCTION(math_crc32_init, 0x1af9b0)

// The bytes are read only inside the memory they start in, and never in the page at address 0
// (through any view of RAM): a buffer there has no bytes, one that runs past its memory is cut
// there (one line each).
u32 math_crc32(GuestContext& c, u32 data, u32 length) {
  if (mem_load8(CRC_READY) == 0) math_crc32_init(c);
  if (length != 0) {
    const u32 left = mem_null_page(data) ? 0 : mem_region_left(data);
    if (length > left) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[crc] 0x%08x: %u bytes asked, %u in its memory\n", data, length, left);
      length = left;
    }
  }
  u32 crc = 0;
  for (u32 i = 0; i < length; ++i) {
    crc = (crc << 8) ^ mem_load32(CRC_TABLE + 4 * ((crc >> 24) ^ mem_load8(data + i)));
    if ((i & 7) == 7) guest_back_edge(c, 0x1afa40);
  }
  return crc;
}
GUEST_FUNCTION(math_crc32, 0x1afa40)

}  // namespace guest
