// The behaviour controller of a large object: its main state machine (a ControllerRunner whose
// per-state objects come from the 27-kind handler factory), one sub-machine per main state, the
// condition flags the machines' transitions test, the current order, an area and the chance
// tables. Each frame it sets the flags it computes itself, updates the main machine and, unless
// the owner's current sub-state holds it back, evaluates the main machine's transitions.
#include <cmath>

#include "guest/math/math_approx.h"

#include "guest/math/vu0_ops.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/handler_support.h"

namespace guest {
namespace behaviour_controller_detail {

using namespace state_handlers;

constexpr u32 PARAMS_CREATE = 0x128030;  // the per-state callback of the sub-runners

// The order modes' cases: each sets one condition, and maybe a second.
enum class Extra : u8 { NONE, FLAG232, MODE_X, WORD220_ZERO };
struct OrderCase {
  u32 entry, condition;
  Extra extra;
  u32 second;
};
constexpr OrderCase ORDER_CASES[BCTL_ORDER_CASE_COUNT] = {
    {0x12d730, 34, Extra::FLAG232, 42}, {0x12d768, 32, Extra::FLAG232, 42},
    {0x12d7a0, 35, Extra::NONE, 0},     {0x12d7b8, 33, Extra::NONE, 0},
    {0x12d7d0, 37, Extra::NONE, 0},     {0x12d7e8, 43, Extra::NONE, 0},
    {0x12d800, 38, Extra::MODE_X, 0},   {0x12d830, 39, Extra::MODE_X, 0},
    {0x12d860, 40, Extra::WORD220_ZERO, 41}, {0x12d898, 44, Extra::MODE_X, 0},
    {0x12d8c8, 45, Extra::MODE_X, 0},   {0x12d8f8, 46, Extra::NONE, 0},
    {0x12d910, 47, Extra::NONE, 0},     {0x12d928, 48, Extra::NONE, 0},
    {0x12d940, 49, Extra::NONE, 0},     {0x12d958, 50, Extra::NONE, 0},
};

u32 owner_of(u32 c) { return mem_load32(c + BCTL_OWNER); }
u32 runner_of(u32 c) { return c + BCTL_RUNNER; }

void set_condition(GuestContext& c, u32 controller, u32 n) {
  native_bytearray_set(c, mem_load32(controller + BCTL_CONDITIONS), s32(n), 1);
}

// The area centre's conditions and the owner's direction event towards it.
void area_conditions(GuestContext& c, u32 controller, u32 owner, u32 centre) {
  using namespace vu0;
  set_condition(c, controller, COND_AREA);
  lqc2(c, 1, centre + LOBJ_POSITION);
  lqc2(c, 2, owner + LOBJ_POSITION);
  vsub(c, XYZ, 1, 1, 2);
  const f32 dx = lane(c, 1, 0), dy = lane(c, 1, 1);
  const f32 s = fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
  const f32 inner = mem_loadf(controller + BCTL_AREA_INNER);
  const f32 outer = mem_loadf(controller + BCTL_AREA_OUTER);
  if (fpu_mul(inner, inner) > s) set_condition(c, controller, COND_AREA_INNER);
  if (fpu_mul(outer, outer) > s) set_condition(c, controller, COND_AREA_OUTER);
  lqc2(c, 3, owner + LOBJ_MATRIX);
  lqc2(c, 4, owner + LOBJ_ROW1);
  vmul(c, XYZ, 3, 3, 1);
  vmul(c, XYZ, 4, 4, 1);
  vaddbc(c, X, 3, 3, 3, BY);
  vaddbc(c, X, 4, 4, 4, BY);
  const f32 a = fpu_neg(lane(c, 3, 0)), b = fpu_neg(lane(c, 4, 0));
  if (std::fabs(a) <= std::fabs(b)) {
    if (b < 0.0f) handlers::lobj_event(c, owner, EV_AREA_AHEAD);
  } else {
    handlers::lobj_event(c, owner, a <= 0.0f ? EV_AREA_LEFT : EV_AREA_RIGHT);
  }
}

}  // namespace behaviour_controller_detail

using namespace behaviour_controller_detail;

void bctl_ctor(GuestContext& c, u32 ctl, u32 owner) {
  fsm_construct(c, runner_of(ctl));
  mem_store32(runner_of(ctl) + RUNNER_VTABLE, VT_CONTROLLER_RUNNER);
  mem_store32(ctl + BCTL_ALLOW, 0);
  mem_store32(ctl + BCTL_DENY, 0);
  bctl_reset(c, ctl);
  mem_store32(ctl + BCTL_OWNER, owner);
  for (u32 field : {BCTL_SCRIPT, BCTL_LISTENER, BCTL_WORD12}) mem_store32(ctl + field, 0);
  const u32 block = heap_alloc(c, NBA_BYTES);
  if (block != 0) {
    mem_store32(block + NBA_LIST, CONDITION_LIST);
    u32 n = 0;
    while (mem_load32(CONDITION_LIST + 4 * n) != 0) {
      mem_store8(block + NBA_FLAGS + n, 0);
      ++n;
      guest_back_edge(c, 0x12d200);
    }
    mem_store32(block + NBA_COUNT, n);
  }
  mem_store32(ctl + BCTL_CONDITIONS, block);
  bctl_build_machines(c, ctl);
}
GUEST_FUNCTION(bctl_ctor, 0x12d200)

void bctl_reset(GuestContext& c, u32 ctl) {
  cxx_vcall(c, runner_of(ctl), RUNNER_OP_RESET);
  mem_store32(ctl + BCTL_OWNER, 0);
  mem_store8(ctl + BCTL_BYTE188, 0);
  for (u32 field : {BCTL_CONDITIONS, BCTL_ORDER, BCTL_AREA_CENTRE, BCTL_AREA_INNER, BCTL_AREA_OUTER})
    mem_store32(ctl + field, 0);
  mem_store8(ctl + BCTL_AREA_FLAG, 0);
  mem_store32(ctl + BCTL_ALLOW, 0);
  mem_store32(ctl + BCTL_DENY, 0);
}
GUEST_FUNCTION(bctl_reset, 0x12d2d0)

// A sub-runner, or the array of them, that the heap has no room for is not made: the state has
// no sub-machine (the array's words would otherwise land at guest address 0).
void bctl_build_machines(GuestContext& c, u32 ctl) {
  const u32 owner = owner_of(ctl);
  if (owner == 0) return;
  const u32 resources = mem_load32(owner + LOBJ_RESOURCES);
  if (resources == 0) return;
  const u32 runner = runner_of(ctl);
  mem_store32(runner + RUNNER_CONDITIONS, mem_load32(ctl + BCTL_CONDITIONS));
  mem_store32(runner + RUNNER_OWNER, owner);
  // A machine's entry whose object is no keyed data entry the directory made of its id's class
  // holds no machine (one line): the runner would read its definition past another object's end.
  const auto machine = [&](s32 key) {
    const u32 value = table16_find(c, resources, key);
    return keyed_holder_is(value, res_type_class(u32(key)), "bctl", "state machine") ? value : 0;
  };
  const u32 main = machine(BCTL_MAIN_MACHINE_KEY);
  if (main == 0) {
    log_printf(c, BCTL_FMT_NO_MACHINE, mem_load32(owner + GOBJ_NAME));
    return;
  }
  cxx_vcall(c, runner, RUNNER_OP_INIT, main + BCTL_DEFINITION_OFFSET, STATE_HANDLER_FACTORY);
  const u32 def = mem_load32(runner + RUNNER_DEF);
  const s32 n = s32(mem_load32(def + DEF_STATE_COUNT));
  // A count whose table's size wraps names no table the heap could give.
  const u32 subs = u64(u32(n)) * 4 <= 0xffffffffu ? heap_alloc(c, u32(n) * 4) : 0;
  mem_store32(ctl + BCTL_SUB_RUNNERS, subs);
  if (subs != 0) {
    for (s32 i = 0; i < n; ++i) {
      const u32 record = mem_load32(mem_load32(def + DEF_STATES) + 4 * u32(i));
      const s32 kind = s32(mem_load32(record + STATE_KIND));
      u32 sub = 0;
      const u32 resource = kind != 0 ? machine(kind + BCTL_MAIN_MACHINE_KEY) : 0;
      if (resource != 0) sub = heap_alloc(c, SUB_RUNNER_BYTES);
      if (sub != 0) {
        fsm_construct(c, sub);
        mem_store32(sub + RUNNER_VTABLE, VT_SUB_RUNNER);
        cxx_vcall(c, sub, RUNNER_OP_RESET);
        mem_store32(sub + RUNNER_OWNER, owner);
        cxx_vcall(c, sub, RUNNER_OP_INIT, resource + BCTL_DEFINITION_OFFSET, PARAMS_CREATE);
        mem_store32(sub + RUNNER_CONDITIONS, mem_load32(ctl + BCTL_CONDITIONS));
      }
      mem_store32(subs + 4 * u32(i), sub);
      guest_back_edge(c, 0x12d330);
    }
    for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x12d330)) {
      const u32 sub = mem_load32(subs + 4 * u32(i));
      if (sub != 0) {
        mem_store32(owner + LOBJ_SUB_RUNNER, sub);
        break;
      }
    }
  }
  for (u32 k = 0; k < BCTL_TABLE_COUNT; ++k) {
    const u32 e = valtab_find(c, owner, k);
    mem_store32(ctl + BCTL_TABLES + 4 * k, e != 0 ? mem_load32(e) : 0);
  }
}
GUEST_FUNCTION(bctl_build_machines, 0x12d330)

