/*
 * Plants small hand-built table images in guest memory, has LOAD_13 turn them into 200-byte
 * records, and checks the fields, the lookups and the registry slot. The tests find the records
 * through the records global, which a successful load repoints, so the load must come before any
 * record is read. Names pass the other way: a test writes a string at NAME and gives its address
 * to FIND_13, which answers with a record address or 0. The last two tests load a second image
 * over the first, once accepted and once refused, to fix which of the shared globals change.
 */
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace category_13_test {

constexpr u32 COL_ID = 0x36b138, COL_NAME = 0x36b130, COL_68 = 0x36b140, COL_196 = 0x36b318;
constexpr u32 RECORD = 200, NAME = 0x270000;

class Category13 : public TablesTest {
 protected:
  // Reads the records global anew on every call, so after a reload the same index gives an address
  // in the new array. record(1) is the array start plus 200.
  u32 record(u32 i) { return get_u32(guest::TABLE13_RECORDS) + RECORD * i; }
};

TEST_F(Category13, ARowWithOnlyAnIdHoldsTheDefaults) {
  ImageBuilder b;
  b.row().cell(col(COL_ID), F(41));
  b.row().cell(col(COL_ID), F(42)).cell(col(COL_68), F(3)).cell(col(COL_196), F(9));
  plant(b);
  ASSERT_EQ(call<u32>(LOAD_13, IMAGE), 1u);
  const u32 r = record(0);
  EXPECT_EQ(get_u32(r), 41u);
  EXPECT_EQ(get_u8(r + 4), 0);
  // The three loops have inclusive bounds and join up with the check at 196, so together they
  // cover every word from 68 to the end of the record: 6 words of -1, 12 of 0, 14 of -1 and a last
  // 0.
  for (u32 off = 68; off <= 88; off += 4) EXPECT_EQ(get_u32(r + off), u32(-1)) << off;
  for (u32 off = 92; off <= 136; off += 4) EXPECT_EQ(get_u32(r + off), 0u) << off;
  for (u32 off = 140; off <= 192; off += 4) EXPECT_EQ(get_u32(r + off), u32(-1)) << off;
  EXPECT_EQ(get_u32(r + 196), 0u);
  EXPECT_EQ(get_u32(record(1) + 68), 3u);
  EXPECT_EQ(get_u32(record(1) + 196), 9u);
  EXPECT_EQ(call<s32>(TABLE_ROW_COUNT, 13), 2);
  // TABLE_RECORD_AT takes a row index and TABLE_FIND an id: index 1 and id 42 must lead to the
  // same record.
  EXPECT_EQ(call<u32>(TABLE_RECORD_AT, 13, 1), record(1));
  EXPECT_EQ(call<u32>(TABLE_FIND, 13, 42), record(1));
}

TEST_F(Category13, NamesAreFoundWithoutRegardToCase) {
  ImageBuilder b;
  b.row().cell(col(COL_ID), F(1)).cell(col(COL_NAME), b.text("Second Chapter"));
  // This row and the next differ only in case, so a search for "First Chapter" matches both and
  // must give the earlier one, record(1).
  b.row().cell(col(COL_ID), F(2)).cell(col(COL_NAME), b.text("FIRST CHAPTER"));
  b.row().cell(col(COL_ID), F(3)).cell(col(COL_NAME), b.text("first chapter"));
  b.row().cell(col(COL_ID), F(4)).cell(col(COL_NAME), b.text(std::string(70, 'L')));
  plant(b);
  EXPECT_EQ(call<u32>(FIND_13, NAME), 0u) << "nothing loaded";
  ASSERT_EQ(call<u32>(LOAD_13, IMAGE), 1u);
  put_string(NAME, "First Chapter");
  EXPECT_EQ(call<u32>(FIND_13, NAME), record(1));
  put_string(NAME, "second chapter");
  EXPECT_EQ(call<u32>(FIND_13, NAME), record(0));
  EXPECT_EQ(call<u32>(FIND_13, 0), 0u);
  EXPECT_EQ(get_string(record(3) + 4), std::string(63, 'L')) << "cut to the 64-byte name";
  // The name field spans 4 to 67. The word after it still holds its default, so the 70-character
  // name did not run over.
  EXPECT_EQ(get_u32(record(3) + 68), u32(-1));
}

TEST_F(Category13, ASecondImageReplacesTheFirst) {
  ImageBuilder first, second;
  first.row().cell(col(COL_ID), F(1)).cell(col(COL_NAME), first.text("Old"));
  second.row().cell(col(COL_ID), F(5)).cell(col(COL_NAME), second.text("New"));
  plant(first, IMAGE);
  plant(second, IMAGE2);
  ASSERT_EQ(call<u32>(LOAD_13, IMAGE), 1u);
  // Saved before the second load, because record(0) gives the new array afterwards.
  const u32 old_record = record(0);
  ASSERT_EQ(call<u32>(LOAD_13, IMAGE2), 1u);
  EXPECT_EQ(get_u32(guest::TABLE13_IMAGE), IMAGE2);
  EXPECT_NE(record(0), old_record);
  EXPECT_EQ(slot_word(13, 0), IMAGE2);
  EXPECT_EQ(slot_word(13, 4), record(0));
  EXPECT_EQ(get_u32(old_record), 1u) << "the old records stay where they were";
  EXPECT_EQ(call<u32>(TABLE_FIND, 13, 1), 0u);
  EXPECT_EQ(call<u32>(TABLE_FIND, 13, 5), record(0));
  put_string(NAME, "old");
  EXPECT_EQ(call<u32>(FIND_13, NAME), 0u);
}

// A refused reload (the front-end menus do not test the result) leaves the new image in the
// image global, and the records global and the registry slot of the loaded image. The name
// lookup then walks the loaded records for no more rows than their memory holds, whatever row
// count the refused image claims.
TEST_F(Category13, ARefusedReloadLeavesOnlyItsImageInTheGlobal) {
  ImageBuilder first, bad;
  first.row().cell(col(COL_ID), F(1)).cell(col(COL_NAME), first.text("Kept"));
  bad.row();
  plant(first, IMAGE);
  plant(bad, IMAGE2, 2);             // version 2: refused by the header check
  // Written after plant, which would otherwise put its own row count back.
  put_u32(IMAGE2 + 12, 0x7fffffff);  // and a row count no record array holds
  ASSERT_EQ(call<u32>(LOAD_13, IMAGE), 1u);
  const u32 records = get_u32(guest::TABLE13_RECORDS);
  EXPECT_EQ(call<u32>(LOAD_13, IMAGE2), 0u);
  EXPECT_EQ(get_u32(guest::TABLE13_IMAGE), IMAGE2);
  EXPECT_EQ(get_u32(guest::TABLE13_RECORDS), records);
  EXPECT_EQ(slot_word(13, 0), IMAGE);
  EXPECT_EQ(slot_word(13, 4), records);
  put_string(NAME, "kept");
  EXPECT_EQ(call<u32>(FIND_13, NAME), records);
  // A name that is not there makes the lookup pass every row, so this call is the one that depends
  // on the row limit; "kept" is already found at the first record.
  put_string(NAME, "nothing");
  EXPECT_EQ(call<u32>(FIND_13, NAME), 0u);
}

}  // namespace category_13_test
}  // namespace tables_test
