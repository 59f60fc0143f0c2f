// The one fatal path of the run-time, and the RAM dump that precedes failures inside guest
// execution.
#pragma once
#include "runtime/core/context.h"

// Prints the message and a newline to standard error and ends the process with status 1.
[[noreturn]] void guest_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes all 32 MiB of guest RAM to "ramdump.bin" (silently nothing when it cannot be created).
void guest_ramdump();
// The same for a given file name (the numbered dumps of the diagnostics).
void guest_ramdump_to(const char* file_name);

// BREAK: dumps RAM and stops with the break message.
[[noreturn]] void guest_break(GuestContext& c, u32 pc, u32 code);
// An instruction form the run-time does not implement.
[[noreturn]] void guest_unimplemented(GuestContext& c, u32 pc, u32 word, const char* name);
