// The named-record table: records looked up by name.
#include "guest/small_modules/small_modules.h"
#include "guest/tables/table_loader.h"

namespace guest {

u32 namedrec_find(GuestContext& c, u32 name) {
  if (name == 0) return 0;
  return table_find_by_name(c, NREC_IMAGE, NREC_RECORDS, NREC_BYTES, name, 0);
}

}  // namespace guest
