// Categories 2, 8 and 12: parameter records found by id. Category 2 shares one value among the
// firsts of four pairs and marks a non-empty box; category 8 reads four effect ids from numbered
// columns; category 12 is named and found by name too.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table2_detail {

// Fills three arrays of fixed-size records from table images, each driven by a field list that
// ties a record offset to a column and a default. Categories 2 and 8 start with table_load_begin
// and hand table_for_each_row a callback, which writes defaults, reads the cells and then does the
// work a field list cannot express. Category 12 has no such extra work and goes through
// table_load_rows with its defaults function. Image and record addresses sit in guest globals
// named by the descriptors, and the name lookup of category 12 reaches its records through the
// same two globals.
constexpr u32 LOAD_2 = 0x1412f0, LOAD_8 = 0x141f40, LOAD_12 = 0x1419f0, FIND_12 = 0x141e00;
constexpr u32 COL2_SHARED = 0x36c0a8;
constexpr u32 FMT8_EFFECT_COLUMN = 0x36c720;
constexpr u32 EFFECT_COLUMN_BYTES = 16;

// Category 2 has no defaults function: its loader writes these defaults itself.
constexpr TableField FIELDS_2_ID[] = {table_int_field(T2_ID, 0x36c0a0, -1)};
// Kept apart from the id so that the loader can store the shared value between the two reads;
// cells read through this list come later and replace it.
constexpr TableField FIELDS_2[] = {
    table_int_field(4, 0x36c0b0, 0),              table_int_field(8, 0x36c0c0, 0),
    table_int_field(12, 0x36c0d0, 0),             table_int_field(16, 0x36c0e0, 0),
    table_int_field(20, 0x36c0f0, 0),             table_int_field(24, 0x36c100, 0),
    table_int_field(28, 0x36c110, 0),             table_int_field(32, 0x36c120, 0),
    table_int_field(36, 0x36c130, -1),            table_int_field(40, 0x36c140, -1),
    table_int_field(44, 0x36c150, -1),            table_int_field(48, 0x36c160, -1),
    table_int_field(52, 0x36c170, -1),
    table_float_field(56, 0x36c180, 0.0f),        table_float_field(60, 0x36c190, 0.0f),
    table_float_field(64, 0x36c1a0, 0.0f),        table_float_field(68, 0x36c1b0, 0.0f),
    table_float_field(72, 0x36c1c0, 0.0f),        table_float_field(76, 0x36c1d0, 0.0f),
    table_float_field(84, 0x36c1e0, 0.0f),        table_float_field(88, 0x36c200, 0.0f),
    table_float_field(92, 0x36c220, 0.0f),        table_float_field(96, 0x36c238, 0.0f),
    table_float_field(100, 0x36c248, 0.0f),       table_float_field(104, 0x36c258, 0.0f),
    table_bool_field(T2_FLAG, 0x36c270, 0),
    table_bits_field(T2_MASK_1, 0x36c2a0),        table_bits_field(T2_MASK_2, 0x36c2c0),
};

// The order follows the column addresses, not the record offsets, so +52 with its default of 1000
// comes after +80. The effect ids are default-only because their column names are formatted at
// load time and cannot stand here as constants.
constexpr TableField FIELDS_8[] = {
    table_int_field(T8_ID, 0x36c5e0, -1),         table_int_field(4, 0x36c5f0, 1),
    table_int_field(8, 0x36c600, -1),             table_int_field(T8_BANK, 0x36c610, 0),
    table_int_field(16, 0x36c620, 0),
    table_float_field(20, 0x36c630, 0.0f),        table_float_field(24, 0x36c640, 0.0f),
    table_int_field(28, 0x36c650, 0),             table_int_field(32, 0x36c660, 0),
    table_int_field(36, 0x36c670, 0),             table_int_field(40, 0x36c680, 0),
    table_float_field(44, 0x36c690, 0.0f),        table_float_field(48, 0x36c6a0, 0.0f),
    table_float_field(56, 0x36c6b0, 0.0f),        table_float_field(60, 0x36c6b8, 0.0f),
    table_float_field(64, 0x36c6c0, 0.0f),
    table_int_field(68, 0x36c6c8, 0),             table_int_field(72, 0x36c6e0, 0),
    table_int_field(76, 0x36c6f0, -1),            table_int_field(80, 0x36c700, -1),
    table_float_field(52, 0x36c710, 1000.0f),
    table_default_only(T8_EFFECTS, u32(0)),             table_default_only(T8_EFFECTS + 4, u32(0)),
    table_default_only(T8_EFFECTS + 8, u32(0)),         table_default_only(T8_EFFECTS + 12, u32(0)),
};

