#include "tests/sweep/sweep_runner.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "runtime/core/calls.h"
#include "runtime/core/diagnostics.h"
#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/window.h"
#include "tests/support/guest_fixture.h"
#include "tests/sweep/sweep_state.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SWEEP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SWEEP_SANITIZED 1
#endif
#endif

#ifdef TARVEK_COVERAGE
extern "C" void __gcov_dump();
#endif

namespace sweep {

// Set in a forked run's child.
bool g_child_running = false;

// The sweep's processes end through _exit, past the exit handlers that write a coverage build's
// counts (tools/coverage.py): they are written first.
void counts_written() {
#ifdef TARVEK_COVERAGE
  __gcov_dump();
#endif
}

const char* fault_name(Fault f) {
  switch (f) {
    case Fault::NULL_PAGE: return "null-page";
    case Fault::IO: return "io";
    case Fault::RUN_ENDED: return "run-ended";
    case Fault::BOOT_NO_END: return "boot-does-not-end";
    case Fault::LOAD_NO_END: return "load-does-not-end";
    case Fault::FRAME_NO_END: return "frame-does-not-end";
    case Fault::LEAVE_NO_END: return "leave-does-not-end";
    case Fault::FRAMES_DIFFER: return "frames-differ";
    case Fault::STATE_DIFFERS: return "state-differs";
    case Fault::HOST_LOOP: return "host-loop";
    case Fault::FIXTURE: return "fixture";
  }
  return "?";
}

namespace {

// ---- small helpers ----

// One field of a report: no tab, no line break.
std::string field(std::string s, size_t limit = 400) {
  for (char& ch : s)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  if (s.size() > limit) s.resize(limit);
  return s.empty() ? "-" : s;
}

void add_count(std::vector<std::pair<std::string, u64>>& counts, const std::string& name, u64 n) {
  auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == name; });
  if (it == counts.end()) counts.emplace_back(name, n);
  else it->second += n;
}

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

bool write_all(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reads whole lines from a descriptor, buffering what is left of a line.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // One more read (after poll said there is something): false at the end of the stream.
  bool fill() {
    char buf[65536];
    ssize_t n;
    do n = ::read(fd_, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    pending_.append(buf, size_t(n));
    return true;
  }
  bool next(std::string* line) {
    const size_t at = pending_.find('\n');
    if (at == std::string::npos) return false;
    *line = pending_.substr(0, at);
    pending_.erase(0, at + 1);
    return true;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string pending_;
};

// Host threads of this process: a forked child has only the one that forked.
int host_threads() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

int processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? int(n) : 1;
}

// ---- what the fixture's own steps said ----

// The gtest failures of the fixture's steps (an ASSERT in a set-up step), outside any test.
class FailureCapture : public testing::EmptyTestEventListener {
 public:
  void OnTestPartResult(const testing::TestPartResult& r) override {
    if (!r.failed()) return;
    ++count;
    last = r.message();
  }
  u64 count = 0;
  std::string last;
};
FailureCapture* g_capture = nullptr;

void capture_fixture_failures() {
  if (g_capture != nullptr) return;
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  g_capture = new FailureCapture;
  listeners.Append(g_capture);
}

// ---- the child ----

struct ChildState {
  int report = -1;
  Phase phase = Phase::NONE;
  std::string what;
  u64 passes = 0;
  u64 null_from = 0, io_loads_from = 0, io_stores_from = 0, fixture_from = 0;
  bool io_noted = false;
  std::string io_routine;
  u32 io_address = 0;
  bool io_store = false;
  bool (*timer_read)(u32, u32*) = nullptr;
  bool (*timer_write)(u32, u32) = nullptr;
  bool reported = false;
  bool fault_word_said = false;
  // The watched run's word (its RAM offset), and the routine of its last store so far.
  u32 watched = 0;
  bool watching = false;
  std::string writer;
};
ChildState g_child;

void say(const std::string& line) { write_all(g_child.report, line + "\n"); }

u64 null_reached() {
  return null_page_reach.loads.load(std::memory_order_relaxed) +
         null_page_reach.stores.load(std::memory_order_relaxed);
}
u64 io_reached() {
  return io_unclaimed.loads.load(std::memory_order_relaxed) +
         io_unclaimed.stores.load(std::memory_order_relaxed);
}

// The first load or store that no device takes names the routine that made it: the I/O
// dispatch asks the timer and interrupt registers last, so an access they do not take is one it
// counts as unclaimed.
void io_note(u32 address, bool store) {
  if (g_child.io_noted) return;
  g_child.io_noted = true;
  g_child.io_address = address;
  g_child.io_store = store;
  g_child.io_routine = mem_access_origin();
  // Said at once too: a run that ends before its report still names it.
  host::diag("[sweep] the first unclaimed access, %s %08x, by %s\n", store ? "a store at" : "a load at",
             address, g_child.io_routine.c_str());
}
bool io_read_watch(u32 address, u32* value) {
  if (g_child.timer_read != nullptr && g_child.timer_read(address, value)) return true;
  io_note(address, false);
  return false;
}
bool io_write_watch(u32 address, u32 value) {
  if (g_child.timer_write != nullptr && g_child.timer_write(address, value)) return true;
  io_note(address, true);
  return false;
}
// The machine's start-up installs the devices' handlers: the watch goes back in front of them.
void io_watch_install() {
  if (io_handlers.timer_intc_read != io_read_watch) {
    g_child.timer_read = io_handlers.timer_intc_read;
    io_handlers.timer_intc_read = io_read_watch;
  }
  if (io_handlers.timer_intc_write != io_write_watch) {
    g_child.timer_write = io_handlers.timer_intc_write;
    io_handlers.timer_intc_write = io_write_watch;
  }
}

void child_report_end() {
  if (g_child.reported) return;
  g_child.reported = true;
  if (g_child.watching) say("W\t" + field(g_child.writer));

  say("N\t" + std::to_string(null_reached() - g_child.null_from));
  const u64 io = io_reached() - (g_child.io_loads_from + g_child.io_stores_from);
  char where[32];
  std::snprintf(where, sizeof where, "%c%08x", g_child.io_store ? 'w' : 'r', g_child.io_address);
  say("I\t" + std::to_string(io) + "\t" + field(g_child.io_routine) + "\t" + where);
  say("E");
}

constexpr u64 budget_of(Phase p) {
  return p == Phase::BOOT    ? BOOT_BUDGET
         : p == Phase::LOAD  ? LOAD_BUDGET
         : p == Phase::FRAME ? FRAME_BUDGET
         : p == Phase::LEAVE ? LEAVE_BUDGET
                             : 0;
}
constexpr Fault budget_fault(Phase p) {
  return p == Phase::BOOT    ? Fault::BOOT_NO_END
         : p == Phase::LOAD  ? Fault::LOAD_NO_END
         : p == Phase::FRAME ? Fault::FRAME_NO_END
                             : Fault::LEAVE_NO_END;
}

// Signals of a run that ends: the host backtrace goes to standard error (the worker reads the
// routine from it), then the signal ends the child as it would have.
char g_alt_stack[1 << 16];
void on_fatal_signal(int sig) {
  char line[96];
  const int n = std::snprintf(line, sizeof line, "\n[sweep] signal %d (%s)\n", sig, strsignal(sig));
  if (n > 0) [[maybe_unused]] ssize_t w = ::write(2, line, size_t(n));
  void* frames[48];
  backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
  signal(sig, SIG_DFL);
  raise(sig);
}
// The worker's wall-clock guard: where the host was when it gave up.
constexpr int GUARD_EXIT = 86;
void on_guard_signal(int) {
  static const char line[] = "\n[sweep] the wall-clock guard: the host was here\n";
  [[maybe_unused]] ssize_t w = ::write(2, line, sizeof line - 1);
  void* frames[48];
  backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
  _exit(GUARD_EXIT);
}
void child_signals() {
  stack_t alt{};
  alt.ss_sp = g_alt_stack;
  alt.ss_size = sizeof g_alt_stack;
  sigaltstack(&alt, nullptr);
  struct sigaction sa{};
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
#ifndef SWEEP_SANITIZED
  sa.sa_handler = on_fatal_signal;
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
#endif
  sa.sa_handler = on_guard_signal;
  sigaction(SIGUSR2, &sa, nullptr);
}

// ---- the worker's reading of a run ----

struct Seen {
  Fault fault;
  std::string routine, line;
};

// The first `limit` bytes of a file (a run's standard error: mostly a few lines, at most its
// limit of host file size).
std::string read_head(const std::filesystem::path& p, size_t limit) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(p, ec);
  std::ifstream in(p, std::ios::binary);
  std::string s(ec ? 0 : std::min<uintmax_t>(size, limit), '\0');
  in.read(s.data(), std::streamsize(s.size()));
  s.resize(size_t(in.gcount()));
  return s;
}

