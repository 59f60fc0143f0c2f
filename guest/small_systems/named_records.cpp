// The named-record lookups over the profile's entries.
#include "guest/small_systems/named_records.h"

#include "guest/game_state/game_state.h"
#include "guest/platform/libc.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace named_records_detail {

// The record profile entry `index` names, when the entry is enabled; else 0.
u32 entry_record(GuestContext& c, s32 index) {
  const u32 entry = profile_entry(c, PROFILE_RECORD, index);
  if (mem_load8(entry + PEN_ENABLED) == 0) return 0;
  return namedrec_find(c, mem_load32(entry + PEN_NAME_ARG));
}

}  // namespace named_records_detail

using namespace named_records_detail;

u32 namedrec_find(GuestContext& c, u32 name) {
  if (name == 0) return 0;
  return table_find_by_name(c, NAMEDREC_IMAGE, NAMEDREC_RECORDS, NAMEDREC_BYTES, name, 0);
}

f32 namedrec_entry_value(GuestContext& c, s32 which, s32 index) {
  const u32 record = entry_record(c, index);
  if (record == 0) return 0.0f;
  return mem_loadf(record + (which == 0 ? NREC_VALUE0 : NREC_VALUE1));
}

f32 namedrec_entry_value_max(GuestContext& c, s32 which) {
  f32 best = 0.0f;
  for (s32 i = 0; i < s32(PROFILE_ENTRIES); ++i) {
    const f32 v = namedrec_entry_value(c, which, i);
    if (!(v > best)) continue;
    if (which != 0) {
      best = v;
      continue;
    }
    const u32 entry = profile_entry(c, PROFILE_RECORD, i);
    const u32 record = namedrec_find(c, mem_load32(entry + PEN_NAME_ARG));
    if (record != 0 && mem_load32(record + NREC_LABEL) != 0) best = v;
  }
  return best;
}

f32 namedrec_entry_value44(GuestContext& c, s32 index) {
  const u32 record = entry_record(c, index);
  return record == 0 ? 0.0f : mem_loadf(record + NREC_VALUE44);
}

f32 namedrec_entry_value44_max(GuestContext& c) {
  f32 best = 0.0f;
  for (s32 i = 0; i < s32(PROFILE_ENTRIES); ++i) {
    const f32 v = namedrec_entry_value44(c, i);
    if (v > best) best = v;
  }
  return best;
}

}  // namespace guest
