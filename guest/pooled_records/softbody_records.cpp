// The soft-body record base class (its point list: attach, detach, find, index, remove by tag,
// release) and the kind-0 record: built from a script object's description, stepped each
// frame, and cut where a distance constraint is severed, with new end points on both sides.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace softbody_records_detail {

// Takes the point off the record's list (the head's prev is 0).
void unlink_point(u32 rec, u32 p) {
  const u32 prev = mem_load32(p + SPT_PREV), next = mem_load32(p + SPT_NEXT);
  mem_store32(prev == 0 ? rec + PREC_POINTS : prev + SPT_NEXT, next);
  if (next != 0) mem_store32(next + SPT_PREV, prev);
  mem_store32(rec + PREC_POINT_COUNT, mem_load32(rec + PREC_POINT_COUNT) - 1);
}

void put_xyz0(u32 at, u32 from) {
  for (u32 k = 0; k < 12; k += 4) mem_store32(at + k, mem_load32(from + k));
  mem_store32(at + 12, 0);
}

}  // namespace softbody_records_detail

using namespace softbody_records_detail;

u32 pooled_rec_construct(GuestContext&, u32 rec) {
  mem_store32(rec + PREC_VTABLE, PREC_VT_BASE);
  mem_store8(rec + PREC_BUILT, 0);
  mem_store32(rec + PREC_EXTRA_COUNT, 0);
  mem_store32(rec + PREC_EXTRA_TABLE, 0);
  mem_store32(rec + PREC_NEXT, 0);
  return rec;
}
GUEST_FUNCTION(pooled_rec_construct, 0x2443f0)

void pooled_rec128_construct(GuestContext& c, u32 rec) {
  pooled_rec_construct(c, rec);
  mem_store32(rec + PREC_VTABLE, PREC_VT_128);
  mem_store32(rec + REC128_STRIP_SIZE_MAX, 0);
}
GUEST_FUNCTION(pooled_rec128_construct, 0x2434e0)

void rec_points_clear(GuestContext&, u32 rec) {
  mem_store32(rec + PREC_POINT_COUNT, 0);
  mem_store32(rec + PREC_POINTS, 0);
}
GUEST_FUNCTION(rec_points_clear, 0x244420)

void rec_point_attach(GuestContext&, u32 rec, u32 point) {
  const u32 head = mem_load32(rec + PREC_POINTS);
  mem_store32(point + SPT_NEXT, head);
  mem_store32(point + SPT_PREV, 0);
  if (head != 0) mem_store32(head + SPT_PREV, point);
  mem_store32(rec + PREC_POINTS, point);
  mem_store32(rec + PREC_POINT_COUNT, mem_load32(rec + PREC_POINT_COUNT) + 1);
}
GUEST_FUNCTION(rec_point_attach, 0x244440)

void rec_points_release(GuestContext& c, u32 rec) {
  tube_remove_set(c, s32(mem_load32(rec + PREC_HANDLE)));
  for (u32 p = mem_load32(rec + PREC_POINTS); p != 0; guest_back_edge(c, 0x244480)) {
    const u32 next = mem_load32(p + SPT_NEXT);
    softpt_free(c, p);
    p = next;
  }
  rec_points_clear(c, rec);
  mem_store8(rec + PREC_BUILT, 0);
}
GUEST_FUNCTION(rec_points_release, 0x244480)

void rec_points_remove_tag(GuestContext& c, u32 rec, u32 tag) {
  tube_remove_strands(c, s32(mem_load32(rec + PREC_HANDLE)), s32(tag));
  for (u32 p = mem_load32(rec + PREC_POINTS); p != 0; guest_back_edge(c, 0x2444f0)) {
    const u32 next = mem_load32(p + SPT_NEXT);
    if (mem_load32(p + SPT_TAG) == tag) {
      unlink_point(rec, p);
      softpt_free(c, p);
    }
    p = next;
  }
}
GUEST_FUNCTION(rec_points_remove_tag, 0x2444f0)

// An index past the list's end gives 0.
u32 rec_point_at(GuestContext& c, u32 rec, s32 index) {
  u32 p = mem_load32(rec + PREC_POINTS);
  for (s32 i = 0; i < index && p != 0; ++i, guest_back_edge(c, 0x2445b0)) p = mem_load32(p + SPT_NEXT);
  return p;
}
GUEST_FUNCTION(rec_point_at, 0x2445b0)

u32 rec_point_find(GuestContext& c, u32 rec, u32 id) {
  for (u32 p = mem_load32(rec + PREC_POINTS); p != 0; p = mem_load32(p + SPT_NEXT), guest_back_edge(c, 0x244650))
    if (mem_load32(p + SPT_ID) == id) return p;
  return 0;
}
GUEST_FUNCTION(rec_point_find, 0x244650)

