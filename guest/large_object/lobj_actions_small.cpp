// The large object's small methods: field accessors, the two flag tests that depend on the
// player registry, the sound cue asked for against another object, and the apply operations of
// the relay command records (switching weapon pieces, releasing kind and effect objects).
#include <iterator>

#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/cue_module.h"
#include "runtime/core/jump_cases.h"

namespace guest {
namespace {

// Apart from plain field access, the code here answers small questions about an object or acts on
// the object a relay target points to. The two switch commands share one filter, which demands a
// weapon piece on the right bone, and the two release commands test the object's kind instead. A
// command's return value tells its caller whether the object was released or the command was
// merely handled, and a target that does not fit counts as handled.
constexpr u32 LOACT_CUE_ENTRY = 0x17a8d0, LOACT_CUE_END = 0x17a9f0;
constexpr u32 LOACT_RELAY_FLAG = 4, LOACT_RELAY_BONE = 8, LOACT_BYTE100 = 100;
constexpr u32 LOACT_RELEASED = 0, LOACT_HANDLED = 2;
// The cues of the cue table's cases, in the order of their code.
constexpr s32 LOACT_CUES[] = {12, 9, 6, -1};

void set_bit(u32 o, u32 byte, u8 bit, u32 value) {
  // Only the lowest bit of value counts, so 2 clears the flag and 3 sets it.
  if ((value & 1) != 0)
    lobj_set_bits(o, byte, bit);
  else
    lobj_clear_bits(o, byte, bit);
}

u32 flag489_if_inactive(GuestContext& c, u32 o, u8 bit) {
  // An object found in the active registry answers 0 even with the flag set; the flag byte itself
  // is left as it is.
  return registry_active_by_object(c, o) == 0 && (mem_load8(o + LO_F489) & bit) != 0 ? 1 : 0;
}

// The relay's target when it is exactly a weapon piece on the record's bone, else 0.
u32 switch_target(u32 command, u32 target) {
  const u32 o = mem_load32(target + LORELAY_TARGET_OBJECT);
  // The descriptor must be equal to ST14_CLASS, so an object of a derived class is not switched.
  if (mem_load32(o + LO_DESCRIPTOR) != ST14_CLASS) return 0;
  // The bone comes from the record the target points to and is compared with the one named in the
  // command, so a command reaches just the pieces on its own bone.
  const u32 bone = mem_load32(mem_load32(target + LORELAY_TARGET_RECORD) + LORELAY_BONE_WORD);
  return bone == mem_load32(command + LOACT_RELAY_BONE) ? o : 0;
}

}  // namespace

void lobj_set_word2336(GuestContext&, u32 o, u32 value) { mem_store32(o + LO_WORD2336, value); }
GUEST_FUNCTION(lobj_set_word2336, 0x16bde0)

u32 lobj_get_word2336(GuestContext&, u32 o) { return mem_load32(o + LO_WORD2336); }
GUEST_FUNCTION(lobj_get_word2336, 0x16bdf0)

void lobj_clear_byte100(GuestContext&, u32 o) { mem_store8(o + LOACT_BYTE100, 0); }
GUEST_FUNCTION(lobj_clear_byte100, 0x16c880)

void lobj_set_flag490_bit0(GuestContext&, u32 o, u32 value) { set_bit(o, LO_F490, LOACT_F490_MAY_TARGET, value); }
GUEST_FUNCTION(lobj_set_flag490_bit0, 0x17ac50)

void lobj_set_flag490_bit1(GuestContext&, u32 o, u32 value) { set_bit(o, LO_F490, LOACT_F490_BIT1, value); }
GUEST_FUNCTION(lobj_set_flag490_bit1, 0x17ac70)

f32 lobj_get_f2228(GuestContext&, u32 o) { return mem_loadf(o + LO_ATTACH_TIMER); }
GUEST_FUNCTION(lobj_get_f2228, 0x17ad50)

void lobj_set_word2264(GuestContext&, u32 o, u32 value) { mem_store32(o + LO_OWNER, value); }
GUEST_FUNCTION(lobj_set_word2264, 0x17ad60)

u32 lobj_get_word2276(GuestContext&, u32 o) { return mem_load32(o + LO_WORD2276); }
GUEST_FUNCTION(lobj_get_word2276, 0x17ad70)

u32 lobj_flag489_bit3_if_inactive(GuestContext& c, u32 o) {
  return flag489_if_inactive(c, o, LOACT_F489_NO_CONTROLLED);
}
GUEST_FUNCTION(lobj_flag489_bit3_if_inactive, 0x17a150)

u32 lobj_flag489_bit4_if_inactive(GuestContext& c, u32 o) {
  return flag489_if_inactive(c, o, LOACT_F489_NO_OTHERS);
}
GUEST_FUNCTION(lobj_flag489_bit4_if_inactive, 0x17a1a0)

// A case word that leads outside the function is entered as code.
void lobj_request_cue_against(GuestContext& c, u32 a, u32 b) {
  // Objects whose definitions give the same side word ask for no cue, nor does a missing other
  // object.
  if (b == 0 || lobj_get_def184(c, a) == lobj_get_def184(c, b)) return;
  const u32 def = mem_load32(b + LO_DEFINITION);
  if (def == 0) return;
  const u32 kind = mem_load32(def + LOACT_CUE_CLASS);
  // Must precede the table lookup: the case table has 12 words, so class 11 is the last one that
  // may index it.
  if (kind >= LOACT_CUE_CASE_COUNT) return;
  // The entry and end addresses bound the function's own code; a case word outside them has no
  // rank in LOACT_CUES.
  const s32 rank = jump_case_rank(LOACT_CUE_CASES, LOACT_CUE_CASE_COUNT, kind, LOACT_CUE_ENTRY, LOACT_CUE_END);
  if (rank < 0 || rank >= s32(std::size(LOACT_CUES))) {
    // The code at the case address takes its arguments from the registers, so both objects are put
    // there before control passes to it for good.
    reg_set_u32(c, R_A0, a);
    reg_set_u32(c, R_A1, b);
    ps2_call_tail(c, mem_load32(LOACT_CUE_CASES + 4 * kind));
    return;
  }
  const s32 cue = LOACT_CUES[rank];
  // The cue is chosen by b's class but requested on a.
  if (cue >= 0) cue_request(c, a, cue);
}
GUEST_FUNCTION(lobj_request_cue_against, 0x17a8d0)

u32 lobj_cmd_switch_effect14(GuestContext& c, u32 command, u32 target) {
  if (const u32 piece = switch_target(command, target)) {
    // A zero flag byte stops the trail and any other value starts it; a target that fails the
    // filter is left alone with the same result.
    if (mem_load8(command + LOACT_RELAY_FLAG) == 0)
      st14_trail_stop(c, piece);
    else
      st14_trail_start(c, piece);
  }
  return LOACT_HANDLED;
}
GUEST_FUNCTION(lobj_cmd_switch_effect14, 0x17aa00)

u32 lobj_cmd_switch_active14(GuestContext& c, u32 command, u32 target) {
  if (const u32 piece = switch_target(command, target)) {
    // The same flag convention as for the trail, applied to the whole piece.
    if (mem_load8(command + LOACT_RELAY_FLAG) == 0)
      st14_deactivate(c, piece);
    else
      st14_activate(c, piece);
  }
  return LOACT_HANDLED;
}
GUEST_FUNCTION(lobj_cmd_switch_active14, 0x17aa80)

u32 lobj_cmd_release_kind_object(GuestContext& c, u32, u32 target) {
  const u32 o = mem_load32(target + LORELAY_TARGET_OBJECT);
  // The command record is not consulted, so neither a bone nor a flag limits which object is
  // released.
  if (!obj_is_kind_of(c, o, LO_DESC_KIND_OBJECT)) return LOACT_HANDLED;
  // The class's release operation runs before the detach, so it still sees the object as attached.
  obj_vcall<void>(c, o, LOACT_SLOT_KIND_RELEASE);
  obj_vcall<void>(c, o, LO_SLOT_DETACH, 0u);
  return LOACT_RELEASED;
}
GUEST_FUNCTION(lobj_cmd_release_kind_object, 0x17aaf0)

u32 lobj_cmd_release_effect_object(GuestContext& c, u32, u32 target) {
  const u32 o = mem_load32(target + LORELAY_TARGET_OBJECT);
  if (!obj_is_kind_of(c, o, EOBJ_CLASS)) return LOACT_HANDLED;
  effectobj_kill(c, o);
  // As with kind objects, the detach comes last, and the released result is returned only on this
  // path.
  obj_vcall<void>(c, o, LO_SLOT_DETACH, 0u);
  return LOACT_RELEASED;
}
GUEST_FUNCTION(lobj_cmd_release_effect_object, 0x17ab80)

}  // namespace guest
