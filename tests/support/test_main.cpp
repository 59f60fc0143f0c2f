// The test programs' main. ctest runs each test in a process of its own, a developer runs a
// whole program: before each test, what an earlier test of the process may have left of the
// process's own state is put back as a fresh process has it, so every test passes run alone,
// whole or shuffled. (The guest fixture starts guest memory and the run-time's blocks afresh.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "runtime/core/diagnostics.h"
#include "runtime/core/state.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/window.h"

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
    host::env_reset_cache();
    host::diag_limits_reset();
    host::clock_use_real();
    host::window_reset();
    script_log_reset();
    vsync_count.store(0);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    for (const auto& [name, value] : variables())
      if (!before_.contains(name)) unsetenv(name.c_str());
    for (const auto& [name, value] : before_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::string> before_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ProcessReset);
  return RUN_ALL_TESTS();
}
