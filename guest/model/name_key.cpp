// The name key of event records: a text and its 32-bit name hash at +12 and +8.
#include "guest/model/model.h"
#include "guest/startup/startup.h"

namespace guest {

void name_key_init(GuestContext& c, u32 record, u32 text) {
  mem_store32(record + NAMEKEY_HASH, name_hash(c, text));
  mem_store32(record + NAMEKEY_TEXT, text);
}
GUEST_FUNCTION(name_key_init, 0x2365f0)

u32 name_key_record_name(GuestContext&, u32 record) {
  const u32 text = mem_load32(record + NAMEKEY_TEXT);
  if (text != 0) return text;
  const s16 code = s16(mem_load16(record + EVREC_CODE));
  if (code < 0 || code > 10) return 0;
  return NAMEKEY_DEFAULT_NAMES[code];
}

}  // namespace guest
