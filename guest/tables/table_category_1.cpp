// Category 1: colour sets, named records with two scale factors, a bit mask, two groups of
// vectors scaled by the first factor at load time and twelve four-component colours.
#include <array>

#include "guest/tables/table_loader.h"

namespace guest {
namespace table1_detail {

constexpr u32 CATEGORY = 1;
constexpr u32 LOAD_1 = 0x142310, FIND_1 = 0x142b70;
constexpr u32 COLOUR_COLUMNS = 0x36c940, COLOUR_COLUMN_STRIDE = 32;
constexpr u32 COLOUR_COMPONENTS = 48;
constexpr s32 COLOUR_DEFAULT = 255;

constexpr TableField NAMED_FIELDS[] = {
    table_text_field(T1_NAME, 0x36c778, T1_NAME_BYTES),
    table_int_field(T1_ID, 0x36c780, -1),
    table_float_field(T1_SCALE, 0x36c788, 1.0f),
    table_float_field(T1_SCALE_2, 0x36c790, 1.0f),
    table_bits_field(T1_MASK, 0x36c7b0),
    table_int_field(48, 0x36c7d0, 1),
    table_float_field(52, 0x36c7e8, 0.0f),
    table_float_field(64, 0x36c7f8, 0.0f),
    table_float_field(56, 0x36c808, 0.0f),
    table_float_field(68, 0x36c818, 0.0f),
    table_float_field(60, 0x36c828, 0.0f),
    table_float_field(72, 0x36c838, 0.0f),
    table_int_field(76, 0x36c848, 5),
    table_int_field(80, 0x36c858, 0),
    table_float_field(84, 0x36c868, 0.0f),
    table_float_field(88, 0x36c880, 0.0f),
    table_float_field(100, 0x36c8a0, 0.0f),
    table_float_field(92, 0x36c8c0, 0.0f),
    table_float_field(104, 0x36c8e0, 0.0f),
    table_float_field(96, 0x36c900, 0.0f),
    table_float_field(108, 0x36c920, 0.0f),
};
constexpr size_t NAMED_COUNT = std::size(NAMED_FIELDS);

// Colour (i, j) component c is column k = 16 i + 4 j + c, at +112 + 16 i + 48 j + 4 c.
constexpr std::array<TableField, NAMED_COUNT + COLOUR_COMPONENTS> make_fields() {
  std::array<TableField, NAMED_COUNT + COLOUR_COMPONENTS> all{};
  for (size_t n = 0; n < NAMED_COUNT; ++n) all[n] = NAMED_FIELDS[n];
  for (u32 k = 0; k < COLOUR_COMPONENTS; ++k) {
    const u32 i = k / 16, j = (k / 4) % 4, comp = k % 4;
    all[NAMED_COUNT + k] = table_int_field(T1_COLOURS + 16 * i + 48 * j + 4 * comp,
                                     COLOUR_COLUMNS + COLOUR_COLUMN_STRIDE * k, COLOUR_DEFAULT);
  }
  return all;
}
constexpr auto FIELDS = make_fields();

// The values scaled by +36, in the order the loader scales them.
constexpr u32 SCALED[] = {52, 64, 56, 68, 60, 72, 88, 100, 92, 104, 96, 108};

constexpr TableLoaderDesc LOADER{CATEGORY, TABLE1_RECORD_BYTES, TABLE1_IMAGE, TABLE1_RECORDS,
    0x36c730, 0x36c768, FIELDS, {}};

}  // namespace table1_detail

// A row without a name column ends with an empty name.
u32 table_load_1(GuestContext& c, u32 image) {
  using namespace table1_detail;
  TableLoad load;
  if (!table_load_begin(c, LOADER, image, load)) return 0;
  return table_for_each_row(c, LOADER, load, LOAD_1, [&](u32 record, u32 cells, s32 count) {
    mem_store8(record + T1_NAME, 0);
    table_defaults_1(c, record);
    table_read_fields(c, FIELDS, record, cells, count, CATEGORY);
    const f32 scale = mem_loadf(record + T1_SCALE);
    for (u32 offset : SCALED)
      mem_storef(record + offset, fpu_mul(mem_loadf(record + offset), scale));
    return true;
  });
}
GUEST_FUNCTION(table_load_1, 0x142310)

void table_defaults_1(GuestContext&, u32 record) {
  table_write_defaults(table1_detail::FIELDS, record);
}
GUEST_FUNCTION(table_defaults_1, 0x142c20)

u32 table_find_1_by_name(GuestContext& c, u32 name) {
  using namespace table1_detail;
  if (name == 0) return 0;
  return table_find_by_name(c, TABLE1_IMAGE, TABLE1_RECORDS, TABLE1_RECORD_BYTES, name, FIND_1);
}
GUEST_FUNCTION(table_find_1_by_name, 0x142b70)

}  // namespace guest
