// The collision step and its world queries: passes, rail mode, the probe-only mode, the query
// masks, the wall sweep's slide, the ground probe's snap and the long-step guard.
#include <cmath>

#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {
namespace mover_test {

constexpr u32 COLLIDE = 0x12c360, MASKS = 0x12b860, WALL = 0x12be80, PROBE = 0x12b950;
constexpr u32 GUARD = 0x12bc20;
// The caller's frame: new position, model position, step, normal, ground, hit and air words.
constexpr u32 POS = 0x5d0000, P0 = 0x5d0010, STEP = 0x5d0020, NORMAL = 0x5d0030;
constexpr u32 GROUND = 0x5d0040, HIT = 0x5d0044, AIR = 0x5d0048, Q = 0x5d0050, TRI = 0x5d0100;
constexpr f32 DT = 0.5f;

class Mover : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    o = large_object(0);
    put_vec4(P0, {0, 0, 0, 1});
    put_vec4(Q, {0, 0, 3.05f, 1});  // feet + height 2 + 1.05
  }
  u32 collide(test::Vec4 step, u8 air = 0) {
    put_vec4(STEP, step);
    put_u32(AIR, air);
    return call<u32>(COLLIDE, o.o, POS, P0, STEP, NORMAL, GROUND, HIT, AIR, DT);
  }
  test::Vec4 step() { return get_vec4(STEP); }
  Obj o;
};

TEST_F(Mover, CollisionDisabledLeavesTheStep) {
  // Below the floor at 0: a step the queries would stop.
  put_u8(o.o + LOBJ_FLAGS495, 0);
  put_u32(HIT, 0x1234);
  EXPECT_EQ(collide({1, 2, -3, 0}), 0u);
  EXPECT_EQ(step(), (test::Vec4{1, 2, -3, 0}));
  EXPECT_EQ(get_u32(HIT), 0u);  // the hit record is cleared first
  // Component code 14 stops it too, unless the object collides then.
  put_u8(o.o + LOBJ_FLAGS495, F495_COLLIDE);
  component_code(o.o, 14);
  EXPECT_EQ(collide({1, 2, -3, 0}), 0u);
  EXPECT_EQ(step(), (test::Vec4{1, 2, -3, 0}));
  put_u8(o.o + LOBJ_FLAGS493, F493_COLLIDE_14);
  EXPECT_EQ(collide({1, 2, -3, 0}), 1u);
  EXPECT_NE(step(), (test::Vec4{1, 2, -3, 0}));
}

TEST_F(Mover, RailModeProjectsTheStepOnTheHeadingAxis) {
  wall({1.2f, 0, 3.05f, 1}, {-1, 0, 0, 0});  // a wall the sweep would meet: not swept
  put_u8(o.o + LOBJ_FLAGS489, F489_RAIL);
  EXPECT_EQ(collide({3, 4, 5, 0}), 0u);  // the game's cosine of 0 is a little below 1
  EXPECT_NEAR(step()[0], 3.0f, 1e-4f);
  EXPECT_NEAR(step()[1], 0.0f, 1e-6f);
  EXPECT_EQ(step()[2], 0.0f);
  put_f32(o.o + LOBJ_HEADING, 1.5707964f);  // the x axis turned to +y
  EXPECT_EQ(collide({3, 4, 5, 0}), 0u);
  EXPECT_NEAR(step()[0], 0.0f, 1e-4f);
  EXPECT_NEAR(step()[1], 4.0f, 1e-4f);
  EXPECT_EQ(step()[2], 0.0f);
}

TEST_F(Mover, AStepThatKeepsBeingAdjustedEndsAsZero) {
  // Wedged between two walls nearer than its radius: each pass slides it off one into the
  // other, and after the sixth the step is dropped.
  wall({0.3f, 0, 3.05f, 1}, {-1, 0, 0, 0});
  wall({-0.3f, 0, 3.05f, 1}, {1, 0, 0, 0});
  EXPECT_EQ(collide({0.2f, 0, 0, 0}), 1u);
  EXPECT_EQ(step(), (test::Vec4{0, 0, 0, 0}));
  // One wall alone lets it go after one slide.
  reset_world();
  wall({0.3f, 0, 3.05f, 1}, {-1, 0, 0, 0});
  EXPECT_EQ(collide({0.2f, 0, 0, 0}), 1u);
  EXPECT_TRUE(same_bits(step()[0], -0.0005f));
}

