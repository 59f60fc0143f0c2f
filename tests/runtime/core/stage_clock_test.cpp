#include "runtime/core/stage_clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <thread>

#include "runtime/host/clock.h"

namespace {

constexpr s64 MS = 1000000;

// The stage clock reads the host clock, driven by hand here: every figure is exact.
struct StageClock : ::testing::Test {
  void SetUp() override {
    host::clock_use_manual(1000 * MS);
    stage_clock_reset();
    stage_clock_on.value.store(true);
  }
  void TearDown() override {
    stage_clock_on.value.store(false);
    stage_switch(STAGE_NONE);
    host::clock_use_real();
  }
  static void spend(s64 ns) { host::clock_advance_ns(ns); }
  static s64 counted(int stage) { return stage_clock_ns[stage].load(); }
  static s64 own(int stage) { return stage_clock_own_ns[stage].load(); }
  static s64 own_cpu(int stage) { return stage_clock_own_cpu_ns[stage].load(); }
};

s64 thread_cpu() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return s64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Nested scopes: the time counts for the innermost stage, and the outer one resumes after it.
TEST_F(StageClock, TimeCountsForTheInnermostStage) {
  stage_switch(STAGE_GUEST);
  spend(20 * MS);
  {
    const StageScope dma(STAGE_DMA_VIF);
    spend(20 * MS);
    {
      const StageScope vu(STAGE_VU1);
      spend(40 * MS);
    }
    spend(30 * MS);
  }
  spend(5 * MS);  // guest again
  stage_switch(STAGE_NONE);
  spend(20 * MS);  // not counted
  const s64 want[STAGE_COUNT] = {25 * MS, 50 * MS, 40 * MS, 0, 0};
  for (int s = 0; s < STAGE_COUNT; ++s) EXPECT_EQ(counted(s), want[s]) << s;
  stage_clock_move(STAGE_VU1, STAGE_RASTER, 5 * MS);
  EXPECT_EQ(counted(STAGE_VU1), 35 * MS);
  EXPECT_EQ(counted(STAGE_RASTER), 5 * MS);
  stage_clock_reset();
  for (int s = 0; s < STAGE_COUNT; ++s) EXPECT_EQ(counted(s), 0) << s;
}

// Each thread counts its own stage: a worker's raster time adds to the main thread's guest time
// it overlaps.
TEST_F(StageClock, EachThreadCountsItsOwnStage) {
  stage_switch(STAGE_GUEST);
  std::thread([] {
    const StageScope raster(STAGE_RASTER);
    spend(10 * MS);
  }).join();
  spend(5 * MS);
  stage_switch(STAGE_NONE);
  EXPECT_EQ(counted(STAGE_GUEST), 15 * MS);
  EXPECT_EQ(counted(STAGE_RASTER), 10 * MS);
}

// With the clock off a scope counts nothing, on this thread or another.
TEST_F(StageClock, OffCountsNothing) {
  stage_clock_on.value.store(false);
  {
    const StageScope vu(STAGE_VU1);
    spend(10 * MS);
  }
  std::thread([] {
    const StageScope raster(STAGE_RASTER);
    spend(10 * MS);
  }).join();
  for (int s = 0; s < STAGE_COUNT; ++s) EXPECT_EQ(counted(s), 0) << s;
}

// The followed thread's stages count apart as well as in the sum, a move on it moves its share
// too, and the other threads' time stays out of its share.
TEST_F(StageClock, TheFollowedThreadCountsApart) {
  stage_switch(STAGE_GS_SETUP);  // this thread: not followed
  std::thread([] {
    stage_clock_follow_thread();
    {
      const StageScope setup(STAGE_GS_SETUP);
      spend(30 * MS);
      {
        const StageScope raster(STAGE_RASTER);
        spend(10 * MS);
      }
    }
    stage_clock_move(STAGE_GS_SETUP, STAGE_RASTER, 5 * MS);
  }).join();
  spend(20 * MS);
  stage_switch(STAGE_NONE);
  stage_clock_move(STAGE_GS_SETUP, STAGE_RASTER, 2 * MS);  // not followed: the sum only
  // The sum: both threads' set-up (30 + 40 + 20 less the moves), the raster time and moves.
  EXPECT_EQ(counted(STAGE_GS_SETUP), 83 * MS);
  EXPECT_EQ(counted(STAGE_RASTER), 17 * MS);
  EXPECT_EQ(own(STAGE_GS_SETUP), 25 * MS);
  EXPECT_EQ(own(STAGE_RASTER), 15 * MS);
  // Processor time was not asked for.
  for (int s = 0; s < STAGE_COUNT; ++s) EXPECT_EQ(own_cpu(s), 0) << s;
  stage_clock_reset();
  for (int s = 0; s < STAGE_COUNT; ++s) EXPECT_EQ(own(s), 0) << s;
}

// Asked for, the followed thread's processor time counts per stage: a stage it slept through
// counts its wall time but hardly any processor time, one it computed through counts what it
// computed; a processor time moved goes with the move. Threads not followed read none.
TEST_F(StageClock, TheFollowedThreadsProcessorTimeCountsPerStage) {
  stage_clock_cpu_on.value.store(true);
  EXPECT_EQ(stage_clock_cpu_now(), 0);  // this thread is not followed
  s64 burnt = 0;
  std::thread([&burnt] {
    stage_clock_follow_thread();
    EXPECT_GT(stage_clock_cpu_now(), 0);
    {
      const StageScope setup(STAGE_GS_SETUP);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      spend(60 * MS);
    }
    {
      const StageScope raster(STAGE_RASTER);
      const s64 start = thread_cpu();
      volatile u64 x = 0;
      while (thread_cpu() - start < 20 * MS) x = x + 1;
      burnt = thread_cpu() - start;
    }
    stage_clock_move(STAGE_RASTER, STAGE_VU1, 0, 10 * MS);
  }).join();
  stage_clock_cpu_on.value.store(false);
  EXPECT_EQ(own(STAGE_GS_SETUP), 60 * MS);
  EXPECT_LT(own_cpu(STAGE_GS_SETUP), 30 * MS);
  EXPECT_GE(own_cpu(STAGE_RASTER), 10 * MS);
  EXPECT_LT(own_cpu(STAGE_RASTER), burnt);
  EXPECT_EQ(own_cpu(STAGE_VU1), 10 * MS);
  EXPECT_EQ(counted(STAGE_VU1), 0);  // the move carried no wall time
}

}  // namespace
