// Small game modules: the named-record table (`NREC_*`, one 316-byte NamedRecord per row of
// data-table category 22, found by name).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- named-record table ----
constexpr u32 NREC_IMAGE = 0x39a26c, NREC_RECORDS = 0x39a270, NREC_SELECTED = 0x39a274;
constexpr u32 NREC_BYTES = 316;
constexpr u32 NREC_NAME = 4;

// The first record in row order whose name equals `name` ignoring case; 0 when none matches,
// when the name is 0 or before the table is loaded.
u32 namedrec_find(GuestContext& c, u32 name);

}  // namespace guest
