// The aim camera on a planted large object and aim record, with the math library's rotations,
// the console's tangent and the world's real portal test for the item the camera moves into.
#include <functional>

#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/state_classes_2/camera_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace cam_test {
namespace aim_camera_test {

using namespace guest;

constexpr u32 CONSTRUCT = 0x2adfd0, RESET = 0x2ae010, STEP = 0x2ae040, TARGET = 0x2ae550;
constexpr u32 TRACK = 0x2ae600;
constexpr u32 AIM = 0x5a6000, FRAME_OWNER = 0x5a6400, DIST = 0x5a6800, COMP = 0x5a6c00;
constexpr u32 COMP_STATE = 0x5a6d00, COMP_ENTRIES = 0x5a6e00, COMP_DEF = 0x5a6f00;
// The component is the object's behaviour controller: its main runner at +44 (the definition at
// +48, the current state at +52, the per-state objects at +84).
constexpr u32 COMP_RUNNER_DEF = 48, COMP_RUNNER_CURRENT = 52, COMP_RUNNER_ENTRIES = 84;
constexpr u32 STATE_POSITION_WORD = 4, DEF_STATE_COUNT_WORD = 12;
constexpr u32 RIDE_STATE_TABLE = 0x396880;  // the 560-byte path ride state the factory makes
constexpr f32 DEG = 0.017453292f;
constexpr f32 FOV = 40.0f, YAW_LIMIT = 10.0f, PITCH_LIMIT = 5.0f, W = 640, H = 448, D = 100;

class CamCtlAim : public CamTest {
 protected:
  void SetUp() override {
    CamTest::SetUp();
    put_f32(PARAMS + ACCP_FOV, FOV);
    put_f32(PARAMS + ACCP_YAW_LIMIT, YAW_LIMIT);
    put_f32(PARAMS + ACCP_PITCH_LIMIT, PITCH_LIMIT);
    put_f32(PARAMS + 12, 2.0f);  // yaw rate
    put_f32(PARAMS + 16, 2.0f);  // pitch rate
    put_u32(PARAMS + ACCP_TARGET, ref(0));
    put_u32(PARAMS + ACCP_ITEM, 3);
    EXPECT_EQ(call<u32>(CONSTRUCT, CTRL, PARAMS), CTRL);
    // The class table's world-item slot: the shared accessor of the record's item word.
    put_u32(ACC_TABLE + CTRL_OP_WORLD_ITEM, 0x2ae5f0);
    // The followed object, aiming, with its aim record as the component's current state data:
    // the path ride state of a machine of two states, riding a ScriptType40 path.
    obj = instance(0);
    answer = 1;
    put_u32(obj + ACC_OBJ_COMPONENT, COMP);
    put_u32(COMP + COMP_RUNNER_DEF, COMP_DEF);
    put_u32(COMP_DEF + DEF_STATE_COUNT_WORD, 2);
    put_u32(COMP + COMP_RUNNER_CURRENT, COMP_STATE);
    put_u32(COMP_STATE + STATE_POSITION_WORD, 1);
    put_u32(COMP + COMP_RUNNER_ENTRIES, COMP_ENTRIES);
    put_words(COMP_ENTRIES, {0, AIM});
    put_u32(AIM, RIDE_STATE_TABLE);
    put_u32(AIM + AIMR_FRAME_OWNER, FRAME_OWNER);
    put_u32(FRAME_OWNER + 8, guest::ST40_CLASS);
    put_f32(FRAME_OWNER + AIMR_FRAME_WIDTH, W);
    put_f32(FRAME_OWNER + AIMR_FRAME_HEIGHT, H);
    put_u32(AIM + AIMR_DISTANCE_REC, DIST);
    put_f32(DIST + AIMR_DIST_D, D);
    put_f32(DIST + AIMR_DIST_BIAS, 0.0f);
    put_f32(AIM + AIMR_VALUE, 0.75f);
    put_vec4(AIM + AIMR_POINT, {10, 20, 30, 1});
    put_vec4(AIM + AIMR_RIGHT, {1, 0, 0, 0});
    put_vec4(AIM + AIMR_FORWARD, {0, 1, 0, 0});
    put_vec4(AIM + AIMR_UP, {0, 0, 1, 0});
    put_f32(AIM + AIMR_ZOOM, 1.0f);
    // The view state: the previous camera and look-at points.
    put_vec4(BLOCK + CVS_EYE_NOW, {10, 0, 30, 1});
    put_vec4(BLOCK + CVS_LOOK_AT_NOW, {1, 2, 3, 1});
    put_f32(BLOCK + CVS_STEP, 0.5f);
  }
  u32 step() { return call<u32>(STEP, CTRL, BLOCK); }
  void aim(f32 x, f32 y) {
    put_f32(AIM + AIMR_AIM_X, x);
    put_f32(AIM + AIMR_AIM_Y, y);
  }
  void stored(f32 yaw, f32 pitch, f32 sx, f32 sy) {
    put_f32(CTRL + ACC_YAW, yaw);
    put_f32(CTRL + ACC_PITCH, pitch);
    put_f32(CTRL + ACC_SCREEN_X, sx);
    put_f32(CTRL + ACC_SCREEN_Y, sy);
  }
  u32 obj = 0;
};

TEST_F(CamCtlAim, ConstructAndResetClearTheAimState) {
  EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), ACC_TABLE);
  EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), PARAMS);
  for (u32 k = ACC_YAW; k < ACC_BYTES; k += 4) EXPECT_EQ(get_u32(CTRL + k), 0u);
  stored(1, 2, 3, 4);
  call<void>(RESET, CTRL);
  for (u32 k = ACC_YAW; k < ACC_BYTES; k += 4) EXPECT_EQ(get_u32(CTRL + k), 0u);
  EXPECT_EQ(call<f32>(0x2ae4d0, CTRL), FOV * DEG);
  EXPECT_EQ(call<f32>(0x2ae4f0, CTRL), YAW_LIMIT * DEG);
  EXPECT_EQ(call<f32>(0x2ae510, CTRL), PITCH_LIMIT * DEG);
}

