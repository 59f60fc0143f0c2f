// VU0 microprogram selection: VU0 micro memory holds one program at a time; a routine that
// needs another one has it uploaded at once by a waited VIF0 transfer, and waits for VU0 to
// finish when it is done with it.
#include "guest/render/render.h"
#include "runtime/core/vu0_macro.h"
#include "runtime/host/diag.h"

namespace guest {
namespace vu0_select_detail {

constexpr u32 VU0_VNOP = 0x4a0002ff;
constexpr u32 V0P_PACKET = 4, V0P_QWORDS = 8;

}  // namespace vu0_select_detail

// A program whose record gives a size but no upload packet has nothing to send (no transfer
// from address 0), with one line: VU0 then holds no program the selection knows, so the next
// selection of any program sends it again.
void vu0prog_select(GuestContext& c, u32, s32 index) {
  using namespace vu0_select_detail;
  const u32 r = VU0PROG_RECORDS + VU0PROG_RECORD_BYTES * u32(index);
  if (s32(mem_load32(VU0PROG_CURRENT)) == index) return;
  const u32 packet = mem_load32(r + V0P_PACKET), qwords = u32(s32(s16(mem_load16(r + V0P_QWORDS))));
  if (packet == 0 && qwords != 0) {
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[vu0] program %d has no upload image: none sent\n", index);
    mem_store32(VU0PROG_CURRENT, u32(-1));
    return;
  }
  vif0_dma_send_wait(c, mem_load32(V0K_CONTEXT_WORD), packet, qwords);
  mem_store32(VU0PROG_CURRENT, u32(index));
}
GUEST_FUNCTION(vu0prog_select, 0x1d47c0)

void vu0prog_release(GuestContext& c, u32) {
  vu0_macro_exec(c, 0x1d4870, vu0_select_detail::VU0_VNOP);
}
GUEST_FUNCTION(vu0prog_release, 0x1d4870)

}  // namespace guest
