#include "tests/support/guest_fixture.h"

namespace spline_test {

constexpr u32 S = 0x100000, XS = 0x101000, YS = 0x101100, VAL = 0x101200, SLOPE = 0x101204;
constexpr u32 INIT = 0x1b7320, BUILD = 0x1b7360, EVAL = 0x1b74b0, EVAL_SLOPE = 0x1b75c0;
constexpr f32 NATURAL = 1e30f;

class Spline : public test::GuestTest {
 protected:
  void build(std::vector<f32> x, std::vector<f32> y, f32 yp1, f32 ypn) {
    for (size_t i = 0; i < x.size(); ++i) put_f32(XS + 4 * u32(i), x[i]), put_f32(YS + 4 * u32(i), y[i]);
    call<u32>(BUILD, S, s32(x.size()), XS, YS, yp1, ypn);
  }
  f32 y2(int i) { return get_f32(S + 516 + 4 * i); }
  f32 eval(f32 t) { return call<f32>(EVAL, S, t); }
  std::pair<f32, f32> eval_slope(f32 t) {
    call<u32>(EVAL_SLOPE, S, VAL, SLOPE, t);
    return {get_f32(VAL), get_f32(SLOPE)};
  }
};

TEST_F(Spline, EmptyAndSinglePoint) {
  put_u32(S, 7);
  EXPECT_EQ(call<u32>(INIT, S), S);
  EXPECT_EQ(get_u32(S), 0u);
  EXPECT_EQ(eval(0.5f), 0.0f);
  put_f32(VAL, 9), put_f32(SLOPE, 9);
  EXPECT_EQ(eval_slope(0.5f), (std::pair{0.0f, 0.0f}));

  build({2.0f}, {5.0f}, NATURAL, NATURAL);
  for (f32 t : {-10.0f, 2.0f, 3.0f, 100.0f}) EXPECT_EQ(eval(t), 5.0f) << t;
}

TEST_F(Spline, NaturalAndClampedEnds) {
  build({0, 1, 2}, {0, 1, 0}, NATURAL, NATURAL);
  EXPECT_EQ(get_u32(S), 3u);
  EXPECT_EQ(y2(0), 0.0f);
  EXPECT_EQ(y2(1), -3.0f);
  EXPECT_EQ(y2(2), 0.0f);
  EXPECT_EQ(eval(0.5f), 0.6875f);

  build({0, 1, 2}, {0, 1, 0}, 0.0f, 0.0f);
  EXPECT_NEAR(y2(0), 6.0f, 1e-5f);
  EXPECT_NEAR(y2(1), -6.0f, 1e-5f);
  EXPECT_NEAR(y2(2), 6.0f, 1e-5f);
  EXPECT_NEAR(eval(0.5f), 0.5f, 1e-6f);
  // 9.9e29 itself is still a clamped end
  build({0, 1, 2}, {0, 1, 0}, 9.9e29f, NATURAL);
  EXPECT_NE(y2(0), 0.0f);
}

TEST_F(Spline, KnotsEndsAndSlopes) {
  // two points, natural ends: a straight line with the secant slope
  build({1, 3}, {2, 6}, NATURAL, NATURAL);
  EXPECT_EQ(y2(0), 0.0f);
  EXPECT_EQ(y2(1), 0.0f);
  EXPECT_EQ(eval(2.0f), 4.0f);
  EXPECT_EQ(eval_slope(2.0f), (std::pair{4.0f, 2.0f}));

  build({0, 1, 2, 4}, {1, 3, 2, 5}, NATURAL, 0.5f);
  const f32 ys[4] = {1, 3, 2, 5};
  const f32 xs[4] = {0, 1, 2, 4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(eval(xs[k]), ys[k]) << k;
    EXPECT_EQ(eval_slope(xs[k]).first, ys[k]) << k;
  }
  // beyond the last point: the last value, and the slope there
  EXPECT_EQ(eval(10.0f), 5.0f);
  auto [v_end, s_end] = eval_slope(10.0f);
  EXPECT_EQ(v_end, 5.0f);
  EXPECT_EQ(s_end, eval_slope(4.0f).second);
  EXPECT_NEAR(s_end, 0.5f, 1e-5f);  // the clamped end slope
  // below the first: the value extrapolates, the slope form stays at the first point
  EXPECT_NE(eval(-1.0f), 1.0f);
  EXPECT_EQ(eval_slope(-1.0f), eval_slope(0.0f));
  EXPECT_EQ(eval_slope(-1.0f).first, 1.0f);
}

// A build from more points than the record holds keeps the first 64 (and solves them); one from
// a negative count is empty. Either says one line, writes nothing behind the 772-byte record,
// and the evaluators answer what a build from the kept points answers.
TEST_F(Spline, ACountOutsideTheRecordIsClampedToIt) {
  constexpr u32 REF = 0x102000, BEHIND = S + 772;
  constexpr u32 NAN_BITS = 0x7fc00000;
  struct Case {
    s32 n, kept;
  } cases[] = {{65, 64}, {100, 64}, {0x7fffffff, 64}, {-3, 0}, {s32(0x80000000), 0}};
  for (u32 i = 0; i < 100; ++i) {
    put_f32(XS + 4 * i, f32(i));
    put_f32(YS + 4 * i, f32((i * 7) % 5));
  }
  call<u32>(BUILD, REF, 64, XS, YS, NATURAL, 0.5f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.n);
    for (u32 a = S; a < BEHIND + 256; a += 4) put_u32(a, NAN_BITS);
    testing::internal::CaptureStderr();
    call<u32>(BUILD, S, k.n, XS, YS, NATURAL, 0.5f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[spline] 0x00100000 built from ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(get_u32(S), u32(k.kept));
    for (u32 a = BEHIND; a < BEHIND + 256; a += 4) ASSERT_EQ(get_u32(a), NAN_BITS) << std::hex << a;
    for (f32 t : {-1.0f, 0.0f, 10.5f, 62.25f, 63.0f, 63.5f, 80.0f}) {
      SCOPED_TRACE(t);
      const f32 want = k.kept == 0 ? 0.0f : call<f32>(EVAL, REF, t);
      EXPECT_EQ(eval(t), want);
      call<u32>(EVAL_SLOPE, REF, VAL + 16, SLOPE + 16, t);
      const auto [v, slope] = eval_slope(t);
      EXPECT_EQ(v, k.kept == 0 ? 0.0f : get_f32(VAL + 16));
      EXPECT_EQ(slope, k.kept == 0 ? 0.0f : get_f32(SLOPE + 16));
    }
  }
}

// A record whose count no build gave (65, or below 0) is read as empty, with one line; a
// one-point spline answers its point, whatever the words no build wrote hold.
TEST_F(Spline, TheEvaluatorsReadOnlyWhatTheBuildWrote) {
  constexpr u32 NAN_BITS = 0x7fc00000;
  for (u32 a = S; a < S + 772 + 256; a += 4) put_u32(a, NAN_BITS);
  for (s32 n : {65, -3, -1}) {
    SCOPED_TRACE(n);
    put_u32(S, u32(n));
    testing::internal::CaptureStderr();
    EXPECT_EQ(eval(0.5f), 0.0f);
    EXPECT_EQ(eval_slope(0.5f), (std::pair{0.0f, 0.0f}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[spline] 0x00100000 holds a count of ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  }
  put_u32(S, NAN_BITS);
  build({2.0f}, {5.0f}, 0.0f, 0.0f);
  EXPECT_EQ(y2(0), 0.0f);
  EXPECT_EQ(get_u32(S + 4 + 4), NAN_BITS);  // nothing past the one point
  for (f32 t : {-10.0f, 2.0f, 3.0f}) {
    EXPECT_EQ(eval(t), 5.0f) << t;
    EXPECT_EQ(eval_slope(t), (std::pair{5.0f, 0.0f})) << t;
  }
}

}  // namespace spline_test
