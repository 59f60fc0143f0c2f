// A player panel: its meters, the two-player split bar with its markers, its binding, and the
// portrait and badge sprites.
#include <cmath>
#include <string>

#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/state_classes_1/hud_fixture.h"
#include "tests/support/keyed_images.h"

namespace hud_test {
namespace hud_panel_test {

constexpr u32 METERS = 0x29fd40, SPLIT = 0x2a0d50, MARKER = 0x29f520, PANEL_BIND = 0x29f290,
              PANEL_DRAW = 0x29f620, PORTRAIT = 0x29f720, BADGE = 0x29f930;
constexpr u32 PORTRAIT_IMAGE = 0x5d5000, BADGE_IMAGE = 0x5d5100, MARKER_IMAGE = 0x5d5200;
constexpr u32 OWNER_TABLE = 0x5d5400;
constexpr u32 BLACK = 0xff000000u, RED = 0xff0000ffu, DRAIN = 0xa00000ffu;

class HudPanel : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    panels();
    put_u32(PANEL0 + HPNL_OWNER, OWNER0);
    put_u8(PANEL0 + HPNL_SIDE, 1);
    put_f32(PANEL0 + HPNL_REF_HEALTH, 100.0f);
    health(OWNER0, 100, 100);
  }
  // What panel 0's draw at (100, 20) sends, and in `err` what it said.
  std::vector<GsWrite> draw(std::string* err) {
    sent();
    testing::internal::CaptureStderr();
    call<void>(PANEL_DRAW, PANEL0, 100, 20, 0.0f);
    *err = testing::internal::GetCapturedStderr();
    return sent();
  }
  // Two players and panel 0's split bar at (200, 300), 100 wide, with the marker image.
  void split_bar() {
    players(OWNER0, OWNER1);
    image(MARKER_IMAGE, 80, 24);
    put_u32(PANEL0 + HPNL_MARKER_IMAGE, MARKER_IMAGE);
    put_u8(PANEL0 + HPNL_SPLIT_ON, 1);
    put_f32(PANEL0 + HPNL_BAR_X, 200.0f);
    put_f32(PANEL0 + HPNL_BAR_Y, 300.0f);
    put_f32(PANEL0 + HPNL_BAR_W, 100.0f);
  }
  std::vector<Rect> meters(f32 dt, s32 x = 100, s32 y = 200) {
    put_f32(HUDM_FRAME_STEP, dt);
    call<void>(METERS, PANEL0, x, y);
    return rects();
  }
};

TEST_F(HudPanel, HealthDrainsSlowlyAndRisesAtOnce) {
  health(OWNER0, 30, 100);
  put_f32(PANEL0 + HPNL_SHOWN_HEALTH, 0.6f);
  put_f32(PANEL0 + HPNL_IDLE, 3.0f);
  const f32 drained = (0.6f + 0.0f) - 0.5f * 0.1f;
  // Left layout at scale 1: X = 165, the health meter 231 down, 150 long, 5 high.
  EXPECT_EQ(meters(0.5f), (std::vector<Rect>{{164, 230, 152, 7, gs_alpha(BLACK)},
                                             {165, 231, s32(150.0f * drained), 5, gs_alpha(DRAIN)},
                                             {165, 231, 45, 5, gs_alpha(RED)}}));
  EXPECT_EQ(get_f32(PANEL0 + HPNL_SHOWN_HEALTH), drained);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_IDLE), 0.0f);
  health(OWNER0, 70, 100);
  put_f32(PANEL0 + HPNL_SHOWN_HEALTH, 0.4f);
  meters(0.5f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_SHOWN_HEALTH), 0.7f);
  // Unchanged and above half: the idle clock runs once a frame.
  put_u8(PANEL0 + HPNL_IDLE_STEPPED, 0);
  meters(0.5f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_IDLE), 0.5f);
  // A frame step below 0 or NaN is no time: the drain and the idle clock stand.
  health(OWNER0, 30, 100);
  for (f32 dt : {-0.5f, std::nanf(""), -std::nanf("")}) {
    put_f32(PANEL0 + HPNL_SHOWN_HEALTH, 0.6f);
    put_f32(PANEL0 + HPNL_IDLE, 0.5f);
    meters(dt);
    EXPECT_EQ(get_f32(PANEL0 + HPNL_SHOWN_HEALTH), 0.6f) << dt;
  }
  health(OWNER0, 70, 100);
  put_f32(PANEL0 + HPNL_SHOWN_HEALTH, 0.7f);
  for (f32 dt : {-0.5f, std::nanf(""), -std::nanf("")}) {
    put_u8(PANEL0 + HPNL_IDLE_STEPPED, 0);
    put_f32(PANEL0 + HPNL_IDLE, 0.5f);
    meters(dt);
    EXPECT_EQ(get_f32(PANEL0 + HPNL_IDLE), 0.5f) << dt;
  }
}

