// The render core's set-up and the texture state stack. Drawing code edits the top
// TextureState, a ready-made 7-qword fragment that sets the five texture registers of context 1,
// and emits it into the VIF1 packet before its geometry; the staged TEX0/TEX1 bits (texture
// function, colour component, filters, level of detail) override the bound texture's at each
// emission. render_core_init also writes every prebuilt packet block the texture transfers
// send by reference or copy; only the listed words are written, the NOP qwords between them
// are the zeroed data area.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/render/render.h"

namespace guest {
namespace render_core_detail {

constexpr u64 TS_TEXA_TA1_OPAQUE = 0xffull << 32;  // TA1 0xFF, TA0 0, AEM 0
// TEX0 bits the staged word replaces (TCC, TFX), and TEX1's (MMAG, MMIN, L, K).
constexpr u64 TS_TEX0_STAGED_MASK = 7ull << 34;
constexpr u64 TS_TEX1_STAGED_MASK = 1ull << 5 | 7ull << 6 | 3ull << 19 | 0xfffull << 32;
constexpr u32 RAMP_COLOURS = 256, RAMP_BYTES = 4 * RAMP_COLOURS;

void core_qword(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}
// A PACKED GIF tag with one A+D descriptor.
void core_giftag(u32 at, u32 nloop, bool eop) {
  mem_store64(at, giftag_ad(nloop, eop));
  mem_store64(at + 8, GIFTAG_REGS_AD);
}
void core_ad(u32 at, u32 reg, u64 value) {
  mem_store64(at, value);
  mem_store64(at + 8, reg);
}
// FLUSH, NOP, NOP, DIRECT n.
void core_flush_direct(u32 at, u32 qwc) { core_qword(at, VIFCODE_FLUSH, 0, 0, vifcode_direct(qwc)); }
// A DIRECT block of two A+D writes of 0 to a register the GS ignores: it keeps PATH2 busy
// until the GS has taken what came before.
void core_idle_writes(u32 at) {
  core_flush_direct(at, 3);
  core_giftag(at + 16, 2, true);
  core_ad(at + 32, GSR_NOP_REG, 0);
  core_ad(at + 48, GSR_NOP_REG, 0);
}

// A 256-colour ramp built on the stack, stored in CSM1 order at `to`.
void core_ramp(GuestContext& c, u32 to, bool grey) {
  GuestFrame frame(c, RAMP_BYTES);
  const u32 table = frame.at(0);
  for (u32 i = 0; i < RAMP_COLOURS; ++i) {
    const u32 level = grey ? i * 0x01010101u : i << 24;  // bytes R, G, B, A
    mem_store32(table + 4 * i, level);
  }
  render_clut_swizzle(c, to, table);
}

void core_texture_state_entry(u32 e) {
  core_flush_direct(e + TS_VIFCODES, 6);
  core_giftag(e + TS_GIF_TAG, 5, true);
  core_ad(e + TS_TEX0, GSR_TEX0_1, 0);
  core_ad(e + TS_TEX1, GSR_TEX1_1, 0);
  core_ad(e + TS_MIPTBP1, GSR_MIPTBP1_1, 0);
  core_ad(e + TS_MIPTBP2, GSR_MIPTBP2_1, 0);
  core_ad(e + TS_TEXA, GSR_TEXA, TS_TEXA_TA1_OPAQUE);
  mem_store64(e + TS_STAGED_TEX0, 0);
  mem_store64(e + TS_STAGED_TEX1, 0);
}

void core_transfer_templates() {
  core_flush_direct(TEX_XFER_HEADER, 5);
  core_giftag(TEX_XFER_HEADER + 16, 4, true);
  const u32 regs[4] = {GSR_TRXPOS, GSR_BITBLTBUF, GSR_TRXREG, GSR_TRXDIR};
  for (u32 i = 0; i < 4; ++i) core_ad(TEX_XFER_HEADER + 32 + 16 * i, regs[i], 0);
  core_qword(TEX_XFER_DIRECT, 0, 0, 0, 0);  // word 3 becomes DIRECT n per transfer
  mem_store64(TEX_XFER_IMAGE_TAG, GIFTAG_EOP | GIFTAG_FLG_IMAGE);
  mem_store64(TEX_XFER_IMAGE_TAG + 8, 0);
  core_qword(TEX_FLUSH_BLOCK, 0, 0, 0, vifcode_direct(2));
  core_giftag(TEX_FLUSH_BLOCK + 16, 1, true);
  core_ad(TEX_FLUSH_BLOCK + 32, GSR_TEXFLUSH, 0);
}

void core_path3_blocks() {
  core_qword(VIF_PATH3_OPEN_BLOCK + 16 * (VIF_PATH3_OPEN_QWC - 1), 0, 0, 0,
             vifcode_mskpath3(false));
  core_qword(VIF_PATH3_MASK_BLOCK, 0, 0, 0, vifcode_mskpath3(true));
  core_qword(TEX_WINDOW_FIRST_BLOCK, vifcode_mskpath3(false), 0, 0, 0);
  core_qword(TEX_WINDOW_FIRST_BLOCK + 16 * (TEX_WINDOW_FIRST_QWC - 1), 0, 0, 0,
             vifcode_mskpath3(true));
  core_idle_writes(TEX_WINDOW_BLOCK);
  core_qword(TEX_WINDOW_BLOCK + 64, VIFCODE_FLUSHA, 0, 0, 0);
  core_qword(TEX_WINDOW_BLOCK + 80, vifcode_mskpath3(false), 0, 0, 0);
  core_qword(TEX_WINDOW_BLOCK + 16 * (TEX_WINDOW_QWC - 1), 0, 0, 0, vifcode_mskpath3(true));
  core_giftag(TEX_GIF_FILLER_BLOCK, TEX_GIF_FILLER_QWC - 1, false);
  for (u32 i = 1; i < TEX_GIF_FILLER_QWC; ++i)
    core_ad(TEX_GIF_FILLER_BLOCK + 16 * i, GSR_NOP_REG, 0);
  core_idle_writes(TEX_WINDOW_CLOSE_BLOCK);
  core_qword(TEX_WINDOW_CLOSE_BLOCK + 64, 0, 0, 0, VIFCODE_FLUSHA);
}

}  // namespace render_core_detail

// Runs at start-up and at each display mode change: every earlier GS memory allocation is
// forgotten and the texture stack holds entry 0 only.
void render_core_init(GuestContext& c) {
  using namespace render_core_detail;
  gsmem_area_init(c, GSMEM_AREA);
  mem_store32(TEXSTATE_DEPTH, 0);
  mem_store32(VIF_PATH3_MODE, 1);  // nothing is sent
  mem_store32(TEX_PENDING_UPLOADS, 0);
  mem_store16(TEX_TRANSIENT_USES, 0);
  mem_store16(TEX_PERSISTENT_USES, 0);
  mem_store32(TEX_HALF_INDEX, 0);
  mem_store32(TEX_PENDING_TAG, 0);
  mem_store32(TEX_SYNC_PHASE, 0);
  core_ramp(c, TEX_GREY_RAMP, true);
  core_ramp(c, TEX_ALPHA_RAMP, false);
  core_texture_state_entry(TEXSTATE_STACK);
  core_transfer_templates();
  core_path3_blocks();
}
GUEST_FUNCTION(render_core_init, 0x1c9210)

// No bound check: callers nest at most eight pushes above entry 0.
void texstate_push(GuestContext&) {
  const u32 d = mem_load32(TEXSTATE_DEPTH);
  const u32 from = TEXSTATE_STACK + TEXSTATE_BYTES * d;
  alignas(16) u8 q[16];
  for (u32 i = 0; i < TEXSTATE_BYTES; i += 16) {
    mem_load128(q, from + i);
    mem_store128(from + TEXSTATE_BYTES + i, q);
  }
  mem_store32(TEXSTATE_DEPTH, d + 1);
}
GUEST_FUNCTION(texstate_push, 0x1ca120)

void texstate_pop(GuestContext&) { mem_store32(TEXSTATE_DEPTH, mem_load32(TEXSTATE_DEPTH) - 1); }
GUEST_FUNCTION(texstate_pop, 0x1ca170)

void texstate_forget_above_top() {
  const s32 d = s32(mem_load32(TEXSTATE_DEPTH));
  for (s32 e = std::max(d + 1, 0); e < s32(TEXSTATE_RECORDS); ++e)
    for (u32 at = 0; at < TEXSTATE_BYTES; at += 4)
      mem_store32(TEXSTATE_STACK + TEXSTATE_BYTES * u32(e) + at, 0);
}

void texstate_emit(GuestContext& c) {
  using namespace render_core_detail;
  const u32 e = texstate_current();
  mem_store64(e + TS_TEX0,
              (mem_load64(e + TS_TEX0) & ~TS_TEX0_STAGED_MASK) | mem_load64(e + TS_STAGED_TEX0));
  mem_store64(e + TS_TEX1,
              (mem_load64(e + TS_TEX1) & ~TS_TEX1_STAGED_MASK) | mem_load64(e + TS_STAGED_TEX1));
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 p = cxx_vcall<u32>(c, vif1, DPK_OP_OPEN, TS_PACKET_QWORDS);
  alignas(16) u8 q[16];
  for (u32 i = 0; i < TS_PACKET_QWORDS; ++i) {
    mem_load128(q, e + 16 * i);
    mem_store128(p + 16 * i, q);
  }
  cxx_vcall(c, vif1, DPK_OP_CLOSE, p + 16 * TS_PACKET_QWORDS);
}
GUEST_FUNCTION(texstate_emit, 0x1c9fc0)

namespace render_core_detail {
// Clears `mask` of the top entry's staged word at `offset` and ORs `bits` in, unmasked.
void ts_stage(u32 offset, u64 mask, u64 bits) {
  const u32 at = texstate_current() + offset;
  mem_store64(at, (mem_load64(at) & ~mask) | bits);
}
}  // namespace render_core_detail

void texstate_set_tfx(GuestContext&, u32 tfx) {
  render_core_detail::ts_stage(TS_STAGED_TEX0, 3ull << 35, u64(tfx) << 35);
}
GUEST_FUNCTION(texstate_set_tfx, 0x1ca220)

void texstate_set_tcc(GuestContext&, u32 tcc) {
  render_core_detail::ts_stage(TS_STAGED_TEX0, 1ull << 34, u64(tcc) << 34);
}
GUEST_FUNCTION(texstate_set_tcc, 0x1ca2f0)

void texstate_set_filter(GuestContext&, u32 min_filter, u32 mag_filter) {
  render_core_detail::ts_stage(TS_STAGED_TEX1, 7ull << 6 | 1ull << 5,
                               u64(min_filter) << 6 | u64(mag_filter) << 5);
}
GUEST_FUNCTION(texstate_set_filter, 0x1ca280)

// K in 1/16 steps, 12-bit two's complement.
void texstate_set_lod(GuestContext&, u32 l, f32 k) {
  const u64 kbits = u64(u32(fpu_cvt_w(fpu_mul(k, 16.0f))) & 0xfff);
  render_core_detail::ts_stage(TS_STAGED_TEX1, 3ull << 19 | 0xfffull << 32,
                               u64(l) << 19 | kbits << 32);
}
GUEST_FUNCTION(texstate_set_lod, 0x1ca180)

}  // namespace guest
