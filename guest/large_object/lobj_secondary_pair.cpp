// The paired action test: whether an initiator and a partner can start an action together. The
// candidate record pairs come from the pair table; each side's conditions, the distance window,
// both facings, the ground under both destinations and both paths must pass. A formed pair
// leaves a PairLink in both model objects.
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_secondary_private.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace losec {

// lobj_pair_action_test checks the two objects in may_pair, measures their distance once, then
// walks the slots of the pair table, fetching one record for the initiator and one for the partner
// at each slot. candidate_ok judges the two records together and fills a scratch buffer with both
// destinations. The first slot that passes ends the walk. Only then are the pairing fields
// written: the initiator gets its action value, and write_link stores each side's data in its own
// model object.
constexpr f32 RADIANS_PER_DEGREE = 0.017453292f;
constexpr f32 PROBE_REACH = 6.0f, PROBE_LENGTH = -12.0f;
constexpr u32 PROBE_BODY_INCLUDE = 8, PROBE_TRI_EXCLUDE = 160, PROBE_TRI_INCLUDE = 0x2f5f;
constexpr u32 PAIR_SLOTS = 4;

struct Vec3 {
  f32 x, y, z;
};

Vec3 load3(u32 at) { return {mem_loadf(at), mem_loadf(at + 4), mem_loadf(at + 8)}; }
// Writes three floats only; the fourth word of a 16-byte vector keeps its old content, so a caller
// that needs it must set it separately.
void store3(u32 at, const Vec3& v) {
  mem_storef(at, v.x);
  mem_storef(at + 4, v.y);
  mem_storef(at + 8, v.z);
}
Vec3 sub3(const Vec3& a, const Vec3& b) { return {fpu_sub(a.x, b.x), fpu_sub(a.y, b.y), fpu_sub(a.z, b.z)}; }
f32 length3(const Vec3& v) {
  return fpu_sqrt(fpu_add(fpu_add(fpu_mul(v.x, v.x), fpu_mul(v.y, v.y)), fpu_mul(v.z, v.z)));
}
// p + normalise(v) x s.
Vec3 along(const Vec3& p, const Vec3& v, f32 s) {
  const f32 k = fpu_mul(fpu_div(1.0f, length3(v)), s);
  return {fpu_add(p.x, fpu_mul(v.x, k)), fpu_add(p.y, fpu_mul(v.y, k)), fpu_add(p.z, fpu_mul(v.z, k))};
}
f32 rf(u32 record, u32 field) { return mem_loadf(record + field); }

// Whether `self`, facing by its heading, sees `toward` (the other participant's position minus
// its own) inside the record's facing window.
bool facing_ok(u32 self, const Vec3& toward, u32 record) {
  const f32 yaw = mem_loadf(self + LOSEC_HEADING);
  // Heading 0 faces along -y: sine 0 and minus cosine 0 give (0, -1). Height plays no part in the
  // test.
  f32 fx = math_sin_approx(yaw), fy = fpu_neg(math_cos_approx(yaw));
  const f32 fk = fpu_div(1.0f, fpu_sqrt(fpu_add(fpu_mul(fx, fx), fpu_mul(fy, fy))));
  fx = fpu_mul(fx, fk), fy = fpu_mul(fy, fk);
  const f32 uk = fpu_div(1.0f, fpu_sqrt(fpu_add(fpu_mul(toward.x, toward.x), fpu_mul(toward.y, toward.y))));
  const f32 ux = fpu_mul(toward.x, uk), uy = fpu_mul(toward.y, uk);
  // The arccosine gives an unsigned angle from 0 to pi, so left and right count the same. A
  // partner 30 degrees off the heading and a record facing of 90 give -60, and the record's
  // minimum and maximum must enclose that value.
  f32 u = fpu_sub(math_acos_approx(fpu_add(fpu_mul(fx, ux), fpu_mul(fy, uy))),
                  fpu_mul(rf(record, PAIRREC_FACING), RADIANS_PER_DEGREE));
  if (u > MATH_PI) u = fpu_sub(u, MATH_TWO_PI);
  if (u < -MATH_PI) u = fpu_add(u, MATH_TWO_PI);
  return fpu_mul(rf(record, PAIRREC_FACING_MIN), RADIANS_PER_DEGREE) <= u &&
         u <= fpu_mul(rf(record, PAIRREC_FACING_MAX), RADIANS_PER_DEGREE);
}

// The ground below a destination: a short vertical segment query; the hit point into `ground`.
bool ground_below(GuestContext& c, const Vec3& at, u32 query, u32 ground) {
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(query + k, 0);
  const Vec3 start{at.x, at.y, fpu_add(at.z, PROBE_REACH)};
  store3(query + CQ_START, start);
  store3(query + CQ_END, {at.x, at.y, fpu_sub(at.z, PROBE_REACH)});
  store3(query + CQ_DIR, {0.0f, 0.0f, PROBE_LENGTH});
  mem_store32(query + CQ_BODY_INCLUDE, PROBE_BODY_INCLUDE);
  mem_store32(query + CQ_TRI_EXCLUDE, PROBE_TRI_EXCLUDE);
  mem_store32(query + CQ_TRI_INCLUDE, PROBE_TRI_INCLUDE);
  coll_query_segment_ex(c, LOSEC_COLLISION_POOL, query);
  if (mem_load32(query + CQ_HIT) == 0) return false;
  const f32 t = mem_loadf(query + CQ_T);
  // t is a fraction of the 12-unit drop, not a length: t = 0.5 puts the hit 6 below the start,
  // level with the destination.
  store3(ground, {fpu_add(start.x, fpu_mul(0.0f, t)), fpu_add(start.y, fpu_mul(0.0f, t)),
                  fpu_add(start.z, fpu_mul(PROBE_LENGTH, t))});
  mem_storef(ground + 12, 1.0f);
  return true;
}

bool path_clear(GuestContext& c, u32 initiator, u32 from, u32 to, u32 body) {
  const u32 def = mem_load32(body + LO_DEFINITION);
  return lobj_pair_path_clear(c, initiator, from, to, rf(def, LODEF_BODY_RADIUS), rf(def, LODEF_HEIGHT)) != 0;
}

// One candidate pair of records: the destinations of both into `dest` (two Vec4s) when it passes.
bool candidate_ok(GuestContext& c, u32 i, u32 p, u32 ri, u32 rp, f32 d, u32 dest) {
  if (lobj_pair_participant_ok(c, i, ri) == 0 || lobj_pair_participant_ok(c, p, rp) == 0)
    return false;
  // The wanted distance must be reachable by moving both sides within their near and far offsets;
  // the upper end is excluded. With d = 5, near offsets 0 and far offsets 1 and 2, the window is 5
  // to 8 and a wanted 6 passes.
  const f32 lo = fpu_add(fpu_add(d, rf(ri, PAIRREC_NEAR)), rf(rp, PAIRREC_NEAR));
  const f32 hi = fpu_add(fpu_add(d, rf(ri, PAIRREC_FAR)), rf(rp, PAIRREC_FAR));
  const f32 want = rf(ri, PAIRREC_DISTANCE);
  if (!(lo <= want && want < hi)) return false;
  const Vec3 ip = load3(i + LO_POSITION), pp = load3(p + LO_POSITION);
  // Each side's vector points away from the other, so a positive offset backs off. The facing test
  // needs the opposite direction and therefore takes the other side's vector.
  const Vec3 away_i = sub3(ip, pp), away_p = sub3(pp, ip);
  if (!facing_ok(i, away_p, ri) || !facing_ok(p, away_i, rp)) return false;
  const f32 span = fpu_add(fpu_sub(rf(ri, PAIRREC_FAR), rf(ri, PAIRREC_NEAR)),
                           fpu_sub(rf(rp, PAIRREC_FAR), rf(rp, PAIRREC_NEAR)));
  // Both sides move by the same fraction of their ranges. With the numbers above, t = (6 - 5) / 3
  // = 1/3, the offsets become 1/3 and 2/3, and the new distance is 6. A zero span would divide by
  // zero.
  const f32 t = span == 0.0f ? 0.0f
                             : fpu_div(fpu_sub(fpu_sub(fpu_sub(want, rf(ri, PAIRREC_NEAR)), rf(rp, PAIRREC_NEAR)), d), span);
  const f32 rest = fpu_sub(1.0f, t);
  auto offset = [&](u32 r) { return fpu_add(fpu_mul(rf(r, PAIRREC_NEAR), rest), fpu_mul(rf(r, PAIRREC_FAR), t)); };
  const Vec3 to_i = along(ip, away_i, offset(ri));
  Vec3 to_p = along(pp, away_p, offset(rp));
  GuestFrame frame(c, CQ_BYTES + 32);
  const u32 query = frame.at(0), ground_i = frame.at(CQ_BYTES), ground_p = frame.at(CQ_BYTES + 16);
  if (!ground_below(c, to_i, query, ground_i) || !ground_below(c, to_p, query, ground_p)) return false;
  const f32 rise = std::fabs(fpu_sub(mem_loadf(ground_i + 8), mem_loadf(ground_p + 8)));
  if (!(rf(ri, PAIRREC_GROUND_TOLERANCE) >= rise)) return false;
  // Levels the partner's destination with the initiator's, after the ground probes have used each
  // side's own height. The ground heights serve the tests only and do not reach `dest`.
  to_p.z = to_i.z;
  if (!path_clear(c, i, i + LO_POSITION, ground_i, i) || !path_clear(c, i, p + LO_POSITION, ground_p, p))
    return false;
  store3(dest, to_i);
  store3(dest + 16, to_p);
  return true;
}

// An object the heap gave no model object keeps no link.
void write_link(GuestContext& c, u32 self, u32 other, u32 record, u32 destination, u8 role) {
  const u32 model = mem_load32(self + LO_MODEL);
  if (model == 0) return;
  for (u32 k = 0; k < 16; k += 4) mem_store32(model + PLINK_FROM + k, mem_load32(self + LO_POSITION + k));
  store3(model + PLINK_TO, load3(destination));
  // `destination` carries no fourth word, since store3 skips it, so the one of the present
  // position is used.
  mem_storef(model + PLINK_TO + 12, mem_loadf(self + LO_POSITION + 12));
  mem_storef(model + PLINK_HEADING, fpu_add(fpu_mul(rf(record, PAIRREC_FACING), RADIANS_PER_DEGREE),
                                            vec3_xy_angle_between(c, self + LO_POSITION, other + LO_POSITION)));
  mem_store32(model + PLINK_OTHER, other);
  mem_store8(model + PLINK_OTHER_FLAG, has_bits(other, LO_F494, LOSEC_F494_PAIR_FLAG) ? 1 : 0);
  mem_store8(model + PLINK_ROLE, role);
  mem_store32(model + PLINK_RECORD, record);
}

bool may_pair(GuestContext& c, u32 i, u32 p) {
  if (has_bits(i, LO_F488, LOSEC_F488_NO_PAIR) || has_bits(p, LO_F488, LOSEC_F488_NO_PAIR)) return false;
  if (mem_load32(i + LO_GROUP) != 0 || mem_load32(p + LO_GROUP) != 0) return false;
  if (lobj_component_code_is14(c, i) != 0 || lobj_component_code_is14(c, p) != 0) return false;
  // Only the partner is asked whether it is alive and ready; the tests above cover both sides.
  return lobj_is_alive(c, p) != 0 && obj_vcall<u32>(c, p, LOSEC_PAIR_READY_SLOT) != 0;
}

}  // namespace losec

