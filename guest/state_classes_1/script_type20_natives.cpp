// The natives of ScriptType20: reads and settings of its target LargeObject, distances to other
// objects, events sent to the target and instances of related objects. Each one that uses the
// target tests it first and falls back to a neutral value.
#include "guest/math/math_approx.h"
#include "guest/platform/libc.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace state_classes_1;
using namespace state_handlers;

namespace {

// Script calls arrive here as natives: arguments come in through NativeArgs or the script_pop
// calls, and results go back through the script_push calls. The state they share is the target
// word kept in the listener object. st20_set_target writes it and the target natives load it
// afresh through st20_target, so until it is set they work from their fallbacks. The helpers first
// in the file walk from the target to its controller, order or query record, and a missing link
// comes back as 0.
constexpr f32 ST20_FAR = 3.40282347e38f;  // 0x7f7fffff: no object found
// The ScriptType19 list the random pick walks, and the most objects it picks among.

u32 st20_target(u32 object) { return mem_load32(object + ST20_TARGET); }
u32 st20_component(u32 target) { return mem_load32(target + LOBJ_CONTROLLER); }
// A word of the target's controller; none without a target or for a target the heap gave no
// controller.
u32 st20_component_word(u32 object, u32 field) {
  // A 0 result is ambiguous: no target, no controller, or a controller whose word really holds 0.
  const u32 t = st20_target(object);
  const u32 component = t != 0 ? st20_component(t) : 0;
  return component != 0 ? mem_load32(component + field) : 0;
}
// The order of the target's controller (the attached object): only an order object is one.
u32 st20_order(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  return t != 0 ? bctl_order(c, st20_component(t)) : 0;
}
// The target's query record; none without a target or for one the heap gave no query record
// (one line).
u32 st20_query(u32 object) {
  const u32 t = st20_target(object);
  const u32 q = t != 0 ? mem_load32(t + LOBJ_QUERY) : 0;
  if (t != 0 && q == 0) {
    // The limit is a static local, so one allowance is shared by all listeners and by both pair
    // word natives. Having no target is not reported.
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st20] target %08x of listener %08x has no query record: no pair word\n", t,
                 object);
  }
  return q;
}

// The instance of an object that is a ScriptableObject, else 0.
u32 st20_instance_if_scriptable(GuestContext& c, u32 o) {
  // The kind test precedes the load because the instance offset has meaning only in a
  // ScriptableObject; the null test precedes both.
  return o != 0 && obj_is_kind_of(c, o, CLASS_SCRIPTABLE) ? mem_load32(o + SCRIPTABLE_INSTANCE) : 0;
}

// The squared distance over x, y and z, at offsets 0, 4 and 8. Differences of 1, 2 and 2 give 9; a
// caller that needs the length takes the root, 3.
f32 st20_distance2(u32 a, u32 b) {
  f32 sum = 0.0f;
  for (u32 k = 0; k < 12; k += 4) {
    const f32 d = fpu_sub(mem_loadf(a + k), mem_loadf(b + k));
    sum = fpu_add(sum, fpu_mul(d, d));
  }
  return sum;
}

void st20_event(GuestContext& c, u32 target, u32 code) {
  obj_vcall<void>(c, target, LOBJ_OP_EVENT, code);
}

}  // namespace

void st20_set_target(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const u32 o = args.object();
  // Cleared before the argument is judged, so a null object or one of another kind leaves the
  // listener with no target instead of the previous one.
  mem_store32(object + ST20_TARGET, 0);
  if (o == 0 || !obj_is_kind_of(c, o, CLASS_LARGE_OBJECT)) return;
  // Stored even when there is no controller: natives that read the object itself still work, and
  // st20_component_word gives 0.
  mem_store32(object + ST20_TARGET, o);
  // A target the heap gave no controller has nowhere to name its listener.
  if (const u32 component = st20_component(o); component != 0)
    mem_store32(component + ST20C_LISTENER, object);
}
GUEST_FUNCTION(st20_set_target, 0x29c3f0)

