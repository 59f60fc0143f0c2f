// ScriptType21: a group of up to eight large objects, each with a member value. Adding the first
// member enables the group and removing the last disables it; while enabled, its phase-2 callback
// runs the group's script with the frame step and then sends each member whose value is 1..5 the
// event id 238 + value. Every member's movement component links back to its group.
#include "guest/large_object/large_object.h"
#include "guest/platform/cxx.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st21.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {
namespace st21_group_detail {

u32 st21_entry(u32 group, u32 i) { return group + ST21_TABLE + ST21_ENTRY_BYTES * i; }

// The member count as the scans use it. The table holds eight entries: a count beyond that (never
// written by the class) does not send a scan past the object.
u32 st21_count(u32 group) {
  const s32 n = s32(mem_load32(group + ST21_COUNT));
  return n <= 0 ? 0 : (u32(n) < ST21_CAPACITY ? u32(n) : ST21_CAPACITY);
}

void st21_set_count(u32 group, u32 n) { mem_store32(group + ST21_COUNT, n); }

bool st21_is_large(GuestContext& c, u32 object) {
  return object != 0 && obj_is_kind_of(c, object, LO_CLASS);
}

// The member's movement component's link back to its group (the component may be missing).
void st21_link(u32 member, u32 group) {
  const u32 component = mem_load32(member + ST21_MEMBER_COMPONENT);
  if (component != 0) mem_store32(component + ST21_COMPONENT_GROUP, group);
}

void st21_op(GuestContext& c, u32 group, u32 slot) {
  obj_vcall<void>(c, group, slot);
}

const St4Callback ST21_CALLBACKS[] = {{ST21_CALLBACK_PHASE, ST21_CALLBACK}};

}  // namespace st21_group_detail

using namespace st21_group_detail;

u32 st21_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST21_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST21_CLASS);
  mem_store32(object + ST21_ELEMENT, 0);
  mem_store32(object + ST21_COUNT, 0);
  return object;
}
GUEST_FUNCTION(st21_ctor, 0x2ac070)

void st21_teardown(GuestContext& c, u32 object) { st4_pooled_teardown(c, object, ST21_ELEMENT); }
GUEST_FUNCTION(st21_teardown, 0x2ac0c0)

void st21_enable(GuestContext& c, u32 object) {
  st4_pooled_enable(c, object, ST21_ELEMENT, ST21_CALLBACKS, 1);
}
GUEST_FUNCTION(st21_enable, 0x2ac110)

void st21_disable(GuestContext& c, u32 object) { st4_pooled_disable(c, object, ST21_ELEMENT); }
GUEST_FUNCTION(st21_disable, 0x2ac190)

s32 st21_find_member(GuestContext& c, u32 group, u32 member) {
  for (u32 i = 0; i < st21_count(group); ++i) {
    if (mem_load32(st21_entry(group, i) + ST21_ENTRY_MEMBER) == member) return s32(i);
    guest_back_edge(c, 0x2ac200);
  }
  return -1;
}
GUEST_FUNCTION(st21_find_member, 0x2ac200)

s32 st21_member_value(GuestContext& c, u32 group, u32 member) {
  const s32 i = st21_find_member(c, group, member);
  return i < 0 ? 0 : s32(mem_load32(st21_entry(group, u32(i)) + ST21_ENTRY_VALUE));
}
GUEST_FUNCTION(st21_member_value, 0x2ac240)

void st21_call_script_float(GuestContext& c, u32 group, u32 name, f32 value) {
  GuestFrame frame(c, 32);
  const u32 v = script_value_float(c, frame.at(0), value);
  script_call_values(c, mem_load32(group + SCRIPTABLE_INSTANCE), name, {v});
}
GUEST_FUNCTION(st21_call_script_float, 0x2ac280)

// The script and the members' events may change the table, so the count is read at every step.
void st21_update(GuestContext& c, u32 group, f32 step) {
  st21_call_script_float(c, group, ST21_FN_UPDATE, step);
  for (u32 i = 0; i < st21_count(group); ++i) {
    const u32 e = st21_entry(group, i);
    const s32 v = s32(mem_load32(e + ST21_ENTRY_VALUE));
    if (v >= ST21_VALUE_FIRST && v <= ST21_VALUE_LAST) {
      const u32 member = mem_load32(e + ST21_ENTRY_MEMBER);
      obj_vcall<void>(c, member, ST21_SLOT_EVENT,
                       ST21_EVENT_BASE + u32(v));
    }
    guest_back_edge(c, 0x2ac330);
  }
}
GUEST_FUNCTION(st21_update, 0x2ac330)

