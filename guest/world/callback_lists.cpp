// The two registries of the collision module that hold callbacks embedded in their owners
// instead of pooled elements: the per-view list and the per-frame list.
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;

void viewcb_list_construct(GuestContext&, u32 list) {
  world::registry_construct(list, KEY_VIEWCB, VIEWCB_TABLE);
}
GUEST_FUNCTION(viewcb_list_construct, 0x143ad0)

// The next record is read after each call: a callback that detaches its own record at once ends
// the walk. The pending lists are not flushed here.
void viewcb_list_run(GuestContext& c, u32 list, u32 view) {
  for (u32 r = mem_load32(list + CMGR_CHAIN); r != 0; r = mem_load32(r + CLINK_CHAIN)) {
    cxx_pmf_invoke<void>(c, r + CALLBACK_RECORD, mem_load32(r + CLINK_OWNER), view);
    guest_back_edge(c, 0x143b10);
  }
}
GUEST_FUNCTION(viewcb_list_run, 0x143b10)

void framecb_list_construct(GuestContext&, u32 list) {
  world::registry_construct(list, KEY_FRAMECB, FRAMECB_TABLE);
}
GUEST_FUNCTION(framecb_list_construct, 0x144390)

void framecb_list_run(GuestContext& c, u32 list, f32 dt) {
  for (u32 r = mem_load32(list + CMGR_CHAIN); r != 0; r = mem_load32(r + CLINK_CHAIN)) {
    cxx_pmf_invoke<void>(c, r + CALLBACK_RECORD, mem_load32(r + CLINK_OWNER), dt);
    guest_back_edge(c, 0x1443d0);
  }
  obj_lists_call_detach(c, list);
}
GUEST_FUNCTION(framecb_list_run, 0x1443d0)

}  // namespace guest
