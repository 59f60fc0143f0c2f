// ScriptType12: a large object that flies itself along a keyed path track or towards a point,
// banks into its turns, keeps near the camera's view and drives its animations through an event
// table. Its track follower, the play position of a ScriptType39 track, is embedded at +2576.
// Records are guest addresses; class tables and names are the game's data, read where they lie.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- Class data ----
constexpr u32 ST12_CLASS = 0x38c670, ST12_CLASS_NAME = 0x38c710, ST12_VTABLE = 0x398270,
              ST12_INVOKERS = 0x398260, ST12_MEMBERS = 0x364610, ST12_ANIM_IDS = 0x3645e0,
              ST12_ANIM_EVENTS = 0x364550, ST12_DEACTIVATE_FN_NAME = 0x38c700,
              ST12_DAMAGE_NAME = 0x38c680;

// ---- The object record (after the LargeObject's first 2368 bytes) ----
constexpr u32 ST12_MOUNT_MATRIX = 2368;     // Mat4
constexpr u32 ST12_QUERY_VALUE = 2432;      // f32
constexpr u32 ST12_RESERVED_2436 = 2436;    // u32
constexpr u32 ST12_HEADING = 2448;          // Vec4
constexpr u32 ST12_PREV_HEADING = 2464;     // Vec4
constexpr u32 ST12_STEER_DIR = 2480;        // Vec4
constexpr u32 ST12_BANK = 2496;             // f32, radians
constexpr u32 ST12_MAX_BANK = 2500;         // f32
constexpr u32 ST12_BANK_RATE = 2504;        // f32
constexpr u32 ST12_SPEED = 2508;            // f32
constexpr u32 ST12_NEAR_SPEED = 2512;       // f32
constexpr u32 ST12_FAR_SPEED = 2516;        // f32
constexpr u32 ST12_OVERRIDE_SPEED = 2520;   // f32
constexpr u32 ST12_SAVED_NEAR_SPEED = 2524; // f32
constexpr u32 ST12_TURN_RATE = 2528;        // f32
constexpr u32 ST12_SAVED_TURN_BASE = 2532;  // f32
constexpr u32 ST12_TURN_BASE = 2536;        // f32
constexpr u32 ST12_RESERVED_2540 = 2540;    // f32
constexpr u32 ST12_PROFILE_PUSHED = 2544;   // u8
constexpr u32 ST12_SPEED_OVERRIDE = 2545;   // u8
constexpr u32 ST12_GAUGE = 2548;            // f32, 0..1
constexpr u32 ST12_ANCHOR = 2552;           // guest pointer (a ScriptType06) or 0
constexpr u32 ST12_NOTIFY = 2556;           // guest pointer to a ScriptInstance or 0
constexpr u32 ST12_TARGET_POINT = 2560;     // guest pointer to the chased Vec4, 0: the track
constexpr u32 ST12_FOLLOWER = 2576;         // TrackFollower, 96 bytes
constexpr u32 ST12_ANCHOR_POINT = 2672;     // Vec4
constexpr u32 ST12_FIXED_POINT = 2688;      // Vec4
constexpr u32 ST12_RESERVED_2704 = 2704;    // f32
constexpr u32 ST12_ANCHOR_REACHED = 2708;   // u8
constexpr u32 ST12_PROX_ARMED = 2709;       // u8
constexpr u32 ST12_PROX_DISTANCE = 2712;    // f32
constexpr u32 ST12_TRACK_OFFSET = 2720;     // Mat4
constexpr u32 ST12_OFFSET_B = 2784;         // Mat4
constexpr u32 ST12_LAST_ANCHOR_POS = 2848;  // Vec4
constexpr u32 ST12_TRAVELLED = 2864;        // f32
constexpr u32 ST12_ANIM_STATE = 2868;       // s8
constexpr u32 ST12_PENDING_EVENT = 2869;    // s8
constexpr u32 ST12_IDLE_TIMER = 2872;       // f32
constexpr u32 ST12_ANIM_STARTING = 2876;    // u8
constexpr u32 ST12_ANIM_BUSY = 2877;        // u8
constexpr u32 ST12_HANDLER_PARAM1 = 2880;   // f32
constexpr u32 ST12_HANDLER_PARAM2 = 2884;   // f32
constexpr u32 ST12_HANDLER_PARAM3 = 2888;   // f32
constexpr u32 ST12_VISIBLE = 2892;          // u8
constexpr u32 ST12_RESERVED_2912 = 2912;    // u8
constexpr u32 ST12_OUT_OF_VIEW_TIMER = 2916; // f32
constexpr u32 ST12_NEAR_DISTANCE = 2920;    // f32, also the track children's firing radius
constexpr u32 ST12_FAR_DISTANCE = 2924;     // f32
constexpr u32 ST12_INITIALISED = 2932;      // u8
constexpr u32 ST12_ACCELERATION = 2936;     // f32
constexpr u32 ST12_NEAR_SPEED_COPY = 2940;  // f32
constexpr u32 ST12_TARGET_SPEED = 2944;     // f32
constexpr u32 ST12_BYTES = 2960;

