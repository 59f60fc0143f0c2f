// The stream-fire state of the pad-driven kind: while current, the object drains its level,
// spawns a kind object every 0.04 s at the effect that follows its outer state's matrix, rumbles
// its pad and its partner's every 0.2 s, and signals code 16 once the level is empty.
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/cue_module.h"
#include "guest/state_classes_2/fire_support.h"

namespace guest {

using namespace fire_handlers;

namespace {

// Parameters are read once into the state data D, and each visit then runs enter, update and leave
// on that same record. Enter resolves what the visit needs (spawn definition, bone effect, held
// sound) and arms two countdown timers. Update drains the level, moves the effect with the object
// and acts on whichever timers have run out. Leave stops the effect and the sound that enter
// stored in D, so it relies on enter having run first.
constexpr f32 SFH_FIRST_DELAY = 0.1f, SFH_SPAWN_PERIOD = 0.04f, SFH_RUMBLE_PERIOD = 0.2f;
constexpr f32 SFH_RUMBLE_STRENGTH = 0.2f, SFH_RUMBLE_SECONDS = 0.1f;
constexpr u32 SFH_RES_LIST = 10;

}  // namespace

s32 sfh_enter(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_pad_kind(c, o)) return -1;
  // A stop byte already set on entry is signalled at once, but the setup below still runs.
  if (mem_load8(o + FH_ST06_STOP) != 0) lobj_event(c, o, FH_CODE_EMPTY);
  // The visit's definition has its own field, so the one read from the parameters stays unchanged
  // for later visits.
  mem_store32(d + SFH_VISIT_DEF, fh_visit_def(c, o, mem_load32(d + SFH_SPAWN_DEF)));
  fh_start_anim(c, o, d);
  mem_store32(d + SFH_EFFECT, fh_bone_effect(c, o, mem_load32(d + SFH_BONE)));
  // D keeps a reference that is resolved again at each use, and a zero result skips the effect's
  // steps.
  const u32 eff = fh_effect_object(c, mem_load32(d + SFH_EFFECT));
  const s32 value = model_obj_res_list_entry(c, mem_load32(o + LOBJ_MODEL), SFH_RES_LIST, 0);
  if (eff != 0)
    obj_vcall<void>(c, eff, FH_EFF_OP_ATTACH, o, u32(value));
  mem_store32(d + SFH_SOUND, fh_held_sound(c, FH_EVENT_STREAM, 0, o + LOBJ_POSITION));
  mem_store32(d + SFH_WORD52, 0);
  mem_store32(d + SFH_WORD56, 0);
  st06_set_b4830(c, o);
  // Both timers start at 0.1 s, so neither the first spawn nor the first pulse comes on entry.
  mem_storef(d + SFH_SPAWN_TIMER, SFH_FIRST_DELAY);
  mem_storef(d + SFH_RUMBLE_TIMER, SFH_FIRST_DELAY);
  mem_store8(d + SFH_CUE_DONE, 0);
  return -1;
}
GUEST_FUNCTION(sfh_enter, 0x2ba9e0)

