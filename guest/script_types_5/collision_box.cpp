// ScriptType25, the three-panel collision box. The panels are placed when the object is enabled,
// from its size and world matrix of that moment; a later size or rotation waits for the next
// enable. A panel whose allocation failed is skipped throughout.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace collision_box_detail {

// Gives an owner object an open box of flat collision panels. The constructor allocates the panel
// objects once; enabling takes a pooled body for each panel and places it in the world, and
// disabling or teardown gives the bodies back while the panel objects stay in their slots. A size
// set by script is only stored until enabling reads it together with the owner's matrix. Enabling
// and disabling test the enabled state first, so a repeated enable does not take a second set of
// bodies.
constexpr u32 PANELS[3] = {ST25_LEFT, ST25_RIGHT, ST25_BACK};
constexpr u32 ST25_SLOT_SET_PROPERTY = 44;

}  // namespace collision_box_detail

using namespace collision_box_detail;

u32 st25_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST25_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST25_CLASS);
  for (u32 f : {ST25_WIDTH, ST25_HEIGHT, ST25_DEPTH}) mem_storef(object + f, 0.0f);
  for (u32 slot : PANELS) {
    const u32 p = heap_alloc(c, ST25_PANEL_BYTES);
    if (p != 0) {
      obj_constructor(c, p);
      mem_store32(p + GOBJ_VTABLE, ST25_PANEL_VTABLE);
      // Teardown detaches bodies even if the object was never enabled, so this word must start at
      // 0; a leftover heap word would be released to the pool as a body.
      mem_store32(p + ST25_PANEL_BODY, 0);
    }
    // Written on failure too, so that later loops read 0 here and not old memory.
    mem_store32(object + slot, p);
  }
  return object;
}
GUEST_FUNCTION(st25_ctor, 0x2da110)

void st25_enable(GuestContext& c, u32 object) {
  if (obj_op_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  // Offsets and extents both work in halves. A box 4 wide, 2 high and 6 deep gives w 2, h 1, d 3:
  // the left panel is centred at (-2, 1, 0) with half-extents (3, 1), the back one at (0, 1, -3)
  // with (2, 1). With h as the y offset, the box stands on the owner's origin.
  const f32 w = fpu_mul(mem_loadf(object + ST25_WIDTH), 0.5f),
            h = fpu_mul(mem_loadf(object + ST25_HEIGHT), 0.5f),
            d = fpu_mul(mem_loadf(object + ST25_DEPTH), 0.5f);
  // Per panel: centre offset in the owner's frame, turn about its own y axis, half-extents.
  const struct {
    u32 slot;
    f32 offset[3];
    f32 turn;
    f32 half[2];
  } panels[3] = {{ST25_LEFT, {-w, h, 0.0f}, f32_from_bits(0x3fc90fdb), {d, h}},
                 {ST25_RIGHT, {w, h, 0.0f}, f32_from_bits(0xbfc90fdb), {d, h}},
                 {ST25_BACK, {0.0f, h, -d}, 0.0f, {w, h}}};
  GuestFrame frame(c, 112);
  const u32 m = frame.at(0), axis = frame.at(64), offset = frame.at(80), half = frame.at(96);
  mem_storef(axis, 0.0f);
  mem_storef(axis + 4, 1.0f);
  mem_storef(axis + 8, 0.0f);
  mem_storef(axis + 12, 0.0f);
  for (const auto& p : panels) {
    const u32 panel = mem_load32(object + p.slot);
    if (panel == 0) continue;
    // Copied afresh for each panel, because the translation and the turn below change the matrix
    // in place; otherwise each panel would be placed relative to the one before.
    for (u32 k = 0; k < 64; k += 4) mem_store32(m + k, mem_load32(object + GOBJ_MATRIX + k));
    for (u32 i = 0; i < 3; ++i) mem_storef(offset + 4 * i, p.offset[i]);
    mem_storef(offset + 12, 0.0f);
    mat4_pretranslate_v(c, m, offset);
    mat4_prerotate_axis(c, m, axis, p.turn);
    mem_storef(half, p.half[0]);
    mem_storef(half + 4, p.half[1]);
    st25_panel_attach_body(c, panel, half, mem_load32(object + GOBJ_PROPERTY));
    // Set whether or not a body could be taken.
    obj_set_matrix(c, panel, m);
  }
}
GUEST_FUNCTION(st25_enable, 0x2da1c0)

void st25_disable(GuestContext& c, u32 object) {
  if (!obj_op_is_enabled(c, object)) return;
  scriptable_disable(c, object);
  for (u32 slot : PANELS)
    if (const u32 panel = mem_load32(object + slot); panel != 0) st25_panel_detach_body(c, panel);
}
GUEST_FUNCTION(st25_disable, 0x2da460)

void st25_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  for (u32 slot : PANELS)
    if (const u32 panel = mem_load32(object + slot); panel != 0) st25_panel_detach_body(c, panel);
}
GUEST_FUNCTION(st25_teardown, 0x2da4e0)

void st25_set_size(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  // The first value popped is the width, the second the height and the third the depth.
  for (u32 i = 0; i < 3; ++i) script_pop_float(c, frame.at(4 * i));
  mem_store32(object + ST25_WIDTH, mem_load32(frame.at(0)));
  mem_store32(object + ST25_HEIGHT, mem_load32(frame.at(4)));
  mem_store32(object + ST25_DEPTH, mem_load32(frame.at(8)));
}
GUEST_FUNCTION(st25_set_size, 0x2da5b0)

// An exhausted pool leaves the panel without a body for this enable.
void st25_panel_attach_body(GuestContext& c, u32 panel, u32 half, u32 owner_word) {
  const u32 body = pool384_take(c, BODY_POOL);
  // Stored before the test, so an exhausted pool leaves 0, which the detach reads as nothing to
  // return.
  mem_store32(panel + ST25_PANEL_BODY, body);
  if (body == 0) return;
  coll_shape_set_flat(c, body, half, 1);
  mem_store32(body + CB_MASK, ST25_BODY_FLAGS);
  mem_store8(body + CB_STATIC, 1);
  obj_vcall<void>(c, panel, ST25_SLOT_SET_PROPERTY, owner_word);
  mem_store32(body + CB_ITEM, owner_word);
  pool384_attach(c, BODY_POOL, body, panel, 0);
}

void st25_panel_detach_body(GuestContext& c, u32 panel) {
  const u32 body = mem_load32(panel + ST25_PANEL_BODY);
  if (body == 0) return;
  pool384_detach(c, BODY_POOL, body, 0);
  pool384_release(c, BODY_POOL, body, 0);
  // Cleared so that a teardown following a disable does not release the same body twice.
  mem_store32(panel + ST25_PANEL_BODY, 0);
}

void st25_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST25_INVOKERS, ST25_MEMBERS, ST25_CLASS_NAME, ST25_METHOD_NAMES, 4);
}
GUEST_FUNCTION(st25_bind_natives, 0x2da5f0)

}  // namespace guest
