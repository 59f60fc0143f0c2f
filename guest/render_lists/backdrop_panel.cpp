// The backdrop panel renderer, the node draw callback of backdrop batches: the panel's matrices
// uploaded for VU1 program 10 ahead of its prebuilt data, or, for a Surface that stays in main
// memory, the panel projected on VU0 band by band and drawn tile by tile, each 64 x 32 tile
// uploaded into one area of GS memory and drawn as a textured strip straight to the GS.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace backdrop_panel_detail {

// The same flag bit sends a Surface tile by tile here and makes rpass_material_begin skip its
// acquire, so both tests must stay alike.
constexpr u32 BP_SURFACE_FLAGS = 120, BP_STREAMED_FLAG = 1;
// The flag words start right behind the vertices, as 18 * 32 = 576 = 0x240. A change to the vertex
// count or size has to move GRID_FLAGS too.
constexpr u32 GRID = 0x70000000, GRID_FLAGS = 0x70000240;  // 18 vertices, 32 bytes each
constexpr u32 GRID_COLUMNS = 9;
constexpr u32 TEMPLATE_SETUP = RPASS_TILE_TEMPLATES, TEMPLATE_IMAGE = RPASS_TILE_TEMPLATES + 64,
              TEMPLATE_FLUSH = RPASS_TILE_TEMPLATES + 128;
constexpr u32 TEMPLATE_BITBLTBUF = RPASS_TILE_TEMPLATES + 32,
              TEMPLATE_IMAGE_TAG = RPASS_TILE_TEMPLATES + 112;
constexpr u32 TILE_BYTES_32 = 8192, TILE_BYTES_24 = 6144;
constexpr u32 CLIP_BEHIND = 0x10;
constexpr u32 BP_XY = VU0_X | VU0_Y;  // the +third judgement of one vertex
// Bit 15 of a vertex's last word tells the GS to take the vertex without drawing a triangle.
constexpr u32 ADC_OFF = 0xffff8000;
constexpr u32 BP_CORNERS_END = 80;  // the corners C0, C1, C2 at data +32, +48, +64

void bp_qword(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}
void bp_copy(u32 dst, u32 src, u32 bytes) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(dst + i, mem_load32(src + i));
}
f32 bp_f(u32 a) { return mem_loadf(a); }

// The backdrop's depth value from the view's backdrop distance.
u32 bp_depth(GuestContext& c, u32 view) {
  const u32 d = u32(camera_depth_to_z(c, view, mem_loadf(view + VIEW_DISTANCE)));
  // Drops the low byte, steps back by one unit of 256 and fills the low byte again: 0x123456
  // becomes 0x1233ff.
  return ((d & 0x00ffff00) - 0x100) | 0xff;
}

void bp_normal(GuestContext& c, u32 batch, u32 view, u32 m, u32 zd) {
  GuestFrame frame(c, 64 + 64 + VIEW_VIEWPORT_BYTES);
  const u32 x = frame.at(64), k = frame.at(128);
  // These rows exchange z and w, so the depth comes out as the homogeneous w. They must be in the
  // frame's first 32 bytes before the call, which takes its last eight values from there.
  const f32 rows[8] = {0, 0, 0, 1, 0, 0, 1, 0};  // the last two rows, through the stack
  for (u32 i = 0; i < 8; ++i) mem_storef(frame.at(8 * i), rows[i]);
  mat4_set_16f(c, x, 1, 0, 0, 0, 0, 1, 0, 0);
  bp_copy(k, view + VIEW_VIEWPORT, VIEW_VIEWPORT_BYTES);
  const f32 f = bp_f(view + VIEW_DEPTH_LIMIT);
  // Moves the viewport centre to the origin, half a pixel on. The scale after it turns pixels into
  // units in which half the viewport's width or height equals f.
  mat4_translate(c, x, fpu_sub(0.5f, vport_center_x(c, k)), fpu_sub(0.5f, vport_center_y(c, k)),
                 0.0f);
  const f32 two_f = fpu_mul(2.0f, f);
  mat4_scale(c, x, fpu_div(two_f, fpu_cvt_s(s16(mem_load16(k)))),
             fpu_div(two_f, fpu_cvt_s(s16(mem_load16(k + 2)))), 1.0f);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // Eleven quadwords: one of VIF codes, nine of data (the panel matrix, the depth and f, the
  // window matrix) and one of VIF codes at q + 160. Any change to the layout has to keep the count
  // and the closing address q + 176 in step.
  const u32 q = dmapkt_open_cnt(c, ctx, 11, VIFCODE_FLUSH, 0x01000101);
  bp_qword(q, 0x20000000, 0, 0x05000000, 0x6c094000);
  bp_copy(q + 16, m, 64);
  mem_store32(q + 88, zd);
  mem_storef(q + 92, f);
  bp_copy(q + 96, x, 64);
  bp_qword(q + 160, 0, 0, 0, 0x14000000);
  dmapkt_close_cnt(c, ctx, q + 176);
  cxx_vcall(c, ctx, DPK_OP_REF, mem_load32(batch + DB_DATA), u32(mem_load16(batch + DB_QWORDS)));
}

