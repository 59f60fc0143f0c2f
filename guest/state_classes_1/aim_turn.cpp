// The aim-and-turn state of pad-controlled large objects: while no turn plays it keeps a target
// point 80 units ahead (turned towards the stick, at most a quarter turn off the model's
// heading) and picks the sequence by the input level, turning the kept heading gradually. An
// object that starts to move with the stick far behind it plays a turn sequence instead, which
// turns the heading over its first 333 frames and may carry the object out along the new one.
#include "guest/large_object/lobj_actions.h"
#include "guest/model/model.h"
#include "guest/state_classes_1/class_support.h"

namespace guest {

using namespace state_classes_1;

namespace {

constexpr f32 AIM_DISTANCE = -80.0f;     // along the turned -y
constexpr f32 MOVE_OUT_SPEED = -60.0f;   // along the turned -y
constexpr f32 QUARTER_TURN = 1.5707964f; // 0x3fc90fdb
constexpr f32 PI = 3.14159274f;          // 0x40490fdb
constexpr f32 TWO_PI = 6.28318548f;      // 0x40c90fdb
constexpr f32 EASE_LIMIT = 0.5f;
constexpr f32 TURN_SPEEDUP = 3.0f;
constexpr f32 TURN_DEG_MIN = 112.5f, TURN_DEG_MAX = 180.5f, TURN_DEG_BACK = -180.0f;
constexpr s32 FRAME_STOPPED = -150, FRAME_SEQUENCE_7 = -250, FRAME_TURNED = -333;
constexpr u32 SEQ7_COUNT = 100, SEQ7_T2 = 400;

// The object's target point 80 units ahead of the model point along `angle`.
void aim_at(GuestContext& c, u32 o, f32 angle) {
  GuestFrame frame(c, 32);
  const u32 q = frame.at(0), point = frame.at(16);
  turned(c, q, angle, AIM_DISTANCE);
  vec_add_xyz(c, point, model_point(o), q);
  lobj_set_aim_point(c, o, point);
}

u32 turn_frames(GuestContext& c, u32 o, u32 data, s32 margin) {
  return model_obj_near_anim_end(c, model_of(o), s32(mem_load32(data + ETURN_TURN_SEQ)), margin);
}

}  // namespace

s32 eturn_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  fsm_state_flags_reset(c, handler, runner);
  mem_storef(data + ETURN_HEADING, model_heading(o));
  mem_storef(data + ETURN_WORD20, 0.0f);
  GuestFrame frame(c, 16);
  read_input(c, o, frame.at(0), frame.at(4), frame.at(8));
  eturn_aim(c, handler, runner, mem_loadf(frame.at(8)));
  clip_start(c, o, mem_load32(data + PARAMS_FIRST), u32(-1), 1, 1.0f);
  mem_storef(data + ETURN_SEQ_TIME, 0.0f);
  mem_store32(data + ETURN_TURN_SEQ, u32(-1));
  return -1;
}
GUEST_FUNCTION(eturn_enter, 0x297730)

