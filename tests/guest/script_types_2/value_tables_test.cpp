#include <cstdio>

#include "guest/tables/tables.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_2/st2_fixture.h"

namespace st2_test {
namespace value_tables_test {

using script_test::F;

constexpr u32 REC = 0x7e0000, DATA = 0x7e1000, T0_IMAGE = 0x7e8000, T0_RECORDS = 0x7e8100;

// Builds records of keyed table slot 3 from plain descriptions in guest memory.
class ValueTables : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    next = DATA;
    // category-0 records "Knight" (id 42) and "Archer" (id 7)
    put_u32(TABLE0_IMAGE, T0_IMAGE);
    put_u32(T0_IMAGE + TIMAGE_ROW_COUNT, 2);
    put_u32(TABLE0_RECORDS, T0_RECORDS);
    put_u32(T0_RECORDS, 42);
    put_string(T0_RECORDS + 4, "Knight");
    put_u32(T0_RECORDS + TABLE0_RECORD_BYTES, 7);
    put_string(T0_RECORDS + TABLE0_RECORD_BYTES + 4, "Archer");
  }
  u32 take(u32 bytes) {
    const u32 at = next;
    next += (bytes + 15) & ~15u;
    return at;
  }
  u32 text(const std::string& s) {
    const u32 at = take(u32(s.size()) + 1);
    put_string(at, s);
    return at;
  }
  // An item list: each item a name and a sub-list number.
  u32 list(const std::vector<std::pair<std::string, s32>>& items) {
    const u32 l = take(48), array = take(4 * u32(items.size()));
    put_u32(l + VTL_COUNT, u32(items.size()));
    put_u32(l + VTL_ITEMS, array);
    for (u32 i = 0; i < items.size(); ++i) {
      const u32 item = take(16);
      put_words(item, {text(items[i].first), 0, u32(items[i].second)});
      put_u32(array + 4 * i, item);
    }
    return l;
  }
  struct Cell {
    s32 type;
    u32 value;
  };
  // A grid: row 0 the header (its column-0 cell unused), column 0 of the others a row name.
  u32 grid(const std::vector<u32>& header, const std::vector<std::pair<std::string, std::vector<Cell>>>& rows) {
    const u32 g = take(32), h = take(16);
    const u32 cols = u32(header.size()) + 1, nrows = u32(rows.size()) + 1;
    const u32 cells = take(8 * cols * nrows);
    put_u32(g + VTG_HEADER, h);
    put_u32(g + VTG_CELLS, cells);
    put_words(h + VTG_ROWS, {nrows, cols});
    for (u32 j = 1; j < cols; ++j) put_words(cells + 8 * j, {1, header[j - 1]});
    for (u32 r = 1; r < nrows; ++r) {
      put_words(cells + 8 * cols * r, {0, text(rows[r - 1].first)});
      for (u32 j = 1; j < cols; ++j)
        put_words(cells + 8 * (cols * r + j),
                  {u32(rows[r - 1].second[j - 1].type), rows[r - 1].second[j - 1].value});
    }
    return g;
  }
  std::vector<u8> bytes(u32 at, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(get_u8(at + i));
    return out;
  }
  u32 next = 0;
};

TEST_F(ValueTables, ByteGridsAreIndexedBySubListItemNames) {
  const u32 l = list({{"a", 1}, {"b", 0}, {"c", 2}, {"d", 5}});
  const u32 s1 = list({{"x", 0}, {"y", 0}, {"x", 0}});
  const u32 s2 = list({{"q", 0}});
  // columns 0, 2, 2: the later of two equal indices wins; row "z" matches no item
  const u32 g = grid({0, 2, 2}, {{"x", {{1, 0x1ff}, {1, 0x12}, {2, 0x34}}},
                                 {"z", {{1, 9}, {1, 9}, {1, 9}}}});
  keyrec(REC, 0, 11, {{100, l}, {101, s1}, {102, s2}, {400, g}});
  EXPECT_EQ(call<u32>(0x169330, REC, 0), 1u);
  const u32 node = get_u32(VALTAB_HEADS);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(get_u32(node + VTN_ID), 11u);
  EXPECT_EQ(get_u32(node + VTN_NEXT), 0u);
  const u32 p = get_u32(node + VTN_DATA);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(get_u32(p + 4), 0u) << "no sub-list";
  EXPECT_EQ(get_u32(p + 8), 0u) << "sub-list names match no row";
  EXPECT_EQ(get_u32(p + 12), 0u) << "no sub-table 105";
  const u32 q = get_u32(p);
  ASSERT_NE(q, 0u);
  EXPECT_EQ(get_u32(q + BGRID_COUNT), 3u);
  EXPECT_EQ(get_u32(q + BGRID_COLUMNS), 3u);
  EXPECT_EQ(bytes(get_u32(q + BGRID_BYTES_PTR), 9),
            (std::vector<u8>{0xff, 0, 0x34, 0, 0, 0, 0, 0, 0}))
      << "low bytes; only the first item of a repeated name";
  EXPECT_EQ(get_u32(VALTAB_HEADS + 4), 0u) << "no sub-table 401: no node";
}

