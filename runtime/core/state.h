// Run-time words that several parts of the guest machine share.
#pragma once
#include <atomic>

#include "runtime/core/types.h"

// Loop budget: translated loops count it down at every back-edge and call guest_loop_budget
// when it goes negative. Anything that wants the event pump soon stores 0 (possibly from
// another host thread, hence atomic).
constexpr s32 LOOP_BUDGET_RELOAD = 20000;
extern std::atomic<s32> loop_budget;
// Guest address of the loop head last passed; read by the watchdog from its own thread.
extern std::atomic<u32> loop_pc;

// Interrupt enable (EI/DI), set while guest interrupts may be delivered.
extern bool ie_flag;
// True while the event pump runs: it never re-enters.
extern bool in_pump;
// Set when a kernel call made a thread ready that should run before the current one.
extern bool resched_request;
// The GS's count of vertical blanks: the frame number of the diagnostics. Alone on its line: the
// GS thread reads it for every primitive, and the guest thread's words (the pump's flags) are
// written all along.
extern OwnLine<std::atomic<u32>> vsync_line;
inline std::atomic<u32>& vsync_count = vsync_line.value;
// The GS frame at which the game was first seen past its loading screens (0 = not yet); set by
// the watchdog, read by GS diagnostics.
extern std::atomic<u32> respawn_frame_mark;

// Directory of the game's executable: every game file is read below it.
extern char data_root[1024];
