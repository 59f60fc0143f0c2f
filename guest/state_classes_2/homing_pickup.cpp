// The homing pickup of the spawn pool: thrown up and out of its source in a ring, it steers to
// its target with a pull that grows with its flight time, and on arrival hands over its share
// of the burst's value (the target's level, or a capped gain of the two registered objects).
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/named_records.h"
#include "guest/state_classes_2/path_ride_support.h"
#include "guest/world/world.h"

namespace guest {

// The large object's level record and matrix (guest/large_object), the spawn table's membership
// test (guest/script_types_2).
void lobj_level_add(GuestContext& c, u32 record, f32 amount);
void lobj_get_world_matrix(GuestContext& c, u32 out, u32 object);
u32 spawntab_contains(GuestContext& c, u32 object);

using namespace state_classes_2;

namespace hpk_detail {

// These are byte offsets into an object: the 64-byte matrix at 48 ends where the position starts
// at 112, and the position's 16 bytes end where the rotation starts at 128.
constexpr u32 HPK_POOL = 0x3a99e0, HPK_CLASS_LARGE_OBJECT = 0x36e900;
constexpr u32 HPK_OBJ_VTABLE = 24, HPK_OBJ_LINK = 36, HPK_OBJ_MATRIX = 48, HPK_OBJ_POSITION = 112;
constexpr u32 HPK_OBJ_ROTATION = 128, HPK_TARGET_DEF = 476;

template <typename... A>
void hpk_op(GuestContext& c, u32 object, u32 slot, A... args) {
  obj_vcall<void>(c, object, slot, args...);
}

// The effect is created from the pickup's own position, rotation and link word, so the pickup must
// be placed first. Only the trail's handle is kept by the caller; the burst and collect handles
// are dropped.
s32 hpk_effect(GuestContext& c, u32 o, s32 id) {
  return handle_create(c, id, o + HPK_OBJ_POSITION, o + HPK_OBJ_ROTATION,
                       mem_load32(o + HPK_OBJ_LINK), 0, -1.0f);
}

void hpk_sound(GuestContext& c, u32 o, u32 event) {
  prh_play_sound(c, o + HPK_OBJ_POSITION, HPK_SOUND_BANK, event);
}

// Leaves out the fourth lane, and lets lengths be compared without taking roots.
f32 hpk_sum_sq(const PrhVec& v) {
  return fpu_add(fpu_add(fpu_mul(v[0], v[0]), fpu_mul(v[1], v[1])), fpu_mul(v[2], v[2]));
}

}  // namespace hpk_detail

using namespace hpk_detail;

u32 hpk_construct(GuestContext& c, u32 o) {
  // The base constructor goes first so that the vtable and class stored below stand. The zeroed
  // trail and element make hpk_release_trail and hpk_disable do nothing on a fresh pickup; flight
  // time, target and velocity are filled by hpk_launch, which must therefore precede hpk_update.
  obj_constructor(c, o);
  mem_store32(o + HPK_OBJ_VTABLE, HPK_VTABLE_ADDRESS);
  mem_store32(o + 8, HPK_CLASS);
  mem_store32(o + HPK_TRAIL, 0);
  mem_store8(o + HPK_FINISHED, 0);
  mem_store32(o + HPK_ELEMENT, 0);
  return o;
}
GUEST_FUNCTION(hpk_construct, 0x2c8770)

// With the pool empty the pickup flies without an element.
void hpk_enable(GuestContext& c, u32 o) {
  const u32 element = pool188_take(c, HPK_POOL);
  // Stored before the test, so a failed take leaves 0, which hpk_disable reads as nothing to give
  // back.
  mem_store32(o + HPK_ELEMENT, element);
  if (element == 0) return;
  obj_set_vec3_at(c, element, 0, HPK_ELEMENT_VECTOR);
  pool188_attach(c, HPK_POOL, element, o, 0);
}
GUEST_FUNCTION(hpk_enable, 0x2c87c0)

void hpk_disable(GuestContext& c, u32 o) {
  obj_destroy_lists(c, o);
  const u32 element = mem_load32(o + HPK_ELEMENT);
  if (element == 0) return;
  pool188_release(c, HPK_POOL, element, 0);
  // Cleared so that a second disable cannot release the same element twice.
  mem_store32(o + HPK_ELEMENT, 0);
}
GUEST_FUNCTION(hpk_disable, 0x2c8830)

void hpk_launch(GuestContext& c, u32 o, u32 source, u32 target, u32 index, u32 count,
                s32 burst_effect, s32 trail_effect, s32 collect_effect, f32 value) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  if (obj_is_kind_of(c, source, HPK_CLASS_LARGE_OBJECT)) {
    lobj_get_world_matrix(c, m, source);
  } else {
    for (u32 k = 0; k < 64; k += 4) mem_store32(m + k, mem_load32(source + HPK_OBJ_MATRIX + k));
  }
  // Pose and link are taken from the source before anything else, because the effects, the sound
  // and the launch position below read them from the pickup itself.
  obj_set_matrix(c, o, m);
  hpk_op(c, o, HPK_OP_REFRESH);
  hpk_op(c, o, HPK_OP_LINK, mem_load32(source + HPK_OBJ_LINK));

