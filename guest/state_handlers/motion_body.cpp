// The shared move body of the state handlers: one frame of motion for the runner's object. It
// times the air time, applies gravity, builds the step from the model's root motion and the
// velocity, resolves it with the collision step, tells the object underfoot or ahead what was
// hit, rides a moving world item and hands the new position to the model.
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace motion_body_detail {

using namespace mover;

// 30 degrees, compared with the arc cosine of the unit normal's z: 0.9 is about 26 degrees and
// counts as ground, 0.8 is about 37 and does not.
constexpr f32 GROUND_SLOPE_LIMIT = 0.5235988f;  // 0x3f060a92: pi/6
constexpr f32 FACING_LIMIT = -0.75f;            // 0xbf400000
constexpr f32 DAMP_RATE = 0.2f, DAMP_FRAMES = 30.0f;

// Frame of the body: air flag, ground item and hit words, then the vectors.
constexpr u32 FR_AIR = 0, FR_GROUND = 4, FR_HIT = 8, FR_P0 = 16, FR_ROOT = 32, FR_STEP = 48;
// The message has the 64 bytes from 96 to the end. The vectors sit on multiples of 16 because lqc2
// and sqc2 move aligned quadwords.
constexpr u32 FR_POS = 64, FR_NORMAL = 80, FR_MESSAGE = 96, FR_BYTES = 160;

bool normal_is_ground(GuestContext& c, u32 normal) {
  using namespace vu0;
  lqc2(c, 5, normal);
  // Subtracting vf0, whose x, y and z are 0, serves to set the zero flags read on the next line.
  // The slope needs a unit normal, which the caller has to make.
  vsub(c, XYZ, 6, 5, 0);
  const bool zero = (c.vi[VI_MAC] & 0xe) == 0xe;  // zero flags of x, y and z
  const f32 slope = math_acos_approx(lane(c, 5, 2));
  return !zero && slope < GROUND_SLOPE_LIMIT;
}

void send_ground_message(GuestContext& c, u32 x, u32 sender, u32 msg) {
  for (u32 i = 0; i < OMSG3_BYTES; i += 4) mem_store32(msg + i, 0);
  mem_store32(msg + OMSG_VTABLE, OMSG3_VTABLE);
  mem_store16(msg + OMSG_CODE, 3);
  mem_store16(msg + OMSG_SIZE, OMSG3_BYTES);
  name_key_init(c, msg + OMSG_NAME_KEY, OMSG3_NAME);
  obj_set_linked(c, msg, sender);
  lobj_op(c, x, LOBJ_OP_MESSAGE, msg);
}

}  // namespace motion_body_detail

using namespace motion_body_detail;

void send_crush_message(GuestContext& c, u32 x, u32 sender) {
  GuestFrame frame(c, 64);
  const u32 msg = frame.at(0);
  valued_message(msg, OMSG15_VTABLE, 15, OMSG15_BYTES, sender, OMSG15_VALUE);
  lobj_op(c, x, LOBJ_OP_MESSAGE, msg);
}

void fsm_state_update_common(GuestContext& c, u32 o, u32 v, f32 dt) {
  using namespace vu0;
  if (o == 0 || mem_load32(o + LOBJ_HOLDER) != 0) return;
  GuestFrame frame(c, FR_BYTES);
  const u32 air = frame.at(FR_AIR), ground = frame.at(FR_GROUND), hit = frame.at(FR_HIT);
  const u32 p0 = frame.at(FR_P0), root = frame.at(FR_ROOT), step = frame.at(FR_STEP);
  const u32 pos = frame.at(FR_POS), normal = frame.at(FR_NORMAL);

  // F488_AIR_STOP stops the air time when all of its bits are set, not when one of them is.
  bool f = flag(o, LOBJ_FLAGS494, F494_AIRBORNE) && !flag(o, LOBJ_FLAGS489, F489_RAIL) &&
           (mem_load8(o + LOBJ_FLAGS488) & F488_AIR_STOP) != F488_AIR_STOP;
  if (f) {
    // Runs just when the flags allow air time. The holder is read again afterwards, in case the
    // call gave the object one.
    f = lobj_op<u32>(c, o, LOBJ_OP_AIR_VETO) == 0;
    f = f && mem_load32(o + LOBJ_HOLDER) == 0;
  }
  mem_store32(air, f ? 1 : 0);
  mem_storef(o + LOBJ_AIR_TIME, f ? fpu_add(mem_loadf(o + LOBJ_AIR_TIME), dt) : 0.0f);
  // Set after the test above, so f goes by the bit as it stood when this update began.
  mem_store8(o + LOBJ_FLAGS494, mem_load8(o + LOBJ_FLAGS494) | F494_AIRBORNE);

  const u32 model = model_of(o);
  mem_store32(ground, mem_load32(o + LOBJ_GROUND_ITEM));
  vec_copy(p0, model_position(o));
  objkind_rotate_by_heading(c, root, o);

  if (!flag(o, LOBJ_FLAGS489, F489_RAIL) &&
      !(component_code_is14(c, o) && !flag(o, LOBJ_FLAGS493, F493_WALKS))) {
    const f32 g = lobj_op<f32>(c, o, LOBJ_OP_GRAVITY);
    // v is the caller's vector and changes before the step is built: from 0 with gravity 20 and dt
    // 0.05, z becomes -1 and adds -0.05 to the step.
    mem_storef(v + 8, fpu_acc_madd(mem_loadf(v + 8), dt, fpu_neg(g)));
  }

  vec_zero(step);
  lqc2(c, 1, v);
  set_x(c, 4, dt);
  vmulbc(c, XYZ, 2, 1, 4, BX);
  lqc2(c, 3, root);
  // The root motion is added as it is, a distance for this frame; the velocity alone is scaled by
  // dt.
  vadd(c, XYZ, 3, 3, 2);
  sqc2(c, 3, step);
  vec_zero(pos);
  vec_add_xyz(c, pos, p0, step);
  vec_zero(normal);
  mem_store32(hit, 0);

  // Gets the addresses of the step, normal, ground item and hit word, so on a nonzero result pos
  // is built again from the step.
  const u32 r = mover_collide(c, o, pos, p0, step, normal, ground, hit, air, dt);
  if (r != 0) {
    vec_add_xyz(c, pos, p0, step);
    bool k = true;
    const u32 h = mem_load32(hit);
    if (h != 0) {
      const u32 x = mem_load32(h + ENTITY_OWNER);
      lqc2(c, 5, normal);
      normalize_xyz(c, 5, 6);
      sqc2(c, 5, normal);
      const bool is_ground = normal_is_ground(c, normal);
      if (x != 0) {
        if (is_ground) {
          send_ground_message(c, x, o, frame.at(FR_MESSAGE));
        } else if (obj_is_kind_of(c, x, CLASS_SCRIPT_TYPE_BASE1)) {
          // Crushing is tested before blocking and leaves k set. A blocking object clears k, so
          // the blocked event goes out in place of the facing event.
          if (flag(o, LOBJ_FLAGS489, F489_CRUSH) && mem_load8(x + STB1_CRUSHABLE) != 0) {
            send_crush_message(c, x, o);
          } else if (mem_load8(x + STB1_BLOCKS) != 0) {
            lobj_event(c, o, EV_BLOCKED_BY);
            k = false;
          }
        }
      }
    }
    if (h == 0 || k) {
      lqc2(c, 1, o + LOBJ_ROW1);
      vsub(c, XYZ, 1, 0, 1);
      lqc2(c, 5, normal);
      // The object's own -y against the normal: -1 is head-on, while an approach at 45 degrees
      // gives about -0.71 and sends nothing.
      if (dot_regs(c, 6, 1, 5) < FACING_LIMIT) lobj_event(c, o, EV_FACING_SURFACE);
    }
  }
  // Has to run before the lines below: it can replace both the ground item and the position they
  // pass on.
  mover_platform_carry(c, o, step, pos, ground);
  lobj_op(c, o, LOBJ_OP_GROUND_ITEM, mem_load32(ground));
  if (mem_load8(o + LOBJ_MODEL_LOCK) == 0) mo_vcall(c, model, MODEL_OP_SET_POSITION, pos);
}
GUEST_FUNCTION(fsm_state_update_common, 0x1296f0)

