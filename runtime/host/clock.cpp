/*
 * Serves time from CLOCK_MONOTONIC or from a hand-driven counter, chosen by one flag at each call.
 * Relative sleeps become absolute deadlines, so both kinds of sleep share one path.
 */
#include "runtime/host/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace host {
namespace {

std::atomic<bool> g_manual{false};
std::atomic<int64_t> g_manual_ns{0};

int64_t real_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * NS_PER_SECOND + ts.tv_nsec;
}

}  // namespace

int64_t clock_now_ns() {
  if (g_manual.load(std::memory_order_relaxed)) return g_manual_ns.load(std::memory_order_relaxed);
  return real_now();
}

void sleep_until_ns(int64_t deadline) {
  if (g_manual.load(std::memory_order_relaxed)) {
    int64_t now = g_manual_ns.load();
    // Moves the clock forward only, even with several sleepers: at 100, a deadline of 250 sets
    // 250, and a sleeper until 200 then returns at once.
    while (now < deadline && !g_manual_ns.compare_exchange_weak(now, deadline)) {
    }
    return;
  }
  timespec ts{time_t(deadline / NS_PER_SECOND), long(deadline % NS_PER_SECOND)};
  // The deadline is absolute, so a retry after a signal does not lengthen the sleep.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void sleep_ns(int64_t ns) {
  if (ns <= 0) return;
  sleep_until_ns(clock_now_ns() + ns);
}

void clock_use_manual(int64_t start_ns) {
  g_manual_ns.store(start_ns);
  g_manual.store(true);
}

void clock_use_real() { g_manual.store(false); }
void clock_set_ns(int64_t ns) { g_manual_ns.store(ns); }
void clock_advance_ns(int64_t ns) { g_manual_ns.fetch_add(ns); }

}  // namespace host
