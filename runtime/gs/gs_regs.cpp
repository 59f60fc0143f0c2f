// GS register writes, PACKED conversion, privileged registers and the draw state.
#include "runtime/gs/gs_regs.h"

#include <cstring>
#include <initializer_list>

#include "runtime/core/memory.h"
#include "runtime/core/timers.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/display.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs/vram.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

// Keeps the GS register state and turns writes into it into effects. Most general writes just
// store their value, but a vertex, CLUT, transfer or event register also starts its action at the
// write, so the order of writes matters. gs_draw_ctx_build later decodes the stored words into the
// fields of a draw state. draw_writes ties the two together: it goes up with each write of a
// register that the draw state is built from. The privileged registers are atomics apart from
// this, because the guest thread and the GS thread both change them.
GsRegs gs;
GsPriv gs_priv{};

namespace gs_regs {
bool trace = false;

// old & ~mask | value & mask on one 32-bit half of SIGLBLID, without losing a guest write.
void siglblid_merge(int shift, u32 value, u32 mask) {
  // Loaded once only: a failed exchange puts the current value into old, so the next round merges
  // into what the other thread wrote. With a half of 0xAABB, value 0x12 and mask 0xFF, the half
  // becomes 0xAA12; the other half goes back as it was read.
  u64 old = gs_priv.siglblid.load();
  u64 field = u64(0xFFFFFFFFu) << shift;
  for (;;) {
    u32 half = u32(old >> shift);
    half = (half & ~mask) | (value & mask);
    u64 next = (old & ~field) | (u64(half) << shift);
    if (gs_priv.siglblid.compare_exchange_weak(old, next)) return;
  }
}

// TEX2 keeps TBP0, TBW, TW, TH, TCC and TFX of TEX0 and takes the rest.
constexpr u64 TEX2_KEEP = 0xFFFFFull | (0x7FFull << 26);
}  // namespace gs_regs

using namespace gs_regs;

void gs_init() {
  // Batches still queued draw into VRAM and sample decoded images: drawn before either is reset.
  raster_drain();
  std::memset(vram_base(), 0, VRAM_BYTES);  // as at power-on, also when the GS starts again
  gs = GsRegs{};
  // With bit 0 set, drawing attributes come from PRIM until the guest chooses PRMODE.
  gs.prmodecont = 1;
  for (auto* r : {&gs_priv.pmode, &gs_priv.smode1, &gs_priv.smode2, &gs_priv.dispfb1,
                  &gs_priv.dispfb2, &gs_priv.display1, &gs_priv.display2, &gs_priv.bgcolor,
                  &gs_priv.siglblid})
    r->store(0);
  gs_priv.csr.store(GS_CSR_RESET);
  // This value has bits 8 and 9 set, so SIGNAL and FINISH raise no interrupt until the guest
  // clears their mask bits.
  gs_priv.imr.store(GS_IMR_RESET);
  trace = host::env_set("PS2_TRACE_GS");
  gs_xfer_reset();
  tex_cache_reset();  // a GS that starts again has decoded no texture
  gs_prim_reset();
  gif_reset();
  gs_display_reset();
  gs_capture_reset();
  overlay_reset();
  gs_window_hooks_install();
  io_handlers.gif_set_m3r = gif_set_m3r;
}

