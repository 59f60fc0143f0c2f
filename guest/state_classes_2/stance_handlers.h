// Parameter-reading state kinds of the second group: the stance of pad-controlled objects (its
// animation progress, one-shot action, turn toward the target, stick direction signals and the
// group-centre range signals), the spin, the distance-driven value task, the follow-target
// kind (planning through the navigation resource, catch-up placement, the jump point), the
// face-target kind, the jump to a marked point and the segment traverse.
//
// State operations take (handler, runner[, time step]) and return -1; they find their state
// data object D through the runner (guest/state_handlers/handler_support.h). Read-fields takes
// (D, state record) and returns 1 when every field was read.
#pragma once
#include "runtime/core/guest.h"

namespace guest {
namespace state_classes_2 {

// ---- StanceHandler (48 bytes; table 0x396778) ----
constexpr u32 STH_BYTES = 48, STH_VTABLE_ADDRESS = 0x396778, STH_DESCRIPTOR = 0x389e30;
constexpr u32 STH_ANIM = 8, STH_RATE = 12, STH_FLAG = 16, STH_ARG = 20, STH_LOCK = 24;
constexpr u32 STH_NO_PROGRESS = 25, STH_DURATION = 28, STH_START_TIME = 32, STH_FIRED = 36;
constexpr u32 STH_HEADING_OFFSET = 40, STH_HOLD = 44;
constexpr f32 STH_DEFAULT_DURATION = 3000.0f;
// The object: heading lock, animation progress, the range thresholds, the group component
// (its word +8), the record that receives the group centre (+16), the chained input objects.
constexpr u32 STH_OBJ_LOCK = 144, STH_OBJ_PROGRESS = 3516, STH_OBJ_THRESHOLDS = 1336;
constexpr u32 STH_OBJ_GROUP_RECORD = 1720, STH_RECORD_GROUP = 8;
constexpr u32 STH_OBJ_CENTRE_RECORD = 1744, STH_CENTRE_POINT = 16;
constexpr u32 STH_OBJ_OP_ACTION = 96, STH_OBJ_OP_TARGET = 196;
// Group object: member count (at most 8) and {member, key} entries.
constexpr u32 STH_GROUP_COUNT = 212, STH_GROUP_ENTRIES = 216, STH_GROUP_ENTRY_BYTES = 8;
constexpr u32 STH_GROUP_MAX = 8;
// Queries and signals.
constexpr u32 STH_QUERY_ACTION_A = 108, STH_QUERY_ACTION_B = 274, STH_SIGNAL_FIRED = 278;
constexpr u32 STH_QUERY_GROUP_A = 239, STH_QUERY_GROUP_B = 240, STH_QUERY_GROUP_C = 241;
constexpr u32 STH_QUERY_GROUP_D = 242, STH_QUERY_GROUP_E = 243;
constexpr u32 STH_SIGNAL_RANGE[3] = {153, 154, 155};
constexpr u32 STH_SIGNAL_DIRECTION = 211, STH_DIR_LEFT = 212, STH_DIR_RIGHT = 213;
constexpr u32 STH_DIR_AHEAD = 214, STH_DIR_BEHIND = 215;
constexpr f32 STH_TRIGGER_LEVEL = 0.75f, STH_HOLD_ON = 1.0f, STH_HOLD_OFF = 16.0f;
// The frame clock's accumulated time (game data word).
constexpr u32 STH_CLOCK_TIME = 0x39991c;

// ---- SpinHandler (28 bytes; table 0x396848) ----
constexpr u32 SPH_BYTES = 28, SPH_VTABLE_ADDRESS = 0x396848, SPH_DESCRIPTOR = 0x389e78;
constexpr u32 SPH_ANIM = 8, SPH_RATE = 12, SPH_FLAG = 16, SPH_TURN_RATE = 20, SPH_ARG = 24;

// ---- DistanceValueTask (a task-pool node of kind 27, table 0x396838) ----
constexpr u32 DVT_VTABLE_ADDRESS = 0x396838;
constexpr u16 DVT_KIND = 27;
constexpr u32 DVT_TARGET = 20, DVT_VALUE_NEAR = 24, DVT_VALUE_FAR = 28, DVT_NEAR = 32;
constexpr u32 DVT_FAR = 36, DVT_BYTES = 40;
constexpr u32 DVT_PROXY_CLASS = 0x36df28, DVT_PROXY_HANDLE = 208, DVT_COMPONENT_KEY = 2;
constexpr u32 DVT_COMPONENT_RECORD = 32;
// The controller set's camera position and the offset added to it.
constexpr u32 DVT_SET_EYE = 1984, DVT_SET_EYE_OFFSET = 3728;

// ---- FollowTargetHandler (96 bytes; table 0x3968b8) ----
constexpr u32 FTG_BYTES = 96, FTG_VTABLE_ADDRESS = 0x3968b8, FTG_DESCRIPTOR = 0x389ee8;
constexpr u32 FTG_ANIM = 8, FTG_ANIM_NEAR = 12, FTG_ANIM_MIDDLE = 16, FTG_ANIM_FAR = 20;
constexpr u32 FTG_RATE = 24, FTG_KEY = 28, FTG_NEAR = 32, FTG_FAR = 36, FTG_ARG = 40;
constexpr u32 FTG_FLAG = 44, FTG_HEADING_OFFSET = 48, FTG_REPLAN = 52, FTG_MODE = 56;
constexpr u32 FTG_HEADING = 60, FTG_PLAN_TARGET = 64, FTG_WAYPOINT = 80;
constexpr f32 FTG_NEAR_DEFAULT = 1.0f, FTG_FAR_DEFAULT = 5.0f;
// Plan results (the navigation query's codes).
constexpr u32 FTG_MODE_ROUTE = 1, FTG_MODE_OFF_START = 3, FTG_MODE_EVENT_FIRST = 4;
constexpr u32 FTG_MODE_EVENT_LAST = 7, FTG_MODE_GOAL_OFF = 6;
// Constants of the update.
constexpr f32 FTG_LIFT = 7.3f, FTG_REPLAN_DISTANCE = 1.0f, FTG_REPLAN_BASE = 0.25f;
constexpr f32 FTG_SPEED_GATE = 0.2f, FTG_CLIMB = 3.0f, FTG_TURN_GATE = 1.0f;
constexpr f32 FTG_PLACE_WINDOW = 1.0f;
constexpr u32 FTG_MODEL_SLOT_SKIP = 15, FTG_CUE_CATCH_UP = 54;
constexpr u32 FTG_SIGNAL_PATH_EVENT = 18, FTG_SIGNAL_PATH_END = 19, FTG_SIGNAL_TURNING = 209;
constexpr u32 FTG_SIGNAL_THRESHOLD = 291, FTG_QUERY_JUMP_A = 292, FTG_QUERY_JUMP_B = 291;
constexpr u32 FTG_CATCH_UP_RANGE = 0x399404, FTG_CATCH_UP_HEIGHT = 0x399408;  // f32 game data
// The object: velocity, reach radius, jump point, the place operation and operation +500.
constexpr u32 FTG_OBJ_VELOCITY = 2000, FTG_OBJ_REACH = 1340, FTG_OBJ_JUMP_POINT = 1968;
constexpr u32 FTG_OBJ_OP_PLACE = 80, FTG_OBJ_OP_500 = 500, FTG_OBJ_HOLDER = 2268;
constexpr u32 FTG_LDEF_SIZE = 168, FTG_LDEF_HEIGHT = 172, FTG_LDEF_THRESHOLD = 332;
constexpr u8 FTG_F494_JUMP_POINT = 0x40;
constexpr u32 FTG_CLASS_TAGGED = 0x36e080;

// ---- FaceTargetHandler (40 bytes; table 0x3968f0) ----
constexpr u32 FCE_BYTES = 40, FCE_VTABLE_ADDRESS = 0x3968f0, FCE_DESCRIPTOR = 0x389f20;
constexpr u32 FCE_ANIM = 8, FCE_RATE = 12, FCE_FLAG = 16, FCE_KEY = 20, FCE_ARG = 24;
constexpr u32 FCE_FLAG28 = 28, FCE_HEADING_OFFSET = 32, FCE_MIRROR = 36, FCE_ARRIVED = 37;
// The target sources' jump table (eight words of game data) and its function's extent.
constexpr u32 FCE_SOURCES = 0x389f00, FCE_SOURCE_COUNT = 8;
constexpr u32 FCE_SOURCE_TAG_LIMIT = 144, FCE_COMPONENT_POINT = 224, FCE_QUERY_POINT = 16;
constexpr u32 FCE_COMPONENT_ORDER = 16, FCE_COMPONENT_SCRIPT = 4, FCE_COMPONENT_CENTRE = 28;

// ---- JumpToPointHandler (112 bytes; table 0x396920) ----
constexpr u32 JTP_BYTES = 112, JTP_VTABLE_ADDRESS = 0x396920, JTP_DESCRIPTOR = 0x389f30;
constexpr u32 JTP_ANIM = 8, JTP_VELOCITY = 16, JTP_VELOCITY_Z = 24, JTP_START = 32;
constexpr u32 JTP_TARGET = 48, JTP_GRAVITY = 64, JTP_FLIGHT = 68, JTP_FLAG = 72, JTP_RATE = 76;
constexpr u32 JTP_TIME = 80, JTP_EXACT = 84, JTP_V_LIMIT = 88, JTP_H_LIMIT = 92, JTP_ARG = 96;
constexpr u32 JTP_OBJ_POINT_A = 1952, JTP_OBJ_POINT_B = 1968;
constexpr u8 JTP_F494_POINT_A = 0x20, JTP_F494_POINT_B = 0x40, JTP_F494_JUMPING = 0x02;
constexpr u32 JTP_SIGNAL_FALLING = 157, JTP_SIGNAL_TIME_UP = 16, JTP_FLAG_FALLING = 0;

// ---- SegmentTraverseHandler ----
constexpr u32 SGT_DESCRIPTOR = 0x38ad60;
constexpr u32 SGT_ANIM = 8, SGT_ANIM_APPROACH = 12, SGT_ANIM_TRAVERSE = 16, SGT_ANIM_HOLD = 20;
constexpr u32 SGT_RATE = 24, SGT_ARG = 28, SGT_APPROACH_TIME = 32, SGT_HOLD_TIME = 36;
constexpr u32 SGT_PHASE = 40, SGT_PHASE_TIME = 44, SGT_DISTANCE = 48, SGT_ORIGIN = 64;
constexpr u32 SGT_SEG_START = 80, SGT_SEG_END = 96;
constexpr s32 SGT_PHASE_APPROACH = 0, SGT_PHASE_TRAVERSE = 1, SGT_PHASE_HOLD = 2;
constexpr s32 SGT_PHASE_DONE = 3;
constexpr u32 SGT_SIGNAL_MOVING = 19;
// ResSegment: start and end points, enabled byte.
constexpr u32 RSEG_START = 8, RSEG_END = 28, RSEG_ENABLED = 40;

}  // namespace state_classes_2

// Stance.
u32 sth_read_fields(GuestContext& c, u32 d, u32 state);
s32 sth_enter(GuestContext& c, u32 handler, u32 runner);
s32 sth_stop_rumble(GuestContext& c, u32 handler, u32 runner);
u32 sth_get_descriptor(GuestContext& c, u32 d);
s32 sth_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 sth_group_range_update(GuestContext& c, u32 handler, u32 runner);
// Spin and the distance-driven value task.
s32 sph_enter(GuestContext& c, u32 handler, u32 runner);
s32 sph_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 sph_read_fields(GuestContext& c, u32 d, u32 state);
u32 sph_get_descriptor(GuestContext& c, u32 d);
u32 dvt_create(GuestContext& c, u32 target, u32 owner, f32 value_near, f32 value_far,
               f32 near_distance, f32 far_distance);
void dvt_step(GuestContext& c, u32 node);
// Follow target.
s32 ftg_enter(GuestContext& c, u32 handler, u32 runner);
s32 ftg_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 ftg_motion_step(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 ftg_read_fields(GuestContext& c, u32 d, u32 state);
u32 ftg_get_descriptor(GuestContext& c, u32 d);
// Face target.
s32 fce_enter(GuestContext& c, u32 handler, u32 runner);
s32 fce_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 fce_motion_step(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 fce_leave(GuestContext& c, u32 handler, u32 runner);
u32 fce_read_fields(GuestContext& c, u32 d, u32 state);
u32 fce_get_descriptor(GuestContext& c, u32 d);
// Jump to point.
s32 jtp_enter(GuestContext& c, u32 handler, u32 runner);
s32 jtp_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 jtp_motion_step(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 jtp_leave(GuestContext& c, u32 handler, u32 runner);
void jtp_launch_velocity(GuestContext& c, u32 handler, u32 runner);
u32 jtp_read_fields(GuestContext& c, u32 d, u32 state);
u32 jtp_get_descriptor(GuestContext& c, u32 d);
// Segment traverse.
u32 sgt_read_fields(GuestContext& c, u32 d, u32 state);
s32 sgt_enter(GuestContext& c, u32 handler, u32 runner);
s32 sgt_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 sgt_get_descriptor(GuestContext& c, u32 d);

}  // namespace guest
