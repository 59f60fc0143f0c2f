// ScriptType48 (a target's health with its icon and an optional label) and ScriptType49 (a
// source's integer in the short style): each shows one HudGauge while enabled.
#include "guest/front_end/front_end.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/state_classes_1.h"

namespace guest {
namespace hud_gauge_types_detail {

// Both classes embed a HudGauge and feed it from another object's numbers. The constructors leave
// the active byte clear; enabling sets it, takes a pool element, places the gauge, looks up its
// images and puts it on the tick list, and disabling clears the byte, gives the element back and
// hides the gauge. ScriptType48's natives pop script arguments straight into the object and its
// gauge, so a script may call them before enabling. Its refresh then copies the target's health to
// the gauge, but only while the active byte is set.
constexpr u32 HGT_LOBJ_CLASS = 0x36e900, HGT_STB1_CLASS = 0x36f718;

// The label at the position last set, moved by the class's two offsets.
void st48_open_label(GuestContext& c, u32 object) {
  using namespace startup;
  GuestFrame frame(c, STD_BYTES);
  const u32 request = frame.at(0);
  game_stext_desc_init(c, request);
  mem_store32(request + STD_TEXT, mem_load32(object + ST48_LABEL_TEXT));
  mem_store32(request + STD_KIND, ST48_LABEL_KIND);
  // ST48_LABEL_DX and ST48_LABEL_DY are addresses of floats, so the offsets are loaded from there.
  // The sum goes only into the request: the stored position stays unshifted, and reopening a label
  // does not move it further.
  mem_storef(request + STD_X, fpu_add(mem_loadf(object + ST48_LABEL_X), mem_loadf(ST48_LABEL_DX)));
  mem_storef(request + STD_Y, fpu_add(mem_loadf(object + ST48_LABEL_Y), mem_loadf(ST48_LABEL_DY)));
  const u32 id = game_stext_create(c, request);
  mem_store32(object + ST48_LABEL_ID, id);
  game_stext_show(c, id);
}

void st48_close_label(GuestContext& c, u32 object) {
  // The signed test treats zero and negative ids alike as no open label. Zeroing the id after the
  // release makes a second close do nothing.
  if (s32(mem_load32(object + ST48_LABEL_ID)) <= 0) return;
  game_stext_release(c, object + ST48_LABEL_ID);
  mem_store32(object + ST48_LABEL_ID, 0);
}

}  // namespace hud_gauge_types_detail

using namespace hud_gauge_types_detail;

// ---- ScriptType48 ----

u32 st48_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST48_VTABLE);
  hud_gauge_init(c, object + ST48_GAUGE);
  // These zeros are tested later: no target gives no health record, no text keeps enable from
  // opening a label, and a zero id makes closing a no-op.
  for (u32 f : {ST48_ELEMENT, ST48_TARGET, ST48_FRAME, ST48_ICON, ST48_LABEL_TEXT, ST48_LABEL_ID})
    mem_store32(object + f, 0);
  mem_store8(object + ST48_ACTIVE, 0);
  mem_storef(object + ST48_LABEL_X, 440.0f);
  mem_storef(object + ST48_LABEL_Y, 35.0f);
  return object;
}
GUEST_FUNCTION(st48_ctor, 0x2d8f10)

u32 st48_target_health(GuestContext& c, u32 object) {
  // The result is an address inside the target, not a health value: a large object at 0x1000 gives
  // 0x1000 + 1324 = 0x152c. Each class keeps its record at a different offset, so the kind must be
  // known before adding one; a target of neither kind counts as having no health.
  const u32 target = mem_load32(object + ST48_TARGET);
  if (target == 0) return 0;
  if (obj_is_kind_of(c, target, HGT_LOBJ_CLASS)) return target + ST48_LOBJ_HEALTH;
  if (obj_is_kind_of(c, target, HGT_STB1_CLASS)) return target + ST48_STB1_HEALTH;
  return 0;
}

