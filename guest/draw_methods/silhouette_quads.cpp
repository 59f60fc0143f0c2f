// The silhouette quad draw routine of one draw type: the light point (the item's reference
// position plus the world's light vector) goes to VU1 with the object matrix, the mesh's faces
// are classified as facing the light or not on VU0 microprogram 6, and every edge between a
// facing and a non-facing face is streamed, two vertices per edge, in chunks of 44 edges to the
// VU1 program that turns each into a quad.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {
namespace silhouette_detail {

constexpr u32 SIL_GIF_TAG_W0 = 0x00008000, SIL_GIF_TAG_W1 = 0x50000000, SIL_GIF_TAG_W2 = 0x00044441;
constexpr u32 SIL_HEAD_B = 0x6c01c000, SIL_STCYCL_1 = 0x01000101, SIL_STCYCL_4 = 0x01000404;
constexpr u32 SIL_UNPACK_CHUNK = 0x6c00c001, VIFCODE_MSCNT = 0x17000000;
constexpr u32 VU0_VNOP = 0x4a0002ff;
constexpr f32 SIL_DEFAULT_OFFSET[4] = {50.0f, 0.0f, -50.0f, 0.0f};

void sil_qword(u32 a, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(a, w0);
  mem_store32(a + 4, w1);
  mem_store32(a + 8, w2);
  mem_store32(a + 12, w3);
}
u32 sil_gif_tag(u32 a, u32 edges) {
  sil_qword(a, SIL_GIF_TAG_W0 | edges, SIL_GIF_TAG_W1, SIL_GIF_TAG_W2, 0);
  return a + 16;
}
u32 sil_data_header(u32 a, u32 edges) {
  sil_qword(a, 0, 0, SIL_STCYCL_1, SIL_UNPACK_CHUNK | (edges << 17));
  return a + 16;
}

// out = v.x r0 + v.y r1 + v.z r2 + r3 (rows in vf r..r+3; r3 weighted by vf0.w = 1).
void sil_point(GuestContext& c, u32 out, u32 r, u32 v) {
  vu0::vmulabc(c, vu0::XYZW, r, v, vu0::BX);
  vu0::vmaddabc(c, vu0::XYZW, r + 1, v, vu0::BY);
  vu0::vmaddabc(c, vu0::XYZW, r + 2, v, vu0::BZ);
  vu0::vmaddbc(c, vu0::XYZW, out, r + 3, 0, vu0::BW);
}

// A mesh the routine can draw: counts the scratchpad areas hold and every array inside the bytes
// the batch came with (the world's block or the pack's resource that holds it). Anything else is
// drawn as nothing.
bool sil_mesh_ok(GuestContext& c, u32 batch, u32 mesh) {
  const u32 left = draw_batch_bytes_left(c, batch, mesh);
  const bool header = left >= SMESH_PLANES;
  const s32 n = header ? s32(mem_load32(mesh + SMESH_FACES)) : 0;
  const s32 e = header ? s32(mem_load32(mesh + SMESH_EDGES)) : 0;
  const s32 v = header ? s32(mem_load32(mesh + SMESH_VERTICES)) : 0;
  const u64 bytes = SMESH_PLANES + 16 * u64(n) + 16 * u64(v) + 8 * u64(e);
  if (header && n >= 0 && n <= SIL_MAX_FACES && e >= 0 && v >= 0 && (mesh & 15) == 0 &&
      bytes <= left)
    return true;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[draw] silhouette mesh %08x (%d faces, %d edges, %d vertices) not drawn\n", mesh,
               n, e, v);
  return false;
}

// The draw item the node was submitted for: the routine reads its flag, matrix and position. A
// node of no item (a world batch's, whose owner is none) draws nothing.
bool sil_item_ok(u32 item) {
  if (item != 0 && guest_span_ok(item, DITEM_POSITION + 16)) return true;
  static host::DiagLimit limit(16);
  if (limit.take()) host::diag("[draw] silhouette of no draw item (owner %08x) not drawn\n", item);
  return false;
}

