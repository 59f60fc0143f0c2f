// The weapon piece's hit sweep: while active, every update moves a sphere along the blade from
// its previous pose to its current one (through the half-way rotation when the blade turned by
// more than a right angle) and sends every game object whose collision body it touches a hit
// message carrying the owner's attack damage, scaled by the record and the owner's factors.
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/world/world.h"

namespace guest {

namespace {

// Measures blade motion as the difference between two poses held in the piece. st14_save_matrix
// keeps the current matrix as the previous pose, so it has to run before the piece is moved; run
// afterwards, both poses are equal and the sweep has no length. st14_update then leads to
// st14_sweep, which turns the blade's ends into world points, and st14_sweep_test, which queries
// the collision world and sends the messages. Pieces, records and vectors are all guest addresses,
// and temporaries live in a GuestFrame for the length of one call.
f32 lane(u32 v, u32 k) { return mem_loadf(v + 4 * k); }

// The midpoint of a - b's blade: a + 0.5 (b - a), x, y and z.
void midpoint(u32 out, u32 a, u32 b) {
  for (u32 k = 0; k < 3; ++k)
    mem_storef(out + 4 * k, fpu_add(lane(a, k), fpu_mul(0.5f, fpu_sub(lane(b, k), lane(a, k)))));
  mem_storef(out + 12, 1.0f);
}

// Copies whole words, so a byte count that is no multiple of 4 is rounded up.
void copy_words(u32 to, u32 from, u32 bytes) {
  for (u32 w = 0; w < bytes; w += 4) mem_store32(to + w, mem_load32(from + w));
}

}  // namespace

// The 0.5 added before the integer conversion rounds a half up: 25 scaled by 0.5 gives 12.5, then
// 13.
s32 st14_scaled(s32 n, f32 f) { return fpu_cvt_w(fpu_acc_madd(0.5f, fpu_cvt_s(n), f)); }

void st14_save_matrix(GuestContext&, u32 piece) {
  copy_words(piece + ST14_PREV_MATRIX, piece + GOBJ_MATRIX, 64);
}
GUEST_FUNCTION(st14_save_matrix, 0x166d50)

void st14_update(GuestContext& c, u32 piece, f32 dt) {
  const u32 v = mem_load32(piece + ST14_VOLUME);
  if (v != 0) {
    mem_store32(v + ST14_VOL_ITEM, mem_load32(piece + GOBJ_PROPERTY));
    volume_set_local_box(c, v, piece + GOBJ_MATRIX);
  }
  st14_sweep(c, piece, dt);
  st14_trail_update(c, piece, dt);
}
GUEST_FUNCTION(st14_update, 0x166d80)

void st14_sweep(GuestContext& c, u32 piece, f32) {
  // The countdown runs even for an inactive piece, and before the active test, so that test sees
  // what st14_deactivate left. A count of 3 becomes 2, then 1, and the third update deactivates.
  const s32 n = s32(mem_load32(piece + ST14_DEACTIVATE_COUNT));
  if (n > 0) {
    mem_store32(piece + ST14_DEACTIVATE_COUNT, u32(n - 1));
    if (n == 1) {
      mem_store32(piece + ST14_DEACTIVATE_COUNT, 0);
      st14_deactivate(c, piece);
    }
  }
  if (mem_load8(piece + ST14_ACTIVE) == 0 || mem_load32(piece + ST14_OWNER) == 0) return;
  const u32 record = mem_load32(piece + ST14_RECORD);
  if (record == 0) return;  // no weapon record: no blade to sweep (its set-up said so)
  const u32 p1 = record + WREC_BLADE1, p2 = record + WREC_BLADE2;
  const f32 dx = fpu_sub(lane(p2, 0), lane(p1, 0)), dy = fpu_sub(lane(p2, 1), lane(p1, 1)),
            dz = fpu_sub(lane(p2, 2), lane(p1, 2));
  const f32 length = fpu_sqrt(fpu_add(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)), fpu_mul(dz, dz)));
  // Half the blade's length lets a sphere centred on its midpoint reach both ends: a blade of
  // length 2 gets radius 1.
  const f32 r = fpu_mul(0.5f, length);
  GuestFrame frame(c, 6 * 16 + 3 * 16 + 64);
  // a is the previous pose, b the current one and c the half-way one; 1 and 2 are the blade's two
  // ends.
  const u32 a1 = frame.at(0), a2 = frame.at(16), b1 = frame.at(32), b2 = frame.at(48),
            c1 = frame.at(64), c2 = frame.at(80);
  const u32 m0 = piece + ST14_PREV_MATRIX, m1 = piece + GOBJ_MATRIX;
  st14_world_point(c, a1, m0, p1);
  st14_world_point(c, a2, m0, p2);
  st14_world_point(c, b1, m1, p1);
  st14_world_point(c, b2, m1, p2);
  // Dot product of the blade's direction in the two poses; its sign alone tells whether the turn
  // passed a right angle.
  f32 d = 0.0f;
  for (u32 k = 0; k < 3; ++k) {
    const f32 t = fpu_mul(fpu_sub(lane(a2, k), lane(a1, k)), fpu_sub(lane(b2, k), lane(b1, k)));
    d = k == 0 ? t : fpu_add(d, t);
  }
  // The sphere's centre travels in a straight line, which cuts across a wide swing. With one end
  // fixed at the origin, a midpoint going from (1,0) to (-1,0) would pass through that end; the
  // half-way pose bends the path outwards. Exactly a right angle gives 0 and stays one sweep.
  if (d < 0.0f) {
    const u32 q0 = frame.at(96), q1 = frame.at(112), qm = frame.at(128), mm = frame.at(144);
    mat4_to_quat(c, q0, m0);
    mat4_to_quat(c, q1, m1);
    quat_interp_vu0_d18(c, q0, q1, qm, 0.5f);
    quat_to_mat4(c, qm, mm);
    // The quaternions carry rotation only, so the translation row is set to the mean of both
    // positions: x of 2 and 6 gives 4.
    for (u32 k = 0; k < 3; ++k) {
      const f32 t0 = lane(m0 + 48, k), t1 = lane(m1 + 48, k);
      mem_storef(mm + 48 + 4 * k, fpu_add(t0, fpu_mul(0.5f, fpu_sub(t1, t0))));
    }
    st14_world_point(c, c1, mm, p1);
    st14_world_point(c, c2, mm, p2);
    // The halves are separate queries with no shared list of objects struck, so one object can get
    // a message from each.
    st14_sweep_test(c, piece, a1, a2, c1, c2, r);
    st14_sweep_test(c, piece, c1, c2, b1, b2, r);
  } else {
    st14_sweep_test(c, piece, a1, a2, b1, b2, r);
  }
}
GUEST_FUNCTION(st14_sweep, 0x1674b0)