// In the order of their column addresses.
constexpr TableField FIELDS_12[] = {
    table_text_field(T12_NAME, 0x36c3b0, T12_NAME_BYTES),
    table_int_field(T12_ID, 0x36c3b8, -1),        table_int_field(68, 0x36c3c0, -1),
    table_int_field(72, 0x36c3c8, 0),             table_int_field(76, 0x36c3d8, -1),
    table_int_field(80, 0x36c3e8, -1),            table_int_field(84, 0x36c3f0, 0),
    table_int_field(88, 0x36c3f8, -1),            table_int_field(92, 0x36c400, 0),
    table_int_field(96, 0x36c408, 0),             table_int_field(100, 0x36c410, 0),
    table_int_field(104, 0x36c418, 0),            table_int_field(108, 0x36c430, -1),
    table_int_field(112, 0x36c450, -1),           table_int_field(116, 0x36c470, -1),
    table_int_field(120, 0x36c488, -1),           table_int_field(124, 0x36c498, -1),
    table_int_field(128, 0x36c4a8, -1),           table_int_field(132, 0x36c4b8, -1),
    table_int_field(136, 0x36c4c8, -1),           table_int_field(140, 0x36c4d8, -1),
    table_int_field(144, 0x36c4e8, -1),           table_int_field(148, 0x36c4f8, -1),
    table_int_field(152, 0x36c508, -1),           table_int_field(156, 0x36c518, -1),
    table_int_field(160, 0x36c528, -1),           table_int_field(164, 0x36c538, -1),
    table_int_field(168, 0x36c548, 0),            table_int_field(176, 0x36c558, -1),
    table_int_field(180, 0x36c568, -1),           table_int_field(184, 0x36c578, -1),
    table_int_field(172, 0x36c588, -1),
};

// The descriptor names FIELDS_2 alone; table_load_2 itself passes the id list to the default and
// read calls.
constexpr TableLoaderDesc SPEC_2{2, TABLE2_RECORD_BYTES, TABLE2_IMAGE, TABLE2_RECORDS, 0x36c060,
    0x36c090, FIELDS_2, {}};
constexpr TableLoaderDesc SPEC_8{8, TABLE8_RECORD_BYTES, TABLE8_IMAGE, TABLE8_RECORDS, 0x36c5a0,
    0x36c5d0, FIELDS_8, {}};
constexpr TableLoaderDesc SPEC_12{12, TABLE12_RECORD_BYTES, TABLE12_IMAGE, TABLE12_RECORDS,
    0x36c370, 0x36c3a0, FIELDS_12, {}};

// The box is non-empty when it has thickness on all three axes, tested x, y, z.
bool t2_box_set(u32 record) {
  for (u32 axis = 0; axis < 3; ++axis) {
    // Axis k takes the floats at +4 * k of both corners, so axis 2 uses +8 of each.
    const f32 extent = fpu_sub(mem_loadf(record + T2_BOX_MAX + 4 * axis),
                               mem_loadf(record + T2_BOX_MIN + 4 * axis));
    // The negated comparison also counts a NaN extent as empty, which a test for extent <= 0 would
    // let through. A box from 2 to 2 on one axis has extent 0 there and is empty, however wide the
    // other axes are.
    if (!(extent > 0.0f)) return false;
  }
  return true;
}

}  // namespace table2_detail

