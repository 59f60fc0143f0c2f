// The heap sweep. For each level of sweep_levels.h and each guest heap (runtime/core/
// heap_refusal.h: the engine heap's bottom and top, the arenas selected on it, the sequencer
// arena's lending, the movie decoder's arena, the IOP heap), each block N that the unmodified run
// takes from that heap over the boot, the front end (the play phase's making), the level's load
// and 8 frames: the same run on a fresh machine with block N answering none, as the heap answers
// when it has no room; then the level left, loaded again and played for 8 frames, whose pictures
// after each frame and whose state after the last (sweep_state.h) must be a fresh machine's when
// the refusal came in the level's load or its frames (a block the boot or the front end could not
// have shapes the machine, which keeps what it lacked).
//
// Each run is forked at its refusal: a worker makes the unmodified run once for a chunk of
// blocks and forks a child at each one of them, which answers none and goes on from there.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/heap_refusal.h"
#include "runtime/core/types.h"
#include "tests/sweep/sweep_levels.h"
#include "tests/sweep/sweep_pictures.h"
#include "tests/sweep/sweep_runner.h"
#include "tests/sweep/sweep_state.h"

namespace sweep {

constexpr int HEAP_SWEPT_FRAMES = 8;
// A target's sample: about this many runs of each heap's blocks, at a fixed stride.
constexpr u64 HEAP_SAMPLE_RUNS = 6;

// The stages of the unmodified run whose blocks are swept, then what follows them in a run.
enum class Stage : u8 { BOOT, FRONT_END, LOAD, FRAMES, AFTER };
constexpr size_t SWEPT_STAGES = size_t(Stage::AFTER);
const char* stage_name(Stage s);

// For the sweep's own tests: in the run where block `nth` of `heap` answers none, a stand-in over
// the translated function at guest entry `entry` makes one fault of `kind` at its first call from
// then on (before it runs the function), as a routine that followed the refused block's 0 would:
// "read0" reads the word at address 0x10; "io" reads a word no device takes; "spin" never returns,
// passing the pump; "call0" calls through a word of 0.
struct HeapPlant {
  std::string kind;
  GuestHeap heap = GuestHeap::BOTTOM;
  u64 nth = 0;
  u32 entry = 0;
};
bool heap_plant_kind(const std::string& kind);
// The heap of that name (GUEST_HEAP_NAMES), COUNT for none.
GuestHeap heap_named(const std::string& name);

// What the sweep takes of each level: the heaps (empty: all), and when set, only the blocks
// numbered [first, second) of each.
struct HeapSelection {
  std::vector<GuestHeap> heaps;
  std::optional<std::pair<u64, u64>> blocks;
};

class HeapSweep final : public Sweep {
 public:
  // `from_start`: each run made from the machine's start with the switch's own refusal, not
  // forked at its block from the unmodified run (the same runs, told the long way).
  explicit HeapSweep(std::optional<HeapPlant> planted = std::nullopt, HeapSelection selection = {},
                     bool from_start = false);
  ~HeapSweep() override;
  std::string title() const override { return "heap sweep"; }
  std::vector<std::string> targets() const override;
  bool prepare(size_t t, std::string* why) override;
  void finish() override;
  u64 cases() const override;
  bool skipped(u64 c) const override;
  bool sampled(u64 c) const override;
  std::string label(u64 c) const override;
  void run(u64 c) override;
  bool restore(u64) override { return true; }
  void run_cases(const std::vector<u64>& cases,
                 const std::function<void(u64, const Failure&)>& ran) override;
  std::vector<std::pair<std::string, u64>> counts() const override;
  std::vector<Failure> checks() override;

  // A block of the unmodified run, as its reference run saw it.
  struct Block {
    GuestHeap heap = GuestHeap::BOTTOM;
    Stage stage = Stage::BOOT;
    u64 nth = 0;
    u32 bytes = 0;
    std::string caller;  // the routine that asked for it
  };
  // Where the blocks the reference run saw are kept for the worker.
  struct Shared;

  // The watch over every heap's blocks (heap_refusal.watch), through the sweep being run.
  static bool watch(GuestHeap heap, u64 nth, u32 bytes);

 private:
  bool selected(const Block& b) const;
  bool machine_fresh(std::string* why);
  // The run up to the end of the 8 frames: the boot, the front end, the level's load, its
  // frames (their pictures into `pictures` when given). How its play ended.
  enum class Played : u8 { FRAMES, LEFT, ENDED };
  Played drive(Picture* pictures);
  // The level played: its 8 frames, or the level left for the menus on its own (a level whose
  // main pack is refused does), or the run ended. `compare`: its pictures against the fresh
  // machine's.
  Played play(const std::string& which, bool compare, Picture* pictures);
  // A run's rest once its drive ended: the level left, loaded again and played.
  void after_drive(Played played, bool compare);
  // The stage and phase from here on (in a run, the runner's phase too).
  void stage(Stage s, Phase p, const std::string& what);
  bool refuse_here(GuestHeap heap, u64 nth, u32 bytes);
  void plant() const;

  std::optional<HeapPlant> planted_;
  HeapSelection selection_;
  bool from_start_ = false;
  std::unique_ptr<SweptLevel> machine_;
  size_t target_ = 0;
  bool fresh_ = false;  // the machine set up, not booted
  std::vector<Block> blocks_;  // in case order: by heap, then number
  u64 per_heap_[size_t(GuestHeap::COUNT)] = {};
  u64 per_stage_[SWEPT_STAGES] = {};
  // What the watch does: notes each block (the reference run), forks a run at each pending one
  // (the worker's drive), or nothing more (a run's child, past its refusal).
  enum class Mode : u8 { OFF, NOTE, FORK, REFUSED };
  Mode mode_ = Mode::OFF;
  // The run in progress: where it is, and in a child, the block it refused.
  bool in_run_ = false;
  Stage stage_ = Stage::BOOT;
  Phase phase_ = Phase::NONE;
  std::string what_;
  u64 passes_ = 0, phase_from_ = 0;
  std::optional<u64> mine_;  // the case of this child
  // The cases the worker's drive forks at, each heap's by number, and the next of each.
  std::vector<u64> pending_[size_t(GuestHeap::COUNT)];
  size_t next_pending_[size_t(GuestHeap::COUNT)] = {};
  const std::function<void(u64, const Failure&)>* ran_ = nullptr;
  // The blocks the reference run noted and the fresh machine's pictures, in memory the reference
  // run's child shares.
  Shared* shared_ = nullptr;
  Picture* reference_ = nullptr;
  KeptPictures kept_;  // the worker's own copy of reference_'s pictures
  MachineState* again_state_ = nullptr;  // the fresh machine's after its level's play again
  std::vector<Failure> reference_failed_;
};

// `tarvek_sweep heap [options]`: the program's heap sweep; its exit status.
int heap_sweep_main(std::vector<std::string> args);

}  // namespace sweep