void st14_sweep_test(GuestContext& c, u32 piece, u32 s1, u32 s2, u32 e1, u32 e2, f32 radius) {
  const u32 owner = mem_load32(piece + ST14_OWNER);
  const u32 record = mem_load32(piece + ST14_RECORD);
  // One message block is reused for every object and ends with this call, so a receiver has to
  // copy whatever it keeps.
  GuestFrame frame(c, CQ_BYTES + HITMSG_BYTES);
  const u32 q = frame.at(0), msg = frame.at(CQ_BYTES);
  midpoint(q + CQ_START, s1, s2);
  midpoint(q + CQ_END, e1, e2);
  // The direction is the whole motion, not a unit vector, so CQ_T acts as a fraction of the path.
  for (u32 k = 0; k < 3; ++k)
    mem_storef(q + CQ_DIR + 4 * k, fpu_sub(lane(q + CQ_END, k), lane(q + CQ_START, k)));
  mem_storef(q + CQ_DIR + 12, 0.0f);
  mem_storef(q + CQ_RADIUS, radius);
  mem_storef(q + CQ_RADIUS_H, radius);
  mem_storef(q + CQ_RADIUS_V, radius);
  // Leaves the owner's and the piece's own components out, or the swing could strike its wielder
  // or itself.
  mem_store32(q + CQ_EXCLUDE_A, obj_find_component(c, owner, ST14_COMPONENT_KEY));
  mem_store32(q + CQ_EXCLUDE_B, obj_find_component(c, piece, ST14_COMPONENT_KEY));
  mem_store32(q + CQ_BODY_INCLUDE, ST14_SWEEP_MASK);
  mem_store32(q + CQ_BODY_EXCLUDE, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, 0);
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  mem_storef(q + CQ_RADIUS_SQ, fpu_mul(radius, radius));
  mem_store32(q + CQ_TOUCH_COUNT, 0);
  coll_query_nearest_init(c, BODY_POOL, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  const s32 count = s32(mem_load32(q + CQ_TOUCH_COUNT));
  // One t serves the whole query, so all objects touched get the same hit point: start 2, motion 4
  // and t 0.25 give 3.
  const f32 t = mem_loadf(q + CQ_T);
  for (s32 i = 0; i < count; ++i) {
    const u32 body = mem_load32(q + CQ_TOUCH_BODIES + 4 * u32(i));
    const u32 obj = mem_load32(body + 4);
    if (obj == 0 || !obj_is_kind_of(c, obj, ST2_CLASS_GAME_OBJECT)) continue;
    mem_store32(msg + HITMSG_TABLE, HITMSG_VTABLE);
    mem_store16(msg + HITMSG_KIND, u16(HITMSG_KIND_HIT));
    mem_store16(msg + HITMSG_SIZE, u16(HITMSG_BYTES));
    for (u32 w = 8; w < 32; w += 4) mem_store32(msg + w, 0);
    mem_store32(msg + HITMSG_OWNER, owner);
    mem_store32(msg + HITMSG_PIECE, piece);
    mem_store32(msg + HITMSG_DAMAGE, 0);
    for (u32 k = 0; k < 3; ++k) {
      const f32 motion = lane(q + CQ_DIR, k);
      mem_storef(msg + HITMSG_MOTION + 4 * k, motion);
      mem_storef(msg + HITMSG_POINT + 4 * k, fpu_add(lane(q + CQ_START, k), fpu_mul(t, motion)));
    }
    copy_words(msg + HITMSG_MATRIX, piece + GOBJ_MATRIX, 64);
    copy_words(msg + HITMSG_PREV, piece + ST14_PREV_MATRIX, 64);
    copy_words(msg + HITMSG_BLADE1, record + WREC_BLADE1, 12);
    mem_store32(msg + HITMSG_BLADE1 + 12, 0);
    copy_words(msg + HITMSG_BLADE2, record + WREC_BLADE2, 12);
    mem_store32(msg + HITMSG_BLADE2 + 12, 0);
    mem_store32(msg + HITMSG_WORD76, mem_load32(record + WREC_WORD76));
    mem_store8(msg + HITMSG_BYTE80, mem_load32(record + WREC_WORD80) != 0 ? 1 : 0);
    // The side flag: the owner lies behind the struck object's facing.
    const f32 yaw = mem_loadf(obj + GOBJ_VECTOR2 + 8);
    // The cosine is taken as the sine a quarter turn ahead.
    const f32 cs = math_sin_approx(fpu_add(yaw, MATH_HALF_PI)), sn = math_sin_approx(yaw);
    const f32 ddx = fpu_sub(mem_loadf(owner + GOBJ_POSITION), mem_loadf(obj + GOBJ_POSITION));
    const f32 ddy =
        fpu_sub(mem_loadf(owner + GOBJ_POSITION + 4), mem_loadf(obj + GOBJ_POSITION + 4));
    // Projects the line from struck object to owner on (sin yaw, -cos yaw). At yaw 0, an owner 3
    // further along y gives -3 and sets the flag; exactly 0 does not.
    const f32 side = fpu_add(fpu_mul(sn, ddx), fpu_mul(fpu_neg(cs), ddy));
    const u32 flag = side < 0.0f ? HITMSG_BEHIND : 0;
    mem_store32(msg + HITMSG_FLAGS, flag);
    const u32 attack = mem_load32(owner + ST2_LOBJ_ATTACK);
    // With no current attack the owner sends this object no message and gets no hit event.
    if (attack == 0) continue;
    s32 damage = s32(mem_load32(attack + ST2_ATTACK_DAMAGE));
    u32 flags = mem_load32(attack + ST2_ATTACK_FLAGS) | flag;
    mem_store32(msg + HITMSG_ATTACK, attack);
    if (record != 0) {
      // Each factor is rounded before the next, so order matters: 5 by 0.5 is 3, then by 1.5 is 5,
      // while 5 by 0.75 at once is 4.
      damage = st14_scaled(damage, mem_loadf(record + WREC_DAMAGE));
      flags |= mem_load32(record + WREC_FLAGS);
    }
    const s32 k = lobj_attachment_index(c, owner, piece);
    // A negative index means the piece is not among the owner's attachments, and the weapon factor
    // is skipped.
    if (k >= 0) {
      const f32 f = obj_vcall<f32>(c, owner, ST2_LOBJ_SLOT_WEAPON_FACTOR, k);
      damage = st14_scaled(damage, f);
    }
    if (s32(lobj_get_state_code(c, owner)) == ST2_LOBJ_STATE_FACTOR_CODE) {
      const f32 f =
          obj_vcall<f32>(c, owner, ST2_LOBJ_SLOT_STATE17_FACTOR);
      damage = st14_scaled(damage, f);
    }
    // Final damage and merged flags replace the early values and must be in place before the
    // receiver is called.
    mem_store32(msg + HITMSG_DAMAGE, u32(damage));
    mem_store32(msg + HITMSG_FLAGS, flags);
    obj_vcall<void>(c, obj, ST14_RECEIVE_SLOT, msg);
    // Posted once for each object struck, not once for each swing.
    lobj_event_post(c, owner, ST14_EVENT_KIND, ST14_EVENT_HIT);
  }
}
GUEST_FUNCTION(st14_sweep_test, 0x166de0)

}  // namespace guest
