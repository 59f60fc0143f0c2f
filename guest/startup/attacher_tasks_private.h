// What the attachment pool, the trigger handlers, the volley and the task-pool tasks keep to
// themselves: the construction switch's cases, the game data they read, and the start of a task
// node that every task creator shares.
#pragma once
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/startup_private.h"

namespace guest {
namespace startup {

// The ten cases of the attachment construction switch, in address order (the game's kind table
// names them).
constexpr u32 ATT_CASES[] = {0x19a9f0, 0x19aa0c, 0x19aa28, 0x19aa44, 0x19aa60,
                             0x19aa7c, 0x19aa98, 0x19aab4, 0x19aad0, 0x19aaec};

// ---- game data ----
constexpr u32 ATT_KIND_TABLE = 0x36fb70;          // kind -> construction case, 29 words
constexpr u32 TRIG_PARTICIPANT_TYPE = 0x36fbe8;   // the participant type word
constexpr u32 TRIG_FMT_NO_DEFINITION = 0x36fbf0;  // log format: no trigger definition
constexpr u32 VIEWTIMEOUT_MESSAGE_NAME = 0x36fc50;
constexpr u32 AT_COLLISION_BODIES = 0x3a9710;  // the collision-body pool

// Scene-object words the tasks read beside guest/script's: the world item, the angles.
constexpr u32 AT_OBJ_WORLD_ITEM = 36, AT_OBJ_ANGLES = 128;

// SoundRequest (40 bytes): position, a word, bank and event ids, a flag byte.
constexpr u32 SREQ_POSITION = 0, SREQ_WORD16 = 16, SREQ_BANK = 28, SREQ_EVENT = 32, SREQ_FLAG = 36,
              SREQ_FRAME = 48;

inline void at_copy_quad(u32 dst, u32 src) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(dst + i, mem_load32(src + i));
}

inline void task_request_remove(u32 node) {
  mem_store8(node + TASK_FLAGS, u8(mem_load8(node + TASK_FLAGS) | TASK_REMOVE));
}
inline bool task_remove_requested(u32 node) {
  return (mem_load8(node + TASK_FLAGS) & TASK_REMOVE) != 0;
}

}  // namespace startup
}  // namespace guest
