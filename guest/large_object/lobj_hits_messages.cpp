// The hit messages (codes 6, 11, 12, 14, 15, 18, 19, 20) and the strike (code 13): the side gate,
// the contact point and direction each code carries, then the hit response and what follows a
// landed hit. The message operation answers 1 whatever these do.
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

using namespace coll_vec;

// Arguments are read straight out of the guest message at `m` and, except in
// lobj_msg_direct_damage, which calls the damage operation itself, passed to the hit response or,
// for a striker that carries a kind, packed into a kind-hit message. Contact vectors are built in
// guest stack frames because the callees take guest addresses. The response's answer steers the
// rest: 0 is refused, 1 blocked, 2 immune or without damage, 3 damaging. lobj_msg_strike chooses
// between the model test and the plain strike, and both hand a striker with a kind to
// lobj_strike_kind.
u32 hm_word(u32 m, u32 offset) { return mem_load32(m + offset); }
u32 hm_definition(u32 o) { return mem_load32(o + LO_DEFINITION); }

// The attack may hit this object: its own side's objects when the record's +84 allows it, the
// other sides' when its +88 does.
bool hm_side_gate(u32 same, u32 record) {
  // The low byte of `same` alone decides, so 0x101 still reads as the same side.
  return (same & 0xff) == 1 ? mem_load32(record + CDATA_SAME_SIDE) != 0 : mem_load32(record + CDATA_OTHER_SIDE) != 0;
}
// Compares the side word of the object's definition with the one the message carries. The raw word
// is returned, so a caller must mask it to its low byte before testing it.
u32 hm_same_side_value(GuestContext& c, u32 o, u32 side) { return ptr_equal(c, lobj_def_word(o, LODEF_SIDE), side); }

// The direction from `from` to the object (x, y, z), into `at`.
void hm_direction_from(u32 at, u32 o, u32 from) { store4(at, sub(load(o + LO_POSITION), load(from + LO_POSITION)), 0.0f); }

// Moves four raw words, so float bit patterns and the fourth component arrive unchanged.
void hm_copy16(u32 to, u32 from) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(to + k, mem_load32(from + k));
}

// Told to the struck object for any non-zero answer of the response, so a blocked hit (1) or one
// without damage (2) is announced as well.
void hm_hit_landed(GuestContext& c, u32 o, u32 attacker, u32 flags) {
  obj_vcall<void>(c, o, LO_SLOT_HIT_LANDED, attacker, flags);
}
// Told to the striker when its blow is blocked or deflected. `fraction` is how far along the
// strike the contact lay; the plain strike passes 1.0, its far end.
void hm_striker_turned(GuestContext& c, u32 s, u32 point, f32 fraction) {
  obj_vcall<void>(c, s, STRIKER_SLOT_TURNED, point, fraction);
}
// The counterpart of hm_striker_turned, used when the blow was neither blocked nor deflected, even
// if it did no damage.
void hm_striker_landed(GuestContext& c, u32 s, u32 o) { obj_vcall<void>(c, s, STRIKER_SLOT_LANDED, o); }

}  // namespace

// Enters the response with a direction. The two vector addresses travel on the guest stack instead
// of in the parameter list, and the final 1 tells lobj_take_hit that the direction may be read.
u32 lobj_take_hit_at(GuestContext& c, u32 o, u32 attacker, u32 hitter, s32 amount, u32 data, u32 flags,
                     u32 contact, u32 point, u32 direction) {
  GuestFrame frame(c, 16);
  // lobj_take_hit fetches the direction from stack pointer + 8, so this frame must be the
  // innermost one at the call and the slot offsets must stay as they are.
  mem_store32(frame.at(0), point);
  mem_store32(frame.at(8), direction);
  return lobj_take_hit(c, o, attacker, hitter, amount, data, flags, contact, 1);
}

