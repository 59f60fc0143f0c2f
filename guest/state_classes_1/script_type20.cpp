// ScriptType20: a script listener attached to one LargeObject. The target's code hands it named
// events and its per-frame step; it passes them to its script, drives the target towards a wanted
// state code through events, and raises two flags of the target's component near a point.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace state_classes_1;
using namespace state_handlers;

namespace {

// The event that asks the target for a wanted state code (0: no event for that code).
u32 st20_event_for(s32 wanted) {
  static constexpr std::pair<s32, u32> EVENTS[] = {{8, 10}, {20, 9}, {19, 8}, {16, 7}, {7, 6},
                                                   {1, 5},  {11, 4}, {6, 3},  {4, 2}};
  for (auto [code, event] : EVENTS)
    if (code == wanted) return event;
  return 0;
}

f32 st20_square(f32 x) { return fpu_mul(x, x); }

// The byte array of the target's listener component, read afresh for each flag; a target the
// heap gave no component takes no flag.
void st20_raise_flag(GuestContext& c, u32 object, u32 flag) {
  const u32 target = mem_load32(object + ST20_TARGET);
  const u32 component = target != 0 ? mem_load32(target + LOBJ_CONTROLLER) : 0;
  if (component != 0) native_bytearray_set(c, mem_load32(component + ST20C_FLAGS), s32(flag), 1);
}

// A copy of a ScriptValue built in `value`, as the call hands copies on.
u32 st20_copy_value(u32 copy, u32 value) {
  for (u32 w = 0; w < SVALUE_BYTES; w += 4) mem_store32(copy + w, mem_load32(value + w));
  return copy;
}

}  // namespace

u32 st20_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST20_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST20_CLASS);
  mem_store32(object + ST20_TARGET, 0);
  mem_store32(object + ST20_WANTED, 0);
  for (u32 w = 0; w < 16; w += 4) mem_store32(object + ST20_POINT + w, 0);
  mem_store32(object + ST20_RADIUS1, 0);
  mem_store32(object + ST20_RADIUS2, 0);
  return object;
}
GUEST_FUNCTION(st20_ctor, 0x29bfc0)

// The target's own update is what calls this step; a listener without a target (not attached
// yet, or its target refused) calls its script and drives nothing.
void st20_update(GuestContext& c, u32 object, f32 dt) {
  st20_call_float(c, object, ST20_STEP_FUNCTION, dt);
  const u32 target = mem_load32(object + ST20_TARGET);
  if (target == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st20] listener %08x has no target: no state is asked and no flag raised\n",
                 object);
    return;
  }
  const s32 wanted = s32(mem_load32(object + ST20_WANTED));
  if (u32(wanted) != lobj_component_code(c, target)) {
    const u32 event = st20_event_for(wanted);
    if (event != 0) {
      obj_vcall<void>(c, target, LOBJ_OP_EVENT, ST20_EVENT_RESET);
      obj_vcall<void>(c, target, LOBJ_OP_EVENT, event);
    }
  }
  const f32 dx = fpu_sub(mem_loadf(object + ST20_POINT), mem_loadf(target + LOBJ_POSITION));
  const f32 dy = fpu_sub(mem_loadf(object + ST20_POINT + 4), mem_loadf(target + LOBJ_POSITION + 4));
  const f32 d2 = fpu_add(st20_square(dx), st20_square(dy));
  if (st20_square(mem_loadf(object + ST20_RADIUS1)) > d2)
    st20_raise_flag(c, object, ST20_FLAG_RADIUS1);
  if (st20_square(mem_loadf(object + ST20_RADIUS2)) > d2)
    st20_raise_flag(c, object, ST20_FLAG_RADIUS2);
}
GUEST_FUNCTION(st20_update, 0x29c030)

void st20_script_event(GuestContext& c, u32 object, u32 name) {
  st20_event_hook(c, object, name);
  script_call(c, mem_load32(object + SCRIPTABLE_INSTANCE), name);
}
GUEST_FUNCTION(st20_script_event, 0x29c1b0)

void st20_call_float(GuestContext& c, u32 object, u32 name, f32 value) {
  st20_event_hook(c, object, name);
  GuestFrame frame(c, 64);
  const u32 local = frame.at(0), copy = frame.at(32);
  script_value_float(c, local, value);
  script_call_values(c, mem_load32(object + SCRIPTABLE_INSTANCE), name,
                     {st20_copy_value(copy, local)});
}
GUEST_FUNCTION(st20_call_float, 0x29c1f0)

void st20_call_float_vector(GuestContext& c, u32 object, u32 name, u32 vector, f32 value) {
  st20_event_hook(c, object, name);
  GuestFrame frame(c, 128);
  const u32 number = frame.at(0), point = frame.at(32);
  const u32 number_copy = frame.at(64), point_copy = frame.at(96);
  script_value_float(c, number, value);
  script_value_vector(c, point, vector);
  script_call_values(c, mem_load32(object + SCRIPTABLE_INSTANCE), name,
                     {st20_copy_value(number_copy, number), st20_copy_value(point_copy, point)});
}
GUEST_FUNCTION(st20_call_float_vector, 0x29c290)

void st20_event_hook(GuestContext& c, u32 object, u32 name) {
  if (strcmp(c, name, ST20_HOOK_NAME) != 0) return;
  // A listener not attached to a target (yet, or any more) counts nothing; nor does a target
  // the heap gave no component.
  // The attached object is the controller's order (only an order object has the mode word).
  const u32 target = mem_load32(object + ST20_TARGET);
  const u32 component = target != 0 ? mem_load32(target + LOBJ_CONTROLLER) : 0;
  if (component == 0) return;
  const u32 attached = bctl_order(c, component);
  if (attached != 0 && mem_load32(attached + ST20_ATTACHED_KIND_WORD) == ST20_ATTACHED_KIND)
    mem_store32(component + ST20C_COUNTER, mem_load32(component + ST20C_COUNTER) + 1);
}
GUEST_FUNCTION(st20_event_hook, 0x29c380)

void st20_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST20_INVOKERS, ST20_MEMBERS, ST20_CLASS_NAME, ST20_METHOD_NAMES,
                     ST20_METHOD_COUNT);
}
GUEST_FUNCTION(st20_bind_natives, 0x29cd10)

}  // namespace guest
