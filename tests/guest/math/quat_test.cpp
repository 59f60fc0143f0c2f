#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/math/math_test_data.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/vu0_pages.h"

namespace quat_test {

using math_test::IDENTITY;
using test::Mat4;
using test::Vec4;

constexpr u32 TO_EULER = 0x1b21f0, TO_EULER_2 = 0x1b2640, TO_AXIS_ANGLE = 0x1b6930;
constexpr u32 QUAT_TO_EULER = 0x1b6af0, QUAT_TO_MAT4 = 0x1b6b30, MAT4_TO_QUAT = 0x1b6b60;
constexpr u32 FROM_AXIS_ANGLE = 0x1b6db0, FROM_EULER = 0x1b7040, NORMALIZE = 0x1b70a0;
constexpr u32 BLEND = 0x1b70d0, BLEND_NORMALIZE = 0x1b7100, SLERP = 0x1b7130, COPY3 = 0x1b7160;
constexpr u32 AXIS_NEXT = 0x35cc20;
constexpr u32 Q1 = 0x100000, Q2 = 0x100010, OUT = 0x100020, F = 0x100030, M = 0x100100;

f32 lane(const GuestContext& c, int r, int i) { return c.vf[r].f[i]; }

constexpr u64 QUAT_P5 = test::VU0_QUAT_P5, QUAT_P5_EMPTY_HEAD = 0xeed3c875212707ed;
// Where each VU0 routine ends (the pc after its last pair).
constexpr u32 END_TO_ROWS = 489, END_BLEND_NEGATIVE = 395, END_BLEND_NORMALIZE = 419, END_SLERP = 474;

class Quaternion : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    vu_page_table_use(nullptr, 0);
    load_vu0_routines(QUAT_P5);
    put_words(AXIS_NEXT, {1, 2, 0});
  }
  void load_vu0_routines(u64 page5) { ASSERT_TRUE(test::load_vu0_quat_pages(page5)); }
  u32 vu0_end_pc() const { return ctx.vi[VU_REG_TPC]; }
};

TEST_F(Quaternion, MatrixToQuaternion) {
  struct Case {
    const char* name;
    Mat4 m;
    Vec4 q;
  } cases[] = {
      {"identity", IDENTITY, {0, 0, 0, 1}},
      {"half turn about z", {{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, {0, 0, 1, 0}},
      {"half turn about x", {{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}}, {1, 0, 0, 0}},
      // trace exactly 0 takes the diagonal branch: x = sqrt(3) / 2, w = 0
      {"trace 0", {{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}}, {std::sqrt(3.0f) * 0.5f, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    put_mat4(M, k.m);
    call<u32>(MAT4_TO_QUAT, OUT, M);
    EXPECT_EQ(get_vec4(OUT), k.q) << k.name;
  }
  // the successor table is read from the game's data each time; values past the axes are held
  put_words(AXIS_NEXT, {9, 9, 9});
  put_mat4(M, cases[1].m);
  call<u32>(MAT4_TO_QUAT, OUT, M);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 0}));
}

TEST_F(Quaternion, QuaternionToMatrixRunsTheMicroprogram) {
  put_vec4(Q1, {0, 0, 0, 1});
  put_mat4(M, math_test::SAMPLE);
  call<u32>(QUAT_TO_MAT4, Q1, M);
  EXPECT_EQ(vu0_end_pc(), END_TO_ROWS);  // the routine at 0xed0 ran to its end
  EXPECT_EQ(get_mat4(M), IDENTITY);

  put_vec4(Q1, {0, 0, 0.70710677f, 0.70710677f});
  call<u32>(QUAT_TO_MAT4, Q1, M);
  Mat4 m = get_mat4(M);
  const Vec4 r0 = {0, -1, 0, 0}, r1 = {1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(m[0][i], r0[i], 1e-6f);
    EXPECT_NEAR(m[1][i], r1[i], 1e-6f);
  }

  // round trips through the conversions
  put_vec4(F, {0.3f, -0.4f, 0.5f, 0});
  call<u32>(FROM_EULER, OUT, F);
  call<u32>(QUAT_TO_EULER, OUT, Q2);
  Vec4 e = get_vec4(Q2);
  EXPECT_NEAR(e[0], 0.3f, 3e-4f);
  EXPECT_NEAR(e[1], -0.4f, 3e-4f);
  EXPECT_NEAR(e[2], 0.5f, 3e-4f);
  EXPECT_EQ(e[3], 0.0f);
}

TEST_F(Quaternion, EulerAndAxisAngle) {
  for (u32 entry : {TO_EULER, TO_EULER_2}) {
    put_mat4(M, IDENTITY);
    call<u32>(entry, OUT, M);
    EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0.000067591667f, 0, 0}));
  }
  struct Case {
    Vec4 q;
    f32 angle;
    Vec4 axis;
  } cases[] = {{{0, 0, 0, 1}, 0.0f, {0, 0, 1, 0}},
               {{0, 0, 0, -1}, 0.0f, {0, 0, 1, 0}},
               {{1, 0, 0, 0}, 3.1414576f, {1, 0, 0, 0}},
               {{0, 3, 4, 0}, 3.1414576f, {0, 0.6f, 0.8f, 0}}};
  for (const auto& k : cases) {
    put_vec4(Q1, k.q);
    put_vec4(Q2, {9, 9, 9, 9});
    call<u32>(TO_AXIS_ANGLE, Q1, F, Q2);
    EXPECT_EQ(get_f32(F), k.angle) << k.q[3];
    Vec4 axis = get_vec4(Q2);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(axis[i], k.axis[i], 1e-7f) << k.q[3];
  }
  put_vec4(F, {0, 0, 1, 0});
  call<u32>(FROM_AXIS_ANGLE, OUT, F, 0.0f);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 0.99999768f}));
  // quaternion of a turn about z, through the microprogram: r0 = (cos a, -sin a)
  call<u32>(FROM_AXIS_ANGLE, OUT, F, 0.5f);
  call<u32>(QUAT_TO_MAT4, OUT, M);
  Mat4 m = get_mat4(M);
  EXPECT_NEAR(m[0][0], std::cos(0.5f), 1e-4f);
  EXPECT_NEAR(m[0][1], -std::sin(0.5f), 1e-4f);
}

