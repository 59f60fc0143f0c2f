// The hit response: whether a hit is ignored, clashes, is guarded or lands, the damage through the
// object's damage operation, the reaction events, stagger or lean, and the reports of a hit (gauge,
// rumble, sound, log, statistics, scripts of both objects and of the objects nearby); with the
// small admission tests it uses.
#include <cmath>

#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/party_monitor.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

using namespace coll_vec;

// lobj_take_hit is the centre: it first refuses hits that do not count, then claims a slot for the
// hitter, measures the blow's angle, decides between blocked, immune and open, applies damage, and
// finally raises events and reports. Its order matters, because the slot, rank and streak fields
// on the object change along the way and influence later hits. lobj_take_hit_simple enters it
// without a direction. The small tests at the end share hr_gate or read the definition, and of
// these lobj_streak_guard also writes its timer.
constexpr f32 HIT_STAGGER_DEFAULT = 1.5f, HIT_RAD_TO_DEG = 57.295776f, HIT_LEAN_ANGLE = 0.7853982f;
constexpr f32 HIT_NEARBY_RADIUS = 50.0f, HIT_NEARBY_HEIGHT = 10.0f;
constexpr u32 HIT_TEAM_CUE = 32;

void hr_raise(GuestContext& c, u32 o, u32 id) { obj_vcall<void>(c, o, LO_SLOT_RAISE, id); }
bool hr_boosted(GuestContext& c, u32 o) { return obj_vcall<u32>(c, o, LO_SLOT_BOOSTED) != 0; }
void hr_component_event(GuestContext& c, u32 part, u32 name) { st20_script_event(c, part, name); }
// Answers 0 when the object has no component, which callers treat as having no script to notify.
u32 hr_script_part(u32 o) {
  const u32 comp = mem_load32(o + LO_COMPONENT);
  return comp == 0 ? 0 : mem_load32(comp + LOC_SCRIPT);
}

// The direction's angle from the -y axis towards +x, as the engine reduces it by octants.
f32 hr_direction_angle(f32 x, f32 y) {
  // Branches keep the ratio given to the polynomial within -1 to 1. Direction (0, -1) gives 0, (1,
  // -1) a quarter of pi, (1, 0) half pi and (0, 1) minus pi.
  const f32 cy = fpu_neg(y);
  // Handled first so that no division by zero follows; a zero vector answers 0.
  if (y == 0.0f) return x == 0.0f ? 0.0f : x < 0.0f ? -MATH_HALF_PI : MATH_HALF_PI;
  if (cy >= x) {
    if (y < x) return math_atan_poly(fpu_div(x, cy));
    return fpu_sub(-MATH_HALF_PI, math_atan_poly(fpu_div(cy, x)));
  }
  if (y < x) return fpu_sub(MATH_HALF_PI, math_atan_poly(fpu_div(cy, x)));
  return fpu_add(x > 0.0f ? MATH_PI : -MATH_PI, math_atan_poly(fpu_div(x, cy)));
}

// Leans the model away from the hit: 45 degrees about the axis across the hit in model space.
void hr_lean(GuestContext& c, u32 o, u32 inst, u32 direction) {
  GuestFrame frame(c, 112);
  const u32 w = frame.at(0), r = frame.at(64), axis = frame.at(96);
  // The inversion works in place, so it gets a copy and the object's own matrix stays intact.
  for (u32 k = 0; k < 64; k += 4) mem_store32(w + k, mem_load32(o + LO_MATRIX + k));
  mat4_invert_rigid(c, w);
  // The blow is reversed, normalised and rotated into model space, so its length does not
  // influence the lean.
  const V3 d = rotate(unit(neg(load(direction))), w);
  const V3 up = rotate({0.0f, 0.0f, 1.0f}, w);
  store4(axis, unit(cross(d, up)), 0.0f);
  mat4_identity(c, r);
  mat4_rotate_axis(c, r, axis, HIT_LEAN_ANGLE);
  mat4_to_euler(c, axis, r);
  model_set_look_target(c, inst, axis);
}

