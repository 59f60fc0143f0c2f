// ScriptTypeBase1 damage reception: the base's message handler, one handler per damage kind, the
// one damage routine with its source and damage-type filter, the area test, and the two ends of
// an object's life (destroyed at once, broken).
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

// Turns the messages sent to a prop into lost health. stb1_handle_message picks a handler by the
// message's kind, and each damage handler unpacks its own message layout into the one argument
// list of stb1_apply_damage; area damage goes through the object's operation table and joins the
// same routine after a distance test. That routine filters the hit, remembers its key in the
// STB1_HITS slots, lowers STB1_CURRENT, and informs the scripts and the event log. Health at 0 or
// below leads to the STB1_OP_DESTROYED operation, which stb1_destroy_now also calls without
// touching the health.
u32 stb1_word(u32 message, u32 offset) { return mem_load32(message + offset); }

// The side-tested kinds do no damage without a definition record or on the record's own side.
bool stb1_side_blocks(u32 object, u32 side) {
  // True means blocked. Kinds 11, 13, 14, 15 and 16 ask this; kind 12 compares the two objects
  // instead, and kinds 18 and 20 have no side test.
  const u32 record = mem_load32(object + STB1_DEF);
  return record == 0 || mem_load32(record + SDEF_SIDE) == side;
}

// Both sounds of a pair in the definition record, each when its bank and event are above 0.
void stb1_sound_pair(GuestContext& c, u32 object, u32 record, u32 first, u32 second) {
  // Each offset names a bank word with its event word right behind it, at + 4.
  for (u32 at : {first, second}) {
    const s32 bank = s32(mem_load32(record + at)), event = s32(mem_load32(record + at + 4));
    if (bank > 0 && event > 0) rec_task_sound_start(c, object, u32(bank), u32(event), 1);
  }
}

// Damage scaled by the attack record's factor: the factor converted to an integer first, the
// product's low word.
s32 stb1_scaled(s32 amount, u32 attack) {
  // The conversion drops the fraction before the multiplication: a factor of 2.0 turns 10 into 20,
  // but 0.25 becomes 0 and so does the damage. The 64-bit product keeps a large amount from
  // overflowing a signed multiply.
  return s32(u32(s64(amount) * s64(fpu_cvt_w(mem_loadf(attack + ATTACK_FACTOR)))));
}

}  // namespace

u32 stb1_get128_or_zero(GuestContext&, u32 record) {
  // A hit may come without an attack record; its types are then 0, and the type tests further on
  // are skipped because they also ask for a record.
  return record == 0 ? 0 : mem_load32(record + ATTACK_TYPES);
}
GUEST_FUNCTION(stb1_get128_or_zero, 0x191370, 0x16efb0)

u32 stb1_handle_message(GuestContext& c, u32 object, u32 message) {
  // A held object swallows every message, listener upkeep included, and reports it as handled.
  if (mem_load8(object + STB1_HELD) != 0) return 1;
  const s32 kind = s32(s16(mem_load16(message + 4)));
  switch (kind) {
    case 20: stb1_on_damage_k20(c, object, message); return 1;
    case 18: stb1_on_damage_k18(c, object, message); return 1;
    case 16: stb1_on_damage_k16(c, object, message); return 1;
    case 15: stb1_on_damage_k15(c, object, message); return 1;
    case 14: stb1_on_damage_k14(c, object, message); return 1;
    case 13: stb1_on_damage_k13(c, object, message); return 1;
    case 12: stb1_on_damage_k12(c, object, message); return 1;
    case 11: stb1_on_damage_k11(c, object, message); return 1;
    default: break;
  }
  // Goes through the operation table rather than straight to stb1_area_damage, so the object's own
  // class decides what runs.
  if (kind == s32(STB1_MSG_AREA)) {
    stb1_op(c, object, STB1_OP_AREA, message);
    return 1;
  }
  if (kind == s32(STB1_MSG_NOTICE)) {
    // The text comes from the message's own table. A notice with another name does nothing but
    // still counts as handled.
    const u32 text = msg_vcall<u32>(c, message, SMSG_SLOT_NAME);
    if (msg_name_is(c, text, STB1_KIND5_TEXT)) stb1_op(c, object, STB1_OP_KIND5);
    return 1;
  }
  if (kind == s32(STB1_MSG_LISTENER)) {
    // Subkind 2 deletes the item and subkind 1 only takes it off the list. Their results are
    // passed on to the sender; another subkind just returns 1.
    const u32 sub = stb1_word(message, LMSG_SUBKIND), item = stb1_word(message, LMSG_ITEM);
    if (sub == 2) return objlist_delete_item(c, object + STB1_LISTENERS, item);
    if (sub == 1) return objlist_unlink_item(c, object + STB1_LISTENERS, item);
    return 1;
  }
  // Kinds not listed above are left to the message's own dispatch, whose result becomes the
  // answer.
  return msg_vcall<u32>(c, message, SMSG_SLOT_DISPATCH);
}
GUEST_FUNCTION(stb1_handle_message, 0x190ff0)

