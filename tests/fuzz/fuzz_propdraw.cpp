// The prop's draw data block: its records, entries, sections and items (offsets from its start)
// are checked, prepared in place and bound for two objects (each gets its own copy of the draw
// records, handed to the empty draw-type registry), then checked again as prepared.
//
// Input: the block's bytes (at most 16 KiB), placed so that they end where guest RAM ends. The
// engine heap lies in low RAM. Any access that leaves guest memory for the I/O dispatch is a
// finding.
#include "guest/script_types_1/props.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_BLOCK = 0x4000;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_ARENA_WORD = 0x399a78;
constexpr u32 HEAP_LOCK_BYTE = 0x399a80;
constexpr u32 HEAP = 0x100000, OBJECTS = 0x1f0000;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  mem_store32(HEAP_BOTTOM_WORD, HEAP);
  mem_store32(HEAP_FREE_WORD, 0xe0000);
  mem_store32(HEAP_ARENA_WORD, 0);
  mem_store8(HEAP_LOCK_BYTE, 0);
  fuzz::Input in(data, size);
  const u32 block = fuzz::place_at_ram_end(in, MAX_BLOCK);

  GuestContext& c = g_main_context;
  const fuzz::IoTrap trap;
  for (u32 k = 0; k < 2; ++k) {
    const u32 o = OBJECTS + PROP_BYTES * k;
    prop_bind_draw_data(c, o, block, o + PROP_RECORD_COUNT, o + PROP_RECORDS);
  }
  (void)prop_draw_block_ok(block);
  return 0;
}
