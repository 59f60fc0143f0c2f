// The class-create table: scripts and spawn data name the native class to create by the hash of
// its name, so the table's hashes are computed from the names (executable data) when the game
// starts, and always agree with them.
#include "guest/platform/libc.h"
#include "runtime/core/threads.h"
#include "guest/startup/static_init_private.h"

namespace guest {

using namespace startup;

namespace class_create_detail {

constexpr u32 CLASS_CREATE_NAMES[CLASS_CREATE_COUNT] = {
    0x370a48, 0x370a58, 0x370a68, 0x370a78, 0x370a88, 0x370aa0, 0x370ac0, 0x370ae0, 0x370b00,
    0x370b18, 0x370b30, 0x370b48, 0x370b60, 0x370b70, 0x370b88, 0x370b98, 0x370ba8, 0x370bb8,
    0x370bc8, 0x370bd8, 0x370be8, 0x370bf8, 0x370c10, 0x370c28, 0x370c38, 0x370c50, 0x370c68,
    0x370c78, 0x370c90, 0x370ca0, 0x370cb0, 0x370cd0, 0x370cf0, 0x370d08, 0x370d20, 0x370d40,
    0x370d60, 0x370d70, 0x370d80, 0x370d90, 0x370da0, 0x370db0, 0x370dd0, 0x370df0, 0x370e10,
    0x370e30, 0x370e50, 0x370e70, 0x370e80, 0x370e90, 0x370ea0, 0x370eb8, 0x370ec8, 0x370ee0,
    0x370ef8, 0x370f10, 0x370f30};

// The case of game_class_create for entry i: kind 17 belongs to no entry, and entries 25 and 26
// carry their kinds in swapped order.
constexpr s32 kind_of_entry(u32 i) {
  if (i <= 16) return s32(i);
  if (i <= 24) return s32(i) + 1;
  if (i == 25) return 27;
  if (i == 26) return 26;
  return s32(i) + 1;
}

}  // namespace class_create_detail

using namespace class_create_detail;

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
    mem_store32(entry + CCE_KIND, u32(kind_of_entry(i)));
    mem_store32(entry + CCE_HASH, name_hash(c, CLASS_CREATE_NAMES[i]));
  }
}
GUEST_FUNCTION(class_create_table_init, 0x38e1f0)

}  // namespace guest
