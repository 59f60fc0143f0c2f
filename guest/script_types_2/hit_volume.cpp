// ScriptType32: while enabled, a collision body of the shape a script chose (sphere, cylinder or
// box, offset from the object) whose query mask lies within the weapon pieces' sweep; every hit
// message that names an attacker and a piece goes to a script function of the object.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {


u32 st32_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST32_VTABLE);
  mem_store32(object + ST32_BODY, 0);
  return object;
}
GUEST_FUNCTION(st32_ctor, 0x164760)

// The body of the shape the script chose (ScriptType32 and ScriptType31 share the layout): a box
// takes its offset always, the other shapes only when `offset_each` is set. A pool with no body
// left leaves the field at 0 and shapes nothing.
void shaped_body_enable(GuestContext& c, u32 object, u32 mask, bool offset_each) {
  if (obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) != 0) return;
  scriptable_enable(c, object);
  const u32 body = pool384_take(c, BODY_POOL);
  mem_store32(object + ST32_BODY, body);
  if (body == 0) return;
  const s32 kind = s32(mem_load32(object + ST32_KIND));
  const f32 radius = mem_loadf(object + ST32_RADIUS);
  if (kind == ST32_BOX) coll_shape_set_box(c, body, object + ST32_HALF);
  else if (kind == ST32_CYLINDER) coll_shape_set_cylinder(c, body, radius, mem_loadf(object + ST32_HEIGHT));
  else if (kind == ST32_SPHERE) coll_shape_set_sphere(c, body, radius);
  if (kind == ST32_BOX || (offset_each && (kind == ST32_CYLINDER || kind == ST32_SPHERE)))
    for (u32 w = 0; w < 16; w += 4) mem_store32(body + CB_OFFSET + w, mem_load32(object + ST32_OFFSET + w));
  mem_store32(body + CB_MASK, mask);
  mem_store8(body + CB_STATIC, 1);
  mem_store32(body + CB_ITEM, mem_load32(object + GOBJ_PROPERTY));
  pool384_attach(c, BODY_POOL, body, object, 0);
}

void shaped_body_disable(GuestContext& c, u32 object) {
  if (obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) == 0) return;
  if (const u32 body = mem_load32(object + ST32_BODY); body != 0) {
    pool384_detach(c, BODY_POOL, body, 0);
    pool384_release(c, BODY_POOL, body, 0);
    mem_store32(object + ST32_BODY, 0);
  }
  scriptable_disable(c, object);
}

void shaped_body_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  if (const u32 body = mem_load32(object + ST32_BODY); body != 0) {
    pool384_release(c, BODY_POOL, body, 0);
    mem_store32(object + ST32_BODY, 0);
  }
}

// A popped vector into the x, y and z of a vec4 field; its fourth word stays.
void shaped_body_pop_vec4(GuestContext& c, u32 object, u32 field) {
  GuestFrame frame(c, 16);
  script_pop_vector(c, frame.at(0));
  for (u32 w = 0; w < 12; w += 4) mem_store32(object + field + w, mem_load32(frame.at(w)));
}

void st32_enable(GuestContext& c, u32 object) {
  shaped_body_enable(c, object, ST32_BODY_MASK_VALUE, true);
}
GUEST_FUNCTION(st32_enable, 0x1647a0)

void st32_disable(GuestContext& c, u32 object) { shaped_body_disable(c, object); }
GUEST_FUNCTION(st32_disable, 0x1648a0)

void st32_teardown(GuestContext& c, u32 object) { shaped_body_teardown(c, object); }
GUEST_FUNCTION(st32_teardown, 0x164920)

u32 st32_message(GuestContext& c, u32 object, u32 message) {
  if (s16(mem_load16(message + ST27M_KIND)) != ST27M_KIND_SWEPT) return vcall_slot8(c, object, message);
  const u32 owner = mem_load32(message + ST27M_OWNER), piece = mem_load32(message + ST27M_PIECE);
  if (owner == 0 || piece == 0) return 1;
  GuestFrame frame(c, 32);
  script_value_object(c, frame.at(0), mem_load32(owner + SCRIPTABLE_INSTANCE));
  script_value_object(c, frame.at(16), mem_load32(piece + SCRIPTABLE_INSTANCE));
  script_call_values(c, mem_load32(object + SCRIPTABLE_INSTANCE), ST32_SCRIPT_HIT,
                     {frame.at(0), frame.at(16)});
  return 1;
}
GUEST_FUNCTION(st32_message, 0x164970)

void st32_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST32_INVOKERS, ST32_MEMBERS, ST32_CLASS_NAME, ST32_METHOD_NAMES, 9);
}
GUEST_FUNCTION(st32_bind_natives, 0x164a90)

void shaped_body_pop_sphere(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  mem_store32(object + ST32_KIND, u32(ST32_SPHERE));
  mem_store32(object + ST32_RADIUS, mem_load32(frame.at(0)));
}

void st32_native_set_sphere(GuestContext& c, u32 object) {
  shaped_body_pop_sphere(c, object);
  shaped_body_pop_vec4(c, object, ST32_OFFSET);
}
GUEST_FUNCTION(st32_native_set_sphere, 0x164fc0)

// Radius and height of a cylinder (ScriptType31's native is this step alone).
void shaped_body_pop_cylinder(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  mem_store32(object + ST32_KIND, u32(ST32_CYLINDER));
  mem_store32(object + ST32_RADIUS, mem_load32(frame.at(0)));
  mem_store32(object + ST32_HEIGHT, mem_load32(frame.at(4)));
}

void st32_native_set_cylinder(GuestContext& c, u32 object) {
  shaped_body_pop_cylinder(c, object);
  shaped_body_pop_vec4(c, object, ST32_OFFSET);
}
GUEST_FUNCTION(st32_native_set_cylinder, 0x165000)

void st32_native_set_box(GuestContext& c, u32 object) {
  mem_store32(object + ST32_KIND, u32(ST32_BOX));
  shaped_body_pop_vec4(c, object, ST32_HALF);
  shaped_body_pop_vec4(c, object, ST32_OFFSET);
}
GUEST_FUNCTION(st32_native_set_box, 0x165040, 0x167fb0)  // ScriptType31's too

}  // namespace guest
