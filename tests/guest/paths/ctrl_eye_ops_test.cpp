// The eye and look-at operations on a view state.
#include <cmath>
#include <optional>

#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_eye_ops_test {

// Calls the guest's eye and look-at operations by address on one view state at ST and compares the
// eye, look-at and field of view they leave with worked values. A return of 1 normally comes with
// both output vectors written, the one that the operation does not move being copied from the
// current view, while 0 comes with neither. The path operation without points is the exception,
// returning 1 with nothing written.
constexpr u32 ST = WORK + 0x200, PT = WORK + 0x100, CORNERS = WORK + 0x140;
constexpr u32 LOOK_AT_FOCUS = 0x147da0, KEEP_MIN = 0x147e50, KEEP_MAX = 0x147f40;
constexpr u32 INTO_QUAD = 0x148030, ONTO_PATH = 0x1480a0, SET_EYE = 0x148100;
constexpr u32 SET_LOOK_AT = 0x148120, FOV_FROM_DIST = 0x1496f0, DIST_FROM_FOV = 0x149850;
// Planted in both outputs before a call; no case expects it as a result, so finding it afterwards
// means nothing was written there.
const Vec4 UNTOUCHED = {-77, -77, -77, -77};

class EyeOps : public PathsTest {
 protected:
  // Rewrites only the fields listed here. The focus and the field of view keep their earlier
  // values, so a test that depends on them plants them itself.
  void state(Vec4 eye, Vec4 look_at, u32 flags = 0, f32 step = 0.5f) {
    put_vec4(ST + CVS_EYE_NOW, eye);
    put_vec4(ST + CVS_LOOK_AT_NOW, look_at);
    put_u32(ST + CVS_FLAGS, flags);
    put_f32(ST + CVS_STEP, step);
    put_vec4(ST + CVS_OUT_EYE, UNTOUCHED);
    put_vec4(ST + CVS_OUT_LOOK_AT, UNTOUCHED);
  }
  void expect_near(Vec4 got, Vec4 want, u32 lanes = 3, f32 tol = 1e-3f) {
    for (u32 k = 0; k < lanes; ++k) EXPECT_NEAR(got[k], want[k], tol) << "lane " << k;
  }
};

TEST_F(EyeOps, LookAtFollowsTheFocusAndItsOffset) {
  const struct {
    Vec4 offset;
    u32 flags;
    f32 speed, height;
    Vec4 want;
  } cases[] = {
      {{0, 0, 2, 0}, CVSF_CUT, 0.0f, 1.0f, {1, 2, 6, 7}},   // cut: the goal whole, w of the focus
      {{0, 0, 2, 0}, 0, 1.0f, 1.0f, {0.5f, 1, 3, 0}},       // half way at speed 1, step 0.5
      {{0, 0, 2, 0}, 0, 8.0f, 1.0f, {1, 2, 6, 0}},          // parameter capped at 1
      {{1, -2, 0, 9}, CVSF_CUT, 0.0f, -3.0f, {2, 0, 0, 7}},  // the offset is read each call
  };
  // For focus (1, 2, 3), offset z 2 and height 1 the goal is (1, 2, 3 + 2 + 1). Without a cut the
  // look-at moves speed * step of the way from the origin: 1 * 0.5 gives (0.5, 1, 3), and 8 * 0.5
  // = 4 is held to 1.
  for (const auto& k : cases) {
    put_vec4(CTRL_FOCUS_OFFSET, k.offset);
    state({9, 8, 7, 6}, {0, 0, 0, 0}, k.flags);
    put_vec4(ST + CVS_FOCUS, {1, 2, 3, 7});
    EXPECT_EQ(call<u32>(LOOK_AT_FOCUS, ST, 0, 0.0f, k.speed, k.height), 1u);
    EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), k.want) << k.speed;
    EXPECT_EQ(get_vec4(ST + CVS_OUT_EYE), (Vec4{9, 8, 7, 6}));
  }
  // A nonzero second argument makes the operation decline, even on a cut.
  state({9, 8, 7, 6}, {0, 0, 0, 0}, CVSF_CUT);
  EXPECT_EQ(call<u32>(LOOK_AT_FOCUS, ST, 1, 0.0f, 1.0f, 1.0f), 0u);
  EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), UNTOUCHED);
  EXPECT_EQ(get_vec4(ST + CVS_OUT_EYE), UNTOUCHED);
}

