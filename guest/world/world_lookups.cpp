// Small services over the loaded world: the hop distance between two items (the streaming
// driver's priorities), item lookups by name and index, the 96-byte records of an item or of the
// world; and two groups of small operations other modules call: a counter packed into the top
// byte of a record's word +32, and the lookup of a 36-byte named entry.
#include "guest/platform/libc.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {
namespace world_lookups_detail {

constexpr u32 FIND_NAME_LOOP = 0x224f00, NAMED_LOOP = 0x226c70;
constexpr u32 FAR = 255;
constexpr u32 PACKED_COUNTER = 32, PACKED_ONE = 0x1000000;
// The walk follows every link to the first link's depth, so its work grows with the number of
// links to that power. A walk of one pair is cut off after this many steps (a world of the game
// takes a few dozen); the pair then counts as unreachable.
constexpr u32 DISTANCE_WALK_LIMIT = 1u << 16;

inline u32 portal_at(u32 index) {
  return mem_load32(world_data() + WD_PORTALS) + WP_BYTES * index;
}

// The portals an item record lists: none for no record, without its list, or in a world without
// its portal table (any of these words 0).
inline s32 portal_count(u32 record) {
  const bool listed = record != 0 && mem_load32(record + WI_PORTAL_LIST) != 0 &&
                      mem_load32(world_data() + WD_PORTALS) != 0;
  return listed ? s32(mem_load32(record + WI_PORTAL_COUNT)) : 0;
}

struct Walk {
  u32 budget = DISTANCE_WALK_LIMIT;
  bool cut = false;
};

// The item on the other side of portal r from `item`.
inline s32 other_side(u32 r, s32 item) {
  return s32(mem_load32(r + WP_ITEM_0)) == item ? s32(mem_load32(r + WP_ITEM_1))
                                               : s32(mem_load32(r + WP_ITEM_0));
}

u32 walk(GuestContext& c, s32 item, s32 to, s32 depth, s32 limit, Walk& w) {
  if (item == to) return u32(depth) & 0xff;
  if (depth >= limit) return FAR;
  // An item outside the world has no links (a portal of damaged data may name one).
  if (item < 0 || item >= world_item_count(c)) return FAR;
  if (w.budget == 0) {
    w.cut = true;
    return FAR;
  }
  --w.budget;
  u32 best = FAR;
  const u32 record = world_item_record(c, item);
  for (s32 k = 0; k < portal_count(record); ++k) {
    const u32 r = portal_at(mem_load32(mem_load32(record + WI_PORTAL_LIST) + 4 * u32(k)));
    const u32 d = walk(c, other_side(r, item), to, depth + 1, limit, w) & 0xff;
    if (d <= best) best = d;
  }
  return best;
}

void walk_cut(s32 from, s32 to) {
  static host::DiagLimit limit(10);
  if (limit.take())
    host::diag("[world] item distance %d to %d cut off after %u steps\n", from, to,
               DISTANCE_WALK_LIMIT);
}

}  // namespace world_lookups_detail

using namespace world_lookups_detail;

u32 wstream_item_distance(GuestContext& c, s32 from, s32 to) {
  const s32 n = world_item_count(c);
  if (from < 0 || from >= n || to < 0 || to >= n) return FAR;
  if (from == to) return 0;
  u32 best = FAR;
  Walk w;
  const u32 record = world_item_record(c, from);
  for (s32 k = 0; k < portal_count(record); ++k) {
    const u32 r = portal_at(mem_load32(mem_load32(record + WI_PORTAL_LIST) + 4 * u32(k)));
    const bool side_a = s32(mem_load32(r + WP_ITEM_0)) == from;
    const s32 limit = s32(mem_load32(r + (side_a ? WP_DEPTH_0 : WP_DEPTH_1)));
    if (limit <= 0) continue;
    const s32 other = s32(mem_load32(r + (side_a ? WP_ITEM_1 : WP_ITEM_0)));
    const u32 d = walk(c, other, to, 1, limit, w) & 0xff;
    if (d <= best) best = d;
  }
  if (w.cut) walk_cut(from, to);
  return best;
}
GUEST_FUNCTION(wstream_item_distance, 0x2259d0)

