// The aim camera: it follows the large object a script names and frames the view from that
// object's current aim record. The camera stands at the record's camera point shifted across the
// screen plane by a smoothed screen offset, looking along the record's forward axis turned by a
// smoothed yaw and pitch within limits; the final frame goes back into the record, the world item
// the camera moved into is tracked and handed to the object, and the field of view is scaled by
// the record's zoom. Without an aiming target the previous view repeats.
// Built apart from the library's unity batches: the controller set's header shares names with
// the state handlers'.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/large_object/lobj_definition.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "guest/world/world.h"

namespace guest {

// The object the behaviour controller's main runner keeps for its current state
// (guest/state_handlers, whose header shares names with the controller set's).
u32 bctl_current_state_object(u32 controller, u32 bytes);

using namespace state_classes_2;

namespace acc_detail {

using namespace vu0;

constexpr f32 ACC_DEG_TO_RAD = 0.017453292f;  // 0x3c8efa35
constexpr f32 ACC_WIDTH_K = 1.12f, ACC_HEIGHT_K = 0.84f, ACC_SCREEN_RATE = 5.0f;

// A cell of the parameter record: 0 for a controller without one.
f32 acc_param(u32 ctrl, u32 field) {
  const u32 params = mem_load32(ctrl + CTRLB_PARAMS);
  return params != 0 ? mem_loadf(params + field) : 0.0f;
}
f32 acc_clamp(f32 v, f32 lo, f32 hi) { return fpu_min(fpu_max(v, lo), hi); }

// The followed object's aim record: the object its component's main machine keeps for its
// current state, when that state's object holds the record's words (a path ride's); none
// without a component, a current state, or in a state of another kind.
u32 acc_aim_record(u32 object) {
  return bctl_current_state_object(mem_load32(object + ACC_OBJ_COMPONENT), AIMR_BYTES);
}

// The aim frame's width or height: words of the frame owner, a ScriptType40 (0 for another
// object, which has no such words).
f32 acc_frame_extent(GuestContext& c, u32 owner, u32 field) {
  return owner != 0 && obj_is_kind_of(c, owner, ST40_CLASS) ? mem_loadf(owner + field) : 0.0f;
}

// dst.xyz = src.xyz through vf `r` (dst's w kept).
void acc_unit_into(GuestContext& c, u32 dst, u32 src) {
  lqc2(c, 1, src);
  normalize_xyz(c, 1, 5);
  sqc2(c, 1, dst);
}

}  // namespace acc_detail

using namespace acc_detail;

u32 acc_construct(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, ACC_TABLE, params);
  for (u32 k = ACC_YAW; k < ACC_BYTES; k += 4) mem_store32(ctrl + k, 0);
  return ctrl;
}
GUEST_FUNCTION(acc_construct, 0x2adfd0)

void acc_reset(GuestContext&, u32 ctrl) {
  for (u32 k = ACC_YAW; k < ACC_BYTES; k += 4) mem_store32(ctrl + k, 0);
}
GUEST_FUNCTION(acc_reset, 0x2ae010)

f32 acc_angle0(GuestContext&, u32 ctrl) { return fpu_mul(acc_param(ctrl, ACCP_FOV), ACC_DEG_TO_RAD); }
GUEST_FUNCTION(acc_angle0, 0x2ae4d0)

f32 acc_angle4(GuestContext&, u32 ctrl) {
  return fpu_mul(acc_param(ctrl, ACCP_YAW_LIMIT), ACC_DEG_TO_RAD);
}
GUEST_FUNCTION(acc_angle4, 0x2ae4f0)

f32 acc_angle8(GuestContext&, u32 ctrl) {
  return fpu_mul(acc_param(ctrl, ACCP_PITCH_LIMIT), ACC_DEG_TO_RAD);
}
GUEST_FUNCTION(acc_angle8, 0x2ae510)

