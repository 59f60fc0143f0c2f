// The edge-hang state on planted objects, segments and a world: the reader, the motion and
// release methods, the entry's hang point and launch, the neighbour linking, the approach, the
// choice of the move while hanging and the travel along the chain.
#include <algorithm>

#include "tests/guest/state_classes_1/edge_hang_fixture.h"

namespace ehang_test {
namespace {

class EdgeHang : public EdgeHangTest {};

// Segment 0 runs from end A (10, 0, 10) to end B (0, 0, 10): its facing angle is 0.
constexpr Vec4 END_A{10, 0, 10, 0}, END_B{0, 0, 10, 0};

TEST_F(EdgeHang, ReaderStopsAtTheFirstMissingField) {
  put_f32(EHANG_DECEL_WORD, 32.5f);
  struct Case {
    std::initializer_list<u32> words;
    u32 result, seq, in_place, selector;
  };
  const Case cases[] = {
      {{40, 1, f32_bits(2.0f)}, 0, 166, 0, 7},
      {{40, 1, f32_bits(2.0f), 1}, 0, 166, 1, 7},
      {{40, 1, f32_bits(2.0f), 1, 3}, 1, 166, 1, 3},
      {{40, 1}, 0, 40, 0xee, 0xeeeeeeee},
  };
  for (const Case& k : cases) {
    put_u8(P + EHANG_IN_PLACE, 0xee);
    put_u32(P + EHANG_SELECTOR, 0xeeeeeeee);
    put_f32(P + EHANG_MARGIN, 9.0f);
    data(k.words);
    EXPECT_EQ(read(0x297200), k.result);
    EXPECT_EQ(u32(seq()), k.seq);
    EXPECT_EQ(get_u8(P + EHANG_IN_PLACE), k.in_place & 0xff);
    EXPECT_EQ(get_u32(P + EHANG_SELECTOR), k.selector);
    EXPECT_EQ(get_f32(P + EHANG_MARGIN), k.words.size() >= 3 ? 1.4f : 9.0f);
  }
  EXPECT_EQ(get_u32(P + EHANG_NEXT_FACING), 0xc7c35000u);
  EXPECT_EQ(get_f32(P + EHANG_DECEL), 32.5f);
}

TEST_F(EdgeHang, MotionMovesOnlyWhileHoldingAndHanging) {
  const u32 s = seg(0, END_A, END_B);
  struct Case {
    u32 segment;
    u8 flags489;
    bool moves;
  };
  for (const Case& k : {Case{s, 2, true}, Case{0, 2, false}, Case{s, 0, false}}) {
    log.clear();
    hold(k.segment);
    put_u8(o.o + LOBJ_FLAGS489, k.flags489);
    put_vec4(P + EHANG_VELOCITY, {1, 0, 0, 0});
    EXPECT_EQ(call<s32>(0x297100, 0u, RUNNER, 0.5f), -1);
    EXPECT_EQ(count(op(LOBJ_OP_GROUND_ITEM)) > 0, k.moves);
  }
}

TEST_F(EdgeHang, ReleaseClearsTheHangBitAndCountsDownWhenTheItemIsPresent) {
  const u32 s = seg(0, END_A, END_B, 2u << 24);
  world(1);
  struct Case {
    u32 segment, item_state, holders;
  };
  for (const Case& k : {Case{s, 3, 1}, Case{s, 2, 1}, Case{0, 3, 1}}) {
    put_u32(s + ESEG_FLAGS, 2u << 24);
    put_u32(WORLD_ITEM_STATE0, k.item_state);
    hold(k.segment);
    put_u8(o.o + LOBJ_FLAGS489, 0x83);
    call<s32>(0x297190, 0u, RUNNER);
    EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0x81u);
    EXPECT_EQ(holders(s), k.segment != 0 && k.item_state == 3 ? 1u : 2u);
  }
}

// Probes with hits pick the sequence and its start arguments; the first probe with a hit wins.
TEST_F(EdgeHang, EntryPicksTheFirstProbeWithAHit) {
  const u32 s = seg(0, END_A, END_B);
  struct Case {
    int probe;  // -1: none hits
    Start start;
  };
  const Case cases[] = {{0, {161, 50, 0, 0, 0}},
                        {1, {161, u32(-1), 0, 0, 150}},
                        {2, {171, u32(-1), 0, 0, 0}},
                        {3, {161, u32(-1), 0, 0, 150}},
                        {-1, {161, u32(-1), 0, 0, 0}}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < 4; ++i) {
      put_u32(PROBE_RECORDS + 0x100 * i + guest::CQ_HIT, 0);
      put_u32(PROBE_RECORDS + 0x100 * i + EHANG_PROBE_SEGMENT, 0);
    }
    if (k.probe >= 0) probe_hit(u32(k.probe), s, {5, 0, 10, 1});
    log.clear();
    hold(0);
    call<s32>(0x294c40, 0u, RUNNER);
    ASSERT_EQ(starts().size(), 1u);
    EXPECT_EQ(starts()[0], k.start);
    EXPECT_EQ(held(), k.probe >= 0 ? s : 0u);
  }
}

