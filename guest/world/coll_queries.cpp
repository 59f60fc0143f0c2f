// Collision queries over the loaded world (the query mode, the trees walked and the kernel flags)
// and the four scans of the body pool, which collect up to 32 owners of bodies that meet a
// cylinder sector, an upright cylinder, a circle or a turned box.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;

namespace {

enum class Presence { tested, ignored };

// Runs the kernel on the root node of each item that has a collision tree; with `stop`, ends
// after the first tree that reports a hit.
template <typename Kernel>
void walk_items(GuestContext& c, u32 query, Presence presence, bool stop, Kernel kernel) {
  const s32 n = world_item_count(c);
  for (s32 i = 0; i < n; ++i) {
    const u32 root = world_item_get(c, i);
    if (root != 0 && (presence == Presence::ignored || world_item_is_present(c, i) != 0)) {
      kernel(root);
      if (stop && mem_load32(query + CQ_HIT) != 0) return;
    }
    guest_back_edge(c, 0x143260);
  }
}

// The larger of the two radii (the second when they are equal) as the bounding radius.
void set_bounding_radius(u32 query) {
  const f32 a = mem_loadf(query + CQ_RADIUS_H), b = mem_loadf(query + CQ_RADIUS_V);
  mem_storef(query + CQ_RADIUS, a > b ? a : b);
}

// The walk of the body pool's active chain shared by the four scans: bodies whose flag word
// meets the mask (and, for the cylinder scan, whose owner is not the asking object) are tested;
// the owners of hits are collected.
template <typename Test>
u32 scan_bodies(GuestContext& c, u32 pool, u32 mask, u32 count_at, u32 owners_at, bool skip_asker,
                u32 asker, Test test) {
  u32 count = 0;
  mem_store32(count_at, 0);
  if ((mem_load32(pool + BPOOL_FLAG_OR) & mask) == 0) return 0;
  for (u32 body = mem_load32(pool + CMGR_CHAIN); body != 0; body = mem_load32(body + CLINK_CHAIN)) {
    const u32 owner = mem_load32(body + CLINK_OWNER);
    if (!(skip_asker && owner == asker) && (mem_load32(body + CB_MASK) & mask) != 0 &&
        test(body) != 0) {
      mem_store32(owners_at + 4 * count, owner);
      mem_store32(count_at, ++count);
      if (count == BSCAN_MAX) break;
    }
    guest_back_edge(c, 0x1436b0);
  }
  return count > 0 ? 1 : 0;
}

}  // namespace

void coll_query_first_hit_uniform(GuestContext& c, u32 pool, u32 query) {
  const u32 radius = mem_load32(query + CQ_RADIUS);
  mem_store32(query + CQ_RADIUS_H, radius);
  mem_store32(query + CQ_RADIUS_V, radius);
  coll_query_first_hit(c, pool, query);
}
GUEST_FUNCTION(coll_query_first_hit_uniform, 0x143240)

// The node that answered last in this frame is tried before the items.
void coll_query_first_hit(GuestContext& c, u32, u32 query) {
  set_bounding_radius(query);
  coll_query_begin(c, query, CQ_MODE_RADII);
  const u32 cached = coll_last_hit_node(c);
  if (cached != 0) coll_tree_first_hit(c, cached, 0, query, 1, 1);
  if (mem_load32(query + CQ_HIT) == 0)
    walk_items(c, query, Presence::tested, true,
               [&](u32 node) { coll_tree_first_hit(c, node, 0, query, 1, 1); });
  coll_query_end(c);
}
GUEST_FUNCTION(coll_query_first_hit, 0x143260)

// An asker without a body of its own (none found, or the pool had none) starts at the items.
void coll_query_body_hit(GuestContext& c, u32, u32 query) {
  set_bounding_radius(query);
  coll_query_begin(c, query, CQ_MODE_RADII);
  const u32 own = mem_load32(query + CQ_EXCLUDE_A);
  const u32 node = own != 0 ? mem_load32(own + CB_NODE) : 0;
  if (node != 0) coll_tree_first_hit(c, node, 1, query, 0, 1);
  if (mem_load32(query + CQ_HIT) == 0)
    walk_items(c, query, Presence::ignored, false,
               [&](u32 root) { coll_tree_first_hit(c, root, 1, query, 0, 1); });
  coll_query_end(c);
}
GUEST_FUNCTION(coll_query_body_hit, 0x143350)

void coll_query_segment_ex(GuestContext& c, u32, u32 query) {
  mem_storef(query + CQ_RADIUS, 0.0f);
  coll_query_begin(c, query, CQ_MODE_SEGMENT);
  walk_items(c, query, Presence::tested, false,
             [&](u32 root) { coll_tree_segment(c, root, 1, query, 1, 1); });
  coll_query_end(c);
}
GUEST_FUNCTION(coll_query_segment_ex, 0x143420)

