// Named animations of a prop's animation set (a 24-byte world record): first entry whose name
// matches. These two have no guest entry of their own; the prop animator calls them directly.
#include <algorithm>

#include "guest/world/world.h"
#include "guest/world/world_image.h"

namespace guest {

namespace {

// Names compare within an entry's name field, the bytes before its end time: a name that fills
// the field has no 0 to end the compare there.
bool same_name(u32 a, u32 b) {
  for (u32 i = 0; i < ANIMSET_ENTRY_END; ++i) {
    const u8 x = mem_load8(a + i);
    if (x != mem_load8(b + i)) return false;
    if (x == 0) return true;
  }
  return true;
}

}  // namespace

s32 world_anim_entries_held(u32 set) {
  const s32 count = s32(mem_load32(set + ANIMSET_COUNT));
  const u32 held = world_block_left(mem_load32(set + ANIMSET_ENTRIES)) / ANIMSET_ENTRY_BYTES;
  return std::clamp<s64>(held, 0, std::max(count, 0));
}

// A count past the entries the world holds names no more of them.
s32 world_anim_find_index(GuestContext& c, u32 set, u32 name) {
  const s32 n = world_anim_entries_held(set);
  const u32 entries = mem_load32(set + ANIMSET_ENTRIES);
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0))
    if (same_name(entries + ANIMSET_ENTRY_BYTES * u32(i), name)) return i;
  return -1;
}

// An absent name gives the address one entry before the array: callers test the index.
u32 world_anim_find_entry(GuestContext& c, u32 set, u32 name) {
  return mem_load32(set + ANIMSET_ENTRIES) + ANIMSET_ENTRY_BYTES * u32(world_anim_find_index(c, set, name));
}

}  // namespace guest
