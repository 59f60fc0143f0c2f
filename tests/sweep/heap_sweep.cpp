#include "tests/sweep/heap_sweep.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/core/call_overrides.h"
#include "runtime/core/calls.h"
#include "runtime/core/memory.h"
#include "runtime/gs/gif.h"

namespace sweep {

// The blocks the reference run's child notes, in the order it asks for them.
struct HeapSweep::Shared {
  static constexpr u32 MAX_BLOCKS = 1u << 16;
  struct Noted {
    u8 heap, stage;
    u32 bytes;
    u64 nth;
    char caller[48];
  };
  u32 count = 0;
  u32 lost = 0;  // past MAX_BLOCKS
  Noted noted[MAX_BLOCKS];
  Handover again;  // where the fresh machine's load again starts from
};

namespace heap_sweep_detail {

HeapSweep* g_running = nullptr;  // the sweep whose watch is installed

constexpr const char* STAGE_NAMES[] = {"boot", "front-end", "load", "frames", "after"};

// The routines that hand a block on for another: the one that asked is past them.
bool allocator_routine(const std::string& name) {
  for (const char* a : {"heap_alloc", "heap_alloc_aligned", "heap_alloc_top", "seq_arena_lend",
                        "movie_mem_alloc", "iopheap_alloc"})
    if (name == a) return true;
  return name.starts_with("sif");  // the SIF client's calls under the IOP heap's
}

// The innermost translated routine on the host's call chain that is no allocator, or "-".
std::string block_caller() {
  void* frames[48];
  const int n = backtrace(frames, 48);
  for (int i = 1; i < n; ++i) {
    Dl_info info;
    if (!dladdr(frames[i], &info) || info.dli_sname == nullptr) continue;
    int status = 0;
    char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && plain != nullptr ? plain : info.dli_sname;
    std::free(plain);
    if (!name.starts_with("guest::")) continue;
    if (const size_t paren = name.find('('); paren != std::string::npos) name.resize(paren);
    if (name.ends_with("_entry")) name.resize(name.size() - 6);
    if (allocator_routine(name.substr(7))) continue;
    return name;
  }
  return "-";
}

constexpr u32 FRONT_END_PHASE = 3;  // the phase a level leaves for when it goes to the menus

}  // namespace heap_sweep_detail

using namespace heap_sweep_detail;

const char* stage_name(Stage s) { return STAGE_NAMES[size_t(s)]; }

bool heap_plant_kind(const std::string& kind) {
  for (const char* k : {"read0", "io", "spin", "call0"})
    if (kind == k) return true;
  return false;
}

GuestHeap heap_named(const std::string& name) {
  for (size_t h = 0; h < size_t(GuestHeap::COUNT); ++h)
    if (name == GUEST_HEAP_NAMES[h]) return GuestHeap(h);
  return GuestHeap::COUNT;
}

HeapSweep::HeapSweep(std::optional<HeapPlant> planted, HeapSelection selection, bool from_start)
    : planted_(std::move(planted)), selection_(std::move(selection)), from_start_(from_start) {}

HeapSweep::~HeapSweep() {
  if (reference_ != nullptr) munmap(reference_, sizeof(Picture) * HEAP_SWEPT_FRAMES + sizeof(Shared));
  state_unshare(again_state_);
  if (g_running == this) {
    g_running = nullptr;
    heap_refusal.watch = nullptr;
  }
}

std::vector<std::string> HeapSweep::targets() const {
  std::vector<std::string> out;
  for (const SweepLevel& l : sweep_levels()) out.push_back(l.name);
  return out;
}

bool HeapSweep::watch(GuestHeap heap, u64 nth, u32 bytes) {
  return g_running != nullptr && g_running->refuse_here(heap, nth, bytes);
}

void HeapSweep::stage(Stage s, Phase p, const std::string& what) {
  stage_ = s;
  phase_ = p;
  what_ = what;
  phase_from_ = passes_;
  if (in_run_) run::phase(p, what);
}

bool HeapSweep::machine_fresh(std::string* why) {
  if (machine_ != nullptr && fresh_) return true;
  if (machine_ != nullptr) machine_->tear_down();
  machine_.reset();
  fresh_ = false;
  process_reset();
  machine_ = sweep_levels()[target_].make();
  const u64 before = fixture_failures();
  std::string said;
  machine_->set_up();  // the machine's start: every heap numbers its blocks from 1
  if (fixture_failures(&said) != before) return *why = "the set-up said no: " + said, false;
  machine_->on_pace = [this] {
    ++passes_;
    run::paced();
  };
  g_running = this;
  heap_refusal.watch = &HeapSweep::watch;
  fresh_ = true;
  return true;
}

HeapSweep::Played HeapSweep::play(const std::string& which, bool compare, Picture* pictures) {
  static Picture* seen = new Picture;
  if (in_run_ && !run::fixture_said_yes(which + "'s load")) return Played::ENDED;
  const bool first = stage_ < Stage::FRAMES;
  for (int i = 0; i < HEAP_SWEPT_FRAMES; ++i) {
    const std::string frame = "frame " + std::to_string(i + 1) + " of " + which;
    stage(first ? Stage::FRAMES : Stage::AFTER, Phase::FRAME, frame);
    if (!machine_->frame()) {
      if (!in_run_) return Played::ENDED;
      const u32 next = machine_->next_phase();
      if (next == FRONT_END_PHASE && !compare) return Played::LEFT;
      if (next == FRONT_END_PHASE)
        run::fault(Fault::FRAMES_DIFFER, "-", frame + ": the level left for the menus");
      else
        run::fault(Fault::RUN_ENDED, "-",
                   "the main loop ended at " + frame + " (its phase left for phase " +
                       std::to_string(next) + ")");
      return Played::ENDED;
    }
    if (pictures != nullptr) {
      picture_take(&pictures[i]);
    } else if (compare) {
      if (!picture_shows(kept_[i])) {
        picture_take(seen);
        run::fault(Fault::FRAMES_DIFFER, "-", frame + ": " + picture_difference(*seen, kept_[i]));
        compare = false;  // the first frame that differs says it
      }
    } else {
      gif_wait_idle();  // as the pictures are taken: the GS has drawn what the frame queued
    }
  }
  return Played::FRAMES;
}

HeapSweep::Played HeapSweep::drive(Picture* pictures) {
  passes_ = 0;
  fresh_ = false;
  stage(Stage::BOOT, Phase::BOOT, "the boot");
  machine_->boot();
  if (in_run_ && !run::fixture_said_yes("the boot")) return Played::ENDED;
  // A level of more content has the front end load its data here.
  stage(Stage::FRONT_END, Phase::LOAD, "the play phase's making");
  machine_->make_play_phase();
  stage(Stage::LOAD, Phase::LOAD, "the level's load");
  machine_->enter_level();
  return play("the level", false, pictures);
}

void HeapSweep::after_drive(Played played, bool compare) {
  if (played == Played::ENDED) return;
  if (played == Played::FRAMES) {
    stage(Stage::AFTER, Phase::LEAVE, "the level's leave");
    machine_->leave_level();
  }
  // The machine's state after it is compared with a fresh machine's when the load again starts at
  // the same guest time (sweep_state.h).
  const bool timed_alike = compare && handover_join(shared_->again);
  if (compare && !timed_alike) run::count("state-not-compared-at-another-time");
  stage(Stage::AFTER, Phase::LOAD, "the level's load again");
  machine_->enter_level();
  if (play("the level played again", compare, nullptr) == Played::FRAMES && compare && timed_alike)
    state_check(*again_state_, "after frame " + std::to_string(HEAP_SWEPT_FRAMES) + " of the level played again");
  stage(Stage::AFTER, Phase::NONE, "");
}

bool HeapSweep::refuse_here(GuestHeap heap, u64 nth, u32 bytes) {
  switch (mode_) {
    case Mode::OFF:
    case Mode::REFUSED: return false;
    case Mode::NOTE: {
      if (stage_ >= Stage::AFTER) return false;
      if (shared_->count >= Shared::MAX_BLOCKS) {
        ++shared_->lost;
        return false;
      }
      Shared::Noted& n = shared_->noted[shared_->count++];
      n.heap = u8(heap);
      n.stage = u8(stage_);
      n.bytes = bytes;
      n.nth = nth;
      const std::string caller = block_caller();
      std::snprintf(n.caller, sizeof n.caller, "%s", caller.c_str());
      return false;
    }
    case Mode::FORK: break;
  }
  std::vector<u64>& pending = pending_[size_t(heap)];
  size_t& next = next_pending_[size_t(heap)];
  if (next >= pending.size() || blocks_[pending[next]].nth != nth) return false;
  const u64 c = pending[next++];
  const Block& b = blocks_[c];
  Failure f;
  if (b.bytes != bytes || b.stage != stage_) {
    // The worker's run is not the unmodified run its cases were told from.
    f.faults = fault_name(Fault::FIXTURE);
    f.routine = "-";
    f.line = "the block is of " + std::to_string(bytes) + " bytes in the " + stage_name(stage_) +
             ", the unmodified run's of " + std::to_string(b.bytes) + " in the " + stage_name(b.stage);
    (*ran_)(c, f);
    return false;
  }
  if (fork_run(&f)) {
    // The run: this block answers none, and the machine goes on from here.
    mine_ = c;
    mode_ = Mode::REFUSED;
    in_run_ = true;
    run::phase(phase_, what_, passes_ - phase_from_);
    if (planted_ && planted_->heap == heap && planted_->nth == nth) plant();
    return true;
  }
  (*ran_)(c, f);
  return false;
}

void HeapSweep::plant() const {
  const HeapPlant plant = *planted_;
  const GuestFn body = guest_function_find(plant.entry);
  auto made = std::make_shared<bool>(false);
  guest_function_override(plant.entry, [plant, body, made](GuestContext& c) {
    if (!*made) {
      *made = true;
      constexpr u32 NO_DEVICE = 0x1f000000, FIELD = 0x10;
      if (plant.kind == "read0") mem_load32(FIELD);  // a field of the block that is 0
      if (plant.kind == "io") mem_load32(NO_DEVICE);
      if (plant.kind == "spin")
        for (;;) guest_back_edge(c, plant.entry);
      if (plant.kind == "call0") ps2_call(c, 0);
    }
    if (body != nullptr) body(c);
  });
}

bool HeapSweep::prepare(size_t t, std::string* why) {
  if (reference_ == nullptr) {
    void* shared = mmap(nullptr, sizeof(Picture) * HEAP_SWEPT_FRAMES + sizeof(Shared),
                        PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return *why = "no shared memory for the reference run", false;
    reference_ = static_cast<Picture*>(shared);
    shared_ = reinterpret_cast<Shared*>(reference_ + HEAP_SWEPT_FRAMES);
  }
  if (again_state_ == nullptr && (again_state_ = state_shared(why)) == nullptr) return false;
  finish();
  target_ = t;
  if (!machine_fresh(why)) return false;
  // The unmodified run on a fresh machine: each block it asks for, and its pictures.
  shared_->count = shared_->lost = 0;
  const Failure failed = run_in_child([this] {
    in_run_ = true;
    mode_ = Mode::NOTE;
    if (drive(reference_) != Played::FRAMES) return;
    // Then left, loaded again and played: the state a run's play again must end in.
    stage(Stage::AFTER, Phase::LEAVE, "the level's leave");
    machine_->leave_level();
    handover_take(&shared_->again);
    stage(Stage::AFTER, Phase::LOAD, "the level's load again");
    machine_->enter_level();
    if (play("the level played again", false, nullptr) == Played::FRAMES) state_take(again_state_);
    stage(Stage::AFTER, Phase::NONE, "");
  });
  mode_ = Mode::OFF;
  if (!failed.faults.empty()) {
    *why = "a fresh machine's run of the level fails: " + failed.faults + " " + failed.routine +
           " | " + failed.line;
    return false;
  }
  kept_.keep(reference_, HEAP_SWEPT_FRAMES);
  if (shared_->lost != 0)
    return *why = "more blocks than the sweep keeps (" + std::to_string(Shared::MAX_BLOCKS) + ")", false;
  for (u32 i = 0; i < shared_->count; ++i) {
    const Shared::Noted& n = shared_->noted[i];
    blocks_.push_back({GuestHeap(n.heap), Stage(n.stage), n.nth, n.bytes, n.caller});
  }
  std::ranges::sort(blocks_, [](const Block& a, const Block& b) {
    return std::pair(a.heap, a.nth) < std::pair(b.heap, b.nth);
  });
  for (const Block& b : blocks_) {
    ++per_heap_[size_t(b.heap)];
    ++per_stage_[size_t(b.stage)];
  }
  return true;
}

void HeapSweep::finish() {
  if (machine_ != nullptr) machine_->tear_down();
  machine_.reset();
  fresh_ = false;
  blocks_.clear();
  std::fill(std::begin(per_heap_), std::end(per_heap_), 0);
  std::fill(std::begin(per_stage_), std::end(per_stage_), 0);
}

bool HeapSweep::selected(const Block& b) const {
  if (!selection_.heaps.empty() && std::ranges::find(selection_.heaps, b.heap) == selection_.heaps.end())
    return false;
  return !selection_.blocks || (b.nth >= selection_.blocks->first && b.nth < selection_.blocks->second);
}

u64 HeapSweep::cases() const { return blocks_.size(); }

bool HeapSweep::skipped(u64 c) const { return !selected(blocks_[c]); }

bool HeapSweep::sampled(u64 c) const {
  // A fixed stride over each heap's blocks, from its first.
  const Block& b = blocks_[c];
  const u64 stride = std::max<u64>(1, per_heap_[size_t(b.heap)] / HEAP_SAMPLE_RUNS);
  return (b.nth - 1) % stride == 0;
}

std::string HeapSweep::label(u64 c) const {
  const Block& b = blocks_[c];
  char s[160];
  std::snprintf(s, sizeof s, "%s %llu %s %u %s", GUEST_HEAP_NAMES[size_t(b.heap)],
                (unsigned long long)b.nth, stage_name(b.stage), b.bytes, b.caller.c_str());
  return s;
}

// The run from the machine's start, block N refused by the switch itself: what a run forked at
// its refusal makes (run_cases), told the long way (--from-start).
void HeapSweep::run(u64 c) {
  const Block& b = blocks_[c];
  mine_ = c;
  mode_ = Mode::REFUSED;
  in_run_ = true;
  heap_refusal.watch = nullptr;
  heap_refuse(b.heap, b.nth);
  if (planted_ && planted_->heap == b.heap && planted_->nth == b.nth) plant();
  after_drive(drive(nullptr), b.stage >= Stage::LOAD);
}

void HeapSweep::run_cases(const std::vector<u64>& cases,
                          const std::function<void(u64, const Failure&)>& ran) {
  std::string why;
  if (from_start_) {
    for (u64 c : cases) {
      if (!machine_fresh(&why)) {
        Failure f;
        f.faults = fault_name(Fault::FIXTURE);
        f.routine = "-";
        f.line = why;
        ran(c, f);
        continue;
      }
      Failure f;
      if (fork_run(&f)) {
        run(c);
        run::end();
      }
      ran(c, f);
    }
    return;
  }
  for (auto& p : pending_) p.clear();
  std::fill(std::begin(next_pending_), std::end(next_pending_), 0);
  for (u64 c : cases) pending_[size_t(blocks_[c].heap)].push_back(c);
  for (auto& p : pending_)
    std::ranges::sort(p, [this](u64 a, u64 b) { return blocks_[a].nth < blocks_[b].nth; });
  if (!machine_fresh(&why)) {
    for (u64 c : cases) {
      Failure f;
      f.faults = fault_name(Fault::FIXTURE);
      f.routine = "-";
      f.line = why;
      ran(c, f);
    }
    return;
  }
  // The unmodified run, forking a run at each block of the chunk.
  ran_ = &ran;
  mode_ = Mode::FORK;
  in_run_ = false;
  mine_.reset();
  const Played played = drive(nullptr);
  if (mine_) {
    // A run's child, its block refused: the rest of its run.
    after_drive(played, blocks_[*mine_].stage >= Stage::LOAD);
    run::end();
  }
  mode_ = Mode::OFF;
  ran_ = nullptr;
  // Blocks the worker's run never came to.
  for (size_t h = 0; h < size_t(GuestHeap::COUNT); ++h)
    for (size_t i = next_pending_[h]; i < pending_[h].size(); ++i) {
      Failure f;
      f.faults = fault_name(Fault::FIXTURE);
      f.routine = "-";
      f.line = std::string("the worker's unmodified run asked its ") + GUEST_HEAP_NAMES[h] +
               " heap for " + std::to_string(heap_refusal.given[h]) + " blocks, not block " +
               std::to_string(blocks_[pending_[h][i]].nth);
      ran(pending_[h][i], f);
    }
}

std::vector<Failure> HeapSweep::checks() {
  // The unmodified run: the level played, left and played again; its second play must show what
  // the fresh machine showed, or no run's pictures can be told from it.
  std::string why;
  Failure f;
  if (machine_fresh(&why)) {
    f = run_in_child([this] {
      in_run_ = true;
      mode_ = Mode::OFF;
      after_drive(drive(nullptr), true);
    });
  } else {
    f.faults = fault_name(Fault::FIXTURE);
    f.routine = "-";
    f.line = why;
  }
  if (f.faults.empty()) return {};
  f.label = "(unrefused) - - - -";
  return {f};
}

std::vector<std::pair<std::string, u64>> HeapSweep::counts() const {
  u64 swept = 0;
  for (const Block& b : blocks_) swept += selected(b);
  std::vector<std::pair<std::string, u64>> out = {{"allocations", blocks_.size()}};
  for (size_t h = 0; h < size_t(GuestHeap::COUNT); ++h) out.emplace_back(GUEST_HEAP_NAMES[h], per_heap_[h]);
  for (size_t s = 0; s < SWEPT_STAGES; ++s) out.emplace_back(STAGE_NAMES[s], per_stage_[s]);
  out.emplace_back("swept", swept);
  return out;
}

// ---- the program's sweep ----

namespace {

void heap_usage() {
  std::fprintf(stderr,
               "usage: tarvek_sweep heap [options]\n%s"
               "  --heap NAME      only this heap's blocks (bottom, top, arena, lend, movie, iop;\n"
               "                   again for more)\n"
               "  --blocks FROM:TO only the blocks numbered [FROM, TO) of each heap\n"
               "  --from-start     each run made from the machine's start, not forked at its block\n"
               "  --plant KIND:HEAP:N:ENTRY  (the sweep's tests) in the run where block N of HEAP\n"
               "                   answers none, a stand-in over the translated function at ENTRY\n"
               "                   (hex) makes a fault of KIND (read0, io, spin, call0) at its\n"
               "                   first call\n",
               options_usage().c_str());
}

std::vector<std::string> fields_of(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find(':', from)) != std::string::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

bool number(const std::string& s, int base, u64* out) {
  char* end = nullptr;
  *out = std::strtoull(s.c_str(), &end, base);
  return !s.empty() && *end == '\0';
}

}  // namespace

int heap_sweep_main(std::vector<std::string> args) {
  Options options;
  std::string why;
  if (!parse_options(args, &options, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    heap_usage();
    return 2;
  }
  std::optional<HeapPlant> planted;
  HeapSelection selection;
  bool from_start = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--heap" && has_value) {
      const GuestHeap h = heap_named(args[++i]);
      if (h != GuestHeap::COUNT) {
        selection.heaps.push_back(h);
        continue;
      }
    } else if (args[i] == "--blocks" && has_value) {
      const std::vector<std::string> f = fields_of(args[++i]);
      u64 from = 0, to = 0;
      if (f.size() == 2 && number(f[0], 10, &from) && number(f[1], 10, &to)) {
        selection.blocks = std::pair(from, to);
        continue;
      }
    } else if (args[i] == "--from-start") {
      from_start = true;
      continue;
    } else if (args[i] == "--plant" && has_value) {
      const std::vector<std::string> f = fields_of(args[++i]);
      u64 nth = 0, entry = 0;
      if (f.size() == 4 && heap_plant_kind(f[0]) && heap_named(f[1]) != GuestHeap::COUNT &&
          number(f[2], 10, &nth) && number(f[3], 16, &entry)) {
        planted = HeapPlant{f[0], heap_named(f[1]), nth, u32(entry)};
        continue;
      }
    }
    std::fprintf(stderr, "bad argument %s\n", args[i].c_str());
    heap_usage();
    return 2;
  }
  HeapSweep sweep(planted, selection, from_start);
  return run_sweep(sweep, options);
}

}  // namespace sweep
