// The marker sprite: its quad as it reaches the GS (scale by distance, rotation), the second
// image beside it, and the motion trail's copies and fading factor.
#include <cmath>

#include "guest/render/render.h"
#include "guest/script_types_5/script_types_5.h"
#include "tests/guest/state_classes_1/hud_fixture.h"

namespace hud_test {
namespace marker_sprite_test {

constexpr u32 DRAW = 0x29aa00, TRAIL = 0x29aff0, CTOR = 0x29b180;
constexpr u32 M = 0x5d7000, IMAGE = 0x5d5000, SECOND = 0x5d5100;

class MarkerSprite : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    EXPECT_EQ(call<u32>(CTOR, M), M);
    image(IMAGE, 64, 32);
    put_u32(M + MSPR_ENABLED, 1);
    put_u8(M + MSPR_VISIBLE, 1);
    put_u32(M + MSPR_IMAGE, IMAGE);
    put_f32(M + MSPR_X, 100.0f);
    put_f32(M + MSPR_Y, 50.0f);
    rstate_set_viewport(ctx, 640, 448, 1);
    ox = f32(rstate_get_origin_x(ctx));
    oy = f32(rstate_get_origin_y(ctx));
  }
  // The drawn vertices, GS units of 1/16 pixel, against the expected pixel positions.
  void expect_vertices(const std::vector<std::pair<f32, f32>>& want) {
    std::vector<std::pair<s32, s32>> got;
    for (const GsWrite& g : sent())
      if (g.reg == 0x104) got.push_back({s32(g.raw[0]), s32(g.raw[1])});
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, (ox + want[i].first) * 16.0f, 1.0f) << i;
      EXPECT_NEAR(got[i].second, (oy + want[i].second) * 16.0f, 1.0f) << i;
    }
  }
  size_t vertices() {
    size_t n = 0;
    for (const GsWrite& g : sent()) n += g.reg == 0x104 ? 1 : 0;
    return n;
  }
  f32 ox = 0, oy = 0;
};

TEST_F(MarkerSprite, ConstructorDefaults) {
  EXPECT_EQ(get_u32(M), MSPR_VT);
  EXPECT_EQ(get_u32(M + MSPR_SECOND), DSPR_VT);
  EXPECT_EQ(get_f32(M + MSPR_SCALE), 1.0f);
  EXPECT_EQ(get_f32(M + MSPR_DISTANCE), -1.0f);
  EXPECT_EQ((std::vector<u32>{get_u32(M + MSPR_ALPHA1), get_u32(M + MSPR_ALPHA2), get_u32(M + MSPR_COLOUR),
                              get_u32(M + MSPR_SAVED_ALPHA1), get_u32(M + MSPR_TRAIL_ALPHA),
                              get_u32(M + MSPR_COUNTDOWN)}),
            (std::vector<u32>{255, 255, 0xffffff, 255, 80, 0}));
}

TEST_F(MarkerSprite, QuadShrinksWithDistanceAndTurnsWithItsAngle) {
  struct Case {
    f32 distance, angle;
    std::vector<std::pair<f32, f32>> corners;
  };
  // Centre (100 + w / 2, 50 + h / 2); the scale is 1.0 up to 10, 0.75 at 30, 0.5 from 50.
  const Case cases[] = {
      {-1.0f, 0.0f, {{100, 50}, {164, 50}, {100, 82}, {164, 82}}},
      {10.0f, 0.0f, {{100, 50}, {164, 50}, {100, 82}, {164, 82}}},
      {30.0f, 0.0f, {{100, 50}, {148, 50}, {100, 74}, {148, 74}}},
      {90.0f, 0.0f, {{100, 50}, {132, 50}, {100, 66}, {132, 66}}},
      {0.0f, 1.5707964f, {{148, 34}, {148, 98}, {116, 34}, {116, 98}}},
  };
  for (const Case& k : cases) {
    put_f32(M + MSPR_DISTANCE, k.distance);
    put_f32(M + MSPR_ANGLE, k.angle);
    call<void>(DRAW, M);
    expect_vertices(k.corners);
  }
  // The centre offset is scaled too.
  put_f32(M + MSPR_ANGLE, 0.0f);
  put_f32(M + MSPR_DISTANCE, 50.0f);
  put_f32(M + MSPR_OFFSET_X, 10.0f);
  call<void>(DRAW, M);
  expect_vertices({{105, 50}, {137, 50}, {105, 66}, {137, 66}});
}

