// The named-record table: its loader, the selection by a path's base name, the selected
// record's getters, and the lookups: by name ignoring case, an entry's values through its
// enabled flag and name, and the largest values over the profile's entries.
#include "guest/game_state/game_state.h"
#include "guest/small_systems/named_records.h"
#include "guest/tables/tables.h"
#include "tests/guest/tables/tables_fixture.h"
#include "tests/support/guest_fixture.h"

namespace {

using namespace guest;

// Checks the named-record table in two halves, each with its own fixture. The first writes
// records, row count and profile entries straight into guest memory, so the lookups are tested
// without the loader. The second builds table images, passes them to the loader's entry and
// follows a record from its cells through selection by path to the getters. Both halves work on
// the same guest globals, the image and records pointers.
constexpr u32 IMAGE = 0x600000, RECORDS = 0x601000, NAMES = 0x610000;

// Points the table's two globals at fixed scratch memory. Of the image just the row count is
// filled in, by record().
class NamedRecords : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(NAMEDREC_IMAGE, IMAGE);
    put_u32(NAMEDREC_RECORDS, RECORDS);
  }
  // Row `row`: name, floats +36, +44, +60 and the label word.
  u32 record(u32 row, const char* name, f32 v36, f32 v44, f32 v60, u32 label) {
    const u32 r = RECORDS + NAMEDREC_BYTES * row;
    put_string(r + NREC_NAME, name);
    put_f32(r + NREC_VALUE1, v36);
    put_f32(r + NREC_VALUE44, v44);
    put_f32(r + NREC_VALUE0, v60);
    put_u32(r + NREC_LABEL, label);
    // The count becomes this row plus one, so rows must be added in rising order: adding row 0
    // after row 1 would hide row 1 from the lookups.
    put_u32(IMAGE + TIMAGE_ROW_COUNT, row + 1);
    return r;
  }
  void entry(s32 index, const char* name, bool enabled) {
    const u32 e = PROFILE_RECORD + PRF_ENTRIES + PEN_BYTES * u32(index);
    put_string(NAMES + 0x40 * u32(index), name);
    // The entry holds the address of its name, not the text, so each index has its own 0x40-byte
    // slot, room for 63 characters and the terminator.
    put_u32(e + PEN_NAME_ARG, NAMES + 0x40 * u32(index));
    put_u8(e + PEN_ENABLED, enabled ? 1 : 0);
  }
};

TEST_F(NamedRecords, FindIgnoresCaseAndStopsAtTheRows) {
  const u32 a = record(0, "alpha", 1, 2, 3, 0);
  const u32 b = record(1, "Beta", 1, 2, 3, 0);
  put_string(NAMES, "BETA");
  put_string(NAMES + 0x40, "ALPHA");
  put_string(NAMES + 0x80, "gamma");
  EXPECT_EQ(namedrec_find(ctx, NAMES), b);
  EXPECT_EQ(namedrec_find(ctx, NAMES + 0x40), a);
  EXPECT_EQ(namedrec_find(ctx, NAMES + 0x80), 0u);
  EXPECT_EQ(namedrec_find(ctx, 0), 0u);
  // Row 1 still lies in memory with its name intact; the lower count alone hides it.
  put_u32(IMAGE + TIMAGE_ROW_COUNT, 1);
  EXPECT_EQ(namedrec_find(ctx, NAMES), 0u) << "only the image's rows";
  // The records pointer stays set, so a zero image pointer is enough to make the search give 0.
  put_u32(NAMEDREC_IMAGE, 0);
  EXPECT_EQ(namedrec_find(ctx, NAMES + 0x40), 0u) << "no table loaded";
}

TEST_F(NamedRecords, EntryValuesAndTheirMaxima) {
  record(0, "one", 10, 4, 100, 0);
  record(1, "two", 30, 2, 50, 7);
  record(2, "three", 20, 9, 70, 7);
  entry(0, "one", true);
  entry(1, "two", true);
  entry(2, "three", false);  // disabled: counts as 0
  entry(3, "nobody", true);  // no record: 0
  struct Case {
    s32 which, index;
    f32 value, value44;
  };
  // Kind 0 reads the +60 float, kinds 1 and 5 the +36 float: entry 0 gives 100 for kind 0 and 10
  // for kind 1. Entries 2 and 3 both give 0, one for being disabled, the other for naming no
  // record.
  const Case cases[] = {{0, 0, 100, 4}, {1, 0, 10, 4}, {5, 1, 30, 2}, {0, 2, 0, 0}, {1, 3, 0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(namedrec_entry_value(ctx, k.which, k.index), k.value) << k.index;
    EXPECT_EQ(namedrec_entry_value44(ctx, k.index), k.value44) << k.index;
  }
  EXPECT_EQ(namedrec_entry_value_max(ctx, 1), 30.0f);
  // Record "one" has the largest +60 value, 100, but its label is 0, so it is passed over and the
  // 50 of "two" wins.
  EXPECT_EQ(namedrec_entry_value_max(ctx, 0), 50.0f) << "kind 0 counts only labelled records";
  EXPECT_EQ(namedrec_entry_value44_max(ctx), 4.0f);
  // Enabling "three" brings in its 9 and its 70. The 100 of "one" stays out, as its label is still
  // 0.
  entry(2, "three", true);
  EXPECT_EQ(namedrec_entry_value44_max(ctx), 9.0f);
  EXPECT_EQ(namedrec_entry_value_max(ctx, 0), 70.0f);
}

}  // namespace

