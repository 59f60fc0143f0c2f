#include "runtime/core/stage_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

void busy(std::chrono::milliseconds d) {
  const auto until = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < until) {
  }
}

struct StageClock : ::testing::Test {
  void SetUp() override {
    stage_clock_reset();
    stage_clock_on.store(true);
  }
  void TearDown() override {
    stage_clock_on.store(false);
    stage_switch(STAGE_NONE);
  }
  static double ms(int stage) { return double(stage_clock_ns[stage].load()) * 1e-6; }
};

// Nested scopes: the time counts for the innermost stage, and the outer one resumes after it.
TEST_F(StageClock, TimeCountsForTheInnermostStage) {
  stage_switch(STAGE_GUEST);
  busy(std::chrono::milliseconds(20));
  {
    const StageScope dma(STAGE_DMA_VIF);
    busy(std::chrono::milliseconds(20));
    {
      const StageScope vu(STAGE_VU1);
      busy(std::chrono::milliseconds(40));
    }
    busy(std::chrono::milliseconds(20));
  }
  stage_switch(STAGE_NONE);
  busy(std::chrono::milliseconds(20));  // not counted
  // At least the time spent in each; a busy machine may add some (but never the uncounted 20).
  const double counted[] = {20.0, 40.0, 40.0};
  for (int s = STAGE_GUEST; s <= STAGE_VU1; ++s) {
    EXPECT_GE(ms(s), counted[s]) << s;
    EXPECT_LT(ms(s), counted[s] + 20.0) << s;
  }
  EXPECT_EQ(stage_clock_ns[STAGE_RASTER].load(), 0);
  stage_clock_move(STAGE_VU1, STAGE_RASTER, 5'000'000);
  EXPECT_NEAR(ms(STAGE_RASTER), 5.0, 0.001);
}

// With the clock off a scope counts nothing, on this thread or another.
TEST_F(StageClock, OffCountsNothing) {
  stage_clock_on.store(false);
  {
    const StageScope vu(STAGE_VU1);
    busy(std::chrono::milliseconds(10));
  }
  std::thread([] {
    const StageScope raster(STAGE_RASTER);
    busy(std::chrono::milliseconds(10));
  }).join();
  for (int s = 0; s < STAGE_COUNT; ++s) EXPECT_EQ(stage_clock_ns[s].load(), 0) << s;
}

}  // namespace