// The first line of `text` that starts with `prefix`, and where it starts (npos: none).
std::pair<std::string, size_t> first_line(const std::string& text, const std::string& prefix) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, prefix.size(), prefix) == 0) return {text.substr(at, end - at), at};
    at = end + 1;
  }
  return {"", std::string::npos};
}

std::string last_line(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
  const size_t at = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(at == std::string::npos ? 0 : at + 1, end - (at == std::string::npos ? 0 : at + 1));
}

Failure compose(const std::vector<std::string>& report, int status, bool guarded,
                const std::string& err, double guard_s) {
  std::vector<Seen> seen;
  bool ended = false;
  u64 nulls = 0, ios = 0;
  std::string io_routine, io_where;
  std::vector<std::pair<std::string, u64>> counted;
  u32 fault_word = 0;
  std::string writer;
  for (const std::string& l : report) {
    const std::vector<std::string> f = split(l, '\t');
    if (f[0] == "E") ended = true;
    else if (f[0] == "C" && f.size() >= 2) add_count(counted, f[1], 1);
    else if (f[0] == "S" && f.size() >= 2) fault_word = u32(std::strtoul(f[1].c_str(), nullptr, 16));
    else if (f[0] == "W" && f.size() >= 2) writer = f[1];
    else if (f[0] == "N" && f.size() >= 2) nulls = std::strtoull(f[1].c_str(), nullptr, 10);
    else if (f[0] == "I" && f.size() >= 4) {
      ios = std::strtoull(f[1].c_str(), nullptr, 10);
      io_routine = f[2];
      io_where = f[3];
    } else if (f[0] == "F" && f.size() >= 4) {
      seen.push_back({Fault(std::strtoul(f[1].c_str(), nullptr, 10)), f[2], f[3]});
    }
  }
  // A run that ended before its report still said its lines.
  if (!ended) {
    if (first_line(err, "[null] ").second != std::string::npos) nulls = std::max<u64>(nulls, 1);
    if (first_line(err, "[io] ").second != std::string::npos) ios = std::max<u64>(ios, 1);
  }
  // The page and the I/O lines come first, in the order they were said.
  std::vector<std::pair<size_t, Seen>> first;
  if (nulls != 0) {
    auto [line, at] = first_line(err, "[null] ");
    if (line.empty()) line = std::to_string(nulls) + " loads and stores in the page at address 0";
    first.push_back({at, {Fault::NULL_PAGE, routine_named(line), line}});
  }
  if (ios != 0) {
    auto [line, at] = first_line(err, "[io] ");
    if (line.empty()) line = "[io] " + io_where + " (its line said before)";
    if (ended) line += " (" + std::to_string(ios) + " in all)";
    if (io_routine.empty()) {
      const std::string said = first_line(err, "[sweep] the first unclaimed access").first;
      if (const size_t by = said.find(", by "); by != std::string::npos) io_routine = said.substr(by + 5);
    }
    // A line that names its routine (an access past the scratchpad) is its own.
    std::string routine = line.find(" by guest::") != std::string::npos ? routine_named(line)
                                                                         : routine_named(" by " + io_routine);
    first.push_back({at, {Fault::IO, routine, line}});
  }
  std::stable_sort(first.begin(), first.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Seen> all;
  for (auto& [at, s] : first) all.push_back(s);
  all.insert(all.end(), seen.begin(), seen.end());
  if (!ended) {
    if (guarded || (WIFEXITED(status) && WEXITSTATUS(status) == GUARD_EXIT)) {
      const size_t at = err.find("[sweep] the wall-clock guard");
      char line[160];
      std::snprintf(line, sizeof line,
                    "no end within %.0f s of host time, and no phase past its budget: a loop that "
                    "passes no pump",
                    guard_s);
      all.push_back({Fault::HOST_LOOP, at == std::string::npos ? "-" : routine_named(err.substr(at)), line});
    } else if (WIFSIGNALED(status) || err.find("[sweep] signal ") != std::string::npos) {
      const size_t at = err.find("[sweep] signal ");
      const auto [asan, asan_at] = first_line(err, "==");
      std::string line = at != std::string::npos ? first_line(err.substr(at), "[sweep] signal").first
                                                  : "signal " + std::to_string(WTERMSIG(status));
      std::string routine = at != std::string::npos ? routine_named(err.substr(at)) : "-";
      if (asan_at != std::string::npos && asan.find("ERROR") != std::string::npos) {
        line = asan;
        routine = routine_named(err.substr(asan_at));
      }
      all.push_back({Fault::RUN_ENDED, routine, line});
    } else {
      // A fatal stop: its line, then the host's backtrace.
      const size_t stop = err.find("\n[sweep] the fatal stop");
      const std::string said = stop == std::string::npos ? err : err.substr(0, stop);
      std::string line = last_line(said);
      if (line.empty())
        line = "ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      std::string routine = routine_named(line);
      if (routine == "-" && stop != std::string::npos) routine = routine_named(err.substr(stop));
      all.push_back({Fault::RUN_ENDED, routine, line});
    }
  }
  Failure out;
  out.counted = counted;
  out.fault_word = fault_word;
  out.writer = writer == "-" ? "" : writer;
  for (const Seen& s : all) {
    if (!out.faults.empty()) out.faults += "+";
    out.faults += fault_name(s.fault);
  }
  if (!all.empty()) {
    out.routine = all.front().routine;
    out.line = all.front().line;
  }
  return out;
}

double g_wall_guard_s = 600;

// "name=n;..." of counts, and back.
std::string counts_text(const std::vector<std::pair<std::string, u64>>& counts) {
  std::string out;
  for (const auto& [name, n] : counts) out += (out.empty() ? "" : ";") + name + "=" + std::to_string(n);
  return out.empty() ? "-" : out;
}
void counts_add_text(std::vector<std::pair<std::string, u64>>& counts, const std::string& text) {
  if (text == "-" || text.empty()) return;
  for (const std::string& kv : split(text, ';')) {
    const size_t eq = kv.find('=');
    if (eq != std::string::npos) add_count(counts, kv.substr(0, eq), std::strtoull(kv.c_str() + eq + 1, nullptr, 10));
  }
}
std::string g_keep;  // the folder that keeps failed runs' standard error

}  // namespace

