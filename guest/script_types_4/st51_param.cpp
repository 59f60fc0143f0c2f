// ScriptType51, the parameter object: a float and an integer that scripts set, read by the
// controlled objects, a state handler and the large-object code that recognise the class by its
// descriptor; it can put its callback record into the callback registry. No pooled part.
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/st29.h"

namespace guest {

u32 st51_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST51_VTABLE);
  const u32 record = object + ST51_RECORD;
  for (u32 w = 0; w < ST51_RECORD_WORD20; w += 4) mem_store32(record + w, 0);
  mem_store32(record + ST51_RECORD_WORD20, ST51_RECORD_WORD20_VALUE);
  for (u32 w = 0; w < 12; w += 4)
    mem_store32(record + ST51_RECORD_MEMBER + w, mem_load32(ST51_NULL_MEMBER + w));
  mem_storef(object + ST51_FLOAT, ST51_FLOAT_INITIAL);
  mem_store32(object + ST51_INT, u32(ST51_INT_INITIAL));
  mem_store32(object + GOBJ_DESCRIPTOR, ST51_CLASS);
  return object;
}
GUEST_FUNCTION(st51_ctor, 0x2ba630)

void st51_enable(GuestContext& c, u32 object) {
  if (!obj_op_is_enabled(c, object)) scriptable_enable(c, object);
}
GUEST_FUNCTION(st51_enable, 0x2ba6c0)

void st51_disable(GuestContext& c, u32 object) {
  if (obj_op_is_enabled(c, object)) scriptable_disable(c, object);
}
GUEST_FUNCTION(st51_disable, 0x2ba700)

// The registry's add operation links the record and names the object as its owner; its answer is
// passed back.
u32 st51_attach_callback(GuestContext& c, u32 object) {
  const u32 record = object + ST51_RECORD;
  for (u32 w = 0; w < 12; w += 4)
    mem_store32(record + ST51_RECORD_MEMBER + w, mem_load32(ST51_CALLBACK_MEMBER + w));
  return cxx_vcall<u32>(c, ST51_REGISTRY, ST51_REGISTRY_SLOT_ADD, record, object, 0u);
}
GUEST_FUNCTION(st51_attach_callback, 0x2ba740)

void st51_set_float_param(GuestContext& c, u32 object) {
  script_pop_float(c, object + ST51_FLOAT);
}
GUEST_FUNCTION(st51_set_float_param, 0x2ba7a0)

void st51_set_int_param(GuestContext& c, u32 object) { script_pop_int(c, object + ST51_INT); }
GUEST_FUNCTION(st51_set_int_param, 0x2ba7b0)

void st51_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST51_INVOKERS, ST51_MEMBERS, ST51_CLASS_NAME, ST51_METHOD_NAMES,
                     ST51_METHOD_COUNT);
}
GUEST_FUNCTION(st51_bind_natives, 0x2ba7c0)

}  // namespace guest