u32 table_load_2(GuestContext& c, u32 image) {
  using namespace table2_detail;
  TableLoad load;
  if (!table_load_begin(c, SPEC_2, image, load)) return 0;
  // The cell readers store through a guest address, so the shared value needs a slot in guest
  // memory instead of a local variable. The frame lives until the function returns and so covers
  // every row.
  GuestFrame frame(c, 16);
  const u32 shared = frame.at(0);
  return table_for_each_row(c, SPEC_2, load, LOAD_2, [&](u32 record, u32 cells, s32 count) {
    table_write_defaults(FIELDS_2_ID, record);
    table_write_defaults(FIELDS_2, record);
    // The flag is only ever raised further down, so a row with an empty box depends on this store
    // for its 0.
    mem_store8(record + T2_BOX_SET, 0);
    table_read_fields(c, FIELDS_2_ID, record, cells, count, 2);
    // One slot serves all rows. Without this reset, a row that has no shared cell would take over
    // the value of the row before it.
    mem_store32(shared, 0);
    table_cell_int(c, COL2_SHARED, shared, cells, count);
    // Zero counts as no shared value and leaves the pairs at their defaults. The test p-- > 0
    // compares before it decrements, so four pairs are written as 3, 2, 1, 0 and the unsigned p is
    // never used after it wraps.
    if (const u32 value = mem_load32(shared); value != 0)
      for (u32 p = T2_PAIR_COUNT; p-- > 0;)
        mem_store32(record + T2_PAIR_FIRSTS + T2_PAIR_STRIDE * p, value);
    // Has to follow the shared value, so that a pair's own column wins: with 7 shared and 9 in one
    // pair's column, that pair ends with 9 and the others with 7.
    table_read_fields(c, FIELDS_2, record, cells, count, 2);
    // Needs the corners just read. Before that they hold their defaults, 0.0 on both sides, and no
    // box would be marked.
    if (t2_box_set(record)) mem_store8(record + T2_BOX_SET, 1);
    return true;
  });
}
GUEST_FUNCTION(table_load_2, 0x1412f0)

u32 table_load_8(GuestContext& c, u32 image) {
  using namespace table2_detail;
  TableLoad load;
  if (!table_load_begin(c, SPEC_8, image, load)) return 0;
  // One buffer for the formatted column name, rewritten for each effect of each row. It is in
  // guest memory because both the formatter and the cell reader take guest addresses.
  GuestFrame frame(c, EFFECT_COLUMN_BYTES);
  const u32 column = frame.at(0);
  return table_for_each_row(c, SPEC_8, load, LOAD_8, [&](u32 record, u32 cells, s32 count) {
    table_defaults_8(c, record);
    table_read_fields(c, FIELDS_8, record, cells, count, 8);
    for (u32 k = 0; k < T8_EFFECT_COUNT; ++k) {
      // The number put into the name is k itself, counted from 0, and the cell goes to T8_EFFECTS
      // + 4 * k, so k = 2 fills the id at +8 of that array.
      snprintf_args(c, column, EFFECT_COLUMN_BYTES, FMT8_EFFECT_COLUMN, {k});
      table_cell_int(c, column, record + T8_EFFECTS + 4 * k, cells, count);
    }
    return true;
  });
}
GUEST_FUNCTION(table_load_8, 0x141f40)

void table_defaults_8(GuestContext&, u32 record) {
  table_write_defaults(table2_detail::FIELDS_8, record);
}
GUEST_FUNCTION(table_defaults_8, 0x142290)

u32 table_load_12(GuestContext& c, u32 image) {
  using namespace table2_detail;
  return table_load_rows(c, SPEC_12, image, table_defaults_12, LOAD_12);
}
GUEST_FUNCTION(table_load_12, 0x1419f0)

void table_defaults_12(GuestContext&, u32 record) {
  table_write_defaults(table2_detail::FIELDS_12, record);
  // Text entries carry no default, so the name is emptied by hand; a row without a name then reads
  // as an empty string. Bytes after the first keep what they held.
  mem_store8(record + T12_NAME, 0);
}
GUEST_FUNCTION(table_defaults_12, 0x141eb0)

u32 table_find_12_by_name(GuestContext& c, u32 name) {
  using namespace table2_detail;
  // Address 0 stands for no name, so the search is not started with it.
  if (name == 0) return 0;
  return table_find_by_name(c, TABLE12_IMAGE, TABLE12_RECORDS, TABLE12_RECORD_BYTES, name, FIND_12);
}
GUEST_FUNCTION(table_find_12_by_name, 0x141e00)

}  // namespace guest
