/*
 * Guest calls into the timer library are checked here against their return codes, the library's
 * state in guest memory and the registers of timer 2. A test usually installs a host callback with
 * handler_returns, arms a counter with armed_counter, lets guest time pass with run_for, then
 * inspects what the callback stored in `calls`. Times and targets are in bus clocks, 147456 to the
 * millisecond, while the timer itself counts once per 256 clocks.
 */
#include <cfloat>
#include <set>

#include "tests/guest/oslib/kernel_lib_support.h"

namespace {

using test::OslibTest;
using namespace test::os;

constexpr u32 HANDLER = 0x300000;
// Has two roles: the 64-bit counter calls return it when they refuse an id, and a handler returns
// it to have its counter freed.
constexpr u64 ALL_ONES = ~u64(0);

// The argument registers as the handler found them. The fields are filled by position from a0 to
// a3 and then t0, so their order matters.
struct HandlerCall {
  u32 id;
  u64 target, value;
  u32 arg, t0;
};

class OsTimer : public OslibTest {
 protected:
  void SetUp() override {
    OslibTest::SetUp();
    timer_up();
  }
  // The counter handler at HANDLER returns the next of `results` (the last one repeats) and may
  // act first through `during`.
  void handler_returns(std::vector<u64> results) {
    on_call(HANDLER, [this, results](GuestContext& h) {
      calls.push_back({reg_u32(h, R_A0), reg_u64(h, R_A1), reg_u64(h, R_A2), reg_u32(h, R_A3),
                       reg_u32(h, R_T0)});
      // Runs after the call is recorded and before the result is set, so whatever `during` leaves
      // in v0 is overwritten.
      if (during) during(h);
      // The current call is already in `calls`, so the first one takes results[0]; with two
      // results, the fifth takes min(5, 2) - 1 = 1. `results` must not be empty, and clearing
      // `calls` starts the sequence again.
      reg_set_u64(h, R_V0, results[std::min(calls.size(), results.size()) - 1]);
    });
  }
  // The target is a value of the counter, which begins at 0, so it is also the delay from the
  // start.
  u32 armed_counter(u64 target, u32 arg = 0x55) {
    const u32 id = call<u32>(COUNTER_ALLOC);
    EXPECT_EQ(call<s32>(COUNTER_SET_HANDLER, id, target, HANDLER, arg), 0);
    EXPECT_EQ(call<s32>(COUNTER_START, id), 0);
    return id;
  }
  // An id holds the record's address divided by 64 above a 10-bit tag. For example 0x1000001 gives
  // 0x4000 and then 0x100000, with tag 1.
  u32 record(u32 id) { return (id >> 10) << 6; }

