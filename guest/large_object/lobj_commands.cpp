// The large object's command records: the game's table names a handler for each of the 60
// codes, and the handler works on the object with the record's parameters, the bone of the
// object's model and the state value the caller gives.
#include "guest/controlled_objects/co_targeting.h"
#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_commands.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/state_classes_1/sc1_links.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {

namespace {

// Carries out one command record for an object. lobj_exec_command reads the 16-bit code, takes a
// handler address from the table at LOCMD_HANDLERS and switches on that address, not on the code,
// so several codes can reach one case. Short commands are done inside the switch; longer ones go
// to the cmd_ functions, which read 4-byte parameters from byte 4 of the record on, as raw words
// or as floats. Effects leave as field writes, as calls through the object's table, or as records
// and messages built in a GuestFrame for another object. The result is 1 on every path, whether or
// not the command found what it needed.
f32 cmd_float(u32 record, u32 k) { return mem_loadf(record + LOCMD_P0 + 4 * k); }
u32 cmd_word(u32 record, u32 k) { return mem_load32(record + LOCMD_P0 + 4 * k); }

void cmd_set_bit(u32 o, u32 byte, u8 mask, bool on) {
  if (on)
    lobj_set_bits(o, byte, mask);
  else
    lobj_clear_bits(o, byte, mask);
}

// The attack record the object puts in place of `record` (its slot +304), or the record itself.
u32 cmd_remapped(GuestContext& c, u32 o, u32 record) {
  // The slot is given the first word of the record, not its address, and answers with a record
  // address. The record is read before anything is tested, so callers rule out a failed table
  // lookup first.
  const u32 r = obj_vcall<u32>(c, o, LOCMD_SLOT_ATTACK_REMAP, mem_load32(record));
  return r != 0 ? r : record;
}

u32 cmd_target(GuestContext& c, u32 o) { return obj_vcall<u32>(c, o, LOCMD_SLOT_TARGET); }

// A relay record to the object that the link helper (+180) holds; without the helper or its
// object there is no receiver.
void cmd_relay(GuestContext& c, u32 o, u32 table, u8 flag, u32 bone) {
  const u32 helper = mem_load32(o + LO_HELPER_B);
  const u32 receiver = helper != 0 ? mem_load32(helper + LO_HELPER_OBJECT) : 0;
  if (receiver == 0) return;
  // The relay record lives in this frame, so the receiver gets a stack address that is good for
  // the length of the call.
  GuestFrame frame(c, 16);
  const u32 r = frame.at(0);
  mem_store32(r + LORELAY_TABLE, table);
  mem_store8(r + LORELAY_FLAG, flag);
  mem_store32(r + LORELAY_VALUE, bone);
  cxx_vcall<void>(c, receiver, LOCMD_RELAY_SLOT, r);
}

// The attack and the damage message both keep the sender at byte 32, so one function starts either
// of them. Words 8 to 28 are zeroed; everything from byte 36 on is left for the caller to fill
// before sending.
void cmd_message_header(u32 m, u32 table, u32 code, u32 bytes, u32 sender) {
  mem_store32(m + OMSG_TABLE, table);
  mem_store16(m + OMSG_CODE, u16(code));
  mem_store16(m + OMSG_SIZE, u16(bytes));
  for (u32 w = 8; w < 32; w += 4) mem_store32(m + w, 0);
  mem_store32(m + LOATK_SENDER, sender);
}

// The partner of the object's pair link, 0 when there is none or it has left the spawn table.
u32 cmd_pair_partner(GuestContext& c, u32 model) {
  const u32 partner = mem_load32(model + LOCMD_PAIR_PARTNER);
  if (partner == 0) return 0;
  // The spawn table is asked only when the checked byte is set; with the byte at 0 the stored
  // partner is returned as it stands.
  if (mem_load8(model + LOCMD_PAIR_CHECKED) != 0 && spawntab_contains(c, partner) == 0) return 0;
  return partner;
}

void cmd_point_effect(GuestContext& c, u32 o, u32 record, u32 code, u32 bone) {
  GuestFrame frame(c, 32);
  const u32 point = frame.at(0), angles = frame.at(16);
  // The object's own position is the fallback. It stays in place when there is no model or the
  // model answers that it is busy.
  for (u32 w = 0; w < 16; w += 4) mem_store32(point + w, mem_load32(o + LO_POSITION + w));
  const u32 model = mem_load32(o + LO_MODEL);
  if (model != 0 && mo_vcall<u32>(c, model, LOCMD_MODEL_SLOT_BUSY) == 0) {
    // Byte 48 is the translation row of the bone's matrix, which is relative to the object and
    // still has to go through the object's matrix.
    const u32 b = model_obj_bone_matrix(c, model, bone) + 48;
    const f32 x = mem_loadf(b), y = mem_loadf(b + 4), z = mem_loadf(b + 8);
    // Each coordinate is x * row 0 + y * row 1 + z * row 2 + row 3 of the object's matrix. Only
    // three words are replaced, so the fourth keeps the value copied from the object's position.
    for (u32 k = 0; k < 3; ++k) {
      const u32 m = o + LO_MATRIX + 4 * k;
      mem_storef(point + 4 * k,
                 fpu_add(fpu_add(fpu_add(fpu_mul(x, mem_loadf(m)), fpu_mul(y, mem_loadf(m + 16))),
                                 fpu_mul(z, mem_loadf(m + 32))),
                         mem_loadf(m + 48)));
    }
  }
  // The slot may swap the effect id for another one; -1 means no swap, and parameter 0 is used
  // unchanged.
  s32 id = obj_vcall<s32>(c, o, LOCMD_SLOT_ID_REMAP, cmd_word(record, 0));
  if (id == -1) id = s32(cmd_word(record, 0));
  // Two handlers' worth of behaviour hang on the code here: code 3 passes the point, the bone and
  // the object's heading as the third angle, any other code passes the id alone.
  if (code == LOCMD_CODE_POINT_EFFECT) {
    const f32 a[4] = {0.0f, 0.0f, mem_loadf(o + LOCMD_HEADING), 0.0f};
    mem_store128(angles, a);
    obj_vcall<void>(c, o, LOCMD_SLOT_EFFECT_AT, u32(id), point, angles, bone);
  } else {
    obj_vcall<void>(c, o, LOCMD_SLOT_EFFECT_ID, u32(id));
  }
}

// Without a model there is no bone to place the effect at.
void cmd_bone_effect(GuestContext& c, u32 o, u32 record, u32 code, u32 bone) {
  if (mem_load32(o + LO_MODEL) == 0) return;
  GuestFrame frame(c, 160);
  const u32 m = frame.at(0), w = frame.at(64), angles = frame.at(128), position = frame.at(144);
  // m is the effect's turn relative to the bone, from parameters 1 to 3 in degrees: 90 becomes
  // about 1.5708 radians. It is kept apart from w because the attached effect needs it again
  // below.
  mat4_identity(c, m);
  mat4_prerotate_euler(c, m, fpu_mul(cmd_float(record, 1), LOCMD_DEGREES),
                       fpu_mul(cmd_float(record, 2), LOCMD_DEGREES),
                       fpu_mul(cmd_float(record, 3), LOCMD_DEGREES));
  const u32 b = model_obj_bone_matrix(c, mem_load32(o + LO_MODEL), bone);
  // The bone's matrix is copied first, since the products below work in place and would otherwise
  // overwrite the model's own matrix.
  for (u32 k = 0; k < 64; k += 4) mem_store32(w + k, mem_load32(b + k));
  // The bone matrix takes in the local turn first and the object's matrix second. Only after both
  // does row 3 of w hold the world position and w as a whole give the world angles.
  mat4_premul_inplace(c, w, m);
  mat4_mul_inplace(c, w, o + LO_MATRIX);
  for (u32 k = 0; k < 16; k += 4) mem_store32(position + k, mem_load32(w + 48 + k));
  mat4_to_euler(c, angles, w);
  const s32 h = handle_create(c, s32(cmd_word(record, 0)), position, angles,
                              mem_load32(o + LOCMD_EFFECT_LINK), 0, -1.0f);
  // Code 6 goes on to tie the effect to the bone; other codes leave it where it was created.
  if (code != LOCMD_CODE_BONE_EFFECT) return;
  const u32 effect = handle_get_object(c, h);
  if (effect == 0) return;
  obj_vcall<void>(c, effect, LOCMD_EFFECT_SLOT_ATTACH, o, bone);
  // This has to come before the helper word is read. The helper then gets m, the turn relative to
  // the bone, and not the world matrix w.
  obj_ensure_helpers(c, effect);
  const u32 helper = mem_load32(effect + LOCMD_XFORM_HELPER);
  if (helper != 0) cxx_vcall<void>(c, helper, LOCMD_HELPER_SLOT_LOCAL, m);
}

// The five values are the three amplitudes, the duration and the frequency, in the order the
// node's constructor takes them; the radius is fixed at 0. The node's source is a copy of the
// object's position at this moment.
void cmd_controller_node(GuestContext& c, u32 o, const f32 (&v)[5]) {
  const u32 set = objslot_get(c, 0);
  const u32 node = ctrl_pool_alloc(c);
  if (set == 0 || node == 0) return;
  GuestFrame frame(c, 16);
  for (u32 w = 0; w < 16; w += 4) mem_store32(frame.at(w), mem_load32(o + LO_POSITION + w));
  ctrl_shake_node_construct(c, node, frame.at(0), v[0], v[1], v[2], v[3], v[4], 0.0f);
  ctrl_list_insert_sorted(c, objslot_get(c, 0), node);
}

void cmd_vibration(GuestContext& c, u32 o, u32 record) {
  if (registry_active_by_object(c, o) == 0) return;
  const s32 pad = registry_word8_by_object(c, o);
  const f32 strength = cmd_float(record, 1), duration = cmd_float(record, 2);
  // Written as !(x > 0), the tests turn away zero, negative values and NaN alike. A negative pad
  // number means there is no pad to shake.
  if (pad < 0 || !(duration > 0.0f) || !(strength > 0.0f)) return;
  bool allow = true;
  const u32 target = cmd_target(c, o);
  if (target != 0) {
    GuestFrame frame(c, 80);
    const u32 point = frame.at(0), aim = frame.at(16);
    lobj_target_point(c, target, point);
    const u32 model = mem_load32(o + LO_MODEL);
    // Aim matters only in state code 34: the target's point must then lie in the cone of the
    // aiming bone's matrix. In other states the target has no say.
    if (obj_is_kind_of(c, o, CONTROLLED_OBJECT_CLASS) &&
        lobj_get_state_code(c, o) == LOCMD_STATE_AIMING && model != 0) {
      const s32 bone = model_obj_res_list_entry(c, model, LOCMD_AIM_LIST, 0);
      lobj_aim_matrix(c, aim, o, u32(bone));
      if (view_cone_check(c, aim, point) == 0) allow = false;
    }
  }
  // Aiming at nothing gives no vibration either, while an object in another state needs no target.
  if (lobj_get_state_code(c, o) == LOCMD_STATE_AIMING && target == 0) allow = false;
  if (allow) rumble_start(c, u32(pad), cmd_word(record, 0) != 0 ? 1 : 0, strength, duration);
}

void cmd_partner_forward(GuestContext& c, u32 o, u32 event) {
  // Only event 184 is passed on, and only by the object whose pair role byte is 0. The partner's
  // slot is called directly, so this function does not run again for the same event.
  if (event != LOCMD_PARTNER_EVENT || lobj_component_code_is14(c, o) == 0) return;
  const u32 model = mem_load32(o + LO_MODEL);
  if (model == 0 || mem_load8(model + LOCMD_PAIR_ROLE) != 0) return;
  const u32 partner = cmd_pair_partner(c, model);
  if (partner != 0)
    obj_vcall<void>(c, partner, LOCMD_SLOT_RAISE, LOCMD_PARTNER_EVENT);
}

void cmd_turn(GuestContext& c, u32 o, u32 record) {
  const u32 target = cmd_target(c, o);
  if (target == 0) return;
  // Squares are compared to spare a square root: with a range of 5 the target's squared distance
  // must be below 25, and a target at exactly 5 causes no turn.
  const f32 range = cmd_float(record, 0);
  f32 d2 = 0.0f;
  for (u32 k = 0; k < 3; ++k) {
    const f32 d = fpu_sub(mem_loadf(o + LO_POSITION + 4 * k), mem_loadf(target + LO_POSITION + 4 * k));
    d2 = fpu_add(d2, fpu_mul(d, d));
  }
  if (!(fpu_mul(range, range) > d2)) return;
  const f32 h = vec3_xy_angle_between(c, o + LO_POSITION, target + LO_POSITION);
  GuestFrame frame(c, 16);
  mem_storef(frame.at(0), fpu_sub(h, mem_loadf(o + LOCMD_HEADING)));
  // The difference has to be wrapped before it is measured. With a heading of 3.0 and a target
  // angle of -3.0 the raw difference is -6.0, though the real turn is only about 0.28. The wrap
  // works in guest memory, hence the frame.
  math_wrap_angle_pi_2(c, frame.at(0));
  const f32 d = mem_loadf(frame.at(0));
  // Parameter 1 is the largest turn in degrees, the same to both sides: 45 lets through
  // differences below about 0.785 radians. A larger one leaves the object as it is instead of
  // turning it part of the way.
  if (!(fpu_mul(cmd_float(record, 1), LOCMD_DEGREES) > (d < 0.0f ? -d : d))) return;
  // The lock is lifted just for this reset and then put back, so a turn command does not release
  // an object that the lock command holds.
  const u8 lock = mem_load8(o + LOCMD_ROTATION_LOCK);
  mem_store8(o + LOCMD_ROTATION_LOCK, 0);
  obj_reset_rotation(c, o, h);
  mem_store8(o + LOCMD_ROTATION_LOCK, lock);
}

void cmd_partner_damage(GuestContext& c, u32 o, u32 record) {
  const u32 r = table_find(c, LOCMD_CATEGORY_ATTACK, s32(cmd_word(record, 0)));
  if (r == 0) return;
  const u32 attack = cmd_remapped(c, o, r);
  const u32 model = mem_load32(o + LO_MODEL);
  if (model == 0) return;
  const u32 partner = cmd_pair_partner(c, model);
  const u32 attachment = mem_load32(o + LO_ATTACHMENTS);
  // The first attachment is required as well as the partner, because it goes into the message and
  // may carry the damage modifier.
  if (partner == 0 || attachment == 0) return;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  cmd_message_header(m, LODMG_TABLE, LODMG_CODE, LODMG_BYTES, o);
  mem_store32(m + LODMG_ATTACHMENT, attachment);
  mem_store32(m + LODMG_RECORD, attack);
  s32 amount = s32(mem_load32(attack + LOATKREC_AMOUNT));
  u32 flags = mem_load32(attack + LOATKREC_FLAGS) | LODMG_PAIR_FLAG;
  // The modifier is optional. It scales the amount and adds its flags to those of the attack
  // record and the pair flag.
  const u32 modifier = mem_load32(attachment + LOATT_MODIFIER);
  if (modifier != 0) {
    amount = lobj_scale_amount(amount, mem_loadf(modifier + LOMOD_FACTOR));
    flags |= mem_load32(modifier + LOMOD_FLAGS);
  }
  // The object's own factor comes second, and each scaling rounds for itself, so the two can't be
  // merged. Amount 15 with factors 1.5 and 0.5 gives 23 and then 12, while a single factor of 0.75
  // would give 11.
  const f32 f = obj_vcall<f32>(c, o, LOCMD_SLOT_DAMAGE_FACTOR, 0u);
  mem_store32(m + LODMG_AMOUNT, u32(lobj_scale_amount(amount, f)));
  mem_store32(m + LODMG_FLAGS, flags);
  obj_vcall<void>(c, partner, LOCMD_SLOT_RECEIVE, m);
  const u32 pair = mem_load32(model + LOCMD_PAIR_RECORD);
  // The log gets the attack record's unscaled amount, not the one sent in the message.
  evlog_add_type1(c, partner, o, mem_load32(pair + LOCMD_PAIR_RECORD_WORD76),
                  mem_load32(attack + LOATKREC_AMOUNT));
}

void cmd_attack_message(GuestContext& c, u32 o, u32 record) {
  if (cmd_target(c, o) == 0) return;
  const s32 id = s32(cmd_word(record, 0));
  // Id -1 stands for the record currently held as contact data, which the switch-on command below
  // has stored. Any other id is looked up in the attack category.
  const u32 attack = id == -1 ? mem_load32(o + LO_CONTACT_DATA)
                              : table_find(c, LOCMD_CATEGORY_ATTACK, id);
  GuestFrame frame(c, 48);
  const u32 m = frame.at(0);
  cmd_message_header(m, LOATK_TABLE, LOATK_CODE, LOATK_BYTES, o);
  mem_store32(m + LOATK_RECORD, attack);
  // The target is asked for again after the lookup and tested again, so the message goes to the
  // answer of this second call.
  const u32 receiver = cmd_target(c, o);
  if (receiver != 0) obj_vcall<void>(c, receiver, LOCMD_SLOT_RECEIVE, m);
}

void cmd_melee(GuestContext& c, u32 o, u32 record) {
  const u32 r = table_find(c, LOCMD_CATEGORY_ATTACK, s32(cmd_word(record, 0)));
  if (r != 0) lobj_melee_hit_query(c, o, cmd_remapped(c, o, r), 0u);
}

}  // namespace

