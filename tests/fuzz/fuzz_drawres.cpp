// The draw resource reader: a loaded resource (offsets from its start) is checked and prepared
// in place, and what preparation made of it is walked as a draw item's submit walks it (parts,
// element lists, elements, batches and their data and parameter blocks).
//
// Input: the resource's bytes (at most 64 KiB), placed so that they end where guest RAM ends.
// Any access that leaves guest memory for the I/O dispatch is a finding. The draw-type registry,
// which binds the elements, holds no types here.
#include <cstdlib>

#include "guest/draw_methods/draw_items.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_RESOURCE = 0x10000;
volatile u32 g_sink;  // keeps the walk's reads

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  fuzz::Input in(data, size);
  const u32 r = fuzz::place_at_ram_end(in, MAX_RESOURCE);

  GuestContext& c = g_main_context;
  const fuzz::IoTrap trap;
  // A resource whose header leaves memory is refused unread; its flag is not there to read. One
  // that arrives flagged prepared is passed over by the once-only guard: its words are the
  // input's, not what preparation made, and are not walked.
  const bool header = mem_region_left(r) >= DRES_HEADER_BYTES;
  const bool flagged = header && mem_load8(r + DRES_PREPARED) != 0;
  draw_res_prepare_once(c, r, r);
  if (!header || flagged || mem_load8(r + DRES_PREPARED) == 0) return 0;
  u32 s = 0;
  for (s32 i = 0; i < s32(mem_load32(r + DRES_PART_COUNT)); ++i) {
    const u32 part = mem_load32(mem_load32(r + DRES_PARTS) + 4 * u32(i));
    const u32 list = mem_load32(part + DPART_ELEMENTS);
    if (list == 0) continue;
    for (s32 j = 0; j < s32(mem_load32(list + DELIST_COUNT)); ++j) {
      const u32 e = mem_load32(mem_load32(list + DELIST_TABLE) + 4 * u32(j));
      for (s32 k = 0; k < s32(mem_load32(e + DELEM_BATCH_COUNT)); ++k) {
        const u32 b = mem_load32(e + DELEM_BATCHES) + DBATCH_BYTES * u32(k);
        s += mem_load32(b + DBATCH_TEXTURE) + mem_load32(b + DBATCH_PARAMS);
        if (const u32 t = mem_load32(b + DBATCH_TEXTURE)) s += mem_load32(t + DTEX_SURFACES);
      }
    }
  }
  g_sink = s;
  return 0;
}
