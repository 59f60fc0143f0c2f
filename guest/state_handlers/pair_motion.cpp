// The move body of two coupled objects (one carries or drags the other): each gets its step
// from root motion and velocity, both are swept against the world with each wall correction
// handed to the other so the pair stays together, walkers probe the ground, and both models are
// placed. No air timer, no change to the stored velocities, no riding of moving world items.
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace pair_motion_detail {

using namespace mover;


// One object's half of the frame: position, root motion, velocity copy and step.
struct PairSide {
  u32 p, r, v, d, n;
};

void start_step(GuestContext& c, u32 o, const PairSide& s) {
  vec_copy(s.p, model_position(o));
  objkind_rotate_by_heading(c, s.r, o);
  vec_copy(s.v, o + LOBJ_VELOCITY);
}

// Gravity on the velocity copy of an object that walks.
void apply_gravity(GuestContext& c, u32 o, const PairSide& s, f32 dt) {
  if (flag(o, LOBJ_FLAGS493, F493_WALKS)) {
    const f32 g = lobj_op<f32>(c, o, LOBJ_OP_GRAVITY);
    mem_storef(s.v + 8, fpu_acc_madd(mem_loadf(s.v + 8), dt, fpu_neg(g)));
  }
}

void finish_step(GuestContext& c, const PairSide& s, f32 dt) {
  using namespace vu0;
  lqc2(c, 1, s.v);
  set_x(c, 4, dt);
  vmulbc(c, XYZ, 2, 1, 4, BX);
  lqc2(c, 3, s.r);
  vadd(c, XYZ, 3, 3, 2);
  sqc2(c, 3, s.d);
  vec_add_xyz(c, s.n, s.p, s.d);
}

// other += step - before (xyz), the wall correction of one object handed to the other.
void hand_over(GuestContext& c, u32 other, u32 step, u32 before) {
  using namespace vu0;
  lqc2(c, 1, step);
  lqc2(c, 2, before);
  vsub(c, XYZ, 1, 1, 2);
  lqc2(c, 3, other);
  vadd(c, XYZ, 3, 3, 1);
  sqc2(c, 3, other);
}

}  // namespace pair_motion_detail

using namespace pair_motion_detail;

void fsm_pair_update_common(GuestContext& c, u32 a, u32 b, f32 dt) {
  GuestFrame frame(c, 192);
  const PairSide sa{frame.at(0), frame.at(16), frame.at(32), frame.at(48), frame.at(64)};
  const PairSide sb{frame.at(80), frame.at(96), frame.at(112), frame.at(128), frame.at(144)};
  const u32 hit = frame.at(160), contact = frame.at(164);
  start_step(c, a, sa);
  start_step(c, b, sb);
  apply_gravity(c, a, sa, dt);
  apply_gravity(c, b, sb, dt);
  finish_step(c, sa, dt);
  finish_step(c, sb, dt);
  mem_store32(hit, 0);
  if (mover_pair_collide_body(c, a, b, sa.p, sb.p, sa.d, sb.d, hit, contact) != 0) {
    vec_add_xyz(c, sa.n, sa.p, sa.d);
    vec_add_xyz(c, sb.n, sb.p, sb.d);
    const u32 h = mem_load32(hit);
    const u32 x = h != 0 ? mem_load32(h + ENTITY_OWNER) : 0;
    if (x != 0 && obj_is_kind_of(c, x, CLASS_SCRIPT_TYPE_BASE1) &&
        mem_load8(x + STB1_CRUSHABLE) != 0)
      send_crush_message(c, x, b);
  }
  mo_vcall(c, model_of(a), MODEL_OP_SET_POSITION, sa.n);
  mo_vcall(c, model_of(b), MODEL_OP_SET_POSITION, sb.n);
}
GUEST_FUNCTION(fsm_pair_update_common, 0x129db0)

u32 mover_pair_collide(GuestContext& c, u32 a, u32 b, u32, u32, u32 pa, u32 pb, u32 da, u32 db,
                       f32) {
  const u32 sp = reg_u32(c, R_SP);
  return mover_pair_collide_body(c, a, b, pa, pb, da, db, mem_load32(sp), mem_load32(sp + 8));
}
GUEST_FUNCTION(mover_pair_collide, 0x12c7c0)

u32 mover_pair_collide_body(GuestContext& c, u32 a, u32 b, u32 pa, u32 pb, u32 da, u32 db,
                            u32 hit, u32 contact) {
  GuestFrame frame(c, 80);
  const u32 qa = frame.at(0), qb = frame.at(16), before = frame.at(32), normal = frame.at(48);
  const u32 ga = frame.at(64), gb = frame.at(68);
  const f32 ra = lobj_def_f32(a, LDEF_COLL_RADIUS), ha = lobj_def_f32(a, LDEF_HEIGHT);
  const f32 rb = lobj_def_f32(b, LDEF_COLL_RADIUS), hb = lobj_def_f32(b, LDEF_HEIGHT);
  vec_raise_z(qa, pa, fpu_add(ha, RAISE));
  vec_raise_z(qb, pb, fpu_add(hb, RAISE));
  mem_store32(ga, mem_load32(a + LOBJ_GROUND_ITEM));
  mem_store32(gb, mem_load32(b + LOBJ_GROUND_ITEM));
  mem_store8(contact, 0);
  u32 i = 0;
  for (; i < PASS_COUNT; ++i) {
    bool moved = false;
    vec_copy(before, da);
    if (mover_wall_slide(c, a, qa, da, hit, normal, 0, ra, ha) != 0) {
      hand_over(c, db, da, before);
      moved = true;
      mem_store8(contact, 1);
    }
    vec_copy(before, db);
    if (mover_wall_slide(c, b, qb, db, hit, normal, 0, rb, hb) != 0) {
      hand_over(c, da, db, before);
      moved = true;
      mem_store8(contact, 1);
    }
    if (flag(a, LOBJ_FLAGS493, F493_WALKS) && mover_ground_probe(c, a, qa, da, ga, 0, ha) != 0)
      moved = true;
    if (flag(b, LOBJ_FLAGS493, F493_WALKS) && mover_ground_probe(c, b, qb, db, gb, 0, hb) != 0)
      moved = true;
    if (!moved) break;
    if (i == PASS_COUNT - 1) {
      vec_zero(da);
      vec_zero(db);
      break;
    }
    guest_back_edge(c, 0x12c7c0);
  }
  lobj_op(c, a, LOBJ_OP_GROUND_ITEM, mem_load32(ga));
  lobj_op(c, b, LOBJ_OP_GROUND_ITEM, mem_load32(gb));
  return i > 0 ? 1 : 0;
}

}  // namespace guest
