// Object lists: DLists of 16-byte nodes from one static pool of 320, each node naming one object.
// An object is listed at most once; a periodic re-sort keeps a list in order of distance from its
// owner. Nodes circulate last-in first-out between the free list and the lists.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"

namespace guest {
namespace object_lists_detail {

constexpr u32 OBJL_NODE_DTOR = 0x139420;
constexpr f32 OBJL_RESORT_PERIOD = 1.0f;

// Squared 3D distance between the positions (+112) of two objects.
f32 objl_distance2(u32 a, u32 b) {
  f32 sum = 0.0f;
  for (u32 k = 0; k < 12; k += 4) {
    const f32 d = fpu_sub(mem_loadf(b + LOBJ_POSITION + k), mem_loadf(a + LOBJ_POSITION + k));
    sum = fpu_add(sum, fpu_mul(d, d));
  }
  return sum;
}

// The first node of the list that holds the object, or 0.
u32 objl_find(GuestContext& c, u32 list, u32 object) {
  for (u32 n = mem_load32(list + OBJL_HEAD); n != 0; n = mem_load32(n + OBJN_NEXT)) {
    if (mem_load32(n + OBJN_OBJECT) == object) return n;
    guest_back_edge(c, 0x139500);
  }
  return 0;
}

}  // namespace object_lists_detail

using namespace object_lists_detail;

void objlist_pool_init(GuestContext& c) {
  for (u32 k = 0; k < 12; k += 4) mem_store32(OBJL_FREE_LIST + k, 0);
  for (u32 i = 0; i < OBJL_POOL_SIZE; ++i) {
    const u32 node = OBJL_POOL_NODES + OBJN_BYTES * i;
    mem_store32(node + OBJN_LINKED, 0);
    mem_store32(node + OBJN_NEXT, 0);
    mem_store32(node + OBJN_PREV, 0);
    dlist_push_back(c, OBJL_FREE_LIST, node);
  }
}
GUEST_FUNCTION(objlist_pool_init, 0x1392f0)

u32 objlist_node_alloc(GuestContext& c) {
  const u32 node = dlist_pop_front(c, OBJL_FREE_LIST);
  if (node != 0) {
    mem_store32(OBJL_IN_USE, mem_load32(OBJL_IN_USE) + 1);
    mem_store32(OBJL_FREE_COUNT, mem_load32(OBJL_FREE_COUNT) - 1);
  }
  return node;
}
GUEST_FUNCTION(objlist_node_alloc, 0x139370)

void objlist_node_free(GuestContext& c, u32 node) {
  if (node == 0) return;
  dlist_push_front(c, OBJL_FREE_LIST, node);
  mem_store32(OBJL_IN_USE, mem_load32(OBJL_IN_USE) - 1);
  mem_store32(OBJL_FREE_COUNT, mem_load32(OBJL_FREE_COUNT) + 1);
}
GUEST_FUNCTION(objlist_node_free, 0x1393c0)

void objlist_pool_destroy(GuestContext& c) {
  cxx_array_destroy(c, OBJL_POOL_NODES, OBJL_NODE_DTOR, OBJN_BYTES, OBJL_POOL_SIZE);
}
GUEST_FUNCTION(objlist_pool_destroy, 0x139400)

void objlist_init(GuestContext&, u32 list, u32 owner) {
  mem_store32(list + OBJL_COUNT, 0);
  mem_store32(list + OBJL_HEAD, 0);
  mem_store32(list + OBJL_TAIL, 0);
  mem_storef(list + OBJL_TIMER, 0.0f);
  mem_store32(list + OBJL_OWNER, owner);
  mem_store32(list + OBJL_LIMIT, 1);
}
GUEST_FUNCTION(objlist_init, 0x139490)

void objlist_free_all(GuestContext& c, u32 list) {
  while (mem_load32(list + OBJL_COUNT) != 0) {
    const u32 node = dlist_pop_back(c, list);
    if (node == 0) break;  // a negative count: nothing left to pop
    objlist_node_free(c, node);
    guest_back_edge(c, 0x1394b0);
  }
}
GUEST_FUNCTION(objlist_free_all, 0x1394b0)

u32 objlist_add_unique(GuestContext& c, u32 list, u32 object) {
  if (objl_find(c, list, object) != 0) return 1;
  const u32 node = objlist_node_alloc(c);
  if (node == 0) return 0;
  mem_store32(node + OBJN_OBJECT, object);
  dlist_push_back(c, list, node);
  return 1;
}
GUEST_FUNCTION(objlist_add_unique, 0x139500)

u32 objlist_delete_item(GuestContext& c, u32 list, u32 object) {
  const u32 node = objl_find(c, list, object);
  if (node == 0) return 0;
  dlist_remove(c, list, node);
  objlist_node_free(c, node);
  return 1;
}
GUEST_FUNCTION(objlist_delete_item, 0x139580)

// The node holding the object leaves the list but stays the caller's (not given back).
u32 objlist_unlink_item(GuestContext& c, u32 list, u32 object) {
  const u32 node = objl_find(c, list, object);
  if (node == 0) return 0;
  dlist_remove(c, list, node);
  return 1;
}

// A list of no owner (0) measures no distance: the node goes last.
void objlist_insert_by_distance(GuestContext& c, u32 list, u32 node) {
  const u32 owner = mem_load32(list + OBJL_OWNER);
  if (owner == 0) {
    dlist_push_back(c, list, node);
    return;
  }
  const f32 k = objl_distance2(owner, mem_load32(node + OBJN_OBJECT));
  for (u32 n = mem_load32(list + OBJL_HEAD); n != 0; n = mem_load32(n + OBJN_NEXT)) {
    if (objl_distance2(owner, mem_load32(n + OBJN_OBJECT)) > k) {
      dlist_insert_before(c, list, node, n);
      return;
    }
    guest_back_edge(c, 0x1395f0);
  }
  dlist_push_back(c, list, node);
}
GUEST_FUNCTION(objlist_insert_by_distance, 0x1395f0)

void objlist_resort(GuestContext& c, u32 list, f32 dt) {
  if (s32(mem_load32(list + OBJL_COUNT)) < 2) return;
  const f32 timer = fpu_add(mem_loadf(list + OBJL_TIMER), dt);
  mem_storef(list + OBJL_TIMER, timer);
  if (!(timer >= OBJL_RESORT_PERIOD)) return;
  mem_storef(list + OBJL_TIMER, 0.0f);
  GuestFrame frame(c, 32);
  const u32 local = frame.at(0);
  for (u32 k = 0; k < OBJL_BYTES; k += 4) mem_store32(local + k, mem_load32(list + k));
  mem_store32(list + OBJL_COUNT, 0);
  mem_store32(list + OBJL_HEAD, 0);
  mem_store32(list + OBJL_TAIL, 0);
  for (u32 node = dlist_pop_front(c, local); node != 0; node = dlist_pop_front(c, local)) {
    objlist_insert_by_distance(c, list, node);
    guest_back_edge(c, 0x1396c0);
  }
}
GUEST_FUNCTION(objlist_resort, 0x1396c0)

}  // namespace guest
