// What every category loader shares: the log lines, the header check, the layout check of the
// image before anything is allocated, registration, the globals on a failure (the image global
// set first, the rest kept), the overlap and row checks.
#include "guest/tables/table_loader.h"
#include "tests/guest/tables/tables_fixture.h"
#include "tests/support/low_memory.h"

namespace tables_test {
namespace groups_test {

struct Loader {
  u32 entry, category, image_global, records_global, record_size;
  const char* name;  // the log lines' tag
  u32 text_column;   // a text or list column of the category, 0 for none
};
constexpr u32 NONE = 0;
const Loader LOADERS[] = {
    {LOAD_0, 0, guest::TABLE0_IMAGE, guest::TABLE0_RECORDS, 556, "0", 0x369fd0},
    {LOAD_3, 3, guest::TABLE3_IMAGE, guest::TABLE3_RECORDS, 160, "3", 0x369418},
    {LOAD_13, 13, guest::TABLE13_IMAGE, guest::TABLE13_RECORDS, 200, "13", 0x36b130},
    {LOAD_14, 14, guest::TABLE14_IMAGE, guest::TABLE14_RECORDS, 180, "14", 0x369718},
    {LOAD_1, 1, guest::TABLE1_IMAGE, guest::TABLE1_RECORDS, 304, "1", 0x36c778},
    {LOAD_2, 2, guest::TABLE2_IMAGE, guest::TABLE2_RECORDS, 116, "2", 0x36c2a0},
    {LOAD_4, 4, guest::TABLE4_IMAGE, guest::TABLE4_RECORDS, 320, "4", 0x36b408},
    {LOAD_5, 5, guest::TABLE5_IMAGE, guest::TABLE5_RECORDS, 212, "5", 0x36b8b0},
    {LOAD_6, 6, guest::TABLE6_IMAGE, guest::TABLE6_RECORDS, 172, "6", 0x36b808},
    {LOAD_8, 8, guest::TABLE8_IMAGE, guest::TABLE8_RECORDS, 100, "8", NONE},
    {LOAD_9, 9, guest::TABLE9_IMAGE, guest::TABLE9_RECORDS, 12, "9", 0x369998},
    {LOAD_10, 10, guest::TABLE10_IMAGE, guest::TABLE10_RECORDS, 24, "10", NONE},
    {LOAD_11, 11, guest::TABLE11_IMAGE, guest::TABLE11_RECORDS, 100, "11", 0x36af70},
    {LOAD_12, 12, guest::TABLE12_IMAGE, guest::TABLE12_RECORDS, 188, "12", 0x36c3b0},
    {LOAD_16, 16, guest::TABLE16_IMAGE, guest::TABLE16_RECORDS, 12, "16", NONE},
    {LOAD_17, 17, guest::TABLE17_IMAGE, guest::TABLE17_RECORDS, 76, "17", 0x36b370},
    {LOAD_19, 19, guest::TABLE19_IMAGE, guest::TABLE19_RECORDS, 12, "19", NONE},
    {LOAD_20, 20, guest::TABLE20_IMAGE, guest::TABLE20_RECORDS, 44, "20", 0x36b6c8},
    {LOAD_21, 21, guest::TABLE21_IMAGE, guest::TABLE21_RECORDS, 32, "21", NONE},
};

class CategoryGroups : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    put_string(PATH, "castle");
  }
  u32 run(const Loader& l, u32 image) { return call<u32>(l.entry, image, PATH); }
  static constexpr u32 PATH = 0x310000;
};

