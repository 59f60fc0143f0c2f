// The profile through a game: a new profile seeded from the start table, the players' starting
// items, the choice of the starting stage, an attempt's begin and completion, and the backup and
// checkpoint copies that let an attempt be abandoned or retried.
#include "guest/game_state/game_state.h"
#include "guest/platform/libc.h"

namespace guest {
namespace profile_life_detail {

constexpr s32 NEW_PROFILE_CURRENT = 22;
constexpr u32 SLOT0_START_VALUE = 25, SLOT1_START_VALUE = 15, RESET_SLOT_VALUE = 100;

u32 start_row(u32 i) { return PROFILE_START_ROWS + PSR_BYTES * i; }

// Both slots whole and the current entry but its two unused bytes, bit for bit.
void copy_slots_and_entry(u32 slots_from, u32 slots_to, u32 entry_from, u32 entry_to) {
  for (u32 o = 0; o < PROFILE_SLOTS * PSL_BYTES; o += 4)
    mem_store32(slots_to + o, mem_load32(slots_from + o));
  for (u32 o = 0; o < PEN_BYTES; o += 4) {
    if (o == PEN_COMPLETED) {  // bytes +116 and +117 only; +118 and +119 stay
      mem_store8(entry_to + PEN_COMPLETED, mem_load8(entry_from + PEN_COMPLETED));
      mem_store8(entry_to + PEN_BONUS_EVER, mem_load8(entry_from + PEN_BONUS_EVER));
      continue;
    }
    mem_store32(entry_to + o, mem_load32(entry_from + o));
  }
}

// Live slots and current entry into the copy at (slots, entry), or back. A copy is of both
// slots and one entry: with a current stage that names no entry nothing is copied.
void keep_copy(u32 record, u32 slots, u32 entry, const char* what) {
  if (const u32 current = profile_current_held(record, what); current != 0)
    copy_slots_and_entry(record + PRF_SLOTS, record + slots, current, record + entry);
}
void restore_copy(u32 record, u32 slots, u32 entry, const char* what) {
  if (const u32 current = profile_current_held(record, what); current != 0)
    copy_slots_and_entry(record + slots, record + PRF_SLOTS, record + entry, current);
}

// The per-attempt statistics of both players.
void clear_player_stats(u32 entry) {
  for (u32 p = 0; p < 2; ++p) {
    mem_store32(entry + PEN_I16 + 4 * p, 0);
    mem_store32(entry + PEN_I24 + 4 * p, 0);
    mem_storef(entry + PEN_F32 + 4 * p, 0.0f);
  }
}

}  // namespace profile_life_detail

using namespace profile_life_detail;

void profile_clear_globals(GuestContext& c, u32) {
  memset(c, PROFILE_FLAGS, 0, PROFILE_FLAG_COUNT);
  memset(c, PROFILE_COUNTERS, 0, 4 * PROFILE_COUNTER_COUNT);
  mem_store8(PROFILE_LOADED, 0);
}
GUEST_FUNCTION(profile_clear_globals, 0x153bd0)

void pentry_reset(GuestContext&, u32 e) {
  mem_store32(e + PEN_NEXT, u32(-1));
  mem_store32(e + PEN_NAME_ARG, 0);
  mem_store32(e + PEN_STAGE_VALUE, 0);
  mem_store8(e + PEN_UNLOCKED, 0);
  mem_store8(e + PEN_PLAYED, 0);
  mem_store8(e + PEN_COMPLETED, 0);
  mem_store8(e + PEN_BONUS, 0);
  mem_store32(e + PEN_ATTEMPT, 0);
  mem_store32(e + PEN_W56, 0);
  mem_store32(e + PEN_W52, u32(-1));
  mem_store32(e + PEN_RESULT, 0);
  mem_store32(e + PEN_BEST_VALUE, 0);
  mem_store32(e + PEN_BEST_RESULT, 0);
  mem_store8(e + PEN_BONUS_EVER, 0);
  mem_store32(e + PEN_W112, 0);
  clear_player_stats(e);
  mem_store32(e + PEN_ID_COUNT, 0);
  mem_store8(e + PEN_ENABLED, 1);
}
GUEST_FUNCTION(pentry_reset, 0x154bf0)

void pslot_reset(GuestContext&, u32 slot, s32 index) {
  mem_store32(slot + PSL_INDEX, u32(index));
  mem_store32(slot + PSL_VALUE, RESET_SLOT_VALUE);
  mem_store32(slot + PSL_COUNT12, 0);
  mem_store32(slot + PSL_COUNT13, 0);
}
GUEST_FUNCTION(pslot_reset, 0x1550f0)

void profile_new(GuestContext& c, u32 record) {
  profile_clear_globals(c, record);
  profile_set_b165d(c, record, 0);
  profile_set_current(c, record, NEW_PROFILE_CURRENT);
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) pentry_reset(c, profile_entry(c, record, s32(i)));
  // Rows name the entry they seed, in any order; a row naming none seeds nothing.
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) {
    const u32 row = start_row(i);
    const u32 e = profile_entry_held(record, s32(mem_load32(row + PSR_ENTRY)),
                                     "its start row seeds nothing");
    if (e == 0) continue;
    mem_store8(e + PEN_ENABLED, mem_load8(row + PSR_ENABLED));
    mem_store8(e + PEN_UNLOCKED, 0);
    mem_store32(e + PEN_NEXT, mem_load32(row + PSR_NEXT));
    mem_store32(e + PEN_STAGE_VALUE, mem_load32(row + PSR_STAGE_VALUE));
    mem_store32(e + PEN_NAME_ARG, mem_load32(row + PSR_NAME_ARG));
  }
  mem_store8(profile_entry(c, record, 0) + PEN_UNLOCKED, 1);
  for (u32 s = 0; s < PROFILE_SLOTS; ++s) pslot_reset(c, profile_slot(c, record, s32(s)), s32(s));
  profile_keep_backup(c, record);
}
GUEST_FUNCTION(profile_new, 0x153a10)

