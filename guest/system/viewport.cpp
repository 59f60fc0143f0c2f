// A camera's screen rectangle (CameraViewport: size, GS origin, clip rectangle and the matrix
// from projected coordinates to the screen), put into effect in the current render state and,
// on request, as a ready-made packet that sets SCISSOR_1 and XYOFFSET_1 in the VIF1 stream in
// order with the drawing that follows. Also the start-up of three debug switches read from
// named engine variables.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/system/display_support.h"
#include "guest/system/support.h"
#include "guest/system/system.h"

namespace guest {
namespace viewport_detail {

using namespace display_support;

// CameraViewport fields (s16 unless noted).
constexpr u32 VPORT_WIDTH = 0, VPORT_HEIGHT = 2, VPORT_MODE = 4, VPORT_SET = 6, VPORT_X = 8,
              VPORT_Y = 10;
constexpr u32 VPORT_ORIGIN_X = 12, VPORT_ORIGIN_Y = 14;
constexpr u32 VPORT_CLIP_X0 = 16, VPORT_CLIP_Y0 = 18, VPORT_CLIP_X1 = 20, VPORT_CLIP_Y1 = 22;
// This copy of the clip rectangle is what reaches the render state and the packet; the clip fields
// above are not read for that.
constexpr u32 VPORT_SCISSOR_X0 = 24, VPORT_SCISSOR_Y0 = 26, VPORT_SCISSOR_X1 = 28,
              VPORT_SCISSOR_Y1 = 30;
constexpr u32 VPORT_MATRIX = 32;  // Mat4
// Each matrix row takes 16 bytes, so the second diagonal entry lies at 16 + 4 = 20. Row 3 starts
// at 48 and holds the translation.
constexpr u32 VPORT_M00 = VPORT_MATRIX + 0, VPORT_M11 = VPORT_MATRIX + 20;
constexpr u32 VPORT_M30 = VPORT_MATRIX + 48, VPORT_M31 = VPORT_MATRIX + 52;

constexpr s32 VPORT_MODE_PLAIN = 0, VPORT_MODE_OFFSET = 1, VPORT_MODE_LETTERBOX = 2,
              VPORT_MODE_FULL = 3, VPORT_MODE_CENTRED = 4;
constexpr s32 VPORT_ASPECT_LETTERBOX = 2;
constexpr s32 VPORT_FULL_EXTENT = 4095;
constexpr s32 VPORT_GS_EXTENT = 4096, VPORT_GS_CENTRE = 2048;

// The scissor packet: a DMA cnt tag with FLUSH and DIRECT 3, a GIF tag, SCISSOR_1, XYOFFSET_1.
constexpr u32 VPORT_SCISSOR_PACKET = 0x3ce400;
// The DMA tag quadword plus the three it announces: the GIF tag and one quadword for each
// register.
constexpr u32 VPORT_SCISSOR_PACKET_QWORDS = 4;
constexpr u32 VPORT_PACKET_BUILT = 0x399a48, VPORT_SCISSOR_USED = 0x399a44;
constexpr u64 VPORT_SP_DMA_TAG = 0x10000003;  // cnt, 3 quadwords
constexpr u32 VPORT_SP_VIF_FLUSH = 0x11000000, VPORT_SP_VIF_DIRECT_3 = 0x50000003;
// The halfwords follow the bit order of SCISSOR_1, x0, x1, y0, y1, whereas the viewport stores x0,
// y0, x1, y1. Copying the four fields as a block would swap the middle two.
constexpr u32 VPORT_SP_GIF_TAG = 16, VPORT_SP_SCAX0 = 32, VPORT_SP_SCAX1 = 34, VPORT_SP_SCAY0 = 36,
              VPORT_SP_SCAY1 = 38;
constexpr u32 VPORT_SP_SCISSOR_REG = 40, VPORT_SP_OFX = 48, VPORT_SP_OFY = 52,
              VPORT_SP_XYOFFSET_REG = 56;
// In A+D format the low 8 bytes of a quadword are the register's data and the upper 8 hold its
// address, hence the register offsets 40 and 56.
constexpr u64 VPORT_GS_REG_SCISSOR_1 = 0x40, VPORT_GS_REG_XYOFFSET_1 = 0x18;
constexpr u16 VPORT_SCISSOR_FIELD = 0x7ff, VPORT_SCISSOR_KEEP = 0xf800;
constexpr u16 VPORT_GIF_EOP = 0x8000;
constexpr u8 VPORT_GIF_REGS0_AD = 0xe;

// Debug switches and the guest names of their named variables.
constexpr u32 VPORT_DBG_SWITCH_A = 0x399a38, VPORT_DBG_SWITCH_B = 0x399a3c,
              VPORT_DBG_VALUE_ADDRESS = 0x399a34;
constexpr u32 VPORT_DBG_VALUE = 0x3991d4, VPORT_DBG_CLEARED = 0x399a40;
constexpr u32 VPORT_DBG_NAME_B = 0x373aa8, VPORT_DBG_NAME_ADDRESS = 0x373ab8,
              VPORT_DBG_NAME_VALUE = 0x373ac8;

// Sign extension matters for positions left of or above the screen: an x of -8 is stored as 0xfff8
// and comes back as -8. Values outside the s16 range do not survive the round trip.
inline s32 vport_field(u32 v, u32 offset) { return s16(mem_load16(v + offset)); }

// A viewport in the page at address 0 (a camera of 0 plus its viewport's offset) is none.
bool vport_given(u32 v, const char* routine) {
  // The limit is one static object, so the routines that call this share it.
  static host::DiagLimit limit(4);
  return system_support::record_given(limit, v, routine);
}

// The low 11 bits of a value into a SCISSOR_1 halfword, its top 5 bits kept.
inline void vport_put_scissor(u32 at, s32 value) {
  // Coordinates wrap modulo 2048: 639 goes in as 639, but -1 becomes 2047.
  mem_store16(at, u16((mem_load16(at) & VPORT_SCISSOR_KEEP) |
                      (u32(value + VPORT_GS_CENTRE) & VPORT_SCISSOR_FIELD)));
}

// The three render-state calls that put a viewport into effect.
void vport_to_render_state(GuestContext& c, u32 v) {
  // These calls read only stored fields, so vport_set must have filled the viewport first. The
  // matrix is handed over by its guest address inside the viewport.
  rstate_set_scissor(c, u32(vport_field(v, VPORT_SCISSOR_X0)), u32(vport_field(v, VPORT_SCISSOR_Y0)),
                     u32(vport_field(v, VPORT_SCISSOR_X1)), u32(vport_field(v, VPORT_SCISSOR_Y1)));
  rstate_set_xy_offset(c, u32(vport_field(v, VPORT_ORIGIN_X)), u32(vport_field(v, VPORT_ORIGIN_Y)));
  rstate_set_viewport_explicit(c, vport_field(v, VPORT_WIDTH), vport_field(v, VPORT_HEIGHT),
                               vport_field(v, VPORT_ORIGIN_X), vport_field(v, VPORT_ORIGIN_Y),
                               v + VPORT_MATRIX);
}

}  // namespace viewport_detail

using namespace viewport_detail;

// Variables that are not found leave their targets as they were; switch B is only ever raised
// here, while switch A and the last word are cleared on each call.
void dbg_switches_init(GuestContext& c) {
  mem_store8(VPORT_DBG_SWITCH_A, 0);
  // The lookup is tested first so that the load never goes through a result of 0.
  if (sys_var_find(c, VPORT_DBG_NAME_B) != 0 &&
      mem_load32(sys_var_find(c, VPORT_DBG_NAME_B)) != 0)
    mem_store8(VPORT_DBG_SWITCH_B, 1);
  // This keeps the address of the variable, so a reader going through it sees later changes. The
  // next variable is copied by value, once.
  if (sys_var_find(c, VPORT_DBG_NAME_ADDRESS) != 0)
    mem_store32(VPORT_DBG_VALUE_ADDRESS, sys_var_find(c, VPORT_DBG_NAME_ADDRESS));
  if (sys_var_find(c, VPORT_DBG_NAME_VALUE) != 0)
    mem_store32(VPORT_DBG_VALUE, mem_load32(sys_var_find(c, VPORT_DBG_NAME_VALUE)));
  mem_store32(VPORT_DBG_CLEARED, 0);
}
GUEST_FUNCTION(dbg_switches_init, 0x1c1e70)

void disp_scissor_packet_init(GuestContext&, u32 p) {
  // Builds the constant parts and a wide-open default rectangle; disp_scissor_from_rect later
  // patches only the rectangle and the offset.
  mem_store64(p + 0, VPORT_SP_DMA_TAG);
  mem_store32(p + 8, VPORT_SP_VIF_FLUSH);
  mem_store32(p + 12, VPORT_SP_VIF_DIRECT_3);
  const u32 tag = p + VPORT_SP_GIF_TAG;
  // The steps below merge bit fields into what memory holds, so both halves of the tag must start
  // at zero. This also leaves the FLG bits at 0, which selects PACKED mode.
  mem_store64(tag, 0);
  mem_store64(tag + 8, 0);
  // The low halfword goes from 0x0002 to 0x8002: two loops of one register each, then the end of
  // the GIF packet.
  mem_store16(tag, u16((mem_load16(tag) & VPORT_GIF_EOP) | 2));               // NLOOP 2
  mem_store16(tag, u16(mem_load16(tag) | VPORT_GIF_EOP));                     // EOP
  // Byte 7 covers bits 56 to 63 of the tag, so its high nibble is NREG. Byte 8 begins the register
  // list, whose first entry is its low nibble.
  mem_store8(tag + 7, u8((mem_load8(tag + 7) & 0x0f) | 0x10));                // NREG 1
  mem_store8(tag + 8, u8((mem_load8(tag + 8) & 0xf0) | VPORT_GIF_REGS0_AD));  // REGS0 A+D
  vport_put_scissor(p + VPORT_SP_SCAX0, 0);
  vport_put_scissor(p + VPORT_SP_SCAX1, VPORT_SCISSOR_FIELD);
  vport_put_scissor(p + VPORT_SP_SCAY0, 0);
  vport_put_scissor(p + VPORT_SP_SCAY1, VPORT_SCISSOR_FIELD);
  mem_store64(p + VPORT_SP_SCISSOR_REG, VPORT_GS_REG_SCISSOR_1);
  // Each offset is the low halfword of its own 32-bit half, matching the places of OFX and OFY in
  // XYOFFSET_1.
  mem_store16(p + VPORT_SP_OFX, 0);
  mem_store16(p + VPORT_SP_OFY, 0);
  mem_store64(p + VPORT_SP_XYOFFSET_REG, VPORT_GS_REG_XYOFFSET_1);
}
GUEST_FUNCTION(disp_scissor_packet_init, 0x1c1f30)

void vport_set(GuestContext& c, u32 v, s32 w, s32 h, s32 x, s32 y, s32 mode) {
  if (!vport_given(v, "vport_set")) return;
  // The bars come off before anything is derived from y and h. With h 448, y 0 and a bar of 56, y
  // becomes 56 and h 336, which moves the origin, matrix and clip rectangle together.
  if (mode == VPORT_MODE_LETTERBOX &&
      s32(mem_load32(DISP_ASPECT_MODE)) == VPORT_ASPECT_LETTERBOX) {
    const s32 bar = s32(mem_load32(DISP_BAR_HEIGHT));
    y += bar;
    h -= 2 * bar;
  }
  // Integer halves drop the odd pixel: a width of 641 gives 320.
  const s32 hw = w / 2, hh = h / 2;
  mem_store16(v + VPORT_WIDTH, u16(w));
  mem_store16(v + VPORT_HEIGHT, u16(h));
  mem_store16(v + VPORT_MODE, u16(mode));
  mem_store16(v + VPORT_SET, 1);
  mem_store16(v + VPORT_X, u16(x));
  mem_store16(v + VPORT_Y, u16(y));
  // The identity must come before the switch, since the cases write only the entries that they
  // change.
  mat4_identity(c, v + VPORT_MATRIX);
  switch (mode) {
    // The extents passed in are replaced here, after being stored above, and the matrix stays the
    // identity.
    case VPORT_MODE_FULL:
      mem_store16(v + VPORT_WIDTH, VPORT_FULL_EXTENT);
      mem_store16(v + VPORT_HEIGHT, VPORT_FULL_EXTENT);
      mem_store16(v + VPORT_ORIGIN_X, 0);
      mem_store16(v + VPORT_ORIGIN_Y, 0);
      break;
    case VPORT_MODE_OFFSET:
      mem_store16(v + VPORT_ORIGIN_X, VPORT_GS_CENTRE);
      mem_store16(v + VPORT_ORIGIN_Y, VPORT_GS_CENTRE);
      mem_storef(v + VPORT_M00, fpu_add(fpu_cvt_s(w), 2048.0f));
      mem_storef(v + VPORT_M11, fpu_add(fpu_cvt_s(h), 2048.0f));
      break;
    // With no translation, a projected x of 0 lands on 0 and 1 lands on w. The x and y arguments
    // move only the clip rectangle and the reported centre.
    case VPORT_MODE_PLAIN:
      mem_store16(v + VPORT_ORIGIN_X, 0);
      mem_store16(v + VPORT_ORIGIN_Y, 0);
      mem_storef(v + VPORT_M00, fpu_cvt_s(w));
      mem_storef(v + VPORT_M11, fpu_cvt_s(h));
      break;
    case VPORT_MODE_LETTERBOX:
    case VPORT_MODE_CENTRED: {
      // The picture is centred in the 4096 by 4096 drawing space. For w 640 and x 0, ox is 1728
      // and the translation 1728 + 320 = 2048, so projected -1 to 1 spans 1728 to 2368. The
      // negative vertical scale turns y over, because screen y grows downwards. Continuing the
      // letterbox example, oy is 1880 and the vertical centre 1880 + 168 + 56 = 2104.
      const s32 ox = (VPORT_GS_EXTENT - w) / 2, oy = (VPORT_GS_EXTENT - h) / 2;
      mem_store16(v + VPORT_ORIGIN_X, u16(ox));
      mem_store16(v + VPORT_ORIGIN_Y, u16(oy));
      mem_storef(v + VPORT_M00, fpu_cvt_s(hw));
      mem_storef(v + VPORT_M11, fpu_cvt_s(-hh));
      mem_storef(v + VPORT_M30, fpu_add(fpu_add(fpu_cvt_s(ox), fpu_cvt_s(hw)), fpu_cvt_s(x)));
      mem_storef(v + VPORT_M31, fpu_add(fpu_add(fpu_cvt_s(oy), fpu_cvt_s(hh)), fpu_cvt_s(y)));
      break;
    }
    default:  // origin kept, matrix identity
      break;
  }
  // The clip rectangle is relative to the origin and its far corner is inclusive: a width of 640
  // at x 0 ends at 639.
  mem_store16(v + VPORT_CLIP_X0, u16(x));
  mem_store16(v + VPORT_CLIP_Y0, u16(y));
  // The stored width is read back instead of using w, because the full mode has replaced it: at x
  // 0 the edge is then 4094.
  mem_store16(v + VPORT_CLIP_X1, u16(vport_field(v, VPORT_WIDTH) + x - 1));
  mem_store16(v + VPORT_CLIP_Y1, u16(vport_field(v, VPORT_HEIGHT) + y - 1));
  mem_store16(v + VPORT_SCISSOR_X0, mem_load16(v + VPORT_CLIP_X0));
  mem_store16(v + VPORT_SCISSOR_Y0, mem_load16(v + VPORT_CLIP_Y0));
  mem_store16(v + VPORT_SCISSOR_X1, mem_load16(v + VPORT_CLIP_X1));
  mem_store16(v + VPORT_SCISSOR_Y1, mem_load16(v + VPORT_CLIP_Y1));
}
GUEST_FUNCTION(vport_set, 0x1c2110)

void vport_apply(GuestContext& c, u32 v) {
  // Takes effect through the render state alone; the scissor packet keeps its previous contents.
  if (vport_given(v, "vport_apply")) vport_to_render_state(c, v);
}
GUEST_FUNCTION(vport_apply, 0x1c23a0)

// A viewport of none changes neither the packet nor the render state and sends nothing.
void disp_scissor_from_rect(GuestContext& c, u32 v, u32 emit) {
  if (!vport_given(v, "disp_scissor_from_rect")) return;
  if (mem_load8(VPORT_SCISSOR_USED) == 0) mem_store8(VPORT_SCISSOR_USED, 1);
  // The build runs once and has to precede the patches, since it would reset the rectangle and the
  // offset to its defaults.
  if (mem_load8(VPORT_PACKET_BUILT) == 0) {
    disp_scissor_packet_init(c, VPORT_SCISSOR_PACKET);
    mem_store8(VPORT_PACKET_BUILT, 1);
  }
  vport_put_scissor(VPORT_SCISSOR_PACKET + VPORT_SP_SCAX0, vport_field(v, VPORT_SCISSOR_X0));
  vport_put_scissor(VPORT_SCISSOR_PACKET + VPORT_SP_SCAX1, vport_field(v, VPORT_SCISSOR_X1));
  vport_put_scissor(VPORT_SCISSOR_PACKET + VPORT_SP_SCAY0, vport_field(v, VPORT_SCISSOR_Y0));
  vport_put_scissor(VPORT_SCISSOR_PACKET + VPORT_SP_SCAY1, vport_field(v, VPORT_SCISSOR_Y1));
  // XYOFFSET_1 holds fixed-point values with 4 fraction bits: an origin of 1728 is written as
  // 27648.
  mem_store16(VPORT_SCISSOR_PACKET + VPORT_SP_OFX, u16(vport_field(v, VPORT_ORIGIN_X) << 4));
  mem_store16(VPORT_SCISSOR_PACKET + VPORT_SP_OFY, u16(vport_field(v, VPORT_ORIGIN_Y) << 4));
  // The render state is updated whether or not the packet is sent, so both describe the same
  // viewport.
  vport_to_render_state(c, v);
  if (emit == 0) return;
  // A copy goes into the stream at once: later patches do not change it.
  const u32 context = mem_load32(DS_VIF1_PACKET_CONTEXT);
  // The reserve call yields the address to write to, and the commit below takes the address just
  // past the last quadword, 64 bytes further on.
  const u32 d = cxx_vcall<u32>(c, context, DS_DPC_SLOT_RESERVE, VPORT_SCISSOR_PACKET_QWORDS);
  for (u32 q = 0; q < VPORT_SCISSOR_PACKET_QWORDS; ++q) {
    u8 qword[16];
    mem_load128(qword, VPORT_SCISSOR_PACKET + 16 * q);
    mem_store128(d + 16 * q, qword);
  }
  cxx_vcall(c, context, DS_DPC_SLOT_COMMIT, d + 16 * VPORT_SCISSOR_PACKET_QWORDS);
}
GUEST_FUNCTION(disp_scissor_from_rect, 0x1c2400)

// A viewport of none has its centre at 0.
f32 vport_center_x(GuestContext&, u32 v) {
  if (!vport_given(v, "vport_center_x")) return 0.0f;
  // The half is taken in floating point, so an odd width keeps its half pixel: 641 with origin
  // 1727 and x 0 gives 2047.5, while the matrix translation for it is 2047.
  return fpu_add(fpu_add(fpu_cvt_s(vport_field(v, VPORT_ORIGIN_X)),
                         fpu_mul(fpu_cvt_s(vport_field(v, VPORT_WIDTH)), 0.5f)),
                 fpu_cvt_s(vport_field(v, VPORT_X)));
}
GUEST_FUNCTION(vport_center_x, 0x1c2590)

f32 vport_center_y(GuestContext&, u32 v) {
  if (!vport_given(v, "vport_center_y")) return 0.0f;
  // Uses the stored y and height, which already have letterbox bars taken off.
  return fpu_add(fpu_add(fpu_cvt_s(vport_field(v, VPORT_ORIGIN_Y)),
                         fpu_mul(fpu_cvt_s(vport_field(v, VPORT_HEIGHT)), 0.5f)),
                 fpu_cvt_s(vport_field(v, VPORT_Y)));
}
GUEST_FUNCTION(vport_center_y, 0x1c25e0)

}  // namespace guest
