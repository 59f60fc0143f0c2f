// ScriptType07: a LargeObject that, each time its timer reaches the game's interval, sends a
// named event to the listeners of the objects around it; it can also signal around its linked
// object, queue two events that named messages fire, and return to its saved position.
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {

using namespace state_classes_1;
using namespace state_handlers;

namespace {

constexpr u32 ST07_F488_HELD = 0x02, ST07_F490_READY = 0x01, ST07_F490 = 490;
constexpr u32 ST07_MESSAGE_CODE = 4, ST07_MESSAGE_OP_NAME = 12;

void st07_signal(GuestContext& c, u32 around, f32 radius) {
  objkind_table_lookup_apply(c, around, ST07_SIGNAL_NAME, 0, 0, 0, radius, ST07_SIGNAL_HEIGHT);
}

// Whether the message's name (its operation +12, asked afresh each time) is the text at `name`.
bool st07_message_named(GuestContext& c, u32 message, u32 name) {
  return msg_name_is(c, msg_vcall<u32>(c, message, ST07_MESSAGE_OP_NAME), name);
}

}  // namespace

u32 st07_ctor(GuestContext& c, u32 object) {
  lobj_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST07_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST07_CLASS);
  mem_store32(object + ST07_TIMER, 0);
  return object;
}
GUEST_FUNCTION(st07_ctor, 0x2a2f00)

// One signal at most per step; the timer restarts from zero, not from the overshoot.
void st07_update(GuestContext& c, u32 object, f32 dt) {
  const f32 t = fpu_add(mem_loadf(object + ST07_TIMER), dt);
  mem_storef(object + ST07_TIMER, t);
  if (!(mem_loadf(ST07_INTERVAL) > t)) {
    st07_signal(c, object, ST07_SIGNAL_RADIUS);
    mem_store32(object + ST07_TIMER, 0);
  }
  lobj_update(c, object, dt);
}
GUEST_FUNCTION(st07_update, 0x2a2f50)

void st07_return_to_saved(GuestContext& c, u32 object) {
  obj_set_position(c, object, object + LOBJ_GROUND_POINT);
  for (u32 k = 0; k < 16; k += 4) mem_store32(object + LOBJ_VELOCITY + k, 0);
  obj_vcall<void>(c, object, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(st07_return_to_saved, 0x2a2fd0)

void st07_handle_message(GuestContext& c, u32 object, u32 message) {
  if (s16(mem_load16(message + ST07_MESSAGE_CODE)) == s16(ST07_NAMED_MESSAGE)) {
    if (st07_message_named(c, message, ST07_MESSAGE_238))
      lobj_event_fire(c, object, ST07_EVENT_KIND, ST07_EVENT_238);
    if (st07_message_named(c, message, ST07_MESSAGE_237))
      lobj_event_fire(c, object, ST07_EVENT_KIND, ST07_EVENT_237);
  }
  lobj_handle_message(c, object, message);
}
GUEST_FUNCTION(st07_handle_message, 0x2a3030)

void st07_post_event_237(GuestContext& c, u32 object) {
  lobj_event_post(c, object, ST07_EVENT_KIND, ST07_EVENT_237);
}
GUEST_FUNCTION(st07_post_event_237, 0x2a30f0)

void st07_post_event_238(GuestContext& c, u32 object) {
  lobj_event_post(c, object, ST07_EVENT_KIND, ST07_EVENT_238);
}
GUEST_FUNCTION(st07_post_event_238, 0x2a3100)

// The signal goes out around the linked object; an object without its component (never
// initialised) has no linked object.
void st07_signal_linked(GuestContext& c, u32 object) {
  const u32 component = mem_load32(object + LOBJ_CONTROLLER);
  if (component == 0) return;
  const u32 linked = mem_load32(component + ST07_COMPONENT_LINKED);
  if (linked == 0) return;
  lobj_set_flag494_bit5(c, object, linked + LOBJ_POSITION);
  st07_signal(c, mem_load32(mem_load32(object + LOBJ_CONTROLLER) + ST07_COMPONENT_LINKED),
              ST07_LINKED_RADIUS);
}
GUEST_FUNCTION(st07_signal_linked, 0x2a3110)

void st07_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST07_INVOKERS, ST07_MEMBERS, ST07_CLASS_NAME, ST07_METHOD_NAMES,
                     ST07_METHOD_COUNT);
}
GUEST_FUNCTION(st07_bind_natives, 0x2a3180)

u32 st07_test_flag490(GuestContext&, u32 object) {
  if ((mem_load8(object + LOBJ_FLAGS488) & ST07_F488_HELD) != 0) return 0;
  return (mem_load8(object + ST07_F490) & ST07_F490_READY) != 0 ? 1 : 0;
}
GUEST_FUNCTION(st07_test_flag490, 0x2a3740)

}  // namespace guest
