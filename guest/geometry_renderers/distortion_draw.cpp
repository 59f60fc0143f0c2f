// Module f's drawing in the second render pass: the wave vectors go to VU1 program 39 once; then
// per grab strip with patches the picture so far is copied into the strip Surface (one DIRECT
// packet of sprites and a border of alpha 0), bound as the texture, and every patch sends its
// parameter block and continues the program.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/system/system.h"

namespace guest {
namespace distortion_draw_detail {

// Bits 16 to 23 of each code give the number of quadwords to unpack: 0x20 is the 32 wave vectors,
// 0x0e the 14 quadwords of a patch block. They have to change together with the payload, or VIF1
// would take data for codes.
constexpr u32 F_UNPACK_WAVES = 0x6c204000, F_UNPACK_BLOCK = 0x6c0ec000;
// 35 is two quadwords of codes, 32 waves and the closing MSCAL; 16 is the UNPACK, 14 quadwords of
// block and the closing MSCNT.
constexpr u32 F_BEGIN_QWORDS = 35, F_PATCH_QWORDS = 16;
// Both hold Q = 1.0 in the upper word and 128 in red, green and blue, which leaves a modulated
// texel unchanged; they differ only in alpha, 0x80 against 0.
constexpr u64 F_RGBAQ_COPY = 0x3f80000080808080ull, F_RGBAQ_BORDER = 0x3f80000000808080ull;

// value x 16 in single precision, truncated.
u32 f_fix(u32 v) { return geo_f32_to_u32(fpu_mul(geo_u32_to_f32(v), 16.0f)); }
u64 f_xy(u32 x, u32 y) { return u64(x & 0xffff) | u64(y & 0xffff) << 16; }
u32 f_vif1() { return mem_load32(DPK_VIF1_CONTEXT_WORD); }
// vu1draw_f_begin and vu1draw_f_end share this test, so patches are sent only after the program
// was started, as long as neither word changes between the two calls.
bool f_pass_one() { return mem_load32(F_PATCH_COUNT) != 0 && mem_load32(RENDER_PASS_INDEX) == 1; }

}  // namespace distortion_draw_detail

// Writes FRAME_1, TEX0_1 and TEX1_1 straight into its packet, so the caller has to bind its
// texture and emit its state again before it draws patches, as vu1draw_f_draw does.
void vu1draw_f_grab_screen(GuestContext& c, u32 s, s32 x, s32 y) {
  using namespace distortion_draw_detail;
  rstate_set_viewport(c, 0, 0, 3);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  rstate_set_alpha_test(c, 0);
  // Emitted before the packet opens, so that the packet's FRAME_1 comes later and turns the
  // drawing into s.
  rstate_emit(c);
  const u32 h = mem_load16(s + SURFACE_HEIGHT);
  direct_pkt_open(c);
  // The back Surface has just been drawn to and is now read as a texture; without the flush the GS
  // could sample stale texels.
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_FRAME_1,
                pass_frame_value(s, surface_format_psm(s32(mem_load32(s + SURFACE_FORMAT))), 0));
  const u32 dw = mem_load16(DISP_BACK + SURFACE_WIDTH), dh = mem_load16(DISP_BACK + SURFACE_HEIGHT);
  // Base in units of 256 bytes, buffer width in units of 64 pixels (640 gives 10), format, then
  // the size exponents. TCC stays 0, so the texture supplies only RGB and the alpha written comes
  // from RGBAQ.
  const u64 tex0 = u64((mem_load32(DISP_BACK + SURFACE_LEVEL_GS_ADDR) >> 8) & 0x3fff) |
                   u64((dw >> 6) & 0x3f) << 14 |
                   u64(surface_format_psm(s32(mem_load32(DISP_BACK + SURFACE_FORMAT))) & 0x3f) << 20 |
                   u64(tex_bit_length(dw - 1) & 0xf) << 26 | u64(tex_bit_length(dh - 1) & 0xf) << 30;
  direct_pkt_ad(GSR_TEX0_1, tex0);
  direct_pkt_ad(GSR_TEX1_1, 0);
  direct_pkt_ad(GSR_RGBAQ, F_RGBAQ_COPY);
  const u32 ux = u32(x), uy = u32(y);
  // One sprite per whole 64 pixels of strip width: a strip of 384 takes six.
  for (u32 k = 0; k < u32(mem_load16(s + SURFACE_WIDTH)) >> 6; ++k) {
    // UV counts sixteenths of a texel, so the added 8 is half a texel and samples at texel
    // centres: column 256 becomes 4104. Positions go without it.
    direct_pkt_ad(GSR_UV, f_xy(f_fix(ux + 64 * k) + 8, f_fix(uy) + 8));
    direct_pkt_ad(GSR_XYZ3, f_xy(f_fix(64 * k), 0));
    direct_pkt_ad(GSR_UV, f_xy(f_fix(ux + 64 * k + 64) + 8, f_fix(uy + h) + 8));
    direct_pkt_ad(GSR_XYZ2, f_xy(f_fix(64 * k + 64), f_fix(h)));
    guest_back_edge(c, 0x256fb0);
  }
  const u32 w = mem_load16(s + SURFACE_WIDTH);
  // The alpha 0 frame works with the clamp limits set in vu1draw_f_draw: a lookup that runs off
  // the strip lands on these texels, which the alpha test with reference 0 can tell from the
  // copied ones at 0x80.
  direct_pkt_ad(GSR_RGBAQ, F_RGBAQ_BORDER);
  // Corners as x0, y0, x1, y1 with the far edge excluded, so each sprite is one pixel thick: at w
  // = 384 the right one covers column 383.
  const u32 sprites[4][4] = {{0, 0, w, 1}, {0, h - 1, w, h}, {0, 0, 1, h}, {w - 1, 0, w, h}};
  for (const auto& b : sprites) {
    direct_pkt_ad(GSR_XYZ3, f_xy(f_fix(b[0]), f_fix(b[1])));
    direct_pkt_ad(GSR_XYZ2, f_xy(f_fix(b[2]), f_fix(b[3])));
  }
  direct_pkt_close(c);
}
GUEST_FUNCTION(vu1draw_f_grab_screen, 0x256fb0)