TEST_F(CamCtlAim, TargetMustBeANativeLargeObject) {
  EXPECT_EQ(call<u32>(TARGET, CTRL), obj);
  instance(0, false);
  EXPECT_EQ(call<u32>(TARGET, CTRL), 0u);
  instance(0, true, DESCRIPTOR_OTHER);
  EXPECT_EQ(call<u32>(TARGET, CTRL), 0u);
  instance(0);
  put_u32(SCRIPT_MEM + ref(0) + ACC_INST_NATIVE, 0);
  EXPECT_EQ(call<u32>(TARGET, CTRL), 0u);
  put_u32(PARAMS + ACCP_TARGET, 0);
  EXPECT_EQ(call<u32>(TARGET, CTRL), 0u);
}

TEST_F(CamCtlAim, PreviewWritesNothing) {
  put_u8(BLOCK + CVS_KEEP, 1);
  stored(0.1f, 0.1f, 0.1f, 0.1f);
  std::vector<u32> before;
  for (u32 k = 0; k < CVS_BYTES; k += 4) before.push_back(get_u32(BLOCK + k));
  EXPECT_EQ(step(), 0u);
  for (u32 k = 0; k < CVS_BYTES; k += 4) EXPECT_EQ(get_u32(BLOCK + k), before[k / 4]);
  EXPECT_EQ(get_f32(CTRL + ACC_YAW), 0.1f);
  EXPECT_TRUE(received.empty());
}

TEST_F(CamCtlAim, WithoutAnAimingTargetThePreviousViewRepeats) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    if (which == 0) answer = 0;                // the object does not aim
    else put_u32(PARAMS + ACCP_TARGET, 0);     // no object
    put_f32(AIM + AIMR_ZOOM, 2.0f);
    put_f32(BLOCK + CVS_ROLL, 9.0f);
    EXPECT_EQ(step(), 1u);
    EXPECT_EQ(get_vec4(BLOCK + CVS_OUT_EYE), (Vec4{10, 0, 30, 1}));
    EXPECT_EQ(get_vec4(BLOCK + CVS_OUT_LOOK_AT), (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(get_f32(BLOCK + CVS_FOV), FOV);
    EXPECT_EQ(get_f32(BLOCK + CVS_ROLL), 0.0f);
    EXPECT_EQ(get_u32(AIM + AIMR_OUT_POINT), 0u);
  }
}

