// The guest's GS display library: the reset through CSR and SetGsCrt, the block of display
// parameters it remembers, the images of PMODE, SMODE2, DISPFB, DISPLAY and BGCOLOR for a frame
// buffer, and the kernel calls that read and write the GS interrupt mask.
#include "guest/oslib/oslib_io.h"
#include "runtime/host/diag.h"

namespace guest {
namespace display_detail {

constexpr u64 CSR_FLUSH = 0x100, CSR_RESET = 0x200;
constexpr u32 INTC_VBLANK_START = 2;
constexpr u32 SYSDATE_BYTES = 256, SYSDATE_FRAME = SYSDATE_BYTES + 16;
constexpr s32 SYSDATE_LIMIT = 20010608;
// GsDisplayEnv fields.
constexpr u32 ENV_PMODE = 0, ENV_SMODE2 = 8, ENV_DISPFB = 16, ENV_DISPLAY = 24, ENV_BGCOLOR = 32;
constexpr s16 VMODE_NTSC = 2, VMODE_PAL = 3, VMODE_PROGRESSIVE = 0x50;

u16 param16(u32 field) { return mem_load16(GS_DISPLAY_PARAMS + field); }
void set_param16(u32 field, s32 v) { mem_store16(GS_DISPLAY_PARAMS + field, u16(v)); }

// A 32-bit register value as the processor holds it, placed at bit `shift` of a 64-bit image.
u64 field64(s32 v, u32 shift) { return u64(s64(v)) << shift; }

}  // namespace display_detail

using namespace display_detail;

void os_gs_reset(GuestContext& c, s16 mode, s16 interlace, s16 video_mode, s16 field) {
  constexpr u32 PC = 0x107f30;
  if (mode == 1) {
    mem_store64(GS_CSR, CSR_FLUSH);
    return;
  }
  if (mode == 0) {
    mem_store64(GS_CSR, CSR_RESET);
    set_param16(GDP_INTERLACE, interlace);
    u64 csr = mem_load64(GS_CSR);
    set_param16(GDP_VIDEO_MODE, video_mode);
    set_param16(GDP_REVISION, s32((csr >> 16) & 0xff));
    os_syscall32(c, PC, SYS_GS_PUT_IMR, 0xff00);
    set_param16(GDP_FIELD_MODE, field != 0 ? 1 : 0);
    if (mem_load32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_SET) != 0) {
      os_intc_disable(c, INTC_VBLANK_START);
      os_syscall32(c, PC, SYS_REMOVE_INTC_HANDLER, INTC_VBLANK_START,
                 mem_load32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_ID));
      mem_store32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_ID, 0);
      mem_store32(GS_DISPLAY_PARAMS + GDP_VBLANK_HANDLER_SET, 0);
    }
  } else if (mode == 5) {
    u64 csr = mem_load64(GS_CSR);
    set_param16(GDP_FIELD_MODE, field != 0 ? 1 : 0);
    set_param16(GDP_INTERLACE, interlace);
    set_param16(GDP_VIDEO_MODE, video_mode);
    set_param16(GDP_REVISION, s32((csr >> 16) & 0xff));
  } else {
    return;
  }
  os_syscall32(c, PC, SYS_SET_GS_CRT, u32(interlace & 1), u32(video_mode & 0xff), u32(field & 1));
}
GUEST_FUNCTION(os_gs_reset, 0x107f30)

u32 os_gs_display_params(GuestContext&) { return GS_DISPLAY_PARAMS; }
GUEST_FUNCTION(os_gs_display_params, 0x1080c0)

// The date stamp is the number that ends the text; a text of fewer than nine characters is read
// from its start. The frame keeps a zero behind the 256 bytes read, so a text that fills them
// ends there.
s32 os_gs_sysdate_check(GuestContext& c) {
  const u32 buffer = os_frame_push(c, SYSDATE_FRAME);
  memset(c, buffer, 0, SYSDATE_FRAME);
  s32 result = -1;
  if (io_file_read(GS_SYSDATE_PATH, buffer, SYSDATE_BYTES) >= 0) {
    u32 n = strlen(c, buffer);
    if (n > SYSDATE_BYTES) n = SYSDATE_BYTES;
    u32 start = n >= 9 ? buffer + n - 9 : buffer;
    result = atoi(c, start) > SYSDATE_LIMIT ? 1 : 0;
  }
  os_frame_pop(c, SYSDATE_FRAME);
  return result;
}
GUEST_FUNCTION(os_gs_sysdate_check, 0x1080d0)

