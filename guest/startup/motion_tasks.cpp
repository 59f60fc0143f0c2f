// Task-pool tasks that hold no effect: a wobble that moves its owner along the sum of three sine
// waves, a view timeout that sends two named messages once a watched object has stayed out of
// the camera's view long enough, and a proximity watch that calls its owner's script functions
// when a registered player enters or leaves a sphere.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/startup/attacher_tasks_private.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace startup;

namespace motion_tasks_detail {

// The watched object receives the code-3 message only while this word is set.
constexpr u32 MT_WANTS_MESSAGE = 1392;
constexpr u32 MT_VOLUME_COMPONENT = 2;

// The two messages (script event messages): table, code, size, name; the code-3 one also names
// the watched object and its script instance at +32 and +36.
constexpr u32 MT_VT_OUT_OF_VIEW = 0x395400, MT_VT_NOTICE = 0x395410;
constexpr u16 MT_CODE_OUT_OF_VIEW = 3, MT_CODE_NOTICE = 1;
constexpr u16 MT_SIZE_OUT_OF_VIEW = 40, MT_SIZE_NOTICE = 32;
constexpr u32 MT_MSG_FRAME = 48;

struct MtWobbleChannel {
  u32 direction, frequency, phase;
};
// Channels 3, 2, 1: the order of the sum (v3 + v2) + v1.
constexpr MtWobbleChannel MT_WOBBLE[3] = {{WOBBLE_DIR3, WOBBLE_FREQ3, WOBBLE_PHASE3},
                                          {WOBBLE_DIR2, WOBBLE_FREQ2, WOBBLE_PHASE2},
                                          {WOBBLE_DIR1, WOBBLE_FREQ1, WOBBLE_PHASE1}};

struct MtVec3 {
  f32 x, y, z;
};

// The offset of the wobble at time t.
MtVec3 mt_wobble_offset(u32 node, f32 t) {
  MtVec3 sum{};
  for (u32 j = 0; j < 3; ++j) {
    const MtWobbleChannel& w = MT_WOBBLE[j];
    const f32 s = math_sin_approx(
        fpu_mul(fpu_add(mem_loadf(node + w.phase), t), mem_loadf(node + w.frequency)));
    const MtVec3 v{fpu_mul(mem_loadf(node + w.direction), s),
                   fpu_mul(mem_loadf(node + w.direction + 4), s),
                   fpu_mul(mem_loadf(node + w.direction + 8), s)};
    sum = j == 0 ? v : MtVec3{fpu_add(sum.x, v.x), fpu_add(sum.y, v.y), fpu_add(sum.z, v.z)};
  }
  return sum;
}

// A message header built on the stack: table, code, size, the name text and its hash, the
// words +16..+28 cleared.
void mt_build_message(GuestContext& c, u32 m, u32 vtable, u16 code, u16 size) {
  mem_store32(m, vtable);
  mem_store16(m + 4, code);
  mem_store16(m + 6, size);
  name_key_init(c, m, VIEWTIMEOUT_MESSAGE_NAME);
  for (u32 k = 16; k < 32; k += 4) mem_store32(m + k, 0);
}

void mt_deliver(GuestContext& c, u32 receiver, u32 message) {
  obj_vcall<void>(c, receiver, GOBJ_SLOT_MESSAGE, message);
}

// The squared distance of two points through VU0: difference, squares, the three-lane sum
// through the accumulator with (1, 1, 1, 1).
f32 mt_distance_sq(GuestContext& c, u32 a, u32 b) {
  using namespace vu0;
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vsub(c, XYZ, 3, 1, 2);
  vmul(c, XYZ, 3, 3, 3);
  vmaxbc(c, XYZW, 4, 0, 0, BW);
  vaddabc(c, X, 3, 3, BY);
  vmaddbc(c, X, 3, 4, 3, BZ);
  return lane(c, 3, 0);
}

void mt_call_script(GuestContext& c, u32 node, u32 name_word, u32 entering) {
  GuestFrame frame(c, 32);
  const u32 value = frame.at(0);
  script_value_object(c, value, mem_load32(entering + SCRIPTABLE_INSTANCE));
  const u32 owner = mem_load32(node + TASK_OWNER);
  script_call_values(c, mem_load32(owner + SCRIPTABLE_INSTANCE), mem_load32(node + name_word),
                     {value});
}

}  // namespace motion_tasks_detail

