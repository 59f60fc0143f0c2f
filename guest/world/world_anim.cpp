// Named animations of a prop's animation set (a 24-byte world record): first entry whose name
// matches. These two have no guest entry of their own; the prop animator calls them directly.
#include "guest/platform/libc.h"
#include "guest/world/world.h"

namespace guest {

s32 world_anim_find_index(GuestContext& c, u32 set, u32 name) {
  const s32 count = s32(mem_load32(set + ANIMSET_COUNT));
  const u32 entries = mem_load32(set + ANIMSET_ENTRIES);
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0))
    if (strcmp(c, entries + ANIMSET_ENTRY_BYTES * u32(i), name) == 0) return i;
  return -1;
}

// An absent name gives the address one entry before the array: callers test the index.
u32 world_anim_find_entry(GuestContext& c, u32 set, u32 name) {
  return mem_load32(set + ANIMSET_ENTRIES) + ANIMSET_ENTRY_BYTES * u32(world_anim_find_index(c, set, name));
}

}  // namespace guest
