// The map overlay as it reaches the GS: after an update the tick list draws the turned map, the
// centre marker on the anchor and the target markers on the turned map through the real 2D
// drawing; hidden warnings draw nothing.
#include <algorithm>
#include <cmath>

#include "guest/display/draw2d_support.h"
#include "guest/render/render.h"
#include "guest/script_types_4/st47.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/state_classes_1/hud_fixture.h"

namespace hud_test {
namespace st47_draw_test {

using namespace guest::state_classes_2;

constexpr u32 O = 0x600000;
constexpr u32 MAP = 0x5d9000, CENTRE = 0x5d9100, MARKER = 0x5d9200, WARNING = 0x5d9300;
constexpr u32 TARGET = 0x640000, TRACKED = 0x650000, COMPONENT = 0x651000, STATE = 0x651100,
              RECORDS = 0x651200, RECORD = 0x651400;

// One quad as the GS got it: the middle of its four corners (relative to the drawing origin)
// and the colour of its first corner.
struct Quad {
  f32 x, y;
  u32 rgba;
};

class St47Draw : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    test::plant_sincos_table(SIMG_SINCOS_TABLE);
    test::plant_sincos_table(ST47_SINCOS_TABLE);
    put_u32(SIMG_VTABLE_ADDRESS + TICK_OP_TICK, 0x2bf170);  // the image's tick
    put_u32(ST47_VTABLE + ST47_SLOT_LAYOUT, 0x2be140);
    put_u32(TICKLIST_HEAD, 0);
    image(MAP, 64, 64);
    image(CENTRE, 8, 8);
    image(MARKER, 6, 4);
    image(WARNING, 6, 4);
    keyed({{ST47_KEY2, {{ST47_ID_MAP, MAP}, {ST47_ID_CENTRE, CENTRE}, {ST47_ID_MARKER, MARKER},
                        {ST47_ID_WARNING, WARNING}}}});
    EXPECT_EQ(call<u32>(0x2bddc0, O), O);
    put_u8(O + ST47_SHOWN, 1);
    call<void>(0x2be570, O);
    guest::rstate_set_viewport(ctx, 640, 448, 1);
    ox = f32(u32(guest::rstate_get_origin_x(ctx)));
    oy = f32(u32(guest::rstate_get_origin_y(ctx)));
  }
  // The tracked object at (px, py) heading (hx, hy).
  void tracked(f32 px, f32 py, f32 hx, f32 hy) {
    put_u32(TRACKED + guest::GOBJ_DESCRIPTOR, guest::startup::DESC_LARGE_OBJECT);
    put_u32(TRACKED + ST47_COMPONENT, COMPONENT);
    put_u32(COMPONENT + ST47_COMP_RECORD, STATE);
    put_u32(STATE + ST47_COMP_RECORD_INDEX, 0);
    put_u32(COMPONENT + ST47_COMP_RECORDS, RECORDS);
    put_u32(RECORDS, RECORD);
    put_vec4(RECORD + ST47_REC_POSITION, {px, py, 0.0f, 1.0f});
    put_vec4(RECORD + ST47_REC_HEADING, {hx, hy, 0.0f, 0.0f});
    put_u32(O + ST47_TRACKED, TRACKED);
  }
  // The quads one frame of the tick list drew.
  std::vector<Quad> frame() {
    guest::ticklist_run(ctx, 0.1f);
    std::vector<Quad> out;
    f32 sx = 0, sy = 0;
    u32 n = 0, colour = 0, first = 0;
    for (const draw2d_test::GsWrite& g : sent()) {
      if (g.reg == 0x101) {
        colour = g.raw[0] | g.raw[1] << 8 | g.raw[2] << 16 | g.raw[3] << 24;
      } else if (g.reg == 0x104) {
        if (n == 0) first = colour;
        sx += f32(s32(g.raw[0])) / 16.0f - ox;
        sy += f32(s32(g.raw[1])) / 16.0f - oy;
        if (++n == 4) {
          out.push_back({sx / 4, sy / 4, first});
          sx = sy = 0;
          n = 0;
        }
      }
    }
    return out;
  }
  static u32 tint(u32 a, u32 b, u32 c, u32 d) {
    return guest::draw2d_support::d2s_texture_colour(a | b << 8 | c << 16 | d << 24);
  }
  f32 ox = 0, oy = 0;
};

TEST_F(St47Draw, TurnedMapCentreAndTargetsReachTheScreen) {
  // Facing +x: the map turns by -pi/2, so a target ahead shows straight above the anchor.
  tracked(100.0f, -300.0f, 1.0f, 0.0f);
  put_f32(TARGET + ST47_TARGET_POSITION, 200.0f);
  put_f32(TARGET + ST47_TARGET_POSITION + 4, -300.0f);
  put_words(TARGET + 560, {1, 1});  // ratio 1: band 1
  put_u32(O + ST47_TARGETS + 8, TARGET);
  call<void>(0x2be5d0, O, 0.1f);
  const std::vector<Quad> quads = frame();
  // The map, the centre marker and the six target markers; the warnings are hidden.
  ASSERT_EQ(quads.size(), 8u);
  const f32 ax = get_f32(O + ST47_ANCHOR_X), ay = get_f32(O + ST47_ANCHOR_Y);
  const f32 s = get_f32(O + ST47_SCALE), w = get_f32(O + ST47_MAP_WIDTH);
  const f32 per_unit = s * w / 2375.3f;
  const auto find = [&](u32 rgba, f32 x, f32 y) {
    return std::any_of(quads.begin(), quads.end(), [&](const Quad& q) {
      return q.rgba == rgba && std::fabs(q.x - x) < 0.2f && std::fabs(q.y - y) < 0.2f;
    });
  };
  EXPECT_TRUE(find(tint(200, 0, 200, 255), ax, ay));                  // the centre marker
  EXPECT_TRUE(find(tint(0, 255, 0, 255), ax, ay - 100.0f * per_unit));  // the target ahead
  // The map's middle, (128.75, -89.45) in the world, turned about the anchor: east of the
  // object is up, north of it is left.
  const f32 east = (128.75f - 100.0f) * per_unit, north = (-89.45f + 300.0f) * per_unit;
  EXPECT_TRUE(find(tint(255, 255, 255, 255), ax - north, ay - east));
}

TEST_F(St47Draw, HiddenOverlayDrawsNothingButItsWarnings) {
  put_words(TARGET + 560, {1, 10});  // ratio 0.1: the warning shows
  put_u32(O + ST47_TARGETS, TARGET);
  call<void>(0x2be5d0, O, 0.1f);
  EXPECT_EQ(frame().size(), 9u);
  put_u8(O + ST47_SHOWN, 0);
  call<void>(0x2be5d0, O, 0.1f);
  const std::vector<Quad> quads = frame();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].rgba, tint(255, 255, 255, u32(fpu_cvt_w(255.0f * get_f32(O + ST47_PULSE)))));
}

}  // namespace st47_draw_test
}  // namespace hud_test
