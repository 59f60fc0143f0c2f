// The main state machine of a behaviour controller: the engine's state runner with a stack of up
// to 16 states (so a state can be entered as a call and returned from) and a flag byte per state.
// Its transition step evaluates the top state's condition trees, follows pass-through states at
// once and switches the owner's sub-machine; entering and leaving a state tell the owner.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/state_handlers/handler_support.h"
#include "runtime/host/diag.h"

namespace guest {
namespace controller_runner_detail {

using namespace handlers;

constexpr u32 EVENT_KIND_ENTERED = 2;
constexpr u32 NO_NEXT_KIND = 0xffffffff;

u32 top_of(u32 runner) {
  return mem_load32(runner + CRUN_DEPTH + 4 * mem_load32(runner + CRUN_DEPTH));
}

// The handler of a state's kind: none for no state, a definition without a handler table, or a
// kind past the table's count.
u32 handler_for(u32 runner, u32 state) {
  const u32 def = mem_load32(runner + RUNNER_DEF);
  const u32 table = def != 0 ? mem_load32(def + DEF_HANDLERS) : 0;
  if (state == 0) return 0;
  const u32 kind = mem_load32(state + STATE_KIND);
  if (table == 0 || kind >= mem_load32(def + DEF_HANDLER_COUNT)) return 0;
  return mem_load32(table + 4 * kind);
}

// Whether `index` names a state of the runner's definition (the flag bytes are one per state).
bool state_index_held(u32 runner, s32 index) {
  const u32 def = mem_load32(runner + RUNNER_DEF);
  return def != 0 && index >= 0 && index < s32(mem_load32(def + DEF_STATE_COUNT));
}

bool transition_holds(GuestContext& c, u32 runner, u32 t) {
  return cond_tree_eval(c, mem_load32(runner + RUNNER_CONDITIONS), t + TRANS_NODES, s32(mem_load32(t + TRANS_ROOT))) != 0;
}

// The first transition of `state` whose condition holds, from index `from`; 0 when none (a
// state whose transition list is 0, or a transition word of 0, has none there).
u32 first_true(GuestContext& c, u32 runner, u32 state, s32& i) {
  for (; i < s32(mem_load32(state + STATE_TRANSITION_COUNT)); ++i) {
    const u32 list = mem_load32(state + STATE_TRANSITIONS);
    if (list == 0) return 0;
    const u32 t = mem_load32(list + 4 * u32(i));
    if (t != 0 && transition_holds(c, runner, t)) return t;
    guest_back_edge(c, 0x12ebd0);
  }
  return 0;
}

// The owner hears of the state entered or left: a code-1 message named by the formatted text.
void state_message(GuestContext& c, u32 runner, u32 format, u32 state) {
  GuestFrame frame(c, CRUN_MSG_BYTES + CRUN_NAME_BYTES);
  const u32 msg = frame.at(0), text = frame.at(CRUN_MSG_BYTES);
  // The name is the game's data: the text is cut to its buffer.
  snprintf_args(c, text, CRUN_NAME_BYTES, format, {mem_load32(state + STATE_NAME)});
  mem_store32(msg + OMSG_VTABLE, CRUN_MSG_VTABLE);
  mem_store16(msg + OMSG_CODE, 1);
  mem_store16(msg + OMSG_SIZE, CRUN_MSG_BYTES);
  name_key_init(c, msg + OMSG_NAME_KEY, text);
  mem_store32(msg + 16, 0);
  const u32 owner = object_of(runner);
  objref_set_target(c, msg, owner);
  lobj_op(c, owner, LOBJ_OP_MESSAGE, msg);
}

}  // namespace controller_runner_detail

using namespace controller_runner_detail;

void crun_reset(GuestContext& c, u32 r) {
  fsm_reset(c, r);
  for (s32 i = 0; i < CRUN_STACK_MAX; ++i) mem_store32(r + CRUN_STACK + 4 * u32(i), 0);
  mem_store32(r + CRUN_DEPTH, 0);
  mem_store32(r + CRUN_FLAGS, 0);
}
GUEST_FUNCTION(crun_reset, 0x12ea90)

// Without room for the flag bytes there is nothing to clear (the bytes would lie at address 0).
void crun_init(GuestContext& c, u32 r, u32 def, u32 callback) {
  const s32 n = s32(mem_load32(def + DEF_STATE_COUNT));
  const u32 flags = heap_alloc(c, u32(n));
  mem_store32(r + CRUN_FLAGS, flags);
  if (flags != 0) {
    for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x12eb00)) mem_store8(flags + u32(i), 0);
  } else {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[fsm] controller runner at %08x: no room on the heap for %d state flags: it "
                 "keeps none\n", r, n);
  }
  fsm_init(c, r, def, callback);
}
GUEST_FUNCTION(crun_init, 0x12eb00)

