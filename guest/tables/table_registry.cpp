// The data-table registry and the table images: the 24 category slots, the lookups by id, the
// header check, the cell readers by column name and the integer-list parser.
#include <limits>

#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"

namespace guest {
namespace table_registry_detail {

// Game data: the signature, the two check lines and the integer-list delimiters.
constexpr u32 TABLE_SIGNATURE = 0x3698e0;
constexpr u32 FMT_TABLE_SIGNATURE = 0x3698f0, FMT_TABLE_VERSION = 0x369910;
constexpr u32 TABLE_LIST_DELIMITERS = 0x369940;
constexpr u32 TABLE_LIST_BUFFER_BYTES = 256;

constexpr u32 TABLE_FIND_HEAD = 0x13c840, TABLE_CELL_HEAD = 0x13ca30, TABLE_LIST_HEAD = 0x13cd60;

inline u32 slot_of(u32 category) { return TABLE_REGISTRY + TSLOT_BYTES * category; }

// The image and record words of each category whose loader is the registry's (15 has a fixed
// record, no array; 7 and 18 have no loader; 22 and 23 are their modules').
struct CategoryWords {
  u32 category, image, records;
};
constexpr CategoryWords CATEGORY_WORDS[] = {
    {0, TABLE0_IMAGE, TABLE0_RECORDS},    {1, TABLE1_IMAGE, TABLE1_RECORDS},
    {2, TABLE2_IMAGE, TABLE2_RECORDS},    {3, TABLE3_IMAGE, TABLE3_RECORDS},
    {4, TABLE4_IMAGE, TABLE4_RECORDS},    {5, TABLE5_IMAGE, TABLE5_RECORDS},
    {6, TABLE6_IMAGE, TABLE6_RECORDS},    {8, TABLE8_IMAGE, TABLE8_RECORDS},
    {9, TABLE9_IMAGE, TABLE9_RECORDS},    {10, TABLE10_IMAGE, TABLE10_RECORDS},
    {11, TABLE11_IMAGE, TABLE11_RECORDS}, {12, TABLE12_IMAGE, TABLE12_RECORDS},
    {13, TABLE13_IMAGE, TABLE13_RECORDS}, {14, TABLE14_IMAGE, TABLE14_RECORDS},
    {15, TABLE15_IMAGE, 0},               {16, TABLE16_IMAGE, TABLE16_RECORDS},
    {17, TABLE17_IMAGE, TABLE17_RECORDS}, {19, TABLE19_IMAGE, TABLE19_RECORDS},
    {20, TABLE20_IMAGE, TABLE20_RECORDS}, {21, TABLE21_IMAGE, TABLE21_RECORDS},
};
inline u32 category_image(u32 category) { return mem_load32(slot_of(category) + TSLOT_IMAGE); }

// The records of a category: its image's row count, none while it is not loaded, and no more
// than the one fixed record of category 15, whose loader registers the image's rows over it. A
// category outside the registry has none (one line).
s32 category_records(u32 category) {
  if (category >= TABLE_CATEGORY_COUNT) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[tables] category %u is none of the registry's %u: no records\n", category,
                 TABLE_CATEGORY_COUNT);
    return 0;
  }
  const u32 image = category_image(category);
  if (image == 0) return 0;
  const s32 rows = s32(mem_load32(image + TIMAGE_ROW_COUNT));
  return category == TABLE15_CATEGORY && rows > 1 ? 1 : rows;
}

// The first cell of the row whose hash is the column's, or 0.
u32 cell_find(GuestContext& c, u32 column, u32 cells, s32 count) {
  const u32 hash = table_column_hash(column);
  for (s32 i = 0; i < count; ++i) {
    const u32 cell = cells + TCELL_BYTES * u32(i);
    if (mem_load32(cell + TCELL_HASH) == hash) return cell;
    guest_back_edge(c, TABLE_CELL_HEAD);
  }
  return 0;
}

}  // namespace table_registry_detail

s32 table_float_to_s32(f32 x) {
  if (x >= 2147483648.0f) return std::numeric_limits<s32>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<s32>::min();
  if (x != x) return std::numeric_limits<s32>::max();
  return s32(x);
}

u32 table_register(GuestContext&, s32 category, u32 record_size, u32 image, u32 records) {
  if (category < 0 || category >= s32(TABLE_CATEGORY_COUNT)) return 0;
  const u32 slot = table_registry_detail::slot_of(u32(category));
  mem_store32(slot + TSLOT_IMAGE, image);
  mem_store32(slot + TSLOT_RECORDS, records);
  mem_store32(slot + TSLOT_RECORD_SIZE, record_size);
  return 1;
}
GUEST_FUNCTION(table_register, 0x13c9c0)

void table_forget(GuestContext& c, u32 category) {
  using namespace table_registry_detail;
  if (category >= TABLE_CATEGORY_COUNT) return;
  const u32 slot = slot_of(category);
  mem_store32(slot + TSLOT_IMAGE, 0);
  mem_store32(slot + TSLOT_RECORDS, 0);
  mem_store32(slot + TSLOT_RECORD_SIZE, 0);
  for (const CategoryWords& w : CATEGORY_WORDS) {
    if (w.category != category) continue;
    mem_store32(w.image, 0);
    if (w.records != 0) mem_store32(w.records, 0);
  }
  switch (category) {
    case 4:  // the index of pairs, rebuilt over no rows
      mem_store32(PAIR_INDEX_BYTES, 0);
      table_index_4(c);
      break;
    case 14: table_reset_14(c); break;
    case 17: mem_store32(TABLE17_FALLBACK, 0); break;
    case 19: table_sound_hook_clear(c); break;
    case 21: mem_store32(TABLE21_SELECTED, 0); break;
    default: break;
  }
}

