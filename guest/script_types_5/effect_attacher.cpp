// EffectAttacher: its effects, strike message and sound at binding, the stretched effect's aim
// each frame, its end, release and the linked object's going away.
#include "guest/script_types_5/effect_attacher.h"

#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/attachers.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"

namespace guest {
namespace effect_attacher_detail {

// Runs a short-lived link between a target and the object it is linked to. Construction sets the
// kind, which binding uses to find the data record that names the effects, strike and sound. Each
// update then aims the third effect again and adds up time until it sets the done byte, which also
// happens early when the linked object goes away. Effects are kept as handles and resolved again
// before use, since a handle may no longer lead to an object.
void effatt_copy_quad(u32 to, u32 from) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(to + k, mem_load32(from + k));
}

// The linked object's matrix: a large object's with its definition's height offset, a scripted
// prop's own, else its world matrix. True for a large object.
bool effatt_linked_matrix(GuestContext& c, u32 linked, u32 out) {
  // The plain world matrix goes in first, so an object of neither class below still gets a filled
  // result.
  for (u32 k = 0; k < 64; k += 16) effatt_copy_quad(out + k, linked + GOBJ_MATRIX + k);
  if (obj_is_kind_of(c, linked, EFFATT_LARGE_CLASS)) {
    lobj_get_world_matrix(c, out, linked);  // the offset matrix's entry shares this body
    return true;
  }
  if (obj_is_kind_of(c, linked, EFFATT_PROP_CLASS)) stb1_get_matrix(c, out, linked);
  return false;
}

// An orientation looking from `from` along (to - from), z up.
void effatt_facing(GuestContext& c, u32 out, u32 to, u32 from) {
  GuestFrame frame(c, 32);
  const u32 forward = frame.at(0), up = frame.at(16);
  // The difference is not normalised here, and neither point's position is put in the result: a
  // caller that needs a full placement adds the translation itself, as effatt_update does.
  for (u32 k = 0; k < 16; k += 4) mem_storef(forward + k, fpu_sub(mem_loadf(to + k), mem_loadf(from + k)));
  for (u32 k = 0; k < 16; k += 4) mem_storef(up + k, k == 8 ? 1.0f : 0.0f);
  mat4_from_dir_up(c, out, forward, up);
}

// The owner only supplies its placement word; attaching the effect to an object is left to the
// caller.
s32 effatt_effect(GuestContext& c, u32 id, u32 position, u32 angles, u32 owner) {
  return handle_create(c, s32(id), position, angles, mem_load32(owner + EFFATT_OBJ_PLACEMENT), 1, -1.0f);
}

// The strike message to the linked object, from the target; kind 1 points it back at the target.
void effatt_send(GuestContext& c, u32 a, u32 target, u32 linked, u32 strike) {
  GuestFrame frame(c, STKM_BYTES);
  const u32 m = frame.at(0);
  stkm_fill(c, m, a, EFFATT_SLOT_KIND, target, strike);
  // This and the fields below are written after stkm_fill, so they stand whatever the fill puts
  // there.
  mem_store8(m + STKM_DIRECT, 1);
  const bool back = s32(mem_load32(a + EFFATT_KIND)) == 1;
  // The direction is head minus tail. With the target at (1, 0, 0) and the linked object at (5, 0,
  // 0), kind 1 sends (-4, 0, 0) and other kinds (4, 0, 0).
  const u32 head = back ? target : linked, tail = back ? linked : target;
  for (u32 k = 0; k < 12; k += 4)
    mem_storef(m + STKM_DIRECTION + k, fpu_sub(mem_loadf(head + GOBJ_POSITION + k),
                                               mem_loadf(tail + GOBJ_POSITION + k)));
  mem_store32(m + STKM_SIDE, lobj_get_def184(c, target));
  obj_vcall<u32>(c, linked, EFFATT_OBJ_SLOT_MESSAGE, m);
}

}  // namespace effect_attacher_detail

using namespace effect_attacher_detail;

// The pool's slot memory may hold an earlier attacher's words: the handles and the linked object
// start empty so that this one never releases or aims effects it did not make.
u32 effatt_ctor(GuestContext& c, u32 memory, s32 kind) {
  game_attacher_init(c, memory);
  mem_store32(memory, EFFATT_VTABLE);
  mem_store32(memory + EFFATT_KIND, u32(kind));
  for (u32 w : {EFFATT_HANDLE_A, EFFATT_HANDLE_B, EFFATT_HANDLE_C, EFFATT_LINKED}) mem_store32(memory + w, 0);
  return memory;
}
GUEST_FUNCTION(effatt_ctor, 0x2d31c0)

