// Categories 5 and 6: named parameter records. Category 5 orders two ranges at load time;
// category 6 carries the name of a category-13 record and a value that table_scale_6 derives
// from its base value and the selected scale factor.
#include "guest/platform/libc.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table5_detail {

// Loads two kinds of named records and gives each a step that plain columns do not cover. Category
// 5 runs its own row callback, which clears, writes defaults, reads the cells and then orders two
// ranges. Category 6 uses the shared row loader, and table_scale_6 later walks the loaded records
// and writes a scaled value next to the base value. Lookup and scaling reach the records through
// the image and record globals named in the descriptors, so a load has to come first.
constexpr u32 LOAD_5 = 0x140b00, FIND_5 = 0x141190, LOAD_6 = 0x1406d0, SCALE_6 = 0x1409e0;
// Copied into T6_NAME by strcpy, which takes no length, so the string and its terminator must fit
// in T6_NAME_BYTES.
constexpr u32 NAME6_DEFAULT = 0x36b858;

// In the order the loader reads them.
constexpr TableField FIELDS_5[] = {
    table_text_field(T5_NAME, 0x36b8b0, T5_NAME_BYTES),
    table_int_field(T5_ID, 0x36b8c0, -1),         table_int_field(36, 0x36b8d0, 0),
    table_int_field(40, 0x36b8f0, -1),
    table_bool_field(189, 0x36b910, 1),           table_bool_field(190, 0x36b930, 0),
    table_bool_field(191, 0x36b950, 1),           table_bool_field(192, 0x36b970, 0),
    table_bool_field(193, 0x36b990, 0),
    table_float_field(44, 0x36b9b0, 50.0f),       table_float_field(48, 0x36b9d0, 45.0f),
    table_float_field(52, 0x36b9f0, 0.0f),        table_float_field(56, 0x36ba10, 32.0f),
    table_float_field(60, 0x36ba30, 0.0f),        table_float_field(64, 0x36ba50, 75.0f),
    table_float_field(68, 0x36ba70, 5.0f),        table_float_field(72, 0x36ba90, 2.1f),
    table_float_field(76, 0x36bab0, 0.0f),        table_float_field(80, 0x36bad0, 100000.0f),
    table_float_field(84, 0x36baf0, 1.0f),
    table_int_field(88, 0x36bb10, 0),             table_int_field(92, 0x36bb30, -1),
    table_int_field(96, 0x36bb50, -1),            table_int_field(100, 0x36bb70, -1),
    table_int_field(104, 0x36bb90, -1),
    table_bool_field(195, 0x36bbb0, 0),
    table_int_field(108, 0x36bbe0, -1),           table_int_field(112, 0x36bc00, -1),
    table_int_field(116, 0x36bc20, -1),           table_int_field(120, 0x36bc40, -1),
    table_int_field(124, 0x36bc60, -1),           table_int_field(128, 0x36bc80, -1),
    table_float_field_no_default(132, 0x36bca0),       table_float_field_no_default(136, 0x36bcd0),
    table_float_field_no_default(140, 0x36bd00),       table_float_field_no_default(144, 0x36bd20),
    table_float_field_no_default(148, 0x36bd50),
    table_float_field(T5_RANGE1_LOW, 0x36bd80, 0.0f),
    table_float_field(T5_RANGE1_HIGH, 0x36bdb0, 0.0f),
    table_float_field(T5_RANGE2_LOW, 0x36bde0, 0.0f),
    table_float_field(T5_RANGE2_HIGH, 0x36be00, 0.0f),
    table_bool_field(194, 0x36be20, 0),
    table_float_field(168, 0x36be40, 0.0f),       table_int_field(172, 0x36be60, 0),
    table_float_field(176, 0x36be80, 0.0f),       table_int_field(180, 0x36bea0, 0),
    table_int_field(184, 0x36bed0, -1),
    table_bool_field(196, 0x36bef0, 1),           table_bool_field(197, 0x36bf10, 0),
    table_bool_field(198, 0x36bf30, 0),           table_bool_field(199, 0x36bf50, 0),
    table_float_field(204, 0x36bf80, 1.0f),       table_float_field(208, 0x36bfa0, 0.0f),
    table_bool_field(188, 0x36bfc0, 0),
    table_bool_field(200, 0x36bfe0, 0),           table_bool_field(201, 0x36c010, 0),
    table_bool_field(202, 0x36c030, 1),
};

// T6_SCALED has a default but no column, because it is computed by table_scale_6. A record that
// has just been loaded holds 0 there even when its base is 50.
constexpr TableField FIELDS_6[] = {
    table_text_field(T6_NAME, 0x36b728, T6_NAME_BYTES),
    table_int_field(T6_ID, 0x36b730, -1),         table_int_field(T6_BASE, 0x36b738, 0),
    table_default_only(T6_SCALED, u32(0)),
    table_int_field(44, 0x36b748, 0),             table_int_field(48, 0x36b758, 0),
    table_int_field(52, 0x36b768, 0),             table_int_field(56, 0x36b778, 0),
    table_int_field(60, 0x36b788, 0),             table_int_field(64, 0x36b798, 0),
    table_float_field(68, 0x36b7a8, 10.0f),       table_float_field(72, 0x36b7b8, 1.0f),
    table_float_field(76, 0x36b7c8, 1.5f),        table_float_field(80, 0x36b7d8, 0.0f),
    table_int_field(84, 0x36b7f0, 100),
    table_text_field(T6_LINK_NAME, 0x36b808, T6_LINK_NAME_BYTES),
    table_int_field(152, 0x36b818, 0),            table_int_field(156, 0x36b820, 0),
    table_int_field(160, 0x36b830, 0),            table_int_field(164, 0x36b838, 0),
    table_int_field(168, 0x36b840, -1),
};

