// Registration of collision bodies and volumes in the world items' collision trees: the table of
// 2000 link entries and its free list, the node lists with their descendant counts, and the twin
// families that place a record in the deepest node of the first-fit path and move it when its
// box or its owner's item changes.
#include "guest/world/world_private.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace world;

namespace {

// What tells a body from a volume: its node and item fields, its box, the owner's link word.
struct RecordKind {
  // Apart from the flag these are byte offsets, into the record and, for `owner_link`, into its
  // owner. One set of functions can therefore serve both kinds.
  u32 node, box_min, box_max, item, owner_link;
  bool volume;
};
constexpr RecordKind BODY{CB_NODE, CB_BOX_MIN, CB_BOX_MAX, CB_ITEM, GOBJ_BODY_LINK, false};
constexpr RecordKind VOLUME{CVOL_NODE, CV_BOX_MIN, CV_BOX_MAX, CV_BUCKET, GOBJ_VOLUME_LINK, true};

// A node's list of one record kind, chosen by the record's component key.
struct NodeList {
  // `count` covers the node's own list, while `below` covers the lists of its descendants and
  // leaves out its own.
  u32 head, tail, count, below;
};
NodeList list_of(u32 record) {
  // Both kinds keep their key at the same offset. A key other than the volume's selects the body
  // lists.
  if (mem_load32(record + CB_KEY) == KEY_VOLUME)
    return {CN_VOLUME_HEAD, CN_VOLUME_TAIL, CN_VOLUME_COUNT, CN_VOLUME_BELOW};
  return {CN_BODY_HEAD, CN_BODY_TAIL, CN_BODY_COUNT, CN_BODY_BELOW};
}

// A negative step works through unsigned wraparound: adding 0xffffffff to 5 stores 4.
void add_to(u32 a, s32 d) { mem_store32(a, mem_load32(a) + u32(d)); }

// Starts at the parent, because the node's own records are counted in its list and not in its
// `below` word.
void ancestors_add(GuestContext& c, u32 node, u32 below, s32 d) {
  for (u32 p = mem_load32(node + NODE_PARENT); p != 0; p = mem_load32(p + NODE_PARENT)) {
    add_to(p + below, d);
    guest_back_edge(c, 0x22a280);
  }
}

u32 owner_of(u32 r) { return mem_load32(r + CB_OWNER); }

// The node's box must contain the whole record on the three axes. Touching faces count as inside.
u32 fits(u32 r, u32 node, const RecordKind& k) {
  for (u32 a = 0; a < 12; a += 4)
    if (!(mem_loadf(node + CN_BOX_MIN + a) <= mem_loadf(r + k.box_min + a))) return 0;
  for (u32 a = 0; a < 12; a += 4)
    if (!(mem_loadf(node + CN_BOX_MAX + a) >= mem_loadf(r + k.box_max + a))) return 0;
  return 1;
}

// The first child of the node that the record fits, 0 when none.
u32 fitting_child(GuestContext& c, u32 r, u32 node, const RecordKind& k) {
  // Children are tried in stored order and the first that fits wins, even if a later one would be
  // tighter.
  for (s32 i = 0; i < s32(mem_load32(node + NODE_CHILD_COUNT)); ++i, guest_back_edge(c, 0x2386a0)) {
    const u32 child = mem_load32(node + NODE_CHILDREN + 4 * u32(i));
    if (fits(r, child, k) != 0) return child;
  }
  return 0;
}

// When the link table is exhausted the record stays in no tree.
void tree_insert(GuestContext& c, u32 r, u32 node, const RecordKind& k) {
  // Descends for as long as some child holds the record. The starting node is not checked, so a
  // caller may put a record into a root that does not contain it.
  if (const u32 child = fitting_child(c, r, node, k); child != 0) return tree_insert(c, r, child, k);
  const u32 owner = owner_of(r);
  // The owner's link word should be negative here. With an index of 0 or more, `coll_node_link`
  // reuses that entry in whatever list it stands and adds nothing to this node.
  const s32 link = coll_node_link(c, node, s32(mem_load32(owner + k.owner_link)), r);
  mem_store32(owner + k.owner_link, u32(link));
  // A zero node field marks a record that is in no tree, and the later calls rely on it.
  mem_store32(r + k.node, link < 0 ? 0 : node);
}

// An item without a collision tree (or an index that names no item) holds nothing.
u32 fits_item(GuestContext& c, u32 r, s32 item, const RecordKind& k) {
  const u32 root = world_item_get(c, item);
  return root != 0 ? fits(r, root, k) : 0;
}

// The owner's item has priority, then the others in ascending order. With own item 3 of five, the
// order is 3, 0, 1, 2, 4. If none fits, the own item is returned all the same.
s32 pick_item(GuestContext& c, u32 r, const RecordKind& k) {
  const s32 own = s32(mem_load32(owner_of(r) + GOBJ_ITEM));
  if (fits_item(c, r, own, k) != 0) return own;
  for (s32 i = 0; i < world_item_count(c); ++i, guest_back_edge(c, 0x238770))
    if (i != own && fits_item(c, r, i, k) != 0) return i;
  return own;
}

// Without a world there is no tree to enter (an item's root would be read from no image).
void record_register(GuestContext& c, u32 r, const RecordKind& k) {
  if (world_get_state(c) == 0 && k.volume) return;
  // A record that already has a node is left alone, so a second registration does not link it
  // twice.
  if (!world_loaded() || mem_load32(r + k.node) != 0) return;
  const u32 root = world_item_get(c, pick_item(c, r, k));
  if (root != 0) tree_insert(c, r, root, k);
}

void record_unregister(GuestContext& c, u32 r, const RecordKind& k) {
  const u32 owner = owner_of(r), node = mem_load32(r + k.node);
  if (owner == 0 || node == 0) return;
  // The owner's index is needed to find the entry, so it is cleared after the unlinking.
  coll_node_unlink(c, node, s32(mem_load32(owner + k.owner_link)), r);
  mem_store32(owner + k.owner_link, 0xffffffffu);
  mem_store32(r + k.node, 0);
}

void record_reregister(GuestContext& c, u32 r, const RecordKind& k) {
  const u32 node = mem_load32(r + k.node);
  // A record in no tree, for example one left out when the links ran out, gets a full registration
  // with the search over the items.
  if (node == 0) return record_register(c, r, k);
  u32 chosen = 0;
  // The upper half of the node's id is its item: 0x00050012 belongs to item 5. While box and item
  // still agree, the record can only stay or sink into a child.
  if (fits(r, node, k) != 0 && (mem_load32(node + NODE_ID) >> 16) == mem_load32(r + k.item)) {
    chosen = fitting_child(c, r, node, k);
    if (chosen == 0) return;
  }
  const u32 owner = owner_of(r);
  if (k.volume) mem_store32(r + k.node, 0);
  coll_node_unlink(c, node, s32(mem_load32(owner + k.owner_link)), r);
  // Must be reset before the insertion below, or `coll_node_link` would take the freed entry for a
  // live one.
  mem_store32(owner + k.owner_link, 0xffffffffu);
  if (chosen != 0) return tree_insert(c, r, chosen, k);
  // From here the record follows its owner's item. The other items are not searched, unlike in a
  // first registration.
  mem_store32(r + k.item, mem_load32(owner + GOBJ_ITEM));
  const u32 root = world_item_get(c, s32(mem_load32(owner + GOBJ_ITEM)));
  // Cleared first, so that an item without a tree leaves the record marked as unlinked.
  mem_store32(r + k.node, 0);
  if (root != 0) tree_insert(c, r, root, k);
}

}  // namespace

