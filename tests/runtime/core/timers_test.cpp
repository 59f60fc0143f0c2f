/*
 * Checks the emulated timers, the interrupt controller and a few COP0 registers through the
 * addresses and calls a guest would use. Time moves only as far as advance takes it, so expected
 * counts are exact products of time and clock rate. A timer's due event takes effect when
 * event_pump runs: it sets the timer's flag and the cause's bit in intc_stat, and calls the
 * handler if the cause is enabled. Hence the tests install a handler, program the timer, advance
 * and then pump.
 */
#include "tests/runtime/core/kernel_support.h"

namespace {

using test::KernelTest;
using Timers = KernelTest;

// The timers' register blocks are 0x800 apart, and the registers in a block 0x10 apart.
constexpr u32 T0 = 0x10000000, T1 = 0x10000800, T3 = 0x10001800;
constexpr u32 COUNT = 0x00, MODE = 0x10, COMP = 0x20, HOLD = 0x30;

TEST_F(Timers, CountsFromTheHostClockAtTheSelectedRate) {
  struct Case {
    u32 mode;
    int64_t ns;
    u32 count;
  } cases[] = {
      {0x80, 500000, 73728 & 0xffff},   // bus clock, 0.5 ms
      {0x81, 1000000, 9216},            // bus / 16
      {0x82, 10 * test::MS, 5760},      // bus / 256
      {0x83, 100 * test::MS, 1573},     // H-blank
      {0x00, 100 * test::MS, 0},        // CUE clear: stopped
  };
  for (const Case& c : cases) {
    put_u32(T0 + MODE, c.mode);
    // Written after the mode, so that counting starts from 0 at the rate under test. In the first
    // case 0.5 ms give 73728 counts, and the 16-bit register shows 73728 - 65536 = 8192.
    put_u32(T0 + COUNT, 0);
    advance(c.ns);
    EXPECT_EQ(get_u32(T0 + COUNT), c.count) << std::hex << c.mode;
  }
  put_u32(T0 + COUNT, 0x1234);  // a stopped timer keeps what was written
  EXPECT_EQ(get_u32(T0 + COUNT), 0x1234u);
  EXPECT_EQ(get_u16(T0 + COUNT + 1), 0x12u);  // byte lanes of the register
}

TEST_F(Timers, ModeWriteKeepsCountingWithoutAJump) {
  put_u32(T0 + MODE, 0x83);
  put_u32(T0 + COUNT, 100);
  advance(100 * test::MS);
  // The count has to be settled at the old rate before the new one applies. Measuring the whole
  // 100 ms at bus / 256 would give 57600 counts instead of 1573.
  put_u32(T0 + MODE, 0x82);  // switch clock: the count so far is kept
  EXPECT_EQ(get_u32(T0 + COUNT), 100u + 1573u);
  advance(1 * test::MS);
  EXPECT_EQ(get_u32(T0 + COUNT), 100u + 1573u + 576u);
}

TEST_F(Timers, CompareEventSetsItsFlagRaisesTheCauseAndClearsByWritingOne) {
  std::vector<u32> causes;
  on_call(0x300000, [&](GuestContext& h) { causes.push_back(reg_u32(h, R_A0)); });
  // Timer n raises cause 9 + n, so timer 1 needs cause 10 enabled (0x14) and a handler added for
  // it (0x10).
  sys(0x14, 10);
  sys(0x10, 10, 0x300000, 0, 0);
  put_u32(T1 + COMP, 100);
  put_u32(T1 + COUNT, 0);
  put_u32(T1 + MODE, 0x183);  // H-blank clock, CUE, CMPE
  // 100 H-blank ticks take about 6.36 ms, which lies between the pump at 6 ms and the one at 7 ms.
  EXPECT_NEAR(ee_timers[1].next_event, time_now() + 100 / 15734.25, 1e-9);
  EXPECT_EQ(next_deadline(), ee_timers[1].next_event);
  advance(6 * test::MS);  // 94 ticks
  event_pump(ctx, false);
  EXPECT_TRUE(causes.empty());
  advance(1 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(causes, (std::vector<u32>{10}));
  EXPECT_EQ(get_u32(T1 + MODE) & 0x400, 0x400u);
  EXPECT_EQ(intc_stat & (1u << 10), 1u << 10);
  put_u32(T1 + MODE, 0x183);  // bit 10 not written: the flag stays
  EXPECT_EQ(get_u32(T1 + MODE) & 0x400, 0x400u);
  put_u32(T1 + MODE, 0x583);  // written as one: cleared
  EXPECT_EQ(get_u32(T1 + MODE), 0x183u);
  // Clearing the timer's own flag does not clear the cause in INTC_STAT; each is acknowledged in
  // its own register.
  put_u32(0x1000f000, 1u << 10);  // INTC_STAT: write one to clear
  EXPECT_EQ(intc_stat & (1u << 10), 0u);
}

TEST_F(Timers, OverflowEventWithZeroReturn) {
  std::vector<u32> causes;
  on_call(0x300000, [&](GuestContext& h) { causes.push_back(reg_u32(h, R_A0)); });
  sys(0x14, 9);
  sys(0x10, 9, 0x300000, 0, 0);
  // 0xff00 is 256 counts short of the wrap, about 16.3 ms at the H-blank rate, so an advance of 17
  // ms goes just past it.
  put_u32(T0 + COUNT, 0xff00);
  put_u32(T0 + MODE, 0x2c3);  // H-blank, ZRET, CUE, OVFE
  EXPECT_NEAR(ee_timers[0].next_event - time_now(), 256 / 15734.25, 1e-9);
  advance(17 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(causes, (std::vector<u32>{9}));
  EXPECT_EQ(get_u32(T0 + MODE) & 0xc00, 0x800u);  // OVFF
  // The pump comes some 11 counts after the wrap. They are dropped: the count restarts from 0 at
  // the pump, and the next overflow is a full 65536 counts from there.
  EXPECT_EQ(get_u32(T0 + COUNT), 0u);              // zero-return at the event
  EXPECT_NEAR(ee_timers[0].next_event - time_now(), 65536 / 15734.25, 1e-9);
}

TEST_F(Timers, WithBothInterruptsEachEventSetsItsOwnFlagAtItsOwnTime) {
  constexpr u32 T2 = 0x10001000;
  int raised = 0;
  on_call(0x300000, [&](GuestContext&) { ++raised; });
  sys(0x14, 11);
  sys(0x10, 11, 0x300000, 0, 0);
  put_u32(T2 + COMP, 0x80);
  put_u32(T2 + COUNT, 0xff00);
  put_u32(T2 + MODE, 0x382);  // bus / 256: the wrap in 256 counts, the compare 128 after it
  // At 576 counts per ms, 0.5 ms is 288 counts: past the wrap at 256 but short of the compare at
  // 256 + 128 = 384.
  advance(500000);            // 288 counts
  event_pump(ctx, false);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(get_u32(T2 + MODE) & 0xc00, 0x800u);  // the wrap alone
  // This is mode 0x382 with the overflow flag's bit, 0x800, written as one. Below, 0x782 does the
  // same for the compare flag, 0x400.
  put_u32(T2 + MODE, 0xb82);                       // acknowledged
  advance(200000);                                 // 403 counts: past the compare
  event_pump(ctx, false);
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(get_u32(T2 + MODE) & 0xc00, 0x400u);  // the compare alone
  put_u32(T2 + MODE, 0x782);
  // A pump late past both events flags both at once.
  put_u32(T2 + COUNT, 0xff00);
  advance(2 * test::MS);
  event_pump(ctx, false);
  // Two flags are set but the handler runs once, so a handler has to look at both flags.
  EXPECT_EQ(raised, 3);
  EXPECT_EQ(get_u32(T2 + MODE) & 0xc00, 0xc00u);
}

TEST_F(Timers, CompareEqualToTheCountIsAFullPeriodAway) {
  put_u32(T0 + COUNT, 500);
  put_u32(T0 + COMP, 500);
  put_u32(T0 + MODE, 0x183);
  // A compare value equal to the present count does not fire at once; the timer must go all the
  // way round to reach it again.
  EXPECT_NEAR(ee_timers[0].next_event - time_now(), 65536 / 15734.25, 1e-9);
  put_u32(T0 + MODE, 0x083);  // no interrupt enabled: no event
  // A next_event of 0 means that the timer has nothing due.
  EXPECT_EQ(ee_timers[0].next_event, 0.0);
}

TEST_F(Timers, MaskedCauseSetsStatusButRunsNoHandler) {
  int runs = 0;
  on_call(0x300000, [&](GuestContext&) { ++runs; });
  // A handler is added, but the cause is not enabled with 0x14 as in the other tests.
  sys(0x10, 11, 0x300000, 0, 0);
  put_u32(0x10001000 + COMP, 1);
  put_u32(0x10001000 + MODE, 0x180);
  advance(1 * test::MS);
  event_pump(ctx, false);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(intc_stat & (1u << 11), 1u << 11);
}

TEST_F(Timers, RegisterDecoding) {
  put_u32(T3 + MODE, 0);
  EXPECT_EQ(get_u32(T3 + MODE), 0x100u);  // timer 3 shows CMPE
  put_u32(T0 + HOLD, 0x12345);
  EXPECT_EQ(get_u32(T0 + HOLD), 0x2345u);
  put_u32(0x10000000 + 0x40 + COMP, 77);  // bits 6-10 set: not a timer register
  EXPECT_EQ(ee_timers[0].compare, 0u);
  u32 v;
  // False tells the caller that the address is not one of these registers: 0x10000840 falls
  // between timer 1's registers and timer 2's, and 0x10002000 lies past timer 3.
  EXPECT_FALSE(ee_timer_intc_read(0x10000840, &v));
  EXPECT_FALSE(ee_timer_intc_read(0x10002000, &v));
  EXPECT_TRUE(ee_timer_intc_read(0xb0000800, &v));  // uncached mirror
  EXPECT_FALSE(ee_timer_intc_write(0x1000f020, 1));
}

TEST_F(Timers, IntcMaskTogglesAndStatusClearsOnOne) {
  put_u32(0x1000f010, 0x4);
  EXPECT_EQ(get_u32(0x1000f010), 0x4u);
  // A one written to INTC_MASK flips its bit, so the same write twice ends at 0. INTC_STAT instead
  // clears the bits written as one: 0x30c without 0x104 is 0x208.
  put_u32(0x1000f010, 0x4);
  EXPECT_EQ(get_u32(0x1000f010), 0x0u);
  put_u32(0x1000f010, 0x14);
  EXPECT_EQ(intc_mask, 0x14u);
  intc_stat = 0x30c;
  put_u32(0x1000f000, 0x104);
  EXPECT_EQ(get_u32(0x1000f000), 0x208u);
  EXPECT_EQ(get_u8(0x1000f001), 0x02u);
}

TEST_F(Timers, IntcRaiseAsksForThePumpAndCausesComeInOrder) {
  std::vector<u32> causes;
  on_call(0x300000, [&](GuestContext& h) { causes.push_back(reg_u32(h, R_A0)); });
  for (u32 cause : {9u, 2u}) {
    sys(0x14, cause);
    sys(0x10, cause, 0x300000, 0, 0);
  }
  intc_raise(9);
  intc_raise(2);
  // Raising a cause empties the loop budget, so the next back edge enters the pump. That one pump
  // delivers both causes, lowest number first, whatever the order in which they were raised.
  EXPECT_EQ(loop_budget.load(), 0);
  guest_back_edge(ctx, 0x100000);
  EXPECT_EQ(causes, (std::vector<u32>{2, 9}));
  EXPECT_EQ(intc_pending.load(), 0u);
}

TEST_F(Timers, Cop0CountStatusAndPrid) {
  advance(10 * test::MS);
  // The Count register runs at 294.912 MHz, so 10 ms give 2949120.
  EXPECT_EQ(cop0_mfc0(ctx, 9), 2949120u);
  EXPECT_EQ(cop0_mfc0(ctx, 15), 0x2e20u);
  // Interrupts are on only while bits 0 and 16 are both set. DI and EI change those two and leave
  // the other bits, here 0x400000, as they were.
  ctx.cop0[12] = 0x10001 | 0x400000;
  cop0_ei_di(ctx, 0, 0x39);  // DI
  EXPECT_EQ(cop0_mfc0(ctx, 12), 0x400000u);
  cop0_ei_di(ctx, 0, 0x38);  // EI
  EXPECT_EQ(cop0_mfc0(ctx, 12), 0x410001u);
  cop0_mtc0(ctx, 12, 0x1);  // only IE: disabled
  EXPECT_FALSE(ie_flag);
  cop0_mtc0(ctx, 12, 0x10001);
  EXPECT_TRUE(ie_flag);
  cop0_mtc0(ctx, 14, 0xabc);
  EXPECT_EQ(cop0_mfc0(ctx, 14), 0xabcu);
  EXPECT_TRUE(cop0_cond_true());
}

}  // namespace