TEST_F(CamCtlAim, YawAndPitchFollowTheAimWithinTheLimits) {
  const f32 ex = W / 2 + 1.12f * D * std::tan(FOV * DEG / 2 + YAW_LIMIT * DEG);
  const f32 ey = H / 2 + 0.84f * D * std::tan(FOV * DEG / 2 + PITCH_LIMIT * DEG);
  struct Case {
    f32 ax, ay, dt, yaw0, pitch0, yaw, pitch;
  };
  const f32 p4 = YAW_LIMIT * DEG, p8 = PITCH_LIMIT * DEG;
  const Case cases[] = {
      {0, 0, 0.25f, 0.1f, -0.05f, 0.05f, -0.025f},    // targets 0: halfway at dt x rate = 0.5
      {1e6f, -1e6f, 0.5f, 0, 0, -p4, -p8},             // far aims stop at the limits
      {-1e6f, 1e6f, 0.5f, 0, 0, p4, p8},
      {ex * 0.5f, ey * 0.25f, 0.5f, 0, 0, -p4 * 0.5f, p8 * 0.25f},
      {1e6f, 1e6f, 0.0f, 0.02f, 0.03f, 0.02f, 0.03f},  // a switch: nothing moves
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ax);
    aim(k.ax, k.ay);
    stored(k.yaw0, k.pitch0, 0, 0);
    put_f32(BLOCK + CVS_STEP, k.dt);
    EXPECT_EQ(step(), 1u);
    EXPECT_NEAR(get_f32(CTRL + ACC_YAW), k.yaw, 1e-5f);
    EXPECT_NEAR(get_f32(CTRL + ACC_PITCH), k.pitch, 1e-5f);
    // The turned forward axis: unit length, at the turn's angle from the record's.
    const Vec4 f = get_vec4(AIM + AIMR_OUT_FORWARD);
    const f32 len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    EXPECT_NEAR(len, 1.0f, 1e-5f);
    EXPECT_NEAR(f[1], std::cos(k.yaw) * std::cos(k.pitch), 1e-4f);
  }
}

TEST_F(CamCtlAim, CameraPointShiftsByTheSmoothedScreenOffsetAndTheZoomScalesTheView) {
  aim(0, 0);
  stored(0, 0, 0.5f, -0.25f);
  put_f32(BLOCK + CVS_STEP, 0.0f);  // offsets and angles stay as stored
  put_f32(AIM + AIMR_ZOOM, 2.0f);
  EXPECT_EQ(step(), 1u);
  const Vec4 x{10 + W / 2 * 0.5f, 20, 30 - H / 2 * 0.25f, 1};
  EXPECT_EQ(get_vec4(AIM + AIMR_OUT_POINT), x);
  EXPECT_EQ(get_vec4(BLOCK + CVS_OUT_EYE), x);
  EXPECT_EQ(get_vec4(BLOCK + CVS_EYE_NOW), x);
  EXPECT_TRUE(near3(get_vec4(BLOCK + CVS_OUT_LOOK_AT), {x[0], x[1] + 1, x[2], 0}));
  EXPECT_TRUE(near3(get_vec4(AIM + AIMR_OUT_RIGHT), {1, 0, 0, 0}));
  EXPECT_TRUE(near3(get_vec4(AIM + AIMR_OUT_UP), {0, 0, 1, 0}));
  EXPECT_EQ(get_f32(BLOCK + CVS_FOV), 2 * FOV);
  EXPECT_EQ(get_f32(BLOCK + CVS_ROLL), 0.75f);
  // Offsets approach the normalised aim at the screen rate.
  put_f32(BLOCK + CVS_STEP, 0.1f);
  step();
  EXPECT_NEAR(get_f32(CTRL + ACC_SCREEN_X), 0.5f * 0.5f, 1e-6f);
  EXPECT_NEAR(get_f32(CTRL + ACC_SCREEN_Y), -0.25f * 0.5f, 1e-6f);
}

TEST_F(CamCtlAim, TheItemTheCameraMovesIntoIsTrackedAndHandedToTheObject) {
  world();
  aim(0, 0);
  stored(0, 0, 0, 0);
  EXPECT_EQ(step(), 1u);  // from (10, 0, 30) to (10, 20, 30): through the portal
  EXPECT_EQ(get_u32(PARAMS + ACCP_ITEM), 9u);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], (Received{ACC_OBJ_OP_AIMING, obj, received[0].a1}));
  EXPECT_EQ(received[1], (Received{ACC_OBJ_OP_ITEM, obj, 9u}));
  // A segment that stays on one side keeps the item.
  put_u32(PARAMS + ACCP_ITEM, 3);
  put_vec4(SCRATCH, {0, 0, 0, 1});
  put_vec4(SCRATCH + 16, {0, 5, 0, 1});
  call<void>(TRACK, CTRL, SCRATCH, SCRATCH + 16);
  EXPECT_EQ(get_u32(PARAMS + ACCP_ITEM), 3u);
  put_vec4(SCRATCH + 16, {0, 15, 5, 1});
  call<void>(TRACK, CTRL, SCRATCH, SCRATCH + 16);
  EXPECT_EQ(get_u32(PARAMS + ACCP_ITEM), 9u);
}