u32 acc_target(GuestContext& c, u32 ctrl) {
  const u32 params = mem_load32(ctrl + CTRLB_PARAMS);
  if (params == 0) return 0;
  const u32 inst = script_instance_ptr(c, mem_load32(params + ACCP_TARGET));
  if (inst == 0 || (mem_load8(inst + ACC_INST_FLAGS) & ACC_INST_HAS_NATIVE) == 0) return 0;
  const u32 o = mem_load32(inst + ACC_INST_NATIVE);
  if (o == 0 || !obj_is_kind_of(c, o, ACC_CLASS_LARGE_OBJECT)) return 0;
  return o;
}
GUEST_FUNCTION(acc_target, 0x2ae550)

// The segment from `from` to `to` through the flagged surfaces of the current world item: the
// item it passes into becomes the current one.
void acc_track_item(GuestContext& c, u32 ctrl, u32 from, u32 to) {
  GuestFrame frame(c, CQ_BYTES + 16 + 64);
  const u32 q = frame.at(0), flag = frame.at(CQ_BYTES), m = frame.at(CQ_BYTES + 16);
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  ctrl_copy_qword(q + CQ_START, from);
  ctrl_copy_qword(q + CQ_END, to);
  for (u32 k = 0; k < 12; k += 4)
    mem_storef(q + CQ_DIR + k, fpu_sub(mem_loadf(to + k), mem_loadf(from + k)));
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffff);
  const u32 params = mem_load32(ctrl + CTRLB_PARAMS);
  if (params == 0) return;  // no record keeps the item
  world_item_find_surface(c, s32(mem_load32(params + ACCP_ITEM)), q, flag, m);
  if (mem_load32(q + CQ_HIT) != 0) mem_store32(params + ACCP_ITEM, mem_load32(q + CQ_ITEM));
}
GUEST_FUNCTION(acc_track_item, 0x2ae600)

