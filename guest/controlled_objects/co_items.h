// Small operations of a controlled object: the memory of recently handled objects, the two
// switches that allow lock-on candidates of either sort (pad command 108 stays enabled while
// one is on), the reset of one word of state 44's data, and the return to a start position.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// recent_objects: eight {object, seconds left} entries.
constexpr u32 CO_RECENT_COUNT = 8, CO_RECENT_OBJECT = 0, CO_RECENT_SECONDS = 4, CO_RECENT_BYTES = 8;
// The pad command the candidate switches keep enabled.
constexpr u32 CO_COMMAND_LOCKON = 108;
// The state whose data word +56 the reset clears.
constexpr s32 CO_STATE_44 = 44;
constexpr u32 CO_STATE44_WORD = 56;

void cobj_recent_add(GuestContext& c, u32 obj, u32 object, f32 seconds);
void cobj_set_pick_comp12_ok(GuestContext& c, u32 obj, u8 flag);
void cobj_set_pick_plain_ok(GuestContext& c, u32 obj, u8 flag);
void cobj_state44_reset(GuestContext& c, u32 obj);
void cobj_return_to_start(GuestContext& c, u32 obj);

}  // namespace guest
