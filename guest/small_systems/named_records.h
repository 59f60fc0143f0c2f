// The named-record table: one 316-byte NamedRecord per row of data-table category 22, found by
// its name (+4, compared ignoring case). The lookups the menus make over the profile entries:
// an entry's value from the record its name finds, and the largest such value over all entries.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 NAMEDREC_IMAGE = 0x39a26c, NAMEDREC_RECORDS = 0x39a270, NAMEDREC_SELECTED = 0x39a274;
constexpr u32 NAMEDREC_BYTES = 316;
constexpr u32 NREC_NAME = 4, NREC_VALUE1 = 36, NREC_VALUE44 = 44, NREC_VALUE0 = 60,
              NREC_LABEL = 256, NREC_PICTURE = 308, NREC_PICTURE_KEY = 312;

// The first record in row order whose name equals `name` ignoring case; 0 when none or when
// `name` is 0.
u32 namedrec_find(GuestContext& c, u32 name);
// Profile entry `index`'s value: 0.0 unless the entry's byte +110 is set and its name finds a
// record; then the record's float +60 for `which` 0, +36 for any other.
f32 namedrec_entry_value(GuestContext& c, s32 which, s32 index);
// The largest entry value over the profile's entries, from 0.0; for `which` 0 only entries
// whose record has a label (+256 not 0) count.
f32 namedrec_entry_value_max(GuestContext& c, s32 which);
// The same over the record's float +44.
f32 namedrec_entry_value44(GuestContext& c, s32 index);
f32 namedrec_entry_value44_max(GuestContext& c);

}  // namespace guest
