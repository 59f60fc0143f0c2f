// How a controller becomes active: at once, or through a timed transition that blends the
// outgoing controller's view into the incoming one's, with a one-deep queue for a request that
// arrives while a transition runs. Also the view state every controller call receives, and the
// transition record that the blend reads.
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "runtime/host/diag.h"

namespace guest {
namespace ctrl_switch_detail {
constexpr f32 HOLD_DONE = 2.0f;
constexpr f32 MIN_REVERSE_DURATION = 0.1f;  // 0x3dcccccd

// The view outputs a controller wrote into the state become the set's view.
void take_view(u32 set, u32 state) {
  mem_storef(set + PCS_FOV, mem_loadf(state + CVS_FOV));
  mem_storef(set + PCS_ROLL, mem_loadf(state + CVS_ROLL));
  ctrl_copy_qword(set + PCS_EYE, state + CVS_OUT_EYE);
  ctrl_copy_qword(set + PCS_LOOK_AT, state + CVS_OUT_LOOK_AT);
}

void set_flag(u32 set, u32 bits, bool on) {
  u8 f = mem_load8(set + PCS_FLAGS);
  mem_store8(set + PCS_FLAGS, u8(on ? f | bits : f & ~bits));
}

void drop_hold(u32 set) {
  mem_storef(set + PCS_HOLD_TIME, HOLD_DONE);
  set_flag(set, PCSF_HOLD_LATCHED, false);
}

// A switch to no controller (an object's controller word of 0, a view saved before the director
// had one) is no switch: the director keeps its controller and its view.
bool no_controller(u32 set, u32 ctrl, const char* how) {
  if (ctrl != 0) return false;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[camera] a %s switch of the director at 0x%08x to no controller: nothing switched\n",
               how, set);
  return true;
}

// The controller's operation at `slot`, 0 when it has no table or the table holds 0 there.
u32 ctrl_op(u32 ctrl, u32 slot) {
  const u32 table = mem_load32(ctrl);
  return table != 0 ? mem_load32(table + slot) : 0;
}

// A controller whose table holds no activate operation (a word of 0) is not switched to: the
// director keeps its controller and its view.
bool no_activate(u32 set, u32 ctrl) {
  if (ctrl_op(ctrl, CTRL_OP_ACTIVATE) != 0) return false;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[camera] the controller at 0x%08x has no activate operation: the director at "
               "0x%08x switched nothing\n", ctrl, set);
  return true;
}

void links_disable(GuestContext& c, u32 ctrl) { ctrl_links_disable(c, ctrl); }
void links_enable(GuestContext& c, u32 ctrl) { ctrl_links_enable(c, ctrl); }

// A changed field of view or display aspect rebuilds the projection.
void refresh_projection(GuestContext& c, u32 set) {
  f32 fov = mem_loadf(set + PCS_FOV);
  f32 aspect = mem_loadf(DISPLAY_ASPECT);
  if (fov != mem_loadf(set + PCS_PREV_FOV) || mem_loadf(set + PCS_ASPECT) != aspect) {
    mem_storef(set + PCS_ASPECT, aspect);
    mem_storef(set + PCS_PREV_FOV, fov);
    mem_storef(set + PCS_FOV_H, ctrl_fov_horizontal(c, fov, aspect));
    ctrl_apply_projection(c, set);
  }
}
}  // namespace ctrl_switch_detail
using namespace ctrl_switch_detail;

void ctrl_get_focus(GuestContext&, u32 out, u32 set) { ctrl_copy_qword(out, set + PCS_FOCUS); }
GUEST_FUNCTION(ctrl_get_focus, 0x14c480)