void st48_enable(GuestContext& c, u32 object) {
  // Without this guard a second enable would take another element and add the gauge to the tick
  // list again.
  if (obj_op_is_enabled(c, object)) return;
  mem_store8(object + ST48_ACTIVE, 1);
  scriptable_enable(c, object);
  gauge_owner_take_element(c, object, ST48_ELEMENT, ST48_ELEMENT_VEC);
  const u32 g = object + ST48_GAUGE;
  gauge_owner_place(c, g);
  // This overwrites a value that st48_set_target stored earlier. With a target at 80 of 100 the
  // bar starts at 0 and reaches 80 at the next st48_refresh.
  gauge_set_value(c, g, 0.0f);
  if (const u32 entry = game_keytable_find(c, 3, 8, 2); entry != 0) {
    mem_store32(object + ST48_FRAME, table16_find(c, entry, ST48_FRAME_KEY));
    gauge_set_frame_image(c, g, mem_load32(object + ST48_FRAME));
  }
  ticklist_add(c, g);
  // Only a large object carries an icon.
  const u32 target = mem_load32(object + ST48_TARGET);
  // The kind test has to come before the load, since ST48_TARGET_IMAGES is an offset into large
  // objects only.
  if (target != 0 && obj_is_kind_of(c, target, HGT_LOBJ_CLASS)) {
    if (const u32 images = mem_load32(target + ST48_TARGET_IMAGES); images != 0) {
      mem_store32(object + ST48_ICON, table16_find(c, images, ST48_ICON_KEY));
      gauge_set_icon_image(c, g, mem_load32(object + ST48_ICON));
    }
  }
  // A label text set while the object was disabled is first shown here.
  if (mem_load32(object + ST48_LABEL_TEXT) != 0) st48_open_label(c, object);
}
GUEST_FUNCTION(st48_enable, 0x2d8f90)

void st48_disable(GuestContext& c, u32 object) {
  if (!obj_op_is_enabled(c, object)) return;
  mem_store8(object + ST48_ACTIVE, 0);
  scriptable_disable(c, object);
  gauge_owner_give_element(c, object, ST48_ELEMENT);
  gauge_owner_hide(c, object + ST48_GAUGE);
  st48_close_label(c, object);
}
GUEST_FUNCTION(st48_disable, 0x2d91f0)

// An object torn down while enabled takes its gauge off the screen and gives its label back.
void st48_teardown(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  gauge_owner_release_element(c, object, ST48_ELEMENT);
  // After an ordinary disable this byte is already zero, so the gauge is not hidden a second time.
  if (mem_load8(object + ST48_ACTIVE) != 0) {
    gauge_owner_hide(c, object + ST48_GAUGE);
    st48_close_label(c, object);
  }
}
GUEST_FUNCTION(st48_teardown, 0x2d9290)

// Runs whether or not the gauge shows; the icon waits for the next enable.
void st48_set_target(GuestContext& c, u32 object) {
  // Cleared first, so that the old target cannot remain if the pop stores nothing.
  mem_store32(object + ST48_TARGET, 0);
  script_pop_native_object(c, object + ST48_TARGET);
  // A target without a health record leaves the gauge's maximum and value as they were.
  if (const u32 h = st48_target_health(c, object); h != 0) {
    gauge_set_max(c, object + ST48_GAUGE, fpu_cvt_s(s32(mem_load32(h + ST48_HEALTH_MAX))));
    gauge_set_value(c, object + ST48_GAUGE, fpu_cvt_s(s32(mem_load32(h + ST48_HEALTH_CURRENT))));
  }
}
GUEST_FUNCTION(st48_set_target, 0x2d9380)

// An open label keeps its place.
void st48_set_position(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  // The first value popped is x, the second y.
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  const f32 x = mem_loadf(frame.at(0)), y = mem_loadf(frame.at(4));
  gauge_set_position(c, object + ST48_GAUGE, x, y);
  // These are only stored; st48_open_label reads them the next time a label opens.
  mem_storef(object + ST48_LABEL_X, x);
  mem_storef(object + ST48_LABEL_Y, y);
}
GUEST_FUNCTION(st48_set_position, 0x2d93f0)

// While enabled the new label replaces the one shown: the old item is closed first so that
// repeated labels do not use up the text table.
void st48_set_label(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  mem_store32(object + ST48_LABEL_TEXT, ui_string_get(c, ST48_LABEL_BANK, mem_load32(frame.at(0))));
  // A lookup that gives 0 leaves a shown label open until disable, and the next enable then opens
  // none. The close must precede the open, because opening overwrites ST48_LABEL_ID, the only
  // record of the old item.
  if (obj_op_is_enabled(c, object) && mem_load32(object + ST48_LABEL_TEXT) != 0) {
    st48_close_label(c, object);
    st48_open_label(c, object);
  }
}
GUEST_FUNCTION(st48_set_label, 0x2d9440)

