// The two trees of every world item, collision nodes and draw nodes, which share a head (an id,
// up to eight children, a parent): their relocation after the load, the search of a node by id,
// and the attachment of streamed records to the node whose id they name. All walks are depth
// first in pre-order; the first node that matches is the only one found.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/geometry.h"
#include "guest/world/world_image.h"

namespace guest {

// The page map translates the file offset; 0 stays 0.
void world_fixup(GuestContext& c, u32 field) { pagemap_fixup_ref(c, field); }

namespace world_trees_detail {

inline u32 child(u32 node, s32 i) { return mem_load32(node + NODE_CHILDREN + 4 * u32(i)); }
inline s32 child_count(u32 node) { return s32(mem_load32(node + NODE_CHILD_COUNT)); }

u32 find(u32 node, u32 id) {
  if (mem_load32(node + NODE_ID) == id) return node;
  for (s32 i = 0; i < child_count(node); ++i)
    if (const u32 r = find(child(node, i), id); r != 0) return r;
  return 0;
}

// The first node in pre-order whose id equals `key` takes the record; 1 when one did.
template <typename Store>
u32 attach(u32 node, u32 key, Store store) {
  if (mem_load32(node + NODE_ID) == key) {
    store(node);
    return 1;
  }
  for (s32 i = 0; i < child_count(node); ++i)
    if (attach(child(node, i), key, store) != 0) return 1;
  return 0;
}

}  // namespace world_trees_detail

using namespace world_trees_detail;

void wtree_coll_relocate(GuestContext& c, u32 node) {
  world_fixup(c, node + NODE_PARENT);
  for (s32 i = 0; i < child_count(node); ++i) {
    world_fixup(c, node + NODE_CHILDREN + 4 * u32(i));
    wtree_coll_relocate(c, child(node, i));
  }
  if (mem_load32(node + CN_ELEM_BLOCK) != 0) {
    world_fixup(c, node + CN_ELEM_BLOCK);
    world_rec_fixup_ref(c, mem_load32(node + CN_ELEM_BLOCK));
  }
  mem_store32(node + CN_BODY_BELOW, 0);
  mem_store32(node + CN_VOLUME_BELOW, 0);
}
GUEST_FUNCTION(wtree_coll_relocate, 0x229750)

void wtree_draw_relocate(GuestContext& c, u32 node) {
  world_fixup(c, node + WDN_SLOTS);
  world_fixup(c, node + NODE_PARENT);
  for (s32 i = 0; i < child_count(node); ++i) {
    world_fixup(c, node + NODE_CHILDREN + 4 * u32(i));
    wtree_draw_relocate(c, child(node, i));
  }
  world_fixup(c, node + WDN_REF_72);
}
GUEST_FUNCTION(wtree_draw_relocate, 0x22ca20)

u32 wtree_find_node(GuestContext&, u32 node, u32 id) { return find(node, id); }
GUEST_FUNCTION(wtree_find_node, 0x229690)

u32 wtree_find_node_2(GuestContext&, u32 node, u32 id) { return find(node, id); }
GUEST_FUNCTION(wtree_find_node_2, 0x22c980)

u32 wtree_attach_tri_batch(GuestContext&, u32 node, u32 batch) {
  return attach(node, mem_load32(batch + CTB_KEY),
                [&](u32 n) { mem_store32(n + CN_TRI_BATCH, batch); });
}
GUEST_FUNCTION(wtree_attach_tri_batch, 0x2297f0)

u32 wtree_attach_elem_block(GuestContext&, u32 node, u32 block) {
  return attach(node, mem_load32(block + CEB_KEY),
                [&](u32 n) { mem_store32(n + CN_ELEM_BLOCK, block); });
}
GUEST_FUNCTION(wtree_attach_elem_block, 0x229890)

u32 wtree_attach_draw_res(GuestContext&, u32 node, u32 res) {
  return attach(node, mem_load32(res + DRES_KEY), [&](u32 n) {
    mem_store32(n + WDN_RES, res);
    mem_store8(n + WDN_FLAGS, mem_load8(n + WDN_FLAGS) | WDN_FLAG_RES);
  });
}
GUEST_FUNCTION(wtree_attach_draw_res, 0x22cac0)

u32 wtree_attach_slot(GuestContext&, u32 node, u32 slot) {
  return attach(node, mem_load32(slot + DSLOT_KEY), [&](u32 n) {
    mem_store32(mem_load32(n + WDN_SLOTS) + 4 * mem_load32(slot + DSLOT_INDEX), slot);
  });
}
GUEST_FUNCTION(wtree_attach_slot, 0x22cb80)

}  // namespace guest
