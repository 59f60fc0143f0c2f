// The end of a large object: everything that refers to it or that it owns is told or released in
// a fixed order, and its script instance is unbound last; and the two visits of its helper chain.
#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"

namespace guest {
namespace {

constexpr u32 COMPONENT_KIND_HELD = 15, INSTANCE_NATIVE = 16;

void call_slot(GuestContext& c, u32 object, u32 slot) { obj_vcall<void>(c, object, slot); }

// Tells the related scriptable object that `o` goes away, with `o`'s instance as the argument.
void tell_related(GuestContext& c, u32 o, u32 related) {
  if (related == 0) return;
  GuestFrame frame(c, 32);
  script_value_object(c, frame.at(0), mem_load32(o + SCRIPTABLE_INSTANCE));
  script_call_values(c, mem_load32(related + SCRIPTABLE_INSTANCE), LO_RELATED_FUNCTION, {frame.at(0)});
}

void helper_visit(GuestContext& c, u32 o, u32 functor_table, u32 loop_head) {
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), functor_table);
  obj_ensure_helpers(c, o);
  const u32 helper = mem_load32(mem_load32(o + GOBJ_LINK_HELPER) + LO_HELPER_OBJECT);
  // The helper answers non-zero once it has taken the functor.
  while (cxx_vcall<u32>(c, helper, LO_HELPER_SLOT_VISIT, frame.at(0)) == 0) guest_back_edge(c, loop_head);
}

}  // namespace

void lobj_teardown(GuestContext& c, u32 o) {
  // Without a component (or its current state) there is no state kind to test.
  if (const u32 component = mem_load32(o + LO_COMPONENT)) {
    bctl_notify_listener(c, component);
    if (mem_load32(component + LOC_STATE) != 0 && lobj_component_code(c, o) == COMPONENT_KIND_HELD)
      obj_vcall<void>(c, o, LO_SLOT_DETACH, 0u);
  }
  lobj_attached_parts_release(c, o);
  lobj_model_parts_release(c, o);
  call_slot(c, o, LO_SLOT_ATTACH_DISABLE);
  lobj_helper_visit_a(c, o);
  lobj_helper_visit_b(c, o);
  seq_reset_named(c, mem_load32(o + LO_NAME));
  lobjlist_near_remove(c, o);
  for (u32 i = 0; i < ((mem_load8(o + LO_F495) & LO_F495_CHILDREN_MASK) >> LO_F495_CHILDREN_SHIFT); ++i) {
    const u32 child = mem_load32(o + LO_CHILDREN + 4 * i);
    obj_vcall<void>(c, child, LO_SLOT_DETACH, 0u);
    call_slot(c, child, LO_SLOT_RELEASE);
  }
  for (u32 i = 0; i < ((mem_load8(o + LO_F491) & LO_F491_GO464_MASK) >> LO_F491_GO464_SHIFT); ++i) {
    const u32 part = mem_load32(o + LO_GO464 + 4 * i);
    if (mem_load32(part + LO_GO464_STATE) == 0) call_slot(c, part, LO_SLOT_RELEASE);
  }
  mo_vcall<void>(c, mem_load32(o + LO_MODEL), LO_MODEL_SLOT_END);
  if (const u32 link = mem_load32(o + LO_TARGET_LINK)) objkind_clear_target(c, link);
  ctrl_target_release(c, objslot_get(c, 0), o);
  game_attacher_pool_notify(c, o);
  rec_task_detach_owner(c, o);
  call_slot(c, o, LO_SLOT_END);
  tell_related(c, o, mem_load32(o + LO_RELATED_A));
  tell_related(c, o, mem_load32(o + LO_RELATED_B));
  const u32 instance = mem_load32(o + SCRIPTABLE_INSTANCE);
  script_call(c, instance, LO_LAST_FUNCTION);
  if (instance != 0) mem_store32(instance + INSTANCE_NATIVE, 0);
  mem_store32(o + SCRIPTABLE_INSTANCE, 0);
}
GUEST_FUNCTION(lobj_teardown, 0x171910)

void lobj_attached_parts_release(GuestContext& c, u32 o) {
  for (u32 i = 0; i < ((mem_load8(o + LO_F491) & LO_F491_PARTS_MASK) >> LO_F491_PARTS_SHIFT); ++i)
    call_slot(c, mem_load32(o + LO_ATTACHED_PARTS + 4 * i), LO_SLOT_RELEASE);
}
GUEST_FUNCTION(lobj_attached_parts_release, 0x171890)

void lobj_helper_visit_a(GuestContext& c, u32 o) { helper_visit(c, o, LO_VISIT_FUNCTOR_A, 0x173f00); }
GUEST_FUNCTION(lobj_helper_visit_a, 0x173f00)

void lobj_helper_visit_b(GuestContext& c, u32 o) { helper_visit(c, o, LO_VISIT_FUNCTOR_B, 0x173f60); }
GUEST_FUNCTION(lobj_helper_visit_b, 0x173f60)

}  // namespace guest
