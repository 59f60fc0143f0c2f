/*
 * Plants small table images in guest memory, runs the guest's own loaders for categories 17, 20
 * and 10 on them, and checks the resulting records by byte offset. The fixtures build the images
 * and turn a row index into a record address, using each category's record size. The find calls
 * depend on the latest load, because that load sets the records and the fallback they return.
 */
#include "tests/guest/tables/tables_fixture.h"
#include "tests/support/low_memory.h"

namespace tables_test {
namespace cat17_test {

constexpr u32 COL17_NAME = 0x36b370, COL17_A = 0x36b380, COL17_B = 0x36b3a0;
constexpr u32 COL20_NAME = 0x36b6c8;
constexpr u32 PATH = 0x310000, COLUMN_TEXT = 0x311000;

class Category17 : public TablesTest {
 protected:
  // Each row's index goes into COL17_A as a float, so a loaded record shows which row filled it.
  // COL17_B gets no cell, which leaves its default to be checked.
  ImageBuilder named(const std::vector<std::string>& names) {
    ImageBuilder b;
    std::vector<u32> texts;
    for (const std::string& n : names) texts.push_back(b.text(n));
    for (size_t i = 0; i < names.size(); ++i)
      b.row().cell(col(COL17_NAME), texts[i]).cellf(col(COL17_A), f32(i));
    return b;
  }
  u32 rec(u32 i) { return record(guest::TABLE17_RECORDS, 76, i); }
  u32 find(const std::string& name) {
    put_string(SCRATCH, name);
    return call<u32>(FIND_17, SCRATCH);
  }
};

TEST_F(Category17, LastDesignatedRowIsTheFallback) {
  ASSERT_EQ(load(LOAD_17, named({"default", "Tower", "DEFAULT", "Bridge"})), 1u);
  // Rows 0 and 2 both match "default" whatever their case, and the later one wins.
  EXPECT_EQ(get_u32(guest::TABLE17_FALLBACK), rec(2));
  EXPECT_EQ(find("tower"), rec(1));
  EXPECT_EQ(find("Nowhere"), rec(2));
  EXPECT_EQ(get_s32(rec(1) + 68), 1);
  EXPECT_EQ(get_s32(rec(1) + 72), -1);
  EXPECT_EQ(get_s32(rec(1)), -1);
}

TEST_F(Category17, NoDesignatedRowMeansNoFallback) {
  // A stale value is planted first, so the zero below proves that the load wrote it.
  put_u32(guest::TABLE17_FALLBACK, 0x1234);
  ASSERT_EQ(load(LOAD_17, named({"Tower"})), 1u);
  EXPECT_EQ(get_u32(guest::TABLE17_FALLBACK), 0u);
  EXPECT_EQ(find("Nowhere"), 0u);
  // A failed load clears the fallback too.
  put_u32(guest::TABLE17_FALLBACK, 0x1234);
  // The image does hold a "Default" row, so a zero fallback here comes from the failure and not
  // from a missing row.
  EXPECT_EQ(call<u32>(LOAD_17, plant(named({"Default"}), IMAGE, 5)), 0u);
  EXPECT_EQ(get_u32(guest::TABLE17_FALLBACK), 0u);
}

// No name finds the fallback record, as a name no row has does (and as category 20's lookup
// does with its first record): the text at address 0 is not taken for a name.
TEST_F(Category17, NoNameFindsTheFallback) {
  test::low_page_plant();
  // If address 0 were read as a name, this text would match row 0. Getting rec(1) back tells the
  // fallback from such a match.
  put_string(0, "tower");
  ASSERT_EQ(load(LOAD_17, named({"Tower", "Default"})), 1u);
  EXPECT_EQ(call<u32>(FIND_17, 0u), rec(1));
  ASSERT_EQ(load(LOAD_17, named({"Tower"})), 1u);
  EXPECT_EQ(call<u32>(FIND_17, 0u), 0u);  // no fallback
}

class Category20 : public TablesTest {
 protected:
  // The hash of a composed column name.
  u32 column(const std::string& name) {
    // The hash is taken from guest memory, so the text has to be stored there first. It has a
    // buffer apart from PATH, so composing a column name leaves the path intact.
    put_string(COLUMN_TEXT, name);
    return guest::name_hash_text(COLUMN_TEXT);
  }
  u32 rec(u32 i) { return record(guest::TABLE20_RECORDS, 44, i); }
  u32 load_with_path(const ImageBuilder& b, const std::string& path) {
    put_string(PATH, path);
    return call<u32>(LOAD_20, plant(b), PATH);
  }
};

TEST_F(Category20, ColumnsAreNamedAfterTheBaseNameOfThePath) {
  struct Case {
    std::string path, base;
  };
  // For example, "a\b/c\keep.x.y" loses everything up to its last separator of either kind, then
  // everything from the first dot, and is upper-cased to KEEP.
  const Case cases[] = {
      {"worlds/castle.wld", "CASTLE"},
      {"a\\b/c\\keep.x.y", "KEEP"},
      {"moat", "MOAT"},
      {"one.dir/two", "TWO"},  // folders go first, so a dot in a folder does not count
      {"maps/" + std::string(40, 'z') + ".wld", std::string(31, 'Z')},  // cut to the buffer
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    ImageBuilder b;
    const u32 name = b.text("First");
    b.row().cell(col(COL20_NAME), name).cellf(column("LOW_" + k.base), 11.0f)
        .cellf(column("HIGH_" + k.base), 12.0f);
    // Row 1 has no HIGH column for this base and so takes row 0's 12. The 99 under another base
    // must not show up anywhere.
    b.row().cellf(column("LOW_" + k.base), 21.0f).cellf(column("LOW_OTHER"), 99.0f);
    b.row();
    ASSERT_EQ(load_with_path(b, k.path), 1u);
    EXPECT_EQ(get_string(rec(0) + 4), "First");
    EXPECT_EQ(get_s32(rec(0) + 36), 11);
    EXPECT_EQ(get_s32(rec(0) + 40), 12);
    EXPECT_EQ(get_s32(rec(1) + 36), 21);
    EXPECT_EQ(get_s32(rec(1) + 40), 12);  // missing: row 0's value
    EXPECT_EQ(get_s32(rec(2) + 36), 11);
    EXPECT_EQ(get_s32(rec(2) + 40), 12);
    EXPECT_EQ(get_s32(rec(2)), -1);
  }
}

// No path names its columns as an empty one does: the prefixes alone, no text at address 0.
TEST_F(Category20, NoPathNamesTheColumnsByThePrefixesAlone) {
  // The first pass gives an empty string as the path and the second a null pointer; both must read
  // the same columns.
  for (bool given : {true, false}) {
    SCOPED_TRACE(given);
    test::low_page_plant();
    ImageBuilder b;
    b.row().cellf(column("LOW_"), 3.0f).cellf(column("HIGH_"), 4.0f);
    put_string(PATH, "");
    ASSERT_EQ(call<u32>(LOAD_20, plant(b), given ? PATH : 0u), 1u);
    EXPECT_EQ(get_s32(rec(0) + 36), 3);
    EXPECT_EQ(get_s32(rec(0) + 40), 4);
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  }
}

TEST_F(Category20, RowZeroWithoutColumnsKeepsZeroAndFindFallsBackToIt) {
  ImageBuilder b;
  const u32 n0 = b.text("Alpha"), n1 = b.text("Beta");
  // Row 0 has no earlier row to inherit from, so both its values stay 0.
  b.row().cell(col(COL20_NAME), n0);
  b.row().cell(col(COL20_NAME), n1).cellf(column("LOW_CASTLE"), 5.0f);
  // This has to run before the load, while there is still no first record to fall back to.
  EXPECT_EQ(call<u32>(FIND_20, 0), 0u);  // not loaded: no first record
  ASSERT_EQ(load_with_path(b, "castle"), 1u);
  EXPECT_EQ(get_s32(rec(0) + 36), 0);
  EXPECT_EQ(get_s32(rec(0) + 40), 0);
  EXPECT_EQ(get_s32(rec(1) + 36), 5);
  EXPECT_EQ(call<u32>(FIND_20, 0), rec(0));
  put_string(SCRATCH, "BETA");
  EXPECT_EQ(call<u32>(FIND_20, SCRATCH), rec(1));
  put_string(SCRATCH, "Gamma");
  EXPECT_EQ(call<u32>(FIND_20, SCRATCH), rec(0));
}

TEST_F(TablesTest, Category10FoundById) {
  ImageBuilder b;
  b.row().cellf(col(0x36c328), 30.0f).cellf(col(0x36c360), -7.0f).cellf(col(0x36c338), 2.0f);
  b.row().cellf(col(0x36c330), 1.0f);
  ASSERT_EQ(load(LOAD_10, b), 1u);
  const u32 r0 = record(guest::TABLE10_RECORDS, 24, 0), r1 = r0 + 24;
  // Float cells arrive as integers in column order, not in the order the cells were added. A
  // missing cell gives -1 in the first word and 0 in the others.
  const s32 want0[6] = {30, 0, 2, 0, 0, -7}, want1[6] = {-1, 1, 0, 0, 0, 0};
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(get_s32(r0 + 4 * i), want0[i]) << i;
    EXPECT_EQ(get_s32(r1 + 4 * i), want1[i]) << i;
  }
  // The category's slot keeps the address of the first record and the record size, 6 words of 4
  // bytes.
  EXPECT_EQ(slot_word(10, 4), r0);
  EXPECT_EQ(slot_word(10, 8), 24u);
}

}  // namespace cat17_test
}  // namespace tables_test
