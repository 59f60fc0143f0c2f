// ScriptType33: a marker carrying a value and the id of a category-0 record for the scripts,
// kept in one global list (newest first) while it is enabled.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/tables/tables.h"

namespace guest {


u32 st33_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST33_VTABLE);
  mem_store32(object + ST33_VALUE, 0);
  mem_store8(object + ST33_LINKED, 0);
  mem_store32(object + ST33_NEXT, 0);
  mem_store32(object + ST33_RECORD, u32(-1));
  return object;
}
GUEST_FUNCTION(st33_ctor, 0x1655d0)

void st33_enable(GuestContext& c, u32 object) {
  if (obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) != 0) return;
  scriptable_enable(c, object);
  st33_link(c, object);
}
GUEST_FUNCTION(st33_enable, 0x165620)

void st33_disable(GuestContext& c, u32 object) {
  if (obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) == 0) return;
  scriptable_disable(c, object);
  st33_unlink(c, object);
}
GUEST_FUNCTION(st33_disable, 0x165670)

void st33_native_set_value(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  mem_store32(object + ST33_VALUE, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(st33_native_set_value, 0x1656c0, 0x2d19e0)

void st33_native_set_record(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_string(c, frame.at(0));
  const u32 record = table_find_0_by_name(c, mem_load32(frame.at(0)));
  if (record != 0) mem_store32(object + ST33_RECORD, mem_load32(record));
}
GUEST_FUNCTION(st33_native_set_record, 0x1656d0)

void st33_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST33_INVOKERS, ST33_MEMBERS, ST33_CLASS_NAME, ST33_METHOD_NAMES, 4);
}
GUEST_FUNCTION(st33_bind_natives, 0x165710)

void st33_list_clear(GuestContext&) { mem_store32(ST33_HEAD, 0); }
GUEST_FUNCTION(st33_list_clear, 0x165970, 0x165980)

void st33_link(GuestContext&, u32 object) {
  if (mem_load8(object + ST33_LINKED) != 0) return;
  mem_store8(object + ST33_LINKED, 1);
  mem_store32(object + ST33_NEXT, mem_load32(ST33_HEAD));
  mem_store32(ST33_HEAD, object);
}
GUEST_FUNCTION(st33_link, 0x165990)

// A marker that the list no longer holds (the list was cleared while it was linked) is only
// marked unlinked: the walk stops at the list's end.
void st33_unlink(GuestContext& c, u32 object) {
  if (mem_load8(object + ST33_LINKED) == 0) return;
  if (mem_load32(ST33_HEAD) == object) {
    mem_store32(ST33_HEAD, mem_load32(object + ST33_NEXT));
  } else {
    for (u32 m = mem_load32(ST33_HEAD); m != 0; m = mem_load32(m + ST33_NEXT)) {
      if (mem_load32(m + ST33_NEXT) == object) {
        mem_store32(m + ST33_NEXT, mem_load32(object + ST33_NEXT));
        break;
      }
      guest_back_edge(c, 0x1659c0);
    }
  }
  mem_store8(object + ST33_LINKED, 0);
  mem_store32(object + ST33_NEXT, 0);
}
GUEST_FUNCTION(st33_unlink, 0x1659c0)

}  // namespace guest