u32 lobj_pair_action_test(GuestContext& c, u32 i, u32 p, u32 action_class) {
  using namespace losec;
  if (!may_pair(c, i, p)) return 0;
  const f32 d = length3(sub3(load3(i + LO_POSITION), load3(p + LO_POSITION)));
  const s32 ki = s32(mem_load32(mem_load32(i + LO_DEFINITION) + LOSEC_DEF_KIND));
  const s32 kp = s32(mem_load32(mem_load32(p + LO_DEFINITION) + LOSEC_DEF_KIND));
  GuestFrame frame(c, 32);
  const u32 dest = frame.at(0);
  s32 slot = 0;
  u32 ri = table_find_4_pair(c, ki, kp, ki, action_class, 0), rp = 0;
  bool formed = false;
  while (ri != 0) {
    guest_back_edge(c, 0x174cf0);
    rp = table_find_4_pair(c, kp, kp, ki, action_class, slot);
    if (rp == 0) return 0;
    // The slot advances between the two lookups, so ri and rp belong to the same slot in each
    // round. A missing record on either side ends the search.
    ++slot;
    if (candidate_ok(c, i, p, ri, rp, d, dest)) {
      formed = true;
      break;
    }
    ri = table_find_4_pair(c, ki, kp, ki, action_class, slot);
  }
  if (!formed) return 0;
  f32 value = bctl_table3_value(c, mem_load32(i + LO_COMPONENT), kp, s32(mem_load32(ri + PAIRREC_VALUE_COLUMN)));
  mem_storef(i + LOSEC_PAIR_VALUE, value);
  if (registry_is_kind_of_36f088(c, i) != 0) {
    value = fpu_mul(value, obj_vcall<f32>(c, i, LOSEC_PAIR_SCALE_SLOT));
    mem_storef(i + LOSEC_PAIR_VALUE, value);
  }
  // A side without a model object is skipped, yet the pair still counts as formed and the result
  // is 1.
  write_link(c, i, p, ri, dest, 0);
  write_link(c, p, i, rp, dest + 16, 1);
  return 1;
}
GUEST_FUNCTION(lobj_pair_action_test, 0x174cf0)

}  // namespace guest
