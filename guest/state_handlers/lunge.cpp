// Lunge: the object picks the nearest hostile living object around it, moves towards a point
// beside that target for the length of the state and, when the time is up, sends the target a
// strike message.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace lunge_detail {

using namespace mover;
using namespace handlers;

// The strike point beside the target, in its frame: T.pos + row0 x E+284 + row1 x E+288.
void strike_point(GuestContext& c, u32 t, u32 out) {
  using namespace vu0;
  // The offset has no z part. For a target whose first row is (0, 1, 0), a strike x of 2 puts the
  // point 2 along world y.
  c.vf[5].f[0] = lobj_def_f32(t, LDEF_STRIKE_X), c.vf[5].f[1] = lobj_def_f32(t, LDEF_STRIKE_Y);
  c.vf[5].f[2] = 0.0f, c.vf[5].f[3] = 0.0f;
  for (u32 i = 0; i < 3; ++i) lqc2(c, 1 + i, t + LOBJ_MATRIX + 16 * i);
  lqc2(c, 4, t + LOBJ_POSITION);
  vmulabc(c, XYZ, 1, 5, BX);
  vmaddabc(c, XYZ, 2, 5, BY);
  vmaddabc(c, XYZ, 3, 5, BZ);
  // vf0.w is 1, so this last step adds the target's position, whose w is kept.
  vmaddbc(c, XYZ, 4, 4, 0, BW);
  sqc2(c, 4, out);
}

void send_strike(GuestContext& c, u32 o, u32 t) {
  GuestFrame frame(c, 64);
  const u32 msg = frame.at(0);
  valued_message(msg, LUNGE_MSG_VTABLE, 11, LUNGE_MSG_BYTES, o, LUNGE_MSG_VALUE);
  mem_store32(msg + 48, LUNGE_MSG_WORD48);
  lobj_op(c, t, LOBJ_OP_MESSAGE, msg);
}

}  // namespace lunge_detail

using namespace lunge_detail;

s32 lunge_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  clip_start(c, o, mem_load32(p + LUNGE_ANIM), u32(-1), mem_load8(p + LUNGE_FLAG),
             mem_loadf(p + LUNGE_RATE));
  // lunge_update measures from this fixed start, so the speed does not shrink as the object closes
  // in.
  vec_copy(p + LUNGE_START, o + LOBJ_POSITION);
  mem_store32(p + LUNGE_TARGET, 0);
  mem_store8(p + LUNGE_ENGAGED, 0);
  const f32 radius = mem_loadf(LUNGE_RADIUS), height = mem_loadf(LUNGE_HEIGHT);
  // Distances are compared squared, and the limit drops to that of each nearer target found; at
  // equal distance the first one stays.
  f32 best = fpu_mul(radius, radius);
  GuestFrame frame(c, BSCAN_BYTES);
  const u32 scan = frame.at(0);
  vec_copy(scan + BSCAN_POINT, o + LOBJ_POSITION);
  // Subtracting -0.5 * height raises the scan's point by half the scan height: z 4 with height 3
  // gives 5.5.
  mem_storef(scan + BSCAN_POINT + 8,
             fpu_sub(mem_loadf(o + LOBJ_POSITION + 8), fpu_mul(-0.5f, height)));
  mem_storef(scan + BSCAN_RADIUS, radius);
  mem_storef(scan + BSCAN_HEIGHT, height);
  mem_store32(scan + BSCAN_MASK, LUNGE_MASK);
  pool384_collect_halfheight(c, COLL_BODY_POOL, scan);
  const u32 count = scan_count(scan + BSCAN_COUNT);
  for (u32 i = 0; i < count; ++i) {
    const u32 t = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    // The distance is taken in x and y alone; height matters just for the scan.
    const f32 dx = fpu_sub(mem_loadf(t + LOBJ_POSITION), mem_loadf(o + LOBJ_POSITION));
    const f32 dy = fpu_sub(mem_loadf(t + LOBJ_POSITION + 4), mem_loadf(o + LOBJ_POSITION + 4));
    const f32 d2 = fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
    // Only a large object is alive or targetable: another class's object is no candidate.
    if (d2 < best && obj_is_kind_of(c, t, CLASS_LARGE_OBJECT) && lobj_is_alive(c, t) != 0 &&
        flag(t, LOBJ_FLAGS488, F488_TARGETABLE) && obj_side_pair_test(c, o, t) != 0) {
      mem_store32(p + LUNGE_TARGET, t);
      best = d2;
      // Belongs to the target just stored, so it is rewritten with it. Without a target it keeps
      // its old value, which does no harm because lunge_update tests the target first.
      mem_store8(p + LUNGE_CHECK, flag(t, LOBJ_FLAGS494, F494_SPAWN_CHECK) ? 1 : 0);
    }
    guest_back_edge(c, 0x133bb0);
  }
  mem_store8(o + GOBJ_ROTATION_LOCK, 1);
  vec_zero(o + LOBJ_VELOCITY);
  model_obj_set_flag20(c, model_of(o), 1);
  return -1;
}
GUEST_FUNCTION(lunge_enter, 0x133bb0)