TEST_F(MarkerSprite, NothingWithoutSurfaceVisibilityOrEnableButTheSecondImage) {
  put_u32(M + MSPR_ENABLED, 0);
  call<void>(DRAW, M);
  EXPECT_EQ(vertices(), 0u);
  put_u32(M + MSPR_ENABLED, 1);
  put_u8(M + MSPR_VISIBLE, 0);
  call<void>(DRAW, M);
  EXPECT_EQ(vertices(), 0u);
  put_u8(M + MSPR_VISIBLE, 1);
  image(IMAGE, 64, 32, false);
  call<void>(DRAW, M);
  EXPECT_EQ(vertices(), 0u);
  // The second image, pointing up from the marker's centre, half of both widths away: the
  // marker's own image, of no Surface, has no size (its class's size query is not asked).
  image(SECOND, 16, 8);
  put_u32(M + MSPR_SECOND + DSPR_IMAGE, SECOND);
  put_f32(M + MSPR_SECOND + DSPR_DIR_Y, -1.0f);
  put_u8(M + MSPR_SHOW_SECOND, 1);
  put_u32(M + MSPR_ALPHA2, 80);
  call<void>(DRAW, M);
  const u32 r = M + MSPR_SECOND;
  EXPECT_EQ(get_f32(r + DSPR_DISTANCE), 8.0f);
  EXPECT_EQ(get_f32(r + DSPR_ANCHOR_X), ox + 100.0f);
  EXPECT_EQ(get_f32(r + DSPR_ANCHOR_Y), oy + 50.0f);
  EXPECT_EQ(get_u32(r + DSPR_COLOUR), 79u << 24 | 0xffffffu);  // (255 x 80) >> 8
  EXPECT_EQ(get_f32(r + DSPR_SCALE), 1.0f);
  EXPECT_EQ(get_f32(r + DSPR_ANGLE), 0.0f);
  expect_vertices({{92, 38}, {108, 38}, {92, 46}, {108, 46}});
}

TEST_F(MarkerSprite, TrailDrawsTenCopiesFromItsStartAndFades) {
  call<void>(TRAIL, M, 0.0f);  // plain: the start point follows the marker
  EXPECT_EQ(vertices(), 4u);
  EXPECT_EQ(get_f32(M + MSPR_START_X), 100.0f);
  put_f32(M + MSPR_X, 190.0f);
  put_u8(M + MSPR_TRIGGER, 1);
  call<void>(TRAIL, M, 0.0f);
  EXPECT_EQ(get_u32(M + MSPR_COUNTDOWN), 6u);
  EXPECT_EQ(get_u32(M + MSPR_TRAIL_ALPHA), 80u);
  // Ten copies from x 100 to 190, ten apart, then the marker itself.
  std::vector<std::pair<f32, f32>> want;
  for (f32 x : {100.f, 110.f, 120.f, 130.f, 140.f, 150.f, 160.f, 170.f, 180.f, 190.f, 190.f})
    for (auto [dx, dy] : {std::pair{0.f, 0.f}, {64.f, 0.f}, {0.f, 32.f}, {64.f, 32.f}}) want.push_back({x + dx, 50 + dy});
  expect_vertices(want);
  EXPECT_EQ(get_f32(M + MSPR_X), 190.0f);
  EXPECT_EQ(get_u32(M + MSPR_ALPHA1), 255u);
  put_u8(M + MSPR_TRIGGER, 0);
  for (u32 alpha : {40u, 20u, 10u, 5u, 2u, 1u}) {
    call<void>(TRAIL, M, 0.0f);
    EXPECT_EQ(get_u32(M + MSPR_TRAIL_ALPHA), alpha);
    EXPECT_EQ(vertices(), 44u);
  }
  EXPECT_EQ(get_u32(M + MSPR_COUNTDOWN), 0u);
  call<void>(TRAIL, M, 0.0f);
  EXPECT_EQ(vertices(), 4u);
  EXPECT_EQ(get_f32(M + MSPR_START_X), 190.0f);
}

}  // namespace marker_sprite_test
}  // namespace hud_test
