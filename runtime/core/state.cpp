#include "runtime/core/state.h"

std::atomic<s32> loop_budget{LOOP_BUDGET_RELOAD};
// Stored at every backward branch of guest code: on a cache line apart from the frame count,
// which the GS thread reads for every primitive.
alignas(64) std::atomic<u32> loop_pc{0};
bool ie_flag = true;
bool in_pump = false;
bool resched_request = false;
OwnLine<std::atomic<u32>> vsync_line{0};
std::atomic<u32> respawn_frame_mark{0};
char data_root[1024] = ".";
