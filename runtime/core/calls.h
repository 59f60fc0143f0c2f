// The guest function table and calls by guest address.
//
// Every translated guest function is a host function of type GuestFn. Direct guest calls are
// direct host calls; a call whose target is only known at run time (JALR, virtual calls,
// handlers, thread entries) goes through ps2_call, which finds the host function by its guest
// entry address in the generated, sorted GuestFunctionTable.
#pragma once
#include <atomic>

#include "runtime/core/context.h"
#include "runtime/core/state.h"

using GuestFn = void (*)(GuestContext&);

struct GuestFunctionEntry {
  u32 start;  // guest entry address: the function's identity
  u32 end;    // descriptive: the next entry's start
  GuestFn fn;
};

// Generated from the GUEST_FUNCTION declarations (see guest/CMakeLists.txt).
extern const GuestFunctionEntry guest_function_table[];
extern const char* const guest_function_names[];  // the body at each entry of the table
// 1 where the entry's body is the console's kernel library's (guest/oslib), the game's copy of the
// kernel's own code: the kernel segment is its view of memory.
extern const u8 guest_function_kernel[];
extern const u32 guest_function_count;
extern const u32 guest_boot_address;

// Number of entries whose start is at or below pc (upper-bound binary search).
u32 guest_function_upper_bound(const GuestFunctionEntry* table, u32 count, u32 pc);
// Whether the function at guest entry `entry` is the kernel library's (guest_function_kernel).
bool guest_function_of_kernel(u32 entry);
// The host function that starts exactly at pc (a table entry or a function bound by its class
// table's slot, runtime/core/bindings.h), or nullptr.
GuestFn guest_function_find(u32 pc);
// True when ps2_call would reach a function at `address` (a table entry, a bound slot or a test's
// override): callers that take a target from untrusted data test it before calling.
bool guest_function_exists(u32 address);

// Calls the translated function that starts exactly at `address` (generated table first, then
// the bound slots); the caller has stored the return address in ra. A target with no function
// dumps RAM and ends the process.
void ps2_call(GuestContext& c, u32 address);
// The same for a jump through a register that is not a return (tail calls, thunks).
void ps2_call_tail(GuestContext& c, u32 address);

// Runs a guest interrupt, DMAC or alarm handler to completion on a scratch copy of `c`
// (sp = 0xff000, ra = 0); only the VU0 registers come back into `c`.
void guest_run_handler(GuestContext& c, u32 entry, u32 gp, u32 a0, u32 a1, u32 a2);

// The hook translated loops call when the loop budget runs out.
void guest_loop_budget(GuestContext& c);

// One backward branch of a translated loop whose head is at guest address loop_head.
inline void guest_back_edge(GuestContext& c, u32 loop_head) {
  loop_pc.store(loop_head, std::memory_order_relaxed);
  s32 left = loop_budget.load(std::memory_order_relaxed) - 1;
  loop_budget.store(left, std::memory_order_relaxed);
  if (left < 0) [[unlikely]]
    guest_loop_budget(c);
}

// The backward branch of a loop that only waits for what the event pump brings (a vertical
// blank, an interrupt handler's count, another guest thread's state): nothing it reads changes
// before the pump's next pass, so that pass comes now rather than after the budget's spins. The
// passes, and all the guest sees, are those of the spinning loop.
inline void guest_wait_edge(GuestContext& c, u32 loop_head) {
  loop_budget.store(0, std::memory_order_relaxed);
  guest_back_edge(c, loop_head);
}