void stb1_on_damage_k11(GuestContext& c, u32 object, u32 m) {
  if (stb1_side_blocks(object, stb1_word(m, 36))) return;
  const u32 attack = stb1_word(m, 44);
  // Source 0 skips the source-bit test in stb1_damage_allowed; the word at + 32 serves only as the
  // key that tells repeated hits apart.
  stb1_apply_damage(c, object, 0, stb1_word(m, 32), s32(stb1_word(m, 40)), attack, stb1_word(m, 48),
              stb1_get128_or_zero(c, attack));
}
GUEST_FUNCTION(stb1_on_damage_k11, 0x191710)

void stb1_on_damage_k12(GuestContext& c, u32 object, u32 m) {
  const u32 source = stb1_word(m, 32), key = stb1_word(m, 36);
  // This compares the two objects instead of reading the definition record, so an object without a
  // record can still be damaged by this kind.
  if (obj_same_side(c, object, source) == 1) return;
  // Must be asked before stb1_apply_damage, which takes a slot for this key. The script therefore
  // hears of the first hit even if the filters there go on to refuse it.
  if (slot8_none_close(c, object + STB1_HITS, key) == 1) {
    GuestFrame frame(c, 32);
    script_value_vector(c, frame.at(0), m + 80);
    script_call_values(c, mem_load32(object + SCRIPTABLE_INSTANCE), STB1_FN_FIRST_HIT,
                       {frame.at(0)});
  }
  const u32 attack = stb1_word(m, 44);
  stb1_apply_damage(c, object, source, key, s32(stb1_word(m, 40)), attack, stb1_word(m, 48),
              stb1_get128_or_zero(c, attack));
}
GUEST_FUNCTION(stb1_on_damage_k12, 0x191780)

// The sender's operation +76 hears of every kind-13 hit, also one the side test stopped. A word
// of 0 there, or an object whose table holds no such operation, hears nothing (one line).
void stb1_on_damage_k13(GuestContext& c, u32 object, u32 m) {
  if (!stb1_side_blocks(object, stb1_word(m, 40))) {
    const u32 attack = stb1_word(m, 48);
    stb1_apply_damage(c, object, stb1_word(m, 32), stb1_word(m, 36), s32(stb1_word(m, 44)), attack,
                stb1_word(m, 52), stb1_get128_or_zero(c, attack));
  }
  // The word at + 36 has two uses: it was the key of the hit above, and it is the object to be
  // told here.
  const u32 other = stb1_word(m, 36);
  const u32 table = other == 0 ? 0 : mem_load32(other + GOBJ_VTABLE);
  if (table == 0 || mem_load32(table + STB1_OP_KIND13) == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[stb1] prop at %08x: a kind-13 hit names %08x, which has no operation +%u to "
                 "tell: nobody is told\n",
                 object, other, STB1_OP_KIND13);
    return;
  }
  stb1_op(c, other, STB1_OP_KIND13, object);
}
GUEST_FUNCTION(stb1_on_damage_k13, 0x191860)

void stb1_on_damage_k14(GuestContext& c, u32 object, u32 m) {
  if (stb1_side_blocks(object, stb1_word(m, 40))) return;
  // The types come from the message at + 56, where the other handlers take them from the attack
  // record.
  stb1_apply_damage(c, object, stb1_word(m, 32), stb1_word(m, 36), s32(stb1_word(m, 44)),
              stb1_word(m, 48), stb1_word(m, 52), stb1_word(m, 56));
}
GUEST_FUNCTION(stb1_on_damage_k14, 0x191960)

void stb1_on_damage_k15(GuestContext& c, u32 object, u32 m) {
  if (stb1_side_blocks(object, stb1_word(m, 36))) return;
  // The one-hit amount replaces only the message's amount. It is still scaled by the attack's
  // factor and can still be refused by the filters.
  const s32 amount = mem_load8(object + STB1_ONE_HIT_KILL) != 0 ? STB1_ONE_HIT_AMOUNT
                                                                 : s32(stb1_word(m, 40));
  const u32 attack = stb1_word(m, 44);
  stb1_apply_damage(c, object, stb1_word(m, 32), stb1_word(m, 32), amount, attack, stb1_word(m, 48),
              stb1_get128_or_zero(c, attack));
}
GUEST_FUNCTION(stb1_on_damage_k15, 0x1919d0)

