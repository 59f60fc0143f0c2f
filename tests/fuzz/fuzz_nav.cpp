// The navigation mesh loader over a data block, then the queries over what it loaded: counts,
// locating two positions, the steering query between them (before and after a switch change),
// the link choice and the out-of-view searches.
//
// Input: u8 placement (bit 0: the block ends at the end of RAM, else it lies at 0x100000 in
// zeroed low RAM; a block is bounded by the memory that holds it), u8 switch state, two
// positions of three f32 each, then the data block (signature "NAVMESH", version 0x20003,
// region count...).
#include <algorithm>
#include <vector>

#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/nav_mesh.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/pack_file_notes.h"

namespace {

constexpr u32 SIG_TEXT = 0x1fe000, HEADER = 0x1fe100, POS_A = 0x1fe200, POS_B = 0x1fe210;
constexpr u32 OUT = 0x1fe300, VIEW = 0x1f0000, LOW_DATA = 0x100000;
constexpr u32 HEAP = 0x800000, HEAP_FREE_WORD = 0x7ffff0, HEAP_BYTES = 0x800000;
constexpr u32 OBJSLOT_GET = 0x146850, STACK_TOP = 0x1800000;
constexpr size_t MAX_BLOCK = 0x80000;

void plant_once() {
  static bool done = false;
  if (done) return;
  done = true;
  guest_function_override(OBJSLOT_GET, [](GuestContext& c) { reg_set_u32(c, R_V0, VIEW); });
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  plant_once();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const bool at_end = (in.byte() & 1) != 0;
  const s32 state = s32(in.byte() % 3);
  for (u32 k = 0; k < 3; ++k) mem_store32(POS_A + 4 * k, in.word());
  for (u32 k = 0; k < 3; ++k) mem_store32(POS_B + 4 * k, in.word());
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_BLOCK, &n);
  u32 block = LOW_DATA;
  if (at_end) {
    block = u32(RAM_SIZE - std::max<size_t>(n, 16));
    std::vector<u8> zeros(RAM_SIZE - block);
    mem_write_block(block, zeros.data(), zeros.size());
  }
  mem_write_block(block, bytes, n);
  mem_write_block(SIG_TEXT, "NAVMESH", 8);
  mem_store32(guest::NAV_SIGNATURE_TEXT, SIG_TEXT);
  test::plant_holder(HEADER, guest::res_type_class(guest::NAV_RES_TYPE), block);
  mem_store32(HEAP_FREE_WORD, HEAP_BYTES);
  guest::heap_set_arena(c, HEAP, HEAP_FREE_WORD);

  // Nothing of the last input stays: its block memory now holds this one.
  guest::res_reset(c);
  guest::res_ring_reset(c);
  guest::res_load(c, HEADER);
  if (guest::res_is_loaded(c) != 0) {
    // A remembered triangle for the recent search: the first region's first.
    mem_store32(guest::NAV_RING, mem_load32(guest::NAV_REGIONS));
    mem_store32(guest::NAV_RING + 4, 0);
    mem_store32(guest::NAV_RING_HEAD, 1);
  }
  guest::res_get_counts(c, OUT, OUT + 4, OUT + 8);
  guest::res_locate(c, POS_A, OUT, OUT + 4);
  for (int pass = 0; pass < 2; ++pass) {
    mem_store32(OUT + 0x40, 0);
    guest::res_evaluate(c, POS_A, POS_B, OUT, OUT + 0x10, OUT + 0x20, 0.5f);
    guest::res_find_hidden_near(c, POS_B, OUT + 0x10, 0);
    guest::res_find_hidden_recent(c, OUT + 0x10);
    guest::res_switch_set(c, 0, state);
    guest::res_link_set_active(c, 0, 1);
  }
  guest::res_link_choose(c, POS_A, 1, 2);
  return 0;
}
