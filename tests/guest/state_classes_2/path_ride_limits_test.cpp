// The path ride's screen-margin speed limiter, through the real camera and visible rectangle,
// and the re-derivation of the offset motion.
#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {
namespace path_ride_limits_test {

constexpr u32 OFF = SCRATCH + 0x100, VEL = OFF + 8, ACC = OFF + 16;
constexpr f32 DT = 0.5f;

class Limits : public RideTest {
 protected:
  void SetUp() override {
    RideTest::SetUp();
    plain_frames();  // the object lies at (x, 10, z)
    put_f32(D + PRH_LIMIT_X, LIMIT_X);
    put_f32(D + PRH_LIMIT_Z, LIMIT_Z);
    put_f32(D + PRH_FOV_DIVISOR, 1.0f);
    // The previous frame's motion.
    const f32 before[4] = {1, 2, 3, 4};  // x, z, vx, vz
    for (u32 i = 0; i < 4; ++i) put_f32(D + PRH_OFFSETS + 4 * i, before[i]);
  }
  void work(f32 x, f32 z, f32 vx, f32 vz, f32 ax = 7, f32 az = 8) {
    const f32 w[6] = {x, z, vx, vz, ax, az};
    for (u32 i = 0; i < 6; ++i) put_f32(OFF + 4 * i, w[i]);
  }
  std::array<f32, 6> work_now() {
    std::array<f32, 6> w{};
    for (u32 i = 0; i < 6; ++i) w[i] = get_f32(OFF + 4 * i);
    return w;
  }
  void keep(f32 dt = DT) { call<void>(KEEP, HANDLER, RUNNER, dt, OFF, VEL, ACC); }
};

TEST_F(Limits, TheRederivationHelpersUseThePreviousFrame) {
  struct Case {
    u32 entry;
    f32 dt;
    std::array<f32, 6> want;  // x, z, vx, vz, ax, az
  };
  const Case cases[] = {
      {REDERIVE_X, 0.5f, {1 + 0.5f * 5, 20, 5, 6, (5 - 3) * 2.0f, 8}},
      {REDERIVE_Z, 0.5f, {10, 2 + 0.5f * 6, 5, 6, 7, (6 - 4) * 2.0f}},
      {REDERIVE_MOTION, 0.5f, {10, 20, 18, 36, 30, 64}},
      {REDERIVE_X, 0.0f, {1, 20, 5, 6, 0, 8}},
      {REDERIVE_Z, -0.5f, {10, 2 - 0.5f * 6, 5, 6, 7, 0}},
      {REDERIVE_MOTION, 0.0f, {10, 20, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry << " " << k.dt);
    work(10, 20, 5, 6);
    call<void>(k.entry, HANDLER, RUNNER, k.dt, OFF, VEL, ACC);
    EXPECT_EQ(work_now(), k.want);
  }
}

// Inside a side margin the velocity toward that edge is capped in proportion to how far in the
// object is, and the axis re-derived; elsewhere, or moving away, nothing changes.
TEST_F(Limits, SideMarginsCapTheLateralVelocity) {
  const auto r = rect();
  ASSERT_EQ(r[0], 0);
  ASSERT_EQ(r[1], 640);
  struct Case {
    f32 sx, vx;
    bool capped;
  };
  const Case cases[] = {
      {320, -5, false},  // the centre
      {40, -5, true},    // halfway into the left margin
      {40, 5, false},    // moving away
      {-20, -5, true},   // beyond the edge: stopped
      {600, 5, true},    // the right margin
      {600, -5, false},
      {590, 1, true},    // a cap above the velocity still re-derives
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sx << " " << k.vx);
    const f32 x = x_for(k.sx);
    const f32 sx = screen_of({x, DISTANCE, 0, 1}, 1.0f)[0];
    work(x, 0, k.vx, 0);
    keep();
    std::array<f32, 6> want = {x, 0, k.vx, 0, 7, 8};
    if (k.capped) {
      const bool left = sx < 80;
      const f32 u = std::clamp((left ? 80 - sx : sx - 560) / 80, 0.0f, 1.0f);
      want[2] = left ? std::max(k.vx, -((1 - u) * LIMIT_X)) : std::min(k.vx, (1 - u) * LIMIT_X);
      want[4] = (want[2] - 3) * (1 / DT);
      want[0] = 1 + DT * want[2];
    }
    EXPECT_EQ(work_now(), want);
  }
  work(x_for(-20), 0, -5, 0);
  keep();
  EXPECT_EQ(work_now()[2], 0.0f) << "beyond the edge the velocity toward it is 0";
}

TEST_F(Limits, TopAndBottomMarginsCapTheVerticalVelocity) {
  const auto r = rect();  // top and bottom from the display's height
  struct Case {
    f32 sy, vz;
    bool capped;
  };
  const f32 top = f32(r[2] + 60), bottom = f32(r[3] - 60);
  const Case cases[] = {
      {224, 3, false},          {top - 30, 3, true},     {top - 30, -3, false},
      {bottom + 30, -3, true},  {bottom + 30, 3, false}, {-50, 3, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sy << " " << k.vz);
    const f32 z = z_for(k.sy);
    const f32 sy = screen_of({0, DISTANCE, z, 1}, 1.0f)[1];
    work(0, z, 0, k.vz);
    keep();
    std::array<f32, 6> want = {0, z, 0, k.vz, 7, 8};
    if (k.capped) {
      const bool up = sy < top;
      const f32 u = std::clamp((up ? top - sy : sy - bottom) / 60, 0.0f, 1.0f);
      want[3] = up ? std::min(k.vz, (1 - u) * LIMIT_Z) : std::max(k.vz, -((1 - u) * LIMIT_Z));
      want[5] = (want[3] - 4) * (1 / DT);
      want[1] = 2 + DT * want[3];
    }
    EXPECT_EQ(work_now(), want);
  }
}

TEST_F(Limits, TheInnerBorderItselfIsNotAMargin) {
  // The object at the screen's centre, 320; a right edge at 400 puts the border there.
  put_f32(guest::DISP_WIDTH_F, 400.0f);
  work(0, 0, 10, 0);
  keep();
  EXPECT_EQ(work_now()[2], 10.0f);
  put_f32(guest::DISP_WIDTH_F, 399.0f);  // the border at 319: one pixel in
  keep();
  EXPECT_EQ(work_now()[2], (1 - 1.0f / 80) * LIMIT_X);
}

TEST_F(Limits, TheFieldOfViewDivisorWidensOnlyTheCopy) {
  put_f32(D + PRH_FOV_DIVISOR, 0.5f);  // a wider view: the object moves toward the centre
  const f32 x = x_for(40);
  const f32 sx = screen_of({x, DISTANCE, 0, 1}, 0.5f)[0];
  ASSERT_GT(sx, 80.0f);
  const std::vector<u32> before = [&] {
    std::vector<u32> w;
    for (u32 k = 0; k < guest::CAMERA_RECORD_BYTES; k += 4) w.push_back(get_u32(CAMSET + k));
    return w;
  }();
  work(x, 0, -5, 0);
  keep();
  EXPECT_EQ(work_now()[2], -5.0f);
  for (u32 k = 0; k < guest::CAMERA_RECORD_BYTES; k += 4) ASSERT_EQ(get_u32(CAMSET + k), before[k / 4]) << k;
  // Narrowed, the same offset lies deeper in the margin.
  put_f32(D + PRH_FOV_DIVISOR, 1.25f);
  const f32 sx2 = screen_of({x, DISTANCE, 0, 1}, 1.25f)[0];
  keep();
  EXPECT_EQ(work_now()[2], std::max(-5.0f, -((1 - std::clamp((80 - sx2) / 80, 0.0f, 1.0f)) * LIMIT_X)));
  EXPECT_LT(sx2, 40.0f);
}

}  // namespace path_ride_limits_test
}  // namespace sc2_test
