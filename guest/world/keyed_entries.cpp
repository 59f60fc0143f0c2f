// The keyed data entries of record types 100 to 108: a 68-byte entry per record that keeps the
// record's address and a data-image reader, bound at load to the record and to a name table of
// the game's image. The record is game data: an entry whose record the relocation refuses, or
// that has none, keeps no record (its source word 0) and its reader names no tables; the load
// answers 1 all the same, as the level plays without it.
#include "guest/math/geometry.h"
#include "guest/system/system.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;

namespace {

void keyent_construct(GuestContext& c, u32 entry, u32 table) {
  mem_store32(entry + KEYENT_TABLE, KEYENT_BASE_TABLE);
  for (u32 w = 4; w <= 12; w += 4) mem_store32(entry + w, 0);
  mem_store32(entry + KEYENT_TABLE, table);
  fsm_graph_construct(c, entry + KEYENT_READER);
}

// A record relocated for another id of the same file is that id's entry's: this one's reader
// names the tables that entry's names, and the record is relocated once.
u32 keyent_bind(GuestContext& c, u32 entry, u32 names) {
  const u32 record = mem_load32(entry + KEYENT_SOURCE);
  if (const u32 first = res_first_holder(record, entry); first != 0) {
    world_image_dir_copy(entry + KEYENT_READER, first + KEYENT_READER);
  } else if (record == 0 && res_object_data_refused(entry)) {
    // The directory refused the record its pack names, and said why: the entry keeps none.
    world_image_dir_clear(entry + KEYENT_READER);
  } else if (world_image_relocate(c, entry + KEYENT_READER, record) == 0) {
    // An entry without a record (no pack held its key) is refused as one whose record does not
    // lie in its bytes.
    mem_store32(entry + KEYENT_SOURCE, 0);
  } else {
    res_first_holder_note(record, entry);
  }
  chain_count_to_head(c, entry + KEYENT_READER, names);
  return 1;
}

}  // namespace

u32 keyent_init_a(GuestContext& c, u32 entry, u32 record) {
  keyent_construct(c, entry, KEYENT_TABLE_A);
  mem_store32(entry + KEYENT_READER, KEYENT_READER_TABLE_A);
  mem_store32(entry + KEYENT_SOURCE, record);
  return entry;
}
GUEST_FUNCTION(keyent_init_a, 0x142ce0)

u32 keyent_init_b(GuestContext& c, u32 entry, u32 record) {
  keyent_construct(c, entry, KEYENT_TABLE_B);
  mem_store32(entry + KEYENT_SOURCE, record);
  return entry;
}
GUEST_FUNCTION(keyent_init_b, 0x142db0)

u32 keyent_load_a(GuestContext& c, u32 entry) { return keyent_bind(c, entry, KEYENT_NAMES_A); }
GUEST_FUNCTION(keyent_load_a, 0x142d60)

u32 keyent_load_b(GuestContext& c, u32 entry) { return keyent_bind(c, entry, KEYENT_NAMES_B); }
GUEST_FUNCTION(keyent_load_b, 0x142e10)

}  // namespace guest
