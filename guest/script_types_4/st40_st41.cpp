// ScriptType40, the timed path with a sample time and two spans for the path-following
// handlers, and ScriptType41, the key object a path takes its keys from.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st42_44.h"

namespace guest {

// Sets up a path class on top of st39_ctor and a key class on top of st42_ctor, and gives scripts
// the natives that fill their fields. Each constructor runs its base first and then stores its own
// vtable and descriptor, so that these are the ones that remain. st39_add_key_object copies a key
// object's position and step into the path, so a script has to set the key before adding it.
u32 st40_ctor(GuestContext& c, u32 object) {
  st39_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST40_VTABLE);
  // A zero word is also 0.0f, so the float fields can be cleared with integer stores.
  for (u32 w : {ST40_SAMPLE_TIME, ST40_SPAN_A, ST40_SPAN_B}) mem_store32(object + w, 0);
  mem_store8(object + ST40_SPARE, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, ST40_CLASS);
  return object;
}
GUEST_FUNCTION(st40_ctor, 0x2b9300)

void st40_set_sample_time(GuestContext& c, u32 object) {
  script_pop_float(c, object + ST40_SAMPLE_TIME);
}
GUEST_FUNCTION(st40_set_sample_time, 0x2b9350)

// Both values are popped before either is stored.
void st40_set_spans(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  mem_store32(object + ST40_SPAN_A, mem_load32(frame.at(0)));
  mem_store32(object + ST40_SPAN_B, mem_load32(frame.at(4)));
}
GUEST_FUNCTION(st40_set_spans, 0x2b9380)

void st40_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST40_INVOKERS, ST40_MEMBERS, ST40_CLASS_NAME, ST40_METHOD_NAMES,
                     ST40_METHOD_COUNT);
}
GUEST_FUNCTION(st40_bind_natives, 0x2b93c0)

u32 st41_ctor(GuestContext& c, u32 object) {
  st42_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST41_VTABLE);
  mem_store32(object + ST41_PARAM_A, 0);
  mem_store32(object + ST41_PARAM_B, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, ST41_CLASS);
  return object;
}
GUEST_FUNCTION(st41_ctor, 0x2bd030)

void st41_set_key(GuestContext& c, u32 object) {
  GuestFrame frame(c, 32);
  const u32 p = frame.at(0), v = frame.at(16);
  script_pop_vector(c, p);
  // The pop order fixes the meaning: step first, then parameter A, then parameter B.
  for (u32 i = 0; i < 3; ++i) script_pop_float(c, v + 4 * i);
  obj_set_position(c, object, p);
  // The step is relative: after a key at time 2.0, a step of 0.5 gives time 2.5. A path's first
  // key gets time 0 whatever its step.
  mem_store32(object + ST41_STEP, mem_load32(v));
  mem_store32(object + ST41_PARAM_A, mem_load32(v + 4));
  mem_store32(object + ST41_PARAM_B, mem_load32(v + 8));
}
GUEST_FUNCTION(st41_set_key, 0x2bd080)

void st41_bind_natives(GuestContext& c) {
  const u32 names[1] = {ST41_METHOD_NAME};
  bind_class_methods(c, ST41_INVOKERS, ST41_MEMBER, ST41_CLASS_NAME, names, 1);
}
GUEST_FUNCTION(st41_bind_natives, 0x2bd0f0)

}  // namespace guest
