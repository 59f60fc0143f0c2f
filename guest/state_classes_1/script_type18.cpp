// ScriptType18: zone cones. An enabled zone is on one global list (newest first); the steering
// code asks which zone holds a point, and a state method raises two flags of a LargeObject near
// its current zone.
#include "guest/math/math_approx.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/handler_support.h"

namespace guest {

using namespace state_classes_1;
using namespace handlers;

namespace {

constexpr f32 ST18_FAR = 3.40282347e38f;  // 0x7f7fffff

bool st18_enabled(GuestContext& c, u32 object) {
  return obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) != 0;
}

// The difference of two positions' xyz into d (w zero) and its squared length.
f32 st18_diff(u32 d, u32 a, u32 b) {
  f32 sum = 0.0f;
  for (u32 k = 0; k < 12; k += 4) {
    const f32 v = fpu_sub(mem_loadf(a + GOBJ_POSITION + k), mem_loadf(b + GOBJ_POSITION + k));
    mem_storef(d + k, v);
    sum = fpu_add(sum, fpu_mul(v, v));
  }
  mem_storef(d + 12, 0.0f);
  return sum;
}

f32 st18_distance(GuestContext& c, u32 a, u32 b) {
  GuestFrame frame(c, 16);
  return fpu_sqrt(st18_diff(frame.at(0), a, b));
}

}  // namespace

u32 st18_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST18_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST18_CLASS);
  mem_store32(object + ST18_VALUE, u32(-1));
  mem_storef(object + ST18_RADIUS, 0.0f);
  mem_storef(object + ST18_ANGLE, 0.0f);
  mem_storef(object + ST18_COS_HALF, 1.0f);
  mem_store8(object + ST18_LISTED, 0);
  mem_store32(object + ST18_NEXT, 0);
  return object;
}
GUEST_FUNCTION(st18_ctor, 0x2a2690)

void st18_enable(GuestContext& c, u32 object) {
  if (st18_enabled(c, object)) return;
  scriptable_enable(c, object);
  st18_list_add(c, object);
}
GUEST_FUNCTION(st18_enable, 0x2a26f0)

void st18_disable(GuestContext& c, u32 object) {
  if (!st18_enabled(c, object)) return;
  scriptable_disable(c, object);
  st18_list_remove(c, object);
}
GUEST_FUNCTION(st18_disable, 0x2a2740)

// The cone's cosine of half the opening angle, by the engine's sine of (half angle + pi/2).
void st18_set_zone(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  const u32 value = frame.at(0);
  mem_store32(value, u32(-1));
  script_pop_int(c, value);
  script_pop_float(c, object + ST18_RADIUS);
  script_pop_float(c, object + ST18_ANGLE);
  mem_store32(object + ST18_VALUE, mem_load32(value));
  const f32 half = fpu_mul(0.5f, mem_loadf(object + ST18_ANGLE));
  const f32 x = fpu_add(fpu_mul(half, f32_from_bits(ST18_DEG_TO_RAD)), MATH_HALF_PI);
  mem_storef(object + ST18_COS_HALF, math_sin_approx(x));
}
GUEST_FUNCTION(st18_set_zone, 0x2a2790)

void st18_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST18_INVOKERS, ST18_MEMBERS, ST18_CLASS_NAME, ST18_METHOD_NAMES,
                     ST18_METHOD_COUNT);
}
GUEST_FUNCTION(st18_bind_natives, 0x2a2930)

// Only the head: the objects keep their in-list bytes.
void st18_list_clear(GuestContext&) { mem_store32(ST18_LIST_HEAD, 0); }
GUEST_FUNCTION(st18_list_clear, 0x2a2bd0)

u32 st18_list_first(GuestContext&) { return mem_load32(ST18_LIST_HEAD); }
GUEST_FUNCTION(st18_list_first, 0x2a2be0)

void st18_list_add(GuestContext&, u32 object) {
  if (mem_load8(object + ST18_LISTED) != 0) return;
  mem_store8(object + ST18_LISTED, 1);
  mem_store32(object + ST18_NEXT, mem_load32(ST18_LIST_HEAD));
  mem_store32(ST18_LIST_HEAD, object);
}
GUEST_FUNCTION(st18_list_add, 0x2a2bf0)

// An object marked as listed but no longer on the list (the list was cleared at a world start)
// is looked for to the list's end and then only unmarked.
void st18_list_remove(GuestContext& c, u32 object) {
  if (mem_load8(object + ST18_LISTED) == 0) return;
  const u32 next = mem_load32(object + ST18_NEXT);
  if (mem_load32(ST18_LIST_HEAD) == object) {
    mem_store32(ST18_LIST_HEAD, next);
  } else {
    for (u32 p = mem_load32(ST18_LIST_HEAD); p != 0; p = mem_load32(p + ST18_NEXT)) {
      if (mem_load32(p + ST18_NEXT) == object) {
        mem_store32(p + ST18_NEXT, next);
        break;
      }
      guest_back_edge(c, 0x2a2c20);
    }
  }
  mem_store8(object + ST18_LISTED, 0);
  mem_store32(object + ST18_NEXT, 0);
}
GUEST_FUNCTION(st18_list_remove, 0x2a2c20)

// The zone nearest to A among those whose cone holds B; no zone for an object of 0.
u32 st18_find_zone(GuestContext& c, u32 a, u32 b) {
  if (a == 0 || b == 0) return 0;
  GuestFrame frame(c, 16);
  const u32 d = frame.at(0);
  u32 best = 0;
  f32 best_distance = ST18_FAR;
  for (u32 z = mem_load32(ST18_LIST_HEAD); z != 0; z = mem_load32(z + ST18_NEXT)) {
    guest_back_edge(c, 0x2a2c80);
    const f32 dist2 = st18_diff(d, b, z);
    const f32 radius = mem_loadf(z + ST18_RADIUS);
    if (!(fpu_mul(radius, radius) > dist2)) continue;
    const f32 len = fpu_sqrt(dist2);
    if (len > 0.0f)
      for (u32 k = 0; k < 12; k += 4) mem_storef(d + k, fpu_div(mem_loadf(d + k), len));
    f32 cosine = 0.0f;
    for (u32 k = 0; k < 12; k += 4)
      cosine = fpu_add(cosine, fpu_mul(mem_loadf(z + GOBJ_MATRIX + k), mem_loadf(d + k)));
    if (mem_loadf(z + ST18_COS_HALF) > cosine) continue;
    const f32 e = st18_distance(c, z, a);
    if (best_distance > e) {
      best = z;
      best_distance = e;
    }
  }
  return best;
}
GUEST_FUNCTION(st18_find_zone, 0x2a2c80)

s32 st18_zone_proximity_flags(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  const u32 zone = mem_load32(o + ST20_LOBJ_ZONE);
  if (zone == 0) return -1;
  const f32 dist = st18_distance(c, o, zone);
  // An object the heap gave no controller has no flags to raise; one whose name found no
  // definition record has radii of 0.
  const u32 component = mem_load32(o + LOBJ_CONTROLLER);
  if (component == 0) return -1;
  const u32 flags = mem_load32(component + ST20C_FLAGS);
  if (lobj_def_f32(o, ST18_LDEF_RADIUS_A) > dist) native_bytearray_set(c, flags, ST18_FLAG_NEAR_A, 1);
  if (lobj_def_f32(o, ST18_LDEF_RADIUS_B) > dist) native_bytearray_set(c, flags, ST18_FLAG_NEAR_B, 1);
  return -1;
}
GUEST_FUNCTION(st18_zone_proximity_flags, 0x2a2e20)

}  // namespace guest
