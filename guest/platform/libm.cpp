// The single-precision math library of the console. Each function computes in single precision
// and returns its result in the console's float range (fpu_clamp): no infinities, NaNs or
// denormals reach the game.
#include <cmath>

#include "guest/platform/libc.h"

namespace guest {

f32 tanf(GuestContext&, f32 x) { return fpu_clamp(std::tan(x)); }
GUEST_FUNCTION(tanf, 0x00104fa8)

f32 sinf(GuestContext&, f32 x) { return fpu_clamp(std::sin(x)); }
f32 cosf(GuestContext&, f32 x) { return fpu_clamp(std::cos(x)); }
f32 asinf(GuestContext&, f32 x) { return fpu_clamp(std::asin(x)); }
f32 acosf(GuestContext&, f32 x) { return fpu_clamp(std::acos(x)); }
f32 atanf(GuestContext&, f32 x) { return fpu_clamp(std::atan(x)); }
f32 atan2f(GuestContext&, f32 y, f32 x) { return fpu_clamp(std::atan2(y, x)); }
f32 sqrtf(GuestContext&, f32 x) { return fpu_clamp(std::sqrt(x)); }
f32 powf(GuestContext&, f32 x, f32 y) { return fpu_clamp(std::pow(x, y)); }
f32 expf(GuestContext&, f32 x) { return fpu_clamp(std::exp(x)); }
f32 logf(GuestContext&, f32 x) { return fpu_clamp(std::log(x)); }
f32 log10f(GuestContext&, f32 x) { return fpu_clamp(std::log10(x)); }
f32 fmodf(GuestContext&, f32 x, f32 y) { return fpu_clamp(std::fmod(x, y)); }
f32 floorf(GuestContext&, f32 x) { return fpu_clamp(std::floor(x)); }
f32 ceilf(GuestContext&, f32 x) { return fpu_clamp(std::ceil(x)); }
f32 fabsf(GuestContext&, f32 x) { return fpu_clamp(std::fabs(x)); }

}  // namespace guest
