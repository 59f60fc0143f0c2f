// The states of an object held at its contact plane (O+2048: the wall's unit normal and
// offset). WallContact turns the object to the plane, snaps it to a fixed distance, notifies
// the nearest player and records an arrival value; its move sweeps a capsule (a hit owner gets a
// message), places the object from its model's root and, after a delay, lets gravity pull it
// along what a segment sweep finds. AnchoredFall shares the entry's first steps and places the
// object from the model's root while gravity grows its fall.
#include "guest/game_state/game_state.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/cue_module.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace contact_plane_detail {

using namespace mover;
using namespace handlers;

constexpr f32 ARRIVAL_BASE = 0.2f, ARRIVAL_SCALE = 0.5f;  // 0x3e4ccccd, 0x3f000000
constexpr f32 STEEP_WALL = 0.866f;                         // 0x3f5db22d: cos 30 degrees
constexpr f32 MESSAGE_DROP = 2.0f;
constexpr u32 FLOOR_MASK = 32, FLOOR_MASK_LATE = 33;

// Turns the object to the heading of the plane's reversed normal, through its rotation lock,
// and leaves the lock set.
void face_plane(GuestContext& c, u32 o) {
  GuestFrame frame(c, 32);
  const u32 zero = frame.at(0), normal = frame.at(16);
  vec_zero(zero);
  vec_copy(normal, o + LOBJ_CONTACT_PLANE);
  mem_store32(normal + 12, 0);
  const f32 a = vec3_xy_angle_between(c, zero, normal);
  mem_store8(o + GOBJ_ROTATION_LOCK, 0);
  obj_reset_rotation(c, o, a);
  mem_store8(o + GOBJ_ROTATION_LOCK, 1);
}

// The object marked as held (+488 bit 7), its word +212 cleared, and the nearest registered
// object told; that object is returned.
u32 hold_and_tell_nearest(GuestContext& c, u32 o, bool cues) {
  mem_store8(o + LOBJ_FLAGS488, mem_load8(o + LOBJ_FLAGS488) | F488_HELD);
  mem_store32(o + LOBJ_REFERENCE, 0);
  if (cues) cue_request(c, o, s32(CUE_WALL));
  const u32 nearest = registry_nearest_object(c, o + LOBJ_POSITION);
  if (nearest != 0) {
    registry_on_kind_event(c, nearest);
    if (cues) cue_request(c, nearest, s32(CUE_WALL_NEAREST));
  }
  return nearest;
}

void release_hold(u32 o) {
  mem_store8(o + LOBJ_FLAGS488, mem_load8(o + LOBJ_FLAGS488) & u8(~F488_HELD));
}

// dot(plane normal, p.xyz) + offset, through vf1..vf3.
f32 plane_distance_of(GuestContext& c, u32 o, u32 p) {
  using namespace vu0;
  lqc2(c, 1, o + LOBJ_CONTACT_PLANE);
  lqc2(c, 2, p);
  return fpu_add(dot_regs(c, 3, 1, 2), mem_loadf(o + LOBJ_CONTACT_PLANE + 12));
}

// vf6 = the rows of O (+48, +64, +80) applied to vf5's x, y, z.
void apply_rows(GuestContext& c, u32 o) {
  using namespace vu0;
  for (u32 i = 0; i < 3; ++i) lqc2(c, 1 + i, o + LOBJ_MATRIX + 16 * i);
  vmulabc(c, XYZ, 1, 5, BX);
  vmaddabc(c, XYZ, 2, 5, BY);
  vmaddbc(c, XYZ, 6, 3, 5, BZ);
}

// The capsule hit's message (code 6) to the object that owns the hit body.
void send_contact_message(GuestContext& c, u32 o, u32 entity, u32 component) {
  GuestFrame frame(c, WALL_MSG_BYTES);
  const u32 msg = frame.at(0);
  for (u32 i = 0; i < WALL_MSG_BYTES; i += 4) mem_store32(msg + i, 0);
  mem_store32(msg + OMSG_VTABLE, WALL_MSG_VTABLE);
  mem_store16(msg + OMSG_CODE, 6);
  mem_store16(msg + OMSG_SIZE, WALL_MSG_BYTES);
  mem_store32(msg + OMSG_SENDER, o);
  mem_storef(msg + 48, mem_loadf(component + COMPONENT_POINT));
  mem_storef(msg + 52, mem_loadf(component + COMPONENT_POINT + 4));
  mem_storef(msg + 56, fpu_sub(mem_loadf(component + COMPONENT_POINT + 8), MESSAGE_DROP));
  mem_storef(msg + 64, fpu_add(mem_loadf(component + COMPONENT_SIZE),
                               fpu_div(mem_loadf(entity + ENTITY_SIZE), 2.0f)));
  mem_store32(msg + 76, WALL_MSG_VALUE);
  mem_storef(msg + 80, 1.0f);
  const u32 owner = mem_load32(entity + ENTITY_OWNER);
  lobj_op(c, owner, LOBJ_OP_MESSAGE, msg);
}

