// Collision queries: the query record's begin and end (the result reset and the VU0 program the
// triangle tests need), and one recursive kernel per query kind over an item's collision tree:
// a widened box test prunes the subtree, then the node's triangles, its bodies and its children
// are visited depth first, which decides ties between equal hits.
#include "guest/math/geometry.h"
#include "guest/render/render.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace coll_query_detail {

using namespace coll_vec;
using namespace world_fields;

constexpr u32 BODY_LOOP = 0x229ee0, ELEMENT_LOOP = 0x22a1c0, ITEM_LOOP = 0x225c90;

// Reads the sign bit instead of comparing with zero, so -0.0 counts as negative, which a plain v <
// 0 would not do.
inline bool negative(f32 v) { return (f32_bits(v) >> 31) != 0; }

// The present items' roots, in index order; an item without a collision tree has nothing to meet.
template <typename Fn>
void each_present_item(GuestContext& c, Fn fn) {
  const s32 n = world_item_count(c);
  for (s32 i = 0; i < n; ++i) {
    guest_back_edge(c, ITEM_LOOP);
    if (world_item_is_present(c, i) == 0) continue;
    if (const u32 root = world_item_get(c, i); root != 0) fn(root);
  }
}

// The bodies of a node's list that the masks and exclusions let through, in list order; `fn`
// returns true to stop the walk.
template <typename Fn>
bool each_body(GuestContext& c, u32 node, u32 include, u32 exclude, u32 skip_a, u32 skip_b, Fn fn) {
  // The next link is read only after fn returns, so fn must leave the current link in the list
  // with its CLNK_NEXT intact.
  for (u32 link = word(node, CN_BODY_HEAD); link != 0; link = word(link, CLNK_NEXT)) {
    guest_back_edge(c, BODY_LOOP);
    const u32 b = word(link, CLNK_RECORD);
    const u32 mask = word(b, CB_MASK);
    // A body needs at least one include bit and no exclude bit, so exclusion wins: mask 6 with
    // include 2 and exclude 4 is skipped. An include mask of 0 lets nothing through.
    if ((mask & include) == 0 || (mask & exclude) != 0 || b == skip_a || b == skip_b) continue;
    if (fn(b)) return true;
  }
  return false;
}

inline bool has_bodies(u32 node) { return word(node, CN_BODY_COUNT) != 0 && word(node, CN_BODY_HEAD) != 0; }
// The item index is the upper half of the node's id, so an id of 0x00030007 belongs to item 3.
inline u32 item_of(u32 node) { return word(node, NODE_ID) >> 16; }

// The children in slot order (the count read again after each).
template <typename Fn>
void each_child(u32 node, Fn fn) {
  for (s32 i = 0; i < count(node, NODE_CHILD_COUNT); ++i)
    if (const u32 child = word(node, NODE_CHILDREN + 4 * u32(i)); child != 0) fn(child);
}

}  // namespace coll_query_detail

using namespace coll_query_detail;

// The caller must store CQ_RADIUS first, because its square is derived here. Every result field is
// cleared, which coll_tree_first_hit relies on when it reads CQ_HIT to decide whether to go on.
void coll_query_begin(GuestContext& c, u32 q, s32 mode) {
  mem_storef(q + CQ_T, CQ_FAR);
  for (u32 f : {CQ_TRI, CQ_HIT, CQ_FEATURE, CQ_BODY, CQ_ELEMENT}) mem_store32(q + f, 0);
  for (u32 i = 0; i < 16; i += 4) mem_store32(q + CQ_MOTION + i, 0);
  const f32 r = mem_loadf(q + CQ_RADIUS);
  mem_storef(q + CQ_RADIUS_SQ, fpu_mul(r, r));
  mem_store32(COLL_BEGIN_WORD, 0);
  // Modes 1 and 2 share one program, and any mode other than 0, 1 or 2 selects none.
  if (mode == 0) vu0prog_select(c, COLL_VU0_LABEL, COLL_VU0_SEGMENT);
  else if (mode == 1 || mode == 2) vu0prog_select(c, COLL_VU0_LABEL, COLL_VU0_SPHEROID);
}
GUEST_FUNCTION(coll_query_begin, 0x229a60)

