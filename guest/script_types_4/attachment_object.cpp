// The attachment object: a second model a large object hangs on a joint of its own, with its own
// collision volume and light mask. Only its owner creates, enables and disables it; the pool calls
// its update each frame while it is enabled. An attachment without a model (no definition record)
// keeps its volume as a point at its own place and forwards nothing to a model.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_4/st53.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {

// The set-up words of ids 8500.. and the values of the other ids go to the model's set-up: seven
// in registers, eleven in the outgoing area (8-byte slots), the word list after them. A missing
// record gives every value 0.
void st4m_setup_from_record(GuestContext& c, u32 model, u32 record) {
  const auto value = [&](s32 key) { return record != 0 ? table16_find(c, record, key) : 0u; };
  GuestFrame frame(c, 128);
  const u32 words = frame.at(96);
  u32 present = 0;
  for (s32 k = 0; k < ST4M_WORD_COUNT; ++k) {
    const u32 w = value(ST4M_WORDS_KEY + k);
    mem_store32(words + 4 * u32(k), w);
    present += w != 0 ? 1 : 0;
  }
  u32 regs[7];
  for (u32 k = 0; k < 7; ++k) regs[k] = value(ST4M_REGISTER_KEYS[k]);
  u32 slot = 0;
  for (s32 key : ST4M_STACK_KEYS) mem_store64(frame.at(8 * slot++), value(key));
  mem_store64(frame.at(8 * slot++), present);
  mem_store64(frame.at(8 * slot++), words);
  mem_store64(frame.at(8 * slot), 0);
  mo_vcall<void>(c, model, ST4M_SLOT_SETUP, regs[0], regs[1], regs[2], regs[3], regs[4], regs[5],
                 regs[6]);
}

void st4m_fit_volume(GuestContext& c, u32 model, u32 matrix, u32 volume) {
  GuestFrame frame(c, 32);
  const u32 lo = frame.at(0), hi = frame.at(16);
  mo_vcall<void>(c, model, ST4M_SLOT_WORLD_BOX, matrix, lo, hi);
  volume_set_box(c, volume, lo, hi);
}

u32 st4p_take_element(GuestContext& c, u32 owner, u32 callback_a, u32 callback_b) {
  const u32 element = pool188_take(c, ST4P_ELEMENT_POOL);
  if (element == 0) return 0;
  obj_set_vec3_at(c, element, ST4P_PHASE_A, callback_a);
  obj_set_vec3_at(c, element, ST4P_PHASE_B, callback_b);
  pool188_attach(c, ST4P_ELEMENT_POOL, element, owner, 0);
  return element;
}

u32 st4p_take_volume(GuestContext& c, u32 owner, u32 model, u32 consts_a, u32 consts_b) {
  const u32 volume = pool272_take(c, ST4P_VOLUME_POOL);
  if (volume == 0) return 0;
  for (u32 i = 0; i < 12; i += 4) {
    mem_store32(volume + ST4P_VOLUME_WORDS_A + i, mem_load32(consts_a + i));
    mem_store32(volume + ST4P_VOLUME_WORDS_B + i, mem_load32(consts_b + i));
  }
  if (model != 0) {
    st4m_fit_volume(c, model, owner + GOBJ_MATRIX, volume);
  } else {
    GuestFrame frame(c, 16);
    for (u32 i = 0; i < 16; i += 4) mem_store32(frame.at(i), 0);
    volume_set_sphere(c, volume, frame.at(0), 0.0f);
    volume_set_local_box(c, volume, owner + GOBJ_MATRIX);
  }
  pool272_attach(c, ST4P_VOLUME_POOL, volume, owner, 0);
  return volume;
}

void st4p_release(GuestContext& c, u32 owner, u32 element_field, u32 volume_field, bool detach) {
  if (const u32 e = mem_load32(owner + element_field); e != 0) {
    if (detach) pool188_detach(c, ST4P_ELEMENT_POOL, e, 0);
    pool188_release(c, ST4P_ELEMENT_POOL, e, 0);
    mem_store32(owner + element_field, 0);
  }
  if (const u32 v = mem_load32(owner + volume_field); v != 0) {
    if (detach) pool272_detach(c, ST4P_VOLUME_POOL, v, 0);
    pool384_release(c, ST4P_VOLUME_POOL, v, 0);
    mem_store32(owner + volume_field, 0);
  }
}