// ---- the child's side ----

namespace run {

void phase(Phase p, const std::string& what, u64 passes) {
  g_child.phase = p;
  g_child.what = what;
  g_child.passes = passes;
  io_watch_install();
}

void paced() {
  if (g_child.phase == Phase::NONE || ++g_child.passes <= budget_of(g_child.phase)) return;
  char line[160];
  std::snprintf(line, sizeof line, "%s: %llu passes of the pump (%llu s of guest time) without its end",
                g_child.what.empty() ? "a phase" : g_child.what.c_str(),
                (unsigned long long)budget_of(g_child.phase),
                (unsigned long long)budget_of(g_child.phase) / 1000);
  const std::string origin = mem_access_origin();
  fault(budget_fault(g_child.phase), routine_named(" by " + origin), std::string(line) + ", in " + origin);
  end();
}

void fault(Fault f, const std::string& routine, const std::string& line) {
  say("F\t" + std::to_string(int(f)) + "\t" + field(routine) + "\t" + field(line));
}

void count(const std::string& name) { say("C\t" + field(name)); }

void fault_word(u32 address) {
  if (g_child.fault_word_said) return;  // the first fault's
  g_child.fault_word_said = true;
  char at[16];
  std::snprintf(at, sizeof at, "%08x", address);
  say(std::string("S\t") + at);
}

bool fixture_said_yes(const std::string& step) {
  if (g_capture == nullptr || g_capture->count == g_child.fixture_from) return true;
  g_child.fixture_from = g_capture->count;
  fault(Fault::FIXTURE, "-", step + ": " + g_capture->last);
  return false;
}

}  // namespace run

u64 fixture_failures(std::string* last) {
  if (g_capture == nullptr) return 0;
  if (last != nullptr) *last = g_capture->last;
  return g_capture->count;
}

// ---- a run in a child ----

namespace {
// The child's folder, in the worker's working directory.
std::filesystem::path g_run_dir;
}  // namespace

namespace {

// The watched run's stores: the last that reached its word names the routine.
void watch_store(u32 address, const void*, u32 length) {
  const u32 at = address & (RAM_SIZE - 1);
  if (g_child.watched - at < length || at - g_child.watched < 4) g_child.writer = mem_access_origin();
}

}  // namespace

bool fork_run_once(Failure* out);

bool fork_run(Failure* out) {
  if (fork_run_once(out)) return true;
  // A fault about a word: the same run once more, from the same state, watching it.
  if (out->fault_word == 0) return false;
  const u32 word = out->fault_word & (RAM_SIZE - 1) & ~3u;
  Failure watched;
  if (fork_run_once(&watched)) {
    g_child.watched = word;
    g_child.watching = true;
    watch_granules[0] = watch_granules[1] = word & 0x1ffffff0;
    mem_watch_hook = watch_store;
    return true;
  }
  if (out->faults.starts_with(fault_name(Fault::STATE_DIFFERS)) && !watched.writer.empty())
    out->routine = routine_named(" by " + watched.writer);
  return false;
}

