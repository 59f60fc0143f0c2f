/*
 * Checks the pad service from both ends: RPC calls open and close ports, and pad_write_records
 * then puts a 128-byte record into the EE area of an open port, switching between its two halves.
 * Input comes from a snapshot passed to host::input_publish and from the script in PS2_PADSCRIPT;
 * pad_read_input merges them for a given vsync. Both sources outlive a single test, so the fixture
 * clears them. The record tests must open a port first, since nothing is written without one.
 */
#include "runtime/iop/pad.h"

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "runtime/host/env.h"
#include "runtime/host/input.h"
#include "tests/runtime/iop/iop_fixture.h"

namespace {

using namespace iop_test;

// Each port needs 256 bytes, two records of 128; the areas are 0x400 bytes apart and do not
// overlap.
constexpr u32 EE_PAD0 = 0x00400000;
constexpr u32 EE_PAD1 = 0x00400400;

class PadTest : public IopTest {
 protected:
  void SetUp() override {
    IopTest::SetUp();
    // Starts from an empty snapshot, with no keys, controller or window.
    host::input_publish({});
    set_receive(EE_RECV);
    testing::internal::CaptureStderr();
    padman = bind(0x80000100);
    testing::internal::GetCapturedStderr();
  }
  // The snapshot and the environment variable belong to the whole process and would otherwise
  // reach the next test.
  void TearDown() override {
    host::input_publish({});
    unsetenv("PS2_PADSCRIPT");
    IopTest::TearDown();
  }
  // Unlike the card service, every request here uses function 1 and carries its command in the
  // first word.
  Bytes pad_rpc(u32 command, u32 port, u32 slot, u32 argument, u32 recv = 32) {
    return rpc(padman, 1, Bytes(32).set(0, command).set(4, port).set(8, slot).set(16, argument).b,
               recv);
  }
  // Hides the trace line of the call. It runs its own stderr capture, so it must not be called
  // while another one is active.
  void open(u32 port, u32 address) {
    testing::internal::CaptureStderr();
    pad_rpc(1, port, 0, address);
    testing::internal::GetCapturedStderr();
  }
  void fill(u32 address, u32 bytes, u8 v) {
    for (u32 i = 0; i < bytes; ++i) put_u8(address + i, v);
  }
  static void script(const char* text) {
    setenv("PS2_PADSCRIPT", text, 1);
    // Needed after setenv, or a cached older script would stay in force.
    host::env_reset_cache();
  }
  Bound padman;
};

TEST_F(PadTest, NothingIsWrittenWhileNoPortIsOpen) {
  // 0x5a is a marker: a byte that still holds it was not written.
  fill(EE_PAD0, 256, 0x5a);
  pad_write_records(1);
  for (u32 i = 0; i < 256; i += 4) EXPECT_EQ(get_u32(EE_PAD0 + i), 0x5a5a5a5au);
}

TEST_F(PadTest, OpenReplyEchoesTheRequest) {
  testing::internal::CaptureStderr();
  Bytes r = pad_rpc(1, 0, 1, EE_PAD0);  // slot 1: nothing opens
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[pad] rpc fn 1 cmd 1 port 0 slot 1 arg 00400000\n");
  EXPECT_EQ(r.w(0), 1u);
  EXPECT_EQ(r.w(8), 1u);
  EXPECT_EQ(r.w(12), 1u);
  EXPECT_EQ(r.w(16), EE_PAD0);
  fill(EE_PAD0, 256, 0x5a);
  pad_write_records(1);
  // Offset 88 of a record holds its counter; here it is checked in the second half, which must
  // still hold the marker.
  EXPECT_EQ(get_u32(EE_PAD0 + 128 + 88), 0x5a5a5a5au);
}

TEST_F(PadTest, RecordsAlternateBetweenTheHalves) {
  fill(EE_PAD0, 256, 0x5a);
  open(0, EE_PAD0);
  pad_write_records(1);
  // Counter 2: the first half.
  const u8 expected_head[8] = {0, 0x73, 0xff, 0xff, 0x80, 0x80, 0x80, 0x80};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_u8(EE_PAD0 + i), expected_head[i]) << i;
  for (u32 i = 8; i < 80; ++i) EXPECT_EQ(get_u8(EE_PAD0 + i), 0u) << i;
  EXPECT_EQ(get_u32(EE_PAD0 + 80), 0x00730041u);
  EXPECT_EQ(get_u32(EE_PAD0 + 84), 0u);
  EXPECT_EQ(get_u32(EE_PAD0 + 88), 2u);
  EXPECT_EQ(get_u32(EE_PAD0 + 92), 0u);
  EXPECT_EQ(get_u32(EE_PAD0 + 96), 32u);
  EXPECT_EQ(get_u32(EE_PAD0 + 100), 0x7300u);
  EXPECT_EQ(get_u32(EE_PAD0 + 104), 0x01020102u);
  EXPECT_EQ(get_u32(EE_PAD0 + 108), 0u);
  EXPECT_EQ(get_u16(EE_PAD0 + 112), 6u);
  for (u32 i = 114; i < 128; ++i) EXPECT_EQ(get_u8(EE_PAD0 + i), 0u) << i;
  EXPECT_EQ(get_u32(EE_PAD0 + 128), 0x5a5a5a5au) << "second half untouched";

