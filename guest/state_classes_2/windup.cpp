// The wind-up kind object (kind 4): a ballistic kind object that, before its launch, rises from
// its start, turns toward where the launch will aim and pulls back, in three timed stages, with
// its wind-up effect attached; its collision test and movement wait for the launch.
#include <cmath>

#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/lobj_definition.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "guest/world/world_collision.h"

namespace guest {

// The large object's world matrix from its model (guest/large_object), and a scripted prop's
// matrix (guest/script_types_3).
void lobj_get_world_matrix(GuestContext& c, u32 out, u32 object);
void stb1_get_matrix(GuestContext& c, u32 out, u32 object);

using namespace state_classes_2;

namespace wko_detail {

constexpr u32 WKO_CLASS_LARGE_OBJECT = 0x36e900, WKO_CLASS_SCRIPT_TYPE_BASE1 = 0x36f718;
constexpr f32 WKO_DEGREES = 0.017453292f;

bool wko_winding(u32 o) {
  return mem_loadf(o + WKO_STAGE1) > 0.0f || mem_loadf(o + WKO_STAGE2) > 0.0f ||
         mem_loadf(o + WKO_STAGE3) > 0.0f;
}

// Into [-pi, pi] by at most one turn each way.
f32 wko_wrap(f32 a) {
  if (a >= MATH_PI) a = fpu_sub(a, MATH_TWO_PI);
  if (a <= -MATH_PI) a = fpu_add(a, MATH_TWO_PI);
  return a;
}
// Heading of a direction: the angle of (x, -y).
f32 wko_yaw(f32 x, f32 y) { return wko_wrap(math_atan2_approx(x, fpu_neg(y))); }
f32 wko_pitch(f32 z) { return wko_wrap(fpu_neg(math_asin_approx(z))); }

struct WkoV3 {
  f32 x, y, z;
};
WkoV3 wko_load(u32 a) { return {mem_loadf(a), mem_loadf(a + 4), mem_loadf(a + 8)}; }
WkoV3 wko_sub(const WkoV3& a, const WkoV3& b) {
  return {fpu_sub(a.x, b.x), fpu_sub(a.y, b.y), fpu_sub(a.z, b.z)};
}
f32 wko_sum_sq(const WkoV3& v) {
  return fpu_add(fpu_add(fpu_mul(v.x, v.x), fpu_mul(v.y, v.y)), fpu_mul(v.z, v.z));
}
// v / |v| by the reciprocal square root.
WkoV3 wko_unit(const WkoV3& v) {
  const f32 k = fpu_div(1.0f, fpu_sqrt(wko_sum_sq(v)));
  return {fpu_mul(v.x, k), fpu_mul(v.y, k), fpu_mul(v.z, k)};
}
void wko_store_point(u32 a, const WkoV3& v) {
  mem_storef(a, v.x);
  mem_storef(a + 4, v.y);
  mem_storef(a + 8, v.z);
  mem_storef(a + 12, 1.0f);
}

// A stage's progress: 0 at its start value, 1 once its timer has run out.
f32 wko_progress(u32 o, u32 timer, f32 length) {
  return fpu_sub(1.0f, fpu_div(mem_loadf(o + timer), length));
}

// A stage timer counts down once its stage has begun, never below 0.
void wko_count_down(u32 o, u32 timer, f32 dt) {
  const f32 t = fpu_sub(mem_loadf(o + timer), dt);
  mem_storef(o + timer, t < 0.0f ? 0.0f : t);
}

}  // namespace wko_detail

using namespace wko_detail;

// Its constructor is the kind-4 class's, `kobj4_ctor` (script types IV).

void wko_update(GuestContext& c, u32 o, f32 dt) {
  if (!wko_winding(o)) {
    if (mem_load32(o + WKO_EFFECT) != 0) {
      handle_release(c, s32(mem_load32(o + WKO_EFFECT)), 1);
      mem_store32(o + WKO_EFFECT, 0);
    }
    kobj3_update(c, o, dt);
    return;
  }
  const u32 def = mem_load32(o + KOB_DEFINITION);
  const s32 effect = def != 0 ? s32(mem_load32(def + WKO_DEF_WINDUP_EFFECT)) : 0;
  if (mem_load32(o + WKO_EFFECT) == 0 && effect != 0) {
    mem_store32(o + WKO_EFFECT, u32(handle_create(c, effect, o + KOB_POSITION, o + KOB_VECTOR2,
                                                  mem_load32(o + KOB_LINKED), 0, -1.0f)));
  }
  wko_windup_pose(c, o, dt);
  const f32 t = fpu_add(mem_loadf(o + WKO_TIME), dt);
  mem_storef(o + WKO_TIME, t);
  if (t > 0.0f) wko_count_down(o, WKO_STAGE1, dt);
  if (t > 0.5f) wko_count_down(o, WKO_STAGE2, dt);
  if (t > 1.0f) wko_count_down(o, WKO_STAGE3, dt);
  if (!wko_winding(o)) kobj3_launch(c, o);
}
GUEST_FUNCTION(wko_update, 0x2c2750)

// The launch through the class's table only keeps the pose the wind-up starts from.
void wko_capture_start(GuestContext&, u32 o) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + WKO_START_POS + k, mem_load32(o + KOB_POSITION + k));
  const f32 vx = fpu_mul(-1.0f, mem_loadf(o + KOB_MATRIX + 32));
  const f32 vy = fpu_mul(-1.0f, mem_loadf(o + KOB_MATRIX + 36));
  const f32 vz = fpu_mul(-1.0f, mem_loadf(o + KOB_MATRIX + 40));
  mem_storef(o + WKO_START_YAW, wko_yaw(vx, vy));
  mem_storef(o + WKO_START_PITCH, wko_pitch(vz));
}
GUEST_FUNCTION(wko_capture_start, 0x2c2980)