void vu1draw_f_begin(GuestContext& c) {
  using namespace distortion_draw_detail;
  if (!f_pass_one()) return;
  vu1prog_acquire(c, F_PROGRAM);
  const u32 ctx = f_vif1();
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, F_BEGIN_QWORDS);
  // FLUSH waits until VU1 has finished before its memory is overwritten. STMASK takes the
  // following word, 0, as its mask.
  geo_qword(p, VIFCODE_FLUSH, VIFCODE_STCYCL_1_1, VIFCODE_STMASK, 0);
  // UNPACK sits in the last word because its data must follow it directly, from p + 32.
  geo_qword(p + 16, VIFCODE_STMOD_0, 0, 0, F_UNPACK_WAVES);
  for (u32 i = 0; i < F_WAVE_COUNT; ++i) {
    Reg128 q;
    mem_load128(&q, F_WAVES + 16 * i);
    mem_store128(p + 32 + 16 * i, &q);
  }
  // Starts the program at its beginning once the waves are in place; the patch blocks only
  // continue it.
  geo_qword(p + 32 + 16 * F_WAVE_COUNT, 0, 0, 0, vu1prog_mscal(c, F_PROGRAM, 0));
  cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16 * F_BEGIN_QWORDS);
}
GUEST_FUNCTION(vu1draw_f_begin, 0x256060)

void vu1draw_f_end(GuestContext& c) {
  if (distortion_draw_detail::f_pass_one()) vu1draw_f_draw(c);
}
GUEST_FUNCTION(vu1draw_f_end, 0x256200)

void vu1draw_f_draw(GuestContext& c) {
  using namespace distortion_draw_detail;
  cxx_vcall(c, f_vif1(), DPK_OP_SET_STAGING, 0u);
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  for (u32 i = 0; i < F_STRIP_COUNT; ++i) {
    const u32 s = F_STRIPS + F_STRIP_BYTES * i, count_word = F_STRIP_COUNTS + 4 * i;
    // A strip without patches costs neither Surface memory nor a screen copy.
    if (mem_load32(count_word) == 0) continue;
    render_tex_acquire(c, s, 1, 0, 0, 0);
    // Grabbed inside the loop, so the second strip's copy is taken after the first strip's patches
    // have been sent.
    vu1draw_f_grab_screen(c, s, s32(mem_load32(s + GSTRIP_X)), s32(mem_load32(s + GSTRIP_Y)));
    render_tex_bind(c, s, 0, 0);
    texstate_set_filter(c, 0, 0);
    texstate_set_tfx(c, 1);
    texstate_set_tcc(c, 1);
    texstate_emit(c);
    const s32 w = mem_load16(DISP_BACK + SURFACE_WIDTH), h = mem_load16(DISP_BACK + SURFACE_HEIGHT);
    rstate_set_viewport(c, w, h, 2);
    // Half i of the display: a width of 640 gives columns 0 to 319, then 320 to 639. A patch
    // listed in both strips is sent once for each.
    rstate_set_scissor(c, u32(s32(i) * w / 2), 0, u32((s32(i) + 1) * w / 2 - 1), u32(h - 1));
    rstate_set_wrap_s(c, 2);
    rstate_set_wrap_t(c, 2);
    rstate_set_clamp_min_u(c, 0);
    rstate_set_clamp_max_u(c, (mem_load16(s + SURFACE_WIDTH) - 1u) & 0xffff);
    rstate_set_clamp_min_v(c, 0);
    rstate_set_clamp_max_v(c, (mem_load16(s + SURFACE_HEIGHT) - 1u) & 0xffff);
    rstate_set_depth_test(c, 2);
    rstate_set_prim_type(c, 4, 0);
    rstate_set_alpha_test(c, 1);
    rstate_set_alpha_method(c, 6);
    rstate_set_alpha_ref(c, 0);
    rstate_emit(c);
    // The list holds at most the ten records of the pool.
    for (u32 j = 0; j < mem_load32(count_word) && j < F_PATCH_POOL; ++j) {
      // Reads the list that vu1draw_f_add_patch filled; the entries are addresses of pool records.
      vu1draw_f_draw_patch(c, F_TEXTURE_SIZE, F_TEXTURE_SIZE, s32(mem_load32(s + GSTRIP_X)),
                           s32(mem_load32(s + GSTRIP_Y)), mem_load32(F_LISTS + F_LIST_BYTES * i + 4 * j));
      guest_back_edge(c, 0x257940);
    }
    // Released only after the last patch of the strip, since they all sample it.
    render_tex_release_b(c, s);
  }
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
  cxx_vcall(c, f_vif1(), DPK_OP_SET_STAGING, 1u);
}
GUEST_FUNCTION(vu1draw_f_draw, 0x257940)