// Facing bytes of the N planes on VU0: groups of four through the two pipelined entries, the
// rest one at a time.
void sil_classify(GuestContext& c, u32 planes, s32 n) {
  u32 o = SIL_FACING;
  s32 s = 0;
  auto load4 = [&](u32 first_vf, s32 face) {
    for (u32 k = 0; k < 4; ++k) vu0::lqc2(c, first_vf + k, planes + 16 * u32(face + s32(k)));
  };
  auto store4 = [&](u32 first_vi) {
    for (u32 k = 0; k < 4; ++k) mem_store8(o + k, u8(c.vi[first_vi + k]));
    o += 4;
  };
  if (n >= 4) {
    load4(1, 0);
    vu0::vcallms(c, 8 * SIL_VU0_GROUP_A);
    s = 4;
    u32 pending = 1;
    while (s < (n & ~3)) {
      load4(5, s);
      vu0::vcallms(c, 8 * SIL_VU0_GROUP_B);
      store4(1);
      if (s + 4 >= n) {
        s += 4;
        pending = 5;
        break;
      }
      load4(1, s + 4);
      vu0::vcallms(c, 8 * SIL_VU0_GROUP_A);
      store4(5);
      s += 8;
      pending = 1;
      guest_back_edge(c, 0x22f910);
    }
    store4(pending);
  }
  for (; s < n; ++s) {
    vu0::lqc2(c, 1, planes + 16 * u32(s));
    vu0_macro_exec(c, c.cur_func, VU0_VNOP);
    vu0::vcallms(c, 8 * SIL_VU0_ONE);
    mem_store8(o++, u8(c.vi[1]));
    guest_back_edge(c, 0x22f910);
  }
}

// Silhouette edges into the scratchpad list; their count. The list's area holds 2048. An edge
// that names a face past the n classified or a vertex past the v of the mesh is passed over.
u32 sil_edges(GuestContext& c, u32 edges, s32 e, s32 n, s32 v) {
  u32 w = SIL_EDGES;
  for (s32 i = 0; i < e; ++i) {
    const u32 r = edges + 8 * u32(i);
    const u16 face_a = mem_load16(r), face_b = mem_load16(r + 2);
    const u16 first = mem_load16(r + 4), second = mem_load16(r + 6);
    if (face_a >= n || face_b >= n || u64(first) + 16 > 16 * u64(v) ||
        u64(second) + 16 > 16 * u64(v)) {
      static host::DiagLimit limit(16);
      if (limit.take())
        host::diag("[draw] silhouette edge %d (faces %u, %u, vertices +%u, +%u) outside its mesh "
                   "passed over\n",
                   i, face_a, face_b, first, second);
      continue;
    }
    const u8 a = mem_load8(SIL_FACING + face_a), b = mem_load8(SIL_FACING + face_b);
    if (a == b) continue;
    if (w == SIL_EDGES + 4 * u32(SIL_MAX_EDGES)) {
      static host::DiagLimit limit(16);
      if (limit.take()) host::diag("[draw] silhouette beyond %d edges cut\n", SIL_MAX_EDGES);
      break;
    }
    mem_store16(w, a == 0 ? second : first);
    mem_store16(w + 2, a == 0 ? first : second);
    w += 4;
    guest_back_edge(c, 0x22f910);
  }
  return (w - SIL_EDGES) / 4;
}

}  // namespace silhouette_detail

