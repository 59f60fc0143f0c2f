// ScriptType54, the value watcher. Enabling it joins the per-frame callback pool (phase 2) and
// takes a fresh look at the watched value; each frame after that a changed value is reported to
// the object's script and kept. Setting the watched object takes no look of its own, so the
// first report after a change of object compares with the value kept from the earlier one.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st54.h"
#include "guest/world/world.h"

namespace guest {

namespace {

// The watched object's value word (+560) and second value word (+564).
struct St54Pair {
  s32 value, second;
};

St54Pair st54_read_pair(GuestContext& c, u32 watched) {
  GuestFrame frame(c, 16);
  stb1_get_pair(c, watched, frame.at(0), frame.at(4));
  return {s32(mem_load32(frame.at(4))), s32(mem_load32(frame.at(0)))};
}

}  // namespace

// The constructor leaves the scriptable object's class descriptor in place.
u32 st54_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST54_VTABLE);
  for (u32 f : {ST54_ELEMENT, ST54_WATCHED, ST54_LAST}) mem_store32(object + f, 0);
  return object;
}
GUEST_FUNCTION(st54_ctor, 0x2c4050)

// An exhausted pool leaves the object enabled with no element; the look at the value is taken
// all the same.
void st54_enable(GuestContext& c, u32 object) {
  if (obj_op_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  mem_store32(object + ST54_ELEMENT, pool188_take(c, ST4_CALLBACK_POOL));
  const u32 element = mem_load32(object + ST54_ELEMENT);
  if (element != 0) {
    obj_set_vec3_at(c, element, s32(ST54_CALLBACK_PHASE), ST54_CALLBACK);
    pool188_attach(c, ST4_CALLBACK_POOL, element, object, 0);
  }
  const u32 watched = mem_load32(object + ST54_WATCHED);
  if (watched != 0) mem_store32(object + ST54_LAST, u32(st54_read_pair(c, watched).value));
}
GUEST_FUNCTION(st54_enable, 0x2c40a0)

void st54_disable(GuestContext& c, u32 object) { st4_pooled_disable(c, object, ST54_ELEMENT); }
GUEST_FUNCTION(st54_disable, 0x2c4130)

void st54_teardown(GuestContext& c, u32 object) { st4_pooled_teardown(c, object, ST54_ELEMENT); }
GUEST_FUNCTION(st54_teardown, 0x2c41a0)

void st54_set_watched(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  mem_store32(object + ST54_WATCHED, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(st54_set_watched, 0x2c41f0)

// The script hears (kept - new, new, second value); the values are built in the opposite order.
void st54_poll(GuestContext& c, u32 object, f32) {
  const u32 watched = mem_load32(object + ST54_WATCHED);
  if (watched == 0) return;
  const St54Pair now = st54_read_pair(c, watched);
  const s32 kept = s32(mem_load32(object + ST54_LAST));
  if (now.value == kept) return;
  {
    GuestFrame frame(c, 3 * SVALUE_BYTES + 4);
    const u32 second = frame.at(0), value = frame.at(SVALUE_BYTES),
              change = frame.at(2 * SVALUE_BYTES);
    script_value_int(c, second, now.second);
    script_value_int(c, value, now.value);
    script_value_int(c, change, s32(u32(kept) - u32(now.value)));
    script_call_values(c, mem_load32(object + SCRIPTABLE_INSTANCE), ST54_FN_CHANGED,
                       {change, value, second});
  }
  mem_store32(object + ST54_LAST, u32(now.value));
}
GUEST_FUNCTION(st54_poll, 0x2c4250)

void st54_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST54_INVOKERS, ST54_MEMBERS, ST54_CLASS_NAME, ST54_METHOD_NAMES,
                     ST54_METHOD_COUNT);
}
GUEST_FUNCTION(st54_bind_natives, 0x2c43a0)

}  // namespace guest
