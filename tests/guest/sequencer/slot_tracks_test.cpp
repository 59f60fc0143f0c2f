// The slot tracks: fade and render value stepped every frame, the time scale driving the frame
// clock, the colour track driving the colour filter; the fade track's loader; and the colour
// filter's setter with its override.
#include "guest/effect_renderers/effect_renderers.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace slot_tracks_test {

using namespace guest;

constexpr u32 UPDATE = 0x1daf30, FADE_KEYS = 0x1dfd70, COLOR_SET = 0x271210;
constexpr u32 TIME_SCALE = 0x3991c0, PAUSE_B = 0x399938;

class SlotTracks : public SeqTest {
 protected:
  void SetUp() override {
    SeqTest::SetUp();
    s = 0x510000;
    block = s + SEQSLOT_TRACKS;
  }
  std::vector<u8> filter() {
    return {get_u8(FXR_FILTER_ENABLE), get_u8(FXR_FILTER_RED), get_u8(FXR_FILTER_GREEN),
            get_u8(FXR_FILTER_BLUE)};
  }
  u32 s = 0, block = 0;
};

TEST_F(SlotTracks, BothModesOffStepFadeAndRenderAndSwitchTheFilterOff) {
  put_u32(s + SEQSLOT_SCALE_MODE, 1);
  put_u32(s + SEQSLOT_COLOR_MODE, 1);
  put_words(FXR_FILTER_RED, {7, 7, 7, 1});
  put_f32(TIME_SCALE, 0.5f);
  one_key(s + 132, SCRATCH + 0x100, SEQKEY_SCALAR_BYTES, {0.25f});
  one_key(s + 176, SCRATCH + 0x140, SEQKEY_SCALAR_BYTES, {0.75f});
  one_key(s + 220, SCRATCH + 0x180, SEQKEY_SCALAR_BYTES, {2.0f});
  call<void>(UPDATE, block, 20.0f);
  EXPECT_EQ(get_f32(s + SEQSLOT_FADE_VALUE), 0.25f);
  EXPECT_EQ(get_f32(s + SEQSLOT_RENDER_VALUE), 0.75f);
  EXPECT_EQ(get_u32(s + 220 + SEQTRK_NEXT), SCRATCH + 0x184);  // the time scale is not played
  EXPECT_EQ(filter(), (std::vector<u8>{0, 0, 0, 0}));
  EXPECT_EQ(get_f32(TIME_SCALE), 0.5f);  // the clock is left alone
  // any other colour mode touches nothing
  put_u32(s + SEQSLOT_COLOR_MODE, 5);
  put_words(FXR_FILTER_RED, {7, 7, 7, 1});
  call<void>(UPDATE, block, 20.0f);
  EXPECT_EQ(filter(), (std::vector<u8>{1, 7, 7, 7}));
}

TEST_F(SlotTracks, TimeScaleDrivesTheClockWithAFloor) {
  put_u32(s + SEQSLOT_SCALE_MODE, 2);
  put_u8(PAUSE_B, 1);
  for (const auto& [value, clock] : std::vector<std::pair<f32, f32>>{
           {0.5f, 0.5f}, {0.0f, 0.01f}, {-2.0f, 0.01f}, {0.01f, 0.01f}, {3.0f, 3.0f}}) {
    put_f32(s + SEQSLOT_SCALE_VALUE, value);
    call<void>(UPDATE, block, 1.0f);
    EXPECT_EQ(get_f32(TIME_SCALE), clock) << value;
  }
  one_key(s + 220, SCRATCH + 0x100, SEQKEY_SCALAR_BYTES, {0.25f});  // played in this mode
  call<void>(UPDATE, block, 1.0f);
  EXPECT_EQ(get_f32(TIME_SCALE), 0.25f);
}

TEST_F(SlotTracks, ColourValuesBecomeWrappingBytes) {
  put_u32(s + SEQSLOT_COLOR_MODE, 2);
  const struct {
    f32 value;
    u8 byte;
  } cases[] = {{1.0f, 255}, {0.5f, 127}, {1.2f, 50}, {-0.5f, 129}, {0.0f, 0},
               // 2^31 and above convert as unsigned (a saturating conversion would give 0xff)
               {16777216.0f, 0}};
  for (const auto& k : cases) {
    // a held track whose first key gives the colour and whose second is far ahead
    const u32 keys = SCRATCH + 0x200;
    put_words(keys, {2, 1, 0, f32_bits(k.value), 0, f32_bits(1.0f), 0, 0, 0});
    put_words(keys + 36, {1, f32_bits(1000.0f), f32_bits(k.value), 0, f32_bits(1.0f), 0, 0, 0});
    seq_track_init_kind(ctx, s + 264, SEQ_INTERP_HOLD, keys, keys + 4);
    call<void>(UPDATE, block, 1.0f);
    EXPECT_EQ(filter(), (std::vector<u8>{1, k.byte, 0, 255})) << k.value;
  }
  EXPECT_EQ(get_u32(s + SEQSLOT_COLOR_MODE), 2u);
}

TEST_F(SlotTracks, AnEndedColourTrackSetsItsColourOnceMoreThenSwitchesOff) {
  put_u32(s + SEQSLOT_COLOR_MODE, 2);
  put_u32(s + SEQSLOT_COLOR_CURRENT, 0);  // the step used up the last key
  put_f32(s + SEQSLOT_COLOR_VALUE, 1.0f);
  call<void>(UPDATE, block, 1.0f);
  EXPECT_EQ(filter(), (std::vector<u8>{1, 255, 0, 0}));
  EXPECT_EQ(get_u32(s + SEQSLOT_COLOR_MODE), 1u);
  call<void>(UPDATE, block, 1.0f);
  EXPECT_EQ(filter(), (std::vector<u8>{0, 0, 0, 0}));
}

TEST_F(SlotTracks, FadeKeysComeFromTheRecordInA1) {
  const u32 r = SCENES;
  put_record(r, 900, {0, 3, 0});
  call<void>(FADE_KEYS, s, r, 900u);
  EXPECT_EQ(get_u16(s + 132 + SEQTRK_REMAINING), 2u);
  EXPECT_EQ(get_u32(s + 132 + SEQTRK_NEXT), r + 12);
}

TEST_F(SlotTracks, ColourSetterStoresTheLowBytesUnlessOverridden) {
  call<void>(COLOR_SET, 0x100u, 0x1ffu, 0x280u, 0x3u);
  EXPECT_EQ(filter(), (std::vector<u8>{0, 0xff, 0x80, 3}));  // enable 0 still stores the factors
  put_u8(FXR_FILTER_OVERRIDE, 1);
  put_u8(FXR_OVERRIDE_RED, 10);
  put_u8(FXR_OVERRIDE_GREEN, 20);
  put_u8(FXR_OVERRIDE_BLUE, 30);
  call<void>(COLOR_SET, 1u, 1u, 2u, 3u);
  EXPECT_EQ(filter(), (std::vector<u8>{0, 10, 20, 30}));  // the enable byte is kept
  put_u8(FXR_FILTER_ENABLE, 1);
  call<void>(COLOR_SET, 0u, 0u, 0u, 0u);
  EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 1u);
}

}  // namespace slot_tracks_test
}  // namespace seq_test
