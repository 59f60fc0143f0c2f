// Animation of the animated props: requests that start at once or wait in the pending slot until
// the next update, the per-frame update and pose pass (the request window opens at the update and
// closes at the pose pass), the model's animation events turned into messages, and the messages
// that play sounds, spawn effects, call the script and end a script's wait.
#include <algorithm>

#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/sound/sound.h"
#include "guest/world/world.h"
#include "runtime/core/jump_cases.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

constexpr u32 ST37_EVENT_ENTRY = 0x18e020, ST37_EVENT_END = 0x18e170;

// The pending request of either class: animation, transition, mode byte, rate, flag byte, word.
struct PropRequest {
  u32 pending, anim, transition, mode, rate, flag, word;
};
constexpr PropRequest ST37_REQUEST = {ST37_PENDING, ST37_P_ANIM, ST37_P_TRANSITION, ST37_P_MODE,
                                      ST37_P_RATE,  ST37_P_FLAG, ST37_P_WORD};
constexpr PropRequest ST36_REQUEST = {ST36_PENDING, ST36_P_ANIM, ST36_P_TRANSITION, ST36_P_MODE,
                                      ST36_P_RATE,  ST36_P_FLAG, ST36_P_WORD};

void prop_hold_request(u32 object, const PropRequest& r, s32 anim, s32 transition, s8 mode,
                       u8 flag, s32 word, f32 rate) {
  mem_store8(object + r.pending, 1);
  mem_store32(object + r.anim, u32(anim));
  mem_store32(object + r.transition, u32(transition));
  mem_store8(object + r.mode, u8(mode));
  mem_storef(object + r.rate, rate);
  mem_store8(object + r.flag, flag);
  mem_store32(object + r.word, u32(word));
}

// The held request goes out again through `play`, then the slot is empty.
void prop_replay(GuestContext& c, u32 object, const PropRequest& r,
                 void (*play)(GuestContext&, u32, s32, s32, s8, u8, s32, f32)) {
  if (mem_load8(object + r.pending) == 0) return;
  play(c, object, s32(mem_load32(object + r.anim)), s32(mem_load32(object + r.transition)),
       s8(mem_load8(object + r.mode)), mem_load8(object + r.flag),
       s32(mem_load32(object + r.word)), mem_loadf(object + r.rate));
  mem_store8(object + r.pending, 0);
}

// A script that waits is let go once nothing is busy.
void prop_release_waiter(GuestContext& c, u32 object, u32 waiting, u32 busy) {
  if (mem_load8(object + waiting) == 0 || mem_load8(object + busy) != 0) return;
  mem_store8(object + waiting, 0);
  script_resume(c, mem_load32(object + SCRIPTABLE_INSTANCE));
}

// The descriptor actions of both classes; `bone_matrix()` gives the address of the bone's matrix,
// which only the script call reads. An event that names no descriptor does nothing.
template <typename BoneMatrix>
u32 prop_event_descriptor(GuestContext& c, const char* tag, u32 object, u32 descriptor, u32 bone,
                          BoneMatrix bone_matrix, u32 name) {
  if (descriptor == 0) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[%s] prop at %08x: an animation event names no descriptor: it does nothing\n",
                 tag, object);
    return 1;
  }
  const u16 action = mem_load16(descriptor);
  if (action == PDESC_EFFECT || action == PDESC_EFFECT_LINKED) {
    GuestFrame frame(c, 32);
    for (u32 w = 0; w < 16; w += 4) {
      mem_store32(frame.at(w), mem_load32(object + GOBJ_POSITION + w));
      mem_store32(frame.at(16 + w), mem_load32(object + GOBJ_VECTOR2 + w));
    }
    const s32 handle = handle_create(c, s32(mem_load32(descriptor + PDESC_EFFECT_TYPE)),
                                     frame.at(0), frame.at(16),
                                     mem_load32(object + GOBJ_PROPERTY), 0, -1.0f);
    if (action == PDESC_EFFECT_LINKED) {
      if (const u32 effect = handle_get_object(c, handle); effect != 0)
        stb1_op(c, effect, PROP_OP_EFFECT_LINK, object, bone);
    }
  } else if (action == PDESC_SCRIPT) {
    GuestFrame frame(c, 192);
    const u32 m = frame.at(0), h = frame.at(64), angles = frame.at(128), v1 = frame.at(144),
              v2 = frame.at(160);
    const u32 from = bone_matrix();
    for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(from + w));
    mat4_mul_inplace(c, m, object + GOBJ_MATRIX);
    mat4_identity(c, h);
    mat4_rotate_euler(c, h, 0.0f, 0.0f, mem_loadf(object + GOBJ_VECTOR2 + 8));
    for (u32 w = 0; w < 12; w += 4) mem_store32(h + 48 + w, mem_load32(m + 48 + w));
    mat4_to_euler(c, angles, h);
    script_value_vector(c, v1, h + 48);
    script_value_vector(c, v2, angles);
    script_call_values(c, mem_load32(object + SCRIPTABLE_INSTANCE), name, {v1, v2});
  }
  return 1;
}

