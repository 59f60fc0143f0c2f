// The named-record table: one 316-byte NamedRecord per row of data-table category 22, found by
// its name (+4, compared ignoring case). The lookups the menus make over the profile entries:
// an entry's value from the record its name finds, and the largest such value over all entries.
// The loader, the selected record and its float getters are guest entries; the defaults, the
// selection by a path's base name and the lookups are plain functions.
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

// ---- the table and the selected record ----
// Game data: the two log formats, the default integer-list text and the fallback record name.
constexpr u32 NAMEDREC_FMT_LOAD = 0x38a6f0, NAMEDREC_FMT_ROWS = 0x38a728,
              NAMEDREC_DEFAULT_LIST = 0x38a978, NAMEDREC_FALLBACK_NAME = 0x38aa68;
constexpr u32 NAMEDREC_CATEGORY = 22, NAMEDREC_NAME_BYTES = 32, NAMEDREC_LIST_TEXT_BYTES = 256,
              NAMEDREC_PATH_BYTES = 128;
constexpr s32 NAMEDREC_LIST_WORDS = 8;
// Record fields besides those above: the id (-1), the getters' floats, the four integer lists
// and the second text.
constexpr u32 NREC_ID = 0, NREC_F108 = 108, NREC_F112 = 112, NREC_F116 = 116, NREC_F120 = 120,
              NREC_LIST_A = 128, NREC_LIST_B = 160, NREC_LIST_C = 192, NREC_LIST_D = 224,
              NREC_TEXT2 = 268;
constexpr u32 NAMEDREC_TABLE_INIT_ENTRY = 0x2bb690, NAMEDREC_TABLE_GET_ENTRY = 0x2bbd10,
              NAMEDREC_GET_F108_ENTRY = 0x2bc000, NAMEDREC_GET_F112_ENTRY = 0x2bc020,
              NAMEDREC_GET_F116_ENTRY = 0x2bc040, NAMEDREC_GET_F120_ENTRY = 0x2bc060;

// Loads the table from an image; 1, or 0 when the image is refused (the records and the
// selection stay as they were).
u32 namedrec_table_init(GuestContext& c, u32 image);
// The table forgotten with the memory it lay in: its category, records and selection name
// nothing, and nothing is found.
void namedrec_table_forget(GuestContext& c);
void namedrec_defaults(GuestContext& c, u32 record);
// Selects the record named by the base name of `text` (folders and extension dropped), else the
// fallback record; `text` 0 selects the fallback record.
void namedrec_select(GuestContext& c, u32 text);
u32 namedrec_table_get(GuestContext& c);
// The selected record's floats; 0.0 when none is selected.
f32 namedrec_get_f108(GuestContext& c);
f32 namedrec_get_f112(GuestContext& c);
f32 namedrec_get_f116(GuestContext& c);
f32 namedrec_get_f120(GuestContext& c);

}  // namespace guest
