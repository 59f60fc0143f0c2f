// Script object types, fourth group: the ScriptType classes the game's scripts create by
// class-name hash, on one class frame (constructor identity, the pooled per-frame callbacks of
// an enabled object, teardown, natives bound by name). Records are guest addresses; class tables,
// descriptors, strings and member-pointer constants are the game's data, read where they lie.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- the class frame ----
// The per-frame callback pool (188-byte elements) every pooled class of the group joins.
constexpr u32 ST4_CALLBACK_POOL = 0x3a99e0;
// Table operations of a scriptable object the frame calls (byte offsets in the table at +24).
constexpr u32 ST4_SLOT_ENABLE = 60, ST4_SLOT_DISABLE = 64, ST4_SLOT_IS_ENABLED = 68;

// One callback a pooled class registers: the phase (0..6) and the address of its 12-byte
// member-pointer constant in the game's data.
struct St4Callback {
  u32 phase;
  u32 member;
};

// The object's own is-enabled operation (table slot +68).
bool st4_is_enabled(GuestContext& c, u32 object);
// Enable of a pooled class: unless enabled, the scriptable enable, then one element of the
// callback pool with the class's callbacks in their phases, attached to the object. An
// exhausted pool leaves the object enabled with no element (pool word 0).
void st4_pooled_enable(GuestContext& c, u32 object, u32 pool_word, const St4Callback* callbacks,
                       u32 count);
// Disable of a pooled class: when enabled, the scriptable disable, then the element detached
// and given back at once.
void st4_pooled_disable(GuestContext& c, u32 object, u32 pool_word);
// Teardown of a pooled class: the object's lists emptied (the element's link with them), then
// the element given back without a separate detach.
void st4_pooled_teardown(GuestContext& c, u32 object, u32 pool_word);
// Binders bind through `bind_class_methods` (guest/script_types_1): each block reads the loaded
// image word again, and a binding the heap cannot supply is skipped.

// ---- ScriptType06: the player character (a ControlledObject) ----
constexpr u32 ST06_VTABLE = 0x396960, ST06_CLASS = 0x389f48, ST06_INVOKERS = 0x396950,
              ST06_CLASS_NAME = 0x389fe0, ST06_MEMBERS = 0x3638c0, ST06_BYTES = 5488;
constexpr u32 ST06_METHOD_COUNT = 21;
constexpr u32 ST06_METHOD_NAMES[ST06_METHOD_COUNT] = {
    0x38a000, 0x38a020, 0x38a040, 0x38a060, 0x38a080, 0x38a0a0, 0x38a0c0,
    0x38a0d8, 0x38a0e8, 0x38a0f8, 0x38a108, 0x38a118, 0x38a128, 0x38a138,
    0x38a148, 0x38a158, 0x38a170, 0x38a180, 0x38a1a0, 0x38a1c0, 0x38a1e0};
// Base-class fields the class uses.
constexpr u32 ST06_BASE_ELEMENT = 340, ST06_BODY = 344, ST06_HEALTH = 1328, ST06_LINKED = 2264,
              ST06_PLAYER_KEY = 3540;
// Own fields.
constexpr u32 ST06_GAUGE = 4816, ST06_IDLE_TIMER = 4820, ST06_IDLE = 4824, ST06_B4825 = 4825,
              ST06_CAUGHT = 4826, ST06_B4827 = 4827, ST06_B4828 = 4828, ST06_B4829 = 4829,
              ST06_REFILL_STOP = 4830, ST06_B4831 = 4831, ST06_VELOCITY = 4832,
              ST06_PAIR = 4848, ST06_PREV_MATRIX = 4864, ST06_PREV_TRANSLATION = 4944,
              ST06_QUEUE_COUNT = 4960, ST06_QUEUE = 4964;
constexpr u32 ST06_QUEUE_SLOTS = 10, ST06_SLOT_BYTES = 52, ST06_SLOT_TARGET = 0, ST06_SLOT_MESSAGE = 4;
// The queued message (code 20, 48 bytes) and the tables its constructor chain writes.
constexpr u32 ST06_MSG_TABLE = 0x396890, ST06_MSG_BASE_TABLE_A = 0x3928d0,
              ST06_MSG_BASE_TABLE_B = 0x395420, ST06_MSG_BASE_TABLE_C = 0x3928c0;