s32 eturn_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  const u32 before = mem_load32(data + PARAMS_FIRST);
  mem_storef(data + ETURN_SEQ_TIME, fpu_add(mem_loadf(data + ETURN_SEQ_TIME), dt));
  vec_copy(data + ETURN_MOTION, model_point(o));
  GuestFrame frame(c, 32);
  const u32 x = frame.at(0), y = frame.at(4), z = frame.at(8), ix = frame.at(16), iy = frame.at(20);
  read_input(c, o, x, y, z);
  if (s32(mem_load32(data + ETURN_TURN_SEQ)) == -1) {
    const u32 chosen = eturn_aim(c, handler, runner, mem_loadf(z));
    if (mem_load32(data + PARAMS_FIRST) == SEQ_IDLE && chosen == SEQ_MOVING) {
      // Starting to move with the stick far behind: a turn to that side instead.
      const f32 camera = camera_heading(c);
      read_stick(c, o, ix, iy);
      const f32 s = math_atan2_poly(c, 0, mem_loadf(ix), mem_loadf(iy));
      const f32 deg = stick_degrees(c, model_heading(o), s, camera);
      if (deg >= TURN_DEG_MIN && deg <= TURN_DEG_MAX)
        eturn_start_turn(c, handler, runner, SEQ_TURN_A, fpu_add(camera, s));
      else if (deg >= TURN_DEG_BACK && deg <= -TURN_DEG_MIN)
        eturn_start_turn(c, handler, runner, SEQ_TURN_B, fpu_add(camera, s));
    }
    if (s32(mem_load32(data + ETURN_TURN_SEQ)) == -1) {
      mem_store32(data + PARAMS_FIRST, chosen);
      if (chosen == SEQ_MOVING) {
        eturn_track_heading(c, handler, runner, mem_loadf(x), mem_loadf(y), mem_loadf(z), dt);
        mo_vcall(c, model_of(o), MODEL_OP_SET_HEADING, mem_loadf(data + ETURN_HEADING));
      }
      const u32 now = mem_load32(data + PARAMS_FIRST);
      if (now != before) {
        clip_start(c, o, now, u32(-1), 1, 1.0f, before != SEQ_IDLE ? 1 : 0);
        mem_storef(data + ETURN_SEQ_TIME, 0.0f);
      }
    }
  } else {
    eturn_continue_turn(c, handler, runner, mem_loadf(data + ETURN_SEQ_TIME), dt);
  }
  push_and_damp(c, o, dt);
  return -1;
}
GUEST_FUNCTION(eturn_update, 0x297820)

// At the aiming level the target point turns towards the stick (at most a quarter turn off the
// model's heading); below both levels it is straight ahead. 7 asks for moving, 0 for standing.
u32 eturn_aim(GuestContext& c, u32, u32 runner, f32 level) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return SEQ_IDLE;
  mem_storef(data + ETURN_LEVEL, level);
  const f32 h = model_heading(o);
  const f32 aim_level = mem_loadf(ETURN_AIM_LEVEL);
  if (level >= aim_level) {
    GuestFrame frame(c, 16);
    const f32 camera = camera_heading(c);
    read_stick(c, o, frame.at(0), frame.at(4));
    const f32 s = math_atan2_poly(c, 0, mem_loadf(frame.at(0)), mem_loadf(frame.at(4)));
    const f32 a = wrap(c, fpu_add(camera, s));
    const f32 d = fpu_min(fpu_max(wrap(c, fpu_sub(a, h)), fpu_neg(QUARTER_TURN)), QUARTER_TURN);
    aim_at(c, o, fpu_add(h, d));
  }
  if (level >= mem_loadf(ETURN_MOVE_LEVEL)) return SEQ_MOVING;
  if (level < aim_level) aim_at(c, o, h);
  return SEQ_IDLE;
}
GUEST_FUNCTION(eturn_aim, 0x297c40)

// The kept heading turns towards the desired one at the definition's rate; the sequence eases
// to one side while the two are more than half a radian apart.
void eturn_track_heading(GuestContext& c, u32, u32 runner, f32 x, f32 y, f32 level, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return;
  const f32 rate = fpu_mul(lobj_def_f32(o, LDEF_TURN_RATE), DEGREES);
  const f32 h = model_heading(o);
  const f32 t = obj_heading_sync(c, o, x, y, level);
  const f32 d = wrap(c, fpu_sub(t, h));
  mem_store32(data + PARAMS_FIRST,
              d > EASE_LIMIT ? SEQ_TURN_LEFT_EASE : d < -EASE_LIMIT ? SEQ_TURN_RIGHT_EASE : SEQ_MOVING);
  mem_storef(data + ETURN_HEADING, math_angle_lerp_wrapped(c, h, t, dt, rate));
}
GUEST_FUNCTION(eturn_track_heading, 0x297ee0)

