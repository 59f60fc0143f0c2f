// The bar gauge on real elements: placement by anchor mode, the two phases, finishing early,
// the marker's glow, and a gauge whose elements are missing.
#include "tests/guest/menus/result_screens_fixture.h"

namespace menus_test {
namespace result_screens_test {
namespace bar_gauge_test {

// The gauge takes start, target and duration by guest address, so these words hold the floats
// passed to it.
constexpr u32 G = 0x700000, START = 0x700100, TARGET = 0x700104, DURATION = 0x700108;

class BarGauge : public ResultScreensTest {
 protected:
  // Both bars start at x 100, y 50, 80 wide and 6 high, with a full width of 100, so a fraction of
  // 0.25 reads directly as 25 pixels.
  void SetUp() override {
    ResultScreensTest::SetUp();
    const u32 s = rscreen(0, 90, {1, 2, 3});
    lead = child(s, 1), main = child(s, 2), marker = child(s, 3);
    for (u32 bar : {lead, main}) {
      put_words(bar + UE_X, {100, 50, 80, 6});
      put_f32(bar + BG_EL_FULL_W, 100.0f);
    }
    put_words(marker + UE_X, {0, 40, 10, 10});
    put_f32(marker + BG_EL_OFFSET, -4.6f);  // whole pixels: -5
    put_f32(DURATION, 1.0f);
  }
  // Leaves the gauge held at the start value; steps do nothing until a target is set.
  void init(f32 start, u32 mode) {
    put_f32(START, start);
    gauge_init(ctx, G, lead, main, marker, START, mode);
  }
  void target(f32 t, u32 sound = 0) {
    put_f32(TARGET, t);
    gauge_set_target(ctx, G, TARGET, DURATION, sound);
  }
  s32 width(u32 e) { return s32(get_u32(e + UE_W)); }
  s32 x(u32 e) { return s32(get_u32(e + UE_X)); }
  u32 lead = 0, main = 0, marker = 0;
};

// The main bar is the start fraction of its full width, and the lead bar is 2 pixels wider. With
// mode 0 and 0.25, the right edge is 100 + 80 = 180, so the lead bar starts at 180 - 27 = 153 and
// the main bar at 180 - 25 = 155.
TEST_F(BarGauge, InitPlacesBarsByAnchorMode) {
  struct Case {
    u32 mode;
    f32 start;
    s32 lead_x, lead_w, main_x, main_w, marker_x;
  };
  const Case cases[] = {
      // Grows right: left edges stay, the marker sits on the lead bar's right end.
      {1, 0.25f, 100, 27, 100, 25, 100 + 27 - 10 - 5},
      // Grows left: right edges (180) stay, the marker sits on the lead bar's left end.
      {0, 0.25f, 153, 27, 155, 25, 153 - 5},
      // Halves away from zero: 0.125 x 100 = 12.5 -> 13.
      {1, 0.125f, 100, 15, 100, 13, 100 + 15 - 10 - 5},
  };
  for (const Case& k : cases) {
    // Init moves and resizes the bars, and mode 0 anchors on their current right edge, so each
    // case needs the original rectangle back.
    for (u32 bar : {lead, main}) put_words(bar + UE_X, {100, 50, 80, 6});
    init(k.start, k.mode);
    EXPECT_EQ(get_u8(G + BG_ACTIVE), 1);
    EXPECT_EQ(get_u8(G + BG_HELD), 1);
    EXPECT_EQ(get_f32(G + BG_CURRENT), k.start);
    EXPECT_EQ(x(lead), k.lead_x) << k.mode;
    EXPECT_EQ(width(lead), k.lead_w);
    EXPECT_EQ(x(main), k.main_x);
    EXPECT_EQ(width(main), k.main_w);
    EXPECT_EQ(get_u32(lead + UE_H), 6u);
    EXPECT_EQ(x(marker), k.marker_x);
    EXPECT_EQ(get_u32(marker + UE_Y), 40u);
    EXPECT_EQ(get_u8(marker + UE_HIDDEN), 1);
    EXPECT_EQ(gauge_is_done(ctx, G), 0u);
    gauge_step(ctx, G, 0.5f);  // held: nothing moves
    EXPECT_EQ(get_f32(G + BG_ELAPSED), 0.0f);
  }
}

TEST_F(BarGauge, LeadThenMainBarOverOneDurationEach) {
  init(0.0f, 1);
  target(0.5f, 1);
  EXPECT_EQ(get_u8(marker + UE_HIDDEN), 0);
  EXPECT_TRUE(loop_playing());
  struct Step {
    f32 dt;
    s32 lead_w, main_w;
    // At elapsed 0.5 the lead bar is 0.5 x 0.5 x 100 + 2 = 27 wide. The third step reaches 52 and
    // ends phase 1 with the main bar still at 0; the main bar then takes two more steps to reach
    // 50.
    u8 phase1, finished;
  };
  // Each step computes with the elapsed time before it.
  const Step steps[] = {{0.5f, 2, 0, 1, 0},   {0.5f, 27, 0, 1, 0}, {0.5f, 52, 0, 0, 0},
                        {0.5f, 52, 25, 0, 0}, {0.5f, 52, 50, 0, 1}};
  for (const Step& s : steps) {
    gauge_step(ctx, G, s.dt);
    EXPECT_EQ(width(lead), s.lead_w);
    EXPECT_EQ(width(main), s.main_w);
    EXPECT_EQ(get_u8(G + BG_PHASE1), s.phase1);
    EXPECT_EQ(get_u8(G + BG_FINISHED), s.finished);
  }
  EXPECT_EQ(gauge_is_done(ctx, G), 1u);
  EXPECT_EQ(get_u8(marker + UE_HIDDEN), 1);
  EXPECT_FALSE(loop_playing()) << "the end of phase 2 stops the loop sound";
  EXPECT_EQ(x(marker), 100 + 50 - 10 - 5) << "on the main bar's end";
  const f32 elapsed = get_f32(G + BG_ELAPSED);
  gauge_step(ctx, G, 0.5f);
  EXPECT_EQ(get_f32(G + BG_ELAPSED), elapsed) << "finished: no more steps";
}

// With no distance to travel, the gauge is finished without a single step, whether or not the
// sound is asked for.
TEST_F(BarGauge, TargetAtStartFinishesAtOnceAndStillStartsTheSound) {
  init(0.3f, 1);
  target(0.3f, 1);
  EXPECT_EQ(get_u8(G + BG_FINISHED), 1);
  EXPECT_EQ(get_u8(marker + UE_HIDDEN), 1);
  EXPECT_TRUE(loop_playing());
  init(0.3f, 1);
  target(0.3f, 0);
  EXPECT_EQ(get_u8(G + BG_FINISHED), 1);
}

// A target of 1.5 counts as 1.0, which gives the main bar 100 and the lead bar 102 before its own
// limit applies. Finishing sets the widths but leaves the current value as the last step left it.
TEST_F(BarGauge, FinishClampsTheTargetAndEachBarToItsFullWidth) {
  init(0.0f, 1);
  put_f32(lead + BG_EL_FULL_W, 90.0f);
  target(1.5f, 1);
  gauge_step(ctx, G, 0.25f);
  const f32 current = get_f32(G + BG_CURRENT);
  gauge_finish(ctx, G);
  EXPECT_EQ(width(lead), 90) << "102 limited to the lead bar's own full width";
  EXPECT_EQ(width(main), 100);
  EXPECT_EQ(get_f32(G + BG_CURRENT), current);
  EXPECT_EQ(gauge_is_done(ctx, G), 1u);
  EXPECT_FALSE(loop_playing());
}

// The ramp is an eighth of the duration, not a fixed time: with duration 2 it lasts 0.25, so
// elapsed 0.125 is halfway and 127.5 is cut to 127. Past the end the alpha stays at 0.
TEST_F(BarGauge, MarkerGlowsInAndOutOverAnEighth) {
  init(0.0f, 1);
  struct Case {
    f32 duration, elapsed;
    u8 alpha;
  };
  const Case cases[] = {{1.0f, 0.0f, 0},      {1.0f, 0.0625f, 127}, {1.0f, 0.5f, 255},
                        {1.0f, 0.9375f, 127}, {1.0f, 1.5f, 0},      {2.0f, 0.125f, 127}};
  for (const Case& k : cases) {
    // Writing the fields directly makes each case independent of stepping and of the phase.
    put_f32(G + BG_DURATION, k.duration);
    put_f32(G + BG_ELAPSED, k.elapsed);
    gauge_marker_glow(ctx, G);
    EXPECT_EQ(get_u32(marker + RSCR_COLOUR), 0x0000ffffu | (u32(k.alpha) << 24)) << k.elapsed;
  }
}

// An inactive gauge reports done, so a caller waiting for it is not held up, and the later calls
// must neither resize the bars that do exist nor start the loop sound.
TEST_F(BarGauge, MissingElementLeavesTheGaugeInactive) {
  put_f32(START, 0.5f);
  gauge_init(ctx, G, lead, 0, marker, START, 1);
  EXPECT_EQ(get_u8(G + BG_ACTIVE), 0);
  EXPECT_EQ(gauge_is_done(ctx, G), 1u);
  target(1.0f, 1);
  gauge_step(ctx, G, 1.0f);
  gauge_finish(ctx, G);
  EXPECT_EQ(width(lead), 80) << "never resized";
  EXPECT_EQ(get_u8(G + BG_RUNNING), 0);
  EXPECT_FALSE(loop_playing());
}

}  // namespace bar_gauge_test
}  // namespace result_screens_test
}  // namespace menus_test