bool fork_run_once(Failure* out) {
  *out = Failure{};
  const auto refused = [out](const std::string& why) {
    out->faults = fault_name(Fault::FIXTURE);
    out->routine = "-";
    out->line = why;
    return false;
  };
  if (const int threads = host_threads(); threads != 1)
    return refused("the worker has " + std::to_string(threads) + " host threads: a forked run would lack them");
  static u64 serial = 0;
  const std::filesystem::path dir = std::filesystem::current_path() / ("run-" + std::to_string(++serial));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return refused(std::string("no pipe: ") + std::strerror(errno));
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t worker = getpid();
  state_before_fork();  // nothing may store into guest RAM from here to the fork
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != worker) _exit(2);
    ::close(pipe_fds[0]);
    // The run's files (its standard error, a fatal stop's RAM dump) go to its own folder, which
    // the worker removes after it.
    if (chdir(dir.c_str()) != 0) _exit(2);
    const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (err < 0) _exit(2);
    dup2(err, 1);
    dup2(err, 2);
    ::close(err);
    setvbuf(stdout, nullptr, _IONBF, 0);
    const rlimit files{256u << 20, 256u << 20};
    setrlimit(RLIMIT_FSIZE, &files);
    child_signals();
    g_child = ChildState{};
    g_child_running = true;
    g_child.report = pipe_fds[1];
    g_child.null_from = null_reached();
    g_child.io_loads_from = io_unclaimed.loads.load();
    g_child.io_stores_from = io_unclaimed.stores.load();
    g_child.fixture_from = g_capture != nullptr ? g_capture->count : 0;
    io_watch_install();
    return true;
  }
  ::close(pipe_fds[1]);
  if (pid < 0) {
    ::close(pipe_fds[0]);
    std::filesystem::remove_all(dir, ec);
    return refused(std::string("no fork: ") + std::strerror(errno));
  }
  std::vector<std::string> report;
  bool guarded = false;
  LineReader reader(pipe_fds[0]);
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::duration<double>(g_wall_guard_s);
  bool killing = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    pollfd p{pipe_fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, int(std::max<long long>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // Past the guard: where the host is goes to the run's standard error, then it ends.
      guarded = true;
      if (!killing) {
        kill(pid, SIGUSR2);
        killing = true;
        deadline = clock::now() + std::chrono::seconds(10);
        continue;
      }
      kill(pid, SIGKILL);
      break;
    }
    if (!reader.fill()) break;
    for (std::string line; reader.next(&line);) report.push_back(line);
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string err = read_head(dir / "stderr.txt", 8u << 20);
  *out = compose(report, status, guarded, err, g_wall_guard_s);
  if (!out->faults.empty() && !g_keep.empty()) {
    static u64 kept = 0;
    const std::filesystem::path to =
        std::filesystem::path(g_keep) / ("run-" + std::to_string(getpid()) + "-" + std::to_string(++kept) + ".txt");
    std::filesystem::copy_file(dir / "stderr.txt", to, std::filesystem::copy_options::overwrite_existing, ec);
    out->kept = ec ? "not kept: " + to.string() + ": " + ec.message() : to.string();
  }
  std::filesystem::remove_all(dir, ec);
  return false;
}

namespace run {

void end() {
  child_report_end();
  std::fflush(stderr);
  counts_written();
  _exit(0);
}

}  // namespace run

Failure run_in_child(const std::function<void()>& body) {
  Failure f;
  if (fork_run(&f)) {
    body();
    run::end();
  }
  return f;
}

void Sweep::run_cases(const std::vector<u64>& cases, const std::function<void(u64, const Failure&)>& ran) {
  for (u64 c : cases) {
    Failure f;
    if (fork_run(&f)) {
      run(c);
      run::end();
    }
    if (!restore(c)) f = put_back_failed(f);
    ran(c, f);
  }
}

namespace {
constexpr size_t HUGE_PAGE = 2u << 20;
size_t huge_pages_for(size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }
}  // namespace

void* worker_memory(size_t bytes) {
  // Mapped a huge page longer, so that it can start on one.
  const size_t whole = huge_pages_for(bytes) + HUGE_PAGE;
  void* map = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  const auto from = reinterpret_cast<uintptr_t>(map);
  const uintptr_t at = (from + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  if (at != from) munmap(map, at - from);
  if (const size_t after = from + whole - (at + huge_pages_for(bytes)); after != 0)
    munmap(reinterpret_cast<void*>(at + huge_pages_for(bytes)), after);
  madvise(reinterpret_cast<void*>(at), huge_pages_for(bytes), MADV_HUGEPAGE);  // a hint: small pages do too
  return reinterpret_cast<void*>(at);
}

void worker_memory_free(void* at, size_t bytes) {
  if (at != nullptr) munmap(at, huge_pages_for(bytes));
}

Failure put_back_failed(const Failure& f) {
  Failure out = f;
  out.faults = f.faults.empty() ? fault_name(Fault::FIXTURE) : f.faults + "+" + fault_name(Fault::FIXTURE);
  if (f.faults.empty()) {
    out.routine = "-";
    out.line = "what the run changed could not be put back";
  }
  return out;
}

// ---- routine names ----

namespace {

std::string demangled(const std::string& mangled) {
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain != nullptr ? plain : mangled;
  std::free(plain);
  const size_t paren = name.find('(');
  if (paren != std::string::npos) name.resize(paren);
  return name;
}

std::string guest_name_at(const std::string& text, size_t at) {
  size_t end = at;
  while (end < text.size() && (std::isalnum(u8(text[end])) || text[end] == '_' || text[end] == ':'))
    ++end;
  return text.substr(at, end - at);
}

}  // namespace

std::string routine_named(const std::string& text) {
  // A "[null]" line, or a chain of the run-time's origin: "by guest::name (entry) < ...".
  if (const size_t by = text.find(" by guest::"); by != std::string::npos)
    return guest_name_at(text, by + 4);
  // A fatal line of a call through a bad word: the routine its return address lies in.
  if (const size_t ra = text.find("ra=0x"); ra != std::string::npos) {
    const u32 pc = u32(std::strtoul(text.c_str() + ra + 5, nullptr, 16));
    const u32 n = guest_function_upper_bound(guest_function_table, guest_function_count, pc);
    if (n > 0 && pc < guest_function_table[n - 1].end)
      return std::string("guest::") + guest_function_names[n - 1];
  }
  // A host backtrace (backtrace_symbols_fd: "program(mangled+0x..) [0x..]") or a sanitizer's
  // frames ("#3 0x... in guest::name(GuestContext&) file:line"): the first translated routine.
  for (const std::string& l : split(text, '\n')) {
    const size_t open = l.find('('), plus = l.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && l.compare(open + 1, 2, "_Z") == 0) {
      const std::string name = demangled(l.substr(open + 1, plus - open - 1));
      if (name.starts_with("guest::")) return guest_name_at(name, 0);
    }
    if (const size_t in = l.find(" in guest::"); in != std::string::npos)
      return guest_name_at(l, in + 4);
  }
  return "-";
}

// ---- options ----

std::string options_usage() {
  return "  --jobs N         worker processes (default: one per processor)\n"
         "  --sample         the fixed sample only (what CI runs)\n"
         "  --checks         each target's own checks only (its unmodified run)\n"
         "  --target NAME    this target (again for more; \"all\": every one), not the default ones\n"
         "  --wall-guard S   host seconds a run may take without ending (default 600)\n"
         "  --chunk N        cases handed to a worker at once (default 64)\n"
         "  --known FILE     the findings known: the status says only whether others came\n"
         "                   or a known one went\n"
         "  --known-out FILE the failures written in the known list's form\n"
         "  --keep DIR       each failed run's standard error kept in DIR (made when it is not\n"
         "                   there; relative to the folder the sweep starts in)\n"
         "  --journal FILE   the finished chunks kept in FILE as they come: the same command\n"
         "                   started again with it goes on where it stopped\n";
}