s32 sfh_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_pad_kind(c, o)) return -1;
  st06_gauge_drain(c, o, dt);
  mem_storef(d + SFH_SPAWN_TIMER, fpu_sub(mem_loadf(d + SFH_SPAWN_TIMER), dt));
  mem_storef(d + SFH_RUMBLE_TIMER, fpu_sub(mem_loadf(d + SFH_RUMBLE_TIMER), dt));
  // Read after the drain, so the empty test below sees this step's level.
  const f32 level = mem_loadf(o + FH_ST06_LEVEL);
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  lobj_node_matrix(c, m, o);
  const u32 eff = fh_effect_object(c, mem_load32(d + SFH_EFFECT));
  if (eff != 0) {
    obj_ensure_helpers(c, eff);
    const u32 helper = mem_load32(eff + FH_EFF_HELPER);
    cxx_vcall(c, helper, FH_HELPER_OP_MATRIX, m);
  }
  if (mem_loadf(d + SFH_SPAWN_TIMER) <= 0.0f) {
    // Adding the period keeps the overshoot: 0.01 less a dt of 0.03 gives -0.02, and the next
    // spawn is due in 0.02 s. One update spawns at most once, so a longer step leaves the
    // remainder to later updates.
    mem_storef(d + SFH_SPAWN_TIMER, fpu_add(mem_loadf(d + SFH_SPAWN_TIMER), SFH_SPAWN_PERIOD));
    const u32 aux = fh_spawn_aux(c, o);
    if (eff != 0) fh_spawn(c, o, eff + FH_EFF_MATRIX, mem_load32(d + SFH_VISIT_DEF), aux);
    // The cue goes out once per visit, and its flag also tells sfh_leave whether to request the
    // end cue.
    if (mem_load8(d + SFH_CUE_DONE) == 0) {
      cue_request(c, mem_load32(o + FH_OBJ_PARTNER), s32(FH_CUE_FIRE));
      mem_store8(d + SFH_CUE_DONE, 1);
    }
  }
  if (mem_loadf(d + SFH_RUMBLE_TIMER) <= 0.0f) {
    mem_storef(d + SFH_RUMBLE_TIMER, fpu_add(mem_loadf(d + SFH_RUMBLE_TIMER), SFH_RUMBLE_PERIOD));
    fh_pad_pulse(c, o, SFH_RUMBLE_STRENGTH, SFH_RUMBLE_SECONDS);
    if (const u32 partner = mem_load32(o + FH_OBJ_PARTNER))
      fh_pad_pulse(c, partner, SFH_RUMBLE_STRENGTH, SFH_RUMBLE_SECONDS);
  }
  // Tested after the spawn, so the update that empties the level can still fire.
  if (level <= 0.0f || mem_load8(o + FH_ST06_STOP) != 0) lobj_event(c, o, FH_CODE_EMPTY);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(sfh_update, 0x2babb0)

s32 sfh_leave(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_pad_kind(c, o)) return -1;
  if (const u32 def = mem_load32(o + LOBJ_DEF))
    mem_store32(o + FH_OBJ_RESTORED, mem_load32(def + FH_LDEF_RESTORE));
  if (mem_load32(d + SFH_EFFECT) != 0) {
    const u32 eff = fh_effect_object(c, mem_load32(d + SFH_EFFECT));
    if (eff != 0) effectobj_stop(c, eff);
  }
  fh_sound_stop(c, d + SFH_SOUND);
  st06_clear_b4830(c, o);
  if (mem_load8(d + SFH_CUE_DONE) != 0) cue_request(c, o, s32(FH_CUE_FIRE_END));
  return -1;
}
GUEST_FUNCTION(sfh_leave, 0x2bae90)

u32 sfh_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  mem_store32(d + SFH_SPAWN_TIMER, 0);
  mem_store32(d + SFH_RUMBLE_TIMER, 0);
  mem_store8(d + SFH_CUE_DONE, 0);
  mem_store32(d + SFH_VISIT_DEF, 0);
  ParamStream in(c, state);
  if (!fh_read_anim(in, d)) return in.result();
  // Defaults go in before the optional fields, since a failed read returns early.
  mem_storef(d + FH_ANIM_ARG, -1.0f);
  mem_store32(d + SFH_SPAWN_DEF, 0);
  mem_store32(d + SFH_BONE, 2);
  if (!in.real(d + FH_ANIM_ARG)) return in.result();
  mem_store32(d + SFH_SPAWN_DEF, 0);
  // The stream writes to guest memory, so the id needs a scratch word there before it is turned
  // into a record.
  GuestFrame frame(c, 16);
  const u32 id = frame.at(0);
  mem_store32(id, 0);
  if (!in.word(id)) return in.result();
  mem_store32(d + SFH_SPAWN_DEF, fh_spawn_record(c, id));
  in.word(d + SFH_BONE);
  return in.result();
}
GUEST_FUNCTION(sfh_read_fields, 0x2baf50)

u32 sfh_get_descriptor(GuestContext&, u32) { return SFH_DESCRIPTOR; }
GUEST_FUNCTION(sfh_get_descriptor, 0x2bb090)

}  // namespace guest
