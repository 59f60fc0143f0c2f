// Monotonic host clock, standing in for the performance counter. Tests switch it to manual
// time and drive it by hand; sleeping on a manual clock advances it instead of waiting.
#pragma once
#include <cstdint>

namespace host {

constexpr int64_t NS_PER_SECOND = 1000000000;

// Nanoseconds since an arbitrary start; never goes backwards.
int64_t clock_now_ns();

// Sleeps for the given time, resuming after signals until it has passed.
void sleep_ns(int64_t ns);
// Sleeps until clock_now_ns() reaches deadline (returns at once when it already has).
void sleep_until_ns(int64_t deadline);

// Test seam: from now on the clock only moves through clock_set_ns/clock_advance_ns and sleeps.
void clock_use_manual(int64_t start_ns);
void clock_use_real();
void clock_set_ns(int64_t ns);
void clock_advance_ns(int64_t ns);

}  // namespace host