void gs_reg_write(u32 number, u64 value) {
  if (trace) host::diag("[gs] reg %02x = %016llx\n", number, (unsigned long long)value);
  switch (number) {
    case GS_PRIM:
      gs.prim = value;
      // Vertices queued for the former primitive are dropped. vq_first can stay where it is, since
      // the queue is a ring and may start at any slot.
      gs.vq_count = 0;
      ++gs.draw_writes;
      return;
    // Per-vertex values such as this one leave draw_writes alone, because gs_draw_ctx_build does
    // not read them. A register that it starts to read must count its writes here, and in
    // gs_reg_write_packed if that stores it directly.
    case GS_RGBAQ: gs.rgbaq = value; return;
    case GS_ST: gs.st = value; return;
    case GS_UV: gs.uv = value; return;
    case GS_XYZF2:
    case GS_XYZF3:
      // X and Y are 12.4 fixed point, Z has 24 bits and fog is the top byte: 0x8000001002000100
      // gives x 16, y 32, z 0x10 and fog 0x80. XYZF3 passes 0 as the last argument, so its vertex
      // is added without a drawing kick.
      gs_vertex_kick(u32(value & 0xFFFF), u32((value >> 16) & 0xFFFF), u32((value >> 32) & 0xFFFFFF),
                     u32(value >> 56), number == GS_XYZF2);
      return;
    case GS_XYZ2:
    case GS_XYZ3:
      gs_vertex_kick(u32(value & 0xFFFF), u32((value >> 16) & 0xFFFF), u32(value >> 32), 0,
                     number == GS_XYZ2);
      return;
    case GS_TEX0_1:
    case GS_TEX0_2:
      // The two contexts' registers have consecutive numbers, so the difference is the context
      // index, 0 or 1.
      gs.ctx[number - GS_TEX0_1].tex0 = value;
      ++gs.draw_writes;
      clut_load(value);
      return;
    case GS_CLAMP_1: case GS_CLAMP_2: gs.ctx[number - GS_CLAMP_1].clamp = value; ++gs.draw_writes; return;
    case GS_FOG: gs.fog = value; return;
    case GS_TEX1_1: case GS_TEX1_2: gs.ctx[number - GS_TEX1_1].tex1 = value; ++gs.draw_writes; return;
    case GS_TEX2_1:
    case GS_TEX2_2: {
      u64& tex0 = gs.ctx[number - GS_TEX2_1].tex0;
      // Bits 0-19 and 26-36 stay; the texture format in bits 20-25 and the CLUT fields from bit 37
      // up are replaced.
      tex0 = (tex0 & TEX2_KEEP) | (value & ~TEX2_KEEP);
      ++gs.draw_writes;
      // Takes the merged word, not value, whose kept bits mean nothing in a TEX2 write.
      clut_load(tex0);
      return;
    }
    case GS_XYOFFSET_1: case GS_XYOFFSET_2: gs.ctx[number - GS_XYOFFSET_1].xyoffset = value; ++gs.draw_writes; return;
    case GS_PRMODECONT: gs.prmodecont = value; ++gs.draw_writes; return;
    case GS_PRMODE: gs.prmode = value; ++gs.draw_writes; return;
    case GS_TEXCLUT: gs.texclut = value; return;
    case GS_SCANMSK: gs.scanmsk = value; return;
    case GS_TEXA: gs.texa = value; ++gs.draw_writes; return;
    case GS_FOGCOL: gs.fogcol = value; return;
    case GS_SCISSOR_1: case GS_SCISSOR_2: gs.ctx[number - GS_SCISSOR_1].scissor = value; ++gs.draw_writes; return;
    case GS_ALPHA_1: case GS_ALPHA_2: gs.ctx[number - GS_ALPHA_1].alpha = value; ++gs.draw_writes; return;
    case GS_DIMX: gs.dimx = value; return;
    case GS_DTHE: gs.dthe = value; return;
    case GS_COLCLAMP: gs.colclamp = value; ++gs.draw_writes; return;
    case GS_TEST_1: case GS_TEST_2: gs.ctx[number - GS_TEST_1].test = value; ++gs.draw_writes; return;
    case GS_PABE: gs.pabe = value; ++gs.draw_writes; return;
    case GS_FBA_1: case GS_FBA_2: gs.ctx[number - GS_FBA_1].fba = value; ++gs.draw_writes; return;
    case GS_FRAME_1: case GS_FRAME_2: gs.ctx[number - GS_FRAME_1].frame = value; ++gs.draw_writes; return;
    case GS_ZBUF_1: case GS_ZBUF_2: gs.ctx[number - GS_ZBUF_1].zbuf = value; ++gs.draw_writes; return;
    case GS_BITBLTBUF: gs.bitbltbuf = value; return;
    case GS_TRXPOS: gs.trxpos = value; return;
    case GS_TRXREG: gs.trxreg = value; return;
    case GS_TRXDIR:
      // Stored before the start, which takes no argument and so has to find the direction in the
      // register file.
      gs.trxdir = value;
      gs_xfer_start();
      return;
    case GS_HWREG: {
      u8 bytes[8];
      std::memcpy(bytes, &value, 8);
      gs_xfer_data(bytes, 8);
      return;
    }
    case GS_SIGNAL:
      // The batch is submitted before the guest can learn of the event. After that the order is
      // identifier, CSR bit, interrupt, so a handler that reads SIGLBLID finds the new identifier.
      // The low word of value is the identifier, the high word its write mask.
      gs_batch_submit();
      siglblid_merge(0, u32(value), u32(value >> 32));
      gs_priv.csr.fetch_or(1);
      // IMR bit 8 holds back only the interrupt; the CSR bit is set regardless, for a guest that
      // polls.
      if (!(gs_priv.imr.load() & 0x100)) intc_raise(0);
      return;
    case GS_FINISH:
      gs_batch_submit();
      gs_priv.csr.fetch_or(2);
      if (!(gs_priv.imr.load() & 0x200)) intc_raise(0);
      return;
    case GS_LABEL:
      gs_batch_submit();
      // Merges into the upper half of SIGLBLID, with neither a CSR bit nor an interrupt.
      siglblid_merge(32, u32(value), u32(value >> 32));
      return;
    default:
      return;  // MIPTBP1, MIPTBP2, TEXFLUSH and unknown numbers
  }
}