// Adding 0.5 before truncation rounds positive halves up: 7 * 0.5 = 3.5 becomes 4. Below zero it
// leans upwards too: -7 * 0.5 = -3.5 becomes -3.
s32 lobj_scale_amount(s32 x, f32 f) { return fpu_cvt_w(fpu_add(fpu_mul(fpu_cvt_s(x), f), 0.5f)); }

void lobj_target_point(GuestContext& c, u32 target, u32 out) {
  GuestFrame frame(c, 64);
  // The plain position is the default; for the two classes with a matrix the source moves to byte
  // 48 of the frame, the translation row of the matrix just written there.
  u32 from = target + LO_POSITION;
  if (obj_is_kind_of(c, target, LO_CLASS)) {
    lobj_get_world_matrix(c, frame.at(0), target);
    from = frame.at(48);
  } else if (obj_is_kind_of(c, target, LOCMD_STB1_CLASS)) {
    stb1_get_matrix(c, frame.at(0), target);
    from = frame.at(48);
  }
  for (u32 w = 0; w < 16; w += 4) mem_store32(out + w, mem_load32(from + w));
}

// The index serves twice: it picks the attachment word (index 2 is 8 bytes in) and is also handed
// to the slot beside that word.
void lobj_attach_call(GuestContext& c, u32 o, u32 index, u32 value) {
  obj_vcall<void>(c, o, LOCMD_SLOT_ATTACH_CALL, index,
                   mem_load32(o + LO_ATTACHMENTS + 4 * index), value);
}
GUEST_FUNCTION(lobj_attach_call, 0x179150)