void lobj_msg_area_hit(GuestContext& c, u32 o, u32 m) {
  const u32 v = mem_load32(o + LO_BODY);
  // The body supplies the object's own radius; without one there is nothing to overlap and the
  // area misses.
  if (v == 0) return;
  const V3 d = sub(load(m + AREA_CENTRE), load(o + LO_POSITION));
  const f32 d2 = dot(d, d);
  const f32 r = fpu_add(mem_loadf(m + AREA_RADIUS), mem_loadf(v + LOVOL_RADIUS));
  // Two spheres are compared by squared distance, which saves a root. With radii 3 and 1, r is 4,
  // and a centre distance of exactly 4 gives 16 >= 16, so touching counts as a hit.
  if (!(fpu_mul(r, r) >= d2)) return;
  const u32 data = hm_word(m, AREA_DATA);
  if (!hm_side_gate(hm_same_side_value(c, o, hm_word(m, AREA_SIDE)), data)) return;
  const u32 a = hm_word(m, HMSG_ATTACKER);
  // An area has no contact point or direction, hence the simple form. Its answer is dropped, so an
  // area hit starts no timed reaction from here.
  lobj_take_hit_simple(c, o, a, a, s32(hm_word(m, AREA_AMOUNT)), data, hm_word(m, AREA_FLAGS), lobj_get128_or_zero(c, data));
}
GUEST_FUNCTION(lobj_msg_area_hit, 0x16efd0)

void lobj_msg_hit(GuestContext& c, u32 o, u32 m) {
  // Objects of the sender's own side are refused outright; the record's side permissions are not
  // consulted as they are in hm_side_gate.
  if ((hm_same_side_value(c, o, hm_word(m, HIT_SIDE)) & 0xff) == 1) return;
  const u32 a = hm_word(m, HMSG_ATTACKER), data = hm_word(m, HIT_DATA);
  if (lobj_take_hit_simple(c, o, a, a, s32(hm_word(m, HIT_AMOUNT)), data, hm_word(m, HIT_FLAGS), lobj_get128_or_zero(c, data)) == 3)
    lobj_start_reaction(c, o, a, data);
}
GUEST_FUNCTION(lobj_msg_hit, 0x16f0b0)

void lobj_msg_contact_hit(GuestContext& c, u32 o, u32 m) {
  const u32 a = hm_word(m, HMSG_ATTACKER);
  // Permission comes from the attacker's own contact record, while the damage below uses the
  // record named in the message. The two need not be the same.
  if (!hm_side_gate(obj_same_side(c, o, a), mem_load32(a + LO_CONTACT_DATA))) return;
  GuestFrame frame(c, 32);
  const u32 dir = frame.at(0), point = frame.at(16);
  // The length is left as it is: the response uses this vector for an angle and a normalised lean,
  // so scale has no effect there.
  hm_direction_from(dir, o, a);
  const u32 data = hm_word(m, CHIT_DATA), flags = hm_word(m, CHIT_FLAGS);
  const u32 hitter = hm_word(m, CHIT_HITTER);
  const s32 amount = s32(hm_word(m, CHIT_AMOUNT));
  // A message that already knows its contact point skips the sweep. It also skips the part effect
  // and the timed reactions, since no part index is known.
  if (mem_load8(m + CHIT_HAS_POINT) != 0) {
    hm_copy16(point, m + CHIT_POINT);
    if (lobj_take_hit_at(c, o, a, hitter, amount, data, flags, lobj_get128_or_zero(c, data), point, dir) != 0)
      hm_hit_landed(c, o, a, flags);
    return;
  }
  // Tests the movement between the previous and current matrices against the object's parts.
  // `point` receives the contact, and the returned index names the part for the effect below; -1
  // means nothing was touched.
  const s32 k = lobj_sweep_parts(c, o, m + CHIT_MATRIX, m + CHIT_MATRIX_PREV, m + CHIT_FAR, m + CHIT_NEAR,
                                 s32(hm_word(m, CHIT_SAMPLES)), point);
  if (k == -1) return;
  const u32 r = lobj_take_hit_at(c, o, a, hitter, amount, data, flags, lobj_get128_or_zero(c, data), point, dir);
  if (r == 0) return;
  hm_hit_landed(c, o, a, flags);
  const u32 d = hm_definition(o);
  // Answers 1 and 2 choose the blocked effect and 3 the ordinary one; an object without a
  // definition passes effect 0.
  const s32 effect = d == 0 ? 0 : s32(mem_load32(d + (r == 1 || r == 2 ? LODEF_PART_EFFECT_BLOCKED : LODEF_PART_EFFECT)));
  lobj_part_hit_effect(c, o, effect, k, m + CHIT_DIRECTION);
  // The order matters when both reactions apply: the weapon's one comes second and replaces the
  // record's if its count times damage is at least as large.
  if (a != 0 && r == 3) {
    lobj_start_reaction(c, o, a, data);
    lobj_weapon_slot_reaction(c, o, m);
  }
}
GUEST_FUNCTION(lobj_msg_contact_hit, 0x16f140)

