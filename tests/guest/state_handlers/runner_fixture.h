// Machines for the controller and runner tests: the runners' tables of operations as the game's
// data holds them (the engine's base runner, the sub-runner and the ControllerRunner) and the
// condition trees' table of cases (game data), state definitions whose transitions each test one
// flag of a condition array a test sets, and recording handlers.
#pragma once
#include <map>
#include <string>

#include "guest/script_natives/script_natives.h"
#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {

// The runners' tables: the engine's base runner and the ControllerRunner.
constexpr u32 VT_BASE_RUNNER = 0x394cd0;
constexpr u32 BASE_RUNNER_OPS[] = {0x1aeee0, 0x1aef00, 0x1aeff0, 0x1af370, 0x1af3f0, 0x1af0c0, 0x1af170};
constexpr u32 CRUN_OPS[] = {0x12ea90, 0x12eb00, 0x12eb80, 0x12ebc0, 0x12ebd0, 0x12ee60, 0x12efd0};
// Case addresses inside the condition evaluator, in its cases' order (or, and, xor, leaf,
// sub-tree, true, false, false); the game's table gives kind 0 the leaf.
constexpr u32 COND_CASES[] = {0x1aeb30, 0x1aeb40, 0x1aeb50, 0x1aeb10, 0x1aeb20, 0x1aeb00, 0x1aeb60, 0x1aeb70};
// Recording handler objects, one per kind, and their table (enter +8, update +12, exit +16).
constexpr u32 HANDLERS = 0x5c8000, VT_HANDLER = 0x5c7f00, HANDLER_FN = 0x01f30000;

struct TransitionDesc {
  u32 type;    // 0 go to, 2 return, 3 skipped, 1 call
  u32 target;  // state index
};
struct StateDesc {
  u32 kind;
  std::vector<TransitionDesc> transitions;
  f32 lo = 0, hi = 0;
  u32 hold = 0;
};

class RunnerTest : public StateHandlerTest {
 protected:
  static constexpr u32 DEF = 0x5c0000, STATES = 0x5c1000, TRANSITIONS = 0x5c3000;
  static constexpr u32 TARGETS = 0x5c5000, NAMES = 0x5c6000, STATE_BYTES = 128;

  void SetUp() override {
    StateHandlerTest::SetUp();
    for (u32 i = 0; i < 7; ++i) {
      put_u32(VT_BASE_RUNNER + 8 + 4 * i, BASE_RUNNER_OPS[i]);
      put_u32(VT_SUB_RUNNER + 8 + 4 * i, BASE_RUNNER_OPS[i]);
      put_u32(VT_CONTROLLER_RUNNER + 8 + 4 * i, CRUN_OPS[i]);
    }
    for (u32 slot : {8u, 12u, 16u}) {
      put_u32(VT_HANDLER + slot, HANDLER_FN + slot);
      stub(HANDLER_FN + slot);
    }
    for (u32 k = 0; k < 8; ++k) put_u32(guest::COND_HANDLERS + 4 * k, COND_CASES[k]);
  }

  // A definition at DEF with its states (names "S0", "S1"...); transition j of the whole
  // definition holds while flag j of the runner's condition array is set (hold, holds_only).
  // Handler of kind k: HANDLERS + 16k.
  void define(const std::vector<StateDesc>& states) {
    put_u32(DEF + DEF_STATE_COUNT, u32(states.size()));
    put_u32(DEF + DEF_STATES, DEF + 0x100);
    put_u32(DEF + DEF_HANDLERS, DEF + 0x200);
    put_u32(DEF + DEF_HANDLER_COUNT, 27);
    for (u32 k = 0; k < 27; ++k) {
      put_u32(DEF + 0x200 + 4 * k, HANDLERS + 16 * k);
      put_u32(HANDLERS + 16 * k, VT_HANDLER);
    }
    u32 j = 0;
    for (u32 i = 0; i < states.size(); ++i) {
      const u32 s = state(i);
      put_u32(DEF + 0x100 + 4 * i, s);
      const std::string name = "S" + std::to_string(i);
      put_string(NAMES + 16 * i, name);
      put_u32(s + STATE_NAME, NAMES + 16 * i);
      put_u32(s + STATE_POSITION, i);
      put_u32(s + STATE_KIND, states[i].kind);
      put_u32(s + STATE_HOLD, states[i].hold);
      put_f32(s + STATE_MIN_DURATION, states[i].lo);
      put_f32(s + STATE_MAX_DURATION, states[i].hi);
      put_u32(s + STATE_TRANSITION_COUNT, u32(states[i].transitions.size()));
      put_u32(s + STATE_TRANSITIONS, s + 40);
      for (u32 t = 0; t < states[i].transitions.size(); ++t, ++j) {
        const u32 tr = TRANSITIONS + 64 * j;
        put_u32(s + 40 + 4 * t, tr);
        put_u32(tr + TRANS_TYPE, states[i].transitions[t].type);
        put_u32(tr + 8, 1);  // one target
        put_u32(tr + 12, TARGETS + 16 * j);
        put_u32(TARGETS + 16 * j, state(states[i].transitions[t].target));
        put_f32(TARGETS + 16 * j + 4, 1.0f);
        put_u32(tr + TRANS_ROOT, 0);
        put_u16(tr + TRANS_NODES, u16(j << 7));  // a leaf on flag j
      }
    }
  }
  static u32 state(u32 i) { return STATES + STATE_BYTES * i; }
  static u32 handler(u32 kind) { return HANDLERS + 16 * kind; }
  // The handler calls of one slot (+8 enter, +16 exit) in order: the handler's kind.
  std::vector<u32> handled(u32 slot) const {
    std::vector<u32> kinds;
    for (const Call& c : calls(HANDLER_FN + slot)) kinds.push_back((c.a[0] - HANDLERS) / 16);
    return kinds;
  }

  // The condition array the transitions read (`flags` with room for 32 conditions).
  void condition_array(u32 flags) {
    conditions_ = flags;
    put_u32(flags + guest::FLAGS_COUNT, 32);
    holds_only({});
  }
  void hold(u32 j) { put_u8(conditions_ + guest::FLAGS_BYTES + j, 1); }
  void holds_only(std::initializer_list<u32> js) {
    for (u32 i = 0; i < 32; ++i) put_u8(conditions_ + guest::FLAGS_BYTES + i, 0);
    for (u32 j : js) hold(j);
  }
  u32 conditions_ = 0;
};

}  // namespace sh_test
