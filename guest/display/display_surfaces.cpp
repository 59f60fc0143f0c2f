// The three display Surfaces (front shown, back drawn into, depth) placed in GS memory, the
// GS display programming that shows one of them, and the reset of the GIF and GS when a video
// mode is applied. Single-buffered: the GS always shows the front Surface and each frame's
// present copies the back image onto it.
#include "guest/display/draw2d_support.h"
#include "guest/platform/cxx.h"
#include "guest/math/math.h"
#include "guest/oslib/oslib_io.h"
#include "guest/system/system.h"

namespace guest {
namespace display_surfaces_detail {

// Log formats of the executable.
constexpr u32 DS_LOG_SURFACES = 0x373980, DS_LOG_USED = 0x3739d0, DS_LOG_RESERVED = 0x373a10,
              DS_LOG_FREE = 0x373a50;
// GS memory kept back on PAL (bytes), and the GS memory in KiB.
constexpr u32 DS_PAL_RESERVE = 0x8000, DS_GS_KIB = 4096;

// GS privileged registers and the GIF's control registers.
constexpr u32 DS_PMODE = 0x12000000, DS_SMODE2 = 0x12000020, DS_DISPFB1 = 0x12000070,
              DS_DISPLAY1 = 0x12000080, DS_DISPFB2 = 0x12000090, DS_DISPLAY2 = 0x120000a0,
              DS_EXTWRITE = 0x120000d0, DS_BGCOLOR = 0x120000e0;
constexpr u32 DS_GIF_CTRL = 0x10003000, DS_GIF_MODE = 0x10003010;
constexpr u32 DS_GIF_RESET = 1, DS_GIF_PATH3_INTERMITTENT = 4;

// The display record the GS library fills: PMODE, SMODE2, DISPFB, DISPLAY, BGCOLOR.
constexpr u32 DS_REC_PMODE = 0, DS_REC_SMODE2 = 8, DS_REC_DISPFB = 16, DS_REC_DISPLAY = 24,
              DS_REC_BGCOLOR = 32, DS_REC_BYTES = 48;

// A Surface in persistent GS memory, nothing uploaded.
void ds_place(GuestContext& c, u32 s, u32 width, u32 height, s32 format) {
  surface_init(c, s, 1, width, height, format);
  render_tex_acquire(c, s, TEX_POOL_PERSISTENT, 0, TEX_LEVELS_ALL, 0);
}

u32 ds_persistent_kib(GuestContext& c) {
  return gsmem_persistent_top(c) >> 10;
}

}  // namespace display_surfaces_detail

void disp_init_surfaces(GuestContext& c) {
  using namespace display_surfaces_detail;
  cxx_vcall(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_BEGIN_FRAME);
  cxx_vcall(c, mem_load32(DPK_GIF_CONTEXT_WORD), DPK_OP_BEGIN_FRAME);
  const bool ntsc = mem_load8(DISP_VIDEO_STANDARD) == 0;
  const u32 w = ntsc ? 640 : 576, h = ntsc ? 448 : 512;
  const u32 fw = ntsc ? 640 : 512, fh = ntsc ? 448 : 512;
  const s32 front_format = s32(mem_load32(DISP_FRONT_FORMAT));
  // Persistent GS memory in the order back, depth, front.
  ds_place(c, DISP_BACK, w, h, 0);
  ds_place(c, DISP_DEPTH, w, h, 9);
  ds_place(c, DISP_FRONT, fw, fh, front_format);
  log_printf(c, DS_LOG_SURFACES, fw, fh, front_format == 0 ? 32 : 16, w, h, 32);
  log_printf(c, DS_LOG_USED, ds_persistent_kib(c));
  if (!ntsc) {
    log_printf(c, DS_LOG_RESERVED, DS_PAL_RESERVE >> 10);
    // A square-ish Surface of that many 8 KiB pages, never released.
    u32 pages = DS_PAL_RESERVE >> 13, rows = 1;
    while ((pages & 1) == 0 && rows < pages) {
      pages /= 2;
      rows *= 2;
    }
    GuestFrame frame(c, SURFACE_HEADER_BYTES + 16);
    ds_place(c, frame.at(0), pages * 64, rows * 64, 2);
  }
  log_printf(c, DS_LOG_FREE, DS_GS_KIB - ds_persistent_kib(c));
  cxx_vcall(c, mem_load32(DPK_GIF_CONTEXT_WORD), DPK_OP_END_FRAME);
  cxx_vcall(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_END_FRAME);
  rstate_init(c);
  disp_reset_display(c);
}
GUEST_FUNCTION(disp_init_surfaces, 0x1bd4f0)

// Resets the GIF and the GS for the current mode, shows four black frames, then the Surface
// shown before. Both packet contexts end in the VIF1 context's earlier kick mode.
void disp_reset_display(GuestContext& c) {
  using namespace display_surfaces_detail;
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 kick_mode = cxx_vcall<u32>(c, vif1, DPK_OP_GET_KICK_MODE);
  disp_wait_vblank(c);
  mem_store32(DS_GIF_CTRL, DS_GIF_RESET);
  s16 interlace = 1, output = mem_load8(DISP_VIDEO_STANDARD) == 0 ? 2 : 3, field = 0;
  if (mem_load8(DISP_PROGRESSIVE) != 0) {
    interlace = 0;
    output = 0x50;
    field = 1;
  }
  os_gs_reset(c, 0, interlace, output, field);
  for (u32 i = 0; i < 4; ++i) {
    disp_frame_begin(c);
    disp_clear_surface(c, 0, 0, 0, 0);
    disp_present(c);
    disp_frame_end(c);
  }
  disp_wait_vblank(c);
  disp_show_surface(c, s32(mem_load32(DISP_SHOWN_INDEX)));
  mem_store32(DS_GIF_MODE, DS_GIF_PATH3_INTERMITTENT);
  // Image transfers start from the top-left corner, host to local.
  disp_frame_begin(c);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_TRXPOS, 0);
  direct_pkt_ad(GSR_TRXDIR, 0);
  direct_pkt_close(c);
  disp_frame_end(c);
  disp_wait_packets(c);
  const u32 gif = mem_load32(DPK_GIF_CONTEXT_WORD);
  cxx_vcall(c, vif1, DPK_OP_SET_KICK_MODE, kick_mode);
  cxx_vcall(c, gif, DPK_OP_SET_KICK_MODE, kick_mode);
}
GUEST_FUNCTION(disp_reset_display, 0x1bd7e0)