u32 attobj_ctor(GuestContext& c, u32 object) {
  obj_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ATTOBJ_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ATTOBJ_CLASS);
  for (u32 f : {ATTOBJ_MODEL, ATTOBJ_ELEMENT, ATTOBJ_VOLUME}) mem_store32(object + f, 0);
  mem_store8(object + ATTOBJ_ENABLED, 0);
  mem_store8(object + ATTOBJ_UPDATED, 0);
  return object;
}
GUEST_FUNCTION(attobj_ctor, 0x2bfc80)

// A model object the heap refuses leaves the attachment without a model.
void attobj_init_from_record(GuestContext& c, u32 object, u32 record) {
  if (record == 0) return;
  const u32 model = model_obj_create(c, 0, object);
  mem_store32(object + ATTOBJ_MODEL, model);
  if (model == 0) return;
  mo_attach(c, model, object);
  st4m_setup_from_record(c, model, record);
  obj_ensure_helpers(c, object);
  model_obj_bind_matrices(c, model, mem_load32(object + GOBJ_XFORM_HELPER));
  model_obj_for_each_anim_entry(c, model);
}
GUEST_FUNCTION(attobj_init_from_record, 0x2bfce0)

// The lists detach whatever is still linked; the elements then go back without a detach.
void attobj_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  st4p_release(c, object, ATTOBJ_ELEMENT, ATTOBJ_VOLUME, false);
}
GUEST_FUNCTION(attobj_teardown, 0x2bffd0)

// An exhausted pool leaves that word 0 and nothing is written through it.
void attobj_enable(GuestContext& c, u32 object) {
  if (mem_load8(object + ATTOBJ_ENABLED) != 0) return;
  mem_store8(object + ATTOBJ_ENABLED, 1);
  mem_store8(object + ATTOBJ_UPDATED, 0);
  mem_store32(object + ATTOBJ_ELEMENT,
              st4p_take_element(c, object, ATTOBJ_CALLBACK_A, ATTOBJ_CALLBACK_B));
  mem_store32(object + ATTOBJ_VOLUME,
              st4p_take_volume(c, object, mem_load32(object + ATTOBJ_MODEL),
                               ATTOBJ_VOLUME_CONST_A, ATTOBJ_VOLUME_CONST_B));
}
GUEST_FUNCTION(attobj_enable, 0x2c0040)

void attobj_disable(GuestContext& c, u32 object) {
  if (mem_load8(object + ATTOBJ_ENABLED) == 0) return;
  mem_store8(object + ATTOBJ_ENABLED, 0);
  st4p_release(c, object, ATTOBJ_ELEMENT, ATTOBJ_VOLUME, true);
}
GUEST_FUNCTION(attobj_disable, 0x2c0170)

void attobj_update(GuestContext& c, u32 object, f32 step) {
  const u32 model = mem_load32(object + ATTOBJ_MODEL);
  if (model != 0) {
    model_obj_reapply(c, model, step);
    mo_vcall<void>(c, model, ST4M_SLOT_ADVANCE, 1u, step);
  }
  if (const u32 volume = mem_load32(object + ATTOBJ_VOLUME); volume != 0) {
    mem_store32(volume + ST4P_VOLUME_OWNER_WORD, mem_load32(object + GOBJ_PROPERTY));
    if (model != 0) st4m_fit_volume(c, model, object + GOBJ_MATRIX, volume);
  }
  mem_store8(object + ATTOBJ_UPDATED, 1);
}
GUEST_FUNCTION(attobj_update, 0x2c0210)

void attobj_pass_to_model(GuestContext& c, u32 object, u32 a1, u32 a2, u32 a3) {
  const u32 model = mem_load32(object + ATTOBJ_MODEL);
  if (mem_load8(object + ATTOBJ_UPDATED) == 0 || model == 0) return;
  mo_vcall<void>(c, model, ST4M_SLOT_PASS, a1, a2, a3);
}
GUEST_FUNCTION(attobj_pass_to_model, 0x2c02b0)

void attobj_pass_to_model_lit(GuestContext& c, u32 object, u32 a1, u32 a2) {
  const u32 model = mem_load32(object + ATTOBJ_MODEL);
  if (mem_load8(object + ATTOBJ_UPDATED) == 0 || model == 0) return;
  mo_vcall<void>(c, model, ST4M_SLOT_PASS_LIT, a1, mem_load32(object + ATTOBJ_LIGHT_MASK), a2);
}
GUEST_FUNCTION(attobj_pass_to_model_lit, 0x2c02f0)

void attobj_select_lights(GuestContext& c, u32 object, u32 list) {
  mem_store32(object + ATTOBJ_LIGHT_MASK,
              lightset_mask_near(c, object + GOBJ_POSITION, list, 0x2c0330));
}
GUEST_FUNCTION(attobj_select_lights, 0x2c0330)

}  // namespace guest
