// Cell table resources as the game's data brings them: the header check and the relocation of
// the kind-0 cells of an accepted block.
//
// Input: u8 placement (bit 0: the block ends at the end of RAM, else it starts at 0x100000; bit
// 1: the block is a pack resource of the input's bytes, noted as the keyed directory notes one;
// bit 2, with bit 1: the resource is named by a second id too, whose object loads it after the
// first; bit 3: the object is one the keyed directory made of the class for a record that names
// no data, its block word 0, and the input's bytes are not read), then the block (tag "CELL",
// version, rows, columns, 8-byte cells).
//
// Findings (bit 1): the load writes one of the 0x400 bytes on either side of the block's bytes;
// (bit 2) the second id's load answers otherwise than the first, holds another block or other
// cells, or writes into the block (fuzz::second_id_takes_the_first); (bit 3) the load answers 0,
// which ends the directory's population (the level's load idled for ever), or the object is
// still held for a taker of its class (keyed_holder_is).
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
  fuzz::put_text(guest::CELLTAB_TAG, "CELL");
  fuzz::put_text(guest::CELLTAB_BAD_TAG_FORMAT, "bad tag\n");
  fuzz::put_text(guest::CELLTAB_BAD_VERSION_FORMAT, "version %d, not %d\n");
  fuzz::Input in(data, size);
  const u8 placement = in.byte();
  guest::res_object_forget(OBJECT);
  if ((placement & 8) != 0) {
    guest::res_object_note(OBJECT, guest::CELLTAB_OPS);
    guest::celltab_res_init(c, OBJECT, 0);
    if (guest::celltab_res_load(c, OBJECT) == 0) std::abort();  // the population would end
    if (guest::keyed_holder_is(OBJECT, guest::CELLTAB_OPS)) std::abort();  // a taker would read it
    return 0;
  }
  const bool at_end = (placement & 1) != 0, in_a_pack = (placement & 2) != 0,
             two_ids = in_a_pack && (placement & 4) != 0;
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_BLOCK, &n);
  const u32 block = at_end ? u32(RAM_SIZE - std::max<size_t>(n, 16)) : LOW_BLOCK;
  mem_write_block(block, bytes, n);
  guest::res_bytes_forget(SLOT);
  if (in_a_pack) guest::res_bytes_note(SLOT, block, u32(n));
  const fuzz::Watch around(block, u32(n), AROUND);
  guest::celltab_res_init(c, OBJECT, block);
  const u32 loaded = guest::celltab_res_load(c, OBJECT);
  if (in_a_pack && around.changed()) std::abort();  // written outside the block's bytes
  if (two_ids && loaded != 0)
    fuzz::second_id_takes_the_first(block, u32(n), OBJECT, SECOND, loaded, [&] {
      guest::celltab_res_init(c, SECOND, block);
      return guest::celltab_res_load(c, SECOND);
    }, {guest::CTR_BLOCK, guest::CTR_CELLS});
  return 0;
}