// The goal lies at the given distance along the eye's horizontal direction from the look-at. From
// (-10, 0, 5) with distance 4 it is (-4, 0, 0), and half way there is (-7, 0, 2.5). A NaN distance
// makes both operations decline.
TEST_F(EyeOps, KeepDistanceActsOnlyOnItsSide) {
  const f32 nan = std::nanf("");
  const struct {
    u32 entry;
    Vec4 eye;
    f32 distance;
    u32 flags;
    std::optional<Vec4> want;  // none: returns 0 and writes nothing
  } cases[] = {
      {KEEP_MIN, {0, 1, 2, 0}, 4.0f, CVSF_CUT, Vec4{0, 4, 0, 0}},  // goal at the look-at's height
      {KEEP_MIN, {0, 1, 2, 0}, 4.0f, 0, Vec4{0, 2.5f, 1, 0}},      // half way (speed 1, step 0.5)
      {KEEP_MIN, {3, 4, 0, 0}, 5.0f, CVSF_CUT, std::nullopt},      // exactly at the distance
      {KEEP_MIN, {0, 10, 0, 0}, 4.0f, CVSF_CUT, std::nullopt},
      {KEEP_MIN, {0, 1, 2, 0}, nan, CVSF_CUT, std::nullopt},
      {KEEP_MAX, {0, 10, 0, 0}, 4.0f, CVSF_CUT, Vec4{0, 4, 0, 0}},
      {KEEP_MAX, {-10, 0, 5, 0}, 4.0f, 0, Vec4{-7, 0, 2.5f, 0}},
      {KEEP_MAX, {3, 4, 0, 0}, 5.0f, CVSF_CUT, std::nullopt},
      {KEEP_MAX, {0, 1, 2, 0}, 4.0f, CVSF_CUT, std::nullopt},
      {KEEP_MAX, {0, 10, 0, 0}, nan, CVSF_CUT, std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry << std::dec << " " << k.eye[0] << ","
                                    << k.eye[1] << "," << k.eye[2] << " d " << k.distance);
    state(k.eye, {0, 0, 0, 5}, k.flags);
    EXPECT_EQ(call<u32>(k.entry, ST, k.distance, 1.0f), k.want ? 1u : 0u);
    if (!k.want) {
      EXPECT_EQ(get_vec4(ST + CVS_OUT_EYE), UNTOUCHED);
      EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), UNTOUCHED);
      continue;
    }
    expect_near(get_vec4(ST + CVS_OUT_EYE), *k.want);
    EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), (Vec4{0, 0, 0, 5}));
  }
}

TEST_F(EyeOps, EyeIntoQuadAndOntoPath) {
  const Vec4 corners[4] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 4, 0, 1}, {0, 4, 0, 1}};
  for (u32 i = 0; i < 4; ++i) put_vec4(CORNERS + 16 * i, corners[i]);
  // (1, 2) lies inside the square, so the eye drops straight down from z = 5 onto its plane.
  state({1, 2, 5, 0}, {3, 3, 3, 3});
  EXPECT_EQ(call<u32>(INTO_QUAD, ST, CORNERS), 1u);
  expect_near(get_vec4(ST + CVS_OUT_EYE), {1, 2, 0, 0});
  EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), (Vec4{3, 3, 3, 3}));
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_vec4(CORNERS + 16 * i), corners[i]);

  // No path, or an empty one: 1, nothing written.
  call<void>(0x146980, PATH);
  for (u32 path : {0u, PATH}) {
    state({1, 2, 5, 0}, {3, 3, 3, 3});
    EXPECT_EQ(call<u32>(ONTO_PATH, ST, path), 1u);
    EXPECT_EQ(get_vec4(ST + CVS_OUT_EYE), UNTOUCHED);
    EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), UNTOUCHED);
  }
  for (f32 x : {0.0f, 2.0f, 4.0f, 6.0f}) {
    put_vec4(PT, {x, 0, 0, 0});
    call<void>(0x146a60, PATH, PT);
  }
  // The nearest place on the path is between the points at x = 2 and x = 4, so snapping to a
  // stored point would miss by 1.
  state({3, 2, 0, 0}, {3, 3, 3, 3});
  EXPECT_EQ(call<u32>(ONTO_PATH, ST, PATH), 1u);
  expect_near(get_vec4(ST + CVS_OUT_EYE), {3, 0, 0, 0}, 3, 0.1f);
  EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), (Vec4{3, 3, 3, 3}));
}