void bctl_update(GuestContext& c, u32 ctl, f32 dt) {
  const u32 script = mem_load32(ctl + BCTL_SCRIPT);
  if (script != 0 && registry_active_by_object(c, owner_of(ctl)) == 0)
    st20_update(c, script, dt);
  bctl_set_conditions(c, ctl);
  bctl_step_machine(c, ctl, dt);
}
GUEST_FUNCTION(bctl_update, 0x12d580)

void bctl_enter_pending(GuestContext& c, u32 ctl) {
  reg_set_u32(c, R_A0, runner_of(ctl));
  ps2_call_tail(c, cxx_vslot(runner_of(ctl), RUNNER_OP_ENTER));
}
GUEST_FUNCTION(bctl_enter_pending, 0x12d5f0)

void bctl_notify_listener(GuestContext& c, u32 ctl) {
  const u32 listener = mem_load32(ctl + BCTL_LISTENER);
  if (listener == 0) return;
  GuestFrame frame(c, 32);
  script_value_object(c, frame.at(0), mem_load32(owner_of(ctl) + LOBJ_SCRIPT_INSTANCE));
  script_call_values(c, mem_load32(listener + LOBJ_SCRIPT_INSTANCE), BCTL_LISTENER_FUNCTION,
                     {frame.at(0)});
}
GUEST_FUNCTION(bctl_notify_listener, 0x12d610)