void st20_get_code(GuestContext& c, u32 object) {
  // The code comes from the target, while st20_set_code writes the listener's own ST20_WANTED
  // word. Reading after setting therefore need not return the number just set.
  const u32 t = st20_target(object);
  script_push_int(c, t != 0 ? s32(lobj_component_code(c, t)) : 0);
}
GUEST_FUNCTION(st20_get_code, 0x29c470)

void st20_set_code(GuestContext& c, u32 object) { script_pop_int(c, object + ST20_WANTED); }
GUEST_FUNCTION(st20_set_code, 0x29c4a0)

void st20_get_pair_instance(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  // Stays 0 unless the target, its query record and a scriptable paired object are all present.
  // The record is loaded directly, not through st20_query, so its absence is not reported here.
  u32 r = 0;
  if (t != 0 && mem_load32(t + LOBJ_QUERY) != 0)
    r = st20_instance_if_scriptable(c, objkind_pair_relation(c, mem_load32(t + LOBJ_QUERY)));
  script_push_instance(c, r);
}
GUEST_FUNCTION(st20_get_pair_instance, 0x29c4b0)

void st20_gap_distance(GuestContext& c, u32) {
  NativeArgs args(c, 16);
  // Initialisers in one declaration run left to right, so a is the first argument read; as
  // arguments of a single call their order would not be fixed.
  const u32 a = args.object(), b = args.object();
  // A null argument gives 0.0, not the ST20_FAR of the other distance natives.
  script_push_float(c, a != 0 && b != 0 ? obj_gap_between(c, a, b) : 0.0f);
}
GUEST_FUNCTION(st20_gap_distance, 0x29c540)

void st20_get_f1348(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  script_push_float(c, t != 0 ? mem_loadf(t + ST20_LOBJ_F1348) : 0.0f);
}
GUEST_FUNCTION(st20_get_f1348, 0x29c5a0)

void st20_get_attached_instance(GuestContext& c, u32 object) {
  const u32 attached = st20_order(c, object);
  script_push_instance(c, attached != 0 ? mem_load32(attached + SCRIPTABLE_INSTANCE) : 0);
}
GUEST_FUNCTION(st20_get_attached_instance, 0x29c5c0)

void st20_get_health_fraction(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  // Both words are signed integers, converted before dividing: 25 of 100 gives 0.25, where integer
  // division would give 0. A zero maximum keeps this 0.0 and avoids the division. Nothing clamps
  // the result, so 150 of 100 gives 1.5.
  f32 f = 0.0f;
  if (t != 0 && mem_load32(t + ST20_LOBJ_HEALTH_MAX) != 0)
    f = fpu_div(fpu_cvt_s(s32(mem_load32(t + ST20_LOBJ_HEALTH))),
                fpu_cvt_s(s32(mem_load32(t + ST20_LOBJ_HEALTH_MAX))));
  script_push_float(c, f);
}
GUEST_FUNCTION(st20_get_health_fraction, 0x29c5f0)

void st20_tagged_distance(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  // Covers three misses: no target, no definition record, and no object found in range.
  f32 d = ST20_FAR;
  const u32 def = t != 0 ? mem_load32(t + LOBJ_DEF) : 0;
  if (def != 0) {
    const u32 o = tagpool_find_nearest(c, t, 0, fpu_mul(2.0f, mem_loadf(def + ST20_LDEF_TAG_RANGE)));
    if (o != 0) {
      // Only x and y count: offsets of 3 and 4 give 5 whatever the height difference.
      // st20_zone_distance measures all three axes.
      const f32 dx = fpu_sub(mem_loadf(t + LOBJ_POSITION), mem_loadf(o + LOBJ_POSITION));
      const f32 dy = fpu_sub(mem_loadf(t + LOBJ_POSITION + 4), mem_loadf(o + LOBJ_POSITION + 4));
      d = fpu_sqrt(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)));
    }
  }
  script_push_float(c, d);
}
GUEST_FUNCTION(st20_tagged_distance, 0x29c630)

void st20_has_attached(GuestContext& c, u32 object) {
  // An order whose instance word is 0 still counts as attached here, though
  // st20_get_attached_instance pushes 0 for it.
  script_push_bool(c, st20_order(c, object) != 0 ? 1 : 0);
}
GUEST_FUNCTION(st20_has_attached, 0x29c6d0)

