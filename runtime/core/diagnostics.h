// Diagnostics on guest state: the watchdog thread and the script log. (The write watch is in
// memory.h, with the stores that feed it.)
#pragma once
#include <atomic>

#include "runtime/core/context.h"
#include "runtime/core/types.h"

// The game's debug log in guest RAM: 200 lines of 128 bytes.
constexpr u32 GAME_LOG_ADDR = 0x3bdb90;
constexpr u32 GAME_LOG_LINES = 200;
constexpr u32 GAME_LOG_LINE_BYTES = 128;

// What the watchdog remembers from one pass to the next.
struct WatchdogState {
  bool printed[GAME_LOG_LINES] = {};
  u32 hash[GAME_LOG_LINES] = {};
  u32 prev_loop = 0;
  u32 same = 0;
};

// Starts the watchdog host thread (once): a pass every 3 s, for ever.
void watchdog_start();
// One pass: where the guest is, new lines of the game's log, the guest threads, and one RAM
// dump when the loop address did not move between two passes.
void watchdog_pass(WatchdogState& state);

// -1 until the first hook call, then 0 or 1 (PS2_SCRIPTLOG set).
extern int script_log_active;
// Called at the start of the game's native and method registration (kind 1 and 2).
void script_log_hook(GuestContext& c, int kind);
// Around ps2_call while the script log is active.
void script_log_enter(u32 pc);
void script_log_exit(u32 pc, const GuestContext& c);
// Test seam: the log forgets its natives and reads PS2_SCRIPTLOG again at the next hook call.
void script_log_reset();

// Host pointer to a printable guest string of 1 to 63 characters, or nullptr.
const char* guest_cstr(u32 address);
