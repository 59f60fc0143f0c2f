// The machinery every sweep shares. A parent process hands the cases of each target (a level,
// a heap) to a pool of worker processes in chunks of the cases it runs (those not skipped, and of
// a sample those it takes); a worker brings a target up once (it counts the target, then takes
// that target's chunks while it has any left, so that a target is brought up again only by a
// worker that helps with it), and forks one child per case from the state its cases need; the
// child makes its run under the oracles below and reports to the worker over a pipe; the worker
// puts back what the child changed, whatever happened, and tells the parent each failure. The
// parent prints the failures in case order, then a summary, and ends with status 0 only when
// none failed.
//
// The oracles of every run: no "[null]" line (null_page_reach), no "[io]" line (io_unclaimed),
// the run does not end (a fatal stop, a call through a word no function starts at, a signal, a
// sanitizer report, the main loop's end), no phase outlives its budget of guest time (pump
// passes, a millisecond each: never wall-clock), and what the sweep itself checks (a picture
// or the machine's state that differs from a fresh machine's). A generous wall-clock guard in the
// worker catches only a host loop that never reaches the pump. A change the sweep cannot make or
// put back (a file it cannot write) fails the run as the fixture's, never passes it.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/types.h"

namespace sweep {

// What spoiled a run.
enum class Fault : u8 {
  NULL_PAGE,      // a load or store in the page at address 0
  IO,             // a load or store that neither guest memory nor a device took
  RUN_ENDED,      // a fatal stop, a signal, a sanitizer report, the main loop's end
  BOOT_NO_END,    // a phase past its budget of guest time
  LOAD_NO_END,
  FRAME_NO_END,
  LEAVE_NO_END,
  FRAMES_DIFFER,  // the pictures after the run are not a fresh machine's
  STATE_DIFFERS,  // the machine's state after the run is not a fresh machine's (sweep_state.h)
  HOST_LOOP,      // past the worker's wall-clock guard without a pass of the pump
  FIXTURE,        // a set-up step of the machine said no, or a change could not be made or put back
};
const char* fault_name(Fault f);

// The phases of a run, each with its budget of guest time in pump passes.
enum class Phase : u8 { NONE, BOOT, LOAD, FRAME, LEAVE };
// A synthesized level boots in about 0.6 s of guest time, loads in 0.2 s, leaves in 0.3 s and
// plays a frame in 34 ms: each budget is far past what a run that ends takes, and a run that
// does not end costs its budget's vertical blanks (the load screen drawn at each), about a
// third of a host second for each second of guest time.
constexpr u64 BOOT_BUDGET = 30000, LOAD_BUDGET = 30000, FRAME_BUDGET = 10000, LEAVE_BUDGET = 30000;

// The child's side of a run: the sweep's run body calls these.
namespace run {
// The phase from here on, `passes` of it already made. `what` names it in the report ("frame
// 3 of the swept level").
void phase(Phase p, const std::string& what = "", u64 passes = 0);
// One pass of the pump (the machine's pacer): past the phase's budget the run is reported and
// the child ends.
void paced();
// A fault the sweep itself saw.
void fault(Fault f, const std::string& routine, const std::string& line);
// One more of what the run counts for the summary ("state-not-compared"), summed over the runs.
void count(const std::string& name);
// The word of guest RAM (any view) whose value the run's first fault is about: the case is run
// once more, from the same state, with the word watched, and the fault names the translated
// function of the last store into it (none when no store through a guest store reached it).
void fault_word(u32 address);
// Whether the machine's set-up steps (the fixture's assertions) said nothing since the run began
// or since the last call; when they did, a FIXTURE fault naming `step` is reported.
bool fixture_said_yes(const std::string& step);
// The end of the run: its report to the worker, and the child's exit.
[[noreturn]] void end();
}  // namespace run

// The fixture's assertions that failed in this process so far (outside any test), the latest's
// message in `*last`.
u64 fixture_failures(std::string* last = nullptr);

// One failed run as the parent reports it.
struct Failure {
  size_t target = 0;
  u64 index = 0;       // the case; the sweep's own checks of a target use ~0
  std::string label;   // the case's columns ("LEVELS/L01.WLD 0x000010 0x00000000")
  std::string faults;  // fault names joined by '+', the first seen first
  std::string routine;
  std::string line;
  std::string kept;    // where the run's standard error was kept (--keep), why it was not, or empty
  std::vector<std::pair<std::string, u64>> counted;  // what the run counted (run::count)
  u32 fault_word = 0;  // the word of its first fault (run::fault_word), 0 for none
  std::string writer;  // in the watched run: the routine of the word's last store, or empty
};

// What a sweep gives the runner, all in a worker (the names also in the parent) but `run`,
// which a forked child makes.
class Sweep {
 public:
  virtual ~Sweep() = default;
  virtual std::string title() const = 0;
  virtual std::vector<std::string> targets() const = 0;
  // Those a run that names none takes.
  virtual std::vector<std::string> default_targets() const { return targets(); }
  // Before the workers start: the targets this run sweeps, by their number in targets().
  virtual void in_run(const std::vector<size_t>& /*targets*/) {}
  // Brings target t up in this process (a fresh worker, or one whose last target `finish` took
  // down). False, with `*why`, when it cannot.
  virtual bool prepare(size_t t, std::string* why) = 0;
  virtual void finish() = 0;
  // The prepared target's cases: how many, which need no run (it would be the unmodified run),
  // which a sample takes, their columns.
  virtual u64 cases() const = 0;
  virtual bool skipped(u64 c) const = 0;
  virtual bool sampled(u64 c) const = 0;
  virtual std::string label(u64 c) const = 0;
  // The run of case c, in its child (the runner's oracles watch it).
  virtual void run(u64 c) = 0;
  // In the worker once case c's child ended, however: what the child may have changed goes back.
  // False when it could not be (the case's run then fails as the fixture's).
  virtual bool restore(u64 c) = 0;
  // Makes the runs of `cases`, in order, each through fork_run from whatever state the sweep
  // brings its machine to, telling `ran` each one's result. By default each is forked from the
  // prepared state and makes `run`.
  virtual void run_cases(const std::vector<u64>& cases,
                         const std::function<void(u64, const Failure&)>& ran);
  // The prepared target's counts for the summary ({"files", 11}, ...), summed over targets.
  virtual std::vector<std::pair<std::string, u64>> counts() const = 0;
  // The prepared target's own checks, before its cases (a sweep whose unmodified run fails has
  // no case worth running): the failures, empty when they pass.
  virtual std::vector<Failure> checks() { return {}; }
};

// Forks a run from here. In the child it returns true: the run goes on from this point under the
// oracles and ends with run::end(). In this process it returns false once the child ended, with
// what the run spoiled in `*out` (no faults: it passed).
bool fork_run(Failure* out);
// Memory of this process's own (zeroed) for what the runs it forks read, or nullptr: in huge pages
// where the kernel gives them, so that a fork hands a child its few page-table entries and the
// child reads it without mapping it in (memory shared with a child is mapped in again by each).
void* worker_memory(size_t bytes);
void worker_memory_free(void* at, size_t bytes);
// `f` (a run's result) once what its run changed could not be put back: a failure of the fixture.
Failure put_back_failed(const Failure& f);
// A run in a child of this process, from its present state: `body` is the run.
Failure run_in_child(const std::function<void()>& body);

struct Options {
  int jobs = 0;             // 0: one per processor this process may use
  bool sample = false;      // the fixed sample only
  bool checks_only = false; // each target's own checks, no case
  std::vector<std::string> only_targets;  // empty: the sweep's default ones; "all": every one
  double wall_guard_s = 600;
  u64 chunk = 64;           // cases per hand-out
  // The findings a run is known to give (one "target case faults routine" per line, as a
  // failure's line starts): with it the status is 0 when the failures are just those; every
  // other failure, and every known one not seen, is said.
  std::string known;
  std::string known_out;    // where the failures are written in that form
  std::string keep;         // a folder that keeps each failed run's standard error (absolute)
  // A file that keeps the finished chunks (their runs, counts and failures) and the time taken,
  // so that a sweep stopped partway goes on from there when started again with the same
  // command and program (absolute; empty: none).
  std::string journal;
  std::string journal_key;  // the arguments that choose the cases (not --jobs, --keep, ...)
};
// What a fresh process holds (diagnostic limits, cached switches, the clock, the window, the
// script log, the frame count), put back: the runner does it before each target, a sweep that
// sets its machine up again within a target before each set-up.
void process_reset();

// Parses the runner's options from argv (removing them); false with a message on a bad one.
bool parse_options(std::vector<std::string>& args, Options* options, std::string* why);
std::string options_usage();

// Runs the sweep; the process's exit status.
int run_sweep(Sweep& sweep, const Options& options);

// The innermost translated routine a report line or a host backtrace names ("guest::name"), or
// "-": from a "[null]" line's "by ...", a fatal line's "ra=0x...", a backtrace's frames.
std::string routine_named(const std::string& text);

}  // namespace sweep