TEST_F(CategoryGroups, LoadRegistersTheRecordsAndLogsTwoLines) {
  for (const Loader& l : LOADERS) {
    SCOPED_TRACE(l.name);
    ImageBuilder b;
    b.row();
    b.row();
    b.row();
    const u32 used = heap_used();
    ASSERT_EQ(run(l, plant(b)), 1u);
    const u32 records = get_u32(l.records_global);
    EXPECT_EQ(get_u32(l.image_global), IMAGE);
    EXPECT_EQ(records, HEAP + used);
    EXPECT_EQ(heap_used() - used, (3 * l.record_size + 15) / 16 * 16);
    EXPECT_EQ(slot_word(l.category, 0), IMAGE);
    EXPECT_EQ(slot_word(l.category, 4), records);
    EXPECT_EQ(slot_word(l.category, 8), l.record_size);
    const std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], std::string("b") + l.name);
    EXPECT_EQ(lines.back(), std::string("r") + l.name + " 3");
  }
}

// A wrong signature or version: 0 at once after the header check's own line, nothing taken from
// the heap, the slot untouched; the image global holds the new image (stored first), the records
// global keeps its value.
TEST_F(CategoryGroups, BadHeaderFailsBeforeAnythingIsTaken) {
  for (const Loader& l : LOADERS) {
    SCOPED_TRACE(l.name);
    guest::log_clear(ctx);
    put_u32(l.image_global, 0x3333);
    put_u32(l.records_global, 0x4444);
    ImageBuilder b;
    b.row();
    std::vector<u8> bytes = b.bytes();
    bytes[2] = '?';
    put_bytes(IMAGE, bytes);
    EXPECT_EQ(run(l, IMAGE), 0u);
    put_bytes(IMAGE, b.bytes(2));
    EXPECT_EQ(run(l, IMAGE), 0u);
    EXPECT_EQ(heap_used(), 0u);
    EXPECT_EQ(slot_word(l.category, 0), 0u);
    EXPECT_EQ(get_u32(l.image_global), IMAGE);
    EXPECT_EQ(get_u32(l.records_global), 0x4444u);
    const std::string before = std::string("b") + l.name;
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{before, "bad signature", before, "bad version 2"}));
  }
}

// Images whose rows, cells or text offsets leave the memory that holds them are refused like a
// bad header.
TEST_F(CategoryGroups, ImagesOutsideTheirMemoryAreRefused) {
  constexpr u32 END = 0x2000000;  // the end of RAM
  for (const Loader& l : LOADERS) {
    SCOPED_TRACE(l.name);
    struct Case {
      const char* what;
      std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"rows beyond the end",
         [&] {
           ImageBuilder b;
           b.row();
           put_bytes(IMAGE, b.bytes());
           put_u32(IMAGE + 12, 0x7fffffff);
         }},
        {"first row beyond the end",
         [&] {
           ImageBuilder b;
           b.row();
           put_bytes(IMAGE, b.bytes());
           put_u32(IMAGE + 16, END - IMAGE);
         }},
        {"cells beyond the end",
         [&] {
           ImageBuilder b;
           b.row();
           put_bytes(IMAGE, b.bytes());
           put_u32(IMAGE + 20, 0x10000000);
         }},
        {"negative cell count",
         [&] {
           ImageBuilder b;
           b.row();
           b.row();
           put_bytes(IMAGE, b.bytes());
           put_u32(IMAGE + 20, 0xffffffff);
         }},
        {"header at the end of memory", [&] { put_bytes(END - 12, {'T', 'B', 'L', '!', 1}); }},
        {"text offset beyond the end",
         [&] {
           if (l.text_column == 0) return;
           ImageBuilder b;
           b.row().cell(col(l.text_column), END - IMAGE);
           put_bytes(IMAGE, b.bytes());
         }},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      const bool header_at_end = std::string(k.what) == "header at the end of memory";
      if (std::string(k.what) == "text offset beyond the end" && l.text_column == 0) continue;
      k.plant();
      EXPECT_EQ(run(l, header_at_end ? END - 12 : IMAGE), 0u);
      EXPECT_EQ(heap_used(), 0u);
      EXPECT_EQ(slot_word(l.category, 0), 0u);
    }
  }
}

