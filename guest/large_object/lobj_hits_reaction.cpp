// Timed reactions: repeated damage at an interval with effects on the model, started by a landed
// hit whose contact data asks for one (or by the attacker's weapon slot); the per-frame update
// ticks and ends them.
#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/cue_module.h"

namespace guest {
namespace {

// All state of a timed reaction sits in the object: a flag bit, the count left, damage, effect,
// interval, elapsed time, source and effect handles. lobj_start_reaction takes its settings from a
// contact record and lobj_weapon_slot_reaction from the attacker's weapon slot; both end in
// lobj_reaction_begin. That function decides whether a running reaction gives way, and creates
// effects and sound when none is running at that point.
constexpr u32 REACTION_LIST = 7, REACTION_BANK = 10, REACTION_EVENT = 4025, REACTION_CUE = 5;
constexpr u32 WEAPON_RECORD = 208, WEAPON_RECORD_WORD = 48;

// The flag alone marks a running reaction; the count, damage and effect fields are compared just
// while it is set.
bool reaction_running(u32 o) { return (mem_load8(o + LO_F489) & LO_F489_REACTION) != 0; }

// Effects on the entries of the model's list 7 (at most five), each hung on its model point.
void reaction_effects(GuestContext& c, u32 o, s32 effect) {
  const u32 model = mem_load32(o + LO_MODEL);
  // Without a usable model the reaction still runs, merely without visible effects.
  if (model == 0 || mo_vcall<u32>(c, model, LO_MODEL_SLOT_BUSY) != 0) return;
  u32 n = model_obj_res_list_count(c, model, REACTION_LIST);
  // Caps the loop at the handle slots the object has.
  if (n > LO_REACTION_EFFECTS) n = LO_REACTION_EFFECTS;
  for (u32 i = 0; i < n; ++i) {
    const s32 e = model_obj_res_list_entry(c, model, REACTION_LIST, s32(i));
    if (e < 0) continue;
    const s32 h = handle_create(c, effect, o + LO_POSITION, o + LO_ROTATION, mem_load32(o + LO_WORLD_ITEM), 0, -1.0f);
    const u32 obj = handle_get_object(c, h);
    if (obj == 0) continue;
    obj_vcall<void>(c, obj, LO_EFFECT_SLOT_ATTACH, o, u32(e));
    // Handles are stored by list index, so a skipped entry leaves its slot untouched.
    mem_store32(o + LO_REACTION_HANDLES + 4 * i, u32(h));
  }
}

}  // namespace

void lobj_start_reaction(GuestContext& c, u32 o, u32 source, u32 r) {
  // A record with a zero count asks for no reaction.
  if (r == 0 || mem_load32(r + CDATA_REACT_COUNT) == 0) return;
  // Must come before lobj_reaction_begin, which sets the flag; a renewal requests no new cue.
  if (!reaction_running(o)) cue_request(c, o, REACTION_CUE);
  lobj_reaction_begin(c, o, source, s32(mem_load32(r + CDATA_REACT_COUNT)), s32(mem_load32(r + CDATA_REACT_DAMAGE)),
                      s32(mem_load32(r + CDATA_REACT_EFFECT)), s32(mem_load32(r + CDATA_REACT_JITTER)),
                      mem_loadf(r + CDATA_REACT_INTERVAL));
}
GUEST_FUNCTION(lobj_start_reaction, 0x171d00)

void lobj_reaction_begin(GuestContext& c, u32 o, u32 source, s32 count, s32 damage, s32 effect, s32 jitter,
                         f32 interval) {
  if (reaction_running(o)) {
    // The weaker reaction (by count times damage, 32-bit products) leaves the running one alone.
    const s32 mine = s32(u32(count) * u32(damage));
    // The running side counts what is left. With 3 left at 10 damage it weighs 30: a new 2 x 10 is
    // dropped, while 5 x 6 ties and takes over.
    const s32 theirs = s32(mem_load32(o + LO_REACTION_LEFT) * mem_load32(o + LO_REACTION_DAMAGE));
    if (mine < theirs) return;
    // The same effect is kept going, so a renewal does not create it twice.
    if (s32(mem_load32(o + LO_REACTION_EFFECT)) != effect) lobj_reaction_stop(c, o);
  }
  if (!reaction_running(o)) {
    reaction_effects(c, o, effect);
    lobj_sound_at(c, o, REACTION_BANK, REACTION_EVENT);
  }
  lobj_set_bits(o, LO_F489, LO_F489_REACTION);
  mem_store32(o + LO_REACTION_LEFT, u32(count));
  // Jitter arrives as a percentage: 20 becomes 0.2.
  mem_storef(o + LO_REACTION_JITTER, fpu_div(fpu_cvt_s(jitter), 100.0f));
  mem_storef(o + LO_REACTION_INTERVAL, interval);
  const f32 r = math_random_float(c);
  const f32 spread = fpu_mul(fpu_sub(r, 0.5f), mem_loadf(o + LO_REACTION_JITTER));
  // The jitter is the full width of the spread. Interval 2, jitter 0.2 and a draw of 0.75 give
  // 0.05 x 2 + 2 = 2.1.
  mem_storef(o + LO_REACTION_INTERVAL, fpu_add(fpu_mul(spread, interval), interval));
  mem_store32(o + LO_REACTION_DAMAGE, u32(damage));
  mem_store32(o + LO_REACTION_EFFECT, u32(effect));
  mem_storef(o + LO_REACTION_SINCE, 0.0f);
  mem_store32(o + LO_REACTION_SOURCE, 0);
  // The source is kept if it is a large object of the registry kind, and is 0 otherwise; the log
  // gets it unfiltered.
  if (source != 0 && obj_is_kind_of(c, source, LO_CLASS) && registry_is_kind_of_36f088(c, source) != 0)
    mem_store32(o + LO_REACTION_SOURCE, source);
  evlog_add_type2(c, o, source, count, damage, interval);
}
GUEST_FUNCTION(lobj_reaction_begin, 0x171d90)

void lobj_weapon_slot_reaction(GuestContext& c, u32 o, u32 m) {
  const u32 h = mem_load32(m + CHIT_HITTER);
  if (h == 0) return;
  const u32 record = mem_load32(h + WEAPON_RECORD);
  if (record == 0 || mem_load32(record + WEAPON_RECORD_WORD) == 0) return;
  const u32 a = mem_load32(m + HMSG_ATTACKER);
  const s32 k = lobj_attachment_index(c, a, h);
  // The hitter must be attached to the attacker, since the index selects the weapon slot queried
  // below.
  if (k < 0) return;
  if (obj_vcall<s32>(c, a, LO_SLOT_WEAPON_COUNT, u32(k)) <= 0) return;
  const s32 count = obj_vcall<s32>(c, a, LO_SLOT_WEAPON_COUNT, u32(k));
  const s32 damage = obj_vcall<s32>(c, a, LO_SLOT_WEAPON_DAMAGE, u32(k));
  const s32 effect = obj_vcall<s32>(c, a, LO_SLOT_WEAPON_EFFECT, u32(k));
  // Zero jitter makes the interval exactly 1.0.
  lobj_reaction_begin(c, o, a, count, damage, effect, 0, 1.0f);
}

}  // namespace guest
