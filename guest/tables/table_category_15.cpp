// Category 15: one fixed record of 144 bytes after the registry, read from the first row of its
// image, six of its distances given as their squares.
#include "guest/system/system.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table15_detail {

constexpr u32 CATEGORY = TABLE15_CATEGORY;
constexpr u32 LOG_BEFORE = 0x369ad0, LOG_CHECKED = 0x369b08;

constexpr TableField FIELDS[] = {
    table_default_only(0, u32(-1)),
    table_float_field(4, 0x369b10, 50.0f),    table_float_field(8, 0x369b30, 3.0f),
    table_float_field(12, 0x369b50, 10.0f),   table_float_field(16, 0x369b70, 35.0f),
    table_int_field(20, 0x369b90, 2),         table_float_field(24, 0x369bb0, 225.0f),
    table_float_field(28, 0x369be0, 36.0f),   table_int_field(32, 0x369c10, 4),
    table_float_field(36, 0x369c40, 50.0f),   table_float_field(40, 0x369c60, 33.3f),
    table_int_field(44, 0x369c80, 1),         table_float_field(48, 0x369ca0, 225.0f),
    table_int_field(52, 0x369cc0, 5),         table_float_field(56, 0x369ce0, 12.0f),
    table_float_field(60, 0x369d00, 50.0f),   table_float_field(64, 0x369d20, 50.0f),
    table_float_field(68, 0x369d40, 2.0f),    table_float_field(72, 0x369d60, 2.0f),
    table_float_field(76, 0x369d80, 30.0f),   table_float_field(80, 0x369da0, 10.0f),
    table_float_field(84, 0x369dc0, 30.0f),   table_float_field(88, 0x369de0, 10.0f),
    table_float_field(92, 0x369e00, 100.0f),  table_float_field(96, 0x369e10, 10.0f),
    table_float_field(100, 0x369e30, 10.0f),  table_float_field(104, 0x369e50, 30.0f),
    table_float_field(108, 0x369e70, 10.0f),  table_float_field(112, 0x369e90, 100.0f),
    table_int_field(116, 0x369eb0, 2),        table_float_field(120, 0x369ed0, 30.0f),
    table_float_field(124, 0x369ef0, 10.0f),  table_float_field(128, 0x369f10, 100.0f),
    table_float_field(132, 0x369f30, 30.0f),  table_float_field(136, 0x369f50, 10.0f),
    table_float_field(140, 0x369f70, 4.5f),
};

// The distances the row gives as lengths and the record holds squared.
constexpr u32 SQUARED[] = {24, 28, 48, 92, 112, 128};

bool t15_squared(u32 offset) {
  for (u32 s : SQUARED)
    if (s == offset) return true;
  return false;
}

}  // namespace table15_detail

// Only the first row is read; a squared field that the row does not give keeps its default,
// which is a square already. The whole image is checked all the same, and the fixed record may
// not overlap its rows.
u32 table_load_15(GuestContext& c, u32 image) {
  using namespace table15_detail;
  mem_store32(TABLE15_IMAGE, image);
  log_printf(c, LOG_BEFORE);
  u32 end = 0;
  if (table_image_check(c, image) == 0 || !table_layout_ok(image, CATEGORY, FIELDS, {}, end) ||
      !table_apart_from_rows(image, end, CATEGORY, TABLE15_RECORD, TABLE15_RECORD_BYTES))
    return 0;
  log_printf(c, LOG_CHECKED);
  table_register(c, s32(CATEGORY), TABLE15_RECORD_BYTES, image, TABLE15_RECORD);
  table_defaults_15(c, TABLE15_RECORD);
  if (table_image_rows(image) < 1) return 1;
  const u32 row = table_first_row(image);
  const u32 cells = row + TROW_CELLS;
  const s32 count = s32(mem_load32(row + TROW_CELL_COUNT));
  for (const TableField& f : FIELDS) {
    if (f.kind == TableFieldKind::None) continue;
    const u32 dst = TABLE15_RECORD + f.offset;
    if (!t15_squared(f.offset)) {
      table_read_fields(c, std::span<const TableField>(&f, 1), TABLE15_RECORD, cells, count,
                        CATEGORY);
    } else if (table_cell_float(c, f.column, dst, cells, count) != 0) {
      const f32 v = mem_loadf(dst);
      mem_storef(dst, fpu_mul(v, v));
    }
  }
  return 1;
}
GUEST_FUNCTION(table_load_15, 0x13d320)

void table_defaults_15(GuestContext&, u32 record) {
  table_write_defaults(table15_detail::FIELDS, record);
}
GUEST_FUNCTION(table_defaults_15, 0x13d800)

}  // namespace guest
