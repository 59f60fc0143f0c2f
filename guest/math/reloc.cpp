// World image relocation: the offsets of a loaded world image become guest addresses, the
// record indices become the addresses of the records they name, and the directory record gets
// the counts and addresses of the image's three tables. Running it twice relocates twice.
#include "guest/math/geometry.h"

namespace guest {

namespace reloc_detail {

constexpr u32 DIR_COUNT_B = 4, DIR_TABLE_B = 8, DIR_COUNT_C = 12, DIR_TABLE_C = 16;
constexpr u32 DIR_COUNT_A = 28, DIR_TABLE_A = 32;

inline void relocate(u32 word, u32 base) { mem_store32(word, mem_load32(word) + base); }
inline s32 count(u32 dir, u32 field) { return s32(mem_load32(dir + field)); }
// Entry k of a relocated table: the address of record k.
inline u32 entry(u32 dir, u32 table, u32 k) { return mem_load32(mem_load32(dir + table) + 4 * k); }

inline void relocate_table(GuestContext& c, u32 dir, u32 count_field, u32 table, u32 base) {
  for (s32 i = 0; i < count(dir, count_field); ++i) {
    relocate(mem_load32(dir + table) + 4 * u32(i), base);
    guest_back_edge(c, 0x1af730);
  }
}

// The table after the one at `table`: skip its entries and the length-prefixed block behind it.
inline void next_table(u32 dir, u32 count_field, u32 table, u32 next_count, u32 next_table) {
  u32 x = mem_load32(dir + table) + 4 * u32(count(dir, count_field));
  u32 skip = mem_load32(x);
  mem_store32(dir + next_count, mem_load32(x + 4 + skip));
  mem_store32(dir + next_table, x + 8 + skip);
}

}  // namespace reloc_detail

void world_image_relocate(GuestContext& c, u32 dir, u32 base) {
  using namespace reloc_detail;
  mem_store32(dir + DIR_COUNT_A, mem_load32(base + 8));
  mem_store32(dir + DIR_TABLE_A, base + 12);
  relocate_table(c, dir, DIR_COUNT_A, DIR_TABLE_A, base);
  next_table(dir, DIR_COUNT_A, DIR_TABLE_A, DIR_COUNT_B, DIR_TABLE_B);
  relocate_table(c, dir, DIR_COUNT_B, DIR_TABLE_B, base);
  next_table(dir, DIR_COUNT_B, DIR_TABLE_B, DIR_COUNT_C, DIR_TABLE_C);
  relocate_table(c, dir, DIR_COUNT_C, DIR_TABLE_C, base);

  // Kind B: entry array, links into table C (-1 = none), one index into table A.
  for (s32 i = 0; i < count(dir, DIR_COUNT_B); ++i) {
    u32 b = entry(dir, DIR_TABLE_B, u32(i));
    relocate(b + 12, base);
    u32 entries = mem_load32(b + 12);
    s32 n = s32(mem_load32(b + 8));
    for (s32 j = 0; j < n; ++j) {
      u32 e = entries + 12 * u32(j);
      s32 k = s32(mem_load32(e));
      mem_store32(e, k == -1 ? 0 : entry(dir, DIR_TABLE_C, u32(k)));
      guest_back_edge(c, 0x1af730);
    }
    mem_store32(b + 16, entry(dir, DIR_TABLE_A, mem_load32(b + 16)));
    guest_back_edge(c, 0x1af730);
  }
  // Kind C: one index into table A, a further block, an array of indices into table B.
  for (s32 i = 0; i < count(dir, DIR_COUNT_C); ++i) {
    u32 r = entry(dir, DIR_TABLE_C, u32(i));
    mem_store32(r, entry(dir, DIR_TABLE_A, mem_load32(r)));
    relocate(r + 36, base);
    relocate(r + 32, base);
    u32 entries = mem_load32(r + 32);
    s32 n = s32(mem_load32(r + 28));
    for (s32 j = 0; j < n; ++j) {
      u32 e = entries + 4 * u32(j);
      mem_store32(e, entry(dir, DIR_TABLE_B, mem_load32(e)));
      guest_back_edge(c, 0x1af730);
    }
    guest_back_edge(c, 0x1af730);
  }
}
GUEST_FUNCTION(world_image_relocate, 0x1af730)

}  // namespace guest
