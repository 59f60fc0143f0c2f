// Fibers for guest threads: cooperative stacks on one host thread, switched explicitly.
// Stands in for the Windows fiber calls (ConvertThreadToFiber, CreateFiber, SwitchToFiber,
// DeleteFiber). Stacks reserve 8 MiB of address space with a guard page below and are backed
// lazily; the floating-point control state (MXCSR, x87 control word) travels with each fiber.
#pragma once
#include <cstddef>

namespace host {

struct Fiber;

constexpr size_t FIBER_STACK_BYTES = size_t(8) << 20;

// The calling host thread's own fiber (made on first call); switch back to it like any other.
Fiber* fiber_current();
// A new suspended fiber that will run entry(arg) when first switched to. entry must never
// return: a fiber ends by switching away for good and being deleted by another fiber.
Fiber* fiber_create(void (*entry)(void* arg), void* arg, size_t stack_bytes = FIBER_STACK_BYTES);
// Suspends the current fiber and resumes `to`. Returns when something switches back.
void fiber_switch(Fiber* to);
// Frees a fiber that is not running. The thread's own fiber cannot be deleted.
void fiber_delete(Fiber* fiber);

}  // namespace host