u32 draw_silhouette_quads(GuestContext& c, u32 record) {
  using namespace silhouette_detail;
  const u32 item = mem_load32(record + RREC_ITEM);
  if (!sil_item_ok(item) || mem_load8(item + DITEM_OPTION_B) == 0) return 1;
  const u32 batch = mem_load32(record + RREC_BATCH), mesh = mem_load32(batch + DBATCH_PARAMS);
  if (!sil_mesh_ok(c, batch, mesh)) return 1;
  const s32 n = s32(mem_load32(mesh + SMESH_FACES)), v = s32(mem_load32(mesh + SMESH_VERTICES));
  const u32 planes = mesh + SMESH_PLANES, vertices = planes + 16 * u32(n);
  const u32 edges = vertices + 16 * u32(v);
  const u32 camera = mem_load32(record + RREC_CAMERA);
  const s32 option = s32(s8(mem_load8(record + RREC_FLAGS)));

  GuestFrame f(c, DCAM_BYTES + 4 * 64 + 16);
  const u32 local_camera = f.at(0), m = f.at(DCAM_BYTES), minv = m + 64, consts = m + 128;
  const u32 offset = m + 192;
  draw_copy_qwords(m, item + DITEM_MATRIX, 4);
  if (dtype_offscreen_mode_get(c) != 0) {
    camera_init_copy(c, local_camera, camera);
    camera_set_viewport(c, local_camera, s32(mem_load16(DISP_BACK + SURFACE_WIDTH) >> 1),
                        s32(mem_load16(DISP_BACK + SURFACE_HEIGHT) >> 1), 0, 0, 2);
    camera_apply_viewport(c, local_camera);
    disp_scissor_from_rect(c, local_camera + DCAM_VIEWPORT, 1);
    draw_vu1_upload_matrix(c, local_camera);
    mem_store16(local_camera + DCAM_VIEWPORT_KEEP, 0);
  }
  draw_copy_qwords(minv, m, 4);
  mat4_invert_rigid(c, minv);

  // Light point, object-space light direction and the world-space light point on VU0: rows of
  // Minv in vf4..vf7, of M in vf8..vf11; L in vf12, Lo in vf13, d in vf14, Lw in vf15.
  if (world_get_state(c) != 0) {
    world_get_light_point(c, offset);
  } else {
    for (u32 i = 0; i < 4; ++i) mem_storef(offset + 4 * i, SIL_DEFAULT_OFFSET[i]);
  }
  using namespace vu0;
  for (u32 r = 0; r < 4; ++r) {
    lqc2(c, 4 + r, minv + 16 * r);
    lqc2(c, 8 + r, m + 16 * r);
  }
  lqc2(c, 16, item + DITEM_POSITION);
  lqc2(c, 17, offset);
  vadd(c, XYZ, 12, 16, 17);
  sil_point(c, 13, 4, 12);
  vsub(c, XYZ, 14, 16, 12);
  vmulabc(c, XYZ, 4, 14, BX);
  vmaddabc(c, XYZ, 5, 14, BY);
  vmaddbc(c, XYZ, 14, 6, 14, BZ);
  normalize_xyz(c, 14, 18);
  sil_point(c, 15, 8, 13);
  sqc2(c, 15, consts);
  mem_storef(consts + 12,
             fpu_sub(fpu_sub(mem_loadf(item + DITEM_POSITION + 8), 2.5f), 1.0f));
  sqc2(c, 14, consts + 16);
  mem_store32(consts + 28, 0);
  mem_store32(consts + 32, 0);
  mem_store32(consts + 36, 0);
  mem_storef(consts + 40, 16777215.0f);
  mem_store32(consts + 44, 0);
  for (u32 i = 0; i < 3; ++i) mem_store32(consts + 48 + 4 * i, 0);
  mem_store32(consts + 60, mem_load32(camera + DCAM_WORD0));
  draw_vu1_upload_mat4(c, consts);
  draw_vu1_upload_mat4_prepared(c, m);
  draw_vu1_call_table(c, s32(mem_load16(batch + DBATCH_KIND)), mem_load32(batch + DBATCH_DATA),
                      u32(mem_load16(batch + DBATCH_QWC)), option);

  vu0prog_select(c, SIL_VU0_LABEL, SIL_VU0_PROGRAM);
  sqc2(c, 14, offset);  // d, kept for vf26 below
  lqc2(c, 26, offset);
  for (u32 i = 0; i < 4; ++i) c.vf[25].f[i] = 1.0f;
  sil_classify(c, planes, n);
  const u32 k_total = sil_edges(c, edges, s32(mem_load32(mesh + SMESH_EDGES)), n, v);

  draw_vu1_call_table_inline(c, s32(SIL_EDGE_KIND), option);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 reserve = 2 * k_total + 5 + 3 * (k_total / u32(SIL_CHUNK_EDGES));
  u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, reserve);
  sil_qword(p, 0, 0, 0, 0);
  sil_qword(p + 16, 0, 0, 0, SIL_HEAD_B);
  u32 tag = p + 32, header = p + 48;
  sil_gif_tag(tag, SIL_CHUNK_EDGES);
  p = sil_data_header(header, SIL_CHUNK_EDGES);
  u32 k = 0;
  for (u32 i = 0; i < k_total; ++i) {
    const u32 e = SIL_EDGES + 4 * i;
    draw_copy_qwords(p, vertices + mem_load16(e), 1);
    draw_copy_qwords(p + 16, vertices + mem_load16(e + 2), 1);
    p += 32;
    if (++k == u32(SIL_CHUNK_EDGES)) {
      sil_qword(p, VIFCODE_MSCNT, 0, SIL_STCYCL_1, SIL_HEAD_B);
      tag = p + 16;
      header = p + 32;
      sil_gif_tag(tag, SIL_CHUNK_EDGES);
      p = sil_data_header(header, SIL_CHUNK_EDGES);
      k = 0;
    }
    guest_back_edge(c, 0x22f910);
  }
  if (k == 0) {
    p -= 48;  // the empty chunk's restart (with no edge at all: head B and its payload)
  } else {
    sil_data_header(header, k);
    sil_gif_tag(tag, k);
  }
  sil_qword(p, VIFCODE_MSCNT, SIL_STCYCL_4, 0, 0);
  cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16);
  vu0prog_release(c, SIL_VU0_LABEL);
  return 1;
}
GUEST_FUNCTION(draw_silhouette_quads, 0x22f910)

}  // namespace guest
