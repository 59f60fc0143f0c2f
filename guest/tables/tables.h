// The game's data tables: a registry of 24 categories, each loaded at start-up from a row and
// column image into an array of fixed-size records, with lookups by record id and by name; the
// loaders of the categories and their record layouts. Other translated code calls these
// directly; every function is also a guest entry.
//
// A table image is game data and is not trusted. It does not carry its size, so the memory that
// holds it bounds it: before anything is allocated or registered its rows, cell lists and text
// offsets must lie inside that memory, and its records must fit the heap; an image that breaks
// this fails its load like one with a wrong signature. Texts are cut to their fields.
#pragma once
#include <bit>
#include <span>

#include "guest/script/script.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- registry and table images ----

// TableRegistry: 24 TableSlot records (image, record array, record size).
constexpr u32 TABLE_REGISTRY = 0x3a94f0;
constexpr u32 TABLE_CATEGORY_COUNT = 24;
constexpr u32 TSLOT_IMAGE = 0, TSLOT_RECORDS = 4, TSLOT_RECORD_SIZE = 8, TSLOT_BYTES = 12;

// TableImage header, rows (cell count, cells) and TableCell (column hash, value).
constexpr u32 TIMAGE_VERSION = 4, TIMAGE_ROW_COUNT = 12, TIMAGE_FIRST_ROW = 16;
constexpr u32 TIMAGE_HEADER_BYTES = 20;
constexpr u32 TABLE_IMAGE_VERSION = 1;
constexpr u32 TROW_CELL_COUNT = 0, TROW_CELLS = 4;
constexpr u32 TCELL_HASH = 0, TCELL_VALUE = 4, TCELL_BYTES = 8;

// TableBlockList (count, entries) and TableBlockEntry (word count, words, vector block).
constexpr u32 TBLOCK_COUNT = 0, TBLOCK_ENTRIES = 4, TBLOCK_ENTRY_BYTES = 12;
constexpr u32 TBENTRY_WORD_COUNT = 0, TBENTRY_WORDS = 4, TBENTRY_VECTOR = 8;

// The one name hash of the game names the columns.
inline u32 table_column_hash(u32 name) { return script_name_hash(name); }
// The conversion of table_cell_int: saturating at the 32-bit limits, a NaN gives 0x7fffffff.
s32 table_float_to_s32(f32 x);

u32 table_register(GuestContext& c, s32 category, u32 record_size, u32 image, u32 records);
u32 table_find(GuestContext& c, u32 category, s32 id);
s32 table_row_count(GuestContext& c, u32 category);
u32 table_record_at(GuestContext& c, u32 category, s32 index);
u32 table_image_check(GuestContext& c, u32 image);
u32 table_cell_int(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count);
u32 table_cell_float(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count);
u32 table_cell_bool(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count);
u32 table_cell_text(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count, u32 category);
u32 table_cell_ref(GuestContext& c, u32 column, u32 cells, s32 count, u32 category);
s32 table_parse_int_list(GuestContext& c, u32 text, u32 dst, s32 maximum);

// ---- loader support (translated loaders only; no guest entries) ----

// table_cell_text into a field of `width` bytes: a longer text is cut, the field always ends
// with a NUL.
u32 table_cell_text_field(GuestContext& c, u32 column, u32 dst, u32 width, u32 cells, s32 count,
                          u32 category);

// One field of a category's record: its reader, its column (guest address of the name, 0 for a
// field no column fills) and the default that the category's defaults function writes.
enum class TableFieldKind : u8 { Int, Float, Bool, Text, None };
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
constexpr TableField table_float_field(u32 offset, u32 column, f32 value) {
  return {offset, TableFieldKind::Float, column, true, std::bit_cast<u32>(value), 4};
}
constexpr TableField table_bool_field(u32 offset, u32 column, u8 value) {
  return {offset, TableFieldKind::Bool, column, true, value, 1};
}
constexpr TableField table_text_field(u32 offset, u32 column, u32 width, bool empty_default) {
  return {offset, TableFieldKind::Text, column, empty_default, 0, width};
}
constexpr TableField table_float_field_no_default(u32 offset, u32 column) {
  return {offset, TableFieldKind::Float, column, false, 0, 4};
}
constexpr TableField table_int_field_no_default(u32 offset, u32 column) {
  return {offset, TableFieldKind::Int, column, false, 0, 4};
}
constexpr TableField table_default_only(u32 offset, u32 bits) {
  return {offset, TableFieldKind::None, 0, true, bits, 4};
}

// Writes the defaults of the fields that have one.
void table_write_defaults(std::span<const TableField> fields, u32 record);
// Reads every field that has a column from the row's cells.
void table_read_fields(GuestContext& c, std::span<const TableField> fields, u32 record, u32 cells,
                       s32 count, u32 category);