// The segment sweep's hit: the step and the motion lose their part along the hit normal (vf7);
// the surface decides the event, and a steep wall becomes the new contact plane.
void slide_on_hit(GuestContext& c, u32 o, u32 q, u32 pos) {
  using namespace vu0;
  lqc2(c, 7, q + CQ_NORMAL);
  lqc2(c, 1, q + CQ_DIR);
  const f32 along = dot_regs(c, 2, 1, 7);
  lqc2(c, 3, pos);
  set_x(c, 4, along);
  vmulbc(c, XYZ, 4, 7, 4, BX);
  vsub(c, XYZ, 3, 3, 4);
  sqc2(c, 3, pos);
  const u32 tri = mem_load32(q + CQ_TRI);
  if (tri != 0) {
    if ((mem_load16(tri + TRI_FLAGS) & TRI_FLAG_SPECIAL) != 0) {
      lobj_event(c, o, EV_WALL_SPECIAL);
      const u32 effect = lobj_def_word(o, LDEF_EFFECT);
      if (effect != 0)
        handle_create(c, s32(effect), pos, o + LOBJ_ROTATION, mem_load32(o + LOBJ_WORLD_LINK), 0u, NO_EFFECT_FLOAT);
    } else if (mem_loadf(q + CQ_NORMAL + 8) <= STEEP_WALL) {
      lobj_event(c, o, EV_WALL_STEEP);
      vsub(c, XYZW, 5, 0, 0);
      vsub(c, X | Y, 5, 5, 7);  // (-N.x, -N.y, 0)
      normalize_xyz(c, 5, 6);
      lqc2(c, 1, o + LOBJ_POSITION);
      const f32 offset = fpu_sub(lobj_def_f32(o, LDEF_COLL_RADIUS), dot_regs(c, 2, 5, 1));
      sqc2(c, 5, o + LOBJ_CONTACT_PLANE);
      mem_storef(o + LOBJ_CONTACT_PLANE + 8, 0.0f);
      mem_storef(o + LOBJ_CONTACT_PLANE + 12, offset);
    } else {
      lobj_event(c, o, EV_WALL_FLOOR);
    }
  }
  lqc2(c, 7, q + CQ_NORMAL);
  lqc2(c, 1, o + LOBJ_VELOCITY);
  set_x(c, 4, dot_regs(c, 2, 1, 7));
  vmulbc(c, XYZ, 4, 7, 4, BX);
  vsub(c, XYZ, 1, 1, 4);
  sqc2(c, 1, o + LOBJ_VELOCITY);
}

}  // namespace contact_plane_detail

using namespace contact_plane_detail;

// ---- WallContact ----

s32 wallcontact_enter(GuestContext& c, u32, u32 runner) {
  using namespace vu0;
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  const u32 m = model_of(o);
  if (m != 0 && mem_load32(m + MODEL_DRAW_OBJECT) != 0 && s32(mem_load32(p + WALL_ANIM)) >= 0) {
    clip_start(c, o, mem_load32(p + WALL_ANIM), clip_arg(p + WALL_CLIP_ARG),
               mem_load8(p + WALL_FLAG), mem_loadf(p + WALL_RATE));
    model_obj_set_flag20(c, m, 1);
  }
  if (mem_load8(p + WALL_NO_TURN) == 0) face_plane(c, o);
  const u32 nearest = hold_and_tell_nearest(c, o, true);
  if (mem_load8(p + WALL_SWEEP) != 0) {
    if (flag(o, LOBJ_FLAGS489, F489_SPAWN)) {
      tagpool_spawn(c, o, s32(s16(mem_load16(o + LOBJ_SPAWN_KIND))));
      clear_flag(o, LOBJ_FLAGS489, F489_SPAWN);
    }
    if (s32(mem_load32(o + LOBJ_HEALTH)) > 0) {
      lobj_op(c, o, LOBJ_OP_NOTIFY);
      evlog_add_type3_pair2(c, o, nearest);
    }
    lobj_drop_reward(c, o, nearest);
  }
  // Snap to the plane at the definition's distance.
  GuestFrame frame(c, 16);
  const u32 pos = frame.at(0);
  vec_copy(pos, o + LOBJ_POSITION);
  const f32 d = plane_distance_of(c, o, pos);
  lqc2(c, 1, o + LOBJ_CONTACT_PLANE);
  lqc2(c, 2, pos);
  set_x(c, 3, fpu_sub(d, lobj_def_f32(o, LDEF_COLL_RADIUS)));
  vmulbc(c, XYZ, 1, 1, 3, BX);
  vsub(c, XYZ, 2, 2, 1);
  sqc2(c, 2, pos);
  obj_set_position(c, o, pos);
  // The arrival value from the motion plus the root offset.
  lqc2(c, 1, o + LOBJ_VELOCITY);
  lqc2(c, 2, model_root_motion(o));
  vadd(c, XYZ, 1, 1, 2);
  f32 arrival = fpu_add(ARRIVAL_BASE, fpu_mul(ARRIVAL_SCALE, length(c, 3, 1)));
  if (arrival > 1.0f) arrival = 1.0f;
  mem_storef(o + LOBJ_ARRIVAL, arrival);
  vec_zero(o + LOBJ_VELOCITY);
  return -1;
}
GUEST_FUNCTION(wallcontact_enter, 0x130690)

