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
constexpr f32 COU_PULSE_MIN = 0.3f, COU_PULSE_MAX = 1.0f;
constexpr f32 COU_FAR_SCORE = 1000000000.0f;
constexpr u32 COU_SWITCH_ROOM = 48;

// The list-1 effect cycle: one record shared by every controlled object. No document places it
// in guest memory, so it is kept on the host, with the start values the game's start-up gives.
struct CoListCycle {
  s32 handle = 0;
  u32 effect = 0, current = 0, next = 0;
  f32 duration = 1.0f, start = 0.0f, extra_min = 0.0f, extra_max = 0.0f, extra = 0.0f;
  u8 active = 0;
};
CoListCycle& cobj_list_cycle();
// The lock-on's shared values: the re-target delay (seconds), the highlight pulse level (kept in
// 0.3..1.0) and its rate per second. Their places and starting values are the game's data,
// which no document gives: they live on the host, zero until the game's set-up stores them.
struct CoLockonShared {
  f32 retarget_delay = 0.0f, pulse_level = 0.0f, pulse_rate = 0.0f;
};
CoLockonShared& cobj_lockon_shared();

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
u32 cobj_list2_pick(GuestContext& c, u32 obj);
u32 cobj_mask_test(GuestContext& c, u32 obj, u32 mask);
u32 cobj_has_side_target(GuestContext& c, u32 obj);

// ---- lock-on ----
void cobj_lockon_update_cycle(GuestContext& c, u32 obj, s32 mode, f32 dt);
void cobj_lockon_update_nearest(GuestContext& c, u32 obj, s32 mode, s32 keep_current, f32 dt);
void cobj_lockon_from_query(GuestContext& c, u32 obj, s32 mode);
u8 cobj_lockon_entry_flag(GuestContext& c, u32 obj);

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