TEST_F(Mover, AGroundSnapRepeatsOnlyForAControlledObject) {
  // Walking down a slope of 0.25: the probe pulls the step onto the floor.
  EXPECT_EQ(collide({1, 0, 0.25f, 0}), 1u);
  EXPECT_NEAR(step()[2], 0.0f, 1e-6f);
  EXPECT_EQ(get_u32(GROUND), FLOOR_ITEM);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
  // A ControlledObject probes again in a second pass, which lands it once more.
  log.clear();
  put_u32(o.o + 8, CLASS_CONTROLLED_OBJECT);
  EXPECT_EQ(collide({1, 0, 0.25f, 0}), 1u);
  EXPECT_NEAR(step()[2], 0.0f, 1e-6f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED, EV_LANDED}));
}

TEST_F(Mover, ProbeOnlyModeProbesOnceAndReportsNothing) {
  put_u8(o.o + LOBJ_FLAGS494, F494_PROBE_ONLY);
  wall({0.4f, 0, 3.05f, 1}, {-1, 0, 0, 0});  // within reach of the step's end: not swept
  EXPECT_EQ(collide({0.1f, 0, 0.25f, 0}), 0u);
  EXPECT_EQ(step()[0], 0.1f);
  EXPECT_NEAR(step()[2], 0.0f, 1e-6f);  // snapped all the same
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
}

TEST_F(Mover, TheRigidBodyPushRunsForTheFirstWallHitOnly) {
  const Obj x = large_object(1);
  constexpr u32 BODY = 0x5d1000;
  const u32 rigid = add_component(x.o, COMPONENT_KEY_RIGID);
  put_u32(rigid + RIGID_BODY, BODY);
  put_f32(BODY, 1.0f);  // mass
  floor(-100.0f);
  // X's box, its face 0.3 beyond the end of the step.
  const u32 entity = world.box(x.o, {1.8f, 0, 3.05f, 1}, {0.5f, 5, 5, 0});
  collide({1, 0, 0, 0});
  EXPECT_EQ(get_u32(HIT), entity);  // the push reports 0: the record is kept
  // One force, in the first pass, from the step the sweep left (-0.0005 / dt 0.5 * mass 1);
  // the second pass meets the box no more.
  EXPECT_FLOAT_EQ(get_f32(BODY + 208), -0.001f);
  EXPECT_TRUE(same_bits(step()[0], -0.0005f));
}

TEST_F(Mover, QueryMasksByKindAndSide) {
  const Obj player = large_object(1, CLASS_CONTROLLED_OBJECT);
  const Obj other = large_object(2, CLASS_CONTROLLED_OBJECT);
  const Obj side1 = large_object(3);
  put_u32(side1.def + LDEF_SIDE, 1);
  registry_slot(0, player.o, 1);
  const struct {
    u32 object, mask76, mask68;
  } cases[] = {
      {player.o, 0x20a0, 0x10108}, {other.o, 0x20a0, 0x8108},
      {side1.o, 160, 0x4008},      {o.o, 160, 0x48},
  };
  for (const auto& k : cases) {
    call<void>(MASKS, k.object, Q + 76, Q + 80, Q + 68);
    EXPECT_EQ(get_u32(Q + 76), k.mask76) << std::hex << k.object;
    EXPECT_EQ(get_u32(Q + 68), k.mask68) << std::hex << k.object;
    EXPECT_EQ(get_u32(Q + 80), 12127u);
  }
}

