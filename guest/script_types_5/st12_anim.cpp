// ScriptType12's animation event machine: events 0..11 start, queue or drop their animation by
// the game's event table for the current state; only the machine's own starts reach the large
// object's animation code.
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_5/st12.h"

namespace guest {
namespace st12_anim_detail {

// The record at o holds the current state, a pending event byte, a busy lock and a starting flag,
// and the functions here work together through these. An incoming event is looked up by state and
// event number; it starts, waits in the pending byte for the end-of-animation message, or changes
// nothing. Starting stores the event number as the new state, so the next lookup uses that state's
// table row.
constexpr s32 ST12_ANIM_BLEND = 250, ST12_ANIM_LOOP = -1;
constexpr u32 ST12_ANIM_EVENT_COUNT = 12;
constexpr f32 ST12_ANIM_PICK_SCALE = 10.0f;
constexpr s32 ST12_ANIM_PICK_MIN = 4, ST12_ANIM_PICK_SPLIT = 7;
constexpr s32 ST12_ANIM_PICK_LOW = 11, ST12_ANIM_PICK_HIGH = 10;

// st12_play_anim forwards a request while this flag is non-zero, so it has to be raised before the
// start and dropped after it.
void st12_start_guarded(GuestContext& c, u32 o, s32 event) {
  mem_store8(o + ST12_ANIM_STARTING, 1);
  st12_anim_start(c, o, event);
  mem_store8(o + ST12_ANIM_STARTING, 0);
}

}  // namespace st12_anim_detail

using namespace st12_anim_detail;

void st12_anim_event(GuestContext& c, u32 o, s32 event) {
  const s32 state = s8(mem_load8(o + ST12_ANIM_STATE));
  // One byte per state and event, grouped by state: state 2 with event 5 reads entry 2 *
  // ST12_ANIM_EVENTS_PER_STATE + 5. An entry that matches none of the three codes below drops the
  // event.
  const s8 entry = s8(mem_load8(ST12_ANIM_EVENTS + u32(s32(ST12_ANIM_EVENTS_PER_STATE) * state + event)));
  const bool busy = mem_load8(o + ST12_ANIM_BUSY) != 0;
  if (entry == ST12_ANIM_START_NOW) {
    st12_start_guarded(c, o, event);
  } else if (entry == ST12_ANIM_QUEUE_LOCK) {
    // The first event queued with the lock wins; without the lock a later queued event overwrites
    // an earlier one.
    if (!busy) {
      mem_store8(o + ST12_PENDING_EVENT, u8(event));
      mem_store8(o + ST12_ANIM_BUSY, 1);
    }
  } else if (entry == ST12_ANIM_QUEUE) {
    if (!busy) mem_store8(o + ST12_PENDING_EVENT, u8(event));
  }
}
GUEST_FUNCTION(st12_anim_event, 0x2d5830)

void st12_anim_event_by_id(GuestContext& c, u32 o, s32 id) {
  // The first match wins if an id occurs twice; an unknown id does nothing.
  for (u32 e = 0; e < ST12_ANIM_EVENT_COUNT; ++e)
    if (s32(mem_load32(ST12_ANIM_IDS + 4 * e)) == id) {
      st12_anim_event(c, o, s32(e));
      return;
    }
}
GUEST_FUNCTION(st12_anim_event_by_id, 0x2d5930)

void st12_anim_start(GuestContext& c, u32 o, s32 event) {
  mem_store8(o + ST12_ANIM_STATE, u8(event));
  const s32 id = s32(mem_load32(ST12_ANIM_IDS + u32(4 * event)));
  obj_vcall<void>(c, o, ST12_SLOT_PLAY_ANIM, id, ST12_ANIM_BLEND, 0,
                   u8(1), ST12_ANIM_LOOP, 0, 1.0f);
}
GUEST_FUNCTION(st12_anim_start, 0x2d5990)

// Requests from elsewhere than the machine do not play on this object.
void st12_play_anim(GuestContext& c, u32 o, s32 anim, s32 a2, s32 a3, u8 t0, s32 t1, s32 t2, f32 rate) {
  if (mem_load8(o + ST12_ANIM_STARTING) != 0) lobj_play_anim(c, o, anim, a2, a3, t0, t1, t2, rate);
}
GUEST_FUNCTION(st12_play_anim, 0x2d59e0)

u8 st12_anim_busy(GuestContext&, u32 o) { return mem_load8(o + ST12_ANIM_BUSY); }
void st12_set_anim_busy(GuestContext&, u32 o) { mem_store8(o + ST12_ANIM_BUSY, 1); }
void st12_clear_anim_busy(GuestContext&, u32 o) { mem_store8(o + ST12_ANIM_BUSY, 0); }

// At the end of an animation the queued event (or event 0) starts and the lock opens.
u32 st12_handle_message(GuestContext& c, u32 o, u32 message) {
  if (s16(mem_load16(message + ST12_MSG_CODE)) == ST12_MSG_END_CODE &&
      s16(mem_load16(message + ST12_MSG_SIZE)) == ST12_MSG_END_SIZE &&
      mem_load32(message + ST12_MSG_KIND) == ST12_MSG_END_KIND) {
    // Runs before the pending byte is read, so an event it queues is picked up just below.
    st12_random_event(c, o);
    const s32 pending = s8(mem_load8(o + ST12_PENDING_EVENT));
    if (pending == 0) {
      st12_start_guarded(c, o, 0);
    } else {
      st12_clear_anim_busy(c, o);
      st12_start_guarded(c, o, pending);
      mem_store8(o + ST12_PENDING_EVENT, 0);
    }
  }
  return lobj_handle_message(c, o, message);
}
GUEST_FUNCTION(st12_handle_message, 0x2d5720)

void st12_random_event(GuestContext& c, u32 o) {
  obj_vcall<void>(c, o, ST12_SLOT_RAISE, ST12_EVENT_ANIM_END);
  const s32 state = s8(mem_load8(o + ST12_ANIM_STATE));
  if (state != 1 && state != 2 && state != 3 && state != 6) return;
  // A draw of 0.2 gives 2 and raises nothing, 0.5 gives 5 and event 11, 0.8 gives 8 and event 10.
  const s32 r = fpu_cvt_w(fpu_mul(math_random_float(c), ST12_ANIM_PICK_SCALE));
  if (r >= ST12_ANIM_PICK_MIN) st12_anim_event(c, o, r < ST12_ANIM_PICK_SPLIT ? ST12_ANIM_PICK_LOW : ST12_ANIM_PICK_HIGH);
}

}  // namespace guest
