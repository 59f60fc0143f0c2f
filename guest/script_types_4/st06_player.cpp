// ScriptType06, the player character: construction, the per-frame step and update (gauge refill,
// velocity estimate, idle timer and event 279) and the queue of messages other code leaves for
// delivery at the end of the update.
#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"

namespace guest {
namespace st06_player_detail {

constexpr f32 ST06_IDLE_START = 10.0f, ST06_IDLE_LIMIT = 15.0f, ST06_BODY_RADIUS = 8.0f;
constexpr u32 ST06_BODY_OFFSET = 240, ST06_ELEMENT_COMPONENTS = 32;

void st06_copy_words(u32 to, u32 from, u32 bytes) {
  for (u32 k = 0; k < bytes; k += 4) mem_store32(to + k, mem_load32(from + k));
}

}  // namespace st06_player_detail

using namespace st06_player_detail;


u32 st06_ctor(GuestContext& c, u32 object) {
  cobj_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST06_VTABLE);
  mem_storef(object + ST06_GAUGE, 0.0f);
  mem_storef(object + ST06_IDLE_TIMER, ST06_IDLE_START);
  for (u32 b = ST06_IDLE; b <= ST06_B4831; ++b) mem_store8(object + b, 0);
  for (u32 i = 0; i < ST06_QUEUE_SLOTS; ++i) {
    const u32 m = object + ST06_QUEUE + ST06_SLOT_BYTES * i + ST06_SLOT_MESSAGE;
    mem_store32(m, ST06_MSG_BASE_TABLE_A);
    mem_store32(m, ST06_MSG_BASE_TABLE_B);
    mem_store16(m + ST06_MSG_CODE_AT, ST06_MSG_CODE);
    mem_store16(m + ST06_MSG_SIZE_AT, ST06_MSG_SIZE);
    for (u32 w = ST06_MSG_WORDS; w < ST06_MSG_PAYLOAD; w += 4) mem_store32(m + w, 0);
    mem_store32(m, ST06_MSG_BASE_TABLE_C);
    mem_store32(m, ST06_MSG_TABLE);
  }
  mem_store32(object + GOBJ_DESCRIPTOR, ST06_CLASS);
  return object;
}
GUEST_FUNCTION(st06_ctor, 0x2b3c10)
GUEST_TABLE_PARENT(ST06_VTABLE, COB_VTABLE_ADDRESS);

void st06_init(GuestContext& c, u32 object, u32 kind, s32 key1, s32 key2, u32 name) {
  cobj_init(c, object, kind, key1, key2, name);
  const u32 entry = profile_current_entry(c, state_get_profile(c, 0));
  mem_store32(entry + ST06_PROFILE_CATCHES, 0);
  st06_queue_clear(c, object);
}
GUEST_FUNCTION(st06_init, 0x2b3fd0)

void st06_tick(GuestContext& c, u32 object, f32 step) {
  st06_copy_words(object + ST06_PREV_MATRIX, object + GOBJ_MATRIX, 64);
  if (mem_load8(object + ST06_REFILL_STOP) == 0) st06_gauge_add(c, object, step);
  lobj_step_events(c, object, step);
}
GUEST_FUNCTION(st06_tick, 0x2b4010)

// The class's steps run after the base's whether or not the object was enabled already. A
// player whose body the heap did not give has no sphere to set: the other steps still run.
void st06_enable(GuestContext& c, u32 object) {
  cobj_enable(c, object);
  if (const u32 body = mem_load32(object + ST06_BODY); body != 0) {
    coll_shape_set_sphere(c, body, ST06_BODY_RADIUS);
    for (u32 k = 0; k < 16; k += 4) mem_store32(body + ST06_BODY_OFFSET + k, 0);
  } else {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[st06] player 0x%08x has no body: its sphere is not set\n", object);
  }
  ptrtable_clear_target(c, mem_load32(object + ST06_PLAYER_KEY));
  if (const u32 element = mem_load32(object + ST06_BASE_ELEMENT))
    rec_comp2_set_b70(c, element + ST06_ELEMENT_COMPONENTS, 0);
  st06_queue_clear(c, object);
}
GUEST_FUNCTION(st06_enable, 0x2b4080)

