// The afterimage ring: recording on the countdown, ageing, wrap-around and the scratchpad fetch
// through the run-time's DMA controller.
#include <cmath>

#include "guest/model_draw/model_draw.h"
#include "tests/guest/render/render_test_support.h"

namespace trail_ring_test {

using namespace render_test;

constexpr u32 RECORD = 0x208b20, AGE = 0x208c00, FETCH = 0x208c70;
constexpr u32 RING = 0x4e4cc0, MATS = 0x5e0000, WORLD = 0x5e8000;
constexpr u32 AGE_BITS = 0x3e999999, PERIOD_BITS = 0x3cf5c28f;

class TrailRing : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    for (u32 i = 0; i < 100 * 16; ++i) put_u32(MATS + 4 * i, 0x10000 + i);
    for (u32 i = 0; i < 16; ++i) put_u32(WORLD + 4 * i, 0x900 + i);
  }
  u32 slot_mats(u32 i) { return RING + 48 + 5888 * i; }
  u32 slot_world(u32 i) { return RING + 0xe630 + 64 * i; }
};

TEST_F(TrailRing, RecordsWhenTheCountdownHasRunOut) {
  call<u32>(RECORD, RING, MATS, 3u, WORLD);  // a fresh ring records at once
  for (u32 i = 0; i < 48; ++i) EXPECT_EQ(get_u32(slot_mats(0) + 4 * i), 0x10000 + i) << i;
  EXPECT_EQ(get_u32(slot_mats(0) + 4 * 48), 0u);  // only 3 matrices
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(get_u32(slot_world(0) + 4 * i), 0x900 + i);
  EXPECT_EQ(get_u32(RING + 8), AGE_BITS);
  EXPECT_EQ(get_u32(RING + 4), 1u);
  EXPECT_EQ(get_u32(RING), PERIOD_BITS);
  // with a step of 0.016 per frame the next sample comes every second frame
  std::vector<u32> recorded;
  for (u32 frame = 0; frame < 6; ++frame) {
    call<u32>(AGE, RING, 0.016f);
    const u32 before = get_u32(RING + 4);
    call<u32>(RECORD, RING, MATS, 3u, WORLD);
    recorded.push_back(get_u32(RING + 4) != before);
  }
  EXPECT_EQ(recorded, (std::vector<u32>{0, 1, 0, 1, 0, 1}));
  // slot 0 has aged six steps of 0.016 from 0.3; ages are never clamped
  f32 age = f32_from_bits(AGE_BITS);
  for (u32 i = 0; i < 6; ++i) age = age - 0.016f;
  EXPECT_EQ(get_f32(RING + 8), age);
  // a time below 0 or NaN ages nothing
  const u32 countdown = get_u32(RING);
  for (f32 dt : {-0.1f, std::nanf(""), -std::nanf("")}) {
    call<u32>(AGE, RING, dt);
    EXPECT_EQ(get_f32(RING + 8), age) << dt;
    EXPECT_EQ(get_u32(RING), countdown) << dt;
  }
  for (u32 i = 0; i < 20; ++i) call<u32>(AGE, RING, 0.1f);
  EXPECT_LT(get_f32(RING + 8), -1.0f);
  EXPECT_LT(get_f32(RING + 8 + 36), -1.0f);
}

TEST_F(TrailRing, WrapsAfterTheTenthSlotAndRecordsWorldOnlyForNoMatrices) {
  put_u32(RING + 4, 9);
  call<u32>(RECORD, RING, MATS, 0u, WORLD);
  EXPECT_EQ(get_u32(RING + 4), 0u);
  EXPECT_EQ(get_u32(RING + 8 + 36), AGE_BITS);
  EXPECT_EQ(get_u32(slot_mats(9)), 0u);
  EXPECT_EQ(get_u32(slot_world(9)), 0x900u);
  // a running countdown records nothing
  put_u32(WORLD, 0x1234);
  call<u32>(RECORD, RING, MATS, 1u, WORLD);
  EXPECT_EQ(get_u32(slot_world(0)), 0u);
}

TEST_F(TrailRing, AnOverlongPaletteKeepsToItsSlot) {
  put_u32(slot_mats(1), 0xabcd);
  call<u32>(RECORD, RING, MATS, 100u, WORLD);
  EXPECT_EQ(get_u32(slot_mats(0) + 5888 - 4), 0x10000u + 92 * 16 - 1);
  EXPECT_EQ(get_u32(slot_mats(1)), 0xabcdu);
}

TEST_F(TrailRing, FetchCopiesASlotToTheScratchpad) {
  for (u32 i = 0; i < 8 * 16; ++i) put_u32(slot_mats(4) + 4 * i, 0x400 + i);
  put_u32(0x70000000 + 4 * 8 * 16, 0xfeed);
  EXPECT_EQ(call<u32>(FETCH, RING, 4u, 8u), 0x70000000u);
  for (u32 i = 0; i < 8 * 16; ++i) EXPECT_EQ(get_u32(0x70000000 + 4 * i), 0x400 + i) << i;
  EXPECT_EQ(get_u32(0x70000000 + 4 * 8 * 16), 0xfeedu);  // nothing past n matrices
}

}  // namespace trail_ring_test
