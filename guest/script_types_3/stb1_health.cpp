// ScriptTypeBase1 health and vulnerability: the health counter's operations, the ten-value
// vulnerability setter, and the natives the subclasses bind (health set-up, definition values,
// two flags).
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/script_types_3.h"

namespace guest {

namespace {

// Keeps the health counters and the flags and masks that the damage code reads before it takes
// health away. The add and set operations change STB1_CURRENT, hold it to STB1_MAXIMUM and then
// report it to the object's script, while restore and the native set-up write both states without
// a report and derive the breakable and listening flags from the maximum. The other natives pop a
// flag from the script stack or push a definition value onto it.
void stb1_tell_health(GuestContext& c, u32 object) {
  GuestFrame frame(c, 32);
  script_value_int(c, frame.at(0), s32(mem_load32(object + STB1_CURRENT)));
  script_call_values(c, mem_load32(object + SCRIPTABLE_INSTANCE), STB1_FN_HEALTH, {frame.at(0)});
}

// Changes only the bits in `mask`; the rest of the word keeps its value.
void stb1_word_bit(u32 address, u32 mask, bool on) {
  const u32 old = mem_load32(address);
  mem_store32(address, on ? old | mask : old & ~mask);
}

// Breakable and listening exactly when the maximum is above 0.
void stb1_breakable_from_maximum(u32 object) {
  const u8 on = s32(mem_load32(object + STB1_MAXIMUM)) > 0 ? 1 : 0;
  mem_store8(object + STB1_BREAKABLE, on);
  mem_store8(object + STB1_LISTENING, on);
}

void stb1_push_def_value(GuestContext& c, u32 object, u32 offset) {
  const u32 record = mem_load32(object + STB1_DEF);
  // The script reads -1 when the object has no definition record.
  script_push_int(c, record == 0 ? -1 : s32(mem_load32(record + offset)));
}

}  // namespace

// Arguments 9 to 11 come in the caller's outgoing stack slots (sp + 0, + 8, + 16).
void stb1_set_vulnerability(GuestContext& c, u32 object, u32 slot0, u32 slot1, u32 high, u32 low,
                            u32 bit1, u32 bit5, u32 bit4) {
  // The slots are found from the stack pointer as the caller left it, so nothing that moves it may
  // run before these reads.
  const u32 sp = reg_u32(c, R_SP);
  const u8 bit0 = mem_load8(sp), bit2 = mem_load8(sp + 8), restore = mem_load8(sp + 16);
  const u32 bits[4] = {slot0, slot1, high, low};
  // Bits 0 to 3 are the source bits stb1_damage_allowed tests, in the same order. Only the lowest
  // bit of each argument counts: 1, 0, 1, 0 makes the low half 0x5, and the upper four bits are
  // kept.
  for (u32 b = 0; b < 4; ++b) {
    const u8 old = mem_load8(object + STB1_SOURCES);
    mem_store8(object + STB1_SOURCES, u8((old & ~(1u << b)) | ((bits[b] & 1u) << b)));
  }
  // Here any non-zero argument sets its bit. Bits outside 0x37, such as 0x8, keep their old state.
  const u32 mask = object + STB1_TYPE_MASK;
  stb1_word_bit(mask, 0x2, bit1 != 0);
  stb1_word_bit(mask, 0x20, bit5 != 0);
  stb1_word_bit(mask, 0x10, bit4 != 0);
  stb1_word_bit(mask, 0x1, bit0 != 0);
  stb1_word_bit(mask, 0x4, bit2 != 0);
  mem_store8(object + STB1_RESTORE_HEALTH, restore);
}
GUEST_FUNCTION(stb1_set_vulnerability, 0x190b90)

void stb1_health_add(GuestContext& c, u32 object, s32 delta) {
  // Only the upper end is held: 90 plus 20 with a maximum of 100 gives 100. A negative delta
  // lowers the counter without the filters, sounds or log of a hit.
  s32 current = s32(mem_load32(object + STB1_CURRENT)) + delta;
  const s32 maximum = s32(mem_load32(object + STB1_MAXIMUM));
  if (maximum < current) current = maximum;
  mem_store32(object + STB1_CURRENT, u32(current));
  stb1_tell_health(c, object);
}
GUEST_FUNCTION(stb1_health_add, 0x190de0)

void stb1_health_set(GuestContext& c, u32 object, s32 maximum, s32 current) {
  // A negative argument leaves its counter as it was. The clamp has to come after both stores:
  // with 80 current, a call with 50 and -1 lowers the maximum to 50 and then the current value to
  // 50 as well.
  if (maximum >= 0) mem_store32(object + STB1_MAXIMUM, u32(maximum));
  if (current >= 0) mem_store32(object + STB1_CURRENT, u32(current));
  if (s32(mem_load32(object + STB1_MAXIMUM)) < s32(mem_load32(object + STB1_CURRENT)))
    mem_store32(object + STB1_CURRENT, mem_load32(object + STB1_MAXIMUM));
  stb1_tell_health(c, object);
}
GUEST_FUNCTION(stb1_health_set, 0x190e80)

void stb1_get_pair(GuestContext&, u32 object, u32 maximum_out, u32 current_out) {
  mem_store32(maximum_out, mem_load32(object + STB1_MAXIMUM));
  mem_store32(current_out, mem_load32(object + STB1_CURRENT));
}
GUEST_FUNCTION(stb1_get_pair, 0x190f30)

void stb1_restore(GuestContext& c, u32 object) {
  // Emptying the hit slots lets keys seen before the restore do damage again.
  slot8_reset(c, object + STB1_HITS);
  mem_store32(object + STB1_CURRENT, mem_load32(object + STB1_MAXIMUM));
  stb1_breakable_from_maximum(object);
}
GUEST_FUNCTION(stb1_restore, 0x192150)

void stb1_native_set_health(GuestContext& c, u32 object) {
  // The order of the pops decides which script argument lands in which field, so it must match the
  // script's call.
  script_pop_float(c, object + STB1_SETTINGS);
  script_pop_float(c, object + STB1_SETTING544);
  script_pop_float(c, object + STB1_SETTING548);
  script_pop_bool(c, object + STB1_ONE_HIT_KILL);
  // Current and maximum both come from the first setting, so the object starts at full health. A
  // setting of 0 leaves it neither breakable nor listening.
  mem_store32(object + STB1_CURRENT, u32(fpu_cvt_w(mem_loadf(object + STB1_SETTINGS))));
  mem_store32(object + STB1_MAXIMUM, u32(fpu_cvt_w(mem_loadf(object + STB1_SETTINGS))));
  stb1_breakable_from_maximum(object);
}
GUEST_FUNCTION(stb1_native_set_health, 0x191450)

void stb1_native_def_value40(GuestContext& c, u32 object) { stb1_push_def_value(c, object, 40); }
GUEST_FUNCTION(stb1_native_def_value40, 0x191530)

void stb1_native_def_value44(GuestContext& c, u32 object) { stb1_push_def_value(c, object, 44); }
GUEST_FUNCTION(stb1_native_def_value44, 0x191570)

void stb1_native_def_value48(GuestContext& c, u32 object) { stb1_push_def_value(c, object, 48); }
GUEST_FUNCTION(stb1_native_def_value48, 0x1915b0)

void stb1_native_def_value52(GuestContext& c, u32 object) { stb1_push_def_value(c, object, 52); }
GUEST_FUNCTION(stb1_native_def_value52, 0x1915f0)

void stb1_native_set_one_hit_kill(GuestContext& c, u32 object) {
  // Read by the kind-15 handler, which then puts STB1_ONE_HIT_AMOUNT in place of the message's
  // amount.
  script_pop_bool(c, object + STB1_ONE_HIT_KILL);
}
GUEST_FUNCTION(stb1_native_set_one_hit_kill, 0x191680)

void stb1_native_set_require_active(GuestContext& c, u32 object) {
  // Read by stb1_apply_damage, which then refuses a hit whose source registry_active_by_object
  // does not find active.
  script_pop_bool(c, object + STB1_REQUIRE_ACTIVE);
}
GUEST_FUNCTION(stb1_native_set_require_active, 0x191690)

}  // namespace guest
