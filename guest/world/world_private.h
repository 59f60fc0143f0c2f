// What the world module's files share: the loaded image and its records, the log line helper,
// and the mechanics common to the fixed pools (registry header, free list, deferred releases).
#pragma once
#include "guest/world/world.h"

namespace guest {
namespace world {

// VSQRT and VDIV of the collision-record code, and the world box of the eight corners of the
// local box [lo, hi] placed by the matrix at m (minimum and maximum from +/-FLT_MAX, w = 0).
f32 coll_vu_sqrt(GuestContext& c, f32 x);
f32 coll_vu_div(GuestContext& c, f32 a, f32 b);
void coll_corner_box(GuestContext& c, u32 m, coll_vec::V3 lo, coll_vec::V3 hi, u32 out_min,
                     u32 out_max);

// Copies n quadwords.
inline void copy_qwords(u32 dst, u32 src, u32 n) {
  for (u32 k = 0; k < 16 * n; k += 4) mem_store32(dst + k, mem_load32(src + k));
}

inline u32 surface_record(u32 d, s32 index) {
  return mem_load32(d + WD_PORTALS) + WP_BYTES * u32(index);
}
// The height grid, 0 without a world or without a grid.
inline u32 grid() {
  const u32 d = world_data();
  return d == 0 ? 0 : mem_load32(d + WD_SUBSTATE);
}

// One line into the game's log with one argument. The world module's own texts are not game
// data with a known address, so the format is put on the guest stack for the call.
void world_log(GuestContext& c, const char* format, u64 argument);

// The registry header every pool and list of the module starts with: the base table, empty
// pending lists and chain, the component key, then the registry's own table.
void registry_construct(u32 registry, u32 key, u32 table);

// The free list and the deferred releases of a fixed pool, on its counter block.
void pool_create(GuestContext& c, u32 pool, u32 capacity, const PoolCounters& k, u32 bytes,
                 void (*init)(GuestContext&, u32), u32 loop_pc);
u32 pool_take(GuestContext& c, u32 pool, const PoolCounters& k, void (*init)(GuestContext&, u32));
void pool_release(u32 pool, const PoolCounters& k, u32 element, u32 deferred);
void pool_return_deferred(GuestContext& c, u32 pool, const PoolCounters& k, u32 loop_pc);

}  // namespace world
}  // namespace guest