// The nine columns of one band on VU0: clip flags, screen positions and 1/w into the scratchpad.
// vf4..vf7 hold the panel matrix, vf12 the viewport centre, vf13 the window scale, vf14 the
// limits (4095, 4095, depth, f).
void bp_band_grid(GuestContext& c, u32 p, u32 r, u32 g) {
  using namespace vu0;
  GuestFrame frame(c, 16);
  const u32 v = frame.at(0);
  // The columns advance a copy, so p still holds the band's left end when bp_streamed moves it
  // down by r.
  bp_copy(v, p, 16);
  lqc2(c, 15, r);
  lqc2(c, 16, g);
  for (u32 col = 0; col < GRID_COLUMNS; ++col, guest_back_edge(c, 0x1ee830)) {
    lqc2(c, 8, v);
    for (u32 side = 0; side < 2; ++side) {
      // Side 0 is the band's top edge; side 1 adds r to reach its bottom edge.
      if (side == 1) vadd(c, XYZ, 8, 8, 15);
      vmulabc(c, XYZW, 4, 8, BX);
      vmaddabc(c, XYZW, 5, 8, BY);
      vmaddabc(c, XYZW, 6, 8, BZ);
      vmaddbc(c, XYZW, 9, 7, 0, BW);
      vdiv(c, 0, 3, 9, 3);  // Q = 1 / c.w
      vwaitq(c);
      vmulq(c, BP_XY, 10, 9);
      // x and y become distances from the viewport centre in half viewports, so 1 is the right or
      // bottom edge. They are taken before the clamp below, which would hide how far outside a
      // vertex lies.
      vsub(c, BP_XY, 11, 10, 12);
      vmul(c, BP_XY, 11, 11, 13);
      vmr32(c, Z, 11, 9);  // the third lane judged: c.w
      // Compares x, y and c.w with plus and minus f and shifts the older judgements up by six
      // bits. Bit 0x10 is therefore set when c.w is greater than f, the side that is drawn.
      op2(c, VU0_CLIP, XYZ, 11, 14);
      // Held to 0..4095 so that the 12.4 fixed point value fits 16 bits: 4095 * 16 = 65520.
      vmaxbc(c, BP_XY, 10, 10, 0, BX);
      vminibc(c, BP_XY, 10, 10, 14, BX);
      const u32 idx = 2 * col + side, at = GRID + 32 * idx;
      const u32 clip = c.vi[VI_CLIP] & 0xffffff;
      mem_store32(GRID_FLAGS + 4 * idx, clip);
      const f32 qv = q(c);
      bp_qword(at, 0, 0, 0, f32_bits(qv));
      // True when this vertex and the two before it all have c.w beyond f (bits 0x10, 0x400 and
      // 0x10000). Only then does the vertex complete a drawn triangle; otherwise its last word
      // holds the drawing back.
      const bool behind = (clip & 0x10) && (clip & 0x400) && (clip & 0x10000);
      bp_qword(at + 16, u32(fpu_cvt_w(fpu_mul(lane(c, 10, 0), 16.0f))),
               u32(fpu_cvt_w(fpu_mul(lane(c, 10, 1), 16.0f))),
               u32(fpu_cvt_w(fpu_mul(lane(c, 14, 2), 16.0f))), behind ? 0 : ADC_OFF);
    }
    // Side 1 left vf8 on the bottom edge, so the top point is loaded again before the step to the
    // next column.
    lqc2(c, 8, v);
    vadd(c, XYZ, 8, 8, 16);
    sqc2(c, 8, v);
  }
}

