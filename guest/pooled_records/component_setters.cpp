// The appearance block of component 2 (colour, two opacity factors, four flags) and its setters.
// A setter on an object that hangs in the transform hierarchy walks its node's sub-tree with a
// visitor built on the stack, so every object bound there takes the value; otherwise only the
// object's own component changes.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"

namespace guest {
namespace component_setters_detail {

// Where a setter's value goes: the component field, its width, and the visitor's table.
struct Field {
  u32 offset, width, visitor_vtable;
};
constexpr Field B68{COMP2_B68, 1, COMP2_VISIT_B68_VT}, B69{COMP2_B69, 1, COMP2_VISIT_B69_VT};
constexpr Field B70{COMP2_B70, 1, COMP2_VISIT_B70_VT}, B71{COMP2_B71, 1, COMP2_VISIT_B71_VT};
constexpr Field F56{COMP2_F56, 4, COMP2_VISIT_F56_VT}, F60{COMP2_F60, 4, COMP2_VISIT_F60_VT};
constexpr Field VEC{COMP2_COLOUR, 16, COMP2_VISIT_VEC_VT};

// Writes the visitor's value into a component.
void store(GuestContext& c, u32 component, const Field& f, u32 visitor) {
  if (f.width == 1)
    mem_store8(component + f.offset, mem_load8(visitor + 4));
  else if (f.width == 4)
    mem_store32(component + f.offset, mem_load32(visitor + 4));
  else
    rec_vec_smooth(c, component + COMP2_COLOUR, visitor + 16);
}

// The setter's shape; `fill` writes the value into the visitor.
template <typename Fill>
void set(GuestContext& c, u32 block, const Field& f, Fill fill) {
  GuestFrame frame(c, 32);
  const u32 visitor = frame.at(0);
  mem_store32(visitor, f.visitor_vtable);
  fill(visitor);
  const u32 object = mem_load32(mem_load32(block + APP_COMPONENT) + COMP_OWNER);
  if (mem_load32(object + OBJ_XFORM_NODE) != 0 && mem_load32(object + OBJ_XFORM_BINDING) != 0) {
    obj_ensure_helpers(c, object);
    const u32 node = mem_load32(mem_load32(object + OBJ_XFORM_BINDING) + XBIND_NODE);
    cxx_vcall<void>(c, node, XNODE_SLOT_WALK, visitor);
    return;
  }
  const u32 component = obj_find_component(c, object, 2);
  if (component != 0) store(c, component, f, visitor);
}

// A visitor's visit-binding operation: the bound object's component, when it has one.
u32 visit(GuestContext& c, u32 visitor, u32 binding, const Field& f) {
  const u32 component = obj_find_component(c, mem_load32(binding + XBIND_OWNER), 2);
  if (component != 0) store(c, component, f, visitor);
  return 2;
}

void set_byte(GuestContext& c, u32 block, u32 value, const Field& f) {
  set(c, block, f, [value](u32 v) { mem_store8(v + 4, u8(value)); });
}
void set_float(GuestContext& c, u32 block, f32 value, const Field& f) {
  set(c, block, f, [value](u32 v) { mem_storef(v + 4, value); });
}

}  // namespace component_setters_detail

using namespace component_setters_detail;
using namespace vu0;

void comp2_appearance_init(GuestContext&, u32 block, u32 component) {
  mem_store32(block + APP_COMPONENT, component);
  const std::pair<u32, u8> bytes[] = {{36, 0}, {37, 1}, {38, 1}, {39, 0}, {40, 0}};
  for (auto [at, v] : bytes) mem_store8(block + at, v);
  mem_storef(block + 24, 1.0f);
  mem_storef(block + 28, 1.0f);
  mem_store32(block + 32, 0);
  for (u32 k = 0; k < 12; k += 4) mem_storef(block + k, 1.0f);
  mem_storef(block + 12, 0.0f);
  mem_store32(block + 20, 0);
  mem_store8(block + APP_FIRST_SAMPLE, 1);
}
GUEST_FUNCTION(comp2_appearance_init, 0x250f80)

void rec_comp2_set_b68(GuestContext& c, u32 block, u32 v) { set_byte(c, block, v, B68); }
GUEST_FUNCTION(rec_comp2_set_b68, 0x250fd0)
void rec_comp2_set_b69(GuestContext& c, u32 block, u32 v) { set_byte(c, block, v, B69); }
GUEST_FUNCTION(rec_comp2_set_b69, 0x251070)
void rec_comp2_set_b70(GuestContext& c, u32 block, u32 v) { set_byte(c, block, v, B70); }
GUEST_FUNCTION(rec_comp2_set_b70, 0x251110)
void rec_comp2_set_b71(GuestContext& c, u32 block, u32 v) { set_byte(c, block, v, B71); }
GUEST_FUNCTION(rec_comp2_set_b71, 0x2511b0)
void rec_comp2_set_f56(GuestContext& c, u32 block, f32 v) { set_float(c, block, v, F56); }
GUEST_FUNCTION(rec_comp2_set_f56, 0x251250)
void rec_comp2_set_f60(GuestContext& c, u32 block, f32 v) { set_float(c, block, v, F60); }
GUEST_FUNCTION(rec_comp2_set_f60, 0x2512f0)

void rec_comp2_set_vec(GuestContext& c, u32 block, u32 vec) {
  set(c, block, VEC, [vec](u32 v) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(v + 16 + k, mem_load32(vec + k));
  });
}
GUEST_FUNCTION(rec_comp2_set_vec, 0x251390)

