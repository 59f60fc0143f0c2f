/*
 * Checks the guest's basic matrix routines by address: products, sums, scaling, transposes, axis
 * setters, orthonormalizing and point transforms. Inputs go into guest memory at A, B and V, and
 * results are read from the destination, which for many routines is also a source. Many checks
 * compare bits, because rounding order and the sign of zero are part of the expected result. The
 * last test needs no guest memory and calls the approximate trigonometric functions directly.
 */
#include <cfloat>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "tests/guest/math/math_test_data.h"
#include "tests/support/guest_fixture.h"

namespace matrix_test {

using math_test::IDENTITY;
using math_test::SAMPLE;

using test::Mat4;
using test::Vec4;

constexpr u32 A = 0x100000, B = 0x100100, V = 0x100200, OUT = 0x100300;

class MatrixCore : public test::GuestTest {
 protected:
  void expect_bits(const Mat4& got, const Mat4& want, const char* what) {
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f32_bits(got[r][k]), f32_bits(want[r][k])) << what << " m" << r << k;
  }
  void expect_bits(const Vec4& got, const Vec4& want, const char* what) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f32_bits(got[k]), f32_bits(want[k])) << what << " lane " << k;
  }
  // Float sums depend on their order, so the terms are added from row 0 of b to row 3, as a
  // bit-exact comparison requires. The result is built in a separate matrix, so a and b may be the
  // same.
  static Mat4 product(const Mat4& a, const Mat4& b) {  // the library's accumulation order
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) {
        f32 acc = b[0][k] * a[i][0];
        acc = acc + b[1][k] * a[i][1];
        acc = acc + b[2][k] * a[i][2];
        r[i][k] = acc + b[3][k] * a[i][3];
      }
    return r;
  }
};


TEST_F(MatrixCore, IdentityAndProducts) {
  call<u32>(0x1b2d00, A);
  EXPECT_EQ(get_mat4(A), IDENTITY);

  // A * A, both entry addresses, and the pre form with the same matrix
  for (u32 entry : {0x1b2db0u, 0x1b2d30u, 0x1b2e80u}) {
    put_mat4(A, SAMPLE);
    // Destination and source are the same matrix here, so a routine that overwrote elements it
    // still had to read would fail.
    call<u32>(entry, A, A);
    expect_bits(get_mat4(A), product(SAMPLE, SAMPLE), "square");
  }
  // A * B and B * A
  Mat4 other = {{{1, 2, 3, 4}, {-1, 0.5f, 0.25f, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}}};
  put_mat4(A, SAMPLE);
  put_mat4(B, other);
  // This entry puts the first matrix on the left, A = A * B. The one at 0x1b2e80 puts it on the
  // right, A = B * A, and both store into the first argument.
  call<u32>(0x1b2db0, A, B);
  expect_bits(get_mat4(A), product(SAMPLE, other), "A*B");
  put_mat4(A, SAMPLE);
  call<u32>(0x1b2e80, A, B);
  expect_bits(get_mat4(A), product(other, SAMPLE), "B*A");

  // identity in either order returns the matrix, with a negative zero made positive
  Mat4 with_neg_zero = SAMPLE;
  with_neg_zero[1][2] = -0.0f;
  Mat4 expected = with_neg_zero;
  // The element is a sum of four products, and -0 added to a +0 term gives +0.
  expected[1][2] = 0.0f;
  for (u32 entry : {0x1b2db0u, 0x1b2e80u}) {
    put_mat4(A, with_neg_zero);
    put_mat4(B, IDENTITY);
    call<u32>(entry, A, B);
    expect_bits(get_mat4(A), expected, "times identity");
    put_mat4(A, IDENTITY);
    put_mat4(B, with_neg_zero);
    call<u32>(entry, B, A);
    expect_bits(get_mat4(B), expected, "identity times");
  }
}

TEST_F(MatrixCore, Mat3ProductLeavesTranslationAndW) {
  Mat4 a = SAMPLE;
  // The 9s and the last row are values that must not show up in the result. The 3x3 part turns a
  // row (x, y, z) into (-y, x, 2z).
  Mat4 b = {{{0, 1, 0, 9}, {-1, 0, 0, 9}, {0, 0, 2, 9}, {100, 200, 300, 9}}};
  put_mat4(A, a);
  put_mat4(B, b);
  call<u32>(0x1b2e30, A, B);
  Mat4 got = get_mat4(A);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(got[r][0], -a[r][1]);
    EXPECT_EQ(got[r][1], a[r][0]);
    EXPECT_EQ(got[r][2], 2 * a[r][2]);
    EXPECT_EQ(f32_bits(got[r][3]), f32_bits(a[r][3]));
  }
  EXPECT_EQ(got[3], a[3]);
}

