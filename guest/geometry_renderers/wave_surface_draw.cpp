// Module i's draw routine: the picture under a wave quadrilateral is captured into the 256 x 256
// Surface (rectified, RGB only), a mask texture is optionally written into its alpha, and VU1
// program 38 draws the quadrilateral back as a grid modulated by a travelling sine wave.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace wave_draw_detail {

constexpr u32 I_DIRECT_13 = 0x5000000d, I_UNPACK_5 = 0x6c054000, I_UNPACK_13 = 0x6c0d4000;
constexpr u64 I_STRIP_TAG_LOW = 0x3000000000008004ull, I_STRIP_TAG_HIGH = 0x512;
constexpr u64 I_ROW_TAG_LOW = 0x3000000000008052ull, I_ROW_TAG_HIGH = 0x412;
constexpr u32 I_GRID = 40, I_GRID_STEP = 0x3ccccccd;
constexpr u32 I_SINE[4] = {0x3f800000, 0xbe2aaaab, 0x3c088889, 0xb9500d01};
constexpr u32 I_COSINE[4] = {0x3f800000, 0xbf000000, 0x3d2aaaab, 0xbab60b61};

// out = v.x r0 + v.y r1 + v.z r2 + r3 on VU0, the rows of the matrix at m; v from memory.
void i_point(GuestContext& c, u32 out, u32 m, u32 v) {
  using namespace vu0;
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  lqc2(c, 5, v);
  vmulabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddabc(c, XYZW, 3, 5, BZ);
  vmaddbc(c, XYZW, 6, 4, 0, BW);
  sqc2(c, 6, out);
}

// One vertex of a 13-qword strip: ST (Q in the third word), then XYZ2 with its ADC bit.
void i_vertex(u32 p, u32 k, f32 s, f32 t, f32 q, u32 x, u32 y, bool adc) {
  const u32 v = p + 16 + 48 * k;
  mem_storef(v, s);
  mem_storef(v + 4, t);
  mem_storef(v + 8, q);
  mem_store32(v + 32, x);
  mem_store32(v + 36, y);
  mem_store32(v + 44, adc ? 0x8000 : 0);
}

u32 i_open_strip(GuestContext& c, u32 ctx) {
  const u32 p = dmapkt_open_cnt(c, ctx, 13, 0, I_DIRECT_13);
  mem_store64(p, I_STRIP_TAG_LOW);
  mem_store64(p + 8, I_STRIP_TAG_HIGH);
  return p;
}

// The module's slots name the shape submitted and their matrix copy. Any other batch of the wave
// type holds the shape in its own data, and its matrix word names a matrix in memory, or it is
// not drawn (a line for each of the first 16 such batches of a run).
bool i_records_known(u32 batch) {
  if (batch >= I_BATCHES && batch < I_BATCHES + DBATCH_BYTES * I_SLOTS &&
      (batch - I_BATCHES) % DBATCH_BYTES == 0)
    return true;
  const u32 m = mem_load32(batch + DBATCH_PARAMS);
  if (db_data_holds(batch, WSHAPE_D + 12) && mem_region_left(m) >= 64)
    return true;
  static host::DiagOnce lines(16);
  if (lines.take(batch))
    host::diag("[draw] wave batch at %08x: its data (%u quadwords) and matrix word 0x%08x hold "
               "no wave shape and matrix: not drawn\n",
               batch, mem_load16(batch + DBATCH_QWC), m);
  return false;
}

}  // namespace wave_draw_detail

