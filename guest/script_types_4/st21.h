// ScriptType21, a group of up to eight large objects driven by event ids; ScriptType08, the large
// object whose overrides start its sub-parts by chance; and the touch part a ScriptType23 object
// embeds for controlled objects to touch. Fields are named offsets; class tables, descriptors,
// strings and member-pointer constants are the game's data, read where they lie.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- ScriptType21: the object group ----
constexpr u32 ST21_VTABLE = 0x396700, ST21_CLASS = 0x389d48, ST21_CLASS_NAME = 0x389d60,
              ST21_INVOKERS = 0x3966f0, ST21_MEMBERS = 0x363830, ST21_BYTES = 288;
constexpr u32 ST21_METHOD_COUNT = 9;
constexpr u32 ST21_METHOD_NAMES[ST21_METHOD_COUNT] = {0x389d78, 0x389d90, 0x389da0,
                                                      0x389db0, 0x389dc8, 0x389de0,
                                                      0x389df8, 0x389e08, 0x389e20};
// The per-frame callback (phase 2) and the script function the update calls first.
constexpr u32 ST21_CALLBACK = 0x363820, ST21_CALLBACK_PHASE = 2, ST21_FN_UPDATE = 0x389d50;
// Own fields: the pool element, the member count and the member table.
constexpr u32 ST21_ELEMENT = 208, ST21_COUNT = 212, ST21_TABLE = 216;
constexpr u32 ST21_ENTRY_BYTES = 8, ST21_ENTRY_MEMBER = 0, ST21_ENTRY_VALUE = 4;
constexpr u32 ST21_CAPACITY = 8;
// A member's movement component and the component's link back to its group.
constexpr u32 ST21_MEMBER_COMPONENT = 1720, ST21_COMPONENT_GROUP = 8;
// Operations of a member's table: the event operation and the object linked to it.
constexpr u32 ST21_SLOT_EVENT = 216, ST21_SLOT_LINKED = 196;
// Member values 1..5 send event ids 239..243 each update.
constexpr s32 ST21_VALUE_FIRST = 1, ST21_VALUE_LAST = 5;
constexpr u32 ST21_EVENT_BASE = 238;

u32 st21_ctor(GuestContext& c, u32 object);
void st21_teardown(GuestContext& c, u32 object);
void st21_enable(GuestContext& c, u32 object);
void st21_disable(GuestContext& c, u32 object);
// Index of `member` in the group's table, or -1.
s32 st21_find_member(GuestContext& c, u32 group, u32 member);
// The member value of `member`, 0 when it is no member.
s32 st21_member_value(GuestContext& c, u32 group, u32 member);
void st21_call_script_float(GuestContext& c, u32 group, u32 name, f32 value);
void st21_update(GuestContext& c, u32 group, f32 step);
void st21_add_member(GuestContext& c, u32 group);
void st21_remove_member(GuestContext& c, u32 group);
void st21_clear(GuestContext& c, u32 group);
void st21_get_count(GuestContext& c, u32 group);
void st21_get_member(GuestContext& c, u32 group);
void st21_get_index(GuestContext& c, u32 group);
void st21_set_member_value(GuestContext& c, u32 group);
void st21_get_linked_instance(GuestContext& c, u32 group);
void st21_get_gap(GuestContext& c, u32 group);
void st21_bind_natives(GuestContext& c);

// ---- ScriptType08: the large-object variant ----
constexpr u32 ST08_VTABLE = 0x396ed0, ST08_CLASS = 0x38ab00, ST08_CLASS_NAME = 0x38ab10,
              ST08_INVOKERS = 0x396eb8, ST08_MEMBERS = 0x363c40, ST08_BYTES = 2368;
constexpr u32 ST08_METHOD_COUNT = 14;
constexpr u32 ST08_METHOD_NAMES[ST08_METHOD_COUNT] = {
    0x38ab30, 0x38ab48, 0x38ab60, 0x38ab80, 0x38ab98, 0x38aba8, 0x38abb8,
    0x38abc8, 0x38abd8, 0x38abe8, 0x38abf8, 0x38ac08, 0x38ac20, 0x38ac30};
// The part count (bits 1-4 of the flag byte), the part table and a part's state (0 = ready).
constexpr u32 ST08_PART_FLAGS = 491, ST08_PART_SHIFT = 1, ST08_PART_MASK = 15;
constexpr u32 ST08_PARTS = 1772, ST08_PART_STATE = 436;
// Flag bits: the start chances (tested highest first), the float query's pass and the refusal.
constexpr u32 ST08_FLAG_CHANCE_SURE = 0x80000, ST08_FLAG_CHANCE_HALF = 0x40000,
              ST08_FLAG_CHANCE_QUARTER = 0x20000, ST08_FLAG_QUERY = 0x100000,
              ST08_FLAG_REFUSE = 0x400000;
constexpr u32 ST08_CHANCE_SURE = 0x3f800000, ST08_CHANCE_HALF = 0x3f000000,
              ST08_CHANCE_QUARTER = 0x3e800000, ST08_CHANCE_DEFAULT = 0x3dcccccd;
// The object's float query the acceptance asks while the query bit is set.
constexpr u32 ST08_SLOT_QUERY = 340;

u32 st08_ctor(GuestContext& c, u32 object);
// 1.0 when some part is ready, else 0.0.
f32 st08_has_ready_part(GuestContext& c, u32 object);
// Starts the last ready part with the chance the flags choose; 1 when it started one.
u32 st08_try_start_part(GuestContext& c, u32 object, u32 flags);
u32 st08_accepts(GuestContext& c, u32 object, u32 flags);
void st08_bind_natives(GuestContext& c);

// ---- the touch part of ScriptType23 objects (a GameObject at +256 of its owner) ----
constexpr u32 ST23_TOUCH_VTABLE = 0x3970f0, ST23_TOUCH_CLASS = 0x38ac48;
constexpr u32 ST23_TOUCH_OWNER = 192;
// The sound event played at the part: its parameter word, bank and event.
constexpr u32 ST23_TOUCH_SOUND_PARAM = 3, ST23_TOUCH_SOUND_BANK = 10, ST23_TOUCH_SOUND_EVENT = 520;

u32 touchpart_ctor(GuestContext& c, u32 part);
// Tells the owner (when linked) with `value`, then plays the touch sound at the part; the
// toucher's direction is not read.
void touchpart_on_touch(GuestContext& c, u32 part, u32 direction, f32 value);

}  // namespace guest