TEST_F(Quaternion, NormalizeAndCopy) {
  put_vec4(Q1, {0, 0, 0, 2});
  call<u32>(NORMALIZE, Q1);
  EXPECT_EQ(get_vec4(Q1), (Vec4{0, 0, 0, 1}));
  put_vec4(Q1, {0, 0, 0, 0});
  call<u32>(NORMALIZE, Q1);
  EXPECT_EQ(get_vec4(Q1), (Vec4{0, 0, 0, 0}));
  put_vec4(Q1, {1, 2, 2, 4});
  call<u32>(NORMALIZE, Q1);
  EXPECT_EQ(get_vec4(Q1), (Vec4{0.2f, 0.4f, 0.4f, 0.8f}));

  put_vec4(Q1, {1, 2, 3, 4});
  put_vec4(Q2, {9, 9, 9, 9});
  EXPECT_EQ(call<u32>(COPY3, Q2, Q1), Q2);
  EXPECT_EQ(get_vec4(Q2), (Vec4{1, 2, 3, 9}));
}

TEST_F(Quaternion, InterpolationWrappers) {
  const Vec4 q1 = {0, 0, 0.6f, 0.8f}, q2 = {0, 0, -0.8f, -0.6f};  // negative dot product
  put_vec4(Q1, q1);
  put_vec4(Q2, q2);
  struct Case {
    u32 entry, end_pc;
    f32 q2w;  // the spherical routine leaves vf2 negated
  } cases[] = {{BLEND, END_BLEND_NEGATIVE, -0.6f},
               {BLEND_NORMALIZE, END_BLEND_NORMALIZE, -0.6f},
               {SLERP, END_SLERP, 0.6f}};
  for (const auto& k : cases) {
    call<u32>(k.entry, Q1, Q2, OUT, 0.25f);
    EXPECT_EQ(vu0_end_pc(), k.end_pc) << std::hex << k.entry;
    // the wrapper loaded q1 and q2 into vf1 and vf2 (and t into vf3.x, which the plain blend
    // keeps)
    EXPECT_EQ(lane(ctx, 1, 2), 0.6f);
    EXPECT_EQ(lane(ctx, 2, 3), k.q2w);
  }
  call<u32>(BLEND, Q1, Q2, OUT, 0.25f);
  EXPECT_EQ(lane(ctx, 3, 0), 0.25f);
  call<u32>(BLEND, Q1, Q2, OUT, 0.0f);
  EXPECT_EQ(get_vec4(OUT), q1);
  call<u32>(BLEND, Q1, Q2, OUT, 1.0f);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0.8f, 0.6f}));
  call<u32>(BLEND, Q1, Q2, OUT, 0.5f);  // not normalised: (1 - t) q1 - t q2, each product rounded
  const f32 z = 0.6f * 0.5f + 0.8f * 0.5f;
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, z, z}));
  put_vec4(Q1, {0, 0, 1.2f, 1.6f});
  call<u32>(BLEND_NORMALIZE, Q1, Q2, OUT, 0.0f);
  Vec4 n = get_vec4(OUT);
  EXPECT_NEAR(n[2], 0.6f, 1e-7f);
  EXPECT_NEAR(n[3], 0.8f, 1e-7f);
  put_vec4(Q1, q1);
  call<u32>(BLEND_NORMALIZE, Q1, Q2, OUT, 0.5f);
  n = get_vec4(OUT);
  EXPECT_NEAR(n[2], 0.70710677f, 1e-6f);
  EXPECT_NEAR(n[3], 0.70710677f, 1e-6f);
}