void gs_priv_write(u32 address, u64 value) {
  // The remainder removes the segment bits, so mirrors reach the same register: 0x92001000 becomes
  // 0x12001000.
  switch (address % 0x20000000u) {
    case GS_PMODE_ADDR: gs_priv.pmode.store(value); return;
    case GS_SMODE1_ADDR: gs_priv.smode1.store(value); return;
    case GS_SMODE2_ADDR: gs_priv.smode2.store(value); return;
    case GS_DISPFB1_ADDR: gs_priv.dispfb1.store(value); return;
    case GS_DISPLAY1_ADDR: gs_priv.display1.store(value); return;
    case GS_DISPFB2_ADDR: gs_priv.dispfb2.store(value); return;
    case GS_DISPLAY2_ADDR: gs_priv.display2.store(value); return;
    case GS_BGCOLOR_ADDR: gs_priv.bgcolor.store(value); return;
    case GS_CSR_ADDR:
      // An atomic AND, so that an event bit the GS thread sets meanwhile is not lost. From
      // 0x551B0003, writing 1 leaves 0x551B0002.
      gs_priv.csr.fetch_and(~(value & 0x1F));  // write one to clear
      if (value & 0x200) gs_priv.csr.fetch_and(~u64(0x1F));
      return;
    case GS_IMR_ADDR: gs_priv.imr.store(value); return;
    case GS_SIGLBLID_ADDR: gs_priv.siglblid.store(value); return;
    default: return;
  }
}

u64 gs_priv_read(u32 address) {
  switch (address % 0x20000000u) {
    case GS_CSR_ADDR: return gs_priv.csr.load();
    case GS_IMR_ADDR: return gs_priv.imr.load();
    case GS_SIGLBLID_ADDR: return gs_priv.siglblid.load();
    default: return 0;
  }
}

