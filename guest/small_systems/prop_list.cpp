// The prop list: a chain of world props per world item (linked through the object's +680), the
// presence of each item as last seen, and the node pool of their parts' moving collision elements.
// The chains cover world items 0 to 31: an object of another item joins no chain and counts as
// standing in an absent item.
#include <algorithm>

#include "guest/math/geometry.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/small_systems/small_systems.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"

namespace guest {

namespace {

bool plst_item_ok(s32 item) { return item >= 0 && item < s32(PLST_ITEMS); }

u32 plst_present(s32 item) { return plst_item_ok(item) ? mem_load8(PLST_PRESENT + u32(item)) : 0; }

void plst_push(u32 object, s32 item) {
  if (!plst_item_ok(item)) return;
  const u32 head = PLST_HEADS + 4 * u32(item);
  mem_store32(object + ST35_NEXT, mem_load32(head));
  mem_store32(head, object);
}

}  // namespace

void listmod_unlink(GuestContext& c, u32 object, s32 item) {
  if (!plst_item_ok(item)) return;
  u32 at = PLST_HEADS + 4 * u32(item);  // the word that names the next object
  for (u32 n = mem_load32(at); n != 0; at = n + ST35_NEXT, n = mem_load32(at)) {
    if (n == object) {
      mem_store32(at, mem_load32(object + ST35_NEXT));
      return;
    }
    guest_back_edge(c, PLST_HEADS);
  }
}

namespace {

void plst_add(u32 word, s32 delta) { mem_store32(word, u32(s32(mem_load32(word)) + delta)); }

}  // namespace

void listmod_start(GuestContext& c) { listmod_reset(c); }
GUEST_FUNCTION(listmod_start, 0x2c3980)

void listmod_reset(GuestContext& c) {
  for (u32 i = 0; i < PLST_ITEMS; ++i) {
    mem_store32(PLST_HEADS + 4 * i, 0);
    mem_store8(PLST_PRESENT + i, 0);
  }
  for (u32 list : {PLST_FREE, PLST_ACTIVE})
    while (const u32 head = mem_load32(list + PLST_LIST_HEAD)) dlist_remove(c, list, head);
  for (u32 w = 0; w < PLST_NODE_COUNT * LMN_BYTES; w += 4) mem_store32(PLST_NODES + w, 0);
  for (u32 i = 0; i < PLST_NODE_COUNT; ++i) dlist_push_back(c, PLST_FREE, PLST_NODES + LMN_BYTES * i);
  mem_store32(PLST_ACTIVE_COUNT, 0);
  mem_store32(PLST_FREE_COUNT, PLST_NODE_COUNT);
}
GUEST_FUNCTION(listmod_reset, 0x2c3990)

// The frame step's time argument (f12) is not used.
void listmod_frame(GuestContext& c) {
  const s32 items = std::min(world_item_count(c), s32(PLST_ITEMS));
  for (s32 i = 0; i < items; ++i) {
    const u8 now = u8(world_item_is_present(c, i));
    if (now == mem_load8(PLST_PRESENT + u32(i))) continue;
    for (u32 o = mem_load32(PLST_HEADS + 4 * u32(i)); o != 0; o = mem_load32(o + ST35_NEXT)) {
      if (now == 0)
        st35_deactivate(c, o);
      else if (mem_load8(o + ST35_ACTIVE) != 0)
        st35_activate(c, o);
      guest_back_edge(c, PLST_PRESENT);
    }
    mem_store8(PLST_PRESENT + u32(i), now);
  }
}
GUEST_FUNCTION(listmod_frame, 0x2c3a80)

// The exit destroy the static initialiser registers: each node's destructor, last node first.
void listmod_nodes_destroy(GuestContext& c) {
  cxx_array_destroy(c, PLST_NODES, PLST_NODE_DTOR, LMN_BYTES, s32(PLST_NODE_COUNT));
}
GUEST_FUNCTION(listmod_nodes_destroy, 0x2c3fc0)

void listmod_attach(GuestContext&, u32 object) {
  mem_store8(object + ST35_ACTIVE, 0);
  plst_push(object, s32(mem_load32(object + GOBJ_PROPERTY)));
}

void listmod_activate(GuestContext& c, u32 object) {
  mem_store8(object + ST35_ACTIVE, 1);
  if (plst_present(s32(mem_load32(object + GOBJ_PROPERTY))) != 0) st35_activate(c, object);
}

void listmod_deactivate(GuestContext& c, u32 object) {
  mem_store8(object + ST35_ACTIVE, 0);
  st35_deactivate(c, object);
}

void listmod_move(GuestContext& c, u32 object, s32 from, s32 to) {
  if (from == to) return;
  listmod_unlink(c, object, from);
  plst_push(object, to);
  if (plst_present(to) == 0)
    st35_deactivate(c, object);
  else
    st35_activate(c, object);
}

u32 listmod_item_present(GuestContext&, s32 item) { return item == -1 ? 1 : plst_present(item); }

void listmod_add_elements(GuestContext& c, u32 owner, u32 part, s32 index) {
  const u32 block = mem_load32(part + MPART_ATTACH);
  if (block == 0) return;
  const u32 count = mem_load32(block + CEB_COUNT), elements = mem_load32(block + CEB_ELEMS);
  for (u32 i = 0; i < count && mem_load32(PLST_FREE_COUNT) != 0; ++i) {
    const u32 e = elements + CEB_ELEM_BYTES * i, node = dlist_pop_front(c, PLST_FREE);
    for (u32 w = 0; w < LMN_BYTES; w += 4) mem_store32(node + w, 0);
    mem_store32(node + LMN_OWNER, owner);
    mem_store32(node + LMN_PART, part);
    mem_store32(node + LMN_ELEMENT, e);
    mem_store32(node + LMN_INDEX, u32(index));
    for (u32 w = 0; w < 48; w += 4) mem_store32(node + LMN_POINT_A + w, mem_load32(e + w));
    dlist_push_back(c, PLST_ACTIVE, node);
    plst_add(PLST_ACTIVE_COUNT, 1);
    plst_add(PLST_FREE_COUNT, -1);
    guest_back_edge(c, PLST_NODES);
  }
}

void listmod_remove_elements(GuestContext& c, u32 owner) {
  for (u32 node = mem_load32(PLST_ACTIVE + PLST_LIST_HEAD); node != 0;) {
    const u32 next = mem_load32(node + LMN_NEXT);
    if (mem_load32(node + LMN_OWNER) == owner && mem_load32(PLST_ACTIVE_COUNT) != 0) {
      dlist_remove(c, PLST_ACTIVE, node);
      world_run_callback(c, node + LMN_POINT_A);
      dlist_push_back(c, PLST_FREE, node);
      plst_add(PLST_ACTIVE_COUNT, -1);
      plst_add(PLST_FREE_COUNT, 1);
    }
    node = next;
    guest_back_edge(c, PLST_ACTIVE);
  }
}

namespace {

// out.xyz = p.x r0 + p.y r1 + p.z r2 + r3 of the matrix at m, on VU0; out.w keeps its value.
void plst_point(GuestContext& c, u32 out, u32 m, u32 p) {
  using namespace vu0;
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  lqc2(c, 5, p);
  lqc2(c, 6, out);
  vmulabc(c, XYZ, 4, 0, BW);
  vmaddabc(c, XYZ, 1, 5, BX);
  vmaddabc(c, XYZ, 2, 5, BY);
  vmaddbc(c, XYZ, 6, 3, 5, BZ);
  sqc2(c, 6, out);
}

}  // namespace

// The nodes' world points are made afresh from their source elements for every query, so
// nothing drifts between frames; the points move on even once the query has its hit. A node of a
// part its owner keeps no matrix of (past its part count: a reset prop keeps none) is not placed.
void listmod_apply_vec(GuestContext& c, u32 query) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  for (u32 node = mem_load32(PLST_ACTIVE + PLST_LIST_HEAD); node != 0;
       node = mem_load32(node + LMN_NEXT)) {
    const u32 owner = mem_load32(node + LMN_OWNER), k = mem_load32(node + LMN_INDEX);
    const bool kept = k < mem_load32(owner + ST35_PART_COUNT) && mem_load32(owner + ST35_LOCALS) != 0;
    if (mem_load8(owner + ST35_SHOWN) != 0 && kept) {
      const u32 local = mem_load32(owner + ST35_LOCALS) + 64 * k;
      for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(local + w));
      mat4_mul_inplace(c, m, mem_load32(node + LMN_PART));
      mat4_mul_inplace(c, m, owner + GOBJ_MATRIX);
      const u32 e = mem_load32(node + LMN_ELEMENT);
      plst_point(c, node + LMN_POINT_A, m, e);
      plst_point(c, node + LMN_POINT_B, m, e + 16);
      if (mem_load32(query + CQ_HIT) == 0) vec3_query_near_segment(c, node + LMN_POINT_A, query);
    }
    guest_back_edge(c, PLST_ACTIVE);
  }
}

}  // namespace guest
