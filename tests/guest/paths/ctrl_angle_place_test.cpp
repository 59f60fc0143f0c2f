// Angle-driven eye placement: the pitch and yaw ray at the eye's height, and the chase.
#include <cmath>

#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/vu0_pages.h"

namespace paths_test {
namespace ctrl_angle_place_test {

constexpr u32 S = WORK + 0x100, ANGLES = WORK, SUBJECT = WORK + 0x400;

class AnglePlace : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    vu_page_table_use(nullptr, 0);
    ASSERT_TRUE(test::load_vu0_quat_pages());
    put_vec4(CTRL_FOCUS_OFFSET, {0, 0, 2, 0});
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(S + o, 0);
    put_f32(S + CVS_STEP, 1.0f / 60.0f);
    put_u8(CTRL_SPRING_GUARD, 1);
    put_vec4(CTRL_SPRING_VELOCITY, {0, 0, 0, 0});
  }
};

TEST_F(AnglePlace, EyeOnThePitchRayAtItsHeight) {
  put_vec4(ANGLES, {30, 99, 0, 0});  // [1] is not read
  put_vec4(S + CVS_FOCUS, {0, 0, 0, 0});
  put_vec4(S + CVS_EYE_NOW, {0, -5, 12, 0});  // 10 above the centre (0, 0, 2)
  put_vec4(S + CVS_LOOK_AT_NOW, {0, 0, 0, 0});
  put_u32(S + CVS_FLAGS, CVSF_CUT);
  EXPECT_EQ(call<u32>(0x148f30, S, ANGLES, 8.0f), 1u);
  const Vec4 e = get_vec4(S + CVS_OUT_EYE);
  EXPECT_NEAR(e[2], 12.0f, 0.02f);
  EXPECT_NEAR(std::sqrt(e[0] * e[0] + e[1] * e[1] + (e[2] - 2) * (e[2] - 2)), 20.0f, 0.05f);
  EXPECT_NEAR(std::fabs(e[1]), 17.32f, 0.05f);
  // The look-at goes half way to the centre plus 8 F (F.z zeroed), even on a cut.
  const Vec4 l = get_vec4(S + CVS_OUT_LOOK_AT);
  EXPECT_NEAR(std::fabs(l[1]), 3.4641f, 0.01f);  // F flattened, not normalised again
  EXPECT_NEAR(l[2], 1.0f, 1e-4f);
  // Without the cut the eye also moves half way.
  put_u32(S + CVS_FLAGS, 0);
  call<u32>(0x148f30, S, ANGLES, 8.0f);
  const Vec4 h = get_vec4(S + CVS_OUT_EYE);
  EXPECT_NEAR(h[1], (-5.0f + e[1]) / 2.0f, 0.01f);
  EXPECT_NEAR(h[2], 12.0f, 0.02f);
}

TEST_F(AnglePlace, ChaseTurnsToTheSubjectOnACut) {
  put_vec4(S + CVS_EYE, {0, -10, 0, 0});
  put_vec4(S + CVS_LOOK_AT, {0, 0, 0, 0});
  put_vec4(S + CVS_FOCUS, {0, 0, 1, 0});
  put_vec4(S + CVS_LOOK_AT_NOW, {0, 0, 0, 0});
  put_vec4(SUBJECT + 112, {10, 0, 0, 0});
  for (u32 flags : {CVSF_CUT, 0u}) {
    SCOPED_TRACE(flags);
    put_u32(S + CVS_FLAGS, flags);
    EXPECT_EQ(call<u32>(0x1499f0, S, SUBJECT, 0, 5.0f, 3.0f, 1.0f, flags ? 2.0f : 0.0f), 1u);
    const Vec4 e = get_vec4(S + CVS_OUT_EYE);
    EXPECT_EQ(e[2], 4.0f);  // eye height over the focus
    // The pivot (10, 0, 1): the eye 5 + 10 from it on the line from the focus to the subject.
    const f32 dx = e[0] - 10, dy = e[1];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 15.0f, 0.05f);
    EXPECT_NEAR(dy, 0.0f, 0.05f);
    EXPECT_GT(get_f32(S + CVS_OUT_LOOK_AT), 0.0f);  // the spring pulls toward the pivot
  }
}

TEST_F(AnglePlace, ChaseWithoutSubjectUsesTheHeading) {
  put_vec4(S + CVS_FOCUS, {1, 2, 3, 0});
  put_vec4(S + CVS_LOOK_AT_NOW, {1, 2, 5, 0});
  put_f32(S + CVS_HEADING, 0.0f);
  EXPECT_EQ(call<u32>(0x1499f0, S, 0, 1, 6.0f, 50.0f, 60.0f, 70.0f), 1u);
  const Vec4 e = get_vec4(S + CVS_OUT_EYE);
  EXPECT_NEAR(e[0], 1.0f, 0.01f);
  EXPECT_NEAR(e[1], -4.0f, 0.01f);  // heading pi: 6 along -y from the centre
  EXPECT_EQ(e[2], 5.0f);            // the centre's height, f13 ignored
  EXPECT_EQ(get_vec4(S + CVS_OUT_LOOK_AT), (Vec4{1, 2, 5, 0}));  // already at the centre
}

}  // namespace ctrl_angle_place_test
}  // namespace paths_test
