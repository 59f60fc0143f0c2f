// The first path controllers on a planted state block: construction, the followed point, the
// restart countdown, the block's keep byte, the offset and anchor placements, the rail's track
// parameter, zones and curves, the follow controller's blink and smoothing.
#include <vector>

#include "tests/guest/state_classes_1/path_ctrl_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace pctrl_test {
namespace {

class PathCtrl : public PathCtrlTest {};

TEST_F(PathCtrl, ConstructorsStoreTheirTableAndRecord) {
  struct Case {
    u32 ctor, table, countdown;
  };
  const Case cases[] = {{0x299e10, OFFCTRL_TABLE, 0}, {0x29a330, ANCHCTRL_TABLE, ANCHCTRL_COUNTDOWN},
                        {0x29b510, RAILCTRL_TABLE, RAILCTRL_COUNTDOWN},
                        {0x29dc50, FOLLOWCTRL_TABLE, FOLLOWCTRL_COUNTDOWN}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < RAILCTRL_BYTES; i += 4) put_u32(CTRL + i, 0xdddddddd);
    EXPECT_EQ(call<u32>(k.ctor, CTRL, PARAMS), CTRL);
    EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), k.table);
    EXPECT_EQ(get_u32(CTRL + CTRLB_OWNER), 0u);
    EXPECT_EQ(get_u32(CTRL + CTRLB_LISTENER_COUNT), 0u);
    EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), PARAMS);
    if (k.countdown != 0) {
      EXPECT_EQ(get_u32(CTRL + k.countdown), 0u);
    }
  }
  call<u32>(0x29b510, CTRL, PARAMS);
  EXPECT_EQ(get_f32(CTRL + RAILCTRL_PARAM), -1.0f);
  EXPECT_EQ(get_u32(CTRL + RAILCTRL_TRACK + 512), 0u);
  // The offset controller leaves its countdown alone; the default one sets it and its record.
  for (u32 i = 0; i < OFFCTRL_BYTES; i += 4) put_u32(CTRL + i, 0xdddddddd);
  call<u32>(0x299e10, CTRL, PARAMS);
  EXPECT_EQ(get_u32(CTRL + OFFCTRL_COUNTDOWN), 0xddddddddu);
  EXPECT_EQ(get_vec4(CTRL + OFFCTRL_LOOK), (Vec4{0, 0, 0, 0}));
  call<u32>(0x299e90, CTRL);
  EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), CTRL + OFFCTRL_DEFAULTS);
  EXPECT_EQ(get_u32(CTRL + OFFCTRL_COUNTDOWN), 0u);
  const f32 defaults[] = {45, 5, 15, 0, 15, 0.5f, 0.5f, 0.5f};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_f32(CTRL + OFFCTRL_DEFAULTS + 4 * i), defaults[i]) << i;
  EXPECT_EQ(get_u32(CTRL + OFFCTRL_DEFAULTS + OFFP_WORD), 0u);
  EXPECT_EQ(get_u32(CTRL + 72), 0xddddddddu);
}

// The followed point: raised by the parameter height, or the block's point in plain mode.
TEST_F(PathCtrl, FollowedPointIsRaisedUnlessPlain) {
  put_f32(PARAMS + 4, 2.5f);
  put_u32(CTRL + CTRLB_PARAMS, PARAMS);
  for (u32 entry : {0x299f50u, 0x29a3c0u, 0x29b6c0u, 0x29dce0u}) {
    for (u32 flags : {0u, 8u}) {
      block({1, 2, 3, 4}, flags);
      call<void>(entry, POINT, CTRL, BLOCK);
      const Vec4 p = get_vec4(POINT);
      EXPECT_EQ((Vec4{p[0], p[1], p[2], 0}), (Vec4{1, 2, flags ? 3.0f : 5.5f, 0})) << std::hex << entry;
    }
  }
}

