// The camera director's record: the one-slot object table that finds it, the statics that travel
// with it (view-distance request, event flags), its projection from the field of view, the
// world-item probe along the eye's move, and the start and end of the slow-motion focus effect.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math_approx.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace ctrl_set_detail {
constexpr f32 RAD_TO_DEG = 57.295776f;  // 0x42652ee0
constexpr f32 NEAR_PLANE = 2.0f;
constexpr f32 SLOWMO_LENGTH = 0.9f;  // 0x3f666666
constexpr f32 SLOWMO_REAL_LIMIT = 10.0f;
}  // namespace ctrl_set_detail
using namespace ctrl_set_detail;

u32 objslot_add(GuestContext&, u32 object) {
  s32 count = s32(mem_load32(OBJSLOT_COUNT));
  if (count > 0) return 0;
  mem_store32(OBJSLOT_ENTRY0 + 4 * u32(count), object);
  mem_store32(OBJSLOT_COUNT, u32(count + 1));
  return 1;
}
GUEST_FUNCTION(objslot_add, 0x146810)

// Callers pass 0 or an index below the count.
u32 objslot_get(GuestContext&, s32 index) { return mem_load32(OBJSLOT_ENTRY0 + 4 * u32(index)); }
GUEST_FUNCTION(objslot_get, 0x146850, 0x146870)

s32 objslot_count(GuestContext&) { return s32(mem_load32(OBJSLOT_COUNT)); }
GUEST_FUNCTION(objslot_count, 0x146890)

void objslot_clear(GuestContext&) {
  mem_store32(OBJSLOT_ENTRY0, 0);
  mem_store32(OBJSLOT_COUNT, 0);
}
GUEST_FUNCTION(objslot_clear, 0x1468a0)

// Once per game start. The applied distance stays 1024 so the first frame applies the request.
void ctrl_statics_reset(GuestContext& c) {
  objslot_clear(c);
  mem_storef(CTRL_VIEW_DIST_REQUESTED, 1024.0f);
  mem_storef(CTRL_VIEW_DIST_APPLIED, 1024.0f);
  mem_store32(CTRL_EVENT_FLAGS, 0);
  u32 var = sys_var_find(c, CTRL_LONG_VIEW_VAR_NAME);
  if (var != 0 && mem_load32(var) == 1) {
    mem_store8(CTRL_VIEW_DIST_CHANGEABLE, 0);
    mem_storef(CTRL_VIEW_DIST_REQUESTED, 2000.0f);
  }
}
GUEST_FUNCTION(ctrl_statics_reset, 0x1467a0)

void ctrl_request_view_distance(GuestContext&, f32 distance) {
  if (mem_load8(CTRL_VIEW_DIST_CHANGEABLE) != 0) mem_storef(CTRL_VIEW_DIST_REQUESTED, distance);
}
GUEST_FUNCTION(ctrl_request_view_distance, 0x1468b0)

void ctrl_post_event(GuestContext&, u32 bits) {
  mem_store32(CTRL_EVENT_FLAGS, mem_load32(CTRL_EVENT_FLAGS) | bits);
}
GUEST_FUNCTION(ctrl_post_event, 0x1468d0)

u32 ctrl_event_flags(GuestContext&) { return mem_load32(CTRL_EVENT_FLAGS); }
GUEST_FUNCTION(ctrl_event_flags, 0x1468e0)

void ctrl_set_viewport(GuestContext& c, u32 set, u32 width, u32 height, u32 x, u32 y, u32 mode) {
  camera_set_viewport(c, set + PCS_CAMERA, s32(width), s32(height), s32(x), s32(y), s32(mode));
}
GUEST_FUNCTION(ctrl_set_viewport, 0x14b930)

void ctrl_set_subject(GuestContext&, u32 set, u32 object) {
  mem_store32(set + PCS_SUBJECT, object);
}
GUEST_FUNCTION(ctrl_set_subject, 0x14c010)

void ctrl_set_draw_camera(GuestContext& c, u32 set) { fxr_fog_set_camera(c, set); }
GUEST_FUNCTION(ctrl_set_draw_camera, 0x14dbd0)

// The horizontal angle whose half-tangent is aspect times the vertical half-tangent, with the
// game's arctangent polynomial.
f32 ctrl_fov_horizontal(GuestContext& c, f32 fov, f32 aspect) {
  f32 h = fpu_div(fpu_mul(fov, CTRL_DEG_TO_RAD), 2.0f);
  f32 t = fpu_div(tanf(c, h), fpu_div(1.0f, aspect));
  f32 u = t, base = 0.0f, sign = 1.0f;
  if (t > 1.0f) {
    u = fpu_div(1.0f, t), base = MATH_HALF_PI, sign = -1.0f;
  } else if (!(t > -1.0f)) {
    u = fpu_div(1.0f, t), base = -MATH_HALF_PI, sign = -1.0f;
  }
  f32 a = fpu_add(base, fpu_mul(sign, math_atan_poly(u)));
  return fpu_mul(fpu_mul(2.0f, a), RAD_TO_DEG);
}
GUEST_FUNCTION(ctrl_fov_horizontal, 0x14b420)

