// The pad-port input queries: how far a key is pressed, whether it is down, whether it was just
// pressed (consuming the press), whether it fires with auto-repeat, the analog values of sticks
// and pressure buttons, the value ranges of keys, and the two motors. The queries that read a
// port's input area answer nothing (0 or 0.0) for an object bound to no valid port.
#include <cmath>

#include "guest/system/pad_private.h"

namespace guest {

using namespace pad_detail;

namespace pad_query_detail {

// Layout of the 16-byte record padport_key_info fills: a kind byte at 0, then the lowest and
// highest value as floats at 4 and 8. Bytes 1 to 3 and 12 to 15 are left unwritten.
constexpr u32 INFO_BYTES = 16, INFO_KIND = 0, INFO_LOW = 4, INFO_HIGH = 8;
constexpr u8 KIND_ANALOG = 0, KIND_DIGITAL = 1;
constexpr f32 ANY_INPUT_THRESHOLD = 0.0001f;

// The area of slot 0 of the object's port, or 0 when the port index is not valid.
u32 slot0_area(GuestContext& c, u32 port) {
  // The index must be checked before pad_area, which multiplies without any range check. Slot 0 is
  // used here whatever slot the object holds; own_area asks for the slot.
  const s32 index = cxx_vcall<s32>(c, port, PORT_OP_GET_INDEX);
  if (padport_index_valid(c, port, index) == 0) return 0;
  return pad_area(u32(index), 0);
}

// The area of the object's own (port, slot), for the repeating queries; 0 also for a slot index
// past the port's four.
u32 own_area(GuestContext& c, u32 port) {
  // The slot is asked for only once the port index is known to be valid; pad_area_held then turns
  // a slot of -1 into 0 without a message.
  const s32 index = cxx_vcall<s32>(c, port, PORT_OP_GET_INDEX);
  if (padport_index_valid(c, port, index) == 0) return 0;
  return pad_area_held(u32(index), cxx_vcall<u32>(c, port, PORT_OP_GET_SLOT), "pad query");
}

bool is_analog(GuestContext& c, u32 port, u32 key) {
  return cxx_vcall<u32>(c, port, PORT_OP_IS_ANALOG_KEY, key) == 1;
}

// Sticks read as analog values; pressure buttons and digital keys read their bits.
bool reads_analog(GuestContext& c, u32 port, u32 key) {
  // Pressure keys also count as analog in padport_key_info, so they must be excluded here to be
  // read from the button word.
  return is_analog(c, port, key) && padport_is_pressure_key(c, port, key) == 0;
}

// The float and the pad-data byte of a key's analog byte; 0 for a key without one.
u32 analog_float(GuestContext& c, u32 area, u32 key) {
  // The 32 floats fill offsets 328 to 455, just below the timers, so the index has to stay under
  // 32. Index 6, for example, gives area + 352.
  const s32 i = pad_analog_index(padport_key_byte_index(c, 0, key), key);
  return i >= 0 ? area + AREA_ANALOG + 4 * u32(i) : 0;
}
u32 analog_byte(GuestContext& c, u32 area, u32 key) {
  const s32 i = pad_analog_index(padport_key_byte_index(c, 0, key), key);
  return i >= 0 ? area + AREA_DATA + u32(i) : 0;
}
// Address 0 stands for a key without an analog byte and must not be loaded from.
f32 float_at(u32 at) { return at != 0 ? mem_loadf(at) : 0.0f; }
f32 byte_at(u32 at) { return at != 0 ? fpu_cvt_s(s32(mem_load8(at))) : 0.0f; }

// Picks the timer of a key: 0x4000 gives 14, and both 0 and 1 give 0.
u32 highest_bit(u32 key) {
  u32 k = 0;
  while (k < 30 && (key >> (k + 1)) != 0) ++k;
  return k;
}

// The shared steps of the repeating queries: the consumed and repeat bookkeeping of the key in
// the area; true when the key fires in this frame.
bool repeat_step(GuestContext& c, u32 area, u32 key, f32 delay, f32 interval) {
  const u32 b = padport_key_bits(c, 0, key);
  const u32 down = mem_load32(area + AREA_BUTTONS) & b;
  // Forgets consumption of this key's bits that are no longer down and keeps every other key's.
  // With b 0x40, nothing down and consumed 0x41, 0x01 remains.
  mem_store32(area + AREA_CONSUMED, mem_load32(area + AREA_CONSUMED) & (down | ~b));
  // Consumed bits within b are now a subset of down, so the exclusive or leaves exactly the bits
  // that are down and not yet consumed. This relies on the store just above.
  const u32 fire = b & (down ^ mem_load32(area + AREA_CONSUMED));
  const u32 repeating = mem_load32(area + AREA_REPEATING);
  if (down == 0) {
    // Release ends the repeat, so the next press starts again with the full delay.
    mem_store32(area + AREA_REPEATING, repeating & ~b);
  } else if ((repeating & b) == 0) {  // first frame of a press
    // From here padport_update counts the timer down; on expiry it clears the consumed bits, which
    // lets the key fire again, and reloads the timer with the interval. With delay 0.5 and
    // interval 0.1 a held key fires at once, after about 0.5 s, then about every 0.1 s. Values
    // passed by later calls during the same press are ignored.
    mem_store32(area + AREA_REPEATING, repeating | b);
    const u32 k = highest_bit(key);
    mem_storef(area + AREA_TIMERS + 4 * k, delay);
    mem_storef(area + AREA_INTERVALS + 4 * k, interval);
  }
  // Makes the key fire once: further calls return false until the timer expires or the key is
  // released and pressed again.
  mem_store32(area + AREA_CONSUMED, mem_load32(area + AREA_CONSUMED) | fire);
  return fire != 0;
}

}  // namespace pad_query_detail

using namespace pad_query_detail;

f32 padport_value(GuestContext& c, u32 port, u32 key) {
  const u32 area = slot0_area(c, port);
  if (area == 0) return 0.0f;
  const u32 b = padport_key_bits(c, port, key);
  // One consumed bit hides the whole key, sticks included, until padport_update drops it on
  // release or on a repeat.
  if ((mem_load32(area + AREA_CONSUMED) & b) != 0) return 0.0f;
  if (reads_analog(c, port, key)) return cxx_vcall<f32>(c, port, PORT_OP_ANALOG, key);
  // A digital key yields its bits as a number, not 1.0: bit 0x40 down gives 64.0.
  return pad_u32_to_f32(mem_load32(area + AREA_BUTTONS) & b);
}
GUEST_FUNCTION(padport_value, 0x1c48d0)

f32 padport_take_value(GuestContext& c, u32 port, u32 key) {
  const u32 area = slot0_area(c, port);
  if (area == 0) return 0.0f;
  const u32 v = pad_f32_to_u32(cxx_vcall<f32>(c, port, PORT_OP_VALUE, key));
  // A zero value consumes nothing, so a later press is still reported as new.
  if (v != 0)
    mem_store32(area + AREA_CONSUMED,
                mem_load32(area + AREA_CONSUMED) | padport_key_bits(c, port, key));
  return pad_u32_to_f32(v);
}
GUEST_FUNCTION(padport_take_value, 0x1c4a00)

f32 padport_press_repeat(GuestContext& c, u32 port, u32 key, f32 delay, f32 interval) {
  const u32 area = own_area(c, port);
  if (area == 0) return 0.0f;
  return repeat_step(c, area, key, delay, interval) ? 1.0f : 0.0f;
}
GUEST_FUNCTION(padport_press_repeat, 0x1c4b20)

void padport_take_all(GuestContext& c, u32 port) {
  const u32 area = slot0_area(c, port);
  // Also marks keys that are up. The next padport_update keeps only the bits that are down, so
  // held keys stay hidden while new presses after it count.
  if (area != 0) mem_store32(area + AREA_CONSUMED, 0xffffffffu);
}
GUEST_FUNCTION(padport_take_all, 0x1c4c70)

u32 padport_is_down(GuestContext& c, u32 port, u32 key) {
  const u32 area = slot0_area(c, port);
  if (area == 0) return 0;
  // Consumed bits are not looked at, so a key already taken still reads as down.
  if (reads_analog(c, port, key))
    return cxx_vcall<f32>(c, port, PORT_OP_ANALOG, key) != 0.0f ? 1 : 0;
  return (mem_load32(area + AREA_BUTTONS) & padport_key_bits(c, port, key)) != 0 ? 1 : 0;
}
GUEST_FUNCTION(padport_is_down, 0x1c4cf0)

f32 padport_analog(GuestContext& c, u32 port, u32 key) {
  const u32 area = slot0_area(c, port);
  if (area == 0 || !is_analog(c, port, key)) return 0.0f;
  // The float padport_update left: sticks after the dead zone, with up positive. In analog mode a
  // pressure byte of 0 becomes -1.0 and 255 becomes 1.0.
  return float_at(analog_float(c, area, key));
}
GUEST_FUNCTION(padport_analog, 0x1c4df0)

f32 padport_analog_repeat(GuestContext& c, u32 port, u32 key, f32 delay, f32 interval) {
  const u32 area = own_area(c, port);
  if (area == 0 || !is_analog(c, port, key)) return 0.0f;
  // Tested after the analog check, so a digital key leaves the repeat bookkeeping untouched.
  if (!repeat_step(c, area, key, delay, interval)) return 0.0f;
  return float_at(analog_float(c, area, key));
}
GUEST_FUNCTION(padport_analog_repeat, 0x1c4ea0)

f32 padport_analog_raw(GuestContext& c, u32 port, u32 key) {
  const u32 area = slot0_area(c, port);
  if (area == 0 || !is_analog(c, port, key)) return 0.0f;
  // The pad's own byte, 0 to 255, before centring, dead zone and the vertical flip.
  return byte_at(analog_byte(c, area, key));
}
GUEST_FUNCTION(padport_analog_raw, 0x1c5030)

u32 padport_any_down(GuestContext& c, u32 port, u32 take) {
  const u32 area = slot0_area(c, port);
  if (area == 0) return 0;
  const u32 down = mem_load32(area + AREA_BUTTONS);
  if (take == 0) return down != 0 ? 1 : 0;
  // Must be computed before the store below, which would make every held key look old.
  const u32 fresh = down & ~mem_load32(area + AREA_CONSUMED);
  mem_store32(area + AREA_CONSUMED, down);  // everything down is consumed
  // A key still held starts its delay anew at the next repeat query, without firing at once
  // because it is now consumed.
  mem_store32(area + AREA_REPEATING, 0);
  return fresh != 0 ? 1 : 0;
}
GUEST_FUNCTION(padport_any_down, 0x1c5110)

u32 padport_any_input(GuestContext& c, u32 port) {
  if (slot0_area(c, port) == 0) return 0;
  // Passing 0 for take keeps this query from consuming anything.
  if (cxx_vcall<u32>(c, port, PORT_OP_ANY_DOWN, 0u) == 1) return 1;
  for (u32 key : AXIS_KEYS)
    if (std::fabs(cxx_vcall<f32>(c, port, PORT_OP_ANALOG, key)) > ANY_INPUT_THRESHOLD) return 1;
  return 0;
}
GUEST_FUNCTION(padport_any_input, 0x1c51b0)

f32 padport_motor_get(GuestContext& c, u32 port, u32 key) {
  const u32 area = slot0_area(c, port);
  if (area == 0 || cxx_vcall<u32>(c, port, PORT_OP_IS_MOTOR_KEY, key) != 1) return 0.0f;
  if (key == KEY_LARGE_MOTOR)
    return fpu_div(fpu_cvt_s(s32(mem_load8(area + AREA_LARGE_MOTOR))), 255.0f);
  if (key == KEY_SMALL_MOTOR)
    return fpu_div(fpu_cvt_s(s32(mem_load8(area + AREA_SMALL_MOTOR))), 255.0f);
  return 0.0f;
}
GUEST_FUNCTION(padport_motor_get, 0x1c52d0)

void padport_motor_set(GuestContext& c, u32 port, u32 key, f32 level) {
  const u32 area = slot0_area(c, port);
  if (area == 0 || cxx_vcall<u32>(c, port, PORT_OP_IS_MOTOR_KEY, key) != 1) return;
  // Only the byte in the area changes; padport_update sends it while the pad is in analog mode. A
  // level of 0.5 stores 127. Levels belong in 0 to 1, as the byte keeps just the low eight bits.
  if (key == KEY_LARGE_MOTOR)
    mem_store8(area + AREA_LARGE_MOTOR, u8(fpu_cvt_w(fpu_mul(level, 255.0f))));
  else if (key == KEY_SMALL_MOTOR)
    mem_store8(area + AREA_SMALL_MOTOR, level > 0.0f ? 1 : 0);
}
GUEST_FUNCTION(padport_motor_set, 0x1c5420)

void padport_set_flag44(GuestContext&, u32 port, u32 value) {
  mem_store8(port + PORT_FLAG44, u8(value));
}
GUEST_FUNCTION(padport_set_flag44, 0x1c5510)

void padport_key_info(GuestContext& c, u32 port, u32 key, u32 out) {
  if (padport_is_pressure_key(c, port, key) == 1) {
    mem_store8(out + INFO_KIND, KIND_ANALOG);
    mem_storef(out + INFO_LOW, cxx_vcall<f32>(c, port, PORT_OP_PRESSURE_MIN));
    mem_storef(out + INFO_HIGH, cxx_vcall<f32>(c, port, PORT_OP_PRESSURE_MAX));
    return;
  }
  // Only an exact axis key matches; stick direction keys such as KEY_STICK1_LEFT fall through to
  // digital.
  for (u32 axis : AXIS_KEYS) {
    if (key != axis) continue;
    mem_store8(out + INFO_KIND, KIND_ANALOG);
    mem_storef(out + INFO_LOW, cxx_vcall<f32>(c, port, PORT_OP_STICK_MIN));
    mem_storef(out + INFO_HIGH, cxx_vcall<f32>(c, port, PORT_OP_STICK_MAX));
    return;
  }
  mem_store8(out + INFO_KIND, KIND_DIGITAL);
  mem_storef(out + INFO_LOW, 0.0f);
  mem_storef(out + INFO_HIGH, 1.0f);
}
GUEST_FUNCTION(padport_key_info, 0x1c5530, 0x1c5528)

u32 padport_is_analog_key(GuestContext& c, u32 port, u32 key) {
  // The record needs a guest address because the table call writes through it. Its kind is read
  // before the pop releases the space.
  const u32 info = os_frame_push(c, INFO_BYTES);
  cxx_vcall(c, port, PORT_OP_KEY_INFO, key, info);
  const u8 kind = mem_load8(info + INFO_KIND);
  os_frame_pop(c, INFO_BYTES);
  return kind == KIND_ANALOG ? 1 : 0;
}
GUEST_FUNCTION(padport_is_analog_key, 0x1c5730)

u32 padport_is_motor_key(GuestContext&, u32, u32 key) {
  return key == KEY_LARGE_MOTOR || key == KEY_SMALL_MOTOR ? 1 : 0;
}
GUEST_FUNCTION(padport_is_motor_key, 0x1c5760)

f32 padport_analog_any(GuestContext& c, u32 port, u32 key) {
  const u32 area = slot0_area(c, port);
  // Unlike padport_analog there is no kind check: whatever key has an analog byte gets its float.
  return area == 0 ? 0.0f : float_at(analog_float(c, area, key));
}
GUEST_FUNCTION(padport_analog_any, 0x1c5790)

f32 padport_pressure_raw(GuestContext& c, u32 port, u32 key) {
  const u32 area = slot0_area(c, port);
  if (area == 0 || padport_is_pressure_key(c, port, key) != 1) return 0.0f;
  return byte_at(analog_byte(c, area, key));
}
GUEST_FUNCTION(padport_pressure_raw, 0x1c5860)

f32 padport_get_dead_zone(GuestContext&, u32 port) { return mem_loadf(port + PORT_DEAD_ZONE); }
GUEST_FUNCTION(padport_get_dead_zone, 0x1c5d20)

f32 padport_get_param40(GuestContext&, u32 port) { return mem_loadf(port + PORT_PARAM40); }
GUEST_FUNCTION(padport_get_param40, 0x1c5d30)

void padport_set_dead_zone(GuestContext&, u32 port, f32 value) {
  // padport_shape_stick scales by 1 / (1 - dead zone), so the value must stay below 1. With 0.37,
  // a deflection of 0.685 becomes about 0.5.
  mem_storef(port + PORT_DEAD_ZONE, value);
}
GUEST_FUNCTION(padport_set_dead_zone, 0x1c5d40)

void padport_set_param40(GuestContext&, u32 port, f32 value) {
  mem_storef(port + PORT_PARAM40, value);
}
GUEST_FUNCTION(padport_set_param40, 0x1c5d50)

}  // namespace guest