void coll_box_query_begin(GuestContext& c, u32 q) {
  mem_store32(q + CBQ_HIT, 0);
  mem_store32(q + CBQ_COUNT, 0);
  for (u32 i = 0; i < 16; i += 4) mem_store32(q + CBQ_BOUND_CENTRE + i, word(q, CBQ_CENTRE + i));
  // The bounding sphere's radius is the box's half diagonal, so it holds the box however it is
  // turned: half extents 3, 4, 12 give 13, and 169 for the square. coll_tree_box prunes with this
  // sphere and not with the box itself.
  const f32 r = length(load(q + CBQ_HALF));
  mem_storef(q + CBQ_BOUND_RADIUS, r);
  mem_storef(q + CBQ_BOUND_RADIUS_SQ, fpu_mul(r, r));
  vu0prog_select(c, COLL_VU0_LABEL, COLL_VU0_SEGMENT);
}
GUEST_FUNCTION(coll_box_query_begin, 0x229b30)

void coll_query_end(GuestContext& c) { vu0prog_release(c, COLL_VU0_LABEL); }
GUEST_FUNCTION(coll_query_end, 0x229b90)

u32 coll_last_hit_node(GuestContext&) { return mem_load32(COLL_LAST_HIT_NODE); }
GUEST_FUNCTION(coll_last_hit_node, 0x229730)

void coll_last_hit_node_clear(GuestContext&) { mem_store32(COLL_LAST_HIT_NODE, 0); }
GUEST_FUNCTION(coll_last_hit_node_clear, 0x229740)

void coll_query_segment(GuestContext& c, u32 q) {
  // This must come before coll_query_begin, which squares the radius; a value left from an earlier
  // query would also widen every node box.
  mem_storef(q + CQ_RADIUS, 0.0f);
  coll_query_begin(c, q, 0);
  // The arguments after q ask for triangles and no bodies, so the masks and exclusions in the
  // record are not consulted.
  each_present_item(c, [&](u32 root) { coll_tree_segment(c, root, 1, q, 1, 0); });
  coll_query_end(c);
}
GUEST_FUNCTION(coll_query_segment, 0x225c90)

void coll_query_ellipsoid(GuestContext& c, u32 q) {
  const f32 h = mem_loadf(q + CQ_RADIUS_H), v = mem_loadf(q + CQ_RADIUS_V);
  // The node boxes are widened equally on all axes, so the larger radius is needed to keep the
  // prune from dropping a node that the longer half axis reaches.
  mem_storef(q + CQ_RADIUS, fpu_max(h, v));
  coll_query_begin(c, q, 2);
  each_present_item(c, [&](u32 root) { coll_tree_ellipsoid(c, root, 1, q, 1, 0); });
  coll_query_end(c);
}
GUEST_FUNCTION(coll_query_ellipsoid, 0x225db0)

void coll_query_items(GuestContext& c, u32 q) {
  // There is no begin or end around this walk, so nothing in the record is reset here and no VU0
  // program is selected.
  each_present_item(c, [&](u32 root) { coll_tree_items(c, root, q); });
}
GUEST_FUNCTION(coll_query_items, 0x225d30)

u32 coll_node_bounds_test(GuestContext& c, u32 node, u32 start, u32 end, f32 radius) {
  GuestFrame frame(c, 48);
  const u32 d = frame.at(0), lo = frame.at(16), hi = frame.at(32);
  store(d, sub(load(end), load(start)));
  // Growing the box by the radius reduces a moving sphere to its centre line: with radius 2, a
  // side from 0 to 10 becomes -2 to 12, plus COLL_MARGIN at both ends. The corners stay square, so
  // a sphere that just misses one may still pass; the test only prunes.
  const V3 margin = add(load(COLL_MARGIN), {radius, radius, radius});
  store(lo, sub(load(node + CN_BOX_MIN), margin));
  store(hi, add(load(node + CN_BOX_MAX), margin));
  return coll_seg_box_overlap(c, start, d, lo, hi);
}
GUEST_FUNCTION(coll_node_bounds_test, 0x2299f0)