  std::vector<HandlerCall> calls;
  std::function<void(GuestContext&)> during;
};

TEST_F(OsTimer, InitialisesOnceAndEndsOnlyWithNoCounterInUse) {
  const u32 handler_id = state(guest::TLS_HANDLER_ID);
  // The id is one more than the slot index, so it must be at least 1 before it is used to index
  // the table.
  ASSERT_GE(s32(handler_id), 1);
  EXPECT_EQ(intc_handlers[handler_id - 1].handler, 0x114250u);
  EXPECT_EQ(call<s32>(TIMER_INIT, 2u), s32(0x80008001));
  EXPECT_EQ(state(guest::TLS_HANDLER_ID), handler_id);
  EXPECT_EQ(call<s32>(TIMER_CLOCK_SOURCE), 2);

  // Allocation alone is enough to block the end; this counter is never started.
  const u32 id = call<u32>(COUNTER_ALLOC);
  EXPECT_EQ(call<s32>(TIMER_END), s32(0x80000010));
  EXPECT_EQ(call<s32>(COUNTER_FREE, id), 0);
  EXPECT_EQ(call<s32>(TIMER_END), 0);
  EXPECT_EQ(state(guest::TLS_HANDLER_ID), 0xffffffffu);
  EXPECT_EQ(intc_handlers[handler_id - 1].in_use, 0u);
  EXPECT_EQ(intc_mask & (1u << 11), 0u);
  EXPECT_EQ(get_u32(T2_MODE), 0u);  // stopped, no interrupts, flags cleared
  for (u32 entry : {TIMER_END, TIMER_CLOCK_SOURCE, COUNTER_USAGE})
    EXPECT_EQ(call<s32>(entry, 0u, 0u), s32(0x80008001)) << std::hex << entry;

  // With every interrupt handler slot taken the library stays uninitialised.
  for (u32 i = 0; i < KERNEL_HANDLER_COUNT; ++i) sys(0x10, 3, 0x310000, 0, 0);
  EXPECT_EQ(call<s32>(TIMER_INIT, 2u), s32(0x80009021));
  EXPECT_EQ(state(guest::TLS_HANDLER_ID), 0xffffffffu);
}

TEST_F(OsTimer, TheTimerItselfStartsAndStops) {
  // Stop returns 1 if the timer was running, and start returns 1 if it already was.
  EXPECT_EQ(call<s32>(TIMER_STOP), 1);
  EXPECT_EQ(call<s32>(TIMER_STOP), 0);
  EXPECT_EQ(get_u32(T2_MODE) & 0x80, 0u);
  EXPECT_EQ(call<s32>(TIMER_START), 0);
  EXPECT_EQ(call<s32>(TIMER_START), 1);
  // The mask keeps the clock source (bits 0-1), count enable (bit 7) and the compare and overflow
  // interrupt enables (bits 8 and 9).
  EXPECT_EQ(get_u32(T2_MODE) & 0x383, 0x382u);
}

TEST_F(OsTimer, PoolHolds128Counters) {
  std::set<u32> ids;
  for (u32 i = 0; i < 128; ++i) {
    const s32 id = call<s32>(COUNTER_ALLOC);
    ASSERT_GE(id, 0) << i;
    ids.insert(u32(id));
  }
  EXPECT_EQ(ids.size(), 128u);
  EXPECT_EQ(call<s32>(COUNTER_ALLOC), s32(0x80008005));
  EXPECT_EQ(call<s32>(COUNTER_USAGE, 0x1000u, 0x1004u), 0);
  EXPECT_EQ(get_u32(0x1000), 128u);
  EXPECT_EQ(get_u32(0x1004), 0u);
  EXPECT_EQ(call<s32>(COUNTER_USAGE, 0u, 0u), 0);
}

TEST_F(OsTimer, TagsStepByTwoAndStaleOrForeignIdsAreRefused) {
  // This serial makes the 10-bit tag wrap within four allocations: 1021 and 1023, then 1025 and
  // 1027 cut to 1 and 3. Tags stay odd, so 0 never matches a live counter.
  put_u32(guest::TIMER_STATE + guest::TLS_SERIAL, 509);
  std::vector<u32> tags, ids;
  for (int i = 0; i < 4; ++i) {
    ids.push_back(call<u32>(COUNTER_ALLOC));
    tags.push_back(ids.back() & 0x3ff);
  }
  EXPECT_EQ(tags, (std::vector<u32>{1021, 1023, 1, 3}));

  EXPECT_EQ(call<s32>(COUNTER_FREE, ids[0]), 0);
  const u32 free_record = record(ids[0]);
  // Shifting a record address left by 4 rebuilds its id with tag 0. The last entry turns tag 1023
  // into 1021, well formed but belonging to another record.
  const u32 refused[] = {
      ids[0],                        // freed
      ids[1] | 0x80000000u,          // negative
      free_record << 4,              // tag 0 on a free record
      (0x100000u << 4) | 1,          // not a record of the pool
      ids[1] ^ 2,                    // wrong tag
  };
  for (u32 id : refused) {
    EXPECT_EQ(call<s32>(COUNTER_FREE, id), s32(0x80008002)) << std::hex << id;
    EXPECT_EQ(call<s32>(COUNTER_START, id), s32(0x80008002)) << std::hex << id;
    EXPECT_EQ(call<s32>(COUNTER_STOP, id), s32(0x80008002)) << std::hex << id;
    EXPECT_EQ(call<s32>(COUNTER_SET_HANDLER, id, u64(1), HANDLER, 0u), s32(0x80008002));
    EXPECT_EQ(call<u64>(COUNTER_VALUE, id), ALL_ONES) << std::hex << id;
    EXPECT_EQ(call<u64>(COUNTER_START_TIME, id), ALL_ONES) << std::hex << id;
    EXPECT_EQ(call<u64>(COUNTER_SET_VALUE, id, u64(5)), ALL_ONES) << std::hex << id;
  }
  // Four allocated less one freed.
  EXPECT_EQ(state(guest::TLS_IN_USE), 3u);
  EXPECT_EQ(state(guest::TLS_FREE_HEAD), free_record);  // the refused free changed nothing
}

TEST_F(OsTimer, CountersCountOnlyWhileStarted) {
  const u32 id = call<u32>(COUNTER_ALLOC);
  EXPECT_EQ(call<u64>(COUNTER_VALUE, id), 0u);
  run_for(test::MS);
  EXPECT_EQ(call<u64>(COUNTER_VALUE, id), 0u);
  EXPECT_EQ(call<s32>(COUNTER_START, id), 0);
  EXPECT_EQ(call<s32>(COUNTER_START, id), 1);
  const u64 t0 = call<u64>(TIMER_NOW);
  EXPECT_EQ(call<u64>(COUNTER_START_TIME, id), t0);
  run_for(test::MS);
  const u64 one_ms = call<u64>(COUNTER_VALUE, id);
  EXPECT_NEAR(double(one_ms), 147456.0, 256.0);  // one count of bus clock / 256
  EXPECT_EQ(call<s32>(COUNTER_STOP, id), 1);
  EXPECT_EQ(call<s32>(COUNTER_STOP, id), 0);
  const u64 held = call<u64>(COUNTER_VALUE, id);
  run_for(3 * test::MS);
  EXPECT_EQ(call<u64>(COUNTER_VALUE, id), held);
  EXPECT_EQ(call<u64>(COUNTER_START_TIME, id), 0u);

  EXPECT_EQ(call<s32>(COUNTER_START, id), 0);
  // A restart sets the start time back by the held value, so now minus start carries on from where
  // the counter stopped.
  EXPECT_EQ(call<u64>(COUNTER_START_TIME, id), call<u64>(TIMER_NOW) - held);
  EXPECT_EQ(call<u64>(COUNTER_SET_VALUE, id, u64(1000)), held);
  EXPECT_EQ(call<u64>(COUNTER_VALUE, id), 1000u);
  run_for(test::MS);
  EXPECT_NEAR(double(call<u64>(COUNTER_VALUE, id)), 1000.0 + 147456.0, 256.0);
}

TEST_F(OsTimer, HandlerResultsDisarmRearmOrFree) {
  struct Case {
    u64 result;
    u32 calls_in_4ms;
    u32 flags_after;  // 0: freed
  } cases[] = {
      {0, 1, 1},             // keeps counting, unarmed
      {1000, 0, 3},          // re-armed by 14745 bus clocks (0.1 ms), not by 1000
      {147456 * 2, 2, 3},    // re-armed 2 ms after the previous target
      {ALL_ONES, 1, 0},      // frees the counter
  };
  for (const Case& k : cases) {
    // Also rewinds handler_returns to its first result.
    calls.clear();
    handler_returns({k.result});
    const u32 id = armed_counter(147456);  // 1 ms after the start
    const u32 in_use = state(guest::TLS_IN_USE);
    run_for(4 * test::MS, test::MS / 20);
    ASSERT_GE(calls.size(), 1u) << k.result;
    EXPECT_EQ(calls[0].id, id);
    EXPECT_EQ(calls[0].target, 147456u);
    EXPECT_GE(calls[0].value, calls[0].target);
    // 29491 clocks are 0.2 ms, so the handler may run up to about 0.4 ms late.
    EXPECT_LT(calls[0].value, calls[0].target + 2 * 29491);
    EXPECT_EQ(calls[0].arg, 0x55u);
    EXPECT_EQ(calls[0].t0, 0u);  // the dispatcher's a2
    if (k.result == 1000) {
      // Targets advance from the previous target, not from the time of the call, so several can
      // fall due by one interrupt.
      EXPECT_GE(calls.size(), 10u);  // an interrupt at most every 0.2 ms for 3 ms
      for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].target, 147456u + 14745u * i) << i;
    } else {
      // With a 2 ms result the targets are at 1 and 3 ms; the next, at 5 ms, is outside the run.
      EXPECT_EQ(calls.size(), k.calls_in_4ms) << k.result;
      for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].target, 147456u + k.result * i) << i;
    }
    EXPECT_EQ(get_u32(record(id) + guest::TC_FLAGS), k.flags_after) << k.result;
    EXPECT_EQ(state(guest::TLS_IN_USE), in_use - (k.flags_after == 0 ? 1 : 0)) << k.result;
    if (k.flags_after != 0) call<s32>(COUNTER_FREE, id);
  }
  EXPECT_EQ(state(guest::TLS_RUNNING), 0xffffffffu);
}

