#include <cmath>
#include <vector>

#include "runtime/core/threads.h"
#include "runtime/core/vu0_macro.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/math/math_test_data.h"
#include "tests/support/guest_fixture.h"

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

struct Run {
  u32 addr;
  Reg128 vf1, vf2, vf3;
};
std::vector<Run> g_runs;

f32 lane(const GuestContext& c, int r, int i) { return c.vf[r].f[i]; }
void set(GuestContext& c, int r, f32 x, f32 y, f32 z, f32 w) {
  c.vf[r].f[0] = x, c.vf[r].f[1] = y, c.vf[r].f[2] = z, c.vf[r].f[3] = w;
}

// Stand-ins for the VU0 microprograms, written to their register contract: quaternion in vf1
// -> rows in vf24..vf27 (0xed0); q1 in vf1, q2 in vf2, t in vf3.x -> vf4 (0xbe8, 0xc60, 0xd18).
u64 vu0_programs(GuestContext& c, u32 addr) {
  g_runs.push_back({addr, c.vf[1], c.vf[2], c.vf[3]});
  if (addr == 0xed0) {
    const f32 root2 = f32_from_bits(0x3fb504f3);
    c.vi[VI_I] = f32_bits(root2);
    f32 s[4], sq[4];
    for (int i = 0; i < 4; ++i) s[i] = lane(c, 1, i) * root2, sq[i] = s[i] * s[i];
    set(c, 24, (1 - sq[1]) - sq[2], s[0] * s[1] - s[2] * s[3], s[0] * s[2] + s[1] * s[3], 0);
    set(c, 25, s[0] * s[1] + s[2] * s[3], (1 - sq[0]) - sq[2], s[1] * s[2] - s[0] * s[3], 0);
    set(c, 26, s[0] * s[2] - s[1] * s[3], s[1] * s[2] + s[0] * s[3], (1 - sq[0]) - sq[1], 0);
    set(c, 27, 0, 0, 0, 1);
  } else {
    f32 t = lane(c, 3, 0);
    f32 d = ((lane(c, 1, 3) * lane(c, 2, 3) + lane(c, 1, 0) * lane(c, 2, 0)) +
             lane(c, 1, 1) * lane(c, 2, 1)) + lane(c, 1, 2) * lane(c, 2, 2);
    f32 sign = d < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i) c.vf[4].f[i] = lane(c, 1, i) * (1 - t) + sign * (lane(c, 2, i) * t);
    if (addr == 0xc60) {
      f32 n = 0;
      for (int i : {3, 0, 1, 2}) n += c.vf[4].f[i] * c.vf[4].f[i];
      f32 q = 1.0f / std::sqrt(n);
      for (int i = 0; i < 4; ++i) c.vf[4].f[i] *= q;
    }
  }
  return 0;
}

// The microprograms as a translated VU0 page would run them: VCALLMS reaches the unit, whose page
// lookup finds this function for the page holding the entry; VU0 works on the running thread's
// registers. It runs the subroutine to its end in one step.
void vu0_program_page(VuRunState*, VuStep* step) {
  vu0_programs(guest_current_context(), step->pc * 8);
  step->steps += 1;
  step->done = 1;
}

class Quaternion : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    g_runs.clear();
    // The entries 0xbe8, 0xc60, 0xd18 and 0xed0 lie in VU0 pages 5, 6 and 7 of (zeroed) code.
    const u8 zeros[512] = {};
    const u64 hash = vu_page_hash(zeros);
    for (u8 page : {5, 6, 7}) pages_[page - 5] = {0, page, hash, vu0_program_page};
    vu_page_table_use(pages_, 3);
    vu_code_dirty[0] = true;
    put_words(AXIS_NEXT, {1, 2, 0});
  }
  void TearDown() override {
    vu_page_table_use(nullptr, 0);
    GuestTest::TearDown();
  }
  VuPageEntry pages_[3];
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
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].addr, 0xed0u);
  EXPECT_EQ(g_runs[0].vf1.f[3], 1.0f);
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
    u32 entry, program;
  } cases[] = {{BLEND, 0xbe8}, {BLEND_NORMALIZE, 0xc60}, {SLERP, 0xd18}};
  for (const auto& k : cases) {
    g_runs.clear();
    call<u32>(k.entry, Q1, Q2, OUT, 0.25f);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].addr, k.program);
    EXPECT_EQ(g_runs[0].vf3.f[0], 0.25f);
    EXPECT_EQ(g_runs[0].vf1.f[2], 0.6f);
    EXPECT_EQ(g_runs[0].vf2.f[3], -0.6f);
  }
  call<u32>(BLEND, Q1, Q2, OUT, 0.0f);
  EXPECT_EQ(get_vec4(OUT), q1);
  call<u32>(BLEND, Q1, Q2, OUT, 1.0f);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0.8f, 0.6f}));
  put_vec4(Q1, {0, 0, 1.2f, 1.6f});
  call<u32>(BLEND_NORMALIZE, Q1, Q2, OUT, 0.0f);
  Vec4 n = get_vec4(OUT);
  EXPECT_NEAR(n[2], 0.6f, 1e-7f);
  EXPECT_NEAR(n[3], 0.8f, 1e-7f);
}

// ---- the table-driven sine and cosine ----

constexpr u32 SINCOS_TABLE = 0x3732f0;
constexpr u32 ROTATE_X_VU0 = 0x1b4800, ROTATE_Y_VU0 = 0x1b4990, ROTATE_Z_VU0 = 0x1b4b10;
constexpr u32 FROM_EULER_VU0 = 0x1b4ca0, ROTATE_EULER = 0x1b3fe0;

class SinCosVu0 : public test::GuestTest {
 protected:
  // A table chosen for the test: the reduction rounds u / (2 pi) with 1.5 * 2^23, folds it to
  // |r| - 0.25 and evaluates -sin(2 pi g) by its Taylor terms: C = cos a, S = cos(a - pi/2).
  void SetUp() override {
    GuestTest::SetUp();
    const double tau = 6.283185307179586;
    put_vec4(SINCOS_TABLE, {f32(-tau), f32(tau * tau * tau / 6), f32(-std::pow(tau, 5) / 120),
                            f32(std::pow(tau, 7) / 5040)});
    put_vec4(SINCOS_TABLE + 16, {f32(-std::pow(tau, 9) / 362880), 1.5707964f, f32(1 / tau),
                                 std::ldexp(1.0f, -30)});
    put_vec4(SINCOS_TABLE + 32, {std::ldexp(1.5f, 53), std::ldexp(1.5f, 53), 0, 0});
    put_vec4(SINCOS_TABLE + 48, {0.25f, 0.25f, 0, 0});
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
