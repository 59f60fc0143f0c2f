// The whole pad path: scripted input in the run-time's pad service, its records through the
// console's pad client, the device's per-frame update and the port queries, and vibration back
// out to the pad client's actuator bytes.
#include "tests/guest/system/pad_test_world.h"

namespace pad_path_test {

using namespace pad_test;

constexpr u32 CLIENT_PORT0 = 0x00070e80;  // the pad client's entry for (0, 0): +16 actuator bytes

class PadPath : public PadWorld {
 protected:
  void SetUp() override {
    setenv("PS2_PADSCRIPT", "start@1:1,cross@2:3,lright@2:3,triangle@6:1", 1);
    PadWorld::SetUp();
    construct_device();
    call<void>(PAD_START, DEVICE, 0u);
    call<void>(RUMBLE_INIT);
  }
  // One displayed frame: the vertical blank, then the device's update as the draw task runs it.
  void frame() {
    vblank();
    call<void>(PAD_UPDATE, DEVICE, 0u, 0u);
  }
  u32 buttons() { return get_u32(AREA0 + A_BUTTONS); }
};

TEST_F(PadPath, ScriptedInputReachesThePortQueries) {
  EXPECT_EQ(get_u8(DEVICE + DEV_OPEN), 3) << "both ports open at start";
  EXPECT_EQ(s32(get_u32(DEVICE + DEV_SELECTED)), 0);

  frame();  // vertical blank 1: start
  EXPECT_EQ(get_u32(AREA0 + A_READ_STATUS), 3u);
  EXPECT_EQ(buttons(), 0x800u);
  EXPECT_EQ(get_u8(DEVICE + DEV_OPEN), 1) << "port 1 has no pad and is lost";
  EXPECT_EQ(call<u32>(PAD_OPEN_COUNT, DEVICE, 0u), 1u);
  EXPECT_EQ(call<u32>(PAD_ANY_READY, DEVICE, 0u), 1u);

  const u32 p = call<u32>(PAD_GET_ACTIVE_SLOT, DEVICE);
  ASSERT_EQ(p, PORT0);
  std::vector<f32> presses;
  for (int i = 0; i < 4; ++i) {  // vertical blanks 2 to 5: cross and the stick for three
    frame();
    presses.push_back(call<f32>(PADPORT_PRESS_REPEAT, p, K_CROSS, 1.0f, 1.0f));
    if (i == 0) {
      EXPECT_EQ(call<f32>(PADPORT_VALUE, p, K_S1_X), 1.0f);
      EXPECT_EQ(buttons(), K_CROSS | K_S1_X | K_S1_RIGHT);
      EXPECT_EQ(call<f32>(PADPORT_ANALOG, p, K_S1_Y), 0.0f);
    }
  }
  EXPECT_EQ(presses, (std::vector<f32>{1, 0, 0, 0}));
  EXPECT_EQ(get_u32(AREA0 + A_RELEASED), K_CROSS | K_S1_X | K_S1_RIGHT);
  EXPECT_EQ(buttons(), 0u);

  call<u32>(PAD_DESELECT, DEVICE);
  frame();  // vertical blank 6: the choice key selects the controller that pressed it
  EXPECT_EQ(call<u32>(PAD_GET_ACTIVE_SLOT, DEVICE), PORT0);
  EXPECT_EQ(s32(get_u32(DEVICE + DEV_SELECTED)), 0);
}

TEST_F(PadPath, VibrationReachesThePadClientThroughTheUpdate) {
  frame();
  call<void>(RUMBLE_START, 0u, 0u, 0.8f, 1.0f);
  call<void>(RUMBLE_START, 0u, 1u, 0.5f, 1.0f);
  call<void>(RUMBLE_UPDATE, 0.1f);
  frame();
  EXPECT_EQ(get_u8(AREA0 + A_SENT), 1);
  EXPECT_EQ(get_u8(CLIENT_PORT0 + 16), 1);
  EXPECT_EQ(get_u8(CLIENT_PORT0 + 17), 204);
  call<void>(PAD_STOP_MOTORS, DEVICE);
  frame();
  EXPECT_EQ(get_u8(CLIENT_PORT0 + 16), 0);
  EXPECT_EQ(get_u8(CLIENT_PORT0 + 17), 0);
}

TEST_F(PadPath, NotifyingReportsTheLostPortOnce) {
  call<void>(PAD_SET_CALLBACKS, DEVICE, CB_LOST, CB_CONNECTED, CB_SELECTED);
  call<void>(PAD_SET_NOTIFY, DEVICE, 1u);
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_EQ(calls_to(CB_LOST).size(), 1u);
  EXPECT_EQ(calls_to(CB_LOST)[0].a[0], 1u);
  EXPECT_TRUE(calls_to(CB_CONNECTED).empty()) << "port 0 was present at start";
}

}  // namespace pad_path_test