TEST_F(HudPanel, RightLayoutEndsEverySegmentAtTheRightEnd) {
  put_u8(PANEL0 + HPNL_SIDE, 0);
  health(OWNER0, 50, 50);  // k = 50 / 100
  put_f32(PANEL0 + HPNL_FADE, 0.5f);
  const u32 black = 0x7f000000u, red = 0x7f0000ffu, drain = 0x500000ffu;  // alphas x 0.5
  // X = 145: the border from X + 74, 77 wide; both segments 75 long ending at X + 150.
  EXPECT_EQ(meters(0.0f), (std::vector<Rect>{{219, 230, 77, 7, gs_alpha(black)},
                                             {220, 231, 75, 5, gs_alpha(drain)},
                                             {220, 231, 75, 5, gs_alpha(red)}}));
}

TEST_F(HudPanel, LowHealthBlinksWithAOneSecondPeriod) {
  health(OWNER0, 10, 100);
  put_f32(PANEL0 + HPNL_SHOWN_HEALTH, 0.1f);
  struct Step {
    f32 dt;
    f32 clock;
    size_t drawn;  // the border alone, or with both segments
  };
  for (const Step& s : {Step{0.25f, 0.25f, 3}, Step{0.5f, 0.75f, 1}, Step{0.2f, 0.95f, 1}, Step{0.1f, 1.05f, 3}}) {
    EXPECT_EQ(meters(s.dt).size(), s.drawn) << s.clock;
    EXPECT_EQ(get_f32(PANEL0 + HPNL_BLINK), s.clock);
    EXPECT_EQ(get_f32(PANEL0 + HPNL_IDLE), 0.0f);
  }
  health(OWNER0, 15, 100);  // 0.15: no blink
  put_f32(PANEL0 + HPNL_SHOWN_HEALTH, 0.15f);
  EXPECT_EQ(meters(0.5f).size(), 3u);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_BLINK), 1.05f);
}

TEST_F(HudPanel, FullHealthConditionPulsesAFullMeter) {
  health(OWNER0, -5, 400);  // negative health, a maximum beyond the reference
  put_f32(PANEL0 + HPNL_SHOWN_HEALTH, 0.0f);
  condition(HUDM_COND_FULL_HEALTH, true);
  // Phase pi / 2 after a quarter second: p = 0.25 + sin / 4, just below 0.5 -> 127.
  const auto r = meters(0.25f);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (Rect{164, 230, 152, 7, gs_alpha(BLACK)}));
  EXPECT_EQ(r[1], (Rect{165, 231, 0, 5, gs_alpha(DRAIN)}));  // drained to nothing
  EXPECT_EQ(r[2], (Rect{165, 231, 150, 5, gs_alpha(0xff7f7fffu)}));
  EXPECT_EQ(get_f32(HUDM_PULSE_HEALTH), 0.25f * 6.2831855f);
  EXPECT_EQ(get_f32(HUDM_PULSE_SECOND), 0.0f);
}