u32 acc_step(GuestContext& c, u32 ctrl, u32 block) {
  if (mem_load8(block + CVS_KEEP) != 0) return 0;
  mem_storef(block + CVS_FOV, ctrl_param_float0(c, ctrl));
  mem_storef(block + CVS_ROLL, 0.0f);
  GuestFrame frame(c, 64 + 32);
  const u32 rot = frame.at(0), x = frame.at(64), l = frame.at(80);
  ctrl_copy_qword(x, block + CVS_EYE_NOW);
  ctrl_copy_qword(l, block + CVS_LOOK_AT_NOW);
  f32 value = 0.0f;

  const u32 o = acc_target(c, ctrl);
  const u32 m = o != 0 && obj_vcall<u32>(c, o, ACC_OBJ_OP_AIMING) != 0
                    ? acc_aim_record(o)
                    : 0;
  if (m != 0) {
    mem_storef(block + CVS_FOV, fpu_mul(ctrl_param_float0(c, ctrl), mem_loadf(m + AIMR_ZOOM)));
    ctrl_copy_qword(x, m + AIMR_POINT);
    value = mem_loadf(m + AIMR_VALUE);
    const u32 owner = mem_load32(m + AIMR_FRAME_OWNER);
    const f32 hw = fpu_div(acc_frame_extent(c, owner, AIMR_FRAME_WIDTH), 2.0f);
    const f32 hh = fpu_div(acc_frame_extent(c, owner, AIMR_FRAME_HEIGHT), 2.0f);
    const u32 dist = mem_load32(m + AIMR_DISTANCE_REC);
    const f32 d = lobj_def_record_f32(dist, AIMR_DIST_D);
    const f32 bias = lobj_def_record_f32(dist, AIMR_DIST_BIAS);

    // The screen extents at the frame distance, widened by the turn limits.
    const f32 p0 = acc_angle0(c, ctrl), p4 = acc_angle4(c, ctrl), p8 = acc_angle8(c, ctrl);
    const f32 half = fpu_div(p0, 2.0f);
    const f32 ex = fpu_add(hw, fpu_mul(fpu_mul(ACC_WIDTH_K, d), tanf(c, fpu_add(half, p4))));
    const f32 ey = fpu_add(hh, fpu_mul(fpu_mul(ACC_HEIGHT_K, d), tanf(c, fpu_add(half, p8))));
    const f32 nx = fpu_div(mem_loadf(m + AIMR_AIM_X), ex);
    const f32 ny = fpu_div(fpu_add(bias, mem_loadf(m + AIMR_AIM_Y)), ey);

    // Yaw and pitch toward the aim, within the limits.
    const f32 dt = mem_loadf(block + CVS_STEP);
    const f32 yaw_t = acc_clamp(fpu_mul(fpu_neg(p4), nx), fpu_neg(p4), p4);
    const f32 pitch_t = acc_clamp(fpu_mul(p8, ny), fpu_neg(p8), p8);
    const f32 yaw = math_angle_lerp_wrapped(c, mem_loadf(ctrl + ACC_YAW), yaw_t, dt,
                                            ctrl_param_float12(c, ctrl));
    const f32 pitch = math_angle_lerp_wrapped(c, mem_loadf(ctrl + ACC_PITCH), pitch_t, dt,
                                              ctrl_param_float16(c, ctrl));
    mem_storef(ctrl + ACC_YAW, yaw);
    mem_storef(ctrl + ACC_PITCH, pitch);
    mat4_identity(c, rot);
    mat4_rotate_axis(c, rot, m + AIMR_RIGHT, pitch);
    mat4_rotate_axis(c, rot, m + AIMR_UP, yaw);

    // The camera point shifted across the screen plane.
    const f32 sx = math_angle_lerp_wrapped(c, mem_loadf(ctrl + ACC_SCREEN_X), nx, dt, ACC_SCREEN_RATE);
    const f32 sy = math_angle_lerp_wrapped(c, mem_loadf(ctrl + ACC_SCREEN_Y), ny, dt, ACC_SCREEN_RATE);
    mem_storef(ctrl + ACC_SCREEN_X, sx);
    mem_storef(ctrl + ACC_SCREEN_Y, sy);
    const f32 kx = fpu_mul(hw, sx), ky = fpu_mul(hh, sy);
    for (u32 k = 0; k < 12; k += 4) {
      const f32 shifted = fpu_add(fpu_add(mem_loadf(m + AIMR_POINT + k),
                                          fpu_mul(mem_loadf(m + AIMR_RIGHT + k), kx)),
                                  fpu_mul(mem_loadf(m + AIMR_UP + k), ky));
      mem_storef(x + k, shifted);
    }

    // The turned axes; the look-at point one unturned-length forward.
    mat4_transform_point_persp(c, m + AIMR_OUT_FORWARD, rot, m + AIMR_FORWARD);
    mat4_transform_point_persp(c, m + AIMR_OUT_RIGHT, rot, m + AIMR_RIGHT);
    mat4_transform_point_persp(c, m + AIMR_OUT_UP, rot, m + AIMR_UP);
    ctrl_copy_qword(l, x);
    for (u32 k = 0; k < 12; k += 4)
      mem_storef(l + k, fpu_add(mem_loadf(x + k), mem_loadf(m + AIMR_OUT_FORWARD + k)));
    for (u32 axis : {AIMR_OUT_RIGHT, AIMR_OUT_FORWARD, AIMR_OUT_UP}) acc_unit_into(c, m + axis, m + axis);
    ctrl_copy_qword(m + AIMR_OUT_POINT, x);

    acc_track_item(c, ctrl, block + CVS_EYE_NOW, x);
    const u32 item = cxx_vcall<u32>(c, ctrl, CTRL_OP_WORLD_ITEM);
    obj_vcall<void>(c, o, ACC_OBJ_OP_ITEM, item);
  }
  ctrl_copy_qword(block + CVS_OUT_EYE, x);
  ctrl_copy_qword(block + CVS_OUT_LOOK_AT, l);
  mem_storef(block + CVS_ROLL, value);
  ctrl_copy_qword(block + CVS_EYE_NOW, x);
  ctrl_copy_qword(block + CVS_LOOK_AT_NOW, l);
  return 1;
}
GUEST_FUNCTION(acc_step, 0x2ae040)

u32 acc_get_descriptor(GuestContext&) { return ACC_DESCRIPTOR; }
GUEST_FUNCTION(acc_get_descriptor, 0x2ae690)

}  // namespace guest
