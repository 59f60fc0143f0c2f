// The controlled objects' sequence state that, on entry, also calls a script function on the
// first object of the watch list and asks for a sound cue. Its per-state data and reader are the
// plain sequence state's, and its damping and move are the handler classes' shared bodies.
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/script/script.h"
#include "guest/small_systems/cue_module.h"
#include "guest/state_classes_1/class_support.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace state_classes_1;

s32 playseqnt_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  start_from_data(c, o, data);
  if (mem_load8(data + PLAYSEQ_MARK) != 0) mem_store8(o + LOBJ_BYTE144, 1);
  // The first object of the controlled object's third candidate list it may take; an object of
  // another class has no watch list (its words lie past a large object's).
  if (!obj_is_kind_of(c, o, CLASS_CONTROLLED_OBJECT)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] notifying sequence state: the object at %08x is no controlled object: no "
                 "watched object is told\n", o);
    return -1;
  }
  const u32 watched = cand_list4_pick(c, o + CO_CAND_LIST2, o, 0, 0);
  if (watched != 0) {
    script_call(c, mem_load32(watched + SCRIPTABLE_INSTANCE), PLAYSEQNT_FUNCTION);
    cue_request(c, o, s32(PLAYSEQNT_CUE));
  }
  return -1;
}
GUEST_FUNCTION(playseqnt_enter, 0x29b250)

u32 playseqnt_class_id(GuestContext&) { return PLAYSEQNT_IDENTITY; }
GUEST_FUNCTION(playseqnt_class_id, 0x29b460)

}  // namespace guest
