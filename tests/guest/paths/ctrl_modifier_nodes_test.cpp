// The zoom, shake and dolly modifier nodes, applied to a modifier state frame by frame.
#include <cmath>

#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_modifier_nodes_test {

// Builds zoom, shake and dolly nodes in place at NODE and applies them to a modifier state at MS,
// one call for each frame. The node keeps its progress between calls, while the state is rebuilt
// before each one, so a constructor call must come first and restarts the node. An apply returns 1
// when its output eye and look-at are to be used and 0 when it declines, and it raises the remove
// byte when the node is finished. The last test goes through the creators, which take nodes from
// the pool and link them to the set.
constexpr u32 NODE = 0x638000, MS = WORK + 0x200, SOURCE = WORK + 0x300;

class ModifierNodes : public PathsTest {
 protected:
  // A modifier state: eye, look-at (also the pass's start values), focus and step.
  void state(Vec4 eye, Vec4 look_at, Vec4 focus, f32 step) {
    // Clears the remove byte too, so a 1 found after an apply comes from that call.
    for (u32 o = 0; o < CMS_BYTES; o += 4) put_u32(MS + o, 0);
    put_vec4(MS + CMS_EYE_START, eye);
    put_vec4(MS + CMS_LOOK_AT_START, look_at);
    put_vec4(MS + CMS_EYE, eye);
    put_vec4(MS + CMS_LOOK_AT, look_at);
    put_vec4(MS + CMS_FOCUS, focus);
    put_f32(MS + CMS_STEP, step);
    put_f32(MS + CMS_FOV, 60.0f);
    // The -1 outputs are markers: if they survive a call, the node wrote no result.
    put_vec4(MS + CMS_OUT_EYE, {-1, -1, -1, -1});
    put_vec4(MS + CMS_OUT_LOOK_AT, {-1, -1, -1, -1});
  }
  // Distance from the origin, which is the distance to the focus because the zoom test puts the
  // focus there.
  f32 eye_distance() {
    const Vec4 e = get_vec4(MS + CMS_OUT_EYE);
    return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  }
};