u32 coll_seg_box_overlap(GuestContext&, u32 start, u32 dir, u32 lo_at, u32 hi_at) {
  const V3 lo = load(lo_at), hi = load(hi_at);
  // The segment is held as its midpoint and half vector. When start and end are equal, h and the
  // cross product are zero and the test becomes a point in a box, the form coll_tree_box uses.
  const V3 h = scale(load(dir), 0.5f);
  const V3 centre = add(load(start), h);
  const V3 e = scale(sub(hi, lo), 0.5f);
  const V3 t = sub(centre, add(lo, e));
  const V3 x = cross(h, t);
  const V3 ah = {std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
  // Each entry is the overlap left on one axis. For a box from 0 to 10 and a segment from 12 to
  // 16, e is 5, h is 2 and t is 9, so 5 + 2 - 9 = -2 and they are apart.
  const f32 face[3] = {fpu_sub(fpu_add(e.x, ah.x), std::fabs(t.x)),
                       fpu_sub(fpu_add(e.y, ah.y), std::fabs(t.y)),
                       fpu_sub(fpu_add(e.z, ah.z), std::fabs(t.z))};
  for (f32 s : face)
    if (negative(s)) return 0;
  // One-sided: X itself against e_j |h_k| + e_k |h_j|, never its absolute value.
  const f32 cross_axis[3] = {fpu_add(fpu_mul(ah.y, e.z), fpu_sub(fpu_mul(e.y, ah.z), x.x)),
                             fpu_add(fpu_mul(ah.z, e.x), fpu_sub(fpu_mul(e.z, ah.x), x.y)),
                             fpu_add(fpu_mul(ah.x, e.y), fpu_sub(fpu_mul(e.x, ah.y), x.z))};
  for (f32 r : cross_axis)
    if (negative(r)) return 0;
  return 1;
}
GUEST_FUNCTION(coll_seg_box_overlap, 0x229930)

void coll_tree_segment(GuestContext& c, u32 node, u32 skip, u32 q, u32 tris, u32 bodies) {
  // The box test runs even when skip is set, but its result then does not end the visit; children
  // are passed skip 0 and are pruned normally. It reads the two segment ends and not CQ_T, so a
  // hit already found does not by itself shorten the walk.
  const u8 hit = u8(coll_node_bounds_test(c, node, q + CQ_START, q + CQ_END, mem_loadf(q + CQ_RADIUS)));
  if (skip == 0 && hit == 0) return;
  if (tris != 0 && word(node, CN_TRI_BATCH) != 0 &&
      coll_tris_segment(c, word(node, CN_TRI_BATCH), q, item_of(node)) != 0)
    mem_store32(q + CQ_BODY, 0);  // the nearest hit is now a triangle
  if (bodies != 0 && has_bodies(node))
    each_body(c, node, word(q, CQ_BODY_INCLUDE), word(q, CQ_BODY_EXCLUDE), word(q, CQ_EXCLUDE_A),
              word(q, CQ_EXCLUDE_B), [&](u32 b) {
                // The result is dropped and the walk goes on, since a later body or child may
                // still hold a nearer hit; the record carries the outcome.
                coll_body_test_segment(c, b, q);
                return false;
              });
  each_child(node, [&](u32 child) { coll_tree_segment(c, child, 0, q, tris, bodies); });
}
GUEST_FUNCTION(coll_tree_segment, 0x229ee0)

void coll_tree_first_hit(GuestContext& c, u32 node, u32 skip, u32 q, u32 tris, u32 bodies) {
  const u8 hit = u8(coll_node_bounds_test(c, node, q + CQ_START, q + CQ_END, mem_loadf(q + CQ_RADIUS)));
  if (skip == 0 && hit == 0) return;
  auto found = [&]() {
    // The node is kept outside the query record, so it outlasts this query: coll_query_first_hit
    // tries it before the items, until another hit replaces it or coll_last_hit_node_clear zeroes
    // it.
    mem_store32(COLL_LAST_HIT_NODE, node);
    mem_store32(q + CQ_ITEM, item_of(node));
  };
  if (tris != 0 && word(node, CN_TRI_BATCH) != 0 &&
      coll_tris_first_hit(c, word(node, CN_TRI_BATCH), q, 0) != 0)
    return found();
  if (bodies != 0 && has_bodies(node) &&
      each_body(c, node, word(q, CQ_BODY_INCLUDE), word(q, CQ_BODY_EXCLUDE), word(q, CQ_EXCLUDE_A),
                word(q, CQ_EXCLUDE_B), [&](u32 b) { return coll_body_test_first_hit(c, b, q) != 0; }))
    return found();
  for (s32 i = 0; i < count(node, NODE_CHILD_COUNT); ++i) {
    const u32 child = word(node, NODE_CHILDREN + 4 * u32(i));
    if (child == 0) continue;
    coll_tree_first_hit(c, child, 0, q, tris, bodies);
    // The recursion returns nothing, so CQ_HIT is what tells each ancestor to stop. It must be 0
    // on entry, or the loop would end after the first child it visits.
    if (word(q, CQ_HIT) != 0) return;
  }
}
GUEST_FUNCTION(coll_tree_first_hit, 0x229ba0)

void coll_tree_ellipsoid(GuestContext& c, u32 node, u32 skip, u32 q, u32 tris, u32 bodies) {
  const u8 hit = u8(coll_node_bounds_test(c, node, q + CQ_START, q + CQ_END, mem_loadf(q + CQ_RADIUS)));
  if (skip == 0 && hit == 0) return;
  if (tris != 0 && word(node, CN_TRI_BATCH) != 0 &&
      coll_tris_ellipsoid(c, word(node, CN_TRI_BATCH), q, 0) != 0) {
    // The walk does not stop here, so when several nodes report a hit, the last one reported is
    // the one remembered.
    mem_store32(COLL_LAST_HIT_NODE, node);
    mem_store32(q + CQ_ITEM, item_of(node));
  }
  if (bodies != 0 && has_bodies(node))
    each_body(c, node, word(q, CQ_BODY_INCLUDE), word(q, CQ_BODY_EXCLUDE), word(q, CQ_EXCLUDE_A),
              word(q, CQ_EXCLUDE_B), [&](u32 b) {
                // A body hit updates the remembered node but leaves CQ_ITEM as it was; only the
                // triangle branch above writes it.
                if (coll_body_test_ellipsoid(c, b, q) != 0) mem_store32(COLL_LAST_HIT_NODE, node);
                return false;
              });
  each_child(node, [&](u32 child) { coll_tree_ellipsoid(c, child, 0, q, tris, bodies); });
}
GUEST_FUNCTION(coll_tree_ellipsoid, 0x229d50)

void coll_tree_box(GuestContext& c, u32 node, u32 skip, u32 q, u32 tris, u32 bodies) {
  const u32 centre = q + CBQ_BOUND_CENTRE;
  // Passing the centre as both ends makes a segment of zero length, so the node box is tested
  // against the bounding sphere alone.
  const u8 hit = u8(coll_node_bounds_test(c, node, centre, centre, mem_loadf(q + CBQ_BOUND_RADIUS)));
  if (skip == 0 && hit == 0) return;
  if (tris != 0 && word(node, CN_TRI_BATCH) != 0) coll_tris_box(c, word(node, CN_TRI_BATCH), q, 0);
  // A box query has a single excluded body, which fills both exclusion slots of each_body.
  if (bodies != 0 && has_bodies(node))
    each_body(c, node, word(q, CBQ_BODY_INCLUDE), word(q, CBQ_BODY_EXCLUDE), word(q, CBQ_EXCLUDE),
              word(q, CBQ_EXCLUDE), [&](u32 b) {
                coll_body_test_box(c, b, q);
                return false;
              });
  each_child(node, [&](u32 child) { coll_tree_box(c, child, 0, q, tris, bodies); });
}
GUEST_FUNCTION(coll_tree_box, 0x22a060)

void coll_tree_touch(GuestContext& c, u32 node, u32 skip, u32 q) {
  const u8 hit = u8(coll_node_bounds_test(c, node, q + CQ_START, q + CQ_END, mem_loadf(q + CQ_RADIUS)));
  if (skip == 0 && hit == 0) return;
  // This kernel meets bodies only; a node's triangles are never looked at.
  if (word(node, CN_BODY_HEAD) != 0)
    each_body(c, node, word(q, CQ_BODY_INCLUDE), word(q, CQ_BODY_EXCLUDE), word(q, CQ_EXCLUDE_A),
              word(q, CQ_EXCLUDE_B), [&](u32 b) {
                coll_body_test_touch(c, b, q);
                return false;
              });
  // Here skip spares only the node's own bodies from the prune: a root whose box is missed still
  // has them tested, but its children are not entered. A zero CN_BODY_BELOW also ends the descent.
  if (hit == 0 || word(node, CN_BODY_BELOW) == 0) return;
  each_child(node, [&](u32 child) { coll_tree_touch(c, child, 0, q); });
}
GUEST_FUNCTION(coll_tree_touch, 0x22a4d0)

void coll_tree_items(GuestContext& c, u32 node, u32 q) {
  // No box test prunes this walk, so every element of every node below the root is handed to the
  // query.
  if (const u32 block = word(node, CN_ELEM_BLOCK); block != 0) {
    for (s32 i = 0; i < count(block, CEB_COUNT); ++i) {
      guest_back_edge(c, ELEMENT_LOOP);
      vec3_query_near_segment(c, word(block, CEB_ELEMS) + CELEM_BYTES * u32(i), q);
    }
  }
  each_child(node, [&](u32 child) { coll_tree_items(c, child, q); });
}
GUEST_FUNCTION(coll_tree_items, 0x22a1c0)

}  // namespace guest