void effatt_bind(GuestContext& c, u32 a, u32 target, u32 position, u32 orientation, s32 point) {
  GuestFrame frame(c, 192);
  const u32 pos = frame.at(0), ori = frame.at(16), m = frame.at(32), angles = frame.at(96),
            r = frame.at(112), angles2 = frame.at(176);
  effatt_copy_quad(pos, position);
  effatt_copy_quad(ori, orientation);
  game_attacher_bind(c, a, target);
  const u32 d = table_find(c, EFFATT_KIND_CATEGORY, s32(mem_load32(a + EFFATT_KIND)));
  if (d == 0) return;
  mem_store32(a + EFFATT_POINT, u32(point));
  // An effect id of 0 or less in the record means no effect, and its handle keeps the 0 from the
  // constructor.
  if (s32(mem_load32(d + EFFK_EFFECT_A)) > 0) {
    const s32 h = effatt_effect(c, mem_load32(d + EFFK_EFFECT_A), pos, ori, target);
    mem_store32(a + EFFATT_HANDLE_A, u32(h));
    if (const u32 x = handle_get_object(c, h))
      obj_vcall<void>(c, x, EFFATT_FX_SLOT_ATTACH, target, u32(point));
  }
  const u32 linked = obj_vcall<u32>(c, target, EFFATT_OBJ_SLOT_LINKED);
  mem_store32(a + EFFATT_LINKED, linked);
  // Without a linked object there is no second or third effect and no strike, but the sound below
  // is still requested.
  if (linked != 0) {
    const bool large = effatt_linked_matrix(c, linked, m);
    mat4_to_euler(c, angles, m);
    if (s32(mem_load32(d + EFFK_EFFECT_B)) > 0) {
      const s32 h = effatt_effect(c, mem_load32(d + EFFK_EFFECT_B), m + 48, angles, linked);
      mem_store32(a + EFFATT_HANDLE_B, u32(h));
      const u32 x = handle_get_object(c, h);
      // Only a large object has its effect attached, to a joint taken from its model. Elsewhere
      // the effect is just created at the object's position, which is the matrix's translation at
      // byte 48.
      if (large && x != 0) {
        const s32 joint = model_obj_anim_rec_word(c, mem_load32(linked + EFFATT_OBJ_MODEL), 0);
        obj_vcall<void>(c, x, EFFATT_FX_SLOT_ATTACH, linked, u32(joint));
      }
    }
    if (s32(mem_load32(d + EFFK_EFFECT_C)) > 0) {
      // The first aim runs from the given position to the linked object; later updates start from
      // the target's bone instead.
      effatt_facing(c, r, m + 48, pos);
      mat4_to_euler(c, angles2, r);
      mem_store32(a + EFFATT_HANDLE_C, u32(effatt_effect(c, mem_load32(d + EFFK_EFFECT_C), pos, angles2, target)));
    }
    if (const u32 strike = table_find(c, EFFATT_STRIKE_CATEGORY, s32(mem_load32(d + EFFK_STRIKE))))
      effatt_send(c, a, target, linked, strike);
  }
  game_sound_request(c, mem_load32(d + EFFK_BANK), mem_load32(d + EFFK_EVENT), pos, 0, 0.0f, 0.0f, 0.0f);
  mem_storef(a + EFFATT_ELAPSED, 0.0f);
}
GUEST_FUNCTION(effatt_bind, 0x2d3210)

s32 effatt_kind(GuestContext&, u32 a) { return s32(mem_load32(a + EFFATT_KIND)); }
GUEST_FUNCTION(effatt_kind, 0x2d3640)

// The effects stop emitting and fade out.
void effatt_release(GuestContext& c, u32 a) {
  for (u32 w : {EFFATT_HANDLE_A, EFFATT_HANDLE_B, EFFATT_HANDLE_C})
    if (const u32 h = mem_load32(a + w)) handle_release(c, s32(h), 1);
}
GUEST_FUNCTION(effatt_release, 0x2d3650)

void effatt_update(GuestContext& c, u32 a, f32 dt) {
  const u32 handle = mem_load32(a + EFFATT_HANDLE_C), linked = mem_load32(a + EFFATT_LINKED);
  // When the effect or the linked object is missing only the aiming is skipped; the time below
  // still runs.
  const u32 effect = handle != 0 && linked != 0 ? handle_get_object(c, s32(handle)) : 0;
  if (effect != 0) {
    GuestFrame frame(c, 192);
    const u32 m = frame.at(0), b = frame.at(64), r = frame.at(128);
    effatt_linked_matrix(c, linked, m);
    const u32 target = mem_load32(a + startup::ATT_TARGET);
    const u32 bone = model_obj_bone_matrix(c, mem_load32(target + EFFATT_OBJ_MODEL),
                                           mem_load32(a + EFFATT_POINT));
    // The multiplication works in place, so it needs a copy; done on the bone itself it would
    // change the model's own matrix.
    for (u32 k = 0; k < 64; k += 16) effatt_copy_quad(b + k, bone + k);
    // Takes the bone from the target's space to the world, where the linked object's matrix
    // already is.
    mat4_mul_inplace(c, b, target + GOBJ_MATRIX);
    effatt_facing(c, r, m + 48, b + 48);
    // The facing matrix carries only the orientation, so the bone's world position is put in as
    // its translation.
    for (u32 k = 0; k < 12; k += 4) mem_store32(r + 48 + k, mem_load32(b + 48 + k));
    obj_set_matrix(c, effect, r);
  }
  const f32 elapsed = fpu_add(mem_loadf(a + EFFATT_ELAPSED), dt);
  mem_storef(a + EFFATT_ELAPSED, elapsed);
  const f32 life = s32(mem_load32(a + EFFATT_KIND)) == EFFATT_SHORT_KIND ? EFFATT_SHORT_LIFE : EFFATT_LIFE;
  // Done only once the time has passed the life, not on reaching it: with a life of 1 and steps of
  // 0.25, the fourth update reaches 1.0 and the fifth finishes. Written as a negation, the test
  // also finishes on a NaN time.
  if (!(life >= elapsed)) mem_store8(a + startup::ATT_FINISHED, 1);
}
GUEST_FUNCTION(effatt_update, 0x2d36b0)

void effatt_object_gone(GuestContext&, u32 a, u32 object) {
  // Only the linked object matters here. Clearing the word stops effatt_update from reading the
  // matrix of an object that is gone.
  if (mem_load32(a + EFFATT_LINKED) != object) return;
  mem_store32(a + EFFATT_LINKED, 0);
  mem_store8(a + startup::ATT_FINISHED, 1);
}
GUEST_FUNCTION(effatt_object_gone, 0x2d38f0)

}  // namespace guest
