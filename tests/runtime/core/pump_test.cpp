/*
 * Drives event_pump with the clock moved by hand through advance, then checks which interrupts,
 * alarms and debug actions one call delivered. Handlers are host lambdas that on_call ties to a
 * guest address; a sys call then registers that address with the kernel for a cause. A step of 17
 * ms is just over one VSYNC_PERIOD and 16 ms just under, so a pump after 17 ms finds one blank
 * due.
 */
#include <filesystem>

#include "runtime/dma_vif_vu/dmac.h"
#include "tests/runtime/core/kernel_support.h"

namespace {

using test::KernelTest;
using Pump = KernelTest;

// Blanks missed during a stall are dropped, not replayed: 1000 ms spans about 60 periods, yet five
// pumps deliver one. The deadline then restarts from the current time, so 16 ms later nothing is
// due and 17 ms later the second blank comes.
TEST_F(Pump, OneVerticalBlankAfterALongStallAndTheNextOnePeriodLater) {
  int blanks = 0;
  on_call(0x300000, [&](GuestContext&) { ++blanks; });
  sys(0x14, INTC_VBLANK_START);
  sys(0x10, INTC_VBLANK_START, 0x300000, 0, 0);
  advance(1000 * test::MS);
  for (int i = 0; i < 5; ++i) event_pump(ctx, false);
  EXPECT_EQ(blanks, 1);
  EXPECT_EQ(vblank_count.load(), 1u);
  EXPECT_NEAR(vsync_deadline, time_now() + VSYNC_PERIOD, 1e-9);
  advance(16 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(blanks, 1);
  advance(1 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(blanks, 2);
}

// A blank taken slightly late does not shift the schedule: pumped at 17 ms, the next deadline is
// two periods from zero, not 17 ms plus a period.
TEST_F(Pump, DeadlineAdvancesByOnePeriodWhenOnTime) {
  advance(17 * test::MS);
  event_pump(ctx, false);
  EXPECT_DOUBLE_EQ(vsync_deadline, 2 * VSYNC_PERIOD);
}

// The refused call leaves the due blank in place, so the forced call takes it without more time
// passing.
TEST_F(Pump, RunsUnderDisabledInterruptsOnlyWhenForced) {
  ie_flag = false;
  advance(17 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(vblank_count.load(), 0u);
  event_pump(ctx, true);
  EXPECT_EQ(vblank_count.load(), 1u);
  EXPECT_FALSE(in_pump);
}

TEST_F(Pump, NeverReenters) {
  int inner = 0;
  // Another blank is due and the call is forced, so neither the deadline nor the interrupt flag
  // can be what stops the inner pump.
  on_call(0x300000, [&](GuestContext& h) {
    advance(17 * test::MS);
    event_pump(h, true);  // a handler reaching the pump again does nothing
    ++inner;
  });
  sys(0x14, INTC_VBLANK_START);
  sys(0x10, INTC_VBLANK_START, 0x300000, 0, 0);
  advance(17 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(vblank_count.load(), 1u);
}

TEST_F(Pump, AlarmHandlerThatSetsAnAlarmGetsTheRecordItFiredFrom) {
  std::vector<s32> got;
  on_call(0x300000, [&](GuestContext& h) {
    got.push_back(s32(reg_u32(h, R_A0)));
    // The size test limits this to the first run. The call returns 1 although alarm 2 is still
    // set, so the record must be free before its handler runs.
    if (got.size() == 1) got.push_back(sys(h, -0xfd, 10, 0x300000, 0));  // iSetAlarm
  });
  EXPECT_EQ(sys(0xfc, 10, 0x300000, 0), 1);
  EXPECT_EQ(sys(0xfc, 1000, 0x300100, 0), 2);
  advance(1 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(got, (std::vector<s32>{1, 1}));
  EXPECT_EQ(guest_alarms[0].in_use, 1u);
  advance(1 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(got, (std::vector<s32>{1, 1, 1}));
}

// Just INTC 5 and DMAC 3 are raised by hand; the other causes fall due in the 17 ms. All are
// pending at one pump, so the log shows the pump's order, not the order of raising.
TEST_F(Pump, CausesAreDeliveredInTheirOrder) {
  std::vector<std::string> order;
  on_call(0x300000, [&](GuestContext& h) { order.push_back("intc" + std::to_string(reg_u32(h, R_A0))); });
  on_call(0x300100, [&](GuestContext& h) { order.push_back("alarm" + std::to_string(reg_u32(h, R_A0))); });
  on_call(0x300200, [&](GuestContext& h) { order.push_back("dmac" + std::to_string(reg_u32(h, R_A0))); });
  for (u32 cause : {2u, 3u, 5u, 9u}) {
    sys(0x14, cause);
    sys(0x10, cause, 0x300000, 0, 0);
  }
  sys(0x16, 3);  // EnableDmac
  sys(0x12, 3, 0x300200, 0, 0);
  sys(0xfc, 1, 0x300100, 0);
  put_u32(0x10000000 + 0x20, 1);
  put_u32(0x10000000 + 0x10, 0x183);
  intc_raise(5);
  dmac_pending.fetch_or(1u << 3);
  advance(17 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(order, (std::vector<std::string>{"intc2", "intc3", "alarm1", "intc5", "dmac3", "intc9"}));
  EXPECT_EQ(dmac_pending.load() & (1u << 3), 0u);
}

TEST_F(Pump, DmacCauseWaitsForItsMaskBit) {
  int runs = 0;
  on_call(0x300200, [&](GuestContext&) { ++runs; });
  sys(0x12, 4, 0x300200, 0, 0);
  dmac_pending.fetch_or(1u << 4);
  event_pump(ctx, false);
  EXPECT_EQ(runs, 0);
  EXPECT_NE(dmac_pending.load() & (1u << 4), 0u);  // still pending
  sys(0x16, 4);
  event_pump(ctx, false);
  EXPECT_EQ(runs, 1);
}

// The value is a frame, then x, y and z; with a coordinate missing nothing moves. Five blanks but
// one line per object show that the move is not repeated.
TEST_F(Pump, TeleportMovesMatchingObjectsOnceAtItsFrame) {
  struct Case {
    const char* value;
    bool moves;
  } cases[] = {{"3,1,2,3", true}, {"3,1,2", false}};
  for (const Case& c : cases) {
    setenv("PS2_TELEPORT", c.value, 1);
    host::env_reset_cache();
    kernel_state_reset(ctx);
    for (u32 a : {0x400000u, 0x1000000u}) {
      put_u32(a + 8, 0x38b408);
      // The node's address, through which the move also reaches the position at node + 0x40.
      put_u32(a + 0x1d4, a + 0x10000);
      put_f32(a + 0x70, 9.0f);
    }
    put_u32(0x600000 + 8, 0x38b407);  // another kind
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) {
      advance(17 * test::MS);
      event_pump(ctx, false);
    }
    std::string err = testing::internal::GetCapturedStderr();
    if (c.moves) {
      EXPECT_EQ(err,
                "[teleport] Tarvek obj 00400000 node 00410000 -> 1.000 2.000 3.000\n"
                "[teleport] Tarvek obj 01000000 node 01010000 -> 1.000 2.000 3.000\n");
      EXPECT_EQ(get_vec4(0x400070), (test::Vec4{1.0f, 2.0f, 3.0f, 0.0f}));
      EXPECT_EQ(get_f32(0x410040), 1.0f);
      EXPECT_EQ(get_f32(0x410044), 2.0f);
      EXPECT_EQ(get_f32(0x410048), 3.0f);
    } else {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_f32(0x400070), 9.0f);
    }
    EXPECT_EQ(get_f32(0x600070), 0.0f);
  }
  unsetenv("PS2_TELEPORT");
}

// The exact listing needs a working directory that starts empty. Thirty blanks run past 24, so a
// dump at an unlisted blank would show up.
TEST_F(Pump, RamdumpAtWritesTheListedBlanksOnly) {
  setenv("PS2_RAMDUMP_AT", "12,24", 1);
  host::env_reset_cache();
  put_u32(0x1000, 0xfeedface);
  for (int i = 0; i < 30; ++i) {
    advance(17 * test::MS);
    event_pump(ctx, false);
  }
  unsetenv("PS2_RAMDUMP_AT");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(".")) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"ramdump_12.bin", "ramdump_24.bin"}));
  EXPECT_EQ(std::filesystem::file_size("ramdump_12.bin"), RAM_SIZE);
}

}  // namespace
