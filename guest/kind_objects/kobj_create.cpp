// Creation of a kind object: a slot of the pool, the class of the definition's kind built in
// its block, the slot stamped, the initialiser run with every argument, the object linked into
// the global object list.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script_types_4/st53.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"

namespace guest {
namespace kobj_create_detail {

u32 construct(GuestContext& c, u32 kind, u32 block) {
  switch (kind) {
    case 0: return kobj0_ctor(c, block);
    case 1: return kobj1_ctor(c, block);
    case 2: return kobj2_ctor(c, block);
    case 3: return kobj3_ctor(c, block);
    case 4: return block != 0 ? kobj4_ctor(c, block) : 0;
    case 5: return kobj5_ctor(c, block);
    case 6: return kobj6_ctor(c, block);
    case 7: return kobj7_ctor(c, block);
    default: return kobj8_ctor(c, block);
  }
}

}  // namespace kobj_create_detail

using namespace kobj_create_detail;

u32 kobj_create(GuestContext& c, u32 owner, u32 placement, u32 target, u32 def, u32 aux, s32 arg6,
                s32 arg7, u32 extra, f32 scale, f32 speed, f32 range, f32 f4, f32 f5, f32 f6) {
  // A definition the spawner's lookup did not find names no kind: nothing is made.
  if (def == 0) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[kobj] no definition to make a kind object from: none is made\n");
    return 0;
  }
  const u32 slot = kslot_take(c);
  if (slot == 0) return 0;
  const u32 block = kslot_get_block(c, slot);
  const u32 kind = mem_load32(def + KDEF_KIND);
  if (kind >= KOB_KIND_COUNT) {
    // The slot goes back empty: left on the used list with its old object, a later sweep
    // would tear that object down a second time.
    mem_store32(slot + KSLOT_OBJECT, 0);
    kslot_release(c, slot);
    return 0;
  }
  const u32 o = construct(c, kind, block);
  if (o == 0) {
    mem_store32(slot + KSLOT_OBJECT, 0);
    kslot_release(c, slot);
    return 0;
  }
  if (mem_load8(def + KDEF_NO_AUX) != 0) aux = 0;
  mem_store32(slot + KSLOT_OBJECT, o);
  kslot_set_time(c, slot, mem_loadf(KSLOT_CLOCK));
  if (extra == 0) f4 = f5 = f6 = 0.0f;
  {
    GuestFrame frame(c, 16);  // the ninth argument, the extra record, in the outgoing stack area
    mem_store64(frame.at(0), extra);
    ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_INIT, KOB_VTABLE), o, owner, placement, target, def, aux,
                     u32(arg6), u32(arg7), scale, speed, range, f4, f5, f6);
  }
  game_objlist_link(c, o);
  return o;
}
GUEST_FUNCTION(kobj_create, 0x188b20)

}  // namespace guest
