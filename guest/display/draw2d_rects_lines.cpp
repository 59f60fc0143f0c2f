// Flat-colour 2D shapes: solid and two-colour gradient rectangles, which build vertex records on
// their own stack for the sprite and quad writers, and one-pixel lines, which write their own
// small packet in whatever render state is current.
#include "guest/display/draw2d_support.h"
#include "guest/platform/cxx.h"
#include "guest/math/math.h"

namespace guest {
namespace draw2d_rect_detail {

// A vertex record at (x, y) with the colour at `colour`, alpha on the GS scale.
void rect_vertex(u32 v, s32 x, s32 y, u32 colour) {
  mem_store16(v + D2V_X, u16(x));
  mem_store16(v + D2V_Y, u16(y));
  mem_store16(v + D2V_U, 0);  // untextured: any texel position will do
  mem_store16(v + D2V_V, 0);
  mem_store8(v + D2V_COLOUR, mem_load8(colour));
  mem_store8(v + D2V_COLOUR + 1, mem_load8(colour + 1));
  mem_store8(v + D2V_COLOUR + 2, mem_load8(colour + 2));
  mem_store8(v + D2V_COLOUR + 3, u8((mem_load8(colour + 3) + 1) >> 1));
}

// Line packet: NLOOP 2, PRE 1 with PRIM LINE and IIP, PACKED, registers ST, RGBAQ, XYZF2.
constexpr u64 LINE_TAG = 0x3004c00000008002ull, LINE_REGS = 0x412;
constexpr u32 LINE_QWORDS = 8;

void line_point(u32 at, u32 colour, s32 x, s32 y, u32 ox, u32 oy) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(at + i, 0);  // ST: all zero
  mem_store32(at + 16, mem_load8(colour));
  mem_store32(at + 20, mem_load8(colour + 1));
  mem_store32(at + 24, mem_load8(colour + 2));
  mem_store32(at + 28, mem_load8(colour + 3) >> 1);
  mem_store32(at + 32, (u32(x) + ox) << 4);
  mem_store32(at + 36, (u32(y) + oy) << 4);
  mem_store32(at + 40, 0);
  mem_store32(at + 44, 0);
}

void line(GuestContext& c, s32 x0, s32 y0, s32 x1, s32 y1, u32 start, u32 end) {
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 p = cxx_vcall<u32>(c, vif1, DPK_OP_OPEN, LINE_QWORDS);
  mem_store64(p, 0);
  mem_store32(p + 8, 0);
  mem_store32(p + 12, vifcode_direct(LINE_QWORDS - 1));
  mem_store64(p + 16, LINE_TAG);
  mem_store64(p + 24, LINE_REGS);
  const u32 ox = u32(rstate_get_origin_x(c)), oy = u32(rstate_get_origin_y(c));
  line_point(p + 32, start, x0, y0, ox, oy);
  line_point(p + 80, end, x1, y1, ox, oy);
  cxx_vcall(c, vif1, DPK_OP_CLOSE, p + 16 * LINE_QWORDS);
}

}  // namespace draw2d_rect_detail

void draw2d_fill_rect(GuestContext& c, s32 x, s32 y, s32 width, s32 height, u32 colour) {
  using namespace draw2d_rect_detail;
  GuestFrame frame(c, 2 * D2V_BYTES + 8);
  const u32 a = frame.at(0), b = a + D2V_BYTES;
  rect_vertex(a, x, y, colour);
  rect_vertex(b, x + width, y + height, colour);
  draw2d_sprites(c, a, b, 0);
}
GUEST_FUNCTION(draw2d_fill_rect, 0x1bf4b0, 0x1bf8a0)

namespace draw2d_rect_detail {
// Corners top left, top right, bottom right, bottom left with their colours.
void gradient(GuestContext& c, s32 x, s32 y, s32 width, s32 height, u32 tl, u32 tr, u32 br,
              u32 bl) {
  GuestFrame frame(c, 4 * D2V_BYTES);
  const u32 v = frame.at(0);
  rect_vertex(v, x, y, tl);
  rect_vertex(v + D2V_BYTES, x + width, y, tr);
  rect_vertex(v + 2 * D2V_BYTES, x + width, y + height, br);
  rect_vertex(v + 3 * D2V_BYTES, x, y + height, bl);
  draw2d_quad(c, v, v + D2V_BYTES, v + 2 * D2V_BYTES, v + 3 * D2V_BYTES, 0);
}
}  // namespace draw2d_rect_detail

void draw2d_fill_rect_vgrad(GuestContext& c, s32 x, s32 y, s32 width, s32 height, u32 top,
                            u32 bottom) {
  draw2d_rect_detail::gradient(c, x, y, width, height, top, top, bottom, bottom);
}
GUEST_FUNCTION(draw2d_fill_rect_vgrad, 0x1bf980)

void draw2d_fill_rect_hgrad(GuestContext& c, s32 x, s32 y, s32 width, s32 height, u32 left,
                            u32 right) {
  draw2d_rect_detail::gradient(c, x, y, width, height, left, right, right, left);
}
GUEST_FUNCTION(draw2d_fill_rect_hgrad, 0x1bfb20)

void draw2d_line(GuestContext& c, s32 x0, s32 y0, s32 x1, s32 y1, u32 colour) {
  draw2d_rect_detail::line(c, x0, y0, x1, y1, colour, colour);
}
GUEST_FUNCTION(draw2d_line, 0x1bf590)

void draw2d_line_gradient(GuestContext& c, s32 x0, s32 y0, s32 x1, s32 y1, u32 start, u32 end) {
  draw2d_rect_detail::line(c, x0, y0, x1, y1, start, end);
}
GUEST_FUNCTION(draw2d_line_gradient, 0x1bf710)

}  // namespace guest