bool parse_options(std::vector<std::string>& args, Options* o, std::string* why) {
  std::vector<std::string> rest;
  // What a sweep runs depends on every argument but these (each with its value): a journal is
  // taken up again by a command that differs only in them.
  static const char* const NOT_KEYED[] = {"--jobs", "--wall-guard", "--known", "--known-out", "--keep", "--journal"};
  o->journal_key.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    if (std::find(std::begin(NOT_KEYED), std::end(NOT_KEYED), args[i]) != std::end(NOT_KEYED)) {
      ++i;
      continue;
    }
    o->journal_key += (o->journal_key.empty() ? "" : " ") + args[i];
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        *why = std::string(name) + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "--jobs") {
      const std::string* v = value("--jobs");
      if (v == nullptr) return false;
      o->jobs = std::atoi(v->c_str());
      if (o->jobs < 1) return *why = "--jobs takes a count of 1 or more", false;
    } else if (a == "--sample") {
      o->sample = true;
    } else if (a == "--checks") {
      o->checks_only = true;
    } else if (a == "--target") {
      const std::string* v = value("--target");
      if (v == nullptr) return false;
      o->only_targets.push_back(*v);
    } else if (a == "--wall-guard") {
      const std::string* v = value("--wall-guard");
      if (v == nullptr) return false;
      o->wall_guard_s = std::atof(v->c_str());
      if (!(o->wall_guard_s > 0)) return *why = "--wall-guard takes seconds above 0", false;
    } else if (a == "--known" || a == "--known-out" || a == "--keep") {
      const std::string* v = value(a.c_str());
      if (v == nullptr) return false;
      (a == "--known" ? o->known : a == "--keep" ? o->keep : o->known_out) = *v;
      if (a == "--keep") {
        // The workers' runs are made in folders of their own: the folder is the one named from
        // where the sweep starts.
        std::error_code ec;
        o->keep = std::filesystem::absolute(*v, ec).string();
        if (!ec) std::filesystem::create_directories(o->keep, ec);
        if (ec || !std::filesystem::is_directory(o->keep))
          return *why = "--keep " + *v + ": no folder there (" + (ec ? ec.message() : "not a folder") + ")",
                 false;
      }
    } else if (a == "--journal") {
      const std::string* v = value("--journal");
      if (v == nullptr) return false;
      std::error_code ec;
      o->journal = std::filesystem::absolute(*v, ec).string();
      if (ec) return *why = "--journal " + *v + ": " + ec.message(), false;
    } else if (a == "--chunk") {
      const std::string* v = value("--chunk");
      if (v == nullptr) return false;
      o->chunk = std::strtoull(v->c_str(), nullptr, 10);
      if (o->chunk == 0) return *why = "--chunk takes a count of 1 or more", false;
    } else {
      rest.push_back(a);
    }
  }
  args = rest;
  return true;
}

// ---- the worker ----

// What a fresh process holds, put back before each target as the test programs' main does
// before each test.
void process_reset() { test::process_state_reset(); }

namespace {

constexpr u64 CHECKS = ~u64(0);

std::string failure_message(size_t t, u64 index, const std::string& label, const Failure& f) {
  return "F\t" + std::to_string(t) + "\t" + std::to_string(index) + "\t" + field(label) + "\t" +
         field(f.faults) + "\t" + field(f.routine) + "\t" + field(f.line) + "\t" + field(f.kept, 4096);
}

// The prepared target's cases that this sweep runs, in case order.
std::vector<u64> runnable_cases(const Sweep& sweep, const Options& o) {
  std::vector<u64> out;
  for (u64 c = 0; c < sweep.cases(); ++c)
    if (!sweep.skipped(c) && (!o.sample || sweep.sampled(c))) out.push_back(c);
  return out;
}

[[noreturn]] void worker_main(Sweep& sweep, int commands, int results, const Options& o, pid_t parent) {
  // A worker, and each run's child, ends with its parent (a sweep stopped by a signal).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  // The worker's own lines (the machines' set-up and boot) are nobody's: each run keeps its own.
  const int null_fd = ::open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  dup2(null_fd, 2);
  ::close(null_fd);
  g_wall_guard_s = o.wall_guard_s;
  g_keep = o.keep;
  LineReader in(commands);
  bool up = false;
  size_t target = 0;
  std::vector<u64> runnable;  // the target's, once it is up
  const auto bring_up = [&](size_t t, std::string* why) {
    if (up && target == t) return true;
    if (up) sweep.finish();
    up = false;
    process_reset();
    if (!sweep.prepare(t, why)) return false;
    up = true;
    target = t;
    runnable = runnable_cases(sweep, o);
    return true;
  };
  for (;;) {
    std::string line;
    while (!in.next(&line))
      if (!in.fill()) {
        counts_written();
        test::remove_process_scratch();
        _exit(0);
      }
    const std::vector<std::string> f = split(line, '\t');
    if (f[0] == "Q") break;
    const size_t t = std::strtoull(f.size() > 1 ? f[1].c_str() : "0", nullptr, 10);
    std::string why;
    if (f[0] == "P") {
      if (!bring_up(t, &why)) {
        write_all(results, "X\t" + std::to_string(t) + "\t" + field(why) + "\n");
        continue;
      }
      const std::vector<Failure> failed = sweep.checks();
      for (const Failure& c : failed) write_all(results, failure_message(t, CHECKS, c.label, c) + "\n");
      std::string counts;
      for (const auto& [name, n] : sweep.counts())
        counts += (counts.empty() ? "" : ";") + name + "=" + std::to_string(n);
      write_all(results, "N\t" + std::to_string(t) + "\t" + std::to_string(sweep.cases()) + "\t" +
                             std::to_string(runnable.size()) + "\t" + std::to_string(failed.size()) + "\t" +
                             (counts.empty() ? "-" : counts) + "\n");
    } else if (f[0] == "R" && f.size() >= 4) {
      const u64 from = std::strtoull(f[2].c_str(), nullptr, 10), to = std::strtoull(f[3].c_str(), nullptr, 10);
      u64 runs = 0;
      std::vector<std::pair<std::string, u64>> counted;
      if (!bring_up(t, &why)) {
        write_all(results, "X\t" + std::to_string(t) + "\t" + field(why) + "\n");
      } else {
        // The chunk's cases: [from, to) of the target's runnable ones.
        const std::vector<u64> cases(runnable.begin() + std::ptrdiff_t(std::min<u64>(from, runnable.size())),
                                     runnable.begin() + std::ptrdiff_t(std::min<u64>(to, runnable.size())));
        sweep.run_cases(cases, [&](u64 c, const Failure& result) {
          ++runs;
          for (const auto& [name, n] : result.counted) add_count(counted, name, n);
          if (!result.faults.empty())
            write_all(results, failure_message(t, c, sweep.label(c), result) + "\n");
        });
      }
      write_all(results, "D\t" + std::to_string(t) + "\t" + f[2] + "\t" + f[3] + "\t" +
                             std::to_string(runs) + "\t" + counts_text(counted) + "\n");
    }
  }
  if (up) sweep.finish();
  counts_written();
  test::remove_process_scratch();
  _exit(0);
}

struct WorkerProc {
  pid_t pid = -1;
  int commands = -1;
  std::unique_ptr<LineReader> results;
  bool busy = false, alive = true;
  size_t up = ~size_t(0);  // the target it has up (by its number in `targets`), none at first
  std::vector<std::string> chunk_failed;  // the failure messages of the chunk it runs
  std::chrono::steady_clock::time_point given;  // when it was handed what it runs
};

struct TargetState {
  std::string name;
  bool counted = false, refused = false, checks_failed = false;
  u64 cases = 0, runnable = 0, next = 0;
  std::string why;
  std::vector<std::pair<std::string, u64>> counts;
  std::vector<std::pair<std::string, u64>> run_counts;  // what its runs counted
  double worker_s = 0;  // the seconds workers spent on it: its count and its chunks
};

// A long sweep's journal: its finished chunks, each with its failures, and each sitting's time,
// written as they come, so that a sweep stopped partway (a machine shut down, a session's end)
// is taken up again where it stopped. A chunk's lines go in one write, its failures before the
// line that says it is done: a journal cut anywhere holds whole chunks, and the cases of a
// chunk it does not end are run again.
struct Journal {
  struct Chunk {
    u64 to = 0, runs = 0;
    std::string counts;
    double worker_s = 0;
  };
  std::map<std::pair<size_t, u64>, Chunk> done;  // (sweep target, first case) -> the chunk
  std::vector<std::string> failed;               // the finished chunks' failure messages
  double earlier_s = 0;                          // the earlier sittings' time
  int sittings = 0;                              // the earlier ones
  FILE* out = nullptr;
};

// The program's bytes, by which a journal is told to be its own build's.
std::string program_hash() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  u64 h = 0xcbf29ce484222325ull;
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ u8(buf[i])) * 0x100000001b3ull;
    if (!in) break;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
  return text;
}

