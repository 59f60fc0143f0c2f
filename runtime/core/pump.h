// The periodic event pump: vertical blanks, alarms, interrupt, DMAC and timer causes, IOP
// packets.
#pragma once
#include <atomic>

#include "runtime/core/context.h"
#include "runtime/core/types.h"

constexpr double VSYNC_PERIOD = 0.016683350016683352;  // 1 / 59.94 s

extern double vsync_deadline;
// Vertical blanks delivered so far; read by the watchdog from its own thread.
extern std::atomic<u32> vblank_count;

// Runs what is due. Does nothing while the pump already runs, or while interrupts are disabled
// unless `force` (the idle loop forces it).
void event_pump(GuestContext& c, bool force);

// Fresh pump state: no vertical blank yet, the first due one period after the time base.
void pump_reset();
