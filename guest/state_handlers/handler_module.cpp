// Small functions of the state-handler module that the handler classes, the data-table loaders
// and the application object use: the lift of nearby lift bodies, the bit-list parser, the
// module word, the gap between two objects, a node matrix, a point-in-box test and a few
// one-line methods reached through tables of virtual operations.
#include "guest/math/math_approx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace handler_module_detail {

using namespace mover;

constexpr f32 LIFT_RATE_FAST = 128.0f;  // 0x43000000
constexpr f32 LIFT_RATE_SLOW = 66.0f;   // 0x42840000
constexpr u32 BIT_LIST_BUFFER = 256;

// The length of B.+112 - A.+112 less the radii of those that are LargeObjects with a definition.
f32 less_radius(GuestContext& c, u32 o, f32 d) {
  if (!obj_is_kind_of(c, o, CLASS_LARGE_OBJECT)) return d;
  const u32 def = def_of(o);
  return def != 0 ? fpu_sub(d, mem_loadf(def + LDEF_RADIUS)) : d;
}

}  // namespace handler_module_detail

using namespace handler_module_detail;

u32 objkind_contact_push(GuestContext& c, u32 o, u32, u32 v, f32 dt) {
  GuestFrame frame(c, OKS_SLOT_BYTES);
  const u32 scan = frame.at(0);
  mem_store32(scan + OKS_OWNER, o);
  mem_storef(scan + OKS_RADIUS, lobj_def_f32(o, LDEF_COLL_RADIUS));
  mem_storef(scan + OKS_HEIGHT, lobj_def_f32(o, LDEF_HEIGHT));
  mem_storef(scan + OKS_ANGLE, MATH_TWO_PI);
  mem_store32(scan + OKS_MASK, MASK_LIFTS);
  mem_store8(scan + OKS_CENTRED, 0);
  if (collect_cylinder(c, scan) == 0) return 0;
  const u32 count = scan_count(scan + OKS_COUNT);
  if (count == 0) return 0;
  const f32 fast = fpu_mul(dt, LIFT_RATE_FAST), slow = fpu_mul(dt, LIFT_RATE_SLOW);
  for (u32 i = 0; i < count; ++i) {
    const u32 e = mem_load32(scan + OKS_OBJECTS + 4 * i);
    if (obj_is_kind_of(c, e, CLASS_LIFT_BODY)) {
      const u32 kind = mem_load32(e + LIFT_KIND);
      if (kind == LIFT_FAST || kind == LIFT_SLOW)
        mem_storef(v + 8, fpu_add(mem_loadf(v + 8), kind == LIFT_FAST ? fast : slow));
    }
    guest_back_edge(c, 0x12a040);
  }
  return 0;
}
GUEST_FUNCTION(objkind_contact_push, 0x12a040)

// Data-table cells reach this with texts from the game's files: the copy is cut to the working
// buffer, so a long cell gives the bits of its first 255 characters instead of overrunning the
// stack.
u32 parse_bit_list(GuestContext& c, u32 text) {
  GuestFrame frame(c, BIT_LIST_BUFFER);
  const u32 buffer = frame.at(0);
  strncpy(c, buffer, text, BIT_LIST_BUFFER - 1);
  mem_store8(buffer + BIT_LIST_BUFFER - 1, 0);
  u32 mask = 0;
  for (u32 token = strtok(c, buffer, BIT_LIST_DELIMITERS); token != 0;
       token = strtok(c, 0, BIT_LIST_DELIMITERS)) {
    mask |= 1u << (u32(atoi(c, token)) & 31);
    guest_back_edge(c, 0x12a580);
  }
  return mask;
}
GUEST_FUNCTION(parse_bit_list, 0x12a580, 0x12a600)

void handler_global_set(GuestContext&, u32 value) { mem_store32(HANDLER_GLOBAL, value); }
GUEST_FUNCTION(handler_global_set, 0x12a6f0)

u32 handler_global_get(GuestContext&) { return mem_load32(HANDLER_GLOBAL); }
GUEST_FUNCTION(handler_global_get, 0x12a700)

f32 obj_gap_between(GuestContext& c, u32 a, u32 b) {
  using namespace vu0;
  lqc2(c, 1, b + LOBJ_POSITION);
  lqc2(c, 2, a + LOBJ_POSITION);
  vsub(c, XYZ, 1, 1, 2);
  const f32 d = length(c, 3, 1);
  return less_radius(c, b, less_radius(c, a, d));
}
GUEST_FUNCTION(obj_gap_between, 0x12a960)

// The node matrix lies in the object the main machine keeps for its current state. Without a
// component (the heap gave none), a current state or its object, or with an object too small to
// hold the matrix (a state of another kind), the node is at the object: its own matrix.
void lobj_node_matrix(GuestContext&, u32 out, u32 o) {
  const u32 entry = bctl_current_state_object(mem_load32(o + LOBJ_CONTROLLER), NODE_MATRIX + 64);
  const u32 from = entry != 0 ? entry + NODE_MATRIX : o + LOBJ_MATRIX;
  for (u32 i = 0; i < 64; i += 4) mem_store32(out + i, mem_load32(from + i));
}
GUEST_FUNCTION(lobj_node_matrix, 0x12aa30)

u32 point_in_box_margin(GuestContext& c, u32 point, u32 matrix, u32 extents, f32 margin) {
  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), local = frame.at(64);
  for (u32 i = 0; i < 64; i += 4) mem_store32(m + i, mem_load32(matrix + i));
  mat4_invert_rigid(c, m);
  mat4_transform_point_persp(c, local, m, point);
  for (u32 k = 0; k < 3; ++k) {
    const f32 reach = fpu_sub(std::fabs(mem_loadf(local + 4 * k)), margin);
    if (!(mem_loadf(extents + 4 * k) >= reach)) return 0;
  }
  return 1;
}
GUEST_FUNCTION(point_in_box_margin, 0x12aa70)

// A model object of no owner (its word 0) places nothing.
void linked_set_position(GuestContext& c, u32 receiver, u32 position) {
  const u32 owner = mem_load32(receiver + MODEL_HEADING_RECORD);
  if (owner == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] model object at %08x has no owner: no position is set\n", receiver);
    return;
  }
  obj_set_position(c, owner, position);
}
GUEST_FUNCTION(linked_set_position, 0x129d80)

f32 lobj_float_2208(GuestContext&, u32 o) { return mem_loadf(o + LOBJ_F2208); }
GUEST_FUNCTION(lobj_float_2208, 0x129da0)

u32 lobj_test_flags488(GuestContext&, u32 o) {
  const u8 b = mem_load8(o + LOBJ_FLAGS488);
  return (b & 0x08) != 0 && (b & 0x02) == 0 ? 1 : 0;
}
GUEST_FUNCTION(lobj_test_flags488, 0x12b210)

u32 cls_get_descriptor(GuestContext&, u32) { return HANDLER_MODULE_DESCRIPTOR; }
GUEST_FUNCTION(cls_get_descriptor, 0x12cab0)

}  // namespace guest
