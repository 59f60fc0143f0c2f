// The direction sprite: its angle from the direction, the quad placed along the direction and
// turned with it as it reaches the GS, and its destructor's two forms.
#include "guest/math/math_approx.h"
#include "guest/render/render.h"
#include "guest/script_types_5/script_types_5.h"
#include "tests/guest/state_classes_1/hud_fixture.h"

namespace hud_test {
namespace direction_sprite_test {

constexpr u32 R = 0x5da000, IMAGE = 0x5da100, DTOR = 0x2d99b0;

class DirSprite : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    EXPECT_EQ(dirsprite_ctor(ctx, R), R);
    image(IMAGE, 5, 8);
    put_u32(R + DSPR_IMAGE, IMAGE);
    put_f32(R + DSPR_ANCHOR_X, 100.0f);
    put_f32(R + DSPR_ANCHOR_Y, 80.0f);
    put_u32(R + DSPR_COLOUR, 0x80402010u);
    rstate_set_viewport(ctx, 640, 448, 1);
    ox = f32(rstate_get_origin_x(ctx));
    oy = f32(rstate_get_origin_y(ctx));
  }
  // The drawn vertices against the expected positions (GS units of 1/16): the owner places the
  // anchor in the viewport's frame.
  void expect_vertices(const std::vector<std::pair<f32, f32>>& want) {
    std::vector<std::pair<s32, s32>> got;
    for (const GsWrite& g : sent())
      if (g.reg == 0x104) got.push_back({s32(g.raw[0]), s32(g.raw[1])});
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, want[i].first * 16.0f, 1.0f) << i;
      EXPECT_NEAR(got[i].second, want[i].second * 16.0f, 1.0f) << i;
    }
  }
  f32 ox = 0, oy = 0;
};

TEST_F(DirSprite, ConstructedEmpty) {
  put_u32(R + 0x40, 0xdeadbeef);  // the word after the record stays
  for (u32 f = 4; f < DSPR_BYTES; f += 4) put_u32(R + f, 0xffffffff);
  dirsprite_ctor(ctx, R);
  EXPECT_EQ(get_u32(R), DSPR_VT);
  for (u32 f = 4; f < DSPR_BYTES; f += 4) EXPECT_EQ(get_u32(R + f), 0u) << f;
  EXPECT_EQ(get_u32(R + 0x40), 0xdeadbeefu);
}

TEST_F(DirSprite, AngleFromScreenUpTowardsPlusX) {
  struct Case {
    f32 x, y, angle;
  };
  for (const Case& k : {Case{0, 0, 0}, Case{0, -1, 0}, Case{1, 0, 1.5707964f}, Case{-1, 0, -1.5707964f},
                        Case{0, 1, -3.1415927f}, Case{1, -1, 0.7853982f}, Case{-1, 1, -2.3561945f},
                        Case{3, -3, 0.7853982f}})
    EXPECT_NEAR(dirsprite_atan(k.x, k.y), k.angle, 2e-4f) << k.x << " " << k.y;
  // The axes are exact.
  EXPECT_EQ(f32_bits(dirsprite_atan(1, 0)), 0x3fc90fdbu);
  EXPECT_EQ(f32_bits(dirsprite_atan(-1, 0)), 0xbfc90fdbu);
  EXPECT_EQ(f32_bits(dirsprite_atan(0, 1)), 0xc0490fdbu);
}

TEST_F(DirSprite, WithoutAnImageNothingChanges) {
  put_u32(R + DSPR_IMAGE, 0);
  put_f32(R + DSPR_ANGLE, 0.25f);
  put_f32(R + DSPR_DIR_X, 1.0f);
  EXPECT_EQ(dirsprite_image_width(ctx, R), 0.0f);
  dirsprite_draw(ctx, R);
  EXPECT_EQ(get_f32(R + DSPR_ANGLE), 0.25f);
  expect_vertices({});
}

TEST_F(DirSprite, QuadCentredAlongTheDirection) {
  EXPECT_EQ(dirsprite_image_width(ctx, R), 5.0f);
  struct Case {
    const char* name;
    f32 dx, dy, distance;
    std::vector<std::pair<f32, f32>> vertices;
  } cases[] = {
      // Upright: half extents 2.5 and 4 about the anchor, whatever the distance.
      {"no direction", 0, 0, 10, {{97.5f, 76}, {102.5f, 76}, {97.5f, 84}, {102.5f, 84}}},
      // Up, length 2: the centre twice the distance above the anchor.
      {"up, length 2", 0, -2, 10, {{97.5f, 56}, {102.5f, 56}, {97.5f, 64}, {102.5f, 64}}},
      // Right: turned a quarter clockwise; the image's top faces +x.
      {"right", 1, 0, 10, {{114, 77.5f}, {114, 82.5f}, {106, 77.5f}, {106, 82.5f}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_f32(R + DSPR_DIR_X, k.dx);
    put_f32(R + DSPR_DIR_Y, k.dy);
    put_f32(R + DSPR_DISTANCE, k.distance);
    dirsprite_draw(ctx, R);
    EXPECT_EQ(get_f32(R + DSPR_ANGLE), dirsprite_atan(k.dx, k.dy));
    expect_vertices(k.vertices);
  }
}

TEST_F(DirSprite, WithoutASurfaceTheAngleIsKeptAndNothingDrawn) {
  image(IMAGE, 5, 8, false);
  put_f32(R + DSPR_DIR_X, 1.0f);
  rstate_set_viewport(ctx, 640, 448, 2);
  dirsprite_draw(ctx, R);
  EXPECT_EQ(get_f32(R + DSPR_ANGLE), MATH_HALF_PI);
  expect_vertices({});
  // The viewport stays as the draw set it: mode 1.
  EXPECT_EQ(f32(rstate_get_origin_x(ctx)), ox);
  EXPECT_EQ(f32(rstate_get_origin_y(ctx)), oy);
}

TEST_F(DirSprite, DestructorFreesOnlyWhenDeleting) {
  // Freeing reaches the run-time's delete, which reports each block it is handed.
  for (auto [flags, frees] : {std::pair{-1, false}, {0, false}, {0x10000, false}, {1, true}}) {
    SCOPED_TRACE(flags);
    put_u32(R, 0x1234);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(DTOR, R, u32(flags)), R);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("operator delete of 005da000") != std::string::npos, frees) << err;
    EXPECT_EQ(get_u32(R), DSPR_VT);
  }
  EXPECT_EQ(call<u32>(DTOR, 0u, 1u), 0u);
}

}  // namespace direction_sprite_test
}  // namespace hud_test
