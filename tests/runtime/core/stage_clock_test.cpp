#include "runtime/core/stage_clock.h"

#include <gtest/gtest.h>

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
};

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

}  // namespace