constexpr u32 ST06_MSG_CODE_AT = 4, ST06_MSG_SIZE_AT = 6, ST06_MSG_WORDS = 8, ST06_MSG_PAYLOAD = 32;
constexpr u16 ST06_MSG_CODE = 20, ST06_MSG_SIZE = 48;
// Path state objects of the movement component: state 22 and state 21 fields.
constexpr u32 ST06_STATE_RATE = 20, ST06_STATE22_PHASE = 444, ST06_STATE22_DEADLINE = 496,
              ST06_STATE22_PHASE_START = 500, ST06_STATE22_COMMAND = 504,
              ST06_STATE21_PHASE = 300, ST06_STATE21_DEADLINE = 340;
constexpr u32 ST06_PATH_STATE_A = 21, ST06_PATH_STATE_B = 22;
// Table operations of the object the class calls.
constexpr u32 ST06_SLOT_RECEIVE = 32, ST06_SLOT_DIE = 160, ST06_SLOT_RAISE = 216,
              ST06_SLOT_COMPONENT_DRIVEN = 416, ST06_SLOT_TIMELINE = 424;
constexpr u32 ST06_IDLE_EVENT = 279, ST06_COMMAND_STOP = 60;
// The catches counted in the current profile entry.
constexpr u32 ST06_PROFILE_CATCHES = 52;
// Game data the class reads: strings, the hit source's class, the phase length, the clock.
constexpr u32 ST06_HIT_SOURCE_CLASS = 0x38c670, ST06_NAME_HIT_CUE = 0x389f50,
              ST06_NAME_CONTROL = 0x389f80, ST06_RECORD_NAME_A = 0x389f68,
              ST06_RECORD_NAME_B = 0x389f70, ST06_FN_CAUGHT = 0x389f98, ST06_FN_B4827 = 0x389fa8,
              ST06_FN_LEAVE_PHASE3 = 0x389fc0, ST06_PHASE3_LENGTH = 0x39940c,
              ST06_CLOCK = 0x399928;

u32 st06_ctor(GuestContext& c, u32 object);
// The controlled object's initialisation with the arguments given (model argument, the two keys
// of the kind resource, definition name), then the class's own.
void st06_init(GuestContext& c, u32 object, u32 kind, s32 key1, s32 key2, u32 name);
void st06_tick(GuestContext& c, u32 object, f32 step);
void st06_enable(GuestContext& c, u32 object);
void st06_update(GuestContext& c, u32 object, f32 step);
u32 st06_in_path22_phase3(GuestContext& c, u32 object);
void st06_gauge_add(GuestContext& c, u32 object, f32 amount);
void st06_gauge_drain(GuestContext& c, u32 object, f32 amount);
void st06_queue_message(GuestContext& c, u32 object, u32 target, u32 message);
void st06_queue_clear(GuestContext& c, u32 object);
void st06_flush_messages(GuestContext& c, u32 object);
// The current path state object when the movement component is in `state`, else 0.
u32 st06_path_state(GuestContext& c, u32 object, u32 state);

s32 st06_apply_damage(GuestContext& c, u32 object, u32 source, u32 record, s32 amount, u32 extra);
void st06_die(GuestContext& c, u32 object);
void st06_kill(GuestContext& c, u32 object);
void st06_follow_path(GuestContext& c, u32 object, u32 path, u32 mode, f32 time);
void st06_sync_path_triggers(GuestContext& c, u32 object, u32 path, f32 time);
u32 st06_handle_command(GuestContext& c, u32 object, u32 record, u32 a2, u32 a3);
void st06_set_caught(GuestContext& c, u32 object, u8 value);
f32 st06_path_rate(GuestContext& c, u32 object);
void st06_set_b4827(GuestContext& c, u32 object, u8 value);
void st06_set_b4828(GuestContext& c, u32 object, u8 value);
void st06_set_b4830(GuestContext& c, u32 object);
void st06_clear_b4830(GuestContext& c, u32 object);
void st06_set_b4831(GuestContext& c, u32 object);
void st06_set_pair4848(GuestContext& c, u32 object, u32 from);
void st06_get_pair4848(GuestContext& c, u32 object, u32 to);
void st06_get_prev_matrix(GuestContext& c, u32 object, u32 to);