TEST_F(MatrixCore, SetAddScaleTranspose) {
  // sixteen floats: eight in f12..f19, eight on the stack 8 bytes apart
  u32 sp = reg_u32(ctx, R_SP);
  for (u32 i = 0; i < 8; ++i) put_f32(sp + 8 * i, f32(20 + i));
  EXPECT_EQ(call<u32>(0x1b2060, A, 0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f), A);
  EXPECT_EQ(get_mat4(A), (Mat4{{{0, 1, 2, 3}, {4, 5, 6, 7}, {20, 21, 22, 23}, {24, 25, 26, 27}}}));

  put_mat4(B, SAMPLE);
  call<u32>(0x1b20d0, OUT, A, B);
  Mat4 sum = get_mat4(OUT);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sum[r][k], get_mat4(A)[r][k] + SAMPLE[r][k]);

  for (u32 entry : {0x1b2130u, 0x1b2190u}) {
    // The identity left in OUT shows that the old contents do not enter the result: an
    // accumulating routine would be off by 1 on the diagonal.
    put_mat4(OUT, IDENTITY);
    call<u32>(entry, OUT, B, -2.0f);
    Mat4 m = get_mat4(OUT);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(m[r][k], SAMPLE[r][k] * -2.0f);
  }

  // transpose moves all sixteen, twice is the start bit for bit
  Mat4 odd = SAMPLE;
  // The transpose has to move bits unchanged, so the sign of this zero must survive.
  odd[2][3] = -0.0f;
  put_mat4(A, odd);
  call<u32>(0x1b2ba0, A);
  Mat4 t = get_mat4(A);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f32_bits(t[r][k]), f32_bits(odd[k][r]));
  call<u32>(0x1b2ba0, A);
  expect_bits(get_mat4(A), odd, "transpose twice");
}

TEST_F(MatrixCore, AxesAndRows) {
  put_mat4(A, SAMPLE);
  // The w lanes of 40, 50 and 60 separate the two setters: the first keeps the matrix's own w
  // lanes, the second copies these.
  put_vec4(V, {1, 2, 3, 40});
  put_vec4(V + 16, {4, 5, 6, 50});
  put_vec4(V + 32, {7, 8, 9, 60});
  call<u32>(0x1b2a90, A, V, V + 16, V + 32);
  Mat4 m = get_mat4(A);
  EXPECT_EQ(m[0], (Vec4{1, 2, 3, SAMPLE[0][3]}));
  EXPECT_EQ(m[1], (Vec4{4, 5, 6, SAMPLE[1][3]}));
  EXPECT_EQ(m[2], (Vec4{7, 8, 9, SAMPLE[2][3]}));
  EXPECT_EQ(m[3], SAMPLE[3]);

  put_mat4(A, SAMPLE);
  call<u32>(0x1b2ad0, A, V, V + 16, V + 32);
  m = get_mat4(A);
  EXPECT_EQ(m[0], (Vec4{1, 2, 3, 40}));
  EXPECT_EQ(m[2], (Vec4{7, 8, 9, 60}));
  EXPECT_EQ(m[3], SAMPLE[3]);
  // rows read one by one: a source that is an earlier row of the result sees the new row
  put_mat4(A, SAMPLE);
  call<u32>(0x1b2ad0, A, V, A, A + 16);
  m = get_mat4(A);
  // Row 0 becomes V, row 1 then copies the new row 0, and row 2 copies the new row 1, so all three
  // equal V.
  EXPECT_EQ(m[1], (Vec4{1, 2, 3, 40}));
  EXPECT_EQ(m[2], (Vec4{1, 2, 3, 40}));
}

TEST_F(MatrixCore, Orthonormalize) {
  // Row 0 sets the reference direction and is only scaled. Row 1 loses its 0.5 along row 0,
  // leaving (0, 3, 0), and is scaled to length 1. The w lanes and the last row stay.
  Mat4 m = {{{2, 0, 0, 7}, {0.5f, 3, 0, 8}, {0, 0, 5, 9}, {1, 2, 3, 4}}};
  put_mat4(A, m);
  call<u32>(0x1b2c10, A);
  Mat4 got = get_mat4(A);
  expect_bits(got, {{{1, 0, 0, 7}, {0, 1, 0, 8}, {0, 0, 1, 9}, {1, 2, 3, 4}}}, "orthonormal");
}

