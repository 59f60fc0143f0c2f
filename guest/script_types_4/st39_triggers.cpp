// ScriptType39's trigger list (sorted by trigger time), the time windows that fire and update
// its triggers, the end notice, the time nearest a point, and the path's natives and binder.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"

namespace guest {
namespace st39_triggers_detail {

// A list in guest memory could be closed into a cycle by other code; a walk stops after as
// many steps as trigger objects could fit in guest RAM.
constexpr u32 ST39_WALK_LIMIT = 0x2000000 / 224;
constexpr u32 ST39_CURVE_POINTS = 64;

bool st39_trigger_enabled(GuestContext& c, u32 trigger) {
  return obj_vcall<u32>(c, trigger, ST39_TRIGGER_SLOT_ENABLED) != 0;
}

f32 st39_distance2(u32 a, u32 b) {
  const f32 dx = fpu_sub(mem_loadf(a), mem_loadf(b)), dy = fpu_sub(mem_loadf(a + 4), mem_loadf(b + 4)),
            dz = fpu_sub(mem_loadf(a + 8), mem_loadf(b + 8));
  return fpu_add(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)), fpu_mul(dz, dz));
}

// One segment (a, b) of the key polyline measured from P: the time of P's projection, and the
// squared distance from P to the closest point (the rule that picks between two segments).
struct St39Segment {
  f32 time, distance2;
};

St39Segment st39_measure(GuestContext& c, u32 path, u32 p, s32 a, s32 b) {
  GuestFrame frame(c, 80);
  const u32 ka = frame.at(0), kb = frame.at(16), closest = frame.at(32), length = frame.at(48),
            along = frame.at(52), value = frame.at(56);
  st39_key_position(c, ka, path, a);
  st39_key_position(c, kb, path, b);
  vec3_closest_on_segment(c, p, ka, kb, length, value, closest, along);
  const f32 ta = mem_loadf(path + ST39_KEY_TIMES + 4 * u32(a));
  const f32 tb = mem_loadf(path + ST39_KEY_TIMES + 4 * u32(b));
  const f32 fraction = fpu_div(mem_loadf(along), mem_loadf(length));
  return {fpu_add(ta, fpu_mul(fpu_sub(tb, ta), fraction)), st39_distance2(p, closest)};
}

}  // namespace st39_triggers_detail

using namespace st39_triggers_detail;

// ---- the trigger list ----

// Ascending by trigger time, a trigger after those of equal time. An object already in the list
// is unlinked first, so that adding it again cannot close the list into a cycle.
void st39_insert_trigger(GuestContext& c, u32 path, u32 trigger) {
  st39_remove_trigger(c, path, trigger);
  const f32 time = mem_loadf(trigger + ST39_TRIGGER_TIME);
  u32 prev = 0, cur = mem_load32(path + ST39_TRIGGERS);
  for (u32 n = 0; cur != 0 && mem_loadf(cur + ST39_TRIGGER_TIME) <= time && n < ST39_WALK_LIMIT; ++n) {
    prev = cur;
    cur = mem_load32(cur + ST39_TRIGGER_NEXT);
  }
  mem_store32(prev == 0 ? path + ST39_TRIGGERS : prev + ST39_TRIGGER_NEXT, trigger);
  mem_store32(trigger + ST39_TRIGGER_NEXT, cur);
}
GUEST_FUNCTION(st39_insert_trigger, 0x2b8770)

void st39_remove_trigger(GuestContext&, u32 path, u32 trigger) {
  if (trigger == 0) return;
  const u32 next = mem_load32(trigger + ST39_TRIGGER_NEXT);
  if (mem_load32(path + ST39_TRIGGERS) == trigger) {
    mem_store32(path + ST39_TRIGGERS, next);
  } else {
    u32 p = mem_load32(path + ST39_TRIGGERS);
    for (u32 n = 0; p != 0 && mem_load32(p + ST39_TRIGGER_NEXT) != trigger; ++n) {
      if (n >= ST39_WALK_LIMIT) return;
      p = mem_load32(p + ST39_TRIGGER_NEXT);
    }
    if (p == 0) return;
    mem_store32(p + ST39_TRIGGER_NEXT, next);
  }
  mem_store32(trigger + ST39_TRIGGER_NEXT, 0);
}
GUEST_FUNCTION(st39_remove_trigger, 0x2b87c0)

