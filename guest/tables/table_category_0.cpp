// Data-table category 0: 556-byte named records with about 130 numeric fields, two angles given
// in degrees, a bit set from a list column and an array of 152-byte elements built from a block
// column; the lookup by name and the scaling of one count by a factor.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table_category_0_detail {

// Game data: the log formats and the columns read outside the field list.
constexpr u32 FMT_TABLE0_BEFORE = 0x369f90, FMT_TABLE0_ROWS = 0x369fc0;
// These columns are read outside the field list because the record does not store the cell as it
// stands: degrees become radians, and a list becomes one word of bits.
constexpr u32 COL_ANGLE_A = 0x36a150, COL_ANGLE_B = 0x36a180, COL_BITS = 0x36aea0;
constexpr u32 COL_BLOCKS = 0x36aeb8;

// Pi divided by 180. With it 60 degrees give 1.0471976, the default of angle A, and 30 degrees
// give 0.5235988, the default of angle B.
constexpr f32 DEGREES_TO_RADIANS = 0.017453292f;
// The same addresses under which the load, find and scale functions are registered below, so a
// change to one has to be made in both places.
constexpr u32 TABLE0_ROWS_HEAD = 0x13d8e0, TABLE0_FIND_HEAD = 0x13e840,
              TABLE0_SCALE_HEAD = 0x13e7d0;

