// Matrices shared by the math library tests.
#pragma once
#include "tests/support/guest_fixture.h"

namespace math_test {

inline const test::Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// No zero element, a translation and non-trivial w lanes.
inline const test::Mat4 SAMPLE = {{{0.5f, -1.25f, 2.0f, 0.1f}, {3.0f, 0.3f, -0.7f, 0.2f},
                                   {-2.5f, 1.5f, 0.9f, 0.3f}, {10.0f, -20.0f, 30.0f, 1.0f}}};

}  // namespace math_test