TEST_F(OsTimer, AHandlerCannotChangeItsOwnCounter) {
  std::vector<u64> seen;
  u32 id = 0;
  // `id` is captured by reference because it is assigned only after this is installed.
  during = [&](GuestContext& h) {
    // Going through u32 stops the negative s32 code from being sign-extended to 64 bits.
    seen.push_back(u64(u32(ps2_invoke<s32>(h, COUNTER_FREE_INTR, id))));
    seen.push_back(u64(u32(ps2_invoke<s32>(h, 0x114920, id))));  // stop
    seen.push_back(u64(u32(ps2_invoke<s32>(h, 0x114c60, id, u64(0), 0u, 0u))));  // disarm
    seen.push_back(ps2_invoke<u64>(h, COUNTER_SET_VALUE, id, u64(7)));
  };
  handler_returns({0});
  id = armed_counter(147456);
  run_for(2 * test::MS);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(seen, (std::vector<u64>{0x80000010, 0x80000010, 0x80000010, ALL_ONES}));
  EXPECT_EQ(get_u32(record(id) + guest::TC_TAG), id & 0x3ff);  // still allocated
}

TEST_F(OsTimer, CompareServesCountersDueCloseTogetherInOneInterrupt) {
  handler_returns({0});
  const u64 now = call<u64>(TIMER_NOW);
  const u64 t = 0x100000;
  armed_counter(t);
  armed_counter(t + 20000);
  // 20000 is within the 29491 window, so the compare waits for the later target; 50000 is not. The
  // register holds 16 bits of 256-clock counts, hence the shift and mask.
  EXPECT_EQ(ee_timers[2].compare, u32((now + t + 20000) >> 8) & 0xffff);  // one interrupt
  armed_counter(t + 20000 + 30000);
  EXPECT_EQ(ee_timers[2].compare, u32((now + t + 20000) >> 8) & 0xffff);  // a later one

  // Due in less than the window: the compare comes 29491 >> 8 = 115 counts from now.
  const u32 count = get_u32(T2_COUNT);
  armed_counter(10000);
  EXPECT_EQ(ee_timers[2].compare, (count + 115) & 0xffff);
}

