// Small services of the large object: an effect with a sound at the object, the model's
// animation-set stack, commands to its attachment objects, attachers started with its heading,
// and one-field setters.
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"

namespace guest {
namespace {

// Each function takes the guest address of an object, reads or writes fields at fixed offsets and
// leaves the larger work to the sound, handle, model or attacher services; nothing is kept here
// between calls. The four attachment commands share one walk over the object's attachment slots
// and differ in the service they hand to it and in whether the object's own operation runs first.
// Argument records are built in short-lived guest stack frames.
constexpr u32 EFFECT_POINTS_LIST = 31, VOLUME_COMPONENTS = 32, MAX_ANIM_SET = 3;

void for_each_attachment(GuestContext& c, u32 o, void (*service)(GuestContext&, u32)) {
  // Empty slots are skipped, not taken as the end, so gaps between attachments are allowed.
  for (u32 i = 0; i < LO_ATTACHMENT_COUNT; ++i)
    if (const u32 a = mem_load32(o + LO_ATTACHMENTS + 4 * i)) service(c, a);
}

}  // namespace

void lobj_effect_and_sound(GuestContext& c, u32 o, u32 effect, u32 bank, u32 event, f32 parameter) {
  // Sound and effect are independent: a zero bank or event drops only the sound, and
  // lobj_helper_visit_a runs in either case, even with effect 0.
  if (bank != 0 && event != 0) {
    GuestFrame frame(c, 48);
    const u32 r = frame.at(0);
    for (u32 k = 0; k < 16; k += 4) mem_store32(r + SR_POSITION + k, mem_load32(o + LO_POSITION + k));
    mem_store32(r + SR_PARAM, 0);
    // Not the game's to set: 0 dB, as for other positional sounds.
    mem_storef(r + SR_VOLUME_L, 0.0f);
    mem_storef(r + SR_VOLUME_R, 0.0f);
    mem_store32(r + SR_BANK, bank);
    mem_store32(r + SR_EVENT, event);
    mem_store8(r + SR_POSITIONAL, 1);
    sound_play(c, r);
  }
  // Read before the helper call, so the attach step below uses the model the object had on entry.
  const u32 model = mem_load32(o + LO_MODEL);
  lobj_helper_visit_a(c, o);
  if (effect == 0) return;
  const s32 h = handle_create(c, s32(effect), o + LO_POSITION, o + LO_ROTATION, mem_load32(o + LO_WORLD_ITEM), 0,
                              parameter);
  // A handle without an object means there is nothing to attach.
  if (handle_get_object(c, h) == 0) return;
  // An object the heap gave no model object has no point to attach the effect at.
  if (model == 0) return;
  const s32 point = model_obj_res_list_entry(c, model, EFFECT_POINTS_LIST, 0);
  obj_vcall<void>(c, o, LO_SLOT_ATTACH_POINT, mem_load32(model + LO_MODEL_WORD96), u32(point));
}
GUEST_FUNCTION(lobj_effect_and_sound, 0x1728e0)

void lobj_copy_anim_set(GuestContext& c, u32 d, u32 s) {
  const u32 dm = mem_load32(d + LO_MODEL), sm = mem_load32(s + LO_MODEL);
  if (dm == 0 || sm == 0) return;
  // The values go in before the selection, so the index is chosen with the source's sets already
  // in the destination model.
  model_obj_set_anim_set_values(c, dm, sm + LO_MODEL_ANIM_SETS);
  model_obj_select_anim_set(c, dm, s32(mem_load32(sm + LO_MODEL_ANIM_SET_INDEX)));
}
GUEST_FUNCTION(lobj_copy_anim_set, 0x1729c0)

void lobj_anim_set_push_pop(GuestContext& c, u32 o, u32 n) {
  const u32 model = mem_load32(o + LO_MODEL);
  if (model == 0) return;  // the heap gave none: no set values to move
  // 0 pops and n above 0 pushes n - 1, so 1 pushes set 0 and 3 pushes set 2.
  if (n == 0)
    model_obj_pop_anim_set(c, model);
  else
    model_obj_push_anim_set(c, model, n - 1);
}
GUEST_FUNCTION(lobj_anim_set_push_pop, 0x172a10)

u32 lobj_anim_set_current(GuestContext& c, u32 o) { return model_obj_slot_value(c, mem_load32(o + LO_MODEL)); }
GUEST_FUNCTION(lobj_anim_set_current, 0x172a50)

void lobj_set_pair2276(GuestContext&, u32 o, u32 word, f32 value) {
  mem_store32(o + LO_WORD2276, word);
  mem_storef(o + LO_F2280, value);
}
GUEST_FUNCTION(lobj_set_pair2276, 0x172a60)

void lobj_set_word456(GuestContext&, u32 o, u32 word) { mem_store32(o + LO_WORD456, word); }
GUEST_FUNCTION(lobj_set_word456, 0x173da0)

void lobj_set_byte2344(GuestContext&, u32 o, u32 byte) { mem_store8(o + LO_BYTE2344, u8(byte)); }
GUEST_FUNCTION(lobj_set_byte2344, 0x173db0)

void lobj_clear_flag488_bit2(GuestContext&, u32 o) { lobj_clear_bits(o, LO_F488, 0x04); }
GUEST_FUNCTION(lobj_clear_flag488_bit2, 0x174020)

void lobj_attachments_deactivate(GuestContext& c, u32 o) {
  // The object's own operation goes first and the slots are read after it, so the walk sees what
  // it left there.
  obj_vcall<void>(c, o, LO_SLOT_ATTACHMENTS_FIRST);
  for_each_attachment(c, o, st14_deactivate);
}
GUEST_FUNCTION(lobj_attachments_deactivate, 0x173fc0)

void lobj_attachments_release_slots(GuestContext& c, u32 o) { for_each_attachment(c, o, st14_trail_stop); }
GUEST_FUNCTION(lobj_attachments_release_slots, 0x174040)

void lobj_attachments_mark596(GuestContext& c, u32 o) {
  obj_vcall<void>(c, o, LO_SLOT_ATTACHMENTS_FIRST);
  for_each_attachment(c, o, st14_deactivate_soon);
}
GUEST_FUNCTION(lobj_attachments_mark596, 0x1740a0)

void lobj_attachments_mark600(GuestContext& c, u32 o) { for_each_attachment(c, o, st14_trail_stop_soon); }
GUEST_FUNCTION(lobj_attachments_mark600, 0x174100)

void lobj_set_volume_vectors(GuestContext& c, u32 o, u32 v1, u32 v2) {
  const u32 volume = mem_load32(o + LO_VOLUME);
  // Without a volume neither vector is stored, although v2 goes to the object itself.
  if (volume == 0) return;
  rec_comp2_set_vec(c, volume + VOLUME_COMPONENTS, v1);
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + LO_VOLUME_VECTOR + k, mem_load32(v2 + k));
}
GUEST_FUNCTION(lobj_set_volume_vectors, 0x1748f0)

f32 lobj_get_f4492(GuestContext&, u32 o) { return mem_loadf(o + LO_F4492); }
GUEST_FUNCTION(lobj_get_f4492, 0x175b90)

// The attacher turns with the object's own heading, whatever the caller left in a3.
void lobj_attach(GuestContext& c, u32 o, s32 kind, u32 position, u32, u32 parameter) {
  GuestFrame frame(c, 32);
  const u32 q = frame.at(0), r = frame.at(16);
  for (u32 k = 0; k < 16; k += 4) mem_store32(q + k, mem_load32(position + k));
  mem_storef(r, 0.0f);
  mem_storef(r + 4, 0.0f);
  // Only the third rotation word is taken over; the others are zero, so a tilt of the object does
  // not reach the attacher.
  mem_store32(r + 8, mem_load32(o + LO_ROTATION + 8));
  mem_storef(r + 12, 0.0f);
  game_attacher_start(c, o, kind, q, r, parameter);
}
GUEST_FUNCTION(lobj_attach, 0x175f70)

void lobj_attach_finish(GuestContext& c, u32 o, s32 kind) { game_attacher_stop_kind(c, o, kind); }
GUEST_FUNCTION(lobj_attach_finish, 0x175fc0)

}  // namespace guest
