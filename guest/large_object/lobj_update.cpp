// The large object's per-frame update: model and input, state step, timed reaction, per-second
// amount, movement sound, ground and trail effects, collision volumes, and the flags, counters
// and timers it turns into events each frame.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_steering.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/small_systems/named_records.h"
#include "guest/sound/sound.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

// 36 and 37 are state codes, while 28 and 44 are the byte offsets of the matching flag inside that
// state's data entry.
constexpr u32 STATE_FLAG_A = 36, STATE_FLAG_B = 37, STATE_FLAG_A_BYTE = 28, STATE_FLAG_B_BYTE = 44;
constexpr u32 RUNNER_ENTRIES = 40, RUNNER_SLOT_ADVANCE = 20;
constexpr u32 TRAIL_LIST = 8, VOLUME_ITEM = 180, BODY_ITEM = 380;
constexpr u32 COND_HELD_A = 111, COND_HELD_B = 112;
constexpr u32 LINK_FLAG = 37;
// The two masks are complements: bit 0x20 is the one bit set in the include mask and the one bit
// missing from the exclude mask.
constexpr u32 GROUND_TRI_EXCLUDE = 0xffffffdf, GROUND_TRI_INCLUDE = 0x20;

void raise(GuestContext& c, u32 o, u32 id) { obj_vcall<void>(c, o, LO_SLOT_RAISE, id); }
u32 model_of(u32 o) { return mem_load32(o + LO_MODEL); }
u32 model_mode(GuestContext& c, u32 o) { return mo_vcall<u32>(c, model_of(o), LO_MODEL_SLOT_MODE); }
bool bit(u32 o, u32 byte, u8 mask) { return (mem_load8(o + byte) & mask) != 0; }

// The flag of the current state for the follower: a byte of its data entry for two state kinds.
u32 state_flag(GuestContext& c, u32 o) {
  // The code is tested first, so the runner and its state are dereferenced just for the two kinds
  // whose entry holds such a flag. For any other state the answer is 0, which model_step treats as
  // "do not steer".
  const u32 code = lobj_get_state_code(c, o);
  if (code != STATE_FLAG_A && code != STATE_FLAG_B) return 0;
  const u32 runner = mem_load32(o + LO_RUNNER);
  const u32 index = mem_load32(mem_load32(runner + LORUNNER_STATE) + LOSTATE_INDEX);
  // The runner holds a table of 4-byte entry addresses indexed by the state's index; index 3 reads
  // the word at table + 12.
  const u32 entry = mem_load32(mem_load32(runner + RUNNER_ENTRIES) + 4 * index);
  return mem_load8(entry + (code == STATE_FLAG_A ? STATE_FLAG_A_BYTE : STATE_FLAG_B_BYTE));
}

void model_step(GuestContext& c, u32 o, f32 dt) {
  const u32 flag = state_flag(c, o);
  const u32 model = model_of(o);
  // In definition mode 1 steering runs before the model step, the step argument is fixed at 1, and
  // a clear flag leaves the steering record as it stands. In the other modes the model steps
  // first, and a clear flag resets the record.
  if (lobj_def_word(o, LODEF_MODE) == 1) {
    if (flag != 0) lobj_steer_update(c, o + LO_FOLLOWER, dt);
    mo_vcall<void>(c, model, LO_MODEL_SLOT_STEP, 1u, dt);
    return;
  }
  mo_vcall<void>(c, model, LO_MODEL_SLOT_STEP, mem_load8(o + LO_MODEL_STEP) != 0 ? 1u : 0u, dt);
  if (flag != 0)
    lobj_steer_update(c, o + LO_FOLLOWER, dt);
  else
    lobj_steer_reset(c, o + LO_FOLLOWER);
}

// An object the heap gave no model object has no channels to mask.
void channel_target(GuestContext& c, u32 o) {
  if (model_of(o) == 0) return;
  GuestFrame frame(c, 16);
  // A target of 0 still reaches the mask call: it is what a busy model gets, or an object whose
  // slot answers no. The slot's answer is its low byte, hence the 0xff, and the slot is not asked
  // while the model is busy.
  u32 target = 0;
  if (mo_vcall<u32>(c, model_of(o), LO_MODEL_SLOT_BUSY) == 0 &&
      (obj_vcall<u32>(c, o, LO_SLOT_CHANNEL_TARGET, frame.at(0)) & 0xff) != 0)
    target = frame.at(0);
  model_obj_channel_mask(c, model_of(o), target, -1.0f);
}

