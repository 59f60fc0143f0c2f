// The light mask of a game object: the (at most three) lights of a candidate chain that the
// render lists' light selection keeps for the object's position, one bit per light number.
#include "guest/math/math.h"
#include "guest/menus/option_screens.h"
#include "guest/render_lists/render_lists.h"

namespace guest {

void obj_update_light_mask(GuestContext& c, u32 object, u32 chain) {
  GuestFrame frame(c, LMASK_SET_BYTES);
  const u32 set = frame.at(0);
  lightset_init(c, set);
  for (u32 node = mem_load32(chain); node != 0; node = mem_load32(node + LMASK_NODE_NEXT)) {
    lightset_add_nearest(c, set, object + LMASK_POSITION, mem_load32(node + LMASK_NODE_LIGHT),
                         s32(LS_SLOT_COUNT));
    guest_back_edge(c, 0x2e5040);
  }
  u32 mask = 0;
  const s32 count = s32(mem_load32(set + LS_COUNT));
  for (s32 i = 0; i < count; ++i)
    mask |= 1u << (mem_load32(mem_load32(set + LS_SLOTS + 4 * u32(i))) & 31);
  mem_store32(object + LMASK_MASK, mask);
}
GUEST_FUNCTION(obj_update_light_mask, 0x2e5040)

}  // namespace guest
