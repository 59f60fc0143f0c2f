// Task-pool tasks that hold a visual effect: one drawn for every view whose controller asks for
// it, one kept on the ground under its owner, one anchored to the camera controller's frame, and
// two that fade an effect parameter out over a duration. Each runs as a task node's step once
// per frame and ends by setting the node's remove-request bit.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sound/sound.h"
#include "guest/startup/attacher_tasks_private.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace startup;

namespace effect_tasks_detail {

// The owner's slot called when a kind-21 fade ends; the effect object's world-item slot.
constexpr u32 EF_OWNER_FADE_DONE = 64, EF_SET_ITEM = 44;
constexpr u32 VIEWFX_PARAM_COUNT = 7;

// The ground search's masks.
constexpr u32 EF_GROUND_MASK = 160, EF_GROUND_WORD68 = 8;
constexpr f32 EF_GROUND_LIFT = 1.0f, EF_GROUND_DEPTH = 300.0f;

u32 ef_controller(GuestContext& c) { return objslot_get(c, 0); }

void ef_release(GuestContext& c, u32 object) { handle_release_by_object(c, object, 1); }

// handle_create and handle_get_object as the task creators call them; 0 without an object.
u32 ef_create(GuestContext& c, s32 effect, u32 position, u32 rotation, u32 word) {
  const s32 handle = handle_create(c, effect, position, rotation, word, 1, -1.0f);
  return handle_get_object(c, handle);
}

inline void ef_set_xyz(u32 v, f32 x, f32 y, f32 z) {
  mem_storef(v, x);
  mem_storef(v + 4, y);
  mem_storef(v + 8, z);
}
inline f32 ef_lane(u32 v, u32 i) { return mem_loadf(v + 4 * i); }

// The fade of kinds 21 and 22: elapsed / duration (x / 0 gives the largest float) in [0, 1].
f32 ef_fade_advance(u32 node, f32 dt) {
  const f32 elapsed = fpu_add(mem_loadf(node + TFADE_ELAPSED), dt);
  mem_storef(node + TFADE_ELAPSED, elapsed);
  const f32 t = fpu_div(elapsed, mem_loadf(node + TFADE_DURATION));
  return fpu_min(fpu_max(t, 0.0f), 1.0f);
}

}  // namespace effect_tasks_detail

using namespace effect_tasks_detail;

// ---- creators and the stop method ----

u32 game_task_groundfx_start(GuestContext& c, u32 owner, s32 effect, s32 bank, s32 event,
                             f32 duration) {
  // No owner (a script's object the heap had no room for): no effect is kept under nothing.
  if (owner == 0) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[task] ground effect %d of no owner: not started\n", effect);
    return 0;
  }
  if (!rec_task_owner_usable(owner, "a ground effect")) return 0;
  const u32 node = rec_task_alloc(c, 0);
  if (node == 0) return 0;
  const u32 object = ef_create(c, effect, owner + GOBJ_POSITION, owner + AT_OBJ_ANGLES,
                               mem_load32(owner + AT_OBJ_WORLD_ITEM));
  if (object == 0) return 0;  // the node stays free
  if (bank != 0 && event != 0) {
    GuestFrame frame(c, SREQ_FRAME);
    const u32 request = frame.at(0);
    at_copy_quad(request + SREQ_POSITION, owner + GOBJ_POSITION);
    mem_store32(request + SREQ_WORD16, 0);
    mem_storef(request + SR_VOLUME_L, 0.0f);  // 0 dB, for an event that is not positional
    mem_storef(request + SR_VOLUME_R, 0.0f);
    mem_store32(request + SREQ_BANK, u32(bank));
    mem_store32(request + SREQ_EVENT, u32(event));
    mem_store8(request + SREQ_FLAG, 1);
    sound_play(c, request);
  }
  task_node_begin(node);
  mem_store32(node + TASK_VTABLE, VT_TASK_EFFECT);
  task_node_class(node, VT_TASK_GROUNDFX, TASK_KIND_GROUNDFX);
  mem_store32(node + GROUNDFX_OBJECT, object);
  mem_store32(node + GROUNDFX_WORD24, 0);
  mem_storef(node + GROUNDFX_DURATION, duration);
  mem_storef(node + GROUNDFX_ELAPSED, 0.0f);
  rec_task_attach(c, node, owner);
  return node;
}
GUEST_FUNCTION(game_task_groundfx_start, 0x19b7e0)

