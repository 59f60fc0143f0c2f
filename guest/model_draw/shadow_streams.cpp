// The three stream steps of the shadow volume draw: the vertex stream through VU0 into vertex
// records in the scratchpad, the faces through VU0 into one class byte each, and the silhouette
// edges gathered into a double-buffered VU1 side-quad packet.
#include "guest/math/vu0_ops.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "runtime/host/diag.h"

namespace guest {
namespace shadow_streams_detail {

void ss_vnop(GuestContext& c) { vu0::op2(c, VU0_NOP, 0, 0, 0); }

// Four 8-byte vertex items into vf[first..first+3] as unsigned 32-bit lanes.
void ss_load_items(GuestContext& c, u32 first, u32 a) {
  for (u32 j = 0; j < 4; ++j) {
    for (u32 k = 0; k < 4; ++k) c.vf[first + j].w[k] = mem_load16(a + 8 * j + 2 * k);
  }
}
void ss_store_regs(GuestContext& c, u32 first, u32 out) {
  for (u32 j = 0; j < 4; ++j) mem_store128(out + 16 * j, &c.vf[first + j]);
}
// Faces 4h .. 4h + 3 of a group: three vertex records each into vf[first..first+11].
void ss_load_faces(GuestContext& c, u32 first, u32 group, u32 half, u32 base) {
  for (u32 j = 0; j < 4; ++j) {
    for (u32 v = 0; v < 3; ++v) {
      const u32 off = mem_load16(group + 16 * v + 2 * (4 * half + j));
      mem_load128(&c.vf[first + 3 * j + v], base + off);
    }
  }
}
void ss_store_bytes(GuestContext& c, u32 first, u32 out) {
  for (u32 j = 0; j < 4; ++j) mem_store8(out + j, u8(c.vi[first + j]));
}
void ss_copy_qword(u32 dst, u32 src) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(dst + i, mem_load32(src + i));
}
void ss_put(u32 q, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(q, w0);
  mem_store32(q + 4, w1);
  mem_store32(q + 8, w2);
  mem_store32(q + 12, w3);
}

void ss_refuse(const char* what, u32 a, u32 n) {
  static host::DiagLimit limit(16);
  if (limit.take()) host::diag("[model] shadow volume: %s at %08x (%u) bounded\n", what, a, n);
}

}  // namespace shadow_streams_detail

void mdraw_svol_vertices(GuestContext& c, u32 w, u32 a, u32 n) {
  using namespace shadow_streams_detail;
  u32 records = (n + 7) & ~7u;
  if (records > SVOL_MAX_RECORDS) {
    ss_refuse("vertex stream", a, n);
    records = SVOL_MAX_RECORDS;
  }
  u32 out = mem_load32(w + SVOL_RECORDS);
  for (u32 g = 0; g < records / 8; ++g, guest_back_edge(c, 0x2113d0)) {
    const u32 items = a + 64 * g;
    ss_load_items(c, 5, items);
    vu0::vcallms(c, SVOL_ENTRY_VERTS_A);
    if (g != 0) {
      ss_store_regs(c, 17, out);
      out += 64;
    }
    ss_load_items(c, 13, items + 32);
    vu0::vcallms(c, SVOL_ENTRY_VERTS_B);
    ss_store_regs(c, 9, out);
    out += 64;
  }
  ss_vnop(c);
  ss_store_regs(c, 17, out);
}
GUEST_FUNCTION(mdraw_svol_vertices, 0x2113d0)

void mdraw_svol_faces(GuestContext& c, u32 w, u32 a, u32 n) {
  using namespace shadow_streams_detail;
  // The game's loop ends only when the groups done reach n exactly; counts that are not a
  // non-zero multiple of 8, or beyond the face-byte area, are bounded here.
  u32 groups = (n + 7) / 8;
  if (groups * 8 != n || groups * 8 > SVOL_MAX_FACES) {
    ss_refuse("face stream", a, n);
    if (groups * 8 > SVOL_MAX_FACES) groups = SVOL_MAX_FACES / 8;
  }
  if (groups == 0) return;
  for (u32 k = 0; k < 4; ++k) c.vf[25].f[k] = 1.0f;
  mem_load128(&c.vf[26], MVP_SHADOW_POINT);
  const u32 base = mem_load32(w + SVOL_RECORDS);
  u32 out = mem_load32(w + SVOL_FACES);
  for (u32 g = 0; g < groups; ++g, guest_back_edge(c, 0x2114c0)) {
    const u32 group = a + MESH_FACE_GROUP_BYTES * g;
    ss_load_faces(c, 1, group, 0, base);
    vu0::vcallms(c, SVOL_ENTRY_FACES_A);
    if (g != 0) {
      ss_store_bytes(c, 5, out);
      out += 4;
    }
    ss_load_faces(c, 13, group, 1, base);
    vu0::vcallms(c, SVOL_ENTRY_FACES_B);
    ss_store_bytes(c, 1, out);
    out += 4;
  }
  ss_vnop(c);
  ss_store_bytes(c, 5, out);
}
GUEST_FUNCTION(mdraw_svol_faces, 0x2114c0)

