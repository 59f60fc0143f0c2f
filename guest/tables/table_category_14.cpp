// Data-table category 14: 180-byte records found by name only, and the one selected record that
// the game works with: the record named by a level's path (its base name), or a fallback record.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table_category_14_detail {

// Game data: the log formats, the fallback record's name and the three scale columns.
constexpr u32 FMT_TABLE14_BEFORE = 0x3696d0, FMT_TABLE14_ROWS = 0x369708;
constexpr u32 TABLE14_FALLBACK_NAME = 0x3698d8;
constexpr u32 COL_SCALE_A = 0x369750, COL_SCALE_B = 0x369770, COL_SCALE_C = 0x369790;
constexpr f32 SCALE_ABSENT = 1.0f;

// The size includes the closing zero byte.
constexpr u32 PATH_BUFFER_BYTES = 128;
constexpr u8 PATH_SLASH = '/', PATH_BACKSLASH = '\\', PATH_DOT = '.';
constexpr u32 TABLE14_ROWS_HEAD = 0x13c1e0, TABLE14_FIND_HEAD = 0x13c670,
              TABLE14_SELECT_HEAD = 0x13c590;

// The default-only entries have no column and take raw 32-bit patterns, hence the bit_cast for
// floats. The words at 56, 76 and 96 have no entry, so table_defaults_14 leaves them as they were.
// The three scale columns are not listed either; read_scale handles them.
constexpr TableField T14_FIELDS[] = {
    table_default_only(0, u32(-1)),
    table_text_field(4, 0x369718, 32, true),
    table_text_field(36, 0x369720, 16, true),
    table_float_field(52, 0x369730, 0.0f),
    table_text_field(60, 0x369760, 16, true),
    table_text_field(80, 0x369780, 16, true),
    table_int_field(100, 0x3697a0, 9000),
    table_int_field(104, 0x3697b0, 1000),
    table_int_field(108, 0x3697b8, 5000),
    table_int_field(112, 0x3697c0, 400),
    table_int_field(116, 0x3697c8, 600),
    table_int_field(120, 0x3697d0, 1000),
    table_float_field(124, 0x3697e0, 0.0f),
    table_int_field(128, 0x3697f8, 48),
    table_int_field(132, 0x369810, 5),
    table_int_field(136, 0x369848, 250),
    table_int_field(140, 0x369858, 250),
    table_int_field(144, 0x369870, 120),
    table_int_field(148, 0x369890, 80),
    table_int_field(152, 0x3698a0, 2560),
    table_int_field(156, 0x369830, 40),
    table_default_only(160, std::bit_cast<u32>(-0.033f)),
    table_default_only(164, std::bit_cast<u32>(1.055f)),
    table_default_only(168, std::bit_cast<u32>(1.0f)),
    table_default_only(172, std::bit_cast<u32>(-1.5f)),
    table_float_field(176, 0x3698c0, 0.3f),
};

constexpr TableLoaderDesc T14_LOADER = {14, TABLE14_RECORD_BYTES, TABLE14_IMAGE, TABLE14_RECORDS,
    FMT_TABLE14_BEFORE, FMT_TABLE14_ROWS, T14_FIELDS, {}};

// Reads one scale straight into its field. A result of 0 from table_cell_float means that the row
// gave no value, and the field then becomes 1.0, which table_write_defaults could not supply
// because the scales are not in T14_FIELDS.
void read_scale(GuestContext& c, u32 column, u32 field, u32 cells, s32 count) {
  if (table_cell_float(c, column, field, cells, count) == 0) mem_storef(field, SCALE_ABSENT);
}

// The flag is set even if the fallback name is not found, so TABLE14_SELECTED can be 0 while
// TABLE14_FALLBACK is 1.
void select_fallback(GuestContext& c) {
  mem_store32(TABLE14_SELECTED, table_find_14_by_name(c, TABLE14_FALLBACK_NAME));
  mem_store8(TABLE14_FALLBACK, 1);
}

}  // namespace table_category_14_detail