void timed_reaction(GuestContext& c, u32 o, f32 dt) {
  if (!bit(o, LO_F489, 0x80)) return;
  const f32 since = fpu_add(mem_loadf(o + LO_REACTION_SINCE), dt);
  mem_storef(o + LO_REACTION_SINCE, since);
  // At most one hit lands per frame, however long dt is.
  if (!(since >= mem_loadf(o + LO_REACTION_INTERVAL))) return;
  obj_vcall<void>(c, o, LO_SLOT_REACTION_HIT, mem_load32(o + LO_REACTION_SOURCE), 0u,
                   mem_load32(o + LO_REACTION_DAMAGE), 0u);
  raise(c, o, 287);
  mem_store32(o + LO_REACTION_LEFT, mem_load32(o + LO_REACTION_LEFT) - 1);
  // The clock restarts at zero instead of keeping the excess: with an interval of 0.5 reached at
  // 0.52, the 0.02 is dropped.
  mem_storef(o + LO_REACTION_SINCE, 0.0f);
  const f32 r = math_random_float(c);
  const f32 interval = mem_loadf(o + LO_REACTION_INTERVAL);
  // The new interval is derived from the current one, so the jitter accumulates from hit to hit.
  // With interval 2, jitter 0.5 and r = 0.75 it becomes 2 + 2 * (0.25 * 0.5) = 2.25; r = 0.5
  // leaves it unchanged.
  mem_storef(o + LO_REACTION_INTERVAL,
             fpu_add(interval, fpu_mul(interval, fpu_mul(fpu_sub(r, 0.5f), mem_loadf(o + LO_REACTION_JITTER)))));
  // The count was lowered above, so a count of 1 gives this one hit and then stops the reaction,
  // as does a count that was already 0 or negative.
  if (s32(mem_load32(o + LO_REACTION_LEFT)) < 1) lobj_reaction_stop(c, o);
}

void per_second_amount(GuestContext& c, u32 o, f32 dt) {
  const f32 t = fpu_add(mem_loadf(o + LO_SECOND_CLOCK), dt);
  mem_storef(o + LO_SECOND_CLOCK, t);
  if (!(t >= 1.0f)) return;
  // The amount is the class's own plus the definition's, if there is one. A total of zero or less
  // is not applied, but the clock restarts all the same.
  s32 amount = obj_vcall<s32>(c, o, LO_SLOT_AMOUNT);
  if (const u32 d = mem_load32(o + LO_DEFINITION)) amount += s32(mem_load32(d + LODEF_AMOUNT));
  if (amount > 0) obj_vcall<void>(c, o, LO_SLOT_AMOUNT_APPLY, 0u, u32(amount));
  mem_storef(o + LO_SECOND_CLOCK, 0.0f);
}

void stop_sound(GuestContext& c, u32 o) {
  if (const u32 h = mem_load32(o + LO_SOUND)) {
    // Key off needs the handle's value, so it comes before the release, which is given the address
    // of the word holding it.
    sound_key_off(c, h);
    sound_release(c, o + LO_SOUND);
  }
}