TEST_F(Quaternion, SphericalInterpolation) {
  // q1 and -q2 are turns about z by 2 atan(0.75) and 2 atan(4/3); the result turns a quarter of
  // the way from one to the other (the arc cosine is an approximation: about 1e-4)
  const Vec4 q1 = {0, 0, 0.6f, 0.8f}, q2 = {0, 0, -0.8f, -0.6f};
  put_vec4(Q1, q1);
  put_vec4(Q2, q2);
  call<u32>(SLERP, Q1, Q2, OUT, 0.25f);
  const double a1 = std::atan2(0.6, 0.8), a2 = std::atan2(0.8, 0.6), a = a1 + 0.25 * (a2 - a1);
  const Vec4 r = get_vec4(OUT);
  EXPECT_NEAR(r[2], std::sin(a), 2e-4);
  EXPECT_NEAR(r[3], std::cos(a), 2e-4);
  EXPECT_EQ(r[0], 0.0f);
  // nearly equal quaternions take the plain blend
  put_vec4(Q2, q1);
  call<u32>(SLERP, Q1, Q2, OUT, 0.25f);
  EXPECT_EQ(get_vec4(OUT), q1);
}

TEST_F(Quaternion, EitherPage5ImageGivesTheSameResults) {
  put_vec4(Q1, {0.1f, -0.3f, 0.5f, 0.8f});
  put_vec4(Q2, {0.7f, 0.1f, -0.1f, 0.7f});
  std::vector<Vec4> first;
  for (u64 page5 : {QUAT_P5, QUAT_P5_EMPTY_HEAD}) {
    load_vu0_routines(page5);
    std::vector<Vec4> got;
    for (u32 entry : {BLEND, BLEND_NORMALIZE, SLERP}) {
      call<u32>(entry, Q1, Q2, OUT, 0.3f);
      got.push_back(get_vec4(OUT));
    }
    if (first.empty())
      first = got;
    else
      EXPECT_EQ(got, first);
  }
}

// ---- the table-driven sine and cosine ----

using test::SINCOS_TABLE;
constexpr u32 ROTATE_X_VU0 = 0x1b4800, ROTATE_Y_VU0 = 0x1b4990, ROTATE_Z_VU0 = 0x1b4b10;
constexpr u32 FROM_EULER_VU0 = 0x1b4ca0, ROTATE_EULER = 0x1b3fe0;

class SinCosVu0 : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    test::plant_sincos_table();
  }
  std::pair<f32, f32> cossin(f32 a) {  // (C, S) as the single-axis routine left them
    put_mat4(M, IDENTITY);
    call<u32>(ROTATE_X_VU0, M, a);
    return {ctx.vf[12].f[0], ctx.vf[12].f[1]};
  }
};

TEST_F(SinCosVu0, PairAndSymmetry) {
  for (f32 a : {0.0f, 0.5f, 1.0f, 2.5f, 4.0f, 10.0f}) {
    auto [c, s] = cossin(a);
    EXPECT_NEAR(c, std::cos(a), 2e-5f) << a;
    EXPECT_NEAR(s, std::sin(a), 2e-5f) << a;
    auto [cn, sn] = cossin(-a);
    EXPECT_EQ(f32_bits(cn), f32_bits(c)) << a;  // C depends on |a| only
    EXPECT_NEAR(sn, -std::sin(a), 2e-5f) << a;
  }
}

TEST_F(SinCosVu0, RotationsFromThePair) {
  struct Case {
    u32 entry;
    int axis;
  } cases[] = {{ROTATE_X_VU0, 0}, {ROTATE_Y_VU0, 1}, {ROTATE_Z_VU0, 2}};
  for (const auto& k : cases) {
    put_mat4(M, IDENTITY);
    call<u32>(k.entry, M, 0.7f);
    f32 c = ctx.vf[12].f[0], s = ctx.vf[12].f[1];
    Mat4 want = IDENTITY;
    int a = (k.axis + 1) % 3, b = (k.axis + 2) % 3;  // Rx: (y, z), Ry: (z, x), Rz: (x, y)
    want[a][a] = c, want[a][b] = s, want[b][a] = -s, want[b][b] = c;
    EXPECT_EQ(get_mat4(M), want) << k.axis;
  }
  // from_euler ignores the old contents and matches the scalar Euler rotation closely
  put_mat4(M, math_test::SAMPLE);
  call<u32>(FROM_EULER_VU0, M, 0.3f, -0.6f, 1.2f);
  Mat4 e = get_mat4(M);
  EXPECT_EQ(e[3], (Vec4{0, 0, 0, 1}));
  put_mat4(M + 0x100, IDENTITY);
  call<u32>(ROTATE_EULER, M + 0x100, 0.3f, -0.6f, 1.2f);
  Mat4 scalar = get_mat4(M + 0x100);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(e[r][k], scalar[r][k], 2e-4f) << r << k;
}

TEST_F(SinCosVu0, TableIsReadEachTime) {
  auto [c1, s1] = cossin(0.8f);
  put_vec4(SINCOS_TABLE, {0, 0, 0, 0});
  put_f32(SINCOS_TABLE + 16, 0);
  auto [c2, s2] = cossin(0.8f);
  EXPECT_NE(c1, c2);
  EXPECT_EQ(c2, 0.0f);
  EXPECT_EQ(s2, 0.0f);
  (void)s1;
}

}  // namespace quat_test