// Opens the journal at `path`, reading what an earlier sitting of the same sweep kept; false,
// with why, for a journal of another sweep or build, or one that cannot be written.
bool journal_open(Journal* j, const std::string& path, const std::string& key, std::string* why) {
  const std::string head = "tarvek sweep journal\t" + key + "\t" + program_hash();
  std::ifstream in(path);
  bool empty = true;
  if (in) {
    std::string line;
    double sitting_s = 0;
    std::vector<std::string> pending;
    for (bool first = true; std::getline(in, line); first = false) {
      if (first) {
        if (line != head)
          return *why = "--journal " + path + ": a journal of another sweep or another build of the program", false;
        empty = false;
        continue;
      }
      const std::vector<std::string> f = split(line, '\t');
      if (f[0] == "S") {
        // Failure lines the last sitting wrote no chunk line after are of no finished chunk.
        pending.clear();
        j->earlier_s += sitting_s;
        sitting_s = 0;
        ++j->sittings;
      } else if (f[0] == "T" && f.size() >= 2) {
        sitting_s = std::strtod(f[1].c_str(), nullptr);
      } else if (f[0] == "F") {
        pending.push_back(line);
      } else if (f[0] == "C" && f.size() >= 6) {
        Journal::Chunk c{std::strtoull(f[3].c_str(), nullptr, 10), std::strtoull(f[4].c_str(), nullptr, 10), f[5],
                         f.size() >= 7 ? std::strtod(f[6].c_str(), nullptr) : 0.0};
        j->done[{std::strtoull(f[1].c_str(), nullptr, 10), std::strtoull(f[2].c_str(), nullptr, 10)}] = c;
        for (std::string& p : pending) j->failed.push_back(std::move(p));
        pending.clear();
      }
    }
    j->earlier_s += sitting_s;
  }
  // A sitting stopped in the middle of a write leaves a line cut short: the next starts on its own.
  bool cut = false;
  if (!empty) {
    std::ifstream last(path, std::ios::binary | std::ios::ate);
    char c = '\n';
    if (last.tellg() > 0 && last.seekg(-1, std::ios::end) && last.get(c)) cut = c != '\n';
  }
  j->out = std::fopen(path.c_str(), "a");
  if (j->out == nullptr) return *why = "--journal " + path + ": " + std::strerror(errno), false;
  if (empty) std::fprintf(j->out, "%s\n", head.c_str());
  if (cut) std::fprintf(j->out, "\n");
  std::fprintf(j->out, "S\n");
  std::fflush(j->out);
  return true;
}

}  // namespace