u32 vu1draw_i_draw(GuestContext& c, u32 record) {
  using namespace wave_draw_detail;
  const u32 batch = mem_load32(record + 4), camera = mem_load32(record + 12);
  if (!i_records_known(batch)) return 1;
  texstate_push(c);
  const u32 shape = mem_load32(batch + 32), m = mem_load32(batch + 36);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  GuestFrame f(c, 16 * 22);
  const u32 corners = f.at(0);  // A, B, C, D
  const u32 shape_offsets[4] = {WSHAPE_A, WSHAPE_B, WSHAPE_C, WSHAPE_D};
  for (u32 k = 0; k < 4; ++k)
    geo_qword(corners + 16 * k, mem_load32(shape + shape_offsets[k]),
              mem_load32(shape + shape_offsets[k] + 4), mem_load32(shape + shape_offsets[k] + 8), 0);
  const u32 qa = corners, qb = corners + 16, qc = corners + 32, qd = corners + 48;
  const u32 tmp = f.at(64);

  // Capture.
  rstate_set_color_target(c, I_CAPTURE);
  rstate_set_frame_mask(c, 0xff000000);
  rstate_set_prim_type(c, 4, 0);
  rstate_set_viewport(c, 256, 256, 3);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_wrap_s(c, 2);
  rstate_set_wrap_t(c, 2);
  rstate_set_clamp_min_u(c, 0);
  rstate_set_clamp_max_u(c, mem_load16(DISP_BACK + SURFACE_WIDTH));
  rstate_set_clamp_min_v(c, 0);
  rstate_set_clamp_max_v(c, mem_load16(DISP_BACK + SURFACE_HEIGHT));
  rstate_emit(c);
  render_tex_bind(c, DISP_BACK, 0, 0);
  texstate_set_tfx(c, 1);
  texstate_set_filter(c, 1, 1);
  texstate_emit(c);
  const f32 cx = fpu_cvt_s(s16(mem_load16(camera + GCAM_ORIGIN_X)));
  const f32 cy = fpu_cvt_s(s16(mem_load16(camera + GCAM_ORIGIN_Y)));
  u32 p = i_open_strip(c, ctx);
  const u32 capture_corner[4] = {qa, qb, qc, qd};
  const u32 capture_xy[4][3] = {{0, 4096, 1}, {4096, 4096, 1}, {0, 0, 0}, {4096, 0, 0}};
  for (u32 k = 0; k < 4; ++k) {
    i_point(c, tmp, camera + GCAM_SCREEN, capture_corner[k]);
    const f32 x = mem_loadf(tmp), y = mem_loadf(tmp + 4), w = mem_loadf(tmp + 12);
    const f32 r = fpu_div(1.0f, w);
    const f32 s = fpu_mul(fpu_mul(fpu_sub(fpu_mul(x, r), cx), 1.0f / 1024), w);
    const f32 t = fpu_mul(fpu_mul(fpu_sub(fpu_mul(y, r), cy), 1.0f / 512), w);
    i_vertex(p, k, s, t, w, capture_xy[k][0], capture_xy[k][1], capture_xy[k][2] != 0);
  }
  dmapkt_close_cnt(c, ctx, p + 208);

  // Mask into the alpha channel.
  if (const u32 mask = mem_load32(I_MASK); mask != 0) {
    render_tex_acquire(c, mask, 0, 3, 0, 0);
    render_tex_bind(c, mask, 0, 0);
    texstate_set_tfx(c, 1);
    texstate_set_filter(c, 0, 0);
    texstate_emit(c);
    rstate_set_frame_mask(c, 0x00ffffff);
    rstate_set_wrap_s(c, 1);
    rstate_set_wrap_t(c, 1);
    rstate_emit(c);
    p = i_open_strip(c, ctx);
    const f32 local[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    const u32 mask_xy[4][3] = {{4096, 4096, 1}, {0, 4096, 1}, {4096, 0, 0}, {0, 0, 0}};
    for (u32 k = 0; k < 4; ++k) {
      geo_qword(tmp, f32_bits(local[k][0]), f32_bits(local[k][1]), 0, f32_bits(1.0f));
      // The local point carries w = 1: all four rows of M apply.
      using namespace vu0;
      for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
      lqc2(c, 5, tmp);
      vmulabc(c, XYZW, 1, 5, BX);
      vmaddabc(c, XYZW, 2, 5, BY);
      vmaddabc(c, XYZW, 3, 5, BZ);
      vmaddbc(c, XYZW, 6, 4, 5, BW);
      i_vertex(p, k, fpu_add(0.5f, lane(c, 6, 0)), fpu_add(0.5f, lane(c, 6, 1)), 1.0f,
               mask_xy[k][0], mask_xy[k][1], mask_xy[k][2] != 0);
    }
    dmapkt_close_cnt(c, ctx, p + 208);
    render_tex_release_a(c, mask);
  }

  // State of the wave draw.
  render_tex_bind(c, I_CAPTURE, 0, 0);
  texstate_set_tfx(c, 1);
  texstate_set_filter(c, 1, 1);
  texstate_emit(c);
  rstate_set_color_target(c, DISP_BACK);
  rstate_set_frame_mask(c, 0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, 0);
  rstate_set_depth_test(c, 2);
  rstate_set_depth_write(c, 1);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  disp_scissor_from_rect(c, camera + GCAM_VIEWPORT, 1);
  rstate_emit(c);

  const f32 b = mem_loadf(I_SCALE);
  if (0.1f < b) {
    // The surface frame: centre between B and C, axes u, n, v; F frame to world.
    const u32 fm = f.at(80), rm = f.at(144), finv = f.at(208), o = f.at(272), axes = f.at(288);
    using namespace vu0;
    lqc2(c, 7, qa);
    lqc2(c, 8, qb);
    lqc2(c, 9, qc);
    vadd(c, XYZ, 10, 8, 9);
    set_x(c, 11, 0.5f);
    vmulbc(c, XYZ, 10, 10, 11, BX);
    sqc2(c, 10, o);
    vsub(c, XYZ, 12, 8, 7);
    normalize_xyz(c, 12, 14);
    vsub(c, XYZ, 13, 9, 7);
    normalize_xyz(c, 13, 14);
    cross(c, 15, 12, 13);
    sqc2(c, 12, axes);
    sqc2(c, 15, axes + 16);
    sqc2(c, 13, axes + 32);
    mat4_identity(c, fm);
    mat4_translate_v(c, fm, o);
    mat4_identity(c, rm);
    mat4_set_axes(c, rm, axes, axes + 16, axes + 32);
    mat4_premul_inplace(c, fm, rm);
    for (u32 r = 0; r < 4; ++r) {
      Reg128 q;
      mem_load128(&q, fm + 16 * r);
      mem_store128(finv + 16 * r, &q);
    }
    mat4_invert_rigid(c, finv);
    mat4_mul_inplace(c, fm, camera + GCAM_SCREEN);

    u32 d = dmapkt_open_cnt(c, ctx, 7, VIFCODE_FLUSH, VIFCODE_STCYCL_1_1);
    geo_qword(d, VIFCODE_STMASK, 0, VIFCODE_STMOD_0, I_UNPACK_5);
    for (u32 r = 0; r < 4; ++r) {
      Reg128 q;
      mem_load128(&q, fm + 16 * r);
      mem_store128(d + 16 + 16 * r, &q);
    }
    geo_qword(d + 80, 0, 0, 0, mem_load32(camera + GCAM_WORD0));
    geo_qword(d + 96, 0, 0, 0, vu1prog_mscal(c, I_PROGRAM, 0));
    dmapkt_close_cnt(c, ctx, d + 112);

    d = dmapkt_open_cnt(c, ctx, 14, VIFCODE_FLUSH, I_UNPACK_13);
    const u32 order[4] = {qc, qa, qd, qb};
    for (u32 k = 0; k < 4; ++k) {
      geo_qword(tmp, mem_load32(order[k]), mem_load32(order[k] + 4), mem_load32(order[k] + 8),
                f32_bits(1.0f));
      i_point(c, d + 16 * k, finv, tmp);
    }
    const f32 uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (u32 k = 0; k < 4; ++k)
      geo_qword(d + 64 + 16 * k, f32_bits(uv[k][0]), f32_bits(uv[k][1]), f32_bits(1.0f), 0);
    mem_store64(d + 128, I_ROW_TAG_LOW);
    mem_store64(d + 136, I_ROW_TAG_HIGH);
    geo_qword(d + 144, I_GRID_STEP, I_GRID_STEP, I_GRID, I_GRID);
    const f32 a = mem_loadf(I_AMPLITUDE);
    for (u32 k = 0; k < 4; ++k) {
      mem_storef(d + 160 + 4 * k, fpu_mul(a, f32_from_bits(I_SINE[k])));
      mem_storef(d + 176 + 4 * k, fpu_mul(a, f32_from_bits(I_COSINE[k])));
    }
    geo_qword(d + 192, f32_bits(b) ^ 0x80000000u, mem_load32(I_PHASE), f32_bits(MATH_TWO_PI),
              f32_bits(MATH_PI));
    geo_qword(d + 208, 0, 0, 0, VIFCODE_MSCNT);
    dmapkt_close_cnt(c, ctx, d + 224);
  }
  texstate_pop(c);
  texstate_emit(c);
  return 1;
}
GUEST_FUNCTION(vu1draw_i_draw, 0x25a5f0)

}  // namespace guest