void lobj_msg_ranged_hit(GuestContext& c, u32 o, u32 m) {
  const u32 data = hm_word(m, RHIT_DATA);
  if (!hm_side_gate(hm_same_side_value(c, o, hm_word(m, RHIT_SIDE)), data)) return;
  const u32 a = hm_word(m, HMSG_ATTACKER), hitter = hm_word(m, RHIT_HITTER);
  // The hitter's position is the origin of the blow when there is one, otherwise the attacker's.
  // The same position doubles as the contact point.
  const u32 from = hitter != 0 ? hitter : a;
  GuestFrame frame(c, 32);
  const u32 dir = frame.at(0), point = frame.at(16);
  hm_copy16(point, from + LO_POSITION);
  const V3 d = sub(load(o + LO_POSITION), load(point));
  // The reciprocal square root of the squared length, unguarded: a zero direction stays zero.
  store4(dir, scale(d, fpu_div(1.0f, fpu_sqrt(dot(d, d)))), 0.0f);
  // Contact flags come from the message here, whereas the other callers of the response look them
  // up from the data record.
  if (lobj_take_hit_at(c, o, a, hitter, s32(hm_word(m, RHIT_AMOUNT)), data, hm_word(m, RHIT_FLAGS), hm_word(m, RHIT_CONTACT),
                       point, dir) == 3)
    lobj_start_reaction(c, o, a, data);
}
GUEST_FUNCTION(lobj_msg_ranged_hit, 0x16fc20)

void lobj_msg_probe_hit(GuestContext& c, u32 o, u32 m) {
  const u32 data = hm_word(m, HIT_DATA);
  if (!hm_side_gate(hm_same_side_value(c, o, hm_word(m, HIT_SIDE)), data)) return;
  const u32 a = hm_word(m, HMSG_ATTACKER), flags = hm_word(m, HIT_FLAGS);
  GuestFrame frame(c, 32);
  const u32 dir = frame.at(0), point = frame.at(16);
  // With no measured contact, the object's own position stands as the point, while the direction
  // still runs from the attacker.
  hm_copy16(point, o + LO_POSITION);
  hm_direction_from(dir, o, a);
  const u32 r = lobj_take_hit_at(c, o, a, a, s32(hm_word(m, HIT_AMOUNT)), data, flags, lobj_get128_or_zero(c, data), point, dir);
  if (r == 0) return;
  hm_hit_landed(c, o, a, flags);
  if (r == 3) lobj_start_reaction(c, o, a, data);
}
GUEST_FUNCTION(lobj_msg_probe_hit, 0x16fd30)

void lobj_msg_hit_sourceless(GuestContext& c, u32 o, u32 m) {
  const u32 data = hm_word(m, NOTIFY_DATA);
  // The attacker is passed as 0 and the sender appears just as the hitter. Repeat hits are
  // therefore still tracked by sender, but boosts, clash events and attacker scripts do not apply.
  if (lobj_take_hit_simple(c, o, 0, hm_word(m, HMSG_ATTACKER), s32(hm_word(m, NOTIFY_AMOUNT)), data, hm_word(m, NOTIFY_FLAGS),
                           lobj_get128_or_zero(c, data)) == 3)
    lobj_start_reaction(c, o, 0, data);
}
GUEST_FUNCTION(lobj_msg_hit_sourceless, 0x16fea0)

