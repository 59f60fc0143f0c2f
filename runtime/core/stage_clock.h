// Where the drawing path's time goes, for the frame benchmark: while the clock runs, each
// thread's time between two stage marks counts for the stage it was in (the innermost one),
// and the main thread's own stage is guest code. With the clock off a mark costs one test. Time is
// the host clock's (runtime/host/clock.h), which tests drive by hand.
#pragma once
#include <atomic>

#include "runtime/core/types.h"

enum StageId : int {
  STAGE_NONE = -1,  // not counted (a thread that waits, or one the clock does not follow)
  STAGE_GUEST = 0,
  STAGE_DMA_VIF,
  STAGE_VU1,
  STAGE_GS_SETUP,  // GIF packets, GS registers, primitive set-up
  STAGE_RASTER,    // batch flushes
  STAGE_COUNT
};

// Read at every stage mark on every thread.
extern OwnLine<std::atomic<bool>> stage_clock_on;
// Nanoseconds counted per stage since the last reset (summed over the threads).
extern std::atomic<s64> stage_clock_ns[STAGE_COUNT];
// The followed thread's own share of them (the GS thread's), and, while stage_clock_cpu_on is
// set too, its processor time in each stage: the difference is time it was runnable or
// preempted without a processor. Reading a thread's processor time is a system call (about a
// microsecond here), so it is taken only when asked for, at the marks, never per primitive.
extern std::atomic<s64> stage_clock_own_ns[STAGE_COUNT];
extern std::atomic<s64> stage_clock_own_cpu_ns[STAGE_COUNT];
extern OwnLine<std::atomic<bool>> stage_clock_cpu_on;

// Counts the calling thread's time so far for its current stage and makes `stage` current.
void stage_switch(int stage);
// The calling thread's current stage.
int stage_current();
// Moves counted time from one stage to another (the GS's flushes made inside GIF processing):
// wall time, and the calling thread's processor time in it (counted when it is followed).
void stage_clock_move(int from, int to, s64 ns, s64 cpu_ns = 0);
void stage_clock_reset();
// Makes the calling thread the followed one.
void stage_clock_follow_thread();
// The calling thread's processor time in nanoseconds while stage_clock_cpu_on is set and the
// thread is followed, else 0.
s64 stage_clock_cpu_now();

// The stage of a block of run-time work on this thread.
class StageScope {
 public:
  explicit StageScope(int stage) {
    if (stage_clock_on.value.load(std::memory_order_relaxed)) {
      previous_ = stage_current();
      active_ = true;
      stage_switch(stage);
    }
  }
  ~StageScope() {
    if (active_) stage_switch(previous_);
  }
  StageScope(const StageScope&) = delete;
  StageScope& operator=(const StageScope&) = delete;

 private:
  int previous_ = STAGE_NONE;
  bool active_ = false;
};