void st06_native_set_b4825(GuestContext& c, u32 object);
void st06_native_phase0(GuestContext& c, u32 object);
void st06_native_phase1(GuestContext& c, u32 object);
void st06_native_phase2(GuestContext& c, u32 object);
void st06_native_phase3(GuestContext& c, u32 object);
void st06_native_cue(GuestContext& c, u32 object);
void st06_native_linked_cue(GuestContext& c, u32 object);
void st06_bind_natives(GuestContext& c);

// ---- ScriptType39: the timed path ----
// Keys from ScriptType41 objects, three cubic curves of x, y and z over time, an optional
// path-to-world transform, and a time-sorted list of trigger objects (the ScriptType42 family).
constexpr u32 ST39_VTABLE = 0x396bf0, ST39_CLASS = 0x38a338, ST39_CLASS_NAME = 0x38a360,
              ST39_INVOKERS = 0x396be0, ST39_MEMBERS = 0x363a60, ST39_BYTES = 5248;
constexpr u32 ST39_METHOD_COUNT = 8;
constexpr u32 ST39_METHOD_NAMES[ST39_METHOD_COUNT] = {0x38a380, 0x38a398, 0x38a3a8, 0x38a3b8,
                                                      0x38a3d0, 0x38a3f0, 0x38a410, 0x38a420};
constexpr u32 ST39_CALLBACK = 208, ST39_KEY_COUNT = 244, ST39_KEY_TIMES = 248, ST39_KEY_X = 760,
              ST39_KEY_Y = 1272, ST39_KEY_Z = 1784, ST39_KEY_PARAMS = 2296,
              ST39_START_SLOPES = 2816, ST39_END_SLOPES = 2832, ST39_CURVE_X = 2848,
              ST39_CURVE_Y = 3620, ST39_CURVE_Z = 4392, ST39_BUILT = 5164,
              ST39_TRANSFORM_ON = 5165, ST39_TRANSFORM = 5168, ST39_SPARE = 5232,
              ST39_END_LISTENER = 5236, ST39_TRIGGERS = 5240;
constexpr u32 ST39_KEY_LIMIT = 128;
// The callback record at +208: words +0..+16, the word +20 (4), the member pointer at +24.
constexpr u32 ST39_CB_WORD20 = 20, ST39_CB_MEMBER = 24, ST39_CB_WORD20_VALUE = 4;
constexpr u32 ST39_NULL_MEMBER = 0x39a388, ST39_CALLBACK_MEMBER = 0x363a50,
              ST39_CALLBACK_REGISTRY = 0x3a9740, ST39_REGISTRY_SLOT_ADD = 8;
// Trigger objects: next link, time, and the operations the path calls.
constexpr u32 ST39_TRIGGER_NEXT = 208, ST39_TRIGGER_TIME = 212;
constexpr u32 ST39_TRIGGER_SLOT_ENABLED = 68, ST39_TRIGGER_SLOT_FIRE = 76,
              ST39_TRIGGER_SLOT_UPDATE = 80;
// The script function the end listener is told by, the debug switch and the turn constants.
constexpr u32 ST39_FN_END = 0x38a340, ST39_DEBUG_SWITCH = 0x39a264;
constexpr u32 ST39_TURN_LOOKAHEAD = 0x39a260, ST39_TURN_AHEAD = 0x399418,
              ST39_TURN_BEHIND = 0x39941c, ST39_TURN_EXPONENT = 0x399414,
              ST39_TURN_SCALE = 0x399410;
constexpr u32 ST41_CLASS = 0x38aad8;

