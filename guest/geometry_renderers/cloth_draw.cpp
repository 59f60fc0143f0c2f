// Module a's drawing: per view, VU1 program 8 with one block of camera and light constants, then
// every sheet that passes the view test streamed as quads (four vertices of position, normal and
// texture coordinates) in batches of at most five, each continuing the program with MSCNT.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/geometry.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace cloth_draw_detail {

// The 0x08 in the constants' UNPACK is its quadword count: the 10 quadwords of that packet less
// the UNPACK's own and the closing MSCAL's. The batch code leaves its count at 0 because
// a_batch_open adds it.
constexpr u32 A_UNPACK_CONSTANTS = 0x6c084000, A_UNPACK_BATCH = 0x6c00c000;
constexpr u32 A_CONSTANT_QWORDS = 10, A_MAX_QUADS = 5, A_MAX_BATCH_QWORDS = 63;
constexpr u32 A_QUAD_QWORDS = 12, A_VERTEX_BYTES = 48;
constexpr u32 A_GIF_TAG_LOW = 0x00008000, A_GIF_TAG_HIGH_WORD = 0xc0000000;
// Twelve 4-bit register numbers, low nibble first: ST, RGBAQ, XYZF2 for each of four vertices, so
// one loop of the tag is one quad.
constexpr u8 A_GIF_REGS[6] = {0x21, 0x14, 0x42, 0x21, 0x14, 0x42};
constexpr u32 LIGHTSET_DIRECTION = 16, LIGHTSET_COLOUR = 80, TEXHOLDER_SURFACE = 20;

// A light-set colour x 128, w 128.0.
void a_colour(u32 at, u32 set) {
  // The GS takes 128 as full vertex colour, so a component of 0.5 is sent as 64.
  for (u32 i = 0; i < 3; ++i) mem_storef(at + 4 * i, fpu_mul(128.0f, mem_loadf(set + LIGHTSET_COLOUR + 4 * i)));
  mem_storef(at + 12, 128.0f);
}

// A batch's quad count and size in qwords for `quads` still to send.
void a_batch_size(s32 quads, u32& n, u32& size) {
  n = u32(quads);
  // The 3 are the UNPACK, the GIF tag and the closing MSCNT quadword.
  size = A_QUAD_QWORDS * u32(quads) + 3;
  // Five quads give 63 and pass; six would give 75, so the batch is cut to 5 quads and the caller
  // sends the rest in later ones.
  if (!(s32(size) < 65)) n = A_MAX_QUADS, size = A_MAX_BATCH_QWORDS;
}

// Opens a batch: UNPACK of the rest relative to the double buffer, then the GIF tag.
u32 a_batch_open(GuestContext& c, u32 ctx, u32 n, u32 size) {
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, size);
  // The count leaves out the UNPACK's own quadword and the closing MSCNT: a full batch unpacks 61,
  // the tag and 60 of vertices.
  geo_qword(p, 0, 0, 0, A_UNPACK_BATCH + ((size - 2) << 16));
  // Cleared first because the stores below leave the tag's last two bytes unwritten.
  geo_qword(p + 16, 0, 0, 0, 0);
  mem_store32(p + 16, A_GIF_TAG_LOW + n);
  mem_store32(p + 20, A_GIF_TAG_HIGH_WORD);
  for (u32 i = 0; i < 6; ++i) mem_store8(p + 24 + i, A_GIF_REGS[i]);
  return p + 32;
}

// One vertex: position, normal, (u, v, 1.0, 0).
void a_vertex(u32 at, u32 particle) {
  // The normal is the one vu1draw_a_sheet_step summed and normalized, so a sheet is stepped before
  // it is drawn.
  geo_copy_qword(at, particle + CPART_POSITION);
  geo_copy_qword(at + 16, particle + CPART_NORMAL);
  mem_store32(at + 32, mem_load32(particle + CPART_U));
  mem_store32(at + 36, mem_load32(particle + CPART_V));
  mem_storef(at + 40, 1.0f);
  mem_store32(at + 44, 0);
}

}  // namespace cloth_draw_detail

