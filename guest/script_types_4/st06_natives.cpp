// ScriptType06's script methods (the path phases, the sound cues, flag +4825) and its binder.
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/small_systems/cue_module.h"

namespace guest {
namespace st06_natives_detail {

// Lets scripts move the followed path state between phases 0 and 3, request cues and switch the
// flag at +4825. The phase methods ask st06_phase_of for the state object and the offset of its
// phase word, and change nothing when the state comes back zero. The other script methods pop
// their one argument through a guest stack frame before acting on it.
constexpr u32 ST06_EVENT_KIND = 5, ST06_EVENT_ID = 70, ST06_CUE_LINKED_PHASE2 = 52;

// The path state object and its phase word when the object follows the component's path state
// (21 or 22), else 0.
struct St06Phase {
  u32 state, code, phase;
};

// The phase word lies at a different offset in each of the two states, so callers must write
// through the returned offset. A zero state is the sole sign of failure, and it must be tested
// before the offset is used.
St06Phase st06_phase_of(GuestContext& c, u32 object) {
  if (obj_vcall<u32>(c, object, ST06_SLOT_COMPONENT_DRIVEN) == 0)
    return {0, 0, 0};
  const u32 code = lobj_component_code(c, object);
  if (code == ST06_PATH_STATE_B) return {lobj_component_entry(object), code, ST06_STATE22_PHASE};
  if (code == ST06_PATH_STATE_A) return {lobj_component_entry(object), code, ST06_STATE21_PHASE};
  return {0, 0, 0};
}

s32 st06_pop_int(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  return s32(mem_load32(frame.at(0)));
}

}  // namespace st06_natives_detail

using namespace st06_natives_detail;

void st06_native_set_b4825(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_bool(c, frame.at(0));
  if (mem_load8(frame.at(0)) != 0) {
    // The flag is stored before the event call, so code run by that call already sees the new
    // value.
    mem_store8(object + ST06_B4825, 1);
    lobj_event_post(c, object, ST06_EVENT_KIND, ST06_EVENT_ID);
  } else {
    mem_store8(object + ST06_B4825, 0);
    lobj_event_fire(c, object, ST06_EVENT_KIND, ST06_EVENT_ID);
  }
}
GUEST_FUNCTION(st06_native_set_b4825, 0x2b4a60)

void st06_native_phase0(GuestContext& c, u32 object) {
  const St06Phase p = st06_phase_of(c, object);
  if (p.state != 0) mem_store32(p.state + p.phase, 0);
}
GUEST_FUNCTION(st06_native_phase0, 0x2b4ad0)

// Leaving phase 3 tells the script.
void st06_native_phase1(GuestContext& c, u32 object) {
  const St06Phase p = st06_phase_of(c, object);
  if (p.state == 0) return;
  // The old phase has to be tested before the store below overwrites it, and the script call is
  // made while the word still reads 3.
  if (mem_load32(p.state + p.phase) == 3)
    script_call(c, mem_load32(object + SCRIPTABLE_INSTANCE), ST06_FN_LEAVE_PHASE3);
  mem_store32(p.state + p.phase, 1);
}
GUEST_FUNCTION(st06_native_phase1, 0x2b4b70)

// In state 22, a phase 2 not reached from phase 3 asks a cue of the linked object.
void st06_native_phase2(GuestContext& c, u32 object) {
  const St06Phase p = st06_phase_of(c, object);
  if (p.state == 0) return;
  const u32 linked = mem_load32(object + ST06_LINKED);
  // Asking for phase 2 again while already in it requests the cue again, since only an old phase
  // of 3 suppresses it.
  if (p.code == ST06_PATH_STATE_B && mem_load32(p.state + p.phase) != 3 && linked != 0)
    cue_request(c, linked, ST06_CUE_LINKED_PHASE2);
  mem_store32(p.state + p.phase, 2);
}
GUEST_FUNCTION(st06_native_phase2, 0x2b4c60)

// Phase 3 runs for the game's phase length from the frame clock's time now.
void st06_native_phase3(GuestContext& c, u32 object) {
  const St06Phase p = st06_phase_of(c, object);
  if (p.state == 0) return;
  mem_store32(p.state + p.phase, 3);
  // One clock reading serves both times: at 10.0 with a length of 2.5, state 22 gets start 10.0
  // and deadline 12.5, while state 21 gets the deadline alone.
  const f32 now = mem_loadf(ST06_CLOCK);
  const f32 deadline = fpu_add(mem_loadf(ST06_PHASE3_LENGTH), now);
  if (p.code == ST06_PATH_STATE_B) {
    mem_storef(p.state + ST06_STATE22_DEADLINE, deadline);
    mem_storef(p.state + ST06_STATE22_PHASE_START, now);
  } else {
    mem_storef(p.state + ST06_STATE21_DEADLINE, deadline);
  }
}
GUEST_FUNCTION(st06_native_phase3, 0x2b4ea0)

void st06_native_cue(GuestContext& c, u32 object) {
  const s32 cue = st06_pop_int(c);
  cue_request(c, object, cue);
}
GUEST_FUNCTION(st06_native_cue, 0x2b4d30)

void st06_native_linked_cue(GuestContext& c, u32 object) {
  // The argument is popped even when there is no linked object, so the script's stack stays
  // balanced.
  const s32 cue = st06_pop_int(c);
  if (const u32 linked = mem_load32(object + ST06_LINKED))
    cue_request(c, linked, cue);
}
GUEST_FUNCTION(st06_native_linked_cue, 0x2b4d70)

void st06_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST06_INVOKERS, ST06_MEMBERS, ST06_CLASS_NAME, ST06_METHOD_NAMES,
                     ST06_METHOD_COUNT);
}
GUEST_FUNCTION(st06_bind_natives, 0x2b4f80)

}  // namespace guest