// Ignored: no object, no large object, a member already, a full group. A count outside 0..7
// counts as full.
void st21_add_member(GuestContext& c, u32 group) {
  NativeArgs args(c, 16);
  const u32 o = args.object();
  if (!st21_is_large(c, o) || st21_find_member(c, group, o) >= 0) return;
  const u32 n = mem_load32(group + ST21_COUNT);
  if (n >= ST21_CAPACITY) return;
  const u32 e = st21_entry(group, n);
  mem_store32(e + ST21_ENTRY_MEMBER, o);
  st21_link(o, group);
  mem_store32(e + ST21_ENTRY_VALUE, 0);
  st21_set_count(group, n + 1);
  if (!obj_op_is_enabled(c, group)) st21_op(c, group, ST4_SLOT_ENABLE);
}
GUEST_FUNCTION(st21_add_member, 0x2ac480)

// Later entries move down with their values; the scan goes on after the removed place.
void st21_remove_member(GuestContext& c, u32 group) {
  NativeArgs args(c, 16);
  const u32 o = args.object();
  if (!st21_is_large(c, o)) return;
  for (u32 i = 0; i < st21_count(group); ++i) {
    if (mem_load32(st21_entry(group, i) + ST21_ENTRY_MEMBER) == o) {
      st21_link(o, 0);
      const u32 n = st21_count(group);
      for (u32 k = i + 1; k < n; ++k) {
        const u32 from = st21_entry(group, k), to = st21_entry(group, k - 1);
        mem_store32(to + ST21_ENTRY_MEMBER, mem_load32(from + ST21_ENTRY_MEMBER));
        mem_store32(to + ST21_ENTRY_VALUE, mem_load32(from + ST21_ENTRY_VALUE));
        guest_back_edge(c, 0x2ac590);
      }
      st21_set_count(group, n - 1);
      if (n - 1 == 0) st21_op(c, group, ST4_SLOT_DISABLE);
    }
    guest_back_edge(c, 0x2ac590);
  }
}
GUEST_FUNCTION(st21_remove_member, 0x2ac590)

// The entries stay as they were; only the links and the count go.
void st21_clear(GuestContext& c, u32 group) {
  if (mem_load32(group + ST21_COUNT) == 0) return;
  for (u32 i = 0; i < st21_count(group); ++i) {
    const u32 member = mem_load32(st21_entry(group, i) + ST21_ENTRY_MEMBER);
    if (member != 0) st21_link(member, 0);
    guest_back_edge(c, 0x2ac6d0);
  }
  st21_set_count(group, 0);
  st21_op(c, group, ST4_SLOT_DISABLE);
}
GUEST_FUNCTION(st21_clear, 0x2ac6d0)

void st21_get_count(GuestContext& c, u32 group) {
  script_push_int(c, s32(mem_load32(group + ST21_COUNT)));
}
GUEST_FUNCTION(st21_get_count, 0x2ac750)

void st21_get_member(GuestContext& c, u32 group) {
  NativeArgs args(c, 16);
  const s32 i = args.integer();
  u32 instance = 0;
  if (i >= 0 && u32(i) < st21_count(group)) {
    const u32 member = mem_load32(st21_entry(group, u32(i)) + ST21_ENTRY_MEMBER);
    if (member != 0) instance = mem_load32(member + SCRIPTABLE_INSTANCE);
  }
  script_push_instance(c, instance);
}
GUEST_FUNCTION(st21_get_member, 0x2ac760)

void st21_get_index(GuestContext& c, u32 group) {
  NativeArgs args(c, 16);
  script_push_int(c, st21_find_member(c, group, args.object()));
}
GUEST_FUNCTION(st21_get_index, 0x2ac7e0)

void st21_set_member_value(GuestContext& c, u32 group) {
  NativeArgs args(c, 16);
  const s32 i = args.integer(), v = args.integer();
  if (i >= 0 && u32(i) < st21_count(group))
    mem_store32(st21_entry(group, u32(i)) + ST21_ENTRY_VALUE, u32(v));
}
GUEST_FUNCTION(st21_set_member_value, 0x2ac820)

void st21_get_linked_instance(GuestContext& c, u32) {
  NativeArgs args(c, 16);
  const u32 o = args.object();
  u32 instance = 0;
  if (st21_is_large(c, o)) {
    const u32 linked = obj_vcall<u32>(c, o, ST21_SLOT_LINKED);
    if (linked != 0 && obj_is_kind_of(c, linked, CLASS_SCRIPTABLE))
      instance = mem_load32(linked + SCRIPTABLE_INSTANCE);
  }
  script_push_instance(c, instance);
}
GUEST_FUNCTION(st21_get_linked_instance, 0x2ac880)

void st21_get_gap(GuestContext& c, u32) {
  NativeArgs args(c, 16);
  const u32 a = args.object(), b = args.object();
  script_push_float(c, a != 0 && b != 0 ? obj_gap_between(c, a, b) : 0.0f);
}
GUEST_FUNCTION(st21_get_gap, 0x2ac950)

void st21_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST21_INVOKERS, ST21_MEMBERS, ST21_CLASS_NAME, ST21_METHOD_NAMES,
                     ST21_METHOD_COUNT);
}
GUEST_FUNCTION(st21_bind_natives, 0x2ac9b0)

}  // namespace guest