// Sorted by record offset, while the column addresses jump about. Offset +48 has a default but no
// column, and +372 and +376 have columns but no default. The angles and the element count and
// address are default-only entries, because later steps of table_load_0 fill them. A default-only
// entry takes a raw word, which is why the angle defaults are given as float bits.
constexpr TableField T0_FIELDS[] = {
    table_int_field(0, 0x369fd8, -1),
    table_text_field(4, 0x369fd0, 32, false),
    table_int_field(36, 0x369fe0, 0),
    table_int_field(40, 0x369ff0, 0),
    table_int_field(44, 0x369ff8, 1),
    table_default_only(48, u32(1)),
    table_int_field(52, 0x36a000, 0),
    table_int_field(56, 0x36a010, 0),
    table_int_field(60, 0x36a030, 0),
    table_float_field(64, 0x36a050, 80.0f),
    table_float_field(68, 0x36a070, 0.0f),
    table_float_field(72, 0x36a090, 120.0f),
    table_float_field(76, 0x36a0b0, 120.0f),
    table_float_field(80, 0x36a0d0, 60.0f),
    table_float_field(84, 0x36a0f0, 120.0f),
    table_float_field(88, 0x36a110, 120.0f),
    table_float_field(92, 0x36a130, 60.0f),
    table_default_only(T0_ANGLE_A, std::bit_cast<u32>(1.0471976f)),  // radians
    table_float_field(100, 0x36a160, 6.0f),
    table_default_only(T0_ANGLE_B, std::bit_cast<u32>(0.5235988f)),  // radians
    table_float_field(108, 0x36a190, 6.0f),
    table_int_field(112, 0x36a1b0, -1),
    table_int_field(116, 0x36a1d0, -1),
    table_int_field(120, 0x36a1f0, -1),
    table_int_field(124, 0x36a220, 1),
    table_int_field(128, 0x36a240, 1),
    table_int_field(132, 0x36a260, 1),
    table_float_field(136, 0x36a280, 1.0f),
    table_float_field(140, 0x36a2a0, 1.0f),
    table_float_field(144, 0x36a2c0, 1.5f),
    table_float_field(148, 0x36a2e0, 1.0f),
    table_float_field(152, 0x36a300, 1.5f),
    table_float_field(156, 0x36a320, 0.0f),
    table_float_field(160, 0x36a340, 0.0f),
    table_float_field(164, 0x36a360, 6.0f),
    table_float_field(168, 0x36a380, 4.0f),
    table_float_field(172, 0x36a3a0, 2.0f),
    table_float_field(176, 0x36a3b8, 100.0f),
    table_int_field(180, 0x36a3c0, -1),
    table_int_field(184, 0x36a3d0, 1),
    table_int_field(188, 0x36a3e0, -1),
    table_float_field(192, 0x36a3f0, 13.0f),
    table_float_field(196, 0x36a400, 5.0f),
    table_float_field(200, 0x36a420, 8.0f),
    table_float_field(204, 0x36a530, 5.0f),
    table_float_field(208, 0x36a550, 8.0f),
    table_float_field(212, 0x36a570, 20.0f),
    table_float_field(216, 0x36a430, 15.0f),
    table_int_field(220, 0x36a478, 0),
    table_float_field(224, 0x36a480, 300.0f),
    table_float_field(228, 0x36a490, 1.0f),
    table_float_field(232, 0x36a4b0, 15.0f),
    table_float_field(236, 0x36a4f0, 2.0f),
    table_float_field(240, 0x36a510, 8.0f),
    table_float_field(244, 0x36a440, 8.11f),
    table_float_field(248, 0x36a460, 45.0f),
    table_float_field(252, 0x36a4c8, 120.0f),
    table_float_field(256, 0x36a590, 120.0f),
    table_float_field(260, 0x36a4d8, 360.0f),
    table_float_field(264, 0x36a5b0, 1.0f),
    table_float_field(268, 0x36a5d0, 1.0f),
    table_float_field(272, 0x36a5f0, 0.0f),
    table_float_field(276, 0x36a610, 0.0f),
    table_float_field(280, 0x36a630, 0.0f),
    table_float_field(284, 0x36a650, 0.0f),
    table_float_field(288, 0x36a670, 0.0f),
    table_float_field(292, 0x36a690, 0.0f),
    table_float_field(296, 0x36a6b0, 0.0f),
    table_float_field(300, 0x36a6d0, 0.0f),
    table_float_field(304, 0x36a6f0, 8.0f),
    table_float_field(308, 0x36a710, 1.0f),
    table_float_field(312, 0x36a730, 10.0f),
    table_float_field(316, 0x36a750, 40.0f),
    table_float_field(320, 0x36a770, 5.0f),
    table_float_field(324, 0x36a790, 50.0f),
    table_int_field(328, 0x36a7b0, 0),
    table_float_field(332, 0x36a7d0, 6.0f),
    table_int_field(336, 0x36a7e0, 0),
    table_float_field(340, 0x36a7f0, 0.0f),
    table_float_field(344, 0x36a810, 0.0f),
    table_int_field(348, 0x36a830, -1),
    table_int_field(352, 0x36a850, -1),
    table_int_field(356, 0x36a870, -1),
    table_int_field(360, 0x36aa80, 0),
    table_int_field(364, 0x36aaa0, 0),
    table_int_field(368, 0x36aac0, 0),
    table_int_field_no_default(372, 0x36ae40),
    table_int_field_no_default(376, 0x36ae60),
    table_int_field(380, 0x36ae80, 0),
    table_bool_field(388, 0x36aae0, 0),
    table_bool_field(389, 0x36ab10, 0),
    table_float_field(392, 0x36aaf8, 5.0f),
    table_int_field(396, 0x36ab40, 0),
    table_int_field(400, 0x36ab60, 0),
    table_int_field(404, 0x36ab80, 0),
    table_int_field(408, 0x36aba0, 0),
    table_int_field(412, 0x36abc0, 0),
    table_int_field(416, 0x36abe0, 0),
    table_int_field(420, 0x36ac00, 0),
    table_int_field(424, 0x36ac70, 0),
    table_float_field(428, 0x36ac90, 0.0f),
    table_int_field(432, 0x36a890, -1),
    table_int_field(436, 0x36a8b0, -1),
    table_int_field(440, 0x36a8d0, -1),
    table_int_field(444, 0x36a8f0, -1),
    table_int_field(448, 0x36a910, -1),
    table_float_field(452, 0x36a930, 0.0f),
    table_float_field(456, 0x36a940, 0.0f),
    table_float_field(460, 0x36a950, 0.0f),
    table_float_field(464, 0x36a960, 0.0f),
    table_float_field(468, 0x36a970, 0.0f),
    table_float_field(472, 0x36a980, -1.0f),
    table_float_field(476, 0x36a990, 0.0f),
    table_float_field(480, 0x36a9b0, 1.0f),
    table_float_field(484, 0x36a9d0, 6.0f),
    table_float_field(488, 0x36ac20, 0.0f),
    table_float_field(492, 0x36ac30, 5.0f),
    table_float_field(496, 0x36ac50, 10.0f),
    table_bool_field(500, 0x36acb0, 0),
    table_bool_field(501, 0x36acd0, 0),
    table_int_field(504, 0x36ad00, -1),
    table_float_field(508, 0x36ad20, 0.0f),
    table_bool_field(512, 0x36ad40, 0),
    table_float_field(516, 0x36ad70, 1.0f),
    table_float_field(520, 0x36ad90, 1.0f),
    table_float_field(524, 0x36adc0, 1.0f),
    table_float_field(528, 0x36adf0, 1.0f),
    table_bool_field(532, 0x36ae20, 0),
    table_float_field(536, 0x36a9f0, 1.0f),
    table_float_field(540, 0x36aa20, 1.0f),
    table_float_field(544, 0x36aa50, 1.0f),
    table_default_only(T0_ELEMENT_COUNT, 0),
    table_default_only(T0_ELEMENTS, 0),
};
// Both columns hold references to data elsewhere in the image, not plain values. Their cells are
// read by table_cell_bit_list and table_cell_ref.
constexpr u32 T0_OFFSET_COLUMNS[] = {COL_BITS, COL_BLOCKS};