// ---- TrackFollower, 96 bytes, embedded at ST12_FOLLOWER ----
constexpr u32 TRKF_TIME = 0;          // f32, seconds since the track was set
constexpr u32 TRKF_RATE = 4;          // f32
constexpr u32 TRKF_FRAME = 16;        // Mat4, the track's frame at the current time
constexpr u32 TRKF_TRACK = 80;        // guest pointer to the ScriptType39 track or 0
constexpr u32 TRKF_OWNER = 84;        // guest pointer to the owning object
constexpr u32 TRKF_END_REPORTED = 88; // u8, 1 when no end is pending
constexpr u32 TRKF_FIRED = 89;        // u8
constexpr u32 TRKF_BYTES = 96;

// ---- More class data: method names, game constants and the operations' table slots ----
constexpr u32 ST12_METHOD_NAMES[12] = {0x38c720, 0x38c738, 0x38c748, 0x38c758,
                                       0x38c768, 0x38c778, 0x38c788, 0x38c798,
                                       0x38c7b0, 0x38c7d0, 0x38c7f0, 0x38c810};
constexpr u32 ST12_DEBUG_SWITCH = 0x39a2c4, ST12_DEBUG_FORMAT = 0x38c6a0,
              ST12_DEBUG_IN_VIEW = 0x38c6f0, ST12_DEBUG_OUT_OF_VIEW = 0x38c6f8;
// The cue the companion calls out on the named hit.
constexpr s32 ST12_DAMAGE_CUE = 72;
constexpr u32 ST12_DAMAGE_SCALE = 28;  // f32 of the selected category-21 record
constexpr u32 ST12_BODY_FLAGS = 168, ST12_BODY_FLAG_BIT = 0x20000;
constexpr u8 ST12_F488_BIT3 = 0x08;
// Operations of the object's own table (+24), by byte offset.
constexpr u32 ST12_SLOT_MOVED = 12, ST12_SLOT_PLAY_ANIM = 124, ST12_SLOT_STOP = 140,
              ST12_SLOT_RAISE = 216, ST12_SLOT_DEACTIVATED = 268, ST12_SLOT_TRACK = 424;
constexpr u32 ST12_EVENT_STOPPED = 16, ST12_EVENT_ANIM_END = 20;
// The animation end message: code 2, size 80, word +40 = 3.
constexpr u32 ST12_MSG_CODE = 4, ST12_MSG_SIZE = 6, ST12_MSG_KIND = 40;
constexpr s16 ST12_MSG_END_CODE = 2, ST12_MSG_END_SIZE = 80;
constexpr u32 ST12_MSG_END_KIND = 3;
constexpr u32 ST12_ANIM_EVENTS_PER_STATE = 12;
// Event table entries.
constexpr s8 ST12_ANIM_START_NOW = 3, ST12_ANIM_QUEUE_LOCK = 2, ST12_ANIM_QUEUE = 1;
// The bone whose position the mount matrix carries; the bone record's position quadword.
constexpr u32 ST12_MOUNT_BONE = 1, ST12_BONE_POSITION = 48;
// The large object's world matrix and its position row.
constexpr u32 ST12_WORLD_MATRIX = 48, ST12_WORLD_POSITION = 96;

// ---- Object, data model and lifecycle ----
u32 st12_ctor(GuestContext& c, u32 object);
void st12_init(GuestContext& c, u32 object, u32 kind, s32 key1, s32 key2, u32 name);
void st12_enable(GuestContext& c, u32 object);
f32 st12_query_value(GuestContext& c, u32 object);
s32 st12_apply_damage(GuestContext& c, u32 object, u32 source, u32 record, s32 amount, u32 extra);
void st12_stop(GuestContext& c, u32 object, u32 flag);
void st12_notify_deactivated(GuestContext& c, u32 object);
void st12_set_companion(GuestContext& c, u32 object, u32 companion);
void st12_reset_placement(GuestContext& c, u32 object);
void st12_die(GuestContext& c, u32 object);
void st12_set_speed_profile(GuestContext& c, u32 object);
void st12_pop_instance(GuestContext& c, u32 destination);
void st12_bind_natives(GuestContext& c);

