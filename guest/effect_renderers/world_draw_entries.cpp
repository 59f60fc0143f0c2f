// The draw entries of a streamed world block: the entry's draw resource made an address and
// prepared once, the world item it belongs to, and its items handed to the draw-type pass.
#include "guest/draw_methods/draw_items.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/world/world_view.h"

namespace guest {

void wde_prepare(GuestContext& c, u32 entry) {
  if (mem_load32(entry + WDE_RESOURCE) == 0) return;
  pagemap_fixup_ref(c, entry + WDE_RESOURCE);
  const u32 resource = mem_load32(entry + WDE_RESOURCE);
  draw_res_bind(c, resource, 0);
  draw_res_set_entry_byte2(c, resource, 4);
  mem_store32(entry + WDE_PREPARED, 1);
}
GUEST_FUNCTION(wde_prepare, 0x271170)

s32 wde_world_item(GuestContext&, u32 entry) { return s32(mem_load32(entry + WDE_PACKED)) >> 16; }
GUEST_FUNCTION(wde_world_item, 0x2711d0)

void wde_draw(GuestContext& c, u32 entry, u32 a1, u32 a2, u32 a3) {
  const u32 resource = mem_load32(entry + WDE_RESOURCE);
  if (resource == 0) return;
  draw_res_submit(c, resource, a1, a2, a3, entry);
}
GUEST_FUNCTION(wde_draw, 0x2711e0)

}  // namespace guest