// Codes 7 (sound), 5 (descriptor) and 3 (end of the animation) of an animation event message.
template <typename Descriptor>
u32 prop_event_message(GuestContext& c, u32 object, u32 message, u32 busy, u32 waiting,
                       Descriptor descriptor) {
  const s32 code = s32(mem_load32(message + PEVT_CODE));
  if (code == s32(PEVT_SOUND)) {
    GuestFrame frame(c, SR_BYTES + 8);
    const u32 r = frame.at(0);
    for (u32 w = 0; w < SR_BYTES; w += 4) mem_store32(r + w, 0);
    for (u32 w = 0; w < 16; w += 4) mem_store32(r + SR_POSITION + w, mem_load32(object + GOBJ_POSITION + w));
    mem_store32(r + SR_PARAM, 0);
    mem_store32(r + SR_BANK, mem_load32(message + PEVT_WORD64));
    mem_store32(r + SR_EVENT, mem_load32(message + PEVT_WORD68));
    mem_store8(r + SR_POSITIONAL, 1);
    sound_play(c, r);
  } else if (code == s32(PEVT_DESCRIPTOR)) {
    descriptor();
  } else if (code == s32(PEVT_END)) {
    mem_store8(object + busy, 0);
    if (mem_load8(object + waiting) != 0) {
      mem_store8(object + waiting, 0);
      script_resume(c, mem_load32(object + SCRIPTABLE_INSTANCE));
    }
  }
  return 1;
}

}  // namespace

// Without a model instance or animation resource the request is dropped.
void st37_play_anim(GuestContext& c, u32 object, s32 anim, s32 transition, s8 mode, u8 flag,
                    s32 word, f32 rate) {
  const u32 inst = mem_load32(object + ST37_INSTANCE);
  const u32 res = inst == 0 ? 0 : mem_load32(inst + MINST_RESOURCE);
  if (res == 0) return;
  if (mem_load8(object + ST37_WINDOW) != 0) {
    prop_hold_request(object, ST37_REQUEST, anim, transition, mode, flag, word, rate);
    mem_store8(object + ST37_BUSY, 1);
    return;
  }
  const u32 entry = anim_res_entry(c, res, u32(anim), 0);
  if (entry != 0 && mem_load32(entry + AENTRY_REF_FRAMES) != AENTRY_NO_REF) {
    const f32 frames = f32(mem_load32(entry + AENTRY_FRAMES)),
              ref = f32(mem_load32(entry + AENTRY_REF_FRAMES));
    if (rate == 1.0f) rate = fpu_div(frames, ref);
    else if (rate == -1.0f) rate = fpu_div(-frames, ref);
  }
  if (transition == -1 && entry != 0) transition = s32(mem_load16(entry + AENTRY_BLEND));
  if (transition == 0)
    model_anim_set(c, inst, anim, 0, flag, 0, u32(word), rate);
  else
    model_anim_blend(c, inst, anim, 0, transition, mode, flag, 0, u32(word), rate);
}
GUEST_FUNCTION(st37_play_anim, 0x18ddd0)

