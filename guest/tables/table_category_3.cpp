// Data-table category 3: 160-byte named records with five bit sets built from list columns, the
// records that the game reads most (by id, through table_find).
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table_category_3_detail {

// Game data: the log formats and the list columns.
constexpr u32 FMT_TABLE3_BEFORE = 0x3693c0, FMT_TABLE3_ROWS = 0x3693f8;
constexpr u32 COL_BITS_A = 0x369418, COL_BITS_B = 0x369430, COL_BITS_C = 0x3695a0,
              COL_BITS_D = 0x3695c0, COL_BITS_E = 0x3695e0;

constexpr u32 TABLE3_ROWS_HEAD = 0x13b940;

constexpr TableField T3_FIELDS[] = {
    table_int_field(0, 0x369410, -1),
    table_text_field(4, 0x369408, 32, false),
    table_int_field(40, 0x369428, 100),
    table_float_field(48, 0x369440, 0.0f),
    table_int_field(52, 0x369450, 0),
    table_float_field(56, 0x369460, 0.0f),
    table_float_field(60, 0x369470, 0.0f),
    table_float_field(64, 0x369480, 0.0f),
    table_int_field(68, 0x369490, 0),
    table_float_field(72, 0x3694a8, 0.0f),
    table_int_field(76, 0x3694b8, 0),
    table_int_field(80, 0x3694c8, 0),
    table_int_field(84, 0x3694e0, 0),
    table_int_field(88, 0x3694f0, 1),
    table_int_field(92, 0x369500, 0),
    table_float_field(96, 0x369510, 0.0f),
    table_int_field(100, 0x369520, 0),
    table_int_field(104, 0x369538, 0),
    table_int_field(108, 0x369530, 0),
    table_float_field(112, 0x369540, 1.0f),
    table_float_field(116, 0x369560, 1.0f),
    table_float_field(120, 0x369580, 1.0f),
    table_float_field(132, 0x3695f8, 0.0f),
    table_int_field(136, 0x369610, 1),
    table_int_field(140, 0x369628, 0),
    table_int_field(144, 0x369638, 0),
    table_float_field(148, 0x369648, 3.0f),
    table_float_field(152, 0x369658, 0.0f),
    // read after every number, in this order
    table_bits_field(T3_BITS_A, COL_BITS_A),
    table_bits_field(T3_BITS_B, COL_BITS_B),
    table_bits_field(T3_BITS_C, COL_BITS_C),
    table_bits_field(T3_BITS_D, COL_BITS_D),
    table_default_only(T3_BITS_E, 0),
};
constexpr u32 T3_OFFSET_COLUMNS[] = {COL_BITS_E};

constexpr TableLoaderDesc T3_LOADER = {3, TABLE3_RECORD_BYTES, TABLE3_IMAGE, TABLE3_RECORDS,
    FMT_TABLE3_BEFORE, FMT_TABLE3_ROWS, T3_FIELDS, T3_OFFSET_COLUMNS};

}  // namespace table_category_3_detail

void table_defaults_3(GuestContext&, u32 record) {
  table_write_defaults(table_category_3_detail::T3_FIELDS, record);
}
GUEST_FUNCTION(table_defaults_3, 0x13be90)

// Each record is cleared before its defaults, so a row without a name never leaves stale heap
// bytes in it. A row without the last list column takes the fourth bit set for it.
u32 table_load_3(GuestContext& c, u32 image) {
  using namespace table_category_3_detail;
  TableLoad load;
  if (!table_load_begin(c, T3_LOADER, image, load)) return 0;
  return table_for_each_row(c, T3_LOADER, load, TABLE3_ROWS_HEAD,
                            [&](u32 record, u32 cells, s32 count) {
                              memset(c, record, 0, TABLE3_RECORD_BYTES);
                              table_defaults_3(c, record);
                              table_read_fields(c, T3_FIELDS, record, cells, count, 3);
                              const u32 bits_e =
                                  table_cell_ref(c, COL_BITS_E, cells, count, 3) == 0
                                      ? mem_load32(record + T3_BITS_D)
                                      : table_cell_bit_list(c, COL_BITS_E, cells, count, 3);
                              mem_store32(record + T3_BITS_E, bits_e);
                              return true;
                            });
}
GUEST_FUNCTION(table_load_3, 0x13b940)

}  // namespace guest
