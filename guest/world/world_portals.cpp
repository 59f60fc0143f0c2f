// Portals between world items: the camera's touch of a portal, the camera that looks out of a
// linked portal, the frame's view slots, the clear of render pass 0 under linked views, the
// script's open value and the segment test of the world's surface search.
#include "guest/display/display.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world_private.h"
#include "guest/world/world_view.h"

namespace guest {

using world::copy_qwords;

namespace {

u32 portal_array(u32 world) { return mem_load32(world + WD_PORTALS); }

// One segment test against a portal triangle; on a hit the query takes the hit fields.
bool segment_hit(GuestContext& c, u32 tri, u32 q, u32 origin, u32 dir, u32 front, u32 scratch) {
  if (vec3_segment_triangle(c, tri, origin, dir, scratch, scratch + 16) == 0) return false;
  mem_store32(q + CQ_ITEM, front);
  copy_qwords(q + CQ_NORMAL, scratch + 16, 1);
  mem_store32(q + CQ_T, mem_load32(scratch));
  mem_store32(q + CQ_TRI, tri);
  mem_store32(q + CQ_HIT, 1);
  return true;
}

}  // namespace

void world_portal_touch_test(GuestContext& c, u32 portal, u32 query) {
  GuestFrame frame(c, 32);
  const u32 x = frame.at(0), st = frame.at(16);
  for (u32 tri : {WP_TRI_0, WP_TRI_1}) {
    const u32 t = portal + tri;
    vec3_triangle_closest_point(c, 0, t, t + 16, t + 32, query + CQ_START, x, st, st + 4);
    using namespace coll_vec;
    const V3 d = sub(load(x), load(query + CQ_START));
    if (dot(d, d) <= mem_loadf(query + CQ_RADIUS_SQ)) mem_store32(query + CQ_HIT, 1);
  }
}
GUEST_FUNCTION(world_portal_touch_test, 0x226780)

u32 world_portal_link_camera(GuestContext& c, u32 world, u32 side, u32 portal, u32 src, u32 dst,
                             u32 out) {
  const s32 j = s32(mem_load32(portal + WP_LINK_0 + 4 * side));
  const s32 k = s32(mem_load32(portal + WP_LINK_SIDE_0 + 4 * side));
  if (j == -1 || k == -1) return 0;
  const u32 other = portal_array(world) + WP_BYTES * u32(j);
  camera_copy(c, dst, src);
  const u32 vp = src + WCAM_VIEWPORT;
  camera_set_viewport(c, dst, s32(mem_load16(vp + WVP_WIDTH)), s32(mem_load16(vp + WVP_HEIGHT)),
                      s32(mem_load16(vp + WVP_X)), s32(mem_load16(vp + WVP_Y)),
                      s32(mem_load16(vp + WVP_MODE)));
  // Near plane: moved out to the portal box when the whole box lies beyond it.
  using namespace coll_vec;
  const V3 lo = load(portal + WP_BOX_MIN), hi = load(portal + WP_BOX_MAX);
  const V3 size = sub(hi, lo);
  f32 e = size.x < size.y ? size.y : size.x;
  e = e < size.z ? size.z : e;
  GuestFrame frame(c, 16);
  camera_get_vec(c, frame.at(0), src);
  const f32 d = length(sub(scale(add(lo, hi), 0.5f), load(frame.at(0))));
  const f32 near = fpu_sub(d, e);
  if (near > mem_loadf(src + WCAM_NEAR)) camera_set_near(c, dst, near);
  copy_qwords(out, portal + WP_FRAME, 4);
  if (u32(k) == side) mat4_prerotate_z(c, out, WORLD_HALF_TURN);
  mat4_invert_rigid(c, out);
  mat4_mul_inplace(c, out, other + WP_FRAME);
  mat4_invert_rigid(c, out);
  camera_apply_transform(c, dst, out);
  camera_apply_viewport(c, dst);
  return 1;
}
GUEST_FUNCTION(world_portal_link_camera, 0x2275d0)

// A fifth view in one frame would be written past the four slots: it is refused (-1).
s32 world_view_slot_add(GuestContext& c, u32 state, u32 portal, u32 after, u32 before, u32 m) {
  const s32 n = s32(mem_load32(state + WS_SLOT_COUNT));
  if (n < 0 || n >= s32(VIEW_SLOT_LIMIT)) return -1;
  mem_store32(state + WS_SLOT_PORTALS + 4 * u32(n), portal);
  camera_copy(c, state + WS_SLOT_AFTER + WCAM_BYTES * u32(n), after);
  camera_copy(c, state + WS_SLOT_BEFORE + WCAM_BYTES * u32(n), before);
  copy_qwords(state + WS_SLOT_MATRICES + 64 * u32(n), m, 4);
  mem_store32(state + WS_SLOT_COUNT, u32(n + 1));
  return n;
}
GUEST_FUNCTION(world_view_slot_add, 0x2288b0)

u32 world_view_slot_camera(GuestContext&, s32 slot) {
  if (slot < 0 || slot >= s32(mem_load32(WORLD_STATE + WS_SLOT_COUNT))) return 0;
  return WORLD_STATE + WS_SLOT_AFTER + WCAM_BYTES * u32(slot);
}
GUEST_FUNCTION(world_view_slot_camera, 0x225660)

s32 world_view_slot_current(GuestContext&) { return s32(mem_load32(WORLD_STATE + WS_SLOT_CURRENT)); }
GUEST_FUNCTION(world_view_slot_current, 0x225810)

void world_view_slot_select(GuestContext&, s32 slot) {
  mem_store32(WORLD_STATE + WS_SLOT_CURRENT, u32(slot));
}
GUEST_FUNCTION(world_view_slot_select, 0x225820)

void world_view_pass_clear(GuestContext& c) {
  if (world_count_positive(c) != 0 && world_has_pass_index(c) != 0)
    disp_clear_surface(c, 0, 0, 0, 0);
}
GUEST_FUNCTION(world_view_pass_clear, 0x224fc0)

// An index past the portal array would write outside it: such an index is ignored.
void world_portal_set_open(GuestContext&, s32 portal, u32 value) {
  const u32 w = world_data();
  if (portal < 0 || w == 0 || portal_array(w) == 0) return;
  if (portal >= s32(mem_load32(w + WD_PORTAL_COUNT))) return;
  mem_store16(portal_array(w) + WP_BYTES * u32(portal) + WP_OPEN, u16(value & 0xff));
}
GUEST_FUNCTION(world_portal_set_open, 0x225840)

void world_portal_segment_test(GuestContext& c, u32 portal, u32 query) {
  GuestFrame frame(c, 48);
  const u32 scratch = frame.at(0), back = frame.at(32);
  for (u32 tri : {WP_TRI_0, WP_TRI_1}) {
    const u32 t = portal + tri;
    segment_hit(c, t, query, query + CQ_START, query + CQ_DIR, 1, scratch);
    if (mem_load32(query + CQ_HIT) != 0) continue;
    using namespace coll_vec;
    store4(back, scale(load(query + CQ_DIR), -1.0f), mem_loadf(query + CQ_DIR + 12));
    segment_hit(c, t, query, query + CQ_END, back, 0, scratch);
  }
}
GUEST_FUNCTION(world_portal_segment_test, 0x226680)

}  // namespace guest