void eturn_start_turn(GuestContext& c, u32, u32 runner, u32 sequence, f32 target) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return;
  mem_store32(data + ETURN_TURN_SEQ, sequence);
  mem_storef(data + ETURN_TURN_TARGET, wrap(c, target));
  sequence_start(c, o, sequence, u32(-1), 0, 0, 0);
  f32 r = fpu_sub(mem_loadf(data + ETURN_TURN_TARGET), mem_loadf(data + ETURN_HEADING));
  if (r > PI) r = fpu_sub(r, TWO_PI);
  if (r < -PI) r = fpu_add(r, TWO_PI);
  mem_storef(data + ETURN_TURN_RATE, fpu_mul(r, TURN_SPEEDUP));
  mem_store8(data + ETURN_MOVED_OUT, 0);
}
GUEST_FUNCTION(eturn_start_turn, 0x297ff0)

// The turn stands still until frame 150, then (after the aiming time) carries the object out
// along the new heading and blends into sequence 7 at frame 250; the heading turns until frame
// 333. A turn that carried the object out ends there; one that did not ends with its sequence
// and returns to sequence 0.
u32 eturn_continue_turn(GuestContext& c, u32, u32 runner, f32 time, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner), v = o + LOBJ_VELOCITY;
  if (data == 0) return 0;
  if (turn_frames(c, o, data, FRAME_STOPPED) != 0) {
    vec_zero(v);
  } else if (time >= mem_loadf(ETURN_AIM_LEVEL)) {
    GuestFrame frame(c, 16);
    turned(c, frame.at(0), mem_loadf(data + ETURN_TURN_TARGET), MOVE_OUT_SPEED);
    for (u32 k = 0; k < 12; k += 4) mem_store32(v + k, mem_load32(frame.at(0) + k));
    mem_store8(data + ETURN_MOVED_OUT, 1);
  }
  const bool moved_out = mem_load8(data + ETURN_MOVED_OUT) != 0;
  if (moved_out && mem_load32(data + PARAMS_FIRST) != SEQ_MOVING &&
      turn_frames(c, o, data, FRAME_SEQUENCE_7) == 0) {
    sequence_start(c, o, SEQ_MOVING, SEQ7_COUNT, 0, 1, SEQ7_T2);
    mem_store32(data + PARAMS_FIRST, SEQ_MOVING);
    mem_storef(data + ETURN_SEQ_TIME, 0.0f);
  }
  const u32 model = model_of(o);
  if (turn_frames(c, o, data, FRAME_TURNED) != 0) {
    const f32 heading = fpu_add(mem_loadf(data + ETURN_HEADING),
                                fpu_mul(dt, mem_loadf(data + ETURN_TURN_RATE)));
    mem_storef(data + ETURN_HEADING, heading);
    mo_vcall(c, model, MODEL_OP_SET_HEADING, heading);
    return 0;
  }
  if (!moved_out && turn_frames(c, o, data, 0) == 0) return 0;
  mem_store32(data + ETURN_TURN_SEQ, u32(-1));
  if (!moved_out) {
    clip_start(c, o, SEQ_IDLE, u32(-1), 1, 1.0f);
    mem_store32(data + PARAMS_FIRST, SEQ_IDLE);
    mem_storef(data + ETURN_SEQ_TIME, 0.0f);
  }
  const f32 target = mem_loadf(data + ETURN_TURN_TARGET);
  mem_storef(data + ETURN_HEADING, target);
  mo_vcall(c, model, MODEL_OP_SET_HEADING, target);
  vec_zero(v);
  return 1;
}
GUEST_FUNCTION(eturn_continue_turn, 0x298100)

void eturn_read_params(GuestContext&, u32 data, u32) {
  params_reset(data);
  mem_storef(data + ETURN_SEQ_TIME, 0.0f);
}
GUEST_FUNCTION(eturn_read_params, 0x2983a0)

u32 eturn_identity(GuestContext&) { return ETURN_IDENTITY; }
GUEST_FUNCTION(eturn_identity, 0x2983c0)

}  // namespace guest