// What a category's loader shares with every other: its category, record size and globals, its
// two log formats, its fields and the further columns whose values are offsets into the image
// (texts and blocks that no field of the list reads).
struct TableLoaderSpec {
  u32 category;
  u32 record_size;
  u32 image_global;
  u32 records_global;
  u32 log_before;
  u32 log_rows;
  std::span<const TableField> fields;
  std::span<const u32> offset_columns;
};
struct TableLoad {
  u32 image = 0;
  u32 records = 0;
  s32 rows = 0;
};
// The loader sequence up to the rows: image global, log lines, header check, layout check,
// record array, registration. False when the load fails there (nothing registered).
bool table_load_begin(GuestContext& c, const TableLoaderSpec& spec, u32 image, TableLoad& load);
// The rows of an image that passed table_load_begin, in order.
inline u32 table_first_row(u32 image) { return image + mem_load32(image + TIMAGE_FIRST_ROW); }
inline u32 table_next_row(u32 row) {
  return row + TROW_CELLS + TCELL_BYTES * mem_load32(row + TROW_CELL_COUNT);
}
// The layout check of table_load_begin (also the fuzz targets' entry): every row and cell list
// lies inside the memory that holds the image, no cell count is negative, and the first cell of
// each of `offset_columns` in a row holds an offset inside it.
bool table_rows_ok(u32 image, std::span<const u32> offset_columns);

// ---- category 0: 556-byte named records ----
constexpr u32 TABLE0_IMAGE = 0x3995f4, TABLE0_RECORDS = 0x3995f8;
constexpr u32 TABLE0_RECORD_BYTES = 556;
constexpr u32 T0_ID = 0, T0_NAME = 4, T0_NAME_BYTES = 32;
constexpr u32 T0_SCALE_SOURCE = 44, T0_SCALED = 48, T0_ANGLE_A = 96, T0_ANGLE_B = 104;
constexpr u32 T0_SCALE_SWITCH = 184, T0_BITS = 384, T0_ELEMENT_COUNT = 548, T0_ELEMENTS = 552;
// Elements of the +552 array: word count, up to 32 words, five floats of the vector block.
constexpr u32 T0EL_WORD_COUNT = 0, T0EL_WORDS = 4, T0EL_VECTOR = 132, T0EL_BYTES = 152;
constexpr s32 T0EL_MAX_WORDS = 32;
constexpr u32 T0EL_VECTOR_WORDS = 5;

u32 table_load_0(GuestContext& c, u32 image);
void table_defaults_0(GuestContext& c, u32 record);
u32 table_find_0_by_name(GuestContext& c, u32 name);
void table_scale_0(GuestContext& c, f32 factor);

// ---- category 3: 160-byte named records with bit sets ----
constexpr u32 TABLE3_IMAGE = 0x3995bc, TABLE3_RECORDS = 0x3995c0;
constexpr u32 TABLE3_RECORD_BYTES = 160;
constexpr u32 T3_ID = 0, T3_NAME = 4, T3_NAME_BYTES = 32, T3_BITS_A = 36, T3_VALUE = 40;
constexpr u32 T3_BITS_B = 44, T3_BITS_C = 124, T3_BITS_D = 128, T3_BITS_E = 156;

u32 table_load_3(GuestContext& c, u32 image);
void table_defaults_3(GuestContext& c, u32 record);

// ---- category 14 and the selected record ----
constexpr u32 TABLE14_IMAGE = 0x3995cc, TABLE14_RECORDS = 0x3995d0;
constexpr u32 TABLE14_SELECTED = 0x3995d4;
constexpr u32 TABLE14_FALLBACK = 0x3995d8;  // u8: 1 when the selection is the fallback record
constexpr u32 TABLE14_RECORD_BYTES = 180;
constexpr u32 T14_ID = 0, T14_NAME = 4, T14_NAME_BYTES = 32;
constexpr u32 T14_TEXT_A = 36, T14_TEXT_B = 60, T14_TEXT_C = 80, T14_TEXT_BYTES = 16;
constexpr u32 T14_FLOAT_A = 52, T14_SCALE_A = 56, T14_SCALE_B = 76, T14_SCALE_C = 96;
constexpr u32 T14_POOL_A = 136, T14_POOL_B = 140, T14_POOL_C = 144, T14_POOL_D = 148;

void table_reset_14(GuestContext& c);
u32 table_load_14(GuestContext& c, u32 image);
void table_defaults_14(GuestContext& c, u32 record);
u32 table_find_14_by_name(GuestContext& c, u32 name);
void table_select_14(GuestContext& c, u32 path);

// ---- category 13: 200-byte named records ----
constexpr u32 TABLE13_IMAGE = 0x39960c, TABLE13_RECORDS = 0x399610;
constexpr u32 TABLE13_RECORD_BYTES = 200;
constexpr u32 T13_ID = 0, T13_NAME = 4, T13_NAME_BYTES = 64;

u32 table_load_13(GuestContext& c, u32 image);
void table_defaults_13(GuestContext& c, u32 record);
u32 table_find_13_by_name(GuestContext& c, u32 name);

}  // namespace guest
