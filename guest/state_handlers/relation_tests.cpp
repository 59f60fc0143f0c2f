// Sides of game objects and whether two sides are opposed. An object's side comes from its
// class: a LargeObject's definition record, a ScriptTypeBase1's side record, a ScriptType17's
// own word; anything else has none (-1). Side 1 opposes sides 2 and up only while the side
// option byte is set.
#include "guest/script/script.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {

using namespace state_handlers;

s32 objclass_side_of(GuestContext& c, u32 o) {
  if (o == 0) return SIDE_NONE;
  if (obj_is_kind_of(c, o, CLASS_LARGE_OBJECT)) {
    const u32 def = mem_load32(o + LOBJ_DEF);
    return def != 0 ? s32(mem_load32(def + LDEF_SIDE)) : SIDE_NONE;
  }
  if (obj_is_kind_of(c, o, CLASS_SCRIPT_TYPE_BASE1)) {
    const u32 record = mem_load32(o + LOBJ_SIDE_376);
    return record != 0 ? s32(mem_load32(record + STB1_SIDE)) : SIDE_NONE;
  }
  if (obj_is_kind_of(c, o, CLASS_SCRIPT_TYPE17)) return s32(mem_load32(o + ST17_SIDE));
  return SIDE_NONE;
}
GUEST_FUNCTION(objclass_side_of, 0x12cb80)

u32 obj_side_pair_test(GuestContext& c, u32 a, u32 b) {
  if (a == 0 || b == 0) return 0;
  const s32 side_a = objclass_side_of(c, a);
  return side_pair_test(c, side_a, objclass_side_of(c, b));
}
GUEST_FUNCTION(obj_side_pair_test, 0x12cc70)

u32 obj_same_side(GuestContext& c, u32 a, u32 b) {
  if (a == 0 || b == 0) return 0;
  const s32 side_a = objclass_side_of(c, a);
  return ptr_equal(c, u32(side_a), u32(objclass_side_of(c, b)));
}
GUEST_FUNCTION(obj_same_side, 0x12ccd0)

u32 side_pair_test(GuestContext&, s32 a, s32 b) {
  if (a == b) return 0;
  if (a == 1 || b == 1) return a >= 2 || b >= 2 ? mem_load8(SIDE_OPTION) : 0;
  return 1;
}
GUEST_FUNCTION(side_pair_test, 0x12cd30)

u32 ptr_equal(GuestContext&, u32 a, u32 b) { return b == a ? 1 : 0; }
GUEST_FUNCTION(ptr_equal, 0x12cdb0)

}  // namespace guest
