#include <cmath>
#include <functional>
#include <limits>

#include "tests/guest/tables/tables_fixture.h"
#include "tests/support/low_memory.h"

namespace tables_test {
namespace registry_test {

constexpr u32 CELLS = 0x200000, DST = 0x210000, COLUMN = 0x220000, LIST = 0x230000;

class Registry : public TablesTest {
 protected:
  // Cells at CELLS from (hash, value) pairs.
  void cells(std::initializer_list<std::pair<u32, u32>> list) {
    u32 at = CELLS;
    for (auto [hash, value] : list) put_words(at, {hash, value}), at += 8;
  }
  u32 column(const std::string& name) {
    put_string(COLUMN, name);
    return guest::table_column_hash(COLUMN);
  }
};

TEST_F(Registry, ColumnNamesHashWithSignedBytes) {
  // 0xC8 is -56 as a signed byte: it adds -56 and shifts by 0.
  EXPECT_EQ(column("\xC8"), 0xffffffc8u);
  EXPECT_EQ(column("a\xC8"), 97u + 97u - 56u);
  EXPECT_EQ(column(""), 0u);
  // The cell readers match by that hash.
  cells({{0xffffffc8u, F(5.0f)}});
  put_string(COLUMN, "\xC8");
  EXPECT_EQ(call<u32>(CELL_INT, COLUMN, DST, CELLS, 1), 1u);
  EXPECT_EQ(get_u32(DST), 5u);
}

TEST_F(Registry, IntegerCellsTruncateAndSaturate) {
  const u32 hash = column("n");
  struct Case {
    f32 value;
    u32 stored;
  };
  const Case cases[] = {
      {3.99f, 3},
      {-3.99f, u32(-3)},
      {3.0e9f, 0x7fffffff},
      {-3.0e9f, 0x80000000},
      {2147483648.0f, 0x7fffffff},
      {-2147483648.0f, 0x80000000},
      {std::numeric_limits<f32>::quiet_NaN(), 0x7fffffff},
      {-std::numeric_limits<f32>::quiet_NaN(), 0x7fffffff},
      {-std::numeric_limits<f32>::infinity(), 0x80000000},
      {-0.0f, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    cells({{hash, F(k.value)}});
    put_u32(DST, 0x5a5a5a5a);
    EXPECT_EQ(call<u32>(CELL_INT, COLUMN, DST, CELLS, 1), 1u);
    EXPECT_EQ(get_u32(DST), k.stored);
  }
}

TEST_F(Registry, ReadersTakeTheFirstMatchingCellAndLeaveAbsentFieldsAlone) {
  const u32 hash = column("speed");
  cells({{hash + 1, F(1.0f)}, {hash, F(-0.0f)}, {hash, F(7.0f)}});
  // float: the bits unchanged, the first match wins
  put_u32(DST, 0);
  EXPECT_EQ(call<u32>(CELL_FLOAT, COLUMN, DST, CELLS, 3), 1u);
  EXPECT_EQ(get_u32(DST), 0x80000000u);
  // truth values: -0.0 is a non-zero word
  put_u8(DST, 9);
  EXPECT_EQ(call<u32>(CELL_BOOL, COLUMN, DST, CELLS, 3), 1u);
  EXPECT_EQ(get_u8(DST), 1);
  cells({{hash, F(0.0f)}});
  EXPECT_EQ(call<u32>(CELL_BOOL, COLUMN, DST, CELLS, 1), 1u);
  EXPECT_EQ(get_u8(DST), 0);
  EXPECT_EQ(get_u8(DST + 1), 0) << "one byte only";
  // absent, or no cells examined: 0 and the destination kept
  for (s32 count : {0, -1}) {
    put_u32(DST, 0x11223344);
    EXPECT_EQ(call<u32>(CELL_INT, COLUMN, DST, CELLS, count), 0u);
    EXPECT_EQ(call<u32>(CELL_FLOAT, COLUMN, DST, CELLS, count), 0u);
    EXPECT_EQ(call<u32>(CELL_BOOL, COLUMN, DST, CELLS, count), 0u);
    EXPECT_EQ(get_u32(DST), 0x11223344u);
  }
  put_string(COLUMN, "other");
  EXPECT_EQ(call<u32>(CELL_INT, COLUMN, DST, CELLS, 1), 0u);
}

TEST_F(Registry, TextAndReferenceCellsPointIntoTheCategoryImage) {
  ImageBuilder b;
  const u32 name = b.text("Harbour");
  plant(b);
  call<u32>(TABLE_REGISTER, 5, 16, IMAGE, 0x300000);
  const u32 hash = column("name");
  cells({{hash, name}});
  put_string(DST, "xxxxxxxxxxxx");
  EXPECT_EQ(call<u32>(CELL_TEXT, COLUMN, DST, CELLS, 1, 5), 1u);
  EXPECT_EQ(get_string(DST), "Harbour");
  EXPECT_EQ(get_u8(DST + 8), 'x') << "the terminator and nothing more";
  for (u32 entry : {CELL_REF, CELL_REF_2}) {
    EXPECT_EQ(call<u32>(entry, COLUMN, CELLS, 1, 5), IMAGE + name);
    EXPECT_EQ(call<u32>(entry, COLUMN, CELLS, 0, 5), 0u);
  }
  EXPECT_EQ(call<u32>(CELL_TEXT, COLUMN, DST, CELLS, 0, 5), 0u);
}

TEST_F(Registry, RegisterStoresOnlyValidCategories) {
  EXPECT_EQ(call<u32>(TABLE_REGISTER, 3, 160, IMAGE, 0x300000), 1u);
  EXPECT_EQ(slot_word(3, 0), IMAGE);
  EXPECT_EQ(slot_word(3, 4), 0x300000u);
  EXPECT_EQ(slot_word(3, 8), 160u);
  EXPECT_EQ(call<u32>(TABLE_REGISTER, 3, 20, IMAGE2, 0x310000), 1u) << "a later call replaces";
  EXPECT_EQ(slot_word(3, 0), IMAGE2);
  EXPECT_EQ(slot_word(3, 8), 20u);
  EXPECT_EQ(call<u32>(TABLE_REGISTER, 23, 96, IMAGE, 0x320000), 1u);
  for (s32 bad : {24, -1}) {
    put_u32(guest::TABLE_REGISTRY + 12 * 24, 0xabcdef01);  // the word behind the registry
    EXPECT_EQ(call<u32>(TABLE_REGISTER, bad, 1, 2, 3), 0u);
    EXPECT_EQ(get_u32(guest::TABLE_REGISTRY + 12 * 24), 0xabcdef01u);
    EXPECT_EQ(get_u32(guest::TABLE_REGISTRY - 12), 0u);
  }
}

TEST_F(Registry, FindWalksTheRecordsById) {
  constexpr u32 RECORDS = 0x300000;
  ImageBuilder b;
  for (int i = 0; i < 4; ++i) b.row();
  plant(b);
  put_words(RECORDS, {7, 0xa, u32(-1), 0xb, 9, 0xc, 7, 0xd});  // 8-byte records
  call<u32>(TABLE_REGISTER, 2, 8, IMAGE, RECORDS);
  EXPECT_EQ(call<u32>(TABLE_FIND, 2, 7), RECORDS) << "the first of two";
  EXPECT_EQ(call<u32>(TABLE_FIND, 2, 9), RECORDS + 16);
  EXPECT_EQ(call<u32>(TABLE_FIND, 2, -1), 0u) << "-1 is never found";
  EXPECT_EQ(call<u32>(TABLE_FIND, 2, 8), 0u);
  EXPECT_EQ(call<u32>(TABLE_FIND, 7, 7), 0u) << "a category never loaded";
  EXPECT_EQ(call<s32>(TABLE_ROW_COUNT, 2), 4);
  EXPECT_EQ(call<u32>(TABLE_RECORD_AT, 2, 3), RECORDS + 24);
  EXPECT_EQ(call<u32>(TABLE_RECORD_AT, 2, 10), RECORDS + 80) << "no index check";
  for (u32 rows : {0u, 0xffffffffu}) {
    put_u32(IMAGE + 12, rows);
    EXPECT_EQ(call<u32>(TABLE_FIND, 2, 7), 0u);
  }
}

// A category never loaded has no rows, where its row count was read from an image at address 0;
// one outside the registry has no records (one line), where the words behind the registry
// (category 15's record) were taken for its slot.
TEST_F(Registry, UnloadedAndUnknownCategoriesHaveNoRecords) {
  constexpr u32 RECORDS = 0x300000;
  test::low_page_plant();
  EXPECT_EQ(call<s32>(TABLE_ROW_COUNT, 7), 0);
  EXPECT_EQ(call<u32>(TABLE_FIND, 7, s32(test::low_page_word(0))), 0u);
  ImageBuilder b;
  b.row();
  plant(b);
  put_words(guest::TABLE_REGISTRY + 12 * 24, {IMAGE, RECORDS, 8});
  put_words(RECORDS, {7, 0});
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(TABLE_FIND, 24, 7), 0u);
  EXPECT_EQ(call<s32>(TABLE_ROW_COUNT, 24), 0);
  const std::string line = "[tables] category 24 is none of the registry's 24: no records\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
}

TEST_F(Registry, HeaderCheckLogsEachFault) {
  struct Case {
    const char* signature;
    u32 version;
    u32 result;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"TBL!", 1, 1, {}},
      {"TBL?", 1, 0, {"bad signature"}},
      {"XBL!", 1, 0, {"bad signature"}},
      {"TBL!", 2, 0, {"bad version 2"}},
      {"TBX!", 0, 0, {"bad signature", "bad version 0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.signature + std::to_string(k.version));
    guest::log_clear(ctx);
    put_string(IMAGE, k.signature);
    put_u32(IMAGE + 4, k.version);
    EXPECT_EQ(call<u32>(TABLE_IMAGE_CHECK, IMAGE), k.result);
    EXPECT_EQ(log_lines(), k.lines);
  }
}

TEST_F(Registry, IntegerListsStopAtTheMaximum) {
  struct Case {
    std::string text;
    s32 maximum;
    std::vector<s32> values;
  };
  const Case cases[] = {
      {"4 -5 6", 2, {4, -5}},
      {"4,-5, 6", 8, {4, -5, 6}},
      {"", 4, {}},
      {" , ", 4, {}},
      {"12", 0, {}},
      // a text beyond the 255 characters of the buffer is cut there
      {std::string(250, ' ') + "12 345", 4, {12, 34}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    put_string(0x240000, k.text);
    for (u32 i = 0; i < 5; ++i) put_u32(LIST + 4 * i, 0xeeeeeeee);
    EXPECT_EQ(call<s32>(PARSE_INT_LIST, 0x240000, LIST, k.maximum), s32(k.values.size()));
    for (size_t i = 0; i < k.values.size(); ++i)
      EXPECT_EQ(s32(get_u32(LIST + 4 * u32(i))), k.values[i]);
    EXPECT_EQ(get_u32(LIST + 4 * u32(k.values.size())), 0xeeeeeeeeu);
  }
}

// Images that break the layout are refused before anything is registered or allocated (the
// category-13 loader stands for every category).
TEST_F(Registry, BadLayoutsFailTheLoadBeforeAnyRow) {
  const u32 name = 0x36b130;
  struct Case {
    const char* what;
    u32 at;
    std::function<void(ImageBuilder&)> build;
    std::function<void(u32)> damage;
  };
  const u32 hname = col(name), hid = col(0x36b138);
  auto first_row = [this](u32 image) { return image + get_u32(image + 16); };
  const Case cases[] = {
      {"negative cell count", IMAGE, [&](ImageBuilder& b) { b.row().cell(hid, F(1)); },
       [&](u32 image) { put_u32(first_row(image), 0xfffffffe); }},
      {"cells beyond the end of RAM", 0x1ffffc0, [&](ImageBuilder& b) { b.row().cell(hid, F(1)); },
       [&](u32 image) { put_u32(first_row(image), 100); }},
      {"first row beyond memory", IMAGE, [&](ImageBuilder& b) { b.row(); },
       [&](u32 image) { put_u32(image + 16, 0x3000000); }},
      {"row count beyond the rows", 0x1ff0000, [&](ImageBuilder& b) { b.row().cell(hid, F(1)); },
       [&](u32 image) { put_u32(image + 12, 0x7fffffff); }},
      {"text offset outside", IMAGE, [&](ImageBuilder& b) { b.row().cell(hname, 0x2000000); },
       [](u32) {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ImageBuilder b;
    k.build(b);
    plant(b, k.at);
    k.damage(k.at);
    put_u32(guest::TABLE13_IMAGE, 0);
    put_u32(guest::TABLE_REGISTRY + 12 * 13, 0);
    const u32 used = heap_used();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(LOAD_13, k.at), 0u);
    const std::string diag = testing::internal::GetCapturedStderr();
    EXPECT_NE(diag.find("[tables] image"), std::string::npos) << diag;
    EXPECT_EQ(slot_word(13, 0), 0u) << "nothing registered";
    EXPECT_EQ(heap_used(), used) << "no memory taken";
    EXPECT_EQ(get_u32(guest::TABLE13_IMAGE), k.at) << "the image global is set first";
    EXPECT_EQ(get_u32(guest::TABLE13_RECORDS), 0u) << "the records global is left as it was";
  }
}

TEST_F(Registry, RecordsThatDoNotFitTheHeapFailTheLoad) {
  ImageBuilder b;
  for (int i = 0; i < 50; ++i) b.row();
  plant(b);
  put_u32(HEAP_FREE_WORD, 200 * 50);  // less than 50 records of 200 bytes and the reserve
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(LOAD_13, IMAGE), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no heap"), std::string::npos);
  EXPECT_EQ(slot_word(13, 0), 0u);
  EXPECT_EQ(get_u32(guest::TABLE13_IMAGE), IMAGE);
  EXPECT_EQ(get_u32(guest::TABLE13_RECORDS), 0u);
}

// ---- a category forgotten ----

// The loaders of the registry's own categories, as a level's load calls them (category 20 with
// the level's path).
constexpr u32 LEVEL_PATH = 0x250000;
struct CategoryLoader {
  u32 category;
  u32 (*load)(GuestContext&, u32);
};
u32 load_20(GuestContext& c, u32 image) { return guest::table_load_20(c, image, LEVEL_PATH); }
constexpr CategoryLoader LOADERS[] = {
    {0, guest::table_load_0},   {1, guest::table_load_1},   {2, guest::table_load_2},
    {3, guest::table_load_3},   {4, guest::table_load_4},   {5, guest::table_load_5},
    {6, guest::table_load_6},   {8, guest::table_load_8},   {9, guest::table_load_9},
    {10, guest::table_load_10}, {11, guest::table_load_11}, {12, guest::table_load_12},
    {13, guest::table_load_13}, {14, guest::table_load_14}, {15, guest::table_load_15},
    {16, guest::table_load_16}, {17, guest::table_load_17}, {19, guest::table_load_19},
    {20, load_20},              {21, guest::table_load_21},
};

class Forgotten : public Registry {
 protected:
  // What the loaders and their derived steps write besides the records: the registry, the pair
  // key map, the categories' globals and the interface sound hook (not category 15's fixed
  // record, which holds values, nor the records, which lie on the heap).
  std::vector<u8> words() {
    std::vector<u8> out;
    for (auto [lo, hi] : {std::pair{guest::TABLE_REGISTRY, guest::TABLE15_RECORD},
                          std::pair{guest::PAIR_KEY_MAP, guest::PAIR_KEY_MAP + 100},
                          std::pair{0x3995b0u, 0x399680u},
                          std::pair{guest::UI_SOUND_HOOK, guest::UI_SOUND_HOOK + 4}}) {
      const std::vector<u8> b = get_bytes(lo, hi - lo);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
  // One row that every loader reads something of: an id, the fallback names of categories 14
  // and 17, and a pair of category 4 (so that its index is made).
  void plant_row() {
    ImageBuilder b;
    const u32 one = b.text("1"), name = b.text("Default");
    b.row().cellf(col(0x3699f8), 1.0f).cell(col(0x369718), name).cell(col(0x36b370), name);
    for (u32 column : {0x36b408u, 0x36b420u, 0x36b430u}) b.cell(col(column), one);
    plant(b);
  }
};

// A category forgotten, as a level's release forgets each, keeps nothing of its load: the
// registry's and the globals' words are as they were before it, whatever it selected, indexed
// or hooked since; the other categories keep theirs. Its lookups then find nothing.
TEST_F(Forgotten, ACategoryKeepsNothingOfItsLoad) {
  put_string(LEVEL_PATH, "LEVELS/L01.PAK");
  plant_row();
  for (u32 k = 0; k < guest::TABLE_CATEGORY_COUNT; ++k) guest::table_forget(ctx, k);
  const std::vector<u8> rest = words();
  for (const CategoryLoader& l : LOADERS) {
    SCOPED_TRACE(l.category);
    ASSERT_EQ(l.load(ctx, IMAGE), 1u);
    // what the game selects of its records once they are loaded
    if (l.category == 14) guest::table_select_14(ctx, LEVEL_PATH);
    if (l.category == 21) guest::table_select_21(ctx, 1);
    ASSERT_NE(words(), rest) << "the load set words";
    const u32 other = l.category == 13 ? 12 : 13;
    ASSERT_EQ((other == 13 ? guest::table_load_13 : guest::table_load_12)(ctx, IMAGE), 1u);
    const u32 other_image = slot_word(other, 0), other_records = slot_word(other, 4);
    guest::table_forget(ctx, l.category);
    EXPECT_EQ(slot_word(other, 0), other_image) << "another category keeps its own";
    EXPECT_EQ(slot_word(other, 4), other_records);
    guest::table_forget(ctx, other);
    EXPECT_EQ(words(), rest);
  }
  EXPECT_EQ(call<u32>(FIND_13, IMAGE + 0x100), 0u);
  EXPECT_EQ(guest::table_find_17_by_name(ctx, LEVEL_PATH), 0u) << "no fallback record";
  EXPECT_EQ(guest::table_find_4_pair(ctx, 1, 1, 1, 0, 0), 0u);
  EXPECT_EQ(guest::table_get_selected_21(ctx), 0u);
  EXPECT_EQ(get_u32(guest::UI_SOUND_HOOK), 0u);
}

// A forgotten category whose next image is refused (the menus' after a level's, with the wrong
// version) holds that image and no records: its lookups walk no rows, its scalings write none,
// though the refused header counts rows. Nor does the registry answer from address 0: a category
// not loaded has no rows, and an image at 0 is none, whatever low memory holds.
TEST_F(Forgotten, NoLookupFollowsTheRecordsOfNone) {
  constexpr u32 LOW_BYTES = 0x800;
  for (u32 k = 0; k < guest::TABLE_CATEGORY_COUNT; ++k) guest::table_forget(ctx, k);
  // low memory as a table of records would lie there: a name at each 4 + n x 4 bytes, a valid
  // header at 0, a row count at 12
  for (u32 a = 0; a < LOW_BYTES; a += 4) put_u32(a, 0x746c7561);  // "ault"
  for (u32 size : {556u, 200u, 188u, 304u, 172u}) put_string(size + 4, "Default");
  put_string(0, "TBL!");
  put_u32(4, 1);
  put_u32(12, 3);
  const std::vector<u8> low = get_bytes(0, LOW_BYTES);
  EXPECT_EQ(call<s32>(TABLE_ROW_COUNT, 13), 0);
  EXPECT_EQ(call<u32>(TABLE_IMAGE_CHECK, 0), 0u);
  ImageBuilder b;
  for (int i = 0; i < 3; ++i) b.row();
  plant(b, IMAGE, 2);
  put_string(SCRATCH, "Default");
  for (u32 entry : {LOAD_0, LOAD_13, LOAD_12, LOAD_1, LOAD_6})
    EXPECT_EQ(call<u32>(entry, IMAGE), 0u);
  EXPECT_EQ(get_u32(guest::TABLE13_IMAGE), IMAGE) << "the image global holds the refused image";
  EXPECT_EQ(get_u32(guest::TABLE13_RECORDS), 0u);
  for (u32 find : {FIND_0, FIND_13, FIND_12, FIND_1}) EXPECT_EQ(call<u32>(find, SCRATCH), 0u);
  call<void>(SCALE_0, 2.0f);
  call<void>(SCALE_6, 2.0f);
  EXPECT_EQ(get_bytes(0, LOW_BYTES), low);
}

}  // namespace registry_test
}  // namespace tables_test
