// The screen image: construction, and its quad as it reaches the GS through the real 2D drawing
// (placement by corner or centre, scale, turn about the pivot, tint, texture template).
#include <cmath>

#include "guest/display/draw2d_support.h"
#include "guest/render/render.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/support/pack_file_notes.h"

namespace guest {
// The tick list (guest/state_classes_1).
void ticklist_clear(GuestContext& c);
void ticklist_add(GuestContext& c, u32 node);
void ticklist_run(GuestContext& c, f32 step);
}  // namespace guest

namespace sc2_test {
namespace screen_image_test {

using namespace guest::state_classes_2;
using draw2d_test::GsWrite;

constexpr u32 CONSTRUCT = 0x2bf640, TICK = 0x2bf170;
constexpr u32 IMG = 0x5d6000, HOLDER = 0x5d6100;
constexpr u16 UV[3][2] = {{0, 512}, {1024, 512}, {1024, 0}};

// One vertex as the GS got it: position in pixels on the area, texture coordinate, colour.
struct Vertex {
  f32 x, y, s, t;
  u32 rgba;
  bool operator==(const Vertex&) const = default;
};

class ScreenImage : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    render_core_test::plant_surface(draw2d_test::TEXTURE,
                                    {64, 32, 0, 1, 0, -1, 0, draw2d_test::TEXTURE_GS});
    test::plant_holder(HOLDER, guest::RES_CLASS_SURFACE, draw2d_test::TEXTURE);
    test::note_image_surface(draw2d_test::TEXTURE);  // the image is a directory object's
    test::plant_sincos_table(SIMG_SINCOS_TABLE);
    for (u32 i = 0; i < 3; ++i) {
      put_u16(SIMG_UV_TEMPLATE + 16 * i + 12, UV[i][0]);
      put_u16(SIMG_UV_TEMPLATE + 16 * i + 14, UV[i][1]);
    }
    EXPECT_EQ(call<u32>(CONSTRUCT, IMG), IMG);
    put_u32(IMG + SIMG_IMAGE, HOLDER);
    put_u8(IMG + SIMG_VISIBLE, 1);
    guest::rstate_set_viewport(ctx, 640, 448, 1);
    ox = f32(u32(guest::rstate_get_origin_x(ctx)));
    oy = f32(u32(guest::rstate_get_origin_y(ctx)));
    guest::rstate_set_viewport(ctx, 320, 224, 0);
  }
  // The vertices one tick sent, positions relative to the mode-1 origin.
  std::vector<Vertex> tick() {
    begin(render_test::VIF1);
    call<void>(TICK, IMG, 0.5f);
    run_vif1();
    std::vector<Vertex> out;
    Vertex v{};
    for (const GsWrite& g : writes()) {
      if (g.reg == 0x102) {
        v.s = f32_from_bits(g.raw[0]);
        v.t = f32_from_bits(g.raw[1]);
      } else if (g.reg == 0x101) {
        v.rgba = g.raw[0] | g.raw[1] << 8 | g.raw[2] << 16 | g.raw[3] << 24;
      } else if (g.reg == 0x104) {
        v.x = f32(s32(g.raw[0])) / 16.0f - ox;
        v.y = f32(s32(g.raw[1])) / 16.0f - oy;
        out.push_back(v);
      }
    }
    test::gif_rec.path2.clear();
    return out;
  }
  // The strip's corners in order: (left, bottom), (left, top), (right, bottom), (right, top).
  std::vector<Vertex> strip(f32 l, f32 t, f32 r, f32 b, u32 rgba) {
    const u32 c = guest::draw2d_support::d2s_texture_colour(rgba);
    return {{l, b, f32(UV[0][0]), f32(UV[0][1]), c}, {l, t, 0, 0, c},
            {r, b, f32(UV[1][0]), f32(UV[1][1]), c}, {r, t, f32(UV[2][0]), f32(UV[2][1]), c}};
  }
  // The current viewport's origin.
  std::pair<s32, s32> origin() {
    return {guest::rstate_get_origin_x(ctx), guest::rstate_get_origin_y(ctx)};
  }
  f32 ox = 0, oy = 0;
};

TEST_F(ScreenImage, ConstructionSetsTheDefaults) {
  for (u32 k = 0; k < SIMG_BYTES; k += 4) put_u32(IMG + k, 0xdeadbeef);
  EXPECT_EQ(call<u32>(CONSTRUCT, IMG), IMG);
  EXPECT_EQ(get_u32(IMG + SIMG_VTABLE), 0x397200u);
  EXPECT_EQ(get_u32(IMG + SIMG_NEXT), 0u);
  EXPECT_EQ(get_u32(IMG + SIMG_IMAGE), 0u);
  EXPECT_EQ(get_u8(IMG + SIMG_VISIBLE), 0u);
  EXPECT_EQ(get_u8(IMG + SIMG_CENTRED), 1u);
  EXPECT_EQ(get_u32(IMG + SIMG_RED), 0xffffffffu);
  const f32 floats[] = {20, 20, 0, 0, 0, 0, 0, 1};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_f32(IMG + SIMG_HEIGHT + 4 * i), floats[i]) << i;
}

