// ScriptType46: an object showing one counter display (an image, or a text and a target's
// number) placed in percent of the screen, fading in with the object and out after it.
#include "guest/front_end/counter_display.h"
#include "guest/front_end/front_end.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/system/system.h"

namespace guest {
namespace hud_label_object_detail {

// A scriptable object wraps one counter display embedded at ST46_LABEL. Most natives pop their
// arguments and write them directly into that display's fields, with no second copy in the object,
// so settings can be made before or after enabling. Enabling shows the display and puts it on the
// tick list; disabling only asks it to hide.
constexpr u32 ST46_TICK_BASE_VT = 0x395ee8;

}  // namespace hud_label_object_detail

using namespace hud_label_object_detail;

// Fully shown as far as its fade goes; the two floats at +32 keep what the memory held.
u32 hudlabel_ctor(GuestContext& c, u32 label) {
  mem_store32(label, ST46_TICK_BASE_VT);
  mem_store32(label + CD_BASE_WORD, 0);
  // Replaces the base vtable stored two lines above, so the finished label dispatches through the
  // counter display's own.
  mem_store32(label, COUNTER_VT);
  fade_init(c, label + CD_FADE);
  for (u32 f : {CD_RECORD, CD_ICON, CD_LABEL}) mem_store32(label + f, 0);
  // Stored after fade_init so that these values, and not the ones it sets up, are the starting
  // fade.
  mem_store32(label + CD_FADE + startup::FADE_STATE, 2);
  mem_storef(label + CD_FADE + startup::FADE_LEVEL, 1.0f);
  mem_store8(label + CD_FROM_RIGHT, 0);
  mem_store8(label + CD_FROM_BOTTOM, 0);
  for (u32 f : {CD_FRAC_Y, CD_FRAC_X, CD_FADE_IN, CD_FADE_OUT}) mem_storef(label + f, 0.0f);
  return label;
}

u32 st46_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST46_VTABLE);
  // The label is part of the object's own memory, so it is built in place and needs no allocation.
  hudlabel_ctor(c, object + ST46_LABEL);
  mem_store32(object + GOBJ_DESCRIPTOR, ST46_CLASS);
  return object;
}
GUEST_FUNCTION(st46_ctor, 0x2df6a0)

void st46_enable(GuestContext& c, u32 object) {
  // Stops a repeated enable from adding the label to the tick list again while the object is still
  // enabled.
  if (obj_op_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  counter_show(c, object + ST46_LABEL, 1);
  ticklist_add(c, object + ST46_LABEL);
}
GUEST_FUNCTION(st46_enable, 0x2df700)

// The label stays listed so that its fade-out shows.
void st46_disable(GuestContext& c, u32 object) {
  // There is no enabled test here, so disabling an object that is already disabled still sends the
  // hide request.
  counter_show(c, object + ST46_LABEL, 0);
  scriptable_disable(c, object);
}
GUEST_FUNCTION(st46_disable, 0x2df750)

void st46_set_target(GuestContext& c, u32 object) {
  // The popped object goes straight into the display's record field; ScriptType46 keeps no target
  // of its own.
  script_pop_native_object(c, object + ST46_LABEL + CD_RECORD);
}
GUEST_FUNCTION(st46_set_target, 0x2df790)

// An id without an entry keeps the image; an entry without the key clears it.
void st46_set_image(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  if (const u32 entry = game_keytable_find(c, 3, 8, s32(mem_load32(frame.at(0)))); entry != 0)
    mem_store32(object + ST46_LABEL + CD_ICON, table16_find(c, entry, ST46_IMAGE_KEY));
}
GUEST_FUNCTION(st46_set_image, 0x2df7c0)

void st46_set_position(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  // Scripts give percentages and the display holds fractions: 50 and 25 become 0.5 and 0.25. The
  // first value popped is x. Nothing is clamped, so 150 becomes 1.5 and lies beyond the screen's
  // extent.
  mem_storef(object + ST46_LABEL + CD_FRAC_X, fpu_mul(mem_loadf(frame.at(0)), 0.01f));
  mem_storef(object + ST46_LABEL + CD_FRAC_Y, fpu_mul(mem_loadf(frame.at(4)), 0.01f));
}
GUEST_FUNCTION(st46_set_position, 0x2df810)

void st46_set_text(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  // The popped number is an index into the text bank, looked up once here. A result of 0 puts the
  // field back to its constructed state.
  mem_store32(object + ST46_LABEL + CD_LABEL, ui_string_get(c, ST46_TEXT_BANK, mem_load32(frame.at(0))));
}
GUEST_FUNCTION(st46_set_text, 0x2df870)

void st46_set_flags(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_bool(c, frame.at(0));
  script_pop_bool(c, frame.at(4));
  // The first flag popped is for the right edge, the second for the bottom. Only one byte of each
  // slot is copied, as the fields are bytes.
  mem_store8(object + ST46_LABEL + CD_FROM_RIGHT, mem_load8(frame.at(0)));
  mem_store8(object + ST46_LABEL + CD_FROM_BOTTOM, mem_load8(frame.at(4)));
}
GUEST_FUNCTION(st46_set_flags, 0x2df8b0)

void st46_set_floats240(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  // The floats are copied as raw words, without the 0.01 scaling that st46_set_position applies.
  mem_store32(object + ST46_LABEL + CD_TEXT_DX, mem_load32(frame.at(0)));
  mem_store32(object + ST46_LABEL + CD_TEXT_DY, mem_load32(frame.at(4)));
}
GUEST_FUNCTION(st46_set_floats240, 0x2df8f0)

void st46_set_fade_times(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  counter_set_fade_times(c, object + ST46_LABEL, mem_loadf(frame.at(0)), mem_loadf(frame.at(4)));
}
GUEST_FUNCTION(st46_set_fade_times, 0x2df960)

void st46_bind_natives(GuestContext& c) {
  // The count must match the ten entries of ST46_METHOD_NAMES.
  bind_class_methods(c, ST46_INVOKERS, ST46_MEMBERS, ST46_CLASS_NAME, ST46_METHOD_NAMES, 10);
}
GUEST_FUNCTION(st46_bind_natives, 0x2df9a0)

}  // namespace guest
