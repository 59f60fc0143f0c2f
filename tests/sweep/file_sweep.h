// The file sweep. For each level of sweep_levels.h, each file below its data root, each 32-bit
// word of the file in turn (by file offset) and each of its values (SWEPT_VALUES): the level
// loaded on a fresh machine with that word replaced, played for 8 frames and left; the file put
// back; the sound level loaded and played for 8 frames, whose pictures after each frame and whose
// state after the last (sweep_state.h) must be a fresh machine's. And for each file the same with
// the file missing, cut to 8 bytes, and filled with 0xbb (its size kept).
//
// A run whose file is the same as the level's own is no run: a value that is the word's, a cut
// of a file of 8 bytes or less, a word of a file the unmodified level never opens, or whose bytes
// no reader of the unmodified run reads (file_reads.h; whatever it holds, the run is the
// unmodified run); and two values that give the word alike are one run. A
// file read before the level's load (the engine's configuration, which the boot reads; the front
// end's packs, read as the play phase is made) shapes the machine itself: once the file is put
// back the machine starts again (set up afresh over the same files), boots and makes its play
// phase before the sound level's load, which is then a fresh machine's first; the runs of a file
// the boot reads boot after the change. A file the same as an earlier level's is swept in that
// level only, when that level is swept in the same run.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/types.h"
#include "runtime/gs/vram.h"
#include "tests/sweep/sweep_levels.h"
#include "tests/sweep/sweep_pictures.h"
#include "tests/sweep/sweep_runner.h"
#include "tests/sweep/sweep_state.h"

namespace sweep {

constexpr int SWEPT_FRAMES = 8;
// The values of a word, in the order they are tried: 0, 0xffffffff, 0x7fffffff, 0x80000000 and
// the word plus the file's size; each of its bytes set to 0xff, to 0x80 and to 0x01; each of its
// halves set to 0xffff and to 0x8000; and 1, 2, -2, the word less 1, the word plus 1, the word
// times 2 and 0x10000.
constexpr u32 VALUES_PER_WORD = 28;
// Value v of `word` in a file of `size` bytes.
u32 swept_value(u32 word, u32 size, u32 v);
// A file's sample: about this many of its word runs, at a fixed stride.
constexpr u64 SAMPLE_RUNS_PER_FILE = 6;

// For the sweep's own tests: a stand-in over the translated function at guest entry `entry`
// that, the first time it finds the word of `file` (below the data root) at `offset` holding
// `value`, makes one fault of `kind` before it runs the function: "read0" reads the word at
// address 0; "io" reads a word no device takes; "spin" never returns, passing the pump; "call0"
// calls through a word of 0; "leftover" changes the red of the engine variable of the clear
// colour, which the machine keeps from its boot on and each level's load reads: the next level
// clears its pictures otherwise; "kernel" reads a field through the kernel segment's view of the
// page (0x80000010), "wrap" one of a reference of 0x7fffffff (+0x15, on past the end of the user
// segment); "mirror" stores into the scratchpad's mirror past its 16 KiB (0x70004010); "gsarea"
// changes a word of the GS memory area that nothing the levels draw reads (its tenth persistent
// slot): the next level shows a fresh machine's pictures with it; "leave" has every level loaded
// from then on leave for the menus, also after the machine starts again (as state of the
// process that outlives a machine would). "peek" is a reader of the word in guest memory, in the
// unmodified run too: at each call it loads the word where the file service last landed it and,
// the first time that holds `value`, reads the word at address 0. A run forked inside the load
// has its stand-in from there on.
struct Planted {
  std::string kind, file;
  u32 offset = 0, value = 0, entry = 0;
};
// The kinds a plant may be.
bool planted_kind(const std::string& kind);

// What the sweep takes of each level: `files`, the files swept (names below the data root;
// empty: all); `words`, when set, the byte offsets [first, second) of the words swept, and no
// change of a whole file; `no_words`, only the changes of whole files; `same_too`, the files the
// same as an earlier level's as well.
struct FileSelection {
  std::vector<std::string> files;
  std::optional<std::pair<u32, u32>> words;
  bool no_words = false;
  bool same_too = false;  // also the files the same as an earlier level's
};

class FileSweep final : public Sweep {
 public:
  explicit FileSweep(std::optional<Planted> planted = std::nullopt, FileSelection selection = {});
  ~FileSweep() override;
  std::string title() const override { return "file sweep"; }
  std::vector<std::string> targets() const override;
  bool prepare(size_t t, std::string* why) override;
  void finish() override;
  u64 cases() const override;
  bool skipped(u64 c) const override;
  bool sampled(u64 c) const override;
  std::string label(u64 c) const override;
  void run(u64 c) override;
  bool restore(u64 c) override;
  void run_cases(const std::vector<u64>& cases,
                 const std::function<void(u64, const Failure&)>& ran) override;
  std::vector<std::pair<std::string, u64>> counts() const override;
  std::vector<Failure> checks() override;

