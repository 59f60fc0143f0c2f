// Ribbon batches for VU1 program 23: the view block at VU1 address 0, and batches of strip
// records, each unpacked at TOPS behind a GIF tag, the object matrix and a strip count, and run
// by one continuation of the program. The renderers ask for room before every strip.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/render/render.h"

namespace guest {
namespace ribbon_batches_detail {

constexpr u32 RB_VIF_FLUSH = 0x11000000, RB_VIF_STCYCL_4_4 = 0x01000404,
              RB_VIF_UNPACK_VIEW = 0x6c054000, RB_VIF_MSCNT = 0x17000000,
              RB_VIF_UNPACK_BATCH = 0x6c00c000;
constexpr u32 RB_VIEW_QWORDS = 6;
constexpr s32 RB_PROGRAM = 23;
// GIF tag of the program's output: EOP, PACKED, three registers ST, RGBAQ, XYZF2.
constexpr u32 RB_TAG_EOP = 0x8000, RB_TAG_NREG_3 = 0x30000000, RB_TAG_REGS = 0x412;
constexpr u32 RB_NLOOP_MASK = 0x7fff;

u32 vif1() { return mem_load32(DPK_VIF1_CONTEXT_WORD); }

// Space left after a strip of n points, in the guest's wrapping 32-bit arithmetic.
u32 space_after(s32 n) { return mem_load32(RB_SPACE) - (u32(n) + RB_STRIP_FIXED); }

}  // namespace ribbon_batches_detail

using namespace ribbon_batches_detail;

void fx_ribbon_upload_view(GuestContext& c, u32 matrix, u32 xyz, f32 w) {
  const u32 ctx = vif1();
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, RB_VIEW_QWORDS);
  // The 4/4 cycle stays in force for the batches of both ribbon passes.
  fx_store_words(p, RB_VIF_FLUSH, RB_VIF_STCYCL_4_4, 0, RB_VIF_UNPACK_VIEW);
  draw_copy_qwords(p + 16, matrix, 4);
  fx_store_words(p + 80, mem_load32(xyz), mem_load32(xyz + 4), mem_load32(xyz + 8), f32_bits(w));
  cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16 * RB_VIEW_QWORDS);
}
GUEST_FUNCTION(fx_ribbon_upload_view, 0x2078c0)

void fx_ribbon_begin(GuestContext& c) {
  vu1prog_acquire(c, RB_PROGRAM);
  mem_store32(RB_SPACE, u32(RB_SPACE_EMPTY));
  mem_store32(RB_STATE, RB_STATE_PASS);
}
GUEST_FUNCTION(fx_ribbon_begin, 0x2079e0)

u32 fx_ribbon_batch_open(GuestContext& c, u32 matrix) {
  const u32 p = cxx_vcall<u32>(c, vif1(), DPK_OP_OPEN, RB_BATCH_QWORDS);
  for (u32 i = 0; i < 12; i += 4) mem_store32(p + i, 0);
  mem_store32(RB_CURSOR, p + 12);  // the UNPACK goes here when the batch is closed
  mem_store32(RB_TAG, p + 16);
  fx_store_words(p + 16, RB_TAG_EOP, RB_TAG_NREG_3, RB_TAG_REGS, 0);
  draw_copy_qwords(p + 32, matrix, 4);
  mem_store32(RB_HEADER, p + 96);
  mem_store32(RB_STATE, RB_STATE_BATCH);
  return p + RB_STRIPS;
}
GUEST_FUNCTION(fx_ribbon_batch_open, 0x207a10)

// Without an open batch (its words 0 after the pass's end) there is nothing to close: nothing
// is written through them.
void fx_ribbon_batch_close(GuestContext& c, u32 strips, u32 extra, u32 end) {
  if (mem_load32(RB_CURSOR) == 0 || mem_load32(RB_TAG) == 0 || mem_load32(RB_HEADER) == 0) {
    fx_left_out("ribbon batch closed without an open batch, end", end, s32(strips));
    mem_store32(RB_SPACE, u32(RB_SPACE_EMPTY));
    return;
  }
  // The unpack carries the tag, the matrix and the header, then the strips.
  const u32 qwords = extra + 4 * strips + 6;
  mem_store32(mem_load32(RB_CURSOR), RB_VIF_UNPACK_BATCH | qwords << 16);
  fx_store_words(end, RB_VIF_MSCNT, 0, 0, 0);
  mem_store32(RB_CURSOR, end + 16);
  if (s32(extra) > 0) {
    const u32 tag = mem_load32(RB_TAG);
    mem_store16(tag, u16((mem_load16(tag) & RB_TAG_EOP) | ((extra - strips) * 2 & RB_NLOOP_MASK)));
  }
  mem_store32(mem_load32(RB_HEADER), strips);
  cxx_vcall(c, vif1(), DPK_OP_CLOSE, end + 16);
  mem_store32(RB_SPACE, u32(RB_SPACE_EMPTY));
  mem_store32(RB_STATE, RB_STATE_PASS);
}
GUEST_FUNCTION(fx_ribbon_batch_close, 0x207bc0)

void fx_ribbon_end(GuestContext& c) {
  const u32 ctx = vif1();
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, 1u);
  fx_store_words(p, RB_VIF_FLUSH, 0, 0, 0);
  cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16);
  for (u32 w : {RB_HEADER, RB_CURSOR, RB_TAG, RB_STATE}) mem_store32(w, 0);
}
GUEST_FUNCTION(fx_ribbon_end, 0x207ce0)

u32 fx_ribbon_batch_fits(GuestContext&, s32 n) { return s32(space_after(n)) > 0 ? 1 : 0; }
GUEST_FUNCTION(fx_ribbon_batch_fits, 0x207db0)

void fx_ribbon_batch_take(GuestContext&, s32 n) { mem_store32(RB_SPACE, space_after(n)); }
GUEST_FUNCTION(fx_ribbon_batch_take, 0x207dd0)

}  // namespace guest
