#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {
namespace model_registration_test {

// VU0 microprograms that the look evaluators start: ended at once.
void vu0_done(VuRunState*, VuStep* step) {
  step->steps += 1;
  step->done = 1;
}

using Registration = ModelTest;

// Every guest entry of the model runtime is in the function table and runs through ps2_call on
// its ordinary path: a model instance built from a sound resource, its mixer and first layer.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  const u8 zeros[512] = {};
  VuPageEntry pages[3];
  for (u8 page : {5, 6, 7}) pages[page - 5] = {0, page, vu_page_hash(zeros), vu0_done};
  vu_page_table_use(pages, 3);
  vu_code_dirty[0] = true;
  plant(sample_spec());
  constexpr u32 INST = 0x5f8000, DRAW = 0x5f8200, SAMPLE = 0x5f8300, OBJ = 0x5f9000;
  constexpr u32 TABLE = 0x70000000;
  ps2_invoke<u32>(ctx, 0x212410, INST, RECORD, 2, 1);
  const u32 mixer = get_u32(INST + 132), slot = get_u32(mixer + 4), layer = get_u32(slot + 16);
  put_u32(DRAW + 8, INST);
  put_words(SCRATCH, {0xf, 0, 0, 0});
  put_u32(SCRATCH + 32, SCRATCH + 64);
  put_u8(SCRATCH + 37, 2);
  struct Entry {
    u32 address;
    std::vector<u32> args;
  } entries[] = {
      {0x212410, {INST, RECORD, 2, 1}},
      {0x218050, {mixer, RES, INST}},
      {0x218420, {mixer, 1}},
      {0x2184e0, {mixer}},
      {0x21ac00, {OBJ, RES, INST, SCRATCH}},
      {0x21b7b0, {OBJ, RES, INST, SCRATCH}},
      {0x219330, {OBJ, RES, INST}},
      {0x21b870, {slot, RES}},
      {0x2193e0, {slot, RES}},
      {0x217cb0, {SCRATCH + 32, SAMPLE, 5, 30, 1, 0}},
      {0x218fc0, {SAMPLE}},
      {0x219db0, {SAMPLE}},
      {0x208650, {SAMPLE, 5, 30, SCRATCH + 64, 2, 1, SCRATCH + 48, 0}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  for (u32 entry : {0x21a0c0u, 0x21a390u, 0x21a660u, 0x21a930u, 0x21b6c0u, 0x21a130u, 0x21a400u,
                    0x21a6d0u, 0x21a9a0u, 0x21b680u, 0x21a170u, 0x21a440u, 0x21a710u, 0x21a9e0u}) {
    ASSERT_NE(guest_function_find(entry), nullptr) << std::hex << entry;
    put_u32(SAMPLE + 76, 0);
    ps2_invoke<void>(ctx, entry, SAMPLE, DRAW, 0u, layer, TABLE, 0u);
    EXPECT_EQ(get_u32(SAMPLE + 72), 0u) << std::hex << entry;  // bone 0 has no keys bound
  }
  EXPECT_EQ(get_u32(SAMPLE + 76), 1u);
  vu_page_table_use(nullptr, 0);
}

}  // namespace model_registration_test
}  // namespace model_test
