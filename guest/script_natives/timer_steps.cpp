// The step operations of the timer tasks that scripts start: two repeating timers that post a
// named event to their owner each time the period elapses (on the frame time, or on the frame
// time scaled by the game-time factor) and a one-shot timer that asks for its removal and posts
// an expiry message. A step fires at most once per call; time past the period is dropped.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_natives/natives_private.h"
#include "guest/script_natives/script_natives.h"
#include "guest/system/system.h"

namespace guest {
namespace timer_steps_detail {

// Builds the 32-byte message on the stack and hands it to the owner's receive operation. A timer
// without an owner (its word 0), or whose owner has no table, tells no one and removes itself.
void timer_post(GuestContext& c, u32 node, u32 table, u32 code) {
  const u32 owner = mem_load32(node + TIMER_OWNER);
  if (!natives::native_found_object(owner, "a timer task", "owner")) {
    mem_store8(node + TIMER_FLAGS, mem_load8(node + TIMER_FLAGS) | startup::TASK_REMOVE);
    return;
  }
  GuestFrame frame(c, TIMER_MSG_BYTES);
  const u32 msg = frame.at(0);
  for (u32 k = 0; k < TIMER_MSG_BYTES; k += 4) mem_store32(msg + k, 0);
  mem_store32(msg + SMSG_VTABLE, table);
  mem_store16(msg + SMSG_CODE, u16(code));
  mem_store16(msg + SMSG_SIZE, TIMER_MSG_BYTES);
  if (code == MSG_NAMED_EVENT) name_key_init(c, msg, mem_load32(node + TIMER_NAME));
  objref_set_target(c, msg, owner);
  obj_vcall<void>(c, owner, GOBJ_SLOT_MESSAGE, msg);
}

// The repeating timers: fire and restart once the elapsed time reaches the period.
void timer_repeat(GuestContext& c, u32 node, f32 elapsed) {
  mem_storef(node + TIMER_ELAPSED, elapsed);
  if (mem_loadf(node + TIMER_PERIOD) > elapsed) return;
  timer_post(c, node, MSG_NAMED_EVENT_TABLE, MSG_NAMED_EVENT);
  mem_storef(node + TIMER_ELAPSED, 0.0f);
}

}  // namespace timer_steps_detail

using namespace timer_steps_detail;

// A time or a factor below 0 or NaN is none: no timer runs back or ends by it.
void timertask_step_scaled(GuestContext& c, u32 node, f32 dt) {
  timer_repeat(c, node, fpu_acc_madd(mem_loadf(node + TIMER_ELAPSED), sys_time_step(dt),
                                     sys_time_step(mem_loadf(TIMER_SCALE))));
}
GUEST_FUNCTION(timertask_step_scaled, 0x1aa510)

void timertask_step_repeat(GuestContext& c, u32 node, f32 dt) {
  timer_repeat(c, node, fpu_add(mem_loadf(node + TIMER_ELAPSED), sys_time_step(dt)));
}
GUEST_FUNCTION(timertask_step_repeat, 0x1aa5c0)

void timertask_step_once(GuestContext& c, u32 node, f32 dt) {
  const f32 elapsed = fpu_add(mem_loadf(node + TIMER_ELAPSED), sys_time_step(dt));
  mem_storef(node + TIMER_ELAPSED, elapsed);
  if (mem_loadf(node + TIMER_PERIOD) > elapsed) return;
  mem_store8(node + TIMER_FLAGS, mem_load8(node + TIMER_FLAGS) | startup::TASK_REMOVE);
  timer_post(c, node, MSG_EXPIRY_TABLE, MSG_EXPIRY);
}
GUEST_FUNCTION(timertask_step_once, 0x1aa660)

}  // namespace guest
