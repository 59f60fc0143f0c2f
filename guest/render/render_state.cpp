// The render state: a record whose first 17 qwords are always a complete chain element setting
// fifteen GS registers, kept on a stack of four so that each drawing routine pushes, edits,
// emits and pops, leaving the GS in its caller's state. The defaults record below the stack
// holds the state the display set-up builds; every operation finds the current record through
// the depth word afresh.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/render/render.h"

namespace guest {
namespace rstate_detail {

// The fifteen A+D writes of the record, in order.
constexpr u32 RS_REGISTERS[15][2] = {
    {RS_COLCLAMP, GSR_COLCLAMP}, {RS_CLAMP, GSR_CLAMP_1},     {RS_TEST, GSR_TEST_1},
    {RS_ZBUF, GSR_ZBUF_1},       {RS_ALPHA, GSR_ALPHA_1},     {RS_PABE, GSR_PABE},
    {RS_SCISSOR, GSR_SCISSOR_1}, {RS_DIMX, GSR_DIMX},         {RS_DTHE, GSR_DTHE},
    {RS_XYOFFSET, GSR_XYOFFSET_1}, {RS_PRMODECONT, GSR_PRMODECONT}, {RS_PRIM, GSR_PRIM},
    {RS_PRMODE, GSR_PRMODE},     {RS_FRAME, GSR_FRAME_1},     {RS_FBA, GSR_FBA_1}};

// Default register values (those of ZBUF_1 and FRAME_1 without their target fields).
constexpr u64 RS_DEFAULT_COLCLAMP = 1;        // colours clamped
constexpr u64 RS_DEFAULT_TEST = 0x58002;      // alpha ALWAYS, DATM 1, depth on, GEQUAL
constexpr u64 RS_DEFAULT_ZBUF = 1ull << 24;   // PSMZ24, depth writes on
constexpr u64 RS_DEFAULT_ALPHA = 0x80000000a8ull;  // Cs replaces (blend preset 0)
constexpr u64 RS_DEFAULT_DIMX = 0xe0f1ec3df1e03d2cull;
constexpr u64 RS_DEFAULT_PRIM = 0x1c;         // Gouraud textured triangle strip, STQ
constexpr u64 RS_DEFAULT_PRMODE = 0x18;

// The chain header: cnt tag of 16 qwords, then FLUSH and DIRECT 16.
constexpr u64 RS_CHAIN_TAG = 0x10000010;
constexpr u32 RS_DIRECT_QWC = 16;

constexpr u32 RS_TARGET_WORDS = 6;  // colour and depth targets, viewport size, origin
constexpr u32 RS_MATRIX_BYTES = 64;

// Copies what a push copies: the packet, the six target and viewport words, the matrix. The
// two reserved words stay.
void rstate_copy(u32 to, u32 from) {
  alignas(16) u8 q[16];
  for (u32 i = 0; i < RS_PACKET_BYTES; i += 16) {
    mem_load128(q, from + i);
    mem_store128(to + i, q);
  }
  for (u32 i = 0; i < RS_TARGET_WORDS; ++i)
    mem_store32(to + RS_COLOR_TARGET + 4 * i, mem_load32(from + RS_COLOR_TARGET + 4 * i));
  for (u32 i = 0; i < RS_MATRIX_BYTES; i += 16) {
    mem_load128(q, from + RS_SCREEN_MATRIX + i);
    mem_store128(to + RS_SCREEN_MATRIX + i, q);
  }
}

// The compiler's unsigned conversion to float: signed, plus 2^32 when the top bit is set.
f32 rstate_u32_to_f32(u32 v) {
  const f32 f = fpu_cvt_s(s32(v));
  return s32(v) < 0 ? fpu_add(f, 4294967296.0f) : f;
}

// R5900 DIV by 2: truncating toward zero.
s32 rstate_half(s32 v) { return v / 2; }

u32 rstate_matrix_entry(u32 record, u32 row, u32 column) {
  return record + RS_SCREEN_MATRIX + 16 * row + 4 * column;
}

}  // namespace rstate_detail

void rstate_init(GuestContext& c) {
  using namespace rstate_detail;
  mem_store32(RSTATE_DEPTH, 0);
  const u32 r = rstate_current();
  mem_store64(r + RS_CHAIN_HEADER, RS_CHAIN_TAG);
  mem_store32(r + RS_CHAIN_HEADER + 8, VIFCODE_FLUSH);
  mem_store32(r + RS_CHAIN_HEADER + 12, vifcode_direct(RS_DIRECT_QWC));
  mem_store64(r + RS_GIF_TAG, giftag_ad(15, true));
  mem_store64(r + RS_GIF_TAG + 8, GIFTAG_REGS_AD);
  for (const auto& [offset, reg] : RS_REGISTERS) {
    mem_store64(r + offset, 0);
    mem_store64(r + offset + 8, reg);
  }
  const u32 colour = DISP_BACK, depth = DISP_DEPTH;
  const u64 fbp = (mem_load32(colour + SURFACE_LEVEL_GS_ADDR) >> 13) & 0x1ff;
  const u64 fbw = (mem_load16(colour + SURFACE_WIDTH) >> 6) & 0x3f;
  const u64 zbp = (mem_load32(depth + SURFACE_LEVEL_GS_ADDR) >> 13) & 0x1ff;
  mem_store64(r + RS_COLCLAMP, RS_DEFAULT_COLCLAMP);
  mem_store64(r + RS_TEST, RS_DEFAULT_TEST);
  mem_store64(r + RS_ZBUF, RS_DEFAULT_ZBUF | zbp);
  mem_store64(r + RS_ALPHA, RS_DEFAULT_ALPHA);
  mem_store64(r + RS_DIMX, RS_DEFAULT_DIMX);
  mem_store64(r + RS_PRIM, RS_DEFAULT_PRIM);
  mem_store64(r + RS_PRMODE, RS_DEFAULT_PRMODE);
  mem_store64(r + RS_FRAME, fbp | fbw << 16);
  mem_store32(r + RS_COLOR_TARGET, colour);
  mem_store32(r + RS_DEPTH_TARGET, depth);

  const f32 width = mem_loadf(DISP_WIDTH_F), height = mem_loadf(DISP_HEIGHT_F);
  rstate_set_viewport(c, fpu_cvt_w(width), fpu_cvt_w(height), 2);
  rstate_set_scissor(c, 0, 0, u32(fpu_cvt_w(fpu_sub(width, 1.0f))),
                     u32(fpu_cvt_w(fpu_sub(height, 1.0f))));
  rstate_copy(RSTATE_DEFAULTS, rstate_current());
}
GUEST_FUNCTION(rstate_init, 0x1ccd50)

void rstate_load_defaults(GuestContext&) {
  rstate_detail::rstate_copy(rstate_current(), RSTATE_DEFAULTS);
}
GUEST_FUNCTION(rstate_load_defaults, 0x1cd890)

void rstate_push(GuestContext&) {
  const u32 d = mem_load32(RSTATE_DEPTH);
  // Past the fourth record the copy would land on whatever follows the stack.
  if (s32(d) + 1 >= s32(RSTATE_RECORDS))
    guest_fatal("[render] render state stack overflow: push at depth %d of %u records", s32(d),
                RSTATE_RECORDS);
  const u32 from = RSTATE_STACK + RSTATE_BYTES * d;
  rstate_detail::rstate_copy(from + RSTATE_BYTES, from);
  mem_store32(RSTATE_DEPTH, d + 1);
}
GUEST_FUNCTION(rstate_push, 0x1cd9b0)

void rstate_pop(GuestContext&) { mem_store32(RSTATE_DEPTH, mem_load32(RSTATE_DEPTH) - 1); }
GUEST_FUNCTION(rstate_pop, 0x1cdad0)

void rstate_forget_above_top() {
  const s32 d = s32(mem_load32(RSTATE_DEPTH));
  for (s32 r = std::max(d + 1, 0); r < s32(RSTATE_RECORDS); ++r)
    for (u32 at = 0; at < RSTATE_BYTES; at += 4)
      mem_store32(RSTATE_STACK + RSTATE_BYTES * u32(r) + at, 0);
}

void rstate_emit(GuestContext& c) {
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 p = cxx_vcall<u32>(c, vif1, DPK_OP_RESERVE, RS_PACKET_QWORDS);
  const u32 r = rstate_current();
  alignas(16) u8 q[16];
  for (u32 i = 0; i < RS_PACKET_BYTES; i += 16) {
    mem_load128(q, r + i);
    mem_store128(p + i, q);
  }
  cxx_vcall(c, vif1, DPK_OP_COMMIT_TO, p + RS_PACKET_BYTES);
}
GUEST_FUNCTION(rstate_emit, 0x1ceb20)

void rstate_set_viewport(GuestContext& c, s32 width, s32 height, s32 mode) {
  using namespace rstate_detail;
  const u32 r = rstate_current();
  mem_store32(r + RS_VIEWPORT_WIDTH, u32(width));
  mem_store32(r + RS_VIEWPORT_HEIGHT, u32(height));
  mat4_identity(c, r + RS_SCREEN_MATRIX);
  auto origin = [&](s32 x, s32 y) {
    mem_store32(r + RS_ORIGIN_X, u32(x));
    mem_store32(r + RS_ORIGIN_Y, u32(y));
  };
  switch (mode) {
    case 0:  // from GS coordinate 0; the matrix maps 0..1 onto the size
      origin(0, 0);
      mem_storef(rstate_matrix_entry(r, 0, 0), fpu_cvt_s(width));
      mem_storef(rstate_matrix_entry(r, 1, 1), fpu_cvt_s(height));
      break;
    case 1:  // top left at 2048, 2048: the 2D routines add the origin themselves
      origin(2048, 2048);
      mem_storef(rstate_matrix_entry(r, 0, 0), fpu_cvt_s(width + 2048));
      mem_storef(rstate_matrix_entry(r, 1, 1), fpu_cvt_s(height + 2048));
      break;
    case 2: {  // centred; -1..1 onto the area, y pointing down
      const s32 x = rstate_half(4096 - width), y = rstate_half(4096 - height);
      origin(x, y);
      mem_storef(rstate_matrix_entry(r, 0, 0), fpu_cvt_s(rstate_half(width)));
      mem_storef(rstate_matrix_entry(r, 1, 1), fpu_cvt_s(-rstate_half(height)));
      mem_storef(rstate_matrix_entry(r, 3, 0), rstate_u32_to_f32(u32(x + rstate_half(width))));
      mem_storef(rstate_matrix_entry(r, 3, 1), rstate_u32_to_f32(u32(y + rstate_half(height))));
      break;
    }
    case 3:  // the whole coordinate space
      mem_store32(r + RS_VIEWPORT_WIDTH, 4095);
      mem_store32(r + RS_VIEWPORT_HEIGHT, 4095);
      origin(0, 0);
      break;
    default:
      break;
  }
  rstate_set_scissor(c, 0, 0, mem_load32(r + RS_VIEWPORT_WIDTH) - 1,
                     mem_load32(r + RS_VIEWPORT_HEIGHT) - 1);
  rstate_set_xy_offset(c, mem_load32(r + RS_ORIGIN_X), mem_load32(r + RS_ORIGIN_Y));
}
GUEST_FUNCTION(rstate_set_viewport, 0x1cdae0)

// Neither SCISSOR_1 nor XYOFFSET_1 is recomputed: the caller sets them beforehand. The
// viewport also becomes the defaults'.
void rstate_set_viewport_explicit(GuestContext&, s32 width, s32 height, s32 origin_x,
                                  s32 origin_y, u32 matrix) {
  const u32 r = rstate_current();
  alignas(16) u8 rows[4][16];
  for (u32 i = 0; i < 4; ++i) mem_load128(rows[i], (matrix & ~15u) + 16 * i);
  for (u32 to : {r, RSTATE_DEFAULTS}) {
    mem_store32(to + RS_VIEWPORT_WIDTH, u32(width));
    mem_store32(to + RS_VIEWPORT_HEIGHT, u32(height));
    mem_store32(to + RS_ORIGIN_X, u32(origin_x));
    mem_store32(to + RS_ORIGIN_Y, u32(origin_y));
    for (u32 i = 0; i < 4; ++i) mem_store128(to + RS_SCREEN_MATRIX + 16 * i, rows[i]);
  }
  mem_store64(RSTATE_DEFAULTS + RS_SCISSOR, mem_load64(r + RS_SCISSOR));
  mem_store64(RSTATE_DEFAULTS + RS_XYOFFSET, mem_load64(r + RS_XYOFFSET));
}
GUEST_FUNCTION(rstate_set_viewport_explicit, 0x1cd770)

s32 rstate_get_viewport_width(GuestContext&) {
  return s32(mem_load32(rstate_current() + RS_VIEWPORT_WIDTH));
}
GUEST_FUNCTION(rstate_get_viewport_width, 0x1cded0)

s32 rstate_get_viewport_height(GuestContext&) {
  return s32(mem_load32(rstate_current() + RS_VIEWPORT_HEIGHT));
}
GUEST_FUNCTION(rstate_get_viewport_height, 0x1cdf00)

s32 rstate_get_origin_x(GuestContext&) { return s32(mem_load32(rstate_current() + RS_ORIGIN_X)); }
GUEST_FUNCTION(rstate_get_origin_x, 0x1cdf30)

s32 rstate_get_origin_y(GuestContext&) { return s32(mem_load32(rstate_current() + RS_ORIGIN_Y)); }
GUEST_FUNCTION(rstate_get_origin_y, 0x1cdf60)

u32 rstate_get_screen_matrix(GuestContext&) { return rstate_current() + RS_SCREEN_MATRIX; }
GUEST_FUNCTION(rstate_get_screen_matrix, 0x1cdf90)

// The Surface's own size, whatever FRAME_1 says.
u32 rstate_get_target_width(GuestContext&) {
  return mem_load16(mem_load32(rstate_current() + RS_COLOR_TARGET) + SURFACE_WIDTH);
}
GUEST_FUNCTION(rstate_get_target_width, 0x1ce0f0)

u32 rstate_get_target_height(GuestContext&) {
  return mem_load16(mem_load32(rstate_current() + RS_COLOR_TARGET) + SURFACE_HEIGHT);
}
GUEST_FUNCTION(rstate_get_target_height, 0x1ce120)

u64 rstate_get_frame(GuestContext&) { return mem_load64(rstate_current() + RS_FRAME); }
GUEST_FUNCTION(rstate_get_frame, 0x1cec00)

// The static initialiser constructs the four stack records with it; it writes nothing.
u32 rstate_construct(GuestContext&, u32 record) { return record; }
GUEST_FUNCTION(rstate_construct, 0x1cec30)

}  // namespace guest
