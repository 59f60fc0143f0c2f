// ScriptType47's per-frame update: the bar value, the shown switch, the map turned about the
// anchor with the tracked object's heading up, the target markers on the turned map, their bands,
// stages and the shared warning pulse.
#include <cmath>

#include "guest/script_types_5/script_types_5.h"
#include "tests/guest/script_types_4/st47_fixture.h"

namespace st47_test {
namespace st47_update_test {

constexpr u32 O = S47_OBJ;
constexpr f32 SPAN = 2375.3f;

// Colour bytes, the first in the low byte.
constexpr u32 rgba(u32 a, u32 b, u32 c, u32 d) { return a | b << 8 | c << 16 | d << 24; }

class St47UpdateTest : public St47Test {
 protected:
  void SetUp() override {
    St47Test::SetUp();
    construct();
    all_images();
    put_u8(O + ST47_SHOWN, 1);
    call<void>(0x2be570, O);
  }
  f32 ax() { return get_f32(O + ST47_ANCHOR_X); }
  f32 ay() { return get_f32(O + ST47_ANCHOR_Y); }
  // Screen units per world unit on the map (the same in x and y).
  f32 per_unit() { return get_f32(O + ST47_SCALE) * get_f32(O + ST47_MAP_WIDTH) / SPAN; }
  void expect_at(u32 sprite, f32 x, f32 y) {
    EXPECT_NEAR(get_f32(sprite + SIMG_X), x, 2e-3f) << sprite - O;
    EXPECT_NEAR(get_f32(sprite + SIMG_Y), y, 2e-3f) << sprite - O;
  }
};

TEST_F(St47UpdateTest, BarShowsTheSourcesRatioWhileEnabled) {
  struct Case {
    bool source;
    s32 value, full, empty;
    u32 bits;
  } cases[] = {
      {true, 75, 100, 0, 0x3f400000},        // 0.75
      {true, 30, 50, 10, 0x3f000000},        // (30 - 10) / (50 - 10)
      {true, -10, 10, 30, 0x40000000},       // (-40) / (-20)
      {true, 15, 10, 10, 0x7f7fffff},        // a zero range gives the largest value
      {true, 5, 10, 10, 0xff7fffff},         // with the sign of the quotient
      {false, 0, 0, 0, 0x00000000},          // no source
  };
  put_u8(O + ST47_ENABLED, 1);
  for (const Case& k : cases) {
    put_u32(O + ST47_BAR_SOURCE, 0);
    if (k.source) source(k.value, k.full, k.empty);
    put_u32(O + ST47_BAR + HGAUGE_VALUE, 0x12345678);
    update(0.1f);
    EXPECT_EQ(get_u32(O + ST47_BAR + HGAUGE_VALUE), k.bits) << k.value << " " << k.full;
  }
  // Not enabled: the bar keeps its value; hidden but enabled: it is still fed.
  source(1, 2, 0);
  put_u8(O + ST47_ENABLED, 0);
  put_f32(O + ST47_BAR + HGAUGE_VALUE, 0.125f);
  update(0.1f);
  EXPECT_EQ(get_f32(O + ST47_BAR + HGAUGE_VALUE), 0.125f);
  put_u8(O + ST47_ENABLED, 1);
  put_u8(O + ST47_SHOWN, 0);
  update(0.1f);
  EXPECT_EQ(get_f32(O + ST47_BAR + HGAUGE_VALUE), 0.5f);
}

TEST_F(St47UpdateTest, HiddenOverlayHidesMapCentreAndMarkersAndStops) {
  target(0, 100.0f, 100.0f, 4, 1);  // band 4: its warning shows
  update(0.1f);
  ASSERT_EQ(get_u8(st47_warning(O, 0) + SIMG_VISIBLE), 1u);
  const f32 pulse = get_f32(O + ST47_PULSE);
  put_f32(st47_marker(O, 0) + SIMG_X, -1.0f);
  put_u32(O + ST47_STAGES, 7);
  put_u8(O + ST47_SHOWN, 0);
  update(0.1f);
  EXPECT_EQ(get_u8(O + ST47_MAP + SIMG_VISIBLE), 0u);
  EXPECT_EQ(get_u8(O + ST47_CENTRE + SIMG_VISIBLE), 0u);
  for (u32 i = 0; i < ST47_SLOTS; ++i) EXPECT_EQ(get_u8(st47_marker(O, i) + SIMG_VISIBLE), 0u);
  EXPECT_EQ(get_u8(st47_warning(O, 0) + SIMG_VISIBLE), 1u);  // the warnings keep theirs
  EXPECT_EQ(get_f32(st47_marker(O, 0) + SIMG_X), -1.0f);
  EXPECT_EQ(get_u32(O + ST47_STAGES), 7u);
  EXPECT_EQ(get_f32(O + ST47_PULSE), pulse);
  // shown again: all of them visible
  put_u8(O + ST47_SHOWN, 1);
  update(0.1f);
  EXPECT_EQ(get_u8(O + ST47_MAP + SIMG_VISIBLE), 1u);
  for (u32 i = 0; i < ST47_SLOTS; ++i) EXPECT_EQ(get_u8(st47_marker(O, i) + SIMG_VISIBLE), 1u);
}

TEST_F(St47UpdateTest, WithoutATrackedObjectTheMapsMiddleSitsOnTheAnchorUnturned) {
  update(0.1f);
  const u32 m = O + ST47_MAP, c = O + ST47_CENTRE;
  EXPECT_EQ(get_u32(m + SIMG_ANGLE), 0x80000000u);  // the sign-flipped zero
  EXPECT_EQ(get_f32(m + SIMG_PIVOT_X), ax());
  EXPECT_EQ(get_f32(m + SIMG_PIVOT_Y), ay());
  const f32 half = 0.5f * get_f32(O + ST47_SCALE) * get_f32(O + ST47_MAP_WIDTH);
  expect_at(m, ax() - half, ay() - half);
  EXPECT_EQ(get_f32(c + SIMG_X), ax());
  EXPECT_EQ(get_f32(c + SIMG_Y), ay());
  EXPECT_EQ(get_u32(c + SIMG_ANGLE), 0u);
  EXPECT_EQ(colour(c), rgba(200, 0, 200, 255));
  // The rectangle's middle (128.75, -89.45) lands on the anchor.
  target(0, 128.75f, -89.45f, 1, 1);
  update(0.1f);
  expect_at(st47_marker(O, 0), ax(), ay());
  expect_at(st47_warning(O, 0), ax(), ay());
}

// A script may give any object as the tracked one: only a large object's behaviour controller
// places the map; any other object, or a large object whose controller has no record yet, leaves
// it on the anchor, unturned, and nothing is read through the words it lacks.
TEST_F(St47UpdateTest, ATrackedObjectThatIsNoLargeObjectOrHasNoRecordTurnsNothing) {
  const u32 m = O + ST47_MAP;
  const f32 half = 0.5f * get_f32(O + ST47_SCALE) * get_f32(O + ST47_MAP_WIDTH);
  const auto expect_unturned = [&] {
    EXPECT_EQ(get_u32(m + SIMG_ANGLE), 0x80000000u);
    expect_at(m, ax() - half, ay() - half);
  };
  tracked(300.0f, -200.0f, 1.0f, 0.0f);
  update(0.1f);
  ASSERT_NE(get_u32(m + SIMG_ANGLE), 0x80000000u) << "a large object's record turns the map";
  {
    SCOPED_TRACE("a scriptable object, of no controller");
    put_u32(S47_TRACKED + GOBJ_DESCRIPTOR, startup::DESC_SCRIPTABLE_OBJECT);
    update(0.1f);
    expect_unturned();
  }
  {
    SCOPED_TRACE("a large object whose controller has no current record");
    put_u32(S47_TRACKED + GOBJ_DESCRIPTOR, startup::DESC_LARGE_OBJECT);
    put_u32(S47_COMPONENT + ST47_COMP_RECORD, 0);
    update(0.1f);
    expect_unturned();
  }
  {
    SCOPED_TRACE("a large object with no controller");
    put_u32(S47_TRACKED + ST47_COMPONENT, 0);
    update(0.1f);
    expect_unturned();
  }
}

TEST_F(St47UpdateTest, TheTrackedHeadingPointsUpOnTheScreen) {
  struct Case {
    f32 hx, hy;
    u32 phi_bits;  // 0: not checked bit for bit
  } cases[] = {
      {0.0f, 1.0f, 0x80000000},   // theta pi/2: not turned
      {1.0f, 0.0f, 0xbfc90fdb},   // theta 0: -pi/2
      {0.0f, 0.0f, 0xbfc90fdb},   // no heading: theta 0
      {0.0f, -1.0f, 0xc0490fdb},  // theta -pi/2: -pi
      {-1.0f, 0.0f, 0xc096cbe4},  // theta -pi: -3 pi/2
      {0.6f, 0.8f, 0},
      {-0.8f, -0.6f, 0},
      {0.8f, -0.6f, 0},
  };
  const f32 px = 300.0f, py = -200.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.hx << ", " << k.hy);
    tracked(px, py, k.hx, k.hy);
    const bool zero = k.hx == 0.0f && k.hy == 0.0f;
    const f32 hx = zero ? 1.0f : k.hx, hy = zero ? 0.0f : k.hy;  // a zero heading acts as +x
    target(0, px, py, 1, 1);                                  // on the object
    target(1, px + 100.0f * hx, py + 100.0f * hy, 1, 1);      // ahead
    target(2, px + 100.0f * hy, py - 100.0f * hx, 1, 1);      // to its right
    target(3, px - 50.0f * hx, py - 50.0f * hy, 1, 1);        // behind
    update(0.1f);
    if (k.phi_bits != 0) {
      EXPECT_EQ(get_u32(O + ST47_MAP + SIMG_ANGLE), k.phi_bits);
    }
    const f32 phi = get_f32(O + ST47_MAP + SIMG_ANGLE);
    EXPECT_NEAR(std::remainder(phi - (std::atan2(hy, hx) - 1.5707964f), 6.2831853f), 0.0f, 1e-3f);
    const f32 k1 = per_unit() * 100.0f;
    expect_at(st47_marker(O, 0), ax(), ay());
    expect_at(st47_marker(O, 1), ax(), ay() - k1);
    expect_at(st47_marker(O, 2), ax() + k1, ay());
    expect_at(st47_marker(O, 3), ax(), ay() + k1 / 2);
    // The map's own point of the object lies on the anchor: its upper left corner is the
    // object's map offset from the anchor, unturned (the draw turns it about the pivot).
    const f32 s = per_unit();
    expect_at(O + ST47_MAP, ax() - s * (px + 1058.9f), ay() - s * (1098.2f - py));
    EXPECT_EQ(get_f32(O + ST47_MAP + SIMG_PIVOT_X), ax());
  }
}

