// ScriptType16: the order that scripts fill through eight setters and hand to a large object's
// behaviour controller; a ninth native tells another object on the order's behalf. The class's
// binding builder makes the records through which the interpreter calls those natives.
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_handlers/handler_support.h"

namespace guest {
namespace script_type16_detail {

using namespace state_handlers;

constexpr u32 PMF_WORDS = 12;

}  // namespace script_type16_detail

using namespace script_type16_detail;

void st16_ctor(GuestContext& c, u32 o) {
  scriptable_constructor(c, o);
  mem_store32(o + GOBJ_VTABLE, ST16_VTABLE);
  mem_store32(o + GOBJ_DESCRIPTOR, ST16_DESCRIPTOR);
  mem_store32(o + ST16_MODE, u32(-1));
  for (u32 field : {ST16_END_OBJECT, ST16_DURATION, ST16_WORD220, ST16_TARGET, ST16_COUNT_LIMIT})
    mem_store32(o + field, 0);
  mem_store8(o + ST16_FLAG, 0);
}
GUEST_FUNCTION(st16_ctor, 0x12f1a0)

void st16_reset_matrix(GuestContext& c, u32 o) {
  GuestFrame frame(c, 64);
  mat4_identity(c, frame.at(0));
  obj_set_matrix(c, o, frame.at(0));
  obj_vcall<void>(c, o, ST16_OP_MATRIX_RESET);
}
GUEST_FUNCTION(st16_reset_matrix, 0x12f200)

u32 st16_target_instance_object(GuestContext&, u32 o) {
  const u32 instance = mem_load32(o + ST16_TARGET);
  return instance != 0 ? mem_load32(instance + SINSTANCE_NATIVE) : 0;
}
GUEST_FUNCTION(st16_target_instance_object, 0x12f290)

u32 objkind_target_or_self(GuestContext& c, u32 o) {
  const u32 target = st16_target_instance_object(c, o);
  return target != 0 ? target : o;
}
GUEST_FUNCTION(objkind_target_or_self, 0x12f260)

void st16_set_i208(GuestContext& c, u32 o) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  mem_store32(o + ST16_MODE, mem_load32(frame.at(0)));
  obj_vcall<void>(c, o, ST16_OP_MODE_CHANGED);
}
GUEST_FUNCTION(st16_set_i208, 0x12f2b0)

void st16_set_obj212(GuestContext& c, u32 o) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  mem_store32(o + ST16_END_OBJECT, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(st16_set_obj212, 0x12f2f0)

void st16_set_f216(GuestContext& c, u32 o) { script_pop_float(c, o + ST16_DURATION); }
GUEST_FUNCTION(st16_set_f216, 0x12f320)

void st16_set_i220(GuestContext& c, u32 o) { script_pop_int(c, o + ST16_WORD220); }
GUEST_FUNCTION(st16_set_i220, 0x12f330)

void st16_set_inst224(GuestContext& c, u32 o) { script_pop_instance(c, o + ST16_TARGET); }
GUEST_FUNCTION(st16_set_inst224, 0x12f340)

void st16_set_i228(GuestContext& c, u32 o) { script_pop_int(c, o + ST16_COUNT_LIMIT); }
GUEST_FUNCTION(st16_set_i228, 0x12f350)

void st16_set_b232(GuestContext& c, u32 o) { script_pop_bool(c, o + ST16_FLAG); }
GUEST_FUNCTION(st16_set_b232, 0x12f360)

void st16_set_i236(GuestContext& c, u32 o) { script_pop_int(c, o + ST16_WORD236); }
GUEST_FUNCTION(st16_set_i236, 0x12f370)

void st16_notify_object(GuestContext& c, u32 o) {
  GuestFrame frame(c, 64);
  const u32 popped = frame.at(0), msg = frame.at(16);
  script_pop_native_object(c, popped);
  const u32 x = mem_load32(popped);
  if (x == 0) return;
  if (obj_is_kind_of(c, x, CLASS_LARGE_OBJECT)) {
    obj_vcall<void>(c, x, LOBJ_OP_TAKE_OBJECT, o);
    return;
  }
  if (!obj_is_kind_of(c, x, CLASS_SCRIPT_TYPE23)) return;
  handlers::send_code3_message(c, msg, x, o, ST16_NOTIFY_NAME);
}
GUEST_FUNCTION(st16_notify_object, 0x12f380)

void handlers::send_code3_message(GuestContext& c, u32 msg, u32 to, u32 sender, u32 name) {
  mem_store32(msg + OMSG_VTABLE, OMSG3_VTABLE);
  mem_store16(msg + OMSG_CODE, 3);
  mem_store16(msg + OMSG_SIZE, OMSG3_BYTES);
  for (u32 i = 8; i < OMSG3_BYTES; i += 4) mem_store32(msg + i, 0);
  objref_set_target(c, msg, to);
  name_key_init(c, msg + OMSG_NAME_KEY, name);
  obj_set_linked(c, msg, sender);
  obj_vcall<void>(c, to, LOBJ_OP_MESSAGE, msg);
}

// A binding the heap has no room for is skipped: nothing can call through it.
void objkind_bind_natives(GuestContext& c) {
  GuestFrame frame(c, 16);
  const u32 member = frame.at(0);
  for (u32 k = 0; k < ST16_METHOD_COUNT; ++k) {
    for (u32 w = 0; w < PMF_WORDS; w += 4)
      mem_store32(member + w, mem_load32(ST16_MEMBERS + ST16_MEMBER_STRIDE * k + w));
    if (mem_load32(SCRIPT_IMAGE_WORD) == 0) continue;
    const u32 binding = heap_alloc(c, BINDING_BYTES);
    if (binding == 0) continue;
    mem_store32(binding + SBIND_TABLE, BINDING_BASE_VTABLE);
    mem_store32(binding + SBIND_TABLE, ST16_INVOKER_VTABLE);
    native_binding_set_member(c, binding, member);
    script_register_method(c, ST16_CLASS_NAME, ST16_METHOD_NAMES[k], binding);
  }
}
GUEST_FUNCTION(objkind_bind_natives, 0x12f4c0)

}  // namespace guest