void rec_point_detach(GuestContext& c, u32 rec, u32 point) {
  const u32 index = mem_load32(point + SPT_INDEX);
  for (u32 p = mem_load32(rec + PREC_POINTS); p != 0; p = mem_load32(p + SPT_NEXT), guest_back_edge(c, 0x2449a0)) {
    if (mem_load32(p + SPT_INDEX) != index) continue;
    unlink_point(rec, p);
    softpt_free(c, p);
    return;
  }
}
GUEST_FUNCTION(rec_point_detach, 0x2449a0)

// A description's entries lie in the bytes that hold it, counted from its start: those its pack
// read for it, else its memory region.
bool softrec_entry_fits(u32 desc, u32 entry, u64 bytes) {
  return entry >= desc && u64(entry - desc) + bytes <= res_bytes_left(desc);
}

bool softrec_strip_fits(u32 desc, u32 strip) {
  if (!softrec_entry_fits(desc, strip, SDS_BYTES)) return false;
  return softrec_entry_fits(desc, strip + mem_load32(strip + SDS_IDS), 4 * u64(mem_load32(strip + 12)));
}

// A point made from a description's point entry, attached through the record's slot; 0 when
// the point pool is empty.
u32 softrec_make_point(GuestContext& c, u32 rec, u32 desc, u32 entry, u32 scratch) {
  if (!softrec_entry_fits(desc, entry, SDPT_BYTES)) return 0;
  const u32 p = softpt_alloc(c);
  if (p == 0) return 0;
  put_xyz0(scratch, entry + SDPT_POSITION);
  softpt_init(c, p, scratch, mem_loadf(entry + SDPT_MASS), mem_loadf(entry + SDPT_SPRING),
              mem_loadf(entry + SDPT_RESPONSE));
  mem_store32(p + SPT_ID, mem_load32(entry + SDPT_ID));
  mem_store32(p + SPT_BONE, mem_load32(entry + SDPT_BONE));
  mem_store32(p + SPT_OWNER, mem_load32(rec + PREC_HANDLE));
  prec_vcall(c, rec, PREC_SLOT_ATTACH_POINT, p);
  return p;
}

// A distance (type 0) or pin (type 1) constraint entry: the constraint made under the record's
// handle and wired to its points (skipped when its pool is empty). Returns the entry's size, 0
// for another type.
u32 softrec_build_constraint(GuestContext& c, u32 rec, u32 desc, u32 e, u32 scratch, u32 out) {
  const u32 handle = mem_load32(rec + PREC_HANDLE);
  if (!softrec_entry_fits(desc, e, 4)) return 0;
  const u32 type = mem_load32(e + SDC_TYPE);
  if (!softrec_entry_fits(desc, e, type == 1 ? SDC_PIN_BYTES : SDC_DIST_BYTES)) return 0;
  switch (type) {
    case 0:
      if (const u32 x = soft_create_distance(c, handle, out)) {
        soft_bind_point(c, x, rec_point_find(c, rec, mem_load32(e + SDC_ID_A)));
        soft_dist_bind(c, x, rec_point_find(c, rec, mem_load32(e + SDC_ID_B)), mem_load32(e + SDC_DIST_TAG),
                       mem_loadf(e + SDC_REST));
      }
      return SDC_DIST_BYTES;
    case 1:
      if (const u32 x = soft_create_pin(c, handle, out)) {
        soft_bind_point(c, x, rec_point_find(c, rec, mem_load32(e + SDC_ID_A)));
        put_xyz0(scratch, e + SDC_PIN_TARGET);
        soft_pin_set(c, x, scratch, handle, mem_load32(e + SDC_PIN_TAG));
      }
      return SDC_PIN_BYTES;
    default:
      return 0;
  }
}

