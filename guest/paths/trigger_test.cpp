// The per-frame trigger pass: every large object with a definition record is tested against
// every volume of the set with its own position P and its model's position R. Portals fire when
// the movement from R to P crosses them, closed shapes compare where P and R lie; the object and,
// when the volume's class flags accept it, the volume's owner hear of entry, exit or inside.
#include "guest/large_object/large_object.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"

namespace guest {
namespace trigger_test_detail {

// Far above the game's object and volume counts; bounds a list that damage made circular.
constexpr s32 TRIG_WALK_LIMIT = 1 << 16;

enum Event : u32 { NONE = 0, ENTRY = TRIG_EVENT_ENTRY, EXIT = TRIG_EVENT_EXIT, INSIDE = TRIG_EVENT_INSIDE };

// Inside a six-plane volume: no plane has the point on its outer side.
bool inside_planes(GuestContext& c, u32 planes, u32 x) {
  vu0::lqc2(c, 1, x);
  for (u32 i = 0; i < 6; ++i) {
    vu0::lqc2(c, 2, planes + 32 * i);       // point on the plane
    vu0::lqc2(c, 3, planes + 32 * i + 16);  // outward normal
    vu0::vsub(c, vu0::XYZ, 4, 0, 3);
    const f32 a = vu0::dot(c, 5, 4, 2), b = vu0::dot(c, 6, 3, 1);
    if (fpu_add(a, b) > 0.0f) return false;
  }
  return true;
}

// Inside the cylinder's disc in x, y and less than its height below its base in z.
bool inside_cylinder(GuestContext& c, u32 base, f32 rr, f32 height, u32 x) {
  vu0::lqc2(c, 1, base);
  vu0::lqc2(c, 2, x);
  vu0::vsub(c, vu0::XYZ, 3, 1, 2);
  const f32 dz = vu0::lane(c, 3, 2);
  vu0::vmul(c, vu0::X | vu0::Y, 4, 3, 3);
  vu0::vaddbc(c, vu0::X, 4, 4, 4, vu0::BY);
  return vu0::lane(c, 4, 0) < rr && dz < height;
}

Event closed_event(bool p_in, bool r_in) {
  if (p_in && r_in) return INSIDE;
  if (p_in) return ENTRY;
  if (r_in) return EXIT;
  return NONE;
}

Event shape_event(GuestContext& c, u32 volume, u32 p, u32 r) {
  switch (s32(mem_load32(volume + TRIGVOL_KIND))) {
    case TRIGVOL_QUAD: {
      GuestFrame frame(c, TRIGVOL_QUAD_BYTES);
      const u32 q = frame.at(0);
      trig_volume_get_quad(c, volume, q);
      const u32 n = q + TRIGQ_NORMAL;
      if (trig_segment_crosses_quad(c, q, q + 16, q + 32, q + 48, n, r, p)) return ENTRY;
      if (trig_segment_crosses_quad(c, q, q + 16, q + 32, q + 48, n, p, r)) return EXIT;
      return NONE;
    }
    case TRIGVOL_PLANES: {
      GuestFrame frame(c, TRIGVOL_PLANES_BYTES);
      trig_volume_get_planes(c, volume, frame.at(0));
      const bool p_in = inside_planes(c, frame.at(0), p);
      return closed_event(p_in, inside_planes(c, frame.at(0), r));
    }
    case TRIGVOL_DOUBLE_QUAD: {
      GuestFrame frame(c, TRIGVOL_DOUBLE_BYTES);
      const u32 d = frame.at(0);
      trig_volume_get_double_quad(c, volume, d);
      const u32 p0 = d, p1 = d + 16, p2 = d + 32, p3 = d + 48, p4 = d + 64, p5 = d + 80;
      const u32 n1 = d + TRIGD_NORMAL1, n2 = d + TRIGD_NORMAL2;
      if (trig_segment_crosses_quad(c, p0, p1, p2, p5, n1, r, p)) return ENTRY;
      if (trig_segment_crosses_quad(c, p2, p3, p4, p5, n2, r, p)) return ENTRY;
      if (trig_segment_crosses_quad(c, p0, p1, p2, p5, n1, p, r)) return EXIT;
      if (trig_segment_crosses_quad(c, p2, p3, p4, p5, n2, p, r)) return EXIT;
      return NONE;
    }
    case TRIGVOL_CYLINDER: {
      GuestFrame frame(c, 32);
      const u32 base = frame.at(0), radius = frame.at(16), height = frame.at(20);
      trig_volume_get_cylinder(c, volume, base, radius, height);
      const f32 r0 = mem_loadf(radius), rr = fpu_mul(r0, r0), ht = mem_loadf(height);
      const bool r_in = inside_cylinder(c, base, rr, ht, r);
      return closed_event(inside_cylinder(c, base, rr, ht, p), r_in);
    }
    default: return NONE;
  }
}

// |a - b| on xyz through VSQRT.
f32 distance(GuestContext& c, u32 a, u32 b) {
  vu0::lqc2(c, 1, a);
  vu0::lqc2(c, 2, b);
  vu0::vsub(c, vu0::XYZ, 3, 1, 2);
  return vu0::length(c, 4, 3);
}

// (the vector at `from`) + (0, 0, h) on xyz into `to`.
void raised(GuestContext& c, u32 to, u32 from, f32 h) {
  vu0::lqc2(c, 1, from);
  c.vf[2].f[0] = 0.0f, c.vf[2].f[1] = 0.0f, c.vf[2].f[2] = h, c.vf[2].f[3] = 0.0f;
  vu0::vadd(c, vu0::XYZ, 1, 1, 2);
  vu0::sqc2(c, 1, to);
}

}  // namespace trigger_test_detail
using namespace trigger_test_detail;

// An object without a model object would take R from guest address 64: it is passed over.
void trig_set_update(GuestContext& c, u32 set) {
  GuestFrame frame(c, 32);
  const u32 p = frame.at(0), r = frame.at(16);
  u32 o = mem_load32(TRIG_LOBJ_HEAD);
  for (s32 walked = 0; o != 0 && walked < TRIG_WALK_LIMIT; ++walked) {
    const u32 next = mem_load32(o + TRIG_LOBJ_NEXT);
    const u32 def = mem_load32(o + LO_DEFINITION), model = mem_load32(o + LO_MODEL);
    if (def != 0 && model != 0) {
      const u32 mask = trig_object_class_mask(c, o);
      const f32 h = mem_loadf(def + TRIG_DEF_HEIGHT);
      raised(c, p, o + GOBJ_POSITION, h);
      raised(c, r, model + TRIG_MODEL_TRANSLATION, h);
      trig_test_object(c, set, p, r, o, mask);
    }
    o = next;
    guest_back_edge(c, 0x1458b0);
  }
  obj_lists_call_detach(c, set);
}
GUEST_FUNCTION(trig_set_update, 0x1458b0)

void trig_test_object(GuestContext& c, u32 set, u32 p, u32 r, u32 object, u32 mask) {
  if ((mask & TRIGF_CONTROLLED) != 0 && seq_input_free(c) == 0) return;
  u32 v = mem_load32(set + TRIGSET_FIRST);
  for (s32 walked = 0; v != 0 && walked < TRIG_WALK_LIMIT; ++walked) {
    const f32 move = distance(c, p, r);
    const u32 g = trig_volume_test_flags(c, v, mask);
    const bool tested = g != 0 || obj_is_kind_of(c, object, CONTROLLED_OBJECT_CLASS);
    const f32 reach = fpu_add(move, mem_loadf(v + TRIGVOL_RADIUS));
    // A volume whose shape block the heap could not give has nothing to test.
    if (tested && distance(c, p, v + TRIGVOL_CENTRE) < reach &&
        mem_load32(v + TRIGVOL_SHAPE) != 0) {
      const Event e = shape_event(c, v, p, r);
      if (e != NONE) {
        obj_vcall<void>(c, object, TRIG_OBJ_OP_TRIGGER, v,
                         u32(e));
        if (g != 0) trig_volume_post_event(c, v, e, object);
      }
    }
    v = mem_load32(v + TRIGVOL_NEXT);
    guest_back_edge(c, 0x145970);
  }
}
GUEST_FUNCTION(trig_test_object, 0x145970)

// A segment that moves along the normal, lies in the plane, ends on it or misses the quadrilateral
// does not cross; a crossing point on an edge counts.
u32 trig_segment_crosses_quad(GuestContext& c, u32 c0, u32 c1, u32 c2, u32 c3, u32 normal,
                              u32 start, u32 end) {
  vu0::lqc2(c, 10, normal);
  vu0::lqc2(c, 11, start);
  vu0::lqc2(c, 12, end);
  vu0::lqc2(c, 13, c0);
  vu0::vsub(c, vu0::XYZ, 14, 12, 11);  // d = E - S
  if (!(vu0::dot(c, 1, 14, 10) < 0.0f)) return 0;
  vu0::vsub(c, vu0::XYZ, 15, 11, 13);
  const f32 s = vu0::dot(c, 1, 15, 10);
  vu0::vsub(c, vu0::XYZ, 15, 12, 13);
  const f32 e = vu0::dot(c, 1, 15, 10);
  if (!(fpu_mul(s, e) < 0.0f)) return 0;
  const f32 k = fpu_div(1.0f, fpu_sub(s, e));
  vu0::set_x(c, 16, s);
  vu0::set_x(c, 17, k);
  vu0::vmulbc(c, vu0::XYZ, 14, 14, 16, vu0::BX);
  vu0::vmulbc(c, vu0::XYZ, 14, 14, 17, vu0::BX);
  vu0::vadd(c, vu0::XYZ, 18, 11, 14);  // the crossing point X
  const u32 corner[4] = {c0, c1, c2, c3};
  for (u32 j = 0; j < 4; ++j) {
    vu0::lqc2(c, 19, corner[j]);
    vu0::lqc2(c, 20, corner[(j + 1) & 3]);
    vu0::lqc2(c, 21, corner[(j + 3) & 3]);
    vu0::vsub(c, vu0::XYZ, 20, 20, 19);  // C_n - C_j
    vu0::vsub(c, vu0::XYZ, 22, 18, 19);  // X - C_j
    vu0::vsub(c, vu0::XYZ, 21, 21, 19);  // C_p - C_j
    vu0::cross(c, 23, 20, 22);
    vu0::cross(c, 24, 22, 21);
    if (vu0::dot(c, 1, 23, 24) < 0.0f) return 0;
  }
  return 1;
}
GUEST_FUNCTION(trig_segment_crosses_quad, 0x1455f0)

u32 trig_object_class_mask(GuestContext& c, u32 object) {
  const u32 def = mem_load32(object + LO_DEFINITION);
  if (def != 0 && s32(mem_load32(def + TRIG_DEF_SIDE)) >= 2) return TRIGF_SIDE;
  if (!obj_is_kind_of(c, object, CONTROLLED_OBJECT_CLASS)) return TRIGF_OTHER;
  u32 mask = TRIGF_CONTROLLED;
  if (registry_active_by_object(c, object) != 0) mask |= TRIGF_ACTIVE;
  if (registry_object_by_key(c, 0) == object)
    mask |= TRIGF_PLAYER0;
  else if (registry_object_by_key(c, 1) == object)
    mask |= TRIGF_PLAYER1;
  return mask;
}
GUEST_FUNCTION(trig_object_class_mask, 0x145800)

void trig_volume_post_event(GuestContext& c, u32 volume, u32 name, u32 subject) {
  GuestFrame frame(c, TRIG_EVENT_BYTES);
  const u32 e = frame.at(0);
  mem_store32(e + SMSG_VTABLE, TRIG_EVENT_TABLE);
  mem_store16(e + SMSG_CODE, u16(TRIG_EVENT_CODE));
  mem_store16(e + SMSG_SIZE, u16(TRIG_EVENT_BYTES));
  for (u32 k = 8; k <= 36; k += 4) mem_store32(e + k, 0);
  const u32 owner = mem_load32(volume + TRIGVOL_OWNER);
  objref_set_target(c, e, owner);
  name_key_init(c, e, name);
  obj_set_linked(c, e, subject);
  ctrl_copy_qword(e + TRIG_EVENT_SUBJECT_POS, subject + GOBJ_POSITION);
  obj_vcall<void>(c, owner, GOBJ_SLOT_MESSAGE, e);
}
GUEST_FUNCTION(trig_volume_post_event, 0x1454f0)

}  // namespace guest