void lobj_msg_direct_damage(GuestContext& c, u32 o, u32 m) {
  const u32 a = hm_word(m, HMSG_ATTACKER), data = hm_word(m, DHIT_DATA);
  // Immunity time, guarding and the hit events of lobj_take_hit are bypassed, and the returned
  // damage is not looked at, so the reactions below are attempted even after zero damage.
  obj_vcall<s32>(c, o, LO_SLOT_DAMAGE, a, data, hm_word(m, DHIT_AMOUNT), hm_word(m, DHIT_FLAGS));
  lobj_start_reaction(c, o, a, data);
  // This helper reads the hitter through CHIT_HITTER, so this message must keep that field at the
  // same offset as the contact hit.
  lobj_weapon_slot_reaction(c, o, m);
}
GUEST_FUNCTION(lobj_msg_direct_damage, 0x16ff10)

void lobj_msg_hit_notify(GuestContext& c, u32 o, u32 m) {
  const u32 a = hm_word(m, HMSG_ATTACKER), data = hm_word(m, NOTIFY_DATA), flags = hm_word(m, NOTIFY_FLAGS);
  // No side test and no timed reaction: any answer but 0 is simply announced to the object.
  if (lobj_take_hit_simple(c, o, a, a, s32(hm_word(m, NOTIFY_AMOUNT)), data, flags, lobj_get128_or_zero(c, data)) != 0)
    hm_hit_landed(c, o, a, flags);
}
GUEST_FUNCTION(lobj_msg_hit_notify, 0x170040)

// ---- Strikes ----

void lobj_msg_strike(GuestContext& c, u32 o, u32 m) {
  const u32 s = hm_word(m, STRIKE_STRIKER);
  // The striker's own record grants permission; STRIKE_DATA from the message is used later for the
  // hit itself.
  if (!hm_side_gate(hm_same_side_value(c, o, hm_word(m, STRIKE_SIDE)), mem_load32(s + STRIKER_DATA))) return;
  // A missing model cannot be tested (the game's objects that receive strikes all have one).
  const u32 model = mem_load32(o + LO_MODEL);
  // The precise test needs a model that is not busy and a message that does not ask for the plain
  // form. Any other case trusts the contact given in the message.
  if (model != 0 && mo_vcall<u32>(c, model, LO_MODEL_SLOT_BUSY) == 0 && mem_load8(m + STRIKE_PLAIN) == 0)
    lobj_strike_model(c, o, m);
  else
    lobj_strike_plain(c, o, m);
}
GUEST_FUNCTION(lobj_msg_strike, 0x16f410)

