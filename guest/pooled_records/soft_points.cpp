// Soft-body mass points: the fixed pool of 64 between two sentinels, the Verlet step, and the
// three pools of force records (anchors, bends and the one-frame pushes) that act on points.
#include "guest/display/display.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/softbody.h"
#include "runtime/host/diag.h"

namespace guest {
namespace soft_points_detail {

struct ForcePool {
  u32 records, size, next, used_head, used_tail, free_head;
};
constexpr ForcePool ANCHORS{SANC_POOL, SANC_BYTES, SANC_NEXT, SANC_USED_HEAD, SANC_USED_TAIL, SANC_FREE};
constexpr ForcePool BENDS{SBEND_POOL, SBEND_BYTES, SBEND_NEXT, SBEND_USED_HEAD, SBEND_USED_TAIL, SBEND_FREE};
constexpr ForcePool PUSHES{SPUSH_POOL, SPUSH_BYTES, SPUSH_NEXT, SPUSH_USED_HEAD, SPUSH_USED_TAIL, SPUSH_FREE};

void empty_pool(GuestContext& c, const ForcePool& p) {
  mem_store32(p.used_head, 0);
  mem_store32(p.used_tail, 0);
  mem_store32(p.free_head, p.records);
  for (u32 i = 0; i < SFORCE_RECORDS; ++i, guest_back_edge(c, 0x2429c0)) {
    const u32 r = p.records + p.size * i;
    mem_store32(r + p.next, i + 1 < SFORCE_RECORDS ? r + p.size : 0);
  }
}

// Takes a free record onto the end of the used list; 0 when the pool is empty.
u32 take(const ForcePool& p) {
  const u32 r = mem_load32(p.free_head);
  if (r == 0) return 0;
  mem_store32(p.free_head, mem_load32(r + p.next));
  mem_store32(r + p.next, 0);
  return r;
}
void append(const ForcePool& p, u32 r) {
  const u32 tail = mem_load32(p.used_tail);
  if (mem_load32(p.used_head) == 0) {
    mem_store32(p.used_head, r);
  } else {
    mem_store32(tail + p.next, r);
  }
  mem_store32(p.used_tail, r);
}

void copy_vec4(u32 to, u32 from) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(to + k, mem_load32(from + k));
}

// Frees every used record for which names(record) holds, keeping the others in order.
template <typename F>
void forget(GuestContext& c, const ForcePool& p, F names) {
  u32 prev = 0;
  for (u32 r = mem_load32(p.used_head); r != 0; guest_back_edge(c, 0x242f20)) {
    const u32 next = mem_load32(r + p.next);
    if (!names(r)) {
      prev = r;
      r = next;
      continue;
    }
    mem_store32(prev == 0 ? p.used_head : prev + p.next, next);
    if (mem_load32(p.used_tail) == r) mem_store32(p.used_tail, prev == 0 ? next : prev);
    mem_store32(r + p.next, mem_load32(p.free_head));
    mem_store32(p.free_head, r);
    r = next;
  }
}

}  // namespace soft_points_detail

using namespace soft_points_detail;

void softpt_pool_init(GuestContext& c) {
  for (u32 i = 0; i < SPT_COUNT; ++i, guest_back_edge(c, 0x242690)) {
    const u32 p = SPT_POOL + SPT_BYTES * i;
    mem_store32(p + SPT_INDEX, i);
    mem_store32(p + SPT_NEXT, i + 1 < SPT_COUNT ? p + SPT_BYTES : SPT_FREE_TAIL);
    mem_store32(p + SPT_PREV, i == 0 ? SPT_FREE_HEAD : p - SPT_BYTES);
  }
  mem_store32(SPT_FREE_HEAD + SPT_NEXT, SPT_POOL);
  mem_store32(SPT_FREE_HEAD + SPT_PREV, 0);
  mem_store32(SPT_FREE_TAIL + SPT_PREV, SPT_POOL + SPT_BYTES * (SPT_COUNT - 1));
  mem_store32(SPT_FREE_TAIL + SPT_NEXT, 0);
}
GUEST_FUNCTION(softpt_pool_init, 0x242690)

// With every point in use the head's next is the tail sentinel: handing that out would let a
// body link the sentinel into its list and break the pool, so the result is 0 then.
u32 softpt_alloc(GuestContext&) {
  const u32 p = mem_load32(SPT_FREE_HEAD + SPT_NEXT);
  if (p == SPT_FREE_TAIL || p == 0) {
    static host::DiagLimit limit(10);
    if (limit.take()) host::diag("[softbody] no free point\n");
    return 0;
  }
  const u32 prev = mem_load32(p + SPT_PREV), next = mem_load32(p + SPT_NEXT);
  mem_store32(prev + SPT_NEXT, next);
  mem_store32(next + SPT_PREV, prev);
  return p;
}
GUEST_FUNCTION(softpt_alloc, 0x2428f0)

void softpt_free(GuestContext& c, u32 p) {
  softforce_forget_point(c, p);
  for (u32 n = mem_load32(p + SPT_LINKS); n != 0; guest_back_edge(c, 0x242920)) {
    const u32 next = mem_load32(n + SLINK_NEXT);
    soft_free(c, mem_load32(n + SLINK_HANDLE));
    n = next;
  }
  mem_store32(p + SPT_LINKS, 0);
  const u32 first = mem_load32(SPT_FREE_HEAD + SPT_NEXT);
  mem_store32(p + SPT_NEXT, first);
  mem_store32(first + SPT_PREV, p);
  mem_store32(p + SPT_PREV, SPT_FREE_HEAD);
  mem_store32(SPT_FREE_HEAD + SPT_NEXT, p);
}
GUEST_FUNCTION(softpt_free, 0x242920)

