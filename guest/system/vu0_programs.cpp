// The VU0 program table (seven records in the executable's data: each program's VIF0 upload
// image, its instruction count and two per-frame use counters) and the flipbook frame stepper.
#include "guest/render/render.h"
#include "guest/system/display_support.h"
#include "guest/system/support.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace vu0_programs_detail {

using namespace display_support;

// VuProgRecord: 16 bytes each, seven of them.
constexpr u32 VU0P_TABLE = 0x35d100;
constexpr u32 VU0P_COUNT = 7, VU0P_BYTES = 16;
constexpr u32 VU0P_IMAGE = 4, VU0P_QWORDS = 8, VU0P_INSTRUCTIONS = 10, VU0P_USES = 12,
              VU0P_USES_B = 14;

constexpr u32 VU0P_DONE = 0x399b40;          // u8: once-only flag
constexpr u32 VU0P_BUSY = 0x399b38;          // u8: shared with the program selection
constexpr u32 VU0P_SELECT_STATE = 0x399b3c;  // word of the program selection
constexpr u32 VU0P_TABLE_INIT = 0x1d4630;

constexpr u32 VU0P_VIF_CMD_NOP = 0x00, VU0P_VIF_CMD_MPG = 0x4a;

// AnimFrameState fields.
constexpr u32 VU0P_AF_FRAMES = 100, VU0P_AF_CURRENT = 111, VU0P_AF_PERIOD = 112,
              VU0P_AF_TIME_LEFT = 116;

// VU instructions in an upload image of NOP and MPG codes. An image that holds another code,
// or whose last MPG runs past its size, ends the count there instead of looping forever. A
// record without an image (its word 0) has none.
u32 vu0p_count_instructions(GuestContext& c, u32 p, s32 words) {
  u32 count = 0;
  if (p == 0) return 0;
  while (words > 0) {
    const u32 code = mem_load32(p);
    const u32 cmd = (code >> 24) & 0x7f;
    if (cmd == VU0P_VIF_CMD_MPG) {
      u32 n = mem_load8(p + 2);
      if (n == 0) n = 256;
      count += n;
      words -= s32(2 * n + 1);
      p += 4 * (2 * n + 1);
    } else if (cmd == VU0P_VIF_CMD_NOP) {
      words -= 1;
      p += 4;
    } else {
      break;
    }
    guest_back_edge(c, VU0P_TABLE_INIT);
  }
  return count;
}

}  // namespace vu0_programs_detail

using namespace vu0_programs_detail;

// A record in the page at address 0 (an owner of 0) steps nothing.
void anim_frame_step(GuestContext&, u32 record, f32 dt) {
  static host::DiagLimit limit(4);
  if (!system_support::record_given(limit, record, "anim_frame_step")) return;
  const u32 frames = mem_load32(record + VU0P_AF_FRAMES);
  if (frames < 2) return;
  const f32 left = fpu_sub(mem_loadf(record + VU0P_AF_TIME_LEFT), dt);
  mem_storef(record + VU0P_AF_TIME_LEFT, left);
  if (!(left <= 0.0f)) return;
  mem_storef(record + VU0P_AF_TIME_LEFT, fpu_add(left, mem_loadf(record + VU0P_AF_PERIOD)));
  mem_store8(record + VU0P_AF_CURRENT, u8((mem_load8(record + VU0P_AF_CURRENT) + 1u) % frames));
}
GUEST_FUNCTION(anim_frame_step, 0x1d3fb0)

void vu0prog_table_init(GuestContext& c) {
  if (mem_load8(VU0P_DONE) != 0) return;
  mem_store8(VU0P_DONE, 1);
  for (u32 i = 0; i < VU0P_COUNT; ++i) {
    const u32 r = VU0P_TABLE + VU0P_BYTES * i;
    const s32 words = 4 * s32(s16(mem_load16(r + VU0P_QWORDS)));
    mem_store16(r + VU0P_INSTRUCTIONS,
                u16(vu0p_count_instructions(c, mem_load32(r + VU0P_IMAGE), words)));
  }
  // Program 0 goes to VU0 now; the call returns once VIF0 has taken the whole image. Without
  // an image there is nothing to send (no transfer from address 0).
  const u32 image = mem_load32(VU0P_TABLE + VU0P_IMAGE);
  if (image == 0) {
    static host::DiagLimit limit(1);
    if (limit.take()) host::diag("[vu0] program 0 has no upload image: none sent\n");
    return;
  }
  mem_store8(VU0P_BUSY, 1);
  vif0_dma_send_wait(c, 0, image, u32(s32(s16(mem_load16(VU0P_TABLE + VU0P_QWORDS)))));
  mem_store8(VU0P_BUSY, 0);
}
GUEST_FUNCTION(vu0prog_table_init, 0x1d4630)

void vu0prog_reset_counters(GuestContext&) {
  for (u32 i = 0; i < VU0P_COUNT; ++i) {
    const u32 r = VU0P_TABLE + VU0P_BYTES * i;
    mem_store16(r + VU0P_USES, 0);
    mem_store16(r + VU0P_USES_B, 0);
  }
  mem_store32(VU0P_SELECT_STATE, 0);
}
GUEST_FUNCTION(vu0prog_reset_counters, 0x1d4740)

}  // namespace guest
