// State-handler classes of the first group: the per-state data of each class (fields after the
// common header: +4 flag word, +8 sequence number) and its methods. Methods take (handler,
// runner[, time step]) and return -1; readers take (per-state data, state record).
//
// The state-handler frame they run in (runner, state records, the per-state flag word, the
// parameter stream and the shared forwarder) is the state-handler library's.
#pragma once
#include "runtime/core/guest.h"

namespace guest {
namespace state_classes_1 {

// Input-level sequence state.
constexpr u32 ISEQ_HEADING = 12, ISEQ_LEVEL = 16, ISEQ_SAMPLE_TIMER = 20, ISEQ_MOTION = 32;
constexpr u32 ISEQ_SEQ_TIME = 48, ISEQ_LOW_SEQ = 52, ISEQ_MIDDLE_SEQ = 56, ISEQ_HIGH_SEQ = 60;
constexpr u32 ISEQ_PARAM_D = 64, ISEQ_TABLE_INDEX = 68;
constexpr u32 ISEQ_LOW_BOUND = 0x399384, ISEQ_HIGH_BOUND = 0x399388;  // f32, game data
constexpr u32 ISEQ_MIN_TIME_13 = 0x39938c;                            // f32, game data
constexpr u32 ISEQ_TABLE = 0x3890d0, ISEQ_TABLE_STRIDE = 36;          // first word: a sequence
constexpr u32 ISEQ_IDENTITY = 0x389140;
// The whole entries the table holds: those before the class's identity record.
constexpr u32 ISEQ_TABLE_ENTRIES = (ISEQ_IDENTITY - ISEQ_TABLE) / ISEQ_TABLE_STRIDE;

// Two-speed steering state.
constexpr u32 TSTEER_SLOW_SEQ = 16, TSTEER_FAST_SEQ = 20;
constexpr f32 TSTEER_THRESHOLD = 0.75f;
constexpr u32 TSTEER_IDENTITY = 0x389150;

// Named hand-off state: a text of up to 19 characters handed to the object's +500.
constexpr u32 HANDOFF_NAME = 12, HANDOFF_NAME_CAPACITY = 20;
constexpr u32 LOBJ_HANDOFF_NAME = 500;
constexpr u32 HANDOFF_IDENTITY = 0x389168;

// Aim-and-turn state.
constexpr u32 ETURN_HEADING = 12, ETURN_LEVEL = 16, ETURN_WORD20 = 20, ETURN_MOTION = 32;
constexpr u32 ETURN_SEQ_TIME = 48, ETURN_TURN_SEQ = 52, ETURN_TURN_TARGET = 56;
constexpr u32 ETURN_TURN_RATE = 60, ETURN_MOVED_OUT = 64;
constexpr u32 ETURN_AIM_LEVEL = 0x399390, ETURN_MOVE_LEVEL = 0x399394;  // f32, game data
constexpr u32 ETURN_IDENTITY = 0x3891c0;

// Two-goal approach state: bit 0 first leg, bit 1 second leg; one rate for every object.
constexpr u32 APPROACH_GOAL = 16;
constexpr u32 APPROACH_RATE = 0x39a1d0;  // f32
constexpr u32 APPROACH_IDENTITY = 0x3891e0;

// Sequence-playing states: the sequence start's float, flag and integer argument, and whether
// entry sets the object's byte +144.
constexpr u32 PLAYSEQ_RATE = 12, PLAYSEQ_FLAG = 16, PLAYSEQ_COUNT = 20, PLAYSEQ_MARK = 24;
constexpr u32 PLAYSEQ_IDENTITY = 0x3892e0, PLAYSEQMV_IDENTITY = 0x3892f8;
constexpr u32 LOBJ_BYTE144 = 144;
constexpr u32 LOBJ_MODE_PLAYSEQ = 1, LOBJ_MODE_PLAYSEQMV = 8;

// Counter-tier action state: the tier picks the sequence from table A (mode 0, tiers 1..5; tier
// 0 plays the default) or table B (mode 1, tiers 0..6), in one of two rows.
constexpr u32 CTIER_DEFAULT_SEQ = 12, CTIER_MODE = 16, CTIER_ROW = 17, CTIER_RESTART = 18;
constexpr u32 CTIER_TOP = 20, CTIER_COUNTDOWN = 24;
constexpr u32 CTIER_TABLE_A = 0x389720, CTIER_ROW_A = 24, CTIER_TIERS_A = 6;
constexpr u32 CTIER_TABLE_B = 0x389750, CTIER_ROW_B = 28, CTIER_TIERS_B = 7;
constexpr u32 CTIER_IDENTITY = 0x389788;
constexpr u32 LOBJ_COUNTER = 2216, LOBJ_COUNTDOWN = 2220;
constexpr u32 LDEF_TIER_THRESHOLDS = 432, LDEF_TIER_TIMES = 452, LDEF_COUNTDOWN = 472;
constexpr u32 TIER_THRESHOLDS = 5;
constexpr u32 EV_TOP_TIER = 234, EV_COUNTDOWN_OUT = 235, EV_TIER_TIME_OUT = 236;

// The tick list: one global list of TickNodes (+0 table, slot +8 the tick; +4 next), newest
// first.
constexpr u32 TICKLIST_HEAD = 0x39a1d4;
constexpr u32 TICK_NEXT = 4, TICK_OP_TICK = 8;

// Linked-sequence state: the start call's float, flag and count; the object's linked object
// (+2268) and the list of its animation resource whose first entry is handed over.
constexpr u32 LNKSEQ_RATE = PLAYSEQ_RATE, LNKSEQ_FLAG = PLAYSEQ_FLAG, LNKSEQ_COUNT = 20;
constexpr u32 LNKSEQ_IDENTITY = 0x389248;
constexpr u32 LOBJ_HOLDER_LIST = 2272;
constexpr u32 LOBJ_OP_NOTIFICATION = 20, LOBJ_OP_TAKE_LINKED = 28;
constexpr u8 F488_LINKED_OFF = 0x08;

// Buoyancy state: the start call's float, flag and count, the half-depth override, the delay of
// the timed call and whether it was made.
constexpr u32 BUOY_RATE = 12, BUOY_FLAG = 16, BUOY_COUNT = 20, BUOY_HALF_DEPTH = 24;
constexpr u32 BUOY_DELAY = 28, BUOY_CALLED = 32;
constexpr u32 BUOY_IDENTITY = 0x389798;

// Animation start and pinned animation states: the start call's float, flag and count, and the
// pinned state's captured world matrix. Bit 15 of the sequence number picks the second table.
constexpr u32 ANIM_RATE = 12, ANIM_FLAG = 16, ANIM_COUNT = 20, ANIM_MATRIX = 32;
constexpr u32 ANIM_SECOND_TABLE = 0x8000;
constexpr u32 ANIMSTART_IDENTITY = 0x389930, ANIMPIN_IDENTITY = 0x389950;
constexpr u32 COMPONENT_LINKED = 28;  // the object linked to a large object's component

// Sequence numbers and events the classes use.
constexpr u32 SEQ_IDLE = 0, SEQ_MOVING = 7, SEQ_TURN_LEFT_EASE = 14, SEQ_TURN_RIGHT_EASE = 15;
constexpr u32 SEQ_WAIT = 13, SEQ_TURN_A = 341, SEQ_TURN_B = 342, SEQ_APPROACH = 170;
constexpr u32 EV_MOVING = 209, EV_STEERING = 211, EV_DIR_LEFT = 212, EV_DIR_RIGHT = 213;
constexpr u32 EV_DIR_AHEAD = 214, EV_DIR_BEHIND = 215, EV_HANDOFF = 216, EV_HAS_TARGET = 217;

}  // namespace state_classes_1

// Input-level sequence state.
s32 iseq_enter(GuestContext& c, u32 handler, u32 runner);
s32 iseq_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
void iseq_pick_by_level(GuestContext& c, u32 handler, u32 runner, f32 level);
void iseq_steer(GuestContext& c, u32 handler, u32 runner, u32 target, f32 dt);
u32 iseq_read_params(GuestContext& c, u32 data, u32 state);
u32 iseq_identity(GuestContext& c);

// Two-speed steering state.
s32 tsteer_enter(GuestContext& c, u32 handler, u32 runner);
s32 tsteer_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 tsteer_read_params(GuestContext& c, u32 data, u32 state);
u32 tsteer_identity(GuestContext& c);

// Named hand-off state.
s32 handoff_post_216(GuestContext& c, u32 handler, u32 runner);
s32 handoff_publish_name(GuestContext& c, u32 handler, u32 runner);
u32 handoff_read_params(GuestContext& c, u32 data, u32 state);
u32 handoff_identity(GuestContext& c);

// Aim-and-turn state.
s32 eturn_enter(GuestContext& c, u32 handler, u32 runner);
s32 eturn_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 eturn_aim(GuestContext& c, u32 handler, u32 runner, f32 level);
void eturn_track_heading(GuestContext& c, u32 handler, u32 runner, f32 x, f32 y, f32 level,
                         f32 dt);
void eturn_start_turn(GuestContext& c, u32 handler, u32 runner, u32 sequence, f32 target);
u32 eturn_continue_turn(GuestContext& c, u32 handler, u32 runner, f32 time, f32 dt);
void eturn_read_params(GuestContext& c, u32 data, u32 state);
u32 eturn_identity(GuestContext& c);

// Two-goal approach state.
s32 approach_enter(GuestContext& c, u32 handler, u32 runner);
s32 approach_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 approach_clear_bit(GuestContext& c, u32 handler, u32 runner);
void approach_read_params(GuestContext& c, u32 data, u32 state);
u32 approach_identity(GuestContext& c);


// Sequence-playing states.
s32 playseq_enter(GuestContext& c, u32 handler, u32 runner);
s32 playseq_leave(GuestContext& c, u32 handler, u32 runner);
u32 playseq_read_params(GuestContext& c, u32 data, u32 state);
u32 playseq_class_id(GuestContext& c);
s32 playseqmv_enter(GuestContext& c, u32 handler, u32 runner);
s32 playseqmv_frame(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 playseqmv_read_params(GuestContext& c, u32 data, u32 state);
u32 playseqmv_class_id(GuestContext& c);

// Counter-tier action state, and the large object's tier counter it reads (plain functions).
s32 ctier_enter(GuestContext& c, u32 handler, u32 runner);
s32 ctier_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 ctier_read_params(GuestContext& c, u32 data, u32 state);
u32 ctier_identity(GuestContext& c);
u32 lobj_counter_tier(GuestContext& c, u32 o, u32 mode, u32 tier, u32 time);
void lobj_load_timer2220(GuestContext& c, u32 o);

// The tick list.
void ticklist_clear(GuestContext& c);
void ticklist_run(GuestContext& c, f32 step);
void ticklist_add(GuestContext& c, u32 node);
void ticklist_remove(GuestContext& c, u32 node);

// Linked-sequence state.
s32 lnkseq_apply_link(GuestContext& c, u32 handler, u32 runner);
s32 lnkseq_notify(GuestContext& c, u32 handler, u32 runner);
u32 lnkseq_class_id(GuestContext& c);

// Buoyancy state.
s32 buoy_enter(GuestContext& c, u32 handler, u32 runner);
s32 buoy_timed_call(GuestContext& c, u32 handler, u32 runner, f32 dt);
s32 buoy_physics(GuestContext& c, u32 handler, u32 runner, f32 dt);
u32 buoy_read_params(GuestContext& c, u32 data, u32 state);
u32 buoy_identity(GuestContext& c);

// Animation start and pinned animation states.
s32 animstart_enter(GuestContext& c, u32 handler, u32 runner);
u32 animstart_read_params(GuestContext& c, u32 data, u32 state);
u32 animstart_identity(GuestContext& c);
s32 animpin_enter(GuestContext& c, u32 handler, u32 runner);
s32 animpin_hold(GuestContext& c, u32 handler, u32 runner);
u32 animpin_identity(GuestContext& c);

}  // namespace guest