void stb1_on_damage_k16(GuestContext& c, u32 object, u32 m) {
  if (stb1_side_blocks(object, stb1_word(m, 96))) return;
  const u32 attack = stb1_word(m, 40);
  stb1_apply_damage(c, object, stb1_word(m, 32), stb1_word(m, 32), s32(stb1_word(m, 36)), attack,
              stb1_word(m, 44), stb1_get128_or_zero(c, attack));
}
GUEST_FUNCTION(stb1_on_damage_k16, 0x1918f0)

void stb1_on_damage_k18(GuestContext& c, u32 object, u32 m) {
  // No side test, and source 0, so neither the side nor the kind of attacker can stop this hit.
  const u32 attack = stb1_word(m, 40);
  stb1_apply_damage(c, object, 0, stb1_word(m, 32), s32(stb1_word(m, 36)), attack, stb1_word(m, 44),
              stb1_get128_or_zero(c, attack));
}
GUEST_FUNCTION(stb1_on_damage_k18, 0x191a50)

void stb1_on_damage_k20(GuestContext& c, u32 object, u32 m) {
  // No side test here either, but the source is passed on, so its bit in STB1_SOURCES still
  // counts.
  const u32 attack = stb1_word(m, 40);
  stb1_apply_damage(c, object, stb1_word(m, 32), stb1_word(m, 32), s32(stb1_word(m, 36)), attack,
              stb1_word(m, 44), stb1_get128_or_zero(c, attack));
}
GUEST_FUNCTION(stb1_on_damage_k20, 0x191aa0)

u32 stb1_damage_allowed(GuestContext& c, u32 object, u32 source, u32, u32 attack, u32 types) {
  // The low four bits say which large objects may do damage: bit 0 the one registered under key 0,
  // bit 1 the one under key 1, bit 2 others whose lobj_get_def184 is 2 or more, bit 3 the rest.
  // With 0x3 only the first two get through. A source of 0 or of another class is not tested.
  const u8 sources = mem_load8(object + STB1_SOURCES);
  if (source != 0 && obj_is_kind_of(c, source, STB1_LARGE_CLASS)) {
    u32 bit;
    if (registry_object_by_key(c, 0) == source) {
      bit = 0;
    } else if (registry_object_by_key(c, 1) == source) {
      bit = 1;
    } else {
      bit = s32(lobj_get_def184(c, source)) < 2 ? 3 : 2;
    }
    if (((sources >> bit) & 1) == 0) return 0;
  }
  // The test is skipped when the record's own type word is 0, whatever `types` holds. Otherwise
  // one shared bit is enough: types 0x6 pass a mask of 0x4, types 0x2 do not.
  if (attack != 0 && mem_load32(attack + ATTACK_TYPES) != 0 &&
      (mem_load32(object + STB1_TYPE_MASK) & types) == 0)
    return 0;
  return 1;
}
GUEST_FUNCTION(stb1_damage_allowed, 0x191af0)

