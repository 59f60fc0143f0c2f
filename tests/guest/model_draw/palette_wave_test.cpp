// The palette-wave draw's parts: the wave kinds on the palette bytes, entries below the
// threshold, the ramp step, the presets and the pulse of the alpha reference.
#include <string>

#include "guest/model_draw/model_draw.h"
#include "tests/support/guest_fixture.h"

namespace palette_wave_test {

using namespace guest;

constexpr u32 TEX = 0x5e0000, DATA = 0x5e1000;
constexpr u32 REQUESTED = 0x39928c, IN_FORCE = 0x399290, PULSE = 0x399254, AREF = 0x399264;
constexpr u32 AMBIENT = 0x399270, SPEED = 0x39927c, AMPLITUDE = 0x399280, THRESHOLD = 0x399284;
constexpr u32 COUNTED = 0x399288, CLOCK = 0x399ce8, COPIED = 0x399cf0, TFX = 0x399d04;
constexpr u32 STEP = 0x399d08, KIND = 0x399d0c, BLEND = 0x399d10, BASE = 0x4f3fc0;
constexpr u32 SPEED1 = 0x399258, ALPHA_BASE = 0x399268, ALPHA_SWING = 0x39926c;
constexpr u32 AMB_BASE = 0x399274, AMB_SWING = 0x399278;
constexpr f32 HALF_PI = 1.5707964f;

class PaletteWave : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(TEX + 96, DATA);
    for (u32 i = 0; i < 256; ++i) entry(i, 0, 0, 0, 0);
    put_f32(THRESHOLD, 50.0f);
    put_f32(SPEED, HALF_PI);
    put_f32(CLOCK, 1.0f);  // the first qualifying entry sees sin(pi / 2)
  }
  void entry(u32 i, u8 r, u8 g, u8 b, u8 a) { put_u32(DATA + 4 * i, r | g << 8 | b << 16 | u32(a) << 24); }
  std::array<u32, 4> bytes(u32 i) {
    return {get_u8(DATA + 4 * i), get_u8(DATA + 4 * i + 1), get_u8(DATA + 4 * i + 2),
            get_u8(DATA + 4 * i + 3)};
  }
  void run(u32 kind, f32 amplitude, f32 clock = 1.0f) {
    put_u32(KIND, kind);
    put_f32(AMPLITUDE, amplitude);
    put_f32(CLOCK, clock);
    mdraw_palette_wave_step(ctx, TEX);
  }
};

TEST_F(PaletteWave, SineApproximationAtItsQuarters) {
  EXPECT_NEAR(mdraw_wave_sin(HALF_PI), 1.0f, 2e-4f);
  EXPECT_NEAR(mdraw_wave_sin(-HALF_PI), -1.0f, 2e-4f);
  EXPECT_NEAR(mdraw_wave_sin(3 * HALF_PI), -1.0f, 2e-4f);
  EXPECT_NEAR(mdraw_wave_sin(0.5f), 0.4794f, 2e-3f);
  EXPECT_NEAR(mdraw_wave_sin(20.0f), 0.9129f, 2e-3f);
  EXPECT_EQ(mdraw_wave_sin(0.0f), 0.0f);
}

TEST_F(PaletteWave, WaveKindsOnOneEntry) {
  struct Case {
    u32 kind;
    f32 amplitude, clock;
    std::array<u8, 4> base;
    std::array<u32, 4> want;
  } cases[] = {
      // kind 0, s = 1: (e / 128)^2 s A, red 1.5 times
      {0, 10.0f, 1.0f, {100, 100, 100, 200}, {109, 106, 106, 224}},
      // kind 0, s = -1: red negated, alpha 1.5 times
      {0, 10.0f, -1.0f, {100, 100, 100, 200}, {106, 93, 93, 163}},
      // kind 1 with alpha 32 (below 64): w = 0.25^3, O = 6.25
      {1, 400.0f, 1.0f, {100, 100, 100, 32}, {109, 106, 104, 38}},
      // kind 1, negative form
      {1, 10.0f, -1.0f, {100, 100, 100, 128}, {107, 85, 77, 118}},
      // kind 2 with s = -1: O = 0, the base colour
      {2, 64.0f, -1.0f, {100, 100, 100, 200}, {100, 100, 100, 200}},
      // kind 3: no change; clamping at 255
      {3, 64.0f, 1.0f, {100, 100, 100, 200}, {100, 100, 100, 200}},
      {0, 300.0f, 1.0f, {250, 10, 10, 250}, {255, 11, 11, 255}},
  };
  put_f32(THRESHOLD, 10.0f);
  for (const Case& k : cases) {
    put_u8(COPIED, 0);
    entry(0, k.base[0], k.base[1], k.base[2], k.base[3]);
    run(k.kind, k.amplitude, k.clock);
    EXPECT_EQ(bytes(0), k.want) << k.kind << " " << k.clock;
  }
}