// A controller whose condition block the heap could not give keeps no flags to copy or clear.
void objkind_set_block293(GuestContext& c, u32 ctl, u32 source) {
  const u32 block = ctl != 0 ? mem_load32(ctl + BCTL_CONDITIONS) : 0;
  if (block != 0) native_block293_set(c, block, source);
}
GUEST_FUNCTION(objkind_set_block293, 0x12d6a0)

void bctl_set_conditions(GuestContext& c, u32 ctl) {
  const u32 owner = owner_of(ctl);
  if (registry_active_by_object(c, owner) != 0) set_condition(c, ctl, COND_PLAYER);
  const u32 order = bctl_order(c, ctl);
  if (order != 0) {
    set_condition(c, ctl, COND_ORDER);
    const u32 mode = mem_load32(order + ST16_MODE);
    if (mode < BCTL_ORDER_CASE_COUNT) {
      const u32 entry = mem_load32(BCTL_ORDER_CASES + 4 * mode);
      const OrderCase* k = nullptr;
      for (const OrderCase& oc : ORDER_CASES)
        if (oc.entry == entry) k = &oc;
      if (k == nullptr) {
        reg_set_u32(c, R_A0, ctl);
        ps2_call_tail(c, entry);
        return;
      }
      set_condition(c, ctl, k->condition);
      switch (k->extra) {
        case Extra::FLAG232:
          if (mem_load8(order + ST16_FLAG) != 0) set_condition(c, ctl, k->second);
          break;
        case Extra::MODE_X:
          set_condition(c, ctl, COND_ORDER_EXTRA_BASE + mem_load32(order + ST16_WORD236));
          break;
        case Extra::WORD220_ZERO:
          if (mem_load32(order + ST16_WORD220) == 0) set_condition(c, ctl, k->second);
          break;
        case Extra::NONE:
          break;
      }
    }
  }
  const u32 centre = mem_load32(ctl + BCTL_AREA_CENTRE);
  if (centre != 0) area_conditions(c, ctl, owner, centre);
}
GUEST_FUNCTION(bctl_set_conditions, 0x12d6b0)

