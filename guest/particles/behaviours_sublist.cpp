// The spawner of node-list particles: metered by the emitter's accumulator and rate, at most one
// particle a call, placed and launched at random within the record's boxes, with its list of
// nodes taken straight from the pool and all set on the particle's start position.
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/particles/behaviours.h"

namespace guest {
namespace behaviours_sublist_detail {

constexpr u32 SUBLIST_SPAWNER = 0x1fd200;
constexpr s32 MOST_NODES = 16, MOST_LIVE = 32;

}  // namespace behaviours_sublist_detail

using namespace behaviours_sublist_detail;

// The pool test guarantees the particle and its nodes; an allocation that still fails ends the
// spawn rather than write through address 0.
void particle_sublist_spawner(GuestContext& c, u32 e, u32 rec, f32 dt) {
  const s32 n = s32(mem_load32(rec + SUB_COUNT));
  if (particle_pool_has(c, n + 1) != 1) return;
  if (!(n < MOST_NODES + 1)) return;
  if (!(s32(mem_load16(e + EM_LIVE)) < MOST_LIVE)) return;
  if (mem_load8(e + EM_STATUS) & EMS_STOPPED) return;
  const f32 rate = fx_emitter_param24(c, e);
  if (!(rate > 0.0f)) return;
  const u32 params = mem_load32(e + EM_PARAMS);
  if ((mem_load8(params + EP_FREE_KIND) & 0xf) != PK_NODES) return;

  const f32 acc = fpu_add(mem_loadf(e + EM_ACCUMULATOR), dt);
  mem_storef(e + EM_ACCUMULATOR, acc);
  const s32 due = fpu_cvt_w(fpu_mul(acc, rate));
  if (due <= 0) return;
  const f32 inv = fpu_div(1.0f, rate);
  const s32 cap = mem_load16(params + EP_MAX_LIVE), live = mem_load16(e + EM_LIVE);
  if (cap < due + live) mem_storef(e + EM_ACCUMULATOR, fpu_mul(fpu_cvt_s(cap - live), inv));
  f32 origin[3] = {0.0f, 0.0f, 0.0f};
  if (!(mem_load8(params + EP_FLAGS) & EPF_LOCAL))
    for (u32 k = 0; k < 3; ++k) origin[k] = mem_loadf(e + EM_POSITION + 4 * k);
  mem_storef(e + EM_ACCUMULATOR, fpu_sub(mem_loadf(e + EM_ACCUMULATOR), inv));

  const u32 p = fx_particle_alloc_with_slot(c, e, 0.0f);
  if (p == 0) return;
  mem_store32(p + PT_NODE_COUNT, mem_load32(rec + SUB_COUNT));
  f32 pos[3], vel[3];
  pbhv::random_in_box(c, rec, SUB_POSITION_MIN, pos);
  for (u32 k = 0; k < 3; ++k) mem_storef(p + PT_POSITION + 4 * k, fpu_add(pos[k], origin[k]));
  mem_store32(p + PT_POSITION + 12, 0);
  pbhv::random_in_box(c, rec, SUB_VELOCITY_MIN, vel);
  for (u32 k = 0; k < 3; ++k) mem_storef(p + PT_VELOCITY + 4 * k, vel[k]);
  mem_store32(p + PT_VELOCITY + 12, 0);

  mem_store32(p + PT_CHAIN_FIRST, 0);
  for (s32 made = 0; made < s32(mem_load32(p + PT_NODE_COUNT));
       ++made, guest_back_edge(c, SUBLIST_SPAWNER)) {
    const u32 node = particle_pool_take(c);
    if (node == 0) break;
    for (u32 i = 0; i < 16; i += 4) {
      mem_store32(node + SN_POSITION + i, mem_load32(p + PT_POSITION + i));
      mem_store32(node + SN_VELOCITY + i, 0);
    }
    mem_storef(node + SN_TIMER, 0.0f);
    mem_store32(node + PT_NEXT, mem_load32(p + PT_CHAIN_FIRST));
    mem_store32(p + PT_CHAIN_FIRST, node);
  }
}
GUEST_FUNCTION(particle_sublist_spawner, 0x1fd200)

}  // namespace guest
