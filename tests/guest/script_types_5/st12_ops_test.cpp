// ScriptType12's operations for natives and state handlers: the gauge's limits, the chased point
// and the anchor, the speed override and the matrices and parameters they store.
#include "tests/guest/script_types_5/st12_fixture.h"

namespace types5_test {
namespace st12_ops_test {

// Exercises the small operations that natives and state handlers use on S12, each called by guest
// address and checked through the fields it writes. The chase tests centre on one pointer, which
// is zero or aims at one of two points stored inside the object. Gauge, speed override and handler
// parameters are plain fields with a setter and a way to read them back.
constexpr u32 GAUGE_ADD = 0x2d52d0, GAUGE_DRAIN = 0x2d5300, GAUGE = 0x2d5340, GAUGE_CLEAR = 0x2d5350;
constexpr u32 FOLLOW_ANCHOR = 0x2d5410, FOLLOW_POINT = 0x2d53e0, STOP_FOLLOWING = 0x2d5400;
constexpr u32 ARM = 0x2d5c70, ANCHOR_OBJECT = 0x2d4eb0, SET_ANCHOR = 0x2d4ea0;
constexpr u32 SET_OVERRIDE = 0x2d5180, CLEAR_OVERRIDE = 0x2d5190;

using St12Ops = St12Test;

// Adding uses the full amount and draining half of it: 0.2 - 0.5 x 0.5 = -0.05 is held at 0, and
// 1.0 - 0.3 x 0.5 gives 0.85.
TEST_F(St12Ops, TheGaugeCapsAtOneAndDrainsAtHalfRateDownToZero) {
  struct Case {
    const char* name;
    u32 op;
    f32 from, amount, to;
  } cases[] = {
      {"0.9 + 0.5 caps", GAUGE_ADD, 0.9f, 0.5f, 1.0f},
      {"0.2 + 0.3", GAUGE_ADD, 0.2f, 0.3f, 0.5f},
      {"0.2 - 0.25 floors", GAUGE_DRAIN, 0.2f, 0.5f, 0.0f},
      {"1.0 - 0.15", GAUGE_DRAIN, 1.0f, 0.3f, 0.85f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_f32(S12 + ST12_GAUGE, k.from);
    call<void>(k.op, S12, k.amount);
    // The float comparison allows a few units of rounding, since values such as 0.2 and 0.3 have
    // no exact binary form.
    EXPECT_FLOAT_EQ(call<f32>(GAUGE, S12), k.to);
  }
  call<void>(GAUGE_CLEAR, S12);
  EXPECT_EQ(get_f32(S12 + ST12_GAUGE), 0.0f);
}

TEST_F(St12Ops, FollowingTheAnchorNeedsOneAndStoppingClearsTheReachedFlag) {
  put_vec4(S12_OUT, {1, 2, 3, 1});
  // The point is copied into the object and the target aims at that copy, so the chase does not
  // point into the caller's buffer.
  call<void>(FOLLOW_POINT, S12, S12_OUT);
  EXPECT_EQ(get_u32(S12 + ST12_TARGET_POINT), S12 + ST12_FIXED_POINT);
  EXPECT_EQ(get_vec4(S12 + ST12_FIXED_POINT), (test::Vec4{1, 2, 3, 1}));
  // No anchor: the fixed point stays chased.
  EXPECT_EQ(call<u32>(ANCHOR_OBJECT, S12), 0u);
  call<void>(FOLLOW_ANCHOR, S12);
  EXPECT_EQ(get_u32(S12 + ST12_TARGET_POINT), S12 + ST12_FIXED_POINT);
  call<void>(SET_ANCHOR, S12, S12_ANCHOR);
  EXPECT_EQ(call<u32>(ANCHOR_OBJECT, S12), S12_ANCHOR);
  // The position is set before the follow call, which copies it into the object's own anchor
  // point.
  put_vec4(S12_ANCHOR + ST12_WORLD_POSITION, {9, 8, 7, 1});
  call<void>(FOLLOW_ANCHOR, S12);
  EXPECT_EQ(get_u32(S12 + ST12_TARGET_POINT), S12 + ST12_ANCHOR_POINT);
  EXPECT_EQ(get_vec4(S12 + ST12_ANCHOR_POINT), (test::Vec4{9, 8, 7, 1}));
  // All three entries must end the chase in the same way. The u suffixes keep the list to one
  // type, without which the loop would not compile.
  for (u32 entry : {STOP_FOLLOWING, 0x2d5440u, 0x2d55d0u}) {
    put_u8(S12 + ST12_ANCHOR_REACHED, 1);
    call<void>(entry, S12);
    EXPECT_EQ(get_u32(S12 + ST12_TARGET_POINT), 0u) << entry;
    EXPECT_EQ(get_u8(S12 + ST12_ANCHOR_REACHED), 0) << entry;
    // Puts a target back, or the next entry would find the chase already cleared and prove
    // nothing.
    put_u32(S12 + ST12_TARGET_POINT, S12 + ST12_ANCHOR_POINT);
  }
}

TEST_F(St12Ops, ArmingAgainKeepsTheReachedFlag) {
  put_u8(S12 + ST12_ANCHOR_REACHED, 1);
  call<void>(ARM, S12, 25.0f);
  EXPECT_EQ(get_f32(S12 + ST12_PROX_DISTANCE), 25.0f);
  EXPECT_EQ(get_u8(S12 + ST12_PROX_ARMED), 1);
  EXPECT_EQ(get_u8(S12 + ST12_ANCHOR_REACHED), 1);
}

// The override sits beside the normal speed and does not overwrite it, which is why clearing it
// brings 150 back.
TEST_F(St12Ops, TheOverrideReplacesTheSpeedInMotionUntilCleared) {
  put_f32(S12 + ST12_SPEED, 150.0f);
  EXPECT_EQ(st12_current_speed(ctx, S12), 150.0f);
  call<void>(SET_OVERRIDE, S12, 40.0f);
  EXPECT_EQ(get_f32(S12 + ST12_OVERRIDE_SPEED), 40.0f);
  EXPECT_EQ(st12_current_speed(ctx, S12), 40.0f);
  call<void>(CLEAR_OVERRIDE, S12);
  EXPECT_EQ(st12_current_speed(ctx, S12), 150.0f);
}

TEST_F(St12Ops, MatricesAndParametersLandInTheirFields) {
  // Sixteen different elements make a transposed or shifted copy fail.
  const test::Mat4 m{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  put_mat4(S12_OUT, m);
  call<void>(0x2d56b0, S12, S12_OUT);
  EXPECT_EQ(get_mat4(S12 + ST12_TRACK_OFFSET), m);
  call<void>(0x2d4f10, S12, S12_OUT);
  EXPECT_EQ(get_mat4(S12 + ST12_OFFSET_B), m);
  put_mat4(S12 + ST12_MOUNT_MATRIX, m);
  // The output goes 64 bytes on, just past the 16 floats of the source matrix, so the check cannot
  // read the source by mistake.
  call<void>(0x2d5360, S12, S12_OUT + 64);
  EXPECT_EQ(get_mat4(S12_OUT + 64), m);
  const u32 setters[3] = {0x2d5c10, 0x2d5c20, 0x2d5c30}, getters[3] = {0x2d5be0, 0x2d5bf0, 0x2d5c00};
  for (u32 i = 0; i < 3; ++i) {
    call<void>(setters[i], S12, 10.0f + f32(i));
    EXPECT_EQ(call<f32>(getters[i], S12), 10.0f + f32(i)) << i;
  }
  // The round trips alone would pass if a setter and its getter shared a wrong field. This ties
  // the second pair to its real one: 10 + 1 = 11.
  EXPECT_EQ(get_f32(S12 + ST12_HANDLER_PARAM2), 11.0f);
}

}  // namespace st12_ops_test
}  // namespace types5_test