TEST_F(EyeOps, SetEyeOrLookAtCopiesWholeQuadwords) {
  put_vec4(PT, {7, 8, 9, 10});
  state({1, 2, 3, 4}, {5, 6, 7, 8});
  EXPECT_EQ(call<u32>(SET_EYE, ST, PT), 1u);
  EXPECT_EQ(get_vec4(ST + CVS_OUT_EYE), (Vec4{7, 8, 9, 10}));
  EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), (Vec4{5, 6, 7, 8}));
  state({1, 2, 3, 4}, {5, 6, 7, 8});
  EXPECT_EQ(call<u32>(SET_LOOK_AT, ST, PT), 1u);
  EXPECT_EQ(get_vec4(ST + CVS_OUT_EYE), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), (Vec4{7, 8, 9, 10}));
}

TEST_F(EyeOps, FieldOfViewFromDistance) {
  const struct {
    f32 apart, size, want;
    u32 result;
  } cases[] = {
      {100.0f, 0.5f, 9.2069f, 1},  // asin(0.16), within the polynomial's error
      {10.0f, 0.5f, 25.0f, 1},     // x = 1.6 clamped to 1, then capped
      {100.0f, 0.0f, 45.0f, 0},
      {100.0f, -1.0f, 45.0f, 0},
  };
  // The wanted angle is asin(8 / (size * apart)) in degrees, at most 25; 8 / (0.5 * 100) gives the
  // 0.16. A size of zero or less leaves the planted 45 in place.
  for (const auto& k : cases) {
    state({0, 0, 0, 2}, {0, k.apart, 0, 3});
    put_f32(ST + CVS_FOV, 45.0f);
    EXPECT_EQ(call<u32>(FOV_FROM_DIST, ST, k.size), k.result) << k.apart << " " << k.size;
    EXPECT_NEAR(get_f32(ST + CVS_FOV), k.want, 5e-3f);
    EXPECT_EQ(get_vec4(ST + CVS_OUT_EYE), (k.result ? Vec4{0, 0, 0, 2} : UNTOUCHED));
    EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), (k.result ? Vec4{0, k.apart, 0, 3} : UNTOUCHED));
  }
}

TEST_F(EyeOps, DistanceFromFieldOfViewInvertsIt) {
  state({0, 0, 0, 0}, {1, 2, 3, 4});
  put_f32(ST + CVS_FOV, 30.0f);
  put_vec4(PT, {1, 2, -7, 0});
  EXPECT_EQ(call<u32>(DIST_FROM_FOV, ST, PT, 0.0f), 0u);
  EXPECT_EQ(get_vec4(ST + CVS_OUT_EYE), UNTOUCHED);
  // The eye goes from the look-at towards the given point, but its distance comes from the size
  // and field of view alone. The point is 10 below the look-at, yet the eye ends 32 below.
  EXPECT_EQ(call<u32>(DIST_FROM_FOV, ST, PT, 0.5f), 1u);
  expect_near(get_vec4(ST + CVS_OUT_EYE), {1, 2, 3 - 32, 0}, 3, 0.05f);  // (8/0.5) / sin 30
  EXPECT_EQ(get_vec4(ST + CVS_OUT_LOOK_AT), (Vec4{1, 2, 3, 4}));
  // The round trip gives the field of view back.
  for (f32 fov : {10.0f, 20.0f}) {
    // Both angles stay under the 25 degree cap of the opposite operation; a larger one would not
    // come back.
    put_vec4(PT, {4, -2, 3, 0});
    put_f32(ST + CVS_FOV, fov);
    call<u32>(DIST_FROM_FOV, ST, PT, 0.25f);
    // The opposite operation measures from the current eye, so the proposed eye has to be moved
    // there first.
    put_vec4(ST + CVS_EYE_NOW, get_vec4(ST + CVS_OUT_EYE));
    // Cleared so that the angle read back can only come from the second call.
    put_f32(ST + CVS_FOV, 0.0f);
    call<u32>(FOV_FROM_DIST, ST, 0.25f);
    EXPECT_NEAR(get_f32(ST + CVS_FOV), fov, 0.05f);
  }
}

}  // namespace ctrl_eye_ops_test
}  // namespace paths_test
