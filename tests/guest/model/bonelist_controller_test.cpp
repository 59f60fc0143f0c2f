#include <cmath>

#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {
namespace bonelist_controller_test {

constexpr u32 QUERY = 0x2192c0, TIME = 0x2194c0, FADE = 0x2194e0, EVAL = 0x219060;
constexpr u32 SOLVE = 0x2195f0, RATE = 0x219b90;
constexpr u32 FROM_AXIS_ANGLE = 0x1b6db0, NORMALIZE = 0x1b70a0, BLEND = 0x1b70d0;
constexpr u32 UNPACK = 0x218fc0;
constexpr u32 OUT = 0x5fd800, Q = 0x5fd880, P = 0x5fd900, X = 0x5fd980, WORLD = 0x5fda00;
constexpr u32 TABLE = 0x5ff800, SAMPLE = 0x5fdb00, PREV = 0x5fdc00, DRAW = 0x5fdd00;
constexpr f32 FLT_MAX_F = 3.4028235e38f;
constexpr f32 DEG = 0.017453292f;
const test::Mat4 ID = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class Controller : public AnimRuntime {
 protected:
  void SetUp() override {
    AnimRuntime::SetUp();
    make();
    ctl = controller(1);
    // the LookLimits block: turns within +-90 degrees, forward y, up z, speed 0.01 per unit
    const u32 x = call<u32>(0x208200, RES);
    put_u32(x + 56, LIMITS - x);
    limits({-90, -90, -90}, {90, 90, 90});
    put_f32(LIMITS + 24, 0.01f);
    put_words(LIMITS + 28, {0, f32_bits(1.0f), 0, 0, 0, f32_bits(1.0f)});
    put_mat4(WORLD, ID);
    put_mat4(TABLE, ID);
    put_u32(ctl + 80, WORLD);
    put_vec4(ctl + 64, {0, 0, 0, 0});
    bone_record = call<u32>(0x2080d0, RES) + 192 * 3;
  }
  void limits(test::Vec4 lo, test::Vec4 hi) {
    for (u32 i = 0; i < 3; ++i) {
      put_f32(LIMITS + 4 * i, lo[i]);
      put_f32(LIMITS + 12 + 4 * i, hi[i]);
    }
  }
  // A target turned from the bone's forward axis so that the required rotation vector is
  // (0, 0, angle) in these row-vector frames.
  test::Vec4 target(f32 degrees) {
    const f32 r = degrees * DEG;
    return {10 * std::sin(r), 10 * std::cos(r), 0, 0};
  }
  u32 solve(test::Vec4 t, u8 fixed = 0) {
    put_vec4(X, t);
    return call<u32>(SOLVE, ctl, WORLD, TABLE, bone_record, X, OUT, fixed);
  }
  test::Vec4 expected_quat(test::Vec4 v, f32 angle) {
    put_vec4(P, v);
    call<void>(FROM_AXIS_ANGLE, Q, P, angle);
    call<void>(NORMALIZE, Q);
    return get_vec4(Q);
  }
  u32 ctl = 0, bone_record = 0;
};

TEST_F(Controller, FadeTimeAndDriveQuery) {
  struct Case {
    s32 elapsed, length;
    u8 dir;
    f32 weight;
    u8 done;
  } cases[] = {{5, 10, 1, 0.5f, 0},   {5, 10, 0, 0.5f, 0},  {10, 10, 1, 1.0f, 0},
               {10, 10, 0, 0.0f, 0},  {11, 10, 1, 1.0f, 1}, {11, 10, 0, 0.0f, 1},
               {3, 0, 1, 1.0f, 1},    {-3, 0, 1, -FLT_MAX_F, 0}};
  for (const Case& k : cases) {
    put_u32(ctl + 32, u32(k.elapsed));
    put_u32(ctl + 88, u32(k.length));
    put_u8(ctl + 40, k.dir);
    put_u8(ctl + 42, 7);
    call<void>(FADE, ctl, 99);
    EXPECT_EQ(get_f32(ctl + 84), k.weight) << k.elapsed << " " << k.length << " " << int(k.dir);
    EXPECT_EQ(get_u8(ctl + 42), k.done) << k.elapsed;
  }
  put_u32(ctl + 32, 7);
  call<void>(TIME, ctl, -3);
  EXPECT_EQ(get_u32(ctl + 36), 7u);
  EXPECT_EQ(get_u32(ctl + 32), 4u);

  for (u32 bone : {3u, 2u}) {
    put_words(OUT, {9, 9, 9, 0x55});
    call<void>(QUERY, OUT, ctl, bone, 1);
    EXPECT_EQ(get_u32(OUT), bone == 3 ? 0x219060u : 0u);
    EXPECT_EQ(get_u32(OUT + 4), 0u);
    EXPECT_EQ(get_u32(OUT + 8), bone == 3 ? ctl + 84 : 0u);
    EXPECT_EQ(get_u32(OUT + 12), 0x55u);
  }
  put_u32(ctl + 44, 0);
  call<void>(QUERY, OUT, ctl, 3, 0);
  EXPECT_EQ(get_u32(OUT + 8), 0u);
}

TEST_F(Controller, SolveRangeHasHysteresis) {
  put_vec4(OUT, {7, 7, 7, 7});
  EXPECT_EQ(solve(target(85)), 0u) << "beyond 80 degrees to start";
  EXPECT_EQ(get_f32(ctl + 92), 80.0f);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{7, 7, 7, 7}));
  EXPECT_EQ(solve(target(60)), 1u);
  EXPECT_EQ(get_f32(ctl + 92), 100.0f);
  EXPECT_EQ(solve(target(85)), 1u) << "within 100 degrees once looking";
  EXPECT_EQ(solve(target(-105)), 0u);
  EXPECT_EQ(get_f32(ctl + 92), 80.0f);
  EXPECT_EQ(solve(target(85), 1), 1u) << "the fixed range of 90 degrees";
  EXPECT_EQ(solve(target(95), 1), 0u);
  // a turn about z only: the quaternion is about z too
  EXPECT_EQ(solve(target(60)), 1u);
  const test::Vec4 q = get_vec4(OUT);
  EXPECT_EQ(q[0], 0.0f);
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_GT(q[2], 0.0f);
}