TEST_F(OsTimer, WithNoArmedCounterTheCompareIsZero) {
  handler_returns({0});
  const u32 id = armed_counter(0x100000);
  EXPECT_NE(ee_timers[2].compare, 0u);
  EXPECT_EQ(call<s32>(COUNTER_SET_HANDLER, id, u64(0), 0u, 0u), 0);
  EXPECT_EQ(ee_timers[2].compare, 0u);
  EXPECT_EQ(get_u32(record(id) + guest::TC_FLAGS), 1u);
  // A wrap takes about 114 ms, so this spans at least two.
  run_for(300 * test::MS, 5 * test::MS);  // wraps come and go without a handler
  EXPECT_TRUE(calls.empty());
}

// The time base counts the timer's wraps: it follows guest time over many wraps.
TEST_F(OsTimer, TimeBaseFollowsGuestTimeAcrossWraps) {
  const u64 start = call<u64>(TIMER_NOW);
  run_for(1000 * test::MS, 5 * test::MS);
  const double elapsed = double(call<u64>(TIMER_NOW) - start);
  EXPECT_NEAR(elapsed, 147456000.0, 147456.0);
  // 147456000 / 16777216 is about 8.8 wraps.
  EXPECT_GE(get_u64(guest::TIMER_STATE + guest::TLS_OVERFLOWS), 8u);  // 65536 * 256 per wrap
  handler_returns({147456000});  // once a second
  armed_counter(147456000 / 2);
  // Due at 0.5, 1.5 and 2.5 s.
  run_for(2600 * test::MS, 5 * test::MS);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(OsTimer, NowAddsAPendingWrapWithoutStoringIt) {
  put_u64(guest::TIMER_STATE + guest::TLS_OVERFLOWS, 5);
  ee_timers[2].mode = 0x802;  // source 2, overflow pending, not counting
  ee_timers[2].count = 0x10;
  // The five stored wraps plus the pending one make 6, giving 0x6001000 clocks.
  EXPECT_EQ(call<u64>(TIMER_NOW), ((u64(6) << 16) | 0x10) << 8);
  EXPECT_EQ(get_u64(guest::TIMER_STATE + guest::TLS_OVERFLOWS), 5u);
}

TEST_F(OsTimer, Conversions) {
  call<u32>(0x114dd8, u64(147456000) * 3 + 147456, 0x1000u, 0x1004u);
  EXPECT_EQ(get_u32(0x1000), 3u);
  EXPECT_EQ(get_u32(0x1004), 1000u);
  put_u32(0x1000, 0xdead);
  call<u32>(0x114dd8, u64(147456000) * 3, 0u, 0x1004u);  // no seconds pointer
  EXPECT_EQ(get_u32(0x1000), 0xdeadu);
  EXPECT_EQ(get_u32(0x1004), 0u);

  // 147.456 clocks, truncated.
  EXPECT_EQ(call<u64>(0x114e80, 0u, 1u), 147u);
  EXPECT_EQ(call<u64>(0x114e80, 2u, 500000u), 147456000u * 2 + 73728000u);
  EXPECT_EQ(call<u64>(0x114f48, 60.0f), 2457600u);
  EXPECT_EQ(call<u64>(0x114f48, 0.0f), ALL_ONES);   // FLT_MAX clocks
  EXPECT_EQ(call<u64>(0x114f48, -1.0f), 0u);
  EXPECT_EQ(call<f32>(0x114ef0, u64(2457600)), 60.0f);
  EXPECT_EQ(call<f32>(0x114ef0, u64(0)), FLT_MAX);
  // The top bit must count as magnitude; read as signed, the result would be negative.
  EXPECT_EQ(call<f32>(0x114ef0, u64(1) << 63), 147456000.0f / 9223372036854775808.0f);
}

TEST_F(OsTimer, KernelAlarmPatchIsNotNeeded) {
  put_words(0x358d20, {0x10, 0x200000, 0x11, 0x200000});
  call<u32>(0x113b38);
  EXPECT_EQ(get_u32(SYSCALL_OVERRIDE_TABLE + 4 * 0x10), 0u);
  EXPECT_EQ(get_u32(SYSCALL_OVERRIDE_TABLE + 4 * 0x11), 0u);
}

}  // namespace
