// State handlers whose work happens on entry: ClipMark starts a clip and marks its record,
// FlagSet hands a float to the object and sets and clears two of its flag bits, ClipScript
// starts a clip, resets the rotation and calls a script function; ClipCycle holds the object at
// its entry pose and plays the first clip index the model object accepts.
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_handlers/handler_support.h"

namespace guest {
namespace clip_handlers_detail {

using namespace handlers;

// The model flag refresh: an object that is not a ControlledObject has its model's bit 2 set
// again while the model carries a named part.
void model_flag_refresh(GuestContext& c, u32 o) {
  if (obj_is_kind_of(c, o, CLASS_CONTROLLED_OBJECT)) return;
  const u32 m = mem_load32(o + LOBJ_MODEL);
  if (m != 0 && model_obj_has_named_part(c, m) != 0) model_obj_update_flag_bit2(c, m, 1);
}

u32 clip_accepted(GuestContext& c, u32 model, s32 index) {
  return mo_vcall<u32>(c, model, MODEL_OP_CLIP_TEST, u32(index));
}

}  // namespace clip_handlers_detail

using namespace clip_handlers_detail;

// ---- ClipMark ----

s32 clipmark_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner);
  if (p == 0) return -1;
  clip_start(c, object_of(runner), mem_load32(p + CLIPMARK_ANIM), u32(-1),
             mem_load8(p + CLIPMARK_FLAG), mem_loadf(p + CLIPMARK_RATE));
  mem_store8(p + CLIPMARK_STARTED, 1);
  return -1;
}
GUEST_FUNCTION(clipmark_enter, 0x1304e0)

u32 clipmark_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  mem_store8(p + CLIPMARK_STARTED, 0);
  ParamStream s(c, state);
  if (s.word(p + CLIPMARK_ANIM) && s.flag(p + CLIPMARK_FLAG) && s.real(p + CLIPMARK_RATE)) {
    mem_store32(p + CLIPMARK_WORD20, u32(-1));
    s.word(p + CLIPMARK_WORD20);
  }
  return s.result();
}
GUEST_FUNCTION(clipmark_read_fields, 0x1305c0)

// ---- FlagSet ----

s32 flagset_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), p = state_data(runner);
  if (p == 0) return -1;
  lobj_op(c, o, LOBJ_OP_168, mem_loadf(p + FLAGSET_VALUE));
  mem_store8(o + LOBJ_FLAGS488, u8((mem_load8(o + LOBJ_FLAGS488) & 0xdf) | F488_FLAGSET_ON));
  mem_store8(o + LOBJ_FLAGS488, u8(mem_load8(o + LOBJ_FLAGS488) & ~F488_FLAGSET_OFF));
  return -1;
}
GUEST_FUNCTION(flagset_enter, 0x131870)

s32 flagset_move(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 p = state_data(runner);
  if (p != 0 && mem_load8(p + FLAGSET_NO_MOVE) == 0)
    handler_common_move(c, handler, runner, dt);
  return -1;
}
GUEST_FUNCTION(flagset_move, 0x131930)

u32 flagset_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  mem_store8(p + FLAGSET_NO_MOVE, 0);
  mem_storef(p + FLAGSET_VALUE, FLAGSET_VALUE_DEFAULT);
  ParamStream s(c, state);
  s.flag(p + FLAGSET_NO_MOVE);
  s.real(p + FLAGSET_VALUE);
  return s.result();
}
GUEST_FUNCTION(flagset_read_fields, 0x131990)

// ---- ClipScript ----

s32 clipscript_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  clip_start(c, o, mem_load32(p + CLIPSCRIPT_ANIM), u32(-1), mem_load8(p + CLIPSCRIPT_FLAG),
             mem_loadf(p + CLIPSCRIPT_RATE));
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 16; i += 4) mem_store32(frame.at(i), 0);
  obj_set_rotation(c, o, frame.at(0));
  script_call(c, mem_load32(o + LOBJ_SCRIPT_INSTANCE), CLIPSCRIPT_FUNCTION);
  return -1;
}
GUEST_FUNCTION(clipscript_enter, 0x131a30)

u32 clipscript_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  s.word(p + CLIPSCRIPT_ANIM);
  s.flag(p + CLIPSCRIPT_FLAG);
  s.real(p + CLIPSCRIPT_RATE);
  return s.result();
}
GUEST_FUNCTION(clipscript_read_fields, 0x131b20)

// ---- ClipCycle ----

s32 clipcycle_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  clipcycle_advance(c, handler, runner, s32(handler_global_get(c)));
  mem_store8(o + GOBJ_ROTATION_LOCK, 1);
  for (u32 i = 0; i < 64; i += 4) mem_store32(p + CLIPCYCLE_MATRIX + i, mem_load32(o + LOBJ_MATRIX + i));
  model_flag_refresh(c, o);
  return -1;
}
GUEST_FUNCTION(clipcycle_enter, 0x12faf0)

s32 clipcycle_hold(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), p = state_data(runner);
  if (p == 0) return -1;
  obj_set_matrix(c, o, p + CLIPCYCLE_MATRIX);
  model_flag_refresh(c, o);
  return -1;
}
GUEST_FUNCTION(clipcycle_hold, 0x12fbf0)

s32 clipcycle_step(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  const u32 p = state_data(runner);
  if (p != 0 && handler_global_get(c) != 0) {
    clipcycle_advance(c, handler, runner, s32(handler_global_get(c)));
    obj_set_matrix(c, o, p + CLIPCYCLE_MATRIX);
  }
  return -1;
}
GUEST_FUNCTION(clipcycle_step, 0x12fca0)

// The index runs through 0..512, wrapping both ways. A model object that accepts none of them
// would keep the search going for ever: after two full rounds no clip is started.
void clipcycle_advance(GuestContext& c, u32, u32 runner, s32 step) {
  const u32 o = object_of(runner), p = state_data(runner);
  if (p == 0) return;
  const u32 m = mem_load32(o + LOBJ_MODEL);
  if (m == 0 || mem_load32(m + MODEL_DRAW_OBJECT) == 0) return;
  mem_store32(p + CLIPCYCLE_INDEX, mem_load32(p + CLIPCYCLE_INDEX) + u32(step));
  u32 tests = 1;
  u32 accepted = clip_accepted(c, m, s32(mem_load32(p + CLIPCYCLE_INDEX)));
  while (accepted == 0) {
    if (tests++ >= CLIPCYCLE_SEARCH_LIMIT) return;
    const s32 n = s32(mem_load32(p + CLIPCYCLE_INDEX)) + (step != 0 ? step : 1);
    mem_store32(p + CLIPCYCLE_INDEX, n > CLIPCYCLE_LAST_INDEX ? 0 : u32(n));
    if (s32(mem_load32(p + CLIPCYCLE_INDEX)) < 0) mem_store32(p + CLIPCYCLE_INDEX, CLIPCYCLE_LAST_INDEX);
    accepted = clip_accepted(c, m, s32(mem_load32(p + CLIPCYCLE_INDEX)));
    guest_back_edge(c, 0x12fd60);
  }
  clip_start(c, o, mem_load32(p + CLIPCYCLE_INDEX), 0, 1, 1.0f);
}
GUEST_FUNCTION(clipcycle_advance, 0x12fd60)

}  // namespace guest
