// Surface records as texture files bring them: the layout of a header (level and palette data
// made addresses, three-plane images laid out plane by plane) and the data pointers of an
// accepted layout.
//
// Input: u8 placement (bit 0: the record ends at the end of RAM, else it starts at 0x100000;
// bit 1: the record is a pack's file of its bytes, noted as the keyed directory notes a
// resource's bytes, whose pack record claims 0x400 bytes more; bit 2: the record is named
// through the uncached view of RAM, 0x30000000 up, as buffers shared with the IOP are), then
// the record (128-byte header, three plane offsets for formats 12-15, data). The per-format
// tables are the game's (tests/support/format_tables.h). A layout of a file at 0x100000 that
// writes into the 0x400 bytes behind it, which start cleared, is a finding; so is a pack's file
// laid out whose texture upload reads outside it (its palettes and levels, each image its frames
// name, as the upload itself references them: tests/fuzz/fuzz_texture_reads.h).
#include <algorithm>
#include <cstdlib>

#include "guest/display/display.h"
#include "guest/system/system.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_texture_reads.h"
#include "tests/support/format_tables.h"

namespace {

constexpr u32 LOW_RECORD = 0x100000;
constexpr size_t MAX_RECORD = 0x10000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 CLAIMED_MORE = 0x400, LEVEL_SLOT = 3;
constexpr u32 UNCACHED_VIEW = 0x30000000;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  render_core_test::plant_format_tables();
  fuzz::Input in(data, size);
  const u8 placement = in.byte();
  const bool at_end = (placement & 1) != 0, in_a_pack = (placement & 2) != 0;
  const u32 view = (placement & 4) != 0 ? UNCACHED_VIEW : 0;
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_RECORD, &n);
  const u32 s = view + (at_end ? u32(RAM_SIZE - std::max<size_t>(n, 16)) : LOW_RECORD);
  mem_write_block(s, bytes, n);
  if (in_a_pack) guest::res_bytes_note(LEVEL_SLOT, s, u32(n));
  const bool laid_out = guest::surface_layout_checked(c, s);
  if (in_a_pack && !at_end)
    for (u32 i = 0; i < CLAIMED_MORE; ++i)
      if (mem_load8(s + u32(n) + i) != 0) std::abort();  // written past the file
  if (in_a_pack && laid_out && !fuzz::texture_reads_inside(c, s, s, s + u32(n)))
    std::abort();  // uploaded from outside the file
  for (s32 k = 0; k < 4; ++k) guest::surface_data_ptr(c, s, k);
  return 0;
}
