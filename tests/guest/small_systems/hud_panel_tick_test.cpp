// The HUD centre panel's tick as it reaches the GS: which character it shows, the value bar with
// its pulse, the frame, its mirror and the icon, and the emblem's rise and swing.
#include "guest/small_systems/hud_centre_panel.h"
#include "guest/system/system.h"
#include "tests/guest/state_classes_1/hud_fixture.h"

namespace hud_test {
namespace hud_panel_tick_test {

constexpr u32 PANEL = 0x5c7250, FRAME_IMAGE = 0x5dd000, ICON_IMAGE = 0x5dd100,
              EMBLEM_IMAGE = 0x5dd200, OTHER = 0x618000;
constexpr u32 TICK = 0x2d0ab0, CTOR = 0x2d0740;
constexpr u32 CONTROLLED_CLASS = 0x36f088, FADE_TABLE = 0x373a90;

class HudPanelTick : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    put_jump_table(FADE_TABLE, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});
    for (u32 a = HCP_COLOUR; a < HCP_COLOUR + 4; ++a) put_u8(a, 255);
    fade_init(ctx, HCP_EMBLEM_FADE);
    EXPECT_EQ(call<u32>(CTOR, PANEL), PANEL);
    image(FRAME_IMAGE, 64, 32);
    image(ICON_IMAGE, 16, 16);
    panel_set_frame_image(ctx, PANEL, FRAME_IMAGE);
    panel_set_icon_image(ctx, PANEL, ICON_IMAGE);
    panel_set_position(ctx, PANEL, 180.0f, 55.0f);
    panel_set_visible(ctx, PANEL, 1);
    // The character: a controlled object that asks to be shown, with its bar at half.
    put_u32(OWNER0 + GOBJ_DESCRIPTOR, CONTROLLED_CLASS);
    put_u32(OWNER0 + HCP_CHAR_SELECT, 1);
    put_u8(OWNER0 + HCP_CHAR_SHOW_BAR, 1);
    put_f32(OWNER0 + HCP_CHAR_BAR_VALUE, 0.5f);
    players(OTHER, OWNER0);
    put_u32(REGISTRY_COUNT, 2);
  }
  void tick(f32 step) { call<void>(TICK, PANEL, step); }
  static u32 red(u32 alpha) { return gs_alpha(alpha << 24 | 0x0000ffu); }
};

TEST_F(HudPanelTick, ConstructedHiddenAtScaleOne) {
  call<u32>(CTOR, PANEL);
  EXPECT_EQ(get_u32(PANEL), HCP_VTABLE);
  EXPECT_EQ(get_u8(PANEL + HCP_VISIBLE), 0u);
  EXPECT_EQ(get_f32(PANEL + HCP_BAR_ALPHA), 1.0f);
  EXPECT_EQ(get_f32(PANEL + HCP_BAR_SPEED), 2.0f);
  EXPECT_EQ(get_f32(PANEL + HCP_OPACITY), 1.0f);
  EXPECT_EQ(get_f32(PANEL + HCP_SCALE), 1.0f);
  tick(0.1f);
  EXPECT_TRUE(sent().empty());
}

TEST_F(HudPanelTick, ShowsTheFirstControlledCharacterThatAsks) {
  tick(0.1f);
  const std::vector<GsWrite> w = sent();
  const auto c = draw2d_test::corners(w);
  // The bar, then frame, mirror and icon.
  ASSERT_EQ(c.size(), 8u);
  const Rect bar{s32(c[0].x), s32(c[0].y), s32(c[1].x - c[0].x), s32(c[1].y - c[0].y), c[0].colour};
  EXPECT_EQ(bar, (Rect{145, 70, 36, 9, red(127)}));
  // The mirror's u runs the other way.
  const auto uv = uvs(w);
  ASSERT_GE(uv.size(), 8u);
  EXPECT_EQ(uv[2], std::pair(0u, 0u));
  EXPECT_EQ(uv[3], std::pair(64u, 32u));
  EXPECT_EQ(uv[4], std::pair(64u, 0u));
  EXPECT_EQ(uv[5], std::pair(0u, 32u));
  // Nobody asks: nothing drawn, the pulse stands.
  put_u32(OWNER0 + HCP_CHAR_SELECT, 0);
  put_f32(PANEL + HCP_BAR_ALPHA, 0.9f);
  tick(0.1f);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(get_f32(PANEL + HCP_BAR_ALPHA), 0.9f);
  // Asking without the bar: frame, mirror and icon only.
  put_u32(OWNER0 + HCP_CHAR_SELECT, 1);
  put_u8(OWNER0 + HCP_CHAR_SHOW_BAR, 0);
  tick(0.1f);
  EXPECT_EQ(draw2d_test::corners(sent()).size(), 6u);
}

