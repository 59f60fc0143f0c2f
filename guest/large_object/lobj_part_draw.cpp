// Drawing of a large object's attached part: the part takes its colour, scale and two flag
// bytes from the drawing component (key 2) of the sub-object its helper attaches to the owner,
// then submits its draw item at its own world matrix.
#include "guest/draw_methods/draw_items.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/script/script.h"

namespace guest {

void lobj_part_draw(GuestContext& c, u32 part, u32 type, u32 word, u32 flags, u32 vec) {
  if (mem_load8(part + LAP_ON) == 0 || mem_load32(part + LAP_RESOURCE) == 0) return;
  const u32 sub = obj_helper_subobject(c, part);
  if (sub == 0) return;
  const u32 comp = obj_find_component(c, sub, LAPDRAW_COMPONENT_KEY);
  if (comp == 0) return;
  const u32 item = part + LAP_DRAW_ITEM;
  for (u32 k = 0; k < 12; k += 4) mem_store32(item + LAPDRAW_ITEM_COLOUR + k, mem_load32(comp + LAPDRAW_COLOUR + k));
  mem_storef(item + LAPDRAW_ITEM_COLOUR + 12, 1.0f);
  mem_storef(item + LAPDRAW_ITEM_SCALE,
             fpu_mul(mem_loadf(comp + LAPDRAW_SCALE_A), mem_loadf(comp + LAPDRAW_SCALE_B)));
  mem_store8(item + LAPDRAW_ITEM_BYTES, mem_load8(comp + LAPDRAW_BYTES));
  mem_store8(item + LAPDRAW_ITEM_BYTES + 1, mem_load8(comp + LAPDRAW_BYTES + 1));
  draw_item_submit(c, item, type, part + LO_MATRIX, word, flags, vec, 0);
}
GUEST_FUNCTION(lobj_part_draw, 0x17b0a0)

}  // namespace guest
