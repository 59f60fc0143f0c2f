// Level backdrops: six-face blocks of batch sets relocated and bound once per level load (with
// the tile upload templates of streamed panels), the render state of their draw type, the
// material begin and end of their batches, and the per-frame submission of the visible faces.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"

namespace guest {
namespace backdrops_detail {

constexpr u32 BACKDROP_FACES = 6, TYPE_BACKDROP = 0x0010;
// These are the guest addresses under which the material functions below are registered; the two
// must agree.
constexpr u32 RPASS_MATERIAL_BEGIN = 0x1ee0c0, RPASS_MATERIAL_END = 0x1ee150;
constexpr u32 TEX_BEGIN_FWD = 0x1ef9c0, TEX_END_FWD = 0x1ef9d0;
constexpr u32 BD_STREAMED_FLAG = 1, BD_SURFACE_FLAGS = 120;
constexpr u32 CORNERS = 32;  // the four corner points in a face's VU1 data

void bd_qword(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}
void bd_ad(u32 at, u64 data, u32 reg) {
  mem_store64(at, data);
  mem_store64(at + 8, reg);
}
void bd_tag(u32 at, u64 low, u64 regs) {
  mem_store64(at, low);
  mem_store64(at + 8, regs);
}

}  // namespace backdrops_detail

using namespace backdrops_detail;

// Turns the block's offsets into addresses in place, so it may run only once per loaded block: a
// second run would add base again.
void rpass_backdrop_bind(GuestContext& c, u32 block, u32 base) {
  for (u32 f = 0; f < BACKDROP_FACES; ++f) {
    const u32 set = base + mem_load32(block + 4 * f);
    mem_store32(block + 4 * f, set);
    const u32 batches = base + mem_load32(set + DBS_BATCHES);
    mem_store32(set + DBS_BATCHES, batches);
    const s32 count = s32(mem_load32(set + DBS_COUNT));
    for (s32 j = 0; j < count; ++j, guest_back_edge(c, 0x1ee600)) {
      const u32 b = batches + DB_BYTES * u32(j);
      mem_store32(b + DB_OWNER, set);
      mem_store32(b + DB_DATA, base + mem_load32(b + DB_DATA));
      // The type must be compared here, while it is still an id; dtype_bind_records replaces it
      // with the registry index.
      const bool backdrop = mem_load16(b + DB_TYPE) == TYPE_BACKDROP;
      mem_store32(b + DB_MAT_BEGIN, backdrop ? RPASS_MATERIAL_BEGIN : TEX_BEGIN_FWD);
      mem_store32(b + DB_MAT_END, backdrop ? RPASS_MATERIAL_END : TEX_END_FWD);
      const s32 index = s32(mem_load32(b + DB_MATERIAL));
      // A negative index means the batch has no material of its own.
      mem_store32(b + DB_MATERIAL, index >= 0 ? dtype_lookup_indexed(c, index) : RPASS_NULL_MATERIAL);
    }
    // Comes last because the binding matches batches by their material and material calls, which
    // have to be final by then. With owner set 0 each slot taken is counted without being listed.
    dtype_bind_records(c, set, 0);
  }
}
GUEST_FUNCTION(rpass_backdrop_bind, 0x1ee600)

void rpass_backdrops_bind(GuestContext& c, u32 table, s32 count, u32 base) {
  // Three blocks at +0, +64 and +128, of 4, 4 and 3 quadwords: transfer setup, transfer start with
  // the image tag, and texture flush. Each DIRECT count is its block's length less the quadword
  // that holds the code.
  const u32 t = RPASS_TILE_TEMPLATES;
  bd_qword(t, VIFCODE_FLUSH, 0, 0, vifcode_direct(3));
  bd_tag(t + 16, giftag_ad(2, true), GIFTAG_REGS_AD);
  // The zero is a placeholder that bp_streamed fills in for each panel.
  bd_ad(t + 32, 0, GSR_BITBLTBUF);
  // Width 64 in the low word and height 32 in the high word, the size of one tile.
  bd_ad(t + 48, 0x0000002000000040ull, GSR_TRXREG);
  bd_qword(t + 64, 0, 0, 0, vifcode_direct(3));
  bd_tag(t + 80, giftag_ad(1, false), GIFTAG_REGS_AD);
  bd_ad(t + 96, 0, GSR_TRXDIR);
  // 512 quadwords is a 32-bit tile; bp_streamed rewrites the count for the panel's format.
  bd_tag(t + 112, 512 | GIFTAG_EOP | GIFTAG_FLG_IMAGE, 0);
  bd_qword(t + 128, 0, 0, 0, vifcode_direct(2));
  bd_tag(t + 144, giftag_ad(1, true), GIFTAG_REGS_AD);
  bd_ad(t + 160, 1, GSR_TEXFLUSH);
  mem_store32(RPASS_MATERIAL_SURFACE, 0);
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x1ee1b0)) {
    const u32 block = base + mem_load32(table + 4 * u32(i));
    mem_store32(table + 4 * u32(i), block);
    rpass_backdrop_bind(c, block, base);
  }
}
GUEST_FUNCTION(rpass_backdrops_bind, 0x1ee1b0)

