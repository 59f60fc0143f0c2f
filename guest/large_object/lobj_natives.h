// The large object's death (the kill, the death with its script events, the scripted death), the
// reward of pickups for its killer, the fade tasks, and the script natives with the binder that
// registers the class's 19 methods. Every function is also a guest entry.
#pragma once
#include "guest/large_object/large_object.h"

namespace guest {

// ---- Death ----
// Operations of the object's table (+24): the class's own death and the step after it.
constexpr u32 LON_SLOT_DIE = 160, LON_SLOT_AFTER_DEATH = 172;
// Flag bits of the death: +492 dead; +494 bit 7 clears +488 bit 3 and +495 bit 0; +495 bit 5 the
// script events were sent, bit 6 a reward is pending; +489 bit 2 spawns a pickup on fading out.
constexpr u8 LON_F492_DEAD = 0x02, LON_F494_CLEAR_ON_DEATH = 0x80, LON_F488_CLEARED = 0x08;
constexpr u8 LON_F495_CLEARED = 0x01, LON_F495_EVENTS_SENT = 0x20, LON_F495_REWARD = 0x40;
constexpr u8 LON_F489_FADE_SPAWN = 0x04;
constexpr u32 LON_HEALTH = LO_VITALITY + VITAL_HEALTH, LON_HEALTH_MAX = LO_VITALITY + VITAL_HEALTH_MAX;
constexpr u32 LON_LINK12_KEY = 12;
// Script function names (game data): the death to the object, to its related objects, to its
// component's script object; the scripted death to the object and the component; the named
// record that makes a death silent.
constexpr u32 LON_FN_DEATH = 0x36ebc0, LON_FN_DEATH_RELATED = 0x36ebc8, LON_FN_DEATH_COMPONENT = 0x36ebd0;
constexpr u32 LON_FN_SCRIPTED = 0x36ebd8, LON_FN_SCRIPTED_COMPONENT = 0x36ebe0;
constexpr u32 LON_SILENT_RECORD_NAME = 0x36ebb8;
// Profile states in which a kill is silent (the second only with the named record above).
constexpr u32 LON_PROFILE_SILENT = 14, LON_PROFILE_NAMED = 22, LON_NAMED_RECORD_NAME = 4;
// Sound cues of the death: the dying object's and its killer's.
constexpr u32 LON_CUE_DEATH = 17, LON_CUE_KILLER = 28;
// Reward: pickups of 5.0 each, the receiver's word that refuses them.
constexpr f32 LON_PICKUP_VALUE = 5.0f, LON_PICKUP_ROUNDING = 0.01f;
// The fade task (kind 2, table in the game's data): end time, start time, first and second value,
// the notify flag.
constexpr u16 LON_FADE_KIND = 2;
constexpr u32 LON_FADE_VTABLE = 0x395780, LON_FADE_BYTES = 44;
constexpr u32 LON_FADE_WORD20 = 20, LON_FADE_END = 24, LON_FADE_START = 28, LON_FADE_FROM = 32;
constexpr u32 LON_FADE_TO = 36, LON_FADE_NOTIFY = 40;

void lobj_kill(GuestContext& c, u32 object);
void lobj_die(GuestContext& c, u32 object);
void lobj_die_scripted(GuestContext& c, u32 object);
void lobj_drop_reward(GuestContext& c, u32 object, u32 receiver);
void lobj_fade_out(GuestContext& c, u32 object, f32 seconds);
void lobj_fade_in(GuestContext& c, u32 object, f32 seconds);

// ---- Script natives and their binder ----
// Operations of the object's table that the natives call.
constexpr u32 LON_SLOT_12 = 12, LON_SLOT_72 = 72, LON_SLOT_84 = 84, LON_SLOT_92 = 92;
constexpr u32 LON_SLOT_200 = 200, LON_SLOT_484 = 484;
constexpr u8 LON_F488_SCRIPT_BIT = 0x01;
constexpr u32 LON_ST14_CLASS = 0x36e548;
// The binder's game data: the invoker table, the class name, the 19 member constants 16 bytes
// apart and the method names.
constexpr u32 LON_INVOKERS = 0x393bc8, LON_CLASS_NAME = 0x36ee10, LON_MEMBERS = 0x35c560;
constexpr u32 LON_METHOD_COUNT = 19;
constexpr u32 LON_METHOD_NAMES[LON_METHOD_COUNT] = {
    0x36ee20, 0x36ee38, 0x36ee50, 0x36ee70, 0x36ee90, 0x36eea8, 0x36eeb8, 0x36eec8, 0x36eed8, 0x36eee8,
    0x36eef8, 0x36ef08, 0x36ef18, 0x36ef30, 0x36ef40, 0x36ef60, 0x36ef80, 0x36efa0, 0x36efc0};

void lobj_native_slot160_and_log(GuestContext& c, u32 object);
void lobj_native_slot72(GuestContext& c, u32 object);
void lobj_native_slot12(GuestContext& c, u32 object);
void lobj_native_slot84(GuestContext& c, u32 object);
void lobj_native_slot92(GuestContext& c, u32 object);
void lobj_native_attach_child(GuestContext& c, u32 object);
void lobj_native_slot484_kind14(GuestContext& c, u32 object);
void lobj_native_set_flag488_bit0(GuestContext& c, u32 object);
void lobj_native_get_health(GuestContext& c, u32 object);
void lobj_native_get_health_max(GuestContext& c, u32 object);
void lobj_native_attach_model_parts(GuestContext& c, u32 object);
void lobj_native_set_byte2313(GuestContext& c, u32 object);
void lobj_native_slot200(GuestContext& c, u32 object);
void lobj_bind_natives(GuestContext& c);

}  // namespace guest