TEST_F(HudPanel, SecondMeterByItsFlagsAndValues) {
  struct Case {
    s32 e, emax;
    u8 flag;
    u32 linked;
    u32 colour;  // 0: not drawn
    bool idle_cleared;
  };
  const Case cases[] = {
      {5, 0, 1, 0, 0, false},               // no maximum: not drawn
      {50, 50, 0, 0, 0, false},             // no flag: not drawn
      {50, 50, 1, 0, 0xffff0000u, false},   // full: blue
      {20, 50, 1, 0, 0xff808080u, true},    // refilling: grey
  };
  for (const Case& k : cases) {
    put_u32(OWNER0 + HPNL_O_SECOND, u32(k.e));
    put_u32(OWNER0 + HPNL_O_SECOND_MAX, u32(k.emax));
    put_u8(OWNER0 + HPNL_O_FLAG_B, k.flag);
    put_f32(PANEL0 + HPNL_IDLE, 2.0f);
    put_u8(PANEL0 + HPNL_IDLE_STEPPED, 0);
    const auto r = meters(0.25f);
    if (k.colour == 0) {
      EXPECT_EQ(r.size(), 3u) << k.e;
      continue;
    }
    ASSERT_EQ(r.size(), 5u) << k.e;
    EXPECT_EQ(r[3], (Rect{164, 239, 152, 7, gs_alpha(BLACK)}));
    EXPECT_EQ(r[4], (Rect{165, 240, s32(150.0f * (f32(k.e) / f32(k.emax))), 5, gs_alpha(k.colour)}));
    // Refilling clears the clock before the once-a-frame step; full, the meter takes the step.
    EXPECT_EQ(get_f32(PANEL0 + HPNL_IDLE), k.idle_cleared ? 0.25f : 2.25f) << k.e;
  }
}

TEST_F(HudPanel, SplitBarSharesFollowTheLevels) {
  split_bar();
  level(OWNER0, 0.3f);
  level(OWNER1, 0.5f);
  put_f32(PANEL0 + HPNL_SHARE0, 0.3f);
  put_f32(PANEL0 + HPNL_SHARE1, 0.45f);
  put_f32(PANEL0 + HPNL_IDLE, 4.0f);
  call<void>(SPLIT, PANEL0, 0u, 0u, 0.1f);
  const f32 share1 = (0.45f + 0.0f) + 0.1f * 0.1f;
  EXPECT_EQ(get_f32(PANEL0 + HPNL_SHARE1), share1);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_GLOW), 0.6f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_IDLE), 0.0f);
  // Player 1 from the right in orange at full glow, player 0 from the left in green at 0.6.
  const s32 l1 = s32(100.0f * share1 + 0.5f);
  EXPECT_EQ(rects(), (std::vector<Rect>{{300 - l1, 300, l1, 5, gs_alpha(0xff00b0ffu)},
                                        {200, 300, 30, 5, gs_alpha(0x9900ff00u)}}));
  EXPECT_TRUE(widget.empty());
  // A level below its share snaps the share down.
  level(OWNER1, 0.2f);
  call<void>(SPLIT, PANEL0, 0u, 0u, 0.1f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_SHARE1), 0.2f);
  sent();
  // Player 0 linked to another object, or one player only: nothing.
  for (int i = 0; i < 2; ++i) {
    put_f32(PANEL0 + HPNL_SHARE1, 0.0f);
    if (i == 0) put_u32(OWNER0 + LO_SWITCH_VALUE, 1);
    else players(OWNER0, 0);
    call<void>(SPLIT, PANEL0, 0u, 0u, 0.1f);
    EXPECT_EQ(get_f32(PANEL0 + HPNL_SHARE1), 0.0f);
    EXPECT_TRUE(sent().empty());
  }
}

TEST_F(HudPanel, SplitBarFreezesAtAWholeAndMarksTheSplit) {
  split_bar();
  put_u32(PANEL0 + HPNL_W_WIDTH, 80);
  put_f32(PANEL0 + HPNL_W_U0, 0.0f);
  put_f32(PANEL0 + HPNL_W_U1, 80.0f);
  put_f32(HUDM_MARKER_ALPHA_A, 0.75f);
  put_f32(HUDM_MARKER_ALPHA_B, 0.5f);
  level(OWNER0, 0.75f);
  level(OWNER1, 0.25f);
  call<void>(SPLIT, PANEL0, 0u, 0u, 0.1f);
  EXPECT_EQ(get_u8(PANEL0 + HPNL_FROZEN), 1u);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_SHARE0), 0.75f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_SHARE1), 0.25f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_GLOW), 1.0f);  // 1.0 + 0.2, held
  EXPECT_EQ(get_f32(PANEL0 + HPNL_GLOW_SPEED), -2.0f);
  // Both markers at X + 75, y 302: side 1 with its point 37 in, side 0 mirrored.
  EXPECT_EQ(widget, (std::vector<Call>{{HPNL_WOP_ALPHA, 0, 0, 0.75f},
                                       {HPNL_WOP_POSITION, 275 - 37, 302 - 11, 0.0f},
                                       {HPNL_WOP_DRAW, 0, 0, 0.1f},
                                       {HPNL_WOP_ALPHA, 0, 0, 0.5f},
                                       {HPNL_WOP_POSITION, 275 - 43, 302 - 11, 0.0f},
                                       {HPNL_WOP_DRAW, 0, 0, 0.1f}}));
  EXPECT_EQ(get_f32(PANEL0 + HPNL_W_U0), 0.0f);  // swapped back
  EXPECT_EQ(get_f32(PANEL0 + HPNL_W_U1), 80.0f);
  // Later levels do not move it; the pulse falls to 0.3 and bounces.
  level(OWNER0, 0.9f);
  for (int i = 0; i < 4; ++i) call<void>(SPLIT, PANEL0, 0u, 0u, 0.1f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_SHARE0), 0.75f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_LEVEL1), 0.25f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_GLOW), 0.3f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_GLOW_SPEED), 2.0f);
  // Below a whole again: running.
  level(OWNER0, 0.5f);
  call<void>(SPLIT, PANEL0, 0u, 0u, 0.1f);
  EXPECT_EQ(get_u8(PANEL0 + HPNL_FROZEN), 0u);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_GLOW), 0.6f);
}