// The highest of the bits wins: flags 0x14 hold both 0x10 and 0x4 and give 144. None of them gives
// 140.
u32 hr_strength_event(u32 flags) {
  if (flags & 0x10) return 144;
  if (flags & 0x8) return 143;
  if (flags & 0x4) return 142;
  if (flags & 0x2) return 141;
  return 140;
}
u32 hr_second_event(u32 flags) {
  if (flags & 0x100) return 139;
  if (flags & 0x80) return 138;
  if (flags & 0x40) return 137;
  return 136;
}

// The gate tests' common shape: a passing flag, then a mask whose bits must all be present or,
// without one, a mask of which some bit must be absent.
u32 hr_gate(u32 o, u32 flags, u8 enable, u32 pass, u32 all_at, u32 some_at) {
  // An answer of 1 means the gate holds the hit off. The pass flag is tested first, so it opens
  // the gate whatever the masks say.
  if ((flags & pass) != 0) return 0;
  if ((mem_load8(o + LO_F490) & enable) == 0) return 0;
  const u32 all = mem_load32(o + all_at);
  // With mask 0x6, flags 0x7 answer 1 and flags 0x4 answer 0. The second mask is not looked at in
  // this case.
  if (all != 0) return (flags & all) == all ? 1 : 0;
  const u32 some = mem_load32(o + some_at);
  // An enabled gate with both masks zero holds unconditionally.
  if (some == 0) return 1;
  // The reverse sense: with mask 0x6, flags 0x4 answer 1 because 0x2 is absent, and 0x6 answers 0.
  return (flags & some) != some ? 1 : 0;
}

// `a1` is the sender as given and `attacker` the same sender if it is a large object, else 0.
// Scripts of the struck object are told first, then the attacker's, then those nearby.
void hr_reports(GuestContext& c, u32 o, u32 a1, u32 attacker, u32 data, u32 contact, s32 amount) {
  if (const u32 part = hr_script_part(o)) {
    hr_component_event(c, part, LO_HIT_EVENT);
    // Contact bits count just when a data record exists, even if the caller supplied some.
    if (data != 0 && (contact & CONTACT_FULL)) hr_component_event(c, part, LO_HIT_EVENT_FULL);
    if (data != 0 && (contact & CONTACT_PIERCING)) hr_component_event(c, part, LO_HIT_EVENT_PIERCING);
    if (amount > 0) hr_component_event(c, part, LO_HIT_EVENT_DAMAGED);
  }
  if (attacker != 0)
    if (const u32 part = hr_script_part(attacker)) {
      hr_component_event(c, part, LO_HIT_EVENT_ATTACKER);
      if (amount > 0) hr_component_event(c, part, LO_HIT_EVENT_ATTACKER_DAMAGED);
    }
  script_call(c, mem_load32(o + SCRIPTABLE_INSTANCE), LO_HIT_FUNCTION);
  if (const u32 linked = mem_load32(o + LO_RELATED_B)) script_call(c, mem_load32(linked + SCRIPTABLE_INSTANCE), LO_HIT_FUNCTION);
  if (data != 0 && attacker != 0)
    if (const u32 instance = mem_load32(attacker + SCRIPTABLE_INSTANCE)) {
      // Holds two script values, the contact flags and the struck object's instance, for the
      // attacker's function.
      GuestFrame frame(c, 2 * SVALUE_BYTES + 8);
      script_value_int(c, frame.at(0), s32(contact));
      script_value_object(c, frame.at(SVALUE_BYTES), mem_load32(o + SCRIPTABLE_INSTANCE));
      script_call_values(c, instance, LO_HIT_FUNCTION_ATTACKER, {frame.at(0), frame.at(SVALUE_BYTES)});
    }
  if (data == 0) return;
  // One nearby call at most. Marked full contact comes first, then piercing, then plain full, so a
  // contact with both bits and no mark is reported as piercing. The mark is read from the record,
  // not from the boosted flags.
  if ((mem_load32(data + CDATA_FLAGS) & HITF_DEF_FACTOR) && (contact & CONTACT_FULL))
    objkind_table_lookup_apply(c, o, LO_HIT_NEARBY_MARKED, 0, 0, 0, HIT_NEARBY_RADIUS, HIT_NEARBY_HEIGHT);
  else if (contact & CONTACT_PIERCING)
    objkind_table_lookup_apply(c, o, LO_HIT_NEARBY_PIERCING, 0, a1, 0, HIT_NEARBY_RADIUS, HIT_NEARBY_HEIGHT);
  else if (contact & CONTACT_FULL)
    objkind_table_lookup_apply(c, o, LO_HIT_NEARBY_FULL, 0, 0, 0, HIT_NEARBY_RADIUS, HIT_NEARBY_HEIGHT);
}

}  // namespace

