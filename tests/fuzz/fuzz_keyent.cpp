// Keyed data entries as the game's data brings them: an entry of type 101 (or 100) made over a
// record and loaded, which binds its reader to the record: the world image relocation of the
// record's three tables and their records, then the name table's count.
//
// Input: u8 flags (bit 0: an entry of type 100, else 101; bit 1: the record is a pack resource
// of the input's bytes, noted as the keyed directory notes one; bit 2: the record ends at the end
// of RAM, else it starts at 0x100000; bit 3, with bit 1: the resource is named by a second id
// too, whose entry is made and loaded after the first's), then the record (table A's count at +8 and its offsets
// from +12, a length word and that many bytes, table B's count and offsets, a length word and
// bytes, table C's count and offsets; records of kind B and C at the offsets).
//
// Findings (bit 1): the load writes one of the 0x400 bytes on either side of the record's bytes,
// or a bound reader names a table, or a table names a record, outside them; (bit 3) the second
// id's entry holds another record or its reader other tables than the first's, or its load
// writes into the record (fuzz::second_id_takes_the_first).
#include <cstdlib>

#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 LOW_RECORD = 0x100000, ENTRY = 0x0ff000, SECOND = 0x0ff100;
constexpr size_t MAX_RECORD = 0x10000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 SLOT = 3, AROUND = 0x400;
// The reader's directory of the tables: counts and addresses of tables B, C and A.
constexpr u32 DIR_TABLES[3][2] = {{4, 8}, {12, 16}, {28, 32}};

// Whether the `n` words from `table` lie in [lo, hi), each naming a place there.
bool table_inside(u32 table, s32 n, u32 lo, u64 hi) {
  if (n <= 0) return table >= lo && table <= hi;
  if (table < lo || u64(table) + 4 * u64(n) > hi) return false;
  for (s32 i = 0; i < n; ++i)
    if (const u32 at = mem_load32(table + 4 * u32(i)); at < lo || at >= hi) return false;
  return true;
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u8 flags = in.byte();
  const bool type_100 = (flags & 1) != 0, in_a_pack = (flags & 2) != 0, at_end = (flags & 4) != 0,
             two_ids = in_a_pack && (flags & 8) != 0;
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_RECORD, &n);
  const u32 record = at_end ? u32(RAM_SIZE - n) & ~3u : LOW_RECORD;
  mem_write_block(record, bytes, n);
  guest::res_bytes_forget(SLOT);
  if (in_a_pack) guest::res_bytes_note(SLOT, record, u32(n));
  const fuzz::Watch around(record, u32(n), AROUND);
  const auto load = [&](u32 entry) {
    const fuzz::IoTrap trap;
    if (type_100) {
      guest::keyent_init_b(c, entry, record);
      return guest::keyent_load_b(c, entry);
    }
    guest::keyent_init_a(c, entry, record);
    return guest::keyent_load_a(c, entry);
  };
  const u32 loaded = load(ENTRY);
  if (!in_a_pack) return 0;
  if (around.changed()) std::abort();  // written outside the record's bytes
  constexpr u32 R = guest::KEYENT_READER;
  if (two_ids)
    fuzz::second_id_takes_the_first(
        record, u32(n), ENTRY, SECOND, loaded, [&] { return load(SECOND); },
        {guest::KEYENT_SOURCE, R + DIR_TABLES[0][0], R + DIR_TABLES[0][1], R + DIR_TABLES[1][0],
         R + DIR_TABLES[1][1], R + DIR_TABLES[2][0], R + DIR_TABLES[2][1]});
  if (mem_load32(ENTRY + guest::KEYENT_SOURCE) == 0) return 0;  // refused: nothing bound
  for (const auto& [count, table] : DIR_TABLES)
    if (!table_inside(mem_load32(ENTRY + R + table), s32(mem_load32(ENTRY + R + count)), record,
                      u64(record) + n))
      std::abort();  // a table, or a record it names, outside the record's bytes
  return 0;
}
