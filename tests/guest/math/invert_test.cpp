/*
 * Checks the guest's matrix inverses and its perspective and look-at builders, all called by
 * address. The inverses work in place, so a test writes the input again before multiplying it by
 * its inverse and comparing the product with the identity. Cases with zero divisors or zero axes
 * check that results stay finite.
 */
#include <cmath>

#include "tests/guest/math/math_test_data.h"
#include "tests/support/guest_fixture.h"

namespace invert_test {

using math_test::IDENTITY;
using test::Mat4;
using test::Vec4;

// GeneralInverse also uses M + 0x100 for a matrix, the same memory as EYE, TARGET and UP, so one
// test can't hold both.
constexpr u32 M = 0x100000, EYE = 0x100100, TARGET = 0x100110, UP = 0x100120;
constexpr u32 PERSPECTIVE = 0x1b62b0, INVERT_RIGID = 0x1b6390, INVERT = 0x1b6420, LOOK_AT = 0x1b67b0;
constexpr u32 MUL = 0x1b2db0;

class Inversion : public test::GuestTest {
 protected:
  // Comparing bits tells -0 from +0, which == treats as equal.
  void expect_bits(const Mat4& got, const Mat4& want, const char* what) {
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f32_bits(got[r][k]), f32_bits(want[r][k])) << what << " m" << r << k;
  }
};

TEST_F(Inversion, RigidInverse) {
  put_mat4(M, IDENTITY);
  call<u32>(INVERT_RIGID, M);
  EXPECT_EQ(get_mat4(M), IDENTITY);

  Mat4 shift = {{{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}, {1, 2, 3, 1}}};  // w lanes not read
  put_mat4(M, shift);
  call<u32>(INVERT_RIGID, M);
  EXPECT_EQ(get_mat4(M), (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}}}));

  // a rotation plus translation: twice gives it back, once composes to the identity
  const Mat4 rigid = {{{0.6f, 0.8f, 0, 0}, {0, 0, 1, 0}, {0.8f, -0.6f, 0, 0}, {4, -5, 6, 1}}};
  put_mat4(M, rigid);
  call<u32>(INVERT_RIGID, M);
  // The new translation is minus the dot product of (4, -5, 6) with each row of the rotation:
  // (1.6, -6, -6.2).
  Mat4 inv = get_mat4(M);
  put_mat4(M, rigid);
  put_mat4(M + 0x200, inv);
  call<u32>(MUL, M, M + 0x200);
  Mat4 prod = get_mat4(M);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(prod[r][k], IDENTITY[r][k], 1e-6f) << r << k;
  put_mat4(M, inv);
  call<u32>(INVERT_RIGID, M);
  Mat4 back = get_mat4(M);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[r][k], rigid[r][k], 1e-6f) << r << k;
}

TEST_F(Inversion, GeneralInverse) {
  put_mat4(M, IDENTITY);
  call<u32>(INVERT, M);
  expect_bits(get_mat4(M), IDENTITY, "identity");

  // a permutation: row exchanges, then the column exchanges in reverse order
  Mat4 perm = {{{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}}};
  // The inverse of a permutation is its transpose, so the comparison can be exact.
  put_mat4(M, perm);
  call<u32>(INVERT, M);
  Mat4 got = get_mat4(M);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[r][k], perm[k][r]) << r << k;

  // with scale and shear
  Mat4 a = {{{2, 1, 0, 0}, {0, 3, 0.5f, 0}, {1, 0, 4, 0}, {7, -8, 9, 1}}};
  put_mat4(M, a);
  call<u32>(INVERT, M);
  put_mat4(M + 0x100, a);
  call<u32>(MUL, M + 0x100, M);
  Mat4 prod = get_mat4(M + 0x100);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(prod[r][k], IDENTITY[r][k], 1e-5f) << r << k;

  // singular: finite garbage, no fault
  Mat4 singular = {{{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {9, 1, 2, 3}}};
  put_mat4(M, singular);
  call<u32>(INVERT, M);
  // An exponent field of all ones means infinity or NaN, so this accepts any finite value.
  for (const auto& row : get_mat4(M))
    for (f32 v : row) EXPECT_NE(f32_bits(v) & 0x7f800000, 0x7f800000u);
}

TEST_F(Inversion, Perspective) {
  put_mat4(M, math_test::SAMPLE);
  // SAMPLE has no zero element, so the zeros checked below must have been written by this call.
  call<u32>(PERSPECTIVE, M, 1.5707964f, 1.0f, 1.0f, 1.0f, 10000.0f);
  Mat4 p = get_mat4(M);
  EXPECT_NEAR(p[0][0], 1.0f, 1e-6f);
  EXPECT_EQ(p[1][1], p[0][0]);
  EXPECT_EQ(p[2][2], 10000.0f / 9999.0f);
  EXPECT_EQ(p[2][3], 1.0f);
  // This puts depth in 0 to 1 after the divide by w = z: z = 1 gives 0, and z = 10000 gives 10000
  // / 10000 = 1.
  EXPECT_EQ(p[3][2], -(10000.0f / 9999.0f));
  EXPECT_EQ(p[3][3], 0.0f);
  for (auto [r, k] : {std::pair{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 0}, {3, 1}})
    EXPECT_EQ(p[r][k], 0.0f) << r << k;
  // divisor 0 and far == near saturate; a zero angle gives the largest reciprocal
  call<u32>(PERSPECTIVE, M, 0.0f, 0.0f, 2.0f, 5.0f, 5.0f);
  p = get_mat4(M);
  EXPECT_EQ(p[0][0], 3.4028235e38f);
  EXPECT_EQ(p[1][1], 3.4028235e38f);
  EXPECT_EQ(p[2][2], 3.4028235e38f);
}

TEST_F(Inversion, LookAt) {
  put_vec4(EYE, {0, 0, 0, 1});
  put_vec4(TARGET, {0, 1, 0, 1});
  put_vec4(UP, {0, 0, 1, 0});
  put_mat4(M, math_test::SAMPLE);
  call<u32>(LOOK_AT, M, EYE, TARGET, UP);
  Mat4 want = IDENTITY;
  // The translation is the negated projection of the eye on the axes, so an eye at the origin
  // gives -0 and the bit comparison needs that sign.
  want[3] = {-0.0f, -0.0f, -0.0f, 1};
  expect_bits(get_mat4(M), want, "look along +y");

  put_vec4(EYE, {0, -5, 0, 1});
  call<u32>(LOOK_AT, M, EYE, TARGET, UP);
  want[3] = {-0.0f, 5, -0.0f, 1};
  expect_bits(get_mat4(M), want, "from -5");

  // target = eye: zero axes, finite
  put_vec4(TARGET, {0, -5, 0, 1});
  call<u32>(LOOK_AT, M, EYE, TARGET, UP);
  Mat4 got = get_mat4(M);
  EXPECT_EQ(got[0], (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(got[3][3], 1.0f);
}

}  // namespace invert_test