s32 lunge_update(GuestContext& c, u32, u32 runner, f32) {
  using namespace vu0;
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  // Movement has to be set anew on each update; without a target or out of reach the object stands
  // still.
  vec_zero(o + LOBJ_VELOCITY);
  u32 t = mem_load32(p + LUNGE_TARGET);
  // A target marked for this check is dropped once the spawn table no longer holds it, before its
  // address is used below.
  if (t != 0 && mem_load8(p + LUNGE_CHECK) != 0 &&
      spawntab_contains(c, t) == 0)
    mem_store32(p + LUNGE_TARGET, 0);
  t = mem_load32(p + LUNGE_TARGET);
  if (t == 0) return -1;
  // Goes out on each update that still has a target, not once per lunge.
  lobj_event(c, t, EV_LUNGE_TARGETED);
  const f32 time = mem_loadf(runner + RUNNER_TIME);
  const f32 lunge_time = lobj_def_f32(o, LDEF_LUNGE_TIME);
  if (lunge_time > time) {
    GuestFrame frame(c, 16);
    const u32 point = frame.at(0);
    strike_point(c, t, point);
    lqc2(c, 1, point);
    lqc2(c, 2, p + LUNGE_START);
    vsub(c, XYZ, 1, 1, 2);
    // A distance of 5 from start to point with a standoff of 1 leaves 4, and a lunge time of 0.5
    // makes the speed 8. Closer than the standoff, e is negative and the object moves backwards.
    const f32 e = fpu_sub(length(c, 3, 1), lobj_def_f32(o, LDEF_STANDOFF));
    const f32 speed = fpu_div(e, lunge_time);
    if (lobj_def_f32(o, LDEF_REACH) > e) {
      const f32 angle = vec3_xy_angle_between(c, o + LOBJ_POSITION, point);
      mem_store8(o + GOBJ_ROTATION_LOCK, 0);
      // The matrix rows are read after this turn, so that the velocity, set along the object's own
      // -y, points at the strike point.
      obj_reset_rotation(c, o, angle);
      c.vf[5].f[0] = 0.0f, c.vf[5].f[1] = fpu_neg(speed), c.vf[5].f[2] = 0.0f;
      for (u32 i = 0; i < 3; ++i) lqc2(c, 1 + i, o + LOBJ_MATRIX + 16 * i);
      vmulabc(c, XYZ, 1, 5, BX);
      vmaddabc(c, XYZ, 2, 5, BY);
      vmaddbc(c, XYZ, 3, 3, 5, BZ);  // w stays row 2's
      sqc2(c, 3, o + LOBJ_VELOCITY);
      // One update within reach is enough for the strike: leaving the reach later does not clear
      // this.
      mem_store8(p + LUNGE_ENGAGED, 1);
    }
  } else if (mem_load8(p + LUNGE_ENGAGED) != 0) {
    // Cleared so that the strike goes out once; the distance is not tested again at this moment.
    mem_store8(p + LUNGE_ENGAGED, 0);
    send_strike(c, o, t);
  }
  return -1;
}
GUEST_FUNCTION(lunge_update, 0x133dc0)

s32 lunge_exit(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  lobj_op(c, o, LOBJ_OP_212, runner);
  model_obj_set_flag20(c, model_of(o), 0);
  return -1;
}
GUEST_FUNCTION(lunge_exit, 0x134070)

u32 lunge_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  // No defaults are set here: after a failed read the later fields keep what they held, and the
  // result is 0.
  s.word(p + LUNGE_ANIM);
  s.flag(p + LUNGE_FLAG);
  s.real(p + LUNGE_RATE);
  return s.result();
}
GUEST_FUNCTION(lunge_read_fields, 0x1340c0)

}  // namespace guest