void lobj_strike_model(GuestContext& c, u32 o, u32 m) {
  const u32 s = hm_word(m, STRIKE_STRIKER), model = mem_load32(o + LO_MODEL), d = hm_definition(o);
  GuestFrame frame(c, 256);
  // Offsets within the 256 bytes must not overlap: three 16-byte axes fill 48 to 95, and the
  // matrices `b` and `cm` take 64 bytes each from 112 and 176.
  const u32 delta = frame.at(0), q = frame.at(16), t_at = frame.at(32), radius = frame.at(36);
  const u32 axes = frame.at(48), contact = frame.at(96), b = frame.at(112), cm = frame.at(176);
  const u32 euler = frame.at(240);
  const V3 seg = sub(load(m + STRIKE_TIP), load(m + STRIKE_START));
  const V3 u = scale(seg, fpu_div(1.0f, fpu_sqrt(dot(seg, seg))));
  const f32 reach_a = lobj_def_f32(o, LODEF_REACH_A), reach_b = lobj_def_f32(o, LODEF_REACH_B);
  // The segment is lengthened past the tip by the larger reach. A strike 3 long with reaches 0.5
  // and 1 is tested over 4 units, so it can touch just beyond its tip.
  const V3 longer = add(seg, scale(u, reach_a < reach_b ? reach_b : reach_a));
  store4(delta, longer, 0.0f);
  // Goes in as 1.0, the full length of `delta`, and is read back as the fraction at which the
  // segment met the model.
  mem_storef(t_at, 1.0f);
  mem_storef(radius, mem_loadf(m + STRIKE_RADIUS));
  const s32 k = model_obj_segment_hit(c, model, m + STRIKE_START, delta, q, t_at, radius);
  if (k == -1) return;
  const f32 t = mem_loadf(t_at);
  // The contact frame: rows side, -u, up.
  const V3 f = neg(u);
  // Crossing with world z gives a horizontal side axis. A strike along +x has f = (-1, 0, 0), side
  // = (0, -1, 0) and third row (0, 0, -1).
  const V3 side = cross({0.0f, 0.0f, 1.0f}, f);
  const V3 up = cross(side, f);
  // Side and third row shrink as the strike tilts from the horizontal, to half length at 60
  // degrees, so they need scaling back to unit length.
  store4(axes, scale(side, fpu_div(1.0f, fpu_sqrt(dot(side, side)))), 0.0f);
  store4(axes + 16, scale(f, fpu_div(1.0f, fpu_sqrt(dot(f, f)))), 0.0f);
  store4(axes + 32, scale(up, fpu_div(1.0f, fpu_sqrt(dot(up, up)))), 0.0f);
  mat4_identity(c, b);
  mat4_set_axes(c, b, axes, axes + 16, axes + 32);
  // The model's word for bone k, not k itself, is what the striker and the mark receive for
  // attachment.
  const s32 p = model_obj_anim_rec_word(c, model, k);
  // The fraction applies to the lengthened segment: t = 0.5 on 4 units puts the contact 2 units
  // from the start.
  store4(contact, add(load(m + STRIKE_START), scale(longer, t)), 0.0f);
  // A kind other than -1 takes the separate message route, before the deflection test and the
  // ordinary response.
  if (s32(mem_load32(s + STRIKER_KIND)) != -1) {
    lobj_strike_kind(c, o, m, q, contact, delta, t);
    return;
  }
  // A deflecting object turns the blow before the response runs, so the sound has to be requested
  // here; in the blocked case below the response has dealt with it already.
  if ((mem_load8(o + LO_F492) & LO_F492_DEFLECTS) != 0) {
    hm_striker_turned(c, s, q, t);
    lobj_hit_sound(c, o, hm_word(m, STRIKE_DATA), 0, 1);
    return;
  }
  const u32 data = hm_word(m, STRIKE_DATA);
  const u32 r = lobj_take_hit_at(c, o, hm_word(m, HMSG_ATTACKER), s, s32(hm_word(m, STRIKE_AMOUNT)), data,
                                 hm_word(m, STRIKE_FLAGS), lobj_get128_or_zero(c, data), contact, delta);
  // A blocked blow leaves no mark and does not stick.
  if (r == 1) {
    hm_striker_turned(c, s, q, t);
    return;
  }
  if (r == 0) return;
  // The contact matrix: the frame moved to the contact point, then into the struck bone.
  for (u32 k16 = 0; k16 < 64; k16 += 16) hm_copy16(cm + k16, b + k16);
  mat4_translate_v(c, cm, contact);
  {
    GuestFrame copy(c, 64);
    const u32 bm = model_obj_bone_second_matrix(c, model, u32(k));
    for (u32 k16 = 0; k16 < 64; k16 += 16) hm_copy16(copy.at(k16), bm + k16);
    mat4_mul_inplace(c, cm, copy.at(0));
  }
  // Sticking needs both the striker's definition byte and a struck object outside this registry
  // kind; otherwise the striker gets the ordinary landed call.
  if (kobj_get_def_byte192(c, s) != 0 && registry_is_kind_of_36f088(c, o) == 0)
    obj_vcall<void>(c, s, STRIKER_SLOT_STUCK, o, u32(p), cm);
  else
    hm_striker_landed(c, s, o);
  // The mark appears for answers 2 and 3 alike. It is created with the unmoved frame `b` for its
  // angles and the contact for its place, then attached to the bone.
  if (d != 0 && mem_load32(d + LODEF_STRIKE_MARK) != 0) {
    mat4_to_euler(c, euler, b);
    const s32 h = handle_create(c, s32(mem_load32(d + LODEF_STRIKE_MARK)), contact, euler,
                                mem_load32(o + LO_WORLD_ITEM), 0, -1.0f);
    // Creation may yield no object, so the handle is resolved before attaching.
    if (const u32 mark = handle_get_object(c, h))
      obj_vcall<void>(c, mark, LO_EFFECT_SLOT_ATTACH, o, u32(p));
  }
  if (r == 3) lobj_start_reaction(c, o, hm_word(m, HMSG_ATTACKER), data);
}
GUEST_FUNCTION(lobj_strike_model, 0x16f510)