  // Counter 3 is odd and goes to the second half, 4 is even and goes back to the first. The half
  // not being written keeps its last complete record.
  pad_write_records(2);
  EXPECT_EQ(get_u32(EE_PAD0 + 128 + 88), 3u);
  EXPECT_EQ(get_u32(EE_PAD0 + 88), 2u);
  pad_write_records(3);
  EXPECT_EQ(get_u32(EE_PAD0 + 88), 4u);

  // Closing stops the updates and leaves the records.
  testing::internal::CaptureStderr();
  pad_rpc(2, 0, 0, 0);
  testing::internal::GetCapturedStderr();
  // Another record would carry counter 5 and land in the second half, so the 3 there shows that
  // nothing was written.
  pad_write_records(4);
  EXPECT_EQ(get_u32(EE_PAD0 + 128 + 88), 3u);
}

TEST_F(PadTest, PortOneReportsNoPad) {
  fill(EE_PAD1, 256, 0x5a);
  open(1, EE_PAD1);
  pad_write_records(1);
  // The first 32 bytes are all ones; past them only the counter at 88 is not zero, so records go
  // on counting without a pad.
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(get_u8(EE_PAD1 + i), 0xffu) << i;
  for (u32 i = 32; i < 128; i += 4) EXPECT_EQ(get_u32(EE_PAD1 + i), i == 88 ? 2u : 0u) << i;
}

// Opposite stick keys do not cancel out: with W and S the result is S (0xff), with A and D it is D
// (0xff). Opposite direction buttons are both reported.
TEST_F(PadTest, KeyboardMapWhileTheWindowIsInFront) {
  struct Case {
    std::vector<SDL_Scancode> keys;
    u32 buttons;
    u8 lx, ly;
  } cases[] = {
      {{}, 0, 0x80, 0x80},
      {{SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE}, PAD_START | PAD_SELECT, 0x80, 0x80},
      {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT},
       PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT,
       0x80,
       0x80},
      {{SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_J, SDL_SCANCODE_I},
       PAD_CROSS | PAD_CIRCLE | PAD_SQUARE | PAD_TRIANGLE,
       0x80,
       0x80},
      {{SDL_SCANCODE_Q, SDL_SCANCODE_E, SDL_SCANCODE_1, SDL_SCANCODE_3},
       PAD_L1 | PAD_R1 | PAD_L2 | PAD_R2,
       0x80,
       0x80},
      {{SDL_SCANCODE_W}, 0, 0x80, 0},
      {{SDL_SCANCODE_W, SDL_SCANCODE_S}, 0, 0x80, 0xff},
      {{SDL_SCANCODE_A, SDL_SCANCODE_D}, 0, 0xff, 0x80},
      {{SDL_SCANCODE_A}, 0, 0, 0x80},
  };
  for (const Case& c : cases) {
    host::InputSnapshot s;
    s.window_exists = s.window_focused = true;
    for (SDL_Scancode k : c.keys) s.keys[k] = true;
    host::input_publish(s);
    PadInput in = pad_read_input(1);
    EXPECT_EQ(in.buttons, c.buttons);
    EXPECT_EQ(in.left_x, c.lx);
    EXPECT_EQ(in.left_y, c.ly);
    EXPECT_EQ(in.right_x, 0x80);
    // The keys stay set in the snapshot; only the focus changes, and that alone must bring back
    // the neutral state.
    s.window_focused = false;  // keys of another window's user
    host::input_publish(s);
    in = pad_read_input(1);
    EXPECT_EQ(in.buttons, 0u);
    EXPECT_EQ(in.left_x, 0x80);
    EXPECT_EQ(in.left_y, 0x80);
  }
}