// Pointers of the record's data in the page at address 0 name nothing: an item pointer, an
// item's name and a row's name text of 0 (or 0x10) match nothing, and nothing is read there.
TEST_F(ValueTables, ItemsAndRowsWithoutNamesMatchNothing) {
  const u32 l = list({{"a", 1}, {"b", 1}});
  put_u32(get_u32(l + VTL_ITEMS) + 4, 0);  // the second item pointer
  const u32 s1 = list({{"x", 0}, {"y", 0}});
  put_u32(get_u32(get_u32(s1 + VTL_ITEMS)) + VTI_NAME, 0);  // "x" has no name
  const u32 g = grid({1}, {{"x", {{1, 7}}}, {"y", {{1, 8}}}, {"n", {{1, 9}}}});
  const u32 cells = get_u32(g + VTG_CELLS), cols = 2;
  put_u32(cells + 8 * cols * 1 + 4, 0);     // row "x" without its name text
  put_u32(cells + 8 * cols * 3 + 4, 0x10);  // row "n" naming the page
  keyrec(REC, 0, 11, {{100, l}, {101, s1}, {400, g}, {403, g}});
  EXPECT_EQ(valtab_build_list(ctx, REC, 0), 1u);
  const u32 p = get_u32(get_u32(VALTAB_HEADS) + VTN_DATA);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(get_u32(p + 4), 0u) << "no item";
  const u32 q = get_u32(p);
  ASSERT_NE(q, 0u);
  EXPECT_EQ(bytes(get_u32(q + BGRID_BYTES_PTR), 4), (std::vector<u8>{0, 0, 0, 8}))
      << "only row y, item 1";
  EXPECT_EQ(valtab_build_list(ctx, REC, 3), 1u);
  const u32 f = get_u32(get_u32(VALTAB_HEADS + 12) + VTN_DATA);
  ASSERT_NE(f, 0u);
  const u32 ids = get_u32(f + FGRID_IDS);
  EXPECT_EQ((std::vector<u32>{get_u32(ids), get_u32(ids + 4), get_u32(ids + 8)}),
            (std::vector<u32>{0, 0, 0})) << "no record is named by them";
}

TEST_F(ValueTables, FloatGridsAreIndexedByRecordNames) {
  const u32 g = grid({1, 0}, {{"knight", {{1, 3}, {2, F(2.5f)}}},
                              {"Ghost", {{1, 8}, {1, 8}}},
                              {"Archer", {{7, 5}, {1, u32(-2)}}}});
  keyrec(REC, 0, 12, {{403, g}});
  valtab_build_list(ctx, REC, 3);
  const u32 node = get_u32(VALTAB_HEADS + 12);
  ASSERT_NE(node, 0u);
  const u32 f = get_u32(node + VTN_DATA);
  EXPECT_EQ(get_u32(f + FGRID_ROWS), 3u);
  EXPECT_EQ(get_u32(f + FGRID_COLUMNS), 2u);
  const u32 ids = get_u32(f + FGRID_IDS), values = get_u32(f + FGRID_VALUES);
  EXPECT_EQ((std::vector<u32>{get_u32(ids), get_u32(ids + 4), get_u32(ids + 8)}),
            (std::vector<u32>{42, 0, 7})) << "names compared without case";
  std::vector<f32> got;
  for (u32 i = 0; i < 6; ++i) got.push_back(get_f32(values + 4 * i));
  EXPECT_EQ(got, (std::vector<f32>{2.5f, 3.0f, 0.0f, 0.0f, -2.0f, 0.0f}))
      << "type 1 converted, type 2 copied, other types not stored";
}

// A grid entry whose object is no cell table the directory made builds nothing (one line): its
// header and cells words are not read.
TEST_F(ValueTables, AGridTheDirectoryDidNotMakeBuildsNothing) {
  const u32 g = grid({1, 0}, {{"knight", {{1, 3}, {2, F(2.5f)}}}});
  keyrec(REC, 0, 12, {{403, g}});
  res_object_forget(g);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(valtab_build_list(ctx, REC, 3), 1u);
  char line[96];
  std::snprintf(line, sizeof line,
                "[valtab] table entry refused: %08x is no resource object the directory made\n", g);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  EXPECT_EQ(get_u32(VALTAB_HEADS + 12), 0u) << "no node";
}