void coll_query_segment_bodies(GuestContext& c, u32, u32 query) {
  mem_storef(query + CQ_RADIUS, 0.0f);
  coll_query_begin(c, query, CQ_MODE_SEGMENT);
  walk_items(c, query, Presence::tested, false,
             [&](u32 root) { coll_tree_segment(c, root, 1, query, 0, 1); });
  coll_query_end(c);
}
GUEST_FUNCTION(coll_query_segment_bodies, 0x1434c0)

void coll_query_extent(GuestContext& c, u32, u32 query) {
  coll_box_query_begin(c, query);
  walk_items(c, query, Presence::ignored, false,
             [&](u32 root) { coll_tree_box(c, root, 1, query, 1, 1); });
  coll_query_end(c);
}
GUEST_FUNCTION(coll_query_extent, 0x143560)

void coll_query_nearest_init(GuestContext& c, u32, u32 query) {
  mem_storef(query + CQ_T, CQ_FAR);
  for (u32 f : {CQ_TRI, CQ_HIT, CQ_FEATURE, CQ_BODY, CQ_ELEMENT}) mem_store32(query + f, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(query + CQ_MOTION + k, 0);
  const f32 radius = mem_loadf(query + CQ_RADIUS);
  mem_storef(query + CQ_RADIUS_SQ, fpu_mul(radius, radius));
  mem_storef(query + CQ_T, 1.0f);
  mem_store32(query + CQ_TOUCH_COUNT, 0);
  walk_items(c, query, Presence::ignored, false,
             [&](u32 root) { coll_tree_touch(c, root, 1, query); });
}
GUEST_FUNCTION(coll_query_nearest_init, 0x1435f0)

// The cylinder sector about the asking object's heading; the asking object is never collected.
u32 pool384_collect_cylinder(GuestContext& c, u32 pool, u32 scan) {
  const u32 object = mem_load32(scan + OKS_OWNER);
  GuestFrame frame(c, 16);
  const u32 position = frame.at(0);
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(position + k, mem_load32(object + SCAN_OBJECT_POSITION + k));
  const f32 heading = mem_loadf(object + SCAN_OBJECT_HEADING);
  return scan_bodies(c, pool, mem_load32(scan + OKS_MASK), scan + OKS_COUNT, scan + OKS_OBJECTS,
                     true, object, [&](u32 body) {
                       return coll_body_cylinder_sector_test(
                           c, body, position,
                           mem_load8(scan + OKS_CENTRED), heading, mem_loadf(scan + OKS_RADIUS),
                           mem_loadf(scan + OKS_HEIGHT), mem_loadf(scan + OKS_ANGLE));
                     });
}
GUEST_FUNCTION(pool384_collect_cylinder, 0x1436b0)

u32 pool384_collect_halfheight(GuestContext& c, u32 pool, u32 scan) {
  return scan_bodies(c, pool, mem_load32(scan + BSCAN_MASK), scan + BSCAN_COUNT,
                     scan + BSCAN_OWNERS, false, 0, [&](u32 body) {
                       return coll_body_cylinder_test(c, body, scan + BSCAN_POINT,
                                              mem_loadf(scan + BSCAN_RADIUS),
                                              mem_loadf(scan + BSCAN_HEIGHT));
                     });
}
GUEST_FUNCTION(pool384_collect_halfheight, 0x1437d0)

u32 pool384_collect_sphere(GuestContext& c, u32 pool, u32 scan) {
  return scan_bodies(c, pool, mem_load32(scan + BSCAN_MASK), scan + BSCAN_COUNT,
                     scan + BSCAN_OWNERS, false, 0, [&](u32 body) {
                       return coll_body_column_test(c, body, scan + BSCAN_POINT,
                                              mem_loadf(scan + BSCAN_RADIUS));
                     });
}
GUEST_FUNCTION(pool384_collect_sphere, 0x1438c0)

// The box frame: turned about z by the scan's angle, placed at its point, then inverted.
u32 pool384_collect_oriented(GuestContext& c, u32 pool, u32 scan) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_rotate_z(c, m, mem_loadf(scan + BSCAN_TURN));
  for (u32 k = 0; k < 12; k += 4) mem_store32(m + 48 + k, mem_load32(scan + BSCAN_POINT + k));
  mat4_invert_rigid(c, m);
  return scan_bodies(
      c, pool, mem_load32(scan + BSCAN_MASK), scan + BSCAN_COUNT, scan + BSCAN_OWNERS, false, 0,
      [&](u32 body) { return coll_body_box_test(c, body, m, scan + BSCAN_HALF); });
}
GUEST_FUNCTION(pool384_collect_oriented, 0x1439b0)

}  // namespace guest
