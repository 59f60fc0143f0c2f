// Per-state flag bits: word +4 of the runner's entry for its current state holds 32 bits that
// the handlers use to remember one-time facts of a state across frames. The handler (a0) is not
// read; the bit number is taken as the full register, so a negative one names no bit.
#include "guest/state_handlers/handler_support.h"

namespace guest {
namespace state_flags_detail {

using namespace handlers;

constexpr u64 FLAG_BITS = 32;

// The current state's entry; a runner without one (no current state, or a state whose object the
// heap could not give) keeps no flags: every bit reads clear and none is set.
u32 current_entry(u32 runner) { return state_data(runner); }

}  // namespace state_flags_detail

using namespace state_flags_detail;

u32 fsm_state_flag_test(GuestContext&, u32, u32 runner, u64 bit) {
  const u32 entry = bit < FLAG_BITS ? current_entry(runner) : 0;
  return entry != 0 ? (mem_load32(entry + ENTRY_FLAGS) >> bit) & 1 : 0;
}
GUEST_FUNCTION(fsm_state_flag_test, 0x1295f0)

void fsm_state_flag_set(GuestContext&, u32, u32 runner, u64 bit) {
  const u32 entry = bit < FLAG_BITS ? current_entry(runner) : 0;
  if (entry != 0) mem_store32(entry + ENTRY_FLAGS, mem_load32(entry + ENTRY_FLAGS) | 1u << bit);
}
GUEST_FUNCTION(fsm_state_flag_set, 0x129640)

void fsm_state_flag_clear(GuestContext&, u32, u32 runner, u64 bit) {
  const u32 entry = bit < FLAG_BITS ? current_entry(runner) : 0;
  if (entry != 0) mem_store32(entry + ENTRY_FLAGS, mem_load32(entry + ENTRY_FLAGS) & ~(1u << bit));
}
GUEST_FUNCTION(fsm_state_flag_clear, 0x129680)

void fsm_state_flags_reset(GuestContext&, u32, u32 runner) {
  if (const u32 entry = current_entry(runner)) mem_store32(entry + ENTRY_FLAGS, 0);
}
GUEST_FUNCTION(fsm_state_flags_reset, 0x1296d0)

}  // namespace guest
