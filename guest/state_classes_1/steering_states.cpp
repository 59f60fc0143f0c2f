// Two state classes of pad-controlled large objects. The input-level sequence state picks one of
// three sequences by the input level (latched every 0.1 s), faces its target, reports the stick
// direction relative to the camera as events and takes its sequence from the game's table. The
// two-speed steering state plays one sequence at or below a fixed input level and another above
// it, reporting the stick direction while above.
#include "guest/state_classes_1/class_support.h"
#include "guest/model/model.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace state_classes_1;

namespace {

constexpr f32 SAMPLE_INTERVAL = 0.1f;  // 0x3dcccccd
constexpr f32 MOVING_SPEED = 0.2f;     // 0x3e4ccccd

}  // namespace

s32 iseq_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  fsm_state_flags_reset(c, handler, runner);
  mem_storef(data + ISEQ_HEADING, model_heading(o));
  mem_storef(data + ISEQ_SAMPLE_TIMER, 0.0f);
  GuestFrame frame(c, 16);
  read_input(c, o, frame.at(0), frame.at(4), frame.at(8));
  iseq_pick_by_level(c, handler, runner, mem_loadf(frame.at(8)));
  clip_start(c, o, mem_load32(data + PARAMS_FIRST), u32(-1), 1, 1.0f);
  mem_storef(data + ISEQ_SEQ_TIME, 0.0f);
  return -1;
}
GUEST_FUNCTION(iseq_enter, 0x293d40)

s32 iseq_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  mem_storef(data + ISEQ_SEQ_TIME, fpu_add(mem_loadf(data + ISEQ_SEQ_TIME), dt));
  mem_storef(data + ISEQ_SAMPLE_TIMER, fpu_sub(mem_loadf(data + ISEQ_SAMPLE_TIMER), dt));
  const u32 before = mem_load32(data + PARAMS_FIRST);
  vec_copy(data + ISEQ_MOTION, model_point(o));
  feed_motion(c, o);
  const u32 target = lobj_op<u32>(c, o, LOBJ_OP_CURRENT_TARGET);
  if (target != 0) lobj_event(c, o, EV_HAS_TARGET);
  iseq_steer(c, handler, runner, target, dt);
  const u32 model = model_of(o);
  mo_vcall(c, model, MODEL_OP_SET_HEADING, mem_loadf(data + ISEQ_HEADING));
  mo_vcall(c, model, MO_SLOT_PLACEMENT, model_owner(o) + LOBJ_MATRIX);
  const u32 now = mem_load32(data + PARAMS_FIRST);
  if (now != before) {
    // Between the middle and the high sequence, either way, the change blends (a3 = 1).
    const u32 middle = mem_load32(data + ISEQ_MIDDLE_SEQ), high = mem_load32(data + ISEQ_HIGH_SEQ);
    const bool blend = (before == middle && now == high) || (before == high && now == middle);
    clip_start(c, o, now, u32(-1), 1, 1.0f, blend ? 1 : 0);
    mem_storef(data + ISEQ_SEQ_TIME, 0.0f);
  }
  push_and_damp(c, o, dt);
  if (planar_length(c, o + LOBJ_VELOCITY) > MOVING_SPEED) lobj_event(c, o, EV_MOVING);
  return -1;
}
GUEST_FUNCTION(iseq_update, 0x293e30)

// The level is sampled at most every 0.1 s; the sequence moves between the low, middle and high
// ones with the bounds, and leaves the waiting sequence 13 only after its minimum time.
void iseq_pick_by_level(GuestContext&, u32, u32 runner, f32 level) {
  const u32 data = state_data(runner);
  if (data == 0) return;
  if (mem_loadf(data + ISEQ_SAMPLE_TIMER) <= 0.0f) {
    mem_storef(data + ISEQ_LEVEL, level);
    mem_storef(data + ISEQ_SAMPLE_TIMER, SAMPLE_INTERVAL);
  }
  const f32 l = mem_loadf(data + ISEQ_LEVEL);
  const f32 lo = mem_loadf(ISEQ_LOW_BOUND), hi = mem_loadf(ISEQ_HIGH_BOUND);
  const u32 s = mem_load32(data + PARAMS_FIRST);
  const u32 low = mem_load32(data + ISEQ_LOW_SEQ), middle = mem_load32(data + ISEQ_MIDDLE_SEQ);
  const u32 high = mem_load32(data + ISEQ_HIGH_SEQ);
  const bool above = l > hi, between = lo < l && l <= hi, below = l <= lo;
  u32 chosen = s;
  if (s == SEQ_IDLE) {
    if (above) chosen = high;
    else if (between) chosen = middle;
    else if (below && s != low) chosen = low;
  } else if (s == middle) {
    if (above) chosen = high;
    else if (below) chosen = low;
  } else if (s == high) {
    if (below) chosen = low;
    else if (between) chosen = middle;
  } else if (s == SEQ_WAIT) {
    if (mem_loadf(data + ISEQ_SEQ_TIME) >= mem_loadf(ISEQ_MIN_TIME_13))
      chosen = l >= hi ? high : l < lo ? low : middle;
  }
  mem_store32(data + PARAMS_FIRST, chosen);
}
GUEST_FUNCTION(iseq_pick_by_level, 0x294150)