// The movement sound; false when the model is in neither moving mode (no ground effect then).
bool movement_sound(GuestContext& c, u32 o) {
  const f32 vx = mem_loadf(o + LO_VELOCITY), vy = mem_loadf(o + LO_VELOCITY + 4);
  const f32 vz = mem_loadf(o + LO_VELOCITY + 8);
  const f32 s = fpu_add(fpu_add(fpu_mul(vx, vx), fpu_mul(vy, vy)), fpu_mul(vz, vz));
  if (model_mode(c, o) != LO_MODE_MOVING) {
    // A standing model leaves an existing sound as it is and still gets its ground effect.
    if (model_mode(c, o) == LO_MODE_STANDING) return true;
    stop_sound(c, o);
    return false;
  }
  // s is the squared speed over all three axes, so no root is needed; a velocity of (1, 0, 0)
  // gives exactly 1 and still counts as too slow for the sound.
  if (!(s > 1.0f)) {
    stop_sound(c, o);
    return true;
  }
  // A non-zero handle means the sound already exists, so it is just moved along with the object
  // and no second one is created.
  if (mem_load32(o + LO_SOUND) != 0) {
    sound_set_position(c, mem_load32(o + LO_SOUND), o + LO_POSITION);
    return true;
  }
  GuestFrame frame(c, 48);
  const u32 r = frame.at(0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(r + SR_POSITION + k, mem_load32(o + LO_POSITION + k));
  // The model's mode is the index into a table of words: mode m reads LO_SOUND_PARAMS + 4 * m.
  mem_store32(r + SR_PARAM, lobj_sound_param_lookup(c, model_mode(c, o)));
  // The request's two levels are not the game's to set here: 0 dB, as for other positional sounds.
  mem_storef(r + SR_VOLUME_L, 0.0f);
  mem_storef(r + SR_VOLUME_R, 0.0f);
  const s32 bank = s32(lobj_def_word(o, LODEF_SOUND_BANK)), event = s32(lobj_def_word(o, LODEF_SOUND_EVENT));
  mem_store32(r + SR_BANK, u32(bank));
  mem_store32(r + SR_EVENT, u32(event));
  mem_store8(r + SR_POSITIONAL, 1);
  // Without a positive bank and event nothing is created and the handle word stays 0, so the start
  // below is skipped and the next moving frame comes through here again.
  if (bank >= 1 && event >= 1) mem_store32(o + LO_SOUND, sound_create(c, r));
  if (const u32 h = mem_load32(o + LO_SOUND)) sound_start(c, h);
  return true;
}

s32 create_effect(GuestContext& c, u32 o, u32 id, u32 position) {
  return handle_create(c, s32(id), position, o + LO_ROTATION, mem_load32(o + LO_WORLD_ITEM), 0, -1.0f);
}

void ground_effect(GuestContext& c, u32 o) {
  GuestFrame frame(c, CQ_BYTES + 16);
  const u32 q = frame.at(0), p = frame.at(CQ_BYTES);
  const f32 lift = fpu_mul(2.0f, lobj_def_f32(o, LODEF_HEIGHT));
  for (u32 k = 0; k < 16; k += 4) {
    mem_store32(q + CQ_START + k, mem_load32(o + LO_POSITION + k));
    mem_store32(q + CQ_END + k, mem_load32(o + LO_POSITION + k));
  }
  // The segment starts twice the definition's height above the object and ends at its position.
  // With height 3 and z = 10 it runs from z = 16 down to z = 10.
  mem_storef(q + CQ_START + 8, fpu_add(mem_loadf(q + CQ_START + 8), lift));
  // The direction is left at full length, so CQ_T scales the whole segment: in the example above,
  // t = 0.5 gives the point at z = 13.
  for (u32 k = 0; k < 16; k += 4)
    mem_storef(q + CQ_DIR + k, fpu_sub(mem_loadf(q + CQ_END + k), mem_loadf(q + CQ_START + k)));
  for (u32 f : {CQ_EXCLUDE_A, CQ_EXCLUDE_B, CQ_BODY_EXCLUDE}) mem_store32(q + f, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, GROUND_TRI_EXCLUDE);
  mem_store32(q + CQ_TRI_INCLUDE, GROUND_TRI_INCLUDE);
  coll_query_segment(c, q);
  if (mem_load32(q + CQ_HIT) == 0) {
    if (const u32 h = mem_load32(o + LO_GROUND_EFFECT)) {
      // With no ground hit the effect is released and its word zeroed, which lets the next hit
      // create a new one.
      handle_release(c, s32(h), 1);
      mem_store32(o + LO_GROUND_EFFECT, 0);
    }
    return;
  }
  const f32 t = mem_loadf(q + CQ_T);
  for (u32 k = 0; k < 16; k += 4)
    mem_storef(p + k, fpu_add(mem_loadf(q + CQ_START + k), fpu_mul(mem_loadf(q + CQ_DIR + k), t)));
  const u32 effect_id = lobj_def_word(o, LODEF_GROUND_EFFECT);
  if (mem_load32(o + LO_GROUND_EFFECT) == 0 && effect_id != 0)
    mem_store32(o + LO_GROUND_EFFECT, u32(create_effect(c, o, effect_id, p)));
  // This also handles an effect created just above. A handle that no longer resolves to an object
  // is cleared, so a later frame can replace it.
  if (const u32 h = mem_load32(o + LO_GROUND_EFFECT)) {
    const u32 effect = handle_get_object(c, s32(h));
    if (effect == 0)
      mem_store32(o + LO_GROUND_EFFECT, 0);
    else
      obj_set_position(c, effect, p);
  }
}

void trail_effect(GuestContext& c, u32 o, f32 dt) {
  const s32 point = model_obj_res_list_entry(c, model_of(o), TRAIL_LIST, 0);
  const u32 d = mem_load32(o + LO_DEFINITION);  // a trail needs the definition's effect
  // The timer advances just when all of these hold, so time spent with the switch off does not
  // count towards the next trail effect. The test of d must precede the read through it.
  if (mem_load8(LO_TRAIL_SWITCH) == 0 || d == 0 || mem_load32(d + LODEF_TRAIL) == 0 || point == -1) return;
  const f32 t = fpu_add(mem_loadf(o + LO_TRAIL_TIMER), dt);
  mem_storef(o + LO_TRAIL_TIMER, t);
  // The rate is in effects per unit of time: a rate of 4 means one once the timer passes 0.25. At
  // most one is made per frame.
  if (!(fpu_div(1.0f, mem_loadf(d + LODEF_TRAIL_RATE)) < t)) return;
  const s32 h = create_effect(c, o, mem_load32(d + LODEF_TRAIL), o + LO_POSITION);
  if (const u32 effect = handle_get_object(c, h))
    obj_vcall<void>(c, effect, LO_EFFECT_SLOT_ATTACH, o, u32(point));
  mem_storef(o + LO_TRAIL_TIMER, 0.0f);
}

void place_volumes(GuestContext& c, u32 o) {
  if (const u32 volume = mem_load32(o + LO_VOLUME)) {
    mem_store32(volume + VOLUME_ITEM, mem_load32(o + LO_WORLD_ITEM));
    // With a model, the model fills two quadwords in the frame with the box for the current
    // matrix; without one, the volume's local box is placed by the matrix instead.
    if (const u32 model = model_of(o)) {
      GuestFrame frame(c, 32);
      mo_vcall<void>(c, model, LO_MODEL_SLOT_BOX, o + LO_MATRIX, frame.at(0), frame.at(16));
      volume_set_box(c, volume, frame.at(0), frame.at(16));
    } else {
      volume_set_local_box(c, volume, o + LO_MATRIX);
    }
  }
  if (const u32 body = mem_load32(o + LO_BODY)) mem_store32(body + BODY_ITEM, mem_load32(o + LO_WORLD_ITEM));
}

void highlight_timer(GuestContext& c, u32 o, f32 dt) {
  // The event is raised before the time is taken off, so a remainder shorter than dt still gets
  // its frame: 0.03 with dt 0.02 raises at 0.03 and 0.01, then stops.
  if (!(mem_loadf(o + LO_EVENT147) > 0.0f)) return;
  raise(c, o, 147);
  const u32 stagger = mem_load32(o + LO_STAGGER);
  // The lowest set bit of the three wins: 0x6000 raises 148 and not 149.
  if ((stagger & 0x2000) != 0)
    raise(c, o, 148);
  else if ((stagger & 0x4000) != 0)
    raise(c, o, 149);
  else if ((stagger & 0x8000) != 0)
    raise(c, o, 150);
  mem_storef(o + LO_EVENT147, fpu_sub(mem_loadf(o + LO_EVENT147), dt));
  // The next link is read after the item's event has been handled, so the node must still be valid
  // when that handler returns.
  for (u32 node = mem_load32(o + LO_LINKED_LIST + 4); node != 0; node = mem_load32(node + 4)) {
    guest_back_edge(c, 0x177580);
    const u32 item = mem_load32(node + 12);
    if (item != 0 && obj_is_kind_of(c, item, LO_CLASS)) raise(c, item, 179);
  }
}

bool free_of_owners(u32 o) { return mem_load32(o + LO_SWITCH_VALUE) == 0 && mem_load32(o + LO_OWNER) == 0; }

void held_objects(GuestContext& c, u32 o) {
  if (obj_vcall<u32>(c, o, LO_SLOT_CONDITION, COND_HELD_A) != 0 &&
      obj_vcall<u32>(c, o, LO_SLOT_CONDITION, COND_HELD_B) != 0 && free_of_owners(o)) {
    const u32 first = registry_object_by_key(c, 0);
    // The second object gets the action here only if the first exists and the combined levels
    // pass. The menu block below treats the two keys independently.
    if (first != 0 && lobj_slot_levels_full(c) == 1) {
      obj_vcall<void>(c, first, LO_SLOT_HELD_ACTION);
      if (const u32 second = registry_object_by_key(c, 1))
        obj_vcall<void>(c, second, LO_SLOT_HELD_ACTION);
    }
  }
  if (menu_state_bit_test(c, LO_MENU_STATE) != 0 && free_of_owners(o)) {
    for (s32 key = 0; key < 2; ++key) {
      const u32 x = registry_object_by_key(c, key);
      if (x == 0) continue;
      if (obj_vcall<u32>(c, x, LO_SLOT_HELD_QUERY) == 0)
        obj_vcall<void>(c, x, LO_SLOT_HELD_ACTION);
      else
        obj_vcall<void>(c, x, LO_SLOT_HELD_VALUE, namedrec_get_f120(c));
    }
  }
}

}  // namespace

