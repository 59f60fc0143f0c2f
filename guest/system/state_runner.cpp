// The data-driven state runner: a StateGraph lists states with duration ranges and transitions
// (a condition tree and weighted targets); a StateRunner walks one graph for one owner, keeps
// the current, pending and previous state, and hands enter, update and event calls to the
// StateHandler objects that implement each state. Pseudo-states (handler index 0) are resolved
// through their own transitions; two of them, named by guest strings, skip a transition or stop
// the evaluation.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script_natives/script_natives.h"
#include "guest/system/support.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"

namespace guest {
namespace state_runner_detail {

// StateRunner.
constexpr u32 FSM_TABLE = 0, FSM_GRAPH = 4, FSM_CURRENT = 8, FSM_PENDING = 12, FSM_PREVIOUS = 16;
constexpr u32 FSM_TIME = 20, FSM_DURATION = 24, FSM_ENTRIES = 28, FSM_CONDITION_CONTEXT = 32;
constexpr u32 FSM_OWNER = 36, FSM_STATE_OBJECTS = 40, FSM_FACTORY = 44;
constexpr u32 FSM_BASE_TABLE = 0x394cd0;
constexpr u32 FSM_OP_RESET = 8, FSM_OP_START = 16, FSM_OP_TRANSITION_NOTICE = 32;
constexpr u32 OWNER_NAME = 12;

// StateGraph.
constexpr u32 GRAPH_TABLE = 0, GRAPH_STATE_COUNT = 12, GRAPH_STATES = 16, GRAPH_HANDLER_COUNT = 20;
constexpr u32 GRAPH_HANDLERS = 24, GRAPH_WORD36 = 36, GRAPH_BYTE40 = 40;
constexpr u32 GRAPH_BASE_TABLE = 0x394d00;

// StateRecord.
constexpr u32 STATE_NAME = 0, STATE_HANDLER_INDEX = 8, STATE_MIN_DURATION = 16;
constexpr u32 STATE_MAX_DURATION = 20, STATE_TRANSITION_COUNT = 28, STATE_TRANSITIONS = 32;

// StateTransition and TransitionTarget.
constexpr u32 TRANSITION_TARGET_COUNT = 8, TRANSITION_TARGETS = 12, TRANSITION_ROOT = 24;
constexpr u32 TRANSITION_NODES = 28;
constexpr u32 TARGET_RECORD = 0, TARGET_WEIGHT = 4, TARGET_FLAGS = 8, TARGET_BYTES = 12;
constexpr u32 TARGET_SCALE_A = 1, TARGET_SCALE_B = 2;

// StateHandler operations.
constexpr u32 HANDLER_OP_ENTER = 8, HANDLER_OP_UPDATE = 12, HANDLER_OP_EVENT = 16;
constexpr u32 EVENT_WORD = 8;

// The selected record of table category 21 holds the two weight factors.
constexpr u32 FACTOR_A = 16, FACTOR_B = 20;

// Guest strings: pseudo-state names and log formats.
constexpr u32 SKIP_NAME = 0x3730f0, STOP_NAME = 0x373100;
constexpr u32 NO_STATE_OBJECT_FORMAT = 0x373090, LONG_RESOLUTION_FORMAT = 0x373110;
constexpr s32 RESOLUTION_LOG_PASS = 9;
// Passes after which a resolution that keeps moving is given up.
constexpr s32 RESOLUTION_PASS_LIMIT = 64;

constexpr u32 FSM_INIT_ENTRY = 0x1aef00, FSM_START_ENTRY = 0x1aeff0;
constexpr u32 FSM_PICK_TARGET_ENTRY = 0x1af1c0, FSM_CHECK_TRANSITIONS_ENTRY = 0x1af3f0;
constexpr u32 CHAIN_COUNT_ENTRY = 0x1af6d0;

// A name word of 0 names nothing: it equals no name.
bool names_equal(GuestContext& c, u32 a, u32 b) {
  return a != 0 && b != 0 && guest::strcmp(c, a, b) == 0;
}

// The name of a state record, 0 for no record.
u32 state_name(u32 state) { return state != 0 ? mem_load32(state + STATE_NAME) : 0; }

// A transition of 0 (a list word the graph left 0) holds nothing.
bool condition_holds(GuestContext& c, u32 runner, u32 transition) {
  if (transition == 0) return false;
  return cond_tree_eval(c, mem_load32(runner + FSM_CONDITION_CONTEXT),
                        transition + TRANSITION_NODES,
                        s32(mem_load32(transition + TRANSITION_ROOT))) != 0;
}

// The owner's name for the log lines; a runner without an owner has none (the log says
// "(null)").
u32 owner_name(u32 runner) {
  const u32 owner = mem_load32(runner + FSM_OWNER);
  return owner != 0 ? mem_load32(owner + OWNER_NAME) : 0;
}

}  // namespace state_runner_detail

using namespace state_runner_detail;

// A handler index names an entry of the graph's handler table only below the table's count: an
// index past it (or below 0) is a state without a handler. A graph that was given no handler
// list has a handler for none of its states.
u32 fsm_state_handler(u32 runner, u32 state) {
  const u32 graph = mem_load32(runner + FSM_GRAPH);
  const u32 handlers = mem_load32(graph + GRAPH_HANDLERS);
  if (handlers == 0) return 0;
  const u32 index = mem_load32(state + STATE_HANDLER_INDEX);
  const u32 count = mem_load32(graph + GRAPH_HANDLER_COUNT);
  if (index >= count || s32(count) < 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag(
          "[system] runner %08x: state %08x names handler %d of a table of %d: it has none\n",
          runner, state, s32(index), s32(count));
    return 0;
  }
  return mem_load32(handlers + 4 * index);
}

u32 fsm_construct(GuestContext& c, u32 runner) {
  mem_store32(runner + FSM_TABLE, FSM_BASE_TABLE);
  cxx_vcall(c, runner, FSM_OP_RESET);
  return runner;
}
GUEST_FUNCTION(fsm_construct, 0x1aeea0)

void fsm_reset(GuestContext&, u32 runner) {
  for (u32 field : {FSM_GRAPH, FSM_CURRENT, FSM_PENDING, FSM_PREVIOUS}) mem_store32(runner + field, 0);
}
GUEST_FUNCTION(fsm_reset, 0x1aeee0)

// Without a per-state array the objects would be written from guest address 0 on: then none is
// made. A graph without a list of states, a state record of 0 or a runner without a factory
// makes no object for the state: its word is 0, as for a factory that made none.
void fsm_init(GuestContext& c, u32 runner, u32 graph, u32 factory) {
  mem_store32(runner + FSM_GRAPH, graph);
  mem_store32(runner + FSM_FACTORY, factory);
  const s32 n = s32(mem_load32(graph + GRAPH_STATE_COUNT));
  // A count whose table's size wraps names no table the heap could give.
  const u32 objects = u64(u32(n)) * 4 <= 0xffffffffu ? heap_alloc(c, u32(n) * 4) : 0;
  mem_store32(runner + FSM_STATE_OBJECTS, objects);
  if (objects == 0 && n > 0) {
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[system] no room for %d state objects of runner %08x\n", n, runner);
  } else {
    const u32 states = mem_load32(graph + GRAPH_STATES);
    if (n > 0 && (states == 0 || factory == 0)) {
      static host::DiagLimit limit(4);
      if (limit.take())
        host::diag("[system] runner %08x: %s: its %d states get no objects\n", runner,
                   states == 0 ? "its graph has no list of states" : "it has no factory", n);
    }
    for (s32 i = 0; i < n; ++i) {
      const u32 state = states != 0 ? mem_load32(states + 4 * u32(i)) : 0;
      const u32 object = state != 0 && factory != 0 ? ps2_invoke<u32>(c, factory, state) : 0;
      mem_store32(objects + 4 * u32(i), object);
      if (object == 0)
        log_printf(c, NO_STATE_OBJECT_FORMAT, state_name(state), owner_name(runner));
      guest_back_edge(c, FSM_INIT_ENTRY);
    }
  }
  cxx_vcall(c, runner, FSM_OP_START, u32(0));
}
GUEST_FUNCTION(fsm_init, 0x1aef00)

// A graph of no states starts none: the runner is left without a current state.
void fsm_start(GuestContext& c, u32 runner, u32 name) {
  const u32 graph = mem_load32(runner + FSM_GRAPH);
  const u32 states = mem_load32(graph + GRAPH_STATES);
  const s32 n = s32(mem_load32(graph + GRAPH_STATE_COUNT));
  u32 index = 0;
  if (n > 0 && states != 0 && name != 0) {
    for (s32 i = 0; i < n; ++i) {
      if (names_equal(c, state_name(mem_load32(states + 4 * u32(i))), name)) {
        index = u32(i);
        break;
      }
      guest_back_edge(c, FSM_START_ENTRY);
    }
  }
  const bool has_states = n > 0 && states != 0;
  if (!has_states) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[system] runner %08x: its graph %08x has no states\n", runner, graph);
  }
  const u32 state = has_states ? mem_load32(states + 4 * index) : 0;
  mem_store32(runner + FSM_CURRENT, state);
  mem_store32(runner + FSM_PENDING, state);
  mem_storef(runner + FSM_TIME, 0.0f);
  mem_storef(runner + FSM_DURATION, 0.0f);
  mem_store32(runner + FSM_ENTRIES, 0);
}
GUEST_FUNCTION(fsm_start, 0x1aeff0)

