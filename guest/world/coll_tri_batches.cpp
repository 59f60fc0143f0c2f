// The triangle batch tests. The segment and first-hit tests stream a node's CollTri records into
// two scratchpad buffers with the SPR-in DMA channel and run VU0 programs 4 and 5 on them, one
// record loaded into one register set while the other set's run is read; the ellipsoid and box
// tests walk the records in main memory with the vector library's sweep and overlap routines.
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace coll_batches_detail {

using namespace vu0;
using namespace world_fields;

constexpr u32 SPR_IN_CHCR = 0x1000d400, SPR_IN_MADR = 0x1000d410, SPR_IN_QWC = 0x1000d420,
              SPR_IN_SADR = 0x1000d480;
constexpr u32 SPR_START = 0x100, SPR_BUSY = 0x100, SPR_OFFSET_MASK = 0x3fff;
constexpr u32 SEGMENT_BUFFERS[2] = {0x70002000, 0x70003000}, SEGMENT_CHUNK = 64;
constexpr u32 SPHEROID_BUFFERS[2] = {0x70000000, 0x70002000}, SPHEROID_CHUNK = 128;
constexpr u32 SEGMENT_LOOP = 0x228a30, SPHEROID_LOOP = 0x228d20, EE_LOOP = 0x229130;
// Register sets of the segment program (four quadwords) and the spheroid program (three).
constexpr u32 SEG_SET_A = 5, SEG_SET_B = 1, SPH_SET_A = 13, SPH_SET_B = 8;
constexpr u32 SEG_DIR = 17, SEG_START = 18, SEG_HIT = 19, SEG_T = 26, SEG_NORMAL = 31;
constexpr u32 SPH_SCALE = 5, SPH_DIR = 6, SPH_END = 7, SPH_CODE = 12, SPH_EXTRA_A = 19,
              SPH_EXTRA_B = 20, SPH_NORMAL = 30, SPH_MATRIX_INDEX = 1;

void vnop(GuestContext& c) { op2(c, VU0_NOP, 0, 0, 0); }

// Records [src, src + 64 n) into the scratchpad at `buffer`; `wait` spins until the channel is
// done (the run-time's copy is complete at the start already).
void spr_in(GuestContext& c, u32 src, u32 buffer, u32 n, bool wait) {
  mem_store32(SPR_IN_SADR, buffer & SPR_OFFSET_MASK);
  mem_store32(SPR_IN_MADR, src);
  mem_store32(SPR_IN_QWC, 4 * n);
  mem_store32(SPR_IN_CHCR, SPR_START);
  if (wait)
    while ((mem_load32(SPR_IN_CHCR) & SPR_BUSY) != 0) guest_back_edge(c, SEGMENT_LOOP);
}

inline bool takes_part(u32 record, u32 include, u32 exclude) {
  const u32 flags = mem_load16(record + CTRI_FLAGS);
  return (flags & include) != 0 && (flags & exclude) == 0;
}

// The double-buffered issue loop both VU0 tests share. Records of a chunk go alternately into
// set A and set B (`load` with the record and whether it is set A), each run started at its
// set's entry; before a run starts, the previous record's run is read (`read` with its index in
// the batch) when that record takes part. `read` returns true to stop the whole batch.
template <typename Load, typename Read>
void issue_batch(GuestContext& c, u32 batch, const u32 (&buffers)[2], u32 chunk, u32 include,
                 u32 exclude, u32 entry_a, u32 entry_b, Load load, Read read) {
  const s32 n = count(batch, CTB_COUNT);
  u32 k = u32(n) < chunk ? u32(n) : chunk;
  u32 src = word(batch, CTB_TRIS), cur = buffers[0], next = buffers[1], base = 0;
  spr_in(c, src, cur, k, true);
  for (s32 remaining = n; remaining > 0;) {
    remaining -= s32(k);
    src += CTRI_BYTES * k;
    const u32 k_next = u32(remaining) < chunk ? u32(remaining) : chunk;
    if (k_next != 0) spr_in(c, src, next, k_next, false);
    load(cur, true);
    vcallms(c, entry_a);
    for (u32 p = 1; p <= k; ++p) {
      guest_back_edge(c, SEGMENT_LOOP);
      const bool set_a = (p & 1) == 0;
      load(cur + CTRI_BYTES * (p < k ? p : k - 1), set_a);
      if (takes_part(cur + CTRI_BYTES * (p - 1), include, exclude)) {
        vnop(c);
        if (read(base + p - 1)) return;
      }
      vcallms(c, set_a ? entry_a : entry_b);
    }
    vnop(c);
    if (read(~0u)) return;
    std::swap(cur, next);
    base += k;
    k = k_next;
  }
}

}  // namespace coll_batches_detail