s32 wko_sweep_test(GuestContext& c, u32 o, f32 dt) {
  if (wko_winding(o)) return 0;
  return kobj3_collide_step(c, o, dt);
}
GUEST_FUNCTION(wko_sweep_test, 0x2c2d00)

void wko_move_step(GuestContext& c, u32 o, f32 dt) {
  if (!wko_winding(o)) kobj3_flight_step(c, o, dt);
}
GUEST_FUNCTION(wko_move_step, 0x2c2d90)

void wko_windup_pose(GuestContext& c, u32 o, f32) {
  GuestFrame frame(c, 64 + 64 + 16 + 16 + 16);
  const u32 l = frame.at(0), scratch = frame.at(64), point = frame.at(128);
  const u32 out = frame.at(144), offsets = frame.at(160);
  for (u32 k = 0; k < 64; k += 4) mem_store32(l + k, mem_load32(o + KOB_MATRIX + k));

  // Stage 1 raises the start position along the rise vector.
  const f32 t1 = wko_progress(o, WKO_STAGE1, WKO_STAGE1_TIME);
  const WkoV3 start = wko_load(o + WKO_START_POS), rise = wko_load(WKO_RISE);
  const WkoV3 p = {fpu_add(start.x, fpu_mul(rise.x, t1)), fpu_add(start.y, fpu_mul(rise.y, t1)),
                   fpu_add(start.z, fpu_mul(rise.z, t1))};

  // Where the launch will aim, with this frame's random offsets.
  kobj_random_offsets(c, o, offsets, offsets + 4);
  const f32 h = mem_loadf(offsets), e = mem_loadf(offsets + 4);
  const u32 target = kobj_get_target(c, o);
  const f32 range = mem_loadf(o + KOB_RANGE);
  f32 d = range;
  WkoV3 a;
  if (target == 0) {
    wko_store_point(point, {0.0f, fpu_neg(fpu_add(range, e)), h});
    mem_storef(point + 12, 1.0f);
    mat4_transform_point_persp(c, out, o + KOB_MATRIX, point);
    a = wko_load(out);
  } else {
    WkoV3 q;
    if (obj_is_kind_of(c, target, WKO_CLASS_LARGE_OBJECT)) {
      lobj_get_world_matrix(c, scratch, kobj_get_target(c, o));
      q = wko_load(scratch + 48);
    } else if (obj_is_kind_of(c, target, WKO_CLASS_SCRIPT_TYPE_BASE1)) {
      stb1_get_matrix(c, scratch, kobj_get_target(c, o));
      q = wko_load(scratch + 48);
    } else {
      q = wko_load(kobj_get_target(c, o) + KOB_POSITION);
    }
    const WkoV3 dv = wko_sub(q, p);
    const f32 hd = fpu_sqrt(fpu_add(fpu_mul(dv.x, dv.x), fpu_mul(dv.y, dv.y)));
    const WkoV3 u = wko_unit(dv);
    d = range < hd ? range : hd;
    const f32 reach = fpu_add(d, e);
    a = {fpu_add(p.x, fpu_mul(u.x, reach)), fpu_add(p.y, fpu_mul(u.y, reach)),
         fpu_add(fpu_add(p.z, fpu_mul(u.z, reach)), h)};
  }
  const WkoV3 aim = wko_unit(wko_sub(a, p));
  const f32 yaw = wko_yaw(aim.x, aim.y);
  const f32 turn = fpu_sub(yaw, mem_loadf(o + WKO_START_YAW));

  // The launch velocity in the aim frame (forward is -y), and its pitch; a kind object without a
  // definition reads its zeros.
  const u32 def = mem_load32(o + KOB_DEFINITION);
  const f32 g = lobj_def_record_f32(def, KDEF_GRAVITY), speed = mem_loadf(o + KOB_SPEED);
  WkoV3 vel;
  if (speed < 0.0f) {
    const f32 th = fpu_mul(lobj_def_record_f32(def, KDEF_ELEVATION), WKO_DEGREES);
    const f32 v = fpu_sqrt(std::fabs(fpu_div(fpu_mul(d, g), math_sin_approx(fpu_mul(2.0f, th)))));
    vel = {0.0f, fpu_neg(fpu_mul(v, math_sin_approx(fpu_add(th, MATH_HALF_PI)))),
           fpu_mul(v, math_sin_approx(th))};
  } else {
    const f32 tf = fpu_div(d, speed);
    mem_storef(o + KOB_FLIGHT_TIME, tf);
    const f32 fall = fpu_mul(fpu_mul(fpu_mul(g, 0.5f), tf), tf);
    vel = {0.0f, fpu_neg(speed), fpu_div(fpu_add(fall, fpu_sub(a.z, p.z)), tf)};
  }
  const f32 pitch = wko_pitch(wko_unit(vel).z);

  // Stage 2 turns from the start angles to the launch's.
  const f32 t2 = wko_progress(o, WKO_STAGE2, WKO_STAGE2_TIME);
  const f32 pitch0 = mem_loadf(o + WKO_START_PITCH);
  mat4_from_euler(c, l, fpu_add(pitch0, fpu_mul(t2, fpu_sub(pitch, pitch0))), 0.0f,
                  fpu_add(mem_loadf(o + WKO_START_YAW), fpu_mul(t2, turn)));

  // Stage 3 pulls back along the new orientation by half the length.
  wko_store_point(point, {0.0f, fpu_mul(0.5f, lobj_def_record_f32(def, KDEF_LENGTH)), 0.0f});
  mat4_transform_point_persp(c, out, l, point);
  const WkoV3 back = wko_load(out);
  const f32 t3 = wko_progress(o, WKO_STAGE3, WKO_STAGE3_TIME);
  mem_storef(l + 48, fpu_add(p.x, fpu_mul(back.x, t3)));
  mem_storef(l + 52, fpu_add(p.y, fpu_mul(back.y, t3)));
  mem_storef(l + 56, fpu_add(p.z, fpu_mul(back.z, t3)));

  obj_set_matrix(c, o, l);
  const u32 volume = mem_load32(o + KOB_VOLUME);
  if (volume != 0) {
    volume_set_local_box(c, volume, o + KOB_MATRIX);
    mem_store32(volume + KOB_VOLUME_LINKED, mem_load32(o + KOB_LINKED));
  }
  const s32 handle = s32(mem_load32(o + WKO_EFFECT));
  const u32 effect = handle != 0 ? handle_get_object(c, handle) : 0;
  if (effect != 0) {
    obj_vcall<void>(c, effect, WKO_EFFECT_OP_LINK, mem_load32(o + KOB_LINKED));
    obj_set_matrix(c, effect, l);
  }
}
GUEST_FUNCTION(wko_windup_pose, 0x2c2e20)

}  // namespace guest
