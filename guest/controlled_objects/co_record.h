// Field offsets of the ControlledObject record (a LargeObject of 4816 bytes), one per line in
// offset order.
#pragma once
#include "runtime/core/types.h"

namespace guest {

inline constexpr u32 CO_CAND_LIST0 = 0x95c;
inline constexpr u32 CO_CAND_LIST1 = 0xa20;
inline constexpr u32 CO_CAND_LIST2 = 0xae4;
inline constexpr u32 CO_MARKER_A = 0xb30;
inline constexpr u32 CO_MARKER_B = 0xbd0;
inline constexpr u32 CO_TARGET_POINT = 0xc10;
inline constexpr u32 CO_AIM_MARKER = 0xc70;
inline constexpr u32 CO_MARKER_D = 0xd00;
inline constexpr u32 CO_AIM_BLEND = 0xdbc;
inline constexpr u32 CO_AIM_BLEND_TIME = 0xdc0;
inline constexpr u32 CO_PLAYER_KEY = 0xdd4;
inline constexpr u32 CO_EXTRA_COUNT = 0xde0;
inline constexpr u32 CO_EXTRA_TARGETS = 0xde4;
inline constexpr u32 CO_RECENT_OBJECTS = 0xe6c;
inline constexpr u32 CO_PICK_PLAIN_OK = 0x115d;
inline constexpr u32 CO_PICK_COMP12_OK = 0x115e;
inline constexpr u32 CO_LIST2_SOUND_TASK = 0x115f;

}  // namespace guest