u32 table_find(GuestContext& c, u32 category, s32 id) {
  using namespace table_registry_detail;
  if (id == -1) return 0;
  const s32 rows = category_records(category);
  if (rows <= 0) return 0;
  const u32 slot = slot_of(category);
  const u32 records = mem_load32(slot + TSLOT_RECORDS), size = mem_load32(slot + TSLOT_RECORD_SIZE);
  for (s32 i = 0; i < rows; ++i) {
    const u32 record = records + u32(i) * size;
    if (s32(mem_load32(record)) == id) return record;
    guest_back_edge(c, TABLE_FIND_HEAD);
  }
  return 0;
}
GUEST_FUNCTION(table_find, 0x13c840)

// A category not loaded (or forgotten) has no rows.
s32 table_row_count(GuestContext&, u32 category) {
  return table_registry_detail::category_records(category);
}
GUEST_FUNCTION(table_row_count, 0x13c7d0)

u32 table_record_at(GuestContext&, u32 category, s32 index) {
  const u32 slot = table_registry_detail::slot_of(category);
  return mem_load32(slot + TSLOT_RECORDS) + u32(index) * mem_load32(slot + TSLOT_RECORD_SIZE);
}
GUEST_FUNCTION(table_record_at, 0x13c800)

// An image of 0 (a resource object that keeps no data) is none: refused before anything is read.
u32 table_image_check(GuestContext& c, u32 image) {
  using namespace table_registry_detail;
  if (image == 0) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[tables] no table image (address 0): refused\n");
    return 0;
  }
  bool signature = true;
  for (u32 i = 0; i < 4 && signature; ++i)
    signature = mem_load8(image + i) == mem_load8(TABLE_SIGNATURE + i);
  if (!signature) log_printf(c, FMT_TABLE_SIGNATURE);
  const u32 version = mem_load32(image + TIMAGE_VERSION);
  if (version != TABLE_IMAGE_VERSION) log_printf(c, FMT_TABLE_VERSION, version);
  return signature && version == TABLE_IMAGE_VERSION ? 1 : 0;
}
GUEST_FUNCTION(table_image_check, 0x13c8e0)

u32 table_cell_int(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count) {
  const u32 cell = table_registry_detail::cell_find(c, column, cells, count);
  if (cell == 0) return 0;
  mem_store32(dst, u32(table_float_to_s32(mem_loadf(cell + TCELL_VALUE))));
  return 1;
}
GUEST_FUNCTION(table_cell_int, 0x13ca30)

u32 table_cell_float(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count) {
  const u32 cell = table_registry_detail::cell_find(c, column, cells, count);
  if (cell == 0) return 0;
  mem_store32(dst, mem_load32(cell + TCELL_VALUE));
  return 1;
}
GUEST_FUNCTION(table_cell_float, 0x13cab0)

u32 table_cell_bool(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count) {
  const u32 cell = table_registry_detail::cell_find(c, column, cells, count);
  if (cell == 0) return 0;
  mem_store8(dst, mem_load32(cell + TCELL_VALUE) != 0 ? 1 : 0);
  return 1;
}
GUEST_FUNCTION(table_cell_bool, 0x13cc50)

u32 table_cell_text(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count, u32 category) {
  using namespace table_registry_detail;
  const u32 cell = cell_find(c, column, cells, count);
  if (cell == 0) return 0;
  strcpy(c, dst, category_image(category) + mem_load32(cell + TCELL_VALUE));
  return 1;
}
GUEST_FUNCTION(table_cell_text, 0x13cb20)

u32 table_cell_ref(GuestContext& c, u32 column, u32 cells, s32 count, u32 category) {
  using namespace table_registry_detail;
  const u32 cell = cell_find(c, column, cells, count);
  if (cell == 0) return 0;
  return category_image(category) + mem_load32(cell + TCELL_VALUE);
}
GUEST_FUNCTION(table_cell_ref, 0x13cbc0, 0x13ccd0)

// A text longer than the 255 characters the buffer holds is cut there.
s32 table_parse_int_list(GuestContext& c, u32 text, u32 dst, s32 maximum) {
  using namespace table_registry_detail;
  GuestFrame frame(c, TABLE_LIST_BUFFER_BYTES);
  const u32 buffer = frame.at(0);
  strncpy(c, buffer, text, TABLE_LIST_BUFFER_BYTES - 1);
  mem_store8(buffer + TABLE_LIST_BUFFER_BYTES - 1, 0);
  s32 stored = 0;
  for (u32 token = strtok(c, buffer, TABLE_LIST_DELIMITERS); token != 0 && stored < maximum;
       token = strtok(c, 0, TABLE_LIST_DELIMITERS)) {
    mem_store32(dst + 4 * u32(stored), u32(atoi(c, token)));
    ++stored;
    guest_back_edge(c, TABLE_LIST_HEAD);
  }
  return stored;
}
GUEST_FUNCTION(table_parse_int_list, 0x13cd60)

}  // namespace guest