void crun_start(GuestContext& c, u32 r, u32 name) {
  fsm_start(c, r, name);
  mem_store32(r + CRUN_DEPTH, 0);
  crun_push(c, r, mem_load32(r + RUNNER_PENDING));
}
GUEST_FUNCTION(crun_start, 0x12eb80)

s32 crun_update(GuestContext& c, u32 r, f32 dt) { return fsm_update(c, r, dt); }
GUEST_FUNCTION(crun_update, 0x12ebc0)

// A chain of pass-through states that never reaches a state with a handler kind stops after
// CRUN_PASS_THROUGH_LIMIT steps (or at once when none of its transitions holds), its last state
// left pending for this frame.
s32 crun_transitions(GuestContext& c, u32 r) {
  const u32 s = top_of(r);
  if (s != 0) {
    for (s32 i = 0;; ++i) {
      const u32 t = first_true(c, r, s, i);
      if (t == 0) break;
      const u32 type = mem_load32(t + TRANS_TYPE);
      if (type == TRANS_SKIP) continue;
      if (type == TRANS_RETURN) {
        crun_pop(c, r);
        mem_store32(r + RUNNER_PENDING, top_of(r));
        cxx_vcall(c, r, RUNNER_OP_EXIT, mem_load32(r + RUNNER_PENDING));
      } else {
        mem_store32(r + RUNNER_PENDING, fsm_pick_target(c, r, t));
        crun_flag_set(c, r, s32(mem_load32(s + STATE_POSITION)), 0);
        cxx_vcall(c, r, RUNNER_OP_EXIT, mem_load32(r + RUNNER_PENDING));
        if (type == TRANS_GOTO) crun_pop(c, r);
      }
      break;
    }
  }
  for (u32 steps = 0; steps < CRUN_PASS_THROUGH_LIMIT; ++steps) {
    const u32 pending = mem_load32(r + RUNNER_PENDING);
    if (pending == 0 || mem_load32(pending + STATE_KIND) != 0) break;
    s32 i = 0;
    const u32 t = first_true(c, r, pending, i);
    if (t == 0) break;
    mem_store32(r + RUNNER_PENDING, fsm_pick_target(c, r, t));
  }
  const u32 pending = mem_load32(r + RUNNER_PENDING);
  if (pending != 0) {
    const u32 owner = object_of(r);
    const u32 sub = mem_load32(owner + LOBJ_SUB_RUNNER);
    if (sub != 0) {
      cxx_vcall(c, sub, RUNNER_OP_EXIT, mem_load32(sub + RUNNER_CURRENT));
      cxx_vcall(c, sub, RUNNER_OP_START, 0u);
    }
    bctl_select_sub_runner(c, mem_load32(owner + LOBJ_CONTROLLER),
                           s32(mem_load32(pending + STATE_POSITION)));
  }
  return -1;
}
GUEST_FUNCTION(crun_transitions, 0x12ebd0)

