// The periodic event pump: vertical blanks, alarms, timer and DMAC causes, IOP packets.
#pragma once
#include "runtime/core/context.h"

// Runs what is due. Does nothing while the pump already runs, or while interrupts are disabled
// unless `force` (the idle loop forces it).
void event_pump(GuestContext& c, bool force);