  mem_storef(o + HPK_TIME, 0.0f);
  if (burst_effect != 0) hpk_effect(c, o, burst_effect);
  // This handle is kept because hpk_update moves the trail along with the pickup.
  mem_store32(o + HPK_TRAIL, u32(hpk_effect(c, o, trail_effect)));
  hpk_sound(c, o, HPK_SOUND_LAUNCH);

  mem_store8(o + HPK_FINISHED, 0);
  mem_store32(o + HPK_TARGET, target);
  // Bit 2 of the target's flags is sampled once, here; a later change on the target does not reach
  // this flight.
  mem_store8(o + HPK_SPAWN_END, (mem_load8(target + HPK_TARGET_FLAGS) >> 2) & 1);
  mem_storef(o + HPK_VALUE, value);
  mem_store32(o + HPK_COLLECT_EFFECT, u32(collect_effect));
  // The pickup's share of a full turn: index 1 of 4 gives 0.25 * 2 * pi, a quarter turn.
  const f32 angle = fpu_mul(fpu_mul(fpu_div(fpu_cvt_s(s32(index)), fpu_cvt_s(s32(count))), 2.0f),
                            MATH_PI);
  mem_storef(o + HPK_ANGLE, angle);
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + HPK_LAUNCH_POS + k, mem_load32(o + HPK_OBJ_POSITION + k));

  // Straight up at 5 to 10, and outward along the ring when there is one.
  const f32 r = math_random_float(c);
  PrhVec v;
  v[2] = fpu_add(5.0f, fpu_mul(5.0f, r));
  // A lone pickup gets no outward push. For index 1 of 4 the push is about (0, 2), added to a
  // climb of, say, 7.5 when the random number is 0.5.
  if (s32(count) >= 2) {
    v = prh_add(v, PrhVec{{fpu_mul(2.0f, math_cos_approx(angle)),
                           fpu_mul(2.0f, math_sin_approx(angle)), 0.0f, 0.0f}});
  }
  prh_store(o + HPK_LAUNCH_VEL, v);
}
GUEST_FUNCTION(hpk_launch, 0x2c8880)

void hpk_release_trail(GuestContext& c, u32 o) {
  const s32 trail = s32(mem_load32(o + HPK_TRAIL));
  if (trail == 0) return;
  handle_release(c, trail, 1);
  mem_store32(o + HPK_TRAIL, 0);
}
GUEST_FUNCTION(hpk_release_trail, 0x2c8d60)

