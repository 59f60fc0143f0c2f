/*
 * Checks the 160-byte records that LOAD_3 builds, above all five words used as bit sets. A text
 * column lists bit numbers and the loader sets those bits in the matching word. The sets at +128
 * and +156 are linked: without a column of its own, the second takes over the value of the first.
 * The other tests compare an empty row with the defaults and find the length at which a list text
 * is cut.
 */
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace category_3_test {

constexpr u32 COL_ID = 0x369410, COL_NAME = 0x369408, COL_VALUE = 0x369428;
constexpr u32 COL_BITS_A = 0x369418, COL_BITS_B = 0x369430, COL_BITS_C = 0x3695a0;
constexpr u32 COL_BITS_D = 0x3695c0, COL_BITS_E = 0x3695e0, COL_F148 = 0x369648;
constexpr u32 RECORD = 160;
// Offsets of the bit sets in the order of COL_BITS_A to COL_BITS_E, so BITS[i] belongs to the i-th
// list column.
constexpr u32 BITS[] = {36, 44, 124, 128, 156};

class Category3 : public TablesTest {
 protected:
  u32 record(u32 i) { return get_u32(guest::TABLE3_RECORDS) + RECORD * i; }
};

TEST_F(Category3, BitSetsComeFromTheirListColumns) {
  ImageBuilder b;
  // no list column at all
  b.row().cell(col(COL_ID), F(1));
  // every list column
  b.row()
      .cell(col(COL_ID), F(2))
      .cell(col(COL_BITS_A), b.text("0"))
      .cell(col(COL_BITS_B), b.text("1 2"))
      .cell(col(COL_BITS_C), b.text("3"))
      .cell(col(COL_BITS_D), b.text("4,5"))
      .cell(col(COL_BITS_E), b.text("6"));
  // +128's list without +156's: +156 is a copy of +128
  b.row().cell(col(COL_ID), F(3)).cell(col(COL_BITS_D), b.text("9 10"));
  // +156's list empty: parsed, not copied
  b.row()
      .cell(col(COL_ID), F(4))
      .cell(col(COL_BITS_D), b.text("9"))
      .cell(col(COL_BITS_E), b.text(""));
  plant(b);
  ASSERT_EQ(call<u32>(LOAD_3, IMAGE), 1u);
  for (u32 off : BITS) EXPECT_EQ(get_u32(record(0) + off), 0u) << off;
  // Each list names different bits, so a list that ends up in the wrong word is noticed. Spaces
  // and commas both separate numbers: "4,5" gives 0x30.
  const u32 expected[] = {1u << 0, 1u << 1 | 1u << 2, 1u << 3, 1u << 4 | 1u << 5, 1u << 6};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(get_u32(record(1) + BITS[i]), expected[i]) << BITS[i];
  EXPECT_EQ(get_u32(record(2) + 128), 0x600u);
  EXPECT_EQ(get_u32(record(2) + 156), 0x600u);
  EXPECT_EQ(get_u32(record(3) + 128), 0x200u);
  // Zero here, though +128 holds 0x200, shows that the copy depends on whether the column is
  // present and not on whether its set is empty.
  EXPECT_EQ(get_u32(record(3) + 156), 0u);
}

TEST_F(Category3, DefaultsAndFields) {
  ImageBuilder b;
  b.row();
  b.row()
      .cell(col(COL_ID), F(30))
      .cell(col(COL_NAME), b.text("Crate"))
      .cell(col(COL_VALUE), F(-2))
      .cell(col(COL_F148), F(0.5f));
  plant(b);
  ASSERT_EQ(call<u32>(LOAD_3, IMAGE), 1u);
  EXPECT_EQ(get_bytes(record(0), RECORD), defaults_of(DEFAULTS_3, RECORD));
  // The comparison above would still hold if DEFAULTS_3 itself wrote a wrong value, so several
  // defaults are also checked against constants.
  EXPECT_EQ(get_u32(record(0) + 40), 100u);
  EXPECT_EQ(get_u32(record(0) + 88), 1u);
  EXPECT_EQ(get_f32(record(0) + 112), 1.0f);
  EXPECT_EQ(get_f32(record(0) + 148), 3.0f);
  EXPECT_EQ(get_u32(record(0) + 136), 1u);
  EXPECT_EQ(get_string(record(1) + 4), "Crate");
  EXPECT_EQ(get_u32(record(1) + 40), u32(-2));
  EXPECT_EQ(get_f32(record(1) + 148), 0.5f);
  EXPECT_EQ(call<u32>(TABLE_FIND, 3, 30), record(1));
  EXPECT_EQ(call<u32>(TABLE_FIND, 3, -1), 0u) << "the first record's id is the default -1";
}

TEST_F(Category3, ListTextsAreCutToTheParserBuffer) {
  ImageBuilder b;
  std::string list;
  while (list.size() < 254) list += "1 ";
  // The loop leaves 254 characters, 127 times "1 ", so the "15" is split by the limit. Its "1"
  // only sets bit 1 again, while a longer read would set bit 15, 7 or 9.
  list += "15 7 9";  // "1" is the 255th and last character read; "5", "7" and "9" are cut
  b.row().cell(col(COL_BITS_A), b.text(list));
  plant(b);
  ASSERT_EQ(call<u32>(LOAD_3, IMAGE), 1u);
  EXPECT_EQ(get_u32(record(0) + BITS[0]), 1u << 1);
}

}  // namespace category_3_test
}  // namespace tables_test
