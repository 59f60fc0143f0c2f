// The start handler of an owner's entry list: the current entry's parameters go to the owner's
// start operation; the state handler that runs the list counts the entry's timer down after.
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/small_systems/small_systems.h"

namespace guest {

s32 entrylist_start_current(GuestContext& c, u32, u32 record) {
  const u32 index = mem_load32(mem_load32(record + ELR_STATE) + ELR_STATE_INDEX);
  const u32 entry = mem_load32(mem_load32(record + ELR_ENTRIES) + 4 * index);
  const u32 owner = mem_load32(record + ELR_OWNER);
  obj_vcall<void>(c, owner, ELR_OWNER_OP_START,
                   mem_load32(entry + ELE_FIRST), fpu_cvt_w(mem_loadf(entry + ELE_COUNT)), 0u,
                   u32(mem_load8(entry + ELE_FLAG)), -1, 0u, mem_loadf(entry + ELE_VALUE));
  mem_store8(owner + ELR_OWNER_BUSY, 0);
  mem_storef(entry + ELE_TIMER, 0.0f);
  mem_store8(entry + ELE_STATE, 0);
  return -1;
}
GUEST_FUNCTION(entrylist_start_current, 0x2bc1b0)

}  // namespace guest
