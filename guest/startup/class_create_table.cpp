// The class-create table: scripts and spawn data name the native class to create by the hash of
// its name, so the table's hashes are computed from the names (executable data) when the game
// starts, and always agree with them.
#include "guest/platform/libc.h"
#include "runtime/core/threads.h"
#include "guest/startup/static_init_private.h"

namespace guest {

using namespace startup;

u32 name_hash(GuestContext& c, u32 text) {
  u32 h = 0;
  const u32 n = strlen(c, text);
  for (u32 i = 0; i < n; ++i) {
    const s32 ch = s8(mem_load8(text + i));
    h = h + (h << (ch & 7)) + u32(ch);
  }
  return h;
}

u32 name_hash_text(u32 text) { return name_hash(guest_current_context(), text); }

void class_create_table_init(GuestContext& c) {
  for (u32 i = 0; i < CLASS_CREATE_COUNT; ++i) {
    const u32 entry = CLASS_CREATE_TABLE + CLASS_CREATE_STRIDE * i;
    mem_store32(entry + CCE_NAME, CLASS_CREATE_NAMES[i]);
    mem_store32(entry + CCE_KIND, class_create_kind(i));
    mem_store32(entry + CCE_HASH, name_hash(c, CLASS_CREATE_NAMES[i]));
  }
}
GUEST_FUNCTION(class_create_table_init, 0x38e1f0)

}  // namespace guest