void fsm_apply_pending(GuestContext& c, u32 runner) {
  const u32 state = mem_load32(runner + FSM_PENDING);
  if (state == 0) return;
  mem_store32(runner + FSM_CURRENT, state);
  mem_store32(runner + FSM_PENDING, 0);
  const u32 handler = fsm_state_handler(runner, state);
  if (handler == 0) return;
  cxx_vcall(c, handler, HANDLER_OP_ENTER, runner);
  mem_storef(runner + FSM_TIME, 0.0f);
  const f32 low = mem_loadf(state + STATE_MIN_DURATION), high = mem_loadf(state + STATE_MAX_DURATION);
  const f32 r = math_random_float2(c);
  mem_storef(runner + FSM_DURATION, fpu_add(low, fpu_mul(fpu_sub(high, low), r)));
  mem_store32(runner + FSM_ENTRIES, mem_load32(runner + FSM_ENTRIES) + 1);
}
GUEST_FUNCTION(fsm_apply_pending, 0x1af0c0)

// Without a current state, or a handler for it, or without an event, the event is not taken: 0.
u32 fsm_dispatch(GuestContext& c, u32 runner, u32 event) {
  const u32 state = mem_load32(runner + FSM_CURRENT);
  if (state == 0 || event == 0) return 0;
  const u32 handler = fsm_state_handler(runner, state);
  if (handler == 0) return 0;
  return cxx_vcall<u32>(c, handler, HANDLER_OP_EVENT, runner, mem_load32(event + EVENT_WORD),
                        event);
}
GUEST_FUNCTION(fsm_dispatch, 0x1af170)

