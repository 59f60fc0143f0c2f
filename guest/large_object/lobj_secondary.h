// The large object's secondary update (queued pair requests, script flags handed to the scripts),
// its model set-up, moving code and camera-relative heading, the notice and named-event
// messages, the amount counter and heal, the facing reaction and timed-hit message, the small
// accessors of the hit code and the paired action test with the PairLink it leaves in both
// model objects.
#pragma once
#include "guest/large_object/large_object.h"

namespace guest {

// ---- LargeObject fields these operations use (beyond large_object.h) ----
constexpr u32 LOSEC_TARGET_SLOT = 196, LOSEC_PAIR_SLOT = 248, LOSEC_HIT_GATE_SLOT = 236;
constexpr u32 LOSEC_HIT_NOTIFY_SLOT = 476, LOSEC_PAIR_READY_SLOT = 68, LOSEC_PAIR_SCALE_SLOT = 512;
constexpr u32 LOSEC_PAIR_REQUESTS = 2248, LOSEC_PAIR_VALUE = 2236, LOSEC_CAMERA_HEADING = 2028;
constexpr u32 LOSEC_CAMERA_INPUT = 2032, LOSEC_CAMERA_W = 2036, LOSEC_HEALTH = 1328;
constexpr u32 LOSEC_HEALTH_MAX = 1332, LOSEC_AMOUNT = 1360, LOSEC_AMOUNT_LIMIT = 1364;
constexpr u32 LOSEC_WORD4488 = 4488, LOSEC_HEADING = 136, LOSEC_ROW1 = 64, LOSEC_LINKED_HEAD = 440;
constexpr u32 LOSEC_INSTANCE = 196;  // the ScriptInstance
constexpr u32 LOSEC_CONTACT_RECORD = 1028;  // an attacker's contact-data record
constexpr u8 LOSEC_F488_STEP_COMPONENT = 0x01, LOSEC_F488_NO_TURN = 0x20, LOSEC_F488_NO_PAIR = 0x80;
constexpr u8 LOSEC_F489_NO_TURN = 0x02, LOSEC_F492_TURN_DEAD = 0x02, LOSEC_F494_PAIR_FLAG = 0x04;
constexpr u8 LOSEC_F495_NOTICE = 0x02, LOSEC_F495_UPDATED = 0x10, LOSEC_F495_CAMERA_CACHE = 0x80;
constexpr u32 LOSEC_SCRIPT_FLAG_A = 1, LOSEC_SCRIPT_FLAG_B = 2;
// Definition record fields.
constexpr u32 LOSEC_DEF_KIND = 0, LOSEC_DEF_REACH = 200, LOSEC_DEF_REAR_ARC = 260;
// Component fields.
constexpr u32 LOSEC_COMP_MEMBERS = 8, LOSEC_COMP_GROUP = 12, LOSEC_COMP_BYTES = 168;
// The state runner's "reset the input" question (its own table at +0).
constexpr u32 LOSEC_RUNNER_INPUT_SLOT = 24;
// The clearing of the behaviour's condition flags (lobj_component_clear_block), an operation of
// the class's table, in whose slot the controlled object's table holds its hand-over of flags.
constexpr u32 LOSEC_CLEAR_BLOCK_ENTRY = 0x16ae40;
// Model object: the movement-mode and set-up operations, the PairLink it carries.
constexpr u32 LOSEC_MODEL_SETUP_SLOT = 12;
constexpr u32 PLINK_FROM = 2144, PLINK_TO = 2160, PLINK_HEADING = 2176, PLINK_OTHER = 2180;
constexpr u32 PLINK_OTHER_FLAG = 2184, PLINK_ROLE = 2185, PLINK_RECORD = 2188;
// The camera (entry 0 of the object slot table).
constexpr u32 LOSEC_CAMERA_ROW1 = 1072, LOSEC_CAMERA_FLAGS = 3860;
constexpr u8 LOSEC_CAMERA_KEEP = 0x10;

// ---- PairRecord (320 bytes, one participant's side of a paired action) ----
constexpr u32 PAIRREC_VALUE_COLUMN = 80, PAIRREC_DISTANCE = 84, PAIRREC_NEAR = 88, PAIRREC_FAR = 92;
constexpr u32 PAIRREC_FACING = 96, PAIRREC_FACING_MIN = 100, PAIRREC_FACING_MAX = 104;
constexpr u32 PAIRREC_EVENTS = 180, PAIRREC_EVENT_COUNT = 212, PAIRREC_GROUND_TOLERANCE = 296;

// ---- Contact-data record and message fields read here ----
constexpr u32 LOSEC_DATA_REAR_COLUMN = 140, LOSEC_DATA_QUADRANT_COLUMN = 144;
constexpr u32 LOSEC_DATA_SAME_SIDE = 84, LOSEC_DATA_OTHER_SIDE = 88;
constexpr u32 LOSEC_MSG_OBJECT = 32, LOSEC_MSG_SECOND = 36, LOSEC_MSG_AMOUNT = 36, LOSEC_MSG_RECORD = 40;
constexpr u32 LOSEC_MSG_FLAGS = 44, LOSEC_MSG_SUBCODE = 48, LOSEC_MSG_HAS_DIRECTION = 52;
constexpr u32 LOSEC_MSG_VECTOR = 64, LOSEC_MSG_DIRECTION = 80;

// ---- Game data ----
constexpr u32 LOSEC_FLAG_A_FUNCTION = 0x36eda0, LOSEC_FLAG_A_EVENT = 0x36edb0;
constexpr u32 LOSEC_FLAG_A_KEY = 0x36edc0, LOSEC_FLAG_B_FUNCTION = 0x36edd8;
constexpr u32 LOSEC_FLAG_B_EVENT = 0x36ede8;
constexpr u32 LOSEC_CAMERA_W_TOLERANCE = 0x399198, LOSEC_CAMERA_ANGLE_TOLERANCE = 0x39919c;
constexpr u32 LOSEC_GROUP_EVENT = 0x36eb30, LOSEC_APPROACHED_FUNCTION = 0x36eb50;
constexpr u32 LOSEC_NAMED_FORMAT = 0x36eb60, LOSEC_NAMED_MEMBER_FORMAT = 0x36eb70;
constexpr u32 LOSEC_NAMED2_FORMAT = 0x36eb88, LOSEC_NAMED2_MEMBER_FORMAT = 0x36eba0;
constexpr u32 LOSEC_SPENT_EVENT = 0x36eb10, LOSEC_TIMED_HIT_FUNCTION = 0x36eb08;
constexpr u32 LOSEC_COLLISION_POOL = 0x3a9710;

// Secondary update and script flags.
void lobj_secondary_update(GuestContext& c, u32 object, f32 dt);
void lobj_script_flags_flush(GuestContext& c, u32 object);
// Model set-up, moving code and camera-relative heading.
void lobj_model_setup(GuestContext& c, u32 object, u32 table);
u32 lobj_moving_code(GuestContext& c, u32 object);
f32 lobj_camera_heading(GuestContext& c, u32 object, f32 x, f32 y, f32 w);
// Notice and named-event messages.
void lobj_msg_attacked(GuestContext& c, u32 object, u32 message);
void lobj_msg_approached(GuestContext& c, u32 object, u32 message);
void lobj_msg_named_event(GuestContext& c, u32 object, u32 message);
void lobj_msg_named_event2(GuestContext& c, u32 object, u32 message);
// Amount counter and heal.
u32 lobj_amount_at_least(GuestContext& c, u32 object, s32 value);
u32 lobj_amount_full(GuestContext& c, u32 object);
u32 lobj_amount_spend(GuestContext& c, u32 object, s32 amount);
u32 lobj_heal(GuestContext& c, u32 object, u32 unused, s32 amount);
// Facing reaction and timed-hit message.
void lobj_face_attacker(GuestContext& c, u32 object, u32 hitter, u32 flags);
void lobj_hit_message_timed(GuestContext& c, u32 object, u32 message);
// Small accessors of the hit code.
u32 lobj_get_flag491_bit0(GuestContext& c, u32 object);
u32 lobj_timer2228_running(GuestContext& c, u32 object);
u32 lobj_get_word4488(GuestContext& c, u32 object);
void lobj_component_byte_clear(GuestContext& c, u32 object, s32 index);
// Paired action test.
u32 lobj_pair_action_test(GuestContext& c, u32 initiator, u32 partner, u32 action_class);

}  // namespace guest
