// What the attachment pool, the trigger handlers, the volley and the task-pool tasks keep to
// themselves: the guest entries of the services they reach by address (not translated yet), the
// game data they read, and the start of a task node that every task creator shares.
#pragma once
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/startup_private.h"

namespace guest {
namespace startup {

// ---- functions called by guest address ----
// The attachment pool's node helpers and the attachment classes' constructors.
constexpr u32 ATT_NODE_INIT = 0x19a190, ATT_NODE_BUILD = 0x19a1c0, ATT_NODE_TIME = 0x19a1f0,
              ATT_NODE_SET_TIME = 0x19a200;
// The ten cases of the attachment construction switch, in address order, and the constructor
// each calls.
constexpr u32 ATT_CASES[] = {0x19a9f0, 0x19aa0c, 0x19aa28, 0x19aa44, 0x19aa60,
                             0x19aa7c, 0x19aa98, 0x19aab4, 0x19aad0, 0x19aaec};
constexpr u32 ATT_CTORS[] = {0x2d31c0, 0x199e80, 0x199220, 0x197d50, 0x199520,
                             0x199390, 0x198450, 0x199520, 0x197840, 0x1999e0};
// Sound events.
constexpr u32 AT_SOUND_PLAY = 0x266370, AT_SOUND_CREATE = 0x2663c0,
              AT_SOUND_SET_VOLUME_FADE = 0x2665e0, AT_SOUND_START = 0x2669e0;
// Task pool, pooled records, effect handles.
constexpr u32 AT_REC_TASK_ATTACH = 0x24d2f0, AT_REC_TASK_ALLOC = 0x24d670,
              AT_REC_TASK_SOUND_START = 0x24d950, AT_REC_HANDLE_NOTIFY = 0x244e10;
constexpr u32 AT_HANDLE_CREATE = 0x15c770, AT_HANDLE_RELEASE_BY_OBJECT = 0x15c9b0,
              AT_HANDLE_GET_OBJECT = 0x15cc10;
constexpr u32 AT_GROUP_TALLY_APPLY = 0x15ad70;
// Collision and view tests, kind objects, the camera controller table.
constexpr u32 AT_COLL_QUERY_SEGMENT_EX = 0x143420, AT_POOL384_COLLECT_CYLINDER = 0x1436b0;
constexpr u32 AT_VOLUME_VIEW_TEST = 0x23ca00;
constexpr u32 AT_KOBJ_CREATE = 0x188b20;
constexpr u32 AT_OBJSLOT_GET = 0x146850, AT_OBJSLOT_COUNT = 0x146890;
// Effect renderers: the distortion patch of a view, the strand fade.
constexpr u32 AT_FX_VIEW_DRAW = 0x256580, AT_FXA_PARAM_SET = 0x26d7c0;
// The keyed resource directory's lookup by a pair of keys.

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
