// ScriptType31: while enabled, a collision body of the shape a script chose, flagged so that
// weapon sweeps pass through it; a contact report runs a script function of the object and
// marks a ScriptType06 object that the report names. Its box native is ScriptType32's body.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/startup/startup.h"

namespace guest {


u32 st31_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST31_VTABLE);
  mem_store32(object + ST32_BODY, 0);
  return object;
}
GUEST_FUNCTION(st31_ctor, 0x1678e0)

void st31_enable(GuestContext& c, u32 object) {
  shaped_body_enable(c, object, ST31_BODY_MASK_VALUE, false);
}
GUEST_FUNCTION(st31_enable, 0x167920)

void st31_disable(GuestContext& c, u32 object) { shaped_body_disable(c, object); }
GUEST_FUNCTION(st31_disable, 0x167a10)

void st31_teardown(GuestContext& c, u32 object) { shaped_body_teardown(c, object); }
GUEST_FUNCTION(st31_teardown, 0x167a90)

u32 st31_handle_message(GuestContext& c, u32 object, u32 message) {
  switch (mem_load16(message + ST27M_KIND)) {
    case ST31_KIND_QUIET: shared_return_void(c); return 1;
    case ST31_KIND_CONTACT: st31_touched(c, object, message); return 1;
    default: return vcall_slot8(c, object, message);
  }
}
GUEST_FUNCTION(st31_handle_message, 0x167ae0)

void st31_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST31_INVOKERS, ST31_MEMBERS, ST31_CLASS_NAME, ST31_METHOD_NAMES, 6);
}
GUEST_FUNCTION(st31_bind_natives, 0x167b50)

void st31_touched(GuestContext& c, u32 object, u32 message) {
  script_call(c, mem_load32(object + SCRIPTABLE_INSTANCE), ST31_SCRIPT_TOUCHED);
  const u32 other = mem_load32(message + ST31_CONTACT_OBJECT);
  if (other != 0 && obj_is_kind_of(c, other, ST31_MARKED_CLASS))
    st06_set_b4827(c, other, 1);
}
GUEST_FUNCTION(st31_touched, 0x167ee0)

void st31_native_set_sphere(GuestContext& c, u32 object) { shaped_body_pop_sphere(c, object); }
GUEST_FUNCTION(st31_native_set_sphere, 0x167f60)

void st31_native_set_cylinder(GuestContext& c, u32 object) { shaped_body_pop_cylinder(c, object); }
GUEST_FUNCTION(st31_native_set_cylinder, 0x167f70)

}  // namespace guest