u32 fsm_pick_target(GuestContext& c, u32, u32 transition) {
  if (transition == 0) return 0;
  const s32 n = s32(mem_load32(transition + TRANSITION_TARGET_COUNT));
  if (n <= 0) return 0;
  const u32 targets = mem_load32(transition + TRANSITION_TARGETS);
  if (targets == 0) return 0;  // a count without its array: no target
  if (n == 1) return mem_load32(targets + TARGET_RECORD);

  f32 factor_a = 1.0f, factor_b = 1.0f;
  if (const u32 factors = table_get_selected_21(c); factors != 0) {
    factor_a = mem_loadf(factors + FACTOR_A);
    factor_b = mem_loadf(factors + FACTOR_B);
  }
  auto weight = [&](s32 i) {
    const u32 target = targets + TARGET_BYTES * u32(i);
    const f32 w = mem_loadf(target + TARGET_WEIGHT);
    const u32 flags = mem_load32(target + TARGET_FLAGS);
    if (flags & TARGET_SCALE_A) return fpu_mul(w, factor_a);
    if (flags & TARGET_SCALE_B) return fpu_mul(w, factor_b);
    return w;
  };
  f32 sum = 0.0f;
  for (s32 i = 0; i < n; ++i) {
    sum = fpu_add(sum, weight(i));
    guest_back_edge(c, FSM_PICK_TARGET_ENTRY);
  }
  const f32 threshold = fpu_mul(sum, math_random_float2(c));
  f32 running = 0.0f;
  for (s32 i = 0; i < n; ++i) {
    const f32 next = fpu_add(running, weight(i));
    if (!(running > threshold) && next > threshold)
      return mem_load32(targets + TARGET_BYTES * u32(i) + TARGET_RECORD);
    running = next;
    guest_back_edge(c, FSM_PICK_TARGET_ENTRY);
  }
  return mem_load32(targets + TARGET_RECORD);
}
GUEST_FUNCTION(fsm_pick_target, 0x1af1c0)

