// GS registers: the general register file written by GIF data, the privileged registers the
// guest reaches through the I/O space, and the per-primitive draw state built from them.
#pragma once
#include <tmmintrin.h>

#include <atomic>
#include <cstring>

#include "runtime/core/types.h"

// General register numbers (A+D addresses).
enum : u32 {
  GS_PRIM = 0x00, GS_RGBAQ = 0x01, GS_ST = 0x02, GS_UV = 0x03, GS_XYZF2 = 0x04, GS_XYZ2 = 0x05,
  GS_TEX0_1 = 0x06, GS_TEX0_2 = 0x07, GS_CLAMP_1 = 0x08, GS_CLAMP_2 = 0x09, GS_FOG = 0x0A,
  GS_XYZF3 = 0x0C, GS_XYZ3 = 0x0D, GS_TEX1_1 = 0x14, GS_TEX1_2 = 0x15, GS_TEX2_1 = 0x16,
  GS_TEX2_2 = 0x17, GS_XYOFFSET_1 = 0x18, GS_XYOFFSET_2 = 0x19, GS_PRMODECONT = 0x1A,
  GS_PRMODE = 0x1B, GS_TEXCLUT = 0x1C, GS_SCANMSK = 0x22, GS_TEXA = 0x3B, GS_FOGCOL = 0x3D,
  GS_SCISSOR_1 = 0x40, GS_SCISSOR_2 = 0x41, GS_ALPHA_1 = 0x42, GS_ALPHA_2 = 0x43, GS_DIMX = 0x44,
  GS_DTHE = 0x45, GS_COLCLAMP = 0x46, GS_TEST_1 = 0x47, GS_TEST_2 = 0x48, GS_PABE = 0x49,
  GS_FBA_1 = 0x4A, GS_FBA_2 = 0x4B, GS_FRAME_1 = 0x4C, GS_FRAME_2 = 0x4D, GS_ZBUF_1 = 0x4E,
  GS_ZBUF_2 = 0x4F, GS_BITBLTBUF = 0x50, GS_TRXPOS = 0x51, GS_TRXREG = 0x52, GS_TRXDIR = 0x53,
  GS_HWREG = 0x54, GS_SIGNAL = 0x60, GS_FINISH = 0x61, GS_LABEL = 0x62,
};

// Privileged register addresses.
enum : u32 {
  GS_PMODE_ADDR = 0x12000000, GS_SMODE1_ADDR = 0x12000010, GS_SMODE2_ADDR = 0x12000020,
  GS_DISPFB1_ADDR = 0x12000070, GS_DISPLAY1_ADDR = 0x12000080, GS_DISPFB2_ADDR = 0x12000090,
  GS_DISPLAY2_ADDR = 0x120000A0, GS_BGCOLOR_ADDR = 0x120000E0, GS_CSR_ADDR = 0x12001000,
  GS_IMR_ADDR = 0x12001010, GS_SIGLBLID_ADDR = 0x12001080,
};

// One queued vertex.
struct GsVertex {
  f32 x, y;  // pixels, XYOFFSET taken off
  u32 z;
  u8 r, g, b, a;  // RGBAQ's bytes
  f32 s, t, q;
  f32 u, v;  // texels
};

// The ten registers of one drawing context.
struct GsCtxRegs {
  u64 tex0, tex1, clamp, xyoffset, scissor, alpha, test, fba, frame, zbuf;
};

struct GsRegs {
  u64 prim, rgbaq, st, uv, fog, prmodecont, prmode, texclut, texa, fogcol, dimx, dthe, colclamp,
      pabe, scanmsk, bitbltbuf, trxpos, trxreg, trxdir;
  GsCtxRegs ctx[2];
  u32 saved_q;  // Q of the last PACKED ST
  GsVertex vq[3];  // a ring: the queue's vertex i is vq[(vq_first + i) % 3]
  u8 vq_fog[3];    // and its fog is vq_fog[(vq_first + i) % 3]
  s32 vq_count;
  s32 vq_first;
  s32 vertex_kicks;
  u32 draw_writes;  // writes of the registers the draw state is built from, so far
  // The CLUT on cache lines of its own: the team reads it while it draws a texture sampled from
  // VRAM, and the vertex queue above and the transfer position below are written all along.
  alignas(64) u32 clut32[256];
  u16 clut16[512];
  alignas(64) s32 clut_cbp0, clut_cbp1;
  // Host-to-local transfer position.
  s32 xfer_active;
  u32 xfer_x, xfer_row;
  u8 xfer_acc[3];
  s32 xfer_acc_n;
};
extern GsRegs gs;