// Negative health shows as an empty bar.
void st48_refresh(GuestContext& c, u32 object) {
  if (mem_load8(object + ST48_ACTIVE) == 0) return;
  const u32 h = st48_target_health(c, object);
  if (h == 0) return;
  // The maximum is read again on each refresh, so a change in the target's maximum reaches the bar
  // too.
  gauge_set_max(c, object + ST48_GAUGE, fpu_cvt_s(s32(mem_load32(h + ST48_HEALTH_MAX))));
  // Health is read as signed: 0xfffffffb is -5 and shows as 0.0, where an unsigned reading would
  // give a huge value. A target at 30 of 120 gives value 30.0 and maximum 120.0.
  const s32 v = s32(mem_load32(h + ST48_HEALTH_CURRENT));
  gauge_set_value(c, object + ST48_GAUGE, v < 0 ? 0.0f : fpu_cvt_s(v));
}
GUEST_FUNCTION(st48_refresh, 0x2d9520)

void st48_bind_natives(GuestContext& c) {
  // The count must match the length of ST48_METHOD_NAMES.
  bind_class_methods(c, ST48_INVOKERS, ST48_MEMBERS, ST48_CLASS_NAME, ST48_METHOD_NAMES, 6);
}
GUEST_FUNCTION(st48_bind_natives, 0x2d95b0)

// ---- ScriptType49 ----

u32 st49_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST49_VTABLE);
  hud_gauge_init(c, object + ST49_GAUGE);
  for (u32 f : {ST49_ELEMENT, ST49_SOURCE, ST49_FRAME}) mem_store32(object + f, 0);
  mem_store8(object + ST49_ACTIVE, 0);
  return object;
}
GUEST_FUNCTION(st49_ctor, 0x2e0ac0)

void st49_enable(GuestContext& c, u32 object) {
  if (obj_op_is_enabled(c, object)) return;
  mem_store8(object + ST49_ACTIVE, 1);
  scriptable_enable(c, object);
  gauge_owner_take_element(c, object, ST49_ELEMENT, ST49_ELEMENT_VEC);
  const u32 g = object + ST49_GAUGE;
  gauge_owner_place(c, g);
  gauge_set_value(c, g, 0.0f);
  // Frame, icon and style all depend on this entry. Without one the gauge keeps its earlier images
  // and style but still joins the tick list below.
  if (const u32 entry = game_keytable_find(c, 3, 8, 0); entry != 0) {
    mem_store32(object + ST49_FRAME, table16_find(c, entry, ST49_FRAME_KEY));
    gauge_set_frame_image(c, g, mem_load32(object + ST49_FRAME));
    // Unlike ScriptType48's, this icon comes from the same entry as the frame, so it does not
    // depend on the source object.
    mem_store32(object + ST49_ICON, table16_find(c, entry, ST49_ICON_KEY));
    gauge_set_icon_image(c, g, mem_load32(object + ST49_ICON));
    gauge_set_style(c, g, 1);
  }
  ticklist_add(c, g);
}
GUEST_FUNCTION(st49_enable, 0x2e0b20)

void st49_disable(GuestContext& c, u32 object) {
  if (!obj_op_is_enabled(c, object)) return;
  mem_store8(object + ST49_ACTIVE, 0);
  scriptable_disable(c, object);
  gauge_owner_give_element(c, object, ST49_ELEMENT);
  gauge_owner_hide(c, object + ST49_GAUGE);
}
GUEST_FUNCTION(st49_disable, 0x2e0cd0)

// Its teardown (0x2e0d60), source native (0x2e0db0) and refresh (0x2e0e10) are ScriptType45's
// bodies: the two classes lay those fields out alike.


void st49_bind_natives(GuestContext& c) {
  // The count must match the four names in ST49_METHOD_NAMES.
  bind_class_methods(c, ST49_INVOKERS, ST49_MEMBERS, ST49_CLASS_NAME, ST49_METHOD_NAMES, 4);
}
GUEST_FUNCTION(st49_bind_natives, 0x2e0e50)

}  // namespace guest
