// Data-table category 13: 200-byte records of integers with an id and a 64-byte name, read by
// index, by id and by name; the front-end menus load an image of their own through the same
// loader.
#include "guest/platform/libc.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table_category_13_detail {

constexpr u32 FMT_TABLE13_BEFORE = 0x36b0f0, FMT_TABLE13_ROWS = 0x36b120;
// These values equal the guest addresses that GUEST_FUNCTION gives table_load_13 and
// table_find_13_by_name below, so each pair has to change together.
constexpr u32 TABLE13_ROWS_HEAD = 0x13f060, TABLE13_FIND_HEAD = 0x13f4c0;

// An entry gives a record offset, the guest address of its column and the default value. The
// offsets leave no gap: 4 bytes of id, 64 of name and 33 words from 68 to 196 make up the 200
// bytes, so one more field also needs a larger record size.
constexpr TableField T13_FIELDS[] = {
    table_int_field(0, 0x36b138, -1),
    table_text_field(4, 0x36b130, 64, true),
    table_int_field(68, 0x36b140, -1),
    table_int_field(72, 0x36b148, -1),
    table_int_field(76, 0x36b180, -1),
    table_int_field(80, 0x36b158, -1),
    table_int_field(84, 0x36b168, -1),
    table_int_field(88, 0x36b190, -1),
    table_int_field(92, 0x36b1a0, 0),
    table_int_field(96, 0x36b1a8, 0),
    table_int_field(100, 0x36b1b0, 0),
    table_int_field(104, 0x36b1b8, 0),
    table_int_field(108, 0x36b1c0, 0),
    table_int_field(112, 0x36b1d0, 0),
    table_int_field(116, 0x36b1d8, 0),
    table_int_field(120, 0x36b1e0, 0),
    table_int_field(124, 0x36b1e8, 0),
    table_int_field(128, 0x36b1f0, 0),
    table_int_field(132, 0x36b1f8, 0),
    table_int_field(136, 0x36b208, 0),
    table_int_field(140, 0x36b218, -1),
    table_int_field(144, 0x36b228, -1),
    table_int_field(148, 0x36b238, -1),
    table_int_field(152, 0x36b328, -1),
    table_int_field(156, 0x36b250, -1),
    table_int_field(160, 0x36b270, -1),
    table_int_field(164, 0x36b290, -1),
    table_int_field(168, 0x36b2a8, -1),
    table_int_field(172, 0x36b2b8, -1),
    table_int_field(176, 0x36b2c8, -1),
    table_int_field(180, 0x36b2d8, -1),
    table_int_field(184, 0x36b2e8, -1),
    table_int_field(188, 0x36b2f8, -1),
    table_int_field(192, 0x36b308, -1),
    table_int_field(196, 0x36b318, 0),
};

// The empty last list means that there are no columns beside those in T13_FIELDS; categories 3 and
// 4 name their separately read list columns in that place.
constexpr TableLoaderDesc T13_LOADER = {13, TABLE13_RECORD_BYTES, TABLE13_IMAGE, TABLE13_RECORDS,
    FMT_TABLE13_BEFORE, FMT_TABLE13_ROWS, T13_FIELDS, {}};

}  // namespace table_category_13_detail

// table_load_13 hands this function to table_load_rows, so its signature has to stay as that call
// expects it.
void table_defaults_13(GuestContext&, u32 record) {
  table_write_defaults(table_category_13_detail::T13_FIELDS, record);
}
GUEST_FUNCTION(table_defaults_13, 0x13f570)

u32 table_load_13(GuestContext& c, u32 image) {
  using namespace table_category_13_detail;
  // No value has to be derived after a row's cells are read, so the shared row loop is enough and
  // its result is returned unchanged.
  return table_load_rows(c, T13_LOADER, image, table_defaults_13, TABLE13_ROWS_HEAD);
}
GUEST_FUNCTION(table_load_13, 0x13f060)

// Nothing is found while the category has no image.
u32 table_find_13_by_name(GuestContext& c, u32 name) {
  using namespace table_category_13_detail;
  // A name address of 0 is answered here, before table_find_by_name gets to use it as text.
  if (name == 0) return 0;
  return table_find_by_name(c, TABLE13_IMAGE, TABLE13_RECORDS, TABLE13_RECORD_BYTES, name,
                            TABLE13_FIND_HEAD);
}
GUEST_FUNCTION(table_find_13_by_name, 0x13f4c0)

}  // namespace guest
