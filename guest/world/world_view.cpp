// The world view traversal: the frame's camera draws the item that holds it, then every item
// that a chain of open portals shows, each portal narrowing the view (or, linked, moving it to
// another portal of the world); the always-drawn items follow. A world without portals draws
// every enabled, present item with the frame's camera.
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_private.h"
#include "guest/world/world_view.h"

namespace guest {

namespace {

u32 item_at(u32 world, s32 index) { return mem_load32(mem_load32(world + WD_ITEMS) + 4 * u32(index)); }

void trav_set(u32 r, u32 item, u32 portal, u8 inside, s32 depth, s32 slot) {
  mem_store32(r + WTR_ITEM, item);
  mem_store32(r + WTR_PORTAL, portal);
  mem_store8(r + WTR_INSIDE, inside);
  mem_store32(r + WTR_DEPTH, u32(depth));
  mem_store32(r + WTR_SLOT, u32(slot));
}

// What one portal passage yields: the camera to recurse with, or 0 when the portal is not passed
// (the child record is filled when it is).
struct Passage {
  u32 camera = 0;
};

// Bits of a portal that decide its passage.
s32 side_item(u32 portal, s32 side) { return s32(mem_load32(portal + (side == 0 ? WP_ITEM_0 : WP_ITEM_1))); }
s32 side_word(u32 portal, u32 field0, s32 side) { return s32(mem_load32(portal + field0 + 4 * u32(side))); }
bool linked(u32 portal) { return (mem_load16(portal + WP_FLAGS) & WP_FLAG_LINKED) != 0; }
bool target_ok(GuestContext& c, s32 t) { return t >= 0 && world_item_is_present(c, t) != 0; }

s32 child_depth(u32 rec, u32 portal, s32 side) {
  if (mem_load8(rec + WTR_INSIDE) == 0) return side_word(portal, WP_DEPTH_0, side);
  return s32(mem_load32(rec + WTR_DEPTH)) - 1;
}

// The view through a linked portal goes into the next view slot; the slot's camera after the
// portal is the one the item behind is drawn with. A full slot table, or a link that names no
// portal, leaves the portal unpassed.
u32 link_view(GuestContext& c, u32 world, s32 side, u32 portal, u32 src, u32 before, u32 fresh,
              u32 matrix, u32 child) {
  if (s32(mem_load32(WORLD_STATE + WS_SLOT_COUNT)) >= s32(VIEW_SLOT_LIMIT)) return 0;
  camera_init(c, fresh);
  if (world_portal_link_camera(c, world, u32(side), portal, src, fresh, matrix) == 0) return 0;
  const s32 slot = world_view_slot_add(c, WORLD_STATE, portal, fresh, before, matrix);
  if (slot < 0) return 0;
  mem_store32(child + WTR_SLOT, u32(slot));
  const u32 cam = world_view_slot_camera(c, slot);
  camera_set_tag(c, cam, 0);
  return cam;
}

// Whether the camera point of `c1` lies within the reach of its view volume's near corner of
// either portal triangle: then clipping could cut the portal away.
bool camera_touches(GuestContext& c, u32 portal, u32 c1, u32 scratch) {
  const u32 corners = scratch, q = scratch + 16 * WCAM_CORNERS;
  camera_get_corners(c, c1, corners);
  const f32 cx = mem_loadf(corners), cy = mem_loadf(corners + 4), cz = mem_loadf(corners + 8);
  const f32 m = cx < cz ? cz : cx;
  const f32 r2 = fpu_add(fpu_mul(m, m), fpu_mul(cy, cy));
  const f32 r = fpu_sqrt(r2);
  camera_get_vec(c, q + CQ_START, c1);
  for (u32 k = 0; k < 16; k += 4) {
    mem_store32(q + CQ_END + k, mem_load32(q + CQ_START + k));
    mem_store32(q + CQ_DIR + k, 0);
  }
  mem_storef(q + CQ_RADIUS, r);
  for (u32 f : {CQ_EXCLUDE_A, CQ_EXCLUDE_B, CQ_BODY_EXCLUDE, CQ_HIT}) mem_store32(q + f, 0);
  mem_storef(q + CQ_RADIUS_SQ, r2);
  world_portal_touch_test(c, portal, q);
  return mem_load32(q + CQ_HIT) != 0;
}

// Frame of one traversal level: the working camera, the clipped view, the two link cameras, the
// child record, the link matrix and the clipping buffers.
constexpr u32 CLIP_VERTS = 16, LIST_VERTS = 2 * CLIP_VERTS;
constexpr u32 F_C1 = 0, F_C2 = F_C1 + 2048, F_C3 = F_C2 + 2048, F_C4 = F_C3 + 2048,
              F_CHILD = F_C4 + 2048, F_MATRIX = F_CHILD + 32, F_POLY = F_MATRIX + 64,
              F_LIST = F_POLY + 16 * CLIP_VERTS, F_SCRATCH = F_LIST + 16 * LIST_VERTS,
              F_FLAG = F_SCRATCH + 16 * WCAM_CORNERS + CQ_BYTES, F_BYTES = F_FLAG + 16;

Passage clipped_passage(GuestContext& c, u32 world, u32 rec, u32 portal, u32 frame) {
  const u32 c1 = frame + F_C1, c2 = frame + F_C2, child = frame + F_CHILD;
  const u32 poly = frame + F_POLY, list = frame + F_LIST;
  using namespace coll_vec;
  V3 lo{WORLD_PORTAL_FAR, WORLD_PORTAL_FAR, WORLD_PORTAL_FAR};
  V3 hi{-WORLD_PORTAL_FAR, -WORLD_PORTAL_FAR, -WORLD_PORTAL_FAR};
  u32 n = 0;
  for (u32 tri : {WP_TRI_0, WP_TRI_1}) {
    for (u32 k = 0; k < 3; ++k) store4(poly + 16 * k, load(portal + tri + 16 * k), 0.0f);
    s32 left = camera_clip_polygon(c, c1, 3, poly, frame + F_FLAG);
    if (left > s32(CLIP_VERTS)) left = s32(CLIP_VERTS);  // the buffer holds no more
    for (s32 v = 0; v < left; ++v) {
      const u32 p = poly + 16 * u32(v);
      const V3 x = load(p);
      hi = {hi.x < x.x ? x.x : hi.x, hi.y < x.y ? x.y : hi.y, hi.z < x.z ? x.z : hi.z};
      lo = {lo.x > x.x ? x.x : lo.x, lo.y > x.y ? x.y : lo.y, lo.z > x.z ? x.z : lo.z};
      for (u32 k = 0; k < 16; k += 4) mem_store32(list + 16 * n + k, mem_load32(p + k));
      ++n;
    }
  }
  if (n == 0) return {};
  mem_store8(child + WTR_INSIDE, 1);
  mem_store32(child + WTR_PORTAL, portal);
  camera_copy(c, c2, c1);
  const u32 rays = frame + F_SCRATCH;
  camera_get_corner_slopes(c, c1, rays);
  camera_set_projection_points(c, c2, s32(n), list, rays, mem_loadf(c1 + WCAM_FOV),
                               mem_loadf(WORLD_TOUCH_ASPECT_A), mem_loadf(WORLD_TOUCH_ASPECT_B),
                               mem_loadf(c1 + WCAM_NEAR), mem_loadf(c1 + WCAM_FAR));
  camera_apply_viewport(c, c2);
  // The side the camera looks from: against the portal normal is side 0.
  const V3 centre = scale(add(lo, hi), 0.5f);
  camera_get_vec(c, rays, c1);
  const V3 d = unit(sub(centre, load(rays)));
  const u32 t0 = portal + WP_TRI_0;
  const V3 normal = scale(cross(sub(load(t0 + 32), load(t0)), sub(load(t0 + 16), load(t0))),
                          mem_loadf(t0 + WP_TRI_SCALE));
  const s32 side = dot(normal, d) < 0.0f ? 0 : 1;
  mem_store32(child + WTR_DEPTH, u32(child_depth(rec, portal, side)));
  s32 target;
  if (!linked(portal)) {
    target = side_item(portal, 1 - side);
  } else {
    const s32 j = side_word(portal, WP_LINK_0, side), k = side_word(portal, WP_LINK_SIDE_0, side);
    if (j < 0 || (k != 0 && k != 1)) return {};
    target = side_item(mem_load32(world + WD_PORTALS) + WP_BYTES * u32(j), k);
  }
  if (!target_ok(c, target)) return {};
  if (target == s32(mem_load32(mem_load32(rec + WTR_ITEM) + WI_INDEX))) return {};
  mem_store32(child + WTR_ITEM, item_at(world, target));
  if (!linked(portal)) return {c2};
  return {link_view(c, world, side, portal, c2, c1, frame + F_C3, frame + F_MATRIX, child)};
}

Passage open_passage(GuestContext& c, u32 world, u32 rec, u32 portal, u32 frame) {
  const u32 c1 = frame + F_C1, child = frame + F_CHILD;
  const s32 here = s32(mem_load32(mem_load32(rec + WTR_ITEM) + WI_INDEX));
  const s32 side = here == side_item(portal, 0) ? 0 : 1;
  const s32 target = side_item(portal, 1 - side);
  if (!target_ok(c, target)) return {};
  mem_store32(child + WTR_ITEM, item_at(world, target));
  mem_store32(child + WTR_PORTAL, portal);
  mem_store8(child + WTR_INSIDE, 1);
  mem_store32(child + WTR_DEPTH, u32(child_depth(rec, portal, side)));
  if (!linked(portal)) return {c1};
  return {link_view(c, world, side, portal, c1, c1, frame + F_C4, frame + F_MATRIX, child)};
}

}  // namespace

void world_draw_view(GuestContext& c, u32 world, s32 start, u32 camera) {
  draw_vu1_set_camera(c, camera);
  world_lod_table_update(c, camera);
  if (world_is_flat(c) != 0) {
    for (s32 i = 0; i < s32(mem_load32(world + WD_ITEM_COUNT)); ++i, guest_back_edge(c, 0x2278f0)) {
      if (world_item_draw_enabled(c, i) == 0 || world_item_is_present(c, i) == 0) continue;
      world_item_draw_tree(c, item_at(world, i), camera);
      dedup_find_or_insert(c, camera, u32(i));
    }
    return;
  }
  GuestFrame frame(c, 32);
  const u32 r = frame.at(0);
  // A start that names none of the world's items (the view's item is a script's number) is no
  // place to look from: only the items drawn from everywhere are drawn.
  if (const u32 first = world_item_record(c, start); first != 0) {
    trav_set(r, first, 0, 0, 0, -1);
    dedup_find_or_insert(c, camera, mem_load32(first + WI_INDEX));
    world_portal_traverse(c, world, r, camera);
  }
  for (s32 i = 0; i < world_item_count(c); ++i, guest_back_edge(c, 0x2278f0)) {
    if (((mem_load32(world + WD_ALWAYS_DRAWN) >> (u32(i) & 31)) & 1) == 0) continue;
    const u32 item = item_at(world, i);
    trav_set(r, item, 0, 1, 1, -1);
    dedup_find_or_insert(c, camera, mem_load32(item + WI_INDEX));
    world_portal_traverse(c, world, r, camera);
  }
}
GUEST_FUNCTION(world_draw_view, 0x2278f0)

// The child of a portal without link carries the slot of the view it is seen through (the
// current item's), so an item behind a linked view keeps that view's camera in the later passes.
void world_portal_traverse(GuestContext& c, u32 world, u32 rec, u32 camera) {
  GuestFrame guard(c, F_BYTES);
  const u32 frame = guard.at(0);
  const u32 c1 = frame + F_C1, child = frame + F_CHILD;
  camera_init_copy(c, c1, camera);
  camera_init(c, frame + F_C2);
  world_trav_init(c, child);
  const u32 item = mem_load32(rec + WTR_ITEM);
  const bool inside = mem_load8(rec + WTR_INSIDE) == 1;
  const s32 depth = s32(mem_load32(rec + WTR_DEPTH));
  if (inside && depth == 0) return;
  if (mem_load32(item + WI_HIDE) != 0) return;
  if (world_item_is_present(c, s32(mem_load32(item + WI_INDEX))) == 0) return;
  const s32 slot = s32(mem_load32(rec + WTR_SLOT));
  world_view_slot_select(c, slot);
  dtype_set_current(c, camera, 1);
  world_item_draw_tree(c, item, camera);
  world_visit_mark(c, WORLD_STATE + WS_VISIT_LIST, item, slot);
  camera_set_tag(c, c1, 1);
  if (inside && depth == 1) return;
  const u32 portals = mem_load32(world + WD_PORTALS);
  for (s32 k = 0; k < s32(mem_load32(item + WI_PORTAL_COUNT)); ++k, guest_back_edge(c, 0x227ae0)) {
    const u32 p = portals + WP_BYTES * mem_load32(mem_load32(item + WI_PORTAL_LIST) + 4 * u32(k));
    if (mem_load16(p + WP_OPEN) == 0 || p == mem_load32(rec + WTR_PORTAL)) continue;
    mem_store32(child + WTR_SLOT, u32(slot));
    const bool clip = (mem_load16(p + WP_FLAGS) & WP_FLAG_CLIP) != 0 &&
                      !camera_touches(c, p, c1, frame + F_SCRATCH);
    const Passage pass = clip ? clipped_passage(c, world, rec, p, frame)
                              : open_passage(c, world, rec, p, frame);
    if (pass.camera == 0) continue;
    const u32 target = mem_load32(child + WTR_ITEM);
    const u32 stored = dedup_find_or_insert(c, pass.camera, mem_load32(target + WI_INDEX));
    if (stored == 0) continue;  // the camera table is full: nothing to draw with
    world_portal_traverse(c, world, child, stored);
  }
}
GUEST_FUNCTION(world_portal_traverse, 0x227ae0)

u32 world_trav_init(GuestContext&, u32 rec) {
  mem_store32(rec + WTR_SLOT, 0xffffffffu);
  mem_store8(rec + WTR_INSIDE, 0);
  mem_store32(rec + WTR_DEPTH, 0);
  return rec;
}
GUEST_FUNCTION(world_trav_init, 0x2264e0)

void world_visit_reset(GuestContext& c, u32 list) {
  const s32 n = s32(mem_load32(list + WS_VISIT_COUNT - WS_VISIT_LIST));
  const u32 entries = mem_load32(list + WS_VISIT_ENTRIES - WS_VISIT_LIST);
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x226430)) {
    const u32 e = entries + VIS_BYTES * u32(i);
    mem_store8(e + VIS_VISIBLE, 0);
    mem_store8(e + VIS_CAMERA_FLAG, 0);
    mem_store32(e + VIS_CAMERA_INDEX, 0xffffffffu);
  }
}
GUEST_FUNCTION(world_visit_reset, 0x226430)