// The hang point: 7.3 below the grab point for the jump; near an end whose neighbour does not
// go straight on, the grab point moves away from the end by (R - distance), R = 1.0.
TEST_F(EdgeHang, EntryHangPointKeepsClearOfEnds) {
  struct Case {
    f32 hit_x;
    f32 grab_x;
  };
  for (const Case& k : {Case{5, 5}, Case{0.5f, 1.0f}, Case{9.6f, 9.0f}}) {
    const u32 s = seg(0, END_A, END_B);
    probe_hit(0, s, {k.hit_x, 0, 10, 1});
    put_u32(s + ESEG_FLAGS, ESEG_FLAG_B);
    put_f32(P + EHANG_MARGIN, 1.4f);
    call<s32>(0x294c40, 0u, RUNNER);
    const Vec4 grab = get_vec4(P + EHANG_GRAB);
    EXPECT_NEAR(grab[0], k.grab_x, 1e-5f);
    EXPECT_EQ((Vec4{0, grab[1], grab[2], grab[3]}), (Vec4{0, 0, 10, 1}));
    EXPECT_EQ(get_vec4(P + EHANG_TARGET), (Vec4{grab[0], 0, 10.0f + -7.3f, 1}));
    EXPECT_EQ(get_f32(P + EHANG_FACING), 0.0f);
    EXPECT_EQ(get_u8(P + EHANG_FREE_A), 1u);
    EXPECT_EQ(get_u8(P + EHANG_FREE_B), 0u);
    EXPECT_EQ(holders(s), 1u);
    EXPECT_EQ(flags(), 1u);
    EXPECT_EQ(get_f32(P + EHANG_SPEED), 15.0f);
    EXPECT_EQ(get_f32(P + EHANG_TURN_RATE), 400.0f);
    hold(0);
  }
}

// Near end B the neighbour is looked for in the world and linked both ways; one that goes
// straight on keeps the grab point on the hit, a bent one moves it.
TEST_F(EdgeHang, EntryLinksTheNeighbourAndKeepsAStraightContinuation) {
  struct Case {
    Vec4 far_end;
    f32 grab_x;
  };
  for (const Case& k : {Case{{-10, 0, 10, 0}, 0.5f}, Case{{-10, -10, 10, 0}, 1.0f}}) {
    const u32 s = seg(0, END_A, END_B);
    const u32 n = seg(1, END_B, k.far_end);
    world(2);
    probe_hit(0, s, {0.5f, 0, 10, 1});
    put_f32(P + EHANG_MARGIN, 1.4f);
    hold(0);
    call<s32>(0x294c40, 0u, RUNNER);
    EXPECT_EQ(get_u32(s + ESEG_NEXT_B), n);
    EXPECT_EQ(get_u32(s + ESEG_LINKED_B), 1u);
    EXPECT_EQ(get_u32(n + ESEG_NEXT_A), s);
    EXPECT_EQ(get_u32(n + ESEG_LINKED_A), 1u);
    EXPECT_NEAR(get_f32(P + EHANG_GRAB), k.grab_x, 1e-5f);
  }
}