void bp_streamed(GuestContext& c, u32 batch, u32 view, u32 t, u32 m, u32 zd) {
  using namespace vu0;
  const u32 w = mem_load16(t + SURFACE_WIDTH), h = mem_load16(t + SURFACE_HEIGHT);
  const u32 n = w >> 6;
  // Widths of 64, 128, 256 and 512 texels cut into whole tiles; others would read past the
  // image (or divide by zero): such a panel is not drawn.
  if (n == 0 || 8 % n != 0) return;
  // The corners are read from the batch's data, inside the quadwords it has.
  if (!db_data_holds(batch, BP_CORNERS_END)) {
    static host::DiagOnce lines(16);
    if (lines.take(batch))
      host::diag("[draw] backdrop batch at %08x: its data (%u quadwords) holds no panel corners: "
                 "not drawn\n",
                 batch, mem_load16(batch + DB_QWORDS));
    return;
  }
  // s is the number of grid columns a tile spans, and n * s is always 8. A 256 x 128 Surface has n
  // = 4, s = 2 and 4 bands.
  const u32 s = 8 / n, bands = h >> 5;
  const u32 data = mem_load32(batch + DB_DATA);
  GuestFrame frame(c, 256);
  const u32 p = frame.at(0), r = frame.at(16), g = frame.at(32), vec = frame.at(48),
            l = frame.at(128);
  const f32 band_scale = fpu_div(1.0f, fpu_cvt_s(s32(bands)));
  const f32 col_scale = fpu_div(1.0f, fpu_cvt_s(s32(n * s)));
  bp_copy(p, data + 32, 16);
  // r is the step from C0 towards C1 for one band, g the step towards C2 for one of eight columns.
  // Their fourth words are left unset, as the grid adds only x, y and z and takes w = 1 from vf0.
  for (u32 i = 0; i < 3; ++i) {
    const f32 c0 = bp_f(data + 32 + 4 * i);
    mem_storef(r + 4 * i, fpu_mul(fpu_sub(bp_f(data + 48 + 4 * i), c0), band_scale));
    mem_storef(g + 4 * i, fpu_mul(fpu_sub(bp_f(data + 64 + 4 * i), c0), col_scale));
  }
  const f32 tile_step = fpu_div(1.0f, fpu_cvt_s(s32(s)));
  const u32 vp = view + VIEW_VIEWPORT;
  const s32 vw = s16(mem_load16(vp)), vh = s16(mem_load16(vp + 2));
  const s32 hw = vw / 2, hh = vh / 2;
  const s32 cx = s16(mem_load16(vp + 12)) + hw, cy = s16(mem_load16(vp + 14)) + hh;
  const f32 f = bp_f(view + VIEW_DEPTH_LIMIT);
  // vf4..vf7 and vf12..vf14 are loaded once for all bands, so no call made between the bands may
  // change them.
  for (u32 r4 = 0; r4 < 4; ++r4) lqc2(c, 4 + r4, m + 16 * r4);
  bp_qword(vec, f32_bits(fpu_cvt_s(cx)), f32_bits(fpu_cvt_s(cy)), 0, 0);
  lqc2(c, 12, vec);
  bp_qword(vec, f32_bits(fpu_div(1.0f, fpu_cvt_s(hw))), f32_bits(fpu_div(1.0f, fpu_cvt_s(hh))), 0,
           0);
  lqc2(c, 13, vec);
  bp_qword(vec, f32_bits(4095.0f), f32_bits(4095.0f), f32_bits(fpu_cvt_s(s32(zd))), f32_bits(f));
  lqc2(c, 14, vec);
  // The local Surface of the 64 x 32 tile area.
  bp_copy(l, t, SURFACE_HEADER_BYTES);
  mem_store16(l + SURFACE_WIDTH, 64);
  mem_store16(l + SURFACE_HEIGHT, 32);
  // The area is acquired at its 32-bit size, 64 * 32 * 4 bytes; the true tile size replaces this
  // afterwards.
  mem_store32(l + SURFACE_IMAGE_BYTES, 8192);
  mem_store8(l + SURFACE_LEVEL_TBW, 1);
  rstate_set_wrap_s(c, 1);
  rstate_emit(c);
  render_tex_acquire(c, l, 1, 0, 0, 0);
  render_tex_bind(c, l, 0, 0);
  texstate_emit(c);
  const bool rgba = mem_load32(t + SURFACE_FORMAT) == 0;
  const u32 tile = rgba ? TILE_BYTES_32 : TILE_BYTES_24;
  mem_store32(l + SURFACE_IMAGE_BYTES, tile);
  // The shared templates are patched for this panel's area and format before they are copied into
  // the packets. The GS address goes in as a count of 256-byte blocks.
  mem_store64(TEMPLATE_BITBLTBUF, u64(mem_load32(l + SURFACE_LEVEL_GS_ADDR) >> 8) << 32 |
                                      (rgba ? 0x0001000000010000ull : 0x0101000001010000ull));
  // Only the 15-bit quadword count changes, 512 for 32-bit tiles or 384 for 24-bit ones; bit 15,
  // the end of packet mark, is kept.
  mem_store16(TEMPLATE_IMAGE_TAG,
              u16((mem_load16(TEMPLATE_IMAGE_TAG) & 0x8000) | ((tile >> 4) & 0x7fff)));
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  u32 q = cxx_vcall<u32>(c, ctx, DPK_OP_RESERVE, 5u);
  bp_qword(q, DMATAG_CNT | 4, 0, 0, 0);
  // Sent once per panel: the transfer's target and 64 x 32 size stay set, so a tile only has to
  // start the transfer again.
  bp_copy(q + 16, TEMPLATE_SETUP, 64);
  cxx_vcall(c, ctx, DPK_OP_COMMIT_TO, q + 80);
  const u32 strip_n = 2 * (s + 1);
  for (u32 b = 0; b < bands; ++b, guest_back_edge(c, 0x1ee830)) {
    bp_band_grid(c, p, r, g);
    for (u32 tc = 0; tc * s < 8; ++tc) {
      // Ends nonzero when every vertex beyond f is outside the same viewport side, or when no
      // vertex is beyond f; the tile is then skipped. Flags 0x11 and 0x12 share no side bit and
      // give 0, so that tile is drawn.
      u32 mask = 0xf;
      for (u32 j = tc * s; j <= tc * s + s; ++j)
        for (u32 side = 0; side < 2; ++side) {
          const u32 flag = mem_load32(GRID_FLAGS + 4 * (2 * j + side));
          if (flag & CLIP_BEHIND) mask &= flag;
        }
      const u32 image = mem_load32(l + SURFACE_LEVEL_DATA);
      if (mask == 0) {
        // Ten quadwords: a tag and four of template, the tag that refers to the image in main
        // memory, then a tag and three of texture flush. The flush follows the image so that the
        // strip doesn't sample the previous tile from the texture cache.
        q = cxx_vcall<u32>(c, ctx, DPK_OP_RESERVE, 10u);
        bp_qword(q, DMATAG_CNT | 4, 0, 0, 0);
        bp_copy(q + 16, TEMPLATE_IMAGE, 64);
        bp_qword(q + 80, (tile >> 4) | DMATAG_REF, image, 0, vifcode_direct(tile >> 4));
        bp_qword(q + 96, DMATAG_CNT | 3, 0, 0, 0);
        bp_copy(q + 112, TEMPLATE_FLUSH, 48);
        cxx_vcall(c, ctx, DPK_OP_COMMIT_TO, q + 160);
        const u32 d = dmapkt_open_cnt(c, ctx, 3 * strip_n + 1, 0, vifcode_direct(3 * strip_n + 1));
        mem_store64(d, u64(strip_n) | GIFTAG_EOP | 3ull << 60);
        mem_store64(d + 8, 0x412);  // ST, RGBAQ, XYZF2
        u32 at = d + 16;
        f32 u = 0.0f;
        for (u32 j = tc * s; j <= tc * s + s; ++j) {
          for (u32 side = 0; side < 2; ++side) {
            const u32 vtx = GRID + 32 * (2 * j + side);
            const f32 qv = bp_f(vtx + 12);
            // S and T are multiplied by 1/w and Q carries 1/w itself, which makes the texture
            // perspective correct.
            bp_qword(at, f32_bits(fpu_mul(u, qv)), f32_bits(side == 0 ? 0.0f : fpu_mul(1.0f, qv)),
                     f32_bits(qv), 0);
            bp_qword(at + 16, 0x80, 0x80, 0x80, 0x80);
            bp_copy(at + 32, vtx + 16, 16);
            // The first column only opens the strip. Without this bit its two vertices would form
            // triangles with the last ones of the strip before.
            if (j == tc * s) mem_store32(at + 44, mem_load32(at + 44) | 0x8000);
            at += 48;
          }
          u = fpu_add(u, tile_step);
        }
        dmapkt_close_cnt(c, ctx, at);
      }
      // Advances for skipped tiles too, since the tiles lie one after another in memory, row by
      // row.
      mem_store32(l + SURFACE_LEVEL_DATA, image + tile);
    }
    for (u32 i = 0; i < 12; i += 4)
      mem_storef(p + i, fpu_add(bp_f(p + i), bp_f(r + i)));
  }
  render_tex_release_b(c, l);
}

}  // namespace backdrop_panel_detail

using namespace backdrop_panel_detail;

u32 rpass_draw_panel(GuestContext& c, u32 node) {
  const u32 batch = mem_load32(node + DN_BATCH), view = mem_load32(node + DN_VIEW);
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  // With the eye as translation, the panel's corners are offsets from the eye, so the backdrop
  // moves with the camera and never comes nearer.
  for (u32 k = 0; k < 12; k += 4) mem_store32(m + 48 + k, mem_load32(view + VIEW_EYE + k));
  mat4_mul_inplace(c, m, view + VIEW_VU1_MATRICES);
  // Set by rpass_material_begin for the batch being drawn; 0 means no texture and takes the
  // prebuilt path.
  const u32 t = mem_load32(RPASS_MATERIAL_SURFACE);
  const u32 zd = bp_depth(c, view);
  if (t != 0 && (mem_load32(t + BP_SURFACE_FLAGS) & BP_STREAMED_FLAG) != 0)
    bp_streamed(c, batch, view, t, m, zd);
  else
    bp_normal(c, batch, view, m, zd);
  return 1;
}
GUEST_FUNCTION(rpass_draw_panel, 0x1ee830)

}  // namespace guest
