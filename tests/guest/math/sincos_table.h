// A coefficient table for the math library's VU0 sine and cosine (game data at 0x3732f0), chosen
// for the tests: the reduction rounds u / (2 pi) with 1.5 * 2^23, folds it to |r| - 0.25 and
// evaluates -sin(2 pi g) by its Taylor terms: C = cos a, S = cos(a - pi/2).
#pragma once
#include <cmath>

#include "runtime/core/memory.h"

namespace test {

constexpr u32 SINCOS_TABLE = 0x3732f0;

inline void plant_sincos_table(u32 at = SINCOS_TABLE) {
  const double tau = 6.283185307179586;
  const f32 table[16] = {f32(-tau), f32(tau * tau * tau / 6), f32(-std::pow(tau, 5) / 120),
                         f32(std::pow(tau, 7) / 5040), f32(-std::pow(tau, 9) / 362880),
                         1.5707964f, f32(1 / tau), std::ldexp(1.0f, -30), std::ldexp(1.5f, 53),
                         std::ldexp(1.5f, 53), 0, 0, 0.25f, 0.25f, 0, 0};
  for (u32 i = 0; i < 16; ++i) mem_storef(at + 4 * i, table[i]);
}

}  // namespace test