void lobj_update(GuestContext& c, u32 o, f32 dt) {
  // The countdown passes zero once and then rests: 0 with dt 0.02 becomes -0.02 and is not lowered
  // further.
  if (mem_loadf(o + LO_HIT_IMMUNITY) >= 0.0f)
    mem_storef(o + LO_HIT_IMMUNITY, fpu_sub(mem_loadf(o + LO_HIT_IMMUNITY), dt));
  // An object the heap gave no model object has no detail level or palette to step.
  if (model_of(o) != 0) model_obj_reapply(c, model_of(o), dt);
  // A suspended object steps its model with argument 0 and skips input, steering, its state
  // runner, reactions, sound and effects. The volumes, timers and events below still run for it.
  if (bit(o, LO_F488, LO_F488_SUSPENDED)) {
    mo_vcall<void>(c, model_of(o), LO_MODEL_SLOT_STEP, 0u, dt);
  } else {
    if (registry_is_kind_of_36f088(c, o) == 1) cobj_read_input(c, o + LO_PARAMS, dt);
    // This runs before the state runner advances, so steering uses the flag of the state the
    // object entered the frame with.
    model_step(c, o, dt);
    if (const u32 runner = mem_load32(o + LO_RUNNER)) cxx_vcall<void>(c, runner, RUNNER_SLOT_ADVANCE, dt);
    channel_target(c, o);
    timed_reaction(c, o, dt);
    per_second_amount(c, o, dt);
    if (movement_sound(c, o)) ground_effect(c, o);
    trail_effect(c, o, dt);
  }
  place_volumes(c, o);
  highlight_timer(c, o, dt);
  if (mem_loadf(o + LO_SPAWN_TIMER) > 0.0f) {
    raise(c, o, 273);
    mem_storef(o + LO_SPAWN_TIMER, fpu_sub(mem_loadf(o + LO_SPAWN_TIMER), dt));
  }
  if (bit(o, LO_F494, 0x20)) raise(c, o, 158);
  if (bit(o, LO_F494, 0x40)) raise(c, o, 159);
  if (bit(o, LO_F488, 0x04) || bit(o, LO_F492, 0x40)) {
    lobj_contact_probe(c, o);
  }
  const u32 word92 = mem_load16(o + LO_EVENT92);
  // Bit 0x800 suppresses the event for objects that pass the registry kind test; for others any
  // non-zero word will do.
  if (word92 != 0 && bit(o, LO_F493, 0x80) && !(registry_is_kind_of_36f088(c, o) != 0 && (word92 & 0x800) != 0))
    raise(c, o, 92);
  if (bit(o, LO_F489, 0x20)) raise(c, o, 186);
  if (s32(mem_load32(o + LO_VITALITY + VITAL_HEALTH)) <= 0) raise(c, o, 132);
  const u32 mode = mem_load32(o + LO_MODE_WORD);
  // Modes 1, 2 and 3 raise events 187, 188 and 189; the word is unsigned, so 0 and larger values
  // raise none.
  if (mode >= 1 && mode <= 3) raise(c, o, 186 + mode);
  if (bit(o, LO_F490, 0x02)) raise(c, o, 196);
  mem_storef(o + LO_SLOTS8, fpu_add(mem_loadf(o + LO_SLOTS8), dt));
  lobj_attachment_step(c, o, dt);
  held_objects(c, o);
  for (u32 i = 0; i < ((mem_load8(o + LO_F491) & LO_F491_GO464_MASK) >> LO_F491_GO464_SHIFT); ++i)
    go464_step(c, mem_load32(o + LO_GO464 + 4 * i), dt);
  if (bit(o, LO_F488, 0x20)) {
    raise(c, o, 28);
    // Both bits are required, so 0x40 without 0x20 raises neither event.
    if ((mem_load8(o + LO_F488) & 0x60) == 0x60) raise(c, o, 29);
  }
  if (s32(mem_load32(o + LO_VITALITY + VITAL_COUNTER)) >= s32(mem_load32(o + LO_VITALITY + VITAL_COUNTER_MAX)))
    raise(c, o, 198);
  const u32 parts = (mem_load8(o + LO_F491) & LO_F491_PARTS_MASK) >> LO_F491_PARTS_SHIFT;
  for (u32 i = 0; i < parts; ++i) {
    if (mem_load8(mem_load32(o + LO_ATTACHED_PARTS + 4 * i) + LAP_ON) != 0) {
      raise(c, o, 199);
      // One active part is enough: the event is raised once per frame, not once per part.
      break;
    }
  }
  if (const u32 link = mem_load32(o + LO_TARGET_LINK))
    if (mem_load8(link + LINK_FLAG) != 0 && mem_load32(link + LO_TARGET_LINK_OBJECT) != 0) raise(c, o, 91);
  obj_vcall<void>(c, o, LO_SLOT_LATE_STEP, dt);
  // Set last, so the events and late step of an object's first update run before this line has
  // marked it.
  lobj_set_bits(o, LO_F495, 0x10);
}
GUEST_FUNCTION(lobj_update, 0x177580)