s32 fsm_update(GuestContext& c, u32 runner, f32 dt) {
  const u32 state = mem_load32(runner + FSM_CURRENT);
  if (state == 0) return 0;
  const u32 handler = fsm_state_handler(runner, state);
  if (handler == 0) return 0;
  cxx_vcall(c, handler, HANDLER_OP_UPDATE, runner);
  mem_storef(runner + FSM_TIME, fpu_add(mem_loadf(runner + FSM_TIME), dt));
  return -1;
}
GUEST_FUNCTION(fsm_update, 0x1af370)

// A pseudo-state whose resolution cannot move on (none of its transitions holds, or it keeps
// moving between pseudo-states) would hold the game for ever: after one log line the
// transition is passed over as if its target had the skip name. The line names the pending
// state, none when nothing is pending. A count of transitions without their list is none, and a
// target of 0 (a holding transition without targets) has no name, the skip name included.
s32 fsm_check_transitions(GuestContext& c, u32 runner) {
  const u32 current = mem_load32(runner + FSM_CURRENT);
  if (current == 0) return 0;
  const u32 transitions = mem_load32(current + STATE_TRANSITIONS);
  const s32 count = transitions != 0 ? s32(mem_load32(current + STATE_TRANSITION_COUNT)) : 0;
  for (s32 i = 0; i < count; ++i) {
    const u32 transition = mem_load32(transitions + 4 * u32(i));
    if (!condition_holds(c, runner, transition)) continue;
    u32 target = fsm_pick_target(c, runner, transition);
    bool skip = false, stop = false;
    for (s32 pass = 0;; ++pass) {
      if (target == 0 || mem_load32(target + STATE_HANDLER_INDEX) != 0) break;
      const u32 name = state_name(target);
      if (names_equal(c, name, SKIP_NAME)) {
        skip = true;
        break;
      }
      if (names_equal(c, name, STOP_NAME)) {
        stop = true;
        break;
      }
      bool moved = false;
      const u32 inner = mem_load32(target + STATE_TRANSITIONS);
      const s32 inner_count = inner != 0 ? s32(mem_load32(target + STATE_TRANSITION_COUNT)) : 0;
      for (s32 j = 0; j < inner_count; ++j, guest_back_edge(c, 0x1af3f0)) {
        const u32 t = mem_load32(inner + 4 * u32(j));
        if (!condition_holds(c, runner, t)) continue;
        const u32 picked = fsm_pick_target(c, runner, t);
        if (j != inner_count - 1 && names_equal(c, state_name(picked), SKIP_NAME)) continue;
        target = picked;
        moved = true;
        break;
      }
      const bool stuck = !moved || pass + 1 >= RESOLUTION_PASS_LIMIT;
      if (pass >= RESOLUTION_LOG_PASS || stuck)
        log_printf(c, LONG_RESOLUTION_FORMAT, state_name(mem_load32(runner + FSM_PENDING)),
                   owner_name(runner));
      if (stuck) {
        skip = true;
        break;
      }
      guest_back_edge(c, FSM_CHECK_TRANSITIONS_ENTRY);
    }
    if (stop) return -1;
    if (skip) continue;
    cxx_vcall(c, runner, FSM_OP_TRANSITION_NOTICE, target);
    mem_store32(runner + FSM_PREVIOUS, current);
    mem_store32(runner + FSM_PENDING, target);
    return 1;
  }
  return -1;
}
GUEST_FUNCTION(fsm_check_transitions, 0x1af3f0)

u32 fsm_graph_construct(GuestContext&, u32 graph) {
  mem_store32(graph + GRAPH_TABLE, GRAPH_BASE_TABLE);
  mem_store32(graph + GRAPH_WORD36, 0);
  mem_store8(graph + GRAPH_BYTE40, 0);
  return graph;
}
GUEST_FUNCTION(fsm_graph_construct, 0x1af6a0)

void chain_count_to_head(GuestContext& c, u32 graph, u32 list) {
  if (list == 0) return;
  mem_store32(graph + GRAPH_HANDLERS, list);
  u32 n = 0;
  while (mem_load32(list + 4 * n) != 0) {
    ++n;
    guest_back_edge(c, CHAIN_COUNT_ENTRY);
  }
  mem_store32(graph + GRAPH_HANDLER_COUNT, n);
}
GUEST_FUNCTION(chain_count_to_head, 0x1af6d0)

}  // namespace guest
