// State-handler classes of the second group that fire, charge and aim: the stream-fire and
// charge-and-aim states of the pad-driven kind (ScriptType06), the wander-turn and
// timed-interaction states of large objects, the target-charge, target stream-fire, scatter-aim,
// partner-code and mode-request states of the aiming kind (ScriptType12), and the face-motion
// state. Each is a parameter-reading state kind: D is the current state's data object, found
// through the runner (guest/state_handlers/handler_support.h); operations take (handler, runner[,
// time step]) and return -1.
#pragma once
#include "runtime/core/guest.h"

namespace guest {
namespace fire_handlers {

// ---- The common head of the states' data objects ----
constexpr u32 FH_FLAGS = 4, FH_ANIM = 8, FH_ANIM_RATE = 12, FH_ANIM_FLAG = 16, FH_ANIM_ARG = 20;

// ---- StreamFireHandler (D fields) ----
constexpr u32 SFH_SPAWN_DEF = 24, SFH_BONE = 28, SFH_VISIT_DEF = 32, SFH_SPAWN_TIMER = 36;
constexpr u32 SFH_RUMBLE_TIMER = 40, SFH_EFFECT = 44, SFH_SOUND = 48, SFH_WORD52 = 52;
constexpr u32 SFH_WORD56 = 56, SFH_CUE_DONE = 60;
constexpr u32 SFH_DESCRIPTOR = 0x38a6b0;

// ---- ChargeAimHandler (D fields) ----
constexpr u32 CAH_SOUND = 24, CAH_WORD28 = 28, CAH_WORD32 = 32;
constexpr u32 CAH_DESCRIPTOR = 0x38a6d0;

// ---- WanderTurnHandler (D fields) ----
constexpr u32 WTH_PROBE_FLAG = 24, WTH_TIMER = 28, WTH_RATE = 32, WTH_POINT = 48;
constexpr u32 WTH_HAVE_POINT = 64;
constexpr u32 WTH_DESCRIPTOR = 0x38aa70;
// The game's data: shortest and longest draw time, probe length (f32).
constexpr u32 WTH_DRAW_MIN = 0x399420, WTH_DRAW_MAX = 0x399424, WTH_PROBE_LENGTH = 0x399428;

// ---- TimedInteractHandler (D fields) ----
constexpr u32 TIH_BYTE24 = 24, TIH_SOUND_ID = 28, TIH_WORD32 = 32, TIH_WORD36 = 36;
constexpr u32 TIH_ELAPSED = 40, TIH_DURATION = 44, TIH_END = 48, TIH_NEXT_PULSE = 52;
constexpr u32 TIH_PARTNER = 56;
constexpr u32 TIH_DESCRIPTOR = 0x38aac0;
constexpr u32 TIH_START_NAME = 0x38aa80, TIH_ABORT_NAME = 0x38aaa0;  // script function names
// Phase bits of the flags word.
constexpr u32 TIH_BIT_WAIT = 0, TIH_BIT_SETTLE = 1, TIH_BIT_PULSES = 2;
// The sound record (data-table category 8): bank, start event, completion event.
constexpr u32 TIH_SOUND_TABLE = 8, TIH_SREC_BANK = 12, TIH_SREC_START = 16, TIH_SREC_DONE = 28;

// ---- TargetChargeHandler (D fields) ----
constexpr u32 TCH_SOUND = 24, TCH_WORD28 = 28, TCH_WORD32 = 32;
constexpr u32 TCH_DESCRIPTOR = 0x38c5f0;

// ---- TargetStreamFireHandler (D fields) ----
constexpr u32 TSF_SPAWN_DEF = 24, TSF_BONE = 28, TSF_VISIT_DEF = 32, TSF_SPAWN_TIMER = 36;
constexpr u32 TSF_EFFECT = 40, TSF_SOUND = 44, TSF_WORD48 = 48, TSF_WORD52 = 52;
constexpr u32 TSF_NO_TARGET_TEST = 56, TSF_F60 = 60, TSF_LEAVE_SWITCH = 64;
constexpr u32 TSF_DESCRIPTOR = 0x38c610;

// ---- ScatterAimHandler (D fields) ----
constexpr u32 SAH_ZERO16 = 16, SAH_BYTE32 = 32, SAH_PERIOD = 36, SAH_LIMIT_X = 40;
constexpr u32 SAH_LIMIT_Z = 44, SAH_TIMER = 48, SAH_OFFSET_X = 52, SAH_OFFSET_Z = 56;
constexpr u32 SAH_DESCRIPTOR = 0x38c890;

// ---- PartnerCodeHandler and ModeRequestHandler (D fields) ----
constexpr u32 PTC_LEFT = 12, PTC_START = 16;
constexpr u32 PTC_DESCRIPTOR = 0x38c8b0;
constexpr u32 MRH_KEY = 8, MRH_LEAVE_FLAG = 12;
constexpr u32 MRH_DESCRIPTOR = 0x38c9e0;

// ---- FaceMotionHandler ----
constexpr u32 FMH_DESCRIPTOR = 0x38ca00;

// ---- The game objects these states drive ----
// Any game object: class descriptor, the word handed to effects, rotation angles, heading lock.
constexpr u32 FH_OBJ_DESCRIPTOR = 8, FH_OBJ_EFFECT_LINK = 36, FH_OBJ_ANGLES = 128;
constexpr u32 FH_OBJ_HEADING_LOCK = 144, FH_OBJ_SCRIPT = 196;
// The large object: definition record and its words, the resource tables, the partner.
constexpr u32 FH_OBJ_TABLE332 = 332, FH_OBJ_SKIP_BODY = 344, FH_OBJ_TABLE1748 = 1748;
constexpr u32 FH_OBJ_PROGRESS = 1388, FH_OBJ_RESTORED = 2232, FH_OBJ_PARTNER = 2264;
constexpr u32 FH_OBJ_PARTNER2348 = 2348, FH_LDEF_RESTORE = 476, FH_LDEF_HEIGHT = 144;
constexpr u32 FH_LDEF_TURN_RATE = 224, FH_TABLE1748_WORDS = 220;
constexpr u32 FH_OBJ_OP_SIGNAL = 216, FH_OBJ_OP_SPAWN_DEF = 312, FH_OBJ_OP_140 = 140;
constexpr u32 FH_OBJ_OP_PARTNER = 196, FH_OBJ_OP_QUERY = 224, FH_OBJ_OP_PULSE = 152;
// ScriptType06: level, firing mark, stop request.
constexpr u32 FH_ST06_LEVEL = 4816, FH_ST06_MARK = 4830, FH_ST06_STOP = 4831;
// ScriptType12: spawn matrix, aim value, level, target, aim point, scatter limits, code flag.
constexpr u32 FH_ST12_SPAWN_MATRIX = 2368, FH_ST12_AIM_VALUE = 2520, FH_ST12_AIM_VALUE_ON = 2545;
constexpr u32 FH_ST12_LEVEL = 2548, FH_ST12_TARGET = 2552, FH_ST12_AIM_POINT = 2560;
constexpr u32 FH_ST12_TARGET_COPY = 2672, FH_ST12_SET_POINT = 2688, FH_ST12_BYTE2708 = 2708;
constexpr u32 FH_ST12_SCATTER = 2880, FH_ST12_CODE_FLAG = 2892;
// The target's vector that the scatter aim adds.
constexpr u32 FH_TARGET_V4832 = 4832;
// A ScriptType51 partner's duration.
constexpr u32 FH_ST51_DURATION = 244;
// Class descriptors tested here.
constexpr u32 FH_CLASS_SCRIPTABLE = 0x382710, FH_CLASS_CONTROLLED = 0x36f088;
constexpr u32 FH_CLASS_ST51 = 0x38a630;
// The effect object: its table of operations (at +24), world matrix, first helper.
constexpr u32 FH_EFF_VTABLE = 24, FH_EFF_OP_ATTACH = 28, FH_EFF_OP_LINK = 44, FH_EFF_MATRIX = 48;
constexpr u32 FH_EFF_HELPER = 176, FH_HELPER_OP_MATRIX = 20;

// Signal codes, sounds, cues, keys and the effect type.
constexpr u32 FH_CODE_EMPTY = 16, FH_CODE_INTERACT = 247, FH_CODE_PARTNER_ON = 76;
constexpr u32 FH_CODE_PARTNER_OFF = 77, FH_QUERY_DONE = 108;
constexpr u32 FH_SOUND_BANK = 10, FH_EVENT_STREAM = 300, FH_EVENT_CHARGE = 4000;
constexpr u32 FH_CUE_FIRE = 50, FH_CUE_FIRE_END = 56;
constexpr u32 FH_EFFECT_TYPE = 118, FH_KEY_SPAWN_AUX = 2002, FH_KEY_SPOT_TYPE = 4002;
constexpr u32 FH_KEY_PARTNER_COMPONENT = 12, FH_SPAWN_TABLE = 5;

}  // namespace fire_handlers

// Stream fire.
s32 sfh_enter(GuestContext& c, u32 handler, u32 runner);
s32 sfh_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 sfh_leave(GuestContext& c, u32 handler, u32 runner);
u32 sfh_read_fields(GuestContext& c, u32 d, u32 state);
// Charge and aim.
void cah_aim_spot(GuestContext& c, u32 runner, u32 matrix);
s32 cah_enter(GuestContext& c, u32 handler, u32 runner);
s32 cah_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 cah_leave(GuestContext& c, u32 handler, u32 runner);
u32 cah_read_fields(GuestContext& c, u32 d, u32 state);
// Wander turn.
s32 wth_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 wth_motion_step(GuestContext& c, u32 handler, u32 runner, f32 dt);
void wth_probe(GuestContext& c, u32 handler, u32 runner, f32 degrees, f32 length);
u32 wth_read_fields(GuestContext& c, u32 d, u32 state);
// Timed interaction.
s32 tih_enter(GuestContext& c, u32 handler, u32 runner);
s32 tih_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 tih_leave(GuestContext& c, u32 handler, u32 runner);
u32 tih_read_fields(GuestContext& c, u32 d, u32 state);
// Target charge and target stream fire.
s32 tch_enter(GuestContext& c, u32 handler, u32 runner);
s32 tch_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 tsf_enter(GuestContext& c, u32 handler, u32 runner);
s32 tsf_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 tsf_leave(GuestContext& c, u32 handler, u32 runner);
u32 tsf_read_fields(GuestContext& c, u32 d, u32 state);
// Scatter aim, partner code, mode request, face motion.
s32 sah_enter(GuestContext& c, u32 handler, u32 runner);
s32 sah_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 sah_leave(GuestContext& c, u32 handler, u32 runner);
void sah_read_fields(GuestContext& c, u32 d);
s32 ptc_enter(GuestContext& c, u32 handler, u32 runner);
s32 ptc_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 ptc_read_fields(GuestContext& c, u32 d, u32 state);
s32 mrh_enter(GuestContext& c, u32 handler, u32 runner);
s32 mrh_leave(GuestContext& c, u32 handler, u32 runner);
u32 mrh_read_fields(GuestContext& c, u32 d, u32 state);
s32 fmh_enter(GuestContext& c, u32 handler, u32 runner);
s32 fmh_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 fmh_read_fields(GuestContext& c, u32 d, u32 state);

}  // namespace guest