void st20_test_324_328(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  // True when bit 0 is set in either word: 4 and 1 combine to 5, whose low bit is 1.
  const u32 bits = t != 0 ? mem_load32(t + ST20_LOBJ_SCRIPT_FLAGS_A) |
                                mem_load32(t + ST20_LOBJ_SCRIPT_FLAGS_B)
                          : 0;
  script_push_bool(c, bits & 1);
}
GUEST_FUNCTION(st20_test_324_328, 0x29c6f0)

void st20_zone_distance(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  // Without a target the zone is 0 too, so the zone test below also guards the load of the
  // target's position.
  const u32 zone = t != 0 ? mem_load32(t + ST20_LOBJ_ZONE) : 0;
  script_push_float(
      c, zone != 0 ? fpu_sqrt(st20_distance2(zone + LOBJ_POSITION, t + LOBJ_POSITION)) : ST20_FAR);
}
GUEST_FUNCTION(st20_zone_distance, 0x29c720)

void st20_has_comp8(GuestContext& c, u32 object) {
  script_push_bool(c, st20_component_word(object, ST20C_WORD8) != 0 ? 1 : 0);
}
GUEST_FUNCTION(st20_has_comp8, 0x29c780)

void st20_set_flag494_bit3(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const u8 b = args.flag();
  const u32 t = st20_target(object);
  if (t == 0) return;
  // Mask 0xf7 drops bit 3 and keeps the other seven: 0x01 with the flag set becomes 0x09, and 0xff
  // with it clear becomes 0xf7.
  mem_store8(t + LOBJ_FLAGS494, u8((mem_load8(t + LOBJ_FLAGS494) & 0xf7) | ((b & 1) << 3)));
}
GUEST_FUNCTION(st20_set_flag494_bit3, 0x29c7b0)

void st20_set_area(GuestContext& c, u32 object) {
  // The pops must keep this order, vector first, then the two radii. They fill the listener
  // itself, so no target is needed.
  script_pop_vector(c, object + ST20_POINT);
  script_pop_float(c, object + ST20_RADIUS1);
  script_pop_float(c, object + ST20_RADIUS2);
}
GUEST_FUNCTION(st20_set_area, 0x29c810)

void st20_get_f1344(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  script_push_float(c, t != 0 ? mem_loadf(t + ST20_LOBJ_F1344) : 0.0f);
}
GUEST_FUNCTION(st20_get_f1344, 0x29c850)

// The pair word is the first word of the target's query record.
void st20_set_pair_word(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const s32 n = args.integer();
  if (const u32 q = st20_query(object); q != 0) mem_store32(q, u32(n));
}
GUEST_FUNCTION(st20_set_pair_word, 0x29c870)

void st20_get_pair_word(GuestContext& c, u32 object) {
  const u32 q = st20_query(object);
  // The fallback is -1 because 0 can be a stored pair word; a stored -1 reads the same as no
  // record.
  script_push_int(c, q != 0 ? s32(mem_load32(q)) : -1);
}
GUEST_FUNCTION(st20_get_pair_word, 0x29c8b0)

void st20_signal(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const s32 n = args.integer();
  const u32 t = st20_target(object);
  if (t == 0) return;
  // Only 1 and 0 send an event; any other number, such as 2, is ignored.
  if (n == 1) st20_event(c, t, ST20_EVENT_SIGNAL_ON);
  if (n == 0) st20_event(c, t, ST20_EVENT_SIGNAL_OFF);
}
GUEST_FUNCTION(st20_signal, 0x29c8d0)

// The target's chosen object is asked for twice; the second answer is the one pushed.
void st20_get_chosen_instance(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  u32 r = 0;
  // The first answer only decides whether to ask again. The second may differ, even be 0, which
  // st20_instance_if_scriptable turns into 0.
  if (t != 0 && obj_vcall<u32>(c, t, LOBJ_OP_CURRENT_TARGET) != 0)
    r = st20_instance_if_scriptable(c, obj_vcall<u32>(c, t, LOBJ_OP_CURRENT_TARGET));
  script_push_instance(c, r);
}
GUEST_FUNCTION(st20_get_chosen_instance, 0x29c950)

