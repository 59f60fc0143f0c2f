// The guest fixture's scratch directory: where it is made, and that what a death test's child
// writes is removed with it however the child ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/fatal.h"
#include "tests/support/child_run.h"
#include "tests/support/guest_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Scratch = test::GuestTest;

TEST_F(Scratch, IsAFreshFolderInTheTemporaryDirectory) {
  const char* tmpdir = std::getenv("TMPDIR");
  const fs::path here = fs::current_path();
  EXPECT_EQ(here.parent_path(), fs::canonical(tmpdir && *tmpdir ? tmpdir : "/tmp"));
  EXPECT_TRUE(here.filename().string().starts_with("tarvek-test-")) << here;
  EXPECT_TRUE(fs::is_empty(here)) << here;
}

// How a death test's child ends: neither runs any clean-up in the child.
struct Ending {
  const char* name;
  void (*end)();
  bool (*exits)(int status);
  const char* pattern;
};

const Ending ENDINGS[] = {
    {"FatalStop", [] { guest_fatal("stopped after writing"); },
     [](int s) { return testing::ExitedWithCode(1)(s); }, "stopped after writing"},
    {"Signal",
     [] {
       std::fputs("aborting after writing\n", stderr);
       std::abort();
     },
     [](int s) { return testing::KilledBySignal(SIGABRT)(s); }, "aborting after writing"},
};
// "fast" forks the test where it is; "threadsafe" runs the program afresh up to the statement.
const char* const STYLES[] = {"fast", "threadsafe"};

constexpr char LEFT[] = "left-by-child";

void write_and_end(const Ending& ending) {
  std::ofstream(LEFT) << "written";
  ending.end();
}

struct Case {
  const char* style;
  Ending ending;
  std::string name() const { return std::string(style) + "_" + ending.name; }
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name(); }
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const char* style : STYLES)
    for (const Ending& ending : ENDINGS) out.push_back({style, ending});
  return out;
}

class ChildEnding : public test::GuestTest, public testing::WithParamInterface<Case> {};

// What the child wrote lies inside the test's own scratch directory, which goes at its end.
TEST_P(ChildEnding, LeavesWhatItWroteInsideTheTestsFolder) {
  const Case& c = GetParam();
  GTEST_FLAG_SET(death_test_style, c.style);
  EXPECT_EXIT(write_and_end(c.ending), c.ending.exits, c.ending.pattern);
  int found = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fs::current_path()))
    found += entry.path().filename() == LEFT;
  EXPECT_EQ(found, 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, ChildEnding, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name(); });

// The tests above run as ctest runs a program, with TMPDIR at an empty folder: it stays empty,
// the children's folders included.
TEST(ScratchRun, LeavesTheTemporaryDirectoryEmpty) {
  test::ScratchDir scratch;
  const fs::path tmp = scratch.path() / "tmp", log = scratch.path() / "run.txt";
  fs::create_directory(tmp);
  const std::string parent_entry = std::string(test::SCRATCH_PARENT_VARIABLE) + "=";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with("TMPDIR=") && !entry.starts_with(parent_entry)) env.emplace_back(entry);
  }
  env.push_back("TMPDIR=" + tmp.string());
  const test::ChildRun run = test::run_self("Scratch.*:Endings/ChildEnding.*", env, log);
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.exited_with(0)) << run.out;
  const size_t tests = 1 + std::size(STYLES) * std::size(ENDINGS);
  EXPECT_NE(run.out.find("[  PASSED  ] " + std::to_string(tests) + " tests."), std::string::npos)
      << run.out;
  std::string left;
  for (const auto& entry : fs::recursive_directory_iterator(tmp)) left += entry.path().string() + "\n";
  EXPECT_EQ(left, "");
}

// The process's shared folder: one folder under TMPDIR, the same at each use; a forked child
// (a sweep's run) shares it and leaves it; the process that made it removes it, and a use after
// that makes a new one.
TEST(ProcessScratch, IsOneFolderThatOnlyTheProcessThatMadeItRemoves) {
  const fs::path made = test::process_scratch();
  const char* tmpdir = std::getenv("TMPDIR");
  EXPECT_EQ(fs::canonical(made.parent_path()), fs::canonical(tmpdir && *tmpdir ? tmpdir : "/tmp"));
  EXPECT_TRUE(fs::is_directory(made)) << made;
  EXPECT_EQ(test::process_scratch(), made);
  const pid_t child = fork();
  if (child == 0) {
    test::remove_process_scratch();
    _exit(fs::is_directory(made) ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child removed the folder";
  EXPECT_TRUE(fs::is_directory(made));
  test::remove_process_scratch();
  EXPECT_FALSE(fs::exists(made));
  const fs::path again = test::process_scratch();
  EXPECT_TRUE(fs::is_directory(again));
  test::remove_process_scratch();
  EXPECT_FALSE(fs::exists(again));
}

}  // namespace
