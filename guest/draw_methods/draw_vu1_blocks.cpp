// The prebuilt VU1 packet blocks (three channel GS register packets, two prepared VIF-code
// qwords, the setup block), rebuilt at each display-mode change; the send of the setup block;
// and the channel texture passes that patch the channel packets for a texture and send them.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/render/render.h"

namespace guest {
namespace draw_blocks_detail {

void put_qword(u32 at, u64 lo, u64 hi) {
  mem_store64(at, lo);
  mem_store64(at + 8, hi);
}
// Replaces the bits of `mask` in the 64-bit word at `at` by `value` (already in place).
void put_field(u32 at, u64 mask, u64 value) {
  mem_store64(at, (mem_load64(at) & ~mask) | (value & mask));
}

// z(x) of the R5900's PLZCW: leading bits equal to the sign bit, minus one.
u32 plzcw(u32 x) {
  const u32 v = (x & 0x80000000u) != 0 ? ~x : x;
  u32 n = 0;
  while (n < 32 && (v & (0x80000000u >> n)) == 0) ++n;
  return n - 1;
}

// A TBP/TBW pair of a mip register: 14 address bits and 6 width bits at `shift`.
u64 mip_pair(u32 surface, u32 level, u32 shift) {
  const u64 tbp = (mem_load32(surface + SURF_MIP_VRAM + 4 * level) >> 8) & 0x3fff;
  const u64 tbw = mem_load8(surface + SURF_BUFFER_WIDTH + 1 + level) & 0x3f;
  return (tbp | tbw << 14) << shift;
}

}  // namespace draw_blocks_detail

using namespace draw_blocks_detail;

void draw_vu1_blocks_init(GuestContext&) {
  const u32 fbw = u32(fpu_cvt_w(fpu_div(mem_loadf(DRAW_DISPLAY_WIDTH), 64.0f)));
  const u32 fbp = (mem_load32(DRAW_BACK_SURFACE + SURF_VRAM) >> 13) & 0x1ff;
  for (u32 k = 0; k < 3; ++k) {
    const u32 p = DRAW_VU1_CHANNEL_PACKETS + DRAW_VU1_CHANNEL_PACKET_BYTES * k;
    put_qword(p, 0, 0);
    put_qword(p, giftag_ad(4, true), GIFTAG_REGS_AD);
    // FRAME_1: FBP, FBW, PSM 0 and the mask that lets colour byte k through; bits 9-15,
    // 22-23 and 30-31 are kept.
    const u64 fbmsk = u32(~(0xffu << (8 * k)));
    put_field(p + 16, 0xffffffff3f3f01ffull, fbp | u64(fbw & 0x3f) << 16 | fbmsk << 32);
    mem_store64(p + 24, GSR_FRAME_1);
    put_qword(p + 32, 0x4000000400000000ull, GSR_TEX0_1);
    // MIPTBP1_1: everything but TBW2 (bits 34-39) and bits 60-63 cleared.
    put_field(p + 48, 0x0fffff03ffffffffull, 0);
    mem_store64(p + 56, GSR_MIPTBP1_1);
    put_field(p + 64, 0x0fffffffffffffffull, 0);
    mem_store64(p + 72, GSR_MIPTBP2_1);
  }
  put_qword(DRAW_VU1_CODES_19, vif_mscal(0x19), 0);
  put_qword(DRAW_VU1_CODES_41, vif_mscal(0x41), 0);
  static constexpr f32 AXES[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1},
                                     {0, 1, 0, 1},  {0, 0, -1, 1}, {0, 0, 1, 1}};
  for (u32 i = 0; i < 6; ++i)
    for (u32 k = 0; k < 4; ++k) mem_storef(DRAW_VU1_SETUP_BLOCK + 16 * i + 4 * k, AXES[i][k]);
  const u32 b = DRAW_VU1_SETUP_BLOCK;
  mem_store32(b + 96, vif_mscal(0x0a));
  mem_store32(b + 100, VIF_NOP);
  mem_store32(b + 104, VIF_NOP);
  mem_store32(b + 108, 0x6c03c000);
  mem_store32(DRAW_VU1_MODE, 1);
  put_qword(b + 112, 0x1002c00000008001ull, 0xf);
  put_qword(b + 128, 0x3002400000008000ull, 0x412);
  put_qword(b + 144, 0x3002c00000008000ull, 0x412);
  put_qword(b + 160, vif_mscal(0x0f), 0);
}
GUEST_FUNCTION(draw_vu1_blocks_init, 0x220fc0)

u32 draw_vu1_send_setup(GuestContext& c, u32 variant) {
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  if (variant == 0) {
    dmapkt_add_ref(c, ctx, DRAW_VU1_SETUP_BLOCK, DRAW_VU1_SETUP_QWORDS, VIF_FLUSH, 0x6c06c000);
  } else {
    const u32 d = dmapkt_open_cnt(c, ctx, 1, VIF_FLUSH, 0x6c014070);
    put_qword(d, 0, 0);
    put_qword(d, 0x2002400000008000ull, 0x41);
    dmapkt_close_cnt(c, ctx, d + 16);
  }
  return vu1prog_acquire(c, DRAW_SETUP_PROGRAM);
}
GUEST_FUNCTION(draw_vu1_send_setup, 0x222f40)

void draw_vu1_channel_texture(GuestContext& c, u32 tfx, u32 s1, u32 s2, u32 s3) {
  const u32 psm = mem_load8(DRAW_FORMAT_PSM + mem_load32(s1 + SURF_FORMAT)) & 0x3f;
  const u32 tw = (31 - plzcw(u32(mem_load16(s1 + SURF_WIDTH)) - 1)) & 0xf;
  const u32 th = (31 - plzcw(u32(mem_load16(s1 + SURF_HEIGHT)) - 1)) & 0xf;
  const u32 surfaces[3] = {s1, s2 != 0 ? s2 : s1, s2 != 0 ? s3 : s1};
  for (u32 k = 0; k < 3; ++k) {
    const u32 s = surfaces[k];
    const u32 palette = mem_load32(s + SURF_PALETTE_VRAM) + (s2 != 0 ? 0 : 1024 * (k + 1));
    const u32 p = DRAW_VU1_CHANNEL_PACKETS + DRAW_VU1_CHANNEL_PACKET_BYTES * k;
    const u64 tex0 = u64((mem_load32(s + SURF_VRAM) >> 8) & 0x3fff) |
                     u64(mem_load8(s + SURF_BUFFER_WIDTH) & 0x3f) << 14 | u64(psm) << 20 |
                     u64(tw) << 26 | u64(th) << 30 | u64(tfx & 3) << 35 |
                     u64((palette >> 8) & 0x3fff) << 37;
    put_field(p + 32, 0x0007fffbffffffffull, tex0);
    put_field(p + 48, 0x0fffffffffffffffull, mip_pair(s, 0, 0) | mip_pair(s, 1, 20) |
                                                 mip_pair(s, 2, 40));
    put_field(p + 64, 0x0fffffffffffffffull, mip_pair(s, 3, 0) | mip_pair(s, 4, 20) |
                                                 mip_pair(s, 5, 40));
  }
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 d = dmapkt_open_cnt(c, ctx, 16, VIF_NOP, 0x6c0fc000);
  draw_copy_qwords(d, DRAW_VU1_CHANNEL_PACKETS, 15);
  put_qword(d + 240, vif_mscal(0x28), 0);
  dmapkt_close_cnt(c, ctx, d + 256);
}
GUEST_FUNCTION(draw_vu1_channel_texture, 0x222190)

}  // namespace guest
