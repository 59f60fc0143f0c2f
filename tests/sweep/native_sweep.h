// The native sweep. For each level of its list, every native that the natives' registration binds
// into the level's script (the script natives' modules, the menu natives, the sound and scene
// natives...) and every method of a class binder that a script can call on an object of the
// level: each argument cell it pops in turn given 0, -1, 0x7fffffff, the null reference, an object
// of another class, an object whose table of operations is 0 and an instance whose native-object
// word is 0, and a number cell besides 1, 2, -2, 0x8000, 0xffff and 0x10000, the other cells a
// sound value (a number 1, a fresh instance of the level's script, a
// variable of its own, a text of the script). The call is made through the interpreter, by a
// function of the level's script (CALLN for a native, CALLBT on an instance of the method's class
// for a method), in the level loaded and played for 2 frames; then 4 frames are played, the level
// is left, loaded again and played for 8 frames, whose pictures after each frame and whose
// kernel records after the last (sweep_state.h: a native's work is to change the game's words)
// must be a fresh machine's.
//
// What the registration binds is told by the registration itself: the level is loaded once with
// the run-time's watch on it, and every name it offers while an image is loaded is swept (a name
// text of the executable that no fixture plants gets one of ours, planted where the executable
// holds it, so that the level's script can import it by its hash); what each native pops is told
// by the pops it makes, watched in a call with a generous count of cells (the interpreter drops
// the cells a native leaves). A method is swept on an object of the level whose class, or one of
// its bases, is the method's class (by its descriptor's chain, or, for a class whose objects keep
// a base's descriptor, by the native class its instance's script class names); a class with no
// such object is counted, not swept.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "guest/script/script.h"
#include "runtime/core/types.h"
#include "tests/sweep/file_sweep.h"
#include "tests/sweep/sweep_runner.h"
#include "tests/sweep/sweep_state.h"
#include "tests/sweep/swept_level.h"

namespace sweep {

// The cells each sweep function passes: more than any native pops.
constexpr u32 NATIVE_CELLS = 64;
// Frames of the level before the call (the level running), after it, and of the sound level.
constexpr int NATIVE_FRAMES_BEFORE = 2, NATIVE_FRAMES_AFTER = 4, NATIVE_SOUND_FRAMES = 8;
// The sample (what CI runs): every this many-th native or method of a level's plan.
constexpr u64 NATIVE_SAMPLE_STRIDE = 50;

// The values of a swept cell: those of every cell, those of a cell it pops as an object, and those
// of a number cell.
enum class NativeValue : u8 {
  ZERO, MINUS_ONE, MAX, NULL_REF, OTHER_CLASS, NO_TABLE, NO_OBJECT,
  ONE, TWO, MINUS_TWO, HALF_SIGN, HALF_ALL, CARRY,
};
constexpr u32 NATIVE_VALUES = 13;
const char* native_value_name(NativeValue v);

// What a level's script holds for the sweep: name texts planted where the executable holds them,
// the natives it imports (callable k of the plan by the function "SwN<k>" of the class
// NativeSweep), the method classes, each with its methods (callable k by "SwM<k>").
struct NativeScript {
  std::vector<std::pair<u32, std::string>> texts;
  std::vector<std::pair<u32, std::string>> natives;  // (callable, import name)
  struct Class {
    std::string name;
    std::vector<std::pair<u32, std::string>> methods;  // (callable, method name)
  };
  std::vector<Class> classes;
};

// A level machine that holds the sweep's script besides its own.
class NativeMachine {
 public:
  virtual ~NativeMachine() = default;
  virtual GuestContext& guest() = 0;
};

// Argument cells of a method that take only the values the level holds, on an object of one
// class: cells whose every other value names nothing of the level where the game's answer is to
// stop for good, not a fault (a large object's Init given the keys of no resource idles its
// thread for ever). The cells always hold these values, in the probe too, and are not swept.
struct HeldCells {
  std::string routine;  // the method's routine ("guest::name")
  std::string klass;    // its class's name (the binder's)
  std::vector<std::pair<u32, u32>> cells;  // (cell, value)
};

struct NativeLevel {
  const char* name;
  // The machine; with `script`, the level's script holds the sweep's part too.
  std::function<std::unique_ptr<SweptLevel>(const NativeScript* script)> make;
  bool whole = false;  // swept when no level is named
  std::function<std::vector<HeldCells>()> held = nullptr;
};
const std::vector<NativeLevel>& native_levels();

// For the sweep's own tests: a stand-in over the routine `routine` (a native's entry or a
// method's member function, by its name) that reads the word at address 0 whenever the
// argument cell `cell` it is called with holds `value`, then runs the routine.
struct NativePlanted {
  std::string routine;
  u32 cell = 0, value = 0;
};

class NativeSweep final : public Sweep {
 public:
  // `only`: the routines swept (their names; empty: every one); `sample`: the fixed sample, every
  // NATIVE_SAMPLE_STRIDE-th callable of the plan.
  explicit NativeSweep(std::optional<NativePlanted> planted = std::nullopt,
                       std::vector<std::string> only = {}, bool sample = false);
  // Where each level's plan is written, as "FILE.LEVEL" (what is called and what it pops).
  void write_plans_to(std::string file) { plan_out_ = std::move(file); }
  // Only each callable's call with every cell sound (what the level lets a native do at all).
  void sound_only() { sound_only_ = true; }
  ~NativeSweep() override;
  std::string title() const override { return "native sweep"; }
  std::vector<std::string> targets() const override;
  std::vector<std::string> default_targets() const override;
  bool prepare(size_t t, std::string* why) override;
  void finish() override;
  u64 cases() const override;
  bool skipped(u64 c) const override;
  bool sampled(u64 c) const override;
  std::string label(u64 c) const override;
  void run(u64 c) override;
  bool restore(u64) override { return true; }
  std::vector<std::pair<std::string, u64>> counts() const override;
  std::vector<Failure> checks() override;