// With the restart bit on every update the countdown runs 4, 3, 2, 1, 0 and starts again; an
// update with the keep byte set leaves the controller as it was.
TEST_F(PathCtrl, RestartCountdownAndKeepByte) {
  call<u32>(0x299e90, CTRL);
  std::vector<u32> seen;
  for (int i = 0; i < 6; ++i) {
    block({1, 2, 3, 0}, 1, 0.1f);
    EXPECT_EQ(call<u32>(0x299ff0, CTRL, BLOCK), 1u);
    seen.push_back(get_u32(CTRL + OFFCTRL_COUNTDOWN));
  }
  EXPECT_EQ(seen, (std::vector<u32>{4, 3, 2, 1, 0, 4}));
  std::vector<u32> before;
  for (u32 i = 0; i < OFFCTRL_BYTES; i += 4) before.push_back(get_u32(CTRL + i));
  block({9, 9, 9, 0}, 1, 0.1f, 1);
  put_f32(BLOCK + CVS_ROLL, 7.0f);
  call<u32>(0x299ff0, CTRL, BLOCK);
  for (u32 i = 0; i < OFFCTRL_BYTES; i += 4) EXPECT_EQ(get_u32(CTRL + i), before[i / 4]) << i;
  EXPECT_EQ(get_f32(BLOCK + CVS_ROLL), 0.0f);
  // The restart method arms it and runs the update through the class table.
  put_u32(CTRL + OFFCTRL_COUNTDOWN, 0);
  block({1, 2, 3, 0});
  call<void>(0x299fd0, CTRL, BLOCK);
  EXPECT_EQ(get_u32(CTRL + OFFCTRL_COUNTDOWN), 4u);
}

TEST_F(PathCtrl, ZeroOffsetDirectionKeepsTheViewOnTheLookPoint) {
  call<u32>(0x299e90, CTRL);
  for (u32 k = 20; k < 32; k += 4) put_f32(CTRL + OFFCTRL_DEFAULTS + k, 0.0f);
  block({1, 2, 3, 0}, 1, 0.0f);
  call<u32>(0x299ff0, CTRL, BLOCK);
  const Vec4 eye = get_vec4(BLOCK + CVS_OUT_EYE), look = get_vec4(BLOCK + CVS_OUT_LOOK_AT);
  EXPECT_EQ((Vec4{eye[0], eye[1], eye[2], 0}), (Vec4{look[0], look[1], look[2], 0}));
  EXPECT_EQ((Vec4{look[0], look[1], look[2], 0}), (Vec4{1, 2, 8, 0}));
}

// Mode word 0: the view point is the anchor; any other word (a float -0.0 among them): on the
// line from the look point towards the anchor at the parameter distance.
TEST_F(PathCtrl, AnchorPlacesTheViewOnTheLineTowardsIt) {
  struct Case {
    u32 mode;
    Vec4 eye;
  };
  for (const Case& k : {Case{0, {3, 4, 0, 0}}, Case{0x80000000u, {6, 8, 0, 0}}}) {
    call<u32>(0x29a330, CTRL, PARAMS);
    put_u32(PARAMS + 8, k.mode);
    put_f32(PARAMS + 12, 10.0f);
    put_f32(PARAMS + 28, 3), put_f32(PARAMS + 32, 4), put_f32(PARAMS + 36, 0);
    put_f32(PARAMS + 44, 90.0f), put_f32(PARAMS + 48, 90.0f);
    block({0, 0, 0, 0}, 1, 0.0f);
    call<u32>(0x29a460, CTRL, BLOCK);
    const Vec4 eye = get_vec4(BLOCK + CVS_EYE_NOW);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye[i], k.eye[i], 1e-5f) << k.mode << " " << i;
    EXPECT_EQ(get_u32(CTRL + ANCHCTRL_COUNTDOWN), 4u);
  }
}

