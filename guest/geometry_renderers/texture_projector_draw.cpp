// Module b's drawing callbacks for draw type 0x1038: render and texture state around all copies
// of a pass, the projector texture around each copy's batch, and the per-draw upload of the
// projector's matrix (with the integer intensity in the w of its last row) for VU1 entry 0x32.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/draw_methods/draw_items.h"
#include "runtime/host/diag.h"

namespace guest {
namespace texture_projector_draw_detail {

constexpr u32 B_UNPACK_4 = 0x6c04c000, B_MSCAL_32 = 0x14000032;
constexpr u32 B_TEXREC_SURFACE = 4;
constexpr s8 B_MATRIX_MODE_OBJECT = 4;

}  // namespace texture_projector_draw_detail

void vu1draw_b_type_begin(GuestContext& c) {
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 0, 1, 0);
  rstate_set_prim_type(c, 4, 0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_ref(c, 0);
  rstate_set_alpha_method(c, 6);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_b_type_begin, 0x253f40)

void vu1draw_b_type_end(GuestContext& c) {
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
  mem_store32(B_COPY_COUNT, 0);
}
GUEST_FUNCTION(vu1draw_b_type_end, 0x2541b0)

void vu1draw_b_batch_begin(GuestContext& c, u32 texture_record) {
  const u32 tex = mem_load32(texture_record + texture_projector_draw_detail::B_TEXREC_SURFACE);
  render_tex_acquire(c, tex, TEX_POOL_TRANSIENT, 3, 0, 0);
  render_tex_bind(c, tex, 0, 0);
  texstate_set_filter(c, 1, 1);
  texstate_set_tfx(c, 0);
  texstate_emit(c);
}
GUEST_FUNCTION(vu1draw_b_batch_begin, 0x253fd0)

void vu1draw_b_batch_end(GuestContext& c, u32 texture_record) {
  render_tex_release_a(c, mem_load32(texture_record + texture_projector_draw_detail::B_TEXREC_SURFACE));
}
GUEST_FUNCTION(vu1draw_b_batch_end, 0x2541a0)

// A copy names its projector by the signed byte its element holds; an index past the five
// (another batch of the copies' type, whose +0 names its own set) would read a matrix up to 127
// records either side of them: such a batch is not drawn (it answers 1), with a line for each of
// the first 16 of a run.
u32 vu1draw_b_upload_projector(GuestContext& c, u32 record) {
  using namespace texture_projector_draw_detail;
  const u32 batch = mem_load32(record + RREC_BATCH);
  const u32 element = mem_load32(batch + DBATCH_OWNER);
  const s32 k = s8(mem_load8(element + DELEM_PROJECTOR));
  if (k < 0 || u32(k) >= B_PROJECTOR_COUNT) {
    static host::DiagOnce lines(16);
    if (lines.take(batch))
      host::diag("[draw] projector copy at %08x: its projector %d is none of the %u: not drawn\n",
                 batch, k, B_PROJECTOR_COUNT);
    return 1;
  }
  const u32 p = B_PROJECTORS + TPROJ_BYTES * u32(k);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 d = dmapkt_open_cnt(c, ctx, 5, 0, B_UNPACK_4);
  if (s8(mem_load8(record + RREC_MATRIX_MODE)) == B_MATRIX_MODE_OBJECT) {
    const u32 m = mem_load32(record + RREC_ITEM);
    for (u32 i = 0; i < 4; ++i) geo_copy_qword(d + 16 * i, m + 16 * i);
    mat4_mul_inplace(c, d, p + TPROJ_MATRIX);
  } else {
    for (u32 i = 0; i < 4; ++i) geo_copy_qword(d + 16 * i, p + TPROJ_MATRIX + 16 * i);
  }
  mem_store32(d + 60, u32(fpu_cvt_w(fpu_mul(128.0f, mem_loadf(p + TPROJ_INTENSITY)))));
  geo_qword(d + 64, B_MSCAL_32, 0, 0, 0);
  dmapkt_close_cnt(c, ctx, d + 80);
  return 0;
}
GUEST_FUNCTION(vu1draw_b_upload_projector, 0x254040)

}  // namespace guest
