/*
 * Checks how category 14 builds its 180-byte records and keeps one of them selected. The selection
 * lives in two globals: the address of the selected record, and a flag that is 1 when the search
 * found no match and the record named "Default", if there is one, was taken instead. LOAD_14 makes
 * the first selection, SELECT_14 replaces it from the base name of a path, and RESET_14 clears
 * both globals along with the image and records globals. The remaining tests cover field defaults
 * and lookups with no image loaded.
 */
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace category_14_test {

constexpr u32 COL_NAME = 0x369718, COL_TEXT_A = 0x369720, COL_F52 = 0x369730;
constexpr u32 COL_SCALE_A = 0x369750, COL_SCALE_B = 0x369770, COL_SCALE_C = 0x369790;
constexpr u32 COL_POOL_A = 0x369848;
constexpr u32 RECORD = 180, PATH = 0x260000;

class Category14 : public TablesTest {
 protected:
  u32 record(u32 i) { return get_u32(guest::TABLE14_RECORDS) + RECORD * i; }
  u32 selected() { return get_u32(guest::TABLE14_SELECTED); }
  u8 fallback() { return get_u8(guest::TABLE14_FALLBACK); }
  // Records named "Default", "Market", "Dock", "data".
  void load_named() {
    ImageBuilder b;
    for (const char* name : {"Default", "Market", "Dock", "data"})
      b.row().cell(col(COL_NAME), b.text(name));
    plant(b);
    // Clears the selection first, so what a test reads after the load was put there by the load.
    call<void>(RESET_14);
    // ASSERT_EQ may only stand in a function that returns void, which is why this helper hands
    // nothing back.
    ASSERT_EQ(call<u32>(LOAD_14, IMAGE), 1u);
  }
  void select(const std::string& path) {
    put_string(PATH, path);
    call<void>(SELECT_14, PATH);
  }
};

TEST_F(Category14, LoadSelectsTheFallbackRecord) {
  load_named();
  EXPECT_EQ(selected(), record(0));
  EXPECT_EQ(fallback(), 1);
  // All four records hold -1 in their id word, yet a search for -1 must not return the first of
  // them.
  EXPECT_EQ(call<u32>(TABLE_FIND, 14, -1), 0u) << "ids are never read";
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(record(i)), u32(-1));
  call<void>(RESET_14);
  EXPECT_EQ(get_u32(guest::TABLE14_IMAGE), 0u);
  EXPECT_EQ(get_u32(guest::TABLE14_RECORDS), 0u);
  EXPECT_EQ(selected(), 0u);
  EXPECT_EQ(fallback(), 0);
  EXPECT_EQ(slot_word(14, 0), IMAGE) << "the registry keeps the category";
}

TEST_F(Category14, SelectSearchesTheBaseNameOfAPath) {
  load_named();
  struct Case {
    std::string path;
    u32 record;  // 0..3, or 4 for the fallback
  };
  // The base name begins after the last slash of either kind and is compared whole, without regard
  // to case. "a\\b/c\\Dock.x.y" is searched as "Dock" and gives record 2, while "Marketplace" does
  // not match "Market", and "town/" leaves an empty name.
  const Case cases[] = {
      {"levels/town/market.lvl", 1},
      {"levels\\town\\DOCK.lvl", 2},
      {"a\\b/c\\Dock.x.y", 2},
      {"a/b\\c/market", 1},
      {"data.v2/town/Dock.lvl", 3},  // the first dot ends the scan: "data" is searched
      {"Market", 1},
      {"Marketplace", 4},
      {"", 4},
      {"town/", 4},
      {std::string(200, 'm'), 4},  // cut to the buffer; no record has that name
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    select(k.path);
    // The fallback is record 0 itself, so the address alone cannot tell a miss from a match on
    // "Default"; the flag is needed as well.
    if (k.record == 4) {
      EXPECT_EQ(selected(), record(0));
      EXPECT_EQ(fallback(), 1);
    } else {
      EXPECT_EQ(selected(), record(k.record));
      EXPECT_EQ(fallback(), 0);
    }
    EXPECT_EQ(get_string(PATH), k.path) << "the caller's text is not changed";
  }
  call<void>(SELECT_14, 0);
  EXPECT_EQ(selected(), record(0));
  EXPECT_EQ(fallback(), 1);
}

