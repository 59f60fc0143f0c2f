// Damage and health: the chain of factors from a hit's amount to the health removed, the health
// fraction reports, the extra life, the kill with its killer and the damage report back to the
// attacker.
#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/cue_module.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/tables/tables.h"

namespace guest {
namespace {

// Turns a hit's amount into health removed and carries out what follows from it. lobj_apply_damage
// finds the large object behind the attacker, refuses the hit in a few states, runs the amount
// through dmg_chain and subtracts the result. It then reports crossed health thresholds, may spend
// an extra life, calls the script, handles a kill and finally messages the attacker. The chain
// works on whole numbers and cuts the fraction at its steps, so reordering the factors can change
// the result.
constexpr u32 DMG_PAUSE_MASK = 1, DMG_CUE_HALF = 15, DMG_CUE_QUARTER = 30, DMG_KILL_EVENT = 132;
constexpr u32 DMG_DIFFICULTY_INDEX = 0, DMG_DIFFICULTY_FACTOR = 12;

// amount x f, truncated toward zero and saturated.
s32 dmg_scale(s32 amount, f32 f) { return fpu_cvt_w(fpu_mul(fpu_cvt_s(amount), f)); }
// Both values are signed, so health driven below zero gives a negative fraction, which still
// counts as below every threshold.
f32 dmg_fraction(u32 o) { return fpu_div(fpu_cvt_s(s32(mem_load32(o + LO_HEALTH))), fpu_cvt_s(s32(mem_load32(o + LO_HEALTH_MAX)))); }
void dmg_raise(GuestContext& c, u32 o, u32 id) { obj_vcall<void>(c, o, LO_SLOT_RAISE, id); }
bool dmg_controlled(GuestContext& c, u32 o) { return registry_is_kind_of_36f088(c, o) != 0; }

// The large object behind an attacker: itself, or the launcher of a kind object.
u32 dmg_attacking_object(GuestContext& c, u32 a1) {
  // Any result other than 0 is a large object, which matters because the chain and the kill read
  // large-object fields from it. An attacker of another class yields 0 and skips the attacker's
  // factors.
  if (a1 == 0) return 0;
  if (obj_is_kind_of(c, a1, LO_CLASS)) return a1;
  if (!obj_is_kind_of(c, a1, LO_DESC_KIND_OBJECT)) return 0;
  const u32 launcher = obj_helper_subobject(c, a1);
  return launcher != 0 && obj_is_kind_of(c, launcher, LO_CLASS) ? launcher : 0;
}

s32 dmg_chain(GuestContext& c, u32 o, u32 attacker, u32 data, s32 amount, u32 flags, bool controlled) {
  const u32 d = mem_load32(o + LO_DEFINITION);
  const u32 ad = attacker != 0 ? mem_load32(attacker + LO_DEFINITION) : 0;
  if (controlled && registry_active_by_object(c, o) == 0 && (mem_load8(o + LO_F493) & LO_F493_HANDICAP) && d != 0) {
    const f32 fraction = dmg_fraction(o);
    // The fraction is the health before this hit, and the bounds belong to the lower band: 25 of
    // 100 uses the low factor, 30 the middle one, 51 the high one.
    const u32 at = fraction <= 0.25f ? LODEF_HANDICAP_LOW : fraction <= 0.5f ? LODEF_HANDICAP_MID : LODEF_HANDICAP_HIGH;
    amount = dmg_scale(amount, mem_loadf(d + at));
  }
  if (attacker != 0 && dmg_controlled(c, attacker) && registry_active_by_object(c, attacker) == 0 && ad != 0)
    amount = dmg_scale(amount, mem_loadf(ad + LODEF_INACTIVE_FACTOR));
  // This total grows by the attack's own value, independent of the amount, even if the damage
  // later comes out as 0.
  if (data != 0 && mem_loadf(data + CDATA_HIT_VALUE) != 0.0f)
    mem_storef(o + LO_HIT_VALUE, fpu_add(mem_loadf(o + LO_HIT_VALUE), mem_loadf(data + CDATA_HIT_VALUE)));
  // Adding 0.5 before truncation rounds positive amounts to the nearest: 7 at factor 0.5 gives 4,
  // where dmg_scale would give 3.
  if (controlled && data != 0)
    amount = fpu_cvt_w(fpu_add(fpu_mul(fpu_cvt_s(amount), mem_loadf(data + CDATA_VICTIM_FACTOR)), 0.5f));
  if (controlled) {
    const u32 selected = table_get_selected_21(c);
    amount = dmg_scale(amount, selected != 0 ? mem_loadf(selected + DMG_DIFFICULTY_FACTOR) : 1.0f);
  }
  if (attacker != 0 && ad != 0)
    if (const u32 selected = table_get_selected_21(c)) {
      const u32 i = mem_load32(selected + DMG_DIFFICULTY_INDEX);
      // An index above 2 would read past the three factors, so it leaves the amount unchanged.
      if (i <= 2) amount = dmg_scale(amount, mem_loadf(ad + LODEF_DIFFICULTY + 4 * i));
    }
  if (attacker != 0 && dmg_controlled(c, attacker))
    amount = dmg_scale(amount, obj_vcall<f32>(c, attacker, LO_SLOT_ATTACK_FACTOR));
  if ((flags & HITF_DEF_FACTOR) && d != 0) amount = dmg_scale(amount, mem_loadf(d + LODEF_FLAG_FACTOR));
  // The boost is cut to an integer before multiplying, so 2.5 doubles the amount and 1.5 changes
  // nothing.
  if (attacker != 0 && obj_vcall<u32>(c, attacker, LO_SLOT_BOOSTED) != 0 && data != 0)
    amount = s32(u32(amount) * u32(fpu_cvt_w(mem_loadf(data + CDATA_BOOST))));
  if (obj_vcall<u32>(c, o, LO_SLOT_BOOSTED) != 0) amount /= 2;
  if (!(flags & HITF_NO_DEFENCE)) {
    const f32 defence = obj_vcall<f32>(c, o, LO_SLOT_DEFENCE);
    // Defence is the share taken away, with rounding: 10 at defence 0.25 gives 7.5 + 0.5 = 8. A
    // defence above 1 turns the product negative, which the next line raises to 0.
    amount = fpu_cvt_w(fpu_add(fpu_mul(fpu_cvt_s(amount), fpu_sub(1.0f, defence)), 0.5f));
    if (amount < 1) amount = 0;
  }
  s32 removed = dmg_scale(amount, mem_loadf(o + LO_DAMAGE_FACTOR));
  // Armour cancels the damage only for attacks that carry data without the piercing flag. The
  // caller still raises a positive hit to 1.
  if (data != 0 && d != 0 && mem_load8(d + LODEF_ARMOURED) != 0 && !(mem_load32(data + CDATA_CONTACT) & CONTACT_PIERCING))
    removed = 0;
  return removed;
}

void dmg_kill(GuestContext& c, u32 o, u32 a1, u32 attacker, bool controlled) {
  // A controlled victim gets the kill event and perhaps the slow-motion focus, then returns: no
  // killer is stored, and neither the death operation nor the log entry below is reached.
  if (controlled) {
    dmg_raise(c, o, DMG_KILL_EVENT);
    if (mem_load32(o + LO_OWNER) == 0 && mem_load32(o + LO_SWITCH_VALUE) == 0)
      ctrl_start_slowmo_focus(c, objslot_get(c, 0), o);
    return;
  }
  if (attacker != 0) {
    const u32 owner = mem_load32(attacker + LO_OWNER);
    // The kill is credited to the attacker's owner if it has one, otherwise to the attacker
    // itself. If neither branch applies, the field keeps its earlier value, and that is what the
    // registry is told.
    mem_store32(o + LO_KILLER, owner != 0 ? owner : attacker);
  } else if (a1 != 0 && obj_is_kind_of(c, a1, startup::DESC_SCRIPT_TYPE_BASE1)) {
    mem_store32(o + LO_KILLER, registry_object_by_key(c, 0));
  }
  registry_on_kind_event(c, mem_load32(o + LO_KILLER));
  dmg_raise(c, o, DMG_KILL_EVENT);
  obj_vcall<void>(c, o, LO_SLOT_DEATH);
  evlog_add_type3_pair(c, o, attacker);
}

}  // namespace

s32 lobj_apply_damage(GuestContext& c, u32 o, u32 a1, u32 data, s32 amount, u32 flags) {
  // Taken from the raw amount as the lower limit for the result: an amount of 3 that the chain
  // reduces to 0 still removes 1, while an amount of 0 may remove 0. Negative results are lifted
  // as well, so a hit cannot heal.
  const s32 positive = amount > 0 ? 1 : 0;
  const bool controlled = dmg_controlled(c, o);
  const u32 attacker = dmg_attacking_object(c, a1);
  if (mem_load8(o + LO_F490) & LO_F490_IMMUNE) return 0;
  if (controlled && seq_any_scene_flag08(c) == 1) return 0;
  const u32 owner = mem_load32(o + LO_OWNER);
  // An object owned by a controlled one is protected by this state flag too. Like the two refusals
  // above, it returns 0 before anything is changed or reported.
  if ((controlled || (owner != 0 && dmg_controlled(c, owner))) && state_test_flags(c, 0, DMG_PAUSE_MASK) == 1) return 0;
  s32 removed = dmg_chain(c, o, attacker, data, amount, flags, controlled);
  if (removed < positive) removed = positive;
  const s32 health_before = s32(mem_load32(o + LO_HEALTH));
  const f32 before = dmg_fraction(o);
  // Health is not clamped at 0, so 10 less 15 is stored as -5.
  mem_store32(o + LO_HEALTH, u32(health_before - removed));
  const f32 after = dmg_fraction(o);
  if (const u32 comp = mem_load32(o + LO_COMPONENT))
    if (const u32 part = mem_load32(comp + LOC_SCRIPT)) {
      // Each threshold fires only on the hit that crosses it, and one hit can cross several: from
      // 80 to 20 of 100 fires all three events and both cues. Landing exactly on 0.75 does not
      // fire.
      if (before >= 0.75f && after < 0.75f) st20_script_event(c, part, LO_HEALTH_EVENT_75);
      if (before >= 0.5f && after < 0.5f) st20_script_event(c, part, LO_HEALTH_EVENT_50);
      if (before >= 0.25f && after < 0.25f) st20_script_event(c, part, LO_HEALTH_EVENT_25);
    }
  if (before >= 0.5f && after < 0.5f) cue_request(c, o, DMG_CUE_HALF);
  if (before >= 0.25f && after < 0.25f) cue_request(c, o, DMG_CUE_QUARTER);
  // This comes before the kill test, so a spent life refills the health and prevents the kill. The
  // threshold events have already gone out by then.
  if (s32(mem_load32(o + LO_HEALTH)) < 1 && obj_vcall<u32>(c, o, LO_SLOT_EXTRA_LIFE) != 0) {
    obj_vcall<void>(c, o, LO_SLOT_SPEND_LIFE);
    mem_store32(o + LO_HEALTH, mem_load32(o + LO_HEALTH_MAX));
  }
  {
    GuestFrame frame(c, 3 * SVALUE_BYTES + 4);
    script_value_int(c, frame.at(0), removed);
    script_value_int(c, frame.at(SVALUE_BYTES), s32(mem_load32(o + LO_HEALTH)));
    script_value_int(c, frame.at(2 * SVALUE_BYTES), s32(mem_load32(o + LO_HEALTH_MAX)));
    // The script sees the health after any refill, together with the amount removed and the
    // maximum.
    script_call_values(c, mem_load32(o + SCRIPTABLE_INSTANCE), LO_DAMAGE_FUNCTION,
                       {frame.at(0), frame.at(SVALUE_BYTES), frame.at(2 * SVALUE_BYTES)});
  }
  // Requiring health above 0 beforehand makes a kill happen once: 10 to -5 kills, a further hit at
  // -5 does not.
  if (health_before > 0 && s32(mem_load32(o + LO_HEALTH)) <= 0) dmg_kill(c, o, a1, attacker, controlled);
  if (attacker != 0) {
    GuestFrame frame(c, DREPORT_BYTES + 8);
    const u32 m = frame.at(0);
    mem_store32(m + OMSG_TABLE, DREPORT_TABLE);
    mem_store16(m + OMSG_CODE, DREPORT_CODE);
    mem_store16(m + OMSG_SIZE, DREPORT_BYTES);
    for (u32 w = 8; w < OMSG_PAYLOAD; w += 4) mem_store32(m + w, 0);
    mem_store32(m + DREPORT_VICTIM, o);
    mem_store32(m + DREPORT_REMOVED, u32(removed));
    // The report goes to the resolved large object, not to the launched object that hit. It
    // carries the full amount removed, even beyond the health that was left, and is sent after the
    // kill handling.
    obj_vcall<u32>(c, attacker, LO_SLOT_RECEIVE, m);
  }
  return removed;
}
GUEST_FUNCTION(lobj_apply_damage, 0x16e320)

}  // namespace guest
