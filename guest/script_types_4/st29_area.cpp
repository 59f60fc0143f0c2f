// ScriptType29, the scene trigger area: construction, the pooled lifecycle with its phase-2
// update, the message that releases the class-wide scene lock, and the natives that size the box,
// register scenes by group and stop the area's scene.
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st29.h"
#include "guest/sequencer/sequencer.h"

namespace guest {

u32 st29_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST29_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST29_CLASS);
  mem_store32(object + ST29_ELEMENT, 0);
  for (u32 i = 0; i < ST29_CHOICE_COUNT; ++i)
    mem_store32(object + ST29_CHOICES + ST29_CHOICE_BYTES * i + ST29_CHOICE_GROUP,
                u32(ST29_FREE_GROUP));
  mem_storef(object + ST29_COUNTDOWN, 0.0f);
  mem_store32(object + ST29_GROUP_COUNT, 0);
  mem_store32(object + ST29_GROUP, 0);
  // Any new area releases the lock for the whole class.
  mem_store8(ST29_LOCK, 0);
  return object;
}
GUEST_FUNCTION(st29_ctor, 0x2b99c0)

void st29_teardown(GuestContext& c, u32 object) { st4_pooled_teardown(c, object, ST29_ELEMENT); }
GUEST_FUNCTION(st29_teardown, 0x2b9a50)

// The first attempt comes with the first update after enabling.
void st29_enable(GuestContext& c, u32 object) {
  if (obj_op_is_enabled(c, object)) return;
  const St4Callback callback{ST29_CALLBACK_PHASE, ST29_CALLBACK};
  st4_pooled_enable(c, object, ST29_ELEMENT, &callback, 1);
  mem_storef(object + ST29_COUNTDOWN, 0.0f);
}
GUEST_FUNCTION(st29_enable, 0x2b9aa0)

void st29_disable(GuestContext& c, u32 object) { st4_pooled_disable(c, object, ST29_ELEMENT); }
GUEST_FUNCTION(st29_disable, 0x2b9b20)

// A code-1 message under either releasing name frees the lock and draws the next delay in
// thousandths of the range; every message then goes on to the base handler.
u32 st29_on_message(GuestContext& c, u32 object, u32 message) {
  if (s16(mem_load16(message + ST29_MSG_CODE)) == ST29_MSG_RELEASE &&
      (msg_name_is(c, msg_vcall<u32>(c, message, ST29_MSG_SLOT_NAME), ST29_MSG_NAME_A) ||
       msg_name_is(c, msg_vcall<u32>(c, message, ST29_MSG_SLOT_NAME), ST29_MSG_NAME_B))) {
    mem_store8(ST29_LOCK, 0);
    const s32 r = rand(c) % ST29_DELAY_STEPS;
    const f32 low = mem_loadf(object + ST29_DELAY_MIN);
    const f32 range = fpu_sub(mem_loadf(object + ST29_DELAY_MAX), low);
    const f32 part = fpu_div(fpu_mul(f32(r), range), f32(ST29_DELAY_STEPS));
    mem_storef(object + ST29_COUNTDOWN, fpu_add(low, part));
  }
  return vcall_slot8(c, object, message);
}
GUEST_FUNCTION(st29_on_message, 0x2b9b90)

// The delays go straight into their fields as they are popped; the size is stored after all five.
void st29_set_area(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const f32 x = args.real(), y = args.real(), z = args.real();
  script_pop_float(c, object + ST29_DELAY_MIN);
  script_pop_float(c, object + ST29_DELAY_MAX);
  alignas(16) const u32 size[4] = {f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(0.0f)};
  mem_store128(object + ST29_SIZE, size);
}
GUEST_FUNCTION(st29_set_area, 0x2ba110)

// Scenes are never removed; an eleventh, a scene number of 0 or below and a negative group are
// ignored.
void st29_add_scene(GuestContext& c, u32 object) {
  NativeArgs args(c, 16);
  const s32 scene = args.integer(), group = args.integer();
  if (scene <= 0 || group < 0) return;
  for (u32 i = 0; i < ST29_CHOICE_COUNT; ++i) {
    const u32 choice = object + ST29_CHOICES + ST29_CHOICE_BYTES * i;
    if (s32(mem_load32(choice + ST29_CHOICE_GROUP)) != ST29_FREE_GROUP) continue;
    mem_store32(choice + ST29_CHOICE_SCENE, u32(scene));
    mem_store32(choice + ST29_CHOICE_GROUP, u32(group));
    const s32 groups = s32(u32(group) + 1u);  // wraps as the guest's add does
    if (s32(mem_load32(object + ST29_GROUP_COUNT)) < groups)
      mem_store32(object + ST29_GROUP_COUNT, u32(groups));
    return;
  }
}
GUEST_FUNCTION(st29_add_scene, 0x2ba180)

// The lock stays as it is: only a releasing message clears it.
void st29_stop_scene(GuestContext& c, u32 object) {
  if (mem_load8(ST29_LOCK) != 0) seq_reset_by_owner(c, object);
}
GUEST_FUNCTION(st29_stop_scene, 0x2ba240)

void st29_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST29_INVOKERS, ST29_MEMBERS, ST29_CLASS_NAME, ST29_METHOD_NAMES,
                     ST29_METHOD_COUNT);
}
GUEST_FUNCTION(st29_bind_natives, 0x2ba270)

}  // namespace guest
