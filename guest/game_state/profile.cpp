// The profile record: one entry per stage, one slot per player, and the module's flags and
// counters beside it. One-line accessors; the ones many classes share live with the shared bodies.
#include "guest/game_state/game_state.h"
#include "guest/platform/libc.h"
#include "runtime/host/diag.h"

namespace guest {
namespace profile_detail {

// A player index is 0 or 1: the per-player pairs of an entry hold no other.
bool player_held(s32 player, const char* what) {
  if (player == 0 || player == 1) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[profile] player %d has no %s in a stage entry: left alone\n", player, what);
  return false;
}

// An index of the module's flags or counters, from a caller (a script's number among them).
bool global_held(s32 index, u32 count, const char* what) {
  if (index >= 0 && u32(index) < count) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[profile] %d is none of the %u profile %s: left alone\n", index, count, what);
  return false;
}

}  // namespace profile_detail

using namespace profile_detail;

// The entry an index names, or 0 for one outside the 23 (one line naming what is left out).
u32 profile_entry_held(u32 record, s32 index, const char* what) {
  if (index >= 0 && u32(index) < PROFILE_ENTRIES) return record + PRF_ENTRIES + PEN_BYTES * u32(index);
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[profile] stage %d names none of the %u entries: %s\n", index, PROFILE_ENTRIES,
               what);
  return 0;
}
u32 profile_current_held(u32 record, const char* what) {
  return profile_entry_held(record, s32(mem_load32(record + PRF_CURRENT)), what);
}

u32 profile_current_entry(GuestContext&, u32 record) {
  return record + PRF_ENTRIES + PEN_BYTES * mem_load32(record + PRF_CURRENT);
}
GUEST_FUNCTION(profile_current_entry, 0x154200)
u32 profile_get_current_entry(GuestContext& c, u32 record) {
  return profile_current_entry(c, record);
}
GUEST_FUNCTION(profile_get_current_entry, 0x153b40)
u32 profile_entry(GuestContext&, u32 record, s32 index) {
  return record + PRF_ENTRIES + PEN_BYTES * u32(index);
}
GUEST_FUNCTION(profile_entry, 0x154220)
u32 profile_slot(GuestContext&, u32 record, s32 index) {
  if (index < 0 || index >= s32(PROFILE_SLOTS)) return 0;
  return record + PRF_SLOTS + PSL_BYTES * u32(index);
}
GUEST_FUNCTION(profile_slot, 0x154230)
u32 profile_entry_total(GuestContext&) { return PROFILE_ENTRIES; }
GUEST_FUNCTION(profile_entry_total, 0x1540e0)

// An index that names no entry (a menu item's own number) leaves the record as it was.
void profile_set_current(GuestContext&, u32 record, s32 index) {
  if (profile_entry_held(record, index, "the current stage is kept") == 0) return;
  mem_store32(record + PRF_CURRENT, u32(index));
  mem_store8(record + PRF_START_SELECTED, 0);
}
GUEST_FUNCTION(profile_set_current, 0x153f00)
u32 profile_get_b165c(GuestContext&, u32 record) { return mem_load8(record + PRF_START_SELECTED); }
GUEST_FUNCTION(profile_get_b165c, 0x153ef0)
void profile_set_b165d(GuestContext&, u32 record, u32 value) {
  mem_store8(record + PRF_B165D, u8(value));
}
GUEST_FUNCTION(profile_set_b165d, 0x153b30)

// The flags and counters are indexed by the caller (flag below 40, counter below 10); one
// outside them is none: nothing is set, and it reads 0.
void profile_flag_set(GuestContext&, s32 index, u32 value) {
  if (global_held(index, PROFILE_FLAG_COUNT, "flags"))
    mem_store8(PROFILE_FLAGS + u32(index), u8(value));
}
GUEST_FUNCTION(profile_flag_set, 0x153b50)
u32 profile_flag_get(GuestContext&, s32 index) {
  return global_held(index, PROFILE_FLAG_COUNT, "flags") ? mem_load8(PROFILE_FLAGS + u32(index)) : 0;
}
GUEST_FUNCTION(profile_flag_get, 0x153b70)
void profile_counter_set(GuestContext&, s32 index, u32 value) {
  if (global_held(index, PROFILE_COUNTER_COUNT, "counters"))
    mem_store32(PROFILE_COUNTERS + 4 * u32(index), value);
}
GUEST_FUNCTION(profile_counter_set, 0x153b90)
u32 profile_counter_get(GuestContext&, s32 index) {
  return global_held(index, PROFILE_COUNTER_COUNT, "counters")
             ? mem_load32(PROFILE_COUNTERS + 4 * u32(index))
             : 0;
}
GUEST_FUNCTION(profile_counter_get, 0x153bb0)
void profile_clear_loaded(GuestContext&) { mem_store8(PROFILE_LOADED, 0); }
GUEST_FUNCTION(profile_clear_loaded, 0x153c10)

