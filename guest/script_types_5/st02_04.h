// ScriptType02, ScriptType03 and ScriptType04: the three script classes over the controlled
// object. All three answer two queries on the animation their model plays; ScriptType02 (the
// title character's class) adds natives on its charge counter and a restore with a sound;
// ScriptType03 owns two effect parts its scripts set up and start. Records are guest addresses;
// class tables, descriptors, method names and member-pointer records are the game's data, read
// where they lie.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- Class data ----
constexpr u32 ST02_VTABLE = 0x397a70, ST02_CLASS = 0x38b408, ST02_CLASS_NAME = 0x38b410,
              ST02_INVOKERS = 0x397a60, ST02_MEMBERS = 0x364260;
constexpr u32 ST03_VTABLE = 0x397850, ST03_CLASS = 0x38b2a8, ST03_CLASS_NAME = 0x38b2b0,
              ST03_INVOKERS = 0x397840, ST03_MEMBERS = 0x364180;
constexpr u32 ST04_VTABLE = 0x397c90, ST04_CLASS = 0x38b5b8, ST04_CLASS_NAME = 0x38b5c0,
              ST04_INVOKERS = 0x397c80, ST04_MEMBERS = 0x364360;
constexpr u32 ST02_METHOD_NAMES[16] = {0x38b420, 0x38b440, 0x38b460, 0x38b480, 0x38b498, 0x38b4a8,
                                       0x38b4b8, 0x38b4c8, 0x38b4d8, 0x38b4e8, 0x38b500, 0x38b520,
                                       0x38b540, 0x38b560, 0x38b580, 0x38b5a0};
constexpr u32 ST03_METHOD_NAMES[14] = {0x38b2c0, 0x38b2e0, 0x38b300, 0x38b320, 0x38b338,
                                       0x38b348, 0x38b358, 0x38b368, 0x38b378, 0x38b388,
                                       0x38b3a0, 0x38b3b8, 0x38b3d0, 0x38b3f0};
constexpr u32 ST04_METHOD_NAMES[12] = {0x38b5d0, 0x38b5f0, 0x38b610, 0x38b630, 0x38b648, 0x38b658,
                                       0x38b668, 0x38b678, 0x38b688, 0x38b698, 0x38b6b0, 0x38b6d0};
constexpr u32 ST02_BYTES = 4816, ST03_BYTES = 4832, ST04_BYTES = 4816;

// ---- The object (after the ControlledObject's 4816 bytes) ----
// ScriptType03's two effect parts (GameObject464, 0 when their allocation failed).
constexpr u32 ST03_PART0 = 4816, ST03_PART1 = 4820;
constexpr u32 ST03_PART_COUNT = 2;
// The large object's words these read: the charge and its maximum, the word its parts draw with.
constexpr u32 ST02_CHARGE = 1360, ST02_CHARGE_MAX = 1364, ST03_DRAW_WORD = 1820;
// The large object's state-code operation, and the codes of the animation queries.
constexpr u32 ST03_SLOT_STATE_CODE = 392;
constexpr s32 ST03_READY_STATE_CODE = 13;
constexpr s32 ST0X_ANIM_RANGE_LOW = 84, ST0X_ANIM_RANGE_HIGH = 106;
constexpr s32 ST0X_ANIM_PAIR_A = 37, ST0X_ANIM_PAIR_B = 38;
// The restore's sound: request word +16, bank and event.
constexpr u32 ST02_RESTORE_PARAM = 20;
constexpr s32 ST02_RESTORE_BANK = 10, ST02_RESTORE_EVENT = 2013;

// ---- Construction and binders ----
u32 st02_ctor(GuestContext& c, u32 object);
u32 st03_ctor(GuestContext& c, u32 object);
u32 st04_ctor(GuestContext& c, u32 object);
void st02_bind_natives(GuestContext& c);
void st03_bind_natives(GuestContext& c);
void st04_bind_natives(GuestContext& c);

// ---- The animation queries (one body for the three classes' copies) ----
u32 st0x_anim_in_84_106(GuestContext& c, u32 object);
u32 st0x_anim_is_37_38(GuestContext& c, u32 object);

// ---- ScriptType02 ----
void st02_get_charge_max(GuestContext& c, u32 object);
void st02_set_charge_max(GuestContext& c, u32 object);
void st02_get_charge(GuestContext& c, u32 object);
void st02_set_charge(GuestContext& c, u32 object);
void st02_restore(GuestContext& c, u32 object);

// ---- ScriptType03 ----
// The initialisation hands its data arguments on to the controlled object's.
void st03_init(GuestContext& c, u32 object, u32 kind, s32 key1, s32 key2, u32 name);
void st03_update(GuestContext& c, u32 object, f32 step);
void st03_draw(GuestContext& c, u32 object, u32 d1, u32 d2);
void st03_parts_notify(GuestContext& c, u32 object);
u32 st03_ready_part_at_code13(GuestContext& c, u32 object);
void st03_part_setup(GuestContext& c, u32 object);
void st03_part_start(GuestContext& c, u32 object);

}  // namespace guest
