// Grouped tables as the game's data brings them: the check and relocation of a version-4 table
// of groups, sets and items, then set look-ups by id in its groups.
//
// Input: u8 placement (bit 0: the block ends at the end of RAM, else it starts at 0x100000; bit
// 1: the block is a pack resource of the input's bytes, noted as the keyed directory notes one;
// bit 2, with bit 1: the resource is named by a second id too, whose object loads it after the
// first; bit 3: the object is one the keyed directory made of the class for a record that names
// no data, its table word 0, and the input's bytes are not read), then the block (version at +8,
// group count at +16, group offsets from +20).
//
// Findings (bit 1): the load writes one of the 0x400 bytes on either side of the block's bytes;
// (bit 2) the second id's load answers otherwise than the first, holds other data or writes into
// the block (fuzz::second_id_takes_the_first); (bit 3) the load answers 0, which ends the
// directory's population (the level's load idled for ever), or the object is still held for a
// taker of its class (keyed_holder_is). The look-ups are those of the table the object
// holds (none when it was refused).
#include <algorithm>
#include <cstdlib>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 LOW_BLOCK = 0x100000, OBJECT = 0x0ff000, SECOND = 0x0ff100;
constexpr size_t MAX_BLOCK = 0x10000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 SLOT = 3, AROUND = 0x400;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u8 placement = in.byte();
  guest::res_object_forget(OBJECT);
  if ((placement & 8) != 0) {
    guest::res_object_note(OBJECT, guest::GROUPTAB_OPS);
    guest::grouptab_res_init(c, OBJECT, 0);
    if (guest::grouptab_res_load(c, OBJECT) == 0) std::abort();  // the population would end
    if (guest::keyed_holder_is(OBJECT, guest::GROUPTAB_OPS)) std::abort();  // a taker would read it
    return 0;
  }
  const bool at_end = (placement & 1) != 0, in_a_pack = (placement & 2) != 0,
             two_ids = in_a_pack && (placement & 4) != 0;
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_BLOCK, &n);
  const u32 block = at_end ? u32(RAM_SIZE - std::max<size_t>(n, 32)) : LOW_BLOCK;
  mem_write_block(block, bytes, n);
  guest::res_bytes_forget(SLOT);
  if (in_a_pack) guest::res_bytes_note(SLOT, block, u32(n));
  const fuzz::Watch around(block, u32(n), AROUND);
  guest::grouptab_res_init(c, OBJECT, block);
  const u32 loaded = guest::grouptab_res_load(c, OBJECT);
  if (in_a_pack && around.changed()) std::abort();  // written outside the block's bytes
  if (loaded == 0) return 0;
  if (two_ids)
    fuzz::second_id_takes_the_first(block, u32(n), OBJECT, SECOND, loaded, [&] {
      guest::grouptab_res_init(c, SECOND, block);
      return guest::grouptab_res_load(c, SECOND);
    }, {guest::GTR_DATA});
  // The look-ups go through the object's data, as the game's do: a refused table has none.
  const u32 table = guest::grouptab_res_data(c, OBJECT);
  if (table == 0) return 0;
  const s32 groups = s32(mem_load32(table + guest::GT_GROUPS));
  for (s32 i = 0; i < groups && i < 64; ++i)
    guest::reltab_find_set(c, mem_load32(table + guest::GT_GROUP_SLOTS + 4 * u32(i)), s32(i) - 1);
  return 0;
}
