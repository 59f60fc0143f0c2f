#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {
namespace model_draw_registration_test {

using Registration = ModelTest;

// Every guest entry of the model rendering code is in the function table and runs through
// ps2_call on its ordinary path (a sound resource and mesh planted).
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  const Built b = plant(sample_spec());
  constexpr u32 OBJ = 0x5f4000;
  struct Entry {
    u32 address;
    std::vector<u32> args;
  } entries[] = {
      {0x207df0, {b.tracks.at(0)[0]}},
      {0x207e20, {RES}},
      {0x207e80, {RES, 0}},
      {0x207fa0, {b.entries[0], 0}},
      {0x208000, {RES, 0, 0}},
      {0x208030, {RES}},
      {0x2080d0, {RES}},
      {0x2080f0, {RES}},
      {0x208110, {RES, 1}},
      {0x208150, {RES, 1, 0}},
      {0x208200, {RES}},
      {0x208220, {RES, 6, SCRATCH}},
      {0x2082f0, {RES, SCRATCH}},
      {0x208330, {RES}},
      {0x208360, {RES, 0}},
      {0x2083e0, {RES}},
      {0x208420, {RES}},
      {0x208460, {RES}},
      {0x208490, {RES, 1}},
      {0x2084e0, {RES}},
      {0x208510, {RES, 1}},
      {0x208570, {RES}},
      {0x2085b0, {b.counters}},
      {0x208620, {RES, 1}},
      {0x2088a0, {OBJ}},
      {0x209440, {OBJ, 0x5f5000, RECORD, 0}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 4; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  // each left its mark: the last accessor's result, the relocation and the draw object
  EXPECT_EQ(reg_u32(ctx, R_V0), OBJ);
  EXPECT_EQ(get_u32(b.entries[0] + 96), b.data[0]);
  EXPECT_EQ(get_u32(OBJ), 0x395230u);
}

}  // namespace model_draw_registration_test
}  // namespace model_test