// The word past the register arguments comes from the caller's argument area. A code whose case
// is not this function's goes on through the case address.
void st37_on_anim_event(GuestContext& c, u32 object, u32 a, u32 b, s32 code, u32 cc, u32 d,
                        u32 vector, u32 e) {
  const u32 f = mem_load32(reg_u32(c, R_SP));
  GuestFrame frame(c, PEVT_BYTES);
  const u32 m = frame.at(0);
  mem_store32(m, ST37_EVENT_VT);
  mem_store16(m + 4, u16(PEVT_KIND));
  mem_store16(m + 6, u16(PEVT_BYTES));
  for (u32 w = 8; w < 32; w += 4) mem_store32(m + w, 0);
  name_key_init(c, m, ST37_EVENT_TEXT);
  mem_store32(m + PEVT_A, a);
  mem_store32(m + PEVT_B, b);
  mem_store32(m + PEVT_CODE, u32(code));
  mem_store32(m + PEVT_BONE, d);
  for (u32 w = 0; w < 16; w += 4) mem_store32(m + PEVT_VECTOR + w, mem_load32(vector + w));
  if (u32(code) >= ST37_EVENT_CODES) return;
  // Continuations in the order of their code: C, then two that add E, F and the ground byte,
  // the message as built, nothing. With four distinct cases the two middle ones are one.
  s32 distinct = 0;
  for (u32 i = 0; i < ST37_EVENT_CODES; ++i)
    distinct = std::max(distinct, jump_case_rank(ST37_EVENT_JUMPS, ST37_EVENT_CODES, i,
                                                 ST37_EVENT_ENTRY, ST37_EVENT_END) + 1);
  s32 rank = jump_case_rank(ST37_EVENT_JUMPS, ST37_EVENT_CODES, u32(code), ST37_EVENT_ENTRY,
                            ST37_EVENT_END);
  if (rank < 0) {
    ps2_call_tail(c, mem_load32(ST37_EVENT_JUMPS + 4 * u32(code)));
    return;
  }
  if (distinct == 4 && rank >= 2) ++rank;
  switch (rank) {
    case 0: mem_store32(m + PEVT_WORD64, cc); break;
    case 1:
    case 2:
      mem_store32(m + PEVT_WORD64, e);
      mem_store32(m + PEVT_WORD68, f);
      mem_store32(m + PEVT_WORD72, mem_load8(object + STB1_GROUND_SURFACE));
      break;
    case 3: break;
    default: return;
  }
  stb1_op(c, object, PROP_OP_MESSAGE, m);
}
GUEST_FUNCTION(st37_on_anim_event, 0x18e020)

u32 st37_handle_message(GuestContext& c, u32 object, u32 message) {
  if (mem_load16(message + 4) != PEVT_KIND) return stb1_handle_message(c, object, message);
  return prop_event_message(c, object, message, ST37_BUSY, ST37_WAITING,
                            [&] { st37_on_event_descriptor(c, object, message); });
}
GUEST_FUNCTION(st37_handle_message, 0x18e170)

void st37_update(GuestContext& c, u32 object, f32 dt) {
  stb1_spin(c, object, dt);
  prop_replay(c, object, ST37_REQUEST, st37_play_anim);
  mem_store8(object + ST37_WINDOW, 1);
  // Without an instance (the heap had no room for it) the model does not advance.
  if (const u32 inst = mem_load32(object + ST37_INSTANCE); inst != 0)
    model_set_frame(c, inst, u32(fpu_cvt_w(fpu_mul(dt, 1000.0f))));
  if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0) {
    GuestFrame frame(c, 32);
    st37_model_box(c, object, frame.at(0), frame.at(16));
    volume_set_box(c, volume, frame.at(0), frame.at(16));
  }
  prop_release_waiter(c, object, ST37_WAITING, ST37_BUSY);
}
GUEST_FUNCTION(st37_update, 0x18e460)

