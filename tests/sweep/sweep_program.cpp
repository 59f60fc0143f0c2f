/*
 * Runs a program as a child process with its output sent to two files, waits for it to end, then
 * splits its standard output into failure lines and the first summary line. A named count can then
 * be read out of that summary.
 */
#include "tests/sweep/sweep_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace sweep_test {

SweepRun sweep_program(const char* program, const std::vector<std::string>& args) {
  std::vector<std::string> words = args;
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  // These pointers borrow the strings' own buffers, so words must not change before the spawn.
  for (std::string& a : words) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "sweep.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "sweep.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  SweepRun run;
  const bool started = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  // A child that could not be started or waited for leaves the defaults: status -1, no output.
  if (!started || waitpid(pid, &status, 0) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream out;
  out << std::ifstream("sweep.out").rdbuf();
  run.out = out.str();
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const bool summary = line.starts_with("file sweep") || line.starts_with("heap sweep") ||
                         line.starts_with("native sweep");
    if (summary && run.summary.empty()) run.summary = line;
    else if (run.summary.empty()) run.failures.push_back(line);
  }
  return run;
}

long long summary_count(const std::string& summary, const std::string& name) {
  const size_t at = summary.find(", " + name + " ");
  if (at == std::string::npos) return -1;
  // The 3 is the comma and two spaces around the name: for "runs" in ", runs 12", at + 4 + 3 lands
  // on the 1.
  return std::atoll(summary.c_str() + at + name.size() + 3);
}

}  // namespace sweep_test
