// A camera's screen rectangle (CameraViewport: size, GS origin, clip rectangle and the matrix
// from projected coordinates to the screen), put into effect in the current render state and,
// on request, as a ready-made packet that sets SCISSOR_1 and XYOFFSET_1 in the VIF1 stream in
// order with the drawing that follows. Also the start-up of three debug switches read from
// named engine variables.
#include "guest/math/math.h"
#include "guest/system/display_support.h"
#include "guest/system/system.h"

namespace guest {
namespace viewport_detail {

using namespace display_support;

// CameraViewport fields (s16 unless noted).
constexpr u32 VP_WIDTH = 0, VP_HEIGHT = 2, VP_MODE = 4, VP_SET = 6, VP_X = 8, VP_Y = 10;
constexpr u32 VP_ORIGIN_X = 12, VP_ORIGIN_Y = 14;
constexpr u32 VP_CLIP_X0 = 16, VP_CLIP_Y0 = 18, VP_CLIP_X1 = 20, VP_CLIP_Y1 = 22;
constexpr u32 VP_SCISSOR_X0 = 24, VP_SCISSOR_Y0 = 26, VP_SCISSOR_X1 = 28, VP_SCISSOR_Y1 = 30;
constexpr u32 VP_MATRIX = 32;  // Mat4
constexpr u32 VP_M00 = VP_MATRIX + 0, VP_M11 = VP_MATRIX + 20;
constexpr u32 VP_M30 = VP_MATRIX + 48, VP_M31 = VP_MATRIX + 52;

constexpr s32 MODE_PLAIN = 0, MODE_OFFSET = 1, MODE_LETTERBOX = 2, MODE_FULL = 3, MODE_CENTRED = 4;
constexpr s32 ASPECT_LETTERBOX = 2;
constexpr s32 FULL_EXTENT = 4095;
constexpr s32 VP_GS_EXTENT = 4096, VP_GS_CENTRE = 2048;

// The scissor packet: a DMA cnt tag with FLUSH and DIRECT 3, a GIF tag, SCISSOR_1, XYOFFSET_1.
constexpr u32 SCISSOR_PACKET = 0x3ce400;
constexpr u32 SCISSOR_PACKET_QWORDS = 4;
constexpr u32 PACKET_BUILT = 0x399a48, SCISSOR_USED = 0x399a44;
constexpr u64 SP_DMA_TAG = 0x10000003;  // cnt, 3 quadwords
constexpr u32 SP_VIF_FLUSH = 0x11000000, SP_VIF_DIRECT_3 = 0x50000003;
constexpr u32 SP_GIF_TAG = 16, SP_SCAX0 = 32, SP_SCAX1 = 34, SP_SCAY0 = 36, SP_SCAY1 = 38;
constexpr u32 SP_SCISSOR_REG = 40, SP_OFX = 48, SP_OFY = 52, SP_XYOFFSET_REG = 56;
constexpr u64 GS_REG_SCISSOR_1 = 0x40, GS_REG_XYOFFSET_1 = 0x18;
constexpr u16 SCISSOR_FIELD = 0x7ff, SCISSOR_KEEP = 0xf800;
constexpr u16 VP_GIF_EOP = 0x8000;
constexpr u8 GIF_REGS0_AD = 0xe;

// Debug switches and the guest names of their named variables.
constexpr u32 DBG_SWITCH_A = 0x399a38, DBG_SWITCH_B = 0x399a3c, DBG_VALUE_ADDRESS = 0x399a34;
constexpr u32 DBG_VALUE = 0x3991d4, DBG_CLEARED = 0x399a40;
constexpr u32 DBG_NAME_B = 0x373aa8, DBG_NAME_ADDRESS = 0x373ab8, DBG_NAME_VALUE = 0x373ac8;

inline s32 field(u32 v, u32 offset) { return s16(mem_load16(v + offset)); }

// The low 11 bits of a value into a SCISSOR_1 halfword, its top 5 bits kept.
inline void put_scissor_field(u32 at, s32 value) {
  mem_store16(at, u16((mem_load16(at) & SCISSOR_KEEP) | (u32(value + VP_GS_CENTRE) & SCISSOR_FIELD)));
}

u32 sys_var_find(GuestContext& c, u32 name) { return ps2_invoke<u32>(c, SYS_VAR_FIND, name); }

// The three render-state calls that put a viewport into effect.
void apply_to_render_state(GuestContext& c, u32 v) {
  ps2_invoke(c, RSTATE_SET_SCISSOR, field(v, VP_SCISSOR_X0), field(v, VP_SCISSOR_Y0),
             field(v, VP_SCISSOR_X1), field(v, VP_SCISSOR_Y1));
  ps2_invoke(c, RSTATE_SET_XY_OFFSET, field(v, VP_ORIGIN_X), field(v, VP_ORIGIN_Y));
  ps2_invoke(c, RSTATE_SET_VIEWPORT_EXPLICIT, field(v, VP_WIDTH), field(v, VP_HEIGHT),
             field(v, VP_ORIGIN_X), field(v, VP_ORIGIN_Y), v + VP_MATRIX);
}

}  // namespace viewport_detail

using namespace viewport_detail;

void dbg_switches_init(GuestContext& c) {
  mem_store8(DBG_SWITCH_A, 0);
  if (sys_var_find(c, DBG_NAME_B) != 0 && mem_load32(sys_var_find(c, DBG_NAME_B)) != 0)
    mem_store8(DBG_SWITCH_B, 1);
  if (sys_var_find(c, DBG_NAME_ADDRESS) != 0)
    mem_store32(DBG_VALUE_ADDRESS, sys_var_find(c, DBG_NAME_ADDRESS));
  if (sys_var_find(c, DBG_NAME_VALUE) != 0)
    mem_store32(DBG_VALUE, mem_load32(sys_var_find(c, DBG_NAME_VALUE)));
  mem_store32(DBG_CLEARED, 0);
}
GUEST_FUNCTION(dbg_switches_init, 0x1c1e70)

void disp_scissor_packet_init(GuestContext&, u32 p) {
  mem_store64(p + 0, SP_DMA_TAG);
  mem_store32(p + 8, SP_VIF_FLUSH);
  mem_store32(p + 12, SP_VIF_DIRECT_3);
  const u32 tag = p + SP_GIF_TAG;
  mem_store64(tag, 0);
  mem_store64(tag + 8, 0);
  mem_store16(tag, u16((mem_load16(tag) & VP_GIF_EOP) | 2));           // NLOOP 2
  mem_store16(tag, u16(mem_load16(tag) | VP_GIF_EOP));                  // EOP
  mem_store8(tag + 7, u8((mem_load8(tag + 7) & 0x0f) | 0x10));       // NREG 1
  mem_store8(tag + 8, u8((mem_load8(tag + 8) & 0xf0) | GIF_REGS0_AD));  // REGS0 A+D
  put_scissor_field(p + SP_SCAX0, 0);
  put_scissor_field(p + SP_SCAX1, SCISSOR_FIELD);
  put_scissor_field(p + SP_SCAY0, 0);
  put_scissor_field(p + SP_SCAY1, SCISSOR_FIELD);
  mem_store64(p + SP_SCISSOR_REG, GS_REG_SCISSOR_1);
  mem_store16(p + SP_OFX, 0);
  mem_store16(p + SP_OFY, 0);
  mem_store64(p + SP_XYOFFSET_REG, GS_REG_XYOFFSET_1);
}
GUEST_FUNCTION(disp_scissor_packet_init, 0x1c1f30)

void vport_set(GuestContext& c, u32 v, s32 w, s32 h, s32 x, s32 y, s32 mode) {
  if (mode == MODE_LETTERBOX && s32(mem_load32(DISP_ASPECT_MODE)) == ASPECT_LETTERBOX) {
    const s32 bar = s32(mem_load32(DISP_LETTERBOX_BAR));
    y += bar;
    h -= 2 * bar;
  }
  const s32 hw = w / 2, hh = h / 2;
  mem_store16(v + VP_WIDTH, u16(w));
  mem_store16(v + VP_HEIGHT, u16(h));
  mem_store16(v + VP_MODE, u16(mode));
  mem_store16(v + VP_SET, 1);
  mem_store16(v + VP_X, u16(x));
  mem_store16(v + VP_Y, u16(y));
  mat4_identity(c, v + VP_MATRIX);
  switch (mode) {
    case MODE_FULL:
      mem_store16(v + VP_WIDTH, FULL_EXTENT);
      mem_store16(v + VP_HEIGHT, FULL_EXTENT);
      mem_store16(v + VP_ORIGIN_X, 0);
      mem_store16(v + VP_ORIGIN_Y, 0);
      break;
    case MODE_OFFSET:
      mem_store16(v + VP_ORIGIN_X, VP_GS_CENTRE);
      mem_store16(v + VP_ORIGIN_Y, VP_GS_CENTRE);
      mem_storef(v + VP_M00, fpu_add(fpu_cvt_s(w), 2048.0f));
      mem_storef(v + VP_M11, fpu_add(fpu_cvt_s(h), 2048.0f));
      break;
    case MODE_PLAIN:
      mem_store16(v + VP_ORIGIN_X, 0);
      mem_store16(v + VP_ORIGIN_Y, 0);
      mem_storef(v + VP_M00, fpu_cvt_s(w));
      mem_storef(v + VP_M11, fpu_cvt_s(h));
      break;
    case MODE_LETTERBOX:
    case MODE_CENTRED: {
      const s32 ox = (VP_GS_EXTENT - w) / 2, oy = (VP_GS_EXTENT - h) / 2;
      mem_store16(v + VP_ORIGIN_X, u16(ox));
      mem_store16(v + VP_ORIGIN_Y, u16(oy));
      mem_storef(v + VP_M00, fpu_cvt_s(hw));
      mem_storef(v + VP_M11, fpu_cvt_s(-hh));
      mem_storef(v + VP_M30, fpu_add(fpu_add(fpu_cvt_s(ox), fpu_cvt_s(hw)), fpu_cvt_s(x)));
      mem_storef(v + VP_M31, fpu_add(fpu_add(fpu_cvt_s(oy), fpu_cvt_s(hh)), fpu_cvt_s(y)));
      break;
    }
    default:  // origin kept, matrix identity
      break;
  }
  mem_store16(v + VP_CLIP_X0, u16(x));
  mem_store16(v + VP_CLIP_Y0, u16(y));
  mem_store16(v + VP_CLIP_X1, u16(field(v, VP_WIDTH) + x - 1));
  mem_store16(v + VP_CLIP_Y1, u16(field(v, VP_HEIGHT) + y - 1));
  mem_store16(v + VP_SCISSOR_X0, mem_load16(v + VP_CLIP_X0));
  mem_store16(v + VP_SCISSOR_Y0, mem_load16(v + VP_CLIP_Y0));
  mem_store16(v + VP_SCISSOR_X1, mem_load16(v + VP_CLIP_X1));
  mem_store16(v + VP_SCISSOR_Y1, mem_load16(v + VP_CLIP_Y1));
}
GUEST_FUNCTION(vport_set, 0x1c2110)

void vport_apply(GuestContext& c, u32 v) { apply_to_render_state(c, v); }
GUEST_FUNCTION(vport_apply, 0x1c23a0)

void disp_scissor_from_rect(GuestContext& c, u32 v, u32 emit) {
  if (mem_load8(SCISSOR_USED) == 0) mem_store8(SCISSOR_USED, 1);
  if (mem_load8(PACKET_BUILT) == 0) {
    disp_scissor_packet_init(c, SCISSOR_PACKET);
    mem_store8(PACKET_BUILT, 1);
  }
  put_scissor_field(SCISSOR_PACKET + SP_SCAX0, field(v, VP_SCISSOR_X0));
  put_scissor_field(SCISSOR_PACKET + SP_SCAX1, field(v, VP_SCISSOR_X1));
  put_scissor_field(SCISSOR_PACKET + SP_SCAY0, field(v, VP_SCISSOR_Y0));
  put_scissor_field(SCISSOR_PACKET + SP_SCAY1, field(v, VP_SCISSOR_Y1));
  mem_store16(SCISSOR_PACKET + SP_OFX, u16(field(v, VP_ORIGIN_X) << 4));
  mem_store16(SCISSOR_PACKET + SP_OFY, u16(field(v, VP_ORIGIN_Y) << 4));
  apply_to_render_state(c, v);
  if (emit == 0) return;
  // A copy goes into the stream at once: later patches do not change it.
  const u32 context = mem_load32(VIF1_PACKET_CONTEXT);
  const u32 ops = mem_load32(context);
  const u32 d = ps2_invoke<u32>(c, mem_load32(ops + DPC_SLOT_RESERVE), context, SCISSOR_PACKET_QWORDS);
  for (u32 q = 0; q < SCISSOR_PACKET_QWORDS; ++q) {
    u8 qword[16];
    mem_load128(qword, SCISSOR_PACKET + 16 * q);
    mem_store128(d + 16 * q, qword);
  }
  ps2_invoke(c, mem_load32(ops + DPC_SLOT_COMMIT), context, d + 16 * SCISSOR_PACKET_QWORDS);
}
GUEST_FUNCTION(disp_scissor_from_rect, 0x1c2400)

f32 vport_center_x(GuestContext&, u32 v) {
  return fpu_add(fpu_add(fpu_cvt_s(field(v, VP_ORIGIN_X)), fpu_mul(fpu_cvt_s(field(v, VP_WIDTH)), 0.5f)),
                 fpu_cvt_s(field(v, VP_X)));
}
GUEST_FUNCTION(vport_center_x, 0x1c2590)

f32 vport_center_y(GuestContext&, u32 v) {
  return fpu_add(fpu_add(fpu_cvt_s(field(v, VP_ORIGIN_Y)), fpu_mul(fpu_cvt_s(field(v, VP_HEIGHT)), 0.5f)),
                 fpu_cvt_s(field(v, VP_Y)));
}
GUEST_FUNCTION(vport_center_y, 0x1c25e0)

}  // namespace guest