class WallSlide : public Mover {
 protected:
  u32 slide(test::Vec4 step, u8 air = 0) {
    put_vec4(STEP, step);
    return call<u32>(WALL, o.o, Q, STEP, HIT, NORMAL, u32(air), 0.5f, 2.0f);
  }
  // Sets the surface flags of both triangles of a square.
  void square_flags(u32 tri, u16 flags) {
    put_u16(tri + TRI_FLAGS, flags);
    put_u16(tri + 64 + TRI_FLAGS, flags);
  }
};

TEST_F(WallSlide, AGrazingStepKeepsItsTangentAndSeparates) {
  const Obj x = large_object(1);
  EXPECT_EQ(slide({0.0005f, 1, 0, 0}), 0u);  // nothing hit
  // X's box face at x = 0.5, half the radius from the step's end: met.
  u32 entity = world.box(x.o, {1, 0, 3.05f, 1}, {0.5f, 5, 5, 0});
  EXPECT_EQ(slide({0.0005f, 1, 0, 0}), 1u);
  // Less into it than 0.001 (the least separation): pushed off by that, and by 0.0005 more.
  EXPECT_TRUE(same_bits(step()[0], (0.0005f - 0.001f) - 0.0005f));
  EXPECT_EQ(step()[1], 1.0f);
  EXPECT_EQ(get_vec4(NORMAL), (test::Vec4{-1, 0, 0, 0}));
  EXPECT_EQ(get_u32(HIT), entity);
  // Into the box: the normal part is removed.
  world.clear_bodies();
  entity = world.box(x.o, {1.8f, 0, 3.05f, 1}, {0.5f, 5, 5, 0});
  EXPECT_EQ(slide({1, 1, 0, 0}), 1u);
  EXPECT_TRUE(same_bits(step()[0], -0.0005f));
  EXPECT_EQ(step()[1], 1.0f);
  // The sweep's radius is 0.5 about the step's end: a face 0.51 away is not met.
  world.clear_bodies();
  world.box(x.o, {2.01f, 0, 3.05f, 1}, {0.5f, 5, 5, 0});
  EXPECT_EQ(slide({1, 1, 0, 0}), 0u);
  EXPECT_EQ(step(), (test::Vec4{1, 1, 0, 0}));
}

TEST_F(WallSlide, TheSurfaceFlagsAndContactPlaneOfATriangle) {
  // A ledge facing up 0.5 below Q, within the sweep's height (2.0 - 1.05) of the step's end.
  const u32 ledge = world.quad(WALL_ITEM, {-20, -20, 2.55f, 1}, {40, 0, 0, 0}, {0, 40, 0, 0}, 0x1500);
  EXPECT_EQ(slide({0, 1, -0.1f, 0}), 1u);
  EXPECT_EQ(get_u16(o.o + LOBJ_SURFACE_FLAGS), 0x100u);  // of 0xb00 only
  EXPECT_EQ(get_vec4(o.o + LOBJ_CONTACT_PLANE), (test::Vec4{0, 0, 1, -2.55f}));
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489) & F489_WALL_400, F489_WALL_400);
  square_flags(ledge, 0x0001);
  slide({0, 1, -0.1f, 0});
  EXPECT_EQ(get_u16(o.o + LOBJ_SURFACE_FLAGS), 0x100u);  // kept
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489) & F489_WALL_400, 0u);
}

TEST_F(WallSlide, ANormalTurnedFlatForAGroundedMover) {
  // The step ends beside the edge x = 0 of a ledge facing up: the contact is on the edge, and
  // its normal leans out and up.
  world.triangle(WALL_ITEM, {-20, -20, 2.5f, 1}, {0, -20, 2.5f, 1}, {0, 20, 2.5f, 1});
  put_vec4(Q, {0.5f, 0, 3.05f, 1});
  const test::Vec4 d{-0.2f, 0, -0.05f, 0};
  EXPECT_EQ(slide(d, 1), 1u);  // airborne: kept
  const test::Vec4 n = get_vec4(NORMAL);
  EXPECT_GT(n[0], 0.0f);
  EXPECT_EQ(n[1], 0.0f);
  EXPECT_GT(n[2], 0.0f);
  EXPECT_NEAR(n[0] * n[0] + n[2] * n[2], 1.0f, 1e-6f);
  EXPECT_EQ(slide(d), 1u);
  EXPECT_NEAR(get_f32(NORMAL), 1.0f, 1e-6f);
  EXPECT_EQ(get_f32(NORMAL + 8), 0.0f);
  // Over the ledge itself the contact is on its face: the normal stays up.
  put_vec4(Q, {-0.5f, 0, 3.05f, 1});
  EXPECT_EQ(slide({0, 0, -0.1f, 0}), 1u);
  EXPECT_EQ(get_vec4(NORMAL), (test::Vec4{0, 0, 1, 0}));
}