// With the point pool empty the remaining point entries make no point. Entries that run out of
// the description's bytes (a header, point, constraint entry, a strip or its id list) end the
// build as an unknown entry does, so a damaged description cannot walk on without end.
void rec128_build(GuestContext& c, u32 rec, u32 desc) {
  prec_vcall(c, rec, PREC_SLOT_CLEAN_A);
  prec_vcall(c, rec, PREC_SLOT_CLEAN_B);
  if (!softrec_entry_fits(desc, desc, SDESC_ENTRIES)) return;
  mat4_identity(c, rec + PREC_TRANSFORM);
  mem_store32(rec + REC128_CUT_COUNTER, 1);
  mem_store32(rec + PREC_GRAVITY, mem_load32(desc + SDESC_GRAVITY));
  GuestFrame frame(c, 32);
  const u32 scratch = frame.at(0), out = frame.at(16);
  u32 e = desc + SDESC_ENTRIES;
  const s32 points = s32(mem_load32(desc + SDESC_POINT_COUNT));
  for (s32 i = 0; i < points; ++i, e += SDPT_BYTES, guest_back_edge(c, 0x243520))
    if (softrec_make_point(c, rec, desc, e, scratch) == 0) {
      e = desc + SDESC_ENTRIES + SDPT_BYTES * u32(points);
      break;
    }
  const s32 constraints = s32(mem_load32(desc + SDESC_CONSTRAINT_COUNT));
  for (s32 i = 0; i < constraints; ++i, guest_back_edge(c, 0x243520)) {
    const u32 size = softrec_build_constraint(c, rec, desc, e, scratch, out);
    if (size == 0) return;
    e += size;
  }
  const u32 extras = mem_load32(desc + SDESC_EXTRA_COUNT);
  mem_store32(rec + PREC_EXTRA_COUNT, extras);
  if (extras != 0) {
    mem_store32(rec + PREC_EXTRA_TABLE, e);
    e += SDX_BYTES * extras;
  }
  const s32 strips = s32(mem_load32(desc + SDESC_STRIP_COUNT));
  for (s32 i = 0; i < strips && softrec_strip_fits(desc, e); ++i, e += SDS_BYTES,
           guest_back_edge(c, 0x243520)) {
    const f32 size = mem_loadf(e + SDS_SIZE);
    if (mem_loadf(rec + REC128_STRIP_SIZE_MAX) < size) mem_storef(rec + REC128_STRIP_SIZE_MAX, size);
    tube_add_strand(c, e, e + mem_load32(e + SDS_IDS), rec);
  }
  mem_store8(rec + PREC_BUILT, 1);
}
GUEST_FUNCTION(rec128_build, 0x243520)

// The step of both record kinds: force, then the Verlet step, for each point from the list head.
void rec128_step(GuestContext& c, u32 rec, f32 dt) {
  GuestFrame frame(c, 16);
  for (u32 p = mem_load32(rec + PREC_POINTS); p != 0; p = mem_load32(p + SPT_NEXT), guest_back_edge(c, 0x243800)) {
    softpt_force(c, frame.at(0), p, dt);
    for (u32 k = 0; k < 16; k += 4) mem_store32(p + SPT_FORCE + k, mem_load32(frame.at(0) + k));
    softpt_integrate(c, p, dt);
  }
}
GUEST_FUNCTION(rec128_step, 0x243800, 0x2401b0)

namespace softbody_records_detail {

// A new end point at `at` (previous position `prev`) with p1's mass, spring scale, response and
// tag; 0 when the point pool is empty.
u32 cut_point(GuestContext& c, u32 rec, u32 p1, u32 at, u32 prev) {
  const u32 n = softpt_alloc(c);
  if (n == 0) return 0;
  softpt_init(c, n, at, mem_loadf(p1 + SPT_MASS), mem_loadf(p1 + SPT_SPRING), mem_loadf(p1 + SPT_RESPONSE));
  mem_store32(n + SPT_BONE, u32(-1));
  mem_store32(n + SPT_OWNER, mem_load32(rec + PREC_HANDLE));
  for (u32 k = 0; k < 16; k += 4) mem_store32(n + SPT_PREVIOUS + k, mem_load32(prev + k));
  mem_store32(n + SPT_TAG, mem_load32(p1 + SPT_TAG));
  return n;
}

}  // namespace softbody_records_detail