// Clears the addresses and the flag only; the records they led to are not touched.
void table_reset_14(GuestContext&) {
  mem_store32(TABLE14_IMAGE, 0);
  mem_store32(TABLE14_RECORDS, 0);
  mem_store32(TABLE14_SELECTED, 0);
  mem_store8(TABLE14_FALLBACK, 0);
}
GUEST_FUNCTION(table_reset_14, 0x13c1c0)

void table_defaults_14(GuestContext&, u32 record) {
  table_write_defaults(table_category_14_detail::T14_FIELDS, record);
}
GUEST_FUNCTION(table_defaults_14, 0x13c710)

u32 table_load_14(GuestContext& c, u32 image) {
  using namespace table_category_14_detail;
  TableLoad load;
  if (!table_load_begin(c, T14_LOADER, image, load)) return 0;
  const u32 rows_read = table_for_each_row(
      c, T14_LOADER, load, TABLE14_ROWS_HEAD, [&](u32 record, u32 cells, s32 count) {
        // Defaults go in before the cells are read, so a column that the row leaves out keeps its
        // default.
        table_defaults_14(c, record);
        table_read_fields(c, T14_FIELDS, record, cells, count, 14);
        read_scale(c, COL_SCALE_A, record + T14_SCALE_A, cells, count);
        read_scale(c, COL_SCALE_B, record + T14_SCALE_B, cells, count);
        read_scale(c, COL_SCALE_C, record + T14_SCALE_C, cells, count);
        return true;
      });
  if (rows_read == 0) return 0;
  // The fallback is looked up by name among the records, so this has to come after the row loop
  // has filled them.
  select_fallback(c);
  return 1;
}
GUEST_FUNCTION(table_load_14, 0x13c1e0)

// Nothing is found while the category has no image, nor for a name of 0.
u32 table_find_14_by_name(GuestContext& c, u32 name) {
  using namespace table_category_14_detail;
  if (name == 0) return 0;
  return table_find_by_name(c, TABLE14_IMAGE, TABLE14_RECORDS, TABLE14_RECORD_BYTES, name,
                            TABLE14_FIND_HEAD);
}
GUEST_FUNCTION(table_find_14_by_name, 0x13c670)

// A path longer than the 127 characters the buffer holds is cut there.
void table_select_14(GuestContext& c, u32 path) {
  using namespace table_category_14_detail;
  if (path != 0) {
    // The scan below writes a zero over the dot, so it works on a stack copy and leaves the
    // caller's path unchanged.
    GuestFrame frame(c, PATH_BUFFER_BYTES);
    const u32 buffer = frame.at(0);
    // strncpy adds no terminator when the path has 127 or more characters, so the last byte is set
    // separately; the scan relies on finding a zero.
    strncpy(c, buffer, path, PATH_BUFFER_BYTES - 1);
    mem_store8(buffer + PATH_BUFFER_BYTES - 1, 0);
    u32 start = buffer;
    // Each slash of either kind moves start past it, and the first dot ends both the scan and the
    // name. For "levels/one.dat", start moves to the "o" and the dot becomes zero, which leaves
    // "one".
    for (u32 p = buffer;; ++p) {
      const u8 ch = mem_load8(p);
      if (ch == 0) break;
      if (ch == PATH_SLASH || ch == PATH_BACKSLASH) {
        start = p + 1;
      } else if (ch == PATH_DOT) {
        mem_store8(p, 0);
        break;
      }
      guest_back_edge(c, TABLE14_SELECT_HEAD);
    }
    // The flag goes down before the lookup; if the name is not found, select_fallback raises it
    // again.
    mem_store8(TABLE14_FALLBACK, 0);
    // start points into the stack frame, so the lookup has to happen inside this block.
    const u32 found = table_find_14_by_name(c, start);
    mem_store32(TABLE14_SELECTED, found);
    // A miss leaves the block and ends in the same fallback as a path of 0.
    if (found != 0) return;
  }
  select_fallback(c);
}
GUEST_FUNCTION(table_select_14, 0x13c590)

}  // namespace guest
