// Categories 9, 11 and 16: id records with element arrays built from a block column, named
// records of sixteen numbers, and records of two integers that keep id -1.
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table9_detail {

// Loads three categories, of which category 9 needs the most work: its rows refer to a block list
// in the image, and t9_read_elements turns that list into a heap array whose address and count go
// into the record. Word and vector offsets are checked against the image's bounds before they are
// followed, and a broken rule makes the row callback return false, which ends the load. Categories
// 11 and 16 only pass a field list and a defaults function to the shared row loader.
constexpr u32 LOAD_9 = 0x13ce10, LOAD_11 = 0x13ed10, LOAD_16 = 0x13ebb0;
constexpr u32 COL9_ID = 0x369990, COL9_BLOCKS = 0x369998;
constexpr u32 NAME11_DEFAULT = 0x36b0e0;
// A vector needs at least 6 words, and the last two are taken only as a pair. A block of 7 words
// gives its first 6, and its seventh is ignored.
constexpr s32 T9_VECTOR_MIN = 6, T9_VECTOR_FULL = 8;

constexpr TableField FIELDS_9[] = {table_int_field(T9_ID, COL9_ID, -1)};
// The block column is not in FIELDS_9 because its cell refers to data elsewhere in the image and
// is not a number to be stored in the record.
constexpr u32 OFFSETS_9[] = {COL9_BLOCKS};

constexpr TableField FIELDS_11[] = {
    table_int_field(T11_ID, 0x36af78, -1),
    table_text_field(T11_NAME, 0x36af70, T11_NAME_BYTES),
    table_float_field(36, 0x36af80, 1.0f),      table_float_field(40, 0x36afa0, 0.0f),
    table_float_field(44, 0x36afc0, 0.0f),      table_float_field(48, 0x36afe0, 0.0f),
    table_float_field(52, 0x36b000, 0.0f),      table_float_field(56, 0x36b020, 0.0f),
    table_float_field(60, 0x36b050, 0.0f),      table_float_field(64, 0x36b068, 1.0f),
    table_float_field(68, 0x36b080, 1.0f),      table_float_field(72, 0x36b090, 2.0f),
    table_float_field(76, 0x36b0b0, 0.25f),     table_int_field(80, 0x36b038, 1),
    table_float_field(84, 0x36b0c8, 1.0f),      table_float_field(88, 0x36b0d0, 1.0f),
    table_float_field(92, 0x36b0d8, 1.0f),      table_int_field(96, 0x36af90, 0),
};

// The id entry has no column, so no cell can replace its -1.
constexpr TableField FIELDS_16[] = {
    table_default_only(T16_ID, u32(-1)),
    table_int_field(T16_VALUE_A, 0x36af18, -1),
    table_int_field(T16_VALUE_B, 0x36af20, -1),
};

constexpr TableLoaderDesc SPEC_9{9, TABLE9_RECORD_BYTES, TABLE9_IMAGE, TABLE9_RECORDS, 0x369950,
    0x369980, FIELDS_9, OFFSETS_9};
constexpr TableLoaderDesc SPEC_11{11, TABLE11_RECORD_BYTES, TABLE11_IMAGE, TABLE11_RECORDS,
    0x36af30, 0x36af60, FIELDS_11, {}};
constexpr TableLoaderDesc SPEC_16{16, TABLE16_RECORD_BYTES, TABLE16_IMAGE, TABLE16_RECORDS,
    0x36aed0, 0x36af08, FIELDS_16, {}};

// The elements of one record from its block list; false when the list breaks a rule and the
// load ends. The list, its entries, words and vector blocks must lie inside the image's bytes,
// and the elements apart from its rows.
bool t9_read_elements(GuestContext& c, const TableLoad& load, u32 record, u32 cells, s32 count) {
  const u32 image = load.image;
  const u32 list = table_cell_ref(c, COL9_BLOCKS, cells, count, 9);
  // A row without a block list is valid. It keeps the zero count and zero address that
  // table_defaults_9 wrote.
  if (list == 0) return true;
  u32 n = 0;
  if (!table_block_list(load, 9, list, n)) return false;
  // An empty list is valid too; leaving here avoids asking the heap for zero bytes.
  if (n == 0) return true;
  const u32 elements = heap_alloc(c, n * T9EL_BYTES);
  if (elements == 0) {
    table_refuse(image, 9, "no heap for the elements, count", n);
    return false;
  }
  // Has to come before the first store into the array, since an array lying over the rows would
  // overwrite cells that are still to be read.
  if (!table_apart_from_rows(image, load.end, 9, elements, u64(n) * T9EL_BYTES)) return false;
  mem_store32(record + T9_ELEMENT_COUNT, n);
  mem_store32(record + T9_ELEMENTS, elements);
  for (s32 i = 0; i < s32(n); ++i) {
    const u32 entry = list + TBLOCK_ENTRIES + TBLOCK_ENTRY_BYTES * u32(i);
    const u32 element = elements + T9EL_BYTES * u32(i);
    const s32 m = s32(mem_load32(entry + TBENTRY_WORD_COUNT));
    // An element has room for T9EL_MAX_WORDS words. A longer entry ends the load and is not cut
    // short.
    if (m > T9EL_MAX_WORDS) return false;
    const u32 words = mem_load32(entry + TBENTRY_WORDS);
    // For m = 3 the 12 bytes from this offset on must lie in the image. With no words to copy the
    // offset is not followed, so it is not checked either.
    if (m > 0 && !table_inside(image, words, 4 * u64(m))) {
      table_refuse(image, 9, "block words beyond the image, entry", u64(i));
      return false;
    }
    mem_store32(element + T9EL_WORD_COUNT, u32(m));
    // Here words is an offset and needs the image's address added, unlike list, which is already
    // an address.
    for (s32 j = 0; j < m; ++j)
      mem_store32(element + T9EL_WORDS + 4 * u32(j), mem_load32(image + words + 4 * u32(j)));
    const u32 block = mem_load32(entry + TBENTRY_VECTOR);
    if (block == 0) return false;
    // The block's length is its own first word, so the check takes two steps: first these 4 bytes,
    // then, once k is known, the words behind them.
    if (!table_inside(image, block, 4)) {
      table_refuse(image, 9, "vector block beyond the image, entry", u64(i));
      return false;
    }
    const s32 k = s32(mem_load32(image + block));
    if (k < T9_VECTOR_MIN) return false;
    // The sum is formed in 64 bits, so an offset near the top of the 32-bit range cannot wrap to a
    // small one: 0xfffffffc + 4 stays 0x100000000 and does not become 0.
    if (!table_inside(image, u64(block) + 4, 4 * u64(u32(k)))) {
      table_refuse(image, 9, "vector words beyond the image, entry", u64(i));
      return false;
    }
    for (u32 j = 0; j < u32(T9_VECTOR_MIN); ++j)
      mem_store32(element + T9EL_VECTOR + 4 * j, mem_load32(image + block + 4 + 4 * j));
    // Both words start with all bits set and keep that when the block has 6 or 7 words. From 8
    // words on they are replaced by the values at block + 28 and block + 32.
    mem_store32(element + T9EL_VECTOR_7, 0xffffffff);
    mem_store32(element + T9EL_VECTOR_8, 0xffffffff);
    if (k >= T9_VECTOR_FULL) {
      mem_store32(element + T9EL_VECTOR_7, mem_load32(image + block + 4 + 4 * 6));
      mem_store32(element + T9EL_VECTOR_8, mem_load32(image + block + 4 + 4 * 7));
    }
    guest_back_edge(c, LOAD_9);
  }
  return true;
}

}  // namespace table9_detail

