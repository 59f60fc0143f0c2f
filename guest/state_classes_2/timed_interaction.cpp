// The timed-interaction state: at entry the object names a partner; a usable partner runs its
// start function, gives the interaction's duration and the object's pad rumbles for it. The
// visit then waits out the duration, settles for 3 s signalling code 247, and pulses once a
// second until 6 s after the duration. Leaving completes the interaction (strong rumble and the
// completion sound) when the object says it is done, else aborts it on the partner.
#include "guest/large_object/lobj_hits.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/fire_support.h"

namespace guest {

using namespace fire_handlers;

namespace {

// All three are seconds. Settle and tail are both measured from the end of the duration, not from
// each other: with the default duration of 2, settling ends after 5 s and the pulses after 8 s.
constexpr f32 TIH_DEFAULT_DURATION = 2.0f, TIH_SETTLE = 3.0f, TIH_TAIL = 6.0f;
constexpr f32 TIH_PULSE_PERIOD = 1.0f;
constexpr f32 TIH_START_RUMBLE = 0.3f, TIH_PULSE_RUMBLE = 0.5f, TIH_PULSE_SECONDS = 0.1f;
constexpr f32 TIH_DONE_RUMBLE = 0.7f, TIH_DONE_SECONDS = 0.1f;
constexpr u32 TIH_PULSE_ARG = 50;

void tih_pulse(GuestContext& c, u32 o) {
  lobj_op(c, o, FH_OBJ_OP_PULSE, 0u, 0u, TIH_PULSE_ARG, 0u);
  lobj_rumble_pad(c, o, TIH_PULSE_RUMBLE, TIH_PULSE_SECONDS);
}

// The sound of the state's record (category 8): bank and the event at `event_field`.
void tih_sound(GuestContext& c, u32 o, u32 rec, u32 event_field) {
  game_sound_request(c, mem_load32(rec + TIH_SREC_BANK), mem_load32(rec + event_field),
                     o + LOBJ_POSITION, 0, 0.0f, 0.0f, 0.0f);
}

}  // namespace

s32 tih_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return -1;
  fh_start_anim(c, o, d);
  fsm_state_flags_reset(c, handler, runner);
  // The end time must start at 0, because the sound test below reads a positive value as proof
  // that the partner was started on this visit.
  for (u32 f : {TIH_PARTNER, TIH_ELAPSED, TIH_DURATION, TIH_END, TIH_NEXT_PULSE}) mem_store32(d + f, 0);
  const u32 p = lobj_op<u32>(c, o, FH_OBJ_OP_PARTNER);
  mem_store32(o + FH_OBJ_PARTNER2348, p);
  const bool controlled = obj_is_kind_of(c, o, FH_CLASS_CONTROLLED);
  mem_store32(d + TIH_PARTNER, p);
  // Set even when there is no partner. Leaving reads this bit as "the duration has not run out
  // yet".
  fsm_state_flag_set(c, handler, runner, TIH_BIT_WAIT);
  if (p != 0) {
    const bool excluded = controlled && (cobj_list2_contains(c, o, p) & 0xff) != 0;
    // A listed partner, like one that has the component, keeps duration and end at 0 and gets no
    // start function, rumble or start sound. Its wait ends on the first update with a positive
    // elapsed time.
    if (excluded) {
      mem_store32(d + TIH_PARTNER, p);
      mem_storef(d + TIH_DURATION, 0.0f);
    } else if (obj_find_component(c, p, FH_KEY_PARTNER_COMPONENT) == 0) {
      mem_store32(d + TIH_PARTNER, p);
      if (obj_is_kind_of(c, p, FH_CLASS_SCRIPTABLE))
        script_call(c, mem_load32(p + FH_OBJ_SCRIPT), TIH_START_NAME);
      const f32 duration = obj_is_kind_of(c, p, FH_CLASS_ST51) ? mem_loadf(p + FH_ST51_DURATION)
                                                                : TIH_DEFAULT_DURATION;
      mem_storef(d + TIH_DURATION, duration);
      mem_storef(d + TIH_END, fpu_add(duration, TIH_TAIL));
      lobj_rumble_pad(c, o, TIH_START_RUMBLE, duration);
    }
  }
  if (mem_loadf(d + TIH_END) > 0.0f) {
    const u32 rec = table_find(c, TIH_SOUND_TABLE, s32(mem_load32(d + TIH_SOUND_ID)));
    if (rec != 0 && mem_load32(rec + TIH_SREC_BANK) != 0 && mem_load32(rec + TIH_SREC_START) != 0)
      tih_sound(c, o, rec, TIH_SREC_START);
  }
  mem_storef(o + FH_OBJ_PROGRESS, 0.0f);
  return -1;
}
GUEST_FUNCTION(tih_enter, 0x2bc7b0)

