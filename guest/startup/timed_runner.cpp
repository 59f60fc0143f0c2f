// The main module's state runner with timing and notices: a state lasts a random time between
// its record's minimum and maximum, entering and leaving a state sends a message to the runner's
// owner, and the update posts events once the minimum, the maximum and the chosen duration have
// passed. Beside it: the names of message kinds and three small methods of the same code area.
#include <iterator>

#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/startup/startup_private.h"
#include "guest/system/system.h"

namespace guest {

using namespace startup;

namespace timed_runner_detail {

// Runner.
constexpr u32 RUN_CURRENT = 8, RUN_PENDING = 12, RUN_TIME = 20,
              RUN_DURATION = 24, RUN_ENTERED = 28, RUN_OWNER = 36;
// State record.
constexpr u32 STATE_NAME = 0, STATE_KIND = 8, STATE_MIN = 16, STATE_MAX = 20;
// Handler slots.
constexpr u32 HANDLER_ENTER = 8, HANDLER_LEAVE = 16, HANDLER_QUERY = 20;
// The owner: a game object; its operations (slots of its table) and a word of it.
constexpr u32 OWNER_RECEIVE = 32, OWNER_EVENT = 216, OWNER_WORD500 = 500;
constexpr u32 EVENT_MIN_PASSED = 13, EVENT_MAX_PASSED = 14, EVENT_DURATION_PASSED = 15;
constexpr u32 EVENT_KIND_STATE = 0, EVENT_NAME_A = 11, EVENT_NAME_B = 12;
constexpr u32 EVENT_KIND_ENTERED = 3;
constexpr u32 NAME_TEXT_A = 0x366ed0, NAME_TEXT_B = 0x366ed8;  // texts a state's name may hold

// Message record (built on the stack).
constexpr u32 MSG_VTABLE = 0, MSG_KIND = 4, MSG_SIZE = 6, MSG_NAME = 12, MSG_STATE_NAME = 32;
constexpr u32 MSG_BYTES = 36, MSG_FRAME = 48;
constexpr u32 VT_MSG_ENTERED = 0x3928b0, VT_MSG_LEFT = 0x3928a0;
constexpr u16 MSG_ENTERED = 29, MSG_LEFT = 30;

// A small record's reset and the runner class's constant.
constexpr u32 REC_WORD4 = 4, REC_WORD8 = 8;
constexpr u32 RUNNER_CLASS_NAME = 0x366ec0;
// The object's behaviour controller and its condition flags.
constexpr u32 OBJ_CONTROLLER = 1720, CONTROLLER_FLAGS = 168;

// Names of the message kinds 0..30 in the game's data.
constexpr u32 MESSAGE_NAMES[] = {
    0x367118, 0x367110, 0x367108, 0x367100, 0x3670f8, 0x3670f0, 0x3670e0, 0x3670d0,
    0x3670c0, 0x3670b0, 0x3670a0, 0x367098, 0x367080, 0x367060, 0x367040, 0x367020,
    0x367010, 0x367000, 0x366fe0, 0x366fc0, 0x366fa0, 0x366f90, 0x366f80, 0x366f78,
    0x366f68, 0x366f50, 0x366f30, 0x366f10, 0x366f00, 0x366ef0, 0x366ee0};

void post_event(GuestContext& c, u32 owner, u32 code) {
  obj_vcall<void>(c, owner, OWNER_EVENT, code);
}

// Builds the notice of `state` on the stack and hands it to the owner.
void send_state_message(GuestContext& c, u32 r, u32 state, u32 vtable, u16 kind) {
  GuestFrame frame(c, MSG_FRAME);
  const u32 m = frame.at(0);
  for (u32 i = 0; i < MSG_BYTES; i += 4) mem_store32(m + i, 0);
  mem_store32(m + MSG_VTABLE, vtable);
  mem_store16(m + MSG_KIND, kind);
  mem_store16(m + MSG_SIZE, u16(MSG_BYTES));
  const u32 owner = mem_load32(r + RUN_OWNER);
  objref_set_target(c, m, owner);
  mem_store32(m + MSG_STATE_NAME, mem_load32(state + STATE_NAME));
  obj_vcall<void>(c, owner, OWNER_RECEIVE, m);
}

}  // namespace timed_runner_detail

using namespace timed_runner_detail;

void game_rec_reset(GuestContext&, u32 record) {
  mem_store32(record + REC_WORD4, 0);
  mem_store32(record + REC_WORD8, u32(-1));
}
GUEST_FUNCTION(game_rec_reset, 0x128ce0, 0x128d00, 0x12fea0)

u32 game_runner_class_name(GuestContext&) { return RUNNER_CLASS_NAME; }
GUEST_FUNCTION(game_runner_class_name, 0x128cf0)

void game_runner_reset(GuestContext& c, u32 r) { fsm_reset(c, r); }
GUEST_FUNCTION(game_runner_reset, 0x128d10)

// The comparisons fail on a NaN time, so such a time posts all three events; each is posted on
// every update once its time has passed.
s32 game_runner_update(GuestContext& c, u32 r, f32 dt) {
  const s32 result = fsm_update(c, r, dt);
  const u32 s = mem_load32(r + RUN_CURRENT);
  if (s == 0) return result;  // no state: no times to compare
  const u32 owner = mem_load32(r + RUN_OWNER);
  const f32 time = mem_loadf(r + RUN_TIME);
  if (!(mem_loadf(s + STATE_MIN) >= time)) post_event(c, owner, EVENT_MIN_PASSED);
  if (!(mem_loadf(s + STATE_MAX) >= time)) post_event(c, owner, EVENT_MAX_PASSED);
  if (!(mem_loadf(r + RUN_DURATION) >= time)) post_event(c, owner, EVENT_DURATION_PASSED);
  return result;
}
GUEST_FUNCTION(game_runner_update, 0x128d20)

void game_flag_byte_set(GuestContext& c, u32 object, s32 index) {
  const u32 controller = mem_load32(object + OBJ_CONTROLLER);
  if (controller == 0) return;
  native_bytearray_set(c, mem_load32(controller + CONTROLLER_FLAGS), index, 1);
}
GUEST_FUNCTION(game_flag_byte_set, 0x128de0)

s32 game_runner_query_state(GuestContext& c, u32 r) {
  const u32 s = mem_load32(r + RUN_CURRENT);
  if (s == 0) return 0;
  const u32 h = fsm_state_handler(r, s);
  if (h == 0) return 0;
  cxx_vcall(c, h, HANDLER_QUERY, r);
  return -1;
}
GUEST_FUNCTION(game_runner_query_state, 0x128e10)

void game_runner_enter_pending(GuestContext& c, u32 r) {
  const u32 s = mem_load32(r + RUN_PENDING);
  if (s == 0) return;
  mem_store32(r + RUN_CURRENT, s);
  mem_store32(r + RUN_PENDING, 0);
  const u32 h = fsm_state_handler(r, s);
  if (h == 0) return;
  send_state_message(c, r, s, VT_MSG_ENTERED, MSG_ENTERED);
  const u32 owner = mem_load32(r + RUN_OWNER);
  const u32 name = mem_load32(s + STATE_NAME);
  if (strstr(c, name, NAME_TEXT_A) != 0)
    lobj_event_post(c, owner, EVENT_KIND_STATE, EVENT_NAME_A);
  if (strstr(c, name, NAME_TEXT_B) != 0)
    lobj_event_post(c, owner, EVENT_KIND_STATE, EVENT_NAME_B);
  cxx_vcall(c, h, HANDLER_ENTER, r);
  mem_storef(r + RUN_TIME, 0.0f);
  const f32 lo = mem_loadf(s + STATE_MIN), hi = mem_loadf(s + STATE_MAX);
  mem_storef(r + RUN_DURATION, fpu_add(lo, fpu_mul(fpu_sub(hi, lo), math_random_float2(c))));
  mem_store32(r + RUN_ENTERED, mem_load32(r + RUN_ENTERED) + 1);
  lobj_event_fire_kind(c, owner, EVENT_KIND_ENTERED);
}
GUEST_FUNCTION(game_runner_enter_pending, 0x128e70)

void game_runner_leave(GuestContext& c, u32 r, u32 next) {
  const u32 s = mem_load32(r + RUN_CURRENT);
  if (s == 0) return;  // nothing to leave
  const u32 h = fsm_state_handler(r, s);
  if (h == 0) return;
  send_state_message(c, r, s, VT_MSG_LEFT, MSG_LEFT);
  mem_store32(mem_load32(r + RUN_OWNER) + OWNER_WORD500, 0);
  cxx_vcall(c, h, HANDLER_LEAVE, r, mem_load32(next + STATE_KIND));
}
GUEST_FUNCTION(game_runner_leave, 0x128ff0)

u32 game_message_name(GuestContext&, u32 m) {
  const u32 name = mem_load32(m + MSG_NAME);
  if (name != 0) return name;
  const u32 kind = mem_load16(m + MSG_KIND);
  return kind < std::size(MESSAGE_NAMES) ? MESSAGE_NAMES[kind] : 0;
}
GUEST_FUNCTION(game_message_name, 0x1290e0)

// A tail call: the list in a1 goes on with the record.
void game_chain_count(GuestContext& c, u32 record, u32 list) {
  chain_count_to_head(c, record, list);
}
GUEST_FUNCTION(game_chain_count, 0x129380)

}  // namespace guest
