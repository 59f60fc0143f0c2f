// What every category loader shares (C++ support of the translated loaders; no guest entries):
// a category's fields as a table (defaults and reads), texts read into fixed fields and cut
// there, list columns parsed into bit sets, and the loader sequence up to the rows with the
// checks that a table image must pass before anything is allocated or registered.
//
// The one failure rule of every loader: an image that breaks the layout, whose records do not
// fit the heap or would overlap its rows, fails the load like a bad header (one "[tables]"
// line); the category's image global then holds the refused image (it is stored first, as the
// loaders do), its other globals and registry slot stay as they were. Rows are checked again
// as they are walked, block lists before anything is taken for them.
#pragma once
#include <bit>
#include <span>

#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {

// The text buffer a list column is read into for the state handlers' bit-list parser.
constexpr u32 TABLE_BIT_LIST_BYTES = 256;

inline s32 table_image_rows(u32 image) { return s32(mem_load32(image + TIMAGE_ROW_COUNT)); }
inline u32 table_first_row(u32 image) { return image + mem_load32(image + TIMAGE_FIRST_ROW); }
inline u32 table_next_row(u32 row) {
  return row + TROW_CELLS + TCELL_BYTES * mem_load32(row + TROW_CELL_COUNT);
}

// The one "[tables]" line of a refused image or block list.
void table_refuse(u32 image, u32 category, const char* what, u64 value);

// table_cell_text into a field of `width` bytes: cut to width - 1 characters and at the end of
// the image's bytes, always terminated. 1 when the row has the column; an absent
// column leaves the field unchanged.
u32 table_cell_text_field(GuestContext& c, u32 column, u32 dst, u32 width, u32 cells, s32 count,
                          u32 category);
// A list column as a bit set: the text read into a cleared 256-byte buffer on the stack, then
// given to `parse_bit_list` (also when the row lacks the column: the parser then sees "").
u32 table_cell_bit_list(GuestContext& c, u32 column, u32 cells, s32 count, u32 category);

// One field of a category's record: its reader, its column (guest address of the name; 0 for a
// field no column fills) and the default that the category's defaults function writes.
enum class TableFieldKind : u8 { Int, Float, Bool, Text, Bits, None };
struct TableField {
  u32 offset;
  TableFieldKind kind;
  u32 column;
  bool has_default;
  u32 default_bits;  // s32 or f32 bits, the byte of a truth value; a text default is empty
  u32 width;         // bytes of a text field, its NUL included
};
constexpr TableField table_int_field(u32 offset, u32 column, s32 value) {
  return {offset, TableFieldKind::Int, column, true, u32(value), 4};
}
constexpr TableField table_int_field_no_default(u32 offset, u32 column) {
  return {offset, TableFieldKind::Int, column, false, 0, 4};
}
constexpr TableField table_float_field(u32 offset, u32 column, f32 value) {
  return {offset, TableFieldKind::Float, column, true, std::bit_cast<u32>(value), 4};
}
constexpr TableField table_float_field_no_default(u32 offset, u32 column) {
  return {offset, TableFieldKind::Float, column, false, 0, 4};
}
constexpr TableField table_bool_field(u32 offset, u32 column, u8 value) {
  return {offset, TableFieldKind::Bool, column, true, value, 1};
}
// A text field; with `empty_default` the defaults write an empty text, otherwise the category's
// defaults function (or loader) sets it.
constexpr TableField table_text_field(u32 offset, u32 column, u32 width,
                                      bool empty_default = false) {
  return {offset, TableFieldKind::Text, column, empty_default, 0, width};
}
// A bit set from a list column (table_cell_bit_list); its default is 0.
constexpr TableField table_bits_field(u32 offset, u32 column) {
  return {offset, TableFieldKind::Bits, column, true, 0, 4};
}
// A word that only the defaults give.
constexpr TableField table_default_only(u32 offset, u32 bits) {
  return {offset, TableFieldKind::None, 0, true, bits, 4};
}

// Writes the defaults of the fields that have one.
void table_write_defaults(std::span<const TableField> fields, u32 record);
// Reads every field that has a column from the row's cells, in table order.
void table_read_fields(GuestContext& c, std::span<const TableField> fields, u32 record, u32 cells,
                       s32 count, u32 category);