TEST_F(HudPanel, CountdownAndConditionBarsReplaceTheSplit) {
  split_bar();
  put_f32(PANEL0 + HPNL_GLOW, 0.6f);
  timed = true;
  timer = 10.0f;
  call<void>(SPLIT, PANEL0, 0u, 0u, 0.0f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_TIMED_TOTAL), 10.0f);
  sent();
  widget.clear();
  timer = 5.0f;
  call<void>(SPLIT, PANEL0, 0u, 0u, 0.0f);
  const u32 red = gs_alpha(0x990000ffu);
  // Halves of nearest(0.25 x 100): the right one from 300 - 25, the left one from X.
  EXPECT_EQ(rects(), (std::vector<Rect>{{275, 300, 25, 5, red}, {200, 300, 25, 5, red}}));
  ASSERT_EQ(widget.size(), 6u);
  EXPECT_EQ(widget[0].f12, 0.0f);  // 1 - (10 - 5), clamped
  EXPECT_EQ(widget[4], (Call{HPNL_WOP_POSITION, 225 - 37, 302 - 11, 0.0f}));
  // The condition: a red bar split in the middle, markers at full alpha.
  timed = false;
  widget.clear();
  condition(HUDM_COND_RED_BAR, true);
  call<void>(SPLIT, PANEL0, 0u, 0u, 0.0f);
  EXPECT_EQ(rects(), (std::vector<Rect>{{250, 300, 50, 5, red}, {200, 300, 50, 5, red}}));
  ASSERT_EQ(widget.size(), 6u);
  EXPECT_EQ(widget[0].f12, 1.0f);
  EXPECT_EQ(widget[4], (Call{HPNL_WOP_POSITION, 250 - 37, 302 - 11, 0.0f}));
  // No marker image: no marker.
  widget.clear();
  put_u32(PANEL0 + HPNL_MARKER_IMAGE, 0);
  call<void>(SPLIT, PANEL0, 0u, 0u, 0.0f);
  EXPECT_TRUE(widget.empty());
}