TEST_F(Controller, SolveClampsToTheBonesLimits) {
  limits({-90, -90, -10}, {90, 90, 10});
  EXPECT_EQ(solve(target(0.3f / DEG)), 1u);
  // the rotation vector (0, 0, 0.3) becomes (0, 0, 10 degrees), used as an unnormalised axis
  EXPECT_EQ(get_vec4(OUT), expected_quat({0, 0, 10 * DEG, 0}, 1.0f));
  limits({-90, -90, -90}, {90, 90, 90});
  EXPECT_EQ(solve({0, 10, 0, 0}), 1u) << "no turn at all";
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 1}));
  // the eye point, the world matrix and the parent pose take part: the same direction from a
  // moved eye and a moved world gives the same turn
  put_vec4(ctl + 64, {5, 5, 5, 0});
  test::Mat4 w = ID;
  w[3] = {5, 5, 5, 1};
  put_mat4(WORLD, w);
  EXPECT_EQ(solve({5, 15, 5, 0}), 1u);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 1}));
  // a limits block that does not fit guest memory gives no look
  const u32 x = call<u32>(0x208200, RES);
  put_u32(x + 56, RAM_SIZE - 16 - x);
  EXPECT_EQ(solve({0, 10, 0, 0}), 0u);
  EXPECT_EQ(io_accesses(), 0u);
}

TEST_F(Controller, RateLimit) {
  load_quat_routines();
  put_vec4(P, {0, 0, 0, 1});
  put_vec4(Q, {0, 0, 0.5f, 0.8660254f});
  for (f32 dt : {0.0f, -10.0f, std::nanf(""), -std::nanf("")}) {
    put_vec4(OUT, {9, 9, 9, 9});
    call<void>(RATE, ctl, P, Q, OUT, dt);
    EXPECT_EQ(get_vec4(OUT), get_vec4(P)) << "no time: no turn " << dt;
  }
  call<void>(RATE, ctl, P, Q, OUT, 100.0f);
  EXPECT_EQ(get_vec4(OUT), get_vec4(Q)) << "slow enough";
  call<void>(RATE, ctl, P, Q, OUT, 10.0f);
  const f32 d = std::sqrt(fpu_add(fpu_add(fpu_mul(0.5f, 0.5f), 0.0f),
                                  fpu_mul(fpu_sub(0.8660254f, 1.0f), fpu_sub(0.8660254f, 1.0f))));
  const f32 t = fpu_div(0.01f, fpu_div(d, 10.0f));
  call<void>(BLEND, P, Q, X, t);
  EXPECT_EQ(get_vec4(OUT), get_vec4(X));
  EXPECT_LT(get_f32(OUT + 8), 0.5f);
}