TEST_F(EdgeHang, LinkingFindsNothingAndClearsTheNearEnd) {
  const u32 s = seg(0, END_A, END_B);
  const u32 far = seg(1, {30, 0, 10, 0}, {20, 0, 10, 0});
  link_a(s, far);
  link_b(s, far);
  world(2);
  hold(s);
  call<void>(0x297480, 0u, RUNNER, 1.0f, 1.0f, 0.0f);  // equal distances: end A
  EXPECT_EQ(get_u32(s + ESEG_NEXT_A), 0u);
  EXPECT_EQ(get_u32(s + ESEG_LINKED_A), 0u);
  EXPECT_EQ(get_u32(s + ESEG_NEXT_B), far);
}

TEST_F(EdgeHang, StraightApproachTurnsAtTheRateOfTheHeadingGap) {
  const u32 s = seg(0, END_A, END_B);
  probe_hit(2, s, {5, 0, 10, 1});
  put_f32(o.o + LOBJ_HEADING, 0.0f);
  call<s32>(0x294c40, 0u, RUNNER);
  EXPECT_EQ(flags(), 3u);
  EXPECT_EQ(get_f32(P + EHANG_TURN_RATE), 0.0f);
  EXPECT_EQ(get_f32(P + EHANG_SPEED), 10.0f);
  EXPECT_EQ(get_vec4(P + EHANG_TARGET), (Vec4{5, 0, 10, 1}));
  put_f32(o.o + LOBJ_HEADING, 0.001f);
  call<s32>(0x294c40, 0u, RUNNER);
  EXPECT_EQ(get_f32(P + EHANG_TURN_RATE), (0.0f - 0.001f + 6.28318548f) * 2.857143f);
}

TEST_F(EdgeHang, LaunchReachesTheHeightAtItsTime) {
  place({1, 2, 3, 1});
  put_vec4(0x5cb000, {8, 2, 3, 1});
  call<void>(0x2973c0, 0u, RUNNER, 0x5cb000u);
  EXPECT_EQ(get_f32(P + EHANG_LAUNCH), 7.0f * (1.0f / 0.35f));
  EXPECT_EQ(get_f32(P + EHANG_LAUNCH_VZ), 0.0f);
  EXPECT_EQ(get_f32(P + EHANG_DECEL), 0.0f);
  EXPECT_EQ(get_f32(P + EHANG_LAUNCH_TIME), 0.35f + 0.2f);
  put_vec4(0x5cb000, {1, 2, 10, 1});
  call<void>(0x2973c0, 0u, RUNNER, 0x5cb000u);
  EXPECT_EQ(get_f32(P + EHANG_LAUNCH_VZ), 2.0f * 7.0f / 0.35f);
  EXPECT_EQ(get_f32(P + EHANG_DECEL), (2.0f * 7.0f / 0.35f) / 0.35f);
  EXPECT_EQ(get_vec4(P + EHANG_VELOCITY), get_vec4(P + EHANG_LAUNCH));
}

TEST_F(EdgeHang, GrabInPlaceHangsAtOnce) {
  const u32 s = seg(0, END_A, END_B, ESEG_FLAG_A);
  hold(s);
  put_u8(P + EHANG_IN_PLACE, 1);
  put_u32(P + PARAMS_FLAGS, 7);
  call<s32>(0x294c40, 0u, RUNNER);
  EXPECT_EQ(starts(), (std::vector<Start>{{166, u32(-1), 1, 0, 0}}));
  EXPECT_EQ(flags(), 0u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489) & 2, 2);
  EXPECT_EQ(holders(s), 1u);
  EXPECT_EQ(get_u8(P + EHANG_FREE_A), 0u);
  EXPECT_EQ(get_f32(P + EHANG_MARGIN), 1.4f);
}