s32 wallcontact_move(GuestContext& c, u32, u32 runner, f32 dt) {
  using namespace vu0;
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  GuestFrame frame(c, 2 * CQ_BYTES + 32);
  const u32 q = frame.at(0), q2 = frame.at(CQ_BYTES), off = frame.at(2 * CQ_BYTES);
  const u32 pos = frame.at(2 * CQ_BYTES + 16);
  objkind_rotate_by_heading(c, off, o);
  // The capsule along the motion of the frame.
  query_clear(q);
  lqc2(c, 1, model_position(o));
  lqc2(c, 2, off);
  lqc2(c, 3, o + LOBJ_VELOCITY);
  set_x(c, 4, dt);
  vmulbc(c, XYZ, 3, 3, 4, BX);
  vadd(c, XYZ, 2, 2, 3);  // direction
  vmove(c, XYZW, 4, 1);
  vadd(c, XYZ, 4, 1, 2);
  sqc2(c, 1, q + CQ_START);
  sqc2(c, 2, q + CQ_DIR);
  sqc2(c, 4, q + CQ_END);
  mem_storef(q + CQ_RADIUS_H, lobj_def_f32(o, LDEF_COLL_RADIUS));
  mem_storef(q + CQ_RADIUS_V, fpu_sub(lobj_def_f32(o, LDEF_HEIGHT), RAISE));
  mem_store32(q + CQ_EXCLUDE_A, obj_find_component(c, o, COMPONENT_KEY_MOVER));
  mem_store32(q + CQ_BODY_INCLUDE, MASK68_BASE);
  coll_query_body_hit(c, COLL_BODY_POOL, q);
  if (mem_load32(q + CQ_HIT) != 0) {
    const u32 entity = mem_load32(q + CQ_BODY);
    const u32 component = entity != 0 ? obj_find_component(c, o, COMPONENT_KEY_MOVER) : 0;
    if (component != 0) send_contact_message(c, o, entity, component);
  }
  if (mem_load8(p + WALL_NO_PLACE) != 0) return -1;
  // The root offset, scaled by how far the object stands from the plane.
  const s32 i = fpu_cvt_w(plane_distance_of(c, o, o + LOBJ_POSITION));
  f32 k = fpu_div(fpu_cvt_s(guest::abs(c, i)), 2.0f);
  if (k > 1.0f) k = 1.0f;
  const f32 f = fpu_add(fpu_sub(1.0f, k), fpu_mul(k, mem_loadf(o + LOBJ_ARRIVAL)));
  lqc2(c, 5, model_root_motion(o));
  set_x(c, 4, f);
  vmulbc(c, XYZ, 5, 5, 4, BX);
  apply_rows(c, o);
  sqc2(c, 6, off);
  bool sweep = false, late = false;
  const f32 time = mem_loadf(runner + RUNNER_TIME);
  if (mem_load8(p + WALL_SWEEP) != 0 && time > mem_loadf(p + WALL_GRAVITY_DELAY)) {
    const f32 g = lobj_op<f32>(c, o, LOBJ_OP_GRAVITY);
    mem_storef(o + LOBJ_VELOCITY_Z, fpu_sub(mem_loadf(o + LOBJ_VELOCITY_Z), fpu_mul(dt, g)));
    sweep = true;
    late = time > mem_loadf(p + WALL_FLOOR_DELAY);
  }
  lqc2(c, 1, model_position(o));
  lqc2(c, 2, off);
  lqc2(c, 3, o + LOBJ_VELOCITY);
  set_x(c, 4, dt);
  vmulbc(c, XYZ, 3, 3, 4, BX);
  vmove(c, XYZW, 5, 1);
  vadd(c, XYZ, 5, 1, 2);
  vadd(c, XYZ, 5, 5, 3);
  sqc2(c, 5, pos);
  if (sweep) {
    query_clear(q2);
    vec_copy(q2 + CQ_START, model_position(o));
    vec_copy(q2 + CQ_END, pos);
    lqc2(c, 1, pos);
    lqc2(c, 2, model_position(o));
    vsub(c, XYZ, 1, 1, 2);
    sqc2(c, 1, q2 + CQ_DIR);
    mem_store32(q2 + CQ_TRI_INCLUDE, late ? FLOOR_MASK_LATE : FLOOR_MASK);
    coll_query_segment(c, q2);
    if (mem_load32(q2 + CQ_HIT) != 0) slide_on_hit(c, o, q2, pos);
  }
  obj_set_position(c, o, pos);
  return -1;
}
GUEST_FUNCTION(wallcontact_move, 0x130a30)

