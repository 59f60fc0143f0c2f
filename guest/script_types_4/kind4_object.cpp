// The kind-4 kind object: kind 3's head and tail with a timed life in three phases and the
// handle of the effect that plays while a phase runs (its update counts them down).
#include "guest/kind_objects/kind_objects.h"
#include "guest/script_types_4/st53.h"

namespace guest {

u32 kobj4_ctor(GuestContext& c, u32 object) {
  kobj3_ctor(c, object);
  mem_store32(object + KOB_VTABLE, KOBJ4_VTABLE);
  mem_storef(object + KOBJ4_AGE, 0.0f);
  mem_store32(object + KOBJ4_PHASE1, KOBJ4_PHASE1_START);
  mem_store32(object + KOBJ4_PHASE2, KOBJ4_PHASE2_START);
  mem_store32(object + KOBJ4_PHASE3, KOBJ4_PHASE3_START);
  mem_store32(object + KOBJ4_EFFECT, 0);
  return object;
}
GUEST_FUNCTION(kobj4_ctor, 0x2c26f0)

}  // namespace guest