// The pinned primary, else the first target that is not leaving. A pinned slot already released
// has no object any more: it gives (0,0,0,0) like every other missing primary.
void ctrl_get_primary_point(GuestContext&, u32 out, u32 set) {
  static const u8 zero[16] = {};
  s32 count = s32(mem_load32(set + PCS_TARGET_COUNT));
  s32 i = s32(mem_load32(set + PCS_PRIMARY_INDEX));
  if (count != 0 && i == -1) {
    for (s32 k = 0; k < count && k < s32(PCS_TARGET_SLOTS); ++k) {
      if (mem_load32(set + PCS_TARGET_LEAVING + 4 * u32(k)) == 0) {
        i = k;
        break;
      }
    }
  }
  u32 object = (count == 0 || i < 0 || i >= s32(PCS_TARGET_SLOTS))
                   ? 0
                   : mem_load32(set + PCS_TARGET_OBJ + 4 * u32(i));
  if (object == 0) {
    mem_store128(out, zero);
    return;
  }
  ctrl_copy_qword(out, object + GOBJ_VECTOR2);
}
GUEST_FUNCTION(ctrl_get_primary_point, 0x14c490)

void ctrl_view_state_fill(GuestContext& c, u32 state, u32 set, u32 flags, f32 step, f32 value) {
  ctrl_copy_qword(state + CVS_EYE, set + PCS_EYE);
  ctrl_copy_qword(state + CVS_LOOK_AT, set + PCS_LOOK_AT);
  ctrl_copy_qword(state + CVS_EYE_NOW, set + PCS_EYE);
  ctrl_copy_qword(state + CVS_LOOK_AT_NOW, set + PCS_LOOK_AT);
  ctrl_get_focus(c, state + CVS_FOCUS, set);
  ctrl_get_primary_point(c, state + CVS_PRIMARY_POINT, set);
  mem_store32(state + CVS_TARGET_POS, set + PCS_TARGET_POS);
  mem_store32(state + CVS_TARGET_OFFSET, set + PCS_TARGET_OFFSET);
  mem_store32(state + CVS_TARGET_RADIUS_H, set + PCS_TARGET_RADIUS_H);
  mem_store32(state + CVS_TARGET_RADIUS_V, set + PCS_TARGET_RADIUS_V);
  mem_store32(state + CVS_TARGET_COUNT, mem_load32(set + PCS_TARGET_COUNT));
  mem_store32(state + CVS_FLAGS, flags);
  mem_storef(state + CVS_STEP, step);
  mem_store32(state + CVS_SUBJECT, mem_load32(set + PCS_SUBJECT));
  mem_store32(state + CVS_FOV_H, mem_load32(set + PCS_FOV_H));
  mem_store32(state + CVS_VIEW_DISTANCE, mem_load32(set + PCS_VIEW_DISTANCE));
  mem_store8(state + CVS_PRINT, 0);
  mem_store8(state + CVS_KEEP, 0);
  mem_store32(state + CVS_FOV, mem_load32(set + PCS_FOV));
  mem_store32(state + CVS_ROLL, mem_load32(set + PCS_ROLL));
  mem_storef(state + CVS_VALUE, value);
  mem_store32(state + CVS_AT_MAX_BACKOFF, mem_load32(set + PCS_AT_MAX_BACKOFF));
  mem_store8(state + CVS_DONE, 0);
}

void ctrl_reset_weights(GuestContext&, u32 set) {
  u8 f = mem_load8(set + PCS_FLAGS);
  mem_store8(set + PCS_FLAGS, u8((f | PCSF_SETTLING) & ~PCSF_SETTLE_COUNT));
  s32 count = s32(mem_load32(set + PCS_TARGET_COUNT));
  for (s32 i = 0; i < count && i < s32(PCS_TARGET_SLOTS); ++i) {
    f32 rate = mem_loadf(set + PCS_TARGET_RATE + 4 * u32(i));
    mem_storef(set + PCS_TARGET_WEIGHT + 4 * u32(i), rate <= 0.0f ? 0.0f : 2.0f);
  }
}
GUEST_FUNCTION(ctrl_reset_weights, 0x14ce90)

