// The afterimage ring: past poses of a moving model (bone matrices and world matrix) recorded
// every 0.03 time units into ten slots that age by the frame time step.
#include "guest/model_draw/model_draw.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {

// A slot holds 92 matrices; a longer palette keeps its first 92 so that the neighbouring slots
// and the statics behind the ring stay intact.
void mdraw_trail_record(GuestContext& c, u32 ring, u32 mats, u32 n, u32 world) {
  if (!(mem_loadf(ring + TRAIL_COUNTDOWN) <= 0.0f)) return;
  const u32 idx = mem_load32(ring + TRAIL_NEXT);
  const u32 count = n > TRAIL_SLOT_MATRICES ? TRAIL_SLOT_MATRICES : n;
  memcpy(c, ring + TRAIL_MATRICES + idx * TRAIL_SLOT_BYTES, mats, count * 64);
  memcpy(c, ring + TRAIL_WORLD + idx * 64, world, 64);
  mem_store32(ring + TRAIL_AGES + 4 * idx, TRAIL_AGE_BITS);
  mem_store32(ring + TRAIL_NEXT, (idx + 1) % TRAIL_SLOTS);
  mem_store32(ring + TRAIL_COUNTDOWN, TRAIL_PERIOD_BITS);
}
GUEST_FUNCTION(mdraw_trail_record, 0x208b20)

void mdraw_trail_age(GuestContext&, u32 ring, f32 dt) {
  dt = sys_time_step(dt);  // a negative or NaN time ages nothing
  mem_storef(ring + TRAIL_COUNTDOWN, fpu_sub(mem_loadf(ring + TRAIL_COUNTDOWN), dt));
  for (u32 i = 0; i < TRAIL_SLOTS; ++i) {
    const u32 age = ring + TRAIL_AGES + 4 * i;
    mem_storef(age, fpu_sub(mem_loadf(age), dt));
  }
}
GUEST_FUNCTION(mdraw_trail_age, 0x208c00)

u32 mdraw_trail_fetch(GuestContext& c, u32 ring, u32 slot, u32 n) {
  const u32 count = n > TRAIL_SLOT_MATRICES ? TRAIL_SLOT_MATRICES : n;
  mem_store32(D9_SADR, SPR_BASE);
  mem_store32(D9_MADR, ring + TRAIL_MATRICES + slot * TRAIL_SLOT_BYTES);
  mem_store32(D9_QWC, 4 * count);
  mem_store32(D9_CHCR, DMA_CHCR_STR);
  mdraw_spr_wait(c, 0x208c70);
  return SPR_BASE;
}
GUEST_FUNCTION(mdraw_trail_fetch, 0x208c70)

}  // namespace guest
