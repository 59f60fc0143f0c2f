// The two pools of soft-body records (one kind-0 record, eight kind-1 records) named by
// RecHandle, the reset of the whole soft-body system, its per-frame step, the move of a
// record's frame that carries its points along, and the queries that reach a record's
// constraints through its handle.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"

namespace guest {
namespace handle_pools_detail {

inline u32 free_head(u32 kind) { return REC_FREE_HEADS + 4 * kind; }
inline u32 active_head(u32 kind) { return REC_ACTIVE_HEADS + 4 * kind; }

template <typename F>
void for_each_active(GuestContext& c, u32 kind, F fn) {
  for (u32 r = mem_load32(active_head(kind)); r != 0; r = mem_load32(r + PREC_NEXT), guest_back_edge(c, 0x244b90))
    fn(r);
}

bool is_active(GuestContext& c, u32 kind, u32 rec) {
  bool found = false;
  for_each_active(c, kind, [&](u32 r) { found = found || r == rec; });
  return found;
}

// Walks every constraint filed under the handle (tables 0 to 6, each list from its head) and
// returns the first non-zero answer of ask(constraint).
template <typename F>
u32 first_answer(GuestContext& c, s32 handle, F ask) {
  for (s32 kind = 0; kind < s32(SOFT_KINDS); ++kind) {
    const u32 list = soft_table_find(c, kind, u32(handle));
    if (list == 0) continue;
    for (u32 r = mem_load32(list + SKL_FIRST); r != 0; r = mem_load32(r + SCON_NEXT), guest_back_edge(c, 0x244ec0))
      if (const u32 answer = ask(r)) return answer;
  }
  return 0;
}

// The distance constraint number `index` filed under the record's handle, or 0.
u32 distance_at(GuestContext& c, u32 rec, s32 index) {
  const u32 list = soft_table_find(c, SOFT_KIND_DIST, mem_load32(rec + PREC_HANDLE));
  if (list == 0 || index < 0) return 0;
  u32 r = mem_load32(list + SKL_FIRST);
  for (s32 i = 0; r != 0 && i < index; ++i, guest_back_edge(c, 0x2448b0)) r = mem_load32(r + SCON_NEXT);
  return r;
}

}  // namespace handle_pools_detail

using namespace handle_pools_detail;

namespace handle_pools_detail {

// A record put back by the reset keeps nothing of what it was built of: the point pools start
// again below, so its point list would name points handed out afresh (a list that runs into
// itself once they are attached again), and its extra table lies in the level's memory.
void forget_build(u32 rec) {
  for (u32 f : {PREC_BUILT, PREC_POINT_COUNT, PREC_POINTS, PREC_EXTRA_COUNT, PREC_EXTRA_TABLE})
    mem_store32(rec + f, 0);
}

}  // namespace handle_pools_detail

// Records active before the reset are simply back on the free lists: no record operation runs.
void rec_pools_reset(GuestContext& c) {
  forget_build(REC128_RECORD);
  mem_store32(REC128_RECORD + PREC_HANDLE, 0);
  mem_store32(REC128_RECORD + PREC_NEXT, 0);
  mem_store32(active_head(0), 0);
  mem_store32(active_head(1), 0);
  mem_store32(free_head(0), REC128_RECORD);
  for (u32 i = 0; i < REC704_COUNT; ++i) {
    const u32 r = REC704_RECORDS + REC704_BYTES * i;
    forget_build(r);
    for (u32 f : {REC704_CHAIN_COUNT, REC704_NODE_COUNT, REC704_HANDLE_COUNT}) mem_store32(r + f, 0);
    mem_store32(r + PREC_HANDLE, 0x10000 | i);
    mem_store32(r + PREC_NEXT, i + 1 < REC704_COUNT ? r + REC704_BYTES : 0);
  }
  mem_store32(free_head(1), REC704_RECORDS);
  soft_pools_init(c);
  softpt_pool_init(c);
  softforce_pools_init(c);
  tube_init(c);
  collider_pool_reset(c);
}
GUEST_FUNCTION(rec_pools_reset, 0x244a40)

void rec_pools_step(GuestContext& c, f32 dt) {
  for (u32 kind = 0; kind < 2; ++kind)
    for_each_active(c, kind, [&](u32 r) { prec_vcall(c, r, PREC_SLOT_STEP, dt); });
  if (dt > 0.0f) soft_relax_all(c);
  for (u32 kind = 0; kind < 2; ++kind)
    for_each_active(c, kind, [&](u32 r) { prec_vcall(c, r, PREC_SLOT_POST_STEP); });
  softforce_push_reset(c);
}
GUEST_FUNCTION(rec_pools_step, 0x244b90)

// Callers pass kind 0 or 1 only.
s32 rec_handle_alloc(GuestContext& c, u32 kind, u32 desc, u32 owner) {
  if (kind > 1) return -1;
  const u32 r = mem_load32(free_head(kind));
  if (r == 0) return -1;
  mem_store32(free_head(kind), mem_load32(r + PREC_NEXT));
  mem_store32(r + PREC_NEXT, mem_load32(active_head(kind)));
  mem_store32(active_head(kind), r);
  if (kind == 1 && owner != 0) pooled_rec_set_owner(c, r, owner);
  prec_vcall(c, r, PREC_SLOT_BUILD, desc);
  return s32(mem_load32(r + PREC_HANDLE));
}
GUEST_FUNCTION(rec_handle_alloc, 0x244c80)

// Freeing a handle that names no active record (never allocated, already freed) is ignored:
// pushing a free record on its free list again would hand it out twice.
void rec_handle_free(GuestContext& c, s32 handle) {
  const u32 rec = rec_handle_resolve(c, handle);
  const u32 kind = u32(handle) >> 16;
  if (rec == 0 || !is_active(c, kind, rec)) return;
  prec_vcall(c, rec, PREC_SLOT_RELEASE);
  u32 prev = 0;
  for (u32 r = mem_load32(active_head(kind)); r != 0; prev = r, r = mem_load32(r + PREC_NEXT), guest_back_edge(c, 0x244d30)) {
    if (mem_load32(r + PREC_HANDLE) != mem_load32(rec + PREC_HANDLE)) continue;
    mem_store32(prev == 0 ? active_head(kind) : prev + PREC_NEXT, mem_load32(r + PREC_NEXT));
    break;
  }
  mem_store32(rec + PREC_NEXT, mem_load32(free_head(kind)));
  mem_store32(free_head(kind), rec);
}
GUEST_FUNCTION(rec_handle_free, 0x244d30)

// The index is not compared with the pool size: only handles the pools issued come here.
u32 rec_handle_resolve(GuestContext&, s32 handle) {
  const s32 kind = handle >> 16;
  const u32 index = u32(handle) & 0xffff;
  if (kind == 1) return REC704_RECORDS + REC704_BYTES * index;
  if (kind == 0) return REC128_RECORD + REC128_BYTES * index;
  return 0;
}
GUEST_FUNCTION(rec_handle_resolve, 0x244e50)

void rec_handle_notify(GuestContext& c, s32 handle, u32 value) {
  const u32 rec = rec_handle_resolve(c, handle);
  if (rec != 0) prec_vcall(c, rec, PREC_SLOT_NOTIFY, value);
}
GUEST_FUNCTION(rec_handle_notify, 0x244e10)

void rec_handle_set_transform(GuestContext& c, s32 handle, u32 old_frame, u32 new_frame, u32 reattach) {
  const u32 rec = rec_handle_resolve(c, handle);
  if (rec != 0) rec_set_transform(c, rec, new_frame, old_frame, 1, reattach);
}
GUEST_FUNCTION(rec_handle_set_transform, 0x245130)

void rec_set_transform(GuestContext& c, u32 rec, u32 b, u32 a, u32 move, u32 reattach) {
  using namespace vu0;
  if (move != 0) {
    GuestFrame frame(c, 64);
    const u32 rm = frame.at(0);
    for (u32 k = 0; k < 64; k += 4) mem_store32(rm + k, mem_load32(a + k));
    mat4_invert_rigid(c, rm);
    mat4_mul_inplace(c, rm, b);  // R = inverse(A) x B
    for (u32 p = mem_load32(rec + PREC_POINTS); p != 0; p = mem_load32(p + SPT_NEXT), guest_back_edge(c, 0x244690)) {
      const bool seat = mem_load32(p + SPT_ATTACHMENT) != 0 && reattach != 0;
      const u32 m = seat ? b : rm;
      lqc2(c, 1, m);
      lqc2(c, 2, m + 16);
      lqc2(c, 3, m + 32);
      lqc2(c, 4, m + 48);
      lqc2(c, 5, p + (seat ? SPT_INITIAL : SPT_POSITION));
      lqc2(c, 6, p + SPT_POSITION);
      vmulabc(c, XYZ, 1, 5, BX);
      vmaddabc(c, XYZ, 2, 5, BY);
      vmaddabc(c, XYZ, 3, 5, BZ);
      vmaddbc(c, XYZ, 6, 4, 0, BW);
      sqc2(c, 6, p + SPT_POSITION);
      sqc2(c, 6, p + SPT_PREVIOUS);
    }
    soft_bone_move_all(c, mem_load32(rec + PREC_HANDLE), rm);
  }
  for (u32 k = 0; k < 64; k += 4) mem_store32(rec + PREC_TRANSFORM + k, mem_load32(b + k));
}
GUEST_FUNCTION(rec_set_transform, 0x244690)

void pooled_rec_set_owner(GuestContext&, u32 rec, u32 owner) { mem_store32(rec + REC704_OWNER, owner); }
GUEST_FUNCTION(pooled_rec_set_owner, 0x2401a0)

u32 pooled_rec_item(GuestContext&, u32 rec, s32 index) {
  if (index < 0 || index >= s32(mem_load32(rec + REC704_CHAIN_COUNT))) return 0;
  return mem_load32(rec + REC704_CHAINS + 4 * u32(index));
}
GUEST_FUNCTION(pooled_rec_item, 0x240230)

s32 rec_constraint_count(GuestContext& c, u32 rec) {
  const u32 list = soft_table_find(c, SOFT_KIND_DIST, mem_load32(rec + PREC_HANDLE));
  if (list == 0) return 0;
  s32 n = 0;
  for (u32 r = mem_load32(list + SKL_FIRST); r != 0; r = mem_load32(r + SCON_NEXT), guest_back_edge(c, 0x244840)) ++n;
  return n;
}
GUEST_FUNCTION(rec_constraint_count, 0x244840)

void rec_constraint_get(GuestContext& c, u32 rec, s32 index, u32 first_out, u32 second_out, u32 handle_out) {
  const u32 r = distance_at(c, rec, index);
  if (r == 0) return;
  mem_store32(first_out, mem_load32(r + SCON_POINT));
  mem_store32(second_out, mem_load32(r + SCON_DIST_POINT_B));
  mem_store32(handle_out, mem_load32(r + SCON_HANDLE));
}
GUEST_FUNCTION(rec_constraint_get, 0x2448b0)

// A handle that resolves to nothing stores nothing.
void rec_constraint_points(GuestContext& c, u32, u32 handle, u32 first_out, u32 second_out) {
  const u32 r = soft_resolve(c, handle);
  if (r == 0) return;
  mem_store32(first_out, mem_load32(r + SCON_POINT));
  mem_store32(second_out, mem_load32(r + SCON_DIST_POINT_B));
}
GUEST_FUNCTION(rec_constraint_points, 0x244950)

u32 rec_constraint_query(GuestContext& c, s32 handle, u32 tag, u32 value) {
  return first_answer(c, handle, [&](u32 r) { return cxx_vcall<u32>(c, r, SCON_SLOT_MATCH, u32(handle), tag, value); });
}
GUEST_FUNCTION(rec_constraint_query, 0x244ec0)

u32 rec_constraint_set_float(GuestContext& c, s32 handle, u32 tag, f32 value) {
  return first_answer(c, handle, [&](u32 r) { return cxx_vcall<u32>(c, r, SCON_SLOT_SET_FLOAT, u32(handle), tag, value); });
}
GUEST_FUNCTION(rec_constraint_set_float, 0x244f90)

// Each constraint gets a private copy of the vector, taken afresh before its call.
u32 rec_walk_matches(GuestContext& c, s32 handle, u32 tag, u32 vec) {
  GuestFrame frame(c, 16);
  const u32 copy = frame.at(0);
  return first_answer(c, handle, [&](u32 r) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(copy + k, mem_load32(vec + k));
    return cxx_vcall<u32>(c, r, SCON_SLOT_SET_VECTOR, u32(handle), tag, copy);
  });
}
GUEST_FUNCTION(rec_walk_matches, 0x245060)

}  // namespace guest