u32 lobj_take_hit(GuestContext& c, u32 o, u32 a1, u32 hitter, s32 amount, u32 data, u32 flags, u32 contact,
                  u32 has_direction) {
  // Must be fetched before anything moves the guest stack pointer; both wrappers put the address
  // at + 8.
  const u32 direction = mem_load32(reg_u32(c, R_SP) + 8);
  if (!(mem_loadf(o + LO_HIT_IMMUNITY) <= 0.0f)) return 0;
  // Written before the later refusals, so it changes even for some hits that answer 0.
  mem_store32(o + LO_HIT_FLAGS, lobj_get128_or_zero(c, data));
  bool team = false;
  // Sampled before the damage, so a killing blow still gets its sound.
  const bool alive = lobj_is_alive(c, o) != 0;
  lobj_clear_bits(o, LO_F492, LO_F492_ALT_SOUND);
  const u32 slots = o + LO_SLOTS8;
  // Refuses a hitter whose previous hit is too close, before anything is counted.
  if (slot8_none_close(c, slots, hitter) == 0) return 0;
  // A sender that is not a large object is treated as no attacker, though the damage call and the
  // log still receive `a1`.
  const u32 attacker = a1 != 0 && obj_is_kind_of(c, a1, LO_CLASS) ? a1 : 0;
  // A boosted attacker swaps the record's flags for the boosted ones and keeps the rest: flags
  // 0x13, record 0x3 and boost 0x8 give 0x18.
  if (attacker != 0 && hr_boosted(c, attacker) && data != 0 && mem_load32(data + CDATA_BOOST_FLAGS) != 0)
    flags = (flags & ~mem_load32(data + CDATA_FLAGS)) | mem_load32(data + CDATA_BOOST_FLAGS);
  if (data != 0) {
    if (obj_vcall<u32>(c, o, LO_SLOT_IGNORE_TEST, flags) != 0 && (contact & CONTACT_IGNORABLE)) return 0;
    if ((mem_load8(o + LO_F492) & LO_F492_NO_DEFLECTABLE) && (contact & CONTACT_DEFLECTABLE)) return 0;
    if (obj_vcall<u32>(c, o, LO_SLOT_FULL_TEST) != 0 && (contact & CONTACT_FULL)) return 0;
  }
  // Asked before slot8_acquire enters this hitter, so it sees earlier hits alone. A recent hit by
  // another makes this a team hit.
  if (slot8_other_tag_recent(c, slots, hitter) != 0) team = true;
  slot8_acquire(c, slots, hitter);
  u32 result = 3;
  if (data != 0) {
    const s32 weight = s32(mem_load32(data + CDATA_WEIGHT));
    const s32 added = attacker != 0 && hr_boosted(c, attacker)
                          ? fpu_cvt_w(fpu_mul(fpu_cvt_s(weight), mem_loadf(data + CDATA_BOOST)))
                          : weight;
    // Counted before the block tests, so blocked hits add weight too. Weight 10 with boost 1.5
    // adds 15.
    mem_store32(o + LO_RANK, mem_load32(o + LO_RANK) + u32(added));
  }
  bool deflected = false;
  if (obj_vcall<f32>(c, o, LO_SLOT_DEFLECT) > 0.0f && hitter != 0 &&
      obj_is_kind_of(c, hitter, LO_DESC_KIND_OBJECT)) {
    const f32 r = math_random_float(c);
    // The deflection value works as a chance: 0.25 deflects when the draw is below 0.25.
    deflected = obj_vcall<f32>(c, o, LO_SLOT_DEFLECT) > r;
  }
  // Stays in place when there is no direction. As the guard arc is centred on 180, such a hit lies
  // inside any positive arc.
  f32 angle = 180.0f;
  if (has_direction != 0) {
    f32 rel = fpu_sub(hr_direction_angle(mem_loadf(direction), mem_loadf(direction + 4)), mem_loadf(o + LO_ROTATION + 8));
    // Folds the difference back into one turn before it becomes degrees: 200 degrees turns into
    // -160.
    if (rel >= MATH_PI) rel = fpu_sub(rel, MATH_TWO_PI);
    if (rel <= -MATH_PI) rel = fpu_add(rel, MATH_TWO_PI);
    angle = fpu_mul(rel, HIT_RAD_TO_DEG);
  }
  // A light reaction asks for a lean and suppresses the stagger, even if the lean then proves
  // impossible.
  if (lobj_light_reaction_test(c, o, flags, data != 0 ? contact : 0) == 1) flags |= HITF_NO_STAGGER | HITF_LEAN;
  const u32 streak = lobj_streak_guard(c, o, attacker);
  bool guarded = deflected;
  const u32 d = mem_load32(o + LO_DEFINITION);
  // An arc of 120 admits angles beyond 120 either way: at 150, 60 > 30 holds, at 90 it does not.
  // The guard operation stands before `guarded` so that it is called even after a deflection.
  if (fpu_mul(lobj_def_f32(o, LODEF_GUARD_ARC), 0.5f) > fpu_sub(180.0f, std::fabs(angle)))
    guarded = (obj_vcall<u32>(c, o, LO_SLOT_GUARD, flags) & 0xff) != 0 || guarded;
  const u32 sides = lobj_both_side_below2(c, o, attacker);
  const bool blocked = streak != 0 || guarded || sides != 0;
  if (blocked) {
    // A clash raises the same event on both objects.
    if (attacker != 0 && ((mem_load8(o + LO_F490) & LO_F490_CLASH_ALL) || obj_is_kind_of(c, attacker, LO_DESC_ST13))) {
      hr_raise(c, attacker, 152);
      hr_raise(c, o, 152);
    }
    result = 1;
  }
  const u32 immune = lobj_immune_test(c, o, flags);
  // Immunity overrides the blocked answer of 1, so callers see 2, although the blocked branch
  // below is still taken.
  if (immune != 0) result = 2;
  if (blocked) {
    hr_raise(c, o, 131);
    // The damage operation is not called for a blocked hit, and clearing `team` also cancels the
    // gauge gain and team effect.
    amount = 0;
    team = false;
  } else {
    if (immune != 0) {
      amount = 0;
    } else {
      // A team hit triples the amount before the damage operation: 10 becomes 30. The unsigned
      // product wraps on overflow.
      if (team) amount = s32(u32(amount) * 3);
      amount = obj_vcall<s32>(c, o, LO_SLOT_DAMAGE, a1, data, u32(amount), flags);
    }
    // Together with the immunity case this reserves 3 for hits that did at least 1 damage.
    if (amount < 1) result = 2;
    const u32 inst = model_obj_get_instance(c, mem_load32(o + LO_MODEL));
    if ((flags & HITF_LEAN) && has_direction != 0 && inst != 0 && model_look_layer_own(c, inst) != 0) {
      hr_lean(c, o, inst, direction);
    } else if (!(flags & HITF_NO_STAGGER)) {
      hr_raise(c, o, 130);
      const f32 time = data != 0 ? mem_loadf(data + CDATA_STAGGER) : HIT_STAGGER_DEFAULT;
      // The first match ends the loop, so flags 0x6000 store 0x2000.
      for (u32 kind : {0x2000u, 0x4000u, 0x8000u})
        if (flags & kind) {
          mem_store32(o + LO_STAGGER, kind);
          lobj_script_call_by_key(c, o, time);
          break;
        }
    }
  }
  // From here on events are raised for blocked hits as well.
  hr_raise(c, o, hr_strength_event(flags));
  hr_raise(c, o, hr_second_event(flags));
  if (flags & HITF_DEF_FACTOR) hr_raise(c, o, 151);
  if (data != 0 && (contact & CONTACT_FULL)) hr_raise(c, o, 145);
  if (flags & HITF_EVENT146) hr_raise(c, o, 146);
  // Angles of 135 or more either way raise no side event, which includes hits without a direction.
  // Exactly 45 belongs to 133.
  if (angle > 45.0f && angle < 135.0f) hr_raise(c, o, 135);
  else if (angle > -135.0f && angle < -45.0f) hr_raise(c, o, 134);
  else if (angle >= -45.0f && angle <= 45.0f) hr_raise(c, o, 133);
  obj_vcall<void>(c, o, LO_SLOT_HIT_NOTICE, flags);
  if (team && attacker != 0) {
    if (const u32 ad = mem_load32(attacker + LO_DEFINITION))
      handle_create(c, s32(mem_load32(ad + LODEF_TEAM_EFFECT)), o + LO_POSITION, o + LO_ROTATION,
                    mem_load32(o + LO_WORLD_ITEM), 0, -1.0f);
    if (d != 0) {
      const f32 g = fpu_add(mem_loadf(o + LO_GAUGE), mem_loadf(d + LODEF_GAUGE_STEP));
      const f32 top = mem_loadf(d + LODEF_GAUGE_MAX);
      // The gauge stops at its maximum: 95 plus a step of 10 with a top of 100 stores 100.
      mem_storef(o + LO_GAUGE, g < top ? g : top);
    }
    hud_arm_countdown(c);
    cue_request(c, attacker, HIT_TEAM_CUE);
  }
  if (attacker != 0 && registry_active_by_object(c, attacker) != 0) lobj_hit_rumble(c, o, attacker);
  if (registry_active_by_object(c, o) != 0) lobj_hit_rumble(c, o, o);
  // The last argument is 1 when no damage was done, as for a blocked hit.
  if (alive) lobj_hit_sound(c, o, data, (mem_load8(o + LO_F492) >> 1) & 1, amount == 0 ? 1 : 0);
  evlog_add_type0(c, o, a1, data, u32(amount));
  party_report_hit(c, attacker, o, amount);
  hr_reports(c, o, a1, attacker, data, contact, amount);
  return result;
}
GUEST_FUNCTION(lobj_take_hit, 0x16ce70)

