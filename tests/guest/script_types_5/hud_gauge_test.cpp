// The HUD gauge widget as it reaches the GS: frame and mirrored icon sprites, the black frame of
// the bar and its red fill, and the opacity pulse inside the warning range.
#include "guest/script_types_5/script_types_5.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "tests/guest/state_classes_1/hud_fixture.h"

namespace hud_test {
namespace hud_gauge_test {

// Ticks a gauge planted in guest memory and checks the sprites, texture coordinates and colours
// that reach the GS. The setters store position, maximum, value, style, scale and images in the
// gauge; tick reads them, moves the opacity and draws the images followed by the bar. The opacity
// and its rate carry over from one tick to the next, so tests that depend on them plant both
// first.
constexpr u32 GAUGE = 0x5d9000, FRAME_IMAGE = 0x5d9100, ICON_IMAGE = 0x5d9200;
constexpr u32 BLACK = 0xff000000u, GAUGE_TICK = 0x2d2250;

class HudGaugeTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The tests reach tick through this table entry, so it must be in place before the first
    // frame.
    put_u32(HGAUGE_VTABLE + TICK_OP_TICK, GAUGE_TICK);  // the class table's tick
    // Init resets the fields set below it, so it has to come first.
    hud_gauge_init(ctx, GAUGE);
    gauge_set_visible(ctx, GAUGE, 1);
    gauge_set_position(ctx, GAUGE, 10.0f, 20.0f);
    gauge_set_max(ctx, GAUGE, 100.0f);
  }
  // One frame through the gauge's table, as the tick list calls it.
  void tick(f32 step) {
    // The gauge goes in the first argument register and the step in the float register f12. The
    // function address takes two loads: the table from the gauge, then the entry from the table.
    reg_set_u32(ctx, R_A0, GAUGE);
    ctx.fpr[12].f = step;
    ps2_call(ctx, get_u32(get_u32(GAUGE) + TICK_OP_TICK));
  }
  f32 opacity() { return get_f32(GAUGE + HGAUGE_OPACITY); }
  // Red is the lowest byte and alpha the highest; gs_alpha then converts the word as it does for
  // the black frame's colour.
  static u32 red(u32 alpha) { return gs_alpha(alpha << 24 | 0x0000ffu); }
};

TEST_F(HudGaugeTest, InitialisedGaugeHoldsItsDefaults) {
  // The fixture has already made the gauge visible with a maximum of 100, so a second init must
  // put both back.
  hud_gauge_init(ctx, GAUGE);
  EXPECT_EQ(get_u32(GAUGE), HGAUGE_VTABLE);
  EXPECT_EQ(get_u8(GAUGE + HGAUGE_VISIBLE), 0u);
  EXPECT_EQ(get_f32(GAUGE + HGAUGE_MAX), 1.0f);
  EXPECT_EQ(get_f32(GAUGE + HGAUGE_RATE), 2.0f);
  EXPECT_EQ(get_f32(GAUGE + HGAUGE_SCALE), 1.0f);
  // The empty default range: a fresh gauge is drawn at half opacity.
  gauge_set_visible(ctx, GAUGE, 1);
  tick(0.1f);
  EXPECT_EQ(opacity(), 0.5f);
}

TEST_F(HudGaugeTest, LayoutOfBothStylesAtScaleOne) {
  image(FRAME_IMAGE, 100, 60);
  image(ICON_IMAGE, 32, 40);
  gauge_set_frame_image(ctx, GAUGE, FRAME_IMAGE);
  gauge_set_icon_image(ctx, GAUGE, ICON_IMAGE);
  // Half the maximum fills half of the bar inside its one-pixel border: 150 / 2 = 75 for style 0,
  // and 57 / 2 = 28.5, cut to 28, for style 1. The fill's alpha is 255 * 0.5 cut to 127.
  gauge_set_value(ctx, GAUGE, 50.0f);
  struct Case {
    u8 style;
    Rect frame, fill;
    u32 icon_x0, icon_y0, icon_x1, icon_y1;
  } cases[] = {
      {0, {64, 53, 152, 10, gs_alpha(BLACK)}, {65, 54, 75, 8, red(127)}, 18, 28, 64, 74},
      {1, {44, 72, 59, 9, gs_alpha(BLACK)}, {45, 73, 28, 7, red(127)}, 48, 25, 94, 71},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.style));
    gauge_set_style(ctx, GAUGE, k.style);
    tick(0.0f);
    const std::vector<GsWrite> w = sent();
    const auto c = draw2d_test::corners(w);
    // Two corners for each of four sprites, in drawing order: frame image, icon, black bar frame,
    // red fill.
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(std::pair(c[0].x, c[0].y), std::pair(10u, 20u));
    EXPECT_EQ(std::pair(c[1].x, c[1].y), std::pair(110u, 80u));
    // The icon is 46 pixels square in both styles although its image is 32 by 40, so its size does
    // not follow the image.
    EXPECT_EQ(std::pair(c[2].x, c[2].y), std::pair(k.icon_x0, k.icon_y0));
    EXPECT_EQ(std::pair(c[3].x, c[3].y), std::pair(k.icon_x1, k.icon_y1));
    // The icon's u runs from its width down to 0.
    const auto uv = uvs(w);
    ASSERT_GE(uv.size(), 4u);
    EXPECT_EQ(uv[0], std::pair(0u, 0u));
    EXPECT_EQ(uv[1], std::pair(100u, 60u));
    EXPECT_EQ(uv[2], std::pair(32u, 0u));
    EXPECT_EQ(uv[3], std::pair(0u, 40u));
    const Rect frame{s32(c[4].x), s32(c[4].y), s32(c[5].x - c[4].x), s32(c[5].y - c[4].y), c[4].colour};
    const Rect fill{s32(c[6].x), s32(c[6].y), s32(c[7].x - c[6].x), s32(c[7].y - c[6].y), c[6].colour};
    EXPECT_EQ(frame, k.frame);
    EXPECT_EQ(fill, k.fill);
  }
}

