// The candidate collectors of the target queries, one per query kind, with the in-range scan
// that three of them share (the owner's awareness sets, or the collision-body pool, then the
// enabled script-type-17 objects through the sector test) and the facing score of kind 1. A
// lower score is a better candidate.
#include "guest/large_object/lobj_definition.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/target_queries.h"

namespace guest {
namespace target_collectors_detail {

// Gathers possible targets for a query's owner in guest memory as pairs of object and score. Kinds
// 0 and 1 first try the owner's preferred target and otherwise fill a scan record on the guest
// stack, which for_each_target then filters and passes to the kind's own scoring. The any-side
// collector scans directly, while the registered and group collectors find their objects without a
// scan. Results are added after the entries already counted, and no collector here resets that
// count, so it must be valid on entry. Score scales differ between kinds, so scores compare only
// within one query.
constexpr u32 DEG_TO_RAD_BITS = 0x3c8efa35;  // 0.017453292
constexpr f32 SCORE_RANGE_MARGIN = 100.0f;
constexpr f32 FACING_MIN = 0.001f, FACING_MIN2 = 1.0e-6f;

f32 position(u32 object, u32 k) { return mem_loadf(object + LOBJ_POSITION + 4 * k); }

// Left squared so that range tests can compare it with a squared range and skip the root.
f32 distance2(u32 a, u32 b) {
  f32 sum = 0.0f;
  for (u32 k = 0; k < 3; ++k) {
    const f32 d = fpu_sub(position(b, k), position(a, k));
    sum = fpu_add(sum, fpu_mul(d, d));
  }
  return sum;
}

f32 distance(u32 a, u32 b) { return fpu_sqrt(distance2(a, b)); }

// Does not test for room; the count is both the write index and the value advanced, so the caller
// must know that a slot is free.
void append(u32 out, u32 count, u32 object, f32 score) {
  const u32 n = mem_load32(count);
  mem_store32(out + OKC_BYTES * n + OKC_OBJECT, object);
  mem_storef(out + OKC_BYTES * n + OKC_SCORE, score);
  mem_store32(count, n + 1);
}

// Both callers in objkind_collect_in_range compare the count with OKS_MAX before they get here.
void scan_append(u32 scan, u32 object) {
  const u32 n = mem_load32(scan + OKS_COUNT);
  mem_store32(scan + OKS_OBJECTS + 4 * n, object);
  mem_store32(scan + OKS_COUNT, n + 1);
}

u32 accepts(GuestContext& c, u32 owner, u32 candidate) {
  return obj_vcall<u32>(c, owner, LOBJ_SLOT_ACCEPT, candidate);
}

// The margin keeps the divisor above zero even for a sense range of 0. A sense range of 900 gives
// 1000.
f32 score_range(u32 owner) {
  return fpu_add(mem_loadf(owner + LOBJ_SENSE_RANGE), SCORE_RANGE_MARGIN);
}

// The start of kinds 0 and 1: an acceptable preferred target is the only candidate (score 0);
// otherwise the in-range scan with the masks the owner's side selects. true: candidate taken.
bool preferred_or_scan(GuestContext& c, u32 query, u32 out, u32 count, u32 scan) {
  const u32 owner = mem_load32(query + OKQ_OWNER);
  const u32 p = obj_vcall<u32>(c, owner, LOBJ_SLOT_PREFERRED);
  // The owner itself, an object without the target component and one the owner refuses all fall
  // through to the scan. When the preferred target is taken the scan record is never filled, so
  // callers must return at once on true.
  if (p != 0 && p != owner && obj_find_component(c, p, COMPONENT_KEY_TARGET) != 0 &&
      accepts(c, owner, p) != 0) {
    append(out, count, p, 0.0f);
    return true;
  }
  // These choose body groups for the pool path only; the awareness path ignores them. Side 0 gives
  // mask 4, or 12 when the owner is active in the registry; side 1 gives 5; other sides give 1, or
  // 3 with the relation option on.
  u32 m1 = 0;
  u8 m2 = 0, m4 = 0, m8 = 0;
  const u32 side = lobj_def_word(owner, LDEF_SIDE);
  if (side == 0) {
    m4 = 1;
    if (registry_active_by_object(c, owner) != 0) m8 = 1;
  } else if (side == 1) {
    m1 = 1;
    m4 = 1;
  } else {
    m1 = 1;
    if (mem_load8(OBJKIND_RELATION_OPTION) != 0) m2 = 1;
  }
  // objkind_collect_in_range does not write this field, so it has to be set before the call.
  mem_store8(scan + OKS_CENTRED, 0);
  mem_store32(scan + OKS_COUNT, 0);
  objkind_collect_in_range(c, scan, owner, m1, m2, m4, m8);
  return false;
}

// Every key-12 object of the scan, in scan order, that the owner accepts (when asked to).
template <typename Fn>
void for_each_target(GuestContext& c, u32 scan, u32 owner, bool accept_test, Fn fn) {
  for (u32 i = 0; i < mem_load32(scan + OKS_COUNT) && i < OKS_MAX; ++i) {
    const u32 o = mem_load32(scan + OKS_OBJECTS + 4 * i);
    const u32 link = obj_find_component(c, o, COMPONENT_KEY_TARGET);
    if (link != 0 && (!accept_test || accepts(c, owner, o) != 0)) fn(o, link);
    guest_back_edge(c, 0x13ab60);
  }
}

}  // namespace target_collectors_detail

using namespace target_collectors_detail;

// In the awareness path the scan record's shape fields are filled as in the pool path, so the
// script-type-17 walk that follows both paths tests the owner's sensing cylinder either way.
void objkind_collect_in_range(GuestContext& c, u32 scan, u32 owner, u32 m1, u8 m2, u8 m4, u8 m8) {
  // With no owner the record is left untouched, which is why callers zero the count themselves.
  if (owner == 0) return;
  mem_store32(scan + OKS_COUNT, 0);
  const f32 range = mem_loadf(owner + LOBJ_SENSE_RANGE);
  mem_store32(scan + OKS_OWNER, owner);
  mem_storef(scan + OKS_RADIUS, range);
  mem_storef(scan + OKS_HEIGHT, range);
  mem_storef(scan + OKS_ANGLE,
             fpu_mul(mem_loadf(owner + LOBJ_SENSE_ANGLE), f32_from_bits(DEG_TO_RAD_BITS)));
  const u32 aware = mem_load32(owner + LOBJ_AWARENESS);
  // An owner that is active in the registry, or whose awareness list 0 is empty, uses the pool
  // instead, even if it has awareness sets.
  if (aware != 0 && registry_active_by_object(c, owner) == 0 &&
      bctl_list_count(c, aware, 0u) != 0) {
    const f32 range2 = fpu_mul(range, range);
    for (u32 i = 0; i < u32(bctl_list_count(c, aware, 0u)); ++i) {
      if (mem_load32(scan + OKS_COUNT) >= OKS_MAX) break;
      const u32 entry = bctl_list_item(c, aware, 0u, s32(i));
      guest_back_edge(c, 0x139f80);
      // An entry that is also in list 1 is left out, as is one without the live flag.
      if (entry == 0 || bctl_list_contains(c, aware, 1u, entry) != 0) continue;
      if ((mem_load8(entry + AWSET_FLAGS) & AWSET_LIVE) == 0) continue;
      const u32 o = mem_load32(entry + AWSET_OBJECT);
      if (o == 0) continue;
      // This is a strict test of the distance in three dimensions; the sensing angle plays no part
      // for awareness entries.
      if (distance2(owner, o) < range2) scan_append(scan, o);
    }
  } else {
    u32 mask = 0;
    if (m1 != 0) mask |= 1;
    if (m2 != 0) mask |= 2;
    if (m4 != 0) mask |= 4;
    if (m8 != 0) mask |= 8;
    mem_store32(scan + OKS_MASK, mask);
    // An empty mask skips the pool, but the list walk below still runs.
    if (mask != 0) pool384_collect_cylinder(c, BODY_POOL, scan);
  }
  const u32 owner_at = mem_load32(scan + OKS_OWNER);
  // The walk adds to what the first path found and stops as soon as the record is full.
  for (u32 o = mem_load32(ST17_LIST_HEAD); o != 0 && mem_load32(scan + OKS_COUNT) < OKS_MAX;
       o = mem_load32(o + ST17_NEXT)) {
    if (objkind_sector_test(c, o, owner_at + LOBJ_POSITION, mem_loadf(owner_at + LOBJ_HEADING),
                            mem_loadf(scan + OKS_RADIUS), mem_loadf(scan + OKS_HEIGHT),
                            mem_loadf(scan + OKS_ANGLE)) == 1)
      scan_append(scan, o);
    guest_back_edge(c, 0x139f80);
  }
}
GUEST_FUNCTION(objkind_collect_in_range, 0x139f80)

// The wrap of the bearing difference stops when a step of 2 pi no longer changes it (a value
// too large for the step), which would otherwise loop for ever.
u32 objkind_sector_test(GuestContext& c, u32 object, u32 point, f32 heading, f32 radius, f32 height,
                        f32 angle) {
  f32 d[3];
  for (u32 k = 0; k < 3; ++k) d[k] = fpu_sub(position(object, k), mem_loadf(point + 4 * k));
  // Horizontal distance and height are tested apart, giving a cylinder. The negated comparisons
  // also reject a NaN.
  if (!(fpu_add(fpu_mul(d[0], d[0]), fpu_mul(d[1], d[1])) < fpu_mul(radius, radius))) return 0;
  if (!(std::fabs(d[2]) < height)) return 0;
  // An angle of a full circle or more accepts every bearing, so the direction is not worked out.
  if (!(angle < MATH_TWO_PI)) return 1;
  const f32 half = fpu_mul(angle, 0.5f);
  // The argument order puts heading 0 along negative y, the same convention as the facing vector
  // in objkind_collect_facing.
  f32 diff = fpu_sub(math_atan2_approx(d[0], fpu_neg(d[1])), heading);
  // The first loop lifts the difference to at least pi and the second brings it down into -pi to
  // pi. For example 0.5 becomes 6.78 and then 0.5 again, while 3.5 skips the first loop and ends
  // at -2.78.
  while (diff < MATH_PI) {
    const f32 next = fpu_add(diff, MATH_TWO_PI);
    if (next == diff) break;
    diff = next;
    guest_back_edge(c, 0x1398c0);
  }
  while (diff >= MATH_PI) {
    const f32 next = fpu_sub(diff, MATH_TWO_PI);
    if (next == diff) break;
    diff = next;
    guest_back_edge(c, 0x1398c0);
  }
  // The angle is the full width of the sector, so half lies on each side: a width of 1.57 accepts
  // a difference of 0.5 and rejects 1.0. A width of 0 accepts nothing.
  return half > std::fabs(diff) ? 1 : 0;
}
GUEST_FUNCTION(objkind_sector_test, 0x1398c0)

void objkind_collect_nearest(GuestContext& c, u32 query, u32 out, u32 count) {
  GuestFrame frame(c, 160);
  const u32 scan = frame.at(0);
  if (preferred_or_scan(c, query, out, count, scan)) return;
  const u32 owner = mem_load32(query + OKQ_OWNER), current = mem_load32(query + OKQ_TARGET);
  const u32 aware = mem_load32(owner + LOBJ_AWARENESS);
  // An exempt owner ranks candidates by distance alone.
  const bool exempt = (mem_load8(owner + LOBJ_FLAGS494) & LOBJ_NO_ENGAGE_PENALTY) != 0 ||
                      (aware != 0 && mem_load32(aware + AWARE_ENGAGED) != 0);
  const f32 r = score_range(owner);
  for_each_target(c, scan, owner, true, [&](u32 o, u32 link) {
    const f32 d = distance(owner, o);
    f32 penalty = 0.0f;
    if (!exempt) {
      const s32 n = s32(rec56_count_hostiles(c, link));
      const s32 a = s32(mem_load32(link + TLINK_LIMIT));
      // The current target is penalised only above its limit, a new one already at the limit. With
      // a limit of 2 and 2 hostiles, the current target keeps its score and a newcomer is
      // penalised, which favours staying with the present choice.
      if ((o == current && a < n) || (o != current && n >= a)) penalty = 1.0f;
    }
    // The penalty adds r to the distance, which is half of the scale. With r = 1000, a distance of
    // 400 scores 0.2, or 0.7 when penalised, so an unpenalised candidate nearer than r beats every
    // penalised one.
    append(out, count, o, fpu_div(fpu_acc_madd(d, penalty, r), fpu_mul(r, 2.0f)));
  });
}
GUEST_FUNCTION(objkind_collect_nearest, 0x13ab60)

void objkind_collect_facing(GuestContext& c, u32 query, u32 out, u32 count) {
  GuestFrame frame(c, 176);
  // The facing vector takes the 16 bytes after the 160 of the scan record, in the same guest
  // frame.
  const u32 scan = frame.at(0), facing = frame.at(160);
  if (preferred_or_scan(c, query, out, count, scan)) return;
  const u32 owner = mem_load32(query + OKQ_OWNER);
  const f32 h = mem_loadf(owner + LOBJ_HEADING);
  mem_storef(facing, math_sin_approx(h));
  mem_storef(facing + 4, fpu_neg(math_cos_approx(h)));
  mem_storef(facing + 8, 0.0f);
  mem_storef(facing + 12, 0.0f);
  const f32 r = score_range(owner);
  for_each_target(c, scan, owner, true, [&](u32 o, u32) {
    append(out, count, o,
           objkind_facing_score(c, o + LOBJ_POSITION, owner + LOBJ_POSITION, facing, r));
  });
}
GUEST_FUNCTION(objkind_collect_facing, 0x13af10)

f32 objkind_facing_score(GuestContext&, u32 target, u32 origin, u32 facing, f32) {
  f32 v[3];
  for (u32 k = 0; k < 3; ++k) v[k] = fpu_sub(mem_loadf(target + 4 * k), mem_loadf(origin + 4 * k));
  const f32 dist =
      fpu_sqrt(fpu_add(fpu_add(fpu_mul(v[0], v[0]), fpu_mul(v[1], v[1])), fpu_mul(v[2], v[2])));
  const f32 fx = mem_loadf(facing), fy = mem_loadf(facing + 4);
  const f32 vl = fpu_sqrt(fpu_add(fpu_mul(v[0], v[0]), fpu_mul(v[1], v[1])));
  const f32 fl = fpu_sqrt(fpu_add(fpu_mul(fx, fx), fpu_mul(fy, fy)));
  // The cosine uses only the horizontal parts, both normalised, while the distance above includes
  // height.
  const f32 cosine = fpu_add(fpu_mul(fpu_div(v[0], vl), fpu_div(fx, fl)),
                             fpu_mul(fpu_div(v[1], vl), fpu_div(fy, fl)));
  // Squaring a negative cosine would make a target behind look as good as one ahead, so small and
  // negative values share a tiny floor. At distance 300, straight ahead scores 300, 60 degrees off
  // scores 1200, and behind scores about 300 million.
  const f32 c2 = cosine < FACING_MIN ? FACING_MIN2 : fpu_mul(cosine, cosine);
  return fpu_div(dist, c2);
}
GUEST_FUNCTION(objkind_facing_score, 0x13ae60)

void objkind_collect_registered(GuestContext& c, u32 query, u32 out, u32 count) {
  const u32 owner = mem_load32(query + OKQ_OWNER);
  const u32 o = registry_nearest_to_object(c, owner);
  // Only the nearest registered object is considered; if it fails a test, the next nearest is not
  // tried.
  if (o != 0 && obj_find_component(c, o, COMPONENT_KEY_TARGET) != 0 && accepts(c, owner, o) != 0)
    append(out, count, o, 1.0f);
}
GUEST_FUNCTION(objkind_collect_registered, 0x13b390)

// The candidate array holds 33 entries; a group that lists more members than that fills it and
// the rest are not taken (rather than writing past the array on the query's stack).
void objkind_collect_group(GuestContext& c, u32 query, u32 out, u32 count) {
  // The group comes from the first active registered object, not from the query's owner: its
  // target's awareness record names the group. Any missing link in that chain leaves the
  // candidates as they were.
  const u32 r = registry_first_active_object(c);
  if (r == 0) return;
  // Both state tests must succeed; one refusal ends the collection.
  for (u32 code : {GROUP_STATE_A, GROUP_STATE_B})
    if (obj_vcall<u32>(c, r, LOBJ_SLOT_STATE_TEST, code) == 0) return;
  const u32 t = obj_vcall<u32>(c, r, LOBJ_SLOT_TARGET);
  // The class is checked before the awareness field is read, because that offset has meaning only
  // for this class.
  if (t == 0 || !obj_is_kind_of(c, t, LOBJ_CLASS)) return;
  const u32 aware = mem_load32(t + LOBJ_AWARENESS);
  if (aware == 0) return;
  const u32 g = mem_load32(aware + AWARE_GROUP);
  if (g == 0) return;
  const u32 inst = mem_load32(g + GROUP_INSTANCE);
  if (inst == 0) return;  // a group of no script instance lists no members
  const u32 owner = mem_load32(query + OKQ_OWNER);
  for (u32 i = 0; i < mem_load32(inst + GROUP_COUNT); ++i) {
    if (mem_load32(count) >= OKC_MAX) break;
    const u32 member = script_instance_ptr(c, mem_load32(inst + GROUP_MEMBERS + 4 * i));
    const u32 o = script_instance_object(c, member, "group member");
    // The target that led to the group is left out. Members are scored by squared distance from
    // the owner, with no accept or component test.
    if (o != 0 && o != t) append(out, count, o, distance2(owner, o));
    guest_back_edge(c, 0x13b430);
  }
}
GUEST_FUNCTION(objkind_collect_group, 0x13b430)

void objkind_collect_any_side(GuestContext& c, u32 query, u32 out, u32 count) {
  GuestFrame frame(c, 160);
  const u32 scan = frame.at(0), owner = mem_load32(query + OKQ_OWNER);
  mem_store8(scan + OKS_CENTRED, 0);
  mem_store32(scan + OKS_COUNT, 0);
  // Mask 7 is used whatever the owner's side, and no preferred target is tried first.
  objkind_collect_in_range(c, scan, owner, 1, 1, 1, 0);
  const f32 scale = fpu_mul(score_range(owner), 2.0f);
  // Passing false drops the owner's accept test, but the target component is still required. The
  // score equals that of objkind_collect_nearest without a penalty.
  for_each_target(c, scan, owner, false,
                  [&](u32 o, u32) { append(out, count, o, fpu_div(distance(owner, o), scale)); });
}
GUEST_FUNCTION(objkind_collect_any_side, 0x13b5e0)

}  // namespace guest