// Event 254, then one of ten events chosen through the game's jump table.
void st20_post_events(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const s32 n = args.integer();
  const u32 t = st20_target(object);
  if (t == 0) return;
  // Posted before the range check, so a number outside the table still causes this event.
  lobj_event_post(c, t, 0, ST20_EVENT_POSTED);
  // The unsigned cast rejects negatives with the same test: -1 becomes 0xffffffff.
  if (u32(n) >= ST20_POST_CASE_COUNT) return;
  const u32 target = mem_load32(ST20_POST_CASES + 4 * u32(n));
  // The case is worked out from the table's code address, not from n, so two entries holding one
  // address post the same event. The division rounds down, so an address part way into case 2 also
  // gives k = 2; multiplying back below rejects it. An address under the first case wraps here,
  // hence the separate lower bound.
  const u32 k = (target - ST20_POST_FIRST_CASE) / ST20_POST_CASE_STRIDE;
  if (target >= ST20_POST_FIRST_CASE && k < ST20_POST_CASE_COUNT &&
      target == ST20_POST_FIRST_CASE + k * ST20_POST_CASE_STRIDE) {
    lobj_event_post(c, t, 0, ST20_POST_FIRST_EVENT + k);
    return;
  }
  // An entry that is not the start of a known case is run as guest code, with the target in a0,
  // the first argument register.
  reg_set_u32(c, R_A0, t);
  ps2_call_tail(c, target);
}
GUEST_FUNCTION(st20_post_events, 0x29ca00)

void st20_test_flag489_bit7(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  script_push_bool(c, t != 0 ? (mem_load8(t + LOBJ_FLAGS489) >> 7) & 1 : 0);
}
GUEST_FUNCTION(st20_test_flag489_bit7, 0x29cb60)

void st20_test_f2328_positive(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  script_push_bool(c, t != 0 && mem_loadf(t + ST20_LOBJ_F2328) > 0.0f ? 1 : 0);
}
GUEST_FUNCTION(st20_test_f2328_positive, 0x29cb90)

// Without a target nothing is nearest to it.
void st20_nearest_listed_instance(GuestContext& c, u32 object) {
  const u32 t = st20_target(object);
  u32 r = 0;
  if (t == 0) {
    script_push_instance(c, 0);
    return;
  }
  // Holds a squared distance, which orders objects as the true one does (9 before 16, like 3
  // before 4) and saves a root per object.
  f32 best = ST20_FAR;
  for (u32 o = mem_load32(ST20_LOBJ_NEAR_HEAD); o != 0; o = mem_load32(o + ST20_LOBJ_NEAR_NEXT)) {
    const f32 d2 = st20_distance2(o + LOBJ_POSITION, t + LOBJ_POSITION);
    // Strictly less, so on a tie the object earlier in the list stays chosen.
    if (d2 < best) {
      best = d2;
      r = mem_load32(o + SCRIPTABLE_INSTANCE);
    }
    guest_back_edge(c, 0x29cbd0);
  }
  script_push_instance(c, r);
}
GUEST_FUNCTION(st20_nearest_listed_instance, 0x29cbd0)

void st20_broadcast_nearby(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  // The script's order is radius, height, name; the lookup takes the name ahead of the two
  // numbers.
  const f32 radius = args.real(), height = args.real();
  const u32 name = args.string();
  objkind_table_lookup_apply(c, st20_target(object), name, 0, 0, 0, radius, height);
}
GUEST_FUNCTION(st20_broadcast_nearby, 0x29cc50)

void st20_pick_near_instance(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const f32 radius = args.real();
  const u32 t = st20_target(object);
  const u32 o = t != 0 ? st19_pick_near(c, t, radius) : 0;
  // Pushes 0 both when there is no target and when the pick finds nothing.
  script_push_instance(c, o != 0 ? mem_load32(o + SCRIPTABLE_INSTANCE) : 0);
}
GUEST_FUNCTION(st20_pick_near_instance, 0x29ccb0)

}  // namespace guest
