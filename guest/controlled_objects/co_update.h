// The controlled object's per frame: its update (attachment display mode, lock-on and aiming
// dispatch by pad conditions, the list-1 effect cycle, the list-2 pick with its sound, the recent
// objects' expiry, the gauge refill and the health ratio in the profile), its overrides of the
// large object's operations, the two lock-on drivers, the aim at a target and the target choices
// (nearest on screen, the extra list's order, the switch in a stick direction).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- LargeObject fields read by this layer ----
constexpr u32 COU_F489 = 489, COU_HEALTH = 1328, COU_HEALTH_MAX = 1332, COU_GAUGE = 1360;
constexpr u32 COU_GAUGE_MAX = 1364, COU_GAUGE_REFILL_MS = 1844, COU_INPUT_CHAIN = 2144;
constexpr u8 COU_F489_NO_LOCKON = 0x02;
// Definition record: the candidate priority of an extra candidate.
constexpr u32 COU_DEF_PRIORITY = 504;
// ---- Operations of the object's table (+24), by byte offset ----
constexpr u32 COU_SLOT_AIM_OBJ_LINK = 44, COU_SLOT_IS_ENABLED = 68, COU_SLOT_QUERY_TARGET = 196;
constexpr u32 COU_SLOT_CONDITION = 224, COU_SLOT_AIM_ORIGIN = 496, COU_SLOT_ATTACH_MODE = 516;
// ---- Condition codes and events ----
constexpr u32 COU_COND_QUERY0 = 249, COU_COND_QUERY1 = 250, COU_COND_CYCLE0 = 289, COU_COND_CYCLE1 = 290;
constexpr u32 COU_COND_NEAREST0 = 107, COU_COND_NEAREST1 = 108, COU_COND_HIGHLIGHT = 180;
constexpr u32 COU_EVENT_SWITCHED = 180, COU_EVENT_LIST2_HELD = 268;
constexpr s32 COU_STATE_NO_LOCKON = 22;
// ---- Game data ----
// The running game clock (seconds) of the frame timer, which the list-1 cycle stamps.
constexpr u32 COU_GAME_CLOCK = 0x399928;
constexpr s32 COU_CYCLE_EFFECT_KIND = 172;
// Data table 17 row: the list-2 sound's bank and event.
constexpr u32 COU_T17_SOUND_BANK = 68, COU_T17_SOUND_EVENT = 72;
constexpr f32 COU_REFRESH_PERIOD = 0.5f, COU_STICK_SWITCH = 0.5f;
constexpr f32 COU_FAR_SCORE = 1000000000.0f;
constexpr u32 COU_SWITCH_ROOM = 48;

// ---- The large object's operations the class's own replace or extend, by guest entry ----
// Each replacement sits in the class's table (+24) in the slot where the large object's table
// holds the operation it replaces (runtime/core/bindings.h: guest_slot_holding).
constexpr u32 COU_BASE_INIT = 0x169ce0, COU_BASE_UPDATE = 0x177580, COU_BASE_SUSPEND = 0x16c550;
constexpr u32 COU_BASE_RESUME = 0x16c710, COU_BASE_AIM_POINT = 0x1713c0, COU_BASE_MASK_TEST = 0x16cb90;
constexpr u32 COU_BASE_VELOCITY = 0x178840, COU_BASE_SECONDARY = 0x178610, COU_BASE_KILL = 0x171420;
constexpr u32 COU_BASE_ATTACHMENT = 0x1790b0, COU_BASE_PART = 0x16a6e0, COU_BASE_SPAWN_KIND = 0x17a1f0;
constexpr u32 COU_BASE_CLEAR_BLOCK = 0x16ae40, COU_BASE_TEARDOWN = 0x171910;