void vu1draw_f_draw_patch(GuestContext& c, u32 tw, u32 th, s32 sx, s32 sy, u32 p) {
  using namespace distortion_draw_detail;
  const u32 cam = p + DPATCH_CAMERA;
  disp_scissor_from_rect(c, cam + GCAM_VIEWPORT, 1);
  GuestFrame f(c, 64);
  const u32 m = f.at(0);
  // Works on a copy, because the multiplication below overwrites its matrix and the patch's camera
  // has to keep its own: the patch may be drawn again for the other strip.
  for (u32 r = 0; r < 4; ++r) {
    Reg128 q;
    mem_load128(&q, cam + GCAM_SCREEN + 16 * r);
    mem_store128(m + 16 * r, &q);
  }
  mat4_premul_inplace(c, m, p + DPATCH_FRAME);
  const s32 vx = s16(mem_load16(cam + GCAM_ORIGIN_X)), vy = s16(mem_load16(cam + GCAM_ORIGIN_Y));
  const u32 columns = mem_load32(p + DPATCH_COLUMNS), rows = mem_load32(p + DPATCH_ROWS);
  const u32 ctx = f_vif1();
  const u32 d = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, F_PATCH_QWORDS);
  geo_qword(d, 0, 0, 0, F_UNPACK_BLOCK);
  const u32 b = d + 16;
  for (u32 r = 0; r < 4; ++r) {
    Reg128 q;
    mem_load128(&q, m + 16 * r);
    mem_store128(b + 16 * r, &q);
  }
  geo_qword(b + 64, 0, 0, 0, mem_load32(cam + GCAM_WORD0));
  const u32 vectors[4] = {DPATCH_TOP_LEFT, DPATCH_TOP_RIGHT, DPATCH_LEFT_STEP, DPATCH_RIGHT_STEP};
  // Only x, y and z come from the record; w is sent as 1.0 although the record holds 0 there.
  for (u32 k = 0; k < 4; ++k)
    geo_qword(b + 80 + 16 * k, mem_load32(p + vectors[k]), mem_load32(p + vectors[k] + 4),
              mem_load32(p + vectors[k] + 8), f32_bits(1.0f));
  // Added to a projected position, this removes the viewport origin and the strip's corner and
  // moves to the texel centre: strip x 256 and origin 1728 give -1983.5, so 2000 becomes texel
  // 16.5.
  geo_qword(b + 144, f32_bits(fpu_add(0.5f, fpu_cvt_s(-(sx + vx)))),
            f32_bits(fpu_add(0.5f, fpu_cvt_s(-(sy + vy)))), 0, 0);
  // Scales texels to texture coordinates: at 512, texel 16.5 becomes about 0.032.
  geo_qword(b + 160, f32_bits(fpu_div(1.0f, geo_u32_to_f32(tw))),
            f32_bits(fpu_div(1.0f, geo_u32_to_f32(th))), 0, 0);
  geo_qword(b + 176, mem_load32(p + DPATCH_PARAM_F), 0, mem_load32(p + DPATCH_PARAM_G), 0);
  // The reciprocals are floats, while columns and rows themselves go as integers in the same
  // quadword.
  geo_qword(b + 192, f32_bits(fpu_div(1.0f, geo_u32_to_f32(columns))),
            f32_bits(fpu_div(1.0f, geo_u32_to_f32(rows))), columns, rows);
  // GIF tag: NLOOP 2 (columns + 1), EOP, PACKED, NREG 3, REGS ST, RGBAQ, XYZF2.
  mem_store64(b + 208, u64((2 * (columns + 1)) & 0x7fff) | 1ull << 15 | 3ull << 60);
  // Registers are read from the lowest digit up: 2 is ST, 1 RGBAQ, 4 XYZF2. The loop count is one
  // row of the grid as a triangle strip: 8 columns make 18 vertices.
  mem_store64(b + 216, 0x412);
  // Resumes the program where it last stopped, so it relies on the MSCAL sent by vu1draw_f_begin.
  geo_qword(d + 16 * (F_PATCH_QWORDS - 1), 0, 0, 0, VIFCODE_MSCNT);
  cxx_vcall(c, ctx, DPK_OP_CLOSE, d + 16 * F_PATCH_QWORDS);
}
GUEST_FUNCTION(vu1draw_f_draw_patch, 0x257bb0)

}  // namespace guest
