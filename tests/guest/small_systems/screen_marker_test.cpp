// The screen marker as it reaches the GS: its defaults, the depth scaling, the two gauge parts
// and their colours, the pointer, the trail of copies and the timer.
#include "guest/math/math_approx.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/small_systems/screen_marker.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "tests/guest/state_classes_1/hud_fixture.h"

namespace hud_test {
namespace screen_marker_test {

constexpr u32 MARKER = 0x5de000, GAUGE_IMAGE = 0x5df000, POINTER_IMAGE = 0x5df100;
constexpr u32 OWNER = 0x640000;
constexpr u32 ORIGIN16 = 16 * 2048;  // the display's origin in 12.4 fixed point

struct Sprite {
  u64 rgbaq1, uv1, xyz3, rgbaq2, uv2, xyz2;
  bool operator==(const Sprite&) const = default;
};

// A sprite's two corners as written: colour word (GS-converted), texels and pixels in 12.4.
Sprite sprite(u32 colour, u32 u1, u32 v1, u32 x1, u32 y1, u32 u2, u32 v2, u32 x2, u32 y2) {
  using namespace draw2d_test;
  return {rgbaq(colour), uv(u1, v1), xyz(x1 + ORIGIN16, y1 + ORIGIN16),
          rgbaq(colour), uv(u2, v2), xyz(x2 + ORIGIN16, y2 + ORIGIN16)};
}

class ScreenMarker : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    EXPECT_EQ(smarker_ctor(ctx, MARKER), MARKER);
    image(GAUGE_IMAGE, 64, 32);
    image(POINTER_IMAGE, 16, 16);
    put_u32(MARKER + SMARK_IMAGE, GAUGE_IMAGE);
    put_u32(MARKER + SMARK_POINTER + DSPR_IMAGE, POINTER_IMAGE);
    put_f32(MARKER + SMARK_OFFSET_X, -32.0f);
    put_f32(MARKER + SMARK_OFFSET_Y, -32.0f);
    put_u8(MARKER + SMARK_VISIBLE, 1);
    at(200.0f, 100.0f);
  }
  void at(f32 x, f32 y) {
    put_f32(MARKER + SMARK_X, x);
    put_f32(MARKER + SMARK_Y, y);
  }
  void owner(s32 amount, s32 max, f32 fraction) {
    put_u32(MARKER + SMARK_OWNER, OWNER);
    put_words(OWNER + SMARK_OWNER_AMOUNT, {u32(amount), u32(max)});
    put_f32(OWNER + SMARK_OWNER_FRACTION, fraction);
  }
  // The tick through its entry, as the tick list calls it.
  void tick(f32 step) { call<void>(SMARK_TICK_ENTRY, MARKER, step); }
  // The A+D sprites of what reached the GS (the pointer's quad goes PACKED).
  std::vector<Sprite> sprites() {
    const std::vector<GsWrite> w = sent();
    std::vector<u64> rgb, uvs, xyz;
    std::vector<Sprite> out;
    for (size_t i = 0; i + 5 < w.size(); ++i) {
      if (w[i].reg != 0x01 || w[i + 1].reg != 0x03 || w[i + 2].reg != 0x0d) continue;
      out.push_back({w[i].value, w[i + 1].value, w[i + 2].value, w[i + 3].value, w[i + 4].value,
                     w[i + 5].value});
      EXPECT_EQ(w[i + 5].reg, 0x05u);
      i += 5;
    }
    return out;
  }
  static u32 alpha_of(const Sprite& s) { return u32(s.rgbaq1) >> 24; }
  static u32 x_of(const Sprite& s) { return (u32(s.xyz3) & 0xffff) - ORIGIN16; }
};