TEST_F(WallSlide, AnAirborneSweepOverAnUpwardTriangleTakesTheDirectionToQ) {
  floor(-100.0f);
  const u32 tri = world.triangle(WALL_ITEM, {0, 0, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1});
  put_vec4(Q, {0.25f, 0.5f, 3.05f, 1});
  // The step ends 0.85 above (0.75, 0.5) on the triangle: from there to Q.
  const test::Vec4 d{0.5f, 0, -2.2f, 0};
  const f32 len = std::sqrt(0.25f + 3.05f * 3.05f);
  slide(d, 1);
  EXPECT_NEAR(get_f32(NORMAL), -0.5f / len, 1e-5f);
  EXPECT_EQ(get_f32(NORMAL + 4), 0.0f);
  EXPECT_NEAR(get_f32(NORMAL + 8), 3.05f / len, 1e-5f);
  slide(d, 0);  // grounded: the sweep's own normal
  EXPECT_EQ(get_vec4(NORMAL), (test::Vec4{0, 0, 1, 0}));
  put_f32(tri + TRI_NORMAL_SCALE, -1.0f);  // facing down
  slide(d, 1);
  EXPECT_EQ(get_vec4(NORMAL), (test::Vec4{0, 0, 1, 0}));
}

TEST_F(WallSlide, ADownwardStepPushedUpMoreThan21Lands) {
  put_f32(o.o + LOBJ_VELOCITY_Z, -4.0f);
  floor(0.3f);
  slide({0, 0, -2.0f, 0});  // pushed up by 2.0005: no landing
  EXPECT_TRUE(events(o.o).empty());
  floor(-0.5f);
  slide({0, 0, -3.0f, 0});
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 0.0f);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494) & F494_AIRBORNE, 0u);
}

class GroundProbe : public Mover {
 protected:
  u32 probe(test::Vec4 step, u8 air = 0) {
    put_vec4(STEP, step);
    return call<u32>(PROBE, o.o, Q, STEP, GROUND, u32(air), 2.0f);
  }
};

TEST_F(GroundProbe, SnapsOntoLowerGroundWhileGrounded) {
  floor(-1.0f);  // a ledge 1.0 below the feet
  EXPECT_EQ(probe({1, 0, 0, 0}), 1u);
  EXPECT_NEAR(step()[2], -1.0f, 1e-5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
  EXPECT_NEAR(get_f32(o.o + LOBJ_GROUND_POINT + 8), -1.0f, 1e-5f);
  EXPECT_EQ(get_f32(o.o + LOBJ_GROUND_POINT), 1.0f);
  EXPECT_EQ(get_u32(GROUND), FLOOR_ITEM);
  // The segment runs from Q + D down by height + 1.05 + 1.0: ground further down is not found.
  log.clear();
  floor(-1.06f);
  EXPECT_EQ(probe({1, 0, -0.05f, 0}), 0u);
  EXPECT_EQ(step()[2], -0.05f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FALLING}));
}