void os_gs_display_env_init(GuestContext& c, u32 env, s16 psm, s16 width, s16 height, s16 x,
                            s16 y) {
  static host::DiagLimit zero_width(4);
  const s16 v = s16(param16(GDP_VIDEO_MODE));
  const s32 W = width, H = height, X = x, Y = y;
  // The kernel's display corrections; cleared first, as the kernel here stores nothing.
  const u32 sp = os_frame_push(c, 16);
  for (u32 i = 0; i < 16; i += 4) mem_store32(sp + i, 0);
  if (v != VMODE_NTSC && v != VMODE_PAL && os_gs_sysdate_check(c) != 0)
    os_syscall32(c, 0x108180, SYS_DISPLAY_CORRECTION, u32(s32(v)), sp, sp + 4, sp + 8, sp + 12);
  const s32 c0 = s32(mem_load32(sp)), c1 = s32(mem_load32(sp + 4));

  mem_store64(env + ENV_PMODE, 0x66);
  const s16 interlace = s16(param16(GDP_INTERLACE));
  const u16 field = param16(GDP_FIELD_MODE);
  mem_store64(env + ENV_SMODE2, interlace == 0 ? 2 : field != 0 ? 3 : 1);
  mem_store64(env + ENV_DISPFB, u64((((W + 63) >> 6) & 0x3f) << 9) | u64((psm & 0xf) << 15));

  u64 display = 0;
  bool known = true;
  if (v == VMODE_NTSC || v == VMODE_PAL) {
    if (W == 0) {
      // The guest would stop in the compiler's division check; the register keeps its value.
      if (zero_width.take()) host::diag("[gs] display set-up with width 0: DISPLAY left unchanged\n");
      known = false;
    } else {
      const s32 M = (W + 2559) / W;
      const bool I = interlace == 1;
      const s32 base_x = v == VMODE_NTSC ? 636 : 656;
      const s32 base_y = v == VMODE_NTSC ? (I ? 50 : 25) : (I ? 72 : 36);
      const s32 dh = I && field != 0 ? 2 * H - 1 : H - 1;
      display = u64((c0 + base_x + X * M) & 0xfff) | field64((Y + c1 + base_y) & 0xfff, 12) |
                field64(M - 1, 23) | field64(W * M - 1, 32) | field64(dh, 44);
    }
  } else if (v == VMODE_PROGRESSIVE) {
    display = u64((c0 + 232 + 2 * ((720 - W) / 2) + 2 * X) & 0xfff) |
              field64((Y + c1 + 35) & 0xfff, 12) | field64(1, 23) | field64(2 * W - 1, 32) |
              field64(H - 1, 44);
  } else {
    GuestVaList args = GuestVaList::from_values({u64(s64(v))});
    os_kprintf(c, GS_BAD_MODE_FORMAT, args);
    known = false;
  }
  if (known) mem_store64(env + ENV_DISPLAY, display);
  mem_store64(env + ENV_BGCOLOR, 0);
  os_frame_pop(c, 16);
}
GUEST_FUNCTION(os_gs_display_env_init, 0x108180)

u32 os_gs_set_imr(GuestContext& c, u32 mask) {
  u32 old = u32(os_syscall32(c, 0x1084f8, SYS_GS_GET_IMR));
  os_syscall32(c, 0x1084f8, SYS_GS_PUT_IMR, mask);
  return old;
}
GUEST_FUNCTION(os_gs_set_imr, 0x1084f8)

u32 os_gs_get_imr(GuestContext& c) { return u32(os_syscall32(c, 0x108538, SYS_GS_GET_IMR)); }
GUEST_FUNCTION(os_gs_get_imr, 0x108538)

u32 os_gs_set_imr_intr(GuestContext& c, u32 mask) {
  u32 old = u32(os_syscall32(c, 0x108558, SYS_IGS_GET_IMR));
  os_syscall32(c, 0x108558, SYS_IGS_PUT_IMR, mask);
  return old;
}
GUEST_FUNCTION(os_gs_set_imr_intr, 0x108558)

u32 os_gs_get_imr_intr(GuestContext& c) { return u32(os_syscall32(c, 0x108598, SYS_IGS_GET_IMR)); }
GUEST_FUNCTION(os_gs_get_imr_intr, 0x108598)

}  // namespace guest
