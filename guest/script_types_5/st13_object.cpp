// ScriptType13: the large object's constructor, then the class's own table and descriptor. Its
// two operations that only answer 0 are entries of the shared return-0 body.
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/st13.h"

namespace guest {

u32 st13_ctor(GuestContext& c, u32 object) {
  lobj_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST13_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST13_CLASS);
  return object;
}
GUEST_FUNCTION(st13_ctor, 0x2c5c80)

void st13_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST13_INVOKERS, ST13_MEMBERS, ST13_CLASS_NAME, ST13_METHOD_NAMES,
                     ST13_METHOD_COUNT);
}
GUEST_FUNCTION(st13_bind_natives, 0x2c5cc0)

}  // namespace guest
