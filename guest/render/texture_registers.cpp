// Texture register values of a Surface placed in GS memory: TEX0, TEX1, the mip base pointers
// and TEXA of drawing context 1, written into the top texture state and sent at once behind a
// TEXFLUSH; the same TEX0/TEX1 computed for callers that build their own packets; and a getter
// of the top state's registers.
#include "guest/render/render.h"

namespace guest {
namespace tex_regs_detail {

constexpr u32 PSM_CT24 = 0x01, PSM_CT16 = 0x02, PSM_CT16S = 0x0a;
constexpr u32 BIND_QWORDS = 9;

// TBP0, TBW, PSM, TW and TH of a Surface's level 0.
u64 regs_tex0_base(u32 s, u32 psm) {
  const u32 w = mem_load16(s + SURFACE_WIDTH), h = mem_load16(s + SURFACE_HEIGHT);
  return u64(mem_load32(s + SURFACE_LEVEL_GS_ADDR) / 256) |
         u64(mem_load8(s + SURFACE_LEVEL_TBW)) << 14 | u64(psm) << 20 |
         u64(tex_bit_length(w - 1)) << 26 | u64(tex_bit_length(h - 1)) << 30;
}
u64 regs_palette(u32 palette) { return u64(palette / 256) << 37 | 1ull << 61; }

// MIPTBP1/MIPTBP2 of three levels from `first` on: base / 256 and buffer width of each.
u64 regs_mip_bases(u32 s, u32 first) {
  u64 v = 0;
  for (u32 i = 0; i < 3; ++i) {
    const u32 level = first + i;
    const u64 field = u64(mem_load32(s + SURFACE_LEVEL_GS_ADDR + 4 * level) / 256) |
                      u64(mem_load8(s + SURFACE_LEVEL_TBW + level)) << 14;
    v |= field << (20 * i);
  }
  return v;
}

void regs_copy_qword(u32 to, u32 from) {
  alignas(16) u8 q[16];
  mem_load128(q, from);
  mem_store128(to, q);
}

}  // namespace tex_regs_detail

void texstate_bind_surface(GuestContext& c, u32 s, u32 psm, u32 palette, u32 has_palette) {
  using namespace tex_regs_detail;
  u64 bits = regs_tex0_base(s, psm);
  texstate_set_tcc(c, 1);
  if (has_palette != 0) bits |= regs_palette(palette);
  const u32 e = texstate_current();
  const u32 levels = mem_load8(s + SURFACE_LEVEL_COUNT);
  mem_store64(e + TS_TEX0, mem_load64(e + TS_STAGED_TEX0) | bits);
  mem_store64(e + TS_TEX1, mem_load64(e + TS_STAGED_TEX1) | u64(levels - 1) << 2);
  // With fewer levels the GS does not read the pointers: they keep their old values.
  if (levels >= 2) mem_store64(e + TS_MIPTBP1, regs_mip_bases(s, 1));
  if (levels >= 5) mem_store64(e + TS_MIPTBP2, regs_mip_bases(s, 4));
  if (psm == PSM_CT24) mem_store8(e + TS_TEXA, 0xff);
  else if (psm == PSM_CT16 || psm == PSM_CT16S) mem_store8(e + TS_TEXA, 0);

  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  u32 p = cxx_vcall<u32>(c, vif1, DPK_OP_RESERVE, BIND_QWORDS);
  mem_store64(p, DMATAG_CNT | (BIND_QWORDS - 1));
  mem_store64(p + 8, 0);
  // The entry's VIF codes and GIF tag, counting the TEXFLUSH in front of its five writes.
  regs_copy_qword(p + 16, e + TS_VIFCODES);
  mem_store16(p + 28, u16(mem_load16(p + 28) + 1));
  regs_copy_qword(p + 32, e + TS_GIF_TAG);
  const u16 tag = mem_load16(p + 32);
  mem_store16(p + 32, u16((tag & 0x8000) | ((tag + 1) & 0x7fff)));
  regs_copy_qword(p + 48, TEX_FLUSH_AD);
  for (u32 i = 0; i < 5; ++i) regs_copy_qword(p + 64 + 16 * i, e + TS_TEX0 + 16 * i);
  p += 16 * BIND_QWORDS;
  cxx_vcall(c, vif1, DPK_OP_COMMIT_TO, p);
}
GUEST_FUNCTION(texstate_bind_surface, 0x1cbcf0)

// A material without its (second) Surface gives the state's staged values alone: nothing of a
// Surface is read.
void texstate_surface_regs(GuestContext&, u32 s, u32 tex0_out, u32 tex1_out) {
  using namespace tex_regs_detail;
  if (s == 0) {
    const u32 e = texstate_current();
    mem_store64(tex0_out, mem_load64(e + TS_STAGED_TEX0));
    mem_store64(tex1_out, mem_load64(e + TS_STAGED_TEX1));
    return;
  }
  const s32 format = s32(mem_load32(s + SURFACE_FORMAT));
  // Format 6 keeps its palette out of TEX0 here.
  const bool indexed = format == 3 || format == 4 || format == 7 || format == 10;
  const u32 palette = indexed ? mem_load32(s + SURFACE_PALETTE_GS_ADDR) : SURFACE_NOT_RESIDENT;
  const u32 e = texstate_current();
  u64 tex0 = mem_load64(e + TS_STAGED_TEX0) | regs_tex0_base(s, surface_format_psm(format));
  if (palette != SURFACE_NOT_RESIDENT) tex0 |= regs_palette(palette);
  mem_store64(tex0_out, tex0);
  mem_store64(tex1_out, mem_load64(e + TS_STAGED_TEX1));
}
GUEST_FUNCTION(texstate_surface_regs, 0x1cbbc0)

u64 texstate_get_reg(GuestContext&, s32 index) {
  if (index < 0 || index > 4) return ~0ull;
  return mem_load64(texstate_current() + TS_TEX0 + 16 * u32(index));
}
GUEST_FUNCTION(texstate_get_reg, 0x1cc820)

}  // namespace guest