TEST_F(EdgeHang, UpdateWithoutASegmentOnlySignalsTheFreeEnds) {
  put_u8(P + EHANG_FREE_A, 1);
  put_u8(P + EHANG_FREE_B, 1);
  put_u32(P + PARAMS_FLAGS, 1);
  call<s32>(0x2955b0, 0u, RUNNER, 0.1f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{266, 265}));
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494) & 2, 2);
  EXPECT_EQ(count(op(52)), 0u);
}

// The jump: the first frame starts the launch without moving; the launch ends at the hang point
// once its time is up; at the point with the heading turned the approach is over.
TEST_F(EdgeHang, BallisticApproachEndsAtTheHangPoint) {
  const u32 s = seg(0, END_A, END_B);
  hold(s);
  place({5, 0, 0, 1});
  put_u32(P + PARAMS_FIRST, 161);
  put_u32(P + PARAMS_FLAGS, 1);
  put_vec4(P + EHANG_TARGET, {5, 0, 2.7f, 1});
  put_vec4(P + EHANG_LAUNCH, {0, 0, 4, 0});
  put_f32(P + EHANG_LAUNCH_TIME, 0.55f);
  put_f32(P + EHANG_TURN_RATE, 400.0f);
  put_f32(RUNNER + RUNNER_TIME, 0.25f);
  call<s32>(0x2955b0, 0u, RUNNER, 0.1f);
  EXPECT_EQ(velocity(), (Vec4{0, 0, 4, 0}));
  EXPECT_EQ(get_f32(P + EHANG_LAUNCH_START), 0.25f);
  EXPECT_EQ(get_u8(P + EHANG_LAUNCHED), 1u);
  EXPECT_EQ(position(), (Vec4{5, 0, 0, 1}));
  put_f32(RUNNER + RUNNER_TIME, 0.6f);
  call<s32>(0x2955b0, 0u, RUNNER, 0.1f);
  EXPECT_EQ(position(), (Vec4{5, 0, 2.7f, 1}));
  EXPECT_EQ(flags(), 0u);  // heading 0 already faces the segment
  EXPECT_EQ(velocity(), (Vec4{0, 0, 0, 0}));
}

TEST_F(EdgeHang, StraightApproachDropsOnceTheSequenceReachesItsFrame) {
  const u32 s = seg(0, END_A, END_B);
  hold(s);
  place({0, 0, 0, 1});
  put_u32(P + PARAMS_FIRST, 171);
  put_u32(P + PARAMS_FLAGS, 3);
  put_vec4(P + EHANG_TARGET, {100, 0, 0, 1});
  put_vec4(P + EHANG_GRAB, {5, 0, 10, 1});
  put_f32(P + EHANG_SPEED, 10.0f);
  for (s32 frame : {100, 101}) {
    playing(171, frame);
    call<s32>(0x2955b0, 0u, RUNNER, 0.1f);
  }
  EXPECT_EQ(flags(), 5u);
  EXPECT_EQ(get_vec4(P + EHANG_TARGET), (Vec4{5, 0, 10.0f + -7.3f, 1}));
  EXPECT_EQ(get_f32(P + EHANG_SPEED), 2.5f);
  EXPECT_EQ(position(), (Vec4{2, 0, 0, 1}));  // two steps of 1.0 towards the old target
}

TEST_F(EdgeHang, HangingWaitsForTheGrabSequence) {
  const u32 s = seg(0, END_A, END_B);
  hold(s);
  put_u32(P + PARAMS_FIRST, 161);
  put_u8(P + EHANG_LAUNCHED, 1);
  put_vec4(P + EHANG_TARGET, {5, 0, 2.7f, 1});
  put_u32(P + EHANG_SELECTOR, 8);
  playing(161, 500);
  call<s32>(0x2955b0, 0u, RUNNER, 0.1f);
  EXPECT_EQ(events(o.o), std::vector<u32>{});
  EXPECT_EQ(position(), (Vec4{5, 0, 2.7f, 0}));
  playing(161, 930);
  call<s32>(0x2955b0, 0u, RUNNER, 0.1f);
  EXPECT_EQ(events(o.o), std::vector<u32>{EHANG_EV_HANGING});
}

