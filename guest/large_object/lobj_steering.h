// The large object's steering record (SteeringRecord, at +1408): a steered agent that turns the
// owner toward its motion (heading mode) or flies its model toward the target (placement mode)
// under force, speed and damping limits, with the separation and avoidance terms taken from the
// other registered large objects; and the position, on-screen test and target score of any
// object the targeting code orders. Vectors are quadwords of which x, y, z are used.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- SteeringRecord ----
constexpr u32 SREC_ACTIVE = 0, SREC_MODE = 4, SREC_OWNER = 8, SREC_ROTATION = 16;
constexpr u32 SREC_LOCAL_VELOCITY = 80, SREC_SPEED_FACTOR = 96, SREC_MODEL = 100;
constexpr u32 SREC_PREV_POSITION = 112, SREC_POSITION = 128, SREC_LOOKAHEAD = 144;
constexpr u32 SREC_PREV_VELOCITY = 160, SREC_VELOCITY = 176, SREC_WORLD_VELOCITY = 192;
constexpr u32 SREC_ACCELERATION = 208, SREC_MASS = 224, SREC_MASS_FACTOR = 228, SREC_DAMPING = 232;
constexpr u32 SREC_FORCE = 240, SREC_MAX_FORCE = 256, SREC_MAX_SPEED = 260, SREC_YIELD_TO = 264;
constexpr u32 SREC_TICK_TIMER = 268, SREC_TICK = 272;
// Owner fields: the record sits at +1408, so another object's look-ahead point and yield word
// are at these offsets of that object.
constexpr u32 SREC_IN_OWNER = 1408, SREC_OWNER_LOOKAHEAD = 1552, SREC_OWNER_YIELD_TO = 1672;
constexpr u32 SREC_OWNER_MODEL = 468, SREC_OWNER_HEADING = 136, SREC_DEF_TURN_RATE = 224;
// Operations of the model object (table at its +0), beside its placement (MO_SLOT_PLACEMENT): speed
// factor, crowding value.
constexpr u32 SREC_MODEL_SPEED = 68, SREC_MODEL_CROWDING = 72;
constexpr u32 SREC_MODEL_DISPLACEMENT = 80;
// The registered large objects: head word, linked through +2304.
constexpr u32 SREC_LIST_HEAD = 0x3998bc, SREC_LIST_NEXT = 2304;

// Modes and the limits each sets.
constexpr s32 SREC_MODE_HEADING = 0, SREC_MODE_PLACE = 1;
constexpr f32 SREC_TICK_PERIOD = 0.4f, SREC_MASS_VALUE = 2.0f;
constexpr f32 SREC_DAMPING_MODES = 0.9f, SREC_DAMPING_OTHER = 0.8f;
constexpr f32 SREC_MAX_FORCE_HEADING = 100.0f, SREC_MAX_SPEED_HEADING = 50.0f;
constexpr f32 SREC_MAX_FORCE_PLACE = 170.0f, SREC_MAX_SPEED_PLACE = 130.0f;

// ---- camera fields the target geometry reads ----
constexpr u32 OTS_CAMERA_FRUSTUM = 32, OTS_CAMERA_VIEW_DIR = 1648, OTS_CAMERA_POSITION = 1680;
constexpr u32 OTS_OBJECT_POSITION = 112, OTS_COMPONENT_VOLUME = 2;
constexpr f32 OTS_NO_SCORE = 1.0e9f;  // 0x4e6e6b28

// ---- steering ----
void lobj_steer_init(GuestContext& c, u32 record, u32 owner, s32 mode);
void lobj_steer_reset(GuestContext& c, u32 record);
void lobj_steer_update(GuestContext& c, u32 record, f32 dt);
void lobj_steer_heading_step(GuestContext& c, u32 record, f32 dt);
void lobj_steer_place_step(GuestContext& c, u32 record, f32 dt);
void lobj_steer_integrate(GuestContext& c, u32 record, f32 dt);
f32 lobj_steer_pitch(GuestContext& c, u32 record);
f32 lobj_steer_bank(GuestContext& c, u32 record);
// Neighbour terms.
void lobj_steer_separation(GuestContext& c, u32 out, u32 record);
void lobj_steer_avoid(GuestContext& c, u32 out, u32 record, f32 dt);
void lobj_steer_avoid_one(GuestContext& c, u32 out, u32 record, u32 neighbour, f32 dt);

// ---- object position and target score ----
void obj_world_position(GuestContext& c, u32 out, u32 object);
void obj_screen_position(GuestContext& c, u32 out, u32 camera, u32 object);
u32 obj_is_on_screen(GuestContext& c, u32 camera, u32 object);
f32 obj_target_score(GuestContext& c, u32 object);

}  // namespace guest
