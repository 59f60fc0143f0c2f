// ScriptType05: the controlled object as scripts create it, under its own class descriptor, and
// its binder.
#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/script/script.h"

namespace guest {

// The class's own table of operations is not located in the game's data: the object keeps the
// controlled object's, which the class's table extends.
u32 cobj_sub_ctor(GuestContext& c, u32 obj) {
  cobj_ctor(c, obj);
  mem_store32(obj + GOBJ_DESCRIPTOR, ST05_CLASS);
  return obj;
}
GUEST_FUNCTION(cobj_sub_ctor, 0x185bb0)

// With a script image loaded each of the ten methods would be registered from its name and
// member record, which are not located: nothing is allocated or registered. Without an image
// there is nothing to register in any case.
void st05_bind_natives(GuestContext&) {
  if (mem_load32(SCRIPT_IMAGE) != 0) co_refuse(COM_ST05_METHODS);
}
GUEST_FUNCTION(st05_bind_natives, 0x185bf0)

}  // namespace guest