void gs_draw_ctx_build(GsDrawCtx& c) {
  // Bit 0 of PRMODECONT decides where all attributes come from, the context choice in bit 9
  // included.
  u64 attr = (gs.prmodecont & 1) ? gs.prim : gs.prmode;
  const GsCtxRegs& r = gs.ctx[(attr >> 9) & 1];
  c = GsDrawCtx{};
  c.regs = r;
  // Points into this very object: after a GsDrawCtx is copied, reg still refers to the source's
  // regs until it is set again.
  c.reg = &c.regs;
  c.texa = gs.texa;
  c.colclamp = gs.colclamp;
  c.pabe = gs.pabe;
  // The field counts pages and a page is 32 blocks, so fbp and zbp end up in the same unit as
  // tbp0: 70 becomes 2240.
  c.fbp = u32(r.frame & 0x1FF) * 32;
  c.fbw = u32((r.frame >> 16) & 0x3F);
  c.fpsm = u32((r.frame >> 24) & 0x3F);
  c.fbmsk = u32(r.frame >> 32);
  c.zbp = u32(r.zbuf & 0x1FF) * 32;
  // The register holds only the low four bits of the depth format; 0x30 completes it, so 0 becomes
  // PSMZ32 (0x30).
  c.zpsm = u32((r.zbuf >> 24) & 0xF) + 0x30;
  c.zmsk = u32((r.zbuf >> 32) & 1);
  c.scax0 = s32(r.scissor & 0x7FF);
  c.scax1 = s32((r.scissor >> 16) & 0x7FF);
  c.scay0 = s32((r.scissor >> 32) & 0x7FF);
  c.scay1 = s32((r.scissor >> 48) & 0x7FF);
  c.tme = s32((attr >> 4) & 1);
  c.abe = s32((attr >> 6) & 1);
  c.fst = s32((attr >> 8) & 1);
  c.fge = s32((attr >> 5) & 1);
  c.iip = s32((attr >> 3) & 1);
  c.test = u32(r.test);
  c.frame32 = c.fpsm < 2;
  c.z32 = c.zpsm == PSMZ32 || c.zpsm == PSMZ24;
  // TEST 0x50000 has ZTE set and ZTST 2, giving 2; with bit 16 clear the result is -1 whatever
  // ZTST holds.
  c.zmode = (c.test >> 16) & 1 ? s32((c.test >> 17) & 3) : -1;
  // Function 1 passes every pixel, so an enabled test with it counts as no test.
  c.atest = (c.test & 1) && ((c.test >> 1) & 7) != 1;
  // Stays 0 only for plain 32-bit colour with no blending, write mask, alpha test or destination
  // alpha test (bit 14). PSMCT24 is named separately because frame32 includes it.
  c.general = c.abe || ((c.test >> 14) & 1) || c.fbmsk != 0 || !c.frame32 || c.fpsm == PSMCT24 ||
              c.atest;
  c.tbp0 = u32(r.tex0 & 0x3FFF);
  c.tbw = u32((r.tex0 >> 14) & 0x3F);
  c.tpsm = u32((r.tex0 >> 20) & 0x3F);
  c.cpsm = u32((r.tex0 >> 51) & 0xF);
  c.csa = u32((r.tex0 >> 56) & 0x1F);
  c.tcc = u32((r.tex0 >> 34) & 1);
  c.tfx = u32((r.tex0 >> 35) & 3);
  c.wms = u32(r.clamp & 3);
  c.wmt = u32((r.clamp >> 2) & 3);
  c.minu = u32((r.clamp >> 4) & 0x3FF);
  c.maxu = u32((r.clamp >> 14) & 0x3FF);
  c.minv = u32((r.clamp >> 24) & 0x3FF);
  c.maxv = u32((r.clamp >> 34) & 0x3FF);
  // The size fields are base-2 logarithms: 8 gives 256 texels.
  c.tw = 1 << ((r.tex0 >> 26) & 0xF);
  c.th = 1 << ((r.tex0 >> 30) & 0xF);
  c.bilinear = s32((r.tex1 >> 5) & 1);
  c.twf = f32(c.tw);
  c.thf = f32(c.th);
  c.tex = nullptr;
  c.gpu_clut_slot = -1;
}

const char* gs_renderer_name() {
  switch (gs_renderer.load()) {
    case 0: return "software";
    case 1: return "GPU";
    default: return "-";
  }
}
