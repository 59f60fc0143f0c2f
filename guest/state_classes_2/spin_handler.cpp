// The spin: one animation, the heading unlocked and turned at a constant rate each frame. And the
// task that drives a float of a target's component 2 from how far its owner stands from the
// camera, linear between a near and a far distance.
#include "guest/pooled_records/pooled_records.h"
#include "guest/state_classes_2/stance_kit.h"

namespace guest {

using namespace stance_kit;

u32 sph_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  ParamStream s(c, state);
  if (!(s.word(d + SPH_ANIM) && s.flag(d + SPH_FLAG) && s.real(d + SPH_RATE) &&
        s.real(d + SPH_TURN_RATE)))
    return 0;
  mem_storef(d + SPH_ARG, -1.0f);
  s.real(d + SPH_ARG);
  return s.result();
}
GUEST_FUNCTION(sph_read_fields, 0x2aea20)

s32 sph_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  start_anim(c, o, mem_load32(d + SPH_ANIM), d, SPH_ARG, mem_load8(d + SPH_FLAG),
             mem_loadf(d + SPH_RATE), 0);
  mem_store8(o + STH_OBJ_LOCK, 0);
  return -1;
}
GUEST_FUNCTION(sph_enter, 0x2ae8e0)

s32 sph_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  fsm_state_update_common(c, o, o + LOBJ_VELOCITY, dt);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  const f32 turn = fpu_mul(dt, fpu_mul(mem_loadf(d + SPH_TURN_RATE), DEGREES));
  obj_reset_rotation(c, o, fpu_add(mem_loadf(o + LOBJ_HEADING), turn));
  return -1;
}
GUEST_FUNCTION(sph_update, 0x2ae970)

u32 sph_get_descriptor(GuestContext&, u32) { return SPH_DESCRIPTOR; }
GUEST_FUNCTION(sph_get_descriptor, 0x2aeb00)

u32 dvt_create(GuestContext& c, u32 target, u32 owner, f32 value_near, f32 value_far,
               f32 near_distance, f32 far_distance) {
  const u32 node = rec_task_alloc(c, DVT_BYTES);
  if (node == 0) return 0;
  task_node_begin(node);
  task_node_class(node, DVT_VTABLE_ADDRESS, DVT_KIND);
  mem_storef(node + DVT_VALUE_NEAR, value_near);
  mem_storef(node + DVT_VALUE_FAR, value_far);
  mem_storef(node + DVT_NEAR, near_distance);
  mem_storef(node + DVT_FAR, far_distance);
  mem_store32(node + DVT_TARGET, target);
  rec_task_attach(c, node, owner);
  return node;
}
GUEST_FUNCTION(dvt_create, 0x2ae7c0)

// A target that is a handle proxy hands the value to the object its handle names.
void dvt_step(GuestContext& c, u32 node) {
  using namespace vu0;
  const u32 set = objslot_get(c, 0);
  if (set == 0) return;  // no director, no eye to measure from: the value stays
  GuestFrame frame(c, 16);
  const u32 eye = frame.at(0);
  lqc2(c, 1, set + DVT_SET_EYE);
  lqc2(c, 2, set + DVT_SET_EYE_OFFSET);
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, eye);
  const u32 owner = mem_load32(node + TASK_OWNER);
  const f32 d = distance3(c, owner + LOBJ_POSITION, eye);
  const f32 near_distance = mem_loadf(node + DVT_NEAR);
  f32 k = fpu_div(fpu_sub(d, near_distance), fpu_sub(mem_loadf(node + DVT_FAR), near_distance));
  k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
  const f32 v0 = mem_loadf(node + DVT_VALUE_NEAR);
  const f32 value = fpu_add(v0, fpu_mul(fpu_sub(mem_loadf(node + DVT_VALUE_FAR), v0), k));
  u32 t = mem_load32(node + DVT_TARGET);
  if (obj_is_kind_of(c, t, DVT_PROXY_CLASS))
    t = handle_get_object(c, s32(mem_load32(t + DVT_PROXY_HANDLE)));
  if (t == 0) return;  // a released handle: no object to search
  const u32 comp = obj_find_component(c, t, DVT_COMPONENT_KEY);
  if (comp != 0) rec_comp2_set_f56(c, comp + DVT_COMPONENT_RECORD, value);
}
GUEST_FUNCTION(dvt_step, 0x2ae6a0)

}  // namespace guest
