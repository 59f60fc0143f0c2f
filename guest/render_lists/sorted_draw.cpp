// The sorted draw: every bucket of the render list whose camera belongs to the pass, its records
// keyed by depth and cut into groups whose depth extents overlap, each group expanded into its
// elements, sorted and drawn from the farthest through VU1; then the alpha-masked blur pass for
// frames whose records wrote the frame alpha.
#include "guest/display/area_pass_kit.h"
#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"

#include "runtime/host/diag.h"

namespace guest {
namespace sorted_draw_detail {

// These words in guest memory carry state from rlist_draw_sorted to rlist_draw_group. The SD_LAST_
// words remember what was sent last, so that elements in a row with the same material, blend mode
// or matrix send it once.
constexpr u32 SD_EMITTED = 0x399bf0, SD_LAST_MATERIAL = 0x399bf4, SD_DEPTH_OFFSET = 0x399bf8,
              SD_CAMERA = 0x399bfc, SD_LAST_MATRIX = 0x399c00, SD_DISTINCT_COUNT = 0x399c04,
              SD_ARRAY_A = 0x399218, SD_ARRAY_B = 0x39921c, SD_DEPTH_SCALE = 0x399220,
              SD_LAST_BLEND = 0x399224;
constexpr u32 SD_VIEW_MATRIX = 0x40c400, SD_ELEMENT_MATRIX = 0x40c480, SD_DISTINCT = 0x40c4c0;
constexpr u32 SD_DISTINCT_MAX = 16;
// SD_RAM_A and SD_RAM_B are 0x2000 bytes apart, room for 512 records of 16 bytes. The links run up
// to SD_VIEW_MATRIX at 0x40c400, 8 bytes for each of 512 elements, so SD_ELEMENT_MAX cannot grow
// without moving these blocks.
constexpr u32 SD_ELEMENT_LINKS = 0x40b400, SD_RAM_A = 0x407400, SD_RAM_B = 0x409400;
constexpr u32 SD_ELEMENT_MAX = 512, SD_SCRATCH_ROOM = 15856;
constexpr u32 SD_BLEND_PACKET_TABLE = 0x35de10;  // game data: the packet of each blend mode
// The value of SD_LAST_BLEND before any mode is sent; an element with any other mode then sends
// its packet.
constexpr u32 SD_NO_BLEND = 8;
// Record keys count depth in steps of 1/36, so depths beyond about 1820 (65535 / 36) share the top
// key.
constexpr f32 SD_KEY_SCALE = 36.0f, SD_KEY_MAX = 65535.0f;
constexpr u32 SD_OFFSET_FACTOR = 0x3f666666, SD_RANGE_SCALE = 0x4779999a;  // 0.9, 63897.6

// x*r0 + y*r1 + z*r2 + r3 of the matrix at m (the point's fourth float not read), on VU0.
void sd_transform(GuestContext& c, u32 m, u32 point, u32 out) {
  using namespace vu0;
  for (u32 r = 0; r < 4; ++r) lqc2(c, 4 + r, m + 16 * r);
  // The point is in a register before anything is stored, so out may be the same address as point;
  // rlist_draw_sorted relies on that for its centre.
  lqc2(c, 8, point);
  vmulabc(c, XYZW, 4, 8, BX);
  vmaddabc(c, XYZW, 5, 8, BY);
  vmaddabc(c, XYZW, 6, 8, BZ);
  // The w of VU0 register 0 is the constant 1, so this adds the translation row whatever the
  // point's own w is.
  vmaddbc(c, XYZW, 9, 7, 0, BW);
  sqc2(c, 9, out);
}

// The clamp comes before the narrowing: a depth behind the camera gets key 0, where a plain cast
// of -1 would give 65535 and sort it as the farthest.
u16 sd_key(f32 v) { return u16(fpu_cvt_w(fpu_min(fpu_max(v, 0.0f), SD_KEY_MAX))); }

// The A+D packet of the full-area passes, in the VIF1 context.
void sd_frame(u32 gs_addr, u32 width, u32 psm) {
  // The base goes in as units of 8192 bytes and the width as units of 64 pixels, so 256 becomes 4.
  // The mask bits stay 0, so colour and alpha are both written.
  direct_pkt_ad(GSR_FRAME_1, u64((gs_addr / 8192) & 0x1ff) | u64((width / 64) & 0x3f) << 16 |
                                 u64(psm & 0x3f) << 24);
}
u64 sd_tex0(u32 gs_addr, u32 width, u32 psm, u32 tw, u32 th) {
  // Bit 34 takes alpha from the texture and bit 35 selects decal, so texels arrive unchanged by
  // any vertex colour. The base counts units of 256 bytes; tw and th are log2 sizes.
  return u64((gs_addr / 256) & 0x3fff) | u64((width / 64) & 0x3f) << 14 | u64(psm & 0x3f) << 20 |
         u64(tw & 0xf) << 26 | u64(th & 0xf) << 30 | 1ull << 34 | 1ull << 35;
}
// Coordinates are in sixteenths, for sd_xy too: 8 is half a texel and 1024 is 64 texels.
u64 sd_uv(u32 u, u32 v) { return u64(u & 0x3fff) | u64(v & 0x3fff) << 16; }
u64 sd_xy(u32 x, u32 y) { return u64(x & 0xffff) | u64(y & 0xffff) << 16; }
// Rounds up to the power of two that TEX0 needs: 640 gives 639, which has ten bits, hence a size
// of 1024. The sizes 0 and 1 give 0.
u32 sd_log2_ceil(u32 n) { return n < 2 ? 0 : tex_bit_length(n - 1); }

// Shrinks the draw Surface into a 256 x 128 work Surface and stretches it back over the screen
// where the blurred alpha is above 0.
void sd_blur_pass(GuestContext& c) {
  using namespace area_pass_kit;
  // Both states are saved here and restored at the end, so the pass leaves the caller's settings
  // as they were.
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_viewport(c, 256, 128, 3);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  GuestFrame frame(c, SURFACE_HEADER_BYTES);
  const u32 work = frame.at(0);
  surface_init(c, work, 1, 256, 128, 0);
  render_tex_acquire(c, work, 1, 0, 0, 0);
  const f32 dw = mem_loadf(DISP_WIDTH_F), dh = mem_loadf(DISP_HEIGHT_F);
  const u32 draw_gs = mem_load32(DISP_BACK + SURFACE_LEVEL_GS_ADDR);
  const u32 draw_width = mem_load16(DISP_BACK + SURFACE_WIDTH);
  const u32 draw_psm = surface_format_psm(s32(mem_load32(DISP_BACK + SURFACE_FORMAT)));
  // Read only after render_tex_acquire, since the work Surface needs its place in GS memory before
  // it can be a target or a texture.
  const u32 work_gs = mem_load32(work + SURFACE_LEVEL_GS_ADDR);
  const u32 work_psm = surface_format_psm(s32(mem_load32(work + SURFACE_FORMAT)));
  const u32 height = u32(fpu_cvt_w(dh));
  // Shrink.
  direct_pkt_open(c);
  sd_frame(work_gs, 256, work_psm);
  // The draw Surface was a render target until now; without the flush the GS could sample stale
  // texels from its texture buffer.
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, sd_tex0(draw_gs, draw_width, draw_psm,
                                    sd_log2_ceil(u32(fpu_cvt_w(dw))), sd_log2_ceil(height)));
  direct_pkt_ad(GSR_TEX1_1, PASS_TEX1_BILINEAR);
  // One sprite for each 64 columns of the screen: a width of 640 gives 10 strips, each 25.6 pixels
  // wide in the 256-pixel target.
  const u32 strips = ap_sprites_in_room(u32(fpu_cvt_w(fpu_div(dw, 64.0f))), 4, 4);
  const f32 step = fpu_div(256.0f, fpu_cvt_s(s32(strips)));
  f32 x = 0.0f;
  for (u32 i = 0; i < strips; ++i) {
    const f32 next = fpu_add(x, step);
    direct_pkt_ad(GSR_UV, sd_uv(1024 * i + 8, 8));
    // XYZ3 stores the first corner without drawing, and the XYZ2 below completes the sprite. The
    // UVs sit half a texel inside the strip, so that filtering stays within it.
    direct_pkt_ad(GSR_XYZ3, sd_xy(u32(fpu_cvt_w(fpu_mul(16.0f, x))), 0));
    direct_pkt_ad(GSR_UV, sd_uv(1024 * (i + 1) - 8, 16 * height - 8));
    direct_pkt_ad(GSR_XYZ2, sd_xy(u32(fpu_cvt_w(fpu_mul(16.0f, next))), 0x800));
    // The next strip starts from the very value this one ended on, so both truncate to the same
    // edge and leave no gap or overlap.
    x = next;
  }
  direct_pkt_close(c);
  // Only pixels whose blurred alpha is greater than 0 pass, which keeps the rest of the screen
  // untouched. The state must be emitted before the stretch packet is opened.
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, 0);
  rstate_set_viewport(c, fpu_cvt_w(dw), s32(height), 3);
  rstate_emit(c);
  // Stretch.
  direct_pkt_open(c);
  sd_frame(draw_gs, u32(fpu_cvt_w(fpu_div(dw, 64.0f))) * 64, draw_psm);
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, sd_tex0(work_gs, 256, work_psm, 8, 7));
  direct_pkt_ad(GSR_TEX1_1, PASS_TEX1_BILINEAR);
  // Four strips of 64 texels cover the 256-texel work Surface; on a 640-pixel screen each becomes
  // 160 pixels wide.
  const f32 wide = fpu_div(dw, 4.0f);
  x = 0.0f;
  for (u32 j = 0; j < 4; ++j) {
    const f32 next = fpu_add(x, wide);
    direct_pkt_ad(GSR_UV, sd_uv(1024 * j + 8, 8));
    direct_pkt_ad(GSR_XYZ3, sd_xy(u32(fpu_cvt_w(fpu_mul(16.0f, x))), 0));
    direct_pkt_ad(GSR_UV, sd_uv(1024 * (j + 1) - 8, 0x7f8));
    direct_pkt_ad(GSR_XYZ2, sd_xy(u32(fpu_cvt_w(fpu_mul(16.0f, next))), 16 * height));
    x = next;
  }
  direct_pkt_close(c);
  // The Surface header lives in this function's guest frame, so it has to be released before the
  // function returns.
  render_tex_release_b(c, work);
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
}

}  // namespace sorted_draw_detail

