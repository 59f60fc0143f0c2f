// The game object that can be bound to a script instance: its construction, the enable and
// disable operations that run the bound script's enable and disable functions, the kind test
// over class-descriptor parent links, and the receiver and sender references of script event
// messages, which name an object together with its serial id so that a message never reaches a
// script instance that has since been bound to another object.
#include "guest/script/script_internal.h"
#include "runtime/host/diag.h"

namespace guest {

namespace scriptable_detail {

constexpr u32 TEXT_ENABLE_FUNCTION = 0x382718, TEXT_DISABLE_FUNCTION = 0x382728;

}  // namespace scriptable_detail

using namespace scriptable_detail;

// The object's own class counts; no depth limit (a descriptor chain ends at the root).
// An object word, or a class link, past the end of guest memory (a word the game never wrote,
// such as a heap's fill) names no object of any class: it is not read through.
bool obj_is_kind_of(GuestContext& c, u32 object, u32 descriptor) {
  const auto link = [](u32 at) {
    if (u64(at) + 4 <= RAM_SIZE) return mem_load32(at);
    static host::DiagLimit lines(8);
    if (lines.take())
      host::diag("[object] a kind test reads %08x, past guest memory: no class\n", at);
    return 0u;
  };
  for (u32 d = link(object + GOBJ_DESCRIPTOR); d != 0; d = link(d + CLASS_PARENT)) {
    if (d == descriptor) return true;
    guest_back_edge(c, 0x23d900);
  }
  return false;
}

void scriptable_constructor(GuestContext& c, u32 object) {
  obj_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, SCRIPTABLE_VTABLE_ADDR);
  mem_store32(object + GOBJ_DESCRIPTOR, CLASS_SCRIPTABLE);
  mem_store8(object + SCRIPTABLE_ENABLED, 0);
  mem_store32(object + SCRIPTABLE_INSTANCE, 0);
}
GUEST_FUNCTION(scriptable_constructor, 0x23d310)

void scriptable_enable(GuestContext& c, u32 object) {
  if (obj_op_is_enabled(c, object)) return;
  mem_store8(object + SCRIPTABLE_ENABLED, 1);
  obj_vcall<void>(c, object, GOBJ_SLOT_NOTIFY, 0u);
  const u32 instance = mem_load32(object + SCRIPTABLE_INSTANCE);
  if (instance != 0) script_call(c, instance, TEXT_ENABLE_FUNCTION);
}
GUEST_FUNCTION(scriptable_enable, 0x23d360)

void scriptable_disable(GuestContext& c, u32 object) {
  if (!obj_op_is_enabled(c, object)) return;
  const u32 instance = mem_load32(object + SCRIPTABLE_INSTANCE);
  if (instance != 0) script_call(c, instance, TEXT_DISABLE_FUNCTION);
  obj_vcall<void>(c, object, GOBJ_SLOT_NOTIFY, 0u);
  mem_store8(object + SCRIPTABLE_ENABLED, 0);
}
GUEST_FUNCTION(scriptable_disable, 0x23d3d0)

bool obj_op_is_enabled(GuestContext& c, u32 object) {
  return obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) != 0;
}

u32 scriptable_is_enabled(GuestContext&, u32 object) {
  return mem_load8(object + SCRIPTABLE_ENABLED);
}
GUEST_FUNCTION(scriptable_is_enabled, 0x23d440)

u32 script_instance_is_kind_of(GuestContext& c, u32 instance, u32 descriptor) {
  const u32 object = script_instance_object(c, instance, "class test");
  if (object == 0) return 0;
  return obj_is_kind_of(c, object, descriptor) ? 1 : 0;
}
GUEST_FUNCTION(script_instance_is_kind_of, 0x23d900)

void objref_set_target(GuestContext& c, u32 message, u32 receiver) {
  mem_store32(message + SMSG_RECEIVER, receiver);
  if (obj_is_kind_of(c, receiver, CLASS_SCRIPTABLE))
    mem_store32(message + SMSG_RECEIVER_INSTANCE, mem_load32(receiver + SCRIPTABLE_INSTANCE));
  mem_store32(message + SMSG_RECEIVER_SERIAL, mem_load32(receiver + GOBJ_SERIAL));
}
GUEST_FUNCTION(objref_set_target, 0x236770)

// An instance whose native object is 0 belongs to no object: it is not valid for any (rather
// than comparing the serial with whatever lies at guest address 20).
u32 objref_instance_valid(GuestContext& c, u32, u32 instance, u32 object) {
  const u32 native = script_instance_object(c, instance, "message");
  if (native == 0) return 0;
  return mem_load32(native + GOBJ_SERIAL) == mem_load32(object + GOBJ_SERIAL) ? 1 : 0;
}
GUEST_FUNCTION(objref_instance_valid, 0x2367c0)

void obj_set_linked(GuestContext& c, u32 message, u32 sender) {
  mem_store32(message + SMSG_SENDER, sender);
  const bool scriptable = sender != 0 && obj_is_kind_of(c, sender, CLASS_SCRIPTABLE);
  mem_store32(message + SMSG_SENDER_INSTANCE,
              scriptable ? mem_load32(sender + SCRIPTABLE_INSTANCE) : 0);
}
GUEST_FUNCTION(obj_set_linked, 0x2369a0, 0x236c90)

}  // namespace guest
