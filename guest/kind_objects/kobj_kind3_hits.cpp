// The kind-3 object's collisions: the head's and the tail's swept segments against the world,
// the hit message a head hit sends a body, the deflections of head and tail.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

s32 kobj3_collide_step(GuestContext& c, u32 o, f32 dt) {
  if (mem_load8(mem_load32(o + KOB_DEFINITION) + KDEF_COLLIDES) == 0) return 0;
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  const u32 flags = mem_load32(o + KOB_COLL_FLAGS);
  kobj_segment_query(c, o, q, o + K3_PREVIOUS, o + KOB_POSITION, flags);
  if (mem_load32(q + CQ_HIT) != 0) {
    const f32 t = mem_loadf(q + CQ_T);
    for (u32 i = 0; i < 3; ++i)
      mem_storef(o + KOB_HIT_POINT + 4 * i,
                 fpu_add(mem_loadf(q + CQ_START + 4 * i), fpu_mul(mem_loadf(q + CQ_DIR + 4 * i), t)));
    ps2_invoke<void>(c, cxx_vslot(o, K3_SLOT_ON_HEAD_HIT, KOB_VTABLE), o, q, dt);
    if (mem_load8(o + K3_TANGENT_KICK) != 0) {
      // The first head hit kicks the tail along the normal crossed with a random vector.
      mem_store8(o + K3_TANGENT_KICK, 0);
      const f32 r1 = math_random_float(c), r2 = math_random_float(c), r3 = math_random_float(c);
      const f32 nx = mem_loadf(q + CQ_NORMAL), ny = mem_loadf(q + CQ_NORMAL + 4), nz = mem_loadf(q + CQ_NORMAL + 8);
      mem_storef(q + CQ_NORMAL, fpu_sub(fpu_mul(ny, r3), fpu_mul(nz, r2)));
      mem_storef(q + CQ_NORMAL + 4, fpu_sub(fpu_mul(nz, r1), fpu_mul(nx, r3)));
      mem_storef(q + CQ_NORMAL + 8, fpu_sub(fpu_mul(nx, r2), fpu_mul(ny, r1)));
      ps2_invoke<void>(c, cxx_vslot(o, K3_SLOT_ON_TAIL_HIT, KOB_VTABLE), o, q, dt);
    }
  } else {
    kobj_segment_query(c, o, q, o + K3_TAIL_PREVIOUS, o + K3_TAIL, flags & ~K3_TAIL_FLAGS_CLEAR);
    if (mem_load32(q + CQ_HIT) != 0) ps2_invoke<void>(c, cxx_vslot(o, K3_SLOT_ON_TAIL_HIT, KOB_VTABLE), o, q, dt);
  }
  return mem_load32(q + CQ_HIT) != 0 ? 1 : 0;
}
GUEST_FUNCTION(kobj3_collide_step, 0x18c900)

void kobj3_on_head_hit(GuestContext& c, u32 o, u32 q) { kobj_head_hit(c, o, q, 0); }
GUEST_SLOT(kobj3_on_head_hit, KOB3_VTABLE_ADDRESS, K3_SLOT_ON_HEAD_HIT);

void kobj3_on_tail_hit(GuestContext& c, u32 o, u32 q) {
  if (mem_load32(q + CQ_BODY) != 0 || mem_load8(mem_load32(o + KOB_DEFINITION) + KDEF_WORLD_HIT_STOPS) == 0)
    ps2_invoke<void>(c, cxx_vslot(o, K3_SLOT_DEFLECT_TAIL, KOB_VTABLE), o, q + CQ_NORMAL, mem_loadf(q + CQ_T));
}
GUEST_SLOT(kobj3_on_tail_hit, KOB3_VTABLE_ADDRESS, K3_SLOT_ON_TAIL_HIT);

}  // namespace guest