void mdraw_svol_sides(GuestContext& c, u32 w, u32 a, u32 n) {
  using namespace shadow_streams_detail;
  u32 matrices = mem_load32(w + SVOL_MATRICES);
  if (matrices > SVOL_MAX_MATRICES) {
    // Beyond this the buffers shrink to no edge per batch.
    ss_refuse("matrix count", w, matrices);
    matrices = SVOL_MAX_MATRICES;
  }
  const s32 b = s32(4 * matrices + 40), h = (1024 - b) / 2, q = (2 * (h - 2)) / 7, e = q / 2;
  const u32 itop = u32(q + 1), faces = mem_load32(w + SVOL_FACES);
  const u32 records = mem_load32(w + SVOL_RECORDS);
  const u32 unpack_e = 0x6c00c001u | u32(2 * e) << 16;
  rstate_set_prim_type(c, 4, 0);
  rstate_emit(c);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 mscalf = mem_load32(MVP_CLIP_FLAGS) == 0 ? 0x15000002u : 0x15000005u;
  u32 p = dmapkt_open_cnt(c, ctx, 0x902, mscalf, 0x01000101);
  ss_put(p, 0x03000000u | u32(b), 0x02000000u | u32(h), 0x04000000u | itop, 0x6c01c000);
  u32 tag = p + 16;
  ss_put(tag, 0x8000u | u32(e), 0x50024000, 0x00044441, 0);
  ss_put(p + 32, 0, 0, 0x01000101, unpack_e);
  u32 unpack = p + 44;
  p += 48;
  // Silhouette edges: the two faces got different class bytes; a first face of class 0 sends
  // the edge reversed. The list lives in the last word of the first records.
  u32 k = 0;
  for (u32 i = 0; i < n; ++i, guest_back_edge(c, 0x2116f0)) {
    const u32 edge = a + MESH_EDGE_BYTES * i;
    const u32 fa = mem_load16(edge), fb = mem_load16(edge + 2);
    const u32 va = mem_load16(edge + 4), vb = mem_load16(edge + 6);
    if (fa >= SVOL_MAX_FACES || fb >= SVOL_MAX_FACES || va > 16 * (SVOL_MAX_RECORDS - 1) ||
        vb > 16 * (SVOL_MAX_RECORDS - 1)) {
      ss_refuse("edge outside the scratchpad areas", edge, i);
      continue;
    }
    const u8 x = mem_load8(faces + fa), y = mem_load8(faces + fb);
    if (x == y) continue;
    if (k >= SVOL_MAX_EDGES) {
      ss_refuse("silhouette edges", a, n);
      break;
    }
    mem_store16(records + 16 * k + 12, u16(x != 0 ? va : vb));
    mem_store16(records + 16 * k + 14, u16(x != 0 ? vb : va));
    ++k;
  }
  s32 count = 0;
  for (u32 j = 0; j < k; ++j, guest_back_edge(c, 0x2116f0)) {
    const u32 lo = mem_load16(records + 16 * j + 12), hi = mem_load16(records + 16 * j + 14);
    ss_copy_qword(p, records + lo);
    ss_copy_qword(p + 16, records + hi);
    p += 32;
    if (++count == e) {
      ss_put(p, 0x17000000, 0, 0x01000101, 0x6c01c000);
      tag = p + 16;
      ss_put(tag, 0x8000u | u32(e), 0x50024000, 0x00044441, 0);
      ss_put(p + 32, 0, 0, 0x01000101, unpack_e);
      unpack = p + 44;
      p += 48;
      count = 0;
    }
  }
  if (count == 0) {
    p -= 48;  // the header of a batch that got no edge
  } else {
    mem_store32(tag, (mem_load32(tag) & ~0x7fffu) | u32(count));
    mem_store32(unpack, 0x6c00c001u | u32(2 * count) << 16);
  }
  ss_put(p, 0x17000000, 0x01000404, 0, 0);
  dmapkt_close_cnt(c, ctx, p + 16);
}
GUEST_FUNCTION(mdraw_svol_sides, 0x2116f0)

}  // namespace guest