void iseq_steer(GuestContext& c, u32, u32 runner, u32 target, f32) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return;
  mem_storef(data + ISEQ_HEADING, mem_loadf(o + LOBJ_HEADING));
  if (target != 0) {
    mem_storef(data + ISEQ_HEADING,
               vec3_xy_angle_to(c, target + LOBJ_POSITION, o + LOBJ_POSITION));
    math_wrap_angle_pi(c, 0, data + ISEQ_HEADING);
  }
  GuestFrame frame(c, 32);
  const u32 x = frame.at(0), y = frame.at(4), z = frame.at(8), ix = frame.at(16), iy = frame.at(20);
  read_input(c, o, x, y, z);
  if (mem_loadf(z) > mem_loadf(ISEQ_HIGH_BOUND)) {
    const f32 h = target != 0 ? mem_loadf(data + ISEQ_HEADING) : model_heading(o);
    const f32 camera = camera_heading(c);
    read_stick(c, o, ix, iy);
    const f32 s = math_atan2_poly(c, 0, mem_loadf(ix), mem_loadf(iy));
    const f32 deg = stick_degrees(c, h, s, camera);
    lobj_event(c, o, EV_STEERING);
    lobj_event(c, o, direction_event(deg));
  }
  // The table's entries lie before the class's identity record; an index past them names no
  // sequence: the state keeps the one it has.
  const u32 index = mem_load32(data + ISEQ_TABLE_INDEX);
  if (index < ISEQ_TABLE_ENTRIES) {
    mem_store32(data + PARAMS_FIRST, mem_load32(ISEQ_TABLE + ISEQ_TABLE_STRIDE * index));
  } else {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] input-level state: sequence table index %u is past the table's %u "
                 "entries: the sequence is kept\n", index, ISEQ_TABLE_ENTRIES);
  }
}
GUEST_FUNCTION(iseq_steer, 0x2942c0)

// D is read but not used; the sequence becomes A once the first four fields are there.
u32 iseq_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  mem_storef(data + ISEQ_SEQ_TIME, 0.0f);
  ParamStream in(c, state);
  if (in.word(data + ISEQ_LOW_SEQ) && in.word(data + ISEQ_MIDDLE_SEQ) &&
      in.word(data + ISEQ_HIGH_SEQ) && in.word(data + ISEQ_PARAM_D)) {
    mem_store32(data + PARAMS_FIRST, mem_load32(data + ISEQ_LOW_SEQ));
    in.word(data + ISEQ_TABLE_INDEX);
  }
  return in.result();
}
GUEST_FUNCTION(iseq_read_params, 0x2945b0)

u32 iseq_identity(GuestContext&) { return ISEQ_IDENTITY; }
GUEST_FUNCTION(iseq_identity, 0x294690)

s32 tsteer_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  fsm_state_flags_reset(c, handler, runner);
  const u32 slow = mem_load32(data + TSTEER_SLOW_SEQ);
  mem_store32(data + PARAMS_FIRST, slow);
  clip_start(c, o, slow, 0, 1, 1.0f);
  return -1;
}
GUEST_FUNCTION(tsteer_enter, 0x2946a0)

s32 tsteer_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  const u32 before = mem_load32(data + PARAMS_FIRST);
  feed_motion(c, o);
  GuestFrame frame(c, 16);
  const u32 x = frame.at(0), y = frame.at(4), z = frame.at(8);
  read_input(c, o, x, y, z);
  if (mem_loadf(z) <= TSTEER_THRESHOLD) {
    mem_store32(data + PARAMS_FIRST, mem_load32(data + TSTEER_SLOW_SEQ));
  } else {
    lobj_event(c, o, EV_STEERING);
    mem_store32(data + PARAMS_FIRST, mem_load32(data + TSTEER_FAST_SEQ));
    const f32 h = model_heading(o);
    const f32 camera = camera_heading(c);
    const f32 s = math_atan2_poly(c, 0, mem_loadf(x), mem_loadf(y));
    lobj_event(c, o, direction_event(stick_degrees(c, h, s, camera)));
  }
  const u32 now = mem_load32(data + PARAMS_FIRST);
  if (now != before) clip_start(c, o, now, u32(-1), 1, 1.0f, 1);
  push_and_damp(c, o, dt);
  return -1;
}
GUEST_FUNCTION(tsteer_update, 0x294720)

u32 tsteer_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  ParamStream in(c, state);
  in.word(data + TSTEER_SLOW_SEQ);
  in.word(data + TSTEER_FAST_SEQ);
  return in.result();
}
GUEST_FUNCTION(tsteer_read_params, 0x294aa0)

u32 tsteer_identity(GuestContext&) { return TSTEER_IDENTITY; }
GUEST_FUNCTION(tsteer_identity, 0x294b20)

}  // namespace guest
