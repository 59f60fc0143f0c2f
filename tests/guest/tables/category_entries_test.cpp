// Every guest entry of the category groups is in the function table and runs through ps2_call.
#include <optional>

#include "tests/guest/tables/category_fixture.h"

namespace category_test {
namespace entries_test {

// Runs the entries in list order on one guest state, so order matters: a loader stands before the
// calls that use its records, and UNLOAD_19 comes after the other calls of its group. The same
// one-row image serves all the loaders.
TEST_F(CategoryTables, EveryCategoryGroupEntryIsReachedThroughPs2Call) {
  ImageBuilder b;
  b.row();
  plant(b);
  put_string(SCRATCH, "name");
  // Kept 0x100 bytes past the name, so the defaults functions that write a record here leave the
  // text at SCRATCH intact for the later name lookups.
  constexpr u32 RECORD = SCRATCH + 0x100;
  struct Entry {
    u32 address;
    std::vector<u32> args;      // a0.. (zeros when empty)
    std::optional<u32> result;  // v0 where the call has one worth checking
  } entries[] = {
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
      {LOAD_4, {IMAGE}, 1}, {DEFAULTS_4, {RECORD}, {}}, {PARSE_INTS, {SCRATCH, RECORD, 4}, 0},
      {INDEX_4, {}, {}}, {FIND_4_PAIR, {1, 1, 1, 0}, 0},
      // category 1
      {LOAD_1, {IMAGE}, 1}, {DEFAULTS_1, {RECORD}, {}}, {FIND_1, {SCRATCH}, 0},
      // categories 5 and 6
      {LOAD_5, {IMAGE}, 1}, {DEFAULTS_5, {RECORD}, {}}, {FIND_5, {7}, 0},
      {LOAD_6, {IMAGE}, 1}, {DEFAULTS_6, {RECORD}, {}}, {SCALE_6, {}, {}},
      // categories 2, 8, 12
      {LOAD_2, {IMAGE}, 1}, {LOAD_8, {IMAGE}, 1}, {DEFAULTS_8, {RECORD}, {}},
      {LOAD_12, {IMAGE}, 1}, {DEFAULTS_12, {RECORD}, {}}, {FIND_12, {SCRATCH}, 0},
      // categories 17, 20, 10
      {LOAD_17, {IMAGE}, 1}, {DEFAULTS_17, {RECORD}, {}}, {FIND_17, {SCRATCH}, 0},
      {LOAD_20, {IMAGE, SCRATCH}, 1}, {DEFAULTS_20, {RECORD}, {}}, {FIND_20, {SCRATCH}, {}},
      {LOAD_10, {IMAGE}, 1}, {DEFAULTS_10, {RECORD}, {}},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // An address missing from the table ends the test here, before ps2_call would try to run it.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    // Sets all five argument registers each time, so an entry with fewer arguments sees zeros and
    // not the values of the call before.
    for (u32 i = 0; i < 5; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    // A marker that no entry is expected to return. Without it, an entry that never sets v0 could
    // pass on the 0 or 1 left by an earlier call.
    reg_set_u32(ctx, R_V0, 0xdead);
    ps2_call(ctx, e.address);
    if (e.result) {
      EXPECT_EQ(reg_u32(ctx, R_V0), *e.result);
    }
  }
  // Guards the list against a lost line; whoever adds an entry must raise this number too. The
  // slots checked below include category 19, which stays registered although UNLOAD_19 has run.
  EXPECT_EQ(std::size(entries), 48u);
  // The loaders registered their categories.
  for (u32 category : {1u, 2u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 15u, 16u, 17u, 19u, 20u, 21u})
    EXPECT_EQ(slot_word(category, 0), IMAGE) << category;
}

}  // namespace entries_test
}  // namespace category_test