TEST_F(HudPanelTick, AFullBarPulsesAndALowerOneShowsAtHalf) {
  struct Case {
    f32 value, alpha, rate, step, alpha_after, rate_after;
    s32 width;
  } cases[] = {
      {0.999f, 0.9f, 2.0f, 0.1f, 0.5f, 2.0f, 72},
      {1.0f, 0.5f, 2.0f, 0.1f, 0.5f + 0.1f * 2.0f, 2.0f, 72},
      {1.0f, 0.9f, 2.0f, 0.5f, 1.0f, -2.0f, 72},
      {1.0f, 0.4f, -2.0f, 0.1f, 0.3f, 2.0f, 72},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.alpha);
    put_f32(OWNER0 + HCP_CHAR_BAR_VALUE, k.value);
    put_f32(PANEL + HCP_BAR_ALPHA, k.alpha);
    put_f32(PANEL + HCP_BAR_SPEED, k.rate);
    tick(k.step);
    EXPECT_EQ(get_f32(PANEL + HCP_BAR_ALPHA), k.alpha_after);
    EXPECT_EQ(get_f32(PANEL + HCP_BAR_SPEED), k.rate_after);
    const auto c = draw2d_test::corners(sent());
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(s32(c[1].x - c[0].x), k.width);
    EXPECT_EQ(c[0].colour, red(u32(s32(255.0f * k.alpha_after)) & 0xff));
  }
}

TEST_F(HudPanelTick, EmblemRisesOnceThenSwings) {
  image(EMBLEM_IMAGE, 8, 8);
  panel_set_emblem_image(ctx, PANEL, EMBLEM_IMAGE);
  put_u8(OWNER0 + HCP_CHAR_SHOW_EMBLEM, 1);
  const u32 state = HCP_EMBLEM_FADE + guest::startup::FADE_STATE;
  tick(0.0f);  // hidden: starts rising from nothing
  EXPECT_EQ(get_u32(state), 1u);
  EXPECT_EQ(get_f32(HCP_EMBLEM_FADE + guest::startup::FADE_LEVEL), 0.0f);
  EXPECT_EQ(draw2d_test::corners(sent()).size(), 10u);  // bar, frame, mirror, icon, emblem
  for (int i = 0; i < 4 && get_u32(state) == 1; ++i) tick(0.5f);
  EXPECT_EQ(get_u32(state), 3u);  // reached full, now falling
  for (int i = 0; i < 8 && get_u32(state) == 3; ++i) tick(0.1f);
  EXPECT_EQ(get_u32(state), 1u);  // below 0.7: rising again
  EXPECT_LT(fade_get_level(ctx, HCP_EMBLEM_FADE), 0.7f);
  EXPECT_GT(fade_get_level(ctx, HCP_EMBLEM_FADE), 0.5f);
  // Its alpha follows the level.
  sent();
  put_f32(HCP_EMBLEM_FADE + guest::startup::FADE_LEVEL, 0.5f);
  put_u32(state, 4);  // a state the pulse leaves alone
  tick(0.0f);
  EXPECT_EQ(get_u8(HCP_EMBLEM + HPS_COLOUR + 3), u8(s32(fade_get_level(ctx, HCP_EMBLEM_FADE) * 255.0f)));
}

}  // namespace hud_panel_tick_test
}  // namespace hud_test