// ---- the table's loader, the selection by path and the selected record's getters ----

namespace named_record_table_test {

using namespace guest;
using tables_test::F;
using tables_test::ImageBuilder;

constexpr u32 PATHS = 0x7a0000;

// The columns in record order: offset, column name, reader (i int, f raw word, t text).
struct Column {
  u32 offset, name;
  // An i column's cell holds a float that the loader turns into an integer; an f column's word is
  // copied bit for bit.
  char kind;
};
constexpr Column COLUMNS[] = {
    {4, 0x38a738, 't'},    {36, 0x38a740, 'f'},  {40, 0x38a750, 'f'},  {44, 0x38a768, 'f'},
    {48, 0x38a770, 'f'},   {52, 0x38a790, 'i'},  {56, 0x38a7b0, 'f'},  {60, 0x38a7d0, 'f'},
    {64, 0x38a7e0, 'f'},   {68, 0x38a7f8, 'f'},  {72, 0x38a800, 'f'},  {76, 0x38a820, 'i'},
    {80, 0x38a8c0, 'f'},   {84, 0x38a8e0, 'f'},  {88, 0x38a900, 'f'},  {92, 0x38a920, 'f'},
    {96, 0x38a930, 'f'},   {100, 0x38a948, 'f'}, {104, 0x38a960, 'f'}, {108, 0x38a840, 'f'},
    {112, 0x38a860, 'f'},  {116, 0x38a880, 'f'}, {120, 0x38a8a0, 'f'}, {124, 0x38a818, 'f'},
    {256, 0x38a9c0, 'i'},  {260, 0x38a9d0, 'i'}, {264, 0x38a9e0, 'i'}, {268, 0x38a9f0, 't'},
    {300, 0x38aa00, 'i'},  {304, 0x38aa20, 'i'}, {308, 0x38aa38, 'i'}, {312, 0x38aa50, 'i'},
};
// Kept apart from COLUMNS because each of these fills eight words from one text. The order matches
// the offsets array in the first test below.
constexpr u32 LIST_COLUMNS[] = {0x38a980, 0x38a990, 0x38a9a0, 0x38a9b0};

class NamedRecordTable : public tables_test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    put_string(NAMEDREC_FMT_LOAD, "named\n");
    put_string(NAMEDREC_FMT_ROWS, "named %d\n");
    // Parsed in place of a missing list column, which gives 0 followed by seven times -1.
    put_string(NAMEDREC_DEFAULT_LIST, "0");
    put_string(NAMEDREC_FALLBACK_NAME, "Fallback");
  }
  // Rows with just a name (and the value `v` in the +108 and +120 floats).
  u32 load_names(const std::vector<std::pair<std::string, f32>>& rows) {
    ImageBuilder b;
    for (const auto& [name, v] : rows) {
      const u32 text = b.text(name);
      // The +112 and +116 floats get no cell and so take their defaults, which the getters' test
      // counts on.
      b.row().cell(col(0x38a738), text).cellf(col(0x38a840), v).cellf(col(0x38a8a0), v);
    }
    return call<u32>(NAMEDREC_TABLE_INIT_ENTRY, plant(b));
  }
  u32 row(u32 i) { return record(NAMEDREC_RECORDS, NAMEDREC_BYTES, i); }
  s32 list_word(u32 r, u32 list, u32 i) { return s32(get_u32(r + list + 4 * i)); }
};

