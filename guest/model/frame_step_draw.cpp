// The model object's frame step (follow the owner, advance time, hand back root motion), pose,
// draw of its bound mesh groups, release of the bound elements, bounds, time and decal count.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model/model.h"
#include "guest/render_lists/render_lists.h"

namespace guest {

void model_obj_apply_root_motion(GuestContext& c, u32 obj, u32 hold, f32 time) {
  if (!model_obj_ready(obj)) return;
  const u32 owner = mem_load32(obj + MO_OWNER);
  for (u32 i = 0; i < 12; i += 4)
    mem_store32(obj + MO_WORLD_TRANSLATION + i, mem_load32(owner + GOBJ_POSITION + i));
  model_obj_set_time(c, obj, time);
  const u32 inst = mem_load32(obj + MO_INSTANCE);
  const u64 d_lo = mem_load64(inst + MINST_ROOT_MOTION), d_hi = mem_load64(inst + MINST_ROOT_MOTION + 8);
  mem_store64(inst + MINST_ROOT_MOTION, 0);
  mem_store64(inst + MINST_ROOT_MOTION + 8, 0);
  mem_store64(obj + MO_ROOT_MOTION, d_lo);
  mem_store64(obj + MO_ROOT_MOTION + 8, d_hi);
  if (hold != 0) return;
  const f32 dx = mem_loadf(obj + MO_ROOT_MOTION), dy = mem_loadf(obj + MO_ROOT_MOTION + 4);
  const f32 dz = mem_loadf(obj + MO_ROOT_MOTION + 8);
  // Only the comparison of the length with 0 matters: the root of the sum is above 0 exactly
  // when the sum is.
  const f32 sum = fpu_add(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)), fpu_mul(dz, dz));
  if (!(sum > 0.0f)) return;
  using namespace vu0;
  const u32 m = owner + GOBJ_MATRIX;
  lqc2(c, 1, obj + MO_ROOT_MOTION);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 4 + r, m + 16 * r);
  vmulabc(c, XYZW, 4, 1, BX);
  vmaddabc(c, XYZW, 5, 1, BY);
  vmaddabc(c, XYZW, 6, 1, BZ);
  vmaddbc(c, XYZW, 2, 7, 0, BW);
  GuestFrame frame(c, 16);
  sqc2(c, 2, frame.at(0));
  obj_set_position(c, owner, frame.at(0));
}
GUEST_FUNCTION(model_obj_apply_root_motion, 0x233ee0)

void model_obj_update_pose(GuestContext& c, u32 obj) {
  if (!model_obj_ready(obj)) return;
  const u32 owner = mem_load32(obj + MO_OWNER);
  GuestFrame frame(c, MAT4_BYTES);
  const u32 m = frame.at(0);
  for (u32 i = 0; i < MAT4_BYTES; i += 8) mem_store64(m + i, mem_load64(owner + GOBJ_MATRIX + i));
  model_pose_update(c, mem_load32(obj + MO_INSTANCE), m, 0);
}
GUEST_FUNCTION(model_obj_update_pose, 0x234030)

// The groups are drawn with the current draw object, which draws from the instance: without
// either (the heap had no room for it) nothing is drawn. They are the model's own: the registry
// reads their owner as its draw object.
void model_obj_draw(GuestContext& c, u32 obj, u32 camera, u32 arg_b, u32 arg_c) {
  if (!model_obj_ready(obj) || mem_load32(obj + MO_DRAW_OBJECT) == 0) return;
  mem_store32(obj + MO_CAMERA, camera);
  mem_store32(obj + MO_DRAW_ARG, arg_b);
  dtype_set_current(c, camera, 0);
  const s32 n = s32(mem_load32(obj + MO_MAIN_GROUP_COUNT));
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x2340c0)) {
    const u32 g = mem_load32(obj + MO_MAIN_GROUPS) + MGROUP_BYTES * u32(i);
    if (mem_load32(g + MGROUP_LAYER) == MGROUP_ALT_LAYER &&
        (mem_load8(obj + MO_FLAGS) & MOF_ALT_LAYER) == 0)
      continue;
    dtype_process_model_item(c, g, arg_c, mem_load32(obj + MO_DRAW_OBJECT), arg_b);
  }
  if (model_obj_decal_count(c, obj) > 0) {
    const s32 k = s32(mem_load32(obj + MO_DECAL_GROUP_COUNT));
    for (s32 i = 0; i < k; ++i, guest_back_edge(c, 0x2340c0)) {
      const u32 g = mem_load32(obj + MO_DECAL_GROUPS) + MGROUP_BYTES * u32(i);
      dtype_process_model_item(c, g, arg_c, mem_load32(obj + MO_DRAW_OBJECT), arg_b);
    }
  }
  if (mem_load8(obj + MO_GROUND_MARK) != 0) {
    const u32 owner = mem_load32(obj + MO_OWNER);
    vu1draw_j_drop_add(c, mem_loadf(owner + GOBJ_POSITION), mem_loadf(owner + GOBJ_POSITION + 4),
                       f32_from_bits(GROUND_MARK_VALUE_BITS));
  }
}
GUEST_FUNCTION(model_obj_draw, 0x2340c0)

