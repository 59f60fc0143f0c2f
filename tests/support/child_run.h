// This test program run again as a child, as ctest runs it: one filter of its tests, the
// environment it is given (whole "NAME=value" entries), its standard output and error in one
// log, read back whole once it has ended.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace test
