// The players' item lists: ids of data-table records of categories 12 and 13, at most one member
// of an item chain (and, in category 13, of an item group) per list. Adding an id related to a
// listed one puts it in that one's place.
#include "guest/game_state/game_state.h"
#include "guest/tables/tables.h"

namespace guest {
namespace item_lists_detail {

// One list of a slot and the record fields that relate its items.
struct ItemList {
  u32 category, count, ids, chain;
  bool grouped;
};
constexpr ItemList LIST12{ITEM_CAT12, PSL_COUNT12, PSL_IDS12, ITEM12_CHAIN, false};
constexpr ItemList LIST13{ITEM_CAT13, PSL_COUNT13, PSL_IDS13, ITEM13_CHAIN, true};

// Whether `target` lies on the chain that follows `record`. Table data: the walk stops at a
// missing record, and after as many links as the category has rows (a chain that loops).
bool chain_reaches(GuestContext& c, const ItemList& list, u32 record, s32 target) {
  if (record == 0) return false;
  const s32 rows = table_row_count(c, list.category);
  s32 x = s32(mem_load32(record + list.chain));
  for (s32 steps = 0; x != -1 && steps <= rows; ++steps) {
    if (x == target) return true;
    const u32 next = table_find(c, list.category, x);
    if (next == 0) return false;
    x = s32(mem_load32(next + list.chain));
  }
  return false;
}

// A list never holds more than its capacity: a larger count word is walked no further.
s32 listed_count(u32 slot, u32 count) {
  const s32 n = s32(mem_load32(slot + count));
  return n < s32(PSL_MAX_IDS) ? n : s32(PSL_MAX_IDS);
}

u32 has(const ItemList& list, u32 slot, u32 id) {
  const s32 n = listed_count(slot, list.count);
  for (s32 i = 0; i < n; ++i)
    if (mem_load32(slot + list.ids + 4 * u32(i)) == id) return 1;
  return 0;
}

void add(GuestContext& c, const ItemList& list, u32 slot, u32 id) {
  const u32 fresh = table_find(c, list.category, s32(id));
  for (s32 i = 0; i < listed_count(slot, list.count); ++i) {
    const u32 at = slot + list.ids + 4 * u32(i);
    const u32 listed = mem_load32(at);
    if (listed == id) return;
    const u32 old = table_find(c, list.category, s32(listed));
    const bool related =
        (list.grouped && old != 0 && fresh != 0 &&
         mem_load32(old + ITEM13_GROUP) == mem_load32(fresh + ITEM13_GROUP) &&
         s32(mem_load32(old + ITEM13_GROUP)) != -1) ||
        chain_reaches(c, list, old, s32(id)) || chain_reaches(c, list, fresh, s32(listed));
    if (related) {
      mem_store32(at, id);
      return;
    }
  }
  // A full list takes no further unrelated id.
  const u32 n = mem_load32(slot + list.count);
  if (s32(n) < 0 || n >= PSL_MAX_IDS) return;
  mem_store32(slot + list.ids + 4 * n, id);
  mem_store32(slot + list.count, n + 1);
}

// The start items of the slot's player, in table order.
void fill(GuestContext& c, const ItemList& list, u32 start_flag, u32 slot) {
  const s32 rows = table_row_count(c, list.category);
  for (s32 i = 0; i < rows; ++i) {
    const u32 r = table_record_at(c, list.category, i);
    if (mem_load32(r + ITEM_OWNER) == mem_load32(slot + PSL_INDEX) && mem_load32(r + start_flag) != 0)
      add(c, list, slot, mem_load32(r + ITEM_ID));
  }
}

}  // namespace item_lists_detail

using namespace item_lists_detail;

u32 pslot_record12(GuestContext& c, u32 id_word) {
  return table_find(c, ITEM_CAT12, s32(mem_load32(id_word)));
}
GUEST_FUNCTION(pslot_record12, 0x155820)
u32 pslot_record13(GuestContext& c, u32 id_word) {
  return table_find(c, ITEM_CAT13, s32(mem_load32(id_word)));
}
GUEST_FUNCTION(pslot_record13, 0x155830)

u32 pslot_has12(GuestContext&, u32 slot, u32 id) { return has(LIST12, slot, id); }
GUEST_FUNCTION(pslot_has12, 0x1554c0)
u32 pslot_has13(GuestContext&, u32 slot, u32 id) { return has(LIST13, slot, id); }
GUEST_FUNCTION(pslot_has13, 0x155790)
void pslot_add12(GuestContext& c, u32 slot, u32 id) { add(c, LIST12, slot, id); }
GUEST_FUNCTION(pslot_add12, 0x155390)
void pslot_add13(GuestContext& c, u32 slot, u32 id) { add(c, LIST13, slot, id); }
GUEST_FUNCTION(pslot_add13, 0x1555c0)

void pslot_remove13(GuestContext&, u32 slot, u32 id) {
  const s32 n = listed_count(slot, PSL_COUNT13);
  for (s32 i = 0; i < n; ++i) {
    if (mem_load32(slot + PSL_IDS13 + 4 * u32(i)) != id) continue;
    mem_store32(slot + PSL_COUNT13, u32(n - 1));
    for (s32 j = i; j < n - 1; ++j)
      mem_store32(slot + PSL_IDS13 + 4 * u32(j), mem_load32(slot + PSL_IDS13 + 4 * u32(j + 1)));
    return;
  }
}
GUEST_FUNCTION(pslot_remove13, 0x155720)

void pslot_fill12(GuestContext& c, u32 slot) { fill(c, LIST12, ITEM12_START, slot); }
GUEST_FUNCTION(pslot_fill12, 0x155300)
void pslot_fill13(GuestContext& c, u32 slot) { fill(c, LIST13, ITEM13_START, slot); }
GUEST_FUNCTION(pslot_fill13, 0x155530)

}  // namespace guest