TEST_F(NamedRecordTable, EveryColumnIsReadAndAbsentOnesKeepTheirDefaults) {
  ImageBuilder b;
  b.row();
  // Each number is built from the column's index, so two swapped columns would show. Index 5,
  // offset 52, is planted as 1005.0 and must read back as the integer 1005; index 1, offset 36,
  // must keep the word 0x40000001.
  for (u32 i = 0; i < std::size(COLUMNS); ++i) {
    const Column& k = COLUMNS[i];
    if (k.kind == 't') {
      b.cell(col(k.name), b.text(k.offset == 4 ? "Full" : "second"));
    } else if (k.kind == 'i') {
      b.cellf(col(k.name), f32(1000 + i));
    } else {
      b.cell(col(k.name), 0x40000000u + i);  // any word, kept as it is
    }
  }
  // Commas and spaces both separate numbers. Two numbers leave six words at -1, and of ten the
  // first eight are kept. LIST_COLUMNS[3] gets no cell, so that list comes from the default text.
  b.cell(col(LIST_COLUMNS[0]), b.text("4,7"));
  b.cell(col(LIST_COLUMNS[1]), b.text("1 2 3 4 5 6 7 8 9 10"));
  b.cell(col(LIST_COLUMNS[2]), b.text(""));
  // The second row names nothing: its name is not written, all else takes the defaults.
  b.row().cellf(col(0x38aa50), 3.0f);
  // The loader's records will be allocated here, so both rows are filled with a marker beforehand.
  // A default that was never written would then show as 0xabababab instead of passing as a
  // leftover zero.
  const u32 next = tables_test::HEAP + heap_used();
  for (u32 i = 0; i < 2 * NAMEDREC_BYTES; i += 4) put_u32(next + i, 0xabababab);
  ASSERT_EQ(call<u32>(NAMEDREC_TABLE_INIT_ENTRY, plant(b)), 1u);
  EXPECT_EQ(get_u32(NAMEDREC_RECORDS), next);
  EXPECT_EQ(slot_word(NAMEDREC_CATEGORY, TSLOT_RECORDS), next);
  EXPECT_EQ(slot_word(NAMEDREC_CATEGORY, TSLOT_RECORD_SIZE), NAMEDREC_BYTES);
  const u32 r = row(0);
  // No column feeds the id, so even the full row keeps -1.
  EXPECT_EQ(s32(get_u32(r + NREC_ID)), -1);
  for (u32 i = 0; i < std::size(COLUMNS); ++i) {
    const Column& k = COLUMNS[i];
    if (k.kind == 't') {
      EXPECT_EQ(get_string(r + k.offset), k.offset == 4 ? "Full" : "second");
    } else {
      EXPECT_EQ(get_u32(r + k.offset), k.kind == 'i' ? 1000 + i : 0x40000000u + i) << k.offset;
    }
  }
  const std::vector<s32> lists[4] = {{4, 7, -1, -1, -1, -1, -1, -1},
                                     {1, 2, 3, 4, 5, 6, 7, 8},
                                     {-1, -1, -1, -1, -1, -1, -1, -1},
                                     {0, -1, -1, -1, -1, -1, -1, -1}};
  const u32 offsets[4] = {NREC_LIST_A, NREC_LIST_B, NREC_LIST_C, NREC_LIST_D};
  for (u32 l = 0; l < 4; ++l)
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(list_word(r, offsets[l], i), lists[l][i]) << l << i;

  const u32 d = row(1);
  EXPECT_EQ(get_u32(d + NREC_NAME), 0xababababu) << "no name column: the name is not written";
  // Floats are compared by their bits through F(), integers as they are. The 3 at offset 312 is no
  // default but the one cell this row has. The two texts are missing here because they are checked
  // on their own.
  const std::vector<std::pair<u32, u32>> defaults = {
      {0, u32(-1)}, {36, F(2000)}, {40, F(1)},   {44, F(11)},  {48, F(1)},    {52, 15},
      {56, F(1)},   {60, F(1500)}, {64, F(1)},   {68, 0},      {72, F(1)},    {76, 15},
      {80, F(1)},   {84, F(1)},    {88, F(1)},   {92, F(1)},   {96, F(1)},    {100, F(1)},
      {104, F(1)},  {108, F(5)},   {112, F(25)}, {116, F(100)}, {120, F(10)}, {124, F(25)},
      {256, 0},     {260, 0},      {264, 0},     {300, 0},     {304, 0},      {308, 0},
      {312, 3}};
  for (const auto& [offset, bits] : defaults) EXPECT_EQ(get_u32(d + offset), bits) << offset;
  EXPECT_EQ(get_u8(d + NREC_TEXT2), 0u);
  for (u32 list : offsets) EXPECT_EQ(list_word(d, list, 0), 0) << "the default list text";
}

