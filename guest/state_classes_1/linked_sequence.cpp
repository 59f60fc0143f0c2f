// The linked-sequence state: one method hands the object its linked object with the first entry
// of one of that object's animation lists and clears the object's bit 3 of +488, another
// notifies the object and sets the bit again. Its entry is the animation start state's body (the
// count is whatever the per-state object's word +20 holds: the reader does not fill it), its
// reader the moving sequence-playing state's (the same three fields at the same places).
#include "guest/model/model.h"
#include "guest/state_classes_1/class_support.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace state_classes_1;

// Without a linked object there is nothing to hand over: only the bit is cleared. The linked
// object is a large object (its model object is read); a word of another class is none.
s32 lnkseq_apply_link(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  const u32 linked = mem_load32(o + LOBJ_HOLDER);
  if (linked != 0 && !obj_is_kind_of(c, linked, CLASS_LARGE_OBJECT)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] linked sequence: the linked object %08x of %08x is no large object: "
                 "nothing is handed over\n", linked, o);
  } else if (linked != 0) {
    const u32 list = mem_load32(o + LOBJ_HOLDER_LIST);
    const s32 entry = model_obj_res_list_entry(c, mem_load32(linked + LOBJ_MODEL), list, 0);
    lobj_op(c, o, LOBJ_OP_TAKE_LINKED, linked, u32(entry));
  }
  clear_flag(o, LOBJ_FLAGS488, F488_LINKED_OFF);
  return -1;
}
GUEST_FUNCTION(lnkseq_apply_link, 0x2996a0)

s32 lnkseq_notify(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  lobj_op(c, o, LOBJ_OP_NOTIFICATION, 0u);
  mem_store8(o + LOBJ_FLAGS488, u8(mem_load8(o + LOBJ_FLAGS488) | F488_LINKED_OFF));
  return -1;
}
GUEST_FUNCTION(lnkseq_notify, 0x299730)

u32 lnkseq_class_id(GuestContext&) { return LNKSEQ_IDENTITY; }
GUEST_FUNCTION(lnkseq_class_id, 0x2998e0)

}  // namespace guest
