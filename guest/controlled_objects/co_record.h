// Field offsets of the ControlledObject record (4816 bytes, after the LargeObject's 2368),
// one per line in offset order.
#pragma once
#include "runtime/core/types.h"

namespace guest {

// Code adds one of these offsets to an object's guest address and loads or stores there, so the
// access, not the constant, fixes the width: 0xdb4 to 0xdb6 are single bytes, 0xdb8 a word.
inline constexpr u32 CO_EFFECT_OBJ = 0x940;
inline constexpr u32 CO_AIM_OBJ = 0x944;
inline constexpr u32 CO_RETARGET_TIMER = 0x948;
inline constexpr u32 CO_LOCKON_ACTIVE = 0x94c;
inline constexpr u32 CO_LOCKON_MODE = 0x950;
inline constexpr u32 CO_LOCKON_INDEX = 0x954;
inline constexpr u32 CO_WORD_2392 = 0x958;
// Lists 0 and 1 have 196 bytes each before the next field, list 2 only 52, so one shared length
// would overrun it.
inline constexpr u32 CO_CAND_LIST0 = 0x95c;
inline constexpr u32 CO_CAND_LIST1 = 0xa20;
inline constexpr u32 CO_CAND_LIST2 = 0xae4;
inline constexpr u32 CO_LOOK_4007 = 0xb18;
inline constexpr u32 CO_LOOK_4003 = 0xb1c;
inline constexpr u32 CO_LOOK_4004 = 0xb28;
inline constexpr u32 CO_LOOK_4002 = 0xb2c;
inline constexpr u32 CO_MARKER_A = 0xb30;
inline constexpr u32 CO_MARKER_B = 0xbd0;
inline constexpr u32 CO_TARGET_POINT = 0xc10;
inline constexpr u32 CO_AIM_MARKER = 0xc70;
inline constexpr u32 CO_MARKER_D = 0xd00;
inline constexpr u32 CO_LOCKON_COLOUR = 0xd70;
// Sixteen bytes, ending where the partner word begins; a following regroup with a partner rewrites
// them from the partner's position just before the move.
inline constexpr u32 CO_REGROUP_POINT = 0xda0;
inline constexpr u32 CO_REGROUP_PARTNER = 0xdb0;
// Stays set when cobj_regroup_try refuses, so the next check tries again; success, or a check that
// finds regrouping barred, clears it.
inline constexpr u32 CO_REGROUP_REQUESTED = 0xdb4;
inline constexpr u32 CO_REGROUP_FOLLOW = 0xdb5;
inline constexpr u32 CO_REGROUP_REACTIVATE = 0xdb6;
inline constexpr u32 CO_LIST2_SOUND_STARTED = 0xdb7;
// -1 means no activation; cobj_regroup_try restores it after using up the reactivate byte.
inline constexpr u32 CO_REGROUP_SLOT_WORD = 0xdb8;
inline constexpr u32 CO_AIM_BLEND = 0xdbc;
inline constexpr u32 CO_AIM_BLEND_TIME = 0xdc0;
// Grows only while two players are active and the object is out of view; being in view, or having
// no camera, zeroes it.
inline constexpr u32 CO_OUT_OF_VIEW_TIME = 0xdc4;
inline constexpr u32 CO_GAUGE_REFILL_ELAPSED_MS = 0xdcc;
inline constexpr u32 CO_PLAYER_KEY = 0xdd4;
inline constexpr u32 CO_COMMAND_RECEIVER = 0xdd8;
inline constexpr u32 CO_REFRESH_TIMER = 0xddc;
inline constexpr u32 CO_EXTRA_COUNT = 0xde0;
inline constexpr u32 CO_EXTRA_TARGETS = 0xde4;
inline constexpr u32 CO_WORD_3684 = 0xe64;
inline constexpr u32 CO_WORD_3688 = 0xe68;
// Adding an object already listed just resets its seconds; a new one replaces the entry with the
// least time left.
inline constexpr u32 CO_RECENT_OBJECTS = 0xe6c;
inline constexpr u32 CO_ITEM_FLAGS = 0xeac;
inline constexpr u32 CO_ITEM_TABLE_A_COUNT = 0xfd4;
inline constexpr u32 CO_ITEM_TABLE_B_COUNT = 0xfd8;
inline constexpr u32 CO_ITEM_TABLE_C_COUNT = 0xfdc;
inline constexpr u32 CO_ITEM_TABLE_A = 0xfe0;
inline constexpr u32 CO_ITEM_TABLE_B = 0x1058;
inline constexpr u32 CO_ITEM_TABLE_C = 0x10a8;
inline constexpr u32 CO_ITEM_TABLE_A_ROWS = 0x10f8;
inline constexpr u32 CO_ITEM_TABLE_C_ROWS = 0x1134;
inline constexpr u32 CO_ITEM_FLAG_4444 = 0x115c;
// The lock-on command goes off only when this byte and the next are both zero.
inline constexpr u32 CO_PICK_PLAIN_OK = 0x115d;
inline constexpr u32 CO_PICK_COMP12_OK = 0x115e;
inline constexpr u32 CO_LIST2_SOUND_TASK = 0x115f;
inline constexpr u32 CO_ITEM_MUL_4448 = 0x1160;
inline constexpr u32 CO_ITEM_MUL_4452 = 0x1164;
inline constexpr u32 CO_ITEM_SLOT_MUL_4456 = 0x1168;
inline constexpr u32 CO_ITEM_MUL_4480 = 0x1180;
inline constexpr u32 CO_ITEM_MUL_4484 = 0x1184;
inline constexpr u32 CO_WORD_4488 = 0x1188;
inline constexpr u32 CO_WORD_4492 = 0x118c;
inline constexpr u32 CO_ITEM_ADD_4496 = 0x1190;
inline constexpr u32 CO_ITEM_ADD_4500 = 0x1194;
inline constexpr u32 CO_ITEM_ADD_4504 = 0x1198;
inline constexpr u32 CO_ITEM_MUL_4508 = 0x119c;
inline constexpr u32 CO_ITEM_INT_4512 = 0x11a0;
inline constexpr u32 CO_ITEM_ID_4516 = 0x11a4;
inline constexpr u32 CO_ITEM_SLOT_INT_4520 = 0x11a8;
inline constexpr u32 CO_ITEM_SLOT_INT_4544 = 0x11c0;
inline constexpr u32 CO_ITEM_SLOT_INT_4568 = 0x11d8;
inline constexpr u32 CO_ITEM_SLOT_INT_4592 = 0x11f0;
inline constexpr u32 CO_ITEM_INT_4616 = 0x1208;
inline constexpr u32 CO_KEY_RING_NEWEST = 0x120c;
inline constexpr u32 CO_KEY_RING = 0x1210;
// May be zero, so users test it first.
inline constexpr u32 CO_COMPANION_OBJ = 0x12b0;
inline constexpr u32 CO_FACING_DIR = 0x12c0;

}  // namespace guest
