// Script type 17: a small scriptable object that target queries can take while it is enabled.
// Enabling attaches its key-12 link component and puts it at the head of the module list that the
// in-range scan walks; disabling notifies and forgets its targeters and takes it off the list.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/state_handlers/target_queries.h"

namespace guest {
namespace script_type17_detail {

bool st17_enabled(GuestContext& c, u32 self) {
  return obj_vcall<u32>(c, self, GOBJ_SLOT_IS_ENABLED) != 0;
}

}  // namespace script_type17_detail

using namespace script_type17_detail;

u32 st17_ctor(GuestContext& c, u32 self) {
  scriptable_constructor(c, self);
  mem_store32(self + GOBJ_VTABLE, ST17_VTABLE);
  rec56_init(c, self + ST17_LINK);
  mem_store32(self + GOBJ_DESCRIPTOR, ST17_CLASS);
  mem_store32(self + ST17_SIDE, 0);
  mem_store8(self + ST17_LISTED, 0);
  mem_store32(self + ST17_NEXT, 0);
  objlist_init(c, self + ST17_TARGETERS, self);
  objlist_free_all(c, self + ST17_TARGETERS);
  mem_store32(self + ST17_LINK_SIDE, mem_load32(self + ST17_SIDE));
  return self;
}
GUEST_FUNCTION(st17_ctor, 0x139780)

void st17_enable(GuestContext& c, u32 self) {
  if (st17_enabled(c, self)) return;
  scriptable_enable(c, self);
  cxx_vcall<void>(c, TARGET_LINK_REGISTRY, CMGR_SLOT_ATTACH, self + ST17_LINK, self, 0u);
  st17_list_link(c, self);
}
GUEST_FUNCTION(st17_enable, 0x1397f0)

void st17_disable(GuestContext& c, u32 self) {
  if (!st17_enabled(c, self)) return;
  scriptable_disable(c, self);
  rec56_detach(c, TARGET_LINK_REGISTRY, self + ST17_LINK, 0u);
  st17_list_unlink(c, self);
}
GUEST_FUNCTION(st17_disable, 0x139860)

u32 st17_handle_message(GuestContext& c, u32 self, u32 message) {
  if (mem_load16(message + SMSG_CODE) != TNOTICE_CODE) return vcall_slot8(c, self, message);
  const u32 kind = mem_load32(message + TNOTICE_KIND);
  const u32 other = mem_load32(message + TNOTICE_OTHER);
  if (kind == TNOTICE_RELEASED)
    objlist_delete_item(c, self + ST17_TARGETERS, other);
  else if (kind == TNOTICE_TARGETED)
    objlist_add_unique(c, self + ST17_TARGETERS, other);
  return 0;
}
GUEST_FUNCTION(st17_handle_message, 0x139bb0)

void st17_set_side(GuestContext& c, u32 self) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  mem_store32(self + ST17_SIDE, mem_load32(frame.at(0)));
  mem_store32(self + ST17_LINK_SIDE, mem_load32(self + ST17_SIDE));
  mem_store32(self + ST17_LIMIT, mem_load32(frame.at(4)));
}
GUEST_FUNCTION(st17_set_side, 0x139c30)

void st17_bind_natives(GuestContext& c) {
  script_bind_method(c, ST17_INVOKER_TABLE, ST17_MEMBER_A, ST17_CLASS_NAME, ST17_METHOD_A);
  script_bind_method(c, ST17_INVOKER_TABLE, ST17_MEMBER_B, ST17_CLASS_NAME, ST17_METHOD_B);
}
GUEST_FUNCTION(st17_bind_natives, 0x139c70)

void st17_list_link(GuestContext&, u32 self) {
  if (mem_load8(self + ST17_LISTED) != 0) return;
  mem_store8(self + ST17_LISTED, 1);
  mem_store32(self + ST17_NEXT, mem_load32(ST17_LIST_HEAD));
  mem_store32(ST17_LIST_HEAD, self);
}
GUEST_FUNCTION(st17_list_link, 0x13b8a0)

void st17_list_unlink(GuestContext& c, u32 self) {
  if (mem_load8(self + ST17_LISTED) == 0) return;
  const u32 next = mem_load32(self + ST17_NEXT);
  if (mem_load32(ST17_LIST_HEAD) == self) {
    mem_store32(ST17_LIST_HEAD, next);
  } else {
    for (u32 o = mem_load32(ST17_LIST_HEAD); o != 0; o = mem_load32(o + ST17_NEXT)) {
      if (mem_load32(o + ST17_NEXT) == self) {
        mem_store32(o + ST17_NEXT, next);
        break;
      }
      guest_back_edge(c, 0x13b8d0);
    }
  }
  mem_store8(self + ST17_LISTED, 0);
  mem_store32(self + ST17_NEXT, 0);
}
GUEST_FUNCTION(st17_list_unlink, 0x13b8d0)

void objkind_module_reset(GuestContext&) {
  mem_store8(OBJKIND_RELATION_OPTION, 0);
  mem_store32(ST17_LIST_HEAD, 0);
}
GUEST_FUNCTION(objkind_module_reset, 0x13b880, 0x13b890)

}  // namespace guest
