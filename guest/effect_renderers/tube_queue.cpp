// The tube frame queue: the sets drawn this frame, sorted by camera, then by texture slot, each
// queued set an item with its light mask. Fixed arrays, emptied once per frame.
#include "guest/effect_renderers/effect_renderers.h"

namespace guest {

// Files one set under a camera entry in the shape tube_draw walks: entry, groups by texture slot,
// items. Groups and items are both pushed at the head, so the last one queued is drawn first. An
// item keeps only the set's address, so the set must stay in place until the draw.
void tube_queue_set(GuestContext&, u32 entry, u32 set, u32 light_mask) {
  const u32 slot = mem_load32(set + TSET_TEXTURE);
  u32 group = mem_load32(entry + TCE_GROUPS);
  while (group != 0 && mem_load32(group + TG_TEXTURE) != slot) group = mem_load32(group + TG_NEXT);
  const u32 items = mem_load32(TUBE_ITEM_USED);
  // Tested before a group is made, so a refused item cannot leave an empty group behind.
  if (items >= TUBE_ITEM_MAX) return;  // the frame's items are used up: refused
  if (group == 0) {
    const u32 groups = mem_load32(TUBE_GROUP_USED);
    if (groups >= TUBE_GROUP_MAX) return;  // likewise for the groups
    mem_store32(TUBE_GROUP_USED, groups + 1);
    group = TUBE_GROUPS + TG_BYTES * groups;
    mem_store32(group + TG_TEXTURE, slot);
    mem_store32(group + TG_ITEMS, 0);
    mem_store32(group + TG_STRANDS, 0);
    mem_store32(group + TG_NODES, 0);
    mem_store32(group + TG_NEXT, mem_load32(entry + TCE_GROUPS));
    mem_store32(entry + TCE_GROUPS, group);
  }
  mem_store32(TUBE_ITEM_USED, items + 1);
  const u32 item = TUBE_ITEMS + TI_BYTES * items;
  mem_store32(item + TI_SET, set);
  mem_store32(item + TI_LIGHTS, light_mask);
  mem_store32(item + TI_NEXT, mem_load32(group + TG_ITEMS));
  mem_store32(group + TG_ITEMS, item);
  // Running totals for the group: a set with strands of 3 and 5 nodes adds 2 and 8.
  for (u32 s = mem_load32(set + TSET_STRANDS); s != 0; s = mem_load32(s + TSTR_NEXT)) {
    mem_store32(group + TG_STRANDS, mem_load32(group + TG_STRANDS) + 1);
    mem_store32(group + TG_NODES, mem_load32(group + TG_NODES) + mem_load32(s + TSTR_NODES));
  }
}
GUEST_FUNCTION(tube_queue_set, 0x26d890)

void tube_submit(GuestContext& c, s32 key, u32 camera, s32, u32 light_mask) {
  for (u32 set = mem_load32(TUBE_ACTIVE_SETS); set != 0; set = mem_load32(set + TSET_NEXT)) {
    if (s32(mem_load32(set + TSET_KEY)) != key) continue;
    // Read again for each set, since the previous match may just have added this camera's entry.
    const u32 count = mem_load32(TUBE_CAMERA_USED);
    u32 entry = 0;
    for (u32 i = 0; i < count && i < TUBE_CAMERA_MAX && entry == 0; ++i)
      if (mem_load32(TUBE_CAMERAS + TCE_BYTES * i + TCE_CAMERA) == camera)
        entry = TUBE_CAMERAS + TCE_BYTES * i;
    if (entry == 0) {
      if (count >= TUBE_CAMERA_MAX) return;  // four cameras a frame: refused
      entry = TUBE_CAMERAS + TCE_BYTES * count;
      mem_store32(entry + TCE_CAMERA, camera);
      // The frame reset leaves old entries in memory, so a stale group list has to be cut before
      // tube_queue_set walks it.
      mem_store32(entry + TCE_GROUPS, 0);
      mem_store32(TUBE_CAMERA_USED, count + 1);
    }
    tube_queue_set(c, entry, set, light_mask);
  }
}
GUEST_FUNCTION(tube_submit, 0x26cd80)

void tube_frame_reset(GuestContext&) {
  // Zeroing the counts is enough, as entries are filled again when taken. This has to follow
  // tube_draw, which loops on the camera count.
  mem_store32(TUBE_CAMERA_USED, 0);
  mem_store32(TUBE_GROUP_USED, 0);
  mem_store32(TUBE_ITEM_USED, 0);
  mem_store8(TUBE_FORCE, 0);
}
GUEST_FUNCTION(tube_frame_reset, 0x26d5c0)

}  // namespace guest
