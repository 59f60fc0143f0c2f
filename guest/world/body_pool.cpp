// The fixed pools of the collision module (elements allocated once, handed out from a free list,
// released at once or at the next frame step) and the first of them, the pool of 384-byte
// collision bodies with its start step and the OR of its bodies' flag words.
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;

namespace world {

void registry_construct(u32 registry, u32 key, u32 table) {
  mem_store32(registry + CMGR_VTABLE, REGISTRY_BASE_TABLE);
  mem_store32(registry + CMGR_DEFERRED_ATTACH, 0);
  mem_store32(registry + CMGR_DEFERRED_DETACH, 0);
  mem_store32(registry + CMGR_CHAIN, 0);
  mem_store32(registry + CMGR_KEY, key);
  mem_store32(registry + CMGR_VTABLE, table);
}

// The free list never holds a null element: creation stops at the first allocation the heap
// refuses (the pool is then smaller than its capacity word says).
void pool_create(GuestContext& c, u32 pool, u32 capacity, const PoolCounters& k, u32 bytes,
                 void (*init)(GuestContext&, u32), u32 loop_pc) {
  mem_store32(pool + k.capacity, capacity);
  for (u32 f : {k.used, k.high, k.free, k.deferred}) mem_store32(pool + f, 0);
  for (u32 i = 0; i < mem_load32(pool + k.capacity); ++i) {
    const u32 element = heap_alloc(c, bytes);
    if (element == 0) break;
    init(c, element);
    mem_store32(element + POOL_ELEMENT_LINK, mem_load32(pool + k.free));
    mem_store32(pool + k.free, element);
    guest_back_edge(c, loop_pc);
  }
}

u32 pool_take(GuestContext& c, u32 pool, const PoolCounters& k, void (*init)(GuestContext&, u32)) {
  const u32 element = mem_load32(pool + k.free);
  if (element == 0) return 0;
  mem_store32(pool + k.free, mem_load32(element + POOL_ELEMENT_LINK));
  const u32 used = mem_load32(pool + k.used) + 1;
  mem_store32(pool + k.used, used);
  if (mem_load32(pool + k.high) < used) mem_store32(pool + k.high, used);
  init(c, element);
  return element;
}

void pool_release(u32 pool, const PoolCounters& k, u32 element, u32 deferred) {
  const u32 list = deferred == 0 ? k.free : k.deferred;
  mem_store32(element + POOL_ELEMENT_LINK, mem_load32(pool + list));
  mem_store32(pool + list, element);
  if (deferred == 0) mem_store32(pool + k.used, mem_load32(pool + k.used) - 1);
}

void pool_return_deferred(GuestContext& c, u32 pool, const PoolCounters& k, u32 loop_pc) {
  for (u32 e = mem_load32(pool + k.deferred); e != 0;) {
    const u32 next = mem_load32(e + POOL_ELEMENT_LINK);
    pool_release(pool, k, e, 0);
    e = next;
    guest_back_edge(c, loop_pc);
  }
  mem_store32(pool + k.deferred, 0);
}

}  // namespace world

namespace {

void collbody_init_call(GuestContext& c, u32 body) { collbody_init(c, body); }

}  // namespace

u32 pool384_construct(GuestContext&, u32 pool) {
  registry_construct(pool, CB_KEY_BODY, BODY_POOL_TABLE);
  mem_store8(pool + BPOOL_STARTED, 0);
  return pool;
}
GUEST_FUNCTION(pool384_construct, 0x142e60)

void pool384_create(GuestContext& c, u32 pool, u32 capacity) {
  pool_create(c, pool, capacity, BODY_POOL_COUNTERS, CB_BYTES, collbody_init_call, 0x142ea0);
  mem_store32(pool + BPOOL_FLAG_OR, 0);
}
GUEST_FUNCTION(pool384_create, 0x142ea0)

u32 pool384_take(GuestContext& c, u32 pool) {
  return pool_take(c, pool, BODY_POOL_COUNTERS, collbody_init_call);
}
GUEST_FUNCTION(pool384_take, 0x142f40)

// The volume pool keeps its counters at the same offsets and shares this release.
void pool384_release(GuestContext&, u32 pool, u32 element, u32 deferred) {
  pool_release(pool, BODY_POOL_COUNTERS, element, deferred);
}
GUEST_FUNCTION(pool384_release, 0x142fa0, 0x143cc0)

void pool384_attach(GuestContext& c, u32 pool, u32 element, u32 owner, u32 deferred) {
  obj_link_attach(c, pool, element, owner, deferred);
  if (deferred != 0 || mem_load8(pool + BPOOL_STARTED) == 0) return;
  collbody_refresh(c, element);
  mem_store32(pool + BPOOL_FLAG_OR,
              mem_load32(pool + BPOOL_FLAG_OR) | mem_load32(element + CB_MASK));
}
GUEST_FUNCTION(pool384_attach, 0x142fe0)

void pool384_detach(GuestContext& c, u32 pool, u32 element, u32 deferred) {
  if (mem_load32(element + CLINK_OWNER) == 0) return;
  if (deferred == 0) collbody_detach_hook(c, element);
  obj_link_unlink(c, pool, element, deferred);
}
GUEST_FUNCTION(pool384_detach, 0x143050)

void pool384_clear(GuestContext& c, u32 pool) {
  obj_link_chains_clear(c, pool);
  mem_store8(pool + BPOOL_STARTED, 0);
  mem_store32(pool + BPOOL_FLAG_OR, 0);
}
GUEST_FUNCTION(pool384_clear, 0x1430b0)

void pool384_reset(GuestContext& c, u32 pool) {
  for (u32 e = mem_load32(pool + CMGR_CHAIN); e != 0; e = mem_load32(e + CLINK_CHAIN)) {
    collbody_detach_hook(c, e);
    guest_back_edge(c, 0x1430e0);
  }
  mem_store32(pool + CMGR_CHAIN, 0);
  mem_store8(pool + BPOOL_STARTED, 0);
}
GUEST_FUNCTION(pool384_reset, 0x1430e0)

void pool384_start(GuestContext& c, u32 pool) {
  mem_store8(pool + BPOOL_STARTED, 1);
  for (u32 e = mem_load32(pool + CMGR_CHAIN); e != 0; e = mem_load32(e + CLINK_CHAIN)) {
    collbody_refresh(c, e);
    guest_back_edge(c, 0x143140);
  }
}
GUEST_FUNCTION(pool384_start, 0x143140)

// Pending detaches run before the deferred releases of the same frame.
void pool384_frame(GuestContext& c, u32 pool) {
  coll_last_hit_node_clear(c);
  mem_store32(pool + BPOOL_FLAG_OR, 0);
  for (u32 e = mem_load32(pool + CMGR_CHAIN); e != 0; e = mem_load32(e + CLINK_CHAIN)) {
    collbody_frame_update(c, e);
    mem_store32(pool + BPOOL_FLAG_OR, mem_load32(pool + BPOOL_FLAG_OR) | mem_load32(e + CB_MASK));
    guest_back_edge(c, 0x1431a0);
  }
  obj_lists_call_detach(c, pool);
  pool_return_deferred(c, pool, BODY_POOL_COUNTERS, 0x1431a0);
}
GUEST_FUNCTION(pool384_frame, 0x1431a0)

}  // namespace guest
