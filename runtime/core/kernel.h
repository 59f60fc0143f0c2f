// EE kernel calls: SYSCALL with the call number in v1, served on the host. The records of the
// interrupt and DMAC handlers, the alarms and the semaphores live here.
#pragma once
#include "runtime/core/context.h"
#include "runtime/core/owned_memory.h"
#include "runtime/core/types.h"

constexpr u32 KERNEL_HANDLER_COUNT = 64;
constexpr u32 KERNEL_ALARM_COUNT = 64;
constexpr u32 KERNEL_SEMA_COUNT = 256;  // ids 1..255
// SetSyscall replacements: one guest word per call number at SYSCALL_OVERRIDE_TABLE + 4 * number.
constexpr u32 SYSCALL_OVERRIDE_TABLE = owned::SYSCALL_TABLE;
// Alarm ticks are H-blank periods.
constexpr double ALARM_TICKS_PER_SECOND = 15734.25;

// Kernel result codes.
constexpr s32 KE_RELEASE_WAIT = -418;
constexpr s32 KE_SEMA_ZERO = -419;

struct IrqHandler {
  u32 in_use;
  u32 cause;    // INTC cause or DMAC channel
  u32 handler;  // guest address
  u32 arg;
  u32 gp;       // the caller's gp at registration
  u32 enabled;
  u32 pass_arg; // never set by registration
};

struct GuestAlarm {
  u32 in_use;
  double due;  // seconds since the time base
  u32 handler;
  u32 arg;
  u32 gp;
  u16 ticks;
};

struct GuestSema {
  s32 in_use;
  s32 count;
  s32 max_count;
  s32 init_count;
  s32 waiters;
  s32 attr;
  s32 option;
};

extern IrqHandler intc_handlers[KERNEL_HANDLER_COUNT];
extern IrqHandler dmac_handlers[KERNEL_HANDLER_COUNT];
extern GuestAlarm guest_alarms[KERNEL_ALARM_COUNT];
// Alarm records in use: the pump skips its scan when there are none.
extern u32 guest_alarm_count;
extern GuestSema guest_semas[KERNEL_SEMA_COUNT];
extern u32 heap_end;

// SYSCALL at guest address pc: the call number in v1 (negative for the interrupt forms),
// arguments in a0..a3, the result in v0.
void kernel_syscall(GuestContext& c, u32 pc);

// Name of a call number for messages ("?" when it has none).
const char* kernel_call_name(u32 number);

// Frees every handler, alarm and semaphore record.
void kernel_records_reset();
