// The scene mover (SeqMover, at +272 of a list-1 member): it places a game object, turns it
// towards a target rotation at a limited rate, and while the object walks (the walk itself comes
// from the walk animation it starts on the object's model) keeps it turned towards the walk
// target and on the ground, and stops it within 1.0 of the target in the horizontal plane, where
// the model takes its arrival pose. Times are milliseconds, z is up.
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"

namespace guest {
namespace scene_mover_detail {

constexpr f32 PI = 3.1415927f, TWO_PI = 6.2831855f, RAD_TO_DEG = 57.295776f;
constexpr f32 MOVER_TURN_RATE = 270.0f, MOVER_ARRIVED = 1.0f, MOVER_FALL_PER_S = -50.0f;
constexpr f32 MOVER_PROBE_BELOW = 2.0f;
constexpr s32 MOVER_ANIM_BLEND = 300;
// The walk's animations by number (the animation entry is the walk's set value's): walking in
// the first mode or the second; the pose on arrival is number 0.
constexpr s32 MOVER_WALK_ANIM_A = 7, MOVER_WALK_ANIM_B = 1, MOVER_ARRIVED_ANIM = 0;
constexpr s32 MOVER_ALL_CHANNELS = -1;
// Far more than one wrap of a difference of two angles needs; bounds a damaged value.
constexpr s32 WRAP_LIMIT = 64;

void store_quat(u32 at, f32 x, f32 y, f32 z, f32 w) {
  mem_storef(at, x), mem_storef(at + 4, y), mem_storef(at + 8, z), mem_storef(at + 12, w);
}

// Starts an animation on the mover's model object, at once or blended over `blend` frames, from
// the first frame on every channel; a mover without a model object starts nothing.
void start_model_anim(GuestContext& c, u32 mover, s32 anim, s32 set, s32 blend, s32 start, u8 loop,
                      f32 rate) {
  const u32 model = mem_load32(mover + SEQMOV_MODEL);
  if (model == 0) return;
  model_obj_play_anim_direct(c, model, anim, set, blend, 0, start, MOVER_ALL_CHANNELS, loop, rate);
}

void notify_placed(GuestContext& c, u32 obj) {
  obj_vcall<void>(c, obj, GOBJ_SLOT_REFRESH);
}

f32 wrap_angle(f32 d) {
  for (s32 i = 0; d < -PI && i < WRAP_LIMIT; ++i) d = fpu_add(d, TWO_PI);
  for (s32 i = 0; d > PI && i < WRAP_LIMIT; ++i) d = fpu_sub(d, TWO_PI);
  return d;
}

// The rotation that looks from the object along the horizontal (or full) direction d in vf1:
// rows side, back, top with back = -d normalised and up = +z.
void aim_along(GuestContext& c, u32 mover) {
  vu0::normalize_xyz(c, 1, 7);
  vu0::vsub(c, vu0::XYZ, 3, 0, 1);                            // back
  c.vf[4].f[0] = 0.0f, c.vf[4].f[1] = 0.0f, c.vf[4].f[2] = 1.0f;  // up
  vu0::cross(c, 5, 3, 4);                                     // side
  vu0::normalize_xyz(c, 5, 7);
  vu0::cross(c, 6, 5, 3);                                     // top
  GuestFrame frame(c, 128);
  const u32 m = frame.at(0), side = frame.at(64), back = frame.at(80), top = frame.at(96),
            q = frame.at(112);
  vu0::sqc2(c, 5, side);
  vu0::sqc2(c, 3, back);
  vu0::sqc2(c, 6, top);
  mat4_identity(c, m);
  mat4_set_axes(c, m, side, back, top);
  mat4_to_quat(c, q, m);
  seq_mover_aim(c, mover, q);
}

}  // namespace scene_mover_detail
using namespace scene_mover_detail;

void seq_mover_init(GuestContext&, u32 mover, u32 object, u32 model) {
  store_quat(mover + SEQMOV_CURRENT, 0.0f, 0.0f, 0.0f, 1.0f);
  store_quat(mover + SEQMOV_TARGET, 0.0f, 0.0f, 0.0f, 1.0f);
  mem_store8(mover + SEQMOV_TURNING, 0);
  mem_storef(mover + SEQMOV_TURN_RATE, MOVER_TURN_RATE);
  mem_store8(mover + SEQMOV_WALKING, 0);
  mem_store32(mover + SEQMOV_OBJECT, object);
  mem_store32(mover + SEQMOV_MODEL, model);
}
GUEST_FUNCTION(seq_mover_init, 0x1e1bd0)

void seq_mover_set_position(GuestContext& c, u32 mover, u32 point, u32 notify) {
  mem_store8(mover + SEQMOV_WALKING, 0);
  const u32 obj = mem_load32(mover + SEQMOV_OBJECT);
  obj_set_position(c, obj, point);
  if (notify != 0) notify_placed(c, obj);
}
GUEST_FUNCTION(seq_mover_set_position, 0x1e1c00)

void seq_mover_walk_to(GuestContext& c, u32 mover, u32 target, u32 mode, u32 ground, s32 anim,
                       f32 rate) {
  mem_store8(mover + SEQMOV_WALKING, 1);
  mem_store8(mover + SEQMOV_GROUND, ground != 0 ? 1 : 0);
  seq_copy_qword(mover + SEQMOV_WALK_TARGET, target);
  mem_store32(mover + SEQMOV_WALK_ANIM, u32(anim));
  start_model_anim(c, mover, mode != 0 ? MOVER_WALK_ANIM_A : MOVER_WALK_ANIM_B, anim, MOVER_ANIM_BLEND, 0, 1,
                   rate);
}
GUEST_FUNCTION(seq_mover_walk_to, 0x1e1c60)

// Equal when all four lanes of the difference are zero (the MAC zero flags of a VSUB into vf0).
void seq_mover_aim(GuestContext& c, u32 mover, u32 q) {
  vu0::lqc2(c, 1, q);
  vu0::lqc2(c, 2, mover + SEQMOV_TARGET);
  vu0::vsub(c, vu0::XYZW, 0, 1, 2);
  if ((c.vi[VI_MAC] & 0xf) == 0xf) return;
  mem_store8(mover + SEQMOV_TURNING, 1);
  seq_copy_qword(mover + SEQMOV_TARGET, q);
}
GUEST_FUNCTION(seq_mover_aim, 0x1e1ce0)

void seq_mover_turn_step(GuestContext& c, u32 mover, s32 ms) {
  if (ms <= 0 || mem_load8(mover + SEQMOV_TURNING) == 0) return;
  const f32 step = fpu_mul(fpu_div(f32(ms), 1000.0f), mem_loadf(mover + SEQMOV_TURN_RATE));
  GuestFrame frame(c, 48);
  const u32 cur = frame.at(0), tgt = frame.at(16), out = frame.at(32);
  quat_to_euler(c, mover + SEQMOV_CURRENT, cur);
  quat_to_euler(c, mover + SEQMOV_TARGET, tgt);
  f32 d[3];
  for (u32 i = 0; i < 3; ++i)
    d[i] = wrap_angle(fpu_sub(mem_loadf(tgt + 4 * i), mem_loadf(cur + 4 * i)));
  const f32 sum = fpu_add(fpu_add(fpu_mul(d[0], d[0]), fpu_mul(d[1], d[1])), fpu_mul(d[2], d[2]));
  const f32 angle = fpu_mul(std::sqrt(sum), RAD_TO_DEG);
  if (step >= angle) {
    seq_copy_qword(mover + SEQMOV_CURRENT, mover + SEQMOV_TARGET);
    mem_store8(mover + SEQMOV_TURNING, 0);
    return;
  }
  quat_interp_vu0_d18(c, mover + SEQMOV_CURRENT, mover + SEQMOV_TARGET, out,
                      fpu_div(step, angle));
  seq_copy_qword(mover + SEQMOV_CURRENT, out);
}
GUEST_FUNCTION(seq_mover_turn_step, 0x1e1d40)

void seq_mover_set_rotation(GuestContext& c, u32 mover, u32 q, u32 notify) {
  seq_copy_qword(mover + SEQMOV_CURRENT, q);
  seq_copy_qword(mover + SEQMOV_TARGET, q);
  mem_store8(mover + SEQMOV_TURNING, 0);
  GuestFrame frame(c, 16);
  quat_to_euler(c, q, frame.at(0));
  const u32 obj = mem_load32(mover + SEQMOV_OBJECT);
  obj_set_rotation(c, obj, frame.at(0));
  if (notify != 0) notify_placed(c, obj);
}
GUEST_FUNCTION(seq_mover_set_rotation, 0x1e1ff0)

// The animation (a1) of set a2, from frame a3, blended over t0 frames, t1 its loop flag.
void seq_mover_stop(GuestContext& c, u32 mover, u32 anim, u32 set, u32 start, u32 blend, u32 loop, f32 rate) {
  mem_store8(mover + SEQMOV_WALKING, 0);
  start_model_anim(c, mover, s32(anim), s32(set), s32(blend), s32(start), u8(loop), rate);
}
GUEST_FUNCTION(seq_mover_stop, 0x1e2070)

void seq_mover_update(GuestContext& c, u32 mover, s32 ms) {
  const u32 obj = mem_load32(mover + SEQMOV_OBJECT);
  if (mem_load8(mover + SEQMOV_WALKING) != 0) {
    vu0::lqc2(c, 1, mover + SEQMOV_WALK_TARGET);
    vu0::lqc2(c, 2, obj + GOBJ_POSITION);
    vu0::vsub(c, vu0::XYZ, 1, 1, 2);
    vu0::vmul(c, vu0::X | vu0::Y, 8, 1, 1);
    vu0::vaddbc(c, vu0::X, 8, 8, 8, vu0::BY);
    vu0::vsqrt(c, 8, vu0::BX);
    vu0::vwaitq(c);
    if (vu0::q(c) < MOVER_ARRIVED) {
      seq_mover_stop(c, mover, u32(MOVER_ARRIVED_ANIM), mem_load32(mover + SEQMOV_WALK_ANIM), 0,
                     u32(MOVER_ANIM_BLEND), 1, 1.0f);
    } else {
      if (mem_load8(mover + SEQMOV_GROUND) != 0) c.vf[1].f[2] = 0.0f;
      aim_along(c, mover);
    }
  }
  if (mem_load8(mover + SEQMOV_TURNING) != 0) seq_mover_turn_step(c, mover, ms);
  GuestFrame frame(c, 80);
  const u32 angles = frame.at(0), p = frame.at(16), start = frame.at(32), end = frame.at(48),
            t = frame.at(64);
  quat_to_euler(c, mover + SEQMOV_CURRENT, angles);
  obj_set_rotation(c, obj, angles);
  if (mem_load8(mover + SEQMOV_WALKING) == 0 || mem_load8(mover + SEQMOV_GROUND) == 0) return;
  const f32 dz = fpu_div(fpu_mul(f32(ms), MOVER_FALL_PER_S), 1000.0f);
  vu0::lqc2(c, 1, obj + GOBJ_POSITION);
  c.vf[2].f[0] = 0.0f, c.vf[2].f[1] = 0.0f, c.vf[2].f[2] = dz;
  vu0::vadd(c, vu0::XYZ, 1, 1, 2);
  vu0::sqc2(c, 1, p);
  obj_set_position(c, obj, p);
  c.vf[3].f[0] = 0.0f, c.vf[3].f[1] = 0.0f, c.vf[3].f[2] = fpu_sub(dz, MOVER_PROBE_BELOW);
  vu0::vsub(c, vu0::XYZ, 4, 1, 3);  // start
  vu0::vadd(c, vu0::XYZ, 5, 4, 3);  // end
  vu0::sqc2(c, 4, start);
  vu0::sqc2(c, 5, end);
  if (seq_manager_call<u32>(c, SEQ_HOST_OP_PROBE, start, end, t) == 0) return;
  vu0::lqc2(c, 4, start);
  c.vf[6].f[0] = mem_loadf(t);
  vu0::vmulbc(c, vu0::XYZ, 7, 3, 6, vu0::BX);
  vu0::vadd(c, vu0::XYZ, 4, 4, 7);
  vu0::sqc2(c, 4, p);
  obj_set_position(c, obj, p);
}
GUEST_FUNCTION(seq_mover_update, 0x1e2090)

}  // namespace guest
