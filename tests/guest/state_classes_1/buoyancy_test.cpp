// The buoyancy state: its reader, the timed call and the physics step against surfaces the
// segment probe reports.
#include <array>

#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace buoyancy_test {

constexpr u32 ENTER = 0x2a1f90, TIMED = 0x2a2000, PHYSICS = 0x2a20a0, READ = 0x2a2580;
constexpr f32 G = 32.2f;

class Buoyancy : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    data({9, 1, f32_bits(0.5f)});
    EXPECT_EQ(read(READ), 0u);  // the last three fields are missing
    put_f32(o.def + LDEF_HEIGHT, 2.0f);  // the probe starts 8 above the object
    put_vec4(o.o + LOBJ_POSITION, {1, 2, 3, 1});
    put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
    put_u32(o.o + guest::GOBJ_XFORM_HELPER, 0);
    stub_with(op(guest::GOBJ_SLOT_SET_MATRIX), [this](GuestContext& c) {
      placed_at.push_back(get_vec4(reg_u32(c, R_A1) + 48));
    });
  }
  // A surface (flag 32 by default) the probe from 8 above the object at (1, 2, 3) down to it
  // crosses at t, facing `normal` (a unit vector in the xz plane); none when t < 0.
  void surface(f32 t, Vec4 normal = {0, 0, 1, 0}, u16 flags = 32) {
    if (water == 0) water = world.quad(WALL_ITEM, {0, 0, -100, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, flags);
    put_u16(water + TRI_FLAGS, flags);
    put_u16(water + 64 + TRI_FLAGS, flags);
    // Two edges across the normal: along y, and down the slope in the xz plane.
    const Vec4 e1{40 * normal[2], 0, -40 * normal[0], 0}, e2{0, 40, 0, 0};
    const Vec4 at{1, 2, t < 0 ? -100.0f : 11 - 8 * t, 1};
    // The probe's point off the diagonal the two triangles share.
    world.move_quad(water, {at[0] - e1[0] / 4, at[1] - e2[1] / 2, at[2] - e1[2] / 4, 1}, e1, e2);
  }
  u32 water = 0;
  Vec4 step(f32 dt) {
    EXPECT_EQ(call<s32>(PHYSICS, 0u, RUNNER, dt), -1);
    return velocity();
  }
  std::vector<Vec4> placed_at;
};

TEST_F(Buoyancy, TheReaderDefaultsTheLastThreeFields) {
  EXPECT_EQ(seq(), 9);
  EXPECT_EQ(get_u8(P + BUOY_FLAG), 1u);
  EXPECT_EQ(get_f32(P + BUOY_RATE), 0.5f);
  EXPECT_EQ(get_f32(P + BUOY_COUNT), -1.0f);
  EXPECT_EQ(get_f32(P + BUOY_HALF_DEPTH), -1.0f);
  EXPECT_EQ(get_f32(P + BUOY_DELAY), 5.0f);
  data({9, 1, f32_bits(0.5f), f32_bits(2.5f), f32_bits(1.5f), f32_bits(0.25f)});
  EXPECT_EQ(read(READ), 1u);
  EXPECT_EQ(get_f32(P + BUOY_COUNT), 2.5f);
  EXPECT_EQ(get_f32(P + BUOY_HALF_DEPTH), 1.5f);
  EXPECT_EQ(get_f32(P + BUOY_DELAY), 0.25f);
  for (u32 f : {BUOY_COUNT, BUOY_HALF_DEPTH, BUOY_DELAY}) put_u32(P + f, 0xcccccccc);
  put_u32(STATE + STATE_DATA_BYTES, 8);
  EXPECT_EQ(read(READ), 0u);
  for (u32 f : {BUOY_COUNT, BUOY_HALF_DEPTH, BUOY_DELAY}) EXPECT_EQ(get_u32(P + f), 0xccccccccu);
}