// Every enabled trigger whose time lies in [t0, t1) fires; the end listener is told once the
// window reaches the last key (while the transform is on), and the transform is reset; then
// every enabled trigger gets its update with the window.
void st39_fire_children_in_range(GuestContext& c, u32 path, u32 value, f32 t0, f32 t1) {
  u32 trigger = mem_load32(path + ST39_TRIGGERS);
  for (u32 n = 0; trigger != 0 && n < ST39_WALK_LIMIT; ++n) {
    if (st39_trigger_enabled(c, trigger)) {
      const f32 time = mem_loadf(trigger + ST39_TRIGGER_TIME);
      if (!(time < t0) && time < t1)
        obj_vcall<void>(c, trigger, ST39_TRIGGER_SLOT_FIRE, value, path);
    }
    trigger = mem_load32(trigger + ST39_TRIGGER_NEXT);
  }
  if (st39_transform_enabled(c, path) != 0) {
    const u32 listener = mem_load32(path + ST39_END_LISTENER);
    const s32 count = s32(mem_load32(path + ST39_KEY_COUNT));
    if (listener != 0 && !(mem_loadf(path + ST39_KEY_TIMES + 4 * u32(count - 1)) > t1)) {
      script_call(c, mem_load32(listener + SCRIPTABLE_INSTANCE), ST39_FN_END);
      st39_reset_transform(c, path);
    }
  }
  st39_update_triggers(c, path, 0, t0, t1);
}
GUEST_FUNCTION(st39_fire_children_in_range, 0x2b8820)

void st39_update_triggers(GuestContext& c, u32 path, u32 value, f32 t0, f32 t1) {
  u32 trigger = mem_load32(path + ST39_TRIGGERS);
  for (u32 n = 0; trigger != 0 && n < ST39_WALK_LIMIT; ++n) {
    if (st39_trigger_enabled(c, trigger))
      obj_vcall<void>(c, trigger, ST39_TRIGGER_SLOT_UPDATE, value, t0, t1);
    trigger = mem_load32(trigger + ST39_TRIGGER_NEXT);
  }
}
GUEST_FUNCTION(st39_update_triggers, 0x2b89b0)

// The time on the key polyline nearest to P: through the segment beside the nearest key, or,
// for a key inside the path, through the nearer of its two segments. The keys walked are those
// the key store holds.
f32 st39_nearest_time(GuestContext& c, u32 path, u32 p) {
  const s32 stored = s32(mem_load32(path + ST39_KEY_COUNT));
  const s32 count = stored > s32(ST39_KEY_LIMIT) ? s32(ST39_KEY_LIMIT) : stored;
  GuestFrame frame(c, 16);
  const u32 key = frame.at(0);
  st39_key_position(c, key, path, 0);
  s32 best = 0;
  f32 dmin = st39_distance2(p, key);
  for (s32 i = 1; i < count; ++i) {
    st39_key_position(c, key, path, i);
    const f32 d = st39_distance2(p, key);
    if (d < dmin) {
      best = i;
      dmin = d;
    }
  }
  if (best == 0) return st39_measure(c, path, p, 0, 1).time;
  if (best == count - 1) return st39_measure(c, path, p, count - 2, count - 1).time;
  const St39Segment before = st39_measure(c, path, p, best - 1, best);
  const St39Segment after = st39_measure(c, path, p, best, best + 1);
  return after.distance2 > before.distance2 ? before.time : after.time;
}
GUEST_FUNCTION(st39_nearest_time, 0x2b8160)

// ---- natives ----

void st39_clear_keys(GuestContext&, u32 path) {
  mem_store32(path + ST39_KEY_COUNT, 0);
  mem_store8(path + ST39_BUILT, 0);
}
GUEST_FUNCTION(st39_clear_keys, 0x2b8470)