void lobj_strike_plain(GuestContext& c, u32 o, u32 m) {
  const u32 s = hm_word(m, STRIKE_STRIKER), data = hm_word(m, STRIKE_DATA);
  GuestFrame frame(c, 16);
  const u32 delta = frame.at(0);
  // No model test here: the tip counts as the contact and the unextended segment as the direction.
  store4(delta, sub(load(m + STRIKE_TIP), load(m + STRIKE_START)), 0.0f);
  // Same precedence as the model strike: kind first, deflection next, the ordinary response last.
  if (s32(mem_load32(s + STRIKER_KIND)) != -1) {
    lobj_strike_kind(c, o, m, m + STRIKE_POINT, m + STRIKE_TIP, delta, 1.0f);
    return;
  }
  if ((mem_load8(o + LO_F492) & LO_F492_DEFLECTS) != 0) {
    hm_striker_turned(c, s, m + STRIKE_POINT, 1.0f);
    lobj_hit_sound(c, o, data, 0, 1);
    return;
  }
  const u32 r = lobj_take_hit_at(c, o, hm_word(m, HMSG_ATTACKER), s, s32(hm_word(m, STRIKE_AMOUNT)), data,
                                 hm_word(m, STRIKE_FLAGS), lobj_get128_or_zero(c, data), m + STRIKE_TIP, delta);
  // Answer 0 falls through all three tests and the striker is told nothing.
  if (r == 1) hm_striker_turned(c, s, m + STRIKE_POINT, 1.0f);
  if (r == 2 || r == 3) hm_striker_landed(c, s, o);
  if (r == 3) lobj_start_reaction(c, o, hm_word(m, HMSG_ATTACKER), data);
}
GUEST_FUNCTION(lobj_strike_plain, 0x16f920)

void lobj_strike_kind(GuestContext& c, u32 o, u32 m, u32 p1, u32 p2, u32 direction, f32 fraction) {
  const u32 s = hm_word(m, STRIKE_STRIKER);
  const u32 kind = mem_load32(s + STRIKER_KIND);
  const u32 immune = lobj_vital_mask_test(c, o + LO_VITALITY, kind);
  // Any one of the three refusals turns the blow before a message is built.
  if (immune != 0 || (mem_load8(o + LO_F492) & LO_F492_DEFLECTS) != 0 ||
      (mem_load8(o + LO_F491) & LO_F491_NO_KIND_HITS) != 0) {
    hm_striker_turned(c, s, p1, fraction);
    lobj_hit_sound(c, o, hm_word(m, STRIKE_DATA), 0, 1);
    return;
  }
  GuestFrame frame(c, KHIT_BYTES);
  const u32 k = frame.at(0);
  mem_store32(k + OMSG_TABLE, KHIT_TABLE);
  mem_store16(k + OMSG_CODE, KHIT_CODE);
  mem_store16(k + OMSG_SIZE, KHIT_BYTES);
  // Header words between the size field and the payload are cleared, because the frame is not
  // zeroed by this function otherwise.
  for (u32 w = 8; w < OMSG_PAYLOAD; w += 4) mem_store32(k + w, 0);
  mem_store32(k + KHIT_ATTACKER, hm_word(m, HMSG_ATTACKER));
  mem_store32(k + KHIT_AMOUNT, hm_word(m, STRIKE_AMOUNT));
  mem_store32(k + KHIT_DATA, hm_word(m, STRIKE_DATA));
  mem_store32(k + KHIT_FLAGS, hm_word(m, STRIKE_FLAGS));
  mem_store32(k + KHIT_KIND, kind);
  mem_store8(k + KHIT_BYTE, 1);
  hm_copy16(k + KHIT_POINT, p2);
  hm_copy16(k + KHIT_DIRECTION, direction);
  // The message lives in this function's frame, so the receiver must not keep its address.
  obj_vcall<void>(c, o, LO_SLOT_KIND_HIT, k);
  // The call gives no answer, so the striker is told it landed whatever the object did with the
  // message.
  hm_striker_landed(c, s, o);
}
GUEST_FUNCTION(lobj_strike_kind, 0x16faa0)

}  // namespace guest
