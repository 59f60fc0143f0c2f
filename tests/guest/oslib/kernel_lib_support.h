// Shared set-up for the kernel library's tests: the manual clock and kernel calls of the core's
// kernel tests, the library's entry addresses, and the timer library brought up as start-up
// does.
#pragma once
#include "guest/oslib/oslib.h"
#include "tests/runtime/core/kernel_support.h"

namespace test {

namespace os {
constexpr u32 INTR_DISABLE = 0x1133a0, INTR_ENABLE = 0x1133f0, INTR_DISABLED = 0x109db0;
constexpr u32 TIMER_INIT = 0x113cb0, TIMER_END = 0x113e08, TIMER_START = 0x113ef0,
              TIMER_STOP = 0x113f80, TIMER_NOW = 0x114548, TIMER_CLOCK_SOURCE = 0x113ec0;
constexpr u32 COUNTER_ALLOC = 0x114638, COUNTER_FREE = 0x114720, COUNTER_USAGE = 0x1147c0,
              COUNTER_START = 0x1148d0, COUNTER_STOP = 0x1149e8, COUNTER_SET_VALUE = 0x114a38,
              COUNTER_START_TIME = 0x114b50, COUNTER_VALUE = 0x114c10,
              COUNTER_SET_HANDLER = 0x114d58, COUNTER_FREE_INTR = 0x114680;
constexpr u32 ALARM_SET = 0x115030, ALARM_SET_INTR = 0x115160, ALARM_RELEASE = 0x115250,
              ALARM_RELEASE_INTR = 0x1152f8;
constexpr u32 T2_COUNT = 0x10001000, T2_MODE = 0x10001010, T2_COMP = 0x10001020;
}  // namespace os

class OslibTest : public KernelTest {
 protected:
  // The library state as the executable brings it: no INTC handler yet, no handler walk.
  void timer_state_as_loaded() {
    put_u32(guest::TIMER_STATE + guest::TLS_HANDLER_ID, 0xffffffff);
    put_u32(guest::TIMER_STATE + guest::TLS_RUNNING, 0xffffffff);
  }
  // The timer library initialised on the bus clock / 256 and started, as start-up does.
  void timer_up() {
    timer_state_as_loaded();
    ASSERT_EQ(call<s32>(os::TIMER_INIT, 2u), 0);
    ASSERT_EQ(call<s32>(os::TIMER_START), 1);  // the initialisation started it already
  }
  // Guest time moves on and the event pump runs (timer interrupts, vertical blanks).
  void run_for(int64_t ns, int64_t step = test::MS) {
    for (int64_t t = 0; t < ns; t += step) {
      advance(std::min(step, ns - t));
      event_pump(ctx, false);
    }
  }
  u32 state(u32 field) { return get_u32(guest::TIMER_STATE + field); }
};

}  // namespace test
