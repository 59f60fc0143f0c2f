/*
 * Checks the host helpers for time, environment variables and limited diagnostics. They keep state
 * for the whole process: the clock's mode, the cached variables and the counts of the limits. The
 * tests therefore switch or reset that state through its own functions before they rely on it, and
 * a changed variable shows only after env_reset_cache.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

namespace {

TEST(HostClock, ManualClockMovesOnlyByHandAndBySleeping) {
  host::clock_use_manual(1000);
  EXPECT_EQ(host::clock_now_ns(), 1000);
  host::clock_advance_ns(500);
  EXPECT_EQ(host::clock_now_ns(), 1500);
  host::sleep_until_ns(9000);  // returns at once, time jumps to the deadline
  EXPECT_EQ(host::clock_now_ns(), 9000);
  host::sleep_until_ns(100);  // a past deadline leaves the time alone
  EXPECT_EQ(host::clock_now_ns(), 9000);
  host::sleep_ns(250);
  EXPECT_EQ(host::clock_now_ns(), 9250);
  // The clock's mode outlives this test, so real time is put back for whatever runs next.
  host::clock_use_real();
}

TEST(HostClock, RealClockIsMonotonicAndSleepWaits) {
  host::clock_use_real();
  int64_t a = host::clock_now_ns();
  host::sleep_ns(2000000);
  int64_t b = host::clock_now_ns();
  // Only a lower bound: the system may wake the thread late.
  EXPECT_GE(b - a, 2000000);
}

TEST(HostEnv, ReadOnceAndCached) {
  host::env_reset_cache();
  setenv("PS2_TEST_NUMBER", "0x20", 1);
  unsetenv("PS2_TEST_ABSENT");
  // The 0x prefix is understood, so "0x20" reads as 32.
  EXPECT_EQ(host::env_int("PS2_TEST_NUMBER", -1), 32);
  EXPECT_FALSE(host::env_set("PS2_TEST_ABSENT"));
  EXPECT_EQ(host::env_int("PS2_TEST_ABSENT", 7), 7);
  // Later changes to the environment are not seen until the cache is reset.
  setenv("PS2_TEST_NUMBER", "5", 1);
  // Absence is cached like a value. After the reset the empty string counts as set, which env_set
  // can tell from a missing variable.
  setenv("PS2_TEST_ABSENT", "", 1);
  EXPECT_EQ(host::env_int("PS2_TEST_NUMBER", -1), 32);
  EXPECT_FALSE(host::env_set("PS2_TEST_ABSENT"));
  host::env_reset_cache();
  EXPECT_EQ(host::env_int("PS2_TEST_NUMBER", -1), 5);
  EXPECT_TRUE(host::env_set("PS2_TEST_ABSENT"));
  EXPECT_STREQ(host::env_get("PS2_TEST_ABSENT"), "");
  setenv("PS2_TEST_WORD", "abc", 1);
  EXPECT_EQ(host::env_int("PS2_TEST_WORD", 3), 3);  // not a number
}

// A flag of a hot path reads the environment once, and again after the cache is reset.
TEST(HostEnv, FlagKeepsItsValueUntilTheCacheIsReset) {
  setenv("PS2_TEST_FLAG", "", 1);
  host::env_reset_cache();
  host::EnvFlag flag("PS2_TEST_FLAG");
  EXPECT_TRUE(flag.on());
  unsetenv("PS2_TEST_FLAG");
  EXPECT_TRUE(flag.on());
  // The reset reaches a flag that already exists; it needn't be built again.
  host::env_reset_cache();
  EXPECT_FALSE(flag.on());
}

TEST(HostDiag, LimitAllowsExactlyItsCountUntilLimitsAreReset) {
  host::DiagLimit limit(3), other(1);
  int taken = 0;
  // take() adds 1 while the limit lasts and 0 afterwards, so ten calls add up to 3.
  for (int i = 0; i < 10; ++i) taken += limit.take();
  EXPECT_EQ(taken, 3);
  EXPECT_TRUE(other.take());
  // One reset refills both limits, each to its own count.
  host::diag_limits_reset();
  taken = 0;
  for (int i = 0; i < 10; ++i) taken += limit.take();
  EXPECT_EQ(taken, 3);
  EXPECT_TRUE(other.take());
  EXPECT_FALSE(other.take());
}

TEST(HostDiag, OnceGivesEachKeyOneLineForItsFirstKeysUntilLimitsAreReset) {
  host::DiagOnce once(2);
  const struct {
    uint32_t key;
    bool taken;
  } meetings[] = {{7, true}, {7, false}, {9, true}, {7, false}, {11, false}, {9, false}};
  // Room for two keys: 7 and 9 fill it, their repeats are refused as already met, and 11 is
  // refused because no room is left.
  for (const auto& m : meetings) EXPECT_EQ(once.take(m.key), m.taken) << m.key;
  host::diag_limits_reset();
  // The order starts afresh: 11 and 7 now take the two places, so 9, accepted before the reset, is
  // refused.
  EXPECT_TRUE(once.take(11));
  EXPECT_TRUE(once.take(7));
  EXPECT_FALSE(once.take(9)) << "two keys met again";
}

TEST(HostDiag, LongLinesAreCutButStayOneLine) {
  testing::internal::CaptureStderr();
  // The text is far over the limit, yet its newline must survive the cut, or the next message
  // would join the same line.
  host::diag("[io] %s\n", std::string(5000, 'x').c_str());
  host::diag("[io] short %d\n", 7);
  std::string out = testing::internal::GetCapturedStderr();
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
  EXPECT_TRUE(out.ends_with("[io] short 7\n"));
  EXPECT_LT(out.size(), 2100u);
}

}  // namespace
