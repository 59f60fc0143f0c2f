// Every guest entry of the keyed tables and data packs is in the function table and runs through
// ps2_call (with arguments that keep it on its ordinary path).
#include <optional>

#include "tests/guest/script/data_pack_fixture.h"

namespace data_pack_test {
namespace keyed_pack_entries_test {

TEST_F(DataPackTest, EveryKeyedTableAndPackEntryIsReachedThroughPs2Call) {
  constexpr u32 TABLE = 0x3ba840, IMAGE = 0x400000, OBJECT = 0x410000, BUFFER = 0x800000;
  constexpr u32 STUB = 0x0f0400;
  put_string(0x383468, "KEYT");
  // a keyed image of one record (1, 2) with one item of kind 9 and value 0x99
  put_string(IMAGE, "KEYT");
  put_words(IMAGE + 4, {0x40000000, 1, 16, 1, 2, 1, 9, 0, 0, 0x99});
  make_file("E.PAK", build_pack({0, {{5, {1, 2, 3, 4}}}, {}}).bytes);
  put_string(NAME, "E.PAK");
  int stub_calls = 0;
  on_call(STUB, [&](GuestContext& c) {
    ++stub_calls;
    reg_set_u32(c, R_V0, 1);
  });
  put_u32(OBJECT + 20, 0);
  put_u32(0x430000 + 12, 0x40);  // the record-chain offset of the first class's data
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::optional<u32> v0;
  } entries[] = {
      // keyed tables
      {0x24f000, {TABLE}, TABLE},
      {0x24eef0, {IMAGE}, 1},
      {0x24ef50, {IMAGE}, 1},
      {0x24f040, {TABLE, IMAGE}, 1},
      {0x24f0f0, {TABLE}, 1},
      {0x24f110, {TABLE, 0}, IMAGE + 16},
      {0x24f180, {TABLE, 1, 2}, IMAGE + 16},
      {0x24f260, {TABLE, 0, 0, 1, 2}, IMAGE + 16},
      {0x24f1c0, {TABLE, 1, STUB}, {}},
      {0x24eea0, {IMAGE + 16, 9}, 0x99},
      {0x24ef80, {0x420000, 0}, {}},
      {0x24f370, {OBJECT, 0x430000}, OBJECT},
      {0x24f3d0, {OBJECT, 0}, OBJECT},
      {0x24f430, {OBJECT, 0}, OBJECT},
      {0x24f460, {OBJECT, 0}, OBJECT},
      {0x24f4a0, {OBJECT, 0}, OBJECT},
      // data packs
      {0x24f8d0, {}, 0x383500},
      {0x24f900, {PACK_POINTER}, {}},
      {0x24f910, {PACK_POINTER, 0x1000, BUFFER, NAME, 0}, 1},
      {0x24fd80, {BUFFER}, 1},
      {0x24fda0, {BUFFER}, 1},
      {0x24fdc0, {BUFFER}, 1},
      {0x24fde0, {BUFFER}, 0},
      {0x19d1a0, {BUFFER}, 0},
      {0x24fd40, {BUFFER, 5}, BUFFER + 44},
      {0x24fb90, {PACK_POINTER}, 68},
      {0x24fbb0, {PACK_POINTER, 5}, 2},
      {0x24fc00, {PACK_POINTER, 5}, 3},
      {0x24fc50, {PACK_POINTER, 5}, 4},
      {0x24fdf0, {BUFFER, 0x100, BUFFER + 0x1000}, 1},
      {0x24f4d0, {OBJECT}, 0},
      {0x24fc90, {0x440000}, {}},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.address);
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 5; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    testing::internal::CaptureStderr();
    ps2_call(ctx, e.address);
    testing::internal::GetCapturedStderr();
    if (e.v0) {
      EXPECT_EQ(reg_u32(ctx, R_V0), *e.v0);
    }
  }
  EXPECT_EQ(stub_calls, 1) << "the walk's callback";
  EXPECT_EQ(get_u32(0x430000 + 12), 0x430040u) << "the data's record chain relocated";
}

}  // namespace keyed_pack_entries_test
}  // namespace data_pack_test
