// The level of living state machines (level_machines.h) loaded and played: each living large
// object's behaviour controller builds its main machine and its sub-machines from the level's
// files, and over the frames the main machine goes from state to state as its transitions say
// (through a pass-through state, a call and its return), each state's sub-machine made current
// with its parameter record read, and the handlers' work done on the object.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_machines.h"
#include "tests/support/script_asm.h"

namespace level_machines {
namespace {

namespace sh = guest::state_handlers;
using guest::state_handlers::TRANS_RETURN;
constexpr u32 CLIP_MARK_KIND = 12;  // the sub-machines' kind of the clip-marking handler

class LevelMachinesTest : public LevelMachines {
 protected:
  u32 runner_at(u32 o) {
    const u32 ctl = o != 0 ? get_u32(o + sh::LOBJ_CONTROLLER) : 0;
    return ctl != 0 ? ctl + sh::BCTL_RUNNER : 0;
  }
  std::string name_of(u32 state) {
    return state != 0 ? get_string(get_u32(state + sh::STATE_NAME)) : "";
  }
  // The main states an object of machine `m` is in over its first `n` entries, by the machine's
  // transitions: a pass-through state is gone through at once, a return goes back to the state
  // that called.
  static std::vector<std::string> walk(u32 m, size_t n) {
    const std::vector<MachineState>& states = main_machines()[m];
    std::vector<std::string> out;
    std::vector<u32> calls;
    u32 at = 0;
    while (out.size() < n) {
      if (states[at].kind != 0) out.push_back(states[at].name);
      const auto [type, target] = states[at].transitions.at(0);
      if (type == TRANS_RETURN) {
        at = calls.back();
        calls.pop_back();
        continue;
      }
      if (type == TRANS_CALL) calls.push_back(at);
      at = target;
    }
    return out;
  }
};

// Each living object that updates (all but ScriptType12, whose own update steps no component)
// builds its machines and goes through its main states frame by frame.
TEST_F(LevelMachinesTest, TheObjectsMachinesAreBuiltAndRunAsTheirFilesSay) {
  constexpr int FRAMES = 8;
  boot();
  make_play_phase();
  enter_level();
  std::map<u32, std::vector<std::string>> seen;  // class -> its main states in turn
  std::map<u32, std::vector<u32>> sub_tables;    // class -> its sub-states' record tables
  for (int f = 0; f < FRAMES; ++f) {
    ASSERT_TRUE(frames(1));
    for (u32 type : level_classes::living_classes()) {
      const u32 o = object_of(type), r = runner_at(o);
      if (r == 0) continue;
      const std::string name = name_of(get_u32(r + sh::RUNNER_CURRENT));
      if (seen[type].empty() || seen[type].back() != name) seen[type].push_back(name);
      const u32 sub = get_u32(o + sh::LOBJ_SUB_RUNNER);
      const u32 objects = sub != 0 ? get_u32(sub + sh::RUNNER_ENTRIES) : 0;
      sub_tables[type].push_back(objects != 0 ? get_u32(get_u32(objects)) : 0);
    }
  }
  for (u32 type : level_classes::living_classes()) {
    SCOPED_TRACE(level_classes::entry_name(type));
    const u32 o = object_of(type), r = runner_at(o);
    ASSERT_NE(r, 0u) << "the object has its controller";
    const u32 m = main_of(type);
    const u32 def = get_u32(r + sh::RUNNER_DEF);
    ASSERT_NE(def, 0u);
    EXPECT_EQ(get_u32(def + sh::DEF_STATE_COUNT), main_machines()[m].size());
    EXPECT_EQ(get_u32(def + sh::DEF_HANDLERS), guest::KEYENT_NAMES_B);
    EXPECT_EQ(get_u32(def + sh::DEF_HANDLER_COUNT), 27u);
    // One sub-machine for each main state of a handler kind, of that kind's sub-machine file.
    const u32 subs = get_u32(r - sh::BCTL_RUNNER + sh::BCTL_SUB_RUNNERS);
    ASSERT_NE(subs, 0u);
    for (u32 i = 0; i < main_machines()[m].size(); ++i) {
      const MachineState& s = main_machines()[m][i];
      const u32 sub = get_u32(subs + 4 * i);
      if (s.kind == 0) {
        EXPECT_EQ(sub, 0u) << s.name;
        continue;
      }
      ASSERT_NE(sub, 0u) << s.name;
      const u32 sub_def = get_u32(sub + sh::RUNNER_DEF);
      ASSERT_NE(sub_def, 0u);
      EXPECT_EQ(get_u32(sub_def + sh::DEF_HANDLERS), guest::KEYENT_NAMES_A);
      const u32 record = get_u32(get_u32(sub + sh::RUNNER_ENTRIES));
      ASSERT_NE(record, 0u) << s.name << ": the parameter factory made its record";
      EXPECT_EQ(get_u32(record), params_table(sub_of(type, s.kind))) << s.name;
      EXPECT_EQ(get_u32(record + 4), 0u) << "its field reader cleared its flags";
    }
    if (type == 12) {
      EXPECT_EQ(seen[type].size(), 1u) << "its update steps no component: it stays";
      continue;
    }
    EXPECT_EQ(seen[type], walk(m, FRAMES - 1));
    // The sub-machine current at the end of each frame is that of the main state the frame's
    // transitions chose (the one entered at the next frame's start).
    const std::vector<std::string> states = walk(m, FRAMES - 1);
    for (size_t f = 0; f < states.size(); ++f)
      for (const MachineState& x : main_machines()[m]) {
        if (x.name == states[f]) {
          EXPECT_EQ(sub_tables[type][f], params_table(sub_of(type, x.kind))) << "frame " << f;
        }
      }
  }
  // The clip-marking sub-state marks its record as it is entered: the records of the
  // sub-machines of the main states gone through are marked, the others not.
  u32 marked = 0;
  for (u32 type : level_classes::living_classes()) {
    if (type == 12) continue;
    SCOPED_TRACE(level_classes::entry_name(type));
    const u32 m = main_of(type);
    const u32 subs = get_u32(runner_at(object_of(type)) - sh::BCTL_RUNNER + sh::BCTL_SUB_RUNNERS);
    const std::vector<std::string> entered = walk(m, FRAMES - 1);
    for (u32 i = 0; i < main_machines()[m].size(); ++i) {
      const MachineState& s = main_machines()[m][i];
      if (s.kind == 0 || sub_of(type, s.kind) != CLIP_MARK_KIND) continue;
      const u32 record = get_u32(get_u32(get_u32(subs + 4 * i) + sh::RUNNER_ENTRIES));
      const bool was = std::find(entered.begin(), entered.end(), s.name) != entered.end();
      EXPECT_EQ(get_u8(record + sh::CLIPMARK_STARTED), was ? 1u : 0u) << s.name;
      marked += was ? 1 : 0;
    }
  }
  EXPECT_GT(marked, 0u);
}

}  // namespace
}  // namespace level_machines
