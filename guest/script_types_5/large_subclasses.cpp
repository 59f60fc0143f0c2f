// ScriptType10 and ScriptType09: large objects with one behaviour of their own each.
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"

namespace guest {

// Two classes extend the large object: each constructor runs lobj_ctor first and then puts its own
// vtable and descriptor in place. ScriptType10 filters hits before they reach the shared damage
// code, and ScriptType09 moves itself back to a saved position and stops.
u32 st10_ctor(GuestContext& c, u32 object) {
  lobj_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST10_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST10_CLASS);
  return object;
}
GUEST_FUNCTION(st10_ctor, 0x2e18b0)

// Only hits flagged as damaging reach the damage; others just start the hit reaction. The flags
// word passes through as it came.
s32 st10_take_hit(GuestContext& c, u32 object, u32 attacker, u32 record, s32 amount, u32 flags) {
  if (record != 0) {
    const u32 hit = mem_load32(record + ST10_HIT_FLAGS);
    // One matching bit is enough, and returning at the first match applies the damage once: flags
    // 0x400020 match at 0x400000, and 0x20 is never tested.
    for (u32 bit : ST10_DAMAGE_BITS)
      if (hit & bit) return lobj_apply_damage(c, object, attacker, record, amount, flags);
  }
  // Reached without a record or without a damaging bit. An amount of zero or less causes no
  // reaction either, and the result is 0 in both cases.
  if (amount > 0) lobj_start_reaction(c, object, attacker, record);
  return 0;
}
GUEST_FUNCTION(st10_take_hit, 0x2e18f0)

void st10_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST10_INVOKERS, ST10_MEMBERS, ST10_CLASS_NAME, ST10_METHOD_NAMES, 6);
}
GUEST_FUNCTION(st10_bind_natives, 0x2e1970)

u32 st09_ctor(GuestContext& c, u32 object) {
  lobj_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST09_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST09_CLASS);
  return object;
}
GUEST_FUNCTION(st09_ctor, 0x2e48a0)

void st09_return_home(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  // All four words are copied to the frame, so obj_set_position reads from a copy and not from the
  // object it is changing.
  for (u32 w = 0; w < 16; w += 4) mem_store32(frame.at(w), mem_load32(object + ST09_SAVED_POSITION + w));
  obj_set_position(c, object, frame.at(0));
  for (u32 w = 0; w < 16; w += 4) mem_store32(object + ST09_VELOCITY + w, 0);
  // Called last, so the class's handler sees the restored position and zero velocity.
  obj_vcall<void>(c, object, ST09_OP_MOVED);
}
GUEST_FUNCTION(st09_return_home, 0x2e48e0)

void st09_bind_natives(GuestContext& c) {
  // The count must match the five entries of ST09_METHOD_NAMES.
  bind_class_methods(c, ST09_INVOKERS, ST09_MEMBERS, ST09_CLASS_NAME, ST09_METHOD_NAMES, 5);
}
GUEST_FUNCTION(st09_bind_natives, 0x2e4940)

}  // namespace guest