TEST_F(HudPanel, BindChoosesTheSideByEntryAndPlayer) {
  image(MARKER_IMAGE, 80, 24);
  image(PORTRAIT_IMAGE, 64, 32);
  struct Case {
    s32 key;
    u32 owner;
    u32 bound;
    u8 side;
  };
  for (const Case& k : {Case{2, OWNER1, 0, 0}, Case{2, OWNER0, OWNER0, 1}, Case{0, OWNER1, OWNER1, 0},
                        Case{3, OWNER0, OWNER0, 1}}) {
    keyed({{k.key, {{HUDM_ID_MARKER, MARKER_IMAGE}, {HUDM_ID_PORTRAIT, PORTRAIT_IMAGE}}}});
    put_f32(PANEL1 + HPNL_FADE, 0.2f);
    widget.clear();
    call<void>(PANEL_BIND, PANEL1, k.owner);
    EXPECT_EQ(get_u32(PANEL1 + HPNL_OWNER), k.bound) << k.key;
    EXPECT_EQ(get_u8(PANEL1 + HPNL_SIDE), k.side) << k.key;
    EXPECT_EQ(get_u32(PANEL1 + HPNL_PORTRAIT), PORTRAIT_IMAGE);
    EXPECT_EQ(get_u32(PANEL1 + HPNL_MARKER_IMAGE), MARKER_IMAGE);
    EXPECT_EQ(get_f32(PANEL1 + HPNL_FADE), 1.0f);
    EXPECT_EQ(widget, (std::vector<Call>{{HPNL_WOP_SIZE, 80, 24, 0.0f}}));
  }
  EXPECT_EQ(get_f32(PANEL1 + HPNL_W_U1), 80.0f);
  EXPECT_EQ(get_f32(PANEL1 + HPNL_W_V1), 24.0f);
  EXPECT_EQ(get_f32(PANEL1 + HPNL_W_SIZE_W), 80.0f);
  EXPECT_EQ(get_u32(PANEL1 + HPNL_W_COLOUR), 0xffffffffu);
  EXPECT_EQ(get_u8(PANEL1 + HPNL_W_BYTE108), 1u);
  // The badge from the owner's own table; no entry: the marker image stays.
  put_u32(OWNER0 + LO_MODEL_TABLE, OWNER_TABLE);
  put_words(OWNER_TABLE + 8, {1, u32(HUDM_ID_BADGE), 0, 0, BADGE_IMAGE});
  put_u32(guest::startup::KEY_DIRS + 4 * HUDM_KEY_SLOT, 0);
  call<void>(PANEL_BIND, PANEL1, OWNER0);
  EXPECT_EQ(get_u32(PANEL1 + HPNL_BADGE), BADGE_IMAGE);
  EXPECT_EQ(get_u32(PANEL1 + HPNL_PORTRAIT), 0u);
  EXPECT_EQ(get_u32(PANEL1 + HPNL_MARKER_IMAGE), MARKER_IMAGE);
}

TEST_F(HudPanel, PortraitAndBadgeCorners) {
  image(PORTRAIT_IMAGE, 64, 32);
  image(BADGE_IMAGE, 16, 16);
  put_u32(PANEL0 + HPNL_PORTRAIT, PORTRAIT_IMAGE);
  put_u32(PANEL0 + HPNL_BADGE, BADGE_IMAGE);
  struct Case {
    u8 side;
    std::vector<u32> portrait;  // x0, y0, x1, y1
    std::vector<std::pair<u32, u32>> portrait_uv;
    std::vector<u32> badge;
    std::vector<std::pair<u32, u32>> badge_uv;
  };
  const Case cases[] = {
      {0, {100, 20, 164, 52}, {{63, 0}, {0, 31}}, {110, 24, 160, 74}, {{0, 0}, {16, 16}}},
      {1, {100, 20, 164, 52}, {{0, 0}, {63, 31}}, {105, 24, 155, 74}, {{16, 0}, {0, 16}}},
  };
  for (const Case& k : cases) {
    put_u8(PANEL0 + HPNL_SIDE, k.side);
    call<void>(PORTRAIT, PANEL0, 100, 20);
    auto w = sent();
    auto c = draw2d_test::corners(w);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ((std::vector<u32>{c[0].x, c[0].y, c[1].x, c[1].y}), k.portrait);
    EXPECT_EQ(uvs(w), k.portrait_uv);
    call<void>(BADGE, PANEL0, 100, 20, 64, 0.0f);
    w = sent();
    c = draw2d_test::corners(w);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ((std::vector<u32>{c[0].x, c[0].y, c[1].x, c[1].y}), k.badge);
    EXPECT_EQ(uvs(w), k.badge_uv);
  }
  // The owner's +4447: the pulse is held at 1.0 and turns, the idle clock is cleared.
  put_u8(OWNER0 + HPNL_O_FLAG_C, 1);
  put_f32(PANEL0 + HPNL_BADGE_PULSE, 0.95f);
  put_f32(PANEL0 + HPNL_IDLE, 3.0f);
  call<void>(BADGE, PANEL0, 100, 20, 64, 0.05f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_BADGE_PULSE), 1.0f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_BADGE_SPEED), -2.0f);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_IDLE), 0.0f);
  // No Surface or no owner: nothing drawn.
  sent();
  image(PORTRAIT_IMAGE, 64, 32, false);
  call<void>(PORTRAIT, PANEL0, 100, 20);
  put_u32(PANEL0 + HPNL_OWNER, 0);
  call<void>(BADGE, PANEL0, 100, 20, 64, 0.0f);
  EXPECT_TRUE(sent().empty());
}

