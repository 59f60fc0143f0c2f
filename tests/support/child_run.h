// This test program run again as a child, as ctest runs it: one filter of its tests, the
// environment it is given (whole "NAME=value" entries), its standard output and error in one
// log, read back whole once it has ended. A test that only such a child runs (a case that must
// fail there) is a child case: the program holds it as a test only in the child run that names
// it, so no other run lists it, runs it or skips it.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct ChildRun {
  bool started = false;
  int status = 0;  // its wait status
  std::string out;
  bool exited_with(int code) const { return started && WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

inline ChildRun run_self(const std::string& filter, std::vector<std::string> env,
                         const std::filesystem::path& log) {
  std::vector<std::string> args = {std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=" + filter};
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<char*> argv = pointers(args), envp = pointers(env);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = 0;
  ChildRun run;
  run.started = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&files);
  if (!run.started || waitpid(pid, &run.status, 0) != pid) {
    run.started = false;
    return run;
  }
  std::stringstream out;
  out << std::ifstream(log).rdbuf();
  run.out = out.str();
  return run;
}

// The child run names its one child case ("Suite.Name") in this variable.
inline constexpr char CHILD_CASE_VARIABLE[] = "TARVEK_CHILD_CASE";

template <typename Fixture>
class ChildCase : public Fixture {
 public:
  explicit ChildCase(void (*body)()) : body_(body) {}
  void TestBody() override { body_(); }

 private:
  void (*body_)();
};

// Holds `body` as the test `suite`.`name` of the fixture when this process is the child run that
// names it (run_child_case); otherwise there is no such test. Called before the tests run (a
// namespace-scope initializer); says whether it was held.
template <typename Fixture>
bool child_case(const char* suite, const char* name, void (*body)(), const char* file, int line) {
  const char* named = std::getenv(CHILD_CASE_VARIABLE);
  if (!named || std::string(named) != std::string(suite) + "." + name) return false;
  testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                        [body]() -> Fixture* { return new ChildCase<Fixture>(body); });
  return true;
}

// Runs the child case `test` ("Suite.Name") alone in a child run, with `env` besides.
inline ChildRun run_child_case(const std::string& test, std::vector<std::string> env,
                               const std::filesystem::path& log) {
  const std::string entry = std::string(CHILD_CASE_VARIABLE) + "=";
  std::erase_if(env, [&](const std::string& e) { return e.starts_with(entry); });
  env.push_back(entry + test);
  return run_self(test, std::move(env), log);
}

}  // namespace test