// A track of fewer than 4 points answers the parameter 0: t moves from 0.2 by rate x step x
// (0 - t) unless the block or the countdown makes it take the answer directly.
TEST_F(PathCtrl, RailSmoothsItsTrackParameter) {
  rail({{0, 0, 0, 0}}, {{1, 2, 3, 0}});
  struct Case {
    f32 t, rate;
    u32 flags;
    s32 n;
    f32 want;
  };
  const Case cases[] = {
      {0.2f, 2.0f, 0, 0, 0.2f + ((0.0f - 0.2f) * 2.0f) * 0.1f},
      {0.2f, 0.0f, 0, 0, 0.2f},
      {0.2f, 2.0f, 2, 0, 0.0f},
      {0.2f, 2.0f, 0, 3, 0.0f},
      {-1.0f, 2.0f, 0, 0, 0.0f},
  };
  for (const Case& k : cases) {
    call<u32>(0x29b510, CTRL, PARAMS);
    put_f32(PARAMS + 16, k.rate);
    put_f32(CTRL + RAILCTRL_PARAM, k.t);
    put_u32(CTRL + RAILCTRL_COUNTDOWN, u32(k.n));
    block({5, 5, 5, 0}, k.flags, 0.1f);
    call<u32>(0x29b760, CTRL, BLOCK);
    EXPECT_EQ(get_f32(CTRL + RAILCTRL_PARAM), k.want) << k.t << " " << k.flags << " " << k.n;
    EXPECT_EQ(get_vec4(BLOCK + CVS_EYE_NOW), on_view(RAILCTRL_VIEW, k.want));
  }
  // The restart method forgets t and arms the countdown.
  call<void>(0x29b6a0, CTRL);
  EXPECT_EQ(get_f32(CTRL + RAILCTRL_PARAM), -1.0f);
  EXPECT_EQ(get_u32(CTRL + RAILCTRL_COUNTDOWN), 5u);
}

// t = 0.2 towards the nearest parameter u (about 0.6 here) at rate 2.0 over 0.1 s: about 0.28.
TEST_F(PathCtrl, RailFollowsTheNearestTrackPoint) {
  rail({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}, {40, 0, 0, 0}}, {{0, 0, 9, 0}});
  call<u32>(0x29b510, CTRL, PARAMS);
  const Vec4 q = on_view(RAILCTRL_TRACK, 0.6f);
  const f32 u = nearest(q);
  EXPECT_NEAR(u, 0.6f, 1e-3f);
  put_f32(PARAMS + 16, 2.0f);
  put_f32(CTRL + RAILCTRL_PARAM, 0.2f);
  block(q, 0, 0.1f);
  call<u32>(0x29b760, CTRL, BLOCK);
  EXPECT_EQ(get_f32(CTRL + RAILCTRL_PARAM), 0.2f + ((u - 0.2f) * 2.0f) * 0.1f);
  EXPECT_NEAR(get_f32(CTRL + RAILCTRL_PARAM), 0.28f, 1e-3f);
}

TEST_F(PathCtrl, RailZoneWordByTheTrackParameter) {
  rail({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}, {40, 0, 0, 0}}, {});
  call<u32>(0x29b510, CTRL, PARAMS);
  struct Case {
    f32 u;
    std::initializer_list<std::pair<f32, u32>> zones;
    u32 word;
  };
  const Case cases[] = {{0.4f, {{0.25f, 10}, {0.5f, 20}, {1.0f, 30}}, 20},
                        {0.9f, {{0.25f, 10}, {0.5f, 20}, {1.0f, 30}}, 30},
                        {0.9f, {{0.25f, 10}, {0.5f, 20}}, 10},
                        {0.1f, {}, 10}};
  for (const Case& k : cases) {
    zones(k.zones);
    block(on_view(RAILCTRL_TRACK, k.u));
    EXPECT_EQ(call<u32>(0x29bac0, CTRL, BLOCK), k.word) << k.u;
  }
  // A count past the record's room reads no further than its four zones.
  zones({{0.25f, 10}, {0.5f, 20}, {0.6f, 30}, {0.7f, 40}});
  put_u32(PARAMS + RAILP_ZONE_COUNT, 1000);
  put_f32(PARAMS + RAILP_ZONE_WORDS, 0.95f);  // what a fifth end would read
  block(on_view(RAILCTRL_TRACK, 0.9f));
  EXPECT_EQ(call<u32>(0x29bac0, CTRL, BLOCK), f32_bits(0.95f));
}