constexpr TableLoaderDesc T0_LOADER = {0, TABLE0_RECORD_BYTES, TABLE0_IMAGE, TABLE0_RECORDS,
    FMT_TABLE0_BEFORE, FMT_TABLE0_ROWS, T0_FIELDS, T0_OFFSET_COLUMNS};

// The element array of the block column; false ends the load. The list, its entries, words and
// vector blocks must lie inside the image's bytes, and the elements apart from its rows.
bool read_blocks(GuestContext& c, const TableLoad& load, u32 record, u32 cells, s32 count) {
  const u32 image = load.image;
  const u32 v = table_cell_ref(c, COL_BLOCKS, cells, count, 0);
  // A row without a block list is valid: the count and address stay 0 from the defaults, and the
  // load goes on.
  if (v == 0) return true;
  u32 n = 0;
  // A list that is turned down ends the load, while the next line accepts an empty one without
  // allocating anything.
  if (!table_block_list(load, 0, v, n)) return false;
  if (n == 0) return true;
  // All elements of a record share one allocation, so three elements of 152 bytes take 456 bytes
  // and the record needs only one address and a count.
  const u32 elements = heap_alloc(c, n * T0EL_BYTES);
  // Checked before any element is written, because an array lying over the rows would overwrite
  // cells still to be read. A zero address is passed over here and handled after the two stores.
  if (elements != 0 && !table_apart_from_rows(image, load.end, 0, elements, u64(n) * T0EL_BYTES))
    return false;
  mem_store32(record + T0_ELEMENT_COUNT, n);
  mem_store32(record + T0_ELEMENTS, elements);
  // The comma expression first reports the refusal and then yields false, so the message and the
  // end of the load stay in one statement.
  if (elements == 0) return table_refuse(image, 0, "no heap for the elements, count", n), false;
  for (s32 i = 0; i < s32(n); ++i) {
    // Entries have a fixed size, so entry 2 starts 2 * TBLOCK_ENTRY_BYTES after the first. Here v
    // is already a guest address, while the offsets held inside an entry count from the start of
    // the image.
    const u32 entry = v + TBLOCK_ENTRIES + TBLOCK_ENTRY_BYTES * u32(i);
    const u32 element = elements + T0EL_BYTES * u32(i);
    const s32 m = s32(mem_load32(entry + TBENTRY_WORD_COUNT));
    // The limit has to be tested before the copy, since an element has room for T0EL_MAX_WORDS
    // words. One entry above it ends the whole load.
    if (m > T0EL_MAX_WORDS) return false;
    mem_store32(element + T0EL_WORD_COUNT, u32(m));
    const u32 words = mem_load32(entry + TBENTRY_WORDS);
    // For m = 4 the 16 bytes from this offset on must lie in the image. An entry with no words may
    // hold any offset, since it is not followed.
    if (m > 0 && !table_inside(image, words, 4 * u64(m)))
      return table_refuse(image, 0, "block words beyond the image, at", words), false;
    for (s32 j = 0; j < m; ++j)
      mem_store32(element + T0EL_WORDS + 4 * u32(j), mem_load32(image + words + 4 * u32(j)));
    const u32 vector = mem_load32(entry + TBENTRY_VECTOR);
    // Words are optional but the vector is not: offset 0 means there is none, and that ends the
    // load.
    if (vector == 0) return false;
    // The vector's length is fixed, so one check covers the whole block: the 1 is its length word,
    // and the rest are its values. Only after this may the length word be read.
    if (!table_inside(image, vector, 4 * (1 + u64(T0EL_VECTOR_WORDS))))
      return table_refuse(image, 0, "vector block beyond the image, at", vector), false;
    // The stored length must match exactly; both a shorter and a longer vector end the load.
    if (mem_load32(image + vector) != T0EL_VECTOR_WORDS) return false;
    // The extra 4 steps over the length word, so value 0 is read at vector + 4 and value 2 at
    // vector + 12.
    for (u32 k = 0; k < T0EL_VECTOR_WORDS; ++k)
      mem_store32(element + T0EL_VECTOR + 4 * k, mem_load32(image + vector + 4 + 4 * k));
    guest_back_edge(c, TABLE0_ROWS_HEAD);
  }
  return true;
}

