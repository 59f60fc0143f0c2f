// The large object's message operation: the link notifications first (also while frozen), then
// the hit, strike, notice, amount, sound and command codes it understands, every other code to
// the message's own default handling.
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/large_object/lobj_secondary.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "runtime/host/diag.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/sound/sound.h"
#include "guest/state_handlers/target_queries.h"

namespace guest {
namespace {

// CODE_LINK is tested before the suspended check, the other codes after it. The LINK_ values are
// compared with the message's word 36, not with its code.
constexpr s32 CODE_LINK = 23, CODE_COMMAND = 10, CODE_SUBCODES = 2, CODE_NAMED = 5;
constexpr u32 LINK_DESTROYED = 0, LINK_ADDED = 1, LINK_REMOVED = 2, LINK_CLEARED = 3;
constexpr u32 RUNNER_ENTRIES = 40, ENTRY_STATE_ID = 8;
constexpr u32 MODEL_STATE_ID = 2344, MODEL_STATE_FLAGS = 2340, ROTATION_LOCK = 144;
constexpr u32 SOUND_GROUP = 36, SPECIAL_BANK = 10;
// The cases of the sub-code table, by their guest addresses.
constexpr u32 CASE_STATE_MATCH = 0x172f2c, CASE_STATE_ENDED = 0x172f84, CASE_RESET = 0x172fd8;
constexpr u32 CASE_COMMAND = 0x1730d4, CASE_SOUND = 0x173100, CASE_SOUND_EFFECT = 0x173224;
constexpr u32 CASE_NOTHING = 0x1733d8;

u32 word(u32 m, u32 offset) { return mem_load32(m + offset); }
void raise(GuestContext& c, u32 o, u32 id) { obj_vcall<void>(c, o, LO_SLOT_RAISE, id); }

// The answer is whatever the object's own command operation returns. The callers take the
// arguments from different message words: code 10 passes 40, 36 and 32, the sub-code case 64, 44
// and 32.
u32 command(GuestContext& c, u32 o, u32 a1, u32 a2, u32 a3) {
  return obj_vcall<u32>(c, o, LO_SLOT_COMMAND, a1, a2, a3);
}

// A sound request at the object from the message's bank, event and parameter index.
void fill_sound(GuestContext& c, u32 r, u32 o, u32 m) {
  // The two volume words are not written here, so both callers set them to 0 before the request is
  // used.
  for (u32 k = 0; k < 16; k += 4) mem_store32(r + SR_POSITION + k, mem_load32(o + LO_POSITION + k));
  mem_store32(r + SR_PARAM, lobj_sound_param_lookup(c, word(m, 72)));
  mem_store32(r + SR_BANK, word(m, 64));
  mem_store32(r + SR_EVENT, word(m, 68));
  mem_store8(r + SR_POSITIONAL, 1);
}

void sound_with_rules(GuestContext& c, u32 o, u32 m) {
  GuestFrame frame(c, 48);
  if (lobj_msg_sound_request(c, o, m, frame.at(0))) sound_play(c, frame.at(0));
}

// Unlike sound_with_rules, this neither filters by group nor shifts the event number. The sound
// plays even when no effect follows.
void sound_and_effect(GuestContext& c, u32 o, u32 m) {
  GuestFrame frame(c, 64);
  // The request takes the first 48 bytes of the frame and the four zero words the last 16.
  const u32 r = frame.at(0), zero = frame.at(48);
  fill_sound(c, r, o, m);
  // The game leaves the two levels as the stack holds them: 0 dB, as for other positional sounds.
  mem_store32(r + SR_VOLUME_L, 0);
  mem_store32(r + SR_VOLUME_R, 0);
  sound_play(c, r);
  const u32 res = model_obj_get_anim_res(c, mem_load32(o + LO_MODEL));
  if (res == 0) return;
  // Word 72, the sound's parameter index, also picks the effect from the model's animation
  // resource; a value below 1 means no effect.
  const s32 effect = anim_res_s16_at88(c, res, word(m, 72));
  if (effect < 1) return;
  for (u32 k = 0; k < 16; k += 4) mem_store32(zero + k, 0);
  // The effect appears at the message's own position (+48) with zero rotation, whereas the sound
  // was placed at the object's position.
  handle_create(c, effect, m + 48, zero, mem_load32(o + LO_WORLD_ITEM), 0, -1.0f);
}

// Both reset operations run before the flags are written, so the bits set or cleared below hold
// whatever those operations left in them.
void reset_to_state(GuestContext& c, u32 o) {
  obj_vcall<void>(c, o, LO_SLOT_RESET_A);
  obj_vcall<void>(c, o, LO_SLOT_RESET_B);
  lobj_event_fire_kind(c, o, 1);
  lobj_clear_bits(o, LO_F490, 0x10);
  lobj_clear_bits(o, LO_F490, 0x40);
  lobj_clear_bits(o, LO_F490, 0x80);
  mem_store32(o + LO_REACTION_MASK, 0);
  lobj_clear_bits(o, LO_F493, 0x80);
  if (const u32 inst = model_obj_get_instance(c, mem_load32(o + LO_MODEL)); inst != 0)
    model_flag4_set(c, inst, 1, 0.1f);
  mem_store8(o + ROTATION_LOCK, 0);
  lobj_clear_bits(o, LO_F488, 0x20);
  // One store clears bit 0 and sets bit 3, leaving the other bits alone: 0x41 becomes 0x48.
  mem_store8(o + LO_F488, u8((mem_load8(o + LO_F488) & ~0x01) | 0x08));
}

// Code 2: the case the game's sub-code table names.
u32 subcode(GuestContext& c, u32 o, u32 m) {
  // The sub-code only indexes a table of guest addresses, and the switch compares the address
  // found: sub-code 3 reads the word at LO_MSG_CASES + 12. From 8 up the table is not read and the
  // message still counts as handled.
  const u32 sub = word(m, 40);
  if (sub >= 8) return 1;
  const u32 target = mem_load32(LO_MSG_CASES + 4 * sub);
  const s32 v = s32(word(m, 32));
  switch (target) {
    case CASE_STATE_MATCH: {
      // The runner's state and the model's state word are compared separately, so either, both or
      // neither can react to the same message.
      if (lobj_state_id(c, o) == v) raise(c, o, 21);
      const u32 model = mem_load32(o + LO_MODEL);  // 0: the heap gave none
      if (model != 0 && s32(mem_load32(model + MODEL_STATE_ID)) == v)
        mem_store8(model + MODEL_STATE_FLAGS, mem_load8(model + MODEL_STATE_FLAGS) | 0x10);
      return 1;
    }
    case CASE_STATE_ENDED: {
      const s32 id = lobj_state_id(c, o);
      // An id of -1, which an object without a runner gives, counts as a match here. The flag bit
      // below is cleared whether or not event 20 was raised.
      if (id == v || id == -1) raise(c, o, 20);
      lobj_clear_bits(o, LO_F489, 0x40);
      return 1;
    }
    case CASE_RESET:
      if (lobj_state_id(c, o) == v) reset_to_state(c, o);
      return 1;
    case CASE_COMMAND:
      return command(c, o, word(m, 64), word(m, 44), word(m, 32)) != 0 ? 1 : 0;
    case CASE_SOUND:
      sound_with_rules(c, o, m);
      return 1;
    case CASE_SOUND_EFFECT:
      sound_and_effect(c, o, m);
      return 1;
    case CASE_NOTHING:
      return 1;
    case 0: {
      // A table word of 0 names no case: nothing happens, as past the table.
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[lobj] sub-code %u of code 2 has no case in the game's table: nothing done\n", sub);
      return 1;
    }
    // A nonzero table word that matches no case above is called as guest code, with the object and
    // message in the argument registers and its V0 as the answer.
    default:
      reg_set_u32(c, R_A0, o);
      reg_set_u32(c, R_A1, m);
      ps2_call_tail(c, target);
      return reg_u32(c, R_V0);
  }
}

// The handlers of the codes the object understands, in the order they are tested; the answer is 1.
struct CodeHandler {
  s32 code;
  void (*handle)(GuestContext&, u32, u32);
};
// Each code appears once, so at most one handler runs for a message.
constexpr CodeHandler HANDLERS[] = {
    {30, lobj_msg_named_event2}, {29, lobj_msg_named_event},   {28, lobj_msg_approached},
    {27, lobj_msg_attacked},     {6, lobj_msg_area_hit},       {20, lobj_msg_hit_notify},
    {19, lobj_msg_direct_damage}, {18, lobj_msg_hit_sourceless}, {15, lobj_msg_probe_hit},
    {14, lobj_msg_ranged_hit},   {13, lobj_msg_strike},        {12, lobj_msg_contact_hit},
    {11, lobj_msg_hit}};

}  // namespace

bool lobj_msg_sound_request(GuestContext& c, u32 o, u32 m, u32 r) {
  fill_sound(c, r, o, m);
  mem_store32(r + SR_VOLUME_L, 0);
  mem_store32(r + SR_VOLUME_R, 0);
  bool play = true;
  const s32 group = s32(word(m, 76));
  const u32 d = mem_load32(o + LO_DEFINITION);
  // Group -1 plays for any object, and an object without a definition is not filtered. A message
  // for group 3 is refused when the definition holds 5, yet the request is still filled in.
  if (group != -1 && d != 0 && s32(mem_load32(d + SOUND_GROUP)) != group) play = false;
  const u32 event = mem_load32(r + SR_EVENT);
  // In this bank, while the held query answers nonzero, event 100 becomes 101 and 105 becomes 106.
  if (obj_vcall<u32>(c, o, LO_SLOT_HELD_QUERY) != 0 && mem_load32(r + SR_BANK) == SPECIAL_BANK &&
      (event == 100 || event == 105))
    mem_store32(r + SR_EVENT, event + 1);
  return play;
}

u32 lobj_handle_message(GuestContext& c, u32 o, u32 m) {
  const s32 code = s16(mem_load16(m + OMSG_CODE));
  // An object the heap gave no target link has no target to clear.
  const u32 link = mem_load32(o + LO_TARGET_LINK);
  // A code 23 message with an unknown word 36 leaves the switch and goes on like any other code,
  // ending in the default handling unless the object is suspended.
  if (code == CODE_LINK) {
    switch (word(m, 36)) {
      case LINK_CLEARED:
        if (link != 0) mem_store32(link + LO_TARGET_LINK_WORD32, 0);
        return 1;
      case LINK_REMOVED: return lobj_linked_remove(c, o, word(m, 32));
      case LINK_ADDED: return lobj_linked_add(c, o, word(m, 32));
      case LINK_DESTROYED:
        if (link != 0) {
          objkind_set_target(c, link, 0, 1);
          mem_store32(link + LO_TARGET_LINK_WORD32, 0);
        }
        return 1;
      default: break;
    }
  }
  if ((mem_load8(o + LO_F488) & LO_F488_SUSPENDED) != 0) {
    // A suspended object still carries out code 10, but the command's result is dropped and the
    // answer is 0. When not suspended, code 10 goes to the default handling instead.
    if (code == CODE_COMMAND) command(c, o, word(m, 40), word(m, 36), word(m, 32));
    return 0;
  }
  for (const CodeHandler& h : HANDLERS) {
    if (code != h.code) continue;
    h.handle(c, o, m);
    return 1;
  }
  switch (code) {
    case 21: lobj_msg_apply_amount(c, o, m); return 1;
    case 17: lobj_msg_mark_st06(c, o, m); return 1;
    case 16: obj_vcall<void>(c, o, LO_SLOT_KIND_HIT, m); return 1;
    case CODE_SUBCODES: return subcode(c, o, m);
    case CODE_NAMED:
      // Code 5 is answered with 1 even when the name differs and no action runs.
      if (msg_name_is(c, msg_vcall<u32>(c, m, OMSG_SLOT_NAME), LO_MSG_NAME))
        obj_vcall<void>(c, o, LO_SLOT_NAMED_ACTION);
      return 1;
    default: return vcall_slot8(c, o, m);
  }
}
GUEST_FUNCTION(lobj_handle_message, 0x172cf0)

u32 lobj_linked_add(GuestContext& c, u32 o, u32 item) { return objlist_add_unique(c, o + LO_LINKED_LIST, item); }
GUEST_FUNCTION(lobj_linked_add, 0x173d80)

u32 lobj_linked_remove(GuestContext& c, u32 o, u32 item) { return objlist_delete_item(c, o + LO_LINKED_LIST, item); }
GUEST_FUNCTION(lobj_linked_remove, 0x173d90)

s32 lobj_state_id(GuestContext&, u32 o) {
  const u32 runner = mem_load32(o + LO_RUNNER);
  if (runner == 0) return -1;
  // The current state's index selects a pointer in the runner's entry array, and the id lies 8
  // bytes into that entry: index 3 follows the pointer at byte 12.
  const u32 index = mem_load32(mem_load32(runner + LORUNNER_STATE) + LOSTATE_INDEX);
  return s32(mem_load32(mem_load32(mem_load32(runner + RUNNER_ENTRIES) + 4 * index) + ENTRY_STATE_ID));
}
GUEST_FUNCTION(lobj_state_id, 0x175fd0)

void lobj_msg_mark_st06(GuestContext& c, u32, u32 m) {
  const u32 target = word(m, 32);
  // The class test must come first, because the setter is meant only for objects of that class;
  // other targets and 0 are ignored.
  if (target != 0 && obj_is_kind_of(c, target, LO_ST06_CLASS)) st06_set_b4828(c, target, 1);
}
GUEST_FUNCTION(lobj_msg_mark_st06, 0x16fe40)

void lobj_msg_apply_amount(GuestContext& c, u32 o, u32 m) {
  obj_vcall<void>(c, o, LO_SLOT_AMOUNT_APPLY, word(m, 32), word(m, 36));
}
GUEST_FUNCTION(lobj_msg_apply_amount, 0x1709c0)

}  // namespace guest