// What a category's loader shares with every other: its category, record size and globals, its
// two log formats, its fields, the further columns whose values are offsets into the image
// (texts, lists and blocks that no Text or Bits field reads) and a row limit of its own.
struct TableLoaderDesc {
  u32 category;
  u32 record_size;
  u32 image_global;
  u32 records_global;
  u32 log_before;
  u32 log_rows;
  std::span<const TableField> fields;
  std::span<const u32> offset_columns = {};
  s32 max_rows = 0;  // 0: no limit of the category's own
};
struct TableLoad {
  u32 image = 0;
  u32 records = 0;
  s32 rows = 0;
  u32 end = 0;  // offset of the end of the last row (of the header when there are none)
};

// The layout check: the header and every row lie inside the image's bytes, no cell count is
// negative, and the first cell of each offset column (Text and Bits fields and
// `offset_columns`) holds an offset inside them. On failure one "[tables]" line; `end` receives
// the offset of the end of the rows.
bool table_layout_ok(u32 image, u32 category, std::span<const TableField> fields,
                     std::span<const u32> offset_columns, u32& end);
// True when `bytes` bytes from `offset` (from the image) lie inside the image's bytes.
inline bool table_inside(u32 image, u64 offset, u64 bytes) {
  return offset + bytes <= res_bytes_left(image);
}
// False (with a "[tables]" line) when the `bytes` at `block` overlap the rows of the image, so
// that writing them would change rows still to be read.
bool table_apart_from_rows(u32 image, u32 end, u32 category, u32 block, u64 bytes);
// True when the row still lies inside the rows that the layout check saw, with a cell count that
// is not negative; otherwise (memory written during the load overlaps the image) one line.
bool table_row_intact(const TableLoad& load, u32 category, u32 row);

// The loader sequence up to the rows: the image global, first log line, header check, layout
// check, the category's row limit, log line with the row count, record array (size, heap and
// overlap checked), then the records global and the registration. False when the load fails
// there: nothing registered, the records global as it was, the image global holding the image.
bool table_load_begin(GuestContext& c, const TableLoaderDesc& loader, u32 image, TableLoad& load);

// Walks the rows of a loaded image in order: f(record, cells, count) for each row's record;
// false from f ends the load with 0, as does a row that is no longer intact.
template <typename F>
u32 table_for_each_row(GuestContext& c, const TableLoaderDesc& loader, const TableLoad& load,
                       u32 loop_head, F&& f) {
  u32 row = table_first_row(load.image);
  for (s32 i = 0; i < load.rows; ++i) {
    if (!table_row_intact(load, loader.category, row)) return 0;
    const u32 record = load.records + u32(i) * loader.record_size;
    if (!f(record, row + TROW_CELLS, s32(mem_load32(row + TROW_CELL_COUNT)))) return 0;
    row = table_next_row(row);
    guest_back_edge(c, loop_head);
  }
  return 1;
}

// The whole sequence of a category without derived fields: for each row, the defaults function
// on its record, then the fields of `loader`. The loader's result.
u32 table_load_rows(GuestContext& c, const TableLoaderDesc& loader, u32 image,
                    void (*defaults)(GuestContext&, u32), u32 loop_head);

// The entry count of the TableBlockList at `list` (an address inside the image): false (with a
// line) when the count word, or the entries of a non-zero count, leave the image's bytes.
bool table_block_list(const TableLoad& load, u32 category, u32 list, u32& count);

// The rows a category's own lookups walk: the row count of `image`, but no more records than the
// memory holding `records` has room for, and none without records. After a refused load the
// image global holds the refused image while the records global keeps the array of the last
// accepted one (0 when the first load was refused or the category was forgotten), so the count
// is not trusted to fit that array.
s32 table_lookup_rows(u32 image, u32 records, u32 record_size);

// The first record in row order whose name (+4) equals `name` under strcasecmp, or 0; no rows
// while the category's image global is 0 (not loaded), nor for a name in the page at address 0.
u32 table_find_by_name(GuestContext& c, u32 image_global, u32 records_global, u32 record_size,
                       u32 name, u32 loop_head);
// The first record whose id (+0) equals `id` (-1 included), or 0; none while not loaded.
u32 table_find_by_id(GuestContext& c, u32 image_global, u32 records_global, u32 record_size,
                     s32 id, u32 loop_head);

}  // namespace guest