TEST_F(HudPanel, DrawSequenceDrawsMetersWithoutAPortrait) {
  put_u8(HUDM_KEEP_ACTIVE, 1);
  put_f32(PANEL0 + HPNL_IDLE, 5.0f);
  put_u8(PANEL0 + HPNL_IDLE_STEPPED, 1);
  put_f32(HUDM_FRAME_STEP, 0.25f);
  call<void>(PANEL_DRAW, PANEL0, 100, 200, 0.25f);
  EXPECT_EQ(rects().size(), 3u);
  EXPECT_EQ(get_f32(PANEL0 + HPNL_IDLE), 0.25f);  // cleared, then advanced by the meters
  put_u8(PANEL0 + HPNL_SHOWN, 0);
  call<void>(PANEL_DRAW, PANEL0, 100, 200, 0.25f);
  EXPECT_TRUE(sent().empty());
}

TEST_F(HudPanel, AnImageWhoseKeyAnotherClassMadeFirstIsNotDrawnAndNothingIsWritten) {
  // The panel's portrait (8, 0) and badge (the owner's table, (9, 0)) as the level's directory
  // gives them: one of them of the key a plain, save-data, font or world object was made first
  // for, whose word +20 is no Surface its class laid out (the plain object's own file, a
  // three-plane image as stored, whose plane words are offsets, or no pack resource at all); the
  // other the sound image, an 8 x 8 Surface of its own. The image of the shared key is not drawn,
  // with one line, nothing is written where its word points nor in low memory, and its size is
  // not asked of its class's table; the sound image and the meters are drawn as with an image of
  // no Surface there.
  constexpr u32 NO_SURFACE = 0x5d5300;
  for (const test::FirstMade first : test::ALL_FIRST_MADE) {
    for (const bool portrait_shared : {true, false}) {
      SCOPED_TRACE(std::string(test::first_made_name(first)) +
                   (portrait_shared ? " first for the portrait's key" : " first for the badge's key"));
      const test::KeyedImages k = test::keyed_images(
          ctx, HUDM_KEY_SLOT, first,
          {{HUDM_KEY, 0, u32(HUDM_ID_PORTRAIT), portrait_shared},
           {9, 0, u32(HUDM_ID_BADGE), !portrait_shared}},
          IMAGE_SIZE);
      ASSERT_TRUE(test::shared_word_as_made(k, first)) << std::hex << k.word;
      sizes[k.shared] = {16, 16};
      put_u32(OWNER0 + LO_MODEL_TABLE, game_keytable_find(ctx, HUDM_KEY_SLOT, 9, 0));
      call<void>(PANEL_BIND, PANEL0, OWNER0);
      const u32 field = portrait_shared ? HPNL_PORTRAIT : HPNL_BADGE;
      ASSERT_EQ(get_u32(PANEL0 + field), k.shared) << "the shared object is the image's holder";
      ASSERT_EQ(get_u32(PANEL0 + (portrait_shared ? HPNL_BADGE : HPNL_PORTRAIT)), k.sound);

      sent();
      size_queries.clear();
      host::diag_limits_reset();
      testing::internal::CaptureStderr();
      EXPECT_TRUE(test::image_word_kept(k.word, [&] { call<void>(PANEL_DRAW, PANEL0, 100, 20, 0.0f); }))
          << "what lay there unchanged";
      const std::string err = testing::internal::GetCapturedStderr();
      const auto drawn = sent();
      EXPECT_TRUE(test::one_image_refusal(err, k.shared, first)) << err;
      EXPECT_EQ(std::ranges::count(size_queries, k.shared), 0) << "no call through its table";

      // The same panel with an image of no Surface in its place.
      image(NO_SURFACE, 16, 16, false);
      put_u32(PANEL0 + field, NO_SURFACE);
      call<void>(PANEL_DRAW, PANEL0, 100, 20, 0.0f);
      const auto alike = sent();
      EXPECT_EQ(draw2d_test::corners(drawn), draw2d_test::corners(alike));
      EXPECT_EQ(uvs(drawn), uvs(alike));
      // The sound image's one sprite over its 8 x 8 texels (the badge's, or the portrait's to
      // its last texel), then the three meters' rectangles.
      using Uvs = std::vector<std::pair<u32, u32>>;
      Uvs sound = portrait_shared ? Uvs{{8, 0}, {0, 8}} : Uvs{{0, 0}, {7, 7}};
      sound.resize(2 + 2 * 3, {0, 0});
      EXPECT_EQ(uvs(drawn), sound);
      EXPECT_EQ(draw2d_test::corners(drawn).size(), sound.size());
    }
  }
}