TEST_F(PaletteWave, EntriesBelowTheThresholdAreSkippedAndDoNotMoveTheWave) {
  entry(0, 100, 100, 100, 10);  // below 50
  entry(1, 100, 100, 100, 200);
  entry(2, 100, 100, 100, 200);
  entry(3, 100, 100, 100, 200);
  entry(4, 100, 100, 100, 200);
  run(0, 10.0f);
  EXPECT_EQ(get_f32(STEP), 0.25f);  // four entries qualify
  EXPECT_EQ(bytes(0), (std::array<u32, 4>{100, 100, 100, 10}));
  EXPECT_EQ(bytes(1), (std::array<u32, 4>{109, 106, 106, 224}));  // position 0 (s = 1)
  // entry 3 is at position 0.5: sin(pi/2 + pi) = -1
  EXPECT_EQ(bytes(3), (std::array<u32, 4>{106, 93, 93, 163}));
  // the copy is kept: a second call starts again from the stored base
  run(0, 10.0f);
  EXPECT_EQ(bytes(1), (std::array<u32, 4>{109, 106, 106, 224}));
  // a new threshold counts again
  put_f32(THRESHOLD, 5.0f);
  run(0, 10.0f);
  EXPECT_EQ(get_f32(COUNTED), 5.0f);
  EXPECT_EQ(get_f32(STEP), 0.2f);
  EXPECT_EQ(get_f32(BASE + 12), 10.0f);
}

// No Surface, or one without a palette: nothing is moved, copied or counted, and one line says so.
TEST_F(PaletteWave, ASurfaceWithoutAPaletteIsLeftAlone) {
  entry(1, 100, 100, 100, 200);
  put_u32(TEX + 96, 0);
  for (u32 tex : {0u, TEX}) {
    SCOPED_TRACE(tex);
    testing::internal::CaptureStderr();
    mdraw_palette_wave_step(ctx, tex);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no palette: the wave is left out"), std::string::npos) << err;
    EXPECT_EQ(get_u8(COPIED), 0u);
    EXPECT_EQ(get_f32(BASE + 16 + 12), 0.0f);
  }
  EXPECT_EQ(bytes(1), (std::array<u32, 4>{100, 100, 100, 200}));
}

TEST_F(PaletteWave, PresetsApplyOnlyWhenTheRequestChanges) {
  put_u32(REQUESTED, 3);
  put_u32(IN_FORCE, 0);
  EXPECT_EQ(mdraw_palette_preset(ctx), 3);
  EXPECT_EQ(get_u32(IN_FORCE), 3u);
  EXPECT_EQ(get_u32(PULSE), 1u);
  EXPECT_EQ(get_u32(AREF), 16u);
  EXPECT_EQ(get_f32(AMPLITUDE), 48.0f);
  EXPECT_EQ(get_f32(ALPHA_BASE), 0.9f);
  EXPECT_EQ(get_f32(ALPHA_SWING), -0.35f);
  EXPECT_EQ(get_u32(TFX), 0u);
  EXPECT_EQ(get_u32(KIND), 3u);
  EXPECT_EQ(get_u32(BLEND), 0u);
  put_u32(AREF, 77);
  mdraw_palette_preset(ctx);  // same request: nothing applied
  EXPECT_EQ(get_u32(AREF), 77u);
  put_u32(REQUESTED, 7);  // no such preset: it only becomes the one in force
  EXPECT_EQ(mdraw_palette_preset(ctx), 7);
  EXPECT_EQ(get_u32(IN_FORCE), 7u);
  EXPECT_EQ(get_u32(AREF), 77u);
  EXPECT_EQ(get_u32(KIND), 3u);
  put_u32(REQUESTED, 4);
  put_f32(AMPLITUDE, 5.0f);
  mdraw_palette_preset(ctx);
  EXPECT_EQ(get_f32(AMBIENT), 1.0f);
  EXPECT_EQ(get_f32(AMPLITUDE), 5.0f);  // preset 4 leaves it
  EXPECT_EQ(get_u32(PULSE), 0u);
}

TEST_F(PaletteWave, PulseOfTheAlphaReferenceAndTheOverrides) {
  put_u32(PULSE, 1);
  put_f32(ALPHA_BASE, 0.9f);
  put_f32(ALPHA_SWING, -0.35f);
  put_f32(SPEED1, HALF_PI);
  put_f32(AMB_BASE, 0.5f);
  put_f32(AMB_SWING, 0.25f);
  put_f32(CLOCK, 1.0f);  // s1 = 1: 0.55
  mdraw_palette_pulse(ctx, 7);
  EXPECT_EQ(get_u32(AREF), 140u);
  EXPECT_NEAR(get_f32(AMBIENT), 0.625f, 1e-6f);  // s2 = sin(0) = 0
  put_f32(CLOCK, -1.0f);  // s1 = -1: 0.9
  mdraw_palette_pulse(ctx, 7);
  EXPECT_EQ(get_u32(AREF), 229u);
  mdraw_palette_pulse(ctx, 1);
  EXPECT_EQ(get_u32(AREF), 1u);
  EXPECT_NEAR(get_f32(AMBIENT), 0.625f * 0.32499999f, 1e-6f);
  mdraw_palette_pulse(ctx, 0);
  EXPECT_EQ(get_u32(AREF), 1u);
  EXPECT_EQ(get_f32(AMBIENT), 0.25f);
}

}  // namespace palette_wave_test
