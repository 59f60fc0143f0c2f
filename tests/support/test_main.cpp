// The test programs' main. ctest runs each test in a process of its own, a developer runs a
// whole program: before each test, what an earlier test of the process may have left of the
// process's own state is put back as a fresh process has it, so every test passes run alone,
// whole or shuffled. (The guest fixture starts guest memory and the run-time's blocks afresh.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "runtime/core/diagnostics.h"
#include "runtime/core/state.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/window.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/null_page.h"

extern char** environ;

namespace {

// The variables tests set: the run-time's switches and the display of a private X server.
bool restored(const std::string& name) { return name.starts_with("PS2_") || name == "DISPLAY"; }

std::map<std::string, std::string> variables() {
  std::map<std::string, std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos && restored(entry.substr(0, eq)))
      out[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return out;
}

class ProcessReset : public testing::EmptyTestEventListener {
 public:
  // A suite's set-up may set variables for all its tests: each test puts back what it found.
  void OnTestStart(const testing::TestInfo&) override {
    before_ = variables();
    test::process_state_reset();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    for (const auto& [name, value] : variables())
      if (!before_.contains(name)) unsetenv(name.c_str());
    for (const auto& [name, value] : before_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::string> before_;
};

// A test that reached the page fails (and is printed so). What no test's span took (a suite's or
// the program's set-up) fails the program.
class NullPageWatch : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    outside_ += unexcused();
    lines_ = null_page_lines();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    if (const u64 n = unexcused(); n != 0) {
      std::string latest;
      if (null_page_lines() != lines_) {
        std::lock_guard hold(null_page_reach.latest_mutex);
        latest = std::string("; the latest line: ") + null_page_reach.latest_line;
      }
      ADD_FAILURE() << n << " loads and stores of game code at the page at address 0 (\"[null]\" "
                    << "lines); the latest load at " << std::hex
                    << null_page_reach.last_load.load(std::memory_order_relaxed) << ", store at "
                    << null_page_reach.last_store.load(std::memory_order_relaxed) << latest;
    }
  }
  u64 outside_tests() { return outside_ += unexcused(); }

 private:
  // The accesses since the last call that no NullPageExpected scope took.
  u64 unexcused() {
    const u64 reached = test::null_page_reached();
    const u64 excused = test::null_page_excused.load(std::memory_order_relaxed);
    const u64 n = reached - reached_ > excused - excused_ ? (reached - reached_) - (excused - excused_) : 0;
    reached_ = reached;
    excused_ = excused;
    return n;
  }
  static u64 null_page_lines() {
    std::lock_guard hold(null_page_reach.latest_mutex);
    return null_page_reach.lines;
  }
  u64 reached_ = 0, excused_ = 0, outside_ = 0, lines_ = 0;
};

}  // namespace

std::atomic<u64> test::null_page_excused{0};

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  // The end of a test goes to the listeners last first: the watch, behind the result printer,
  // fails the test before it is printed.
  auto* watch = new NullPageWatch;
  listeners.Append(watch);
  listeners.Append(new ProcessReset);
  const int result = RUN_ALL_TESTS();
  if (const u64 n = watch->outside_tests(); n != 0) {
    std::fprintf(stderr, "%llu loads and stores of game code at the page at address 0 outside any test\n",
                 (unsigned long long)n);
    return 1;
  }
  return result;
}
