// The draw resource binding: a world draw resource (offsets from its start) is bound in place:
// its reference words, batches and DMA chains relocated, its batches given texture entries and
// callbacks, its entries handed to the registry.
//
// Input: the resource's bytes (at most 64 KiB), placed so that they end where guest RAM ends.
// The paged map stands in as "offset + resource address", the texture registry finds nothing and
// the registry's binding does nothing. Any access that leaves guest memory for the I/O dispatch
// is a finding.
#include <cstdlib>

#include "guest/draw_methods/draw_vu1.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_RESOURCE = 0x10000;
constexpr u32 PAGEMAP_FIXUP_REF = 0x273640;  // the page map's reference fix-up
u32 g_base = 0;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  static const bool overridden = [] {
    guest_function_override(DM_CALL_DTYPE_BIND_RECORDS, [](GuestContext&) {});
    guest_function_override(DM_CALL_DTYPE_LOOKUP_INDEXED,
                            [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
    guest_function_override(DM_CALL_PAGEMAP_TRANSLATE, [](GuestContext& c) {
      reg_set_u32(c, R_V0, reg_u32(c, R_A0) + g_base);
    });
    guest_function_override(PAGEMAP_FIXUP_REF, [](GuestContext& c) {
      const u32 w = reg_u32(c, R_A0);
      if (mem_load32(w) != 0) mem_store32(w, mem_load32(w) + g_base);
    });
    return true;
  }();
  (void)overridden;
  fuzz::Input in(data, size);
  const u32 r = fuzz::place_at_ram_end(in, MAX_RESOURCE);
  g_base = r;

  GuestContext& c = g_main_context;
  const fuzz::IoTrap trap;
  draw_res_bind(c, r, 0);
  return 0;
}
