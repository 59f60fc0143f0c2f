// Tube sets and strands: one set per owner key, strands built from the owner's strand
// definitions along its linked records, cut where the owner's chain is split, removed and faded.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/softbody.h"

namespace guest {
namespace tube_sets_detail {

// Walks the active list for a key. On a hit `previous` receives the set in front, or 0 when the
// hit is the head; on a miss it is left untouched. tube_add_strand searches here before taking a
// set from the pool, which keeps each key to one set.
u32 find_set(s32 key, u32* previous = nullptr) {
  u32 prev = 0;
  for (u32 s = mem_load32(TUBE_ACTIVE_SETS); s != 0; prev = s, s = mem_load32(s + TSET_NEXT))
    if (s32(mem_load32(s + TSET_KEY)) == key) {
      if (previous) *previous = prev;
      return s;
    }
  return 0;
}

u32 find_linked(GuestContext& c, u32 owner, u32 ids, u32 i) {
  return rec_point_find(c, owner, mem_load32(ids + 4 * i));
}

// |b - a| over x, y, z on VU0: difference, squared length, square root.
f32 distance(GuestContext& c, u32 a, u32 b) {
  using namespace vu0;
  lqc2(c, 1, a);
  lqc2(c, 3, b);
  vsub(c, XYZ, 3, 3, 1);
  return length(c, 4, 3);
}

void free_nodes(GuestContext& c, u32 node) {
  while (node != 0) {
    // Read before the free, which overwrites TNODE_NEXT with the free list's link.
    const u32 next = mem_load32(node + TNODE_NEXT);
    tube_node_free(c, node);
    node = next;
  }
}

// Gives back the strand record alone. The caller frees its nodes and must have read TSTR_NEXT
// beforehand, because the pool reuses that field as its link.
void give_strand(u32 strand) {
  tube_pool_give(TUBE_STRAND_FREE, TSTR_NEXT, TUBE_STRANDS_IN_USE, strand);
}

// A new strand at the head of the set's list (0 when the strand pool is empty).
u32 new_strand(u32 set, f32 width, s32 nodes, u32 first) {
  const u32 s = tube_pool_take(TUBE_STRAND_FREE, TSTR_NEXT, TUBE_STRANDS_IN_USE);
  if (s == 0) return 0;
  mem_store32(s + TSTR_NEXT, mem_load32(set + TSET_STRANDS));
  mem_store32(set + TSET_STRANDS, s);
  mem_store32(s + TSTR_KEY, 0);
  mem_storef(s + TSTR_FADE, 1.0f);
  mem_storef(s + TSTR_WIDTH, width);
  mem_store32(s + TSTR_NODES, u32(nodes));
  mem_store32(s + TSTR_FIRST, first);
  return s;
}

// Returns 0 when the node pool is empty. The record is written here because tube_node_alloc clears
// only the texture coordinate and the link.
u32 new_node(GuestContext& c, u32 record, f32 u, u32 next) {
  const u32 n = tube_node_alloc(c);
  if (n == 0) return 0;
  mem_store32(n + TNODE_RECORD, record);
  mem_storef(n + TNODE_U, u);
  mem_store32(n + TNODE_NEXT, next);
  return n;
}

}  // namespace tube_sets_detail

void tube_add_strand(GuestContext& c, u32 def, u32 ids, u32 owner) {
  using namespace tube_sets_detail;
  const s32 key = s32(mem_load32(owner + TOWNER_KEY));
  u32 set = find_set(key);
  if (set == 0) {
    set = tube_pool_take(TUBE_SET_FREE, TSET_NEXT, TUBE_SETS_IN_USE);
    if (set == 0) return;  // every set in use: the owner gets no tubes
    mem_store32(set + TSET_KEY, u32(key));
    // Copied only when the key's set is created. Later strands of the same key share this texture
    // and scale, whatever their own definition holds.
    mem_store32(set + TSET_TEXTURE, mem_load32(def + TDEF_TEXTURE));
    mem_store32(set + TSET_U_SCALE, mem_load32(def + TDEF_U_SCALE));
    mem_store32(set + TSET_WIDTH, mem_load32(def + TDEF_WIDTH));
    mem_store32(set + TSET_STRANDS, 0);
    mem_store32(set + TSET_NEXT, mem_load32(TUBE_ACTIVE_SETS));
    mem_store32(TUBE_ACTIVE_SETS, set);
  }
  const s32 n = s32(mem_load32(def + TDEF_POINTS));
  // The strand is linked into the set at once with the wanted count and no nodes; the count is
  // replaced below by the number really built.
  const u32 strand = new_strand(set, mem_loadf(def + TDEF_WIDTH), n, 0);
  if (strand == 0) return;
  const f32 scale = mem_loadf(def + TDEF_U_SCALE);
  // The chain stops at a linked record that cannot be found or a node the pool cannot give, so
  // the count always matches the nodes built and no node lacks its record.
  u32 record = n > 0 ? find_linked(c, owner, ids, 0) : 0;
  f32 u = 0.0f;
  u32 last = 0;
  s32 made = 0;
  for (s32 i = 0; i < n && record != 0; ++i) {
    const u32 node = new_node(c, record, u, 0);
    if (node == 0) break;
    mem_store32(last ? last + TNODE_NEXT : strand + TSTR_FIRST, node);
    last = node;
    ++made;
    if (i < n - 1) {
      const u32 next = find_linked(c, owner, ids, u32(i + 1));
      // The coordinate grows with the length along the chain: with scale 0.5 and points 2 and then
      // 4 units apart, the nodes get 0, 1 and 3.
      if (next != 0) u = fpu_add(u, fpu_mul(distance(c, record, next), scale));
      record = next;
    }
    guest_back_edge(c, 0x26c8f0);
  }
  mem_store32(strand + TSTR_NODES, u32(made));
}
GUEST_FUNCTION(tube_add_strand, 0x26c8f0)

s32 tube_cut(GuestContext& c, s32 key, s32, u32 rec, s32 drop_node, u32 next_rec, s32 drop_rest,
             u32 end_rec, u32 start_rec, f32 t) {
  using namespace tube_sets_detail;
  // Splits at most one segment per call, the first that matches, and returns 0 on every path. The
  // part in front of the cut stays in its strand, and the part behind it moves to a new strand or
  // is freed.
  const u32 set = find_set(key);
  if (set == 0) return 0;
  const u32 group = mem_load32(rec + LREC_GROUP);
  u32 prev_strand = 0;
  for (u32 s = mem_load32(set + TSET_STRANDS); s != 0;
       prev_strand = s, s = mem_load32(s + TSTR_NEXT)) {
    u32 prev = 0;
    s32 i = 1;
    for (u32 n = mem_load32(s + TSTR_FIRST); n != 0; prev = n, n = mem_load32(n + TNODE_NEXT), ++i) {
      const u32 m = mem_load32(n + TNODE_NEXT);
      // The near end matches by group, so another record of the same group will do, while the far
      // end must be next_rec itself. The test for m comes first because the last node has no
      // successor to read.
      if (m == 0 || mem_load32(mem_load32(n + TNODE_RECORD) + LREC_GROUP) != group ||
          mem_load32(m + TNODE_RECORD) != next_rec)
        continue;
      const f32 un = mem_loadf(n + TNODE_U);
      // Texture coordinate at the cut, t of the way from n to m: 1.0 and 3.0 with t = 0.25 give
      // 1.5. Both new end nodes take it, so the texture runs on across the cut.
      const f32 cut_u = fpu_add(un, fpu_mul(fpu_sub(mem_loadf(m + TNODE_U), un), t));
      // Nodes behind n, whose position i counts from 1: in a strand of 6 cut after its second
      // node, 4 remain. This relies on TSTR_NODES matching the chain.
      const s32 rest = s32(mem_load32(s + TSTR_NODES)) - i;
      if (drop_node == 0) {
        // If no end node is asked for or the pool has none, the strand simply ends at n. Cut after
        // its first node it then holds 1 node, which tube_draw skips as too short.
        const u32 end = end_rec != 0 ? new_node(c, end_rec, cut_u, 0) : 0;
        mem_store32(n + TNODE_NEXT, end);
        mem_store32(s + TSTR_NODES, u32(end != 0 ? i + 1 : i));
      } else if (prev != 0) {
        // Dropping n ends the strand at the node before it, and end_rec is not used.
        mem_store32(prev + TNODE_NEXT, 0);
        mem_store32(s + TSTR_NODES, u32(i - 1));
        tube_node_free(c, n);
      } else {
        // With n dropped and nothing in front of it, the strand would be empty, so it is unlinked.
        // Its successor must be read before give_strand overwrites the link.
        mem_store32(prev_strand ? prev_strand + TSTR_NEXT : set + TSET_STRANDS,
                    mem_load32(s + TSTR_NEXT));
        mem_store32(s + TSTR_KEY, 0);
        mem_store32(s + TSTR_NODES, 0);
        mem_store32(s + TSTR_FIRST, 0);
        give_strand(s);
        tube_node_free(c, n);
      }
      // Without a strand for the second part its nodes go back rather than being lost.
      const u32 s2 = drop_rest == 0 ? new_strand(set, mem_loadf(set + TSET_WIDTH), rest, m) : 0;
      if (s2 == 0) {
        free_nodes(c, m);
      } else if (start_rec != 0) {
        // The start node goes in front of m and raises the count by one, 4 to 5 in the example
        // above. If the pool has none, the strand still begins at m with its count unchanged.
        const u32 start = new_node(c, start_rec, cut_u, m);
        if (start != 0) {
          mem_store32(s2 + TSTR_FIRST, start);
          mem_store32(s2 + TSTR_NODES, u32(rest + 1));
        }
      }
      // The walk must end here: s and n may already be back in their pools, with their links
      // changed.
      return 0;
    }
  }
  return 0;
}
GUEST_FUNCTION(tube_cut, 0x26cb00)

void tube_remove_set(GuestContext& c, s32 key) {
  using namespace tube_sets_detail;
  u32 prev = 0;
  const u32 set = find_set(key, &prev);
  if (set == 0) return;
  for (u32 s = mem_load32(set + TSET_STRANDS); s != 0;) {
    const u32 next = mem_load32(s + TSTR_NEXT);
    free_nodes(c, mem_load32(s + TSTR_FIRST));
    give_strand(s);
    s = next;
  }
  // The set leaves the active list before it goes back, since the pool reuses TSET_NEXT as its own
  // link.
  mem_store32(prev ? prev + TSET_NEXT : TUBE_ACTIVE_SETS, mem_load32(set + TSET_NEXT));
  mem_store32(set + TSET_STRANDS, 0);
  tube_pool_give(TUBE_SET_FREE, TSET_NEXT, TUBE_SETS_IN_USE, set);
}
GUEST_FUNCTION(tube_remove_set, 0x26d5e0)

void tube_remove_strands(GuestContext& c, s32 key, s32 strand_key) {
  using namespace tube_sets_detail;
  for (u32 set = mem_load32(TUBE_ACTIVE_SETS); set != 0; set = mem_load32(set + TSET_NEXT)) {
    if (s32(mem_load32(set + TSET_KEY)) != key) continue;
    u32 prev = 0;
    for (u32 s = mem_load32(set + TSET_STRANDS); s != 0;) {
      const u32 next = mem_load32(s + TSTR_NEXT);
      if (s32(mem_load32(s + TSTR_KEY)) != strand_key) {
        // Moves on only past strands that stay, so after several removals in a row it still names
        // the last one kept.
        prev = s;
      } else {
        free_nodes(c, mem_load32(s + TSTR_FIRST));
        mem_store32(s + TSTR_NODES, 0);
        mem_store32(s + TSTR_FIRST, 0);
        give_strand(s);
        mem_store32(prev ? prev + TSTR_NEXT : set + TSET_STRANDS, next);
      }
      s = next;
    }
  }
}
GUEST_FUNCTION(tube_remove_strands, 0x26d6b0)

s32 tube_set_strand_fade(GuestContext&, s32 key, s32 strand_key, f32 value) {
  // Becomes 1 once any strand matches. The value is stored as given, and tube_emit_batch sends it
  // with the strand's header at the next draw.
  s32 result = 0;
  for (u32 set = mem_load32(TUBE_ACTIVE_SETS); set != 0; set = mem_load32(set + TSET_NEXT)) {
    if (s32(mem_load32(set + TSET_KEY)) != key) continue;
    for (u32 s = mem_load32(set + TSET_STRANDS); s != 0; s = mem_load32(s + TSTR_NEXT))
      if (s32(mem_load32(s + TSTR_KEY)) == strand_key) {
        mem_storef(s + TSTR_FADE, value);
        result = 1;
      }
  }
  return result;
}
GUEST_FUNCTION(tube_set_strand_fade, 0x26d7c0)

}  // namespace guest
