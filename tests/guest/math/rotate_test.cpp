/*
 * Checks the guest routines that rotate, scale and translate a 4x4 matrix in place, called by
 * their guest addresses. A test plants a matrix and any axis or vector in guest memory, makes the
 * call and reads the matrix back, so it must be planted again wherever an earlier change should
 * not carry over. Expected values use the guest's approximate sine and cosine, not the exact ones,
 * which is why many comparisons can demand equality.
 */
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "tests/guest/math/math_test_data.h"
#include "tests/support/guest_fixture.h"

namespace rotate_test {

using math_test::IDENTITY;
using math_test::SAMPLE;

using test::Mat4;
using test::Vec4;

constexpr u32 M = 0x100000, AXIS = 0x100100, V = 0x100200;

// Rows are the basis vectors and row 3 is the translation. The plain forms multiply on the right
// (M * R), so they act on columns and reach row 3; the PRE forms multiply on the left (R * M),
// combine rows 0 to 2 and leave row 3 alone when rotating or scaling.
constexpr u32 ROTATE_AXIS = 0x1b2f00, PREROTATE_AXIS = 0x1b32a0;
constexpr u32 ROTATE_X = 0x1b3650, ROTATE_Y = 0x1b3980, ROTATE_Z = 0x1b3cb0;
constexpr u32 PREROTATE_X = 0x1b4f40, PREROTATE_Y = 0x1b5280, PREROTATE_Z = 0x1b55b0;
constexpr u32 ROTATE_EULER = 0x1b3fe0, PREROTATE_EULER = 0x1b58f0;
constexpr u32 SCALE = 0x1b6120, PRESCALE = 0x1b6180, TRANSLATE = 0x1b61d0, TRANSLATE_V = 0x1b6210;
constexpr u32 PRETRANSLATE = 0x1b6230, PRETRANSLATE_V = 0x1b6280;

constexpr f32 C0 = 0.99999768f;  // the approximate cosine of 0 and sine of pi/2

class Rotation : public test::GuestTest {
 protected:
  // Fits only entries that take a matrix address and one angle. Planting `start` on every call
  // keeps successive results from building on each other.
  Mat4 rotated(u32 entry, const Mat4& start, f32 angle) {
    put_mat4(M, start);
    call<u32>(entry, M, angle);
    return get_mat4(M);
  }
};

TEST_F(Rotation, ZeroAngleIsNotQuiteIdentity) {
  Mat4 got = rotated(ROTATE_X, SAMPLE, 0.0f);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(got[r][0], SAMPLE[r][0]);
    EXPECT_EQ(got[r][1], SAMPLE[r][1] * C0);
    EXPECT_EQ(got[r][2], SAMPLE[r][2] * C0);
    EXPECT_EQ(got[r][3], SAMPLE[r][3]);
  }
  put_mat4(M, IDENTITY);
  put_vec4(AXIS, {0, 0, 1, 0});
  call<u32>(ROTATE_AXIS, M, AXIS, 0.0f);
  got = get_mat4(M);
  // The axis form adds (1 - c) * a * a to the cosine on the diagonal. For the z axis that brings
  // [2][2] back to C0 + t = 1, while x and y keep the bare C0.
  f32 t = 1.0f - C0;
  EXPECT_NEAR(t, 0.0000023f, 1e-7f);
  EXPECT_EQ(got[0], (Vec4{C0, 0, 0, 0}));
  EXPECT_EQ(got[1], (Vec4{0, C0, 0, 0}));
  EXPECT_EQ(got[2], (Vec4{0, 0, C0 + t, 0}));
  EXPECT_EQ(got[3], (Vec4{0, 0, 0, 1}));
}

TEST_F(Rotation, QuarterTurnAndOppositeAngles) {
  Mat4 got = rotated(ROTATE_Z, IDENTITY, 1.5707964f);
  EXPECT_EQ(got[0], (Vec4{0, C0, 0, 0}));
  EXPECT_EQ(got[1], (Vec4{-C0, 0, 0, 0}));
  EXPECT_EQ(got[2], (Vec4{0, 0, 1, 0}));
  // Comparing bits also rules out -0, which the float comparison above would accept.
  EXPECT_EQ(f32_bits(got[0][0]), 0u);  // the cosine is exactly 0

  // about the axis (0, 0, 1): (1, 0, 0) turns to (0, s, 0)
  put_mat4(M, IDENTITY);
  put_vec4(AXIS, {0, 0, 1, 0});
  call<u32>(ROTATE_AXIS, M, AXIS, 1.5707964f);
  EXPECT_EQ(get_mat4(M)[0], (Vec4{0, C0, 0, 0}));

  // The approximations are not exactly odd and even: the sines of 1 and -1 differ in the last
  // digits, so each sign has its own expected values.
  struct Case {
    f32 angle, s, c;
  } cases[] = {{1.0f, 0.84156001f, 0.54037696f}, {-1.0f, -0.84156013f, 0.54037708f}};
  for (const auto& k : cases) {
    got = rotated(ROTATE_X, IDENTITY, k.angle);
    EXPECT_EQ(got[1], (Vec4{0, k.c, k.s, 0})) << k.angle;
    EXPECT_EQ(got[2], (Vec4{0, -k.s, k.c, 0})) << k.angle;
  }
  // the plain form turns the translation too
  Mat4 moved = IDENTITY;
  moved[3] = {1, 0, 0, 1};
  got = rotated(ROTATE_Z, moved, 1.5707964f);
  EXPECT_EQ(got[3], (Vec4{0, C0, 0, 1}));
}

