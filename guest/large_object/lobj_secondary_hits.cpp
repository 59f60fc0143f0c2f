// The facing reaction to a hitter (after the hit's own admission tests), the timed-hit message of
// a subclass's handler and the one-line accessors among the hit routines.
#include "guest/large_object/lobj_hits.h"
#include "guest/large_object/lobj_secondary_private.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {
namespace losec {

// Turns an object in response to a hitter and handles the hit message that also tells a script a
// duration. lobj_face_attacker asks may_turn first, then takes the new yaw from follow_heading or
// line_heading according to the hitter's kind and gives it to obj_reset_rotation.
// lobj_hit_message_timed unpacks a guest message, applies the hit through lobj_take_hit, calls the
// script for certain sub-codes and starts a reaction only on HIT_LANDED. The remaining functions
// read or clear a single value.
constexpr u32 EVENT_TURNED = 133, STATE_CODE_NO_TURN = 22, HIT_LANDED = 3;
constexpr f32 TURN_SPREAD = 2.0f;

// Every admission test of a hit that the facing reaction shares, in the game's order.
bool may_turn(GuestContext& c, u32 o, u32 hitter, u32 flags) {
  // The null test comes first because later tests and both heading routines use the hitter. The
  // first refusal ends the chain, so the calls after it are not made.
  if (hitter == 0 || lobj_immune_test(c, o, flags) != 0) return false;
  if (obj_vcall<u32>(c, o, LOSEC_HIT_GATE_SLOT, flags) != 0) return false;
  // The mode word is compared as signed: 0 and negative values pass, 1 and above refuse the turn.
  if (!(s32(mem_load32(o + LO_MODE_WORD)) < 1) || lobj_component_code_is14(c, o) != 0) return false;
  // An object that is not alive may still turn when its LOSEC_F492_TURN_DEAD bit is set.
  if (lobj_is_alive(c, o) != 1 && !has_bits(o, LO_F492, LOSEC_F492_TURN_DEAD)) return false;
  if (has_bits(o, LO_F488, LOSEC_F488_NO_TURN) || lobj_both_side_below2(c, o, hitter) != 0)
    return false;
  return !has_bits(o, LO_F489, LOSEC_F489_NO_TURN) && lobj_get_state_code(c, o) != STATE_CODE_NO_TURN;
}

// Onto the line through both objects, keeping the half the object faced.
f32 line_heading(GuestContext& c, u32 o, u32 hitter) {
  const f32 dx = fpu_sub(mem_loadf(hitter + LO_POSITION), mem_loadf(o + LO_POSITION));
  const f32 dy = fpu_sub(mem_loadf(hitter + LO_POSITION + 4), mem_loadf(o + LO_POSITION + 4));
  const f32 yaw = mem_loadf(o + LOSEC_HEADING);
  const f32 cosine = math_cos_approx(yaw), sine = math_sin_approx(yaw);
  // The object's direction is taken as (sin yaw, -cos yaw), so yaw 0 looks along negative y. A
  // hitter at dy = -5 then gives 5 and the object turns towards it; at dy = 5 the result is -5,
  // and swapping the two points below turns it directly away instead. Height plays no part.
  const f32 dot = fpu_add(fpu_mul(sine, dx), fpu_mul(fpu_neg(cosine), dy));
  return dot < 0.0f ? vec3_xy_angle_between(c, hitter + LO_POSITION, o + LO_POSITION)
                    : vec3_xy_angle_between(c, o + LO_POSITION, hitter + LO_POSITION);
}

// The hitter's heading with a random turn; the reaction event by the way both face.
f32 follow_heading(GuestContext& c, u32 o, u32 hitter) {
  // Two random draws are used, the first for the size and the second for the sign. Draws of 0.25
  // and 0.4 give an offset of -0.5 radians.
  f32 offset = fpu_mul(TURN_SPREAD, math_random_float(c));
  if (math_random_float(c) <= 0.5f) offset = fpu_neg(offset);
  f32 yaw = fpu_add(mem_loadf(hitter + LOSEC_HEADING), offset);
  f32 dot = 0.0f;
  for (u32 k = 0; k < 12; k += 4)
    dot = fpu_add(dot, fpu_mul(mem_loadf(hitter + LOSEC_ROW1 + k), mem_loadf(o + LOSEC_ROW1 + k)));
  // Zero or less means the two face against each other or at right angles. The half turn then sets
  // the object against the hitter's heading rather than along it. The sum is not wrapped here: a
  // hitter yaw of 0 with offset 0.5 returns about 3.64.
  if (dot <= 0.0f) {
    obj_vcall<void>(c, o, LO_SLOT_FIRED, EVENT_TURNED);
    yaw = fpu_add(yaw, MATH_PI);
  } else {
    raise(c, o, EVENT_TURNED);
  }
  return yaw;
}

// The duration and flag the script hears for a sub-code; false for sub-codes without a call.
bool timed_arguments(s32 subcode, f32& duration, u32& flag) {
  // The outputs are written only when the answer is true: sub-code 24 gives 4.0 and flag 0, while
  // 11 leaves both as the caller set them.
  switch (subcode) {
    case 10: case 19: duration = 3.0f, flag = 0; return true;
    case 23: duration = 3.0f, flag = 1; return true;
    case 24: duration = 4.0f, flag = 0; return true;
    case 25: duration = 5.0f, flag = 0; return true;
    default: return false;
  }
}

}  // namespace losec