// The pad: the stick's direction off the model heading picks the move (both ends linked, so
// the travel keeps it).
TEST_F(EdgeHang, PadInputPicksTheSidewaysMove) {
  const u32 s = seg(0, END_A, END_B);
  link_a(s, s);
  link_b(s, s);
  registry_slot(0, o.o, 1);
  struct Case {
    f32 level, deg;
    s32 seq;
    f32 vx;
  };
  const Case cases[] = {{0.0f, -90, 166, 0},  {0.5f, -90, 168, 4.6f}, {0.5f, 90, 167, -4.6f},
                        {0.5f, -14.5f, 166, 0},  {0.5f, 14.5f, 166, 0},     {0.5f, -165, 168, 4.6f},
                        {0.5f, 165, 166, 0}};
  for (const Case& k : cases) {
    hold(s);
    place({5, 0, 2.7f, 1});
    put_u32(P + PARAMS_FIRST, 166);
    put_f32(P + EHANG_MARGIN, 1.4f);
    put_f32(P + EHANG_SEG_LENGTH, 10.0f);
    put_f32(o.o + LOBJ_HEADING, 0.0f);
    tilt(k.level);
    input_heading = -heading_for(k.deg);
    log.clear();
    call<s32>(0x2955b0, 0u, RUNNER, 0.0f);
    EXPECT_EQ(seq(), k.seq) << k.deg;
    EXPECT_NEAR(get_f32(P + EHANG_VELOCITY), k.vx, 1e-4f) << k.deg;  // turned by heading 0
    EXPECT_EQ(starts().size(), k.seq != 166 ? 1u : 0u);
  }
}

// The target chosen by the selector's case table, 10 units away: ahead raises event 218 at a
// free end A, to a side the move to that side, behind event 219 at a free end B; within 4 units
// the move goes the other way and between 4 and 5 the object stops.
TEST_F(EdgeHang, TargetRuleMovesTowardsTheTarget) {
  const u32 s = seg(0, END_A, END_B);
  link_a(s, s);
  link_b(s, s);
  for (u32 k = 0; k < 8; ++k) put_u32(EHANG_TARGET_CASES + 4 * k, EHANG_CASE_OBJECT_2316);
  const Obj t = large_object(1);
  put_u32(o.o + LOBJ_TARGET_2316, t.o);
  put_u32(P + EHANG_SELECTOR, 3);
  struct Case {
    Vec4 at;
    std::vector<u32> events;
    s32 seq;
  };
  // The object hangs at (5, 0, 2.7), its contact 7.3 higher; heading 0. The suggested heading
  // is the xy angle of the object's contact seen from the target.
  const Case cases[] = {
      {{5, -10, 10, 1}, {EHANG_EV_HANGING, 218}, 166}, {{-5, 0, 10, 1}, {EHANG_EV_HANGING}, 167},
      {{15, 0, 10, 1}, {EHANG_EV_HANGING}, 168},       {{5, 10, 10, 1}, {EHANG_EV_HANGING, 219}, 166},
      {{7, 0, 10, 1}, {EHANG_EV_HANGING}, 167},        {{9.5f, 0, 10, 1}, {EHANG_EV_HANGING}, 166},
  };
  for (const Case& k : cases) {
    hold(s);
    place({5, 0, 2.7f, 1});
    put_u32(P + PARAMS_FIRST, 166);
    put_f32(P + EHANG_MARGIN, 1.4f);
    put_f32(P + EHANG_SEG_LENGTH, 10.0f);
    put_u8(P + EHANG_FREE_A, 0);
    put_u8(P + EHANG_FREE_B, 0);
    put_f32(P + EHANG_EVAL_TIMER, 0.0f);
    if (k.events.size() > 1) put_u8(P + (k.events[1] == 218 ? EHANG_FREE_A : EHANG_FREE_B), 1);
    put_vec4(t.o + LOBJ_POSITION, k.at);
    log.clear();
    call<s32>(0x2955b0, 0u, RUNNER, 0.1f);
    std::vector<u32> ev = events(o.o);
    ev.erase(std::remove_if(ev.begin(), ev.end(), [](u32 e) { return e == 265 || e == 266; }), ev.end());
    EXPECT_EQ(ev, k.events) << k.at[0] << "," << k.at[1];
    EXPECT_EQ(seq(), k.seq) << k.at[0] << "," << k.at[1];
    EXPECT_EQ(get_f32(P + EHANG_EVAL_TIMER), 0.25f);
  }
  // A selector past the table chooses nothing: the move stays.
  put_u32(P + EHANG_SELECTOR, 8);
  put_u32(P + PARAMS_FIRST, 167);
  put_vec4(P + EHANG_VELOCITY, {-4.6f, 0, 0, 0});
  call<s32>(0x2955b0, 0u, RUNNER, 0.1f);
  EXPECT_EQ(seq(), 167);
}

