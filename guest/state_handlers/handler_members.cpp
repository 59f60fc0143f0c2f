// Members that the state-handler classes share: the damping update and the common move of many
// classes (one body each, at every class's entry), the descriptor getters of the parameter
// records, and the walk to the last object of a controlling chain.
#include "guest/state_handlers/handler_support.h"

namespace guest {

using namespace handlers;

s32 handler_damp_update(GuestContext& c, u32, u32 runner, f32 dt) {
  vec3_damp_dt(c, object_of(runner) + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(handler_damp_update, 0x130550, 0x130a00, 0x131900, 0x131ad0)

s32 handler_common_move(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  fsm_state_update_common(c, o, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(handler_common_move, 0x12fd30, 0x130190, 0x130580, 0x131750)

// The descriptor getters of the parameter-record classes.
u32 clipcycle_params_descriptor(GuestContext&, u32) { return 0x3690e8; }
GUEST_FUNCTION(clipcycle_params_descriptor, 0x12feb0)
u32 steerturn_params_descriptor(GuestContext&, u32) { return 0x3690f8; }
GUEST_FUNCTION(steerturn_params_descriptor, 0x1304d0)
u32 clipmark_params_descriptor(GuestContext&, u32) { return 0x369110; }
GUEST_FUNCTION(clipmark_params_descriptor, 0x130680)
u32 wallcontact_params_descriptor(GuestContext&, u32) { return 0x369128; }
GUEST_FUNCTION(wallcontact_params_descriptor, 0x131180)
u32 targettrack_params_descriptor(GuestContext&, u32) { return 0x369138; }
GUEST_FUNCTION(targettrack_params_descriptor, 0x131860)
u32 flagset_params_descriptor(GuestContext&, u32) { return 0x369148; }
GUEST_FUNCTION(flagset_params_descriptor, 0x131a20)
u32 clipscript_params_descriptor(GuestContext&, u32) { return 0x369160; }
GUEST_FUNCTION(clipscript_params_descriptor, 0x131bc0)

u32 objkind_chain_last(GuestContext& c, u32 o) {
  u32 n = o;
  while (mem_load32(n + LOBJ_CONTROLLING) != 0) {
    n = mem_load32(n + LOBJ_CONTROLLING);
    guest_back_edge(c, 0x1300a0);
  }
  return n + LOBJ_INPUT;
}
GUEST_FUNCTION(objkind_chain_last, 0x1300a0)

}  // namespace guest
