// Value tables built from a kind-0 record of the keyed resource table: the byte grids of the
// record's item sub-lists and the float grid of category-0 names, then the node lookups.
//
// Input: u8 flags (bit 0: a category-0 table holding "Knight" is loaded; bit 1: the values of the
// record's table (its first 64 items') are objects the keyed directory made, each of the class its
// item's id selects, which the builds take; bit 2, with bit 1: objects whose data the directory
// refused), then the record's data placed at 0x100000: the counted table first (count at +8,
// 16-byte items from +12, key at +0, value at +12), the item lists, grids and texts it names
// after it, pointers as guest addresses. Without bit 1 the values are memory the directory made
// no object of, which no build takes.
//
// Findings: (bit 2) a value list built from the record, whose every entry is an object of refused
// data (a refused object is read by no taker).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 DATA = 0x100000, OBJECT = 0x0ff000, OBJECT_RECORD = 0x0ff800;
constexpr u32 T0_IMAGE = 0x0fe000, T0_RECORDS = 0x0fe100;
constexpr u32 HEAP = 0x180000, HEAP_FREE = 0x1f0000, HEAP_BYTES = 0x60000;
constexpr size_t MAX_DATA = 0x10000;
constexpr u32 STACK_TOP = 0x1800000;
// The record's counted table: its count, its items and their value word; the items noted.
constexpr u32 TABLE_COUNT = 8, TABLE_ITEMS = 12, TABLE_ITEM_BYTES = 16, TABLE_ITEM_VALUE = 12;
constexpr u32 MAX_NOTED = 64;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u8 flags = in.byte();
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_DATA, &n);
  mem_write_block(DATA, bytes, n);
  mem_store32(guest::TABLE0_IMAGE, 0);
  if ((flags & 1) != 0) {
    mem_store32(guest::TABLE0_IMAGE, T0_IMAGE);
    mem_store32(T0_IMAGE + guest::TIMAGE_ROW_COUNT, 1);
    mem_store32(guest::TABLE0_RECORDS, T0_RECORDS);
    mem_store32(T0_RECORDS, 42);
    fuzz::put_text(T0_RECORDS + 4, "Knight");
  }
  // The record's values as objects of the directory, of their ids' classes.
  const bool held = (flags & 2) != 0, refused = held && (flags & 4) != 0;
  std::vector<u32> noted;
  if (held) {
    const u32 count = std::min<u32>(mem_load32(DATA + TABLE_COUNT), MAX_NOTED);
    for (u32 i = 0; i < count; ++i) {
      const u32 item = DATA + TABLE_ITEMS + TABLE_ITEM_BYTES * i;
      const u32 value = mem_load32(item + TABLE_ITEM_VALUE);
      if (value < NULL_PAGE_END || value >= RAM_SIZE) continue;
      guest::res_object_note(value, guest::res_type_class(mem_load32(item)), refused);
      noted.push_back(value);
    }
  }
  for (u32 k = 0; k < guest::VALTAB_LISTS; ++k) mem_store32(guest::VALTAB_HEADS + 4 * k, 0);
  mem_store32(HEAP_FREE, HEAP_BYTES);
  guest::heap_set_arena(c, HEAP, HEAP_FREE);
  guest::valtab_build_entry(c, DATA);
  guest::heap_set_arena(c, 0, 0);
  for (u32 o : noted) guest::res_object_forget(o);
  if (refused)
    for (u32 k = 0; k < guest::VALTAB_LISTS; ++k)
      if (mem_load32(guest::VALTAB_HEADS + 4 * k) != 0) std::abort();  // a refused object read
  mem_store32(OBJECT + guest::VALTAB_OBJECT_RECORD, OBJECT_RECORD);
  mem_store32(OBJECT_RECORD + guest::VALTAB_RECORD_ID, mem_load32(DATA + guest::VALTAB_RECORD_ID));
  for (u32 k = 0; k < guest::VALTAB_LISTS; ++k) guest::valtab_find(c, OBJECT, k);
  return 0;
}
