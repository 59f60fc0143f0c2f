// The file sweep. For each level of sweep_levels.h, each file below its data root, each 32-bit
// word of the file in turn (by file offset) and each of the values 0, 0xffffffff, 0x7fffffff,
// 0x80000000 and the word plus the file's size: the level loaded on a fresh machine with that
// word replaced, played for 8 frames and left; the file put back; the sound level loaded and
// played for 8 frames, whose pictures must be a fresh machine's. And for each file the same with
// the file missing, cut to 8 bytes, and filled with 0xbb (its size kept).
//
// A run whose file is the same as the level's own is no run: a value that is the word's, a cut
// of a file of 8 bytes or less, a word of a file the unmodified level never opens (whatever it
// holds, the run is the unmodified run). A file the boot reads (the engine's configuration)
// shapes the machine itself: its runs boot after the change, and the sound level's pictures
// after them are not compared (the machine keeps what it read). A file the same as an earlier
// level's is swept in that level only.
#pragma once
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

namespace sweep {

constexpr int SWEPT_FRAMES = 8;
constexpr u32 SWEPT_VALUES[] = {0u, 0xffffffffu, 0x7fffffffu, 0x80000000u};
constexpr u32 VALUES_PER_WORD = 5;  // the four above and the word plus the file's size
// A file's sample: about this many of its word runs, at a fixed stride.
constexpr u64 SAMPLE_RUNS_PER_FILE = 12;

// For the sweep's own tests: a stand-in over the translated function at guest entry `entry`
// that, the first time it finds the word of `file` (below the data root) at `offset` holding
// `value`, makes one fault of `kind` before it runs the function: "read0" reads the word at
// address 0; "io" reads a word no device takes; "spin" never returns, passing the pump; "call0"
// calls through a word of 0; "leftover" changes the red of the engine variable of the clear
// colour, which the machine keeps from its boot on and each level's load reads: the next level
// clears its pictures otherwise. A run forked inside the load has its stand-in from there on.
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
  void restore(u64 c) override;
  void run_cases(const std::vector<u64>& cases,
                 const std::function<void(u64, const Failure&)>& ran) override;
  std::vector<std::pair<std::string, u64>> counts() const override;
  std::vector<Failure> checks() override;

  // A level's file as the sweep plans its runs.
  struct File {
    std::string name;  // below the data root, '/' between folders
    std::vector<u8> bytes;
    bool boot_reads = false;  // opened by the boot
    bool read = false;        // opened by the unmodified run
    // The same, name and bytes, as a file of a level before it in the list: its runs are made
    // there (a run of it here would differ only by the other files, which are swept each in
    // their own level).
    bool swept_before = false;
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

 private:
  bool selected(const Case& k) const;
  void apply(const Case& k) const;
  void put_back(const Case& k) const;
  // Where the worker's machine is: set up (its files written), booted, or somewhere past (the
  // play phase made, a level loaded: it is made afresh for the next runs).
  enum class State : u8 { DOWN, SET_UP, BOOTED, PAST };
  bool machine_at(State s, std::string* why);
  // What follows the swept level's load in a run: its frames, its leave, the file put back, the
  // sound level's load and frames.
  void after_swept_load(const Case& k);
  // The play of the level (the swept one, or the sound one when `compare`), under the oracles:
  // its 8 frames played, or the level left for the menus on its own (a level whose main pack is
  // refused does), or the run ended.
  enum class Played : u8 { FRAMES, LEFT, ENDED };
  Played play(const char* which, bool compare);
  void plant() const;

  std::optional<Planted> planted_;
  FileSelection selection_;
  std::unique_ptr<SweptLevel> machine_;
  size_t target_ = 0;
  State state_ = State::DOWN;
  // The pacer's passes from the start of a load, and what the pacer does at each.
  u64 passes_ = 0;
  std::function<void()> at_pass_;
  std::vector<File> files_;
  // The fresh machine's pictures, in memory the reference run's child shares.
  Picture* reference_ = nullptr;
};


}  // namespace sweep
