// One frame of a pad port: the newest pad data (or the input recorder's) becomes the button
// word, the analog values with both sticks shaped, the digital bits of deflected axes and stick
// directions, and the released, consumed and repeat bookkeeping. An analog pad is sent its
// actuator bytes; any other pad is asked again for locked analog mode.
#include <cmath>

#include "guest/math/math_approx.h"
#include "guest/platform/iop_clients.h"
#include "guest/system/pad_private.h"

namespace guest {

using namespace pad_detail;

namespace pad_update_detail {

constexpr u32 REPEAT_LOOP = 0x1c3ee0;  // the loop as the watchdog sees it: padport_update
constexpr u32 BUTTON_WORD_BITS = 0xfffff;

// The float of a key's analog byte, 0 for a key without one.
u32 analog_slot(GuestContext& c, u32 area, u32 key) {
  const s32 i = pad_analog_index(padport_key_byte_index(c, 0, key), key);
  return i >= 0 ? area + AREA_ANALOG + 4 * u32(i) : 0;
}

void set_key_bits(GuestContext& c, u32 area, u32 key) {
  mem_store32(area + AREA_BUTTONS, mem_load32(area + AREA_BUTTONS) | padport_key_bits(c, 0, key));
}

// Direction bits of one stick from its two axis values.
void stick_directions(GuestContext& c, u32 port, u32 area, u32 kx, u32 ky, u32 left, u32 right,
                      u32 up, u32 down) {
  const f32 x = cxx_vcall<f32>(c, port, PORT_OP_VALUE, kx);
  const f32 y = cxx_vcall<f32>(c, port, PORT_OP_VALUE, ky);
  if (x < 0.0f) set_key_bits(c, area, left);
  if (x > 0.0f) set_key_bits(c, area, right);
  if (y < 0.0f) set_key_bits(c, area, down);
  if (y > 0.0f) set_key_bits(c, area, up);
}

f32 dead_zone_axis(f32 v, f32 d, f32 s) {
  if (d > std::fabs(v)) return 0.0f;
  return fpu_mul(v < 0.0f ? fpu_add(v, d) : fpu_sub(v, d), s);
}

}  // namespace pad_update_detail

using namespace pad_update_detail;

// A port or slot with no input area is not updated.
u32 padport_update(GuestContext& c, u32 port, u32 index, u32 slot, u32) {
  const u32 area = pad_area_held(index, slot, "padport_update");
  if (area == 0) return 1;
  // The read length lives in the frame: the player may replace it through its address.
  const u32 frame = os_frame_push(c, 16);
  mem_store32(frame, pad_client_read(c, index, slot, area + AREA_DATA));
  const s32 mode = padrec_mode(c);
  if (mode == REC_RECORDING)
    padrec_record(c, index, slot, s32(mem_load32(frame)), area + AREA_DATA);
  else if (mode == REC_PLAYING)
    padrec_play(c, index, slot, frame, area + AREA_DATA);
  const u32 n = mem_load32(frame);
  os_frame_pop(c, 16);

  if (n == 0 || mem_load8(area + AREA_STATUS_BYTE) != 0) {
    mem_store32(area + AREA_READ_STATUS, READ_NONE);
  } else {
    mem_store32(area + AREA_READ_STATUS, READ_VALID);
    const u32 b = mem_load16(area + AREA_BUTTONS_RAW);
    mem_store32(area + AREA_BUTTONS, ~((b >> 8) | (b << 8)) & BUTTON_WORD_BITS);
    if ((mem_load8(area + AREA_MODE) >> 4) == ANALOG_MODE_NIBBLE) {
      padport_decode_analog(c, port, area, KEY_STICK1_X, 1);
      padport_decode_analog(c, port, area, KEY_STICK1_Y, 1);
      padport_shape_stick(c, port, area, KEY_STICK1_X, KEY_STICK1_Y);
      padport_decode_analog(c, port, area, KEY_STICK2_X, 1);
      padport_decode_analog(c, port, area, KEY_STICK2_Y, 1);
      padport_shape_stick(c, port, area, KEY_STICK2_X, KEY_STICK2_Y);
      for (u32 key : PRESSURE_KEYS) padport_decode_analog(c, port, area, key, 1);
      pad_client_set_actuator_direct(c, index, slot, area + AREA_ACTUATORS);
      mem_store8(area + AREA_ACTUATORS_SENT, 1);
    } else {
      for (u32 key : AXIS_KEYS) padport_decode_analog(c, port, area, key, 0);
      mem_store8(area + AREA_ACTUATORS_SENT, 0);
      pad_client_set_main_mode(c, index, slot, 1, 3);
    }
  }

  // Deflected axes and stick directions, also on a frame without data.
  for (u32 key : AXIS_KEYS) {
    const u32 value = analog_slot(c, area, key);
    if (value != 0 && mem_loadf(value) != 0.0f) set_key_bits(c, area, key);
  }
  stick_directions(c, port, area, KEY_STICK1_X, KEY_STICK1_Y, KEY_STICK1_LEFT, KEY_STICK1_RIGHT,
                   KEY_STICK1_UP, KEY_STICK1_DOWN);
  stick_directions(c, port, area, KEY_STICK2_X, KEY_STICK2_Y, KEY_STICK2_LEFT, KEY_STICK2_RIGHT,
                   KEY_STICK2_UP, KEY_STICK2_DOWN);

  const u32 now = mem_load32(area + AREA_BUTTONS), previous = mem_load32(area + AREA_PREVIOUS);
  mem_store32(area + AREA_RELEASED, previous & ~now);
  mem_store32(area + AREA_PREVIOUS, now);
  mem_store32(area + AREA_CONSUMED, mem_load32(area + AREA_CONSUMED) & now);

  for (u32 i = 0; i < 32; ++i) {
    const u32 b = padport_key_bits(c, 0, 1u << i);
    if ((mem_load32(area + AREA_REPEATING) & b) != 0) {
      const u32 timer = area + AREA_TIMERS + 4 * i;
      const f32 t = fpu_sub(mem_loadf(timer), sys_clock_step(FRAME_REAL_STEP));
      mem_storef(timer, t);
      if (t <= 0.0f) {
        mem_store32(area + AREA_CONSUMED, mem_load32(area + AREA_CONSUMED) & ~b);
        mem_store32(timer, mem_load32(area + AREA_INTERVALS + 4 * i));
      }
    }
    guest_back_edge(c, REPEAT_LOOP);
  }
  return 1;
}
GUEST_FUNCTION(padport_update, 0x1c3ee0)

void padport_decode_analog(GuestContext& c, u32, u32 area, u32 key, u32 on) {
  const s32 i = pad_analog_index(padport_key_byte_index(c, 0, key), key);
  if (i < 0) return;
  f32 v = 0.0f;
  if (on != 0) {
    const f32 byte = fpu_cvt_s(s32(mem_load8(area + AREA_DATA + u32(i))));
    v = fpu_mul(fpu_sub(fpu_div(byte, 255.0f), 0.5f), 2.0f);
  }
  mem_storef(area + AREA_ANALOG + 4 * u32(i), v);
}
GUEST_FUNCTION(padport_decode_analog, 0x1c5a20)

void padport_shape_stick(GuestContext& c, u32 port, u32 area, u32 key_x, u32 key_y) {
  const u32 ax = analog_slot(c, area, key_x), ay = analog_slot(c, area, key_y);
  if (ax == 0 || ay == 0) return;
  const f32 d = mem_loadf(port + PORT_DEAD_ZONE);
  const f32 s = fpu_div(1.0f, fpu_sub(1.0f, d));
  f32 x = dead_zone_axis(mem_loadf(ax), d, s);
  f32 y = dead_zone_axis(mem_loadf(ay), d, s);
  mem_storef(ax, x);
  mem_storef(ay, y);
  const f32 len = fpu_sqrt(fpu_add(fpu_mul(x, x), fpu_mul(y, y)));
  if (!(len < 1.0f)) {
    x = fpu_div(x, len);
    y = fpu_div(y, len);
    mem_storef(ax, x);
    mem_storef(ay, y);
  }
  mem_storef(ay, fpu_neg(y));  // up becomes positive
}
GUEST_FUNCTION(padport_shape_stick, 0x1c5ae0)

}  // namespace guest