using namespace sorted_draw_detail;

// Draws records first to end - 1 as one depth-sorted set of elements; total is the sum of their
// element counts and only chooses where the arrays go. The caller must already have set the view
// matrix, camera, depth offset and depth scale, and sorted the records.
void rlist_draw_group(GuestContext& c, u32 records, s32 first, s32 end, u32 total) {
  using namespace vu0;
  u32 a = RLIST_SORT_SCRATCH, b = SD_RAM_B;
  // Both arrays fit in the scratch area up to 495 elements (15840 bytes), with b right behind a.
  // From 496 to 990 only a stays there, and from 991 both are in RAM.
  if (total * 32 < SD_SCRATCH_ROOM)
    b = RLIST_SORT_SCRATCH + 16 * total;
  else if (total * 16 >= SD_SCRATCH_ROOM)
    a = SD_RAM_A;
  mem_store32(SD_ARRAY_A, a);
  mem_store32(SD_ARRAY_B, b);
  const f32 f1 = mem_loadf(SD_DEPTH_SCALE), fg = mem_loadf(SD_DEPTH_OFFSET);
  GuestFrame frame(c, 32);
  const u32 v = frame.at(0), p = frame.at(16);
  // Packs the key formula for VU0: x and y are the limits 0 and 65535, z is -scale x offset and w
  // is the scale, so a key is (depth - offset) x scale.
  mem_storef(v, 0.0f);
  mem_storef(v + 4, SD_KEY_MAX);
  mem_storef(v + 8, fpu_neg(fpu_mul(f1, fg)));
  mem_storef(v + 12, f1);
  u32 emitted = 0;
  mem_store32(SD_EMITTED, 0);
  // Records run from nearest to farthest, so when the 512 elements are used up it is the farthest
  // that are dropped.
  for (s32 i = first; i < end && emitted < SD_ELEMENT_MAX; ++i) {
    const u32 r = records + RLR_BYTES * u32(i), link = mem_load32(r + RLR_LINK);
    const u32 batch = mem_load32(r + RLR_BATCH), s = mem_load32(batch + DB_PARAMS);
    const u32 w = mem_load32(link + RLK_MATRIX);
    u32 m = SD_VIEW_MATRIX;
    if (w != 0) {
      // The product is made in a copy, because the multiplication overwrites its first operand and
      // the record's own matrix is uploaded later. With no matrix the centres go through the view
      // matrix alone.
      for (u32 k = 0; k < 64; k += 4) mem_store32(SD_ELEMENT_MATRIX + k, mem_load32(w + k));
      mat4_mul_inplace(c, SD_ELEMENT_MATRIX, SD_VIEW_MATRIX);
      m = SD_ELEMENT_MATRIX;
    }
    const s32 count = s32(mem_load32(s + ES_COUNT));
    for (s32 j = 0; j < count; ++j, guest_back_edge(c, 0x1eb140)) {
      if (emitted == SD_ELEMENT_MAX) break;
      const u32 e = emitted++;
      mem_store32(SD_EMITTED, emitted);
      const u32 element = a + RLR_BYTES * e, elink = SD_ELEMENT_LINKS + RLK_BYTES * e;
      sd_transform(c, m, s + ES_CENTRES + 16 * u32(j), p);
      lqc2(c, 9, p);
      lqc2(c, 10, v);
      vmulabc(c, Z, 10, 0, BW);
      vmaddbc(c, Z, 11, 9, 10, BW);
      vmaxbc(c, Z, 11, 11, 10, BX);
      vminibc(c, Z, 11, 11, 10, BY);
      mem_store16(element + RLR_KEY, u16(fpu_cvt_w(lane(c, 11, 2))));
      mem_store8(element + RLR_FLAGS, mem_load8(r + RLR_FLAGS));
      mem_store8(element + RLR_BLEND, mem_load8(s + ES_BLEND));
      mem_store32(element + RLR_BATCH, batch);
      mem_store16(element + RLR_QWORDS, ES_ELEMENT_QWORDS);
      // Each element has its own link because its data address differs. The link keeps the
      // original matrix, not the product with the view, since the upload takes camera and matrix
      // separately.
      mem_store32(element + RLR_LINK, elink);
      mem_store32(elink + RLK_MATRIX, w);
      mem_store32(elink + RLK_DATA, s + ES_CENTRES + mem_load32(s + ES_DATA_OFFSET) +
                                        ES_ELEMENT_DATA_BYTES * u32(j));
    }
  }
  // The sorted result has to end up in a, which the draw loop reads; b is just working space.
  rlist_sort(c, a, b, s32(emitted));
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD), camera = mem_load32(SD_CAMERA);
  for (s32 k = s32(emitted) - 1; k >= 0; --k, guest_back_edge(c, 0x1eb140)) {
    const u32 element = a + RLR_BYTES * u32(k), d = mem_load32(element + RLR_BATCH);
    const u32 material = mem_load32(d + DB_MATERIAL);
    if (material != mem_load32(SD_LAST_MATERIAL)) {
      const u32 texture = mem_load32(material + MAT_SURFACE);
      // A material without a Surface binds nothing, so the texture bound before it stays in use.
      if (texture != 0) render_tex_bind(c, texture, 0, 0);
      mem_store32(SD_LAST_MATERIAL, material);
    }
    const s32 mode = s8(mem_load8(element + RLR_BLEND));
    if (mode != s32(mem_load32(SD_LAST_BLEND))) {
      mem_store32(SD_LAST_BLEND, u32(mode));
      // A mode outside the table, negative ones included, sends nothing and leaves the previous
      // blending in force, yet is remembered as the last mode.
      const u32 packet =
          mode >= 0 && mode < s32(RLIST_BLEND_MODES) ? mem_load32(SD_BLEND_PACKET_TABLE + 4 * u32(mode)) : 0;
      // A table word of 0 names no packet: the DMA would read the page at address 0.
      if (packet != 0) {
        // The FLUSH makes VIF1 wait for the elements already under way, so they are not drawn with
        // the new blend mode. The packet is referenced, not copied, so it must stay intact until
        // the DMA has read it.
        dmapkt_add_ref(c, vif1, packet, 3, VIFCODE_FLUSH, vifcode_direct(3));
      } else if (mode >= 0 && mode < s32(RLIST_BLEND_MODES)) {
        static host::DiagLimit limit(4);
        if (limit.take())
          host::diag("[render] sorted draw: blend mode %d has no packet: none sent\n", mode);
      }
    }
    const u32 elink = mem_load32(element + RLR_LINK), w = mem_load32(elink + RLK_MATRIX);
    if (w != mem_load32(SD_LAST_MATRIX)) {
      mem_store32(SD_LAST_MATRIX, w);
      if (w == 0)
        draw_vu1_upload_matrix3(c, camera);
      else
        draw_vu1_upload_matrix2(c, camera, w);
    }
    draw_vu1_call_table(c, s32(mem_load16(d + DB_PROGRAM)), mem_load32(elink + RLK_DATA),
                        u32(mem_load16(element + RLR_QWORDS)), s32(s8(mem_load8(element + RLR_FLAGS))));
  }
}
GUEST_FUNCTION(rlist_draw_group, 0x1eb140)

