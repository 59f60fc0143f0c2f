// ScriptType34's natives (init from four script ints, whole state again, restart) and its binder,
// which registers the class's 19 methods through the game's member constants.
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/script_types_3.h"

namespace guest {

void st34_native_init(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 4; ++i) script_pop_int(c, frame.at(4 * i));
  stb1_op(c, object, ST34_OP_INIT_HOOK);
  st34_init(c, object, s32(mem_load32(frame.at(0))), s32(mem_load32(frame.at(4))),
            s32(mem_load32(frame.at(8))), s32(mem_load32(frame.at(12))));
}
GUEST_FUNCTION(st34_native_init, 0x193730)

void st34_native_reset_state(GuestContext& c, u32 object) { st34_reset_state(c, object); }
GUEST_FUNCTION(st34_native_reset_state, 0x1937a0)

void st34_native_restart(GuestContext& c, u32 object) { st34_restart(c, object); }
GUEST_FUNCTION(st34_native_restart, 0x1937b0)

void st34_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST34_INVOKERS, ST34_MEMBERS, ST34_CLASS_NAME, ST34_METHOD_NAMES,
                     ST34_METHOD_COUNT);
}
GUEST_FUNCTION(st34_bind_natives, 0x1937c0)

}  // namespace guest