TEST_F(PathCtrl, RailCurvesHoldAtMost32Points) {
  put_u32(PARAMS + RAILP_TRACK_COUNT, 40);
  for (u32 i = 0; i < 32; ++i) put_f32(PARAMS + RAILP_TRACK + 12 * i, f32(i));
  put_u32(PARAMS + RAILP_VIEW_COUNT, 3);
  call<u32>(0x29b510, CTRL, PARAMS);
  EXPECT_EQ(get_u32(CTRL + RAILCTRL_TRACK + 512), 32u);
  EXPECT_EQ(get_f32(CTRL + RAILCTRL_TRACK + 16 * 31), 31.0f);
  EXPECT_EQ(get_u32(CTRL + RAILCTRL_VIEW + 512), 3u);
}

// A rail controller made without a parameter record (as a caller may pass one) builds empty
// curves and answers the zone word 0: nothing is read from address 0 up.
TEST_F(PathCtrl, ARailOfNoParameterRecordReadsNothing) {
  const test::NullPageExpected page;
  EXPECT_TRUE(test::low_memory_kept([&] {
    EXPECT_EQ(call<u32>(0x29b510, CTRL, 0u), CTRL);
    block({5, 0, 0, 0});
    EXPECT_EQ(call<u32>(0x29bac0, CTRL, BLOCK), 0u);
  }));
  EXPECT_EQ(page.reached(), 0u);
  EXPECT_EQ(get_u32(CTRL + RAILCTRL_TRACK + 512), 0u);  // no points
  EXPECT_EQ(get_u32(CTRL + RAILCTRL_VIEW + 512), 0u);
}

// The blink phase advances 4 radians per second; passing 2 pi it becomes exactly 0; the text
// shows while the sine is strictly positive.
TEST_F(PathCtrl, FollowBlinkShowsTheTextForHalfOfEachTurn) {
  struct Case {
    f32 phase, step, stored;
    bool shown;
  };
  const Case cases[] = {{6.2f, 0.1f, 0.0f, false}, {0.1f, 0.1f, 0.1f + 0.4f, true},
                        {3.14159274f, 0.0f, 3.14159274f, false}, {4.0f, 0.0f, 4.0f, false},
                        {0.0f, 0.0f, 0.0f, false}};
  for (const Case& k : cases) {
    put_f32(FOLLOWCTRL_BLINK_PHASE, k.phase);
    put_u32(CONSOLE_STATE + 20, 0);
    block({1, 2, 3, 4}, 0, k.step);
    put_vec4(BLOCK + CVS_EYE_NOW, {5, 6, 7, 8});
    call<void>(0x29dd80, CTRL, BLOCK, POINT, POINT + 16);
    EXPECT_EQ(get_f32(FOLLOWCTRL_BLINK_PHASE), k.stored) << k.phase;
    EXPECT_EQ(printed(), k.shown) << k.phase;
    EXPECT_EQ(get_vec4(POINT), (Vec4{1, 2, 3, 4}));
    EXPECT_EQ(get_vec4(POINT + 16), (Vec4{5, 6, 7, 8}));
  }
}

// Countdown 0 and no restart bit: the smoothed point carries on (a zero step leaves it); with
// the bit it restarts on the followed point.
TEST_F(PathCtrl, FollowRestartsOnlyWhenAsked) {
  for (u32 flags : {0u, 1u}) {
    call<u32>(0x29dc50, CTRL, PARAMS);
    put_f32(PARAMS + 4, 1.0f);
    put_vec4(CTRL + FOLLOWCTRL_SMOOTH, {7, 7, 7, 0});
    block({1, 2, 3, 0}, flags, 0.0f);
    EXPECT_EQ(call<u32>(0x29df50, CTRL, BLOCK), 1u);
    const Vec4 p = get_vec4(CTRL + FOLLOWCTRL_SMOOTH);
    const Vec4 want = flags ? Vec4{1, 2, 4, 0} : Vec4{7, 7, 7, 0};
    EXPECT_EQ((Vec4{p[0], p[1], p[2], 0}), want);
    EXPECT_EQ(get_u32(CTRL + FOLLOWCTRL_COUNTDOWN), flags ? 4u : 0u);
    EXPECT_EQ(get_vec4(BLOCK + CVS_LOOK_AT_NOW), (Vec4{1, 2, 3, 0}));  // the block's own point
  }
}

}  // namespace
}  // namespace pctrl_test
