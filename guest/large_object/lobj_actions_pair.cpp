// The checks a paired action makes of each participant (its conditions and current animation,
// then a clear path to its destination and room there) and the melee hit query of one strike,
// which sends a hit or attack message to every body owner inside the strike volume.
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_commands.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

// Three independent entry points share the object's model, body and class operations. The
// participant check reads condition lists and the two animation layers of bone 0, and changes
// nothing itself. The path check runs a lifted segment query and, only if that is clear, a capsule
// query at the destination with the same collision categories. The strike gathers damage and flags
// from the attack record and the active attachments first, then scans for body owners once and
// delivers a freshly built message to each through its receive operation.
constexpr f32 LOPATH_SHORT = 0.0001f, LOPATH_LIFT = 0.1f;

u32 pair_count(u32 record, u32 field) { return mem_load32(record + field); }
s32 pair_id(u32 record, u32 list, s32 i) { return s32(mem_load32(record + list + 4 * u32(i))); }

// Whether track `t` lies in the record's time window; with both ends open only its flag counts.
bool pair_window(u32 record, u32 t) {
  // The start is inclusive and the end exclusive, and an end of -1 leaves the window open: with 10
  // to 20, frame 10 passes and frame 20 fails; with 10 to -1, every frame from 10 on passes.
  const f32 lo = mem_loadf(record + PAIRREC_WINDOW_START), hi = mem_loadf(record + PAIRREC_WINDOW_END);
  if (lo == -1.0f && hi == -1.0f) return mem_load8(t + LAYER_EV_BOUNDARY) != 0;
  const f32 time = fpu_cvt_s(s32(mem_load32(t + LAYER_FRAME)));
  return time >= lo && (time < hi || hi == -1.0f);
}

// A missing layer matches no id, so callers can test the window after this without a null check of
// their own.
bool track_is(u32 t, s32 id) { return t != 0 && s32(mem_load32(t + LAYER_ANIM)) == id; }

void store_xyz(u32 at, f32 x, f32 y, f32 z) {
  mem_storef(at, x);
  mem_storef(at + 4, y);
  mem_storef(at + 8, z);
}

}  // namespace

u32 lobj_pair_participant_ok(GuestContext& c, u32 o, u32 r) {
  // Refusals come before acceptance: every required condition must hold and no forbidden one may,
  // whatever animation is playing. Empty lists pass.
  const s32 required = s32(pair_count(r, PAIRREC_REQUIRED_COUNT));
  for (s32 i = 0; i < required; ++i) {
    if (obj_vcall<u32>(c, o, LO_SLOT_CONDITION, u32(pair_id(r, PAIRREC_REQUIRED, i))) == 0)
      return 0;
    guest_back_edge(c, 0x175ba0);
  }
  const s32 forbidden = s32(pair_count(r, PAIRREC_FORBIDDEN_COUNT));
  for (s32 i = 0; i < forbidden; ++i) {
    if (obj_vcall<u32>(c, o, LO_SLOT_CONDITION, u32(pair_id(r, PAIRREC_FORBIDDEN, i))) != 0)
      return 0;
    guest_back_edge(c, 0x175ba0);
  }
  const u32 model = mem_load32(o + LO_MODEL);  // 0: the heap gave none, no layers
  const u32 controller = model != 0 ? mem_load32(model + MO_DRAW_OBJECT) : 0;
  const u32 a = mdraw_bone0_layer_a(c, controller), b = mdraw_bone0_layer_b(c, controller);
  // With neither layer there is no animation to compare, so even an allowed list holding
  // PAIRREC_ANY does not accept the object.
  if (a == 0 && b == 0) return 0;
  const s32 excluded = s32(pair_count(r, PAIRREC_EXCLUDED_COUNT));
  for (s32 i = 0; i < excluded; ++i) {
    const s32 id = pair_id(r, PAIRREC_EXCLUDED, i);
    // An excluded id on either layer refuses, without regard to the time window. PAIRREC_ANY
    // entries are skipped here, whereas in the allowed list they match everything.
    if (id != PAIRREC_ANY && (track_is(a, id) || track_is(b, id))) return 0;
    guest_back_edge(c, 0x175ba0);
  }
  const s32 allowed = s32(pair_count(r, PAIRREC_ALLOWED_COUNT));
  for (s32 i = 0; i < allowed; ++i) {
    const s32 id = pair_id(r, PAIRREC_ALLOWED, i);
    // The wildcard accepts at once and skips the time window. A named id needs the window to hold
    // on the same layer that plays it; an empty allowed list falls through to refusal.
    if (id == PAIRREC_ANY) return 1;
    if (track_is(a, id) && pair_window(r, a)) return 1;
    if (track_is(b, id) && pair_window(r, b)) return 1;
    guest_back_edge(c, 0x175ba0);
  }
  return 0;
}
GUEST_FUNCTION(lobj_pair_participant_ok, 0x175ba0)