u32 lobj_sound_param_lookup(GuestContext&, u32 index) { return mem_load32(LO_SOUND_PARAMS + 4 * index); }
GUEST_FUNCTION(lobj_sound_param_lookup, 0x16c890)

void lobj_reaction_stop(GuestContext& c, u32 o) {
  const u32 model = model_of(o);
  if (bit(o, LO_F489, 0x80) && model != 0 && mo_vcall<u32>(c, model, LO_MODEL_SLOT_BUSY) == 0) {
    for (u32 k = 0; k < 5; ++k) {
      const u32 h = mem_load32(o + LO_REACTION_HANDLES + 4 * k);
      if (h == 0) continue;
      if (const u32 effect = handle_get_object(c, s32(h))) {
        obj_vcall<void>(c, effect, 20, 0u);
        effectobj_stop(c, effect);
      }
      // The word is cleared whether or not the handle still resolved to an effect, so a stale
      // handle is not kept.
      mem_store32(o + LO_REACTION_HANDLES + 4 * k, 0);
    }
  }
  // Clearing the bit is unconditional, and it is what stops timed_reaction from counting.
  lobj_clear_bits(o, LO_F489, 0x80);
}
GUEST_FUNCTION(lobj_reaction_stop, 0x172070)

u32 lobj_slot_levels_full(GuestContext& c) {
  f32 sum = 0.0f;
  for (s32 key = 0; key < 2; ++key) {
    const u32 x = registry_object_by_key(c, key);
    if (x == 0) continue;
    sum = fpu_add(sum, lobj_level_get(c, x + LO_VITALITY));
    // One present object with no health left fails the test at once, whatever the sum; an absent
    // object simply adds nothing.
    if (s32(mem_load32(x + LO_VITALITY + VITAL_HEALTH)) <= 0) return 0;
  }
  // The levels are summed, not tested singly, so 0.5 and 0.5 pass while 0.7 and 0.2 do not. The
  // limit is about 0.99999, which leaves room for rounding in the sum.
  return sum >= f32_from_bits(0x3f7fff58) ? 1 : 0;
}
GUEST_FUNCTION(lobj_slot_levels_full, 0x17ae30)

}  // namespace guest
