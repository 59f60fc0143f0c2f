// EE timers, the interrupt controller and the time base.
#pragma once
#include <atomic>

#include "runtime/core/types.h"

// Interrupt causes raised and not yet delivered; changed from other host threads too.
extern std::atomic<u32> intc_pending;

// Seconds since start-up, from the host clock.
double time_now();
// Raises an interrupt-controller cause (any host thread) and asks for the event pump soon.
void intc_raise(u32 cause);
