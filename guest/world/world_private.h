// What the world module's files share: the loaded image and its records, the log line helper,
// and the mechanics common to the fixed pools (registry header, free list, deferred releases).
#pragma once
#include "guest/world/world.h"

namespace guest {
namespace world {

// ---- Routines of other modules reached by guest address ----
// Start-up of the modules that depend on the world, and their per-frame steps.
constexpr u32 PAGEMAP_RESET = 0x272f10;
constexpr u32 DRAWMOD_PAIR_CLEAR = 0x22f480, VU1GEOM_A_INIT = 0x253790, FXB_INIT = 0x26e070;
constexpr u32 VU1GEOM_B_INIT = 0x25a330;
constexpr u32 DRAWMOD_PAIR_UPDATE = 0x22f490, VU1GEOM_A_UPDATE = 0x2533e0;
constexpr u32 RECMOD_FRAME_UPDATE = 0x23f180, DTYPE_FRAME_UPDATE = 0x1f39e0;
constexpr u32 DRAWMOD_C_UPDATE = 0x22d200;
// Visibility and cameras.
constexpr u32 WORLD_SURFACE_TEST = 0x226680;
// Lights, render passes and renderers.
constexpr u32 LIGHT_SLOT_SET_DIR = 0x1ed0c0, LIGHT_SLOT_SET = 0x1ed100;
constexpr u32 DTYPE_SET_CURRENT = 0x1f27c0, DTYPE_LOOKUP_INDEXED = 0x1f3b80;
constexpr u32 RPASS_DRAW = 0x1ef880, VU1GEOM_N_DRAW = 0x262e00, VU1GEOM_A_PREPARE = 0x253470;
constexpr u32 CELLIST_REBUILD = 0x1ed1a0, CELLIST_REFILE_ITEM = 0x1ed530;
constexpr u32 CELLIST_INSERT_ARRAY = 0x1ed690;
// Collision bodies, the query kernels and the body tests.
constexpr u32 COLL_HIT_CACHE_GET = 0x229730;
constexpr u32 COLL_QUERY_BEGIN = 0x229a60, COLL_QUERY_BEGIN_EXTENT = 0x229b30;
constexpr u32 COLL_QUERY_END = 0x229b90, COLL_NODE_QUERY_FIRST = 0x229ba0;
constexpr u32 COLL_NODE_QUERY_SEGMENT = 0x229ee0, COLL_NODE_QUERY_EXTENT = 0x22a060;
constexpr u32 COLL_NODE_QUERY_NEAREST = 0x22a4d0;
constexpr u32 COLL_BODY_CYLINDER_SECTOR_TEST = 0x23b900, COLL_BODY_CYLINDER_TEST = 0x23bd30;
constexpr u32 COLL_BODY_CIRCLE_TEST = 0x23bdd0, COLL_BODY_BOX_TEST = 0x23be20;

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
