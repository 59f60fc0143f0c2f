/*
 * Feeds hand-made sample addresses to the sampling profiler and compares the text it writes to
 * stderr, character for character, with what is expected. The sample table outlives a single test,
 * so the fixture empties it before each one; printing a report empties it as well, so totals have
 * to be read before the report.
 */
#include "runtime/gs/profiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/host/env.h"

namespace proftest {
// Must stay directly above hot_a, with hot_b on the line after it: LinesModeAddsSourceLines
// expects samples at HOT_A_LINE and HOT_A_LINE + 1.
constexpr int HOT_A_LINE = __LINE__ + 1;
__attribute__((noinline)) int hot_a(int x) { return x * 3 + 1; }
__attribute__((noinline)) int hot_b(int x) { return x * 5 + 2; }
}  // namespace proftest

namespace {

u64 at(int (*f)(int), u64 offset) { return reinterpret_cast<u64>(f) + offset; }

class Profiler : public ::testing::Test {
 protected:
  void SetUp() override { profiler_reset(); }
  std::string report() {
    testing::internal::CaptureStderr();
    profiler_report();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(Profiler, EmptyReportPrintsTheHeaderOnly) {
  EXPECT_EQ(report(), "[prof] 0 samples, top functions:\n");
}

TEST_F(Profiler, FunctionsByShareThenTheTableIsCleared) {
  // Distinct counts: on ties the order follows the sample table's slots, which depend on where
  // the program was loaded.
  for (u64 off : {0, 1, 2}) profiler_record(at(proftest::hot_a, off));
  // Different offsets into one function merge under its symbol: hot_a gets 3 of 6 samples (50.0%),
  // hot_b 2 (33.3%) and the unknown address 1 (16.7%).
  for (u64 off : {1, 3}) profiler_record(at(proftest::hot_b, off));
  profiler_record(0x10);  // no symbol: counted under its raw address
  EXPECT_EQ(profiler_total(), 6u);
  EXPECT_EQ(report(),
            "[prof] 6 samples, top functions:\n"
            "[prof]  50.0%  proftest::hot_a(int)\n"
            "[prof]  33.3%  proftest::hot_b(int)\n"
            "[prof]  16.7%  ?\n");
  EXPECT_EQ(profiler_total(), 0u);
  EXPECT_EQ(report(), "[prof] 0 samples, top functions:\n");
}

TEST_F(Profiler, AtMostTwentyFiveFunctions) {
  // 30 distinct unknown addresses, the first with the most samples.
  for (u64 i = 0; i < 30; ++i) profiler_record(0x100 + i * 8);
  // A second sample for 0x100 makes 31 in total, so its share is 2/31 = 6.5% and it sorts first.
  profiler_record(0x100);
  const std::string out = report();
  int lines = 0;
  for (char c : out) lines += c == '\n';
  // The header plus 25 entries; unknown addresses each keep their own line although all print as
  // "?".
  EXPECT_EQ(lines, 26);
  EXPECT_EQ(out.substr(0, 57), "[prof] 31 samples, top functions:\n[prof]   6.5%  ?\n[prof]");
}

TEST_F(Profiler, ProbesStopAfterSixtyFour) {
  // Addresses 0x40000 apart start at the same slot.
  for (u64 i = 0; i < PROFILER_PROBES; ++i) EXPECT_TRUE(profiler_record(0x1000 + i * 0x40000));
  EXPECT_FALSE(profiler_record(0x1000 + PROFILER_PROBES * 0x40000));
  EXPECT_TRUE(profiler_record(0x1000));  // a known address still finds its slot
  // The total includes the rejected sample: PROFILER_PROBES stored, one refused, one repeated.
  EXPECT_EQ(profiler_total(), PROFILER_PROBES + 2);
}

TEST_F(Profiler, LibraryTimeCountsForTheCaller) {
  profiler_set_library_window(0x1000, 0x2000);
  EXPECT_EQ(profiler_attribute(0x1800, 0x4444), 0x4444u);
  EXPECT_EQ(profiler_attribute(0x1800, 0), 0x1800u);  // no return address
  // The window's end is exclusive, so 0x2000 already counts as outside it.
  EXPECT_EQ(profiler_attribute(0x2000, 0x4444), 0x2000u);
  EXPECT_EQ(profiler_attribute(0xFFF, 0x4444), 0xFFFu);
}

TEST_F(Profiler, LinesModeAddsSourceLines) {
  setenv("PS2_PROFILE", "lines", 1);
  host::env_reset_cache();
  for (int i = 0; i < 3; ++i) profiler_record(at(proftest::hot_a, 0));
  profiler_record(at(proftest::hot_b, 0));
  // Function lines come first, then source lines indented two further spaces, with shares again
  // taken of all 4 samples.
  EXPECT_EQ(report(), "[prof] 4 samples, top functions:\n"
                      "[prof]  75.0%  proftest::hot_a(int)\n"
                      "[prof]  25.0%  proftest::hot_b(int)\n"
                      "[prof]    75.0%  profiler_test.cpp:" + std::to_string(proftest::HOT_A_LINE) +
                      "\n[prof]    25.0%  profiler_test.cpp:" +
                      std::to_string(proftest::HOT_A_LINE + 1) + "\n");
  unsetenv("PS2_PROFILE");
}

TEST_F(Profiler, OtherModesPrintFunctionsOnly) {
  setenv("PS2_PROFILE", "1", 1);
  host::env_reset_cache();
  profiler_record(at(proftest::hot_a, 0));
  EXPECT_EQ(report(), "[prof] 1 samples, top functions:\n[prof] 100.0%  proftest::hot_a(int)\n");
  unsetenv("PS2_PROFILE");
}

}  // namespace
