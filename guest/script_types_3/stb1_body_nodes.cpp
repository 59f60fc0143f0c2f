// The pool of 128 body nodes: 64-byte records that carry one loose piece's centre, half extents,
// radius and rigid body (box inertia, mass 100). Made once at start-up and never freed.
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

// A node of 0 (a take that found none) is no node: nothing is set up in it or cleared from it.
bool stb1_node_given(u32 node, const char* what) {
  if (node != 0) return true;
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[stb1] body node 0 is no node: %s\n", what);
  return false;
}

// Whether the pool made `node` (its array names it).
bool stb1_node_of_pool(u32 node) {
  for (u32 i = 0; i < BNODE_COUNT; ++i)
    if (mem_load32(BNODE_TABLE + 4 * i) == node) return true;
  return false;
}

}  // namespace

// A node the heap refuses is left out of the array and the free list (the slot stays 0).
void stb1_body_pool_init(GuestContext& c) {
  for (u32 w = 0; w < 12; w += 4) mem_store32(BNODE_FREE + w, 0);
  for (u32 i = 0; i < BNODE_COUNT; ++i) {
    const u32 node = heap_alloc(c, BNODE_BYTES);
    mem_store32(BNODE_TABLE + 4 * i, node);
    if (node != 0) {
      mem_store32(node + BNODE_PREV, 0);
      mem_store32(node + BNODE_NEXT, 0);
      mem_store32(node + BNODE_LINKED, 0);
      dlist_push_back(c, BNODE_FREE, node);
    }
    guest_back_edge(c, 0x192470);
  }
}
GUEST_FUNCTION(stb1_body_pool_init, 0x192470)

u32 stb1_body_node_take(GuestContext& c) {
  if (s32(mem_load32(BNODE_FREE)) <= 0) return 0;
  return dlist_pop_front(c, BNODE_FREE);
}
GUEST_FUNCTION(stb1_body_node_take, 0x192500)

// Only a node of the pool that is on no list comes back: 0, a record the pool did not make, or a
// node already on the free list (given twice) would be counted as a free node that is none.
void stb1_body_node_give(GuestContext& c, u32 node) {
  if (node == 0 || !stb1_node_of_pool(node) || mem_load32(node + BNODE_LINKED) != 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[stb1] body node %08x is no node of the pool on no list: it is not given back\n",
                 node);
    return;
  }
  dlist_push_back(c, BNODE_FREE, node);
}
GUEST_FUNCTION(stb1_body_node_give, 0x192540)

void stb1_box_inertia(GuestContext& c, u32 out, u32 half) {
  mat4_identity(c, out);
  const f32 x = fpu_mul(2.0f, mem_loadf(half)), y = fpu_mul(2.0f, mem_loadf(half + 4)),
            z = fpu_mul(2.0f, mem_loadf(half + 8));
  auto moment = [](f32 a, f32 b) { return fpu_div(fpu_add(fpu_mul(a, a), fpu_mul(b, b)), 12.0f); };
  mem_storef(out + 0, moment(y, z));
  mem_storef(out + 20, moment(z, x));
  mem_storef(out + 40, moment(x, y));
}

void stb1_body_node_setup(GuestContext& c, u32 node, u32 centre, u32 half, u32 pose, f32 radius) {
  if (!stb1_node_given(node, "no piece is set up and no rigid body taken")) return;
  for (u32 w = 0; w < 16; w += 4) {
    mem_store32(node + BNODE_CENTRE + w, mem_load32((centre & ~15u) + w));
    mem_store32(node + BNODE_HALF + w, mem_load32((half & ~15u) + w));
  }
  mem_storef(node + BNODE_RADIUS, radius);
  const u32 body = rigidbody_block_take(c, STB1_PHYSICS_POOL);
  mem_store32(node + BNODE_BODY, body);
  if (body == 0) return;
  GuestFrame frame(c, 80);
  const u32 inertia = frame.at(0), zero = frame.at(64);
  stb1_box_inertia(c, inertia, node + BNODE_HALF);
  for (u32 w = 0; w < 16; w += 4) mem_store32(zero + w, 0);
  body_init(c, body, inertia, pose, zero, BNODE_MASS);
}
GUEST_FUNCTION(stb1_body_node_setup, 0x192330)

void stb1_body_node_clear(GuestContext& c, u32 node) {
  if (!stb1_node_given(node, "no rigid body is given back")) return;
  const u32 body = mem_load32(node + BNODE_BODY);
  if (body == 0) return;
  rigidbody_block_give(c, STB1_PHYSICS_POOL, 0, body);
  mem_store32(node + BNODE_BODY, 0);
}
GUEST_FUNCTION(stb1_body_node_clear, 0x192420)

}  // namespace guest