void hpk_update(GuestContext& c, u32 o, f32 dt) {
  const f32 t = fpu_add(mem_loadf(o + HPK_TIME), dt);
  mem_storef(o + HPK_TIME, t);
  const u32 target = mem_load32(o + HPK_TARGET);
  // For a pickup flagged at launch, finding its target in the spawn table ends the flight without
  // hpk_collect, so no value is handed over.
  if (mem_load8(o + HPK_SPAWN_END) != 0 && spawntab_contains(c, target) != 0) {
    mem_store8(o + HPK_FINISHED, 1);
    return;
  }
  PrhVec aim = prh_load(target + HPK_OBJ_POSITION);
  aim[3] = 0.0f;
  const u32 def = mem_load32(target + HPK_TARGET_DEF);
  // The aim point is rebuilt from the target's current position in each call, so a moving target
  // is followed; without a definition record the aim is the bare position.
  if (def != 0) aim[2] = fpu_add(aim[2], mem_loadf(def + HPK_TDEF_AIM_HEIGHT));
  const PrhVec p = prh_load(o + HPK_OBJ_POSITION);

  // The pull: the launch distance times the flight time, toward the aim point.
  const f32 reach = prh_length(c, prh_sub(aim, prh_load(o + HPK_LAUNCH_POS)));
  const PrhVec to_aim = prh_sub(aim, p);
  // The velocity is rebuilt from the launch velocity each time, not accumulated. With a reach of 8
  // the pull is 4 after half a second and 16 after two, so it comes to outweigh the launch throw.
  PrhVec v = prh_add(prh_load(o + HPK_LAUNCH_VEL), prh_scale(prh_unit(c, to_aim), fpu_mul(reach, t)));
  if (hpk_sum_sq(v) > HPK_SPEED_LIMIT_SQ) v = prh_scale(prh_unit(c, v), HPK_SPEED_LIMIT);
  const PrhVec step = prh_scale(v, dt);
  PrhVec n = prh_add(p, step);
  // Arrival compares lengths only, not directions: a step of 0.6 with 0.5 left counts (0.36 >
  // 0.25) even if it points partly aside. Snapping to the aim point prevents an overshoot.
  if (hpk_sum_sq(step) > hpk_sum_sq(to_aim)) {
    n = aim;
    // Runs before the pickup is moved, so the collect effect and sound are given the position from
    // before this last step.
    hpk_collect(c, o, target);
    mem_store8(o + HPK_FINISHED, 1);
  }
  GuestFrame frame(c, 16);
  prh_store(frame.at(0), n);
  obj_set_position(c, o, frame.at(0));

  const s32 trail = s32(mem_load32(o + HPK_TRAIL));
  // The handle is resolved anew in each call; if it yields no object, the pickup simply flies on
  // without moving a trail.
  const u32 effect = trail != 0 ? handle_get_object(c, trail) : 0;
  if (effect == 0) return;
  obj_set_position(c, effect, o + HPK_OBJ_POSITION);
  hpk_op(c, effect, HPK_OP_LINK, mem_load32(o + HPK_OBJ_LINK));
}
GUEST_FUNCTION(hpk_update, 0x2c8da0)

void hpk_collect(GuestContext& c, u32 o, u32 target) {
  const f32 value = mem_loadf(o + HPK_VALUE);
  if (obj_vcall<u32>(c, target, HPK_TARGET_OP_SHARED) == 0) {
    lobj_level_add(c, target + HPK_TARGET_LEVEL, value);
  } else {
    const f32 per = namedrec_get_f116(c);
    // Keeps the division below away from zero; when it fails, the gain is skipped but the effect,
    // the sound and the registry call still happen.
    if (per > 0.0f) {
      const f32 cap = namedrec_get_f120(c);
      // The value counts as a fraction of the cap: value 10 with per 40 and cap 100 gives 25. Each
      // registered object receives the whole gain, not half, and one standing at 90 ends at 100.
      const f32 gain = fpu_mul(fpu_div(value, per), cap);
      for (s32 key : {0, 1}) {
        const u32 shared = registry_object_by_key(c, key);
        if (shared == 0) continue;
        const f32 now = obj_vcall<f32>(c, shared, HPK_SHARED_OP_GET);
        hpk_op(c, shared, HPK_SHARED_OP_SET, fpu_min(fpu_add(now, gain), cap));
      }
    }
  }
  const s32 effect = s32(mem_load32(o + HPK_COLLECT_EFFECT));
  if (effect != 0) hpk_effect(c, o, effect);
  hpk_sound(c, o, HPK_SOUND_COLLECT);
  // Reports the full value, even where the cap cut the gain.
  registry_on_kind_amount(c, target, value);
}
GUEST_FUNCTION(hpk_collect, 0x2c9000)

}  // namespace guest
