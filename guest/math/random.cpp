// Two linear congruential generators returning floats in [0, 1], the setters of the second one,
// and three clamped cubic easing curves.
#include "guest/math/math.h"

namespace guest {

namespace random_detail {

constexpr u32 SEED_A = 0x3991bc;  // gp - 32564
constexpr u32 SEED_B = 0x399918;  // gp - 30680
constexpr u32 SEED_AUX = 0x399914;  // gp - 30684

inline f32 next_float(u32 seed_address) {
  u32 s = mem_load32(seed_address) * 435898247u + 938284287u;
  mem_store32(seed_address, s);
  // The low 31 bits rounded to single precision, times 2^-31: 1.0 is reachable.
  return fpu_mul(fpu_cvt_s(s32(s & 0x7fffffff)), f32_from_bits(0x30000000));
}

}  // namespace random_detail

using namespace random_detail;

f32 math_random_float(GuestContext&) { return next_float(SEED_A); }
GUEST_FUNCTION(math_random_float, 0x1b7180)

f32 math_random_float2(GuestContext&) { return next_float(SEED_B); }
GUEST_FUNCTION(math_random_float2, 0x1b1690)

// The float-to-unsigned conversion of the guest's compiler.
void math_random2_seed_from_float(GuestContext&, f32 seed) {
  u32 v;
  if (seed >= 2147483648.0f)
    v = u32(fpu_cvt_w(fpu_sub(seed, 2147483648.0f))) | 0x80000000u;
  else
    v = u32(fpu_cvt_w(seed));
  mem_store32(SEED_B, v);
}
GUEST_FUNCTION(math_random2_seed_from_float, 0x1b1640)

void math_seed_aux_set(GuestContext&, u32 word) { mem_store32(SEED_AUX, word); }
GUEST_FUNCTION(math_seed_aux_set, 0x1b1630)

f32 math_smoothstep(GuestContext&, f32 t) {
  if (t < 0.0f) return 0.0f;
  if (!(t <= 1.0f)) return 1.0f;
  f32 a = 3.0f;
  f32 q = fpu_mul(t, t);
  f32 b = fpu_sub(a, fpu_mul(t, 2.0f));
  return fpu_mul(b, q);
}
GUEST_FUNCTION(math_smoothstep, 0x1b71f0)

f32 math_ease_out_cubic(GuestContext&, f32 t) {
  if (t < 0.0f) return 0.0f;
  if (!(t <= 1.0f)) return 1.0f;
  f32 a = fpu_add(t, 0.0f);
  f32 q = fpu_mul(t, t);
  f32 b = fpu_sub(1.0f, t);
  return fpu_add(fpu_mul(b, q), a);
}
GUEST_FUNCTION(math_ease_out_cubic, 0x1b7260)

f32 math_ease_in_cubic(GuestContext&, f32 t) {
  if (t < 0.0f) return 0.0f;
  if (!(t <= 1.0f)) return 1.0f;
  f32 b = fpu_sub(2.0f, t);
  f32 q = fpu_mul(t, t);
  return fpu_mul(q, b);
}
GUEST_FUNCTION(math_ease_in_cubic, 0x1b72b0)

}  // namespace guest