TEST_F(PadTest, ControllerButtonsSticksAndTriggers) {
  host::InputSnapshot s;
  s.controller = true;
  // The controller is read here although the snapshot sets neither window flag, unlike the keys.
  for (int b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_START,
                SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                SDL_CONTROLLER_BUTTON_DPAD_LEFT})
    s.buttons |= 1u << b;
  s.axes[SDL_CONTROLLER_AXIS_LEFTX] = -32768;  // full left
  s.axes[SDL_CONTROLLER_AXIS_LEFTY] = 32767;   // full down
  s.axes[SDL_CONTROLLER_AXIS_RIGHTX] = 0;
  s.axes[SDL_CONTROLLER_AXIS_RIGHTY] = -32768;      // full up
  // Scaled to 255, 8224 * 255 / 32767 is just over 64 and 8223 just under, so L2 counts as pressed
  // and R2 does not.
  s.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 8224;   // just above 0x40 of 255
  s.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 8223;  // not above
  host::input_publish(s);
  PadInput in = pad_read_input(1);
  EXPECT_EQ(in.buttons, PAD_CROSS | PAD_TRIANGLE | PAD_START | PAD_L3 | PAD_R1 | PAD_LEFT | PAD_L2);
  EXPECT_EQ(in.left_x, 0);
  EXPECT_EQ(in.left_y, 0xff);
  EXPECT_EQ(in.right_x, 0x80);
  EXPECT_EQ(in.right_y, 0);

  // Controller and keys add up; the controller's sticks replace the keys'.
  s.window_exists = s.window_focused = true;
  // D alone would push the left stick to 0xff; the 0 expected below comes from the controller.
  s.keys[SDL_SCANCODE_BACKSPACE] = s.keys[SDL_SCANCODE_D] = true;
  host::input_publish(s);
  in = pad_read_input(1);
  EXPECT_TRUE(in.buttons & PAD_SELECT);
  EXPECT_EQ(in.left_x, 0);
}

TEST_F(PadTest, ScriptedSequenceThroughTheRecords) {
  // start is down from 300 to 304. Without a length an entry lasts 10 vsyncs: cross 400 to 409,
  // lright 10 to 19. The unknown name, r2 without a vsync and L1 in capitals press nothing; L1
  // would otherwise show at vsync 9.
  script("start@300:5,cross@400,bogus@1,lright@10,r2,rup@12:1,L1@5");
  host::InputSnapshot s;
  s.controller = true;
  s.axes[SDL_CONTROLLER_AXIS_LEFTX] = -32768;  // held left: the script still wins
  host::input_publish(s);
  open(0, EE_PAD0);
  struct Step {
    u32 vsync;
    u16 pressed;  // as the record has it: pressed buttons read 0
    u8 rx, ry, lx;
  } steps[] = {
      {9, 0xffff, 0x80, 0x80, 0x00},  {10, 0xffff, 0x80, 0x80, 0xff},
      {12, 0xffff, 0x80, 0x00, 0xff}, {13, 0xffff, 0x80, 0x80, 0xff},
      {19, 0xffff, 0x80, 0x80, 0xff}, {20, 0xffff, 0x80, 0x80, 0x00},
      {299, 0xffff, 0x80, 0x80, 0},   {300, 0xfff7, 0x80, 0x80, 0},
      {304, 0xfff7, 0x80, 0x80, 0},   {305, 0xffff, 0x80, 0x80, 0},
      {400, 0xbfff, 0x80, 0x80, 0},   {409, 0xbfff, 0x80, 0x80, 0},
      {410, 0xffff, 0x80, 0x80, 0},
  };
  // The first record after opening carries 2, so the count here starts at 1 and goes up after each
  // write.
  u32 counter = 1;
  for (const Step& st : steps) {
    pad_write_records(st.vsync);
    ++counter;
    // An even counter selects the first half, an odd one the second.
    u32 r = EE_PAD0 + (counter & 1) * 128;
    EXPECT_EQ(get_u32(r + 88), counter);
    EXPECT_EQ(get_u16(r + 2), st.pressed) << st.vsync;
    EXPECT_EQ(get_u8(r + 4), st.rx) << st.vsync;
    EXPECT_EQ(get_u8(r + 5), st.ry) << st.vsync;
    EXPECT_EQ(get_u8(r + 6), st.lx) << st.vsync;
  }
}

TEST_F(PadTest, ScriptKeepsAtMostSixtyFourEntries) {
  std::string text;
  // Entry i presses cross for one vsync at i * 100, so the 64th entry is at 6300 and the 65th at
  // 6400.
  for (int i = 0; i < 70; ++i) text += "cross@" + std::to_string(i * 100) + ":1,";
  script(text.c_str());
  EXPECT_EQ(pad_read_input(6300).buttons, PAD_CROSS);
  EXPECT_EQ(pad_read_input(6400).buttons, 0u) << "the 65th entry is dropped";
}

TEST_F(PadTest, TraceStopsAfterTwentyCalls) {
  testing::internal::CaptureStderr();
  for (int i = 0; i < 25; ++i) pad_rpc(7, 0, 0, 0);
  std::string err = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  // Counts line ends, so the test relies on one line for each traced call and on no other output.
  for (char ch : err) lines += ch == '\n';
  EXPECT_EQ(lines, 20u);
}

}  // namespace