void model_obj_release_elements(GuestContext& c, u32 obj) {
  const s32 n = s32(mem_load32(obj + MO_MAIN_GROUP_COUNT));
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x233d70)) {
    const u32 g = mem_load32(obj + MO_MAIN_GROUPS) + MGROUP_BYTES * u32(i);
    const s32 k = s32(mem_load32(g + MGROUP_ELEMENT_COUNT));
    for (s32 e = 0; e < k; ++e, guest_back_edge(c, 0x233d70))
      dtype_batch_release(c, mem_load32(g + MGROUP_ELEMENTS) + MELEM_BYTES * u32(e));
  }
}
GUEST_FUNCTION(model_obj_release_elements, 0x233d70)

// Without an instance the box is the point where m places the model.
void model_obj_refresh_bounds(GuestContext& c, u32 obj, u32 m, u32 out_min, u32 out_max) {
  if (model_obj_has_instance(obj)) {
    model_bounds_transform(c, mem_load32(obj + MO_INSTANCE), m, out_min, out_max);
    return;
  }
  model_bounds_point(m, out_min, out_max);
}
GUEST_FUNCTION(model_obj_refresh_bounds, 0x234640)

// Without an instance there is no box computed.
void model_obj_get_bounds(GuestContext&, u32 obj, u32 out_min, u32 out_max, u32 origin) {
  const u32 inst = mem_load32(obj + MO_INSTANCE);
  for (u32 i = 0; i < 16 && inst != 0; i += 8) {
    mem_store64(out_min + i, mem_load64(inst + MINST_REF_BOX_MIN + i));
    mem_store64(out_max + i, mem_load64(inst + MINST_REF_BOX_MAX + i));
  }
  if (inst == 0 || mem_load32(out_min) == 0x7f7fffff) {  // no box computed yet
    const f32 lo[4] = {-3.0f, -3.0f, 0.0f, 0.0f}, hi[4] = {3.0f, 3.0f, 6.0f, 0.0f};
    for (u32 i = 0; i < 4; ++i) {
      mem_storef(out_min + 4 * i, lo[i]);
      mem_storef(out_max + 4 * i, hi[i]);
    }
  }
  const u32 at = origin != 0 ? origin : mem_load32(obj + MO_OWNER) + GOBJ_POSITION;
  for (u32 i = 0; i < 12; i += 4) {
    const f32 o = mem_loadf(at + i);
    mem_storef(out_min + i, fpu_add(mem_loadf(out_min + i), o));
    mem_storef(out_max + i, fpu_add(mem_loadf(out_max + i), o));
  }
}
GUEST_FUNCTION(model_obj_get_bounds, 0x2348c0)

void model_obj_set_time(GuestContext& c, u32 obj, f32 seconds) {
  const f32 ms = fpu_mul(seconds, 1000.0f);
  // The compiler's float to unsigned conversion.
  const u32 t = ms < 2147483648.0f ? u32(fpu_cvt_w(ms))
                                   : (u32(fpu_cvt_w(fpu_sub(ms, 2147483648.0f))) | 0x80000000u);
  if (model_obj_has_instance(obj)) model_set_frame(c, mem_load32(obj + MO_INSTANCE), t);
  const u32 second = mem_load32(obj + MO_SECOND_INSTANCE);
  if (second != 0) morph_ctrl_update(c, second, s32(t));
}
GUEST_FUNCTION(model_obj_set_time, 0x235fb0)

s32 model_obj_decal_count(GuestContext&, u32 obj) {
  return s32(mem_load32(obj + MO_DECAL_COUNTS) + mem_load32(obj + MO_DECAL_COUNTS + 4) +
             mem_load32(obj + MO_DECAL_COUNTS + 8));  // the sum wraps as the guest's does
}
GUEST_FUNCTION(model_obj_decal_count, 0x2359b0)

}  // namespace guest