using namespace coll_batches_detail;

u32 coll_tris_segment(GuestContext& c, u32 batch, u32 q, u32 item) {
  if (word(batch, CTB_COUNT) == 0) return 0;
  lqc2(c, SEG_DIR, q + CQ_DIR);
  lqc2(c, SEG_START, q + CQ_START);
  u32 improved = 0;
  const u32 records = word(batch, CTB_TRIS);
  issue_batch(
      c, batch, SEGMENT_BUFFERS, SEGMENT_CHUNK, word(q, CQ_TRI_INCLUDE), word(q, CQ_TRI_EXCLUDE),
      COLL_SEG_ENTRY_A, COLL_SEG_ENTRY_B,
      [&](u32 record, bool set_a) {
        for (u32 i = 0; i < 4; ++i) lqc2(c, (set_a ? SEG_SET_A : SEG_SET_B) + i, record + 16 * i);
      },
      [&](u32 j) {
        if (j == ~0u) return false;
        const f32 t = lane(c, SEG_T, 3);
        if (c.vf[SEG_HIT].w[0] != 0 && mem_loadf(q + CQ_T) > t) {
          mem_store32(q + CQ_HIT, 1);
          mem_storef(q + CQ_T, t);
          sqc2(c, SEG_NORMAL, q + CQ_NORMAL);
          mem_store32(q + CQ_TRI, records + CTRI_BYTES * j);
          mem_store32(q + CQ_ITEM, item);
          improved = 1;
        }
        return false;
      });
  return improved;
}
GUEST_FUNCTION(coll_tris_segment, 0x228a30)

u32 coll_tris_first_hit(GuestContext& c, u32 batch, u32 q, u32 matrix) {
  if (word(batch, CTB_COUNT) == 0) return 0;
  const f32 h = fpu_div(1.0f, mem_loadf(q + CQ_RADIUS_H)), v = fpu_div(1.0f, mem_loadf(q + CQ_RADIUS_V));
  if (matrix != 0) {
    vu0_macro_ctc2(c, SPH_MATRIX_INDEX, 0);
    for (u32 r = 0; r < 4; ++r) {
      lqc2(c, SPH_SET_B, matrix + 16 * r);
      op2(c, VU0_SQI, XYZW, SPH_SET_B, SPH_MATRIX_INDEX);
    }
  }
  c.vf[SPH_SCALE].f[0] = h, c.vf[SPH_SCALE].f[1] = h, c.vf[SPH_SCALE].f[2] = v;
  c.vf[SPH_SCALE].f[3] = 0.0f;
  lqc2(c, SPH_DIR, q + CQ_DIR);
  vmul(c, XYZ, SPH_DIR, SPH_DIR, SPH_SCALE);
  lqc2(c, SPH_END, q + CQ_END);
  vmul(c, XYZ, SPH_END, SPH_END, SPH_SCALE);
  u32 hit_index = 0;
  issue_batch(
      c, batch, SPHEROID_BUFFERS, SPHEROID_CHUNK, word(q, CQ_TRI_INCLUDE), word(q, CQ_TRI_EXCLUDE),
      matrix != 0 ? COLL_SPH_ENTRY_A_MATRIX : COLL_SPH_ENTRY_A,
      matrix != 0 ? COLL_SPH_ENTRY_B_MATRIX : COLL_SPH_ENTRY_B,
      [&](u32 record, bool set_a) {
        for (u32 i = 0; i < 3; ++i) lqc2(c, (set_a ? SPH_SET_A : SPH_SET_B) + i, record + 16 * i);
      },
      [&](u32 j) {
        if (j == ~0u) return word(q, CQ_HIT) != 0;
        if (c.vf[SPH_CODE].w[0] == 0) return false;
        mem_store32(q + CQ_HIT, 1);
        hit_index = j;
        return true;
      });
  if (word(q, CQ_HIT) == 0) return 0;
  const s32 code = fpu_cvt_w(lane(c, SPH_CODE, 0));
  sqc2(c, SPH_NORMAL, q + CQ_NORMAL);
  mem_store32(q + CQ_FEATURE, code == 2 ? 1 : 0);
  mem_storef(q + CQ_T, 0.0f);
  mem_store32(q + CQ_TRI, word(batch, CTB_TRIS) + CTRI_BYTES * hit_index);
  mem_storef(q + CQ_EXTRA_A, lane(c, SPH_EXTRA_A, 0));
  mem_storef(q + CQ_EXTRA_B, lane(c, SPH_EXTRA_B, 0));
  // The normal back out of the spheroid's unit space: scaled again, then made unit length.
  lqc2(c, SPH_NORMAL, q + CQ_NORMAL);
  vmul(c, XYZ, SPH_NORMAL, SPH_NORMAL, SPH_SCALE);
  normalize_xyz(c, SPH_NORMAL, SPH_SET_B);
  sqc2(c, SPH_NORMAL, q + CQ_NORMAL);
  return 1;
}
GUEST_FUNCTION(coll_tris_first_hit, 0x228d20)