// Privileged registers: written by the guest thread, read (and CSR and SIGLBLID changed) by the
// GS thread and the vertical-blank work, hence atomics. (From a cache line's start: not on the
// line of a variable the team reads.)
struct alignas(64) GsPriv {
  std::atomic<u64> pmode, smode1, smode2, dispfb1, dispfb2, display1, display2, bgcolor;
  std::atomic<u64> csr, imr, siglblid;
};
extern GsPriv gs_priv;

constexpr u64 GS_CSR_RESET = 0x551B0002;
constexpr u64 GS_IMR_RESET = 0x7F00;

struct TexCacheEntry;

// The draw state of one primitive.
struct GsDrawCtx {
  GsCtxRegs regs;
  const GsCtxRegs* reg;  // points at regs of the copy in use
  u64 texa, colclamp, pabe;
  u32 fbp, fbw, fpsm, fbmsk;
  u32 zbp, zpsm, zmsk;
  s32 scax0, scax1, scay0, scay1;
  s32 tme, abe, fst, fge, iip;
  u32 test;
  s32 frame32, z32;
  s32 general;
  s32 zmode;   // ZTST when ZTE, else -1
  s32 atest;   // alpha test active
  u32 tbp0, tbw, tpsm, cpsm, csa, tcc, tfx;
  u32 wms, wmt, minu, maxu, minv, maxv;
  s32 tw, th;
  s32 bilinear;
  f32 twf, thf;
  const TexCacheEntry* tex;  // decoded texture, or none
  s32 gpu_clut_slot;
};

// The GS as at power-on: registers at their reset values, VRAM zero, no decoded texture.
void gs_init();
void gs_reg_write(u32 number, u64 value);
void gs_priv_write(u32 address, u64 value);
u64 gs_priv_read(u32 address);
void gs_draw_ctx_build(GsDrawCtx& ctx);
// "software", "GPU" or "-" (undecided).
const char* gs_renderer_name();

// Adds a vertex (12.4 register coordinates) and kicks the primitive it completes (prim.cpp).
void gs_vertex_kick(u32 x, u32 y, u32 z, u32 fog, int kick);
// The vertex of a PACKED XYZF2 (descriptor 4) or XYZ2 (5) quadword, to `add` as gs_vertex_kick
// takes it (the GIF's PACKED loop passes its inline form).
template <typename Add>
[[gnu::always_inline]] inline void packed_vertex(u32 descriptor, u64 lo, u64 hi, Add add) {
  const bool fog = descriptor == 4;
  add(u32(lo & 0xFFFF), u32((lo >> 32) & 0xFFFF), fog ? u32((hi >> 4) & 0xFFFFFF) : u32(hi),
      fog ? u32((hi >> 36) & 0xFF) : 0, !((hi >> 47) & 1));
}

// RGBA of a PACKED RGBAQ quadword: the low byte of each word.
[[gnu::always_inline]] inline u64 packed_rgba(const void* quadword) {
  const __m128i bytes = _mm_shuffle_epi8(
      _mm_loadu_si128(static_cast<const __m128i*>(quadword)),
      _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  return u32(_mm_cvtsi128_si32(bytes));
}

// A register write in PACKED form (inline: GIF data reaches it for every register of every
// vertex).
[[gnu::always_inline]] inline void gs_reg_write_packed(u32 descriptor, const void* quadword) {
  u64 lo, hi;
  std::memcpy(&lo, quadword, 8);
  std::memcpy(&hi, static_cast<const u8*>(quadword) + 8, 8);
  switch (descriptor) {
    case 0:
      gs.prim = lo & 0x7FF;
      gs.vq_count = 0;
      ++gs.draw_writes;
      return;
    case 1:
      gs.rgbaq = packed_rgba(quadword) | u64(gs.saved_q) << 32;
      return;
    case 2:
      gs.st = lo;
      gs.saved_q = u32(hi);
      return;
    case 3:
      gs.uv = (lo & 0x3FFF) | ((lo >> 32) & 0x3FFF) << 16;
      return;
    case 4:
    case 5:
      packed_vertex(descriptor, lo, hi, gs_vertex_kick);
      return;
    case 10:
      gs.fog = ((hi >> 36) & 0xFF) << 56;
      return;
    case 6: case 7: case 8: case 9: case 11: case 12: case 13:
      gs_reg_write(descriptor, lo);
      return;
    default:
      return;  // A+D and NOP are handled by the GIF
  }
}
