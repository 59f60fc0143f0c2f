// ScriptType24: a script object that owns one collision body while it is enabled, shaped from its
// size as an upright cylinder or a flat rectangle, and can hook itself into the per-frame
// callback list. Its natives change the size, shape kind, flags and rotation; a body already
// attached keeps its shape until the next disable and enable.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/world/world.h"

namespace guest {

u32 st24_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST24_VTABLE);
  // A zero body word means that no body is held. The disable and teardown paths rely on it to know
  // whether there is something to release.
  mem_store32(object + ST24_BODY, 0);
  for (u32 w = 0; w < 20; w += 4) mem_store32(object + ST24_NODE + w, 0);
  mem_store32(object + ST24_NODE_KEY, ST24_NODE_KEY_VALUE);
  // The callback starts as the default member constant, three words long, until
  // st24_register_frame_callback replaces it.
  for (u32 w = 0; w < 12; w += 4)
    mem_store32(object + ST24_CALLBACK + w, mem_load32(DEFAULT_MEMBER + w));
  mem_storef(object + ST24_WIDTH, 0.0f);
  mem_storef(object + ST24_HEIGHT, 0.0f);
  mem_store8(object + ST24_FLAT_FLAG, 0);
  mem_store32(object + ST24_FLAGS, ST24_INITIAL_FLAGS);
  mem_store32(object + GOBJ_DESCRIPTOR, ST24_CLASS);
  return object;
}
GUEST_FUNCTION(st24_ctor, 0x156f10)

void st24_enable(GuestContext& c, u32 object) {
  // Without this test a second enable would take another body and overwrite the only reference to
  // the first.
  if (obj_vcall<u32>(c, object, ST24_SLOT_IS_ENABLED) != 0) return;
  scriptable_enable(c, object);
  const u32 body = pool384_take(c, BODY_POOL);
  mem_store32(object + ST24_BODY, body);
  // With no body to be had, the object stays enabled without one; st24_disable allows for that.
  if (body == 0) return;
  const f32 width = mem_loadf(object + ST24_WIDTH), height = mem_loadf(object + ST24_HEIGHT);
  // Kind 1 is the cylinder and every other value gives the flat shape. For width 3 and height 4
  // the cylinder call receives 1.5 and 8.
  if (s32(mem_load32(object + ST24_KIND)) == 1) {
    coll_shape_set_cylinder(c, body, fpu_mul(0.5f, width), fpu_mul(2.0f, height));
  } else {
    // The flat shape takes half extents, and the body is offset by half the height along the
    // second axis. Width 3 and height 4 give extents of 1.5 and 2 and an offset of (0, 2, 0).
    GuestFrame frame(c, 16);
    mem_storef(frame.at(0), fpu_mul(0.5f, width));
    mem_storef(frame.at(4), fpu_mul(0.5f, height));
    coll_shape_set_flat(c, body, frame.at(0), mem_load8(object + ST24_FLAT_FLAG));
    mem_storef(body + CB_OFFSET, 0.0f);
    mem_storef(body + CB_OFFSET + 4, fpu_mul(0.5f, height));
    mem_storef(body + CB_OFFSET + 8, 0.0f);
    mem_storef(body + CB_OFFSET + 12, 0.0f);
  }
  // The flags are copied to the body here, so a later st24_set_flags changes only the object's
  // word until the next enable. The body is attached once all its fields are filled in.
  mem_store32(body + CB_MASK, mem_load32(object + ST24_FLAGS));
  mem_store8(body + CB_STATIC, 1);
  mem_store32(body + CB_ITEM, mem_load32(object + GOBJ_PROPERTY));
  pool384_attach(c, BODY_POOL, body, object, 0);
}
GUEST_FUNCTION(st24_enable, 0x156fb0)