// A side whose new end point cannot be had (no free point) is cut as a short side is. A handle
// that names no constraint, or one without both its points (a point its build did not find),
// has no side to cut: no cut (-1).
s32 rec128_cut(GuestContext& c, u32 rec, u32 handle, f32 t) {
  using namespace vu0;
  const u32 con = soft_resolve(c, handle);
  if (con == 0) return -1;
  const u32 p1 = mem_load32(con + SCON_POINT), p2 = mem_load32(con + SCON_DIST_POINT_B);
  if (p1 == 0 || p2 == 0) return -1;
  const f32 rest = mem_loadf(con + SCON_DIST_REST);
  const u32 own = mem_load32(rec + PREC_HANDLE);
  GuestFrame frame(c, 48);
  const u32 m = frame.at(0), m_prev = frame.at(16), out = frame.at(32);
  set_x(c, 9, t);
  lqc2(c, 1, p1 + SPT_POSITION);
  lqc2(c, 2, p2 + SPT_POSITION);
  vsub(c, XYZ, 3, 2, 1);
  vmulbc(c, XYZ, 3, 3, 9, BX);
  vadd(c, XYZ, 3, 1, 3);  // M
  vmove(c, W, 3, 1);
  sqc2(c, 3, m);
  lqc2(c, 4, p1 + SPT_PREVIOUS);
  lqc2(c, 5, p2 + SPT_PREVIOUS);
  vsub(c, XYZ, 5, 5, 4);
  vmulbc(c, XYZ, 5, 5, 9, BX);
  vadd(c, XYZ, 4, 4, 5);  // M'
  sqc2(c, 4, m_prev);
  const f32 limit = fpu_mul(2.0f, mem_loadf(rec + REC128_STRIP_SIZE_MAX));
  vsub(c, XYZ, 6, 3, 1);
  const f32 near_first = length(c, 7, 6);
  vsub(c, XYZ, 6, 2, 3);
  const f32 near_second = length(c, 7, 6);

  u32 n1 = 0, n2 = 0;
  bool p1_removed = false, p2_removed = false;
  if (!(near_first <= limit)) n1 = cut_point(c, rec, p1, m, m_prev);
  if (n1 == 0) {
    soft_free(c, handle);
    if (softpt_is_connected(c, p1) == 0) {
      rec_point_detach(c, rec, p1);
      p1_removed = true;
    }
  } else {
    softpt_link_remove(c, p2, mem_load32(con + SCON_HANDLE));
    soft_dist_bind(c, con, n1, u32(-1), fpu_mul(rest, t));
    prec_vcall(c, rec, PREC_SLOT_ATTACH_POINT, n1);
  }
  if (!(near_second <= limit)) n2 = cut_point(c, rec, p1, m, m_prev);
  if (n2 == 0) {
    if (softpt_is_connected(c, p2) == 0) {
      rec_point_detach(c, rec, p2);
      p2_removed = true;
    }
  } else {
    if (const u32 x = soft_create_distance(c, own, out)) {
      soft_bind_point(c, x, n2);
      soft_dist_bind(c, x, p2, u32(-1), fpu_mul(rest, fpu_sub(1.0f, t)));
    }
    prec_vcall(c, rec, PREC_SLOT_ATTACH_POINT, n2);
  }
  const s32 id = s32(mem_load32(rec + REC128_CUT_COUNTER));
  if (tube_cut(c, s32(own), id, p1, p1_removed ? 1 : 0, p2, p2_removed ? 1 : 0, n1, n2, t) == 0) return -1;
  mem_store32(rec + REC128_CUT_COUNTER, u32(id + 1));
  return id;
}
GUEST_FUNCTION(rec128_cut, 0x243880)

u32 rec_axis_block(u32 rec) {
  if (rec == REC128_RECORD) return REC_AXIS_BLOCKS;
  if (rec < REC704_RECORDS || (rec - REC704_RECORDS) % REC704_BYTES != 0) return 0;
  const u32 k = (rec - REC704_RECORDS) / REC704_BYTES;
  return k < REC704_COUNT ? REC_AXIS_BLOCKS + (1 + k) * REC_AXIS_BYTES : 0;
}

void rec_set_axis(GuestContext& c, u32 rec, u32 v) {
  using namespace vu0;
  const u32 block = rec_axis_block(rec);
  if (block == 0) {
    static host::DiagLimit limit(10);
    if (limit.take()) host::diag("[softbody] axis for 0x%x, which is no pool record\n", rec);
    return;
  }
  for (u32 k = 0; k < 16; k += 4) mem_store32(block + REC_AXIS_VECTOR + k, mem_load32(v + k));
  lqc2(c, 1, block + REC_AXIS_VECTOR);
  lqc2(c, 4, rec + PREC_TRANSFORM);
  lqc2(c, 5, rec + PREC_TRANSFORM + 16);
  lqc2(c, 6, rec + PREC_TRANSFORM + 32);
  vmulabc(c, XYZ, 4, 1, BX);
  vmaddabc(c, XYZ, 5, 1, BY);
  vmaddbc(c, XYZ, 1, 6, 1, BZ);
  normalize_xyz(c, 1, 3);
  sqc2(c, 1, block + REC_AXIS_VECTOR);
}
GUEST_FUNCTION(rec_set_axis, 0x243bd0)

void rec_set_axis_values(u32 rec, f32 a, f32 b) {
  if (const u32 block = rec_axis_block(rec)) {
    mem_store32(block + REC_AXIS_VALUE_A, f32_bits(a));
    mem_store32(block + REC_AXIS_VALUE_B, f32_bits(b));
  }
}

}  // namespace guest
