/*
 * Opens pad ports through the client and follows the records that arrive at the vertical blanks
 * the test triggers. A port's area has two 128-byte halves filled in turn, each with a counter at
 * offset 88, and the client reads the newer one. The clock moves through the vblank helper, so the
 * scripted buttons land on known blanks. Mode requests need a stable pad, so a blank has to pass
 * after the port is opened.
 */
#include <cstdlib>
#include <string>

#include "runtime/core/pump.h"
#include "runtime/core/state.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "tests/guest/platform/client_fixture.h"

namespace pad_client_test {

using namespace client_test;
using namespace guest;

constexpr u32 AREA0 = 0x00320000, AREA1 = 0x00320100, DATA = 0x00320400, ALIGN = 0x00320500;
constexpr s64 NS_PER_VBLANK = 16683350;

// The pads against the pad service of the run-time, the vertical blanks on a hand-driven clock
// and the input from the scripted-input variable.
class PadClient : public ClientTest {
 protected:
  void SetUp() override {
    // start is held for blank 1 alone; cross and lright begin at blank 2.
    setenv("PS2_PADSCRIPT", "cross@2:1000,lright@2:1000,start@1:1", 1);
    host::clock_use_manual(1000000000);
    ClientTest::SetUp();  // the time base, the pump and the pad service start on that clock
    testing::internal::CaptureStderr();
    ASSERT_EQ(pad_client_init(ctx, 0), 1);
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    unsetenv("PS2_PADSCRIPT");
    // The variable is removed first, so a value read after this reset cannot be this test's
    // script.
    host::env_reset_cache();
    host::clock_use_real();
    ClientTest::TearDown();
  }
  // Runs the pump through the next vertical blank.
  void vblank() {
    // Noted before the clock moves, because the loop ends when the count differs from it. The
    // extra 1000 ns carries the clock past the boundary.
    u32 before = vblank_count.load();
    host::clock_advance_ns(NS_PER_VBLANK + 1000);
    while (vblank_count.load() == before) pump();
  }
};

TEST_F(PadClient, StateAndDataFollowTheScriptedInput) {
  ASSERT_EQ(pad_client_port_open(ctx, 0, 0, AREA0), 1);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_DISCONNECTED) << "no record yet";
  EXPECT_EQ(pad_client_read(ctx, 0, 0, DATA), 0u);
  vblank();  // vertical blank 1: start only
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_STABLE);
  ASSERT_EQ(pad_client_read(ctx, 0, 0, DATA), PAD_DATA_BYTES);
  EXPECT_EQ(get_u8(DATA + 0), 0);
  EXPECT_EQ(get_u8(DATA + 1), 0x73);
  // A pressed button is a cleared bit, so start alone gives 0xfff7 and cross alone 0xbfff.
  EXPECT_EQ(get_u16(DATA + 2), u16(~0x0008));
  vblank();  // 2: cross and the left stick right, in the other half of the area
  // The counter reads 3 here and 4 in the first half after the next blank; the higher one marks
  // the newer half.
  EXPECT_EQ(get_u32(AREA0 + 128 + 88), 3u);
  ASSERT_EQ(pad_client_read(ctx, 0, 0, DATA), PAD_DATA_BYTES);
  EXPECT_EQ(get_u16(DATA + 2), u16(~0x4000));
  EXPECT_EQ(get_u8(DATA + 4), 0x80);
  EXPECT_EQ(get_u8(DATA + 6), 0xff);
  vblank();  // 3: back in the first half, still the newest
  EXPECT_EQ(get_u32(AREA0 + 88), 4u);
  ASSERT_EQ(pad_client_read(ctx, 0, 0, DATA), PAD_DATA_BYTES);
  EXPECT_EQ(get_u16(DATA + 2), u16(~0x4000));
}

TEST_F(PadClient, PortOneHasNoPad) {
  // Opening succeeds without a pad; its absence shows in the state, the empty read and the refused
  // requests.
  ASSERT_EQ(pad_client_port_open(ctx, 1, 0, AREA1), 1);
  vblank();
  EXPECT_EQ(pad_client_get_state(ctx, 1, 0), PAD_STATE_DISCONNECTED);
  EXPECT_EQ(pad_client_read(ctx, 1, 0, DATA), 0u);
  EXPECT_EQ(pad_client_set_main_mode(ctx, 1, 0, 1, 3), 0);
  EXPECT_EQ(pad_client_enter_pressure_mode(ctx, 1, 0), 0);
  EXPECT_EQ(pad_client_actuator_info(ctx, 1, 0, -1, 0), 0);
}

TEST_F(PadClient, AcceptedRequestsShowAsExecutingOnce) {
  ASSERT_EQ(pad_client_port_open(ctx, 0, 0, AREA0), 1);
  EXPECT_EQ(pad_client_set_main_mode(ctx, 0, 0, 1, 3), 0) << "no stable pad yet";
  vblank();
  EXPECT_EQ(pad_client_set_main_mode(ctx, 0, 0, 1, 3), 1);
  // The first state read reports the request and clears it: the second gives STABLE with no blank
  // between.
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_EXECUTING);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_STABLE);
  EXPECT_EQ(pad_client_enter_pressure_mode(ctx, 0, 0), 1);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_EXECUTING);
  EXPECT_EQ(pad_client_actuator_info(ctx, 0, 0, -1, 0), 2);
  put_bytes(ALIGN, {0, 1, 0xff, 0xff, 0xff, 0xff});
  EXPECT_EQ(pad_client_set_actuator_align(ctx, 0, 0, ALIGN), 1);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_EXECUTING);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_STABLE);
  EXPECT_EQ(pad_client_set_actuator_direct(ctx, 0, 0, ALIGN), 1);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_STABLE) << "direct bytes are no request";
  EXPECT_EQ(pad_client_exit_pressure_mode(ctx, 0, 0), 1);
}

TEST_F(PadClient, ClosedPortsStopUpdatingAndBadPortsFail) {
  ASSERT_EQ(pad_client_port_open(ctx, 0, 0, AREA0), 1);
  vblank();
  EXPECT_EQ(pad_client_port_close(ctx, 0, 0), 1);
  EXPECT_EQ(pad_client_port_close(ctx, 0, 0), 0);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), PAD_STATE_DISCONNECTED);
  // Taken after the close. Two blanks follow so that both halves would have had their turn; the
  // second half still holds 0, since just one blank ran while the port was open.
  u32 counter = get_u32(AREA0 + 88);
  vblank();
  vblank();
  EXPECT_EQ(get_u32(AREA0 + 88), counter);
  EXPECT_EQ(get_u32(AREA0 + 128 + 88), 0u);
  EXPECT_EQ(pad_client_port_open(ctx, 2, 0, AREA0), 0);
  EXPECT_EQ(pad_client_port_open(ctx, 0, 4, AREA0), 0);
  EXPECT_EQ(pad_client_get_state(ctx, 7, 9), PAD_STATE_DISCONNECTED);
  EXPECT_EQ(pad_client_end(ctx), 1);
  EXPECT_EQ(pad_client_port_open(ctx, 0, 0, AREA0), 0) << "ended";
}

}  // namespace pad_client_test