TEST_F(NamedRecordTable, ARefusedImageKeepsTheTableAndTheSelection) {
  ASSERT_EQ(load_names({{"One", 1.0f}}), 1u);
  put_string(PATHS, "One");
  namedrec_select(ctx, PATHS);
  const u32 records = get_u32(NAMEDREC_RECORDS), selected = get_u32(NAMEDREC_SELECTED);
  // Makes sure there is a selection to keep; otherwise the later comparison could pass with 0 on
  // both sides.
  ASSERT_NE(selected, 0u);
  const size_t lines = log_lines().size();
  ImageBuilder b;
  b.row();
  put_bytes(tables_test::IMAGE2, b.bytes(1));
  // Spoiling the first byte is enough for the loader to refuse the image. It lies at IMAGE2, so
  // the image of the first load is left untouched.
  put_u8(tables_test::IMAGE2, '?');
  EXPECT_EQ(call<u32>(NAMEDREC_TABLE_INIT_ENTRY, tables_test::IMAGE2), 0u);
  EXPECT_EQ(get_u32(NAMEDREC_RECORDS), records);
  EXPECT_EQ(get_u32(NAMEDREC_SELECTED), selected);
  const auto after = log_lines();
  ASSERT_GE(after.size(), lines + 1);
  EXPECT_EQ(after[lines], "named");
  // The log still holds the first load's lines, so the single "named 1" is from there. The refused
  // load gets as far as "named" and stops before counting rows.
  EXPECT_EQ(std::count(after.begin(), after.end(), "named 1"), 1) << "no row-count line";
}

TEST_F(NamedRecordTable, SelectionByTheBaseNameOfAPath) {
  ASSERT_EQ(load_names({{"Alpha", 1.0f}, {"beta", 2.0f}, {"BETA", 3.0f}, {"Fallback", 4.0f}}),
            1u);
  struct Case {
    const char* text;
    s32 row;  // -1: none
  };
  // Both kinds of slash end a folder, and among names equal but for case the first row wins, so
  // "Beta" gives row 1 and not row 2. A dot in a folder counts too: "a.b/alpha" misses Alpha and
  // falls back to row 3, as does a path with nothing after its last slash.
  const Case cases[] = {{"levels/sub\\Beta.lvl", 1}, {"alpha", 0}, {"a.b/alpha", 3},
                        {"x/y/", 3},                  {"Gamma", 3}, {"..\\alpha.x.y", 3},
                        {"\\\\alpha.", 0}};
  for (const Case& k : cases) {
    put_string(PATHS, k.text);
    namedrec_select(ctx, PATHS);
    EXPECT_EQ(get_u32(NAMEDREC_SELECTED), k.row < 0 ? 0 : row(u32(k.row))) << k.text;
  }
  // A null path takes the fallback as well.
  namedrec_select(ctx, 0);
  EXPECT_EQ(get_u32(NAMEDREC_SELECTED), row(3));
  // A path longer than the buffer is cut at 127 characters.
  put_string(PATHS, std::string(126, '/') + "alpha");
  // 126 slashes leave room for just the "a" of "alpha", which matches no row, so the fallback is
  // taken.
  namedrec_select(ctx, PATHS);
  EXPECT_EQ(get_u32(NAMEDREC_SELECTED), row(3));
  // 122 slashes and five letters make exactly 127 characters, so the whole name survives and row 0
  // is found.
  put_string(PATHS, std::string(122, '/') + "alpha");
  namedrec_select(ctx, PATHS);
  EXPECT_EQ(get_u32(NAMEDREC_SELECTED), row(0));
  // Without the fallback record nothing is selected.
  ASSERT_EQ(load_names({{"Alpha", 1.0f}}), 1u);
  put_string(PATHS, "nobody.x");
  namedrec_select(ctx, PATHS);
  EXPECT_EQ(get_u32(NAMEDREC_SELECTED), 0u);
}

TEST_F(NamedRecordTable, TheSelectedRecordsGetters) {
  struct Getter {
    u32 entry, field;
  };
  const Getter getters[] = {{NAMEDREC_GET_F108_ENTRY, 108}, {NAMEDREC_GET_F112_ENTRY, 112},
                            {NAMEDREC_GET_F116_ENTRY, 116}, {NAMEDREC_GET_F120_ENTRY, 120}};
  // With no record selected the getters must return 0 instead of reading through a null record.
  put_u32(NAMEDREC_SELECTED, 0);
  for (const Getter& g : getters) EXPECT_EQ(call<f32>(g.entry), 0.0f) << std::hex << g.entry;
  EXPECT_EQ(call<u32>(NAMEDREC_TABLE_GET_ENTRY), 0u);
  ASSERT_EQ(load_names({{"Alpha", 7.5f}}), 1u);
  put_string(PATHS, "Alpha");
  namedrec_select(ctx, PATHS);
  EXPECT_EQ(call<u32>(NAMEDREC_TABLE_GET_ENTRY), row(0));
  for (const Getter& g : getters) {
    // load_names writes 7.5 to +108 and +120 alone; +112 and +116 show the loader's defaults, 25
    // and 100.
    const f32 want = g.field == 108 || g.field == 120 ? 7.5f : g.field == 112 ? 25.0f : 100.0f;
    EXPECT_EQ(call<f32>(g.entry), want) << g.field;
  }
}

}  // namespace named_record_table_test