void st24_disable(GuestContext& c, u32 object) {
  if (obj_vcall<u32>(c, object, ST24_SLOT_IS_ENABLED) == 0) return;
  scriptable_disable(c, object);
  const u32 body = mem_load32(object + ST24_BODY);
  if (body == 0) return;
  // This undoes st24_enable in reverse: detach, then give the body back to the pool. Clearing the
  // word afterwards keeps st24_teardown from releasing the same body again.
  pool384_detach(c, BODY_POOL, body, 0);
  pool384_release(c, BODY_POOL, body, 0);
  mem_store32(object + ST24_BODY, 0);
}
GUEST_FUNCTION(st24_disable, 0x1570e0)

void st24_register_frame_callback(GuestContext& c, u32 object) {
  // The member is stored before the node is attached, so the list never holds this node with the
  // default callback. The node lies inside the object itself.
  for (u32 w = 0; w < 12; w += 4)
    mem_store32(object + ST24_CALLBACK + w, mem_load32(ST24_CALLBACK_MEMBER + w));
  cxx_vcall<void>(c, VIEWCB_LIST, FRAMECB_SLOT_ATTACH, object + ST24_NODE, object, 0u);
}
GUEST_FUNCTION(st24_register_frame_callback, 0x157150)

void st24_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  const u32 body = mem_load32(object + ST24_BODY);
  if (body == 0) return;
  pool384_release(c, BODY_POOL, body, 0);
  mem_store32(object + ST24_BODY, 0);
}
GUEST_FUNCTION(st24_teardown, 0x1571a0)

void st24_set_rotation(GuestContext& c, u32 object) {
  // The script's rotation is applied first, and the resulting matrix is copied to the frame. Two
  // fixed turns, about x and then y, are added to the copy, and obj_set_matrix writes it back.
  // Rotations do not commute, so the two turns cannot be swapped.
  native_obj_set_rotation(c, object);
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(object + GOBJ_MATRIX + w));
  mat4_prerotate_x(c, m, f32_from_bits(0x3fc90fdb));
  mat4_prerotate_y(c, m, f32_from_bits(0x40490fdb));
  obj_set_matrix(c, object, m);
}
// ScriptType25's rotation native is the same routine.
GUEST_FUNCTION(st24_set_rotation, 0x1571f0, 0x2da530)

void st24_set_size(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  // The arguments come as width, height, flat flag. They are only stored here; st24_enable reads
  // them when it shapes a body.
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  script_pop_bool(c, frame.at(8));
  mem_store32(object + ST24_WIDTH, mem_load32(frame.at(0)));
  mem_store32(object + ST24_HEIGHT, mem_load32(frame.at(4)));
  mem_store8(object + ST24_FLAT_FLAG, mem_load8(frame.at(8)));
}
GUEST_FUNCTION(st24_set_size, 0x157270)

void st24_set_flags(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 4; ++i) script_pop_bool(c, frame.at(i));
  // argument order 1, 4, 3, 2 against these bits
  const std::pair<u32, u32> steps[] = {{0, 0x100}, {3, 0x8000}, {2, 0x4000}, {1, 0x40}};
  for (auto [arg, bit] : steps) {
    // The word is reloaded for each step, so every step keeps the bits set by the ones before it.
    // Starting from 0x40, the arguments true, false, false, true set 0x100 and 0x8000 and clear
    // 0x4000 and 0x40, which leaves 0x8100.
    const u32 flags = mem_load32(object + ST24_FLAGS);
    mem_store32(object + ST24_FLAGS, mem_load8(frame.at(arg)) != 0 ? flags | bit : flags & ~bit);
  }
}
GUEST_FUNCTION(st24_set_flags, 0x1572b0)

void st24_set_shape_kind(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  // Any integer is accepted; 0 and 2 both lead to the flat shape, since st24_enable compares only
  // with 1.
  mem_store32(object + ST24_KIND, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(st24_set_shape_kind, 0x157730)

void st24_bind_natives(GuestContext& c) {
  // The count must match the rows of the member and name tables, which are walked in step.
  bind_class_methods(c, ST24_INVOKERS, ST24_MEMBERS, ST24_CLASS_NAME, ST24_METHOD_NAMES, 6);
}
GUEST_FUNCTION(st24_bind_natives, 0x1573a0)

}  // namespace guest
