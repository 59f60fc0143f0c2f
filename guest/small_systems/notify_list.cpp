// The script notification list.
#include "guest/small_systems/notify_list.h"

#include "guest/script/script.h"

namespace guest {

namespace {

s32 notify_count() { return s32(mem_load32(NOTIFY_COUNT)); }

// The count is read again after every call: an instance that a called function adds is called
// in the same pass. The pass stops at the list's room, so a corrupt count cannot run it on for
// billions of calls.
void notify_broadcast(GuestContext& c, u32 name) {
  for (s32 i = 0; i < notify_count() && u32(i) < NOTIFY_CAPACITY; ++i)
    script_call(c, mem_load32(NOTIFY_LIST + 4 * u32(i)), name);
}

}  // namespace

u32 notifylist_add(GuestContext&, u32 instance) {
  const s32 count = notify_count();
  if (count >= s32(NOTIFY_CAPACITY)) return 0;
  for (s32 i = 0; i < count; ++i)
    if (mem_load32(NOTIFY_LIST + 4 * u32(i)) == instance) return 1;
  mem_store32(NOTIFY_LIST + 4 * u32(count), instance);
  mem_store32(NOTIFY_COUNT, u32(count + 1));
  return 1;
}
GUEST_FUNCTION(notifylist_add, 0x2e4690)

void notifylist_clear(GuestContext&) {
  for (u32 i = 0; i < NOTIFY_CAPACITY; ++i) mem_store32(NOTIFY_LIST + 4 * i, 0);
  mem_store32(NOTIFY_COUNT, 0);
}

void notifylist_call_slot_on(GuestContext& c) { notify_broadcast(c, NOTIFY_NAME_SLOT_ON); }
GUEST_FUNCTION(notifylist_call_slot_on, 0x2e4780)

void notifylist_call_slot_off(GuestContext& c) { notify_broadcast(c, NOTIFY_NAME_SLOT_OFF); }
GUEST_FUNCTION(notifylist_call_slot_off, 0x2e47e0)

void notifylist_call_placed(GuestContext& c) { notify_broadcast(c, NOTIFY_NAME_PLACED); }
GUEST_FUNCTION(notifylist_call_placed, 0x2e4840)

}  // namespace guest