u32 lobj_take_hit_simple(GuestContext& c, u32 o, u32 a1, u32 hitter, s32 amount, u32 data, u32 flags, u32 contact) {
  if (mem_loadf(o + LO_HIT_IMMUNITY) > 0.0f) return 0;
  GuestFrame frame(c, 48);
  // Zero vectors fill the place of point and direction, using the stack layout of
  // lobj_take_hit_at. With has_direction 0 they are not read by the response.
  for (u32 k = 16; k < 48; k += 4) mem_store32(frame.at(k), 0);
  mem_store32(frame.at(0), frame.at(16));
  mem_store32(frame.at(8), frame.at(32));
  return lobj_take_hit(c, o, a1, hitter, amount, data, flags, contact, 0);
}
GUEST_FUNCTION(lobj_take_hit_simple, 0x16cdd0)

u32 lobj_immune_test(GuestContext&, u32 o, u32 flags) {
  // Full immunity is tested ahead of hr_gate, so the pass flag cannot lift it.
  if (mem_load8(o + LO_F490) & LO_F490_IMMUNE) return 1;
  return hr_gate(o, flags, LO_F490_IMMUNE_IF, HITF_PASS_IMMUNITY, LO_IMMUNITY_ALL, LO_IMMUNITY_A);
}
GUEST_FUNCTION(lobj_immune_test, 0x16cb10)