u32 table_load_9(GuestContext& c, u32 image) {
  using namespace table9_detail;
  TableLoad load;
  if (!table_load_begin(c, SPEC_9, image, load)) return 0;
  return table_for_each_row(c, SPEC_9, load, LOAD_9, [&](u32 record, u32 cells, s32 count) {
    table_defaults_9(c, record);
    table_read_fields(c, FIELDS_9, record, cells, count, 9);
    return t9_read_elements(c, load, record, cells, count);
  });
}
GUEST_FUNCTION(table_load_9, 0x13ce10)

void table_defaults_9(GuestContext&, u32 record) {
  // Meant for a record that holds no element array yet, as the array's address is overwritten and
  // not freed.
  mem_store32(record + T9_ID, 0xffffffff);
  mem_store32(record + T9_ELEMENT_COUNT, 0);
  mem_store32(record + T9_ELEMENTS, 0);
}
GUEST_FUNCTION(table_defaults_9, 0x13d0a0)

u32 table_load_11(GuestContext& c, u32 image) {
  using namespace table9_detail;
  return table_load_rows(c, SPEC_11, image, table_defaults_11, LOAD_11);
}
GUEST_FUNCTION(table_load_11, 0x13ed10)

void table_defaults_11(GuestContext& c, u32 record) {
  using namespace table9_detail;
  table_write_defaults(FIELDS_11, record);
  // The list has no default for the text, so the name is copied separately, with room needed for
  // the string and its terminator.
  strcpy(c, record + T11_NAME, NAME11_DEFAULT);
}
GUEST_FUNCTION(table_defaults_11, 0x13efd0)

u32 table_load_16(GuestContext& c, u32 image) {
  using namespace table9_detail;
  return table_load_rows(c, SPEC_16, image, table_defaults_16, LOAD_16);
}
GUEST_FUNCTION(table_load_16, 0x13ebb0)

void table_defaults_16(GuestContext&, u32 record) {
  table_write_defaults(table9_detail::FIELDS_16, record);
}
GUEST_FUNCTION(table_defaults_16, 0x13ecf0)

}  // namespace guest
