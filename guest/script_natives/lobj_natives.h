// What the three parts of module C (the large-object natives) share: the large object's fields
// and operation slots they use.
#pragma once
#include "guest/large_object/large_object.h"
#include "guest/script_natives/natives_private.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {
namespace natives {

// LargeObject fields.
constexpr u32 LOBJ_LINK248 = 248, LOBJ_VOLUME = 340, LOBJ_FLAGS488 = 488, LOBJ_FLAGS489 = 489;
constexpr u32 LOBJ_FLAGS490 = 490, LOBJ_FLAGS493 = 493, LOBJ_HEALTH = 1328, LOBJ_HEALTH_MAX = 1332;
constexpr u32 LOBJ_F1336 = 1336, LOBJ_F1356 = 1356, LOBJ_LINK1396 = 1396, LOBJ_WORDS1708 = 1708;
constexpr u32 LOBJ_F1952 = 1952, LOBJ_W2016 = 2016, LOBJ_F2040 = 2040, LOBJ_PLANE = 2048;
constexpr u32 LOBJ_HELD = 2264, LOBJ_HOLDER = 2268, LOBJ_F2320 = 2320;
// Definition record defaults.
constexpr u32 LDEF_PLANE_OFFSET = 140, LDEF_F204 = 204, LDEF_F216 = 216, LDEF_F232 = 232;
constexpr u32 LDEF_F252 = 252;
// The component at +1720: its links (+4, +12) and id lists.
constexpr u32 LCOMP_LINK4 = 4, LCOMP_LINK12 = 12;
// Operation slots of large objects (table at +24).
constexpr u32 LOP_NOTIFY20 = 20, LOP_28 = 28, LOP_ACTIVE = 68, LOP_140 = 140, LOP_160 = 160;
constexpr u32 LOP_172 = 172, LOP_216 = 216, LOP_268 = 268, LOP_REC13 = 272, LOP_REC12 = 276;
constexpr u32 LOP_292 = 292, LOP_388 = 388, LOP_STATE = 392, LOP_HOLD = 412, LOP_HAS_FRAME = 416;
constexpr u32 LOP_RELEASE = 420, LOP_CARRIED = 424, LOP_FRAME_PARAM = 428, LOP_TAKE = 432;
constexpr u32 ST12_OP_SET_PLACEMENT = 76;
constexpr u32 ST16_NEXT = 212;

inline void set_bit(u32 address, u8 mask, u8 on) {
  const u8 b = mem_load8(address);
  mem_store8(address, on != 0 ? u8(b | mask) : u8(b & ~mask));
}

}  // namespace natives
}  // namespace guest