  // A native or a method as the sweep calls it.
  struct Callable {
    bool method = false;
    u32 name = 0, class_name = 0;  // guest addresses of the texts
    u32 code = 0;                  // the native's entry, or the method's binding
    std::string routine;           // what it runs ("guest::name")
    std::vector<guest::ScriptPopForm> cells;  // what it pops, in order
    bool unsure = false;               // it popped every cell passed: it may take more
    // Bound in the level's script, and for a method an object of its class is in the level.
    bool receiver = true;
    bool no_function = false;  // a method whose binding names no function
    u32 klass = 0;             // a method: its class among the plan's method classes
    std::vector<std::pair<u32, u32>> held;  // cells given only the level's values (HeldCells)
    u64 first = 0;                     // its first case
  };
  struct Plan;

 private:
  struct Case {
    const Callable* callable = nullptr;
    u32 index = 0, cell = 0;
    NativeValue value = NativeValue::ZERO;
    bool sound = false;  // every cell its sound value
  };
  // A callable's cases: its call with every cell sound, then each cell's seven values.
  static u64 cases_of(const Callable& k) { return 1 + u64(k.cells.size()) * NATIVE_VALUES; }
  Case decode(u64 c) const;
  bool plan_target(std::string* why);
  bool machine_up(const NativeScript* script, std::string* why);
  bool bring_to_fork_point(std::string* why);
  void probe();
  bool wanted(const Callable& k) const;
  // The argument cells of a call: the sound value of each cell by its form, the case's value in
  // its cell.
  std::vector<u32> cells_for(const Callable& k, std::optional<std::pair<u32, NativeValue>> swept) const;
  u32 value_cell(NativeValue v) const;
  // Calls callable k through its sweep function with these cells; the object of the instance
  // without a table has none meanwhile.
  void call(u32 k, const std::vector<u32>& cells);
  enum class Played : u8 { FRAMES, LEFT, ENDED };
  Played play(const std::string& which, int frames, bool compare);
  void after_call();
  void plant() const;
  void write_plan(const std::string& level) const;

  std::optional<NativePlanted> planted_;
  std::vector<std::string> only_;
  bool sample_ = false;
  std::string plan_out_;
  bool sound_only_ = false;
  std::unique_ptr<SweptLevel> machine_;
  std::unique_ptr<NativeScript> script_;
  std::unique_ptr<Plan> plan_;
  size_t target_ = 0;
  Picture* reference_ = nullptr;
  KeptPictures kept_;  // the worker's own copy of reference_'s pictures
  // The fresh machine's state after the sound level of a run without a call, and where that
  // level's load starts from.
  MachineState* again_state_ = nullptr;
  Handover* again_ = nullptr;
  bool taking_state_ = false;  // the reference run's child: it takes the state
  // Where the level's script put the sweep's instances and memory (guest addresses).
  u32 base_ = 0, area_ = 0, self_ = 0, sound_ = 0, tableless_ = 0, none_ = 0, other_ = 0;
  std::vector<u32> receivers_;  // per method class: its instance, bound to an object of the class
};

}  // namespace sweep