// The first colour is taken as it comes; later ones through a 0.8 / 0.2 low-pass. The stored
// quadword's w lane is whatever vf5 held.
void rec_vec_smooth(GuestContext& c, u32 colour, u32 vec) {
  if (mem_load8(colour + APP_FIRST_SAMPLE) != 0) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(colour + k, mem_load32(vec + k));
    mem_store8(colour + APP_FIRST_SAMPLE, 0);
    return;
  }
  lqc2(c, 2, vec);
  lqc2(c, 6, colour);
  set_x(c, 1, f32_from_bits(0x3e4ccccd));
  vmulbc(c, XYZ, 4, 2, 1, BX);
  set_x(c, 1, f32_from_bits(0x3f4ccccd));
  vmulbc(c, XYZ, 3, 6, 1, BX);
  vadd(c, XYZ, 5, 3, 4);
  sqc2(c, 5, colour);
}
GUEST_FUNCTION(rec_vec_smooth, 0x251430)

u32 comp2_visit_vec(GuestContext& c, u32 v, u32 binding) { return visit(c, v, binding, VEC); }
GUEST_FUNCTION(comp2_visit_vec, 0x251480)
u32 comp2_visit_f60(GuestContext& c, u32 v, u32 binding) { return visit(c, v, binding, F60); }
GUEST_FUNCTION(comp2_visit_f60, 0x2514d0)
u32 comp2_visit_f56(GuestContext& c, u32 v, u32 binding) { return visit(c, v, binding, F56); }
GUEST_FUNCTION(comp2_visit_f56, 0x251510)
u32 comp2_visit_b71(GuestContext& c, u32 v, u32 binding) { return visit(c, v, binding, B71); }
GUEST_FUNCTION(comp2_visit_b71, 0x251550)
u32 comp2_visit_b70(GuestContext& c, u32 v, u32 binding) { return visit(c, v, binding, B70); }
GUEST_FUNCTION(comp2_visit_b70, 0x251590)
u32 comp2_visit_b69(GuestContext& c, u32 v, u32 binding) { return visit(c, v, binding, B69); }
GUEST_FUNCTION(comp2_visit_b69, 0x2515d0)
u32 comp2_visit_b68(GuestContext& c, u32 v, u32 binding) { return visit(c, v, binding, B68); }
GUEST_FUNCTION(comp2_visit_b68, 0x251610)

}  // namespace guest