// A reload that fails keeps the category's earlier records and registry slot while its image
// global names the rejected image; the lookups read that image's row count against the old
// array no further than the array's memory.
TEST_F(CategoryGroups, FailedReloadKeepsTheEarlierRecords) {
  ImageBuilder b;
  const u32 name = b.text("Gate");
  b.row().cell(col(0x36c3b0), name).cellf(col(0x36c3b8), 4.0f);
  ASSERT_EQ(call<u32>(LOAD_12, plant(b)), 1u);
  const u32 records = get_u32(guest::TABLE12_RECORDS);
  ImageBuilder bad;
  bad.row();
  put_bytes(IMAGE2, bad.bytes(7));
  put_u32(IMAGE2 + 12, 0x7fffffff);
  EXPECT_EQ(call<u32>(LOAD_12, IMAGE2), 0u);
  put_bytes(IMAGE2, bad.bytes());
  put_u32(IMAGE2 + 12, 0x7fffffff);  // passes the header check, fails the layout check
  EXPECT_EQ(call<u32>(LOAD_12, IMAGE2), 0u);
  EXPECT_EQ(get_u32(guest::TABLE12_IMAGE), IMAGE2);
  EXPECT_EQ(get_u32(guest::TABLE12_RECORDS), records);
  EXPECT_EQ(slot_word(12, 0), IMAGE);
  put_string(SCRATCH, "GATE");
  EXPECT_EQ(call<u32>(FIND_12, SCRATCH), records);
  put_string(SCRATCH, "wall");
  EXPECT_EQ(call<u32>(FIND_12, SCRATCH), 0u);
}

// A first load that fails leaves the category's image global naming the rejected image and no
// record array: the lookups and the passes over the records walk none, whatever row count the
// image claims, and find nothing.
TEST_F(CategoryGroups, AFailedFirstLoadLeavesNoRecordsToWalk) {
  constexpr u32 NAME = 0x320000;
  put_string(NAME, "Gate");
  const struct {
    u32 load, records_global, lookup;
    bool by_name, scale;
  } cases[] = {
      {LOAD_0, guest::TABLE0_RECORDS, FIND_0, true, false},
      {LOAD_0, guest::TABLE0_RECORDS, SCALE_0, false, true},
      {LOAD_1, guest::TABLE1_RECORDS, FIND_1, true, false},
      {LOAD_4, guest::TABLE4_RECORDS, INDEX_4, false, false},
      {LOAD_5, guest::TABLE5_RECORDS, FIND_5, false, false},
      {LOAD_6, guest::TABLE6_RECORDS, SCALE_6, false, true},
      {LOAD_12, guest::TABLE12_RECORDS, FIND_12, true, false},
      {LOAD_13, guest::TABLE13_RECORDS, FIND_13, true, false},
      {LOAD_14, guest::TABLE14_RECORDS, FIND_14, true, false},
      {LOAD_17, guest::TABLE17_RECORDS, FIND_17, true, false},
      {LOAD_19, guest::TABLE19_RECORDS, FIND_19, false, false},
      {LOAD_20, guest::TABLE20_RECORDS, FIND_20, true, false},
  };
  ImageBuilder bad;
  bad.row();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.lookup);
    put_bytes(IMAGE2, bad.bytes());
    put_u32(IMAGE2 + 12, 0x7fffffff);  // passes the header check, fails the layout check
    EXPECT_EQ(call<u32>(k.load, IMAGE2, PATH), 0u);
    ASSERT_EQ(get_u32(k.records_global), 0u);
    if (k.scale)
      call<void>(k.lookup, 2.0f);
    else
      EXPECT_EQ(call<u32>(k.lookup, k.by_name ? NAME : 0u), 0u);
  }
}