// ---- ProfileEntry ----

void pentry_set_w04(GuestContext&, u32 entry, u32 value) { mem_store32(entry + PEN_NAME_ARG, value); }
GUEST_FUNCTION(pentry_set_w04, 0x154e80)
// The name of the stage's data set; the format is game data, so it may print a number or a text.
s32 pentry_format_name(GuestContext& c, u32 entry, u32 out) {
  return sprintf_args(c, out, PROFILE_NAME_FORMAT, {mem_load32(entry + PEN_NAME_ARG)});
}
GUEST_FUNCTION(pentry_format_name, 0x154ea0)

// The per-player pairs take player 0 or 1 (a player object's own number); any other is none:
// nothing is set and it reads 0.
void pentry_set_i16(GuestContext&, u32 entry, s32 player, u32 value) {
  if (player_held(player, "counter")) mem_store32(entry + PEN_I16 + 4 * u32(player), value);
}
GUEST_FUNCTION(pentry_set_i16, 0x154ff0)
void pentry_inc_i16(GuestContext&, u32 entry, s32 player) {
  if (!player_held(player, "counter")) return;
  const u32 a = entry + PEN_I16 + 4 * u32(player);
  mem_store32(a, mem_load32(a) + 1);
}
GUEST_FUNCTION(pentry_inc_i16, 0x155000)
u32 field_get_w16_indexed(GuestContext&, u32 entry, s32 player) {
  return player_held(player, "counter") ? mem_load32(entry + PEN_I16 + 4 * u32(player)) : 0;
}
GUEST_FUNCTION(field_get_w16_indexed, 0x155020)
void pentry_set_i24(GuestContext&, u32 entry, s32 player, u32 value) {
  if (player_held(player, "word")) mem_store32(entry + PEN_I24 + 4 * u32(player), value);
}
GUEST_FUNCTION(pentry_set_i24, 0x1550b0)
void pentry_set_f32(GuestContext&, u32 entry, s32 player, f32 value) {
  if (player_held(player, "sum")) mem_storef(entry + PEN_F32 + 4 * u32(player), value);
}
GUEST_FUNCTION(pentry_set_f32, 0x155050)
void pentry_add_f32(GuestContext&, u32 entry, s32 player, f32 amount) {
  if (!player_held(player, "sum")) return;
  const u32 a = entry + PEN_F32 + 4 * u32(player);
  mem_storef(a, fpu_add(mem_loadf(a), amount));
}
GUEST_FUNCTION(pentry_add_f32, 0x155030)
f32 pentry_get_f32(GuestContext&, u32 entry, s32 player) {
  return player_held(player, "sum") ? mem_loadf(entry + PEN_F32 + 4 * u32(player)) : 0.0f;
}
GUEST_FUNCTION(pentry_get_f32, 0x155060)
void pentry_set_f40(GuestContext&, u32 entry, s32 player, u32 from) {
  if (player_held(player, "float")) mem_store32(entry + PEN_F40 + 4 * u32(player), mem_load32(from));
}
GUEST_FUNCTION(pentry_set_f40, 0x155070)
void pentry_get_f40(GuestContext&, u32 entry, s32 player, u32 to) {
  mem_store32(to, player_held(player, "float") ? mem_load32(entry + PEN_F40 + 4 * u32(player)) : 0);
}
GUEST_FUNCTION(pentry_get_f40, 0x155090)
void pentry_set_w56(GuestContext&, u32 entry, u32 value) { mem_store32(entry + PEN_W56, value); }
GUEST_FUNCTION(pentry_set_w56, 0x154fe0)
// A full list takes no further id; a count past the list's ten (or below 0) is no count of it,
// and nothing is written at it.
void pentry_append_id(GuestContext&, u32 entry, u32 id) {
  const u32 n = mem_load32(entry + PEN_ID_COUNT);
  if (n > PEN_MAX_IDS) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[profile] stage entry %08x counts %d collected ids of its %u: no id is added\n",
                 entry, s32(n), PEN_MAX_IDS);
  }
  if (n >= PEN_MAX_IDS) return;
  mem_store32(entry + PEN_IDS + 4 * n, id);
  mem_store32(entry + PEN_ID_COUNT, n + 1);
}
GUEST_FUNCTION(pentry_append_id, 0x1550c0)

