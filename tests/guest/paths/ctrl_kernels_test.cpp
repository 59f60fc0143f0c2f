// The kernels on plain vectors and floats.
#include <cmath>

#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_kernels_test {

// Checks the small math routines one by one, with no view state: each test writes quadwords to
// scratch memory, calls a guest address and reads back a returned float or the vector at OUT. A
// segment is two consecutive quadwords at SEG.
constexpr u32 A = WORK, B = WORK + 0x10, C = WORK + 0x20, D = WORK + 0x30, P = WORK + 0x40;
constexpr u32 OUT = WORK + 0x50, SEG = WORK + 0x100;

using Kernels = PathsTest;

// The parameter is dot(p - a, b - a) / |b - a|^2: for {2, 1, 5} that is 4 / 16 = 0.25, and the
// offset of 5 across the segment has no effect.
TEST_F(Kernels, SegmentParameterIsClamped) {
  put_vec4(SEG, {1, 1, 0, 0});
  put_vec4(SEG + 16, {5, 1, 0, 0});
  const struct {
    Vec4 p;
    f32 want;
  } cases[] = {
      {{3, 7, 0, 0}, 0.5f}, {{9, 1, 0, 0}, 1.0f}, {{-2, 0, 0, 0}, 0.0f}, {{2, 1, 5, 0}, 0.25f}};
  for (const auto& k : cases) {
    put_vec4(P, k.p);
    EXPECT_EQ(call<f32>(0x1479a0, SEG, P), k.want) << k.p[0];
  }
  // Zero length: 0/0 divides to +FLT_MAX (the sums of signed zeros are +0), clamped to 1.0.
  put_vec4(SEG + 16, {1, 1, 0, 0});
  for (f32 x : {3.0f, -3.0f}) {
    put_vec4(P, {x, 1, 0, 0});
    EXPECT_EQ(call<f32>(0x1479a0, SEG, P), 1.0f) << x;
  }
}

// 0x147a10 is linear with no upper cap, 2 + 4 * 1.5 = 8. 0x147a30 follows (1 - cos(pi t)) / 2; it
// meets the linear result at 0, 0.5 and 1, so the quarter point, about 0.146, tells them apart.
TEST_F(Kernels, ScalarInterpolations) {
  EXPECT_EQ(call<f32>(0x147a10, 2.0f, 6.0f, 0.25f), 3.0f);
  EXPECT_EQ(call<f32>(0x147a10, 2.0f, 6.0f, 1.5f), 8.0f);
  EXPECT_NEAR(call<f32>(0x147a30, 2.0f, 6.0f, 0.0f), 2.0f, 1e-5f);
  EXPECT_NEAR(call<f32>(0x147a30, 2.0f, 6.0f, 1.0f), 6.0f, 1e-4f);
  EXPECT_NEAR(call<f32>(0x147a30, 2.0f, 6.0f, 0.5f), 4.0f, 1e-4f);
  EXPECT_NEAR(call<f32>(0x147a30, 0.0f, 1.0f, 0.25f), (1.0 - std::cos(M_PI / 4)) / 2, 1e-4f);
}

TEST_F(Kernels, VectorInterpolations) {
  put_vec4(A, {1, 2, 3, 9});
  put_vec4(B, {5, 6, 7, 9});
  const struct {
    u32 entry;
    f32 t;
    Vec4 want;
  } cases[] = {
      {0x147b80, 0.5f, {3, 4, 5, 0}},
      {0x147b80, 2.0f, {5, 6, 7, 0}},      // capped at 1
      {0x147b80, -1.0f, {-3, -2, -1, 0}},  // no lower cap: 2a - b
      {0x147c00, 0.0f, {1, 2, 3, 0}},
  };
  for (const auto& k : cases) {
    // Filled with 8 so that a w of 0 must have been written by the routine, as the inputs carry 9
    // there.
    put_vec4(OUT, {8, 8, 8, 8});
    call<void>(k.entry, A, B, OUT, k.t);
    Vec4 v = get_vec4(OUT);
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(v[i], k.want[i], 1e-4f) << k.t;
    EXPECT_EQ(v[3], 0.0f);
  }
  call<void>(0x147c00, A, B, OUT, 0.5f);
  EXPECT_NEAR(get_vec4(OUT)[1], 4.0f, 1e-3f);
}

TEST_F(Kernels, NearestPointOfTheUnitSquare) {
  put_vec4(A, {0, 0, 0, 0});
  put_vec4(B, {1, 0, 0, 5});
  put_vec4(C, {1, 1, 0, 0});
  put_vec4(D, {0, 1, 0, 0});
  const struct {
    Vec4 p, want;
  } cases[] = {
      {{0.5f, 0.5f, 3, 0}, {0.5f, 0.5f, 0, 0}},  // over the inside: the projection
      {{0.5f, -1, 0, 0}, {0.5f, 0, 0, 0}},       // first edge
      {{2, 0.5f, 0, 0}, {1, 0.5f, 0, 0}},        // second edge
      {{3, -1, 0, 0}, {1, 0, 0, 5}},             // beyond B: B's whole quadword
  };
  for (const auto& k : cases) {
    put_vec4(P, k.p);
    call<void>(0x147450, P, A, B, C, D, OUT);
    Vec4 v = get_vec4(OUT);
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(v[i], k.want[i], 1e-5f) << k.p[0] << " " << k.p[1];
    // The fourth component is checked just for the corner case, where B is copied with its w of 5.
    if (k.want[3] != 0) {
      EXPECT_EQ(v[3], k.want[3]);
    }
  }
}

}  // namespace ctrl_kernels_test
}  // namespace paths_test