// A current sub-runner without a current state holds nothing back.
void bctl_step_machine(GuestContext& c, u32 ctl, f32 dt) {
  const u32 owner = owner_of(ctl);
  // The query is the record the owner's word names (none when the heap gave the owner none).
  const u32 query = mem_load32(owner + LOBJ_QUERY);
  if (query != 0 && lobj_is_alive(c, owner) != 0) objkind_query_update(c, query, dt);
  const u32 runner = runner_of(ctl);
  ps2_invoke<void>(c, cxx_vslot(runner, RUNNER_OP_UPDATE), runner, dt);
  const u32 sub = mem_load32(owner + LOBJ_SUB_RUNNER);
  const u32 state = sub != 0 ? mem_load32(sub + RUNNER_CURRENT) : 0;
  const u32 block = mem_load32(ctl + BCTL_CONDITIONS);
  const bool run = state == 0 || mem_load32(state + STATE_HOLD) == 0 ||
                   native_bytearray_get(c, block, s32(COND_RELEASE_A)) != 0 ||
                   native_bytearray_get(c, block, s32(COND_RELEASE_B)) != 0;
  if (run) cxx_vcall(c, runner, RUNNER_OP_TRANSITIONS);
}
GUEST_FUNCTION(bctl_step_machine, 0x12dac0)

// Without the table of sub-runners (the heap had no room for it) there is none to select, and
// an index outside the main machine's states (a record's position of the game's data) names none.
void bctl_select_sub_runner(GuestContext& c, u32 ctl, s32 index) {
  const u32 owner = owner_of(ctl), subs = mem_load32(ctl + BCTL_SUB_RUNNERS);
  const u32 sub = subs != 0 && bctl_state_index_held(ctl, index) ? mem_load32(subs + 4 * u32(index)) : 0;
  if (sub != 0) cxx_vcall(c, sub, RUNNER_OP_START, mem_load32(owner + LOBJ_START_STATE));
  mem_store32(owner + LOBJ_SUB_RUNNER, sub);
}
GUEST_FUNCTION(bctl_select_sub_runner, 0x12dba0)

void bctl_set_order(GuestContext& c, u32 ctl, u32 order) {
  mem_store32(ctl + BCTL_ORDER, order);
  const u32 script = mem_load32(ctl + BCTL_SCRIPT);
  if (script != 0)
    st20_script_event(c, script, order != 0 ? BCTL_EVENT_ORDER_SET : BCTL_EVENT_ORDER_CLEARED);
  mem_storef(ctl + BCTL_ORDER_TIME, 0.0f);
  mem_store32(ctl + BCTL_ORDER_COUNT, 0);
}
GUEST_FUNCTION(bctl_set_order, 0x12dc00)

void bctl_set_area(GuestContext&, u32 ctl, u32 centre, u32 flag, f32 inner, f32 outer) {
  mem_store32(ctl + BCTL_AREA_CENTRE, centre);
  mem_storef(ctl + BCTL_AREA_INNER, inner);
  mem_storef(ctl + BCTL_AREA_OUTER, outer);
  mem_store8(ctl + BCTL_AREA_FLAG, u8(flag));
}
GUEST_FUNCTION(bctl_set_area, 0x12dc70)

bool bctl_state_index_held(u32 ctl, s32 index) {
  const u32 def = mem_load32(runner_of(ctl) + RUNNER_DEF);
  return def != 0 && index >= 0 && index < s32(mem_load32(def + DEF_STATE_COUNT));
}

u32 bctl_order(GuestContext& c, u32 ctl) {
  const u32 order = ctl != 0 ? mem_load32(ctl + BCTL_ORDER) : 0;
  if (order == 0 || obj_is_kind_of(c, order, ST16_DESCRIPTOR)) return order;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[fsm] controller at %08x: its order %08x is no order object: none is carried out\n",
               ctl, order);
  return 0;
}

u32 bctl_current_state_object(u32 ctl, u32 bytes) {
  if (ctl == 0) return 0;
  const u32 object = handlers::params_of(runner_of(ctl));
  return fsm_handler_bytes(object) >= bytes ? object : 0;
}

}  // namespace guest
