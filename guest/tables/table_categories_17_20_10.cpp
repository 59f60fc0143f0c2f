// Categories 17, 20 and 10: named records with a designated fallback record, named records whose
// two values come from columns named after the base name of a path given at load time, and
// records of six integers found by id.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table17_detail {

constexpr u32 LOAD_17 = 0x13f610, FIND_17 = 0x13f790, LOAD_20 = 0x140330, FIND_20 = 0x140600;
constexpr u32 LOAD_10 = 0x141830;
constexpr u32 NAME17_FALLBACK = 0x36b3b8;
// Category 20's column names: the two path separators, the extension marker and the two
// 128-byte prefix blocks.
constexpr u32 SEP20_A = 0x36b6b0, SEP20_B = 0x36b6b8, EXT20 = 0x36b6c0;
constexpr u32 PREFIX20_A = 0x35b8f0, PREFIX20_B = 0x35b970;
constexpr u32 BASE_NAME_BYTES = 32, COLUMN_NAME_BYTES = 128;

constexpr TableField FIELDS_17[] = {
    table_default_only(T17_ID, u32(-1)),
    table_text_field(T17_NAME, 0x36b370, T17_NAME_BYTES),
    table_int_field(T17_VALUE_A, 0x36b380, -1),
    table_int_field(T17_VALUE_B, 0x36b3a0, -1),
};
constexpr TableField FIELDS_20[] = {
    table_default_only(T20_ID, u32(-1)),
    table_text_field(T20_NAME, 0x36b6c8, T20_NAME_BYTES),
    table_default_only(T20_VALUE_A, u32(0)),
    table_default_only(T20_VALUE_B, u32(0)),
};
constexpr TableField FIELDS_10[] = {
    table_int_field(0, 0x36c328, -1),
    table_int_field(4, 0x36c330, 0),
    table_int_field(8, 0x36c338, 0),
    table_int_field(12, 0x36c348, 0),
    table_int_field(16, 0x36c350, 0),
    table_int_field(20, 0x36c360, 0),
};

constexpr TableLoaderDesc SPEC_17{17, TABLE17_RECORD_BYTES, TABLE17_IMAGE, TABLE17_RECORDS,
    0x36b330, 0x36b360, FIELDS_17, {}};
constexpr TableLoaderDesc SPEC_20{20, TABLE20_RECORD_BYTES, TABLE20_IMAGE, TABLE20_RECORDS,
    0x36b670, 0x36b6a0, FIELDS_20, {}};
constexpr TableLoaderDesc SPEC_10{10, TABLE10_RECORD_BYTES, TABLE10_IMAGE, TABLE10_RECORDS,
    0x36c2e0, 0x36c318, FIELDS_10, {}};

// The text after the last occurrence of `separator` (the whole text when there is none).
u32 t20_after_last(GuestContext& c, u32 p, u32 separator) {
  if (mem_load8(separator) == 0) return p;  // an empty separator is found everywhere
  for (u32 q = strstr(c, p, separator); q != 0; q = strstr(c, p, separator)) {
    p = q + 1;
    guest_back_edge(c, LOAD_20);
  }
  return p;
}

// A column name: the 128-byte prefix block with the base name after its text, cut to the block.
void t20_column_name(GuestContext& c, u32 out, u32 prefix, u32 base) {
  memcpy(c, out, prefix, COLUMN_NAME_BYTES);
  mem_store8(out + COLUMN_NAME_BYTES - 1, 0);
  strncat(c, out, base, COLUMN_NAME_BYTES - 1 - strlen(c, out));
}

}  // namespace table17_detail

// The fallback record is the last row named like the designated text.
u32 table_load_17(GuestContext& c, u32 image) {
  using namespace table17_detail;
  mem_store32(TABLE17_FALLBACK, 0);
  TableLoad load;
  if (!table_load_begin(c, SPEC_17, image, load)) return 0;
  return table_for_each_row(c, SPEC_17, load, LOAD_17, [&](u32 record, u32 cells, s32 count) {
    table_defaults_17(c, record);
    table_read_fields(c, FIELDS_17, record, cells, count, 17);
    if (strcasecmp(c, record + T17_NAME, NAME17_FALLBACK) == 0)
      mem_store32(TABLE17_FALLBACK, record);
    return true;
  });
}
GUEST_FUNCTION(table_load_17, 0x13f610)