// ListEffectCycle: the one record of the list-1 effect cycle that every controlled object shares,
// in the game's data where the class's static initialiser (0x38dda0) gives it its start values
// (every word 0, the duration 1.0): the handle and object of the effect last made, the objects
// carrying it now and next, the duration, the start, the bounds of the random extra hold time,
// the extra of the current choice and the active byte.
constexpr u32 COU_CYCLE = 0x3acb60;
constexpr u32 LEC_HANDLE = 0, LEC_EFFECT = 4, LEC_CURRENT = 8, LEC_NEXT = 12, LEC_DURATION = 16;
constexpr u32 LEC_START = 20, LEC_EXTRA_MIN = 24, LEC_EXTRA_MAX = 28, LEC_EXTRA = 32, LEC_ACTIVE = 36;
// The lock-on's re-target delay and its highlight pulse's start level and rate are game statics
// no document places: the engine configuration's variables give them (seconds, a level within
// 0.3 to 1.0, a rate per second). The pulse's level and rate, shared by every controlled object,
// live in the run-time's memory (owned::CO_LOCKON_PULSE: a word set once the start values are
// taken, the level, the rate). Without a variable the step that needs it is refused (co_refuse).
inline constexpr char COU_RETARGET_DELAY_VAR[] = "lockon_retarget_delay";
inline constexpr char COU_PULSE_LEVEL_VAR[] = "lockon_pulse_level";
inline constexpr char COU_PULSE_RATE_VAR[] = "lockon_pulse_rate";
constexpr u32 COU_PULSE_STARTED = 0, COU_PULSE_LEVEL = 4, COU_PULSE_RATE = 8, COU_PULSE_BYTES = 12;
constexpr f32 COU_PULSE_LOW = 0.3f, COU_PULSE_HIGH = 1.0f;

// ---- per-frame update ----
void cobj_update(GuestContext& c, u32 obj, f32 dt);

// ---- overrides ----
void cobj_enable(GuestContext& c, u32 obj);
void cobj_disable(GuestContext& c, u32 obj);
void cobj_noop(GuestContext& c, u32 obj);
void cobj_suspend(GuestContext& c, u32 obj, u32 flag);
void cobj_set_suspended(GuestContext& c, u32 obj, u32 word, u32 state);
u32 cobj_spend_gauge(GuestContext& c, u32 obj, s32 amount);
u32 cobj_goal_position(GuestContext& c, u32 obj, u32 out);
u32 cobj_accepts_object(GuestContext& c, u32 obj, u32 other);
// The preferred target the target collectors ask the owner for (+280): the pick from list 2.
constexpr u32 COU_SLOT_PREFERRED_TARGET = 280;
u32 cobj_list2_pick(GuestContext& c, u32 obj);
u32 cobj_mask_test(GuestContext& c, u32 obj, u32 mask);
u32 cobj_has_side_target(GuestContext& c, u32 obj);

// ---- lock-on ----
void cobj_lockon_update_cycle(GuestContext& c, u32 obj, s32 mode, f32 dt);
void cobj_lockon_update_nearest(GuestContext& c, u32 obj, s32 mode, s32 keep_current, f32 dt);
void cobj_lockon_from_query(GuestContext& c, u32 obj, s32 mode);
u8 cobj_lockon_entry_flag(GuestContext& c, u32 obj);
// The re-target delay the configuration gives; false (the step refused, said once) without it.
bool cobj_retarget_delay(GuestContext& c, f32& seconds);

// ---- aim ----
void cobj_aim_at(GuestContext& c, u32 obj, u32 target, s32 mode, s32 flag);
void cobj_aim_stop(GuestContext& c, u32 obj);

// ---- target choice ----
u32 cobj_pick_nearest_target(GuestContext& c, u32 obj, s32 mode);
void cobj_sort_extra_targets(GuestContext& c, u32 obj);
u32 cobj_switch_target(GuestContext& c, u32 obj, u32 current, u32 direction);
u32 cobj_pick_target_by_direction(GuestContext& c, u32 obj, u32 exclude, u32 reference, u32 direction,
                                  u32 count, u32 candidates, u8 players_excluded);

}  // namespace guest