void profile_startup_slots(GuestContext& c, u32 record) {
  for (u32 s = 0; s < PROFILE_SLOTS; ++s) {
    const u32 slot = profile_slot(c, record, s32(s));
    pslot_reset(c, slot, s32(s));
    pslot_fill12(c, slot);
    pslot_fill13(c, slot);
    mem_store32(slot + PSL_VALUE, s == 0 ? SLOT0_START_VALUE : SLOT1_START_VALUE);
  }
  profile_keep_backup(c, record);
}
GUEST_FUNCTION(profile_startup_slots, 0x153dc0)

// With no enabled row the record is left as it is; an enabled row that names no entry is
// passed over, as a row that is not enabled.
void profile_select_start_entry(GuestContext&, u32 record) {
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) {
    const u32 row = start_row(i);
    if (mem_load8(row + PSR_ENABLED) == 0) continue;
    const s32 index = s32(mem_load32(row + PSR_ENTRY));
    const u32 e = profile_entry_held(record, index, "its start row is passed over");
    if (e == 0) continue;
    mem_store32(record + PRF_CURRENT, u32(index));
    mem_store8(record + PRF_START_SELECTED, 1);
    mem_store8(e + PEN_UNLOCKED, 1);
    return;
  }
}
GUEST_FUNCTION(profile_select_start_entry, 0x153e80)

s32 profile_last_completed(GuestContext& c, u32 record) {
  for (s32 i = s32(PROFILE_ENTRIES) - 1; i >= 1; --i)
    if (mem_load8(profile_entry(c, record, i) + PEN_COMPLETED) != 0) return i;
  return 0;
}
GUEST_FUNCTION(profile_last_completed, 0x1541a0)

