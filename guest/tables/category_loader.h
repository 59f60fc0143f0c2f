// What the loaders of the category groups share: the registry's entries and cell readers,
// reached by guest address; texts read into fixed fields and cut there; a loader's fields as a
// table (defaults and reads); and the loader steps up to the rows with the layout check that a
// table image must pass before anything is allocated or registered.
#pragma once
#include <bit>
#include <span>

#include "runtime/core/guest.h"

namespace guest::catload {

// The registry's entries and the bit-list parser.
constexpr u32 TABLE_REGISTER = 0x13c9c0, TABLE_IMAGE_CHECK = 0x13c8e0;
constexpr u32 CELL_INT = 0x13ca30, CELL_FLOAT = 0x13cab0, CELL_BOOL = 0x13cc50;
constexpr u32 CELL_REF = 0x13cbc0;
constexpr u32 PARSE_BIT_LIST = 0x12a580;

// TableImage header, rows (cell count, cells) and cells (column hash, value).
constexpr u32 IMG_ROW_COUNT = 12, IMG_FIRST_ROW = 16, IMG_HEADER_BYTES = 20;
constexpr u32 ROW_CELL_COUNT = 0, ROW_CELLS = 4;
constexpr u32 CELL_HASH = 0, CELL_VALUE = 4, CELL_BYTES = 8;
// TableBlockList (count, entries) and TableBlockEntry (word count, words, vector block).
constexpr u32 BLOCK_COUNT = 0, BLOCK_ENTRIES = 4, BLOCK_ENTRY_BYTES = 12;
constexpr u32 BENTRY_WORD_COUNT = 0, BENTRY_WORDS = 4, BENTRY_VECTOR = 8;

// The text buffer of a bit-list column.
constexpr u32 BIT_LIST_TEXT_BYTES = 256;

inline u32 cell_int(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count) {
  return ps2_invoke<u32>(c, CELL_INT, column, dst, cells, count);
}
inline u32 cell_float(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count) {
  return ps2_invoke<u32>(c, CELL_FLOAT, column, dst, cells, count);
}
inline u32 cell_bool(GuestContext& c, u32 column, u32 dst, u32 cells, s32 count) {
  return ps2_invoke<u32>(c, CELL_BOOL, column, dst, cells, count);
}
inline u32 cell_ref(GuestContext& c, u32 column, u32 cells, s32 count, u32 category) {
  return ps2_invoke<u32>(c, CELL_REF, column, cells, count, category);
}
// The text of a column into a field of `width` bytes: cut to width - 1 characters, always
// terminated. 1 when the row has the column; an absent column leaves the field unchanged.
u32 cell_text(GuestContext& c, u32 column, u32 dst, u32 width, u32 cells, s32 count,
              u32 category);
// A list column as a bit set: the text read into a cleared 256-byte buffer on the stack, then
// parsed; 0 when the row lacks the column.
u32 cell_bit_list(GuestContext& c, u32 column, u32 cells, s32 count, u32 category);

// The float to integer conversion of the tables: saturating, a NaN gives 0x7fffffff.
s32 float_to_s32(f32 x);

inline u32 first_row(u32 image) { return image + mem_load32(image + IMG_FIRST_ROW); }
inline u32 next_row(u32 row) {
  return row + ROW_CELLS + CELL_BYTES * mem_load32(row + ROW_CELL_COUNT);
}
inline s32 image_rows(u32 image) { return s32(mem_load32(image + IMG_ROW_COUNT)); }

// One field of a record: its reader and column, and the default its defaults function writes.
enum class Kind : u8 { Int, Float, Bool, Text, Bits, Fixed };
struct Field {
  u32 offset;
  Kind kind;
  u32 column;  // guest address of the column name; 0 for Fixed
  u32 init;    // default bits (s32, f32 or the byte of a Bool); the width of a Text
  bool has_default;
};
constexpr Field int_field(u32 offset, u32 column, s32 value) {
  return {offset, Kind::Int, column, u32(value), true};
}
constexpr Field float_field(u32 offset, u32 column, f32 value) {
  return {offset, Kind::Float, column, std::bit_cast<u32>(value), true};
}
constexpr Field float_field_unset(u32 offset, u32 column) {
  return {offset, Kind::Float, column, 0, false};
}
constexpr Field bool_field(u32 offset, u32 column, u8 value) {
  return {offset, Kind::Bool, column, value, true};
}
constexpr Field text_field(u32 offset, u32 column, u32 width) {
  return {offset, Kind::Text, column, width, false};
}
// A bit set from a list column; always written (0 when the row lacks the column).
constexpr Field bits_field(u32 offset, u32 column) { return {offset, Kind::Bits, column, 0, true}; }
// A word that only the defaults give.
constexpr Field fixed_field(u32 offset, s32 value) {
  return {offset, Kind::Fixed, 0, u32(value), true};
}

// Writes the defaults of the fields that have one (texts are the defaults function's own).
void write_defaults(std::span<const Field> fields, u32 record);
// Reads the fields that have a column, in table order.
void read_fields(GuestContext& c, std::span<const Field> fields, u32 record, u32 cells,
                 s32 count, u32 category);

// A category loader's shared steps.
struct Spec {
  u32 category;
  u32 record_size;
  u32 image_global;
  u32 records_global;
  u32 log_before;
  u32 log_rows;
  std::span<const Field> fields;
  std::span<const u32> offset_columns;  // further text, list and block columns
  s32 max_rows = 0;                     // 0: no limit of the category's own
};
struct Loaded {
  u32 image = 0;
  u32 records = 0;
  s32 rows = 0;
  u32 end = 0;  // the end of the last row, from the image
};

// The layout check: the header and every row lie inside the memory that holds the image, no
// cell count is negative, and the first cell of each text, list or block column (Text and Bits
// fields and `offset_columns`) holds an offset inside it. On failure one "[tables]" line names
// the image, the category and the reason. `end` receives the offset of the end of the last row.
bool layout_ok(u32 image, u32 category, std::span<const Field> fields,
               std::span<const u32> offset_columns, u32& end);

// False (with a "[tables]" line) when the `bytes` at `block` overlap the rows of the image, so
// that writing them would change rows still to be read.
bool apart_from_rows(u32 image, u32 end, u32 category, u32 block, u64 bytes);

// True when the row still lies where the layout check saw the image: inside its rows, with a
// cell count that is not negative. A row that no longer does (memory written during the load
// overlaps the image) ends the load.
bool row_intact(const Loaded& load, u32 category, u32 row);

// Walks the rows of a loaded image in order: f(record, cells, count) for each row's record;
// false from f ends the load with 0, as does a row that is no longer intact.
template <typename F>
u32 for_each_row(GuestContext& c, const Spec& spec, const Loaded& load, u32 loop_head, F&& f) {
  u32 row = first_row(load.image);
  for (s32 i = 0; i < load.rows; ++i) {
    if (!row_intact(load, spec.category, row)) return 0;
    const u32 record = load.records + u32(i) * spec.record_size;
    if (!f(record, row + ROW_CELLS, s32(mem_load32(row + ROW_CELL_COUNT)))) return 0;
    row = next_row(row);
    guest_back_edge(c, loop_head);
  }
  return 1;
}

// Steps 1 to 6 of a loader: image global, first log line, header check, layout check, log line
// with the row count, record array from the heap, records global and registration. False when
// the load fails there: nothing is allocated or registered, and the image global is given back
// its previous value (the lookups read the row count through it).
bool load_begin(GuestContext& c, const Spec& spec, u32 image, Loaded& load);

// The guarded start plus the rows: for each row, the defaults function on its record, then the
// fields of `spec`. The loader's result.
u32 load_plain(GuestContext& c, const Spec& spec, u32 image, void (*defaults)(GuestContext&, u32),
               u32 loop_head);

// The first record in row order whose name (+4) equals `name` under strcasecmp, or 0; no rows
// when the category's image global is 0 (not loaded).
u32 find_by_name(GuestContext& c, u32 image_global, u32 records_global, u32 record_size,
                 u32 name, u32 loop_head);
// The first record whose id (+0) equals `id` (no special id), or 0; none when not loaded.
u32 find_by_id(GuestContext& c, u32 image_global, u32 records_global, u32 record_size, s32 id,
               u32 loop_head);

}  // namespace guest::catload