// What the controller and the followed object name is held: a controller of no parameter record
// follows nothing and keeps no item, and an object of no component, one whose main machine has
// no definition or is in no state, or in a state of another kind than the path ride (whose object
// holds the aim record's words) has no aim record: the previous view repeats. A record of no
// frame owner or of no distance record reads those words as zeros, and so does a frame owner of
// another class than ScriptType40 (the view is the one of a frame of no extents). Address 0 up holds a
// pattern in these runs: none of it is read or changed.
TEST_F(CamCtlAim, WhatTheControllerAndTheAimRecordNameIsHeld) {
  struct Case {
    const char* what;
    std::function<void()> take_away;
    bool repeats;
  };
  const Case cases[] = {
      {"no parameter record", [&] { put_u32(CTRL + CTRLB_PARAMS, 0); }, true},
      {"no component", [&] { put_u32(obj + ACC_OBJ_COMPONENT, 0); }, true},
      {"a machine of no definition", [&] { put_u32(COMP + COMP_RUNNER_DEF, 0); }, true},
      {"a machine in no state", [&] { put_u32(COMP + COMP_RUNNER_CURRENT, 0); }, true},
      {"a state of another kind", [&] { put_u32(AIM, RIDE_STATE_TABLE + 0x100); }, true},
      {"a frame owner of no extents", [&] {
         put_f32(FRAME_OWNER + AIMR_FRAME_WIDTH, 0.0f);
         put_f32(FRAME_OWNER + AIMR_FRAME_HEIGHT, 0.0f);
       }, false},
      {"no frame owner", [&] {
         put_u32(AIM + AIMR_FRAME_OWNER, 0);
         put_f32(AIMR_FRAME_WIDTH, W);  // what an owner at address 0 would give
         put_f32(AIMR_FRAME_HEIGHT, H);
       }, false},
      {"a frame owner of another class", [&] { put_u32(FRAME_OWNER + 8, DESCRIPTOR_OTHER); }, false},
      {"no distance record", [&] { put_u32(AIM + AIMR_DISTANCE_REC, 0); }, false},
  };
  std::vector<Vec4> eyes;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    received.clear();
    SetUp();
    world();
    aim(30, 20);
    stored(0, 0, 0, 0);
    k.take_away();
    const test::NullPageExpected page;
    EXPECT_TRUE(test::low_memory_kept([&] { EXPECT_EQ(step(), 1u); }));
    EXPECT_EQ(page.reached(), 0u);
    eyes.push_back(get_vec4(BLOCK + CVS_OUT_EYE));
    if (k.repeats) {
      EXPECT_EQ(get_vec4(BLOCK + CVS_OUT_EYE), (Vec4{10, 0, 30, 1}));
      EXPECT_EQ(get_vec4(BLOCK + CVS_OUT_LOOK_AT), (Vec4{1, 2, 3, 1}));
    }
  }
  // No frame owner, or one of another class, is a frame of no extents.
  EXPECT_EQ(eyes[6], eyes[5]);
  EXPECT_EQ(eyes[7], eyes[5]);
  EXPECT_NE(eyes[5], get_vec4(BLOCK + CVS_EYE_NOW));
  // Tracking the item without a record keeps none.
  received.clear();
  SetUp();
  world();
  put_u32(CTRL + CTRLB_PARAMS, 0);
  put_vec4(SCRATCH, {0, 0, 0, 1});
  put_vec4(SCRATCH + 16, {0, 15, 5, 1});
  const test::NullPageExpected page;
  EXPECT_TRUE(test::low_memory_kept([&] { call<void>(TRACK, CTRL, SCRATCH, SCRATCH + 16); }));
  EXPECT_EQ(page.reached(), 0u);
}

}  // namespace aim_camera_test
}  // namespace cam_test