TEST_F(EdgeHang, UnknownTargetCaseIsHandedOnAndEndsTheUpdate) {
  const u32 s = seg(0, END_A, END_B);
  hold(s);
  put_u32(P + PARAMS_FIRST, 166);
  put_u32(P + EHANG_SELECTOR, 0);
  put_u32(EHANG_TARGET_CASES, 0x5cc000);
  stub(0x5cc000, 77);
  put_vec4(o.o + LOBJ_VELOCITY, {1, 0, 0, 0});
  EXPECT_EQ(call<s32>(0x2955b0, 0u, RUNNER, 0.5f), 77);
  EXPECT_EQ(count(0x5cc000), 1u);
  EXPECT_EQ(velocity()[0], 1.0f);  // the travel's damping did not run
}

// Moving past a linked end hands the hold over; an unlinked end stops a move towards it.
TEST_F(EdgeHang, TravelHandsOverAtALinkedEndAndStopsAtAnUnlinkedOne) {
  const u32 s = seg(0, END_A, END_B, 1u << 24);
  const u32 n = seg(1, {20, 0, 10, 0}, END_A, ESEG_FLAG_B);
  world(2);
  hold(s);
  put_u32(P + PARAMS_FIRST, 168);
  put_u32(P + EHANG_SELECTOR, 8);
  put_f32(P + EHANG_MARGIN, 1.4f);
  put_f32(P + EHANG_SEG_FACING, 0.0f);
  put_f32(P + EHANG_NEXT_FACING, EHANG_NO_ANGLE);
  put_u8(P + EHANG_SEARCH, 1);
  place({10.5f, 0, 2.7f, 1});
  call<s32>(0x2955b0, 0u, RUNNER, 0.0f);
  EXPECT_EQ(held(), n);
  EXPECT_EQ(holders(s), 0u);
  EXPECT_EQ(holders(n), 1u);
  EXPECT_EQ(get_u8(P + EHANG_FREE_B), 0u);
  EXPECT_EQ(get_f32(P + EHANG_NEXT_FACING), EHANG_NO_ANGLE);
  EXPECT_EQ(seq(), 168);
  // The far end of segment 1 has no neighbour: moving on towards it stops short of it.
  place({19.0f, 0, 2.7f, 1});
  call<s32>(0x2955b0, 0u, RUNNER, 0.0f);
  EXPECT_EQ(seq(), 166);
  EXPECT_EQ(get_u8(P + EHANG_STOPPED_A), 1u);
  EXPECT_EQ(get_vec4(P + EHANG_VELOCITY), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(starts().back().seq, 166u);
}

TEST_F(EdgeHang, TravelSideFollowsTheNearerEnd) {
  const u32 s = seg(0, END_A, END_B);
  hold(s);
  put_u32(P + EHANG_SELECTOR, 8);
  put_u32(P + PARAMS_FIRST, 166);
  for (auto [x, side] : {std::pair{5.0f, 1u}, std::pair{4.0f, 2u}, std::pair{6.0f, 1u}}) {
    place({x, 0, 2.7f, 1});
    call<s32>(0x2955b0, 0u, RUNNER, 0.0f);
    EXPECT_EQ(get_u32(P + EHANG_SIDE), side) << x;
  }
}

}  // namespace
}  // namespace ehang_test
