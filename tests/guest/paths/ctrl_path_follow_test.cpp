// Path-following operations: the eye (and look-at) on paths at the focus's segment parameter,
// behind the focus as seen from a path point, and the timed flight along two paths.
#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_path_follow_test {

// Calls the path-following operations by guest address and checks the eye and look-at they write
// to the state's output cells. SetUp rebuilds three four-point paths and a segment from x = 0 to
// 10; a test then sets the focus and calls an operation. The focus's place along that segment
// gives a parameter from 0 to 1, which is looked up on the paths, while the timed flight takes its
// parameter from the state's running value instead.
constexpr u32 S = WORK + 0x100, SEG = WORK, PT = WORK + 0x40;
constexpr u32 PATH_X = PATH, PATH_Y = PATH + 0x400, PATH_DOT = PATH + 0x800;

class PathFollow : public PathsTest {
 protected:
  // The points pass one at a time through the single scratch vector at PT, so the append at
  // 0x146a60 has to take its copy before the next point overwrites it.
  void path(u32 p, std::initializer_list<Vec4> points) {
    call<void>(0x146980, p);
    for (const Vec4& v : points) {
      put_vec4(PT, v);
      call<void>(0x146a60, p, PT);
    }
  }
  void SetUp() override {
    PathsTest::SetUp();
    path(PATH_X, {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    path(PATH_Y, {{0, 0, 5, 0}, {0, 1, 5, 0}, {0, 2, 5, 0}, {0, 3, 5, 0}});
    path(PATH_DOT, {{0, 10, 0, 0}, {0, 10, 0, 0}, {0, 10, 0, 0}, {0, 10, 0, 0}});
    put_vec4(SEG, {0, 0, 0, 0});
    put_vec4(SEG + 16, {10, 0, 0, 0});
    put_vec4(CTRL_FOCUS_OFFSET, {0, 0, 2, 0});
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(S + o, 0);
    put_vec4(S + CVS_LOOK_AT_NOW, {7, 8, 9, 10});
  }
  static void near3(Vec4 got, Vec4 want, f32 tol = 1e-3f) {
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << k;
  }
};

TEST_F(PathFollow, EyeAndLookAtAtTheSegmentParameter) {
  put_vec4(S + CVS_FOCUS, {25, 3, 0, 0});  // beyond the end: t = 1
  EXPECT_EQ(call<u32>(0x148850, S, SEG, PATH_X), 1u);
  near3(get_vec4(S + CVS_OUT_EYE), {3, 0, 0, 0});
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{7, 8, 9, 10}));
  put_vec4(S + CVS_FOCUS, {5, -4, 0, 0});  // t = 0.5
  EXPECT_EQ(call<u32>(0x1489d0, S, SEG, PATH_X, PATH_Y), 1u);
  near3(get_vec4(S + CVS_OUT_EYE), {1.5f, 0, 0, 0});
  near3(get_vec4(S + CVS_OUT_LOOK_AT), {0, 1.5f, 5, 0});
}

TEST_F(PathFollow, EyeBehindTheFocusSeenFromThePathPoint) {
  put_vec4(S + CVS_FOCUS, {0, 0, 0, 0});
  EXPECT_EQ(call<u32>(0x1488c0, S, SEG, PATH_DOT, 0, 5.0f, 2.0f), 1u);
  // The line from the path point (0, 10, 0) through the focus at the origin runs toward -y; 5
  // further on gives y = -5, and height 0 + 2 gives z = 2.
  near3(get_vec4(S + CVS_OUT_EYE), {0, -5, 2, 0}, 0.01f);
  near3(get_vec4(S + CVS_OUT_LOOK_AT), {0, 10, 0, 0});
  put_vec4(S + CVS_FOCUS, {1, 0, 4, 6});
  EXPECT_EQ(call<u32>(0x1488c0, S, SEG, PATH_DOT, 1, 5.0f, 2.0f), 1u);
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{1, 0, 6, 6}));  // focus + offset
  const Vec4 e = get_vec4(S + CVS_OUT_EYE);
  EXPECT_NEAR(e[2], 6.0f, 1e-5f);  // the focus's height plus 2
  EXPECT_LT(e[1], 0.0f);           // beyond the focus, away from the path point
}

TEST_F(PathFollow, FlightEndsOnTheLastControlPoints) {
  const struct {
    f32 duration;
    // The parameter uses the value from before the step: at 0.5 a call, duration 2 sees 0, 0.5, 1,
    // 1.5 and 2, finishing on call 5. Duration 0 still needs a second call.
    u32 done_call;
  } cases[] = {{2.0f, 5}, {0.0f, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.duration);
    put_f32(S + CVS_VALUE, 0.0f);
    put_u8(S + CVS_DONE, 0);
    put_f32(S + CVS_STEP, 0.5f);
    for (u32 call_no = 1; call_no <= k.done_call; ++call_no) {
      EXPECT_EQ(call<u32>(0x148a60, S, PATH_X, PATH_Y, k.duration), 1u);
      EXPECT_EQ(get_u8(S + CVS_DONE), call_no == k.done_call ? 1 : 0) << call_no;
      EXPECT_EQ(get_f32(S + CVS_VALUE), 0.5f * f32(call_no));
      if (k.duration == 2.0f) {
        const f32 t = 0.25f * f32(call_no - 1);
        EXPECT_NEAR(get_vec4(S + CVS_OUT_EYE)[0], 3.0f * t, 0.2f);
      }
    }
    near3(get_vec4(S + CVS_OUT_EYE), {3, 0, 0, 0});
    near3(get_vec4(S + CVS_OUT_LOOK_AT), {0, 3, 5, 0});
    // A marker no path point matches, so a write by the finished flight would show.
    put_vec4(S + CVS_OUT_EYE, {-1, -1, -1, -1});
    EXPECT_EQ(call<u32>(0x148a60, S, PATH_X, PATH_Y, k.duration), 0u);
    EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{-1, -1, -1, -1}));
  }
}

}  // namespace ctrl_path_follow_test
}  // namespace paths_test