void st06_update(GuestContext& c, u32 object, f32 step) {
  cobj_update(c, object, step);
  if (step > 0.0f) {
    vu0::lqc2(c, 1, object + GOBJ_MATRIX + 48);
    vu0::lqc2(c, 2, object + ST06_PREV_TRANSLATION);
    vu0::vsub(c, vu0::XYZ, 3, 1, 2);
    vu0::set_x(c, 1, fpu_div(1.0f, step));
    vu0::vmulbc(c, vu0::XYZ, 4, 3, 1, vu0::BX);
    vu0::sqc2(c, 4, object + ST06_VELOCITY);
  } else {
    for (u32 k = 0; k < 16; k += 4) mem_store32(object + ST06_VELOCITY + k, 0);
  }
  st06_copy_words(object + ST06_PREV_TRANSLATION, object + GOBJ_MATRIX + 48, 16);
  const f32 idle = st06_in_path22_phase3(c, object) == 0
                       ? fpu_add(mem_loadf(object + ST06_IDLE_TIMER), step)
                       : 0.0f;
  mem_storef(object + ST06_IDLE_TIMER, idle);
  if (idle > ST06_IDLE_LIMIT) {
    obj_vcall<void>(c, object, ST06_SLOT_RAISE, ST06_IDLE_EVENT);
    mem_store8(object + ST06_IDLE, 1);
  } else {
    mem_store8(object + ST06_IDLE, 0);
  }
  st06_flush_messages(c, object);
}
GUEST_FUNCTION(st06_update, 0x2b48a0)

u32 st06_path_state(GuestContext& c, u32 object, u32 state) {
  return lobj_component_code(c, object) == state ? lobj_component_entry(object) : 0;
}

u32 st06_in_path22_phase3(GuestContext& c, u32 object) {
  const u32 s = st06_path_state(c, object, ST06_PATH_STATE_B);
  return s != 0 && mem_load32(s + ST06_STATE22_PHASE) == 3 ? 1 : 0;
}
GUEST_FUNCTION(st06_in_path22_phase3, 0x2b45e0)

void st06_gauge_add(GuestContext&, u32 object, f32 amount) {
  const f32 g = fpu_add(mem_loadf(object + ST06_GAUGE), amount);
  mem_storef(object + ST06_GAUGE, g > 1.0f ? 1.0f : g);
}
GUEST_FUNCTION(st06_gauge_add, 0x2b46a0)

void st06_gauge_drain(GuestContext&, u32 object, f32 amount) {
  const f32 g = fpu_sub(mem_loadf(object + ST06_GAUGE), fpu_div(amount, 2.0f));
  mem_storef(object + ST06_GAUGE, g < 0.0f ? 0.0f : g);
}
GUEST_FUNCTION(st06_gauge_drain, 0x2b46d0)

// A full queue drops the message; the slot keeps its own message header, only the sender's
// payload is copied.
void st06_queue_message(GuestContext&, u32 object, u32 target, u32 message) {
  const s32 n = s32(mem_load32(object + ST06_QUEUE_COUNT));
  if (n >= s32(ST06_QUEUE_SLOTS)) return;
  const u32 slot = object + ST06_QUEUE + ST06_SLOT_BYTES * u32(n);
  mem_store32(slot + ST06_SLOT_TARGET, target);
  if (slot + ST06_SLOT_MESSAGE != message)
    st06_copy_words(slot + ST06_SLOT_MESSAGE + ST06_MSG_PAYLOAD, message + ST06_MSG_PAYLOAD, 16);
  mem_store32(object + ST06_QUEUE_COUNT, u32(n + 1));
}
GUEST_FUNCTION(st06_queue_message, 0x2b4730)

void st06_queue_clear(GuestContext&, u32 object) { mem_store32(object + ST06_QUEUE_COUNT, 0); }
GUEST_FUNCTION(st06_queue_clear, 0x2b47c0)

// The count is read again before each delivery: a message a receiver queues on this object
// goes out in the same flush. The count never exceeds the ten slots, so the walk is bounded. A
// slot without a target is skipped (the game's code would call through guest address 0), and a
// large object the spawn table no longer holds as live receives nothing.
void st06_flush_messages(GuestContext& c, u32 object) {
  for (u32 i = 0; s32(i) < s32(mem_load32(object + ST06_QUEUE_COUNT)) && i < ST06_QUEUE_SLOTS; ++i) {
    const u32 slot = object + ST06_QUEUE + ST06_SLOT_BYTES * i;
    const u32 target = mem_load32(slot + ST06_SLOT_TARGET);
    if (target == 0) continue;
    if (obj_is_kind_of(c, target, LO_CLASS) && spawntab_contains(c, target) == 0) continue;
    obj_vcall<void>(c, target, ST06_SLOT_RECEIVE, slot + ST06_SLOT_MESSAGE);
  }
  st06_queue_clear(c, object);
}
GUEST_FUNCTION(st06_flush_messages, 0x2b47d0)

}  // namespace guest
