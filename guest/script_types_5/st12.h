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

} // namespace guest
