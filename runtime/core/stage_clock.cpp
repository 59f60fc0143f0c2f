/*
 * Charges each thread's elapsed time to the stage it is in. A call to stage_switch closes the
 * interval opened by the thread's previous mark, adds it to the old stage and opens the next; the
 * open interval is thread-local, while the totals are shared relaxed atomics. A followed thread
 * adds to separate wall and processor totals too.
 */
#include "runtime/core/stage_clock.h"

#include <time.h>

#include "runtime/host/clock.h"

OwnLine<std::atomic<bool>> stage_clock_on{false};
std::atomic<s64> stage_clock_ns[STAGE_COUNT];
std::atomic<s64> stage_clock_own_ns[STAGE_COUNT];
std::atomic<s64> stage_clock_own_cpu_ns[STAGE_COUNT];
OwnLine<std::atomic<bool>> stage_clock_cpu_on{false};

namespace {

struct StageThread {
  int stage = STAGE_NONE;
  s64 since = 0;
  s64 cpu_since = 0;
  bool followed = false;
};
thread_local StageThread stage_thread;

s64 thread_cpu_ns() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return s64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

void stage_switch(int stage) {
  const s64 now = host::clock_now_ns();
  StageThread& t = stage_thread;
  // Time spent in STAGE_NONE is dropped, which also discards the meaningless interval before a
  // thread's first mark.
  const bool counted = t.stage >= 0 && t.stage < STAGE_COUNT;
  if (counted) stage_clock_ns[t.stage].fetch_add(now - t.since, std::memory_order_relaxed);
  if (t.followed) {
    if (counted) stage_clock_own_ns[t.stage].fetch_add(now - t.since, std::memory_order_relaxed);
    const s64 cpu = stage_clock_cpu_now();
    // Zero means no reading. Without both ends, switching the processor clock on mid-stage would
    // charge the thread's whole processor time so far to that stage.
    if (counted && cpu && t.cpu_since)
      stage_clock_own_cpu_ns[t.stage].fetch_add(cpu - t.cpu_since, std::memory_order_relaxed);
    t.cpu_since = cpu;
  }
  t.stage = stage;
  t.since = now;
}

void stage_clock_follow_thread() { stage_thread.followed = true; }

s64 stage_clock_cpu_now() {
  if (!stage_thread.followed || !stage_clock_cpu_on.value.load(std::memory_order_relaxed)) return 0;
  return thread_cpu_ns();
}

int stage_current() { return stage_thread.stage; }

// The sum over the stages stays the same. Both stages index the arrays unchecked, so STAGE_NONE
// must not be passed.
void stage_clock_move(int from, int to, s64 ns, s64 cpu_ns) {
  if (ns != 0) {
    stage_clock_ns[from].fetch_sub(ns, std::memory_order_relaxed);
    stage_clock_ns[to].fetch_add(ns, std::memory_order_relaxed);
  }
  if (!stage_thread.followed) return;
  if (ns != 0) {
    stage_clock_own_ns[from].fetch_sub(ns, std::memory_order_relaxed);
    stage_clock_own_ns[to].fetch_add(ns, std::memory_order_relaxed);
  }
  if (cpu_ns != 0) {
    stage_clock_own_cpu_ns[from].fetch_sub(cpu_ns, std::memory_order_relaxed);
    stage_clock_own_cpu_ns[to].fetch_add(cpu_ns, std::memory_order_relaxed);
  }
}

void stage_clock_reset() {
  for (auto& n : stage_clock_ns) n.store(0, std::memory_order_relaxed);
  for (auto& n : stage_clock_own_ns) n.store(0, std::memory_order_relaxed);
  for (auto& n : stage_clock_own_cpu_ns) n.store(0, std::memory_order_relaxed);
}