void lobj_face_attacker(GuestContext& c, u32 o, u32 hitter, u32 flags) {
  if (!losec::may_turn(c, o, hitter, flags)) return;
  const f32 yaw = obj_is_kind_of(c, hitter, LO_ST06_CLASS) ? losec::follow_heading(c, o, hitter)
                                                          : losec::line_heading(c, o, hitter);
  obj_reset_rotation(c, o, yaw);
}
GUEST_FUNCTION(lobj_face_attacker, 0x1700c0)

void lobj_hit_message_timed(GuestContext& c, u32 o, u32 m) {
  const u32 attacker = mem_load32(m + LOSEC_MSG_OBJECT), data = mem_load32(m + LOSEC_MSG_RECORD);
  const u32 flags = mem_load32(m + LOSEC_MSG_FLAGS);
  const bool same = obj_same_side(c, o, attacker) != 0;
  // The contact data holds one word for hits from the same side and one for the other. A zero in
  // the chosen word drops the message before the notification, the hit and the script call.
  if (mem_load32(data + (same ? LOSEC_DATA_SAME_SIDE : LOSEC_DATA_OTHER_SIDE)) == 0) return;
  obj_vcall<void>(c, o, LOSEC_HIT_NOTIFY_SLOT, attacker, flags);
  const u32 contact_flags = lobj_get128_or_zero(c, data);
  u32 result;
  {
    // The slots hold addresses inside the message, not copies of the vectors, so the message must
    // stay intact until lobj_take_hit returns. The inner block ends this frame before the script's
    // frame is made.
    GuestFrame stack(c, 16);  // the two vectors' addresses, the hit's stack arguments
    mem_store64(stack.at(0), m + LOSEC_MSG_VECTOR);
    mem_store64(stack.at(8), m + LOSEC_MSG_DIRECTION);
    result = lobj_take_hit(c, o, attacker, attacker, s32(mem_load32(m + LOSEC_MSG_AMOUNT)), data, flags, contact_flags,
                           u32(mem_load8(m + LOSEC_MSG_HAS_DIRECTION)));
  }
  f32 duration = 0.0f;
  u32 flag = 0;
  // The script call depends on the sub-code alone, so it is made even when the hit did not land.
  if (losec::timed_arguments(s32(mem_load32(m + LOSEC_MSG_SUBCODE)), duration, flag)) {
    GuestFrame values(c, 64);
    script_call_values(c, losec::instance_of(o), LOSEC_TIMED_HIT_FUNCTION,
                       {script_value_float(c, values.at(0), duration), script_value_bool(c, values.at(32), flag)});
  }
  // The reaction starts last, after the script has been called.
  if (result == losec::HIT_LANDED) lobj_start_reaction(c, o, attacker, data);
}
GUEST_FUNCTION(lobj_hit_message_timed, 0x1705f0)

u32 lobj_get_flag491_bit0(GuestContext&, u32 o) { return mem_load8(o + LO_F491) & 1; }
GUEST_FUNCTION(lobj_get_flag491_bit0, 0x16de70)

u32 lobj_timer2228_running(GuestContext&, u32 o) { return mem_loadf(o + LO_ATTACH_TIMER) > 0.0f ? 1 : 0; }
GUEST_FUNCTION(lobj_timer2228_running, 0x16de80)

u32 lobj_get_word4488(GuestContext&, u32 o) { return mem_load32(o + LOSEC_WORD4488); }
GUEST_FUNCTION(lobj_get_word4488, 0x16ed40)

void lobj_component_byte_clear(GuestContext& c, u32 o, s32 index) {
  const u32 component = mem_load32(o + LO_COMPONENT);
  // The component is 0 until the object's init makes it, and then nothing is cleared. The byte
  // array is reached through an address stored in the component.
  if (component != 0) native_bytearray_set(c, mem_load32(component + LOSEC_COMP_BYTES), index, 0);
}
GUEST_FUNCTION(lobj_component_byte_clear, 0x1705c0)

}  // namespace guest