// Chains the entries in table order and empties the counters. Node lists and owners' link words
// are not touched, so indices held from before no longer mean anything afterwards.
void coll_link_pool_init(GuestContext& c) {
  for (u32 i = 0; i < COLL_LINK_COUNT; ++i, guest_back_edge(c, 0x2209e0)) {
    const u32 e = COLL_LINK_TABLE + CLNK_BYTES * i;
    // The index is the entry's place in the table; allocating and freeing leave it unchanged.
    mem_store32(e + CLNK_INDEX, i);
    mem_store32(e + CLNK_RECORD, 0);
    mem_store32(e + CLNK_NEXT, i + 1 < COLL_LINK_COUNT ? e + CLNK_BYTES : 0);
    mem_store32(e + CLNK_PREV, i > 0 ? e - CLNK_BYTES : 0);
  }
  mem_store32(COLL_LINK_FREE, COLL_LINK_TABLE);
  mem_store32(COLL_LINK_USED, 0);
}
GUEST_FUNCTION(coll_link_pool_init, 0x2209e0)

// An empty free list hands out nothing (0) rather than an entry at address 0.
u32 coll_link_alloc(GuestContext&) {
  const u32 e = mem_load32(COLL_LINK_FREE);
  if (e == 0) {
    static host::DiagLimit limit(10);
    if (limit.take()) host::diag("[world] all %u collision links in use; record left out\n", COLL_LINK_COUNT);
    return 0;
  }
  // Entries come off the head of the free list, so the one freed last is handed out first.
  const u32 next = mem_load32(e + CLNK_NEXT);
  mem_store32(COLL_LINK_FREE, next);
  if (next != 0) mem_store32(next + CLNK_PREV, 0);
  mem_store32(e + CLNK_NEXT, 0);
  add_to(COLL_LINK_USED, 1);
  return e;
}
GUEST_FUNCTION(coll_link_alloc, 0x220c20)

void coll_link_free(GuestContext&, u32 entry) {
  mem_store32(entry + CLNK_PREV, 0);
  mem_store32(entry + CLNK_RECORD, 0);
  mem_store32(entry + CLNK_NEXT, mem_load32(COLL_LINK_FREE));
  mem_store32(COLL_LINK_FREE, entry);
  add_to(COLL_LINK_USED, -1);
}
GUEST_FUNCTION(coll_link_free, 0x220c50)

