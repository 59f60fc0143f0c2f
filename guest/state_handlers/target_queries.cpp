// The target query of a large object: the periodic re-query, the ordering of the collected
// candidates and the optional line-of-sight test, the setting of the target with the notices
// that the old and new targets and the owner receive, and the small tests run against the
// current target. Candidates and notices live on the stack; nothing is allocated.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_handlers/target_queries.h"
#include "runtime/host/diag.h"

namespace guest {
namespace target_queries_detail {

// Keeps the one target of a query record up to date and answers questions about it. The timer in
// objkind_query_update, or a failed check in objkind_query_revalidate, leads to
// objkind_query_by_kind, which has a collector fill a stack array, chains it by score and hands
// the first visible candidate to objkind_set_target. That method sends the notices and stores the
// result, so later tests read only the stored target. The lock byte stops queries and ordinary
// target changes; objkind_force_target is the way past it.
constexpr f32 OKQ_REGISTERED_PERIOD = 0.1f, OKQ_REGISTERED_SPREAD = 0.15f;
constexpr u32 OKQ_AHEAD_ANGLE_BITS = 0x3ffb53d1;  // 1.9634955 (5 pi / 8)
// Squared distance, compared with dx * dx + dy * dy so that no square root is needed; the reach is
// about 3.16 units.
constexpr f32 OKQ_REACH_DISTANCE2 = 10.0f;

// The masks of the line-of-sight test's segment query.
constexpr u32 LOS_BODY_INCLUDE_MASK = 8, LOS_BODY_EXCLUDE_MASK = 0x40000;
constexpr u32 LOS_TRI_EXCLUDE_MASK = 0x40b0, LOS_TRI_INCLUDE_MASK = 0xffffffff;

u32 okq_owner(u32 query) { return mem_load32(query + OKQ_OWNER); }
// A query of 0 (an owner the heap gave no query record) queries, holds and tells nothing: one
// line, what would have needed it left out.
bool okq_present(u32 query, const char* what) {
  // The limiter is static, so all callers draw on the same one, whatever text they pass.
  if (query != 0) return true;
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[fsm] %s of no target query (0): nothing done\n", what);
  return false;
}
bool okq_locked(u32 query) { return mem_load8(query + OKQ_LOCK) != 0; }

// Chains the candidates in ascending score order (equal scores keep collection order); the head.
u32 okq_chain_by_score(GuestContext& c, u32 out, u32 count) {
  // Insertion sort over the links; the records stay where they were collected. The count must be
  // at least 1, because the first record is written unconditionally. Scores 5, 2, 5 chain as 2,
  // first 5, second 5.
  u32 head = out;
  mem_store32(head + OKC_NEXT, 0);
  for (u32 i = 1; i < count; ++i) {
    const u32 cand = out + OKC_BYTES * i;
    const f32 score = mem_loadf(cand + OKC_SCORE);
    mem_store32(cand + OKC_NEXT, 0);
    if (mem_loadf(head + OKC_SCORE) > score) {
      mem_store32(cand + OKC_NEXT, head);
      head = cand;
      continue;
    }
    u32 after = head;
    // Walks past equal scores too, stopping only before a strictly greater one; this is what keeps
    // ties in collection order.
    for (u32 n = mem_load32(after + OKC_NEXT); n != 0 && !(mem_loadf(n + OKC_SCORE) > score);
         n = mem_load32(after + OKC_NEXT)) {
      after = n;
      guest_back_edge(c, 0x13a220);
    }
    mem_store32(cand + OKC_NEXT, mem_load32(after + OKC_NEXT));
    mem_store32(after + OKC_NEXT, cand);
  }
  return head;
}

}  // namespace target_queries_detail

using namespace target_queries_detail;

// A receiver of 0 (a query set up with no owner) hears nothing.
u32 okq_notify(GuestContext& c, u32 receiver, u32 other, u32 kind) {
  // The message lives in this call's frame, so its address is good only until the receiver's
  // operation returns.
  if (receiver == 0) return 0;
  GuestFrame frame(c, 48);
  const u32 msg = frame.at(0);
  mem_store32(msg, TNOTICE_TABLE);
  mem_store16(msg + 4, TNOTICE_CODE);
  mem_store16(msg + 6, TNOTICE_BYTES);
  // Clears the words at 8 to 28; with the header before them and the two words after, all 40 bytes
  // are set and no old stack contents reach the receiver.
  for (u32 k = 8; k < TNOTICE_OTHER; k += 4) mem_store32(msg + k, 0);
  mem_store32(msg + TNOTICE_OTHER, other);
  mem_store32(msg + TNOTICE_KIND, kind);
  return obj_vcall<u32>(c, receiver, LOBJ_SLOT_MESSAGE, msg);
}

// A zero timer makes the first update with a positive dt query at once. A zero sight byte means
// candidates pass without a line-of-sight test until something sets it.
void objkind_query_init(GuestContext&, u32 query, u32 owner) {
  if (!okq_present(query, "query set-up")) return;
  mem_store32(query + OKQ_OWNER, owner);
  mem_store32(query + OKQ_KIND, 0);
  mem_store32(query + OKQ_TARGET, 0);
  mem_store32(query + OKQ_TIMER, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(query + OKQ_ZEROED + k, 0);
  mem_store8(query + OKQ_LOCK, 0);
  mem_store8(query + OKQ_SIGHT, 0);
}
GUEST_FUNCTION(objkind_query_init, 0x139e00)

void objkind_query_update(GuestContext& c, u32 query, f32 dt) {
  if (!okq_present(query, "query update")) return;
  // This kind queries on every update, whatever the timer says, and once more below when the timer
  // runs out.
  if (mem_load32(query + OKQ_KIND) == OKQ_KIND_REGISTERED) objkind_query_by_kind(c, query);
  f32 timer = fpu_sub(mem_loadf(query + OKQ_TIMER), dt);
  mem_storef(query + OKQ_TIMER, timer);
  // Zero itself does not fire, only a value below it. The new period replaces the timer outright,
  // so the overshoot is not carried over.
  if (!(timer < 0.0f)) return;
  const u32 owner = okq_owner(query);
  const f32 r = math_random_float2(c);
  if (registry_active_by_object(c, owner) == 0) {
    // An owner without a definition record re-queries on the zeros its load gave.
    const u32 def = mem_load32(owner + LOBJ_DEF);
    const f32 base = def != 0 ? mem_loadf(def + LDEF_REQUERY_BASE) : 0.0f;
    const f32 spread = def != 0 ? mem_loadf(def + LDEF_REQUERY_SPREAD) : 0.0f;
    timer = fpu_acc_madd(base, r, spread);
  } else {
    // With r = 0.5 the next period is 0.1 + 0.5 * 0.15 = 0.175. The random part keeps owners from
    // all querying in the same update.
    timer = fpu_acc_madd(OKQ_REGISTERED_PERIOD, r, OKQ_REGISTERED_SPREAD);
  }
  mem_storef(query + OKQ_TIMER, timer);
  objkind_query_by_kind(c, query);
}
GUEST_FUNCTION(objkind_query_update, 0x139ea0)

void objkind_query_by_kind(GuestContext& c, u32 query) {
  // A locked query or an owner that is not alive returns before anything is stored, so the present
  // target stays as it is.
  if (!okq_present(query, "target query") || okq_locked(query)) return;
  if (lobj_is_alive(c, okq_owner(query)) == 0) return;
  GuestFrame frame(c, 416);
  const u32 out = frame.at(0), count = frame.at(OKC_BYTES * OKC_MAX);
  // Must be zero before the switch: an unknown kind runs no collector, and the count then reads as
  // no candidates. The array takes 33 * 12 = 396 bytes, with this word right behind it.
  mem_store32(count, 0);
  switch (mem_load32(query + OKQ_KIND)) {
    case OKQ_KIND_NEAREST: objkind_collect_nearest(c, query, out, count); break;
    case OKQ_KIND_FACING: objkind_collect_facing(c, query, out, count); break;
    case OKQ_KIND_REGISTERED: objkind_collect_registered(c, query, out, count); break;
    case OKQ_KIND_GROUP: objkind_collect_group(c, query, out, count); break;
    case OKQ_KIND_ANY_SIDE: objkind_collect_any_side(c, query, out, count); break;
    default: break;
  }
  u32 taken = 0;
  const u32 n = mem_load32(count);
  if (n > 0) {
    // Lowest score first, stopping at the first candidate in sight, so no segment query is spent
    // on worse ones.
    for (u32 cand = okq_chain_by_score(c, out, n); cand != 0; cand = mem_load32(cand + OKC_NEXT)) {
      const u32 object = mem_load32(cand + OKC_OBJECT);
      if (objkind_line_of_sight(c, query, object) != 0) {
        taken = object;
        break;
      }
      guest_back_edge(c, 0x13a220);
    }
  }
  // Also called with 0, which drops the old target when nothing was found. Choosing the same
  // target again sends no notices, since the last argument is 1.
  objkind_set_target(c, query, taken, 1);
}
GUEST_FUNCTION(objkind_query_by_kind, 0x13a220)

// No candidate (0) is none to be seen.
u32 objkind_line_of_sight(GuestContext& c, u32 query, u32 candidate) {
  if (!okq_present(query, "line of sight") || candidate == 0) return 0;
  // With the test switched off every candidate other than 0 counts as seen, even for an owner
  // without a definition.
  if (mem_load8(query + OKQ_SIGHT) == 0) return 1;
  const u32 owner = okq_owner(query);
  if (mem_load32(owner + LOBJ_DEF) == 0) return 0;
  GuestFrame frame(c, 2 * MAT4_BYTES + CQ_BYTES);
  const u32 eye_m = frame.at(0), aim_m = frame.at(MAT4_BYTES), q = frame.at(2 * MAT4_BYTES);
  lobj_get_world_matrix(c, eye_m, owner);
  const u32 eye = eye_m + 48;
  // The plain position is the fallback. A large object is aimed at through the translation row of
  // its world matrix, at byte 48, and another object with a body component at the centre of that
  // body.
  u32 aim = candidate + LOBJ_POSITION;
  if (obj_is_kind_of(c, candidate, LOBJ_CLASS)) {
    lobj_get_world_matrix(c, aim_m, candidate);
    aim = aim_m + 48;
  } else if (const u32 body = obj_find_component(c, candidate, CB_KEY_BODY)) {
    aim = body + CB_CENTRE;
  }
  for (u32 k = 0; k < 16; k += 4) {
    mem_store32(q + CQ_START + k, mem_load32(eye + k));
    mem_store32(q + CQ_END + k, mem_load32(aim + k));
  }
  // The direction is the full offset from start to end, not a unit vector, and its fourth
  // component is set to 0.
  for (u32 k = 0; k < 12; k += 4)
    mem_storef(q + CQ_DIR + k, fpu_sub(mem_loadf(aim + k), mem_loadf(eye + k)));
  mem_storef(q + CQ_DIR + 12, 0.0f);
  mem_storef(q + CQ_RADIUS, 0.0f);
  mem_store32(q + CQ_EXCLUDE_A, 0);
  mem_store32(q + CQ_EXCLUDE_B, 0);
  mem_store32(q + CQ_BODY_INCLUDE, LOS_BODY_INCLUDE_MASK);
  mem_store32(q + CQ_BODY_EXCLUDE, LOS_BODY_EXCLUDE_MASK);
  mem_store32(q + CQ_TRI_EXCLUDE, LOS_TRI_EXCLUDE_MASK);
  mem_store32(q + CQ_TRI_INCLUDE, LOS_TRI_INCLUDE_MASK);
  // Cleared before the query because this word alone decides the answer: still 0 afterwards means
  // nothing blocked the segment.
  mem_store32(q + CQ_HIT, 0);
  mem_store32(q + CQ_RADIUS_SQ, 0);
  coll_query_segment_ex(c, BODY_POOL, q);
  return mem_load32(q + CQ_HIT) == 0 ? 1 : 0;
}
GUEST_FUNCTION(objkind_line_of_sight, 0x13b720)

void objkind_set_target(GuestContext& c, u32 query, u32 target, u32 notify_old) {
  if (!okq_present(query, "target setting") || okq_locked(query)) return;
  const u32 owner = okq_owner(query), old = mem_load32(query + OKQ_TARGET);
  if (old != 0 && notify_old != 0) {
    // Reached only when notify_old is set. With notify_old 0 the old target and the owner hear
    // nothing, and an unchanged target is told again that it is targeted.
    if (old == target) return;
    okq_notify(c, old, owner, TNOTICE_RELEASED);
    okq_notify(c, owner, old, TNOTICE_REPLACED);
  }
  if (target != 0) okq_notify(c, target, owner, TNOTICE_TARGETED);
  // Stored after all notices, so a handler that reads the query still finds the old target, and
  // anything it writes to this field is overwritten here.
  mem_store32(query + OKQ_TARGET, target);
}
GUEST_FUNCTION(objkind_set_target, 0x13a480)

void objkind_force_target(GuestContext& c, u32 query, u32 target, u32 notify_old, u8 lock) {
  if (!okq_present(query, "forced target")) return;
  // Unlocked first, since objkind_set_target ignores a locked query.
  mem_store8(query + OKQ_LOCK, 0);
  objkind_set_target(c, query, target, notify_old);
  mem_store8(query + OKQ_LOCK, lock);
  // The lock argument matters only for target 0; any other target ends up locked. With 0 the timer
  // is also reset, so objkind_clear_target leaves an unlocked query that is due at the next update
  // with a positive dt.
  if (target == 0)
    mem_storef(query + OKQ_TIMER, 0.0f);
  else
    mem_store8(query + OKQ_LOCK, 1);
}
GUEST_FUNCTION(objkind_force_target, 0x139e40)

void objkind_clear_target(GuestContext& c, u32 query) { objkind_force_target(c, query, 0, 1, 0); }
GUEST_FUNCTION(objkind_clear_target, 0x13a400)

void objkind_query_revalidate(GuestContext& c, u32 query) {
  if (!okq_present(query, "target revalidation") || okq_locked(query)) return;
  const u32 owner = okq_owner(query), target = mem_load32(query + OKQ_TARGET);
  // The order matters: the owner's accept operation and the component lookup run only on a
  // non-zero target. A target passing both is kept without a new query, and the timer is not
  // touched.
  if (target == 0 ||
      obj_vcall<u32>(c, owner, LOBJ_SLOT_ACCEPT, target) == 0 ||
      obj_find_component(c, target, COMPONENT_KEY_TARGET) == 0)
    objkind_query_by_kind(c, query);
}
GUEST_FUNCTION(objkind_query_revalidate, 0x13a580)

u32 objkind_pair_relation(GuestContext& c, u32 query) {
  if (!okq_present(query, "pair relation")) return 0;
  const u32 target = mem_load32(query + OKQ_TARGET);
  if (target == 0) return 0;
  const s32 side = s32(lobj_get_def184(c, okq_owner(query)));
  const u32 link = obj_find_component(c, target, COMPONENT_KEY_TARGET);
  if (link == 0) return 0;
  // Answers with the target itself rather than 1, so callers can use the result directly as an
  // object.
  return side_pair_test(c, side, s32(mem_load32(link + TLINK_SIDE))) != 0 ? target : 0;
}
GUEST_FUNCTION(objkind_pair_relation, 0x13a410)

u32 objkind_target_ahead(GuestContext&, u32 query) {
  if (!okq_present(query, "ahead test")) return 0;
  const u32 target = mem_load32(query + OKQ_TARGET), owner = okq_owner(query);
  if (target == 0 || owner == 0) return 0;
  const f32 h = mem_loadf(owner + LOBJ_HEADING);
  // Heading 0 faces along negative y: the forward vector is (sin h, -cos h), here (0, -1).
  const f32 fx = math_sin_approx(h), fy = fpu_neg(math_cos_approx(h));
  const f32 dx = fpu_sub(mem_loadf(target + LOBJ_POSITION), mem_loadf(owner + LOBJ_POSITION));
  const f32 dy =
      fpu_sub(mem_loadf(target + LOBJ_POSITION + 4), mem_loadf(owner + LOBJ_POSITION + 4));
  // The offset is not normalised, so this is a distance along the heading; height and sideways
  // offset play no part.
  const f32 along = fpu_add(fpu_mul(fx, dx), fpu_mul(fy, dy));
  return along > math_sin_approx(f32_from_bits(OKQ_AHEAD_ANGLE_BITS)) ? 1 : 0;
}
GUEST_FUNCTION(objkind_target_ahead, 0x13a610)

void objkind_target_position(GuestContext&, u32 out, u32 query) {
  if (!okq_present(query, "target position")) return;
  u32 from = mem_load32(query + OKQ_TARGET);
  // Without a target the owner's own position is given, so the output is filled whenever the query
  // exists.
  if (from == 0) from = okq_owner(query);
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(from + LOBJ_POSITION + k));
}
GUEST_FUNCTION(objkind_target_position, 0x13a9f0)

u32 objkind_target_reach_point(GuestContext& c, u32 query, u32 out) {
  if (!okq_present(query, "reach point")) return 0;
  const u32 target = mem_load32(query + OKQ_TARGET);
  if (target == 0) return 0;
  // Targets of other classes give their position and always count as reachable, with no distance
  // test.
  if (!obj_is_kind_of(c, target, LOBJ_CLASS)) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(target + LOBJ_POSITION + k));
    return 1;
  }
  const u32 model = mem_load32(target + LOBJ_MODEL);
  if (model == 0 || mo_vcall<u32>(c, model, LMODEL_SLOT_BUSY) != 0) return 0;
  GuestFrame frame(c, 16);
  // Zeroed so that the halfword read below is 0 if the call writes nothing there.
  mem_store32(frame.at(0), 0);
  const u32 res = model_obj_get_anim_res(c, model);
  anim_res_records172(c, res, frame.at(0));
  if (mem_load16(frame.at(0)) == 0) return 0;
  const u32 bone = model_obj_bone_state(c, model, 0);
  // The output is written before the last two tests, so a result of 0 can still have changed it.
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(bone + 48 + k));
  const u32 holder = mem_load32(model + LMODEL_HOLDER);
  if (holder == 0) return 0;  // a model of no owner is within reach of nothing
  const f32 dx = fpu_sub(mem_loadf(out), mem_loadf(holder + LOBJ_POSITION));
  const f32 dy = fpu_sub(mem_loadf(out + 4), mem_loadf(holder + LOBJ_POSITION + 4));
  // Horizontal distance from the holder to bone 0, limit included: offsets 3 and 1 give 10 and
  // pass, 3 and 2 give 13 and fail.
  return fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)) <= OKQ_REACH_DISTANCE2 ? 1 : 0;
}
GUEST_FUNCTION(objkind_target_reach_point, 0x13aa20)

}  // namespace guest
