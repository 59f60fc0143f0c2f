// PLACEHOLDER until the timers and interrupt controller land.
#include "runtime/core/timers.h"

#include "runtime/core/state.h"
#include "runtime/host/clock.h"

std::atomic<u32> intc_pending{0};

double time_now() { return double(host::clock_now_ns()) / double(host::NS_PER_SECOND); }

void intc_raise(u32 cause) {
  intc_pending.fetch_or(1u << (cause & 31));
  loop_budget.store(0);
}
