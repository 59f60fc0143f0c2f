// ScriptType52: three integers scripts set and other objects read (the counter gauges show the
// first one).
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_5/script_types_5.h"

namespace guest {

u32 st52_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST52_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST52_CLASS);
  for (u32 f : {ST52_VALUE_A, ST52_VALUE_B, ST52_VALUE_C}) mem_store32(object + f, 0);
  return object;
}
GUEST_FUNCTION(st52_ctor, 0x2d1990)

// Its first native is the volume marker's value setter (0x2d19e0 is an entry of that body).
void st52_set_values_bc(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  mem_store32(object + ST52_VALUE_B, mem_load32(frame.at(0)));
  mem_store32(object + ST52_VALUE_C, mem_load32(frame.at(4)));
}
GUEST_FUNCTION(st52_set_values_bc, 0x2d19f0)

void st52_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST52_INVOKERS, ST52_MEMBERS, ST52_CLASS_NAME, ST52_METHOD_NAMES, 2);
}
GUEST_FUNCTION(st52_bind_natives, 0x2d1a20)

}  // namespace guest
