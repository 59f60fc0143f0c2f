// Vibration: game events start timed effects (a motor, a strength, a duration), up to ten per
// pad. Each frame the effects age and each motor of a pad is driven by the strongest effect
// still running for it, through the pad-port motor query. A full pad replaces its lightest
// effect when the new one weighs more; strength squared times time, the small motor's effects
// weighing a hundred times more.
#include "guest/system/pad_private.h"

namespace guest {

using namespace pad_detail;

namespace rumble_detail {

// RumbleEffect, 12 bytes; ten per pad.
constexpr u32 EFFECT_BYTES = 12, EFFECT_MOTOR = 0, EFFECT_TIME = 4, EFFECT_STRENGTH = 8;
constexpr u32 EFFECTS = 0x3cfd00, EFFECTS_PER_PAD = 10, PAD_EFFECT_BYTES = 120;
constexpr u32 RUMBLE_ENABLED = 0x399a9c;  // u8 per pad
constexpr u32 MOTOR_LARGE = 0, MOTOR_SMALL = 1;
constexpr u32 NO_EFFECT_WEIGHT = 0x7dcccccc;  // 3.4028235e37
constexpr f32 SMALL_MOTOR_WEIGHT = 100.0f;
// The loops as the watchdog sees them: the entries of the functions they lie in.
constexpr u32 EFFECT_LOOP = 0x1c62a0, UPDATE_LOOP = 0x1c6600;

u32 effect(u32 pad, u32 i) { return EFFECTS + PAD_EFFECT_BYTES * pad + EFFECT_BYTES * i; }

// Whether a pad is one of the two with effects and an enable byte; one line otherwise (a script's
// or an object's pad word past them named records past the table).
bool pad_held(u32 pad, const char* routine) {
  if (pad < 2) return true;
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[system] %s: pad %d: there are two: nothing done\n", routine, s32(pad));
  return false;
}

f32 weight(f32 strength, f32 time, u32 motor) {
  const f32 f = motor == MOTOR_SMALL ? SMALL_MOTOR_WEIGHT : 1.0f;
  return fpu_mul(fpu_mul(fpu_mul(strength, strength), time), f);
}

}  // namespace rumble_detail

using namespace rumble_detail;

void rumble_init(GuestContext& c) {
  rumble_reset_all(c);
  rumble_set_enabled_all(c, 1);
}
GUEST_FUNCTION(rumble_init, 0x1c6260)

void rumble_reset_all(GuestContext& c) { input_reset_ports(c); }
GUEST_FUNCTION(rumble_reset_all, 0x1c6290)

void rumble_add_effect(GuestContext& c, u32 pad, u32 motor, f32 strength, f32 time) {
  if (!pad_held(pad, "rumble_add_effect")) return;
  const f32 w = weight(strength, time, motor);
  f32 best = f32_from_bits(NO_EFFECT_WEIGHT);
  s32 k = -1;
  for (u32 i = 0; i < EFFECTS_PER_PAD; ++i) {
    const u32 e = effect(pad, i);
    if (mem_loadf(e + EFFECT_TIME) <= 0.0f) {  // the first free record
      k = s32(i);
      break;
    }
    const f32 we = weight(mem_loadf(e + EFFECT_STRENGTH), mem_loadf(e + EFFECT_TIME),
                          mem_load32(e + EFFECT_MOTOR));
    if (best > we && w > we) {
      best = we;
      k = s32(i);
    }
    guest_back_edge(c, EFFECT_LOOP);
  }
  if (k < 0) return;  // every running effect weighs at least as much
  const u32 e = effect(pad, u32(k));
  mem_store32(e + EFFECT_MOTOR, motor);
  mem_storef(e + EFFECT_TIME, time);
  mem_storef(e + EFFECT_STRENGTH, strength > 1.0f ? 1.0f : strength < 0.0f ? 0.0f : strength);
}
GUEST_FUNCTION(rumble_add_effect, 0x1c62a0)

void rumble_start(GuestContext& c, u32 pad, u32 motor, f32 strength, f32 time) {
  if (time > 0.0f && pad_held(pad, "rumble_start") && mem_load8(RUMBLE_ENABLED + pad) != 0)
    rumble_add_effect(c, pad, motor, strength, time);
}
GUEST_FUNCTION(rumble_start, 0x1c6470)

void rumble_reset_pad(GuestContext& c, u32 pad) {
  if (!pad_held(pad, "rumble_reset_pad")) return;
  for (u32 i = 0; i < EFFECTS_PER_PAD; ++i) {
    const u32 e = effect(pad, i);
    mem_store32(e + EFFECT_MOTOR, MOTOR_SMALL);
    mem_storef(e + EFFECT_TIME, 0.0f);
    mem_storef(e + EFFECT_STRENGTH, 0.0f);
  }
  const u32 p = pad_get_slot(c, PAD_DEVICE_ADDRESS, 0, s32(pad));
  if (p != 0) {
    cxx_vcall(c, p, PORT_OP_MOTOR_SET, KEY_LARGE_MOTOR, 0.0f);
    cxx_vcall(c, p, PORT_OP_MOTOR_SET, KEY_SMALL_MOTOR, 0.0f);
  }
}
GUEST_FUNCTION(rumble_reset_pad, 0x1c64c0)

void rumble_set_enabled(GuestContext&, u32 pad, u32 value) {
  if (!pad_held(pad, "rumble_set_enabled")) return;
  mem_store8(RUMBLE_ENABLED + pad, u8(value));
}
GUEST_FUNCTION(rumble_set_enabled, 0x1c65a0)

void rumble_set_enabled_all(GuestContext& c, u32 value) {
  rumble_set_enabled(c, 0, value);
  rumble_set_enabled(c, 1, value);
}
GUEST_FUNCTION(rumble_set_enabled_all, 0x1c65b0)

void rumble_update(GuestContext& c, f32 dt) {
  for (u32 pad = 0; pad < 2; ++pad) {
    const u32 p = pad_get_slot(c, PAD_DEVICE_ADDRESS, 0, s32(pad));
    f32 large = 0.0f, small = 0.0f;
    for (u32 i = 0; i < EFFECTS_PER_PAD; ++i) {
      const u32 e = effect(pad, i);
      const f32 t = mem_loadf(e + EFFECT_TIME);
      if (t > 0.0f) {
        // An effect whose time runs out in this step still counts in this frame.
        mem_storef(e + EFFECT_TIME, fpu_sub(t, dt));
        const f32 s = mem_loadf(e + EFFECT_STRENGTH);
        const u32 motor = mem_load32(e + EFFECT_MOTOR);
        if (motor == MOTOR_SMALL && s > small) small = s;
        if (motor == MOTOR_LARGE && s > large) large = s;
      }
      guest_back_edge(c, UPDATE_LOOP);
    }
    if (p != 0) {
      cxx_vcall(c, p, PORT_OP_MOTOR_SET, KEY_LARGE_MOTOR, large);
      cxx_vcall(c, p, PORT_OP_MOTOR_SET, KEY_SMALL_MOTOR, small);
    }
  }
}
GUEST_FUNCTION(rumble_update, 0x1c6600)

void input_reset_ports(GuestContext& c) {
  rumble_reset_pad(c, 0);
  rumble_reset_pad(c, 1);
}
GUEST_FUNCTION(input_reset_ports, 0x1c6730)

}  // namespace guest