// A list without its entries (the heap had no room) marks nothing.
void world_visit_mark(GuestContext&, u32 list, u32 item, s32 slot) {
  const u32 entries = mem_load32(list + WS_VISIT_ENTRIES - WS_VISIT_LIST);
  if (entries == 0) return;
  const u32 e = entries + VIS_BYTES * mem_load32(item + WI_INDEX);
  mem_store8(e + VIS_VISIBLE, 1);
  mem_store8(e + VIS_CAMERA_FLAG, slot >= 0 ? 1 : 0);
  mem_store32(e + VIS_CAMERA_INDEX, u32(slot));
}
GUEST_FUNCTION(world_visit_mark, 0x226490)

u32 world_is_flat(GuestContext&) { return mem_load8(WORLD_STATE + WS_FLAT); }
GUEST_FUNCTION(world_is_flat, 0x224f90)

// No table of flags (the heap had no room for it): no item is drawn.
u32 world_item_draw_enabled(GuestContext&, s32 item) {
  const u32 flags = mem_load32(WORLD_STATE + WS_DRAW_ENABLE);
  return flags != 0 ? mem_load8(flags + u32(item)) : 0;
}
GUEST_FUNCTION(world_item_draw_enabled, 0x224fa0)

void draw_vu1_set_camera(GuestContext&, u32 camera) { mem_store32(WORLD_VU1_CAMERA, camera); }
GUEST_FUNCTION(draw_vu1_set_camera, 0x221a40)

}  // namespace guest