void rpass_type_begin(GuestContext& c) {
  // This push and the texture state push below are undone by rpass_type_end, so the two calls must
  // stay paired.
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_prim_type(c, 4, 0);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  // The destination alpha test is added only in passes after the first, and only while the world
  // count is positive.
  if (s32(mem_load32(DTYPE_PASS)) > 0 && world_count_positive(c) != 0) {
    rstate_set_dest_alpha_test(c, 1);
    rstate_set_dest_alpha_mode(c, 0);
  }
  rstate_emit(c);
  texstate_push(c);
  texstate_set_tfx(c, 1);
  texstate_set_filter(c, 1, 1);
  texstate_emit(c);
  // The program that bp_normal's packets feed and start.
  vu1prog_acquire(c, 10);
}
GUEST_FUNCTION(rpass_type_begin, 0x1ee730)

void rpass_type_end(GuestContext& c) {
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
}
GUEST_FUNCTION(rpass_type_end, 0x1ee7f0)

void rpass_material_begin(GuestContext& c, u32 material) {
  const u32 t = mem_load32(material + MAT_SURFACE);
  if (t == 0) {
    mem_store32(RPASS_MATERIAL_SURFACE, 0);
    rstate_set_texture_enable(c, 0);
    rstate_emit(c);
    return;
  }
  // Recorded before the streamed check, because rpass_draw_panel reads it to choose its path. A
  // streamed Surface is not acquired here, as its tiles go through an area of their own.
  mem_store32(RPASS_MATERIAL_SURFACE, t);
  if ((mem_load32(t + BD_SURFACE_FLAGS) & BD_STREAMED_FLAG) != 0) return;
  render_tex_acquire(c, t, 0, 3, 0, 0);
  render_tex_bind(c, t, 0, 0);
  texstate_emit(c);
}
GUEST_FUNCTION(rpass_material_begin, 0x1ee0c0)

void rpass_material_end(GuestContext& c, u32 material) {
  const u32 t = mem_load32(material + MAT_SURFACE);
  if (t == 0) {
    // Undoes what the begin did in the same case: texturing comes back on after a batch without a
    // Surface, an acquired Surface is released, and a streamed one needs nothing.
    rstate_set_texture_enable(c, 1);
    rstate_emit(c);
  } else if ((mem_load32(mem_load32(RPASS_MATERIAL_SURFACE) + BD_SURFACE_FLAGS) & BD_STREAMED_FLAG) ==
             0) {
    render_tex_release_a(c, t);
  }
  mem_store32(RPASS_MATERIAL_SURFACE, 0);
}
GUEST_FUNCTION(rpass_material_end, 0x1ee150)

void rpass_backdrop_submit(GuestContext& c, u32 block, u32 view) {
  using namespace vu0;
  GuestFrame frame(c, 80);
  const u32 f = frame.at(0), corner = frame.at(64);
  mat4_identity(c, f);
  // The same eye-centred placement as in rpass_draw_panel, so the test sees the corners where the
  // panel will be drawn.
  for (u32 k = 0; k < 12; k += 4) mem_store32(f + 48 + k, mem_load32(view + VIEW_EYE + k));
  mat4_mul_inplace(c, f, view + VIEW_MATRIX);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 4 + r, f + 16 * r);
  const f32 limit = mem_loadf(view + VIEW_DEPTH_LIMIT);
  for (u32 face = 0; face < BACKDROP_FACES; ++face) {
    const u32 set = mem_load32(block + 4 * face);
    // The corners of the set's first batch stand for the whole face.
    const u32 data = mem_load32(mem_load32(set + DBS_BATCHES) + DB_DATA);
    // A face whose batch has no data has no corners to test, nor anything to draw.
    if (data == 0) continue;
    u32 below = 0;
    for (u32 k = 0; k < 4; ++k) {
      lqc2(c, 8, data + CORNERS + 16 * k);
      mat_row(c, 9, 4, 5, 6, 7, 8);
      sqc2(c, 9, corner);
      // Only depth is tested, and a corner exactly at the limit does not count as below it.
      if (mem_loadf(corner + 8) < limit) ++below;
    }
    // One corner at or past the limit is enough to queue the face. Faces off to the side are
    // queued as well; for streamed panels the tile test in bp_streamed drops what lies outside.
    if (below < 4) dtype_process_item(c, set, 0, 0, 0);
  }
}
GUEST_FUNCTION(rpass_backdrop_submit, 0x1ef880)

}  // namespace guest