u32 wstream_item_distance_walk(GuestContext& c, s32 item, s32 to, s32 depth, s32 limit) {
  Walk w;
  return walk(c, item, to, depth, limit, w);
}
GUEST_FUNCTION(wstream_item_distance_walk, 0x225b40)

s32 world_item_find_by_name(GuestContext& c, u32 name) {
  for (s32 i = 0; i < world_item_count(c); ++i) {
    guest_back_edge(c, FIND_NAME_LOOP);
    if (strcmp(c, world_item_record(c, i), name) == 0) return i;
  }
  return 0;
}
GUEST_FUNCTION(world_item_find_by_name, 0x224f00)

// No item (0) for an index that names none of the loaded world's items, or without a world: what
// asks for one then finds nothing (the world's data names items by index, a scene or a script
// by a number of their own).
u32 world_item_record(GuestContext& c, s32 item) {
  if (item < 0 || item >= world_item_count(c)) {
    static host::DiagLimit limit(8);
    if (world_loaded() && limit.take())
      host::diag("[world] item %d asked of a world of %d items; there is none\n", item,
                 world_item_count(c));
    return 0;
  }
  return mem_load32(mem_load32(world_data() + WD_ITEMS) + 4 * u32(item));
}
GUEST_FUNCTION(world_item_record, 0x224ee0)

// None without a world, for no item, or where the item or the world has no such records.
u32 world_rec96_get(GuestContext& c, s32 item, s32 index) {
  if (index < 0 || !world_loaded()) return 0;
  const u32 record = item == -1 ? 0 : world_item_record(c, item);
  if (item != -1 && record == 0) return 0;
  const u32 base = item == -1 ? mem_load32(world_data() + WD_REC96) : mem_load32(record + WI_REC96);
  return base == 0 ? 0 : base + REC96_BYTES * u32(index);
}
GUEST_FUNCTION(world_rec96_get, 0x225960)

void coll_rec_count_up(GuestContext&, u32 record) {
  const u32 w = mem_load32(record + PACKED_COUNTER);
  if (u32(s32(w) >> 24) < 255) mem_store32(record + PACKED_COUNTER, w + PACKED_ONE);
}
GUEST_FUNCTION(coll_rec_count_up, 0x2268c0)

void coll_rec_countdown_tick(GuestContext&, u32 record) {
  const u32 w = mem_load32(record + PACKED_COUNTER);
  if ((w >> 24) != 0) mem_store32(record + PACKED_COUNTER, w - PACKED_ONE);
}
GUEST_FUNCTION(coll_rec_countdown_tick, 0x2268f0)

u32 coll_rec_count_positive(GuestContext&, u32 record) {
  return (mem_load32(record + PACKED_COUNTER) >> 24) != 0 ? 1 : 0;
}
GUEST_FUNCTION(coll_rec_count_positive, 0x226920)

s32 named_table_find(GuestContext& c, u32 table, u32 name) {
  for (u32 i = 0; i < mem_load32(table + NAMED_TABLE_COUNT); ++i) {
    guest_back_edge(c, NAMED_LOOP);
    if (strcmp(c, mem_load32(table + NAMED_TABLE_ENTRIES) + NAMED_ENTRY_BYTES * i, name) == 0)
      return s32(i);
  }
  return -1;
}
GUEST_FUNCTION(named_table_find, 0x226c70)

u32 named_table_get(GuestContext& c, u32 table, u32 name) {
  const s32 i = named_table_find(c, table, name);
  if (i == -1) return 0;
  return mem_load32(table + NAMED_TABLE_ENTRIES) + NAMED_ENTRY_BYTES * u32(i);
}
GUEST_FUNCTION(named_table_get, 0x226cf0)

}  // namespace guest
