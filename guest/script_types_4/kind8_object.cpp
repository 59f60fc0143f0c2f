// The kind-8 kind object: the ballistic mover whose collision test sweeps a sphere from the
// previous position to the current one. The sphere starts at radius 1.0 and grows each update by
// the definition's rate times the step (a negative rate shrinks it, through zero if it lasts).
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script_types_4/st53.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

u32 kobj8_ctor(GuestContext& c, u32 object) {
  kobj0_ctor(c, object);
  mem_store32(object + KOB_VTABLE, KOBJ8_VTABLE);
  mem_storef(object + KOBJ8_DEF_VALUE, 1.0f);
  mem_storef(object + KOBJ8_GROWTH, 0.0f);
  mem_store32(object + KOBJ8_RADIUS, mem_load32(object + KOBJ8_DEF_VALUE));
  return object;
}
GUEST_FUNCTION(kobj8_ctor, 0x2c4640)

// The ninth argument, the extra record, comes in the caller's outgoing stack area.
void kobj8_setup(GuestContext& c, u32 object, u32 owner, u32 placement, u32 target, u32 def,
                 u32 aux, s32 arg6, s32 arg7, f32 scale, f32 speed, f32 range, f32 f4, f32 f5,
                 f32 f6) {
  const u32 extra = mem_load32(reg_u32(c, R_SP));
  kobj0_init(c, object, owner, placement, target, def, aux, arg6, arg7, extra, scale, speed, range,
             f4, f5, f6);
  const u32 d = mem_load32(object + KOB_DEFINITION);
  mem_store32(object + KOBJ8_DEF_VALUE, mem_load32(d + KOBJ8_DEF_START));
  mem_store32(object + KOBJ8_GROWTH, mem_load32(d + KOBJ8_DEF_RATE));
}
GUEST_FUNCTION(kobj8_setup, 0x2c4690)

u32 kobj8_sweep_test(GuestContext& c, u32 object, f32 step) {
  if (mem_load8(mem_load32(object + KOB_DEFINITION) + KOBJ8_DEF_SWEEPS) == 0) return 0;
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  for (u32 i = 0; i < 16; i += 4) {
    mem_store32(q + CQ_START + i, mem_load32(object + K0_PREVIOUS + i));
    mem_store32(q + CQ_END + i, mem_load32(object + KOB_POSITION + i));
  }
  for (u32 i = 0; i < 12; i += 4)
    mem_storef(q + CQ_DIR + i, fpu_sub(mem_loadf(q + CQ_END + i), mem_loadf(q + CQ_START + i)));
  mem_store32(q + CQ_RADIUS, mem_load32(object + KOBJ8_RADIUS));
  mem_store32(q + CQ_EXCLUDE_A, mem_load32(object + KOB_FILTER_A));
  mem_store32(q + CQ_EXCLUDE_B, mem_load32(object + KOB_FILTER_B));
  mem_store32(q + CQ_BODY_INCLUDE, mem_load32(object + KOB_COLL_FLAGS));
  mem_store32(q + CQ_BODY_EXCLUDE, KOBJ8_QUERY_WORD72);
  mem_store32(q + CQ_TRI_EXCLUDE, KOBJ8_QUERY_WORD76);
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  mem_store32(q + CQ_RADIUS_SQ, 0);
  coll_query_first_hit_uniform(c, KOBJ8_BODY_POOL, q);
  if (mem_load32(q + CQ_HIT) == 0) return 0;
  const f32 r = fpu_mul(f32_from_bits(KOBJ8_REST_SHARE), mem_loadf(object + KOBJ8_RADIUS));
  for (u32 i = 0; i < 12; i += 4)
    mem_storef(object + KOB_HIT_POINT + i,
               fpu_sub(mem_loadf(object + KOB_POSITION + i), fpu_mul(mem_loadf(q + CQ_NORMAL + i), r)));
  ps2_invoke<void>(c, cxx_vslot(object, KOBJ8_SLOT_ON_HIT, KOB_VTABLE), object, q, step);
  return mem_load32(q + CQ_HIT) != 0 ? 1 : 0;
}
GUEST_FUNCTION(kobj8_sweep_test, 0x2c46e0)

void kobj8_update(GuestContext& c, u32 object, f32 step) {
  kobj0_flight_step(c, object, step);
  const f32 grown = fpu_add(fpu_add(mem_loadf(object + KOBJ8_RADIUS), 0.0f),
                            fpu_mul(step, mem_loadf(object + KOBJ8_GROWTH)));
  mem_storef(object + KOBJ8_RADIUS, grown);
}
GUEST_FUNCTION(kobj8_update, 0x2c4800)

}  // namespace guest