// Centred, scale 2, width 10, height 6 at (100, 50): corners at x 90 and 110, y 44 and 56 from
// the origin; by its corner the quad starts at the position; scale 0 collapses it.
TEST_F(ScreenImage, CornersFollowPlacementAndScale) {
  struct Case {
    u8 centred;
    f32 scale;
    std::vector<Vertex> want;
  };
  put_u32(IMG + SIMG_RED, 0xc0302010);
  put_f32(IMG + SIMG_WIDTH, 10);
  put_f32(IMG + SIMG_HEIGHT, 6);
  put_f32(IMG + SIMG_X, 100);
  put_f32(IMG + SIMG_Y, 50);
  const Case cases[] = {
      {1, 2.0f, strip(90, 44, 110, 56, 0xc0302010)},
      {0, 2.0f, strip(100, 50, 120, 62, 0xc0302010)},
      {1, 0.0f, strip(100, 50, 100, 50, 0xc0302010)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.scale);
    put_u8(IMG + SIMG_CENTRED, k.centred);
    put_f32(IMG + SIMG_SCALE, k.scale);
    EXPECT_EQ(tick(), k.want);
    // The drawing leaves the mode-2 viewport, centred on the GS area.
    EXPECT_EQ(origin(), (std::pair<s32, s32>{(4096 - 640) / 2, (4096 - 448) / 2}));
  }
}

// A quarter turn about the image's own centre swaps its extent; about a pivot beside it the
// whole quad swings round.
TEST_F(ScreenImage, TheQuadTurnsAboutThePivot) {
  put_f32(IMG + SIMG_WIDTH, 20);
  put_f32(IMG + SIMG_HEIGHT, 10);
  put_f32(IMG + SIMG_X, 100);
  put_f32(IMG + SIMG_Y, 50);
  put_f32(IMG + SIMG_ANGLE, 1.5707964f);
  put_f32(IMG + SIMG_PIVOT_X, 100);
  put_f32(IMG + SIMG_PIVOT_Y, 50);
  auto corners = [&] {
    std::vector<std::pair<f32, f32>> out;
    for (const Vertex& v : tick()) out.push_back({std::round(v.x * 4) / 4, std::round(v.y * 4) / 4});
    return out;
  };
  // (left, bottom) = (90, 55) turns to (95, 40), and so on.
  EXPECT_EQ(corners(), (std::vector<std::pair<f32, f32>>{{95, 40}, {105, 40}, {95, 60}, {105, 60}}));
  put_f32(IMG + SIMG_PIVOT_X, 0);
  put_f32(IMG + SIMG_PIVOT_Y, 0);
  EXPECT_EQ(corners(), (std::vector<std::pair<f32, f32>>{{-55, 90}, {-45, 90}, {-55, 110}, {-45, 110}}));
}

TEST_F(ScreenImage, NothingIsDrawnWithoutVisibilityImageOrSurface) {
  put_u8(IMG + SIMG_VISIBLE, 0);
  const auto before = origin();
  EXPECT_TRUE(tick().empty());
  EXPECT_EQ(origin(), before) << "no viewport change";
  put_u8(IMG + SIMG_VISIBLE, 1);
  put_u32(HOLDER + guest::IMAGE_HOLDER_SURFACE, 0);
  EXPECT_TRUE(tick().empty());
  EXPECT_EQ(origin(), (std::pair<s32, s32>{(4096 - 640) / 2, (4096 - 448) / 2}));
  guest::rstate_set_viewport(ctx, 320, 224, 0);
  put_u32(IMG + SIMG_IMAGE, 0);
  EXPECT_TRUE(tick().empty());
  EXPECT_EQ(origin(), (std::pair<s32, s32>{(4096 - 640) / 2, (4096 - 448) / 2}));
}

// The tick list draws it each frame.
TEST_F(ScreenImage, TheTickListDrawsIt) {
  put_u32(SIMG_VTABLE_ADDRESS + 8, TICK);
  guest::ticklist_clear(ctx);
  guest::ticklist_add(ctx, IMG);
  begin(render_test::VIF1);
  guest::ticklist_run(ctx, 0.5f);
  run_vif1();
  size_t n = 0;
  for (const GsWrite& g : writes()) n += g.reg == 0x104 ? 1 : 0;
  EXPECT_EQ(n, 4u);
}

}  // namespace screen_image_test
}  // namespace sc2_test
