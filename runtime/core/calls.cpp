/*
 * Resolves guest addresses to host functions, runs them, and hosts the handler and loop-budget
 * entry points that translated code depends on. A call looks for an override first, then the
 * generated table by binary search, then the addresses bound from class tables; a miss in all
 * three is fatal. Handlers go through the same call path on a separate context. Registering or
 * clearing overrides changes only the first of those lookups.
 */
#include "runtime/core/calls.h"
#include "runtime/core/jump_cases.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/core/bindings.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/diagnostics.h"
#include "runtime/core/fatal.h"
#include "runtime/core/memory.h"
#include "runtime/core/pump.h"
#include "runtime/core/threads.h"

namespace {

GuestContext g_handler_context;

using OverrideFn = std::function<void(GuestContext&)>;
// True from the first registration until the overrides are cleared, so calls skip the hash lookup
// while there are none.
bool g_overrides_active = false;
std::unordered_map<u32, std::unique_ptr<OverrideFn>>& overrides() {
  static std::unordered_map<u32, std::unique_ptr<OverrideFn>> map;
  return map;
}
// Replaced or cleared functions may still be running (a test's function that registers
// another): they are kept until the process ends.
std::vector<std::unique_ptr<OverrideFn>>& retired_overrides() {
  static std::vector<std::unique_ptr<OverrideFn>> list;
  return list;
}

}  // namespace

// Needs the table sorted by ascending start. With starts 0x100, 0x200 and 0x300, pc 0x250 gives 2,
// so entry 1 is the nearest at or below it; pc 0x80 gives 0, which is why callers test the result
// before using n - 1.
u32 guest_function_upper_bound(const GuestFunctionEntry* table, u32 count, u32 pc) {
  u32 lo = 0, hi = count;
  while (lo < hi) {
    u32 mid = (lo + hi) / 2;
    if (table[mid].start > pc)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

bool guest_function_of_kernel(u32 entry) {
  const u32 n = guest_function_upper_bound(guest_function_table, guest_function_count, entry);
  return n > 0 && guest_function_table[n - 1].start == entry && guest_function_kernel[n - 1] != 0;
}

GuestFn guest_function_find(u32 pc) {
  u32 n = guest_function_upper_bound(guest_function_table, guest_function_count, pc);
  if (n > 0 && guest_function_table[n - 1].start == pc) return guest_function_table[n - 1].fn;
  return guest_bound_find(pc);
}

bool guest_function_exists(u32 address) {
  if (g_overrides_active && overrides().count(address) != 0) return true;
  return guest_function_find(address) != nullptr;
}

void ps2_call(GuestContext& c, u32 pc) {
  const bool script_log = script_log_active > 0;
  if (script_log) [[unlikely]]
    script_log_enter(pc);
  GuestFn fn = nullptr;
  OverrideFn* override_fn = nullptr;
  if (g_overrides_active) [[unlikely]] {
    auto it = overrides().find(pc);
    // Called through a plain pointer: nothing with a destructor stays live on this frame,
    // since a guest thread may leave it by its exit jump point.
    if (it != overrides().end()) override_fn = it->second.get();
  }
  if (!override_fn) {
    fn = guest_function_find(pc);
    if (fn == nullptr) [[unlikely]] {
      const u32 n = guest_function_upper_bound(guest_function_table, guest_function_count, pc);
      const u32 nearest = n > 0 ? guest_function_table[n - 1].start : 0;
      guest_ramdump();
      guest_fatal("ps2_call: no function starts at 0x%08x (nearest 0x%08x, ra=0x%08x); RAM saved "
                  "to ramdump.bin",
                  pc, nearest, reg_u32(c, R_RA));
    }
  }
  c.cur_func = pc;
  if (override_fn)
    (*override_fn)(c);
  else
    fn(c);
  if (script_log) [[unlikely]]
    script_log_exit(pc, c);
}

void ps2_call_tail(GuestContext& c, u32 address) { ps2_call(c, address); }

// Ranks the word at `index` among the table's distinct words within [entry, end), or gives -1 when
// that word lies outside. For words 0x30, 0x10, 0x30, 0x20, all in range, index 0 gives 2, since
// 0x10 and 0x20 are smaller.
s32 jump_case_rank(u32 table, u32 count, u32 index, u32 entry, u32 end) {
  const u32 word = mem_load32(table + 4 * index);
  if (word < entry || word >= end) return -1;
  s32 rank = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 other = mem_load32(table + 4 * i);
    if (other >= word || other < entry) continue;
    // A smaller word counts only at its first occurrence, so cases that share a target do not
    // raise the rank.
    bool seen = false;
    for (u32 k = 0; k < i; ++k) seen |= mem_load32(table + 4 * k) == other;
    if (!seen) ++rank;
  }
  return rank;
}

void guest_run_handler(GuestContext& c, u32 entry, u32 gp, u32 a0, u32 a1, u32 a2) {
  GuestContext& h = g_handler_context;
  h = c;
  reg_set_u32(h, R_A1, a1);
  reg_set_u32(h, R_A2, a2);
  reg_set_u32(h, R_A0, a0);
  reg_set_u32(h, R_GP, gp);
  reg_set_u32(h, R_SP, 0xff000);
  reg_set_u32(h, R_RA, 0);
  ps2_call(h, entry);
  vu0_regs_copy(c, h);
}

void guest_loop_budget(GuestContext& c) {
  // Reloaded before the pump runs, so guest loops in the handlers it calls start from a full
  // budget instead of coming back here at their first backward branch.
  loop_budget.store(LOOP_BUDGET_RELOAD, std::memory_order_relaxed);
  (void)c;  // the pump hands the current thread's context to the handlers
  event_pump(guest_current_context(), false);
  if (resched_request && !in_pump) thread_switch();
}

void guest_function_override(u32 address, std::function<void(GuestContext&)> fn) {
  auto& slot = overrides()[address];
  // The heap object keeps its address when its owner moves, so a pointer ps2_call already took
  // stays valid.
  if (slot) retired_overrides().push_back(std::move(slot));
  slot = std::make_unique<OverrideFn>(std::move(fn));
  g_overrides_active = true;
}

void guest_function_overrides_clear() {
  for (auto& entry : overrides()) retired_overrides().push_back(std::move(entry.second));
  overrides().clear();
  g_overrides_active = false;
}
