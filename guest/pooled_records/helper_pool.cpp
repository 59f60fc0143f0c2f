// The helper-object pool: two fixed arrays of transform nodes and bindings that scene objects
// take their pair from, each with a free list, a doubly linked used list and an in-use count,
// and the constructors that allocation runs.
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"

namespace guest {
namespace helper_pool_detail {

// One of the two arrays: its first record, stride, statics and the two link words.
struct HelperArray {
  u32 first, stride, count, free_head, used_head, prev, next;
};
constexpr HelperArray NODES{XNODE_ARRAY,     XNODE_BYTES,    XNODE_POOL_COUNT, XNODE_POOL_FREE,
                            XNODE_POOL_USED, XNODE_POOL_PREV, XNODE_POOL_NEXT};
constexpr HelperArray BINDINGS{XBIND_ARRAY,     XBIND_BYTES,     XBIND_POOL_COUNT, XBIND_POOL_FREE,
                               XBIND_POOL_USED, XBIND_POOL_PREV, XBIND_POOL_NEXT};

void reset(GuestContext& c, const HelperArray& a) {
  mem_store32(a.count, 0);
  mem_store32(a.used_head, 0);
  mem_store32(a.free_head, a.first);
  for (u32 i = 0; i < HELPER_POOL_SIZE; ++i, guest_back_edge(c, 0x250b30)) {
    const u32 r = a.first + a.stride * i;
    mem_store32(r + a.prev, 0);
    mem_store32(r + a.next, i + 1 < HELPER_POOL_SIZE ? r + a.stride : 0);
  }
}

// Takes the first free record onto the used list; 0 when all are in use.
u32 take(const HelperArray& a) {
  if (s32(mem_load32(a.count)) >= s32(HELPER_POOL_SIZE)) return 0;
  const u32 r = mem_load32(a.free_head);
  mem_store32(a.free_head, mem_load32(r + a.next));
  const u32 used = mem_load32(a.used_head);
  mem_store32(r + a.prev, 0);
  mem_store32(r + a.next, used);
  if (used != 0) mem_store32(used + a.prev, r);
  mem_store32(a.used_head, r);
  mem_store32(a.count, mem_load32(a.count) + 1);
  return r;
}

void give_back(const HelperArray& a, u32 r) {
  if (r == 0) return;
  const u32 prev = mem_load32(r + a.prev), next = mem_load32(r + a.next);
  if (prev != 0) mem_store32(prev + a.next, next);
  if (next != 0) mem_store32(next + a.prev, prev);
  if (mem_load32(a.used_head) == r) mem_store32(a.used_head, next);
  mem_store32(r + a.prev, 0);
  mem_store32(r + a.next, mem_load32(a.free_head));
  mem_store32(a.free_head, r);
  mem_store32(a.count, mem_load32(a.count) - 1);
}

// The array `r` is a record of, or null.
const HelperArray* array_of(u32 r) {
  for (const HelperArray* a : {&NODES, &BINDINGS})
    if (r >= a->first && r < a->first + a->stride * HELPER_POOL_SIZE && (r - a->first) % a->stride == 0)
      return a;
  return nullptr;
}

}  // namespace helper_pool_detail

using namespace helper_pool_detail;

u32 objhelper_pool_init(GuestContext& c, u32 pool) {
  objhelper_pool_reset(c, pool);
  return pool;
}
GUEST_FUNCTION(objhelper_pool_init, 0x250ad0)

// Records in use go back too, whoever still refers to them.
void objhelper_pool_reset(GuestContext& c, u32) {
  reset(c, NODES);
  reset(c, BINDINGS);
}
GUEST_FUNCTION(objhelper_pool_reset, 0x250b30)

u32 objhelper_pool_alloc(GuestContext& c, u32) {
  const u32 r = take(NODES);
  return r == 0 ? 0 : xnode_construct(c, r);
}
GUEST_FUNCTION(objhelper_pool_alloc, 0x250ce0)

u32 objhelper_pool_alloc_binding(GuestContext& c, u32, u32 owner) {
  const u32 r = take(BINDINGS);
  if (r == 0) return 0;
  xbind_construct(c, r);
  mem_store32(r + XBIND_OWNER, owner);
  return r;
}
GUEST_FUNCTION(objhelper_pool_alloc_binding, 0x250d80)

// No destructor runs and the record stays linked in the transform tree: callers detach first.
void objhelper_pool_free(GuestContext&, u32, u32 node) { give_back(NODES, node); }
GUEST_FUNCTION(objhelper_pool_free, 0x250e30)

void objhelper_pool_free_binding(GuestContext&, u32, u32 binding) { give_back(BINDINGS, binding); }
GUEST_FUNCTION(objhelper_pool_free_binding, 0x250ed0)

// A record on its used list: the head, or one with a record before it (a free record's `prev`
// is 0, as the reset and the freeing leave it).
bool objhelper_in_use(u32 r) {
  const HelperArray* a = array_of(r);
  return a != nullptr && (mem_load32(a->used_head) == r || mem_load32(r + a->prev) != 0);
}

// What a level's objects made of their helpers lies in the records past its leave, and those it
// still held are held by objects whose memory the heap takes back: every record is free again and
// holds none of its words, as the pool's first start left it.
void objhelper_pool_forget(GuestContext& c) {
  if (mem_load8(OBJHELPER_GUARD) == 0) return;  // never started: nothing was taken
  for (const HelperArray* a : {&NODES, &BINDINGS})
    for (u32 k = 0; k < a->stride * HELPER_POOL_SIZE; k += 4) mem_store32(a->first + k, 0);
  objhelper_pool_reset(c, OBJHELPER_POOL);
}

u32 xnode_construct(GuestContext& c, u32 r) {
  mem_store32(r + XNODE_VTABLE, XNODE_VT);
  for (u32 f : {XNODE_PARENT, XNODE_SIBLING, XNODE_MATRIX_COUNT, XNODE_MATRICES, XNODE_CHILDREN,
                XNODE_BINDINGS})
    mem_store32(r + f, 0);
  mem_store32(r + XNODE_PARENT_INDEX, u32(-1));
  mat4_identity(c, r + XNODE_LOCAL);
  mat4_identity(c, r + XNODE_WORLD);
  return r;
}
GUEST_FUNCTION(xnode_construct, 0x2502e0)

u32 xbind_construct(GuestContext&, u32 r) {
  mem_store32(r + XBIND_VTABLE, XBIND_VT);
  for (u32 f : {XBIND_NODE, XBIND_OWNER, XBIND_NEXT}) mem_store32(r + f, 0);
  return r;
}
GUEST_FUNCTION(xbind_construct, 0x250130)

}  // namespace guest
