// The six native methods that scripts call on a scriptable object (set and get the position,
// set the rotation, get the second vector, set and get the inherited property) and the builder
// that binds them by name into the loaded image. The method names, the member-function constants
// that select the bodies and the class name are data of the game's executable.
#include "guest/math/math.h"
#include "guest/script/script_internal.h"

namespace guest {

namespace methods_detail {

constexpr u32 CLASS_NAME = 0x382738;
constexpr u32 METHOD_NAMES = 0x382748, METHOD_CONSTANTS = 0x35e110, METHOD_STRIDE = 16;
constexpr u32 METHOD_COUNT = 6;
constexpr u32 SCRIPTABLE_INVOKER_TABLE = 0x3954b8;

}  // namespace methods_detail

using namespace methods_detail;

void st00_bind_natives(GuestContext& c) {
  GuestFrame frame(c, 16);
  const u32 member = frame.at(0);
  for (u32 i = 0; i < METHOD_COUNT; ++i) {
    const u32 constant = METHOD_CONSTANTS + METHOD_STRIDE * i;
    mem_store64(member, mem_load64(constant));
    mem_store32(member + 8, mem_load32(constant + 8));
    script_bind_method(c, SCRIPTABLE_INVOKER_TABLE, member, CLASS_NAME,
                       METHOD_NAMES + METHOD_STRIDE * i);
  }
}
GUEST_FUNCTION(st00_bind_natives, 0x23d580)

void native_obj_set_position(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_vector(c, frame.at(0));
  obj_set_position(c, object, frame.at(0));
  obj_vcall<void>(c, object, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(native_obj_set_position, 0x23d470)

void native_obj_set_rotation(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_vector(c, frame.at(0));
  obj_set_rotation(c, object, frame.at(0));
  obj_vcall<void>(c, object, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(native_obj_set_rotation, 0x23d4c0)

void native_obj_set_property(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  obj_vcall<void>(c, object, GOBJ_SLOT_SET_PROPERTY,
             mem_load32(frame.at(0)));
}
GUEST_FUNCTION(native_obj_set_property, 0x23d510)

void native_obj_get_position(GuestContext& c, u32 object) {
  script_push_vec3(c, object + GOBJ_POSITION);
}
GUEST_FUNCTION(native_obj_get_position, 0x23d550)

void native_obj_get_vector2(GuestContext& c, u32 object) {
  script_push_vec3(c, object + GOBJ_VECTOR2);
}
GUEST_FUNCTION(native_obj_get_vector2, 0x23d560)

void native_obj_get_property(GuestContext& c, u32 object) {
  script_push_int(c, s32(mem_load32(object + GOBJ_PROPERTY)));
}
GUEST_FUNCTION(native_obj_get_property, 0x23d570)

}  // namespace guest