void crun_enter_pending(GuestContext& c, u32 r) {
  const u32 p = mem_load32(r + RUNNER_PENDING);
  if (p == 0) return;
  const u32 current = mem_load32(r + RUNNER_CURRENT);
  if (current != 0) {
    const s32 index = s32(mem_load32(current + STATE_POSITION));
    if (crun_flag_test(c, r, index, 0) != 0) {
      crun_flag_clear(c, r, index, 0);
      crun_push(c, r, p);
    }
  }
  mem_store32(r + RUNNER_CURRENT, p);
  mem_store32(r + RUNNER_PENDING, 0);
  mem_storef(r + RUNNER_TIME, 0.0f);
  const f32 lo = mem_loadf(p + STATE_MIN_DURATION), hi = mem_loadf(p + STATE_MAX_DURATION);
  mem_storef(r + RUNNER_DURATION, fpu_add(lo, fpu_mul(math_random_float2(c), fpu_sub(hi, lo))));
  mem_store32(r + RUNNER_ENTRY_COUNT, mem_load32(r + RUNNER_ENTRY_COUNT) + 1);
  state_message(c, r, CRUN_FMT_ENTER, p);
  const u32 h = handler_for(r, p);
  if (h != 0) {
    cxx_vcall(c, h, HANDLER_OP_ENTER, r);
    lobj_event_fire_kind(c, object_of(r), EVENT_KIND_ENTERED);
  }
}
GUEST_FUNCTION(crun_enter_pending, 0x12ee60)

// Without a next state (a return from the last stack entry, or no target chosen) the handler is
// told of kind -1.
void crun_exit_current(GuestContext& c, u32 r, u32 next) {
  const u32 current = mem_load32(r + RUNNER_CURRENT);
  const u32 h = handler_for(r, current);
  if (h == 0) return;
  state_message(c, r, CRUN_FMT_LEAVE, current);
  cxx_vcall(c, h, HANDLER_OP_EXIT, r, next != 0 ? mem_load32(next + STATE_KIND) : NO_NEXT_KIND);
}
GUEST_FUNCTION(crun_exit_current, 0x12efd0)

void crun_push(GuestContext&, u32 r, u32 state) {
  const s32 depth = s32(mem_load32(r + CRUN_DEPTH));
  if (depth >= CRUN_STACK_MAX) return;
  mem_store32(r + CRUN_STACK + 4 * u32(depth), state);
  mem_store32(r + CRUN_DEPTH, u32(depth + 1));
}
GUEST_FUNCTION(crun_push, 0x12f0c0)

u32 crun_pop(GuestContext&, u32 r) {
  const u32 depth = mem_load32(r + CRUN_DEPTH);
  if (depth == 0) return 0;
  mem_store32(r + CRUN_DEPTH, depth - 1);
  return mem_load32(r + CRUN_STACK + 4 * (depth - 1));
}
GUEST_FUNCTION(crun_pop, 0x12f0f0)

// A runner whose flag bytes the heap could not give keeps no flag: none is set, all read clear.
// An index outside the definition's states names no flag byte.
void crun_flag_set(GuestContext&, u32 r, s32 index, u32 bit) {
  const u32 flags = mem_load32(r + CRUN_FLAGS);
  if (flags == 0 || !state_index_held(r, index)) return;
  const u32 at = flags + u32(index);
  mem_store8(at, u8(mem_load8(at) | (1u << (bit & 31))));
}
GUEST_FUNCTION(crun_flag_set, 0x12f120)

void crun_flag_clear(GuestContext&, u32 r, s32 index, u32 bit) {
  const u32 flags = mem_load32(r + CRUN_FLAGS);
  if (flags == 0 || !state_index_held(r, index)) return;
  const u32 at = flags + u32(index);
  mem_store8(at, u8(mem_load8(at) & ~(1u << (bit & 31))));
}
GUEST_FUNCTION(crun_flag_clear, 0x12f150)

u32 crun_flag_test(GuestContext&, u32 r, s32 index, u32 bit) {
  const u32 flags = mem_load32(r + CRUN_FLAGS);
  if (flags == 0 || !state_index_held(r, index)) return 0;
  return (mem_load8(flags + u32(index)) & (1u << (bit & 31))) != 0 ? 1 : 0;
}
GUEST_FUNCTION(crun_flag_test, 0x12f180)

}  // namespace guest