u32 lobj_pair_path_clear(GuestContext& c, u32 o, u32 from, u32 to, f32 r, f32 h) {
  using namespace vu0;
  f32 v[4];
  for (u32 k = 0; k < 3; ++k) v[k] = fpu_sub(mem_loadf(to + 4 * k), mem_loadf(from + 4 * k));
  v[3] = 0.0f;
  // Start and destination less than 0.01 units apart count as clear with no query at all, which
  // also keeps a near-zero vector away from the normalise step.
  if (fpu_add(fpu_add(fpu_mul(v[0], v[0]), fpu_mul(v[1], v[1])), fpu_mul(v[2], v[2])) < LOPATH_SHORT)
    return 1;
  GuestFrame frame(c, 2 * CQ_BYTES + 16);
  const u32 s = frame.at(0), q = frame.at(CQ_BYTES), e = frame.at(2 * CQ_BYTES);
  // e = v normalised, times r.
  mem_store128(e, v);
  lqc2(c, 1, e);
  normalize_xyz(c, 1, 3);
  set_x(c, 4, r);
  vmulbc(c, XYZ, 1, 1, 4, BX);
  sqc2(c, 1, e);
  // The body categories depend on who moves. The registry tests come first, so the definition's
  // side word matters only for objects that are neither active nor of the controlled kind; those
  // also keep the narrower triangle exclusion.
  u32 body = LOPATH_BODY_BASE, tri = LOPATH_TRI_BASE;
  if (registry_active_by_object(c, o) != 0) {
    body |= LOPATH_BODY_REGISTERED, tri |= LOPATH_TRI_PLAYER;
  } else if (registry_is_kind_of_36f088(c, o) != 0) {
    body |= LOPATH_BODY_CONTROLLED, tri |= LOPATH_TRI_PLAYER;
  } else {
    body |= lobj_get_def184(c, o) == 1 ? LOPATH_BODY_SIDE1 : LOPATH_BODY_OTHER;
  }
  // Clears both queries, which lie next to each other in the frame; e sits just behind them and
  // keeps its value.
  for (u32 k = 0; k < 2 * CQ_BYTES; k += 4) mem_store32(s + k, 0);
  f32 start[3], end[3];
  for (u32 k = 0; k < 3; ++k) {
    const f32 lift = k == 2 ? h : 0.0f, ek = mem_loadf(e + 4 * k);
    // The segment is lengthened by r at both ends and raised by h. From x = 0 to x = 10 with r =
    // 0.5 it runs from -0.5 to 10.5, so an obstacle within r beyond the destination blocks it too.
    start[k] = fpu_add(fpu_sub(mem_loadf(from + 4 * k), ek), lift);
    end[k] = fpu_add(fpu_add(mem_loadf(to + 4 * k), ek), lift);
  }
  store_xyz(s + CQ_START, start[0], start[1], start[2]);
  store_xyz(s + CQ_END, end[0], end[1], end[2]);
  store_xyz(s + CQ_DIR, fpu_sub(end[0], start[0]), fpu_sub(end[1], start[1]), fpu_sub(end[2], start[2]));
  mem_store32(s + CQ_BODY_INCLUDE, body);
  mem_store32(s + CQ_TRI_EXCLUDE, tri);
  mem_store32(s + CQ_TRI_INCLUDE, 0xffffffffu);
  coll_query_segment_ex(c, LO_POOL384, s);
  if (mem_load32(s + CQ_HIT) != 0) return 0;
  // Room at the destination: an upright capsule from just above it.
  const f32 up = fpu_add(h, h);
  const f32 bx = mem_loadf(to), by = mem_loadf(to + 4), bz = fpu_add(mem_loadf(to + 8), LOPATH_LIFT);
  store_xyz(q + CQ_START, bx, by, bz);
  store_xyz(q + CQ_END, bx, by, fpu_add(bz, up));
  store_xyz(q + CQ_DIR, 0.0f, 0.0f, up);
  mem_storef(q + CQ_RADIUS_H, r);
  mem_storef(q + CQ_RADIUS_V, h);
  // The object's own body is left out, since it may already overlap the place it is moving to.
  mem_store32(q + CQ_EXCLUDE_A, mem_load32(o + LO_BODY));
  mem_store32(q + CQ_BODY_INCLUDE, mem_load32(s + CQ_BODY_INCLUDE));
  mem_store32(q + CQ_TRI_EXCLUDE, mem_load32(s + CQ_TRI_EXCLUDE));
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffffu);
  coll_query_first_hit(c, LO_POOL384, q);
  return mem_load32(q + CQ_HIT) == 0 ? 1 : 0;
}
GUEST_FUNCTION(lobj_pair_path_clear, 0x174940)