void ctrl_apply_projection(GuestContext& c, u32 set) {
  f32 fov = fpu_mul(mem_loadf(set + PCS_FOV), CTRL_DEG_TO_RAD);
  camera_set_projection(c, set + PCS_CAMERA, fov, mem_loadf(DISPLAY_ASPECT), mem_loadf(DISPLAY_VSCALE),
                        NEAR_PLANE, mem_loadf(set + PCS_VIEW_DISTANCE));
}
GUEST_FUNCTION(ctrl_apply_projection, 0x14d900)

void ctrl_apply_view_distance(GuestContext& c, u32 set, f32 distance) {
  mem_storef(set + PCS_VIEW_DISTANCE, distance);
  camera_set_far(c, set + PCS_CAMERA, distance);
}
GUEST_FUNCTION(ctrl_apply_view_distance, 0x14dbe0)

// The world item the camera is in follows the segment from the previous eye to the eye.
void ctrl_probe_world_item(GuestContext& c, u32 set) {
  GuestFrame frame(c, CQ_BYTES + 16 + 64);
  u32 q = frame.at(0), flag = frame.at(CQ_BYTES), m = frame.at(CQ_BYTES + 16);
  u8 start[16], end[16];
  mem_load128(start, set + PCS_PREV_EYE);
  mem_load128(end, set + PCS_EYE);
  mem_store128(q + CQ_START, start);
  mem_store128(q + CQ_END, end);
  for (u32 k = 0; k < 3; ++k)
    mem_storef(q + CQ_DIR + 4 * k,
               fpu_sub(mem_loadf(set + PCS_EYE + 4 * k), mem_loadf(set + PCS_PREV_EYE + 4 * k)));
  mem_store32(q + CQ_RADIUS, 0xffffffffu);
  mem_store32(q + CQ_EXCLUDE_A, 0);
  mem_store32(q + CQ_EXCLUDE_B, 0);
  mem_store32(q + CQ_BODY_EXCLUDE, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, 0);
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffffu);
  mem_store32(q + CQ_RADIUS_SQ, 0);
  mem_store32(q + CQ_HIT, 0);
  world_item_find_surface(c, s32(mem_load32(set + PCS_WORLD_ITEM)), q, flag, m);
  s32 hit_index = s32(mem_load32(q + CQ_ITEM));
  if (mem_load32(q + CQ_HIT) != 0 && hit_index >= 0)
    mem_store32(set + PCS_WORLD_ITEM, u32(hit_index));
}
GUEST_FUNCTION(ctrl_probe_world_item, 0x14bf80)

void ctrl_start_slowmo_focus(GuestContext& c, u32 set, u32 object) {
  input_reset_ports(c);
  if (set == 0) return;  // no director: the heap had no room for it

  mem_store8(set + PCS_SLOWMO_ACTIVE, 1);
  mem_store8(set + PCS_SLOWMO_STARTED, 1);
  mem_store8(set + PCS_SLOWMO_ENDED, 0);
  mem_store32(set + PCS_SLOWMO_SUBJECT, object);
  mem_storef(set + PCS_SLOWMO_TIME, SLOWMO_LENGTH);
  mem_storef(set + PCS_SLOWMO_LIMIT, SLOWMO_REAL_LIMIT);
}
GUEST_FUNCTION(ctrl_start_slowmo_focus, 0x14c9a0)

void ctrl_end_slowmo(GuestContext& c, u32 set) {
  mem_store8(set + PCS_SLOWMO_ACTIVE, 0);
  mem_store8(set + PCS_SLOWMO_ENDED, 1);
  if (mem_load32(CLOCK_PAUSE_A) != 0) sys_timer_resume_a(c);
  sys_timer_resume_b(c);
  vu1draw_n_set_flag(c, 0);
}
GUEST_FUNCTION(ctrl_end_slowmo, 0x14ca00)

f32 ctrl_near_plane(GuestContext& c) {
  reg_set_u32(c, R_V0, f32_bits(NEAR_PLANE));
  return NEAR_PLANE;
}
GUEST_FUNCTION(ctrl_near_plane, 0x14c530)

u32 ctrl_class_descriptor(GuestContext&) { return CTRL_CLASS_DESCRIPTOR; }
GUEST_FUNCTION(ctrl_class_descriptor, 0x14c540)

// Tail call of operation 20 of the table at a0+0; every other register passes through.
void ctrl_forward_slot20(GuestContext& c) {
  ps2_call_tail(c, cxx_vslot(reg_u32(c, R_A0), CTRL_OP_WORLD_ITEM));
}
GUEST_FUNCTION(ctrl_forward_slot20, 0x14c780, 0x150790)

}  // namespace guest