// The portrait and the badge of one Surface file under two ids (two records of the pack naming
// it): two objects of the data class over the same bytes. A three-plane image is laid out once
// (its plane words made addresses once; a second layout would move them again, and was refused):
// both holders keep it and the panel draws both as when one id names both images. One its class
// refuses (of 255 levels) is held by neither, one line for each holder, and the panel draws
// neither, as with images of no Surface.
TEST_F(HudPanel, AnImageUnderTwoIdsIsLaidOutOnceAndHeldByBothOrByNeither) {
  using test::ImageEntry;
  auto panel = [this](test::SoundImage sound, bool second_id) {
    const test::KeyedImages k = test::keyed_images(
        ctx, HUDM_KEY_SLOT, test::FirstMade::SAVE,
        {ImageEntry{HUDM_KEY, 0, u32(HUDM_ID_PORTRAIT), false},
         ImageEntry{9, 0, u32(HUDM_ID_BADGE), false, second_id}},
        IMAGE_SIZE, sound);
    EXPECT_NE(k.sound, 0u);
    put_u32(OWNER0 + LO_MODEL_TABLE, game_keytable_find(ctx, HUDM_KEY_SLOT, 9, 0));
    call<void>(PANEL_BIND, PANEL0, OWNER0);
    EXPECT_EQ(get_u32(PANEL0 + HPNL_PORTRAIT), k.sound);
    EXPECT_EQ(get_u32(PANEL0 + HPNL_BADGE), second_id ? k.again : k.sound);
    return k;
  };
  std::string err;
  // The one-id panel.
  panel(test::SoundImage::THREE_PLANE, false);
  const auto one_id = draw(&err);
  EXPECT_EQ(err, "");

  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  const test::KeyedImages k = panel(test::SoundImage::THREE_PLANE, true);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  ASSERT_NE(k.again, 0u);
  EXPECT_NE(k.again, k.sound) << "an object for each id";
  for (const u32 holder : {k.sound, k.again}) {
    EXPECT_EQ(get_u32(holder + IMAGE_HOLDER_SURFACE), k.surface);
    EXPECT_EQ(keyed_image_surface(holder), k.surface);
  }
  // The first plane lies behind the header and its plane words, at the next quadword.
  constexpr u32 FIRST_PLANE = (SURFACE_HEADER_BYTES + 4 * SURFACE_PLANE_COUNT + 15) & ~15u;
  EXPECT_EQ(get_u32(k.surface + SURFACE_PLANES), k.surface + FIRST_PLANE)
      << "its planes made addresses once";
  const auto two_ids = draw(&err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(draw2d_test::corners(two_ids), draw2d_test::corners(one_id));
  EXPECT_EQ(uvs(two_ids), uvs(one_id));

  // Refused: neither holds it, one line each; drawn as with images of no Surface.
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  const test::KeyedImages refused = panel(test::SoundImage::REFUSED, true);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(refused.sound + IMAGE_HOLDER_SURFACE), 0u);
  EXPECT_EQ(get_u32(refused.again + IMAGE_HOLDER_SURFACE), 0u);
  char line[160];
  std::snprintf(line, sizeof line, "[surface] Surface at %08x refused", refused.surface);
  EXPECT_EQ(err.rfind(line, 0), 0u) << err;
  std::snprintf(line, sizeof line,
                "[res] Surface at %08x of the object at %08x was refused for another of its ids: "
                "held by none\n",
                refused.surface, refused.again);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(std::ranges::count(err, '\n'), 2) << err;
  const auto neither = draw(&err);
  EXPECT_EQ(err, "");
  constexpr u32 NO_SURFACE = 0x5d5300;
  image(NO_SURFACE, 8, 8, false);
  put_u32(PANEL0 + HPNL_PORTRAIT, NO_SURFACE);
  put_u32(PANEL0 + HPNL_BADGE, NO_SURFACE);
  const auto alike = draw(&err);
  EXPECT_EQ(draw2d_test::corners(neither), draw2d_test::corners(alike));
  EXPECT_EQ(uvs(neither), uvs(alike));
  EXPECT_GT(draw2d_test::corners(two_ids).size(), draw2d_test::corners(neither).size())
      << "the two images drawn";
}

