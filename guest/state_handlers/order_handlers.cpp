// The small four-operation handler classes (the others of their operations are shared bodies):
// the target-query refresh, the proximity events against the first player, the query-kind swap,
// and the update of the state that carries out a script's order from the behaviour controller.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace order_handlers_detail {

using namespace mover;
using namespace handlers;

constexpr f32 FACING_LIMIT = 0.99f;  // 0x3f7d70a4
constexpr u32 QUERY_KIND_FORCED = 1;
constexpr u32 ORDER_MODE_FORCE_TARGET = 8;

f32 radius_of(u32 o) { return lobj_def_f32(o, LDEF_RADIUS); }

// |b.pos - a.pos| over x, y (and z when `with_z`), through vf1..vf3 and Q.
f32 distance(GuestContext& c, u32 a, u32 b, bool with_z) {
  using namespace vu0;
  lqc2(c, 1, b + LOBJ_POSITION);
  lqc2(c, 2, a + LOBJ_POSITION);
  vsub(c, XYZ, 1, 1, 2);
  if (!with_z) c.vf[1].f[2] = 0.0f;
  return length(c, 3, 1);
}

void set_condition(GuestContext& c, u32 o, u32 n) {
  native_bytearray_set(c, mem_load32(mem_load32(o + LOBJ_CONTROLLER) + BCTL_CONDITIONS), s32(n), 1);
}
bool condition(GuestContext& c, u32 o, u32 n) {
  return native_bytearray_get(c, mem_load32(mem_load32(o + LOBJ_CONTROLLER) + BCTL_CONDITIONS), s32(n)) != 0;
}

// Facing: the unit heading (sin h, -cos h) against the unit direction to T, over x and y.
bool faces(GuestContext& c, u32 o, u32 t) {
  using namespace vu0;
  const f32 h = mem_loadf(o + LOBJ_HEADING);
  const f32 fy = fpu_neg(math_sin_approx(fpu_add(h, MATH_HALF_PI)));
  const f32 fx = math_sin_approx(h);
  c.vf[4].f[0] = fx, c.vf[4].f[1] = fy, c.vf[4].f[2] = 0.0f, c.vf[4].f[3] = 0.0f;
  normalize_xyz(c, 4, 3);
  lqc2(c, 5, t + LOBJ_POSITION);
  lqc2(c, 1, o + LOBJ_POSITION);
  vsub(c, XYZW, 6, 0, 0);
  vsub(c, X | Y, 6, 5, 1);
  normalize_xyz(c, 6, 3);
  return dot_regs(c, 3, 4, 6) > FACING_LIMIT;
}

// The order's report (code 3) to the order object.
void report(GuestContext& c, u32 o, u32 order, u32 name) {
  GuestFrame frame(c, 48);
  send_code3_message(c, frame.at(0), order, o, name);
}

}  // namespace order_handlers_detail

using namespace order_handlers_detail;

s32 query_refresh_update(GuestContext& c, u32, u32 runner, f32) {
  if (const u32 query = mem_load32(object_of(runner) + LOBJ_QUERY)) objkind_query_revalidate(c, query);
  return -1;
}
GUEST_FUNCTION(query_refresh_update, 0x1356b0, 0x135710)

s32 proximity_event_update(GuestContext& c, u32, u32 runner, f32) {
  const u32 o = object_of(runner);
  const u32 t = registry_first_active_object(c);
  if (t == 0) {
    for (u32 ev : {EV_NEAR_A, EV_NEAR_B, EV_NEAR_C}) lobj_event(c, o, ev);
    return -1;
  }
  const f32 ro = radius_of(o), rt = radius_of(t);
  const f32 mid = mem_loadf(o + LOBJ_EVENT_DISTANCES + 4);
  f32 d;
  if (!flag(t, LOBJ_FLAGS489, F489_HORIZONTAL)) {
    d = distance(c, o, t, true);
  } else {
    d = distance(c, o, t, false);
    if (!(mid >= d)) d = distance(c, o, t, true);
  }
  const f32 gap = fpu_sub(d, fpu_add(ro, rt));
  for (u32 i = 0; i < 3; ++i)
    if (mem_loadf(o + LOBJ_EVENT_DISTANCES + 4 * i) > gap) lobj_event(c, o, EV_NEAR_A + i);
  return -1;
}
GUEST_FUNCTION(proximity_event_update, 0x1357f0)