TEST_F(Category14, WithoutAFallbackRecordNothingIsSelected) {
  ImageBuilder b;
  // No row is named "Default", so a failed search has no record to fall back on: the flag becomes
  // 1 while the selected address is 0. Code that reads the flag as 1 can't take it that a record
  // is selected.
  b.row().cell(col(COL_NAME), b.text("Market"));
  plant(b);
  call<void>(RESET_14);
  ASSERT_EQ(call<u32>(LOAD_14, IMAGE), 1u);
  EXPECT_EQ(selected(), 0u);
  EXPECT_EQ(fallback(), 1);
  select("x/market.lvl");
  EXPECT_EQ(selected(), record(0));
  EXPECT_EQ(fallback(), 0);
  // A miss after a hit must drop the earlier record, not leave it selected.
  select("nowhere");
  EXPECT_EQ(selected(), 0u);
  EXPECT_EQ(fallback(), 1);
}

TEST_F(Category14, AbsentScalesBecomeOne) {
  ImageBuilder b;
  b.row();
  b.row()
      .cell(col(COL_SCALE_A), F(0.0f))
      .cell(col(COL_SCALE_B), F(2.5f))
      .cell(col(COL_F52), F(-4.0f))
      .cell(col(COL_TEXT_A), b.text("a text of many characters"))
      .cell(col(COL_POOL_A), F(64));
  plant(b);
  // Puts a nonzero pattern where the +56 field of a record at the start of the heap would lie, so
  // the 1.0 expected there can't come from leftover memory.
  put_u32(HEAP + 56, 0x12345678);  // stale heap bytes
  ASSERT_EQ(call<u32>(LOAD_14, IMAGE), 1u);
  EXPECT_EQ(get_f32(record(0) + 52), 0.0f);
  for (u32 off : {56u, 76u, 96u}) EXPECT_EQ(get_f32(record(0) + off), 1.0f) << off;
  EXPECT_EQ(get_u32(record(1) + 56), F(0.0f)) << "a row with 0 keeps 0";
  EXPECT_EQ(get_f32(record(1) + 76), 2.5f);
  EXPECT_EQ(get_f32(record(1) + 96), 1.0f);
  // The field spans 36 to 51: 15 characters and the terminator.
  EXPECT_EQ(get_string(record(1) + 36), "a text of many ") << "cut to its 16 bytes";
  EXPECT_EQ(get_f32(record(1) + 52), -4.0f) << "the next field untouched";
  EXPECT_EQ(get_u32(record(1) + 136), 64u);
  // defaults, bit for bit
  EXPECT_EQ(get_u32(record(0) + 100), 9000u);
  EXPECT_EQ(get_u32(record(0) + 152), 2560u);
  // Compared as words, because the float defaults must match to the last bit.
  EXPECT_EQ(get_u32(record(0) + 160), F(-0.033f));
  EXPECT_EQ(get_u32(record(0) + 164), F(1.055f));
  EXPECT_EQ(get_u32(record(0) + 172), F(-1.5f));
  EXPECT_EQ(get_u32(record(0) + 176), F(0.3f));
  EXPECT_EQ(get_u8(record(0) + 4), 0);
  EXPECT_EQ(get_u8(record(0) + 80), 0);
}

TEST_F(Category14, LookupsWithoutAnImageFindNothing) {
  call<void>(RESET_14);
  put_string(PATH, "Market");
  EXPECT_EQ(call<u32>(FIND_14, PATH), 0u);
  // Even with no records to search, a selection sets the flag to 1 and leaves the address 0.
  call<void>(SELECT_14, 0);
  EXPECT_EQ(selected(), 0u);
  EXPECT_EQ(fallback(), 1);
  EXPECT_EQ(call<u32>(FIND_14, 0), 0u);
}

}  // namespace category_14_test
}  // namespace tables_test
