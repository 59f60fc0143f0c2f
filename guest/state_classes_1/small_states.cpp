// Two small state classes. The named hand-off state gives the object a name read from its
// parameters and posts one event. The two-goal approach state walks the model's position point
// to a point raised above where it began, then to one just ahead of the object, faster; its rate
// is one value shared by every object in the state.
#include "guest/state_classes_1/class_support.h"
#include "guest/model/model.h"

namespace guest {

using namespace state_classes_1;

namespace {

constexpr f32 FIRST_LEG_RISE = 7.3f;     // along +z
constexpr f32 SECOND_LEG_REACH = -2.55f; // along the object's -y, turned by its heading
constexpr f32 FIRST_LEG_RATE = 0.2f;     // 0x3e4ccccd
constexpr f32 SECOND_LEG_RATE = 1.0f;
constexpr f32 ARRIVED = 0.25f;
constexpr u8 F488_BIT5 = 0x20, F489_BIT1 = 0x02, F494_BIT1 = 0x02;

// The length of a - b over x, y and z.
f32 distance(GuestContext& c, u32 a, u32 b) {
  using namespace vu0;
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vsub(c, XYZ, 3, 1, 2);
  vmul(c, XYZ, 3, 3, 3);
  vaddbc(c, X, 3, 3, 3, BY);
  vaddbc(c, X, 3, 3, 3, BZ);
  vsqrt(c, 3, BX);
  vwaitq(c);
  return q(c);
}

}  // namespace

s32 handoff_post_216(GuestContext& c, u32, u32 runner) {
  lobj_event(c, object_of(runner), EV_HANDOFF);
  return -1;
}
GUEST_FUNCTION(handoff_post_216, 0x294b40)

s32 handoff_publish_name(GuestContext&, u32, u32 runner) {
  const u32 data = state_data(runner);
  if (data == 0) return -1;
  const u32 name = data + HANDOFF_NAME;
  if (mem_load8(name) != 0) mem_store32(object_of(runner) + LOBJ_HANDOFF_NAME, name);
  return -1;
}
GUEST_FUNCTION(handoff_publish_name, 0x294ba0)

// A name that does not fit with its NUL is not read: the field stays empty.
u32 handoff_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  mem_store8(data + HANDOFF_NAME, 0);
  ParamStream in(c, state);
  in.text(data + HANDOFF_NAME, HANDOFF_NAME_CAPACITY);
  return in.result();
}
GUEST_FUNCTION(handoff_read_params, 0x294be0)

u32 handoff_identity(GuestContext&) { return HANDOFF_IDENTITY; }
GUEST_FUNCTION(handoff_identity, 0x294c30)

s32 approach_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  mem_store32(data + PARAMS_FIRST, SEQ_APPROACH);
  clip_start(c, o, SEQ_APPROACH, u32(-1), 0, 1.0f);
  fsm_state_flags_reset(c, handler, runner);
  fsm_state_flag_set(c, handler, runner, 0);
  const u32 p = model_point(o), goal = data + APPROACH_GOAL;
  mem_storef(goal, mem_loadf(p));
  mem_storef(goal + 4, mem_loadf(p + 4));
  mem_storef(goal + 8, fpu_add(mem_loadf(p + 8), FIRST_LEG_RISE));
  vec_zero(o + LOBJ_VELOCITY);
  mem_store32(o + LOBJ_FLAGS1732, 0);
  mem_storef(APPROACH_RATE, FIRST_LEG_RATE);
  clear_flag(o, LOBJ_FLAGS488, F488_BIT5);
  mem_store8(o + LOBJ_FLAGS489, u8(mem_load8(o + LOBJ_FLAGS489) | F489_BIT1));
  clear_flag(o, LOBJ_FLAGS494, F494_BIT1);
  return -1;
}
GUEST_FUNCTION(approach_enter, 0x2983d0)

// Only the first leg's arrival switches goals; the second goal is kept once reached.
s32 approach_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner), goal = data + APPROACH_GOAL;
  if (data == 0) return -1;
  GuestFrame frame(c, 32);
  const u32 q = frame.at(0), ahead = frame.at(16);
  vec3_step_toward(c, q, model_point(o), goal, dt, mem_loadf(APPROACH_RATE));
  mo_vcall(c, model_of(o), MODEL_OP_SET_POSITION, q);
  if (distance(c, q, goal) < ARRIVED && fsm_state_flag_test(c, handler, runner, 0) != 0) {
    fsm_state_flag_clear(c, handler, runner, 0);
    fsm_state_flag_set(c, handler, runner, 1);
    turned(c, ahead, mem_loadf(o + LOBJ_HEADING), SECOND_LEG_REACH);
    const u32 p = model_point(o);  // read again: the model may have moved it
    for (u32 k = 0; k < 12; k += 4)
      mem_storef(goal + k, fpu_add(mem_loadf(p + k), mem_loadf(ahead + k)));
    mem_storef(APPROACH_RATE, SECOND_LEG_RATE);
  }
  return -1;
}
GUEST_FUNCTION(approach_update, 0x298540)

s32 approach_clear_bit(GuestContext&, u32, u32 runner) {
  clear_flag(object_of(runner), LOBJ_FLAGS489, F489_BIT1);
  return -1;
}
GUEST_FUNCTION(approach_clear_bit, 0x2986d0)

void approach_read_params(GuestContext&, u32 data, u32) {
  params_reset(data);
  vec_zero(data + APPROACH_GOAL);
}
GUEST_FUNCTION(approach_read_params, 0x298700)

u32 approach_identity(GuestContext&) { return APPROACH_IDENTITY; }
GUEST_FUNCTION(approach_identity, 0x298730)

}  // namespace guest