TEST_F(GroundProbe, AirborneLeavesLowerGroundAlone) {
  floor(-1.0f);
  EXPECT_EQ(probe({1, 0, -0.5f, 0}, 1), 0u);
  EXPECT_EQ(step()[2], -0.5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FALLING}));  // 0.5 below the feet, falling
  log.clear();
  EXPECT_EQ(probe({1, 0, -0.95f, 0}, 1), 0u);  // only 0.05 above it: no event
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(GroundProbe, MovingUpNeitherSnapsNorLands) {
  put_f32(o.o + LOBJ_VELOCITY_Z, 1.0f);
  floor(-0.5f);
  EXPECT_EQ(probe({0, 0, 0, 0}), 0u);
  EXPECT_EQ(step()[2], 0.0f);
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(GroundProbe, NoGroundWhileGoingDownFallsEveryFrame) {
  floor(-100.0f);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(probe({0, 0, -0.1f, 0}), 0u);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FALLING, EV_FALLING}));
  log.clear();
  probe({0, 0, 0, 0});
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(GroundProbe, ATinySnapLandsButCountsAsNoAdjustment) {
  floor(-0.0005f);
  EXPECT_EQ(probe({0, 0, 0, 0}), 0u);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
  floor(-0.002f);
  EXPECT_EQ(probe({0, 0, 0, 0}), 1u);
}

TEST_F(GroundProbe, TheTriangleGivesMaterialAndColour) {
  // The floor's material and vertex colours (0.2, 0.4, 0.8); the object's volume passes the
  // colour to the component 2 of its owner, the object itself.
  constexpr u32 VOLUME = 0x5d0600, VOLUME_COMPONENT = 0x5d0700;
  put_u8(floor_tri + TRI_MATERIAL, 6);
  for (u32 corner : {TRI_A, TRI_B, TRI_C}) put_bytes(floor_tri + corner + 13, {51, 102, 204});
  put_u32(o.o + guest::LO_VOLUME, VOLUME);
  put_u32(VOLUME + 32 + guest::APP_COMPONENT, VOLUME_COMPONENT);
  put_u32(VOLUME_COMPONENT + guest::COMP_OWNER, o.o);
  const u32 appearance = add_component(o.o, 2);
  put_u8(appearance + guest::COMP2_COLOUR + guest::APP_FIRST_SAMPLE, 1);
  probe({0, 0, 0, 0});
  EXPECT_EQ(last(model_op(32)).a[1], 6u);
  const test::Vec4 colour = get_vec4(appearance + guest::COMP2_COLOUR);
  EXPECT_NEAR(colour[0], 0.2f, 1e-6f);
  EXPECT_NEAR(colour[1], 0.4f, 1e-6f);
  EXPECT_NEAR(colour[2], 0.8f, 1e-6f);
  EXPECT_EQ(get_vec4(o.o + guest::LO_VOLUME_VECTOR), (test::Vec4{0, 0, 0, 1}));  // the contact point
}

// A model object whose table is as the game holds it (its +32 a word of the model object's own
// code, which no registration knows): the material of the floor a walker stands on becomes the
// model's event user word.
TEST_F(GroundProbe, TheMaterialBecomesTheModelsEventUserWord) {
  constexpr u32 MODEL = 0x5d2000, SET_USER_WORD = 0x2365a0;  // inside the model object's code
  ASSERT_FALSE(guest_function_exists(SET_USER_WORD));
  put_u32(MODEL + guest::MO_VTABLE, guest::MO_TABLE);
  put_u32(guest::MO_TABLE + guest::MO_SLOT_SET_USER_WORD, SET_USER_WORD);
  put_u32(o.o + LOBJ_MODEL, MODEL);
  testing::internal::CaptureStderr();
  bind_tables({{guest::MO_CODE_FIRST, guest::MO_CODE_LAST}});
  testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
  for (u32 material : {6u, 15u}) {
    put_u8(floor_tri + TRI_MATERIAL, u8(material));
    probe({0, 0, 0, 0});
    EXPECT_EQ(get_u32(MODEL + guest::MO_EVENT_USER_WORD), material);
  }
}

TEST_F(Mover, TheLongStepGuardStopsACrossingStep) {
  EXPECT_EQ(call<u32>(GUARD, o.o, Q, STEP), 0u);  // the floor at 0 is not crossed: z from Q
  put_vec4(STEP, {3, 0, -4, 0});
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 0});
  EXPECT_EQ(call<u32>(GUARD, o.o, Q, STEP), 1u);
  EXPECT_EQ(step(), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
}

}  // namespace mover_test
}  // namespace sh_test