// An object the heap gave no query record has no query kind to swap.
s32 query_kind_swap_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  model_op68(c, model_of(o));
  const u32 query = mem_load32(o + LOBJ_QUERY), d = state_data(runner);
  if (query == 0 || d == 0) return -1;
  mem_store32(d + PARAMS_FLAGS, mem_load32(query + QUERY_KIND));
  mem_store32(query + QUERY_KIND, QUERY_KIND_FORCED);
  return -1;
}
GUEST_FUNCTION(query_kind_swap_enter, 0x136240)

s32 query_kind_swap_restore(GuestContext&, u32, u32 runner) {
  const u32 query = mem_load32(object_of(runner) + LOBJ_QUERY), d = state_data(runner);
  if (query == 0 || d == 0) return -1;
  mem_store32(query + QUERY_KIND, mem_load32(d + PARAMS_FLAGS));
  return -1;
}
GUEST_FUNCTION(query_kind_swap_restore, 0x1362d0)

// The report repeats every frame while the order stays finished or failed, as the game has it.
// An object without a controller has no order to carry out; one without a query record forces
// no target.
s32 script_order_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  const u32 ctl = mem_load32(o + LOBJ_CONTROLLER);
  const u32 order = bctl_order(c, ctl);
  if (order == 0) return -1;
  mem_storef(ctl + BCTL_ORDER_TIME, fpu_add(mem_loadf(ctl + BCTL_ORDER_TIME), dt));
  s32 mode = s32(mem_load32(order + ST16_MODE));
  f32 near = lobj_def_f32(o, LDEF_NEAR), far = lobj_def_f32(o, LDEF_FAR);
  const u32 t = mode == 9 || mode == 7 || mode == 11 ? lobj_op<u32>(c, o, LOBJ_OP_CURRENT_TARGET)
                                                     : objkind_target_or_self(c, order);
  mode = s32(mem_load32(order + ST16_MODE));
  if (u32(mode - 9) < 3) {
    near = lobj_def_f32(o, LDEF_NEAR_B);
    far = lobj_def_f32(o, LDEF_FAR_B);
  }
  f32 gap = 0.0f;
  if (t != 0) {
    gap = distance(c, o, t, true);
    if (obj_is_kind_of(c, t, CLASS_LARGE_OBJECT))
      gap = fpu_sub(fpu_sub(gap, radius_of(o)), radius_of(t));
    if (far > gap) set_condition(c, o, COND_FAR);
    if (near > gap) set_condition(c, o, COND_NEAR);
    if (faces(c, o, t)) set_condition(c, o, COND_FACING);
  }
  mode = s32(mem_load32(order + ST16_MODE));
  const u32 query = mem_load32(o + LOBJ_QUERY);
  if (mode == 9 || mode == 10 || mode == 11) {
    if (t == 0) set_condition(c, o, COND_NO_TARGET);
  } else if (u32(mode) == ORDER_MODE_FORCE_TARGET) {
    if (query != 0) objkind_force_target(c, query, order, 1u, 0);
  } else if (mode >= 0 && mode <= 2) {
    if (near > gap) set_condition(c, o, COND_FINISHED);
  }
  if (mem_load32(order + ST16_MODE) != ORDER_MODE_FORCE_TARGET) {
    const u32 q = mem_load32(o + LOBJ_QUERY);
    if (q != 0 && mem_load8(q + QUERY_FORCED) != 0) objkind_force_target(c, q, 0u, 1u, 0);
  }
  const u32 ctl_now = mem_load32(o + LOBJ_CONTROLLER);
  const f32 duration = mem_loadf(order + ST16_DURATION);
  if (duration > 0.0f && mem_loadf(ctl_now + BCTL_ORDER_TIME) >= duration)
    set_condition(c, o, COND_FINISHED);
  const s32 limit = s32(mem_load32(order + ST16_COUNT_LIMIT));
  if (limit > 0 && s32(mem_load32(ctl_now + BCTL_ORDER_COUNT)) >= limit)
    set_condition(c, o, COND_FINISHED);
  if (!condition(c, o, COND_FINISHED) && !condition(c, o, COND_NO_TARGET)) return -1;
  lobj_op(c, o, LOBJ_OP_TAKE_OBJECT, mem_load32(order + ST16_END_OBJECT));
  if (condition(c, o, COND_FINISHED))
    report(c, o, order, ORDER_DONE_NAME);
  else if (condition(c, o, COND_NO_TARGET))
    report(c, o, order, ORDER_FAILED_NAME);
  return -1;
}
GUEST_FUNCTION(script_order_update, 0x135a70)

}  // namespace guest
