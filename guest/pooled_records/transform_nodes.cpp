// The transform node hierarchy: nodes hang from a parent's world matrix or from one matrix of its
// array, changes flow down the tree, and the bindings on each node push its world matrix into
// their owner objects. Visitors walk a sub-tree. Virtual operations go through the records'
// tables (game data).
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "runtime/host/diag.h"

namespace guest {
namespace transform_nodes_detail {

inline void copy_mat4(u32 to, u32 from) {
  for (u32 k = 0; k < 64; k += 4) mem_store32(to + k, mem_load32(from + k));
}
// Whether a record the walk reaches (a visitor, a binding, a child node) has operation `slot` in
// its table (+0): a table or slot word of 0 names no function, which is not called (one line).
bool walk_operation(u32 record, u32 slot, const char* what) {
  const u32 table = mem_load32(record);
  if (table >= NULL_PAGE_END && u64(table) + slot + 4 <= RAM_SIZE && mem_load32(table + slot) != 0)
    return true;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[xnode] the walk's %s at %08x has no operation +%u: it is not called\n", what,
               record, slot);
  return false;
}
inline u32 parent_of(u32 x) { return mem_load32(x + XNODE_PARENT); }
inline s32 parent_index(u32 x) { return s32(mem_load32(x + XNODE_PARENT_INDEX)); }
// The matrix of the parent's array the node hangs from: 0 for none (no index), and 0 with one
// line for an index the parent's array does not hold (a parent without matrices, an index past
// their count): the node then hangs from the parent's world matrix alone.
u32 parent_matrix(u32 x, u32 parent) {
  const s32 i = parent_index(x);
  if (i == -1) return 0;
  const u32 matrices = parent != 0 ? mem_load32(parent + XNODE_MATRICES) : 0;
  if (matrices != 0 && i >= 0 && i < s32(mem_load32(parent + XNODE_MATRIX_COUNT)))
    return matrices + 64 * u32(i);
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[xnode] node at %08x: its parent %08x holds no matrix %d: it hangs from the "
               "parent's world matrix\n", x, parent, i);
  return 0;
}

void unlink(GuestContext& c, u32 head, u32 item, u32 link, u32 loop) {
  if (item == 0) return;
  u32 prev = 0;
  for (u32 n = mem_load32(head); n != 0; prev = n, n = mem_load32(n + link), guest_back_edge(c, loop)) {
    if (n != item) continue;
    mem_store32(prev == 0 ? head : prev + link, mem_load32(item + link));
    mem_store32(item + link, 0);
    return;
  }
}

}  // namespace transform_nodes_detail

using namespace transform_nodes_detail;

void xbind_attach(GuestContext& c, u32 b, u32 node) {
  const u32 old = mem_load32(b + XBIND_NODE);
  if (old != 0) cxx_vcall<void>(c, old, XNODE_SLOT_REMOVE_BINDING, b);
  if (node != 0) cxx_vcall<void>(c, node, XNODE_SLOT_ADD_BINDING, b);
  mem_store32(b + XBIND_NODE, node);
}
GUEST_FUNCTION(xbind_attach, 0x250160)

// An owner of 0, of no table or of no set-matrix operation is placed by nothing: no matrix is
// pushed, one line.
void xbind_push_matrix(GuestContext& c, u32 b) {
  const u32 owner = mem_load32(b + XBIND_OWNER);
  const u32 table = owner != 0 ? mem_load32(owner + OBJ_VTABLE) : 0;
  const u32 set = table != 0 ? mem_load32(table + OBJ_SLOT_SET_MATRIX) : 0;
  if (set == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[xnode] binding %08x: its owner %08x (table %08x) has no set-matrix operation: "
                 "no matrix pushed\n",
                 b, owner, table);
    return;
  }
  GuestFrame frame(c, 64);
  copy_mat4(frame.at(0), mem_load32(b + XBIND_NODE) + XNODE_WORLD);
  obj_vcall<void>(c, owner, OBJ_SLOT_SET_MATRIX, frame.at(0));
}
GUEST_FUNCTION(xbind_push_matrix, 0x2501d0)

u32 xbind_accept(GuestContext& c, u32 b, u32 visitor) {
  return cxx_vcall<u32>(c, visitor, XVISIT_SLOT_BINDING, b);
}
GUEST_FUNCTION(xbind_accept, 0x250220)