// A table word that names none of the handlers is entered as a function.
u32 lobj_exec_command(GuestContext& c, u32 o, u32 record, u32 bone, u32 state) {
  const u32 code = mem_load16(record + LOCMD_CODE);
  // This test guards the table read below, as the table has 60 entries, for codes 0 to 59.
  if (code >= LOCMD_CODES) return 1;
  const u32 handler = mem_load32(LOCMD_HANDLERS + 4 * code);
  const u32 p0 = cmd_word(record, 0);
  auto flag_value = [&](u32 flag, u32 value) {
    obj_vcall<void>(c, o, LOCMD_SLOT_FLAG_VALUE, flag, value);
  };
  auto model_instance = [&]() {
    const u32 model = mem_load32(o + LO_MODEL);
    return model != 0 ? model_obj_get_instance(c, model) : 0;
  };
  switch (handler) {
    case 0x176390: flag_value(1, p0); break;
    case 0x1763ac: flag_value(0, p0); break;
    case 0x1763c8: {
      // The value is reset to -1 before the lookup, so this happens even when parameter 0 names no
      // record.
      flag_value(0, 0xffffffffu);
      const u32 r = table_find(c, LOCMD_CATEGORY_RECORD, s32(p0));
      if (r != 0) obj_vcall<void>(c, o, LOCMD_SLOT_APPLY_RECORD, r, bone);
      break;
    }
    case 0x176410: cmd_point_effect(c, o, record, code, bone); break;
    case 0x176508: cmd_bone_effect(c, o, record, code, bone); break;
    case 0x176618:
      // This form takes its five values from the record and needs an active registry entry for the
      // object; the next two use fixed values and ask for no entry.
      if (registry_active_by_object(c, o) != 0)
        cmd_controller_node(c, o, {cmd_float(record, 0), cmd_float(record, 1), cmd_float(record, 2),
                                   cmd_float(record, 3), cmd_float(record, 4)});
      break;
    case 0x17669c: cmd_controller_node(c, o, {0.4f, 0.4f, 0.4f, 2.0f, 50.0f}); break;
    case 0x176720: cmd_controller_node(c, o, {1.0f, 1.0f, 1.0f, 2.5f, 100.0f}); break;
    case 0x1767a0: cmd_vibration(c, o, record); break;
    case 0x176a4c: {
      // Bone 0 means the object itself; any other bone is passed to the link helper's object.
      if (bone == 0)
        obj_vcall<void>(c, o, LOCMD_SLOT_ON);
      else
        cmd_relay(c, o, LORELAY_TABLE_A, 1, bone);
      const u32 r = table_find(c, LOCMD_CATEGORY_ATTACK, s32(p0));
      // This is the record that lobj_contact_probe hands to touched objects and that attack id -1
      // refers to. An unknown id keeps the previous one.
      if (r != 0) mem_store32(o + LO_CONTACT_DATA, cmd_remapped(c, o, r));
      break;
    }
    case 0x176ae4:
      // Switching off mirrors the bone choice above but leaves the stored contact data alone.
      if (bone == 0)
        obj_vcall<void>(c, o, LOCMD_SLOT_OFF);
      else
        cmd_relay(c, o, LORELAY_TABLE_A, 0, bone);
      break;
    case 0x176b3c: cmd_attack_message(c, o, record); break;
    case 0x176bdc:
    case 0x176c2c:
    case 0x1772e0: cmd_melee(c, o, record); break;
    case 0x176c7c:
      // The relay is switched on only while the object is still in the state the caller names.
      // Switching off, in the next case, has no such condition.
      if (u32(lobj_state_id(c, o)) == state) cmd_relay(c, o, LORELAY_TABLE_B, 1, bone);
      break;
    case 0x176ccc: cmd_relay(c, o, LORELAY_TABLE_B, 0, bone); break;
    case 0x176d04: lobj_event_post(c, o, 1, p0); break;
    case 0x176d18: lobj_event_fire(c, o, 1, p0); break;
    case 0x176d2c:
      // The object handles the event first, then its partner may get it.
      obj_vcall<void>(c, o, LOCMD_SLOT_RAISE, p0);
      cmd_partner_forward(c, o, p0);
      break;
    case 0x176db4:
    case 0x176dd4:
      if (const u32 inst = model_instance())
        model_flag4_set(c, inst, handler == 0x176db4 ? 1 : 0, cmd_float(record, 0));
      break;
    case 0x176df4: mem_store8(o + LOCMD_ROTATION_LOCK, 1); break;
    case 0x176e00: mem_store8(o + LOCMD_ROTATION_LOCK, 0); break;
    case 0x176e08: cmd_turn(c, o, record); break;
    case 0x176ec4:
      // Bit 0x10 turns the behaviour on and bit 0x20 follows parameter 0 both ways, so a value
      // left from an earlier command can't linger. The ending command clears 0x10 alone and leaves
      // 0x20 and the two words.
      lobj_set_bits(o, LO_F490, 0x10);
      cmd_set_bit(o, LO_F490, 0x20, p0 != 0);
      mem_store32(o + LOCMD_VALUE2080, cmd_word(record, 1));
      mem_store32(o + LOCMD_VALUE2076, cmd_word(record, 2));
      break;
    case 0x176f10: lobj_clear_bits(o, LO_F490, 0x10); break;
    case 0x176f30: mem_store32(o + LOCMD_VALUE2092, p0); break;
    case 0x176f3c:
      lobj_set_bits(o, LO_F490, 0x40);
      mem_store32(o + LOCMD_VALUE2072, p0);
      mem_store32(o + LOCMD_VALUE2068, cmd_word(record, 1));
      break;
    case 0x176f68: lobj_clear_bits(o, LO_F490, 0x40); break;
    case 0x176f88:
      lobj_set_bits(o, LO_F490, 0x80);
      mem_store32(o + LOCMD_VALUE2088, p0);
      mem_store32(o + LOCMD_VALUE2084, cmd_word(record, 1));
      break;
    case 0x176fb4: lobj_clear_bits(o, LO_F490, 0x80); break;
    case 0x176fd4: lobj_set_bits(o, LO_F491, 0x01); break;
    case 0x176ff0: lobj_clear_bits(o, LO_F491, 0x01); break;
    case 0x17700c:
      // As above, 0x20 is the switch and 0x40 an option taken from parameter 0; the ending command
      // clears the switch only.
      lobj_set_bits(o, LO_F488, 0x20);
      cmd_set_bit(o, LO_F488, 0x40, p0 != 0);
      break;
    case 0x177048: lobj_clear_bits(o, LO_F488, 0x20); break;
    case 0x177068: lobj_set_bits(o, LO_F488, 0x08); break;
    case 0x177084: lobj_clear_bits(o, LO_F488, 0x08); break;
    case 0x1770a4: lobj_set_bits(o, LO_F489, 0x40); break;
    case 0x1770c0: lobj_clear_bits(o, LO_F489, 0x40); break;
    case 0x1770e0:
      if (const u32 model = mem_load32(o + LO_MODEL))
        mem_storef(model + LOCMD_MODEL_ANGLE, fpu_mul(cmd_float(record, 0), LOCMD_DEGREES));
      break;
    case 0x177104: lobj_attach_call(c, o, p0, cmd_word(record, 1)); break;
    case 0x177118: {
      const s32 n = s32(mem_load32(o + LOCMD_LIST_COUNT));
      // The list holds four words. With a count of 3 the value goes to byte 2260 and the count
      // becomes 4; a further value is dropped without a sign to the caller.
      if (n < s32(LOCMD_LIST_MAX)) {
        mem_store32(o + LOCMD_LIST + 4 * u32(n), p0);
        mem_store32(o + LOCMD_LIST_COUNT, u32(n + 1));
      }
      break;
    }
    case 0x177148: cmd_partner_damage(c, o, record); break;
    case 0x177330:
      lobj_set_bits(o, LO_F493, 0x08);
      mem_store32(o + LOCMD_VALUE2240, p0);
      break;
    case 0x177354: lobj_clear_bits(o, LO_F493, 0x08); break;
    case 0x177374: lobj_set_bits(o, LO_F493, 0x30); break;
    case 0x1773a8:
      // Bit 0x20 is set by a zero parameter here, the reverse of the other optional bits: 0 leaves
      // 0x20 on, and anything else clears both bits set by the previous command.
      lobj_clear_bits(o, LO_F493, 0x10);
      cmd_set_bit(o, LO_F493, 0x20, p0 == 0);
      break;
    case 0x1773f0: lobj_set_bits(o, LO_F493, 0x40); break;
    case 0x17740c: lobj_clear_bits(o, LO_F493, 0x40); break;
    case 0x17742c: lobj_set_bits(o, LO_F493, 0x80); break;
    case 0x177448: lobj_clear_bits(o, LO_F493, 0x80); break;
    // Here the bytes from offset 4 are a name, not numbers, and the script gets their address
    // inside the record.
    case 0x177468: script_call(c, mem_load32(o + LOCMD_SCRIPT_INSTANCE), record + LOCMD_NAME); break;
    case 0x17747c: {
      const u32 component = mem_load32(o + LO_COMPONENT);
      const u32 script = component != 0 ? mem_load32(component + LOC_SCRIPT) : 0;
      if (script != 0) st20_script_event(c, script, record + LOCMD_NAME);
      break;
    }
    case 0x1774a4: ctrl_post_event(c, 1); break;
    case 0x1774b4: {
      const s32 i = s32(p0);
      // The number of parts is a bit field inside a flag byte. The comparison is signed, so a
      // negative index is turned away like one past the end, and an empty slot is skipped.
      const s32 n = s32((mem_load8(o + LO_F491) & LO_F491_GO464_MASK) >> LO_F491_GO464_SHIFT);
      if (i < 0 || i >= n) break;
      if (const u32 part = mem_load32(o + LO_GO464 + 4 * u32(i))) go464_start(c, part);
      break;
    }
    case 0x1774f4: ctrl_post_event(c, 2); break;
    case 0x177504: obj_vcall<void>(c, o, LOCMD_SLOT_RATE, 1.5f); break;
    default:
      // The four arguments go into the registers a0 to a3 in this function's own order, so the
      // guest handler sees the same call. Its result is not used.
      reg_set_u32(c, R_A0, o);
      reg_set_u32(c, R_A1, record);
      reg_set_u32(c, R_A2, bone);
      reg_set_u32(c, R_A3, state);
      ps2_call_tail(c, handler);
      break;
  }
  return 1;
}
GUEST_FUNCTION(lobj_exec_command, 0x176330)

}  // namespace guest