// Both Surfaces black on return.
void disp_blank(GuestContext& c) {
  disp_wait_packets(c);
  disp_frame_begin(c);
  disp_clear_surface(c, 0, 0, 0, 0);
  disp_present(c);
  disp_clear_surface(c, 0, 0, 0, 0);
  disp_present(c);
  disp_frame_end(c);
  disp_wait_packets(c);
}
GUEST_FUNCTION(disp_blank, 0x1bd760)

// Rebuilds everything from the current video bytes; every earlier GS allocation is forgotten.
void disp_mode_apply(GuestContext& c) {
  disp_blank(c);
  disp_set_video_standard(c, mem_load8(DISP_VIDEO_STANDARD), mem_load8(DISP_PROGRESSIVE),
                          s32(mem_load32(DISP_ASPECT_MODE)));
  render_core_init(c);
  if (render_tex_uses_gif(c) != 0) render_set_vif_mode(c, 0);
  disp_init_surfaces(c);
}
GUEST_FUNCTION(disp_mode_apply, 0x1bda80)

void disp_show_surface(GuestContext& c, s32 index) {
  constexpr u32 PC = 0x1bdec0;
  disp_wait_vblank(c);
  switch (index) {
    case 0: disp_set_display_regs(c, DISP_FRONT); break;
    case 1: disp_set_display_regs(c, DISP_BACK); break;
    case 2: disp_set_display_regs(c, DISP_DEPTH); break;
    default: guest_break(c, PC, 0);
  }
  mem_store32(DISP_SHOWN_INDEX, u32(index));
}
GUEST_FUNCTION(disp_show_surface, 0x1bdec0)

// Circuit 1 reads the Surface; with the circuit blend, circuit 2 reads it one line lower and
// the two are mixed about half and half.
void disp_set_display_regs(GuestContext& c, u32 surface) {
  using namespace display_surfaces_detail;
  const u32 format = mem_load32(surface + SURFACE_FORMAT);
  const s16 psm = format == 0 || format == 9 ? 0 : 2;
  GuestFrame frame(c, DS_REC_BYTES);
  const u32 rec = frame.at(0);
  os_gs_display_env_init(c, rec, psm, s16(mem_load16(surface + SURFACE_WIDTH)),
                         s16(mem_load16(surface + SURFACE_HEIGHT)), 0, 0);
  constexpr u64 EN1 = 1, EN2 = 2, AMOD = 1 << 6, ALP = 0xffull << 8;
  u64 pmode = mem_load64(rec + DS_REC_PMODE);
  if (mem_load8(DISP_CIRCUIT_BLEND) == 0)
    pmode = (pmode & ~(EN2 | ALP)) | EN1 | 0xffull << 8;
  else
    pmode = (pmode & ~ALP) | EN1 | EN2 | 0x7full << 8;
  pmode &= ~AMOD;
  mem_store64(DS_PMODE, pmode);
  mem_store64(DS_SMODE2, mem_load64(rec + DS_REC_SMODE2));
  constexpr u64 FBP = 0x1ff, DBY = 0x7ffull << 43;
  u64 dispfb = (mem_load64(rec + DS_REC_DISPFB) & ~FBP) |
               (mem_load32(surface + SURFACE_LEVEL_GS_ADDR) >> 13 & FBP);
  mem_store64(DS_DISPFB1, dispfb);
  dispfb = (dispfb & ~DBY) | ((((dispfb & DBY) >> 43) + 1) & 0x7ff) << 43;
  mem_store64(DS_DISPFB2, dispfb);
  constexpr u64 DH = 0x7ffull << 44;
  u64 display = mem_load64(rec + DS_REC_DISPLAY);
  mem_store64(DS_DISPLAY1, display);
  display = (display & ~DH) | ((((display & DH) >> 44) - 1) & 0x7ff) << 44;
  mem_store64(DS_DISPLAY2, display);
  mem_store64(DS_BGCOLOR, mem_load64(rec + DS_REC_BGCOLOR));
  mem_store64(DS_EXTWRITE, 0);
}
GUEST_FUNCTION(disp_set_display_regs, 0x1be4a0)

}  // namespace guest