// out may be m or p.
void mat4_relative_to(GuestContext& c, u32 out, u32 m, u32 p) {
  GuestFrame frame(c, 128);
  const u32 inv = frame.at(0), prod = frame.at(64);
  copy_mat4(inv, p);
  mat4_invert_rigid(c, inv);
  copy_mat4(prod, m);
  mat4_mul_inplace(c, prod, inv);
  copy_mat4(out, prod);
}
GUEST_FUNCTION(mat4_relative_to, 0x250240)

// Moving between parents keeps the world matrix; a root attached keeps its local, a node
// detached keeps both.
void xnode_set_parent(GuestContext& c, u32 x, u32 parent) {
  const u32 old = parent_of(x);
  if (old != 0) cxx_vcall<void>(c, old, XNODE_SLOT_REMOVE_CHILD, x);
  if (parent != 0) cxx_vcall<void>(c, parent, XNODE_SLOT_ADD_CHILD, x);
  mem_store32(x + XNODE_PARENT, parent);
  mem_store32(x + XNODE_PARENT_INDEX, u32(-1));
  if (old != 0 && parent != 0) mat4_relative_to(c, x + XNODE_LOCAL, x + XNODE_WORLD, parent + XNODE_WORLD);
  if (parent_of(x) != 0) cxx_vcall<void>(c, x, XNODE_SLOT_UPDATE);
}
GUEST_FUNCTION(xnode_set_parent, 0x250350)

void xnode_set_parent_indexed(GuestContext& c, u32 x, u32 parent, u32 index) {
  if (parent_of(x) != 0) cxx_vcall<void>(c, parent_of(x), XNODE_SLOT_REMOVE_CHILD, x);
  cxx_vcall<void>(c, parent, XNODE_SLOT_ADD_CHILD, x);
  mem_store32(x + XNODE_PARENT, parent);
  mat4_identity(c, x + XNODE_LOCAL);
  mem_store32(x + XNODE_PARENT_INDEX, index);
  cxx_vcall<void>(c, x, XNODE_SLOT_UPDATE);
}
GUEST_FUNCTION(xnode_set_parent_indexed, 0x250430)

// The parent matrix index is not applied here.
void xnode_set_local(GuestContext& c, u32 x, u32 m) {
  copy_mat4(x + XNODE_LOCAL, m);
  copy_mat4(x + XNODE_WORLD, m);
  if (parent_of(x) != 0) mat4_mul_inplace(c, x + XNODE_WORLD, parent_of(x) + XNODE_WORLD);
  cxx_vcall<void>(c, x, XNODE_SLOT_PROPAGATE);
}
GUEST_FUNCTION(xnode_set_local, 0x2504c0)

void xnode_set_world(GuestContext& c, u32 x, u32 w) {
  const u32 parent = parent_of(x);
  if (parent == 0) {
    copy_mat4(x + XNODE_LOCAL, w);
    copy_mat4(x + XNODE_WORLD, w);
    cxx_vcall<void>(c, x, XNODE_SLOT_PROPAGATE);
    return;
  }
  GuestFrame frame(c, 64);
  u32 r = parent + XNODE_WORLD;
  if (const u32 pm = parent_matrix(x, parent)) {
    r = frame.at(0);
    copy_mat4(r, pm);
    mat4_mul_inplace(c, r, parent + XNODE_WORLD);
  }
  mat4_relative_to(c, x + XNODE_LOCAL, w, r);
  cxx_vcall<void>(c, x, XNODE_SLOT_UPDATE);
}
GUEST_FUNCTION(xnode_set_world, 0x250550)

// A visitor's 0 stops the whole walk, 1 skips the node's sub-tree; a binding's answer other than
// 2 stops the walk and comes back up through every level.
u32 xnode_walk(GuestContext& c, u32 x, u32 visitor) {
  // A visitor without its visit-node operation visits nothing.
  if (!walk_operation(visitor, XVISIT_SLOT_NODE, "visitor")) return 2;
  const u32 r = cxx_vcall<u32>(c, visitor, XVISIT_SLOT_NODE, x);
  if (r == 0) return 0;
  if (r == 1) return 2;
  for (u32 b = mem_load32(x + XNODE_BINDINGS); b != 0; b = mem_load32(b + XBIND_NEXT), guest_back_edge(c, 0x2506a0)) {
    if (!walk_operation(b, XBIND_SLOT_ACCEPT, "binding")) continue;
    const u32 a = cxx_vcall<u32>(c, b, XBIND_SLOT_ACCEPT, visitor);
    if (a != 2) return a;
  }
  for (u32 k = mem_load32(x + XNODE_CHILDREN); k != 0; k = mem_load32(k + XNODE_SIBLING), guest_back_edge(c, 0x2506a0)) {
    if (!walk_operation(k, XNODE_SLOT_WALK, "child node")) continue;
    const u32 a = cxx_vcall<u32>(c, k, XNODE_SLOT_WALK, visitor);
    if (a != 2) return a;
  }
  return 2;
}
GUEST_FUNCTION(xnode_walk, 0x2506a0)

