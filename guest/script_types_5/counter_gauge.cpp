// ScriptType45, the counter gauge: while enabled it shows a HudGauge of its source object's
// integer against 100, pulsing from 0 to 25, and holds one element of the 188-byte pool.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/world/world.h"

namespace guest {
// No descriptor of its own: the object keeps the scriptable one.
u32 st45_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST45_VTABLE);
  hud_gauge_init(c, object + ST45_GAUGE);
  mem_store32(object + ST45_ELEMENT, 0);
  mem_store8(object + ST45_ACTIVE, 0);
  mem_store32(object + ST45_SOURCE, 0);
  mem_store32(object + ST45_FRAME, 0);
  return object;
}
GUEST_FUNCTION(st45_ctor, 0x2d1ba0)

// With the pool exhausted the gauge still shows; the object just holds no element.
void st45_enable(GuestContext& c, u32 object) {
  if (obj_op_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  gauge_owner_take_element(c, object, ST45_ELEMENT, ST45_ELEMENT_VEC);
  mem_store8(object + ST45_ACTIVE, 1);
  const u32 g = object + ST45_GAUGE;
  gauge_owner_place(c, g);
  if (const u32 entry = game_keytable_find(c, 3, 8, 2); entry != 0) {
    mem_store32(object + ST45_FRAME, table16_find(c, entry, ST45_FRAME_KEY));
    gauge_set_frame_image(c, g, mem_load32(object + ST45_FRAME));
    mem_store32(object + ST45_ICON, table16_find(c, entry, ST45_ICON_KEY));
    gauge_set_icon_image(c, g, mem_load32(object + ST45_ICON));
  }
  ticklist_add(c, g);
}
GUEST_FUNCTION(st45_enable, 0x2d1c00)

void st45_disable(GuestContext& c, u32 object) {
  if (!obj_op_is_enabled(c, object)) return;
  scriptable_disable(c, object);
  gauge_owner_give_element(c, object, ST45_ELEMENT);
  mem_store8(object + ST45_ACTIVE, 0);
  gauge_owner_hide(c, object + ST45_GAUGE);
}
GUEST_FUNCTION(st45_disable, 0x2d1da0)

// An object torn down while enabled takes its gauge off the screen.
void st45_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  gauge_owner_release_element(c, object, ST45_ELEMENT);
  if (mem_load8(object + ST45_ACTIVE) != 0) gauge_owner_hide(c, object + ST45_GAUGE);
}
GUEST_FUNCTION(st45_teardown, 0x2d1e30, 0x2e0d60)

void st45_set_target(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  mem_store32(object + ST45_SOURCE, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(st45_set_target, 0x2d1e80, 0x2e0db0)

// Its calls of its own enable and disable operations are entries of the shared forwards.

void st45_refresh(GuestContext& c, u32 object) {
  const u32 source = mem_load32(object + ST45_SOURCE);
  if (mem_load8(object + ST45_ACTIVE) == 0 || source == 0) return;
  gauge_set_value(c, object + ST45_GAUGE, fpu_cvt_s(s32(mem_load32(source + ST45_SOURCE_VALUE))));
}
GUEST_FUNCTION(st45_refresh, 0x2d1ee0, 0x2e0e10)

void st45_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST45_INVOKERS, ST45_MEMBERS, ST45_CLASS_NAME, ST45_METHOD_NAMES, 4);
}
GUEST_FUNCTION(st45_bind_natives, 0x2d1f20)

// ---- what the gauge-owning classes share ----

void gauge_owner_take_element(GuestContext& c, u32 object, u32 field, u32 vec) {
  const u32 element = pool188_take(c, POOL_ELEMENTS_188);
  mem_store32(object + field, element);
  if (element == 0) return;
  obj_set_vec3_at(c, element, 2, vec);
  pool188_attach(c, POOL_ELEMENTS_188, element, object, 0);
}

void gauge_owner_give_element(GuestContext& c, u32 object, u32 field) {
  const u32 element = mem_load32(object + field);
  if (element == 0) return;
  pool188_detach(c, POOL_ELEMENTS_188, element, 0);
  pool188_release(c, POOL_ELEMENTS_188, element, 0);
  mem_store32(object + field, 0);
}

// The lists were emptied already: no separate detach.
void gauge_owner_release_element(GuestContext& c, u32 object, u32 field) {
  const u32 element = mem_load32(object + field);
  if (element == 0) return;
  pool188_release(c, POOL_ELEMENTS_188, element, 0);
  mem_store32(object + field, 0);
}

// Shown at the display area's top left, 0 to 100 with the pulse up to 25, scaled to the area's
// right edge against 640 pixels.
void gauge_owner_place(GuestContext& c, u32 g) {
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 16; i += 4) mem_store32(frame.at(i), 0);
  disp_get_video_metrics(c, frame.at(0), frame.at(4), frame.at(8), frame.at(12));
  const s32 left = s32(mem_load32(frame.at(0))), width = s32(mem_load32(frame.at(4))),
            top = s32(mem_load32(frame.at(8)));
  gauge_set_visible(c, g, 1);
  gauge_set_position(c, g, fpu_cvt_s(left), fpu_cvt_s(top));
  gauge_set_max(c, g, 100.0f);
  gauge_set_blink_range(c, g, 0.0f, 25.0f);
  gauge_set_scale(c, g, fpu_div(fpu_mul(fpu_cvt_s(left + width), 0.75f), 640.0f));
}

void gauge_owner_hide(GuestContext& c, u32 g) {
  gauge_set_visible(c, g, 0);
  ticklist_remove(c, g);
}

}  // namespace guest