TEST_F(MatrixCore, FromDirectionAndUp) {
  struct Case {
    // Neither vector has to be of unit length, nor up perpendicular to dir. In the second case dir
    // (0, 2, 0) becomes row 1 as (0, 1, 0), and up (0, 0.5, 3) loses its y part to give row 2 as
    // (0, 0, 1).
    Vec4 dir, up;
  } cases[] = {{{0, 1, 0, 0}, {0, 0, 1, 0}}, {{0, 2, 0, 5}, {0, 0.5f, 3, 0}}};
  for (const auto& k : cases) {
    put_mat4(A, SAMPLE);
    put_vec4(V, k.dir);
    put_vec4(V + 16, k.up);
    u32 sp = reg_u32(ctx, R_SP);
    call<u32>(0x1b2af0, A, V, V + 16);
    expect_bits(get_mat4(A), IDENTITY, "from dir up");
    // The routine must leave the stack pointer as it found it.
    EXPECT_EQ(reg_u32(ctx, R_SP), sp);
  }
  // up along the direction: the side and third axes vanish
  put_vec4(V, {0, 0, 3, 0});
  put_vec4(V + 16, {0, 0, 1, 0});
  call<u32>(0x1b2af0, A, V, V + 16);
  Mat4 got = get_mat4(A);
  // The cross product of parallel vectors is zero, and normalizing it has to give zeros, not NaN.
  EXPECT_EQ(got[0], (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(got[1], (Vec4{0, 0, 1, 0}));
  EXPECT_EQ(got[2], (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(got[3], (Vec4{0, 0, 0, 1}));
}

TEST_F(MatrixCore, TransformPointPerspective) {
  put_mat4(A, IDENTITY);
  // The input w is ignored and taken as 1, so both values give the same point.
  for (f32 w : {0.0f, 5.0f}) {
    put_vec4(V, {3, -4, 5, w});
    call<u32>(0x1b2cc0, OUT, A, V);
    EXPECT_EQ(get_vec4(OUT), (Vec4{3, -4, 5, 1}));
  }
  // w' = z: the divide by a +0 or -0 w' saturates with its sign
  Mat4 proj = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}}};
  put_mat4(A, proj);
  put_vec4(V, {2, -3, 4, 1});
  call<u32>(0x1b2cc0, OUT, A, V);
  // x, y and z are divided by w' = 4, while the w lane holds w' itself, undivided.
  EXPECT_EQ(get_vec4(OUT), (Vec4{0.5f, -0.75f, 1, 4}));
  put_vec4(V, {2, -3, 0, 1});
  call<u32>(0x1b2cc0, OUT, A, V);
  EXPECT_EQ(get_vec4(OUT), (Vec4{FLT_MAX, -FLT_MAX, 0, 0}));
  // every term of w' a negative zero: w' = -0 and Q = -FLT_MAX
  proj = {{{1, 0, 0, -0.0f}, {0, 1, 0, -0.0f}, {0, 0, 1, 1}, {0, 0, 0, -0.0f}}};
  put_mat4(A, proj);
  // x and y must be positive: a negative one times -0 would give +0, and a single +0 term makes
  // the whole sum +0.
  put_vec4(V, {2, 3, -0.0f, 1});
  call<u32>(0x1b2cc0, OUT, A, V);
  Vec4 got = get_vec4(OUT);
  EXPECT_EQ(got[0], -FLT_MAX);
  EXPECT_EQ(got[1], -FLT_MAX);
  // Only the bits show the sign, since -0 == +0.
  EXPECT_EQ(f32_bits(got[3]), 0x80000000u);
}

TEST(MathApprox, SineCosineArcsineArctangent) {
  // The expected values are the approximations' own results, not the exact ones: the sine of pi/2
  // is 0.99999768, and the arcsine of 0 is not 0. An arcsine argument of 2 gives the same result
  // as 1.
  struct Case {
    const char* name;
    f32 got, want;
  } cases[] = {
      {"sin 0", guest::math_sin_approx(0.0f), 0.0f},
      {"sin pi/2", guest::math_sin_approx(guest::MATH_HALF_PI), 0.99999768f},
      {"sin -pi/2", guest::math_sin_approx(-guest::MATH_HALF_PI), -0.99999756f},
      {"cos 0", guest::math_cos_approx(0.0f), 0.99999768f},
      {"sin 10", guest::math_sin_approx(10.0f), -0.54409683f},
      {"asin 0", guest::math_asin_approx(0.0f), 0.000067591667f},
      {"asin 1", guest::math_asin_approx(1.0f), guest::MATH_HALF_PI},
      {"asin 2", guest::math_asin_approx(2.0f), guest::MATH_HALF_PI},
      {"acos 1", guest::math_acos_approx(1.0f), 0.0f},
      {"acos -1", guest::math_acos_approx(-1.0f), guest::MATH_PI},
      {"atan2 0 1", guest::math_atan2_approx(0, 1), 0.0f},
      {"atan2 1 0", guest::math_atan2_approx(1, 0), guest::MATH_HALF_PI},
      {"atan2 0 -1", guest::math_atan2_approx(0, -1), -guest::MATH_PI},
      {"atan2 1 1", guest::math_atan2_approx(1, 1), 0.78540963f},
      {"atan2 -1 1", guest::math_atan2_approx(-1, 1), -0.78538674f},
      {"atan2 0 0", guest::math_atan2_approx(0, 0), 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(f32_bits(c.got), f32_bits(c.want)) << c.name << " " << c.got;
}

}  // namespace matrix_test