void vu1draw_a_sheet_packets(GuestContext& c, u32 sheet, u32) {
  using namespace cloth_draw_detail;
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // A grid of W by H particles has one quad fewer each way: 4 by 4 gives 9 quads, sent as batches
  // of 5 and 4.
  const s32 quads = (s32(mem_load32(sheet + CSHEET_W)) - 1) * (s32(mem_load32(sheet + CSHEET_H)) - 1);
  u32 n = 0, size = 0;
  a_batch_size(quads, n, size);
  u32 at = a_batch_open(c, ctx, n, size);
  u32 in_batch = 0;
  s32 emitted = 0;
  const u32 parts = mem_load32(sheet + CSHEET_PARTICLES);
  for (s32 col = 0; col < s32(mem_load32(sheet + CSHEET_W)) - 1; ++col, guest_back_edge(c, 0x252db0)) {
    for (s32 row = 0; row < s32(mem_load32(sheet + CSHEET_H)) - 1; ++row, guest_back_edge(c, 0x252db0)) {
      // A full batch is closed only when another quad is waiting, so the last one is left for the
      // close after the loops, which adds a FLUSH.
      if (in_batch == n) {
        geo_qword(at, VIFCODE_MSCNT, 0, 0, 0);
        cxx_vcall(c, ctx, DPK_OP_CLOSE, at + 16);
        // Counted before the next size is taken, since a_batch_size needs the quads still to send.
        emitted += s32(n);
        a_batch_size(quads - emitted, n, size);
        at = a_batch_open(c, ctx, n, size);
        in_batch = 0;
      }
      // Particles are stored row by row, so k + 1 is the next column and k + w the next row. The
      // corner order matches the two triangles vu1draw_a_sheet_step takes its normals from.
      const s32 w = s32(mem_load32(sheet + CSHEET_W)), k = row * w + col;
      const s32 corners[4] = {k, k + 1, k + w, k + w + 1};
      for (u32 v = 0; v < 4; ++v)
        a_vertex(at + A_VERTEX_BYTES * v, parts + CPART_BYTES * u32(corners[v]));
      at += 16 * A_QUAD_QWORDS;
      ++in_batch;
    }
  }
  geo_qword(at, VIFCODE_MSCNT, VIFCODE_FLUSH, 0, 0);
  // The end address must agree with the size given at the open: 2 quadwords of header, 12 per quad
  // and this last one.
  cxx_vcall(c, ctx, DPK_OP_CLOSE, at + 16);
}
GUEST_FUNCTION(vu1draw_a_sheet_packets, 0x252db0)

void vu1draw_a_draw(GuestContext& c, u32 camera) {
  using namespace cloth_draw_detail;
  // Leaves before anything is acquired or pushed, so there is no state to restore.
  if (mem_load32(A_SHEET_COUNT) == 0) return;
  vu1prog_acquire(c, A_PROGRAM);
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 4, 0);
  rstate_set_texture_enable(c, 1);
  rstate_set_gouraud(c, 1);
  rstate_set_blend_enable(c, 0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, 0);
  rstate_emit(c);

  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, A_CONSTANT_QWORDS);
  geo_qword(p, 0, 0, 0, A_UNPACK_CONSTANTS);
  for (u32 i = 0; i < 4; ++i) geo_copy_qword(p + 16 + 16 * i, camera + GCAM_SCREEN + 16 * i);
  const u32 a = lightset_table_a(c), b = lightset_table_b(c);
  a_colour(p + 80, a);
  // Only the first light set gives a direction; the second adds just its colour. The vector is
  // normalized in a register and the set itself stays as it was.
  vu0::lqc2(c, 1, a + LIGHTSET_DIRECTION);
  vu0::normalize_xyz(c, 1, 3);
  vu0::sqc2(c, 1, p + 96);
  a_colour(p + 112, b);
  geo_qword(p + 128, 0, 0, 0, mem_load32(camera + GCAM_WORD0));
  // Starts the program on the constants. The sheets' batches only continue it with MSCNT, so this
  // packet has to go before them.
  geo_qword(p + 144, vu1prog_mscal(c, A_PROGRAM, 0), VIFCODE_FLUSH, 0, 0);
  cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16 * A_CONSTANT_QWORDS);

  GuestFrame f(c, 16);
  const u32 flags = f.at(0);
  for (u32 i = 0; s32(i) < s32(mem_load32(A_SHEET_COUNT)); ++i, guest_back_edge(c, 0x253470)) {
    const u32 sheet = mem_load32(A_SHEET_TABLE) + CSHEET_BYTES * i;
    const u32 tex = mem_load32(mem_load32(sheet + CSHEET_TEXTURE) + TEXHOLDER_SURFACE);
    mem_store32(flags, 0);
    // The box spans the sheet's four corner particles as of its last step.
    if (view_test_box(c, camera + GCAM_FRUSTUM, sheet + CSHEET_BOX_MIN, sheet + CSHEET_BOX_MAX, flags) == 0) {
      mem_store32(sheet + CSHEET_VISIBLE, 0);
      // A rejected sheet takes up no texture, so the acquire and release below stay paired.
      continue;
    }
    mem_store32(sheet + CSHEET_VISIBLE, 1);
    render_tex_acquire(c, tex, TEX_POOL_TRANSIENT, 3, 0, 0);
    texstate_set_filter(c, 1, 1);
    render_tex_bind(c, tex, 0, 0);
    vu1draw_a_sheet_packets(c, sheet, camera);
    render_tex_release_a(c, tex);
  }
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_a_draw, 0x253470)

}  // namespace guest