TEST_F(Buoyancy, EntryStartsAndTheCallComesOncePastTheDelay) {
  put_f32(P + BUOY_COUNT, 2.9f);
  put_u8(P + BUOY_CALLED, 1);
  EXPECT_EQ(call<s32>(ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{9, 2, 1, 0.5f, 0}}));
  EXPECT_EQ(get_u8(P + BUOY_CALLED), 0u);
  put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 1});
  put_f32(RUNNER + RUNNER_TIME, 5.0f);  // at the delay: not yet
  EXPECT_EQ(call<s32>(TIMED, 0u, RUNNER, 1.0f), -1);
  EXPECT_EQ(count(op(LOBJ_OP_168)), 0u);
  EXPECT_EQ(velocity()[0], 0.0f);  // damped
  put_f32(RUNNER + RUNNER_TIME, 5.01f);
  call<s32>(TIMED, 0u, RUNNER, 0.0f);
  call<s32>(TIMED, 0u, RUNNER, 0.0f);
  ASSERT_EQ(count(op(LOBJ_OP_168)), 1u);
  EXPECT_EQ(last(op(LOBJ_OP_168)).f[0], 1.5f);
  EXPECT_EQ(get_u8(P + BUOY_CALLED), 1u);
}

TEST_F(Buoyancy, TheDepthUnderTheSurfaceGivesTheLift) {
  // No surface: free fall.
  surface(-1);
  EXPECT_EQ(step(0.5f), (Vec4{0, 0, -G * 0.5f, 0}));
  ASSERT_EQ(placed_at.size(), 1u);
  EXPECT_EQ(placed_at[0][2], 3 + (-G * 0.5f) * 0.5f);
  // The probe reaches from 8 above the object down to it, and takes surfaces of flag 32 only.
  for (f32 t : {-0.01f, 1.01f}) {
    put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
    surface(t);
    EXPECT_EQ(step(0.5f), (Vec4{0, 0, -G * 0.5f, 0})) << t;
  }
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
  surface(0.25f, {0, 0, 1, 0}, 1);
  EXPECT_EQ(step(0.5f), (Vec4{0, 0, -G * 0.5f, 0}));
  // The surface in the probe's upper half: full lift.
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
  surface(0.25f);
  EXPECT_EQ(step(0.5f), (Vec4{0, 0, G * 0.5f, 0}));
  // The surface exactly `half` (the size, 2) above: no lift and no fall.
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
  surface(0.75f);
  EXPECT_EQ(step(0.5f), (Vec4{0, 0, 0, 0}));
  // Drag on a flat surface: -0.5 |V| V.
  put_vec4(o.o + LOBJ_VELOCITY, {2, 0, 0, 0});
  EXPECT_EQ(step(0.25f), (Vec4{2 - 2 * 0.25f, 0, 0, 0}));
  // The override: half 1 with the surface 2 above lies above half: r = (2-1) 0.5 / (4-1) + 0.5.
  put_f32(P + BUOY_HALF_DEPTH, 1.0f);
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
  const f32 r = 1.0f * 0.5f / 3.0f + 0.5f;
  const Vec4 v = step(1.0f);
  EXPECT_NEAR(v[2], (2 * r - 1) * G, 1e-4);
  EXPECT_GT(v[2], 0.0f);
}

TEST_F(Buoyancy, FastObjectsAreLimitedAndSlopesPushDownhill) {
  surface(-1);
  put_vec4(o.o + LOBJ_VELOCITY, {30, 0, 0, 0});  // under the limit: kept
  EXPECT_EQ(step(0.0f), (Vec4{30, 0, 0, 0}));
  put_vec4(o.o + LOBJ_VELOCITY, {0, 300, 0, 0});
  const Vec4 v = step(0.0f);
  EXPECT_NEAR(v[1], G, 1e-4);
  // A surface leaning 36.87 degrees towards +x at the balance depth, object at rest.
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
  surface(0.75f, {0.6f, 0, 0.8f, 0});
  const Vec4 pushed = step(0.01f);
  EXPECT_GT(pushed[0], 0.0f);
  EXPECT_LT(pushed[2], 0.0f);
  EXPECT_EQ(pushed[1], 0.0f);
  EXPECT_NEAR(pushed[0] / pushed[2], -0.8f / 0.6f, 1e-4);
  // Push 2 x 36.87 degrees along the downhill direction, dragged at 0.5 |W| W.
  const f32 w = 2 * 36.869898f;
  EXPECT_NEAR(pushed[0], 0.5f * w * w * 0.8f * 0.01f, 0.05f);
  // A slope under 2 degrees gives no push: at rest, nothing moves across (and the depth holds
  // the balance to the probe's precision).
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
  surface(0.75f, {0.0332f, 0, 0.99945f, 0});  // about 1.9 degrees
  const Vec4 rest = step(0.01f);
  EXPECT_EQ(rest[0], 0.0f);
  EXPECT_EQ(rest[1], 0.0f);
  EXPECT_NEAR(rest[2], 0.0f, 1e-5f);
}

}  // namespace buoyancy_test
}  // namespace sc1_test