// The effect starts at the sum of the controller's two vectors; the owner is the first active
// player. Without a director (the heap had no room for it) there is nothing to anchor to.
u32 game_task_anchorfx_start(GuestContext& c, u32 offset, u32 rotation, s32 effect, f32 duration) {
  const u32 ctrl = ef_controller(c);
  if (ctrl == 0) return 0;
  const u32 node = rec_task_alloc(c, 0);
  if (node == 0) return 0;
  const u32 owner = registry_first_active_object(c);
  GuestFrame frame(c, 16);
  const u32 start = frame.at(0);
  using namespace vu0;
  lqc2(c, 1, ctrl + CTRL_VEC_A);
  lqc2(c, 2, ctrl + CTRL_VEC_B);
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, start);
  const u32 object = ef_create(c, effect, start, rotation, mem_load32(ctrl + CTRL_EFFECT_WORD));
  if (object == 0) return 0;
  task_node_begin(node);
  mem_store32(node + TASK_VTABLE, VT_TASK_EFFECT);
  task_node_class(node, VT_TASK_ANCHORFX, TASK_KIND_ANCHORFX);
  at_copy_quad(node + ANCHORFX_OFFSET, offset);
  mem_store32(node + ANCHORFX_OBJECT, object);
  mem_storef(node + ANCHORFX_DURATION, duration);
  mem_storef(node + ANCHORFX_ELAPSED, 0.0f);
  rec_task_attach(c, node, owner);
  return node;
}
GUEST_FUNCTION(game_task_anchorfx_start, 0x19bae0)

void game_task_anchorfx_stop(GuestContext& c, u32 node) {
  task_request_remove(node);
  ef_release(c, mem_load32(node + ANCHORFX_OBJECT));
  mem_store32(node + ANCHORFX_OBJECT, 0);
}
GUEST_FUNCTION(game_task_anchorfx_stop, 0x19ba90)

// ---- steps (a0 = node, f12 = frame time) ----

// Never ends by itself.
void game_task_viewfx_step(GuestContext& c, u32 node, f32) {
  for (s32 i = 0; i < objslot_count(c); ++i) {
    const u32 entry = objslot_get(c, i);
    if ((mem_load8(entry + CTRL_FLAGS) & CTRL_VIEW_DRAWN) != 0) {
      f32 p[VIEWFX_PARAM_COUNT];
      for (u32 k = 0; k < VIEWFX_PARAM_COUNT; ++k) p[k] = mem_loadf(node + VIEWFX_PARAMS + 4 * k);
      vu1draw_f_add_patch(c, node + VIEWFX_VECTOR, entry, p[0], p[1], p[2], p[3], p[4], p[5],
                          p[6]);
    }
    guest_back_edge(c, 0x19b600);
  }
}
GUEST_FUNCTION(game_task_viewfx_step, 0x19b600)

