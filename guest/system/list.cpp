// The intrusive doubly linked list of the game's object lists, record pools and free lists: a
// 12-byte header {count, head, tail} and a 12-byte link {linked, next, prev} at the start of each
// element. Nothing is allocated and nothing is checked beyond an empty list on a pop, except
// that no word of 0 is followed: a list or node of 0 (a heap block refused, say) takes part in
// nothing, and a link of 0 where the header's count says a node lies is written through by none.
#include "guest/system/support.h"
#include "guest/system/system.h"

namespace guest {
namespace list_detail {

constexpr u32 DLIST_COUNT = 0, DLIST_HEAD = 4, DLIST_TAIL = 8;
constexpr u32 DNODE_LINKED = 0, DNODE_NEXT = 4, DNODE_PREV = 8;
constexpr u32 DLIST_FIND_ENTRY = 0x1bb150;

inline void node_clear(u32 node) {
  mem_store32(node + DNODE_NEXT, 0);
  mem_store32(node + DNODE_PREV, 0);
  mem_store32(node + DNODE_LINKED, 0);
}

// The lists' one budget of lines for a list or node in the page at address 0.
bool given(u32 address, const char* routine) {
  static host::DiagLimit limit(8);
  return system_support::record_given(limit, address, routine);
}

// Stores a link word into a neighbour, when there is one.
inline void link_store(u32 node, u32 field, u32 value) {
  if (node != 0) mem_store32(node + field, value);
}

}  // namespace list_detail

using namespace list_detail;

// A count without a head (a header no push wrote) gives no node.
u32 dlist_pop_front(GuestContext&, u32 list) {
  if (!given(list, "dlist_pop_front") || s32(mem_load32(list + DLIST_COUNT)) <= 0) return 0;
  const u32 node = mem_load32(list + DLIST_HEAD);
  if (!given(node, "dlist_pop_front")) return 0;
  if (mem_load32(list + DLIST_TAIL) == node) {
    mem_store32(list + DLIST_TAIL, 0);
    mem_store32(list + DLIST_HEAD, 0);
  } else {
    const u32 next = mem_load32(node + DNODE_NEXT);
    mem_store32(list + DLIST_HEAD, next);
    link_store(next, DNODE_PREV, 0);
  }
  node_clear(node);
  mem_store32(list + DLIST_COUNT, mem_load32(list + DLIST_COUNT) - 1);
  return node;
}
GUEST_FUNCTION(dlist_pop_front, 0x1baec0)

u32 dlist_pop_back(GuestContext&, u32 list) {
  if (!given(list, "dlist_pop_back") || s32(mem_load32(list + DLIST_COUNT)) <= 0) return 0;
  const u32 node = mem_load32(list + DLIST_TAIL);
  if (!given(node, "dlist_pop_back")) return 0;
  if (mem_load32(list + DLIST_HEAD) == node) {
    mem_store32(list + DLIST_TAIL, 0);
    mem_store32(list + DLIST_HEAD, 0);
  } else {
    const u32 prev = mem_load32(node + DNODE_PREV);
    mem_store32(list + DLIST_TAIL, prev);
    link_store(prev, DNODE_NEXT, 0);
  }
  node_clear(node);
  mem_store32(list + DLIST_COUNT, mem_load32(list + DLIST_COUNT) - 1);
  return node;
}
GUEST_FUNCTION(dlist_pop_back, 0x1baf50)

void dlist_push_back(GuestContext&, u32 list, u32 node) {
  if (!given(list, "dlist_push_back") || !given(node, "dlist_push_back")) return;
  mem_store32(node + DNODE_LINKED, 1);
  mem_store32(node + DNODE_NEXT, 0);
  const u32 old = mem_load32(list + DLIST_COUNT);
  mem_store32(list + DLIST_COUNT, old + 1);
  if (old == 0) {
    mem_store32(node + DNODE_PREV, 0);
    mem_store32(list + DLIST_HEAD, node);
  } else {
    mem_store32(node + DNODE_PREV, mem_load32(list + DLIST_TAIL));
    link_store(mem_load32(list + DLIST_TAIL), DNODE_NEXT, node);
  }
  mem_store32(list + DLIST_TAIL, node);
}
GUEST_FUNCTION(dlist_push_back, 0x1bafc0)

void dlist_push_front(GuestContext&, u32 list, u32 node) {
  if (!given(list, "dlist_push_front") || !given(node, "dlist_push_front")) return;
  mem_store32(node + DNODE_LINKED, 1);
  mem_store32(node + DNODE_PREV, 0);
  const u32 old = mem_load32(list + DLIST_COUNT);
  mem_store32(list + DLIST_COUNT, old + 1);
  if (old == 0) {
    mem_store32(node + DNODE_NEXT, 0);
    mem_store32(list + DLIST_TAIL, node);
  } else {
    mem_store32(node + DNODE_NEXT, mem_load32(list + DLIST_HEAD));
    link_store(mem_load32(list + DLIST_HEAD), DNODE_PREV, node);
  }
  mem_store32(list + DLIST_HEAD, node);
}
GUEST_FUNCTION(dlist_push_front, 0x1bb040)

// A member of 0 that is not the head is no member: nothing is linked.
void dlist_insert_before(GuestContext& c, u32 list, u32 node, u32 member) {
  if (!given(list, "dlist_insert_before")) return;
  if (member == mem_load32(list + DLIST_HEAD)) {
    dlist_push_front(c, list, node);
    return;
  }
  if (!given(node, "dlist_insert_before") || !given(member, "dlist_insert_before")) return;
  mem_store32(node + DNODE_LINKED, 1);
  const u32 prev = mem_load32(member + DNODE_PREV);
  link_store(prev, DNODE_NEXT, node);
  mem_store32(node + DNODE_PREV, prev);
  mem_store32(node + DNODE_NEXT, member);
  mem_store32(member + DNODE_PREV, node);
  mem_store32(list + DLIST_COUNT, mem_load32(list + DLIST_COUNT) + 1);
}
GUEST_FUNCTION(dlist_insert_before, 0x1bb0c0)

u32 dlist_find(GuestContext& c, u32 list, u32 node) {
  if (!given(list, "dlist_find")) return 0;
  u32 n = mem_load32(list + DLIST_HEAD);
  while (n != 0 && n != node) {
    n = mem_load32(n + DNODE_NEXT);
    guest_back_edge(c, DLIST_FIND_ENTRY);
  }
  return n;
}
GUEST_FUNCTION(dlist_find, 0x1bb150)

void dlist_remove(GuestContext&, u32 list, u32 node) {
  if (!given(list, "dlist_remove") || !given(node, "dlist_remove")) return;
  const u32 next = mem_load32(node + DNODE_NEXT), prev = mem_load32(node + DNODE_PREV);
  if (next != 0) {
    mem_store32(next + DNODE_PREV, prev);
    if (prev != 0)
      mem_store32(prev + DNODE_NEXT, next);
    else
      mem_store32(list + DLIST_HEAD, next);
  } else if (prev != 0) {
    mem_store32(prev + DNODE_NEXT, 0);
    mem_store32(list + DLIST_TAIL, prev);
  } else {
    mem_store32(list + DLIST_TAIL, 0);
    mem_store32(list + DLIST_HEAD, 0);
  }
  mem_store32(list + DLIST_COUNT, mem_load32(list + DLIST_COUNT) - 1);
  node_clear(node);
}
GUEST_FUNCTION(dlist_remove, 0x1bb180)

}  // namespace guest