using namespace motion_tasks_detail;

void game_task_request_remove(GuestContext&, u32 node) { task_request_remove(node); }
GUEST_FUNCTION(game_task_request_remove, 0x19bc60)

// ---- wobble ----

// The owner moves by the change of the offset, so the wobble adds to its other motion; all
// frequencies 0 leave it where it is.
void game_task_wobble_step(GuestContext& c, u32 node, f32 dt) {
  const u32 owner = mem_load32(node + TASK_OWNER);
  // A wobble of no owner (a script gave no object) moves nothing: it removes itself, one line.
  if (owner == 0) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[task] wobble at %08x has no owner: removed\n", node);
    task_request_remove(node);
    return;
  }
  const f32 t = mem_loadf(node + WOBBLE_TIME);
  const MtVec3 before = mt_wobble_offset(node, t);
  const f32 later = fpu_add(t, dt);
  mem_storef(node + WOBBLE_TIME, later);
  const MtVec3 after = mt_wobble_offset(node, later);
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  at_copy_quad(p, owner + GOBJ_POSITION);
  mem_storef(p, fpu_add(mem_loadf(p), fpu_sub(after.x, before.x)));
  mem_storef(p + 4, fpu_add(mem_loadf(p + 4), fpu_sub(after.y, before.y)));
  mem_storef(p + 8, fpu_add(mem_loadf(p + 8), fpu_sub(after.z, before.z)));
  obj_set_position(c, owner, p);
}
GUEST_FUNCTION(game_task_wobble_step, 0x19bc80)

// ---- view timeout ----

u32 game_task_viewtimeout_init(GuestContext&, u32 node, u32 watched, u32 notify, f32 limit) {
  task_node_begin(node);
  task_node_class(node, VT_TASK_VIEWTIMEOUT, TASK_KIND_VIEWTIMEOUT);
  mem_store32(node + VIEWTIMEOUT_NOTIFY, notify);
  mem_store32(node + VIEWTIMEOUT_WATCHED, watched);
  mem_storef(node + VIEWTIMEOUT_LIMIT, limit);
  mem_storef(node + VIEWTIMEOUT_TIME, 0.0f);
  mem_store32(node + TASK_OWNER, watched);
  return node;
}
GUEST_FUNCTION(game_task_viewtimeout_init, 0x19c630)

u32 game_task_viewtimeout_start(GuestContext& c, u32 watched, u32 notify, f32 limit) {
  const u32 node = rec_task_alloc(c, 0);
  if (node == 0) return 0;
  game_task_viewtimeout_init(c, node, watched, notify, limit);
  rec_task_attach(c, node, watched);
  return node;
}
GUEST_FUNCTION(game_task_viewtimeout_start, 0x19c860)