u32 lobj_gate_test_b(GuestContext&, u32 o, u32 flags) {
  return hr_gate(o, flags, LO_F490_GATE_B, HITF_PASS_GATE_B, LO_GATE_B_ALL, LO_GATE_B_SOME);
}
GUEST_FUNCTION(lobj_gate_test_b, 0x16cb90)

u32 lobj_gate_test_c(GuestContext&, u32 o, u32 flags) {
  // Shares its pass flag with the immunity test, so one bit in the hit opens both.
  return hr_gate(o, flags, LO_F490_GATE_C, HITF_PASS_IMMUNITY, LO_GATE_C_ALL, LO_GATE_C_SOME);
}
GUEST_FUNCTION(lobj_gate_test_c, 0x16cd60)

u32 lobj_streak_guard(GuestContext& c, u32 o, u32 a1) {
  const u32 d = mem_load32(o + LO_DEFINITION);
  if (d == 0 || mem_load32(d + LODEF_STREAK) == 0 || registry_is_kind_of_36f088(c, a1) == 0) return 0;
  const f32 clock = mem_loadf(o + LO_SLOTS8);
  // A new attacker restarts the streak, so alternating attackers keep getting through.
  if (a1 != mem_load32(o + LO_STREAK_ATTACKER)) {
    mem_store32(o + LO_STREAK_ATTACKER, a1);
    mem_storef(o + LO_STREAK_TIME, clock);
    return 0;
  }
  const f32 elapsed = fpu_sub(clock, mem_loadf(o + LO_STREAK_TIME));
  const f32 free_time = mem_loadf(d + LODEF_STREAK_FREE);
  if (elapsed < free_time) return 0;
  // With 3 free and 2 blocked, hits pass before 3, are blocked from 3 up to 5, and the first one
  // at 5 or later passes and restarts the clock.
  if (elapsed < fpu_add(free_time, mem_loadf(d + LODEF_STREAK_BLOCKED))) return 1;
  mem_storef(o + LO_STREAK_TIME, clock);
  return 0;
}
GUEST_FUNCTION(lobj_streak_guard, 0x16cc00)

u32 lobj_both_side_below2(GuestContext& c, u32 o, u32 other) {
  // Signed comparison: both objects must be below 2 for the hit to be blocked.
  if (s32(lobj_get_def184(c, o)) >= 2) return 0;
  if (other == 0 || !obj_is_kind_of(c, other, LO_CLASS)) return 0;
  return s32(lobj_get_def184(c, other)) < 2 ? 1 : 0;
}
GUEST_FUNCTION(lobj_both_side_below2, 0x16ccc0)

u32 lobj_light_reaction_test(GuestContext& c, u32 o, u32 flags, u32 contact) {
  const u32 mask = mem_load32(o + LO_REACTION_MASK);
  // A non-zero mask lists the flags that earn a full reaction: mask 0x4 with flags 0x3 answers 1.
  // A zero mask leaves the decision to the defence value.
  if (mask != 0 && (mask & flags) == 0) return 1;
  // Positive defence lightens the reaction unless the contact is full.
  return obj_vcall<f32>(c, o, LO_SLOT_DEFENCE) > 0.0f && !(contact & CONTACT_FULL) ? 1 : 0;
}
GUEST_FUNCTION(lobj_light_reaction_test, 0x173470)

}  // namespace guest