u32 stb1_apply_damage(GuestContext& c, u32 object, u32 source, u32 key, s32 amount, u32 attack,
                      u32, u32 types) {
  // Returns 0 when a filter refuses the hit and 1 otherwise, even if no health was lost. A key
  // that slot8_none_close still finds in the slots is refused first.
  if (slot8_none_close(c, object + STB1_HITS, key) == 0) return 0;
  if (stb1_damage_allowed(c, object, source, key, attack, types) == 0) return 0;
  // The slot is taken before the remaining filters run, so a hit they refuse still uses up its
  // key.
  slot8_acquire(c, object + STB1_HITS, key);
  if (mem_load8(object + STB1_REQUIRE_ACTIVE) != 0 && registry_active_by_object(c, source) == 0)
    return 0;
  const u32 record = mem_load32(object + STB1_DEF);
  if (record != 0 && attack != 0) {
    // A mask of 0 in the definition record sets no limit, and a hit without an attack record skips
    // both masks.
    const u32 flags_mask = mem_load32(record + SDEF_ATTACK_MASK);
    if (flags_mask != 0 && (mem_load32(attack + ATTACK_FLAGS) & flags_mask) == 0) return 0;
    const u32 type_mask = mem_load32(record + SDEF_TYPE_MASK);
    if (type_mask != 0 && (type_mask & types) == 0) return 0;
  }
  // Health must still be above 0, which keeps an object already at 0 from being destroyed again by
  // a later hit.
  if (mem_load8(object + STB1_BREAKABLE) != 0 && s32(mem_load32(object + STB1_CURRENT)) > 0) {
    // Played ahead of the invulnerability test, so an invulnerable object still sounds when hit.
    if (record != 0) stb1_sound_pair(c, object, record, SDEF_HIT_SOUND_A, SDEF_HIT_SOUND_B);
    if (mem_load8(object + STB1_INVULNERABLE) == 0) {
      if (attack != 0) amount = stb1_scaled(amount, attack);
      s32 health = s32(mem_load32(object + STB1_CURRENT)) - amount;
      // With this flag the loss is undone at once: 50 less 20 is 30, then 50 again. The script
      // call and the log entry still follow.
      if (mem_load8(object + STB1_RESTORE_HEALTH) != 0) health += amount;
      mem_store32(object + STB1_CURRENT, u32(health));
      {
        GuestFrame frame(c, 32);
        // The script gets the value before it is clamped: 10 less 25 is reported as -15, and only
        // afterwards is 0 stored.
        script_value_int(c, frame.at(0), health);
        script_call_values(c, mem_load32(object + SCRIPTABLE_INSTANCE), STB1_FN_DAMAGED,
                           {frame.at(0)});
      }
      // Read again from the object, not from `health`, so a change made by the script call just
      // above decides whether it is destroyed.
      if (s32(mem_load32(object + STB1_CURRENT)) <= 0) {
        mem_store32(object + STB1_CURRENT, 0);
        GuestFrame frame(c, 16);
        for (u32 w = 0; w < 16; w += 4) mem_store32(frame.at(w), 0);
        stb1_op(c, object, STB1_OP_DESTROYED, frame.at(0), fpu_cvt_s(amount));
        evlog_add_type3_pair(c, object, source);
      }
      evlog_add_type0(c, object, source, attack, u32(amount));
    }
  }
  // Outside the breakable test, so the attacker's script hears of a hit that passed the filters
  // even when the target lost no health.
  if (source != 0 && obj_is_kind_of(c, source, STB1_LARGE_CLASS) &&
      mem_load32(source + SCRIPTABLE_INSTANCE) != 0 && attack != 0) {
    GuestFrame frame(c, 48);
    script_value_int(c, frame.at(0), s32(types));
    script_value_object(c, frame.at(24), mem_load32(object + SCRIPTABLE_INSTANCE));
    script_call_values(c, mem_load32(source + SCRIPTABLE_INSTANCE), STB1_FN_HIT_OTHER,
                       {frame.at(0), frame.at(24)});
  }
  return 1;
}
GUEST_FUNCTION(stb1_apply_damage, 0x191c40)

void stb1_area_damage(GuestContext& c, u32 object, u32 area) {
  using namespace vu0;
  // The body is needed for its bounding radius, so an object without one takes no area damage.
  const u32 body = mem_load32(object + STB1_BODY);
  if (stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) == 0 ||
      mem_load8(object + STB1_BREAKABLE) == 0 || body == 0)
    return;
  lqc2(c, 1, area + DAREA_CENTRE);
  lqc2(c, 2, object + GOBJ_POSITION);
  vsub(c, XYZ, 3, 1, 2);
  const f32 dd = dot(c, 3, 3, 3);
  const f32 s = fpu_add(mem_loadf(area + DAREA_RADIUS), mem_loadf(body + CB_BOUND));
  // Compares squares, which needs no root. With radii 3 and 1 the limit is 16: a squared distance
  // of 16 still hits, 25 misses.
  if (fpu_mul(s, s) < dd) return;
  const u32 attack = mem_load32(area + DAREA_ATTACK);
  stb1_apply_damage(c, object, mem_load32(area + DAREA_SOURCE), mem_load32(area + DAREA_SOURCE),
                    s32(mem_load32(area + DAREA_AMOUNT)), attack,
                    mem_load32(area + DAREA_WORD72), stb1_get128_or_zero(c, attack));
}
GUEST_FUNCTION(stb1_area_damage, 0x191390)

void stb1_destroy_now(GuestContext& c, u32 object) {
  {
    GuestFrame frame(c, 16);
    for (u32 w = 0; w < 16; w += 4) mem_store32(frame.at(w), 0);
    // Same operation as a fatal hit, with a zero vector and damage 0; STB1_CURRENT keeps its
    // value. With no source to name, the single form of the log entry follows.
    stb1_op(c, object, STB1_OP_DESTROYED, frame.at(0), 0.0f);
  }
  evlog_add_type3_single(c, object);
}
GUEST_FUNCTION(stb1_destroy_now, 0x1916a0)

void stb1_break(GuestContext& c, u32 object) {
  const u32 record = mem_load32(object + STB1_DEF);
  if (record != 0) stb1_sound_pair(c, object, record, SDEF_BREAK_SOUND_A, SDEF_BREAK_SOUND_B);
  // Sounds and script come while the object still has its body; the listeners are notified last,
  // once it has been released.
  script_call(c, mem_load32(object + SCRIPTABLE_INSTANCE), STB1_FN_BROKEN);
  mem_store8(object + STB1_LISTENING, 0);
  stb1_release_body(c, object);
  rec56_notify_all(c, object + STB1_LISTENER);
}
GUEST_FUNCTION(stb1_break, 0x192080)

}  // namespace guest