// Mode 0 sends hit messages (code 14), any other mode attack messages (code 28).
void lobj_melee_hit_query(GuestContext& c, u32 o, u32 attack, u32 mode) {
  using namespace vu0;
  // Written as a negated comparison, so a radius that is not a number is turned away along with
  // zero and negative ones.
  if (attack == 0 || !(mem_loadf(attack + LOMELEE_RADIUS) > 0.0f)) return;
  s32 damage = s32(mem_load32(attack + LOMELEE_DAMAGE));
  u32 flags = mem_load32(attack + LOMELEE_FLAGS);
  // Factors compound: each active attachment scales the result of the one before. The modifier
  // record is optional, but the class's factor for slot i applies to every active attachment.
  // Flags are only ever added.
  for (u32 i = 0; i < LO_ATTACHMENT_COUNT; ++i) {
    const u32 a = mem_load32(o + LO_ATTACHMENTS + 4 * i);
    if (a == 0 || mem_load8(a + LOMELEE_ACTIVE) == 0) continue;
    if (const u32 modifier = mem_load32(a + LOMELEE_MODIFIER)) {
      flags |= mem_load32(modifier + LOMELEE_MOD_FLAGS);
      damage = lobj_scale_amount(damage, mem_loadf(modifier + LOMELEE_MOD_FACTOR));
    }
    damage = lobj_scale_amount(damage, obj_vcall<f32>(c, o, LOACT_SLOT_ATTACH_FACTOR, i));
  }
  if (lobj_get_state_code(c, o) == LOMELEE_STATE_CODE)
    damage = lobj_scale_amount(damage, obj_vcall<f32>(c, o, LOACT_SLOT_STATE17_FACTOR));
  // Only the first attachment slot can replace the object as origin, and only if it has the
  // component; otherwise the strike is measured from the object itself.
  const u32 first = mem_load32(o + LO_ATTACHMENTS);
  const u32 origin = first != 0 && obj_has_component(c, first, LOMELEE_ORIGIN_COMPONENT) != 0 ? first : o;
  GuestFrame frame(c, BSCAN_BYTES + 64);
  const u32 scan = frame.at(0), m = frame.at(BSCAN_BYTES);
  // The offset turns with the attacker, from the origin's position.
  const f32 offset[4] = {mem_loadf(attack + LOMELEE_OFFSET), mem_loadf(attack + LOMELEE_OFFSET + 4),
                         mem_loadf(attack + LOMELEE_OFFSET + 8), 1.0f};
  mem_store128(scan + BSCAN_POINT, offset);
  // The axes come from the attacker and the position from the origin. An offset of (0, 2, 0)
  // therefore lands two units along the attacker's second axis from the origin's position; the
  // offset's w of 1 brings that position in.
  lqc2(c, 1, o + LO_MATRIX);
  lqc2(c, 2, o + LO_MATRIX + 16);
  lqc2(c, 3, o + LO_MATRIX + 32);
  lqc2(c, 4, origin + LO_POSITION);
  lqc2(c, 5, scan + BSCAN_POINT);
  mat_row(c, 6, 1, 2, 3, 4, 5);
  sqc2(c, 6, scan + BSCAN_POINT);
  mem_storef(scan + BSCAN_RADIUS, mem_loadf(attack + LOMELEE_RADIUS));
  mem_storef(scan + BSCAN_HEIGHT, LOMELEE_HEIGHT);
  mem_store32(scan + BSCAN_MASK, LOMELEE_MASK);
  if (pool384_collect_halfheight(c, LO_POOL384, scan) == 0) return;
  const u32 side = lobj_def_word(o, LODEF_SIDE);
  const u32 n = mem_load32(scan + BSCAN_COUNT);
  // The second bound keeps the reads inside the owner list whatever count the scan reports.
  for (u32 i = 0; i < n && i < BSCAN_MAX; ++i) {
    const u32 receiver = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    // The whole message is written again for each receiver, because the receive operation is
    // handed the same buffer each time.
    mem_store32(m + OMSG_TABLE, mode == 0 ? LOHIT_TABLE : LOATK_TABLE);
    mem_store16(m + OMSG_CODE, u16(mode == 0 ? LOHIT_CODE : LOATK_CODE));
    mem_store16(m + OMSG_SIZE, u16(mode == 0 ? LOHIT_BYTES : LOATK_BYTES));
    for (u32 w = 8; w < OMSG_PAYLOAD; w += 4) mem_store32(m + w, 0);
    mem_store32(m + LOHIT_SENDER, o);
    if (mode == 0) {
      // A copy per receiver, so the behind bit set for one does not carry over to the next.
      u32 f = flags;
      if (obj_is_kind_of(c, receiver, CLASS_SCRIPTABLE)) {
        const f32 yaw = mem_loadf(receiver + LOACT_HEADING);
        const f32 dx = fpu_sub(mem_loadf(o + LO_POSITION), mem_loadf(receiver + LO_POSITION));
        const f32 dy = fpu_sub(mem_loadf(o + LO_POSITION + 4), mem_loadf(receiver + LO_POSITION + 4));
        // The receiver's facing is (sin yaw, -cos yaw), and a negative dot product with the
        // direction to the attacker means a strike from behind. At yaw 0 the facing is (0, -1); an
        // attacker 3 units away in +y gives -3 and sets the bit.
        if (fpu_add(fpu_mul(math_sin_approx(yaw), dx), fpu_mul(fpu_neg(math_cos_approx(yaw)), dy)) < 0.0f)
          f |= LOHIT_BEHIND;
      }
      mem_store32(m + LOHIT_ORIGIN, origin);
      mem_store32(m + LOHIT_SIDE, side);
      mem_store32(m + LOHIT_DAMAGE, u32(damage));
      mem_store32(m + LOHIT_RECORD, attack);
      mem_store32(m + LOHIT_FLAGS, f);
      mem_store32(m + LOHIT_PASSED, mem_load32(attack + LOMELEE_PASSED));
    } else {
      mem_store32(m + LOATK_RECORD, attack);
    }
    obj_vcall<void>(c, receiver, LO_SLOT_RECEIVE, m);
    guest_back_edge(c, 0x1722a0);
  }
}
GUEST_FUNCTION(lobj_melee_hit_query, 0x1722a0)

}  // namespace guest
