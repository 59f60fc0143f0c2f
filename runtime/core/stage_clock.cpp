#include "runtime/core/stage_clock.h"

#include "runtime/host/clock.h"

OwnLine<std::atomic<bool>> stage_clock_on{false};
std::atomic<s64> stage_clock_ns[STAGE_COUNT];

namespace {

struct StageThread {
  int stage = STAGE_NONE;
  s64 since = 0;
};
thread_local StageThread stage_thread;

}  // namespace

void stage_switch(int stage) {
  const s64 now = host::clock_now_ns();
  StageThread& t = stage_thread;
  if (t.stage >= 0 && t.stage < STAGE_COUNT)
    stage_clock_ns[t.stage].fetch_add(now - t.since, std::memory_order_relaxed);
  t.stage = stage;
  t.since = now;
}

int stage_current() { return stage_thread.stage; }

void stage_clock_move(int from, int to, s64 ns) {
  if (ns == 0) return;
  stage_clock_ns[from].fetch_sub(ns, std::memory_order_relaxed);
  stage_clock_ns[to].fetch_add(ns, std::memory_order_relaxed);
}

void stage_clock_reset() {
  for (auto& n : stage_clock_ns) n.store(0, std::memory_order_relaxed);
}