  // A level's file as the sweep plans its runs.
  struct File {
    std::string name;  // below the data root, '/' between folders
    std::vector<u8> bytes;
    bool boot_reads = false;  // opened by the boot
    bool before_load = false; // opened as the play phase is made, before the level's load
    bool read = false;        // opened by the unmodified run
    // The same, name and bytes, as a file of a level before it in the list that this run sweeps:
    // its runs are made there (a run of it here would differ only by the other files, which are
    // swept each in their own level).
    bool swept_before = false;
    // The same as a file of a level before it that this run does not sweep: swept here.
    bool for_level_not_run = false;
    // The pass of the pump (from the start of the level's load) at which the load had opened
    // it, 0 when that was before the first: each of its runs is forked from the pass before.
    u64 opened_at = 0;
    u64 first = 0;            // its first case
    u32 words() const;
    u64 case_count() const { return 3 + u64(words()) * VALUES_PER_WORD; }
  };
  enum class Change : u8 { MISSING, CUT, FILLED, WORD };
  struct Case {
    const File* file = nullptr;
    Change change = Change::WORD;
    u32 offset = 0, value = 0;
  };
  Case decode(u64 c) const;
  void in_run(const std::vector<size_t>& targets) override { in_run_ = targets; }

 private:
  bool selected(const Case& k) const;
  // Whether no reader of the unmodified run reads the case's word (file_reads.h).
  bool unread(const Case& k) const;
  // Whether value v of the case's word gives a word an earlier value gives.
  bool same_as_earlier_value(const Case& k, u64 c) const;
  // The change made or put back; false (with `*why`) when a file could not be written.
  bool apply(const Case& k, std::string* why) const;
  bool put_back(const Case& k, std::string* why) const;
  // Where the worker's machine is: set up (its files written), booted, its play phase made, or
  // somewhere past (a level loaded: it is made afresh for the next runs). A machine is brought
  // only on, up this order; back, it is set up afresh.
  enum class State : u8 { DOWN, SET_UP, BOOTED, MADE, PAST };
  bool machine_at(State s, std::string* why);
  // What follows the swept level's load in a run: its frames, its leave, the file put back, the
  // sound level's load and frames.
  void after_swept_load(const Case& k);
  // The play of the level (the swept one, or the sound one when `compare`), under the oracles:
  // its 8 frames played, or the level left for the menus on its own (a level whose main pack is
  // refused does), or the run ended. With `state`, the machine's after the last frame must be it.
  enum class Played : u8 { FRAMES, LEFT, ENDED };
  Played play(const char* which, bool compare, const MachineState* state = nullptr);
  void plant() const;

  std::vector<size_t> in_run_;
  std::optional<Planted> planted_;
  FileSelection selection_;
  std::unique_ptr<SweptLevel> machine_;
  size_t target_ = 0;
  State state_ = State::DOWN;
  // The pacer's passes from the start of a load, and what the pacer does at each.
  u64 passes_ = 0;
  std::function<void()> at_pass_;
  std::vector<File> files_;
  // The files each level's fixture writes (below the data root), by level, as this process read
  // them.
  std::map<size_t, std::map<std::string, std::vector<u8>>> level_files_;
  // The fresh machine's pictures, its state after the level's first play and after it was left,
  // loaded again and played, in memory the reference run's child shares.
  Picture* reference_ = nullptr;
  KeptPictures kept_;  // the worker's own copy of reference_'s pictures
  MachineState* first_state_ = nullptr;
  MachineState* again_state_ = nullptr;
};


}  // namespace sweep
