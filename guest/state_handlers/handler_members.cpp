// Members that the state-handler classes share: the damping update and the common move of many
// classes (one body each, at every class's entry), the descriptor getters of the parameter
// records, and the walk to the last object of a controlling chain.
#include "guest/state_handlers/handler_support.h"

namespace guest {

using namespace handlers;

// Damps the object's velocity in place: the call gets the address of the field inside the object,
// so nothing is stored back here. The state's parameter record is never read, which lets classes
// with different record layouts share this body.
s32 handler_damp_update(GuestContext& c, u32, u32 runner, f32 dt) {
  vec3_damp_dt(c, object_of(runner) + LOBJ_VELOCITY, dt);
  return -1;
}
// One body answers at all eight addresses, so a change to it reaches each class entered through
// them. A class that needs different damping needs its own function, with its address taken out of
// this list.
GUEST_FUNCTION(handler_damp_update, 0x130550, 0x130a00, 0x131900, 0x131ad0, 0x132570, 0x1343d0,
               0x29bc30, 0x29b310)

s32 handler_common_move(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  // The velocity is passed by address within the same object, so the callee works on the live
  // field and not on a copy.
  fsm_state_update_common(c, o, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(handler_common_move, 0x12fd30, 0x130190, 0x130580, 0x131750, 0x131de0, 0x132a90,
               0x133880, 0x134040, 0x134230, 0x134b40, 0x1351a0, 0x294110, 0x294a60, 0x294b70,
               0x297c00, 0x29bc60, 0x29bed0, 0x2a1e90, 0x29b340,
               0x2ad840,
               0x2bae60, 0x2bb4f0, 0x2bcd30, 0x2d29d0, 0x2d2f60)

// The descriptor getters of the parameter-record classes.
u32 clipcycle_params_descriptor(GuestContext&, u32) { return 0x3690e8; }
// Both arguments are ignored and the result is a constant. The constants are unevenly spaced
// (0x3690e8 to 0x3690f8 is 16, from there to 0x369110 is 24), so none can be computed from its
// neighbour.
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
u32 leap_params_descriptor(GuestContext&, u32) { return 0x369170; }
GUEST_FUNCTION(leap_params_descriptor, 0x1323f0)
u32 anchoredfall_params_descriptor(GuestContext&, u32) { return 0x369180; }
GUEST_FUNCTION(anchoredfall_params_descriptor, 0x1327f0)
u32 aimedjump_params_descriptor(GuestContext&, u32) { return 0x3691c0; }
GUEST_FUNCTION(aimedjump_params_descriptor, 0x1336f0)
u32 steerdrift_params_descriptor(GuestContext&, u32) { return 0x3691d0; }
GUEST_FUNCTION(steerdrift_params_descriptor, 0x133ba0)
u32 lunge_params_descriptor(GuestContext&, u32) { return 0x3691e8; }
GUEST_FUNCTION(lunge_params_descriptor, 0x134170)
u32 cliphalt_params_descriptor(GuestContext&, u32) { return 0x3691f8; }
GUEST_FUNCTION(cliphalt_params_descriptor, 0x134330)
u32 clip_params_descriptor(GuestContext&, u32) { return 0x369208; }
GUEST_FUNCTION(clip_params_descriptor, 0x134610)
u32 cliplaunch_params_descriptor(GuestContext&, u32) { return 0x369240; }
GUEST_FUNCTION(cliplaunch_params_descriptor, 0x134c80)
u32 padloco_params_descriptor(GuestContext&, u32) { return 0x369250; }
GUEST_FUNCTION(padloco_params_descriptor, 0x135650)

u32 objkind_chain_last(GuestContext& c, u32 o) {
  // The walk starts at the object itself, so one that controls nothing gives its own input.
  u32 n = o;
  // Only a zero link ends the walk, so the chain must not loop back on itself.
  while (mem_load32(n + LOBJ_CONTROLLING) != 0) {
    n = mem_load32(n + LOBJ_CONTROLLING);
    guest_back_edge(c, 0x1300a0);
  }
  // The result is the address of the input block inside the last object, not the object: if A
  // controls B and B controls C, A yields C + LOBJ_INPUT.
  return n + LOBJ_INPUT;
}
GUEST_FUNCTION(objkind_chain_last, 0x1300a0)

}  // namespace guest
