// The draw resource binding: a world draw resource (offsets from its start) is bound in place:
// its reference words, batches and DMA chains relocated, its batches given texture entries and
// callbacks, its entries handed to the registry.
//
// Input: the resource's bytes (at most 64 KiB), placed so that they end where guest RAM ends:
// the page map's resident image. The paged map holds one 64 KiB page, at the resource's address
// (offsets past it translate as pages not in memory, into page 0), the material index finds
// nothing and the draw-type registry holds no types. Any access that leaves guest memory for the
// I/O dispatch is a finding, and so is a write into the low RAM the target cleared (where an
// offset of a page not in memory lands): the binding writes only inside the resource's bytes.
#include <algorithm>
#include <cstdlib>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_RESOURCE = 0x10000;
constexpr u32 PAGE_TABLE = 0x1f0000;  // in the low RAM the targets clear

// Whether guest bytes [from, to) are all zero.
bool zero(u32 from, u32 to) {
  const u8* p = mem_host_ptr(from);
  return std::all_of(p, p + (to - from), [](u8 b) { return b == 0; });
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  fuzz::Input in(data, size);
  const u32 r = fuzz::place_at_ram_end(in, MAX_RESOURCE);
  pagemap_reset(g_main_context);
  mem_store32(PAGEMAP + PM_PAGE, u32(MAX_RESOURCE));
  mem_store32(PAGEMAP + PM_PAGE_COUNT, 1);
  mem_store32(PAGEMAP + PM_PAGE_TABLE, PAGE_TABLE);
  mem_store32(PAGE_TABLE, r);
  mem_store32(PAGEMAP + PM_BLOCK, r);
  mem_store32(PAGEMAP + PM_RESIDENT, RAM_SIZE - r);

  GuestContext& c = g_main_context;
  {
    const fuzz::IoTrap trap;
    draw_res_bind(c, r, 0);
  }
  if (!zero(0, PAGE_TABLE) || !zero(PAGE_TABLE + 4, fuzz::LOW_RAM_MASK + 1)) std::abort();
  return 0;
}