constexpr TableLoaderDesc SPEC_5{5, TABLE5_RECORD_BYTES, TABLE5_IMAGE, TABLE5_RECORDS, 0x36b860,
    0x36b898, FIELDS_5, {}};
constexpr TableLoaderDesc SPEC_6{6, TABLE6_RECORD_BYTES, TABLE6_IMAGE, TABLE6_RECORDS, 0x36b6e0,
    0x36b718, FIELDS_6, {}};

// The upper bound is raised to the lower one when below it.
void t5_order_range(u32 record, u32 low, u32 high) {
  // Compared as floats but copied as a raw word, so the upper bound gets exactly the bits of the
  // lower. Low 30 and high 10 become 30 and 30, while 10 and 30 stay as they are. The lower bound
  // is never changed.
  if (mem_loadf(record + high) < mem_loadf(record + low))
    mem_store32(record + high, mem_load32(record + low));
}

}  // namespace table5_detail

// The fields that table_defaults_5 leaves alone (the name and +132..+148) start empty and 0.0.
u32 table_load_5(GuestContext& c, u32 image) {
  using namespace table5_detail;
  TableLoad load;
  if (!table_load_begin(c, SPEC_5, image, load)) return 0;
  return table_for_each_row(c, SPEC_5, load, LOAD_5, [&](u32 record, u32 cells, s32 count) {
    // One zero byte makes the name empty; the rest of its bytes are not touched. It must happen
    // before the cells are read, or it would wipe the name the row gives.
    mem_store8(record + T5_NAME, 0);
    // These are the entries listed with table_float_field_no_default. They lie 4 bytes apart, so k
    // = 4 reaches +148. A caller that uses table_defaults_5 alone leaves them as they were.
    for (u32 k = 0; k < T5_UNSET_FLOAT_COUNT; ++k)
      mem_storef(record + T5_UNSET_FLOATS + 4 * k, 0.0f);
    table_defaults_5(c, record);
    table_read_fields(c, FIELDS_5, record, cells, count, 5);
    // Both ranges are ordered only when their final bounds are in place. A row that gives a low of
    // 5 and no high still has the default 0.0 as its high, which is raised to 5 here.
    t5_order_range(record, T5_RANGE1_LOW, T5_RANGE1_HIGH);
    t5_order_range(record, T5_RANGE2_LOW, T5_RANGE2_HIGH);
    return true;
  });
}
GUEST_FUNCTION(table_load_5, 0x140b00)

void table_defaults_5(GuestContext&, u32 record) {
  table_write_defaults(table5_detail::FIELDS_5, record);
}
GUEST_FUNCTION(table_defaults_5, 0x1411f0)

// Unlike table_find, id -1 is an id like any other; nothing is found before the load.
u32 table_find_5(GuestContext& c, s32 id) {
  using namespace table5_detail;
  // Gives the guest address of the record, or 0 when no record has the id, so callers have to test
  // the result before adding an offset to it.
  return table_find_by_id(c, TABLE5_IMAGE, TABLE5_RECORDS, TABLE5_RECORD_BYTES, id, FIND_5);
}
GUEST_FUNCTION(table_find_5, 0x141190)

u32 table_load_6(GuestContext& c, u32 image) {
  using namespace table5_detail;
  // The scaled value is not worked out here. After each load table_scale_6 has to be called before
  // T6_SCALED follows the base.
  return table_load_rows(c, SPEC_6, image, table_defaults_6, LOAD_6);
}
GUEST_FUNCTION(table_load_6, 0x1406d0)

void table_defaults_6(GuestContext& c, u32 record) {
  using namespace table5_detail;
  table_write_defaults(FIELDS_6, record);
  // The two text fields start differently: the name gets a default string, while the link name
  // below stays empty until a row names a category-13 record.
  strcpy(c, record + T6_NAME, NAME6_DEFAULT);
  mem_store8(record + T6_LINK_NAME, 0);
}
GUEST_FUNCTION(table_defaults_6, 0x140a60)

// Always from the base value, so a second call replaces the first scaling.
void table_scale_6(GuestContext& c, f32 factor) {
  using namespace table5_detail;
  const u32 image = mem_load32(TABLE6_IMAGE);
  // Without an image there are no rows to count, and the call has no effect. The factor is not
  // remembered for a later load, which needs a call of its own.
  if (image == 0) return;
  const u32 records = mem_load32(TABLE6_RECORDS);
  const s32 rows = table_lookup_rows(image, records, TABLE6_RECORD_BYTES);
  for (s32 i = 0; i < rows; ++i) {
    const u32 record = records + TABLE6_RECORD_BYTES * u32(i);
    const s32 base = s32(mem_load32(record + T6_BASE));
    s32 scaled = base;
    // A base of 0 skips the float path and stays 0 whatever the factor is. A base of 100 with
    // factor 1.5 gives 150. The product is formed in single precision, so bases above 16777216 can
    // lose their lowest digits.
    if (base != 0) scaled = table_float_to_s32(fpu_mul(fpu_cvt_s(base), factor));
    mem_store32(record + T6_SCALED, u32(scaled));
    guest_back_edge(c, SCALE_6);
  }
}
GUEST_FUNCTION(table_scale_6, 0x1409e0)

}  // namespace guest
