// The 3-D pan and level model: distance fall-off, the direction angle from the listener's front
// axis toward its right axis, the sign state that flips when the angle wraps, and the game's pan
// table; the fixed-angle form for voices whose event fixes their angle. The output mode word of
// the link selects how much of the direction is used (0 none, 1 front half, 2 full circle).
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/sound/sound.h"

namespace guest {
namespace sound_pan_detail {

constexpr u32 PAN_ENTRIES = 360, PAN_ENTRY_BYTES = 8;
constexpr f32 RAD_TO_DEG = 57.295776f;

// Base of the priority of sub-command 14 by priority class (class 0 sends 1).
f32 priority_base(u32 cls) { return cls == 1 ? 1000.0f : cls == 2 ? 2000.0f : 3000.0f; }

}  // namespace sound_pan_detail

using namespace sound_pan_detail;

// The angle wraps once, as the callers keep it in [0, 360); anything further out is wrapped the
// whole way so the table is never read outside its entries.
void sound_pan_gains(GuestContext&, u32 left_out, u32 right_out, f32 angle, f32 scale) {
  s32 i = fpu_cvt_w(angle);
  if (i < 0)
    i += 360;
  else if (i >= 360)
    i -= 360;
  if (i < 0 || i >= s32(PAN_ENTRIES)) i = ((i % 360) + 360) % 360;
  const u32 entry = SOUND_PAN_TABLE + PAN_ENTRY_BYTES * u32(i);
  mem_storef(left_out, fpu_mul(scale, mem_loadf(entry)));
  mem_storef(right_out, fpu_mul(scale, mem_loadf(entry + 4)));
}
GUEST_FUNCTION(sound_pan_gains, 0x2640c0)

void sound_voice_send_3d(GuestContext& c, u32 block) {
  using namespace vu0;
  auto f = [block](u32 field) { return mem_loadf(block + field); };
  // Distance from the listener, on VU0.
  lqc2(c, 4, block + V3_SOURCE);
  lqc2(c, 5, block + V3_LISTENER);
  vsub(c, XYZ, 6, 4, 5);
  const f32 dist = length(c, 7, 6);
  f32 inner = f(V3_INNER), fall = f(V3_FALL);
  if (mem_load8(block + V3_SCALE_ON) != 0) {
    inner = fpu_mul(inner, f(V3_INNER_SCALE));
    fall = fpu_mul(fall, f(V3_FALL_SCALE));
  }
  const f32 beyond = fpu_max(fpu_sub(dist, fall), 0.0f);
  f32 gain = 0.0f;
  if (f(V3_MARGIN) >= beyond)
    gain = dist <= inner ? 1.0f : fpu_max(fpu_sub(1.0f, fpu_div(fpu_sub(dist, inner), fall)), 0.0f);
  if (mem_load8(block + V3_INVERT_ON) != 0) gain = fpu_sub(1.0f, gain);

  // Direction: the unit vector from the listener's origin, on the right and front axes.
  lqc2(c, 5, block + V3_ORIGIN);
  vsub(c, XYZ, 6, 4, 5);
  normalize_xyz(c, 6, 7);
  lqc2(c, 8, block + V3_RIGHT);
  lqc2(c, 9, block + V3_FRONT);
  f32 x = 0.0f, y = 1.0f;
  const u32 mode = mem_load32(SIL_OUTPUT_MODE);
  if (mode == 2 || mode == 1) {
    x = dot(c, 7, 6, 8);
    y = dot(c, 7, 6, 9);
    if (mode == 1) y = std::fabs(y);
  }
  const f32 len = fpu_sqrt(fpu_add(fpu_mul(x, x), fpu_mul(y, y)));
  if (len != 0.0f) {
    const f32 r = fpu_div(1.0f, len);
    x = fpu_mul(x, r);
    y = fpu_mul(y, r);
  }
  f32 a = fpu_mul(math_atan2_approx(x, y), RAD_TO_DEG);
  if (a < 0.0f)
    a = fpu_add(a, 360.0f);
  else if (!(a < 360.0f))
    a = fpu_sub(a, 360.0f);
  if (mem_load8(block + V3_CENTRE_ON) != 0 && f(V3_CENTRE) > dist) a = 0.0f;

  // The sign state flips when the angle wraps past the back.
  const f32 sign = f(V3_SIGN);
  if (sign == 0.0f)
    mem_storef(block + V3_SIGN, 1.0f);
  else if (!(std::fabs(fpu_sub(f(V3_ANGLE), a)) <= 270.0f))
    mem_storef(block + V3_SIGN, fpu_neg(sign));
  mem_storef(block + V3_ANGLE, a);

  GuestFrame gains(c, 16);
  sound_pan_gains(c, gains.at(0), gains.at(4), a, f(V3_SIGN));
  const f32 left = fpu_mul(gain, mem_loadf(gains.at(0)));
  const f32 right = fpu_mul(gain, mem_loadf(gains.at(4)));
  if (mem_load8(block + V3_SILENT_ON) != 0) return;

  const u32 handle = mem_load32(block + V3_HANDLE), serial = mem_load32(block + V3_SERIAL);
  u32 b = sound_cmd_cue(c, SND_VOLUME, handle, serial);
  mem_store16(b + ACMD_VALUE, sound_level_bits(c, f(V3_LEFT_DB), left));
  mem_store16(b + ACMD_VALUE + 2, sound_level_bits(c, f(V3_RIGHT_DB), right));
  const u32 cls = mem_load32(block + V3_PRIORITY);
  const u32 priority =
      cls == 0 ? 1
               : u32(fpu_cvt_w(fpu_add(priority_base(cls), fpu_mul(999.0f, fpu_sub(1.0f, gain)))));
  b = sound_cmd_cue(c, SND_PRIORITY, handle, serial);
  mem_store32(b + ACMD_EXTRA, priority);
}
GUEST_FUNCTION(sound_voice_send_3d, 0x264120)

// Output modes other than 1 and 2 use no direction.
void sound_cmd_volume_pan(GuestContext& c, u32 handle, u32 serial, f32 angle, f32 left_db,
                          f32 right_db) {
  f32 left = 1.0f, right = 1.0f;
  const u32 mode = mem_load32(SIL_OUTPUT_MODE);
  if (mode == 1 || mode == 2) {
    f32 a = angle;
    if (mode == 1) {
      if (a > 90.0f && a < 180.0f)
        a = 90.0f;
      else if (a >= 180.0f && a < 270.0f)
        a = 270.0f;
    }
    GuestFrame gains(c, 16);
    sound_pan_gains(c, gains.at(0), gains.at(4), a, 1.0f);
    left = mem_loadf(gains.at(0));
    right = mem_loadf(gains.at(4));
  }
  const u32 b = sound_cmd_cue(c, SND_VOLUME, handle, serial);
  mem_store16(b + ACMD_VALUE, sound_level_bits(c, left_db, left));
  mem_store16(b + ACMD_VALUE + 2, sound_level_bits(c, right_db, right));
}
GUEST_FUNCTION(sound_cmd_volume_pan, 0x2647b0)

}  // namespace guest