u32 st39_ctor(GuestContext& c, u32 object);
void st39_enable(GuestContext& c, u32 object);
void st39_disable(GuestContext& c, u32 object);
void st39_teardown(GuestContext& c, u32 object);
u32 st39_attach_callback(GuestContext& c, u32 object);
void st39_reset_transform(GuestContext& c, u32 object);
void st39_set_end_listener(GuestContext& c, u32 object, u32 listener);
u32 st39_transform_enabled(GuestContext& c, u32 object);
void st39_eval_position(GuestContext& c, u32 out, u32 path, f32 t);
void st39_eval_raw_pos_tangent(GuestContext& c, u32 path, u32 position, u32 slope, f32 t);
void st39_eval_pos_tangent(GuestContext& c, u32 path, u32 position, u32 slope, f32 t);
void st39_frame_transform(GuestContext& c, u32 path, u32 m, f32 t);
f32 st39_end_time(GuestContext& c, u32 path);
void st39_key_position(GuestContext& c, u32 out, u32 path, s32 index);
void st39_debug_sample(GuestContext& c, u32 path);
void st39_anchor(GuestContext& c, u32 path, u32 m);
void st39_anchor_from_copy(GuestContext& c, u32 path, u32 m);
f32 st39_turn_amount(GuestContext& c, u32 path, f32 t);
void st39_insert_trigger(GuestContext& c, u32 path, u32 trigger);
void st39_remove_trigger(GuestContext& c, u32 path, u32 trigger);
void st39_fire_children_in_range(GuestContext& c, u32 path, u32 value, f32 t0, f32 t1);
void st39_update_triggers(GuestContext& c, u32 path, u32 value, f32 t0, f32 t1);
f32 st39_nearest_time(GuestContext& c, u32 path, u32 position);
void st39_clear_keys(GuestContext& c, u32 path);
void st39_set_start_slopes(GuestContext& c, u32 path);
void st39_set_end_slopes(GuestContext& c, u32 path);
void st39_build_curves(GuestContext& c, u32 path);
void st39_add_key_object(GuestContext& c, u32 path);
void st39_set_key_param(GuestContext& c, u32 path);
void st39_set_transform_enabled(GuestContext& c, u32 path);
void st39_bind_natives(GuestContext& c);

// ---- ScriptType40: a timed path with a sample time and two spans ----
constexpr u32 ST40_VTABLE = 0x396c50, ST40_CLASS = 0x38a440, ST40_CLASS_NAME = 0x38a450,
              ST40_INVOKERS = 0x396c38, ST40_MEMBERS = 0x363ae0, ST40_BYTES = 5264;
constexpr u32 ST40_METHOD_COUNT = 10;
constexpr u32 ST40_METHOD_NAMES[ST40_METHOD_COUNT] = {0x38a470, 0x38a488, 0x38a498, 0x38a4a8,
                                                      0x38a4c0, 0x38a4e0, 0x38a500, 0x38a510,
                                                      0x38a530, 0x38a550};
constexpr u32 ST40_SAMPLE_TIME = 5248, ST40_SPAN_A = 5252, ST40_SPAN_B = 5256, ST40_SPARE = 5260;

u32 st40_ctor(GuestContext& c, u32 object);
void st40_set_sample_time(GuestContext& c, u32 object);
void st40_set_spans(GuestContext& c, u32 object);
void st40_bind_natives(GuestContext& c);

// ---- ScriptType41: a path key (a ScriptType42-family trigger object) ----
constexpr u32 ST41_VTABLE = 0x396e60, ST41_CLASS_NAME = 0x38aae0, ST41_METHOD_NAME = 0x38aaf8,
              ST41_INVOKERS = 0x396e50, ST41_MEMBER = 0x363c30, ST41_BYTES = 240;
constexpr u32 ST41_STEP = 212, ST41_PARAM_A = 224, ST41_PARAM_B = 228;

u32 st41_ctor(GuestContext& c, u32 object);
void st41_set_key(GuestContext& c, u32 object);
void st41_bind_natives(GuestContext& c);

}  // namespace guest
