// The math library's frustum tables as the executable holds them, planted for tests of code that
// builds view volumes: box corners as the unit cube in the corner numbering, the coordinate pairs
// per axis, the corners of each plane (near, far, left, right, top, bottom) and the twelve edges.
#pragma once
#include <initializer_list>

#include "runtime/core/memory.h"

namespace test {

inline void plant_frustum_tables() {
  auto words = [](u32 a, std::initializer_list<u32> w) {
    for (u32 v : w) mem_store32(a, v), a += 4;
  };
  for (u32 j = 0; j < 8; ++j) {
    const u32 a = 0x373140 + 16 * j;
    mem_storef(a, f32(j & 1));
    mem_storef(a + 4, f32((j >> 1) & 1));
    mem_storef(a + 8, f32((j >> 2) & 1));
    mem_storef(a + 12, 0.0f);
  }
  words(0x3731c0, {1, 2, 0, 2, 0, 1});
  words(0x3731e0, {0, 2, 1, 4, 5, 6, 0, 7, 3, 1, 6, 5, 0, 5, 4, 3, 6, 2});
  words(0x373230, {0, 4, 0, 3, 0, 5, 0, 2, 1, 4, 1, 3, 1, 5, 1, 2, 2, 4, 3, 4, 3, 5, 2, 5});
  words(0x373290, {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7});
}

}  // namespace test