// An image whose rows reach into the memory the heap hands out for its records would be
// overwritten while it is read: refused before registering, the records global as it was.
TEST_F(CategoryGroups, RecordsOverlappingTheRowsAreRefused) {
  for (const Loader& l : LOADERS) {
    SCOPED_TRACE(l.name);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    guest::heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    ImageBuilder b;
    for (int i = 0; i < 4; ++i) b.row().cellf(col(0x36c3b8), f32(i));
    EXPECT_EQ(run(l, plant(b, HEAP)), 0u);
    EXPECT_EQ(slot_word(l.category, 0), 0u);
    EXPECT_EQ(get_u32(l.image_global), HEAP);
    EXPECT_EQ(get_u32(l.records_global), 0u);
    EXPECT_EQ(get_u32(HEAP + 20), 1u);  // the first row is untouched
  }
}

// A row whose cell count changes under the load (memory written meanwhile overlaps the image)
// ends the load where the row walk would leave the image. The walk every loader runs its rows
// through, with category 2's globals and id field; the first row's work stands for such a write
// and changes the second row.
TEST_F(CategoryGroups, RowChangedDuringTheLoadEndsIt) {
  static constexpr guest::TableField ID[] = {guest::table_int_field(0, 0x36c0a0, -1)};
  const guest::TableLoaderDesc loader{2, 116, guest::TABLE2_IMAGE, guest::TABLE2_RECORDS,
                                      SCRATCH + 0x800, SCRATCH + 0x800, ID};
  put_string(SCRATCH + 0x800, "load\n");
  for (u32 count : {0x00100000u, 0x80000000u}) {  // past the image's rows; negative
    SCOPED_TRACE(count);
    ImageBuilder b;
    b.row().cellf(col(0x36c0a0), 1.0f);
    b.row().cellf(col(0x36c0a0), 2.0f);
    b.row().cellf(col(0x36c0a0), 3.0f);
    const u32 second_row = IMAGE + 20 + 12;
    plant(b);
    guest::TableLoad load;
    ASSERT_TRUE(guest::table_load_begin(ctx, loader, IMAGE, load));
    std::vector<u32> ids;
    const u32 result = guest::table_for_each_row(
        ctx, loader, load, 0x13b000, [&](u32 record, u32 cells, s32 n) {
          guest::table_read_fields(ctx, ID, record, cells, n, 2);
          ids.push_back(get_u32(record));
          if (ids.size() == 1) put_u32(second_row, count);
          return true;
        });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(slot_word(2, 0), IMAGE);  // registered with the rows read before
    EXPECT_EQ(ids, (std::vector<u32>{1}));  // the second row was never read
  }
}

// Category 0's elements, like category 9's, may not overlap rows still to be read.
TEST_F(CategoryGroups, Category0ElementsOverlappingTheRowsEndTheLoad) {
  ImageBuilder b;
  const u32 vector = b.words({5, F(1), F(2), F(3), F(4), F(5)});
  const u32 list = b.words({3, 0, 0, vector, 0, 0, vector, 0, 0, vector});
  b.row().cellf(col(0x369fd8), 1.0f).cell(col(0x36aeb8), list);
  // The record array takes the first 560 bytes of the heap; the elements would follow it.
  EXPECT_EQ(call<u32>(LOAD_0, plant(b, HEAP + 0x300)), 0u);
  EXPECT_EQ(slot_word(0, 0), HEAP + 0x300);
  EXPECT_EQ(get_u32(record(guest::TABLE0_RECORDS, 556, 0) + 548), 0u) << "no elements stored";
}

// A text offset just inside the memory of the image is read and cut at the end of the memory.
TEST_F(CategoryGroups, TextRunningToTheEndOfMemoryIsCut) {
  constexpr u32 END = 0x2000000, AT = END - 0x100;
  ImageBuilder b;
  b.row().cell(col(0x36af70), END - 3 - AT);  // category 11's name: the last three bytes
  put_bytes(AT, b.bytes());
  put_bytes(END - 3, {'a', 'b', 'c'});
  ASSERT_EQ(call<u32>(LOAD_11, AT), 1u);
  EXPECT_EQ(get_string(get_u32(guest::TABLE11_RECORDS) + 4), "abc");
}

}  // namespace groups_test
}  // namespace tables_test