TEST_F(St47UpdateTest, RatiosFallIntoTheirBands) {
  struct Case {
    s32 first, second;
    u32 marker, warning_alpha;
    u8 warning_visible;
    u32 stage_before, stage_after;
  } cases[] = {
      {4, 4, rgba(0, 255, 0, 255), 0x11, 0, 0, 0},           // 1.0: band 1
      {4, 5, rgba(0, 255, 0, 255), 0x11, 0, 3, 3},           // above 1: band 1, stage kept
      {4, 3, rgba(200, 192, 0, 192), 0x11, 0, 0, 1},         // 0.75 exactly: band 2
      {1000, 501, rgba(200, 192, 0, 192), 0x11, 0, 1, 1},    // band 2 only moves stage 0
      {4, 2, rgba(255, 255, 255, 192), 255, 1, 1, 2},        // 0.5 exactly: band 3
      {4, 2, rgba(255, 255, 255, 192), 255, 1, 0, 0},        // band 3 only moves stage 1
      {4, 1, rgba(255, 255, 255, 192), 255, 1, 2, 3},        // 0.25 exactly: band 4
      {4, 1, rgba(255, 255, 255, 192), 255, 1, 0, 0},        // straight into band 4 from 0
      {4, 0, rgba(0, 0, 0, 255), 0x11, 0, 3, 4},             // 0 exactly: band 5
      {4, -3, rgba(0, 0, 0, 255), 0x11, 0, 4, 4},            // below 0: band 5
      {0, 0, rgba(0, 255, 0, 255), 0x11, 0, 0, 0},           // 0 / 0: the largest value
      {0, 5, rgba(0, 255, 0, 255), 0x11, 0, 0, 0},
      {0, -5, rgba(0, 0, 0, 255), 0x11, 0, 3, 4},            // the largest negative value
      {-4, -4, rgba(0, 255, 0, 255), 0x11, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.first << " / " << k.second << " stage " << k.stage_before);
    construct();
    put_u8(O + ST47_SHOWN, 1);
    const u32 w = st47_warning(O, 3);
    put_u8(w + SIMG_VISIBLE, u8(1 - k.warning_visible));
    put_u8(w + SIMG_RED + 3, 0x11);
    put_u32(O + ST47_STAGES + 12, k.stage_before);
    target(3, 0.0f, 0.0f, k.first, k.second);
    update(0.0f);  // the pulse stays at 1.0
    EXPECT_EQ(colour(st47_marker(O, 3)), k.marker);
    EXPECT_EQ(get_u8(w + SIMG_VISIBLE), k.warning_visible);
    EXPECT_EQ(get_u8(w + SIMG_RED + 3), k.warning_alpha);
    EXPECT_EQ(get_u32(O + ST47_STAGES + 12), k.stage_after);
    for (u32 i : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(get_u32(O + ST47_STAGES + 4 * i), 0u);
  }
}

TEST_F(St47UpdateTest, StagesMoveForwardOneBandAFrameAndLowBandsKeepTheLastTint) {
  const s32 seconds[] = {80, 60, 40, 20, 0, 80, 40};
  const u32 stages[] = {0, 1, 2, 3, 4, 4, 4};
  const u32 colours[] = {rgba(0, 255, 0, 255),   rgba(200, 192, 0, 192), rgba(200, 192, 0, 192),
                         rgba(200, 192, 0, 192), rgba(0, 0, 0, 255),     rgba(0, 255, 0, 255),
                         rgba(0, 255, 0, 192)};
  for (u32 n = 0; n < 7; ++n) {
    target(0, 0.0f, 0.0f, 100, seconds[n]);
    update(0.0f);
    EXPECT_EQ(get_u32(O + ST47_STAGES), stages[n]) << n;
    EXPECT_EQ(colour(st47_marker(O, 0)), colours[n]) << n;
  }
  // Setting new targets leaves the stages.
  native_args({0, 0, 0, 0, 0, 0});
  call<void>(0x2be4f0, O);
  EXPECT_EQ(get_u32(O + ST47_STAGES), 4u);
}

TEST_F(St47UpdateTest, TheWarningPulsesBetweenItsLimits) {
  target(2, 0.0f, 0.0f, 10, 1);  // band 4
  const struct {
    u32 pulse_bits;
    f32 rate;
    u8 alpha;
  } frames[] = {
      {0x3f800000, -1.0f, 255},  // 1.5 cut to 1.0, the rate turns
      {0x3f000000, -1.0f, 127},  // 0.5
      {0x3e99999a, 1.0f, 76},    // 0.0 raised to 0.3, the rate turns back
      {0x3f4ccccd, 1.0f, 204},   // 0.8
  };
  for (const auto& f : frames) {
    update(0.5f);
    EXPECT_EQ(get_u32(O + ST47_PULSE), f.pulse_bits);
    EXPECT_EQ(get_f32(O + ST47_PULSE_RATE), f.rate);
    EXPECT_EQ(get_u8(st47_warning(O, 2) + SIMG_RED + 3), f.alpha);
    EXPECT_EQ(get_u8(st47_warning(O, 2) + SIMG_VISIBLE), 1u);
  }
}

TEST_F(St47UpdateTest, TwoTargetsAtTheLowestBandStepThePulseTwice) {
  put_f32(O + ST47_PULSE, 0.5f);
  put_f32(O + ST47_PULSE_RATE, -1.0f);
  target(1, 0.0f, 0.0f, 8, 1);
  target(4, 0.0f, 0.0f, 8, 2);
  target(5, 0.0f, 0.0f, 8, 8);  // band 1 does not step it
  update(0.25f);
  // slot 1: 0.25, raised to 0.3 with the rate turned; slot 4: 0.3 + 0.25
  EXPECT_EQ(get_u8(st47_warning(O, 1) + SIMG_RED + 3), 76u);
  EXPECT_EQ(get_f32(O + ST47_PULSE), 0.55f);
  EXPECT_EQ(get_f32(O + ST47_PULSE_RATE), 1.0f);
  EXPECT_EQ(get_u8(st47_warning(O, 4) + SIMG_RED + 3), 140u);
}

TEST_F(St47UpdateTest, AnEmptySlotKeepsItsMarkersAsTheyWere) {
  target(0, 500.0f, 500.0f, 10, 10);
  target(1, 500.0f, 500.0f, 10, 1);
  update(0.1f);
  const f32 x0 = get_f32(st47_marker(O, 0) + SIMG_X), y1 = get_f32(st47_warning(O, 1) + SIMG_Y);
  const u32 w1_alpha = get_u8(st47_warning(O, 1) + SIMG_RED + 3);
  put_u32(O + ST47_TARGETS, 0);
  put_u32(O + ST47_TARGETS + 4, 0);
  tracked(0.0f, 0.0f, 1.0f, 0.0f);  // the map moves and turns
  update(0.1f);
  EXPECT_EQ(get_f32(st47_marker(O, 0) + SIMG_X), x0);
  EXPECT_EQ(colour(st47_marker(O, 0)), rgba(0, 255, 0, 255));
  EXPECT_EQ(get_u8(st47_marker(O, 0) + SIMG_VISIBLE), 1u);  // still shown at its last place
  EXPECT_EQ(get_f32(st47_warning(O, 1) + SIMG_Y), y1);
  EXPECT_EQ(get_u8(st47_warning(O, 1) + SIMG_VISIBLE), 1u);
  EXPECT_EQ(get_u8(st47_warning(O, 1) + SIMG_RED + 3), w1_alpha);
  EXPECT_EQ(get_u32(O + ST47_MAP + SIMG_ANGLE), 0xbfc90fdbu);
}

}  // namespace st47_update_test
}  // namespace st47_test
