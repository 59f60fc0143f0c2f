// View direction limits: the cone around a rotated axis and the pitch intervals.
#include <cmath>

#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_view_limits_test {

constexpr u32 S = WORK + 0x100, ANGLES = WORK;

class ViewLimits : public PathsTest {
 protected:
  void state(Vec4 eye, Vec4 look_at) {
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(S + o, 0);
    put_vec4(S + CVS_EYE_NOW, eye);
    put_vec4(S + CVS_LOOK_AT_NOW, look_at);
  }
  static void near3(Vec4 got, Vec4 want, f32 tol) {
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << k;
  }
};

TEST_F(ViewLimits, PitchIsClampedIntoItsInterval) {
  state({1, 2, 3, 9}, {1, 2, 13, 0});  // straight up, 10 away
  EXPECT_EQ(call<u32>(0x1491d0, S, 0.0f, 90.0f), 1u);
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{1, 2, 3, 9}));
  const Vec4 up = get_vec4(S + CVS_OUT_LOOK_AT);
  EXPECT_EQ(up[0], 1.0f);
  EXPECT_EQ(up[1], 2.0f);
  EXPECT_NEAR(up[2], 3.0f + 7.0711f, 2e-3f);
  // 30 degrees below the horizon, allowed down to -20: z only is raised.
  state({0, 0, 0, 0}, {0, 8.660254f, -5.0f, 0});
  call<u32>(0x149460, S, 0.0f, 10.0f, 20.0f);
  near3(get_vec4(S + CVS_OUT_LOOK_AT), {0, 8.660254f, -3.4202f}, 2e-3f);
  // Inside the interval the look-at comes back up to the polynomial error.
  state({0, 0, 0, 0}, {3, 4, 2, 0});
  call<u32>(0x1491d0, S, 10.0f, 40.0f);
  near3(get_vec4(S + CVS_OUT_LOOK_AT), {3, 4, 2}, 2e-3f);
  call<u32>(0x149460, S, 0.0f, 5.0f, 5.0f);  // +22 degrees, above the +5 limit
  const Vec4 l = get_vec4(S + CVS_OUT_LOOK_AT);
  EXPECT_NEAR(l[0], 3.0f, 1e-5f);
  EXPECT_NEAR(l[2], std::sqrt(29.0f) * std::sin(5.0f * 0.017453292f), 2e-3f);
}

TEST_F(ViewLimits, ConeTurnsADirectionOntoItsSurface) {
  put_vec4(ANGLES, {0, 0, 0, 0});  // axis +y
  state({1, 1, 1, 0}, {1, 6, 2, 7});  // about 11 degrees off the axis
  EXPECT_EQ(call<u32>(0x148cb0, S, ANGLES, 60.0f), 1u);
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{1, 6, 2, 7}));
  EXPECT_EQ(get_vec4(S + CVS_OUT_EYE), (Vec4{1, 1, 1, 0}));
  state({1, 1, 1, 0}, {11, 1, 1, 0});  // along +x: 90 degrees off, turned to 30
  call<u32>(0x148cb0, S, ANGLES, 60.0f);
  const Vec4 l = get_vec4(S + CVS_OUT_LOOK_AT);
  const f32 dx = l[0] - 1, dy = l[1] - 1, dz = l[2] - 1;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 10.0f, 0.01f);
  EXPECT_NEAR(dy, 10.0f * std::cos(30.0f * 0.017453292f), 0.05f);
  EXPECT_NEAR(dz, 0.0f, 1e-3f);
  EXPECT_GT(dx, 0.0f);  // on the side it came from
}

}  // namespace ctrl_view_limits_test
}  // namespace paths_test
