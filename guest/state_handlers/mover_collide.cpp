// The collision step of the mover: nearby objects and bodies push the proposed step first; then
// the step is either held to the object's rail or resolved by up to six passes of wall sweep,
// leash, ground probe and target bounds until nothing moves it any more. A step longer than the
// radius of a ControlledObject is checked once more for anything it crosses.
#include "guest/script/script.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace mover_collide_detail {

using namespace mover;


// Rail mode: the step projected onto the heading's x axis, with no z.
void rail_step(GuestContext& c, u32 o, u32 step) {
  using namespace vu0;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_rotate_z(c, m, mem_loadf(o + LOBJ_HEADING));
  const f32 ex = mem_loadf(m + 0), ey = mem_loadf(m + 4);
  const f32 s = fpu_add(fpu_mul(mem_loadf(step + 0), ex), fpu_mul(mem_loadf(step + 4), ey));
  lqc2(c, 1, m);
  lqc2(c, 2, m + 48);
  lqc2(c, 3, step);
  set_x(c, 4, s);
  vmulbc(c, XYZ, 1, 1, 4, BX);
  vadd(c, XYZ, 3, 1, 2);
  sqc2(c, 3, step);
}

}  // namespace mover_collide_detail

using namespace mover_collide_detail;

u32 mover_collide(GuestContext& c, u32 o, u32 pos, u32 p0, u32 step, u32 normal, u32 ground,
                  u32 hit, u32 air, f32 dt) {
  using namespace vu0;
  mover_push_objects(c, o, pos, step);
  mover_push_bodies(c, o, pos, step, dt);
  if (hit != 0) mem_store32(hit, 0);
  if (!flag(o, LOBJ_FLAGS495, F495_COLLIDE)) return 0;
  if (component_code_is14(c, o) && !flag(o, LOBJ_FLAGS493, F493_COLLIDE_14)) return 0;
  if (flag(o, LOBJ_FLAGS489, F489_RAIL)) {
    mover_target_bounds(c, o, p0, step);
    mover_leash(c, o, p0, step);
    rail_step(c, o, step);
    return 0;
  }
  const f32 r = lobj_def_f32(o, LDEF_COLL_RADIUS), h = lobj_def_f32(o, LDEF_HEIGHT);
  const u32 f = mem_load8(air);
  GuestFrame frame(c, 16);
  const u32 q = frame.at(0);
  vec_raise_z(q, p0, fpu_add(h, RAISE));
  u32 result = 0;
  if (flag(o, LOBJ_FLAGS494, F494_PROBE_ONLY)) {
    mover_ground_probe(c, o, q, step, ground, f, h);
  } else {
    for (u32 i = 0; i < PASS_COUNT; ++i) {
      bool moved = false;
      if (mover_wall_slide(c, o, q, step, hit, normal, f, r, h) != 0) {
        if (result == 0 && hit != 0 && mem_load32(hit) != 0 &&
            (mover_push_rigid_body(c, o, q, mem_load32(hit), step, dt) & 0xff) != 0)
          mem_store32(hit, 0);
        result = 1;
        moved = true;
      }
      if (mover_leash(c, o, p0, step) != 0) result = 1, moved = true;
      if (mover_ground_probe(c, o, q, step, ground, f, h) != 0) {
        result = 1;
        if (registry_is_kind_of_36f088(c, o) != 0) moved = true;
      }
      if (i == 0 && mover_target_bounds(c, o, p0, step) != 0) result = 1, moved = true;
      if (!moved) break;
      if (i == PASS_COUNT - 1) {
        vec_zero(step);
        break;
      }
      guest_back_edge(c, 0x12c360);
    }
  }
  lqc2(c, 1, step);
  if (dot_regs(c, 2, 1, 1) > fpu_mul(r, r) && obj_is_kind_of(c, o, CLASS_CONTROLLED_OBJECT))
    mover_sweep_guard(c, o, q, step);
  return result;
}
GUEST_FUNCTION(mover_collide, 0x12c360)

void mover_query_masks(GuestContext& c, u32 o, u32 mask76, u32 mask80, u32 mask68) {
  mem_store32(mask76, MASK76_DEFAULT);
  mem_store32(mask68, MASK68_BASE);
  if (registry_active_by_object(c, o) != 0) {
    mem_store32(mask76, MASK76_PLAYER);
    mem_store32(mask68, mem_load32(mask68) | MASK68_ACTIVE);
  } else if (obj_is_kind_of(c, o, CLASS_CONTROLLED_OBJECT)) {
    mem_store32(mask76, MASK76_PLAYER);
    mem_store32(mask68, mem_load32(mask68) | MASK68_CONTROLLED);
  } else {
    const bool side1 = lobj_get_def184(c, o) == 1;
    mem_store32(mask68, mem_load32(mask68) | (side1 ? MASK68_SIDE1 : MASK68_OTHER));
  }
  mem_store32(mask80, MASK80);
}
GUEST_FUNCTION(mover_query_masks, 0x12b860)

}  // namespace guest
