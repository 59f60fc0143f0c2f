// Cases of routines given words that name nothing (a word of 0, another class's object, an index
// past its table), each run after a fresh set-up with the page at address 0 watched: no load or
// store there, no byte of it changed.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/host/diag.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace test {

struct HeldCase {
  const char* what;
  std::function<void()> run;
};

// Runs each case after `fresh` (the fixture's set-up made again); the standard error of all of
// them, each diagnostic's limit reset first so that every case's line is there.
inline std::string run_held_cases(const std::vector<HeldCase>& cases,
                                  const std::function<void()>& fresh) {
  testing::internal::CaptureStderr();
  host::diag_limits_reset();
  for (const HeldCase& k : cases) {
    SCOPED_TRACE(k.what);
    fresh();
    const NullPageExpected page;
    EXPECT_TRUE(low_memory_kept(k.run));
    EXPECT_EQ(page.reached(), 0u);
  }
  return testing::internal::GetCapturedStderr();
}

}  // namespace test