void table_defaults_17(GuestContext&, u32 record) {
  table_write_defaults(table17_detail::FIELDS_17, record);
  mem_store8(record + T17_NAME, 0);
}
GUEST_FUNCTION(table_defaults_17, 0x13f820)

// The fallback record stands in for a name no record has, and for no name.
u32 table_find_17_by_name(GuestContext& c, u32 name) {
  using namespace table17_detail;
  if (name == 0) return mem_load32(TABLE17_FALLBACK);
  const u32 record =
      table_find_by_name(c, TABLE17_IMAGE, TABLE17_RECORDS, TABLE17_RECORD_BYTES, name, FIND_17);
  return record != 0 ? record : mem_load32(TABLE17_FALLBACK);
}
GUEST_FUNCTION(table_find_17_by_name, 0x13f790)

// The base name of the path (no folders, no extension, upper case) is cut to 31 characters and
// the composed column names to 127. No path (0) has an empty base name, as an empty text.
u32 table_load_20(GuestContext& c, u32 image, u32 path) {
  using namespace table17_detail;
  TableLoad load;
  if (!table_load_begin(c, SPEC_20, image, load)) return 0;
  GuestFrame frame(c, BASE_NAME_BYTES + 2 * COLUMN_NAME_BYTES);
  const u32 base = frame.at(0), name_a = frame.at(BASE_NAME_BYTES);
  const u32 name_b = frame.at(BASE_NAME_BYTES + COLUMN_NAME_BYTES);
  mem_store8(base, 0);
  if (path != 0)
    strncpy(c, base, t20_after_last(c, t20_after_last(c, path, SEP20_A), SEP20_B),
            BASE_NAME_BYTES - 1);
  mem_store8(base + BASE_NAME_BYTES - 1, 0);
  if (const u32 ext = strstr(c, base, EXT20); ext != 0) mem_store8(ext, 0);
  strupr(c, base);
  t20_column_name(c, name_a, PREFIX20_A, base);
  t20_column_name(c, name_b, PREFIX20_B, base);

  return table_for_each_row(c, SPEC_20, load, LOAD_20, [&](u32 record, u32 cells, s32 count) {
    table_defaults_20(c, record);
    table_read_fields(c, FIELDS_20, record, cells, count, 20);
    if (table_cell_int(c, name_a, record + T20_VALUE_A, cells, count) == 0)
      mem_store32(record + T20_VALUE_A, mem_load32(load.records + T20_VALUE_A));
    if (table_cell_int(c, name_b, record + T20_VALUE_B, cells, count) == 0)
      mem_store32(record + T20_VALUE_B, mem_load32(load.records + T20_VALUE_B));
    return true;
  });
}
GUEST_FUNCTION(table_load_20, 0x140330)

void table_defaults_20(GuestContext&, u32 record) {
  table_write_defaults(table17_detail::FIELDS_20, record);
  mem_store8(record + T20_NAME, 0);
}
GUEST_FUNCTION(table_defaults_20, 0x1406b0)

// The first record stands in for a name no record has, and for no name.
u32 table_find_20_by_name(GuestContext& c, u32 name) {
  using namespace table17_detail;
  const u32 first = mem_load32(TABLE20_RECORDS);
  if (name == 0) return first;
  const u32 record =
      table_find_by_name(c, TABLE20_IMAGE, TABLE20_RECORDS, TABLE20_RECORD_BYTES, name, FIND_20);
  return record != 0 ? record : first;
}
GUEST_FUNCTION(table_find_20_by_name, 0x140600)

u32 table_load_10(GuestContext& c, u32 image) {
  using namespace table17_detail;
  return table_load_rows(c, SPEC_10, image, table_defaults_10, LOAD_10);
}
GUEST_FUNCTION(table_load_10, 0x141830)

void table_defaults_10(GuestContext&, u32 record) {
  table_write_defaults(table17_detail::FIELDS_10, record);
}
GUEST_FUNCTION(table_defaults_10, 0x1419d0)

}  // namespace guest