u32 xnode_find_binding(GuestContext& c, u32 x) {
  for (; x != 0; x = parent_of(x), guest_back_edge(c, 0x250790))
    if (mem_load32(x + XNODE_BINDINGS) != 0) return mem_load32(x + XNODE_BINDINGS);
  return 0;
}
GUEST_FUNCTION(xnode_find_binding, 0x250790)

void xnode_add_child(GuestContext& c, u32 x, u32 child) { slist28_push(c, x, x + XNODE_CHILDREN, child); }
GUEST_FUNCTION(xnode_add_child, 0x2507d0)
void xnode_add_binding(GuestContext& c, u32 x, u32 b) { slist12_push(c, x, x + XNODE_BINDINGS, b); }
GUEST_FUNCTION(xnode_add_binding, 0x2507e0)
void xnode_remove_child(GuestContext& c, u32 x, u32 child) { slist28_remove(c, x, x + XNODE_CHILDREN, child); }
GUEST_FUNCTION(xnode_remove_child, 0x2507f0)
void xnode_remove_binding(GuestContext& c, u32 x, u32 b) { slist12_remove(c, x, x + XNODE_BINDINGS, b); }
GUEST_FUNCTION(xnode_remove_binding, 0x250800)

void rec_set_matrix_array(GuestContext&, u32 x, u32 count, u32 matrices) {
  mem_store32(x + XNODE_MATRIX_COUNT, count);
  mem_store32(x + XNODE_MATRICES, matrices);
}
GUEST_FUNCTION(rec_set_matrix_array, 0x250810)

void xnode_update(GuestContext& c, u32 x) {
  cxx_vcall<void>(c, x, XNODE_SLOT_COMPUTE_WORLD);
  cxx_vcall<void>(c, x, XNODE_SLOT_PROPAGATE);
}
GUEST_FUNCTION(xnode_update, 0x250870)

void xnode_compute_world(GuestContext& c, u32 x) {
  const u32 parent = parent_of(x);
  copy_mat4(x + XNODE_WORLD, x + XNODE_LOCAL);
  if (const u32 pm = parent_matrix(x, parent)) mat4_mul_inplace(c, x + XNODE_WORLD, pm);
  if (parent != 0) mat4_mul_inplace(c, x + XNODE_WORLD, parent + XNODE_WORLD);
}
GUEST_FUNCTION(xnode_compute_world, 0x2508b0)

// Links are read after each call.
void xnode_propagate(GuestContext& c, u32 x) {
  for (u32 b = mem_load32(x + XNODE_BINDINGS); b != 0; b = mem_load32(b + XBIND_NEXT), guest_back_edge(c, 0x250970))
    cxx_vcall<void>(c, b, XBIND_SLOT_PUSH_MATRIX);
  for (u32 k = mem_load32(x + XNODE_CHILDREN); k != 0; k = mem_load32(k + XNODE_SIBLING), guest_back_edge(c, 0x250970))
    cxx_vcall<void>(c, k, XNODE_SLOT_UPDATE);
}
GUEST_FUNCTION(xnode_propagate, 0x250970)

void slist12_remove(GuestContext& c, u32, u32 head, u32 item) { unlink(c, head, item, 12, 0x2509f0); }
GUEST_FUNCTION(slist12_remove, 0x2509f0)
void slist28_remove(GuestContext& c, u32, u32 head, u32 item) { unlink(c, head, item, 28, 0x250a50); }
GUEST_FUNCTION(slist28_remove, 0x250a50)

void slist12_push(GuestContext&, u32, u32 head, u32 item) {
  mem_store32(item + 12, mem_load32(head));
  mem_store32(head, item);
}
GUEST_FUNCTION(slist12_push, 0x250ab0)
void slist28_push(GuestContext&, u32, u32 head, u32 item) {
  mem_store32(item + 28, mem_load32(head));
  mem_store32(head, item);
}
GUEST_FUNCTION(slist28_push, 0x250ac0)

}  // namespace guest