void ctrl_switch_to(GuestContext& c, u32 set, u32 ctrl) {
  if (set == 0) return;  // no director: the heap had no room for it
  if (no_controller(set, ctrl, "direct") || no_activate(set, ctrl)) return;
  ctrl_reset_weights(c, set);
  ctrl_update_focus(c, set, 0.0f);
  u32 active = mem_load32(set + PCS_ACTIVE);
  if (active != 0) links_disable(c, active);
  mem_store32(set + PCS_ACTIVE, ctrl);
  mem_storef(set + PCS_CTRL_VALUE, 0.0f);
  drop_hold(set);
  GuestFrame frame(c, CVS_BYTES);
  u32 state = frame.at(0);
  ctrl_view_state_fill(c, state, set, CVSF_CUT, 0.0f, 0.0f);
  cxx_vcall<u32>(c, ctrl, CTRL_OP_ACTIVATE, state);
  take_view(set, state);
  set_flag(set, PCSF_TRANSITIONING, false);
  mem_store8(set + PCS_PENDING, 0);
  mem_store32(set + PCS_AT_MAX_BACKOFF, mem_load32(state + CVS_AT_MAX_BACKOFF));
  refresh_projection(c, set);
  // Without a world-item operation the director keeps its world item.
  if (ctrl_op(ctrl, CTRL_OP_WORLD_ITEM_FOR_VIEW) != 0)
    mem_store32(set + PCS_WORLD_ITEM, cxx_vcall<u32>(c, ctrl, CTRL_OP_WORLD_ITEM_FOR_VIEW, state));
  drop_hold(set);
  links_enable(c, ctrl);
}
GUEST_FUNCTION(ctrl_switch_to, 0x14c560)

void ctrl_switch_blended(GuestContext& c, u32 set, u32 ctrl, s32 kind, s32 int2, s32 int3,
                         s32 world_item, f32 duration, f32 float2, f32 float3) {
  if (set == 0) return;  // no director: the heap had no room for it
  if (no_controller(set, ctrl, "blended")) return;
  const u32 tr = set + PCS_TRANSITION;
  if (mem_load8(set + PCS_FLAGS) & PCSF_TRANSITIONING) {
    if (ctrl == field_get_w56(c, tr)) {
      mem_store8(set + PCS_PENDING, 0);
      return;
    }
    if (kind == 1) {
      mem_store8(set + PCS_PENDING, 0);
    } else if (ctrl == u32(field_get_w00(c, tr))) {
      // The running blend travels back from where it is.
      mem_store8(set + PCS_PENDING, 0);
      ctrl_transition_reverse(c, tr, set + PCS_EYE, set + PCS_LOOK_AT, duration,
                              mem_loadf(set + PCS_FOV), mem_loadf(set + PCS_ROLL));
      u32 active = mem_load32(set + PCS_ACTIVE);
      if (active != 0) links_disable(c, active);
      links_enable(c, ctrl);
      mem_store32(set + PCS_ACTIVE, ctrl);
      ctrl_apply_hold(c, set, set + PCS_EYE, set + PCS_LOOK_AT, 0.0f);
      return;
    } else {
      const u32 a = set + PCS_PENDING_ARGS;
      mem_store8(set + PCS_PENDING, 1);
      mem_store32(a + 0, ctrl);
      mem_store32(a + 4, u32(kind));
      mem_storef(a + 8, duration);
      mem_store32(a + 12, u32(int2));
      mem_storef(a + 16, float2);
      mem_store32(a + 20, u32(int3));
      mem_storef(a + 24, float3);
      mem_store32(a + 28, u32(world_item));
      return;
    }
  }
  u32 active = mem_load32(set + PCS_ACTIVE);
  if (active == ctrl) return;
  GuestFrame frame(c, 48);
  u32 e = frame.at(16), t = frame.at(32);
  ctrl_copy_qword(e, set + PCS_EYE);
  ctrl_copy_qword(t, set + PCS_LOOK_AT);
  if (active != 0) links_disable(c, active);
  links_enable(c, ctrl);
  ctrl_apply_hold(c, set, e, t, 0.0f);
  mem_store32(frame.at(0), u32(world_item));  // first stack word of the start
  ctrl_transition_start(c, tr, active, ctrl, kind, u32(int2), u32(int3), e, t, duration, float2,
                        float3, mem_loadf(set + PCS_FOV), mem_loadf(set + PCS_ROLL));
  mem_store32(set + PCS_ACTIVE, ctrl);
  set_flag(set, PCSF_TRANSITIONING, true);
  if (kind == 1) ctrl_reset_weights(c, set);
}
GUEST_FUNCTION(ctrl_switch_blended, 0x14c790)