TEST_F(ValueTables, EntryBuildsFourListsAndFindTakesTheNewest) {
  const u32 g = grid({0}, {{"x", {{1, 1}}}});
  keyrec(REC, 0, 5, {{400, g}, {402, g}, {403, g}});  // no item list: list 0 and 2 nodes hold 0
  keyrec(REC + 0x100, 0, 5, {{403, g}});
  EXPECT_EQ(call<u32>(0x1692d0, REC), 1u);
  EXPECT_EQ(valtab_build_entry(ctx, REC + 0x100), 1u);
  for (u32 k : {0u, 2u}) {
    ASSERT_NE(get_u32(VALTAB_HEADS + 4 * k), 0u);
    EXPECT_EQ(get_u32(get_u32(VALTAB_HEADS + 4 * k) + VTN_DATA), 0u);
  }
  EXPECT_EQ(get_u32(VALTAB_HEADS + 4), 0u);
  const u32 newest = get_u32(VALTAB_HEADS + 12);
  const u32 object = obj(0), objrec = 0x7e9000;
  put_u32(object + VALTAB_OBJECT_RECORD, objrec);
  put_u32(objrec + VALTAB_RECORD_ID, 5);
  EXPECT_EQ(call<u32>(0x169920, object, 3), newest) << "the record built last";
  EXPECT_NE(get_u32(newest + VTN_NEXT), 0u);
  put_u32(objrec + VALTAB_RECORD_ID, 6);
  EXPECT_EQ(valtab_find(ctx, object, 3), 0u);
  EXPECT_EQ(valtab_find(ctx, object, 1), 0u);
  EXPECT_EQ(valtab_find(ctx, object, 9), 0u) << "no such list";
}

TEST_F(ValueTables, GridsOutsideMemoryBuildNothing) {
  const u32 g = grid({0}, {{"x", {{1, 1}}}});
  put_u32(get_u32(g + VTG_HEADER) + VTG_ROWS, 0x40000000);  // cells far past the end of RAM
  keyrec(REC, 0, 5, {{403, g}, {400, g}});
  const u32 heap_before = get_u32(script_test::HEAP_FREE_WORD);
  EXPECT_EQ(valtab_build_entry(ctx, REC), 1u);
  EXPECT_EQ(get_u32(VALTAB_HEADS), 0u);
  EXPECT_EQ(get_u32(VALTAB_HEADS + 12), 0u);
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), heap_before);
  put_u32(get_u32(g + VTG_HEADER) + VTG_ROWS, 0);  // not even a header row
  valtab_build_list(ctx, REC, 3);
  EXPECT_EQ(get_u32(VALTAB_HEADS + 12), 0u);
  put_u32(g + VTG_HEADER, 0);  // no header at all: nothing is read at address 0
  valtab_build_list(ctx, REC, 3);
  EXPECT_EQ(get_u32(VALTAB_HEADS + 12), 0u);
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), heap_before);
  // Cells, a grid table, an item list and a sub-list in the page at address 0.
  const u32 cells_in_the_page = grid({0}, {{"x", {{1, 1}}}});
  put_u32(cells_in_the_page + VTG_CELLS, 0x100);
  const u32 l = list({{"a", 1}});
  keyrec(REC, 0, 5, {{403, cells_in_the_page}, {402, 0x200}, {100, l}, {101, 0x300}, {400, g}});
  valtab_build_list(ctx, REC, 3);
  valtab_build_list(ctx, REC, 2);
  EXPECT_EQ(get_u32(VALTAB_HEADS + 12), 0u);
  EXPECT_EQ(get_u32(VALTAB_HEADS + 8), 0u);
  put_u32(g + VTG_HEADER, get_u32(cells_in_the_page + VTG_HEADER));
  valtab_build_list(ctx, REC, 0);  // the byte grids: item "a" names sub-list 101, in the page
  EXPECT_EQ(get_u32(get_u32(get_u32(VALTAB_HEADS) + VTN_DATA)), 0u);
  keyrec(REC, 0, 5, {{100, 0x400}, {400, g}});
  valtab_build_list(ctx, REC, 0);  // the item list in the page: no items
  keyrec(REC, 0, 5, {{100, 0xffffffef}, {400, g}});
  valtab_build_list(ctx, REC, 0);  // one whose count word would wrap into the page
}

TEST_F(ValueTables, NegativeColumnIndicesAreNotStored) {
  const u32 l = list({{"a", 1}});
  const u32 s1 = list({{"x", 0}});
  const u32 g = grid({u32(-4), 1}, {{"x", {{1, 0x55}, {1, 0x66}}}});
  keyrec(REC, 0, 11, {{100, l}, {101, s1}, {400, g}});
  put_u32(0x7e0ffc, 0x11111111);
  valtab_build_list(ctx, REC, 0);
  const u32 q = get_u32(get_u32(get_u32(VALTAB_HEADS) + VTN_DATA));
  EXPECT_EQ(get_u32(q + BGRID_COLUMNS), 2u);
  EXPECT_EQ(bytes(get_u32(q + BGRID_BYTES_PTR), 2), (std::vector<u8>{0, 0x66}));
}

}  // namespace value_tables_test
}  // namespace st2_test