s32 tih_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return -1;
  if (mem_load32(d + TIH_PARTNER) == 0) return -1;
  const f32 e = fpu_add(mem_loadf(d + TIH_ELAPSED), dt);
  mem_storef(d + TIH_ELAPSED, e);
  const f32 duration = mem_loadf(d + TIH_DURATION);
  // The three bits form a chain tested in order, so an update makes at most one phase change, even
  // when a long dt passes several limits.
  if (fsm_state_flag_test(c, handler, runner, TIH_BIT_WAIT) != 0) {
    if (e > duration) {
      mem_store32(o + FH_OBJ_PARTNER2348, mem_load32(d + TIH_PARTNER));
      lobj_event(c, o, FH_CODE_INTERACT);
      fsm_state_flag_clear(c, handler, runner, TIH_BIT_WAIT);
      fsm_state_flag_set(c, handler, runner, TIH_BIT_SETTLE);
    }
  } else if (fsm_state_flag_test(c, handler, runner, TIH_BIT_SETTLE) != 0) {
    // The code goes out on every update of this phase and of the pulse phase, not once per phase.
    lobj_event(c, o, FH_CODE_INTERACT);
    if (e > fpu_add(duration, TIH_SETTLE)) {
      fsm_state_flag_clear(c, handler, runner, TIH_BIT_SETTLE);
      fsm_state_flag_set(c, handler, runner, TIH_BIT_PULSES);
      tih_pulse(c, o);
      mem_storef(d + TIH_NEXT_PULSE, fpu_add(e, TIH_PULSE_PERIOD));
    }
  } else if (fsm_state_flag_test(c, handler, runner, TIH_BIT_PULSES) != 0) {
    lobj_event(c, o, FH_CODE_INTERACT);
    // The end is tested before the next pulse, so an update that passes both gives one pulse. It
    // clears the last bit, after which updates only keep progress and damping going.
    if (e > mem_loadf(d + TIH_END)) {
      fsm_state_flag_clear(c, handler, runner, TIH_BIT_PULSES);
      tih_pulse(c, o);
    } else if (e > mem_loadf(d + TIH_NEXT_PULSE)) {
      tih_pulse(c, o);
      // Stepping from the previous due time rather than from the elapsed time keeps late frames
      // from adding up. If settling ends at 5.02, pulses fall due at 6.02 and 7.02, and the last
      // follows once 8 is passed.
      mem_storef(d + TIH_NEXT_PULSE, fpu_add(mem_loadf(d + TIH_NEXT_PULSE), TIH_PULSE_PERIOD));
    }
  }
  f32 progress = 0.0f;
  // A zero duration reports progress 0 and avoids the division. Otherwise 1.5 s of 2 gives 0.75,
  // and settling and pulses hold it at 1.
  if (duration > 0.0f) {
    progress = fpu_div(e, duration);
    if (progress > 1.0f) progress = 1.0f;
  }
  mem_storef(o + FH_OBJ_PROGRESS, progress);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(tih_update, 0x2bca50)

s32 tih_leave(GuestContext& c, u32 handler, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0) return -1;
  if (const u32 p = mem_load32(d + TIH_PARTNER)) {
    // The object is asked only once the wait is over; leaving during the wait always aborts.
    const bool done = fsm_state_flag_test(c, handler, runner, TIH_BIT_WAIT) == 0 &&
                      lobj_op<u32>(c, o, FH_OBJ_OP_QUERY, FH_QUERY_DONE) != 0;
    if (done) {
      lobj_rumble_pad(c, o, TIH_DONE_RUMBLE, TIH_DONE_SECONDS);
      const u32 rec = table_find(c, TIH_SOUND_TABLE, s32(mem_load32(d + TIH_SOUND_ID)));
      if (rec != 0) tih_sound(c, o, rec, TIH_SREC_DONE);
    } else {
      if (obj_is_kind_of(c, p, FH_CLASS_SCRIPTABLE))
        script_call(c, mem_load32(p + FH_OBJ_SCRIPT), TIH_ABORT_NAME);
      // The rumble begun at entry was requested for the whole duration, so an early leave requests
      // zero strength in its place.
      lobj_rumble_pad(c, o, 0.0f, 0.0f);
      mem_store32(d + TIH_PARTNER, 0);
    }
  }
  mem_storef(o + FH_OBJ_PROGRESS, 0.0f);
  fsm_state_flags_reset(c, handler, runner);
  return -1;
}
GUEST_FUNCTION(tih_leave, 0x2bcd60)

u32 tih_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  mem_store32(d + TIH_WORD36, u32(-1));
  ParamStream in(c, state);
  if (!fh_read_anim(in, d)) return in.result();
  mem_storef(d + FH_ANIM_ARG, -1.0f);
  mem_store8(d + TIH_BYTE24, 0);
  mem_store32(d + TIH_SOUND_ID, u32(-1));
  for (u32 f : {TIH_WORD32, TIH_ELAPSED, TIH_DURATION, TIH_END, TIH_NEXT_PULSE, TIH_PARTNER})
    mem_store32(d + f, 0);
  // Fields are read in stream order and the chain stops at the first failure, so later ones keep
  // the defaults set above: if the flag fails, the sound id stays -1.
  if (in.real(d + FH_ANIM_ARG) && in.flag(d + TIH_BYTE24) && in.word(d + TIH_SOUND_ID))
    in.word(d + TIH_WORD32);
  return in.result();
}
GUEST_FUNCTION(tih_read_fields, 0x2bcee0)

u32 tih_get_descriptor(GuestContext&, u32) { return TIH_DESCRIPTOR; }
GUEST_FUNCTION(tih_get_descriptor, 0x2bd020)

}  // namespace guest