// The portrait an 8 x 8 image whose texels start with a 2 x 2 Surface file, and the badge that
// Surface under a second id (a record of the pack naming it inside the portrait's texels); or the
// portrait the part and the badge the whole, the part's entry coming first. The data class lays
// its Surfaces out in place: the part laid out too rewrote texels of the whole (its level word
// made an address), which the whole then uploads as its image, and the part was drawn as an image
// of its own. Its holder now holds nothing (one line at the directory) and is drawn as an image of
// no Surface; the whole's file is as the directory without the part leaves it (the other image's
// entry of the shared key, a save-data object), and the panel draws it as it does there.
TEST_F(HudPanel, ASurfaceInsideAnImagesTexelsUnderASecondIdIsHeldByNothing) {
  using test::ImageEntry;
  constexpr u32 NO_SURFACE = 0x5d5300;
  for (const bool part_first : {false, true}) {
    SCOPED_TRACE(part_first ? "the part's entry first" : "the whole's entry first");
    const u32 whole_field = part_first ? HPNL_BADGE : HPNL_PORTRAIT,
              part_field = part_first ? HPNL_PORTRAIT : HPNL_BADGE;
    // The panel over the directory whose entry of the part's image is the part, or (`part` false)
    // one of the shared key, which the panel then draws as an image of no Surface.
    auto panel = [&](bool part, std::string* said, std::vector<u8>* file) {
      host::diag_limits_reset();
      testing::internal::CaptureStderr();
      const test::KeyedImages k = test::keyed_images(
          ctx, HUDM_KEY_SLOT, test::FirstMade::SAVE,
          {ImageEntry{HUDM_KEY, 0, u32(HUDM_ID_PORTRAIT), !part && part_first, false,
                      part && part_first},
           ImageEntry{9, 0, u32(HUDM_ID_BADGE), !part && !part_first, false, part && !part_first}},
          IMAGE_SIZE, test::SoundImage::HOLDING_A_SURFACE);
      *said = testing::internal::GetCapturedStderr();
      EXPECT_NE(k.sound, 0u);
      file->resize(SURFACE_HEADER_BYTES + 4 * 8 * 8);
      mem_read_block(k.surface, file->data(), u32(file->size()));
      put_u32(OWNER0 + LO_MODEL_TABLE, game_keytable_find(ctx, HUDM_KEY_SLOT, 9, 0));
      call<void>(PANEL_BIND, PANEL0, OWNER0);
      EXPECT_EQ(get_u32(PANEL0 + whole_field), k.sound);
      if (part) {
        EXPECT_NE(k.part, 0u);
        EXPECT_EQ(get_u32(PANEL0 + part_field), k.part);
      } else {
        image(NO_SURFACE, 8, 8, false);
        put_u32(PANEL0 + part_field, NO_SURFACE);
      }
      return k;
    };
    std::string said, err;
    std::vector<u8> without_file, file;
    panel(false, &said, &without_file);
    EXPECT_EQ(said, "");
    const auto without = draw(&err);
    EXPECT_EQ(err, "");

    const test::KeyedImages k = panel(true, &said, &file);
    EXPECT_EQ(get_u32(k.part + IMAGE_HOLDER_SURFACE), 0u) << "the part held by nothing";
    EXPECT_EQ(keyed_image_surface(k.part), 0u);
    EXPECT_EQ(get_u32(k.sound + IMAGE_HOLDER_SURFACE), k.surface);
    char line[192];
    std::snprintf(line, sizeof line,
                  "[res] entry of type %u, key 4: its data at %08x is a part of the resource at "
                  "%08x, which its class makes in place: no data\n",
                  u32(part_first ? HUDM_ID_PORTRAIT : HUDM_ID_BADGE),
                  k.surface + SURFACE_HEADER_BYTES, k.surface);
    EXPECT_EQ(said, line);
    EXPECT_EQ(file, without_file) << "the whole's texels as its own layout left them";
    const auto drawn = draw(&err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(draw2d_test::corners(drawn), draw2d_test::corners(without));
    EXPECT_EQ(uvs(drawn), uvs(without));
  }
}

}  // namespace hud_panel_test
}  // namespace hud_test
