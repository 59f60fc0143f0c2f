// The sampling profiler (PS2_PROFILE): a per-thread timer interrupts the target thread about a
// thousand times a second, the signal handler records where it stopped, and a sampler thread
// folds the samples into a table and reports the busiest host functions (and, with
// PS2_PROFILE=lines, source lines) every ten seconds. The target is the main thread, or the GS
// consumer thread with PS2_PROFILE_GS.
#pragma once
#include <sys/types.h>

#include "runtime/core/types.h"

// Called by the GS consumer thread when it starts, with its thread id.
void profiler_target_gs_thread(pid_t thread);
// End of the threading start-up: with PS2_PROFILE, starts sampling the target (the calling
// thread unless the GS thread was chosen).
void profiler_start();
// Prints the report and clears the samples.
void profiler_report();

// Sample table (65536 slots, at most 64 probes per sample).
constexpr u32 PROFILER_SLOTS = 65536;
constexpr u32 PROFILER_PROBES = 64;
// Counts one sample at a host instruction address; false when the probes found no slot.
bool profiler_record(u64 address);
// Total samples since the last report.
u32 profiler_total();
// The address a sample counts at: inside the C library's copy and fill routines (the window),
// the caller's return address at the stack pointer, when there is one.
u64 profiler_attribute(u64 ip, u64 word_at_sp);
void profiler_set_library_window(u64 lo, u64 hi);
// Forgets the samples and the target (tests).
void profiler_reset();
