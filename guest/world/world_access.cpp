// The world accessors: items by index, their presence in the world driver, the world's fixed
// records and settings, and the surface crossing query with the transform through a linked
// surface. An item index that names none of the loaded world's items (or no world) answers as no
// item: no record, no trees, no surface.
#include "guest/math/math.h"
#include "guest/world/world_private.h"
#include "guest/world/world_view.h"

namespace guest {

using namespace world;

s32 world_get_state(GuestContext&) { return s32(mem_load32(WORLD_STATE + WS_STATE)); }
GUEST_FUNCTION(world_get_state, 0x224250)

s32 world_item_count(GuestContext&) {
  return world_loaded() ? s32(mem_load32(world_data() + WD_ITEM_COUNT)) : 0;
}
GUEST_FUNCTION(world_item_count, 0x224280)

// An index that names no item of the loaded world (or no world) has no trees, blocks or mark.
u32 world_item_get(GuestContext& c, s32 item) {
  const u32 record = world_item_record(c, item);
  return record == 0 ? 0 : mem_load32(record + WI_COLL_ROOT);
}
GUEST_FUNCTION(world_item_get, 0x224b50)

// Only a present item (driver state 3) takes part in the queries and the traversal.
u32 world_item_is_present(GuestContext&, s32 item) {
  const u32 state = mem_load32(WORLD_DRIVER_STATES + WORLD_DRIVER_STATE_STRIDE * u32(item));
  return state == WORLD_DRIVER_PRESENT ? 1 : 0;
}
GUEST_FUNCTION(world_item_is_present, 0x224e70)

u32 world_item_get_word96(GuestContext& c, s32 item) {
  const u32 record = world_item_record(c, item);
  return record == 0 ? 0 : mem_load32(record + WI_DRAW_ROOT);
}
GUEST_FUNCTION(world_item_get_word96, 0x224b30)

// An item without the pair (a zero pointer: absent), or no item, reads as {0, 0}.
u32 world_item_get_pair(GuestContext& c, s32 item, u32 out) {
  const u32 record = world_item_record(c, item);
  const u32 p = record == 0 ? 0 : mem_load32(record + WI_BLOCK_LIST);
  mem_store32(out, p != 0 ? mem_load32(p) : 0);
  return p != 0 ? mem_load32(p + 4) : 0;
}
GUEST_FUNCTION(world_item_get_pair, 0x224300)

void world_item_set_mark(GuestContext& c, u8 value, s32 item) {
  if (const u32 record = world_item_record(c, item); record != 0)
    mem_store32(record + WI_HIDE, value);
}
GUEST_FUNCTION(world_item_set_mark, 0x224e30)

// Without the item bytes (the heap had no room for them) no item is marked.
u32 world_item_has_portal(GuestContext&, s32 item) {
  if (mem_load8(WORLD_STATE + WS_HAS_PORTALS) == 0) return 0;
  const u32 bytes = mem_load32(WORLD_STATE + WS_PORTAL_BYTES);
  return bytes != 0 ? mem_load8(bytes + u32(item)) : 0;
}
GUEST_FUNCTION(world_item_has_portal, 0x224ab0)

// Without a world there are no records (count 0, record 0).
s32 world_rec160_count(GuestContext&) {
  return world_loaded() ? s32(mem_load32(world_data() + WD_REC160_COUNT)) : 0;
}
GUEST_FUNCTION(world_rec160_count, 0x2242a0)

u32 world_rec160_get(GuestContext&, s32 index) {
  if (!world_loaded()) return 0;
  return mem_load32(world_data() + WD_REC160) + REC160_BYTES * u32(index);
}
GUEST_FUNCTION(world_rec160_get, 0x2242b0)

s32 world_rec24_count(GuestContext&) {
  return world_loaded() ? s32(mem_load32(world_data() + WD_REC24_COUNT)) : 0;
}
GUEST_FUNCTION(world_rec24_count, 0x2242d0)

u32 world_rec24_get(GuestContext&, s32 index) {
  if (!world_loaded()) return 0;
  return mem_load32(world_data() + WD_REC24) + REC24_BYTES * u32(index);
}
GUEST_FUNCTION(world_rec24_get, 0x2242e0)

// Without the record or its array (absent parts), or without a world, every entry reads as 0.
u32 world_table132_get(GuestContext&, s32 index) {
  const u32 r = world_loaded() ? mem_load32(world_data() + WD_PTRLIST) : 0;
  const u32 a = r != 0 ? mem_load32(r + PTRLIST_TABLE) : 0;
  return a != 0 ? mem_load32(a + 4 * u32(index)) : 0;
}
GUEST_FUNCTION(world_table132_get, 0x224330)

void world_get_light_point(GuestContext&, u32 out) {
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(out + k, mem_load32(WORLD_STATE + WS_LIGHT_POINT + k));
}
GUEST_FUNCTION(world_get_light_point, 0x224290)

void world_set_matrix(GuestContext&, u32 m) {
  for (u32 k = 0; k < 64; k += 4) mem_store32(WORLD_STATE + WS_MATRIX + k, mem_load32(m + k));
}
GUEST_FUNCTION(world_set_matrix, 0x224a00)

void world_get_matrix(GuestContext&, u32 out) {
  for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(WORLD_STATE + WS_MATRIX + k));
}
GUEST_FUNCTION(world_get_matrix, 0x224a40)