// An angle the row gives is turned into radians; a default stays as it is (already radians).
void read_angle(GuestContext& c, u32 column, u32 field, u32 cells, s32 count) {
  // The result tells whether the row supplied a value, and only then is the field converted. A
  // cell of 90 becomes about 1.5708. Converting in every case would shrink a default that is
  // already in radians, turning 1.0471976 into about 0.0183. The field argument is a full guest
  // address, not an offset into the record.
  if (table_cell_float(c, column, field, cells, count) != 0)
    mem_storef(field, fpu_mul(mem_loadf(field), DEGREES_TO_RADIANS));
}

}  // namespace table_category_0_detail

void table_defaults_0(GuestContext&, u32 record) {
  // Touches only the entries that have a default. On a record that was not cleared first, the name
  // and the words at +372 and +376 keep their old contents.
  table_write_defaults(table_category_0_detail::T0_FIELDS, record);
}
GUEST_FUNCTION(table_defaults_0, 0x13e8e0)

// Each record is cleared before its defaults, so the name and the two words that have no default
// never hold stale heap bytes.
u32 table_load_0(GuestContext& c, u32 image) {
  using namespace table_category_0_detail;
  TableLoad load;
  // When the image is refused the function returns 0 here, and no row is read.
  if (!table_load_begin(c, T0_LOADER, image, load)) return 0;
  return table_for_each_row(c, T0_LOADER, load, TABLE0_ROWS_HEAD,
                            [&](u32 record, u32 cells, s32 count) {
                              // Must be the first step, as it would wipe anything written earlier.
                              // It also zeroes the gaps between fields, such as the two bytes
                              // between the flag at +389 and the float at +392.
                              memset(c, record, 0, TABLE0_RECORD_BYTES);
                              table_defaults_0(c, record);
                              // Follows the defaults so that a given cell wins; a row without the
                              // column for +64 keeps 80.0 there.
                              table_read_fields(c, T0_FIELDS, record, cells, count, 0);
                              // Both angles need the defaults in place beforehand, because
                              // read_angle leaves the field alone when the row has no cell for it.
                              read_angle(c, COL_ANGLE_A, record + T0_ANGLE_A, cells, count);
                              read_angle(c, COL_ANGLE_B, record + T0_ANGLE_B, cells, count);
                              // Stored for every row, whatever the cell holds: the returned word
                              // is the complete set and is not merged with earlier bits.
                              mem_store32(record + T0_BITS,
                                          table_cell_bit_list(c, COL_BITS, cells, count, 0));
                              // Placed last because it is the one step of the callback that can
                              // end the load. By then the record's other fields are complete, and
                              // the zero count and address it relies on for a row without blocks
                              // have been written.
                              return read_blocks(c, load, record, cells, count);
                            });
}
GUEST_FUNCTION(table_load_0, 0x13d8e0)

// Nothing is found while the category has no image.
u32 table_find_0_by_name(GuestContext& c, u32 name) {
  using namespace table_category_0_detail;
  // Address 0 stands for no name and gives the result 0 without a search.
  if (name == 0) return 0;
  return table_find_by_name(c, TABLE0_IMAGE, TABLE0_RECORDS, TABLE0_RECORD_BYTES, name,
                            TABLE0_FIND_HEAD);
}
GUEST_FUNCTION(table_find_0_by_name, 0x13e840)

void table_scale_0(GuestContext& c, f32 factor) {
  using namespace table_category_0_detail;
  const u32 image = mem_load32(TABLE0_IMAGE);
  // With no image there is nothing to scale, and the factor is not kept, so a later load needs its
  // own call.
  if (image == 0) return;
  const u32 records = mem_load32(TABLE0_RECORDS);
  // The row count is worked out from the loaded image on each call. It is signed, so a count of
  // zero or less means that the loop does not run.
  const s32 rows = table_lookup_rows(image, records, TABLE0_RECORD_BYTES);
  for (s32 i = 0; i < rows; ++i) {
    const u32 record = records + TABLE0_RECORD_BYTES * u32(i);
    const s32 source = s32(mem_load32(record + T0_SCALE_SOURCE));
    // A switch word of 0 copies the source as it is, and any other value, negative ones included,
    // applies the factor. With source 4 and factor 2.5 the result is 4 when the switch is 0 and 10
    // when it is 1.
    const s32 scaled = s32(mem_load32(record + T0_SCALE_SWITCH)) == 0
                           ? source
                           : table_float_to_s32(fpu_mul(fpu_cvt_s(source), factor));
    // The result goes to a field of its own and the source stays as loaded, so calls do not add
    // up: factor 2 and then factor 3 on a source of 4 leave 12, not 24.
    mem_store32(record + T0_SCALED, u32(scaled));
    guest_back_edge(c, TABLE0_SCALE_HEAD);
  }
}
GUEST_FUNCTION(table_scale_0, 0x13e7d0)

}  // namespace guest