void pentry_set_b108(GuestContext&, u32 entry, u32 v) { mem_store8(entry + PEN_UNLOCKED, u8(v)); }
GUEST_FUNCTION(pentry_set_b108, 0x154ee0)
u32 pentry_get_b108(GuestContext&, u32 entry) { return mem_load8(entry + PEN_UNLOCKED); }
GUEST_FUNCTION(pentry_get_b108, 0x154ef0)
void pentry_set_b109(GuestContext&, u32 entry, u32 v) { mem_store8(entry + PEN_PLAYED, u8(v)); }
GUEST_FUNCTION(pentry_set_b109, 0x154f00)
u32 pentry_get_b109(GuestContext&, u32 entry) { return mem_load8(entry + PEN_PLAYED); }
GUEST_FUNCTION(pentry_get_b109, 0x154f10)
void pentry_set_b110(GuestContext&, u32 entry, u32 v) { mem_store8(entry + PEN_ENABLED, u8(v)); }
GUEST_FUNCTION(pentry_set_b110, 0x154e40)
u32 field_get_b110(GuestContext&, u32 entry) { return mem_load8(entry + PEN_ENABLED); }
GUEST_FUNCTION(field_get_b110, 0x154e50)
void pentry_set_b111(GuestContext&, u32 entry, u32 v) { mem_store8(entry + PEN_BONUS, u8(v)); }
GUEST_FUNCTION(pentry_set_b111, 0x154f40)
void pentry_commit_bonus(GuestContext&, u32 entry) {
  if (mem_load8(entry + PEN_BONUS) != 0) mem_store8(entry + PEN_BONUS_EVER, 1);
}
GUEST_FUNCTION(pentry_commit_bonus, 0x154f50)
void pentry_set_b116(GuestContext&, u32 entry, u32 v) { mem_store8(entry + PEN_COMPLETED, u8(v)); }
GUEST_FUNCTION(pentry_set_b116, 0x154f20)
void pentry_keep_best_w48(GuestContext&, u32 entry) {
  const s32 result = s32(mem_load32(entry + PEN_RESULT));
  if (s32(mem_load32(entry + PEN_BEST_RESULT)) < result)
    mem_store32(entry + PEN_BEST_RESULT, u32(result));
}
GUEST_FUNCTION(pentry_keep_best_w48, 0x154f70)
void pentry_keep_max_w124(GuestContext&, u32 entry, s32 value) {
  if (s32(mem_load32(entry + PEN_BEST_VALUE)) < value) mem_store32(entry + PEN_BEST_VALUE, u32(value));
}
GUEST_FUNCTION(pentry_keep_max_w124, 0x154fa0)

// ---- ProfileSlot ----

void pslot_clear13(GuestContext&, u32 slot) { mem_store32(slot + PSL_COUNT13, 0); }
GUEST_FUNCTION(pslot_clear13, 0x1557d0)
u32 pslot_id13_at(GuestContext&, u32 slot, s32 index) { return slot + PSL_IDS13 + 4 * u32(index); }
GUEST_FUNCTION(pslot_id13_at, 0x1557f0)
void pslot_clear12(GuestContext&, u32 slot) { mem_store32(slot + PSL_COUNT12, 0); }
GUEST_FUNCTION(pslot_clear12, 0x155500)
u32 pslot_count12(GuestContext&, u32 slot) { return mem_load32(slot + PSL_COUNT12); }
GUEST_FUNCTION(pslot_count12, 0x155510)
u32 pslot_id12_at(GuestContext&, u32 slot, s32 index) { return slot + PSL_IDS12 + 4 * u32(index); }
GUEST_FUNCTION(pslot_id12_at, 0x155520)
void pslot_set_w412(GuestContext&, u32 slot, u32 value) { mem_store32(slot + PSL_VALUE, value); }
GUEST_FUNCTION(pslot_set_w412, 0x155800)
u32 pslot_get_w412(GuestContext&, u32 slot) { return mem_load32(slot + PSL_VALUE); }
GUEST_FUNCTION(pslot_get_w412, 0x155810)

}  // namespace guest