namespace {

// One line for each prop and bone, as the pose meets it every frame.
void st37_bone_past(u32 object, const char* what, s32 bone) {
  static host::DiagOnce once(16);
  if (once.take(object ^ u32(bone) * 0x9e3779b1u))
    host::diag("[st37] prop at %08x: %s names bone %d, which its model does not have: the bone "
               "at rest stands in\n",
               object, what, bone);
}

}  // namespace

// Without an instance nothing is posed and the parts keep their placements; without its bone
// matrices, or on a bone the model does not have, a part on a bone is placed as the bone at rest
// would place it.
void st37_update_pose(GuestContext& c, u32 object) {
  const u32 inst = mem_load32(object + ST37_INSTANCE);
  if (inst == 0) {
    mem_store8(object + ST37_WINDOW, 0);
    return;
  }
  {
    GuestFrame frame(c, 64);
    for (u32 w = 0; w < 64; w += 4) mem_store32(frame.at(w), mem_load32(object + GOBJ_MATRIX + w));
    model_pose_update(c, inst, frame.at(0), 0);
  }
  // The placements the array holds of the parts the prepared model still has.
  const u32 item = mem_load32(object + ST37_ITEM);
  const u32 resource = prop_res_prepared(item == 0 ? 0 : mem_load32(item + DITEM_RESOURCE));
  const u32 attach = mem_load32(object + ST37_ATTACH);
  const s32 n = attach == 0 ? 0
                            : std::min(s32(mem_load32(object + ST37_ATTACH_COUNT)),
                                       prop_res_parts(resource));
  for (s32 k = 0; k < n; ++k) {
    const u32 entry = draw_res_table20_get(c, resource, k), m = attach + 64 * u32(k);
    const s32 bone = s32(mem_load32(entry + PROP_ATTACH_BONE));
    const u32 matrix = bone >= 0 ? model_bone_matrix_held(c, inst, u32(bone)) : 0;
    if (bone >= 0 && matrix == 0 && model_bone_matrices(c, inst) != 0)
      st37_bone_past(object, "a part", bone);
    const bool on_bone = matrix != 0;
    const u32 from = on_bone ? matrix : entry + PROP_ATTACH_MATRIX;
    for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(from + w));
    if (on_bone) mat4_premul_inplace(c, m, entry + PROP_ATTACH_MATRIX);
    mat4_mul_inplace(c, m, object + GOBJ_MATRIX);
    guest_back_edge(c, 0x18e540);
  }
  mem_store8(object + ST37_WINDOW, 0);
}
GUEST_FUNCTION(st37_update_pose, 0x18e540)

// The events come from the instance; one without bone matrices, or an event on a bone the model
// does not have, answers the bone at rest.
u32 st37_on_event_descriptor(GuestContext& c, u32 object, u32 message) {
  const u32 bone = mem_load32(message + PEVT_BONE);
  return prop_event_descriptor(c, "st37", object, mem_load32(message + PEVT_WORD64), bone, [&] {
    const u32 inst = mem_load32(object + ST37_INSTANCE);
    const u32 matrix = model_bone_matrix_held(c, inst, bone);
    if (matrix == 0 && inst != 0 && model_bone_matrices(c, inst) != 0)
      st37_bone_past(object, "an animation event", s32(bone));
    return matrix != 0 ? matrix : model_rest_bone(c);
  }, ST37_FN_BONE);
}
GUEST_FUNCTION(st37_on_event_descriptor, 0x18ef60)

// The first argument's operation +60 (+64), with every argument register as it came.
void vslot60_forward(GuestContext& c, u32 object) { obj_vjump(c, object, 60); }
GUEST_FUNCTION(vslot60_forward, 0x2d1ec0, 0x2d9500, 0x2df940, 0x2e0df0,
               0x2c4230,
               0x2be580)