// Applied to the identity, either order gives R itself.
TEST_F(Rotation, BothOrdersOnIdentityGiveR) {
  // Unit length, since 0.2304 + 0.36 + 0.4096 = 1, with no component zero, so every term of the
  // axis formula counts.
  put_vec4(AXIS, {0.48f, 0.6f, 0.64f, 0});
  struct Pair {
    u32 plain, pre;
  } pairs[] = {{ROTATE_X, PREROTATE_X}, {ROTATE_Y, PREROTATE_Y}, {ROTATE_Z, PREROTATE_Z}};
  for (f32 angle : {0.3f, -2.0f, 4.0f}) {
    for (const auto& p : pairs)
      EXPECT_EQ(rotated(p.plain, IDENTITY, angle), rotated(p.pre, IDENTITY, angle)) << p.plain;
    put_mat4(M, IDENTITY);
    call<u32>(ROTATE_AXIS, M, AXIS, angle);
    Mat4 plain = get_mat4(M);
    put_mat4(M, IDENTITY);
    call<u32>(PREROTATE_AXIS, M, AXIS, angle);
    EXPECT_EQ(get_mat4(M), plain);
    put_mat4(M, IDENTITY);
    call<u32>(ROTATE_EULER, M, angle, 0.5f, -0.25f);
    plain = get_mat4(M);
    put_mat4(M, IDENTITY);
    call<u32>(PREROTATE_EULER, M, angle, 0.5f, -0.25f);
    EXPECT_EQ(get_mat4(M), plain);
  }
}

TEST_F(Rotation, EulerIsXThenYThenZ) {
  const f32 x = 0.4f, y = -0.7f, z = 1.1f;
  put_mat4(M, IDENTITY);
  call<u32>(ROTATE_EULER, M, x, y, z);
  Mat4 e = get_mat4(M);
  f32 sy = guest::math_sin_approx(y), cy = guest::math_cos_approx(y);
  f32 sz = guest::math_sin_approx(z), cz = guest::math_cos_approx(z);
  // The x angle drops out of row 0: X leaves (1, 0, 0) as it is, Y makes it (cy, 0, -sy), and Z
  // turns that into (cy * cz, cy * sz, -sy).
  EXPECT_EQ(e[0], (Vec4{cy * cz, cy * sz, -sy, 0}));
  put_mat4(M, IDENTITY);
  call<u32>(ROTATE_X, M, x);
  call<u32>(ROTATE_Y, M, y);
  call<u32>(ROTATE_Z, M, z);
  Mat4 seq = get_mat4(M);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(e[r][k], seq[r][k], 2e-7f) << r << k;
  // pre form on a translated matrix: the translation stays, the rotation comes first
  Mat4 t = IDENTITY;
  t[3] = {5, 6, 7, 1};
  put_mat4(M, t);
  call<u32>(PREROTATE_EULER, M, x, y, z);
  Mat4 pre = get_mat4(M);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(pre[r], e[r]);
  EXPECT_EQ(pre[3], (Vec4{5, 6, 7, 1}));
}

TEST_F(Rotation, ScaleAndTranslate) {
  put_mat4(M, SAMPLE);
  call<u32>(SCALE, M, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(get_mat4(M), SAMPLE);
  // Works on SAMPLE without planting it again, because the unit scale just before left it
  // unchanged.
  call<u32>(SCALE, M, 2.0f, 3.0f, -1.0f);
  Mat4 got = get_mat4(M);
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(got[r], (Vec4{SAMPLE[r][0] * 2, SAMPLE[r][1] * 3, -SAMPLE[r][2], SAMPLE[r][3]}));

  put_mat4(M, SAMPLE);
  call<u32>(PRESCALE, M, 2.0f, 3.0f, -1.0f);
  got = get_mat4(M);
  const f32 f[3] = {2, 3, -1};
  // Each factor multiplies a whole row, its fourth element included, unlike the plain form, which
  // skips column 3.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[r][k], SAMPLE[r][k] * f[r]);
  EXPECT_EQ(got[3], SAMPLE[3]);

  put_mat4(M, SAMPLE);
  call<u32>(TRANSLATE, M, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(get_mat4(M)[3], (Vec4{11, -18, 33, 1}));
  EXPECT_EQ(get_mat4(M)[0], SAMPLE[0]);

  put_mat4(M, IDENTITY);
  call<u32>(PRETRANSLATE, M, 4.0f, 5.0f, 6.0f);
  EXPECT_EQ(get_mat4(M), (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}}));

  // vector forms: w ignored, and a row of the matrix itself is read before the write
  put_mat4(M, SAMPLE);
  put_vec4(V, {1, 2, 3, 99});
  call<u32>(TRANSLATE_V, M, V);
  EXPECT_EQ(get_mat4(M)[3], (Vec4{11, -18, 33, 1}));
  put_mat4(M, SAMPLE);
  // M + 48 is row 3 itself (three rows of 16 bytes come before it), so (10, -20, 30) is added to
  // itself and w stays 1.
  call<u32>(TRANSLATE_V, M, M + 48);
  EXPECT_EQ(get_mat4(M)[3], (Vec4{20, -40, 60, 1}));
  put_mat4(M, IDENTITY);
  put_vec4(V, {4, 5, 6, 99});
  call<u32>(PRETRANSLATE_V, M, V);
  EXPECT_EQ(get_mat4(M)[3], (Vec4{4, 5, 6, 1}));
  Mat4 shifted = IDENTITY;
  shifted[3] = {1, 2, 3, 1};
  put_mat4(M, shifted);
  call<u32>(PRETRANSLATE_V, M, M + 48);
  EXPECT_EQ(get_mat4(M)[3], (Vec4{2, 4, 6, 1}));
}

}  // namespace rotate_test