TEST_F(ScreenMarker, ConstructedWithItsDefaults) {
  smarker_ctor(ctx, MARKER);
  EXPECT_EQ(get_u32(MARKER), SMARK_VTABLE);
  EXPECT_EQ(get_u32(MARKER + SMARK_NEXT), 0u);
  EXPECT_EQ(get_u32(MARKER + SMARK_POINTER), DSPR_VT);
  EXPECT_EQ(get_u32(MARKER + SMARK_POINTER + DSPR_IMAGE), 0u);
  const std::pair<u32, f32> floats[] = {{SMARK_X, 0.0f},         {SMARK_OFFSET_X, 0.0f},
                                        {SMARK_DEPTH, -1.0f},    {SMARK_F72, 2.0f},
                                        {SMARK_SIZE_FACTOR, 1.0f}, {SMARK_TIMER, 0.0f},
                                        {SMARK_STEADY_DEPTH, 0.0f}};
  for (const auto& [f, v] : floats) EXPECT_EQ(get_f32(MARKER + f), v) << f;
  const std::pair<u32, u32> words[] = {{SMARK_IMAGE, 0},        {SMARK_OWNER, 0},
                                       {SMARK_LEVEL, 255},      {SMARK_LEVEL_SCALE, 255},
                                       {SMARK_SAVED_LEVEL, 255}, {SMARK_TRAIL_LEVEL, 80},
                                       {SMARK_TRAIL_FRAMES, 0}};
  for (const auto& [f, v] : words) EXPECT_EQ(get_u32(MARKER + f), v) << f;
  for (u32 b : {SMARK_VISIBLE, SMARK_SHOW_POINTER, SMARK_TRIGGER, SMARK_TIMER_ON})
    EXPECT_EQ(get_u8(MARKER + b), 0u) << b;
}

TEST_F(ScreenMarker, DepthScalesTheImage) {
  struct Case {
    f32 depth, factor, scale;
    s32 w, h;
  } cases[] = {{-1.0f, 1.25f, 1.0f, 64, 32},     {10.0f, 1.25f, 1.0f, 64, 32},
               {11.0f, 1.25f, 1.234375f, 79, 39}, {30.0f, 0.75f, 0.5625f, 36, 18},
               {58.0f, 1.25f, 0.5f, 32, 16},      {400.0f, 1.25f, 0.5f, 32, 16}};
  put_u8(MARKER + SMARK_SHOW_POINTER, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.depth);
    put_f32(MARKER + SMARK_DEPTH, k.depth);
    put_f32(MARKER + SMARK_SIZE_FACTOR, k.factor);
    tick(0.0f);
    const f32 left = 200.0f - 32.0f * k.scale, top = 100.0f - 32.0f * k.scale;
    const auto s = sprites();
    ASSERT_EQ(s.size(), 1u);
    const u32 x1 = u32(16.0f * left), y1 = u32(16.0f * top);
    EXPECT_EQ(s[0].xyz3, draw2d_test::xyz(x1 + ORIGIN16, y1 + ORIGIN16));
    EXPECT_EQ(s[0].xyz2, draw2d_test::xyz(u32(16.0f * (left + f32(k.w))) + ORIGIN16,
                                          u32(16.0f * (top + f32(k.h))) + ORIGIN16));
    // The texels are the whole image whatever the scale.
    EXPECT_EQ(s[0].uv2, draw2d_test::uv(64 * 16, 32 * 16));
    const u32 p = MARKER + SMARK_POINTER;
    EXPECT_EQ(get_f32(p + DSPR_SCALE), k.scale);
    EXPECT_EQ(get_f32(p + DSPR_DISTANCE), 8.0f + 0.5f * f32(k.w));
    EXPECT_EQ(get_f32(p + DSPR_ANCHOR_X), left + 0.5f * f32(k.w) + 2048.0f);
    EXPECT_EQ(get_f32(p + DSPR_ANCHOR_Y), top + 0.5f * f32(k.w) + 2048.0f);
  }
}