TEST_F(Controller, RotationEvaluator) {
  load_quat_routines();
  put_u32(DRAW + 4, OWNER);
  put_u8(ctl + 41, 1);
  put_u8(OWNER + 2340, 1);
  put_vec4(OWNER + 2112, target(30));
  put_f32(OWNER + 2128, -1.0f);
  put_u32(ctl + 32, 1005);
  put_u32(ctl + 36, 5);  // a long time since the last step: the aim at once
  put_u32(SAMPLE + 76, 0);
  call<void>(EVAL, SAMPLE, DRAW, 3, ctl, TABLE, 0);
  EXPECT_EQ(get_u32(SAMPLE + 76), 1u);
  EXPECT_EQ(get_f32(SAMPLE + 68), 0.0f);
  solve(target(30));
  test::Vec4 aim = get_vec4(OUT);
  put_vec4(X, aim);
  call<void>(NORMALIZE, X);
  EXPECT_EQ(get_vec4(SAMPLE), get_vec4(X));
  EXPECT_EQ(get_vec4(ctl + 16), get_vec4(X)) << "remembered";
  EXPECT_EQ(get_u8(ctl + 40), 1u) << "the fade-in starts";
  EXPECT_EQ(get_u32(ctl + 32), 0u);

  // a positive weight with a previous sample: between its first key and the aim
  put_f32(OWNER + 2128, 0.5f);
  put_words(PREV, {0, 0, 0, f32_bits(1.0f)});  // a packed identity
  call<void>(EVAL, SAMPLE, DRAW, 3, ctl, TABLE, PREV);
  put_words(P, {0, 0, 0, f32_bits(1.0f)});
  call<void>(UNPACK, P);
  call<void>(BLEND, P, OUT, X, 0.5f);
  call<void>(NORMALIZE, X);
  EXPECT_EQ(get_vec4(SAMPLE), get_vec4(X));
  EXPECT_EQ(get_u8(ctl + 40), 1u);

  // no target: the fade-out starts and the remembered rotation is kept
  const test::Vec4 kept = get_vec4(ctl + 16);
  put_u8(OWNER + 2340, 0);
  put_u32(ctl + 32, 9);
  call<void>(EVAL, SAMPLE, DRAW, 3, ctl, TABLE, 0);
  EXPECT_EQ(get_u8(ctl + 40), 0u);
  EXPECT_EQ(get_u32(ctl + 32), 0u);
  EXPECT_EQ(get_vec4(SAMPLE), kept);
  // a target out of range: the same
  put_u8(OWNER + 2340, 1);
  put_vec4(OWNER + 2112, target(170));
  put_u8(ctl + 40, 1);
  call<void>(EVAL, SAMPLE, DRAW, 3, ctl, TABLE, 0);
  EXPECT_EQ(get_u8(ctl + 40), 0u);
  EXPECT_EQ(get_vec4(SAMPLE), kept);

  // switched off: a fade-out starts; once it is complete the rotation returns to the identity
  put_u8(ctl + 41, 0);
  put_u8(ctl + 40, 1);
  put_u8(ctl + 42, 1);
  put_f32(SAMPLE + 68, 5.0f);
  call<void>(EVAL, SAMPLE, DRAW, 3, ctl, TABLE, 0);
  EXPECT_EQ(get_u8(ctl + 40), 0u);
  EXPECT_EQ(get_u8(ctl + 42), 0u);
  EXPECT_EQ(get_vec4(SAMPLE), kept);
  EXPECT_EQ(get_f32(SAMPLE + 68), 0.0f);
  put_u8(ctl + 42, 1);
  call<void>(EVAL, SAMPLE, DRAW, 3, ctl, TABLE, 0);
  EXPECT_EQ(get_vec4(SAMPLE), (test::Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_vec4(ctl + 16), (test::Vec4{0, 0, 0, 1}));

  // no owner: faded out at once, the sample only marked final
  put_u32(DRAW + 4, 0);
  put_u8(ctl + 40, 1);
  put_u32(ctl + 88, 33);
  put_u32(SAMPLE + 76, 0);
  call<void>(EVAL, SAMPLE, DRAW, 3, ctl, TABLE, 0);
  EXPECT_EQ(get_u32(SAMPLE + 76), 1u);
  EXPECT_EQ(get_u8(ctl + 40), 0u);
  EXPECT_EQ(get_u32(ctl + 32), 33u);
}

}  // namespace bonelist_controller_test
}  // namespace model_test