// Next indices come from the record (the start table seeds them): a chain that loops ends after
// as many steps as there are entries, and one that names no entry ends there, as if it had ended
// without an enabled entry. A start that names no entry has no next stage (-1).
s32 profile_next_enabled(GuestContext&, u32 record, s32 start) {
  const u32 first = profile_entry_held(record, start, "it has no next stage");
  if (first == 0) return -1;
  s32 n = s32(mem_load32(first + PEN_NEXT));
  for (u32 steps = 0; n != -1 && n != 0 && steps <= PROFILE_ENTRIES; ++steps) {
    const u32 e = profile_entry_held(record, n, "the chain of next stages ends there");
    if (e == 0) break;
    if (mem_load8(e + PEN_ENABLED) != 0) return n;
    n = s32(mem_load32(e + PEN_NEXT));
  }
  return start;
}
GUEST_FUNCTION(profile_next_enabled, 0x154110)

s32 profile_next_after_current(GuestContext& c, u32 record) {
  return profile_next_enabled(c, record, s32(mem_load32(record + PRF_CURRENT)));
}
GUEST_FUNCTION(profile_next_after_current, 0x154100)

// A current stage that names no entry has no attempt: only the completed mark is cleared.
void profile_attempt_begin(GuestContext& c, u32 record) {
  const u32 e = profile_current_held(record, "the attempt's begin is left out");
  if (e == 0) {
    mem_store8(record + PRF_LAST_COMPLETED, 0);
    return;
  }
  profile_keep_backup(c, record);
  mem_store8(e + PEN_PLAYED, 1);
  mem_store32(e + PEN_ATTEMPT, 0);
  mem_store32(e + PEN_W56, 0);
  mem_store8(e + PEN_BONUS, 0);
  mem_store32(e + PEN_W60, 0);
  mem_store32(e + PEN_RESULT, 0);
  clear_player_stats(e);
  mem_store8(record + PRF_LAST_COMPLETED, 0);
  profile_keep_checkpoint(c, record);
}
GUEST_FUNCTION(profile_attempt_begin, 0x153f10)

void profile_attempt_complete(GuestContext& c, u32 record) {
  mem_store8(record + PRF_LAST_COMPLETED, 1);
  const u32 e = profile_current_held(record, "the attempt's completion is left out");
  if (e == 0 || mem_load8(e + PEN_UNLOCKED) == 0) return;
  mem_store8(e + PEN_COMPLETED, 1);
  pentry_keep_max_w124(c, e, state_get_w08(c, GAME_STATE));
  if (mem_load8(e + PEN_BONUS) != 0) {
    state_set_bit(c, GAME_STATE, mem_load32(record + PRF_CURRENT));
    pentry_commit_bonus(c, e);
  }
  pentry_keep_best_w48(c, e);
  const s32 n = profile_next_after_current(c, record);
  // The walk answers only indices that name an entry.
  if (n != -1) mem_store8(profile_entry(c, record, n) + PEN_UNLOCKED, 1);
  state_set_b8f(c, GAME_STATE, 1);
}
GUEST_FUNCTION(profile_attempt_complete, 0x153fe0)

void profile_keep_backup(GuestContext&, u32 record) {
  keep_copy(record, PRF_BACKUP_SLOTS, PRF_BACKUP_ENTRY, "no backup is taken");
}
GUEST_FUNCTION(profile_keep_backup, 0x154270)
void profile_restore_backup(GuestContext&, u32 record) {
  restore_copy(record, PRF_BACKUP_SLOTS, PRF_BACKUP_ENTRY, "the backup is not restored");
}
GUEST_FUNCTION(profile_restore_backup, 0x1544d0)
void profile_keep_checkpoint(GuestContext&, u32 record) {
  keep_copy(record, PRF_CHECK_SLOTS, PRF_CHECK_ENTRY, "no checkpoint is taken");
}
GUEST_FUNCTION(profile_keep_checkpoint, 0x154730)
void profile_restore_checkpoint(GuestContext&, u32 record) {
  restore_copy(record, PRF_CHECK_SLOTS, PRF_CHECK_ENTRY, "the checkpoint is not restored");
}
GUEST_FUNCTION(profile_restore_checkpoint, 0x154990)

}  // namespace guest