void softpt_init(GuestContext&, u32 p, u32 position, f32 mass, f32 spring, f32 response) {
  for (u32 f : {SPT_POSITION, SPT_PREVIOUS, SPT_INITIAL}) copy_vec4(p + f, position);
  for (u32 k = 0; k < 16; k += 4) mem_store32(p + SPT_FORCE + k, 0);
  mem_storef(p + SPT_MASS, mass);
  mem_storef(p + SPT_SPRING, spring);
  mem_storef(p + SPT_RESPONSE, response);
  mem_store32(p + SPT_TAG, 0);
  mem_store32(p + SPT_BONE, u32(-1));
  for (u32 f : {SPT_ANCHOR, SPT_BEND, SPT_PUSH, SPT_LINKS, SPT_ATTACHMENT}) mem_store32(p + f, 0);
  mem_store32(p + SPT_STAMP, u32(-1));
}
GUEST_FUNCTION(softpt_init, 0x242460)

void softpt_integrate(GuestContext& c, u32 p, f32 dt) {
  using namespace vu0;
  if (!(dt > 0.0f)) return;
  const f32 period = mem_loadf(DISP_FRAME_PERIOD);
  if (period < dt) dt = period;
  const f32 inv_mass = fpu_div(1.0f, mem_loadf(p + SPT_MASS));
  lqc2(c, 1, p + SPT_FORCE);
  set_x(c, 2, inv_mass);
  vmulbc(c, XYZ, 1, 1, 2, BX);  // a = force / mass
  set_x(c, 2, dt);
  vmulbc(c, XYZ, 1, 1, 2, BX);
  vmulbc(c, XYZ, 1, 1, 2, BX);  // a x dt x dt
  lqc2(c, 3, p + SPT_POSITION);
  lqc2(c, 4, p + SPT_PREVIOUS);
  set_x(c, 2, mem_loadf(p + SPT_RESPONSE));
  vsub(c, XYZ, 4, 3, 4);
  vmulbc(c, XYZ, 4, 4, 2, BX);  // v = (position - previous) x response
  sqc2(c, 3, p + SPT_PREVIOUS);
  vadd(c, XYZ, 4, 4, 1);
  vadd(c, XYZ, 3, 3, 4);
  sqc2(c, 3, p + SPT_POSITION);
}
GUEST_FUNCTION(softpt_integrate, 0x2424d0)

u32 softpt_ctor(GuestContext&, u32 p) { return p; }
GUEST_FUNCTION(softpt_ctor, 0x2429b0)

void softforce_pools_init(GuestContext& c) {
  empty_pool(c, ANCHORS);
  empty_pool(c, BENDS);
  empty_pool(c, PUSHES);
}
GUEST_FUNCTION(softforce_pools_init, 0x2429c0)

// Points keep a stale push word; the force computation clears it when it uses the record.
void softforce_push_reset(GuestContext& c) { empty_pool(c, PUSHES); }
GUEST_FUNCTION(softforce_push_reset, 0x242cd0)

void softforce_anchor_add(GuestContext&, u32 base, u32 p, u32 dir) {
  const u32 r = take(ANCHORS);
  if (r == 0) return;
  mem_store32(p + SPT_ANCHOR, r);
  mem_store32(r + SANC_BASE, base);
  mem_store32(r + SANC_POINT, p);
  copy_vec4(r + SANC_DIR, dir);
  append(ANCHORS, r);
}
GUEST_FUNCTION(softforce_anchor_add, 0x242e30)

void softforce_bend_add(GuestContext&, u32 p0, u32 p1, u32 p2) {
  const u32 r = take(BENDS);
  if (r == 0) return;
  mem_store32(r + SBEND_P0, p0);
  mem_store32(r + SBEND_P1, p1);
  mem_store32(r + SBEND_P2, p2);
  mem_store32(p2 + SPT_BEND, r);
  append(BENDS, r);
}
GUEST_FUNCTION(softforce_bend_add, 0x242e80)

void softforce_push_add(GuestContext&, u32 p, u32 force) {
  const u32 r = take(PUSHES);
  if (r == 0) return;
  mem_store32(r + SPUSH_POINT, p);
  copy_vec4(r + SPUSH_FORCE, force);
  mem_store32(p + SPT_PUSH, r);
  append(PUSHES, r);
}
GUEST_FUNCTION(softforce_push_add, 0x242ed0)

// The point's own force words are left; softpt_init clears them when the point is used again.
void softforce_forget_point(GuestContext& c, u32 p) {
  forget(c, ANCHORS, [p](u32 r) { return mem_load32(r + SANC_BASE) == p || mem_load32(r + SANC_POINT) == p; });
  forget(c, BENDS, [p](u32 r) {
    return mem_load32(r + SBEND_P0) == p || mem_load32(r + SBEND_P1) == p || mem_load32(r + SBEND_P2) == p;
  });
  forget(c, PUSHES, [p](u32 r) { return mem_load32(r + SPUSH_POINT) == p; });
}
GUEST_FUNCTION(softforce_forget_point, 0x242f20)

}  // namespace guest