void rlist_draw_sorted(GuestContext& c, u32 pass) {
  const bool alpha = mem_load8(RLIST_ALPHA_WRITTEN) != 0;
  // Must come before any drawing: with alpha at 0 everywhere, the alpha test of sd_blur_pass later
  // passes only around what the records wrote.
  if (alpha) draw2d_fill_strips(c, DISP_BACK, 0x00ffffff, 0, 0, 0, 0);
  mem_store32(SD_LAST_MATERIAL, 0);
  mem_store32(SD_LAST_MATRIX, 0);
  mem_store32(SD_CAMERA, 0);
  mem_store32(SD_LAST_BLEND, SD_NO_BLEND);
  // The extremes start inverted so that the first record replaces both. They are set once per
  // call, so the range of a later bucket also spans the earlier ones.
  f32 zmin = f32_from_bits(0x7f7fffff), zmax = f32_from_bits(0xff7fffff), rmax = 0.0f;
  GuestFrame frame(c, 32);
  const u32 centre = frame.at(0), out = frame.at(16);
  const u32 used = mem_load32(RLIST_USED);
  for (u32 bi = 0; bi < used && bi < RLIST_BUCKET_COUNT; ++bi) {
    mem_store32(SD_CAMERA, 0);
    const u32 bucket = RLIST_BUCKETS + RLIST_BUCKET_BYTES * bi, cam = mem_load32(bucket + RB_KEY);
    const s32 n = s32(mem_load32(bucket + RB_COUNT));
    if (mem_load32(cam + VIEW_PASS) != pass || n == 0) continue;
    const u32 records = bucket + RB_RECORDS;
    const s32 count = n < s32(RLIST_RECORD_MAX) ? n : s32(RLIST_RECORD_MAX);
    mem_store32(SD_LAST_MATERIAL, 0);
    mem_store32(SD_DISTINCT_COUNT, 0);
    // Each distinct material gets one mat_begin however many records use it, and the table built
    // here gives the matching mat_end calls after the bucket is drawn.
    for (s32 i = 0; i < count; ++i) {
      const u32 m = mem_load32(mem_load32(records + RLR_BYTES * u32(i) + RLR_BATCH) + DB_MATERIAL);
      const u32 distinct = mem_load32(SD_DISTINCT_COUNT);
      bool seen = false;
      for (u32 k = 0; k < distinct && !seen; ++k) seen = mem_load32(SD_DISTINCT + 4 * k) == m;
      // The table's 16 slots end at the blend packets: further materials are not set up.
      if (seen || distinct >= SD_DISTINCT_MAX) continue;
      mem_store32(SD_DISTINCT + 4 * distinct, m);
      mem_store32(SD_DISTINCT_COUNT, distinct + 1);
      mat_begin(c, m, 0);
    }
    mem_store32(SD_CAMERA, cam);
    disp_scissor_from_rect(c, cam + VIEW_VIEWPORT, 1);
    draw_vu1_upload_matrix(c, cam);
    // rlist_draw_group uses this copy for the element centres too, so it must be in place before
    // the first group.
    for (u32 k = 0; k < 64; k += 4) mem_store32(SD_VIEW_MATRIX + k, mem_load32(cam + VIEW_MATRIX + k));
    for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x1eb590)) {
      const u32 r = records + RLR_BYTES * u32(i), link = mem_load32(r + RLR_LINK);
      const u32 s = mem_load32(mem_load32(r + RLR_BATCH) + DB_PARAMS);
      for (u32 k = 0; k < 16; k += 4) mem_store32(centre + k, mem_load32(s + ES_CENTRE + k));
      const u32 w = mem_load32(link + RLK_MATRIX);
      if (w != 0) {
        for (u32 k = 0; k < 64; k += 4) mem_store32(SD_ELEMENT_MATRIX + k, mem_load32(w + k));
        sd_transform(c, SD_ELEMENT_MATRIX, centre, centre);
      }
      mat4_transform_point_persp(c, out, SD_VIEW_MATRIX, centre);
      const f32 z = mem_loadf(out + 8), radius = mem_loadf(s + ES_RADIUS);
      zmin = fpu_min(zmin, z);
      zmax = fpu_max(zmax, z);
      rmax = fpu_max(rmax, radius);
      mem_store16(r + RLR_KEY, sd_key(fpu_mul(SD_KEY_SCALE, z)));
      // The radius uses the same scale as the key so that the two can be added and compared: depth
      // 100 with radius 2 gives 3600 and 72.
      mem_store16(r + RLR_RADIUS, u16(fpu_cvt_w(fpu_mul(SD_KEY_SCALE, radius))));
    }
    const f32 fg = fpu_mul(f32_from_bits(SD_OFFSET_FACTOR), fpu_sub(zmin, rmax));
    zmax = fpu_add(zmax, rmax);
    mem_storef(SD_DEPTH_OFFSET, fg);
    // Spreads element keys over the range in use. With zmin 110, zmax 200 and rmax 10, the offset
    // is 90 and the far end 210, so the scale is 532.48: depth 210 gets 63897 and depth 100 gets
    // 5324.
    mem_storef(SD_DEPTH_SCALE, fpu_div(f32_from_bits(SD_RANGE_SCALE), fpu_sub(zmax, fg)));
    const u32 temp = u32(count) * 16 < SD_SCRATCH_ROOM ? RLIST_SORT_SCRATCH : SD_RAM_B;
    mem_store32(SD_ARRAY_B, temp);
    rlist_sort(c, records, temp, count);
    const auto key = [&](s32 i) { return s32(mem_load16(records + RLR_BYTES * u32(i) + RLR_KEY)); };
    const auto radius = [&](s32 i) {
      return s32(mem_load16(records + RLR_BYTES * u32(i) + RLR_RADIUS));
    };
    const auto elements = [&](s32 i) {
      return mem_load32(mem_load32(mem_load32(records + RLR_BYTES * u32(i) + RLR_BATCH) + DB_PARAMS) +
                        ES_COUNT);
    };
    s32 end = count;
    bool open = false;
    u32 total = 0;
    // Walks from the farthest record, cutting wherever a record's near edge clears its nearer
    // neighbour's far edge. For keys 1000, 1100 and 3600 with radius 72, 3528 is not below 1172,
    // so the last is drawn alone; 1028 is below 1072, so the first two share a group.
    for (s32 i = count - 1; i >= 1; --i, guest_back_edge(c, 0x1eb590)) {
      total += elements(i);
      if (key(i) - radius(i) < key(i - 1) + radius(i - 1)) {
        if (!open) {
          open = true;
          end = i + 1;
        }
      } else {
        rlist_draw_group(c, records, i, open ? end : i + 1, total);
        open = false;
        end = i;
        total = 0;
      }
    }
    // Record 0 has no nearer neighbour to test, so the loop stops before it and the remaining
    // group is drawn here. A bucket with a single record comes straight to this point.
    total += elements(0);
    rlist_draw_group(c, records, 0, end, total);
    const u32 distinct = mem_load32(SD_DISTINCT_COUNT);
    for (u32 k = 0; k < distinct && k < SD_DISTINCT_MAX; ++k)
      mat_end(c, mem_load32(SD_DISTINCT + 4 * k));
    mem_store32(SD_LAST_MATERIAL, 0);
    mem_store32(SD_CAMERA, 0);
  }
  // Runs after all buckets of the pass, since it blurs the finished frame and needs the alpha of
  // every record drawn.
  if (alpha) sd_blur_pass(c);
}
GUEST_FUNCTION(rlist_draw_sorted, 0x1eb590)

}  // namespace guest
