// What the firing and aiming state classes share: the held sound, the spawn definition of a
// visit, the kind-object spawn with its auxiliary key, the pads' short rumble and the aiming
// kind's own services.
#pragma once
#include "guest/kind_objects/kind_objects.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st12.h"
#include "guest/sound/sound.h"
#include "guest/state_classes_2/fire_handlers.h"
#include "guest/state_handlers/handler_support.h"
#include "guest/tables/tables.h"

namespace guest::fire_handlers {

using namespace handlers;

// The pad-driven kind's states (ScriptType06) and the aiming kind's (ScriptType12) use that
// kind's own words: an object of another class is none to them (one line).
inline bool fh_pad_kind(GuestContext& c, u32 o) {
  return state_object_is(c, o, ST06_CLASS, "pad-driven kind's state");
}
inline bool fh_aiming_kind(GuestContext& c, u32 o) {
  return state_object_is(c, o, ST12_CLASS, "aiming kind's state");
}

// The state's animation from its data object: +8 id, +20 argument (a float, truncated), +16
// flag, +12 rate.
inline void fh_start_anim(GuestContext& c, u32 o, u32 d) {
  clip_start(c, o, mem_load32(d + FH_ANIM), clip_arg(d + FH_ANIM_ARG), mem_load8(d + FH_ANIM_FLAG),
             mem_loadf(d + FH_ANIM_RATE));
}

// A held sound of bank 10 created and started; the request's other words are 0 and its position
// is `at` (0: the origin). Returns the handle (0: none).
inline u32 fh_held_sound(GuestContext& c, u32 event, u8 positional, u32 at) {
  GuestFrame frame(c, SR_BYTES);
  const u32 r = frame.at(0);
  for (u32 k = 0; k < SR_BYTES; k += 4) mem_store32(r + k, 0);
  if (at != 0)
    for (u32 k = 0; k < 16; k += 4) mem_store32(r + SR_POSITION + k, mem_load32(at + k));
  mem_store32(r + SR_BANK, FH_SOUND_BANK);
  mem_store32(r + SR_EVENT, event);
  mem_store8(r + SR_POSITIONAL, positional);
  const u32 h = sound_create(c, r);
  if (h != 0) sound_start(c, h);
  return h;
}

// The held sound at `word` keyed off and released (the word becomes 0).
inline void fh_sound_stop(GuestContext& c, u32 word) {
  if (mem_load32(word) == 0) return;
  sound_key_off(c, mem_load32(word));
  sound_release(c, word);
}

// The spawn definition of a visit: the object's answer for the record's id, else the record;
// a state whose lookup found no record has no id to ask for, and no definition.
inline u32 fh_visit_def(GuestContext& c, u32 o, u32 record) {
  if (record == 0) return 0;
  const u32 answer = lobj_op<u32>(c, o, FH_OBJ_OP_SPAWN_DEF, mem_load32(record));
  return answer != 0 ? answer : record;
}

// The spawn's auxiliary word: key 2002 of the table that O+1748's word +220 names (0: none).
inline u32 fh_spawn_aux(GuestContext& c, u32 o) {
  const u32 rec = mem_load32(o + FH_OBJ_TABLE1748);
  if (rec == 0 || mem_load32(rec + FH_TABLE1748_WORDS) == 0) return 0;
  return table16_find(c, mem_load32(rec + FH_TABLE1748_WORDS), s32(FH_KEY_SPAWN_AUX));
}

// One kind object spawned at the matrix from the definition; the new object is not kept.
inline void fh_spawn(GuestContext& c, u32 o, u32 matrix, u32 def, u32 aux) {
  kobj_create(c, o, matrix, 0u, def, aux, -1, -1, 0u, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f);
}

// The spawn definition from the stream's id word: ids of 0 or below look up id 0.
inline u32 fh_spawn_record(GuestContext& c, u32 id_word) {
  const s32 id = s32(mem_load32(id_word));
  return table_find(c, FH_SPAWN_TABLE, id <= 0 ? 0 : id);
}

// The effect of type 118 at the translation row of a bone of the object's model.
inline u32 fh_bone_effect(GuestContext& c, u32 o, u32 bone_index) {
  const u32 bone = model_obj_bone_state(c, mem_load32(o + LOBJ_MODEL), bone_index);
  GuestFrame frame(c, 16);
  for (u32 k = 0; k < 16; k += 4) mem_store32(frame.at(k), mem_load32(bone + 48 + k));
  return u32(handle_create(c, s32(FH_EFFECT_TYPE), frame.at(0), o + FH_OBJ_ANGLES, mem_load32(o + FH_OBJ_EFFECT_LINK),
                           0u, -1.0f));
}
inline u32 fh_effect_object(GuestContext& c, u32 handle) { return handle_get_object(c, s32(handle)); }

// A short rumble on the object's pad (nothing when it holds no registry slot).
inline void fh_pad_pulse(GuestContext& c, u32 object, f32 strength, f32 seconds) {
  const s32 pad = registry_word8_by_object(c, object);
  if (pad >= 0) rumble_start(c, u32(pad), 1, strength, seconds);
}

// The read of the animation head: flags 0, id -1, then id, flag, rate; true when all three were
// read.
inline bool fh_read_anim(ParamStream& in, u32 d) {
  return in.word(d + FH_ANIM) && in.flag(d + FH_ANIM_FLAG) && in.real(d + FH_ANIM_RATE);
}

}  // namespace guest::fire_handlers