void st39_set_start_slopes(GuestContext& c, u32 path) { script_pop_vector(c, path + ST39_START_SLOPES); }
GUEST_FUNCTION(st39_set_start_slopes, 0x2b8480)

void st39_set_end_slopes(GuestContext& c, u32 path) { script_pop_vector(c, path + ST39_END_SLOPES); }
GUEST_FUNCTION(st39_set_end_slopes, 0x2b8490)

// A curve holds 64 keys: a build from more keys takes the first 64 rather than writing past the
// curve into the next one.
void st39_build_curves(GuestContext& c, u32 path) {
  const u32 curves[3] = {ST39_CURVE_X, ST39_CURVE_Y, ST39_CURVE_Z};
  const u32 values[3] = {ST39_KEY_X, ST39_KEY_Y, ST39_KEY_Z};
  for (u32 i = 0; i < 3; ++i) {
    const s32 n = s32(mem_load32(path + ST39_KEY_COUNT));
    math_spline_build(c, path + curves[i], n > s32(ST39_CURVE_POINTS) ? s32(ST39_CURVE_POINTS) : n,
                      path + ST39_KEY_TIMES, path + values[i],
                      mem_loadf(path + ST39_START_SLOPES + 4 * i), mem_loadf(path + ST39_END_SLOPES + 4 * i));
  }
  mem_store8(path + ST39_BUILT, 1);
}
GUEST_FUNCTION(st39_build_curves, 0x2b84a0)

// A ScriptType41 object becomes the next key (its position, its step after the previous key's
// time); any object enters the trigger list. A full key store takes nothing.
void st39_add_key_object(GuestContext& c, u32 path) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  const u32 o = mem_load32(frame.at(0));
  const s32 n = s32(mem_load32(path + ST39_KEY_COUNT));
  if (n >= s32(ST39_KEY_LIMIT) || o == 0) return;
  if (obj_is_kind_of(c, o, ST41_CLASS)) {
    const f32 time = n <= 0 ? 0.0f
                            : fpu_add(mem_loadf(path + ST39_KEY_TIMES + 4 * u32(n - 1)),
                                      mem_loadf(o + ST41_STEP));
    const u32 k = 4 * u32(n < 0 ? 0 : n);
    mem_storef(path + ST39_KEY_TIMES + k, time);
    mem_store32(path + ST39_KEY_X + k, mem_load32(o + GOBJ_POSITION));
    mem_store32(path + ST39_KEY_Y + k, mem_load32(o + GOBJ_POSITION + 4));
    mem_store32(path + ST39_KEY_Z + k, mem_load32(o + GOBJ_POSITION + 8));
    mem_store32(path + ST39_KEY_COUNT, u32((n < 0 ? 0 : n) + 1));
  }
  st39_insert_trigger(c, path, o);
}
GUEST_FUNCTION(st39_add_key_object, 0x2b8530)

void st39_set_key_param(GuestContext& c, u32 path) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  const s32 index = s32(mem_load32(frame.at(0)));
  if (index >= 0 && index < s32(mem_load32(path + ST39_KEY_COUNT)))
    mem_store32(path + ST39_KEY_PARAMS + 4 * u32(index), mem_load32(frame.at(4)));
}
GUEST_FUNCTION(st39_set_key_param, 0x2b8630)

void st39_set_transform_enabled(GuestContext& c, u32 path) {
  GuestFrame frame(c, 16);
  script_pop_bool(c, frame.at(0));
  mem_store8(path + ST39_TRANSFORM_ON, mem_load8(frame.at(0)));
}
GUEST_FUNCTION(st39_set_transform_enabled, 0x2b8690)

void st39_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST39_INVOKERS, ST39_MEMBERS, ST39_CLASS_NAME, ST39_METHOD_NAMES,
                     ST39_METHOD_COUNT);
}
GUEST_FUNCTION(st39_bind_natives, 0x2b8d20)

}  // namespace guest
