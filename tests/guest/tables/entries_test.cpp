#include <optional>

#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace entries_test {

// Every guest entry of the data tables is in the function table and runs through ps2_call, on a
// one-row image of each category (arguments that keep each on its ordinary path).
TEST_F(TablesTest, EveryEntryIsReachedThroughPs2Call) {
  ImageBuilder b;
  b.row().cell(col(0x369718), b.text("Default"));
  plant(b);
  constexpr u32 RECORD = 0x300000, TEXT = 0x310000, DST = 0x320000;
  put_string(TEXT, "Default");
  struct Entry {
    u32 address;
    std::vector<u32> args;      // a0.. (zeros when empty)
    std::optional<u32> result;  // v0 where the call has one worth checking
  } entries[] = {
      // loaders first, so the lookups find their categories
      {LOAD_0, {IMAGE}, 1}, {LOAD_3, {IMAGE}, 1}, {RESET_14, {}, {}}, {LOAD_14, {IMAGE}, 1},
      {LOAD_13, {IMAGE}, 1},
      // categories 0, 3, 14, 13
      {DEFAULTS_0, {RECORD}, {}}, {DEFAULTS_3, {RECORD}, {}}, {DEFAULTS_14, {RECORD}, {}},
      {DEFAULTS_13, {RECORD}, {}}, {FIND_0, {TEXT}, 0}, {FIND_13, {TEXT}, 0}, {FIND_14, {TEXT}, {}},
      {SELECT_14, {TEXT}, {}}, {SCALE_0, {}, {}},
      // categories 9, 11, 16
      {LOAD_9, {IMAGE}, 1}, {DEFAULTS_9, {RECORD}, {}}, {LOAD_11, {IMAGE}, 1},
      {DEFAULTS_11, {RECORD}, {}}, {LOAD_16, {IMAGE}, 1}, {DEFAULTS_16, {RECORD}, {}},
      // category 15
      {LOAD_15, {IMAGE}, 1}, {DEFAULTS_15, {RECORD}, {}},
      // categories 19 and 21
      {LOAD_19, {IMAGE}, 1}, {DEFAULTS_19, {RECORD}, {}}, {FIND_19, {u32(-1)}, {}},
      {PLAY_SOUND, {5}, {}}, {PLAY_SOUND_NEXT, {4}, {}}, {HOOK_SET, {}, {}},
      {HOOK_CLEAR, {}, {}}, {UNLOAD_19, {}, {}}, {LOAD_21, {IMAGE}, 1},
      {DEFAULTS_21, {RECORD}, {}}, {SELECT_21, {u32(-1)}, {}}, {SELECTED_21, {}, {}},
      // category 4
      {LOAD_4, {IMAGE}, 1}, {DEFAULTS_4, {RECORD}, {}}, {PARSE_INTS, {TEXT, DST, 4}, 0},
      {INDEX_4, {}, {}}, {FIND_4_PAIR, {1, 1, 1, 0}, 0},
      // category 1
      {LOAD_1, {IMAGE}, 1}, {DEFAULTS_1, {RECORD}, {}}, {FIND_1, {TEXT}, 0},
      // categories 5 and 6
      {LOAD_5, {IMAGE}, 1}, {DEFAULTS_5, {RECORD}, {}}, {FIND_5, {7}, 0},
      {LOAD_6, {IMAGE}, 1}, {DEFAULTS_6, {RECORD}, {}}, {SCALE_6, {}, {}},
      // categories 2, 8, 12
      {LOAD_2, {IMAGE}, 1}, {LOAD_8, {IMAGE}, 1}, {DEFAULTS_8, {RECORD}, {}},
      {LOAD_12, {IMAGE}, 1}, {DEFAULTS_12, {RECORD}, {}}, {FIND_12, {TEXT}, 0},
      // categories 17, 20, 10
      {LOAD_17, {IMAGE}, 1}, {DEFAULTS_17, {RECORD}, {}}, {FIND_17, {TEXT}, 0},
      {LOAD_20, {IMAGE, TEXT}, 1}, {DEFAULTS_20, {RECORD}, {}}, {FIND_20, {TEXT}, {}},
      {LOAD_10, {IMAGE}, 1}, {DEFAULTS_10, {RECORD}, {}},
      // the registry (category 9 re-registered over a plain record array)
      {TABLE_REGISTER, {9, 4, IMAGE, RECORD}, 1}, {TABLE_FIND, {9, 5}, 0},
      {TABLE_ROW_COUNT, {9}, 1}, {TABLE_RECORD_AT, {9, 2}, RECORD + 8},
      {TABLE_IMAGE_CHECK, {IMAGE}, 1}, {CELL_INT, {TEXT, DST, DST, 0}, 0},
      {CELL_FLOAT, {TEXT, DST, DST, 0}, 0}, {CELL_BOOL, {TEXT, DST, DST, 0}, 0},
      {CELL_TEXT, {TEXT, DST, DST, 0, 9}, 0}, {CELL_REF, {TEXT, DST, 0, 9}, 0},
      {CELL_REF_2, {TEXT, DST, 0, 9}, 0}, {PARSE_INT_LIST, {TEXT, DST, 4}, 1},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    ASSERT_NE(guest_function_find(e.address), nullptr);
    for (u32 i = 0; i < 5; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    reg_set_u32(ctx, R_V0, 0xdead);
    ps2_call(ctx, e.address);
    if (e.result) {
      EXPECT_EQ(reg_u32(ctx, R_V0), *e.result);
    }
  }
  EXPECT_EQ(std::size(entries), 26u + 48u);
  // The loaders registered their categories.
  for (u32 category : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u,
                       19u, 20u, 21u})
    EXPECT_EQ(slot_word(category, 0), IMAGE) << category;
  EXPECT_NE(get_u32(guest::TABLE14_SELECTED), 0u) << "the fallback record was selected";
  EXPECT_EQ(call<u32>(FIND_14, TEXT), get_u32(guest::TABLE14_RECORDS));
}

}  // namespace entries_test
}  // namespace tables_test
