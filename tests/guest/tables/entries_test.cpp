#include <optional>

#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace entries_test {

// Every guest entry of the data tables is in the function table and runs through ps2_call, on an
// empty image of each category (arguments that keep each on its ordinary path).
TEST_F(TablesTest, EveryEntryIsReachedThroughPs2Call) {
  ImageBuilder b;
  b.row().cell(col(0x369718), b.text("Default"));
  plant(b);
  constexpr u32 RECORD = 0x300000, TEXT = 0x310000, DST = 0x320000;
  put_string(TEXT, "Default");
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::optional<u32> v0;
  } entries[] = {
      // loaders first, so the lookups find their categories
      {LOAD_0, {IMAGE}, 1},
      {LOAD_3, {IMAGE}, 1},
      {RESET_14, {}, {}},
      {LOAD_14, {IMAGE}, 1},
      {LOAD_13, {IMAGE}, 1},
      {DEFAULTS_0, {RECORD}, {}},
      {DEFAULTS_3, {RECORD}, {}},
      {DEFAULTS_14, {RECORD}, {}},
      {DEFAULTS_13, {RECORD}, {}},
      {FIND_0, {TEXT}, 0},
      {FIND_13, {TEXT}, 0},
      {FIND_14, {TEXT}, {}},
      {SELECT_14, {TEXT}, {}},
      {SCALE_0, {}, {}},
      {TABLE_REGISTER, {9, 4, IMAGE, RECORD}, 1},
      {TABLE_FIND, {9, 5}, 0},
      {TABLE_ROW_COUNT, {9}, 1},
      {TABLE_RECORD_AT, {9, 2}, RECORD + 8},
      {TABLE_IMAGE_CHECK, {IMAGE}, 1},
      {CELL_INT, {TEXT, DST, DST, 0}, 0},
      {CELL_FLOAT, {TEXT, DST, DST, 0}, 0},
      {CELL_BOOL, {TEXT, DST, DST, 0}, 0},
      {CELL_TEXT, {TEXT, DST, DST, 0, 9}, 0},
      {CELL_REF, {TEXT, DST, 0, 9}, 0},
      {CELL_REF_2, {TEXT, DST, 0, 9}, 0},
      {PARSE_INT_LIST, {TEXT, DST, 4}, 1},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.address);
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 5; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
    if (e.v0) {
      EXPECT_EQ(reg_u32(ctx, R_V0), *e.v0);
    }
  }
  EXPECT_NE(get_u32(guest::TABLE14_SELECTED), 0u) << "the fallback record was selected";
  EXPECT_EQ(call<u32>(FIND_14, TEXT), get_u32(guest::TABLE14_RECORDS));
}

}  // namespace entries_test
}  // namespace tables_test