void ctrl_transition_frame(GuestContext& c, u32 set, f32 step) {
  GuestFrame frame(c, CVS_BYTES);
  u32 state = frame.at(0);
  ctrl_view_state_fill(c, state, set, 0, step, mem_loadf(set + PCS_CTRL_VALUE));
  const u32 tr = set + PCS_TRANSITION;
  ctrl_transition_blend(c, tr, state);
  take_view(set, state);
  mem_store32(set + PCS_CTRL_VALUE, mem_load32(state + CVS_VALUE));
  mem_store32(set + PCS_AT_MAX_BACKOFF, mem_load32(state + CVS_AT_MAX_BACKOFF));
  if (mem_load8(state + CVS_DONE) != 0) {
    u32 active = field_get_w56(c, tr);
    mem_store32(set + PCS_ACTIVE, active);
    s32 w = s32(field_get_w92(c, tr));
    if (w == -1) {
      if (active != 0)
        mem_store32(set + PCS_WORLD_ITEM,
                    cxx_vcall<u32>(c, active, CTRL_OP_WORLD_ITEM_FOR_VIEW, state));
    } else {
      mem_store32(set + PCS_WORLD_ITEM, u32(w));
    }
    set_flag(set, PCSF_TRANSITIONING, false);
    if (mem_load8(set + PCS_PENDING) != 0) {
      mem_store8(set + PCS_PENDING, 0);
      const u32 a = set + PCS_PENDING_ARGS;
      ctrl_switch_blended(c, set, mem_load32(a), s32(mem_load32(a + 4)), s32(mem_load32(a + 12)),
                          s32(mem_load32(a + 20)), s32(mem_load32(a + 28)), mem_loadf(a + 8),
                          mem_loadf(a + 16), mem_loadf(a + 24));
    }
  }
  ctrl_modifiers_frame(c, set, step);
}
GUEST_FUNCTION(ctrl_transition_frame, 0x14d490)

void ctrl_view_push_active(GuestContext& c, u32 set) {
  ctrl_view_push(c, set, mem_load32(set + PCS_ACTIVE));
}
GUEST_FUNCTION(ctrl_view_push_active, 0x14ca50)

// The popped eye and look-at are not used: the blend starts from the current view.
void ctrl_view_pop_switch(GuestContext& c, u32 set, s32 kind, s32 int2, s32 int3, s32 world_item,
                          f32 duration, f32 float2, f32 float3) {
  if (set == 0) return;  // no director: the heap had no room for it
  GuestFrame frame(c, 48);
  u32 ctrl_out = frame.at(0), e = frame.at(16), t = frame.at(32);
  if (ctrl_view_pop(c, set, ctrl_out, e, t) != 0)
    ctrl_switch_blended(c, set, mem_load32(ctrl_out), kind, int2, int3, world_item, duration,
                        float2, float3);
  drop_hold(set);
}
GUEST_FUNCTION(ctrl_view_pop_switch, 0x14ca60)

void ctrl_switch_to_fixed(GuestContext& c, u32 set) {
  mem_store32(CTRL_STATIC_FIXED_ITEM, mem_load32(set + PCS_WORLD_ITEM));
  mem_store8(set + PCS_SHAKE_ON, 0);
  ctrl_end_slowmo(c, set);
  ctrl_switch_to(c, set, CTRL_STATIC_FIXED);
}
GUEST_FUNCTION(ctrl_switch_to_fixed, 0x14cb40)