u32 coll_tris_ellipsoid(GuestContext& c, u32 batch, u32 q, u32 matrix) {
  GuestFrame frame(c, 160);
  // The sweep's two stack arguments: its second extra value's address, then the matrix.
  const u32 extra_b = frame.at(16), scale = frame.at(32), start = frame.at(48), dir = frame.at(64);
  const u32 t = frame.at(80), normal = frame.at(96), feature = frame.at(112), extra_a = frame.at(116);
  const f32 h = fpu_div(1.0f, mem_loadf(q + CQ_RADIUS_H)), v = fpu_div(1.0f, mem_loadf(q + CQ_RADIUS_V));
  coll_vec::store4(scale, {h, h, v}, 0.0f);
  mem_store32(frame.at(0), extra_b);
  mem_store32(frame.at(8), matrix);
  u32 any = 0;
  for (s32 i = 0; i < count(batch, CTB_COUNT); ++i) {
    guest_back_edge(c, EE_LOOP);
    const u32 r = word(batch, CTB_TRIS) + CTRI_BYTES * u32(i);
    if (!takes_part(r, word(q, CQ_TRI_INCLUDE), word(q, CQ_TRI_EXCLUDE))) continue;
    mem_store32(t, word(q, CQ_T));
    for (u32 k = 0; k < 16; k += 4) {
      mem_store32(start + k, word(q, CQ_START + k));
      mem_store32(dir + k, word(q, CQ_DIR + k));
    }
    // Outputs the sweep leaves alone read as zero.
    mem_store32(feature, 0), mem_store32(extra_a, 0), mem_store32(extra_b, 0);
    if (vec3_ellipsoid_sweep_triangle(c, r, scale, start, dir, t, normal) == 0) continue;
    if (!(mem_loadf(t) < mem_loadf(q + CQ_T))) continue;
    mem_store32(q + CQ_HIT, 1);
    for (u32 k = 0; k < 16; k += 4) mem_store32(q + CQ_NORMAL + k, mem_load32(normal + k));
    mem_store32(q + CQ_FEATURE, mem_load8(feature));
    mem_store32(q + CQ_T, mem_load32(t));
    mem_store32(q + CQ_TRI, r);
    mem_store32(q + CQ_EXTRA_A, mem_load32(extra_a));
    mem_store32(q + CQ_EXTRA_B, mem_load32(extra_b));
    any = 1;
  }
  return any;
}
GUEST_FUNCTION(coll_tris_ellipsoid, 0x229130)

void coll_tris_box(GuestContext& c, u32 batch, u32 q, u32) {
  for (s32 i = 0; i < count(batch, CTB_COUNT); ++i) {
    guest_back_edge(c, EE_LOOP);
    const u32 r = word(batch, CTB_TRIS) + CTRI_BYTES * u32(i);
    if (!takes_part(r, word(q, CBQ_TRI_INCLUDE), word(q, CBQ_TRI_EXCLUDE))) continue;
    if (vec3_box_triangle_overlap(c, r, q + CBQ_FRAME, q + CBQ_HALF) == 0) continue;
    mem_store32(q + CBQ_HIT, 1);
    const u32 n = word(q, CBQ_COUNT);
    if (n >= CBQ_CONTACT_LIMIT) continue;
    const u32 e = q + CBQ_CONTACTS + CONTACT_BYTES * n;
    vec3_box_triangle_contact(c, r, q + CBQ_FRAME, q + CBQ_HALF, e + CONTACT_A, e + CONTACT_B);
    for (u32 k = 0; k < 16; k += 4) mem_store32(e + CONTACT_MOTION + k, 0);
    mem_store32(e + CONTACT_BODY, 0);
    mem_store32(q + CBQ_COUNT, n + 1);
  }
}
GUEST_FUNCTION(coll_tris_box, 0x2292b0)

}  // namespace guest
