// ScriptType05: the controlled object as scripts create it, under its own class descriptor, and
// its binder.
#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/script/script.h"

namespace guest {

St05Data& st05_data() {
  static St05Data data;
  return data;
}

// The class's own table of operations is not located in the game's data: the object keeps the
// controlled object's, which the class's table extends.
u32 cobj_sub_ctor(GuestContext& c, u32 obj) {
  cobj_ctor(c, obj);
  mem_store32(obj + GOBJ_DESCRIPTOR, ST05_CLASS);
  return obj;
}
GUEST_FUNCTION(cobj_sub_ctor, 0x185bb0)

// Registers the class's methods in their order under the class's name, one binding each; with no
// invoker table known there is no binding to make.
void st05_bind_natives(GuestContext& c) {
  const St05Data& data = st05_data();
  if (data.invokers == 0) return;
  const u32 count = data.count < ST05_METHOD_COUNT ? data.count : ST05_METHOD_COUNT;
  for (u32 i = 0; i < count; ++i)
    script_bind_method(c, data.invokers, data.registrations[i].member, ST05_CLASS_NAME,
                       data.registrations[i].method_name);
}
GUEST_FUNCTION(st05_bind_natives, 0x185bf0)

}  // namespace guest