void world_set_pass_index(GuestContext&, s32 index) { mem_store32(WORLD_PASS_STATE, u32(index)); }
GUEST_FUNCTION(world_set_pass_index, 0x224a80)

u32 world_has_pass_index(GuestContext&) { return s32(mem_load32(WORLD_PASS_STATE)) >= 0 ? 1 : 0; }
GUEST_FUNCTION(world_has_pass_index, 0x224a90)

u32 world_count_positive(GuestContext&) {
  return s32(mem_load32(WORLD_STATE + WS_CAMERA_COUNT)) > 0 ? 1 : 0;
}
GUEST_FUNCTION(world_count_positive, 0x224aa0)

void world_get_env_colour(GuestContext&, u32 out) {
  for (u32 k = 0; k < 12; k += 4) mem_store32(out + k, mem_load32(WORLD_ENV_RED + k));
  mem_storef(out + 12, 0.0f);
}
GUEST_FUNCTION(world_get_env_colour, 0x2249b0)

f32 world_get_env_float_a(GuestContext&) { return mem_loadf(WORLD_ENV_FLOAT_A); }
GUEST_FUNCTION(world_get_env_float_a, 0x2249e0)

f32 world_get_env_float_b(GuestContext&) { return mem_loadf(WORLD_ENV_FLOAT_B); }
GUEST_FUNCTION(world_get_env_float_b, 0x2249f0)

void world_get_clear_colour(GuestContext&, u32 r, u32 g, u32 b) {
  const u32 d = world_data();
  if (d == 0) {
    mem_store8(r, 0), mem_store8(g, 0), mem_store8(b, 0);
    return;
  }
  const u32 env = mem_load32(d + WD_ENV);
  if (env == 0) return;
  mem_store8(r, mem_load8(env + ENV_CLEAR_COLOUR));
  mem_store8(g, mem_load8(env + ENV_CLEAR_COLOUR + 1));
  mem_store8(b, mem_load8(env + ENV_CLEAR_COLOUR + 2));
}
GUEST_FUNCTION(world_get_clear_colour, 0x224ae0)

// The first active surface of the item that the query's segment crosses. The query's side value
// becomes the surface's value for the side entered from; for a linked surface `out` carries
// points at this surface to the corresponding points at the surface it leads to. Without a world,
// or for an index that names none of its items, nothing is crossed.
void world_item_find_surface(GuestContext& c, s32 item, u32 query, u32 linked, u32 out) {
  mem_store32(query + CQ_HIT, 0);
  const u32 it = world_item_record(c, item);
  if (it == 0) return;
  const u32 d = world_data();
  for (s32 k = 0; k < s32(mem_load32(it + WI_PORTAL_COUNT)) && mem_load32(query + CQ_HIT) == 0;
       ++k) {
    const u32 s = surface_record(d, s32(mem_load32(mem_load32(it + WI_PORTAL_LIST) + 4 * u32(k))));
    if (s16(mem_load16(s + WP_OPEN)) != 0) {
      world_portal_segment_test(c, s, query);
      if (mem_load32(query + CQ_HIT) == 1) {
        const u32 entry = mem_load32(query + CQ_SIDE) & 1, exit = 1 - entry;
        mem_store32(query + CQ_SIDE, mem_load32(s + WP_ITEM_0 + 4 * entry));
        const u8 is_linked = (mem_load16(s + WP_FLAGS) & WP_FLAG_LINKED) != 0 ? 1 : 0;
        mem_store8(linked, is_linked);
        const s32 t = s32(mem_load32(s + WP_LINK_0 + 4 * exit));
        const s32 ts = s32(mem_load32(s + WP_LINK_SIDE_0 + 4 * exit));
        if (is_linked && t >= 0 && ts >= 0) {
          const u32 target = surface_record(d, t);
          for (u32 w = 0; w < 64; w += 4) mem_store32(out + w, mem_load32(s + WP_FRAME + w));
          if (u32(ts) == exit) mat4_prerotate_z(c, out, 3.1415927f);
          mat4_invert_rigid(c, out);
          mat4_mul_inplace(c, out, target + WP_FRAME);
          mem_store32(query + CQ_SIDE, mem_load32(target + WP_ITEM_0 + 4 * u32(ts)));
        }
      }
    }
    guest_back_edge(c, 0x224b70);
  }
}
GUEST_FUNCTION(world_item_find_surface, 0x224b70)

}  // namespace guest