// ---- Track follower (plain functions but for the object's operations over it) ----
u32 trackf_init(GuestContext& c, u32 r);
void trackf_advance(GuestContext& c, u32 r, f32 dt);
void trackf_get_frame(GuestContext& c, u32 r, u32 out);
void trackf_set_frame(GuestContext& c, u32 r, u32 m);
u32 trackf_get_track(GuestContext& c, u32 r);
u32 trackf_has_track(GuestContext& c, u32 r);
void trackf_set_track(GuestContext& c, u32 r, u32 track);
void trackf_finished(GuestContext& c, u32 r);
u32 trackf_fired(GuestContext& c, u32 r);
u32 trackf_owner_in_range(GuestContext& c, u32 r);
u32 st12_has_track(GuestContext& c, u32 object);
u32 st12_get_track(GuestContext& c, u32 object);
void st12_set_track(GuestContext& c, u32 object, u32 track);
void st12_set_frame(GuestContext& c, u32 object, u32 m);
void st12_get_frame_turned(GuestContext& c, u32 object, u32 out);
void st12_track_capture(GuestContext& c, u32 object);

// ---- Flight control ----
void st12_update(GuestContext& c, u32 object, f32 dt);
void st12_speed_control(GuestContext& c, u32 object, f32 dt);
void st12_approach_speed(GuestContext& c, u32 object, f32 target, f32 dt);
void st12_turn_rate_update(GuestContext& c, u32 object, f32 vmax);
void st12_keep_in_view(GuestContext& c, u32 object, f32 dt);
void st12_track_rebase(GuestContext& c, u32 object);
void st12_steer(GuestContext& c, u32 object, f32 dt);
void st12_place(GuestContext& c, u32 object, u32 position, u32 heading);
void st12_orient_from_dir(GuestContext& c, u32 object, u32 position, u32 heading, u32 out);
f32 st12_current_speed(GuestContext& c, u32 object);
void st12_mount_update(GuestContext& c, u32 object);
void st12_reference_point(GuestContext& c, u32 object, u32 out);
void st12_anchor_point_update(GuestContext& c, u32 object);
void st12_visibility_update(GuestContext& c, u32 object);
void st12_set_visible(GuestContext& c, u32 object, u8 visible);
void st12_point_before_camera(GuestContext& c, u32 out);
void st12_turn_events(GuestContext& c, u32 object, f32 dt);
void st12_debug_text(GuestContext& c, u32 object);
// The class's arccosine polynomial, its argument clamped to [-1, 1].
f32 st12_acos(f32 x);

// ---- Operations for natives and state handlers ----
void st12_set_anchor_object(GuestContext& c, u32 object, u32 anchor);
u32 st12_anchor_object(GuestContext& c, u32 object);
void st12_follow_anchor(GuestContext& c, u32 object);
void st12_follow_fixed_point(GuestContext& c, u32 object, u32 point);
void st12_stop_following(GuestContext& c, u32 object);
void st12_arm_proximity(GuestContext& c, u32 object, f32 distance);
void st12_set_speed_override(GuestContext& c, u32 object, f32 speed);
void st12_clear_speed_override(GuestContext& c, u32 object);
void st12_push_speed_profile(GuestContext& c, u32 object, f32 near_speed, f32 turn_base);
void st12_gauge_add(GuestContext& c, u32 object, f32 amount);
void st12_gauge_drain(GuestContext& c, u32 object, f32 amount);
f32 st12_gauge(GuestContext& c, u32 object);
void st12_gauge_clear(GuestContext& c, u32 object);
void st12_set_track_offset_matrix(GuestContext& c, u32 object, u32 m);
void st12_set_offset_matrix_b(GuestContext& c, u32 object, u32 m);
void st12_get_mount_matrix(GuestContext& c, u32 object, u32 out);
void st12_set_notify_instance(GuestContext& c, u32 object, u32 instance);
f32 st12_get_param_1(GuestContext& c, u32 object);
f32 st12_get_param_2(GuestContext& c, u32 object);
f32 st12_get_param_3(GuestContext& c, u32 object);
void st12_set_param_1(GuestContext& c, u32 object, f32 value);
void st12_set_param_2(GuestContext& c, u32 object, f32 value);
void st12_set_param_3(GuestContext& c, u32 object, f32 value);

// ---- Animation event machine ----
void st12_anim_event(GuestContext& c, u32 object, s32 event);
void st12_anim_event_by_id(GuestContext& c, u32 object, s32 id);
void st12_anim_start(GuestContext& c, u32 object, s32 event);
void st12_play_anim(GuestContext& c, u32 object, s32 anim, s32 a2, s32 a3, u8 t0, s32 t1, s32 t2,
                    f32 rate);
u8 st12_anim_busy(GuestContext& c, u32 object);
void st12_set_anim_busy(GuestContext& c, u32 object);
void st12_clear_anim_busy(GuestContext& c, u32 object);
u32 st12_handle_message(GuestContext& c, u32 object, u32 message);
void st12_random_event(GuestContext& c, u32 object);

} // namespace guest