// Transition record.

void ctrl_transition_start(GuestContext& c, u32 rec, u32 outgoing, u32 incoming, s32 mode, u32, u32,
                           u32 eye, u32 look_at, f32 duration, f32, f32, f32 fov, f32 roll) {
  u32 extra = mem_load32(reg_u32(c, R_SP));
  mem_store32(rec + CTR_OUTGOING, outgoing);
  mem_store32(rec + CTR_INCOMING, incoming);
  mem_store32(rec + CTR_MODE, u32(mode));
  mem_storef(rec + CTR_DURATION, duration);
  u32 k = mem_load32(rec + CTR_MODE) == 1 ? 1 : 0;
  mem_store32(rec + CTR_KIND1, k);
  mem_storef(rec + CTR_DURATION1, duration);
  mem_store32(rec + CTR_KIND2, k);
  mem_storef(rec + CTR_DURATION2, duration);
  mem_storef(rec + CTR_ELAPSED, 0.0f);
  mem_storef(rec + CTR_DIRECTION, 1.0f);
  ctrl_copy_qword(rec + CTR_EYE, eye);
  ctrl_copy_qword(rec + CTR_LOOK_AT, look_at);
  mem_storef(rec + CTR_FOV, fov);
  mem_storef(rec + CTR_ROLL, roll);
  mem_store32(rec + CTR_EXTRA, extra);
  cxx_vcall<void>(c, incoming, CTRL_OP_TRANSITION_BEGINS);
}
GUEST_FUNCTION(ctrl_transition_start, 0x146b50)

// A blend that had covered the fraction p of the old duration continues from there the other
// way, with (1 - p) of the new duration already counted as elapsed.
void ctrl_transition_reverse(GuestContext&, u32 rec, u32 eye, u32 look_at, f32 duration, f32 fov,
                             f32 roll) {
  u32 out = mem_load32(rec + CTR_OUTGOING);
  mem_store32(rec + CTR_OUTGOING, mem_load32(rec + CTR_INCOMING));
  mem_store32(rec + CTR_INCOMING, out);
  ctrl_copy_qword(rec + CTR_EYE, eye);
  ctrl_copy_qword(rec + CTR_LOOK_AT, look_at);
  mem_storef(rec + CTR_FOV, fov);
  mem_storef(rec + CTR_ROLL, roll);
  if (mem_loadf(rec + CTR_DURATION) == 0.0f) mem_storef(rec + CTR_DURATION, MIN_REVERSE_DURATION);
  f32 p = fpu_div(mem_loadf(rec + CTR_ELAPSED), mem_loadf(rec + CTR_DURATION));
  p = ctrl_clamp01(p);
  f32 q = fpu_sub(1.0f, p);
  mem_storef(rec + CTR_DURATION, duration);
  mem_storef(rec + CTR_DURATION1, duration);
  mem_store32(rec + CTR_DURATION2, mem_load32(rec + CTR_DURATION));
  mem_storef(rec + CTR_ELAPSED, fpu_mul(q, duration));
  mem_store32(rec + CTR_DIRECTION, mem_load32(rec + CTR_DIRECTION) ^ 0x80000000u);
}
GUEST_FUNCTION(ctrl_transition_reverse, 0x146bf0)

void ctrl_mat4_from_rows(GuestContext&, u32 out, u32 r0, u32 r1, u32 r2, u32 r3) {
  ctrl_copy_qword(out, r0);
  ctrl_copy_qword(out + 16, r1);
  ctrl_copy_qword(out + 32, r2);
  ctrl_copy_qword(out + 48, r3);
}
GUEST_FUNCTION(ctrl_mat4_from_rows, 0x146b10)

}  // namespace guest
