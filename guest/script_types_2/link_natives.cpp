// The script side of ScriptType27: its three argument-taking natives and the binder that
// registers the class's six methods while a script image is loaded.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/startup/startup.h"

namespace guest {

// Method names of the six bindings, in binding order (game data).

void st27_native_set_entry(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  const u32 entry = game_keytable_find(c, ST27_KEYTABLE_SLOT, ST27_KEYTABLE_CATEGORY,
                                       s32(mem_load32(frame.at(0))));
  st27_setup(c, object, entry);
  scriptable_disable(c, object);
}
GUEST_FUNCTION(st27_native_set_entry, 0x163580)

void st27_native_set_hit_points(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  const s32 value = s32(mem_load32(frame.at(0)));
  mem_store32(object + ST27_HIT_POINTS, u32(value < 2 ? 1 : value));
}
GUEST_FUNCTION(st27_native_set_hit_points, 0x1635d0)

void st27_native_set_contact(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_bool(c, frame.at(4));
  script_pop_bool(c, frame.at(8));
  mem_store32(object + ST27_CONTACT_MODE, mem_load32(frame.at(0)));
  mem_store8(object + ST27_BLOCK, mem_load8(frame.at(4)));
  mem_store8(object + ST27_DEFORM, mem_load8(frame.at(8)));
}
GUEST_FUNCTION(st27_native_set_contact, 0x163610)

void st27_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST27_INVOKERS, ST27_MEMBERS, ST27_CLASS_NAME, ST27_METHOD_NAMES, 6);
}
GUEST_FUNCTION(st27_bind_natives, 0x163650)

}  // namespace guest
