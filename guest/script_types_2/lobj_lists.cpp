// The two global lists of large objects: the enabled list (the object's enable pushes it, its
// disable removes it, first telling the player-controlled objects that it leaves) and the near
// list. Each object carries its link word and a membership bit; new objects go to the front.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"

namespace guest {

namespace {

void push(u32 head, u32 object, u32 flag_byte, u8 bit, u32 link) {
  const u8 flags = mem_load8(object + flag_byte);
  if ((flags & bit) != 0) return;
  mem_store8(object + flag_byte, u8(flags | bit));
  mem_store32(object + link, mem_load32(head));
  mem_store32(head, object);
}

// An object still flagged after the heads were cleared is in no list: the walk ends at the end
// of the list without finding it, and only the object's own flag and link are cleared.
void unlink(GuestContext& c, u32 head, u32 object, u32 flag_byte, u8 bit, u32 link) {
  if (mem_load32(head) == object) {
    mem_store32(head, mem_load32(object + link));
  } else {
    for (u32 o = mem_load32(head); o != 0; o = mem_load32(o + link)) {
      if (mem_load32(o + link) == object) {
        mem_store32(o + link, mem_load32(object + link));
        break;
      }
      guest_back_edge(c, 0x169140);  // the loop as the watchdog sees it: lobjlist_enabled_remove
    }
  }
  mem_store8(object + flag_byte, u8(mem_load8(object + flag_byte) & ~bit));
  mem_store32(object + link, 0);
}

}  // namespace

void lobjlist_enabled_push(GuestContext&, u32 object) {
  push(LOBJL_ENABLED_HEAD, object, ST2_LOBJ_FLAGS491, LOBJL_ENABLED_BIT, ST2_LOBJ_ENABLED_NEXT);
}
GUEST_FUNCTION(lobjlist_enabled_push, 0x1690a0)

void lobjlist_notify_controlled(GuestContext& c, u32 x, u32 object) {
  if (x == 0 || x == object || registry_is_kind_of_36f088(c, x) == 0) return;
  cobj_forget_object(c, x, object);
}
GUEST_FUNCTION(lobjlist_notify_controlled, 0x1690e0)

void lobjlist_enabled_remove(GuestContext& c, u32 object) {
  if ((mem_load8(object + ST2_LOBJ_FLAGS491) & LOBJL_ENABLED_BIT) == 0) return;
  const u32 x = registry_first_active_object(c);
  lobjlist_notify_controlled(c, x, object);
  const u32 y = registry_on_kind_event_2(c, x);
  lobjlist_notify_controlled(c, y, object);
  unlink(c, LOBJL_ENABLED_HEAD, object, ST2_LOBJ_FLAGS491, LOBJL_ENABLED_BIT,
         ST2_LOBJ_ENABLED_NEXT);
}
GUEST_FUNCTION(lobjlist_enabled_remove, 0x169140)

void lobjlist_near_push(GuestContext&, u32 object) {
  push(LOBJL_NEAR_HEAD, object, ST2_LOBJ_FLAGS492, LOBJL_NEAR_BIT, ST2_LOBJ_NEAR_NEXT);
}
GUEST_FUNCTION(lobjlist_near_push, 0x169210)

void lobjlist_near_remove(GuestContext& c, u32 object) {
  if ((mem_load8(object + ST2_LOBJ_FLAGS492) & LOBJL_NEAR_BIT) == 0) return;
  unlink(c, LOBJL_NEAR_HEAD, object, ST2_LOBJ_FLAGS492, LOBJL_NEAR_BIT, ST2_LOBJ_NEAR_NEXT);
}
GUEST_FUNCTION(lobjlist_near_remove, 0x169250)

}  // namespace guest
