// Stream readers: the field readers of data blocks. Each takes one value at a cursor (a read
// pointer word and a signed remaining-count word, both kept by the caller), stores it and moves
// the cursor on; a read that fails changes neither the destination nor the cursor.
#include "guest/platform/libc.h"
#include "guest/system/support.h"
#include "guest/system/system.h"

namespace guest {
namespace stream_detail {

constexpr s32 STREAM_WORD_BYTES = 4;

// A block whose read pointer lies in the page at address 0 (a record's data word of 0) holds no
// value, whatever count remains.
bool stream_block_given(u32 read_ptr) {
  static host::DiagLimit limit(4);
  return system_support::record_given(limit, mem_load32(read_ptr), "stream read");
}

// The word at the cursor when at least four bytes remain (a negative count never passes).
bool stream_word(u32 read_ptr, u32 remaining, u32& word) {
  if (s32(mem_load32(remaining)) < STREAM_WORD_BYTES || !stream_block_given(read_ptr)) return false;
  word = mem_load32(mem_load32(read_ptr));
  return true;
}

void stream_advance(u32 read_ptr, u32 remaining, s32 n) {
  mem_store32(remaining, mem_load32(remaining) - u32(n));
  mem_store32(read_ptr, mem_load32(read_ptr) + u32(n));
}

// Length of the string at `at` with its terminator, looking at no more than `limit` bytes;
// 0 when no terminator lies within them.
s32 stream_string_bytes(u32 at, s32 limit) {
  for (s32 i = 0; i < limit; ++i)
    if (mem_load8(at + u32(i)) == 0) return i + 1;
  return 0;
}

}  // namespace stream_detail

using namespace stream_detail;

u32 stream_read_u32(GuestContext&, u32, u32 read_ptr, u32 remaining, u32 dst) {
  u32 word;
  if (!stream_word(read_ptr, remaining, word)) return 0;
  mem_store32(dst, word);
  stream_advance(read_ptr, remaining, STREAM_WORD_BYTES);
  return 1;
}
GUEST_FUNCTION(stream_read_u32, 0x1aece0)

// The value also stays in the float result register, beside the success flag.
u32 stream_read_f32(GuestContext& c, u32, u32 read_ptr, u32 remaining, u32 dst) {
  u32 word;
  if (!stream_word(read_ptr, remaining, word)) return 0;
  mem_store32(dst, word);
  c.fpr[0].u = word;
  stream_advance(read_ptr, remaining, STREAM_WORD_BYTES);
  return 1;
}
GUEST_FUNCTION(stream_read_f32, 0x1aed30)

u32 stream_read_bool(GuestContext&, u32, u32 read_ptr, u32 remaining, u32 dst) {
  u32 word;
  if (!stream_word(read_ptr, remaining, word)) return 0;
  mem_store8(dst, word != 0 ? 1 : 0);
  stream_advance(read_ptr, remaining, STREAM_WORD_BYTES);
  return 1;
}
GUEST_FUNCTION(stream_read_bool, 0x1aed80)

// The string's length is looked for only within what remains and what the destination holds,
// so a block without a terminator is never read past its end. The padding to a multiple of 4 is
// not tested: a string that ends in the block's last bytes can leave the count negative.
u32 stream_read_string(GuestContext& c, u32, u32 read_ptr, u32 remaining, u32 dst, s32 capacity) {
  const s32 left = s32(mem_load32(remaining));
  if (left <= 0 || capacity <= 0 || !stream_block_given(read_ptr)) return 0;
  const u32 src = mem_load32(read_ptr);
  s32 n = stream_string_bytes(src, left < capacity ? left : capacity);
  if (n == 0) return 0;
  strcpy(c, dst, src);
  if (n % 4 != 0) n += 4 - n % 4;
  stream_advance(read_ptr, remaining, n);
  return 1;
}
GUEST_FUNCTION(stream_read_string, 0x1aedd0)

}  // namespace guest
