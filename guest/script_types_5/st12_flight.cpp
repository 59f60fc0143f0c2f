// ScriptType12's flight control, once per frame: the track follower advances, the track is
// re-based onto the anchor, the heading turns toward the chased point at a bounded rate, the
// object flies along it at a speed chosen by its distance to that point and banks into its
// turns; out of the camera's view it jumps back before the camera; fast turns and idle periods
// raise animation events. Vectors are three lanes (w carried along); matrices are row-vector.
#include <bit>
#include <cmath>

#include "guest/large_object/large_object.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st12.h"
#include "guest/system/system.h"

namespace guest {
namespace st12_flight_detail {

// All lasting state lives in the guest record at o, and the stages of a frame talk to each other
// through its fields. Steering writes the heading, previous heading and bank and places the
// object; the speed stage runs afterwards and writes the speed and turn rate that steering uses in
// the next frame. Both take the chased point from st12_reference_point, where a set target point
// wins over the track follower. The visibility byte is refreshed before the keep-in-view stage
// reads it, and the previous heading feeds the turn events that go to the animation machine.
constexpr f32 ST12_STEER_DEAD_ZONE = 0.1f;
// Per unit of dt the acceleration changes by 20 upward or 160 downward, so from 0 either limit
// below, 60 or -480, is reached after 3 units.
constexpr f32 ST12_JERK_DOWN = 160.0f, ST12_JERK_UP = 20.0f;
constexpr f32 ST12_ACCEL_MIN = -480.0f, ST12_ACCEL_MAX = 60.0f;
constexpr f32 ST12_TURN_TOP = 8.0f, ST12_TURN_SPAN_MAX = 999.0f;
constexpr f32 ST12_VIEW_PERIOD = 6.0f, ST12_BEFORE_CAMERA = 200.0f;
constexpr f32 ST12_ANCHOR_SIDE = 50.0f, ST12_ANCHOR_AHEAD = 100.0f;
constexpr f32 ST12_TURN_EVENT_RATE = 0.5f, ST12_IDLE_PERIOD = 8.0f;
constexpr f32 ST12_PROX_DEFAULT = 10.0f;
constexpr s32 ST12_EVENT_IDLE = 1, ST12_EVENT_PITCH_UP = 3, ST12_EVENT_PITCH_DOWN = 6,
              ST12_EVENT_YAW_A = 5, ST12_EVENT_YAW_B = 4;
constexpr s16 ST12_DEBUG_X = 10, ST12_DEBUG_Y1 = 400, ST12_DEBUG_Y2 = 420;

struct St12V3 {
  f32 x, y, z;
};

St12V3 st12_load3(u32 at) { return {mem_loadf(at), mem_loadf(at + 4), mem_loadf(at + 8)}; }
// The fourth lane at +12 keeps its value; a caller that passes the vector on has to fill it first.
void st12_store3(u32 at, St12V3 v) {
  mem_storef(at, v.x);
  mem_storef(at + 4, v.y);
  mem_storef(at + 8, v.z);
}
St12V3 st12_add3(St12V3 a, St12V3 b) { return {fpu_add(a.x, b.x), fpu_add(a.y, b.y), fpu_add(a.z, b.z)}; }
St12V3 st12_sub3(St12V3 a, St12V3 b) { return {fpu_sub(a.x, b.x), fpu_sub(a.y, b.y), fpu_sub(a.z, b.z)}; }
St12V3 st12_scale3(St12V3 a, f32 k) { return {fpu_mul(a.x, k), fpu_mul(a.y, k), fpu_mul(a.z, k)}; }
f32 st12_dot3(St12V3 a, St12V3 b) {
  return fpu_add(fpu_add(fpu_mul(a.x, b.x), fpu_mul(a.y, b.y)), fpu_mul(a.z, b.z));
}
f32 st12_length3(St12V3 a) { return fpu_sqrt(st12_dot3(a, a)); }
// A zero vector stays zero.
St12V3 st12_unit3(St12V3 a) { return st12_scale3(a, fpu_div(1.0f, st12_length3(a))); }
St12V3 st12_cross3(St12V3 a, St12V3 b) {
  return {fpu_sub(fpu_mul(a.y, b.z), fpu_mul(a.z, b.y)), fpu_sub(fpu_mul(a.z, b.x), fpu_mul(a.x, b.z)),
          fpu_sub(fpu_mul(a.x, b.y), fpu_mul(a.y, b.x))};
}
// m.r0 x + m.r1 y + m.r2 z for a matrix in guest memory.
St12V3 st12_rows3(u32 m, St12V3 v) {
  const St12V3 r0 = st12_load3(m), r1 = st12_load3(m + 16), r2 = st12_load3(m + 32);
  return st12_add3(st12_add3(st12_scale3(r0, v.x), st12_scale3(r1, v.y)), st12_scale3(r2, v.z));
}
// Identity with rows 0..2 (xyz) = a, b, d and row 3 xyz = p.
void st12_basis(GuestContext& c, u32 m, St12V3 a, St12V3 b, St12V3 d, St12V3 p) {
  mat4_identity(c, m);
  st12_store3(m, a);
  st12_store3(m + 16, b);
  st12_store3(m + 32, d);
  st12_store3(m + 48, p);
}

u32 st12_camera(GuestContext& c) { return objslot_get(c, 0); }

u32 st12_track_query(GuestContext& c, u32 o) {
  return obj_vcall<u32>(c, o, ST12_SLOT_TRACK);
}

}  // namespace st12_flight_detail

using namespace st12_flight_detail;

void st12_update(GuestContext& c, u32 o, f32 dt) {
  trackf_advance(c, o + ST12_FOLLOWER, dt);
  // Without a track the object is not steered, even when a target point is set, and its mount
  // matrix keeps the last value.
  if (trackf_has_track(c, o + ST12_FOLLOWER) != 0) {
    // The track gets its new base before st12_steer asks the follower for a frame.
    st12_track_rebase(c, o);
    st12_steer(c, o, dt);
  }
  st12_visibility_update(c, o);
  st12_anchor_point_update(c, o);
  st12_speed_control(c, o, dt);
  st12_keep_in_view(c, o, dt);
  st12_turn_events(c, o, dt);
  st12_debug_text(c, o);
}
GUEST_FUNCTION(st12_update, 0x2d3f60)

void st12_reference_point(GuestContext& c, u32 o, u32 out) {
  if (const u32 point = mem_load32(o + ST12_TARGET_POINT)) {
    for (u32 w = 0; w < 16; w += 4) mem_store32(out + w, mem_load32(point + w));
    return;
  }
  GuestFrame frame(c, 64);
  trackf_get_frame(c, o + ST12_FOLLOWER, frame.at(0));
  for (u32 w = 0; w < 16; w += 4) mem_store32(out + w, mem_load32(frame.at(48) + w));
}

// The override affects the distance flown in st12_steer; st12_speed_control goes on regulating
// ST12_SPEED underneath, and that value takes over once the override is cleared.
f32 st12_current_speed(GuestContext&, u32 o) {
  return mem_load8(o + ST12_SPEED_OVERRIDE) != 0 ? mem_loadf(o + ST12_OVERRIDE_SPEED) : mem_loadf(o + ST12_SPEED);
}

// Chasing a point: accelerate toward the near speed, nothing else. Chasing the track: the
// target speed runs from the near to the far speed over the near..far distance.
void st12_speed_control(GuestContext& c, u32 o, f32 dt) {
  const f32 near_speed = mem_loadf(o + ST12_NEAR_SPEED);
  if (mem_load32(o + ST12_TARGET_POINT) != 0) {
    st12_approach_speed(c, o, near_speed, dt);
    return;
  }
  GuestFrame frame(c, 16);
  st12_reference_point(c, o, frame.at(0));
  const f32 d = st12_length3(st12_sub3(st12_load3(o + ST12_WORLD_POSITION), st12_load3(frame.at(0))));
  const f32 far_speed = mem_loadf(o + ST12_FAR_SPEED);
  const f32 near_d = mem_loadf(o + ST12_NEAR_DISTANCE), far_d = mem_loadf(o + ST12_FAR_DISTANCE);
  f32 target;
  // With the constructor's values, speeds 100 to 700 over distances 200 to 700, d = 450 gives 100
  // + 600 * 250 / 500 = 400. The middle branch is reached with near_d < d < far_d, so its divisor
  // is above 0.
  if (d <= near_d)
    target = near_speed;
  else if (d < far_d)
    target = fpu_add(near_speed, fpu_div(fpu_mul(fpu_sub(far_speed, near_speed), fpu_sub(d, near_d)),
                                         fpu_sub(far_d, near_d)));
  else
    target = far_speed;
  mem_storef(o + ST12_TARGET_SPEED, target);
  st12_approach_speed(c, o, target, dt);
  st12_turn_rate_update(c, o, far_speed);
  // The far limit is applied last, so the far speed wins if the near speed is the larger one. The
  // turn rate above was computed from the speed before this clamp.
  const f32 speed = fpu_min(fpu_max(mem_loadf(o + ST12_SPEED), near_speed), far_speed);
  mem_storef(o + ST12_SPEED, speed);
  mem_storef(o + ST12_NEAR_SPEED_COPY, near_speed);
}

// The acceleration restarts from 0 whenever the needed change reverses; slowing down ramps
// eight times as fast as speeding up.
void st12_approach_speed(GuestContext&, u32 o, f32 target, f32 dt) {
  const f32 speed = mem_loadf(o + ST12_SPEED);
  const f32 direction = target >= speed ? 1.0f : -1.0f;
  f32 acceleration = mem_loadf(o + ST12_ACCELERATION);
  if ((direction < 0.0f && acceleration > 0.0f) || (direction > 0.0f && acceleration < 0.0f))
    acceleration = 0.0f;
  const f32 jerk = direction <= 0.0f ? fpu_mul(direction, ST12_JERK_DOWN) : fpu_mul(direction, ST12_JERK_UP);
  acceleration = fpu_min(fpu_max(fpu_add(acceleration, fpu_mul(dt, jerk)), ST12_ACCEL_MIN), ST12_ACCEL_MAX);
  mem_storef(o + ST12_ACCELERATION, acceleration);
  mem_storef(o + ST12_SPEED, fpu_add(speed, fpu_mul(dt, acceleration)));
}

void st12_turn_rate_update(GuestContext&, u32 o, f32 vmax) {
  const f32 near_speed = mem_loadf(o + ST12_NEAR_SPEED);
  // Equal speeds would divide by 0 below; the turn rate keeps its previous value.
  if (vmax == near_speed) return;
  const f32 base = mem_loadf(o + ST12_TURN_BASE);
  // A base above 8 gives a span of 0, so the rate stays at the base. With base 0, near speed 100,
  // vmax 700 and speed 400 the rate is 8 * 300 / 600 = 4.
  const f32 span = fpu_min(fpu_max(fpu_sub(ST12_TURN_TOP, base), 0.0f), ST12_TURN_SPAN_MAX);
  const f32 rise = fpu_div(fpu_mul(span, fpu_sub(mem_loadf(o + ST12_SPEED), near_speed)),
                           fpu_sub(vmax, near_speed));
  mem_storef(o + ST12_TURN_RATE, fpu_add(base, rise));
}

void st12_steer(GuestContext& c, u32 o, f32 dt) {
  GuestFrame frame(c, 128);
  const u32 ref = frame.at(0), position = frame.at(16), heading_at = frame.at(32), basis = frame.at(64);
  st12_reference_point(c, o, ref);
  const St12V3 p = st12_load3(o + ST12_WORLD_POSITION);
  const St12V3 to = st12_sub3(st12_load3(ref), p);
  // Compared with the squared distance, so the zone's radius is about 0.32. Inside it the object
  // neither turns nor moves; the mount matrix is still refreshed.
  if (st12_dot3(to, to) > ST12_STEER_DEAD_ZONE) {
    // Saved before the heading changes: st12_turn_events measures the turn from this copy.
    for (u32 w = 0; w < 16; w += 4) mem_store32(o + ST12_PREV_HEADING + w, mem_load32(o + ST12_HEADING + w));
    const St12V3 heading = st12_load3(o + ST12_HEADING);
    const St12V3 s = st12_sub3(st12_unit3(to), heading);
    st12_store3(o + ST12_STEER_DIR, s);
    const f32 e = st12_length3(s);
    f32 k = mem_loadf(o + ST12_TURN_RATE);
    // Lowers the rate once the error is below 1, so the turn eases in: rate 4 with error 0.5 turns
    // at 2, with error 1.5 still at 4. Between unit vectors an error of 1 is 60 degrees.
    if (k >= fpu_mul(k, e)) k = fpu_mul(k, e);
    const St12V3 steer = st12_unit3(s);
    st12_store3(o + ST12_STEER_DIR, steer);
    const St12V3 turned = st12_unit3(st12_add3(heading, st12_scale3(steer, fpu_mul(k, dt))));
    st12_store3(o + ST12_HEADING, turned);
    const St12V3 moved = st12_add3(p, st12_scale3(turned, fpu_mul(dt, st12_current_speed(c, o))));
    st12_store3(position, moved);
    mem_storef(position + 12, 1.0f);
    st12_store3(heading_at, turned);
    mem_storef(heading_at + 12, 0.0f);
    st12_orient_from_dir(c, o, position, heading_at, basis);
    // Bank by how much of the correction lies across the new basis.
    const St12V3 across = st12_scale3(st12_unit3(st12_rows3(basis, steer)), k);
    const f32 h = fpu_sqrt(fpu_add(fpu_mul(across.x, across.x), fpu_mul(across.y, across.y)));
    // The full bank is asked for once h reaches 1: with a maximum of pi / 4, h = 0.5 asks for pi /
    // 8.
    f32 target = fpu_mul(fpu_min(h, 1.0f), mem_loadf(o + ST12_MAX_BANK));
    if (st12_dot3(steer, st12_load3(basis)) < 0.0f) target = fpu_neg(target);
    mem_storef(o + ST12_BANK, math_angle_lerp_wrapped(c, mem_loadf(o + ST12_BANK), target, dt,
                                                      mem_loadf(o + ST12_BANK_RATE)));
    // Must follow the bank update, because st12_place reads ST12_BANK for the up vector.
    st12_place(c, o, position, heading_at);
  }
  st12_mount_update(c, o);
}

void st12_orient_from_dir(GuestContext& c, u32, u32 position, u32 heading, u32 out) {
  const St12V3 d = st12_load3(heading);
  // For a heading of +y this gives side +x and up +z. For a heading along z both cross products
  // are zero, and so are their rows.
  const St12V3 side = st12_unit3(st12_cross3(d, {0.0f, 0.0f, 1.0f}));
  const St12V3 up = st12_unit3(st12_cross3(side, d));
  st12_basis(c, out, side, d, up, st12_load3(position));
}

// A zero heading flies along +y; a non-zero bank tilts the up vector about the forward axis.
void st12_place(GuestContext& c, u32 o, u32 position, u32 heading) {
  St12V3 f = st12_load3(heading);
  if (st12_dot3(f, f) <= 0.0f) f = {0.0f, 1.0f, 0.0f};
  f = st12_unit3(f);
  St12V3 up{0.0f, 0.0f, 1.0f};
  const f32 bank = mem_loadf(o + ST12_BANK);
  if (bank != 0.0f) up = {std::sin(bank), 0.0f, std::cos(bank)};
  const St12V3 side = st12_unit3(st12_cross3(f, up));
  const St12V3 third = st12_unit3(st12_cross3(side, f));
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  st12_basis(c, m, side, f, third, st12_load3(position));
  // Turns the object half round about its own z axis relative to the flight basis;
  // st12_turn_events applies the same half turn to undo it.
  mat4_prerotate_z(c, m, MATH_PI);
  obj_set_matrix(c, o, m);
}

// Without a model there is no bone to carry: the translation stays at the origin.
void st12_mount_update(GuestContext& c, u32 o) {
  const u32 mount = o + ST12_MOUNT_MATRIX;
  // Identity first, because st12_store3 fills xyz and leaves the w lanes as they are.
  mat4_identity(c, mount);
  for (u32 r = 0; r < 48; r += 16) st12_store3(mount + r, st12_load3(o + ST12_WORLD_MATRIX + r));
  if (const u32 model = mem_load32(o + LO_MODEL))
    st12_store3(mount + 48, st12_load3(model_obj_bone_state(c, model, ST12_MOUNT_BONE) + ST12_BONE_POSITION));
}

// With no anchor there is nothing to re-base onto: the track keeps its base.
void st12_track_rebase(GuestContext& c, u32 o) {
  const u32 track = st12_track_query(c, o);
  const u32 anchor = mem_load32(o + ST12_ANCHOR);
  if (track == 0 || anchor == 0) return;
  GuestFrame frame(c, 128);
  const u32 n = frame.at(0), r = frame.at(64);
  lobj_get_component_matrix(c, anchor, n);
  const St12V3 a = st12_load3(n + 48);
  // The travelled distance grows by the anchor's movement since the previous call, and just on
  // calls where the follower has fired.
  if (trackf_fired(c, o + ST12_FOLLOWER) != 0) {
    const f32 moved = st12_length3(st12_sub3(a, st12_load3(o + ST12_LAST_ANCHOR_POS)));
    mem_storef(o + ST12_TRAVELLED, fpu_add(mem_loadf(o + ST12_TRAVELLED), moved));
  }
  // Stored whether or not the follower fired, so a later firing adds one step and not the whole
  // path. It has to come before the translation in n is shifted.
  for (u32 w = 0; w < 16; w += 4) mem_store32(o + ST12_LAST_ANCHOR_POS + w, mem_load32(n + 48 + w));
  // Moves the base back along the anchor's row 1: an anchor at y = 100 with row 1 = +y and 30
  // travelled gives y = 70.
  st12_store3(n + 48, st12_sub3(a, st12_scale3(st12_load3(n + 16), mem_loadf(o + ST12_TRAVELLED))));
  for (u32 w = 0; w < 64; w += 4) mem_store32(r + w, mem_load32(o + ST12_TRACK_OFFSET + w));
  mat4_mul_inplace(c, r, n);
  st39_anchor_from_copy(c, track, r);
}

void st12_anchor_point_update(GuestContext& c, u32 o) {
  const u32 anchor = mem_load32(o + ST12_ANCHOR);
  if (mem_load32(o + ST12_TARGET_POINT) == 0 || anchor == 0) return;
  // A one-shot latch: coming within the radius sets the reached byte, disarms the test and puts
  // the radius back to 10. From then on the anchor point stays frozen until st12_stop_following
  // clears the byte.
  if (mem_load8(o + ST12_PROX_ARMED) != 0 && mem_load8(o + ST12_ANCHOR_REACHED) == 0) {
    const St12V3 d = st12_sub3(st12_load3(anchor + ST12_WORLD_POSITION), st12_load3(o + ST12_WORLD_POSITION));
    const f32 radius = mem_loadf(o + ST12_PROX_DISTANCE);
    if (fpu_mul(radius, radius) > st12_dot3(d, d)) {
      mem_store8(o + ST12_ANCHOR_REACHED, 1);
      mem_store8(o + ST12_PROX_ARMED, 0);
      mem_storef(o + ST12_PROX_DISTANCE, ST12_PROX_DEFAULT);
    }
  }
  // The anchor point is placed by the camera's rows: without a director it stays.
  if (mem_load8(o + ST12_ANCHOR_REACHED) != 0 || st12_camera(c) == 0) return;
  GuestFrame frame(c, 80);
  const u32 f = frame.at(0), pair = frame.at(64);
  st06_get_prev_matrix(c, anchor, f);
  st06_get_pair4848(c, anchor, pair);
  const u32 view = st12_camera(c) + CAMERA_WORLD;
  St12V3 point = st12_load3(f + 48);
  // The pair's two floats shift the point along the camera's rows 0 and 2 by 50 per 1.0; the shift
  // of 100 along row 1 is constant.
  point = st12_add3(point, st12_scale3(st12_load3(view), fpu_mul(ST12_ANCHOR_SIDE, mem_loadf(pair))));
  point = st12_add3(point, st12_scale3(st12_load3(view + 16), ST12_ANCHOR_AHEAD));
  point = st12_add3(point, st12_scale3(st12_load3(view + 32), fpu_mul(ST12_ANCHOR_SIDE, mem_loadf(pair + 4))));
  st12_store3(o + ST12_ANCHOR_POINT, point);
}

// Without a director nothing is in view.
void st12_visibility_update(GuestContext& c, u32 o) {
  const u32 camera = st12_camera(c);
  const s32 inside =
      camera != 0 ? view_test_sphere(c, camera + CAMERA_FRUSTUM, o + ST12_WORLD_POSITION, 0.0f) : 0;
  st12_set_visible(c, o, inside != 0 ? 1 : 0);
}

void st12_set_visible(GuestContext&, u32 o, u8 visible) { mem_store8(o + ST12_VISIBLE, visible); }

void st12_point_before_camera(GuestContext& c, u32 out) {
  // Needs a camera, which st12_keep_in_view checks before calling. It writes xyz, so the caller
  // supplies w.
  const u32 view = st12_camera(c) + CAMERA_WORLD;
  st12_store3(out, st12_add3(st12_load3(view + 48), st12_scale3(st12_load3(view + 32), ST12_BEFORE_CAMERA)));
}

// Out of view with a track, the object gives up after the period and reappears before the
// camera; chasing the track it also jumps there whenever that is closer to the chased point.
// Without a director there is no camera to reappear before: it stays where it is.
void st12_keep_in_view(GuestContext& c, u32 o, f32 dt) {
  if (mem_load8(o + ST12_VISIBLE) != 0 || st12_camera(c) == 0) return;
  GuestFrame frame(c, 32);
  const u32 ahead = frame.at(0), ref = frame.at(16);
  if (st12_track_query(c, o) == 0) {
    mem_storef(o + ST12_OUT_OF_VIEW_TIMER, ST12_VIEW_PERIOD);
  } else {
    const f32 timer = fpu_sub(mem_loadf(o + ST12_OUT_OF_VIEW_TIMER), dt);
    mem_storef(o + ST12_OUT_OF_VIEW_TIMER, timer);
    if (timer <= 0.0f) {
      obj_vcall<void>(c, o, ST12_SLOT_STOP, 0u);
      // Copies all four lanes to get a defined w; the next call replaces xyz.
      for (u32 w = 0; w < 16; w += 4) mem_store32(ahead + w, mem_load32(o + ST12_WORLD_POSITION + w));
      st12_point_before_camera(c, ahead);
      obj_set_position(c, o, ahead);
      obj_vcall<void>(c, o, ST12_SLOT_MOVED);
      mem_storef(o + ST12_OUT_OF_VIEW_TIMER, ST12_VIEW_PERIOD);
      return;
    }
  }
  if (mem_load32(o + ST12_TARGET_POINT) != 0) return;
  st12_reference_point(c, o, ref);
  for (u32 w = 0; w < 16; w += 4) mem_store32(ahead + w, mem_load32(o + ST12_WORLD_POSITION + w));
  st12_point_before_camera(c, ahead);
  const St12V3 q = st12_load3(ref);
  const St12V3 from_ahead = st12_sub3(st12_load3(ahead), q);
  const St12V3 from_here = st12_sub3(st12_load3(o + ST12_WORLD_POSITION), q);
  if (st12_dot3(from_ahead, from_ahead) < st12_dot3(from_here, from_here)) {
    obj_set_position(c, o, ahead);
    obj_vcall<void>(c, o, ST12_SLOT_MOVED);
  }
}

f32 st12_acos(f32 x) {
  // Rounding can push a component of a unit vector just past 1, and the root below would then take
  // a negative number.
  x = fpu_min(fpu_max(x, -1.0f), 1.0f);
  const f32 a = std::fabs(x);
  f32 p = fpu_mul(-0.0187293f, a);
  p = fpu_mul(fpu_add(p, 0.0742610f), a);
  p = fpu_mul(fpu_sub(p, 0.2121144f), a);
  p = fpu_add(p, 1.5707288f);
  const f32 q = fpu_mul(fpu_sqrt(fpu_sub(1.0f, a)), p);
  const f32 sign = x < 0.0f ? -1.0f : 1.0f;
  // q is the angle for |x|; this line yields q for x >= 0 and pi - q for negative x. For x = -1, q
  // is 0 and the result is pi.
  return fpu_sub(MATH_HALF_PI, fpu_mul(sign, fpu_sub(MATH_HALF_PI, q)));
}

// Turn rates from the last steering step, seen in the object's own frame.
void st12_turn_events(GuestContext& c, u32 o, f32 dt) {
  if (mem_load8(o + ST12_INITIALISED) == 0) return;
  GuestFrame frame(c, 64);
  const u32 a = frame.at(0);
  // The copy becomes a world-to-object matrix that brings the previous heading into the object's
  // own frame. After straight flight it reads (0, 1, 0) there and both angles are 0.
  for (u32 w = 0; w < 64; w += 4) mem_store32(a + w, mem_load32(o + ST12_WORLD_MATRIX + w));
  mat4_prerotate_z(c, a, MATH_PI);
  mat4_invert(c, a);
  const St12V3 l = st12_rows3(a, st12_load3(o + ST12_PREV_HEADING));
  const f32 cy = st12_unit3({l.x, l.y, 0.0f}).y;
  const f32 cp = st12_unit3({0.0f, l.y, l.z}).y;
  // An angle of 0.02 within a dt of 0.02 is a rate of about 1 and passes the 0.5 threshold; a dt
  // of 0 counts as no turn.
  const f32 yaw = dt == 0.0f ? 0.0f : fpu_div(st12_acos(cy), dt);
  const f32 pitch = dt == 0.0f ? 0.0f : fpu_div(st12_acos(cp), dt);
  // Pitch goes first: if its table entry queues with the lock, a yaw event that would also be
  // queued is dropped.
  if (std::fabs(pitch) > ST12_TURN_EVENT_RATE)
    st12_anim_event(c, o, cp > 0.0f ? ST12_EVENT_PITCH_UP : ST12_EVENT_PITCH_DOWN);
  if (std::fabs(yaw) > ST12_TURN_EVENT_RATE) st12_anim_event(c, o, cy > 0.0f ? ST12_EVENT_YAW_A : ST12_EVENT_YAW_B);
  const f32 timer = fpu_sub(mem_loadf(o + ST12_IDLE_TIMER), dt);
  mem_storef(o + ST12_IDLE_TIMER, timer);
  if (timer <= 0.0f) {
    st12_anim_event(c, o, ST12_EVENT_IDLE);
    // The next wait is random: a draw of 0.5 gives 4. The constructor sets the timer to 0, so the
    // first idle event comes on the first initialised frame.
    mem_storef(o + ST12_IDLE_TIMER, fpu_mul(ST12_IDLE_PERIOD, math_random_float(c)));
  }
}

// Only while the game's debug switch is set; the first line has no text.
void st12_debug_text(GuestContext& c, u32 o) {
  if (mem_load8(ST12_DEBUG_SWITCH) == 0) return;
  GuestFrame frame(c, 32);
  const u32 empty = frame.at(0), ref = frame.at(16);
  mem_store8(empty, 0);
  console_printf(c, ST12_DEBUG_X, ST12_DEBUG_Y1, empty);
  st12_reference_point(c, o, ref);
  const f32 d = st12_length3(st12_sub3(st12_load3(o + ST12_WORLD_POSITION), st12_load3(ref)));
  // Variadic calls promote float to double, so the values for the format are passed as the bits of
  // 64-bit doubles.
  const auto wide = [](f32 v) { return std::bit_cast<u64>(double(v)); };
  console_printf(c, ST12_DEBUG_X, ST12_DEBUG_Y2, ST12_DEBUG_FORMAT,
                 mem_load8(o + ST12_VISIBLE) != 0 ? ST12_DEBUG_IN_VIEW : ST12_DEBUG_OUT_OF_VIEW,
                 wide(mem_loadf(o + ST12_SPEED)), wide(mem_loadf(o + ST12_TARGET_SPEED)), wide(d),
                 wide(mem_loadf(o + ST12_TURN_RATE)));
}

}  // namespace guest