u32 coll_link_at(GuestContext&, s32 index) { return COLL_LINK_TABLE + CLNK_BYTES * u32(index); }
GUEST_FUNCTION(coll_link_at, 0x220c80)

s32 coll_node_link(GuestContext& c, u32 node, s32 index, u32 record) {
  if (index >= 0) {
    // An existing link is just pointed at the record: its place in the list and the counts stay as
    // they are.
    if (record != 0) mem_store32(coll_link_at(c, index) + CLNK_RECORD, record);
    return index;
  }
  const u32 e = coll_link_alloc(c);
  // Leaves before the counts change, so a full table does not alter the node.
  if (e == 0) return -1;
  const NodeList l = list_of(record);
  add_to(node + l.count, 1);
  mem_store32(e + CLNK_RECORD, record);
  // New entries go to the end of the list. The old tail is used only if the list has a head.
  const u32 tail = mem_load32(node + l.tail);
  if (mem_load32(node + l.head) == 0) {
    mem_store32(node + l.head, e);
    mem_store32(e + CLNK_PREV, 0);
  } else {
    mem_store32(tail + CLNK_NEXT, e);
    mem_store32(e + CLNK_PREV, tail);
  }
  mem_store32(node + l.tail, e);
  ancestors_add(c, node, l.below, 1);
  return s32(mem_load32(e + CLNK_INDEX));
}
GUEST_FUNCTION(coll_node_link, 0x22a280)

void coll_node_unlink(GuestContext& c, u32 node, s32 index, u32 record) {
  // A negative index means that no entry is held, and nothing is counted down.
  if (index < 0) return;
  const u32 e = coll_link_at(c, index);
  const NodeList l = list_of(record);
  add_to(node + l.count, -1);
  // Both neighbours are read before the entry is freed, since freeing overwrites its links. The
  // entry must be in this node's list for this kind; that is not checked here.
  const u32 next = mem_load32(e + CLNK_NEXT), prev = mem_load32(e + CLNK_PREV);
  if (mem_load32(node + l.head) == e) {
    mem_store32(node + l.head, next);
    if (next == 0) mem_store32(node + l.tail, 0);
    else mem_store32(next + CLNK_PREV, 0);
  } else {
    // An entry that is not the head has a predecessor, so `prev` can be written without a test;
    // `next` is written only when the entry is not the tail.
    mem_store32(prev + CLNK_NEXT, next);
    if (mem_load32(node + l.tail) == e) mem_store32(node + l.tail, prev);
    else mem_store32(next + CLNK_PREV, prev);
  }
  ancestors_add(c, node, l.below, -1);
  coll_link_free(c, e);
}
GUEST_FUNCTION(coll_node_unlink, 0x22a3b0)

u32 collbody_fits_node(GuestContext&, u32 body, u32 node) { return fits(body, node, BODY); }
GUEST_FUNCTION(collbody_fits_node, 0x238830)

u32 volume_fits_node(GuestContext&, u32 volume, u32 node) { return fits(volume, node, VOLUME); }
GUEST_FUNCTION(volume_fits_node, 0x23cf80)

void collbody_tree_insert(GuestContext& c, u32 body, u32 node) { tree_insert(c, body, node, BODY); }
GUEST_FUNCTION(collbody_tree_insert, 0x2386a0)

void volume_tree_insert(GuestContext& c, u32 volume, u32 node) {
  tree_insert(c, volume, node, VOLUME);
}
GUEST_FUNCTION(volume_tree_insert, 0x23cdf0)

s32 collbody_pick_item(GuestContext& c, u32 body) { return pick_item(c, body, BODY); }
GUEST_FUNCTION(collbody_pick_item, 0x238770)

s32 volume_pick_item(GuestContext& c, u32 volume) { return pick_item(c, volume, VOLUME); }
GUEST_FUNCTION(volume_pick_item, 0x23cec0)

void collbody_register(GuestContext& c, u32 body) { record_register(c, body, BODY); }
GUEST_FUNCTION(collbody_register, 0x2384d0)

void volume_register(GuestContext& c, u32 volume) { record_register(c, volume, VOLUME); }
GUEST_FUNCTION(volume_register, 0x23cc00)

void collbody_unregister(GuestContext& c, u32 body) { record_unregister(c, body, BODY); }
GUEST_FUNCTION(collbody_unregister, 0x238520)

void volume_unregister(GuestContext& c, u32 volume) { record_unregister(c, volume, VOLUME); }
GUEST_FUNCTION(volume_unregister, 0x23cc60)

void collbody_reregister(GuestContext& c, u32 body) { record_reregister(c, body, BODY); }
GUEST_FUNCTION(collbody_reregister, 0x238570)

void volume_reregister(GuestContext& c, u32 volume) { record_reregister(c, volume, VOLUME); }
GUEST_FUNCTION(volume_reregister, 0x23ccb0)

}  // namespace guest