int run_sweep(Sweep& sweep, const Options& options) {
  capture_fixture_failures();
  const auto started = std::chrono::steady_clock::now();
  const std::vector<std::string> names = sweep.targets();
  std::vector<std::string> wanted = options.only_targets;
  if (wanted.empty()) wanted = sweep.default_targets();
  if (std::find(wanted.begin(), wanted.end(), "all") != wanted.end()) wanted = names;
  std::vector<TargetState> targets;
  std::vector<size_t> target_of;  // index in `targets` -> the sweep's target
  for (size_t t = 0; t < names.size(); ++t) {
    if (std::find(wanted.begin(), wanted.end(), names[t]) == wanted.end()) continue;
    TargetState state;
    state.name = names[t];
    targets.push_back(state);
    target_of.push_back(t);
  }
  for (const std::string& only : wanted)
    if (std::find(names.begin(), names.end(), only) == names.end()) {
      std::fprintf(stderr, "no target %s (", only.c_str());
      for (size_t t = 0; t < names.size(); ++t) std::fprintf(stderr, "%s%s", t ? ", " : "", names[t].c_str());
      std::fprintf(stderr, ")\n");
      return 2;
    }
  const int jobs = std::max(1, std::min<int>(options.jobs > 0 ? options.jobs : processors(), 256));
  sweep.in_run(target_of);
  Journal journal;
  if (!options.journal.empty()) {
    std::string why;
    if (!journal_open(&journal, options.journal, sweep.title() + " " + options.journal_key, &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 2;
    }
    if (!journal.done.empty())
      std::fprintf(stderr, "[sweep] journal: %zu chunks done in %d earlier sittings (%.0f s)\n", journal.done.size(),
                   journal.sittings, journal.earlier_s);
  }

  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<WorkerProc> workers(static_cast<size_t>(jobs));
  const pid_t parent = getpid();
  for (WorkerProc& w : workers) {
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) {
      std::perror("pipe");
      return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      ::close(down[1]);
      ::close(up[0]);
      for (WorkerProc& other : workers)
        if (other.pid > 0) {
          ::close(other.commands);
          ::close(other.results->fd());
        }
      worker_main(sweep, down[0], up[1], options, parent);
    }
    ::close(down[0]);
    ::close(up[1]);
    w.pid = pid;
    w.commands = down[1];
    w.results = std::make_unique<LineReader>(up[0]);
  }

  std::vector<Failure> failures;
  std::vector<std::string> troubles;  // what the sweep could not do (a worker lost, a target refused)
  u64 runs = 0, runnable = 0;
  const auto local = [&](size_t sweep_target) {
    return size_t(std::find(target_of.begin(), target_of.end(), sweep_target) - target_of.begin());
  };
  // A failure message ("F", sweep target, case, label, faults, routine, line, kept) of target t.
  const auto failure_of = [&](const std::vector<std::string>& f, size_t t) {
    Failure failure;
    failure.target = target_of[t];
    failure.index = std::strtoull(f[2].c_str(), nullptr, 10);
    failure.label = f[3];
    failure.faults = f[4];
    failure.routine = f[5];
    failure.line = f[6];
    if (f.size() > 7 && f[7] != "-") failure.kept = f[7];
    return failure;
  };
  // What the journal's chunks ran, as though this sitting had.
  for (const auto& [at, chunk] : journal.done)
    if (const size_t t = local(at.first); t < targets.size()) {
      runs += chunk.runs;
      counts_add_text(targets[t].run_counts, chunk.counts);
      targets[t].worker_s += chunk.worker_s;
    }
  for (const std::string& line : journal.failed)
    if (const std::vector<std::string> f = split(line, '\t'); f.size() >= 7)
      if (const size_t t = local(std::strtoull(f[1].c_str(), nullptr, 10)); t < targets.size())
        failures.push_back(failure_of(f, t));
  size_t next_count = 0;  // the next target to count
  // A chunk of target i's runnable cases, when it has one left (one the journal holds is done).
  const auto give_chunk = [&](WorkerProc& w, size_t i) {
    TargetState& t = targets[i];
    if (options.checks_only || !t.counted || t.refused || t.checks_failed) return false;
    for (auto d = journal.done.find({target_of[i], t.next}); d != journal.done.end() && t.next < t.runnable;
         d = journal.done.find({target_of[i], t.next}))
      t.next = std::max(t.next + 1, d->second.to);
    if (t.next >= t.runnable) return false;
    const u64 to = std::min(t.runnable, t.next + options.chunk);
    write_all(w.commands, "R\t" + std::to_string(target_of[i]) + "\t" + std::to_string(t.next) +
                              "\t" + std::to_string(to) + "\n");
    t.next = to;
    w.busy = true;
    w.up = i;
    w.given = std::chrono::steady_clock::now();
    return true;
  };
  // A worker goes on with the target it has up while that has chunks left (bringing a target up
  // is a set-up and its reference runs), then counts the next, then helps with the others'.
  const auto give = [&](WorkerProc& w) {
    if (w.up < targets.size() && give_chunk(w, w.up)) return;
    if (next_count < targets.size()) {
      w.up = next_count;
      write_all(w.commands, "P\t" + std::to_string(target_of[next_count++]) + "\n");
      w.busy = true;
      w.given = std::chrono::steady_clock::now();
      return;
    }
    for (size_t i = 0; i < targets.size(); ++i)
      if (give_chunk(w, i)) return;
  };
  const auto all_counted = [&] {
    return std::all_of(targets.begin(), targets.end(), [](const TargetState& t) { return t.counted || t.refused; });
  };
  auto last_progress = std::chrono::steady_clock::now();
  for (;;) {
    for (WorkerProc& w : workers)
      if (w.alive && !w.busy) give(w);
    std::vector<pollfd> polls;
    std::vector<WorkerProc*> polled;
    for (WorkerProc& w : workers)
      if (w.alive && w.busy) {
        polls.push_back({w.results->fd(), POLLIN, 0});
        polled.push_back(&w);
      }
    if (polls.empty()) {
      // Nothing handed out: every target counted and every chunk given, or a count still owed
      // by a worker that could not take another (none left alive).
      if (all_counted() || std::none_of(workers.begin(), workers.end(), [](const WorkerProc& w) { return w.alive; }))
        break;
      continue;
    }
    const int ready = poll(polls.data(), polls.size(), 30000);
    if (ready < 0 && errno == EINTR) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_progress >= std::chrono::seconds(30)) {
      last_progress = now;
      const double sitting_s = std::chrono::duration<double>(now - started).count();
      std::fprintf(stderr, "[sweep] %llu of %llu runs, %zu failures, %.0f s\n", (unsigned long long)runs,
                   (unsigned long long)runnable, failures.size(), journal.earlier_s + sitting_s);
      if (journal.out != nullptr) {
        std::fprintf(journal.out, "T\t%.1f\n", sitting_s);
        std::fflush(journal.out);
      }
    }
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      WorkerProc& w = *polled[i];
      const bool more = w.results->fill();
      for (std::string line; w.results->next(&line);) {
        const std::vector<std::string> f = split(line, '\t');
        const size_t t = local(std::strtoull(f.size() > 1 ? f[1].c_str() : "0", nullptr, 10));
        if (t >= targets.size()) continue;
        TargetState& ts = targets[t];
        const double worked_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - w.given).count();
        if (f[0] == "N" && f.size() >= 6) {
          ts.worker_s += worked_s;
          ts.counted = true;
          ts.cases = std::strtoull(f[2].c_str(), nullptr, 10);
          ts.runnable = std::strtoull(f[3].c_str(), nullptr, 10);
          ts.checks_failed = std::strtoull(f[4].c_str(), nullptr, 10) != 0;
          if (!ts.checks_failed && !options.checks_only) runnable += ts.runnable;
          if (f[5] != "-")
            for (const std::string& kv : split(f[5], ';')) {
              const size_t eq = kv.find('=');
              ts.counts.emplace_back(kv.substr(0, eq), std::strtoull(kv.c_str() + eq + 1, nullptr, 10));
            }
          w.busy = false;
        } else if (f[0] == "F" && f.size() >= 7) {
          // A target's own checks are reported once, by the worker that counted it.
          const u64 index = std::strtoull(f[2].c_str(), nullptr, 10);
          if (index == CHECKS && ts.counted) continue;
          failures.push_back(failure_of(f, t));
          if (index != CHECKS) w.chunk_failed.push_back(line);
          // As it comes, too: a long sweep's failures need not wait for its end.
          std::fprintf(stderr, "[sweep] failed: %s %s %s %s\n", ts.name.c_str(), f[3].c_str(),
                       f[4].c_str(), f[5].c_str());
        } else if (f[0] == "X" && f.size() >= 3) {
          if (!ts.refused) troubles.push_back(ts.name + ": not brought up: " + f[2]);
          ts.refused = true;
          w.busy = false;
        } else if (f[0] == "D") {
          ts.worker_s += worked_s;
          runs += f.size() >= 5 ? std::strtoull(f[4].c_str(), nullptr, 10) : 0;
          if (f.size() >= 6) counts_add_text(ts.run_counts, f[5]);
          if (journal.out != nullptr && !ts.refused && f.size() >= 6) {
            std::string lines;
            for (const std::string& l : w.chunk_failed) lines += l + "\n";
            char took[32];
            std::snprintf(took, sizeof took, "\t%.2f", worked_s);
            lines += "C" + line.substr(1) + took + "\n";
            // With its time so far: a sitting stopped from outside loses no more than a chunk's.
            char at[32];
            std::snprintf(at, sizeof at, "T\t%.1f\n",
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            lines += at;
            std::fputs(lines.c_str(), journal.out);
            std::fflush(journal.out);
          }
          w.chunk_failed.clear();
          w.busy = false;
        }
      }
      if (!more) {
        w.alive = false;
        if (w.busy) troubles.push_back("a worker ended in the middle of its cases");
        w.busy = false;
      }
    }
  }
  for (WorkerProc& w : workers) {
    if (w.alive) write_all(w.commands, "Q\n");
    ::close(w.commands);
  }
  for (WorkerProc& w : workers) {
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(w.results->fd());
  }
  const double sitting_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double seconds = journal.earlier_s + sitting_s;
  if (journal.out != nullptr) {
    std::fprintf(journal.out, "T\t%.1f\n", sitting_s);
    std::fclose(journal.out);
  }

  // The failures in case order, each on one line; then the summary.
  std::sort(failures.begin(), failures.end(), [](const Failure& a, const Failure& b) {
    return std::pair(a.target, a.index + 1) < std::pair(b.target, b.index + 1);
  });
  for (const Failure& f : failures) {
    const std::string kept = f.kept.empty()               ? ""
                             : f.kept.starts_with("not kept") ? " (" + f.kept + ")"
                                                              : " (kept: " + f.kept + ")";
    std::printf("%s %s %s %s | %s%s\n", names[f.target].c_str(), f.label.c_str(), f.faults.c_str(),
                f.routine.c_str(), f.line.c_str(), kept.c_str());
  }
  for (const std::string& t : troubles) std::printf("sweep trouble: %s\n", t.c_str());
  // The known findings: each failure's line up to its " | ".
  std::vector<std::string> seen;
  for (const Failure& f : failures)
    seen.push_back(names[f.target] + " " + f.label + " " + f.faults + " " + f.routine);
  if (!options.known_out.empty()) {
    std::ofstream out(options.known_out);
    out << "# The failures of " << sweep.title() << (options.sample ? " --sample" : "")
        << ", as --known-out writes them: target, case, faults, routine.\n";
    for (const std::string& s : seen) out << s << "\n";
  }
  bool as_known = false;
  if (!options.known.empty()) {
    std::ifstream in(options.known);
    if (!in) {
      std::printf("sweep trouble: no list of known findings at %s\n", options.known.c_str());
      troubles.push_back("no list of known findings");
    }
    std::vector<std::string> known;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') known.push_back(line);
    size_t fresh = 0, gone = 0;
    for (const std::string& s : seen)
      if (std::find(known.begin(), known.end(), s) == known.end()) {
        std::printf("not known: %s\n", s.c_str());
        ++fresh;
      }
    for (const std::string& k : known)
      if (std::find(seen.begin(), seen.end(), k) == seen.end()) {
        std::printf("known, not seen (mended? take it off the list): %s\n", k.c_str());
        ++gone;
      }
    std::printf("known findings: %zu listed, %zu failures not listed, %zu listed not seen\n",
                known.size(), fresh, gone);
    as_known = fresh == 0 && gone == 0;
  }
  std::vector<std::pair<std::string, u64>> totals, run_totals;
  for (const TargetState& t : targets) {
    for (const auto& [name, n] : t.counts) add_count(totals, name, n);
    for (const auto& [name, n] : t.run_counts) add_count(run_totals, name, n);
  }
  std::string levels;
  for (const TargetState& t : targets) levels += (levels.empty() ? "" : " ") + t.name;
  std::printf("%s%s: targets %zu (%s)", sweep.title().c_str(), options.sample ? " (sample)" : "",
              targets.size(), levels.c_str());
  for (const auto& [name, n] : totals) std::printf(", %s %llu", name.c_str(), (unsigned long long)n);
  std::printf(", runs %llu", (unsigned long long)runs);
  for (const auto& [name, n] : run_totals) std::printf(", %s %llu", name.c_str(), (unsigned long long)n);
  std::printf(", failures %zu, time %.0f s, jobs %d", failures.size(), seconds, jobs);
  // A sweep taken up from its journal says over how many sittings its time was taken.
  if (journal.sittings > 0) std::printf(", sittings %d", journal.sittings + 1);
  std::printf("\n");
  std::fflush(stdout);
  // Where the time went, for the sweep's speed: each target's seconds of worker time.
  std::string spent;
  for (const TargetState& t : targets)
    if (t.worker_s > 0) spent += (spent.empty() ? "" : ", ") + t.name + " " + std::to_string(llround(t.worker_s));
  if (!spent.empty()) std::fprintf(stderr, "[sweep] worker seconds by target: %s\n", spent.c_str());
  return troubles.empty() && (failures.empty() || as_known) ? 0 : 1;
}

}  // namespace sweep

// The run-time's fatal stop ends the process through _Exit, past every handler. In a run, where
// the host was goes to standard error first, so that a fatal line that names no routine (a call
// through a word of 0 from a return address of 0) is told by the routine that made it.
extern "C" void _Exit(int status) noexcept {
  if (sweep::g_child_running) {
    static const char line[] = "\n[sweep] the fatal stop: the host was here\n";
    [[maybe_unused]] ssize_t w = ::write(2, line, sizeof line - 1);
    void* frames[48];
    backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
  }
  sweep::counts_written();
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}