// Without ground under the owner the effect keeps its last position while its time runs.
void game_task_groundfx_step(GuestContext& c, u32 node, f32 dt) {
  const f32 elapsed = fpu_add(mem_loadf(node + GROUNDFX_ELAPSED), dt);
  mem_storef(node + GROUNDFX_ELAPSED, elapsed);
  const u32 object = mem_load32(node + GROUNDFX_OBJECT);
  if (mem_loadf(node + GROUNDFX_DURATION) < elapsed) {
    ef_release(c, object);
    task_request_remove(node);
    return;
  }
  const u32 owner = mem_load32(node + TASK_OWNER);
  GuestFrame frame(c, CQ_BYTES + 16);
  const u32 q = frame.at(0), hit = frame.at(CQ_BYTES);
  const u32 start = q + CQ_START, end = q + CQ_END, dir = q + CQ_DIR;
  at_copy_quad(start, owner + GOBJ_POSITION);
  ef_set_xyz(start, fpu_add(ef_lane(start, 0), 0.0f), fpu_add(ef_lane(start, 1), 0.0f),
             fpu_add(ef_lane(start, 2), EF_GROUND_LIFT));
  at_copy_quad(end, start);
  ef_set_xyz(end, fpu_sub(ef_lane(start, 0), 0.0f), fpu_sub(ef_lane(start, 1), 0.0f),
             fpu_sub(ef_lane(start, 2), EF_GROUND_DEPTH));
  ef_set_xyz(dir, fpu_sub(ef_lane(end, 0), ef_lane(start, 0)),
             fpu_sub(ef_lane(end, 1), ef_lane(start, 1)),
             fpu_sub(ef_lane(end, 2), ef_lane(start, 2)));
  mem_storef(dir + 12, 0.0f);
  mem_store32(q + CQ_TRI_EXCLUDE, EF_GROUND_MASK);
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  mem_store32(q + CQ_BODY_INCLUDE, EF_GROUND_WORD68);
  mem_store32(q + CQ_EXCLUDE_A, 0);
  mem_store32(q + CQ_EXCLUDE_B, 0);
  mem_store32(q + CQ_BODY_EXCLUDE, 0);
  coll_query_segment_ex(c, AT_COLLISION_BODIES, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  const f32 t = mem_loadf(q + CQ_T);
  at_copy_quad(hit, start);
  ef_set_xyz(hit, fpu_add(ef_lane(start, 0), fpu_mul(ef_lane(dir, 0), t)),
             fpu_add(ef_lane(start, 1), fpu_mul(ef_lane(dir, 1), t)),
             fpu_add(ef_lane(start, 2), fpu_mul(ef_lane(dir, 2), t)));
  obj_set_position(c, object, hit);
  obj_set_rotation(c, object, owner + AT_OBJ_ANGLES);
}
GUEST_FUNCTION(game_task_groundfx_step, 0x19b6a0)

// A duration of 0 or less lives until the stop method runs.
void game_task_anchorfx_step(GuestContext& c, u32 node, f32 dt) {
  const f32 elapsed = fpu_add(mem_loadf(node + ANCHORFX_ELAPSED), dt);
  mem_storef(node + ANCHORFX_ELAPSED, elapsed);
  const f32 duration = mem_loadf(node + ANCHORFX_DURATION);
  if (duration > 0.0f && elapsed > duration) {
    ef_release(c, mem_load32(node + ANCHORFX_OBJECT));
    task_request_remove(node);
    return;
  }
  const u32 ctrl = ef_controller(c);
  if (task_remove_requested(node) || ctrl == 0) return;
  const u32 object = mem_load32(node + ANCHORFX_OBJECT);
  GuestFrame frame(c, 96);
  const u32 m = frame.at(0), origin = frame.at(64), position = frame.at(80);
  for (u32 k = 0; k < 64; k += 4) mem_store32(m + k, mem_load32(ctrl + CTRL_FRAME + k));
  mat4_pretranslate_v(c, m, node + ANCHORFX_OFFSET);
  for (u32 k = 0; k < 16; k += 4) mem_store32(origin + k, 0);
  mat4_transform_point_persp(c, position, m, origin);
  obj_set_position(c, object, position);
  obj_vcall<void>(c, object, EF_SET_ITEM,
                   mem_load32(ctrl + CTRL_EFFECT_WORD));
}
GUEST_FUNCTION(game_task_anchorfx_step, 0x19b970)

// A parameter that no longer exists ends the fade without its end call.
void game_task_fade_step(GuestContext& c, u32 node, f32 dt) {
  const f32 t = ef_fade_advance(node, dt);
  const s32 set = tube_set_strand_fade(c, s32(mem_load32(node + TFADE_KEY)), 0, fpu_sub(1.0f, t));
  if (set == 0) {
    task_request_remove(node);
    return;
  }
  if (t >= 1.0f) {
    const u32 owner = mem_load32(node + TASK_OWNER);
    obj_vcall<void>(c, owner, EF_OWNER_FADE_DONE);
    task_request_remove(node);
  }
}
GUEST_FUNCTION(game_task_fade_step, 0x19c490)

void game_task_recfade_step(GuestContext& c, u32 node, f32 dt) {
  const f32 t = ef_fade_advance(node, dt);
  const u32 key = mem_load32(node + TFADE_KEY), param = mem_load32(node + TFADE_PARAM);
  if (tube_set_strand_fade(c, s32(key), s32(param), fpu_sub(1.0f, t)) == 0) {
    task_request_remove(node);
    return;
  }
  if (t >= 1.0f) {
    rec_handle_notify(c, s32(key), param);
    task_request_remove(node);
  }
}
GUEST_FUNCTION(game_task_recfade_step, 0x19c570)

}  // namespace guest