TEST_F(ScreenMarker, GaugePartsAndColours) {
  // Level scale 128: alpha 127, a quarter of it (32) after the textured conversion.
  put_u32(MARKER + SMARK_LEVEL_SCALE, 128);
  constexpr u32 GREEN = 0x20008000, WHITE = 0x20808080, BLUE = 0x20800000;
  const u32 left = 16 * 168, top = 16 * 68, right = 16 * 232, bottom = 16 * 100;
  struct Case {
    const char* name;
    bool has_owner, timer;
    s32 amount, max;
    f32 fraction;
    std::vector<Sprite> drawn;
  } cases[] = {
      {"full: green, no lower part", true, false, 5, 5, 0.0f,
       {sprite(GREEN, 0, 0, left, top, 1024, 512, right, bottom)}},
      {"not full: white", true, false, 4, 5, 0.0f,
       {sprite(WHITE, 0, 0, left, top, 1024, 512, right, bottom)}},
      {"timer running: white", true, true, 5, 5, 0.0f,
       {sprite(WHITE, 0, 0, left, top, 1024, 512, right, bottom)}},
      {"no owner: green", false, false, 0, 0, 0.0f,
       {sprite(GREEN, 0, 0, left, top, 1024, 512, right, bottom)}},
      {"a quarter blue", true, false, 5, 5, 0.25f,
       {sprite(GREEN, 0, 0, left, top, 1024, 16 * 24, right, 16 * 92),
        sprite(BLUE, 0, 16 * 24, left, 16 * 92, 1024, 512, right, bottom)}},
      {"all blue", true, false, 5, 6, 1.0f,
       {sprite(WHITE, 0, 0, left, top, 1024, 0, right, top),
        sprite(BLUE, 0, 0, left, top, 1024, 512, right, bottom)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_u32(MARKER + SMARK_OWNER, 0);
    if (k.has_owner) owner(k.amount, k.max, k.fraction);
    smarker_set_timer(ctx, MARKER, k.timer ? 1 : 0, 100.0f);
    tick(0.0f);
    EXPECT_EQ(sprites(), k.drawn);
  }
}

TEST_F(ScreenMarker, SpriteStateAndPointer) {
  put_u8(MARKER + SMARK_SHOW_POINTER, 1);
  owner(1, 1, 0.5f);
  put_f32(MARKER + SMARK_POINTER + DSPR_DIR_X, 1.0f);
  tick(0.0f);
  const std::vector<GsWrite> w = sent();
  size_t first_xyz = 0;
  while (first_xyz < w.size() && w[first_xyz].reg != 0x0d) ++first_xyz;
  ASSERT_LT(first_xyz, w.size());
  u64 prim = 0, scissor = 0;
  for (size_t i = 0; i < first_xyz; ++i) {
    if (w[i].reg == 0x00) prim = w[i].value;
    if (w[i].reg == 0x40) scissor = w[i].value;
  }
  EXPECT_EQ(prim & 0x7, 6u);         // sprite
  EXPECT_EQ(prim >> 4 & 1, 1u);      // textured
  EXPECT_EQ(prim >> 6 & 1, 1u);      // blended
  EXPECT_EQ(prim >> 8 & 1, 1u);      // texel coordinates
  EXPECT_EQ(scissor, u64(639) << 16 | u64(447) << 48);
  // Two gauge parts, then the pointer's quad in the colour of the lower part.
  EXPECT_EQ(draw2d_test::corners(w).size(), 4u);
  size_t packed = 0;
  for (const GsWrite& g : w) packed += g.reg >= 0x100 ? 1 : 0;
  EXPECT_GT(packed, 0u);
  EXPECT_EQ(get_u32(MARKER + SMARK_POINTER + DSPR_COLOUR), SMARK_BLUE | 254u << 24);
  EXPECT_EQ(get_f32(MARKER + SMARK_POINTER + DSPR_ANGLE), MATH_HALF_PI);
}

TEST_F(ScreenMarker, WhatAMissingImageOrSurfaceLeavesOut) {
  put_u8(MARKER + SMARK_SHOW_POINTER, 1);
  // An image without a Surface: no gauge, but the pointer, right at the gauge's centre (an image
  // of no Surface has no size: its class's size query is not asked).
  put_u32(GAUGE_IMAGE + IMAGE_HOLDER_SURFACE, 0);
  tick(0.0f);
  std::vector<GsWrite> w = sent();
  EXPECT_TRUE(draw2d_test::corners(w).empty());
  EXPECT_FALSE(w.empty());
  EXPECT_EQ(get_f32(MARKER + SMARK_POINTER + DSPR_DISTANCE), 8.0f + 0.0f);
  // No image: nothing at all, but the trail and the timer go on.
  put_u32(MARKER + SMARK_IMAGE, 0);
  put_f32(MARKER + SMARK_POINTER + DSPR_DISTANCE, 0.0f);
  put_u8(MARKER + SMARK_TRIGGER, 1);
  smarker_set_timer(ctx, MARKER, 1, 1.0f);
  tick(0.25f);
  w = sent();
  EXPECT_TRUE(w.empty());
  EXPECT_EQ(get_f32(MARKER + SMARK_POINTER + DSPR_DISTANCE), 0.0f);
  EXPECT_EQ(get_u32(MARKER + SMARK_TRAIL_FRAMES), 6u);
  EXPECT_EQ(get_f32(MARKER + SMARK_TIMER), 0.75f);
}

TEST_F(ScreenMarker, TrailFromTheLastSteadyPoint) {
  at(100.0f, 50.0f);
  tick(0.0f);
  EXPECT_EQ(sprites().size(), 1u);
  EXPECT_EQ(get_f32(MARKER + SMARK_STEADY_X), 100.0f);
  // Moved and triggered for one frame: ten copies from the old point to the new, then the
  // marker itself at its full level.
  at(190.0f, 50.0f);
  put_u8(MARKER + SMARK_TRIGGER, 1);
  tick(0.0f);
  auto s = sprites();
  ASSERT_EQ(s.size(), 11u);
  for (u32 i = 0; i < 10; ++i) {
    EXPECT_EQ(x_of(s[i]), 16 * (100 - 32 + 10 * i)) << i;
    EXPECT_EQ(alpha_of(s[i]), (79u + 1) >> 2) << i;  // level 80 by 255
  }
  EXPECT_EQ(x_of(s[10]), 16u * (190 - 32));
  EXPECT_EQ(alpha_of(s[10]), (254u + 1) >> 2);
  EXPECT_EQ(get_f32(MARKER + SMARK_X), 190.0f);
  EXPECT_EQ(get_u32(MARKER + SMARK_LEVEL), 255u);
  EXPECT_EQ(get_f32(MARKER + SMARK_STEADY_X), 100.0f);
  // Released: the level halves for six more frames, then the marker is steady at its point.
  put_u8(MARKER + SMARK_TRIGGER, 0);
  for (s32 level : {40, 20, 10, 5, 2, 1}) {
    SCOPED_TRACE(level);
    tick(0.0f);
    s = sprites();
    ASSERT_EQ(s.size(), 11u);
    EXPECT_EQ(get_u32(MARKER + SMARK_TRAIL_LEVEL), u32(level));
    EXPECT_EQ(alpha_of(s[0]), ((u32(level) * 255 >> 8) + 1) >> 2);
  }
  EXPECT_EQ(get_u32(MARKER + SMARK_TRAIL_FRAMES), 0u);
  tick(0.0f);
  EXPECT_EQ(sprites().size(), 1u);
  EXPECT_EQ(get_f32(MARKER + SMARK_STEADY_X), 190.0f);
}

TEST_F(ScreenMarker, TheTickListReachesItThroughItsTable) {
  put_u32(SMARK_VTABLE + TICK_OP_TICK, SMARK_TICK_ENTRY);
  ticklist_clear(ctx);
  ticklist_add(ctx, MARKER);
  smarker_set_timer(ctx, MARKER, 1, 1.0f);
  ticklist_run(ctx, 0.25f);
  EXPECT_EQ(sprites().size(), 1u);
  EXPECT_EQ(get_f32(MARKER + SMARK_TIMER), 0.75f);
}

TEST_F(ScreenMarker, TimerRunsUntilBelowZero) {
  struct Case {
    f32 set;
    std::vector<std::pair<u8, f32>> after;  // running flag and time left after each tick
  } cases[] = {{0.0f, {{1, -0.25f}, {0, -0.25f}}},
               {0.5f, {{1, 0.25f}, {1, 0.0f}, {1, -0.25f}, {0, -0.25f}}}};
  put_u8(MARKER + SMARK_VISIBLE, 0);  // the timer runs whether or not anything is drawn
  for (const Case& k : cases) {
    SCOPED_TRACE(k.set);
    smarker_set_timer(ctx, MARKER, 1, k.set);
    for (const auto& [on, left] : k.after) {
      tick(0.25f);
      EXPECT_EQ(get_u8(MARKER + SMARK_TIMER_ON), on);
      EXPECT_EQ(get_f32(MARKER + SMARK_TIMER), left);
    }
  }
  EXPECT_TRUE(sent().empty());
}

}  // namespace screen_marker_test
}  // namespace hud_test
