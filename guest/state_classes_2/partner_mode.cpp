// Two small states of the aiming kind: the partner-code state counts a time down and signals
// its object's partner in every frame (code 76 while the object's flag is set, else 77); the
// mode-request state asks the object's mode machine for the mode of its key at entry and, when
// its flag says so, calls the object's operation +140 at leave.
#include "guest/script_types_5/st12.h"
#include "guest/state_classes_2/fire_support.h"

namespace guest {

using namespace fire_handlers;

// ---- partner code ----

s32 ptc_enter(GuestContext&, u32, u32 runner) {
  const u32 d = state_data(runner);
  if (d == 0) return -1;
  mem_store32(d + PTC_LEFT, mem_load32(d + PTC_START));
  return -1;
}
GUEST_FUNCTION(ptc_enter, 0x2d8be0)

// An object without a partner has nobody to signal.
s32 ptc_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  mem_storef(d + PTC_LEFT, fpu_sub(mem_loadf(d + PTC_LEFT), dt));
  const u32 partner = mem_load32(o + FH_OBJ_PARTNER);
  const u32 code = mem_load8(o + FH_ST12_CODE_FLAG) != 0 ? FH_CODE_PARTNER_ON : FH_CODE_PARTNER_OFF;
  if (partner != 0) lobj_op(c, partner, FH_OBJ_OP_SIGNAL, code);
  return -1;
}
GUEST_FUNCTION(ptc_update, 0x2d8c10)

u32 ptc_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  ParamStream in(c, state);
  in.real(d + PTC_START);
  return in.result();
}
GUEST_FUNCTION(ptc_read_fields, 0x2d8cc0)

u32 ptc_get_descriptor(GuestContext&, u32) { return PTC_DESCRIPTOR; }
GUEST_FUNCTION(ptc_get_descriptor, 0x2d8d10)

// ---- mode request ----

s32 mrh_enter(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d != 0 && fh_aiming_kind(c, o)) st12_anim_event_by_id(c, o, s32(mem_load32(d + MRH_KEY)));
  return -1;
}
GUEST_FUNCTION(mrh_enter, 0x2da9a0)

s32 mrh_leave(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner);
  if (d != 0 && mem_load8(d + MRH_LEAVE_FLAG) != 0) lobj_op(c, object_of(runner), FH_OBJ_OP_140, 0u);
  return -1;
}
GUEST_FUNCTION(mrh_leave, 0x2daa00)

u32 mrh_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  mem_store8(d + MRH_LEAVE_FLAG, 0);
  ParamStream in(c, state);
  if (in.word(d + MRH_KEY)) in.flag(d + MRH_LEAVE_FLAG);
  return in.result();
}
GUEST_FUNCTION(mrh_read_fields, 0x2daa50)

u32 mrh_get_descriptor(GuestContext&, u32) { return MRH_DESCRIPTOR; }
GUEST_FUNCTION(mrh_get_descriptor, 0x2daad0)

}  // namespace guest
