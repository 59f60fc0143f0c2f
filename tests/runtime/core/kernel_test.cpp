/*
 * Runs kernel calls by number through the fixture's sys() and checks their results and the state
 * they leave behind. Covered are interrupt masks, handlers, alarms, semaphores, thread and heap
 * setup, replaced calls and the trace and error output. A negative number selects the interrupt
 * form of a call. Many tests build on the state left by their earlier calls, so the order of calls
 * and table rows matters.
 */
#include "runtime/dma_vif_vu/dmac.h"
#include "tests/runtime/core/kernel_support.h"

namespace {

using test::KernelTest;
using Kernel = KernelTest;

TEST_F(Kernel, IntcAndDmacMaskCallsReportThePreviousState) {
  struct Case {
    s32 number;
    u32 bit;
    s32 result;
  } cases[] = {
      {0x14, 2, 1}, {0x14, 2, 0}, {0x15, 2, 1}, {0x15, 2, 0},      // EnableIntc, DisableIntc
      {-0x1a, 34, 1}, {-0x1b, 2, 1},                                 // iEnableIntc(34 = bit 2)
      {0x16, 5, 1}, {0x1c, 5, 0}, {0x17, 5, 1}, {0x1d, 5, 0},       // the DMAC forms
  };
  // The rows share one mask and depend on their order. A call returns 1 when it changed the bit
  // and 0 when the bit was already as asked. Each enabled bit is disabled again by a later row,
  // which is why both masks end at zero.
  for (const Case& c : cases) EXPECT_EQ(sys(c.number, c.bit), c.result) << std::hex << c.number;
  EXPECT_EQ(intc_mask, 0u);
  EXPECT_EQ(dmac_mask, 0u);
}

TEST_F(Kernel, InterruptFormTracesWithItsPrefix) {
  setenv("PS2_TRACE", "1", 1);
  host::env_reset_cache();
  testing::internal::CaptureStderr();
  sys(-0x1a, 2);
  sys(0x2f);  // too frequent to trace
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_TRACE");
  // Comparing the whole capture also shows that call 0x2f left no line.
  EXPECT_EQ(err, "[sys] i:iEnableIntc(00000002, 00000000, 00000000, 00000000) pc=00100000 t=1\n");
}

TEST_F(Kernel, SetSyscallReplacesACallWithAGuestFunction) {
  u32 seen_ra = 0;
  on_call(0x200000, [&](GuestContext& c) {
    seen_ra = reg_u32(c, R_RA);
    reg_set_u32(c, R_V0, 0x55);
  });
  EXPECT_EQ(sys(0x74, 0x3c, 0x200000), 0);
  // The table holds one word per call number, so 0x3c lies 0xf0 bytes in.
  EXPECT_EQ(get_u32(SYSCALL_OVERRIDE_TABLE + 4 * 0x3c), 0x200000u);
  reg_set_u32(ctx, R_RA, 0x123450);
  EXPECT_EQ(sys(ctx, 0x3c, 0x1234, 0xffffffff, 0x10000, 0, 0x4000), 0x55);
  // The replacement sees the calling pc plus 4 as its return address, here 0x4000 + 4. The
  // caller's own ra is back in place afterwards.
  EXPECT_EQ(seen_ra, 0x4004u);
  EXPECT_EQ(reg_u32(ctx, R_RA), 0x123450u);
  EXPECT_EQ(guest_threads[1].gp, 0u);  // the built-in SetupThread did not run
  // Negative numbers (interrupt forms) use the same table entry.
  EXPECT_EQ(sys(-0x3c, 0x1234, 0xffffffff, 0x10000), 0x55);
}

TEST_F(Kernel, SetSyscallWithAnAddressOutsideOneToMaxIntLeavesTheBuiltInCall) {
  // Read as signed numbers these addresses are zero or negative, and none of them is taken as a
  // replacement.
  for (u32 address : {0u, 0x80000000u, 0xffffffffu, 0x80200000u}) {
    sys(0x74, 0x3c, address);
    EXPECT_EQ(sys(0x3c, 0x1234, 0xffffffff, 0x10000), 0x2000000 - 672) << std::hex << address;
  }
  // gp took the first argument, so it was the built-in call that ran.
  EXPECT_EQ(guest_threads[1].gp, 0x1234u);
  EXPECT_EQ(reg_u32(ctx, R_GP), 0x1234u);
}

TEST_F(Kernel, SetupThreadAndHeap) {
  // The result is the end of the stack less 672 bytes: 0x1f00000 + 0x10000 - 672.
  EXPECT_EQ(sys(0x3c, 0x3a0000, 0x1f00000, 0x10000), 0x1f10000 - 672);
  EXPECT_EQ(guest_threads[1].stack, 0x1f00000u);
  // A stack address of -1 puts the stack at the top of RAM, so its base is 0x2000000 - 0x10000 =
  // 0x1ff0000.
  EXPECT_EQ(sys(0x3c, 0x3a0000, 0xffffffff, 0x10000), 0x2000000 - 672);
  EXPECT_EQ(guest_threads[1].stack, 0x1ff0000u);
  // A heap size of -1 extends the heap to the stack base set just above, so this result depends on
  // that call. With a real size the end is simply base plus size.
  EXPECT_EQ(sys(0x3d, 0x400000, 0xffffffff), 0x1ff0000);
  EXPECT_EQ(sys(0x3d, 0x400000, 0x100000), 0x500000);
  EXPECT_EQ(sys(0x3e), 0x500000);
}

TEST_F(Kernel, SemaphoreCallsAndTheirErrors) {
  put_words(0x20000, {99, 2, 0, 99, 7, 8});  // count and wait count are not read
  s32 s = sys(0x40, 0x20000);
  ASSERT_EQ(s, 1);
  EXPECT_EQ(sys(0x45, u32(s)), -419);  // PollSema on count 0
  EXPECT_EQ(sys(0x42, u32(s)), s);
  EXPECT_EQ(sys(0x43, u32(s)), s);
  EXPECT_EQ(sys(0x42, u32(s)), s);  // no waiter: the count goes above its max
  EXPECT_EQ(sys(0x47, u32(s), 0x30000), s);
  EXPECT_EQ(get_u32(0x30000), 3u);
  EXPECT_EQ(get_u32(0x30004), 2u);
  EXPECT_EQ(get_u32(0x30010), 7u);
  EXPECT_EQ(get_u32(0x30014), 8u);
  EXPECT_EQ(sys(-0x46, u32(s)), s);  // iPollSema
  EXPECT_EQ(sys(0x44, u32(s)), s);   // WaitSema with a count does not wait
  // The count started at 0, rose to 3 by three signals and fell by one for the poll and one for
  // the wait.
  EXPECT_EQ(guest_semas[s].count, 1);
  // Id 2 is in range but was never created; the others are outside 1 to 255.
  for (u32 bad : {0u, 2u, 255u, 256u, 0x80000001u, 0xffffffffu}) {
    for (s32 call : {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48})
      EXPECT_EQ(sys(call, bad, 0x30000), -1) << std::hex << call << " " << bad;
  }
  EXPECT_EQ(sys(0x41, u32(s)), s);
  EXPECT_EQ(sys(0x45, u32(s)), -1);  // deleted
}

TEST_F(Kernel, SemaphoreIdsRunOutAfter255) {
  put_words(0x20000, {0, 1, 1, 0, 0, 0});
  for (s32 id = 1; id <= 255; ++id) ASSERT_EQ(sys(0x40, 0x20000), id);
  EXPECT_EQ(sys(0x40, 0x20000), -1);
  // Freeing an id in the middle shows that a free slot is found again wherever it lies.
  sys(0x41, 100);
  EXPECT_EQ(sys(0x40, 0x20000), 100);
}

TEST_F(Kernel, HandlerRecordsAreFoundInOrderAndCheckedById) {
  reg_set_u32(ctx, R_GP, 0x3a1234);
  // Ids are the record index plus one, so id 1 is intc_handlers[0]. gp is taken from the caller at
  // registration.
  EXPECT_EQ(sys(0x10, 9, 0x300000, 0, 0xabc), 1);
  EXPECT_EQ(sys(0x10, 9, 0x300100, 0, 0), 2);
  EXPECT_EQ(intc_handlers[0].gp, 0x3a1234u);
  EXPECT_EQ(intc_handlers[0].arg, 0xabcu);
  EXPECT_EQ(intc_handlers[0].enabled, 1u);
  EXPECT_EQ(sys(0x11, 9, 1), 0);
  // The freed record goes to a different cause, so all INTC causes share one pool.
  EXPECT_EQ(sys(0x10, 3, 0x300200, 0, 0), 1);  // the freed record is reused
  for (u32 bad : {0u, 65u, 0xffffffffu}) {
    EXPECT_EQ(sys(0x11, 9, bad), 0);
    EXPECT_EQ(sys(0x5d, 9, bad), 0);
  }
  EXPECT_EQ(sys(0x5d, 9, 2), 0);
  EXPECT_EQ(intc_handlers[1].enabled, 0u);
  // Starting at 1 adds 63 records and leaves exactly one for the next call. The INTC records still
  // in use take nothing from the DMAC pool.
  for (u32 i = 1; i < KERNEL_HANDLER_COUNT; ++i) sys(0x12, 4, 0x300000, 0, 0);
  EXPECT_EQ(sys(0x12, 4, 0x300000, 0, 0), 64);
  EXPECT_EQ(sys(0x12, 4, 0x300000, 0, 0), -1);  // all 64 DMAC records in use
}

TEST_F(Kernel, AlarmsAreLimitedTo64AndReleasedById) {
  for (s32 id = 1; id <= 64; ++id) ASSERT_EQ(sys(0xfc, 100, 0x300000, 0), id);
  EXPECT_EQ(sys(0xfc, 100, 0x300000, 0), -1);  // the 65th is refused
  EXPECT_EQ(sys(0xfe, 10), 10);
  EXPECT_EQ(sys(-0xff, 10), -1);  // already free
  for (u32 bad : {0u, 65u, 0xffffffffu}) EXPECT_EQ(sys(0xfe, bad), -1);
  // 0x10005 is cut to 5 ticks. The alarm gets id 10, the one freed above, which is index 9.
  EXPECT_EQ(sys(0x18, 0x10000 + 5, 0x300000, 1), 10);  // ticks are the low 16 bits
  EXPECT_EQ(guest_alarms[9].ticks, 5);
}

TEST_F(Kernel, AlarmFiresAfterItsTicks) {
  std::vector<u32> seen;
  on_call(0x300000, [&](GuestContext& h) {
    seen = {reg_u32(h, R_A0), reg_u32(h, R_A1), reg_u32(h, R_A2), reg_u32(h, R_GP)};
  });
  reg_set_u32(ctx, R_GP, 0x3a0000);
  // 15734 ticks are one second of horizontal syncs, so the alarm must still be silent at 999 ms
  // and fire at 1000 ms.
  EXPECT_EQ(sys(0xfc, 15734, 0x300000, 0x77), 1);
  advance(999 * test::MS);
  event_pump(ctx, false);
  EXPECT_TRUE(seen.empty());
  advance(1 * test::MS);
  event_pump(ctx, false);
  // The handler receives the alarm id, its ticks, the caller's argument and the gp that was
  // current when the alarm was set.
  EXPECT_EQ(seen, (std::vector<u32>{1, 15734, 0x77, 0x3a0000}));
  // An alarm fires once and then gives up its record.
  EXPECT_EQ(guest_alarms[0].in_use, 0u);
}

TEST_F(Kernel, QueriesAndFixedResults) {
  struct Case {
    s32 number;
    u32 a0;
    s32 result;
  } cases[] = {
      {0x7f, 0, 0x2000000}, {0x70, 0, 0x7f00}, {0x76, 0, -1}, {0x63, 15, 0x2e20},
      {0x2f, 0, 1},         {0x64, 0, 0},      {0x02, 0, 0},  {0x7e, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(sys(c.number, c.a0), c.result) << std::hex << c.number;
  put_u32(0x30000, 0xdead);
  EXPECT_EQ(sys(0x4b, 0x30000), 0);
  EXPECT_EQ(get_u32(0x30000), 0x10000u);
  EXPECT_EQ(sys(0x6f, 0x30000), 0);
  EXPECT_EQ(get_u32(0x30000), 0u);
  // The TLB calls hand a0 back zero-extended.
  sys(0x55, 0x80001234);
  // Sign extension would have filled the upper half with ones, so the full 64-bit register is
  // compared.
  EXPECT_EQ(ctx.gpr[R_V0].d[0], 0x80001234ull);
  sys(0x15, 2);  // and signed results are sign-extended
  sys(0x45, 9);
  EXPECT_EQ(ctx.gpr[R_V0].d[0], 0xffffffffffffffffull);
}

TEST_F(Kernel, UnhandledCallsPrintOneLineAndReturnZero) {
  struct Case {
    s32 number;
    const char* line;
  } cases[] = {
      {0x90, "[syscall] unhandled ? (0x90) a0=00000001 a1=00000002 a2=00000003 a3=00000004 "
             "pc=00100000 thread=1\n"},
      {0x3b, "[syscall] unhandled JoinThread (0x3b) a0=00000001 a1=00000002 a2=00000003 "
             "a3=00000004 pc=00100000 thread=1\n"},
      {-0x6c, "[syscall] unhandled i:SetCPUTimerHandler (0x6c) a0=00000001 a1=00000002 "
              "a2=00000003 a3=00000004 pc=00100000 thread=1\n"},
  };
  for (const Case& c : cases) {
    // A stale value in v0 makes sure that the zero comes from the call itself.
    reg_set_u32(ctx, R_V0, 99);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sys(c.number, 1, 2, 3, 4), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(sys(0x37, 1), 0);  // SuspendThread: silent
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Kernel, ExitEndsTheProcess) { EXPECT_GUEST_FATAL(sys(0x04, u32(-3)), "guest Exit\\(-3\\)"); }

TEST_F(Kernel, GetCop0ReadsLikeMfc0) {
  // Reading gives 0x70010001, so bits 0 and 16 are added on the way out and are not part of the
  // stored value.
  ctx.cop0[12] = 0x70000000;
  EXPECT_EQ(u32(sys(0x63, 12)), 0x70010001u);
  EXPECT_EQ(u32(sys(-0x67, 12 + 32)), 0x70010001u);  // the register number is a0 & 31
}

}  // namespace