void vslot64_forward(GuestContext& c, u32 object) { obj_vjump(c, object, 64); }
GUEST_FUNCTION(vslot64_forward, 0x18f170, 0x2be590, 0x2c4240, 0x2d1ed0, 0x2d9510, 0x2df950,
               0x2e0e00, 0x2e15c0)

void st37_listener_thunk(GuestContext& c, u32 listener, u32 a, u32 b, s32 code, u32 cc, u32 d,
                         u32 vector, u32 e) {
  st37_on_anim_event(c, listener - ST37_LISTENER, a, b, code, cc, d, vector, e);
}
GUEST_FUNCTION(st37_listener_thunk, 0x18f1c0)

// Without a model object, animation data or with a negative index the request is dropped.
void st36_play_anim(GuestContext& c, u32 object, s32 anim, s32 transition, s8 mode, u8 flag,
                    s32 word, f32 rate) {
  const u32 model = mem_load32(object + ST36_MODEL);
  if (model == 0 || mem_load32(model + MO_DRAW_OBJECT) == 0 || anim < 0) return;
  if (mem_load8(object + ST36_WINDOW) != 0) {
    prop_hold_request(object, ST36_REQUEST, anim, transition, mode, flag, word, rate);
    return;
  }
  model_obj_play_anim(c, model, anim, transition, mode, flag, word, 0, rate);
  mem_store8(object + ST36_BUSY, 1);
}
GUEST_FUNCTION(st36_play_anim, 0x18f5b0)

u32 st36_handle_message(GuestContext& c, u32 object, u32 message) {
  if (mem_load16(message + 4) != PEVT_KIND) return stb1_handle_message(c, object, message);
  return prop_event_message(c, object, message, ST36_BUSY, ST36_WAITING, [&] {
    st36_on_event_descriptor(c, object, mem_load32(message + PEVT_WORD64),
                             mem_load32(message + PEVT_BONE), mem_load32(message + PEVT_A));
  });
}
GUEST_FUNCTION(st36_handle_message, 0x18f630)

// A bone the model does not have answers the bone at rest (model_obj_bone_matrix says so).
u32 st36_on_event_descriptor(GuestContext& c, u32 object, u32 descriptor, u32 bone, u32) {
  return prop_event_descriptor(c, "st36", object, descriptor, bone, [&] {
    return model_obj_bone_matrix(c, mem_load32(object + ST36_MODEL), bone);
  }, ST36_FN_BONE);
}
GUEST_FUNCTION(st36_on_event_descriptor, 0x18f720)

void st36_update(GuestContext& c, u32 object, f32 dt) {
  stb1_spin(c, object, dt);
  prop_replay(c, object, ST36_REQUEST, st36_play_anim);
  mem_store8(object + ST36_WINDOW, 1);
  // Without a model object (no apply-definition yet) the model steps are skipped.
  const u32 model = mem_load32(object + ST36_MODEL);
  if (model != 0) mo_vcall<void>(c, model, ST36_MO_ADVANCE, dt);
  if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0 && model != 0) {
    GuestFrame frame(c, 32);
    mo_vcall<void>(c, model, ST36_MO_WORLD_BOX, object + GOBJ_MATRIX, frame.at(0), frame.at(16));
    volume_set_box(c, volume, frame.at(0), frame.at(16));
  }
  prop_release_waiter(c, object, ST36_WAITING, ST36_BUSY);
}
GUEST_FUNCTION(st36_update, 0x18f970)

void st36_update_pose(GuestContext& c, u32 object) {
  if (const u32 model = mem_load32(object + ST36_MODEL); model != 0)
    mo_vcall<void>(c, model, ST36_MO_POSE);
  mem_store8(object + ST36_WINDOW, 0);
}
GUEST_FUNCTION(st36_update_pose, 0x18fa50)

}  // namespace guest