void objkind_rotate_by_heading(GuestContext& c, u32 out, u32 o) {
  using namespace vu0;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_rotate_z(c, m, mem_loadf(model_owner(o) + LOBJ_HEADING));
  point_through_rows(c, XYZW, out, m, model_root_motion(o));
}
GUEST_FUNCTION(objkind_rotate_by_heading, 0x12a500)

u32 mover::model_root_motion(u32 object) {
  const u32 m = model_of(object);
  return m != 0 ? m + MODEL_ROOT_MOTION : model_rest_motion();
}

void vec3_damp_dt(GuestContext&, u32 v, f32 dt) {
  // k is dt * 6: 0.1 for a frame of 1/60, and 1 from 1/6 upwards, which stops the motion without
  // reversing it. Just x and y are damped, so a fall keeps its speed.
  f32 k = fpu_mul(fpu_mul(dt, DAMP_RATE), DAMP_FRAMES);
  if (!(k < 1.0f)) k = 1.0f;
  for (u32 i = 0; i < 8; i += 4) {
    const f32 x = mem_loadf(v + i);
    mem_storef(v + i, fpu_sub(x, fpu_mul(x, k)));
  }
}
GUEST_FUNCTION(vec3_damp_dt, 0x12a680)

void mover_platform_carry(GuestContext& c, u32 o, u32 step, u32 pos, u32 ground) {
  using namespace vu0;
  if ((world_item_has_portal(c, s32(mem_load32(ground))) & 0xff) == 0) return;
  GuestFrame frame(c, CQ_BYTES + 96);
  const u32 q = frame.at(0), start = frame.at(CQ_BYTES), m = frame.at(CQ_BYTES + 16);
  const u32 linked = frame.at(CQ_BYTES + 80);
  const u32 def = def_of(o);
  const f32 h = def != 0 ? mem_loadf(def + LDEF_HEIGHT) : 1.0f;
  query_clear(q);
  // The query starts one object height above the model's position, or 1.0 above it without a
  // definition, and runs along the step.
  vec_raise_z(start, model_position(o), h);
  query_segment(c, q, start, step);
  // Leaves out the object's own mover component, so that the query does not find the object
  // itself.
  mem_store32(q + CQ_EXCLUDE_A, obj_find_component(c, o, COMPONENT_KEY_MOVER));
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffff);
  mem_store32(linked, 0);
  world_item_find_surface(c, s32(mem_load32(ground)), q, linked, m);
  if (mem_load32(q + CQ_HIT) == 0 || mem_load8(linked) == 0) return;
  // The step is applied first and m then carries the result. A miss or an unlinked surface has
  // returned above, with pos and the ground item untouched.
  vec_add_xyz(c, pos, model_position(o), step);
  point_through_rows(c, XYZ, pos, m, pos);
  mem_store32(ground, mem_load32(q + CQ_ITEM));
  const u32 component = obj_find_component(c, o, COMPONENT_KEY_MOVER);
  if (component != 0) mem_store8(component + MOVER_COMPONENT_FLAG, 0);
}
GUEST_FUNCTION(mover_platform_carry, 0x12ab50)

}  // namespace guest