// Only uninterrupted time out of view counts: a frame in view, or a watched object without a
// collision volume, starts the count again. A limit of 0 or less fires on the first step.
void game_task_viewtimeout_step(GuestContext& c, u32 node, f32 dt) {
  const u32 ctrl = objslot_get(c, 0);
  const u32 watched = mem_load32(node + VIEWTIMEOUT_WATCHED);
  const u32 volume = obj_find_component(c, watched, MT_VOLUME_COMPONENT);
  // Without a director (0) no time out of view is counted.
  if (volume != 0 && ctrl != 0 && volume_view_test(c, volume, ctrl, 0) == 0)
    mem_storef(node + VIEWTIMEOUT_TIME, fpu_add(mem_loadf(node + VIEWTIMEOUT_TIME), dt));
  else
    mem_storef(node + VIEWTIMEOUT_TIME, 0.0f);
  if (mem_loadf(node + VIEWTIMEOUT_LIMIT) > mem_loadf(node + VIEWTIMEOUT_TIME)) return;
  GuestFrame frame(c, 2 * MT_MSG_FRAME);
  const u32 out_of_view = frame.at(0), notice = frame.at(MT_MSG_FRAME);
  mt_build_message(c, out_of_view, MT_VT_OUT_OF_VIEW, MT_CODE_OUT_OF_VIEW, MT_SIZE_OUT_OF_VIEW);
  obj_set_linked(c, out_of_view, watched);
  if (mem_load32(watched + MT_WANTS_MESSAGE) != 0) mt_deliver(c, watched, out_of_view);
  const u32 notify = mem_load32(node + VIEWTIMEOUT_NOTIFY);
  if (notify != 0) {
    mt_build_message(c, notice, MT_VT_NOTICE, MT_CODE_NOTICE, MT_SIZE_NOTICE);
    mt_deliver(c, notify, notice);
  }
  task_request_remove(node);
}
GUEST_FUNCTION(game_task_viewtimeout_step, 0x19c6d0)

// ---- proximity ----

void game_task_proximity_init(GuestContext&, u32 node, u32 centre, u32 enter, u32 leave, u32 owner,
                              f32 radius) {
  task_node_begin(node);
  task_node_class(node, VT_TASK_PROXIMITY, TASK_KIND_PROXIMITY);
  at_copy_quad(node + PROXIMITY_CENTRE, centre);
  mem_storef(node + PROXIMITY_RADIUS2, fpu_mul(radius, radius));
  mem_store32(node + PROXIMITY_ENTER, enter);
  mem_store32(node + PROXIMITY_LEAVE, leave);
  mem_store8(node + PROXIMITY_INSIDE, 0);
  mem_store8(node + PROXIMITY_INSIDE + 1, 0);
  mem_store8(node + PROXIMITY_ENABLED, 1);
  mem_store32(node + TASK_OWNER, owner);
}
GUEST_FUNCTION(game_task_proximity_init, 0x19c8f0)

u32 game_task_proximity_start(GuestContext& c, u32 centre, u32 enter, u32 leave, u32 owner,
                              f32 radius) {
  const u32 node = rec_task_alloc(c, 0);
  if (node == 0) return 0;
  GuestFrame frame(c, 16);
  at_copy_quad(frame.at(0), centre);
  game_task_proximity_init(c, node, frame.at(0), enter, leave, owner, radius);
  rec_task_attach(c, node, owner);
  return node;
}
GUEST_FUNCTION(game_task_proximity_start, 0x19cb40)

// Enter and leave alternate per key; a point on the sphere counts as inside. A key without an
// object keeps its flag until an object is registered again.
void game_task_proximity_step(GuestContext& c, u32 node, f32) {
  if (mem_load8(node + PROXIMITY_ENABLED) == 0) return;
  for (s32 k = 0; k < registry_global_a(c); ++k) {
    const u32 object = registry_object_by_key(c, k);
    if (object != 0) {
      const f32 d2 = mt_distance_sq(c, object + GOBJ_POSITION, node + PROXIMITY_CENTRE);
      const f32 r2 = mem_loadf(node + PROXIMITY_RADIUS2);
      const u32 flag = node + PROXIMITY_INSIDE + u32(k);
      if (mem_load8(flag) == 0 && r2 >= d2) {
        mem_store8(flag, 1);
        mt_call_script(c, node, PROXIMITY_ENTER, object);
      }
      if (mem_load8(flag) == 1 && !(r2 >= d2)) {
        mem_store8(flag, 0);
        mt_call_script(c, node, PROXIMITY_LEAVE, object);
      }
    }
    guest_back_edge(c, 0x19c9a0);
  }
}
GUEST_FUNCTION(game_task_proximity_step, 0x19c9a0)

}  // namespace guest