// An object without a model object has no model operation to call.
s32 wallcontact_exit(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), m = model_of(o);
  release_hold(o);
  model_op68(c, m);
  model_obj_set_flag20(c, m, 0);
  return -1;
}
GUEST_FUNCTION(wallcontact_exit, 0x130fa0)

u32 wallcontact_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  if (!(s.word(p + WALL_ANIM) && s.flag(p + WALL_FLAG) && s.real(p + WALL_RATE))) return 0;
  mem_storef(p + WALL_CLIP_ARG, -1.0f);
  mem_store8(p + WALL_NO_PLACE, 0);
  mem_store8(p + WALL_NO_TURN, 0);
  mem_storef(p + WALL_GRAVITY_DELAY, 0.0f);
  mem_store8(p + WALL_SWEEP, 1);
  mem_storef(p + WALL_FLOOR_DELAY, 1.0f);
  s.real(p + WALL_CLIP_ARG);
  s.flag(p + WALL_NO_PLACE);
  s.flag(p + WALL_NO_TURN);
  s.real(p + WALL_GRAVITY_DELAY);
  s.flag(p + WALL_SWEEP);
  s.real(p + WALL_FLOOR_DELAY);
  return s.result();
}
GUEST_FUNCTION(wallcontact_read_fields, 0x131010)

// ---- AnchoredFall ----

s32 anchoredfall_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  clip_start(c, o, mem_load32(p + FALL_ANIM), clip_arg(p + FALL_CLIP_ARG),
             mem_load8(p + FALL_FLAG), mem_loadf(p + FALL_RATE));
  if (mem_load8(p + FALL_NO_TURN) == 0) face_plane(c, o);
  const u32 nearest = hold_and_tell_nearest(c, o, false);
  if (mem_load32(o + LOBJ_HEALTH) != 0) {
    lobj_op(c, o, LOBJ_OP_NOTIFY);
    evlog_add_type3_pair2(c, o, nearest);
  }
  return -1;
}
GUEST_FUNCTION(anchoredfall_enter, 0x132400)

s32 anchoredfall_move(GuestContext& c, u32, u32 runner, f32 dt) {
  using namespace vu0;
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  if (mem_load8(p + FALL_NO_MOVE) != 0) return -1;
  GuestFrame frame(c, 32);
  const u32 pos = frame.at(0), r = frame.at(16);
  lqc2(c, 5, model_root_motion(o));
  apply_rows(c, o);  // R in vf6
  sqc2(c, 6, r);     // kept across the object's operation
  const f32 g = lobj_op<f32>(c, o, LOBJ_OP_GRAVITY);
  mem_storef(o + LOBJ_VELOCITY_Z, fpu_acc_madd(mem_loadf(o + LOBJ_VELOCITY_Z), dt, fpu_neg(g)));
  lqc2(c, 6, r);
  lqc2(c, 1, model_position(o));
  lqc2(c, 2, o + LOBJ_VELOCITY);
  set_x(c, 4, dt);
  vmulbc(c, XYZ, 2, 2, 4, BX);
  vadd(c, XYZ, 1, 1, 6);
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, pos);
  obj_set_position(c, o, pos);
  return -1;
}
GUEST_FUNCTION(anchoredfall_move, 0x1325a0)

s32 anchoredfall_exit(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  release_hold(o);
  model_op68(c, model_of(o));
  return -1;
}
GUEST_FUNCTION(anchoredfall_exit, 0x132690)

u32 anchoredfall_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  mem_store8(p + FALL_NO_MOVE, 0);
  mem_store8(p + FALL_NO_TURN, 0);
  ParamStream s(c, state);
  if (!(s.word(p + FALL_ANIM) && s.flag(p + FALL_FLAG) && s.real(p + FALL_RATE))) return 0;
  mem_storef(p + FALL_CLIP_ARG, -1.0f);
  s.real(p + FALL_CLIP_ARG);
  s.flag(p + FALL_NO_MOVE);
  s.flag(p + FALL_NO_TURN);
  return s.result();
}
GUEST_FUNCTION(anchoredfall_read_fields, 0x1326f0)

}  // namespace guest