TEST_F(HudGaugeTest, WhatIsDrawnWithoutImagesOrSurfaces) {
  struct Case {
    const char* name;
    bool frame, frame_surface, icon;
    size_t sprites;  // sprite corners before the bar's two rectangles
  } cases[] = {
      {"no frame image: neither image", false, true, true, 0},
      {"frame without a surface: only the icon", true, false, true, 2},
      {"no icon: only the frame", true, true, false, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    image(FRAME_IMAGE, 100, 60, k.frame_surface);
    image(ICON_IMAGE, 32, 32);
    gauge_set_frame_image(ctx, GAUGE, k.frame ? FRAME_IMAGE : 0);
    gauge_set_icon_image(ctx, GAUGE, k.icon ? ICON_IMAGE : 0);
    tick(0.0f);
    // The bar's two rectangles add four corners in every case, whatever happens to the images.
    EXPECT_EQ(draw2d_test::corners(sent()).size(), k.sprites + 4);
  }
}

TEST_F(HudGaugeTest, HiddenGaugeDrawsNothingAndKeepsItsPulse) {
  gauge_set_visible(ctx, GAUGE, 0);
  gauge_set_blink_range(ctx, GAUGE, 0.0f, 25.0f);
  // 0.7 is neither the resting 0.5 nor a limit of the pulse, so any update of the opacity would
  // show.
  put_f32(GAUGE + HGAUGE_OPACITY, 0.7f);
  tick(0.1f);
  EXPECT_TRUE(rects().empty());
  EXPECT_EQ(opacity(), 0.7f);
}

TEST_F(HudGaugeTest, FillIsValueOverMaxWithinTheBar) {
  struct Case {
    f32 max, value;
    s32 width;
  } cases[] = {{100.0f, 30.0f, 45}, {100.0f, 150.0f, 150}, {100.0f, -10.0f, 0},
               {0.0f, 10.0f, 0},    {-5.0f, 10.0f, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    gauge_set_max(ctx, GAUGE, k.max);
    gauge_set_value(ctx, GAUGE, k.value);
    tick(0.0f);
    const std::vector<Rect> r = rects();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (Rect{64, 53, 152, 10, gs_alpha(BLACK)}));
    EXPECT_EQ(r[1].w, k.width);
  }
}

TEST_F(HudGaugeTest, OpacityPulsesInsideTheWarningRange) {
  gauge_set_blink_range(ctx, GAUGE, 0.0f, 25.0f);
  struct Case {
    // The opacity moves by step times rate between 0.3 and 1.0. From 0.9 a step of 1 at rate 2
    // would reach 2.9, so it stops at 1.0 and the rate becomes -2; from 0.4 a step of 0.1 at -2
    // would reach 0.2, so it stops at 0.3 and the rate turns positive.
    f32 value, start, rate, step, opacity, rate_after;
  } cases[] = {
      {25.0f, 0.5f, 2.0f, 0.1f, 0.5f + 0.1f * 2.0f, 2.0f},  // the upper bound pulses
      {0.0f, 0.5f, -2.0f, 0.1f, 0.5f - 0.1f * 2.0f, -2.0f},
      {25.5f, 0.8f, 2.0f, 0.1f, 0.5f, 2.0f},   // outside: half, the rate kept
      {-1.0f, 0.8f, -2.0f, 0.1f, 0.5f, -2.0f},
      {10.0f, 0.9f, 2.0f, 1.0f, 1.0f, -2.0f},  // overshoot: clamped and turned
      {10.0f, 0.4f, -2.0f, 0.1f, 0.3f, 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    gauge_set_value(ctx, GAUGE, k.value);
    // The tick before may have changed both fields, so each case plants its own starting point.
    put_f32(GAUGE + HGAUGE_OPACITY, k.start);
    put_f32(GAUGE + HGAUGE_RATE, k.rate);
    tick(k.step);
    // The comparison is exact, which is why the table spells out sums such as 0.5f + 0.1f * 2.0f:
    // they must round as the guest's arithmetic does.
    EXPECT_EQ(opacity(), k.opacity);
    EXPECT_EQ(get_f32(GAUGE + HGAUGE_RATE), k.rate_after);
    const std::vector<Rect> r = rects();
    ASSERT_EQ(r.size(), 2u);
    // The fill's alpha is cut, not rounded: an opacity of 0.3 gives 76.5 and so 76.
    EXPECT_EQ(r[1].rgba, red(u32(s32(255.0f * k.opacity)) & 0xff));
  }
}

TEST_F(HudGaugeTest, ScaleShrinksTheLayout) {
  // At 0.75 the icon's 46 becomes 34.5 and the full bar's 150 by 8 becomes 112.5 by 6; the
  // fractions are dropped.
  gauge_set_scale(ctx, GAUGE, 0.75f);
  gauge_set_value(ctx, GAUGE, 100.0f);
  image(ICON_IMAGE, 32, 32);
  image(FRAME_IMAGE, 8, 8);
  gauge_set_frame_image(ctx, GAUGE, FRAME_IMAGE);
  gauge_set_icon_image(ctx, GAUGE, ICON_IMAGE);
  tick(0.0f);
  const auto c = draw2d_test::corners(sent());
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[3].x - c[2].x, 34u);  // the icon side: integer of 34.5
  EXPECT_EQ(c[7].x - c[6].x, 112u);  // the bar: integers of 112.5 and 6.0
  EXPECT_EQ(c[7].y - c[6].y, 6u);
}

}  // namespace hud_gauge_test
}  // namespace hud_test