TEST_F(ModifierNodes, ZoomGoesToItsGoalAndBackKeepingTheFocusSize) {
  // Goal 30 and start 60 at a rate of 30: with steps of 0.5 the angle moves 15 a frame, so 60 goes
  // to 45 and then 30.
  EXPECT_EQ(call<u32>(0x14dfa0, NODE, 30.0f, 4.0f, 30.0f, 60.0f), NODE);
  EXPECT_EQ(get_u32(NODE), CTRL_ZOOM_NODE_TABLE);
  EXPECT_EQ(get_u8(NODE + CNODE_IN_USE), 1);
  // Focus at the origin, the eye 10 away along +y; half a unit per frame.
  const f32 want[] = {45, 30, 30, 30, 30, 45, 60, 60, 60};
  f32 d60 = 0.0f;
  for (u32 i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    // The eye is fed back from the frame before, so an error in one frame's distance would carry
    // into the next. Back at 60 degrees the distance has to be 10 again.
    const Vec4 eye = i == 0 ? Vec4{0, 10, 0, 0} : get_vec4(MS + CMS_OUT_EYE);
    state(eye, {0, 0, 0, 7}, {0, 0, 0, 0}, 0.5f);
    EXPECT_EQ(call<u32>(0x14e020, NODE, MS), 1u);
    EXPECT_EQ(get_f32(MS + CMS_FOV), want[i]);
    EXPECT_EQ(get_vec4(MS + CMS_OUT_LOOK_AT), (Vec4{0, 0, 0, 7}));
    const f32 dist = eye_distance();
    // d sin(S) / sin(A): 10 at 60 degrees, 10 sin 60 / sin 30 at 30.
    const f32 expect = 10.0f * std::sin(60.0f * 0.017453292f) / std::sin(want[i] * 0.017453292f);
    EXPECT_NEAR(dist, expect, 0.02f);
    if (want[i] == 60.0f) d60 = dist;
  }
  EXPECT_NEAR(d60, 10.0f, 1e-3f);
  EXPECT_EQ(get_u8(MS + CMS_REMOVE), 0);  // holds S until the list is cleared
  // Goal = start: the angle stays and the eye keeps its first distance.
  call<u32>(0x14dfa0, NODE, 50.0f, 4.0f, 30.0f, 50.0f);
  for (u32 i = 0; i < 3; ++i) {
    state({0, 8, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f);
    call<u32>(0x14e020, NODE, MS);
    EXPECT_EQ(get_f32(MS + CMS_FOV), 50.0f);
    EXPECT_NEAR(eye_distance(), 8.0f, 1e-3f);
  }
}

TEST_F(ModifierNodes, ShakeDisplacesAtItsFrequencyAndFades) {
  put_vec4(SOURCE, {0, 0, 0, 0});
  // Amplitudes 1, 2 and 4 on x, y and z, a duration of 2.0 and a frequency of 2.0.
  call<u32>(0x14e4c0, NODE, SOURCE, 1.0f, 2.0f, 4.0f, 2.0f, 2.0f, 0.0f);
  EXPECT_EQ(get_u32(NODE), CTRL_SHAKE_NODE_TABLE);
  u32 displaced = 0;
  // Eight steps of 0.25 reach 2.0 exactly, which still counts as running: frame 8 returns 1
  // although its fade is 0.
  for (u32 frame = 1; frame <= 8; ++frame) {
    SCOPED_TRACE(frame);
    state({10, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.25f);
    put_vec4(MS + CMS_LOOK_AT, {50, 50, 50, 0});  // an earlier node's look-at is not used
    const u32 r = call<u32>(0x14e570, NODE, MS);
    EXPECT_EQ(r, frame % 2 == 0 ? 1u : 0u);  // period 0.5: every second frame
    if (r == 0) {
      EXPECT_EQ(get_vec4(MS + CMS_OUT_EYE), (Vec4{-1, -1, -1, -1}));
      continue;
    }
    ++displaced;
    const Vec4 e = get_vec4(MS + CMS_OUT_EYE), l = get_vec4(MS + CMS_OUT_LOOK_AT);
    // The fade falls linearly over the duration: at frame 2 it is 1 - 0.5 / 2 = 0.75, which limits
    // z to 0.5 * 4 * 0.75 = 1.5.
    const f32 fade = 1.0f - 0.25f * f32(frame) / 2.0f;
    const f32 amp[3] = {1, 2, 4};
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_LE(std::fabs(l[k]), 0.5f * amp[k] * fade + 1e-6f) << k;
      // Eye and look-at move by the same amount, so the view shifts without turning. The 10 is the
      // eye's start on x.
      EXPECT_NEAR(e[k] - (k == 0 ? 10.0f : 0.0f), l[k], 2e-6f) << k;
    }
    EXPECT_EQ(get_u8(MS + CMS_REMOVE), 0);
  }
  EXPECT_EQ(displaced, 4u);
  state({10, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.25f);
  EXPECT_EQ(call<u32>(0x14e570, NODE, MS), 0u);  // elapsed 2.25 > 2.0
  EXPECT_EQ(get_u8(MS + CMS_REMOVE), 1);
  // A source beyond the radius ends the node on its first displacing frame.
  put_vec4(SOURCE, {12, 0, 0, 0});
  // Frequency 4 gives a period of 0.25, one step, so the first frame is already due to displace.
  // The source is more than 11 from the eye and 12 from the look-at, both over the radius of 10.
  call<u32>(0x14e4c0, NODE, SOURCE, 1.0f, 1.0f, 1.0f, 5.0f, 4.0f, 10.0f);
  state({1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.25f);
  EXPECT_EQ(call<u32>(0x14e570, NODE, MS), 0u);
  EXPECT_EQ(get_u8(MS + CMS_REMOVE), 1);
  EXPECT_EQ(get_vec4(MS + CMS_OUT_EYE), (Vec4{-1, -1, -1, -1}));
  // Zero frequency: an endless period, never a displacement.
  call<u32>(0x14e4c0, NODE, SOURCE, 1.0f, 1.0f, 1.0f, 5.0f, 0.0f, 0.0f);
  for (u32 i = 0; i < 3; ++i) {
    state({1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.25f);
    EXPECT_EQ(call<u32>(0x14e570, NODE, MS), 0u);
  }
}

TEST_F(ModifierNodes, DollyMovesInHoldsAndMovesOut) {
  // Distance 2, then one unit of time each for moving in, holding and moving out.
  call<u32>(0x14e830, NODE, 2.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(get_u32(NODE), CTRL_DOLLY_NODE_TABLE);
  EXPECT_EQ(get_f32(NODE + DNODE_OFFSET), -2.0f);
  put_f32(CLOCK_FRAME_STEP, 0.25f);
  const f32 want[] = {0, 0.5f, 1, 1.5f, 2, 2, 2, 2, 1.75f, 1.25f, 0.75f, 0.25f, 0, 0};
  // Phase 4 moves in, 1 holds, 2 moves out and 3 is the end.
  const s32 phase[] = {4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
  for (u32 i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    // The 9.0 is a step the dolly must replace with CLOCK_FRAME_STEP, since 9.0 would outlast the
    // whole move in one frame.
    state({0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}, 9.0f);
    EXPECT_EQ(call<u32>(0x14e8c0, NODE, MS), 1u);
    EXPECT_EQ(get_f32(MS + CMS_STEP), 0.25f);
    const Vec4 e = get_vec4(MS + CMS_OUT_EYE);
    EXPECT_NEAR(e[1], want[i], 1e-5f);
    EXPECT_EQ(e[0], 0.0f);
    EXPECT_EQ(get_vec4(MS + CMS_OUT_LOOK_AT), (Vec4{0, 10, 0, 0}));
    EXPECT_EQ(s32(get_u32(NODE + DNODE_PHASE)), phase[i]);
    // The node stays for one frame in phase 3 and asks for removal on the second, still returning
    // 1 with the eye back at its start.
    EXPECT_EQ(get_u8(MS + CMS_REMOVE), i + 1 == std::size(want) ? 1 : 0);
  }
  EXPECT_EQ(get_f32(NODE + DNODE_TOTAL), 0.25f * 14);
}

// The dolly takes a frame clock's step below 0 or NaN as no time: halfway in it stays where it
// is, and neither its phase nor its times move.
TEST_F(ModifierNodes, ADollyTakesAStepBelowZeroOrNaNAsNoTime) {
  call<u32>(0x14e830, NODE, 2.0f, 1.0f, 1.0f, 1.0f);
  put_f32(CLOCK_FRAME_STEP, 0.25f);
  for (u32 i = 0; i < 3; ++i) {
    state({0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}, 9.0f);
    call<u32>(0x14e8c0, NODE, MS);
  }
  // Three frames give 0, 0.5 and 1, halfway to the distance of 2. The loop below compares against
  // this position, so the test stops if it is not reached.
  ASSERT_NEAR(get_vec4(MS + CMS_OUT_EYE)[1], 1.0f, 1e-5f);
  const f32 total = get_f32(NODE + DNODE_TOTAL), phase_time = get_f32(NODE + DNODE_PHASE_TIME);
  // The two NaN patterns differ in the sign bit alone, so a test of the sign would not catch both.
  for (u32 bits : {f32_bits(-0.25f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(CLOCK_FRAME_STEP, bits);
    state({0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}, 9.0f);
    EXPECT_EQ(call<u32>(0x14e8c0, NODE, MS), 1u);
    EXPECT_EQ(get_f32(MS + CMS_STEP), 0.0f) << std::hex << bits;
    EXPECT_NEAR(get_vec4(MS + CMS_OUT_EYE)[1], 1.0f, 1e-5f) << std::hex << bits;
    EXPECT_EQ(s32(get_u32(NODE + DNODE_PHASE)), 4) << std::hex << bits;
    EXPECT_EQ(get_f32(NODE + DNODE_TOTAL), total) << std::hex << bits;
    EXPECT_EQ(get_f32(NODE + DNODE_PHASE_TIME), phase_time) << std::hex << bits;
  }
}

TEST_F(ModifierNodes, CreatorsLinkANodeOrDropTheRequest) {
  place_set();
  // All records must be free here, as the checks below expect the first node at the start of the
  // pool and count up to its full size.
  ctrl_pool_reset(ctx);
  put_u32(SET + PCS_MODIFIERS, 0);
  put_vec4(SOURCE, {1, 2, 3, 4});
  call<void>(0x14e430, SET, 30.0f, 4.0f, 30.0f, 60.0f);
  call<void>(0x14e760, SET, SOURCE, 1.0f, 1.0f, 1.0f, 5.0f, 4.0f, 10.0f);
  call<void>(0x14eaf0, SET, 2.0f, 1.0f, 1.0f, 1.0f);
  const u32 first = get_u32(SET + PCS_MODIFIERS);
  ASSERT_EQ(first, CTRL_NODE_POOL);
  const u32 second = get_u32(first + CNODE_NEXT), third = get_u32(second + CNODE_NEXT);
  EXPECT_EQ(get_u32(first), CTRL_ZOOM_NODE_TABLE);
  EXPECT_EQ(get_u32(second), CTRL_SHAKE_NODE_TABLE);
  // The source position is held in the node itself.
  EXPECT_EQ(get_vec4(second + SNODE_SOURCE), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_u32(third), CTRL_DOLLY_NODE_TABLE);
  for (u32 k = 3; k < CNODE_POOL_SIZE; ++k) call<void>(0x14eaf0, SET, 2.0f, 1.0f, 1.0f, 1.0f);
  u32 linked = 0;
  // The bound of 20 ends the walk if the links form a loop.
  for (u32 n = first; n != 0 && linked < 20; n = get_u32(n + CNODE_NEXT)) ++linked;
  EXPECT_EQ(linked, CNODE_POOL_SIZE);
  // With no free record the creator must return without touching the list, so the count stays the
  // same.
  call<void>(0x14e430, SET, 30.0f, 4.0f, 30.0f, 60.0f);  // the pool is full: dropped
  linked = 0;
  for (u32 n = first; n != 0 && linked < 20; n = get_u32(n + CNODE_NEXT)) ++linked;
  EXPECT_EQ(linked, CNODE_POOL_SIZE);
}

}  // namespace ctrl_modifier_nodes_test
}  // namespace paths_test
