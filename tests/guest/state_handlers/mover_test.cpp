// The collision step and its world queries: passes, rail mode, the probe-only mode, the query
// masks, the wall sweep's slide, the ground probe's snap and the long-step guard.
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
  put_u8(o.o + LOBJ_FLAGS495, 0);
  put_u32(HIT, 0x1234);
  EXPECT_EQ(collide({1, 2, -3, 0}), 0u);
  EXPECT_EQ(step(), (test::Vec4{1, 2, -3, 0}));
  EXPECT_EQ(get_u32(HIT), 0u);  // the hit record is cleared first
  EXPECT_EQ(count(CALL_COLL_QUERY_SEGMENT_EX), 0u);
  // Component code 14 stops it too, unless the object collides then.
  put_u8(o.o + LOBJ_FLAGS495, F495_COLLIDE);
  component_is14 = 1;
  EXPECT_EQ(collide({1, 2, -3, 0}), 0u);
  EXPECT_EQ(count(CALL_COLL_QUERY_SEGMENT_EX), 0u);
  put_u8(o.o + LOBJ_FLAGS493, F493_COLLIDE_14);
  collide({1, 2, -3, 0});
  EXPECT_GT(count(CALL_COLL_QUERY_SEGMENT_EX), 0u);
}

TEST_F(Mover, RailModeProjectsTheStepOnTheHeadingAxis) {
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
  EXPECT_EQ(count(CALL_COLL_QUERY_FIRST_HIT), 0u);
}

TEST_F(Mover, AStepThatKeepsBeingAdjustedEndsAsZero) {
  first_hit = [&](u32 q) { hit(q, 0.5f, {-1, 0, 0, 0}); };
  EXPECT_EQ(collide({1, 0, 0, 0}), 1u);
  EXPECT_EQ(step(), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(count(CALL_COLL_QUERY_FIRST_HIT), 6u);
}

TEST_F(Mover, AGroundSnapRepeatsOnlyForAControlledObject) {
  // Walking down a slope of 0.25: the probe pulls the step onto the floor.
  EXPECT_EQ(collide({1, 0, 0.25f, 0}), 1u);
  EXPECT_NEAR(step()[2], 0.0f, 1e-6f);
  EXPECT_EQ(count(CALL_COLL_QUERY_SEGMENT_EX), 1u);
  EXPECT_EQ(get_u32(GROUND), FLOOR_ITEM);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
  log.clear();
  put_u32(o.o + 8, CLASS_CONTROLLED_OBJECT);
  EXPECT_EQ(collide({1, 0, 0.25f, 0}), 1u);
  EXPECT_EQ(count(CALL_COLL_QUERY_SEGMENT_EX), 3u);  // two passes and the long-step guard
}

TEST_F(Mover, ProbeOnlyModeProbesOnceAndReportsNothing) {
  put_u8(o.o + LOBJ_FLAGS494, F494_PROBE_ONLY);
  first_hit = [&](u32 q) { hit(q, 0.5f, {-1, 0, 0, 0}); };
  EXPECT_EQ(collide({0.1f, 0, 0.25f, 0}), 0u);
  EXPECT_NEAR(step()[2], 0.0f, 1e-6f);  // snapped all the same
  EXPECT_EQ(count(CALL_COLL_QUERY_FIRST_HIT), 0u);
  EXPECT_EQ(count(CALL_COLL_QUERY_SEGMENT_EX), 1u);
}

TEST_F(Mover, TheRigidBodyPushRunsForTheFirstWallHitOnly) {
  const Obj x = large_object(1);
  constexpr u32 ENTITY = 0x5d0200, BODY = 0x5d1000;
  put_u32(ENTITY + ENTITY_OWNER, x.o);
  const u32 rigid = add_component(x.o, COMPONENT_KEY_RIGID);
  put_u32(rigid + RIGID_BODY, BODY);
  put_f32(BODY, 1.0f);  // mass
  floor_z = -100.0f;
  first_hit = [&](u32 q) { hit(q, 0.5f, {-1, 0, 0, 0}, 3, 0, ENTITY); };
  collide({1, 0, 0, 0});
  EXPECT_EQ(get_u32(HIT), ENTITY);  // the push reports 0: the record is kept
  // One force, in the first pass, from the step the sweep left (-0.0005 / dt 0.5 * mass 1);
  // later passes had reported an adjustment already.
  EXPECT_FLOAT_EQ(get_f32(BODY + 208), -0.001f);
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
};

TEST_F(WallSlide, AGrazingStepKeepsItsTangentAndSeparates) {
  EXPECT_EQ(slide({1, 1, 0, 0}), 0u);  // nothing hit
  std::vector<test::Vec4> ends;
  first_hit = [&](u32 q) {
    EXPECT_EQ(get_vec4(q + CQ_START), (test::Vec4{0, 0, 3.05f, 1}));
    ends.push_back(get_vec4(q + CQ_END));
    EXPECT_EQ(get_f32(q + CQ_RADIUS_XY), 0.5f);
    EXPECT_TRUE(same_bits(get_f32(q + CQ_RADIUS_Z), 2.0f - 1.05f));
    EXPECT_EQ(get_u32(q + CQ_TRI_INCLUDE), 12127u);
    hit(q, 0.5f, {-1, 0, 0, 0}, 3, 0, 0x5d0300);
  };
  EXPECT_EQ(slide({0, 1, 0, 0}), 1u);
  EXPECT_EQ(ends.back(), (test::Vec4{0, 1, 3.05f, 1}));
  // +0.001 (the least separation) and +0.0005 along the normal.
  EXPECT_TRUE(same_bits(step()[0], -0.001f - 0.0005f));
  EXPECT_EQ(step()[1], 1.0f);
  EXPECT_EQ(get_vec4(NORMAL), (test::Vec4{-1, 0, 0, 0}));
  EXPECT_EQ(get_u32(HIT), 0x5d0300u);
  // Into the wall: the normal part is removed.
  EXPECT_EQ(slide({1, 1, 0, 0}), 1u);
  EXPECT_TRUE(same_bits(step()[0], -0.0005f));
}

TEST_F(WallSlide, TheSurfaceFlagsAndContactPlaneOfATriangle) {
  put_vec4(TRI + TRI_A, {0, 0, 4, 0});
  put_u16(TRI + TRI_FLAGS, 0x1500);
  first_hit = [&](u32 q) { hit(q, 0.5f, {0, 0, 1, 0}, 3, TRI); };
  slide({0, 1, 0, 0});
  EXPECT_EQ(get_u16(o.o + LOBJ_SURFACE_FLAGS), 0x100u);  // of 0xb00 only
  EXPECT_EQ(get_vec4(o.o + LOBJ_CONTACT_PLANE), (test::Vec4{0, 0, 1, -4}));
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489) & F489_WALL_400, F489_WALL_400);
  put_u16(TRI + TRI_FLAGS, 0x0001);
  slide({0, 1, 0, 0});
  EXPECT_EQ(get_u16(o.o + LOBJ_SURFACE_FLAGS), 0x100u);  // kept
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489) & F489_WALL_400, 0u);
}

TEST_F(WallSlide, ANormalTurnedFlatForAGroundedMover) {
  first_hit = [&](u32 q) {
    hit(q, 0.5f, {0.6f, 0, 0.8f, 0});
    put_u32(q + CQ_HORIZONTAL, 1);
  };
  slide({0, 1, 0, 0});
  EXPECT_NEAR(get_f32(NORMAL), 1.0f, 1e-6f);
  EXPECT_EQ(get_f32(NORMAL + 8), 0.0f);
  slide({0, 1, 0, 0}, 1);  // airborne: kept
  EXPECT_EQ(get_vec4(NORMAL), (test::Vec4{0.6f, 0, 0.8f, 0}));
}

TEST_F(WallSlide, AnAirborneSweepOverAnUpwardTriangleTakesTheDirectionToQ) {
  put_vec4(TRI + TRI_A, {0, 0, 0, 0});
  put_vec4(TRI + TRI_B, {1, 0, 0, 0});
  put_vec4(TRI + TRI_C, {0, 1, 0, 0});
  put_f32(TRI + TRI_NORMAL_SCALE, 1.0f);
  put_vec4(Q, {0.25f, 0.5f, 3.05f, 1});
  first_hit = [&](u32 q) {
    hit(q, 0.5f, {1, 0, 0, 0}, 3, TRI);
    put_f32(q + CQ_BARY_U, 0.25f);
    put_f32(q + CQ_BARY_V, 0.5f);
  };
  slide({0, 1, 0, 0}, 1);
  EXPECT_EQ(get_f32(NORMAL), 0.0f);
  EXPECT_EQ(get_f32(NORMAL + 4), 0.0f);
  EXPECT_NEAR(get_f32(NORMAL + 8), 1.0f, 1e-6f);
  slide({0, 1, 0, 0}, 0);  // grounded: the sweep's own normal
  EXPECT_EQ(get_vec4(NORMAL), (test::Vec4{1, 0, 0, 0}));
  put_f32(TRI + TRI_NORMAL_SCALE, -1.0f);  // facing down
  slide({0, 1, 0, 0}, 1);
  EXPECT_EQ(get_vec4(NORMAL), (test::Vec4{1, 0, 0, 0}));
}

TEST_F(WallSlide, ADownwardStepPushedUpMoreThan21Lands) {
  put_f32(o.o + LOBJ_VELOCITY_Z, -4.0f);
  first_hit = [&](u32 q) { hit(q, 0.5f, {0, 0, 1, 0}); };
  slide({0, 0, -2.0f, 0});  // pushed up by 2.0005: no landing
  EXPECT_TRUE(events(o.o).empty());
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
  floor_z = -1.0f;  // a ledge 1.0 below the feet
  EXPECT_EQ(probe({1, 0, 0, 0}), 1u);
  EXPECT_NEAR(step()[2], -1.0f, 1e-5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
  EXPECT_NEAR(get_f32(o.o + LOBJ_GROUND_POINT + 8), -1.0f, 1e-5f);
  EXPECT_EQ(get_f32(o.o + LOBJ_GROUND_POINT), 1.0f);
  EXPECT_EQ(get_u32(GROUND), FLOOR_ITEM);
  // The segment: from Q + D down by height + 1.05 + 1.0.
  const Call q = last(CALL_COLL_QUERY_SEGMENT_EX);
  EXPECT_EQ(q.a[0], COLL_BODY_POOL);
}

TEST_F(GroundProbe, AirborneLeavesLowerGroundAlone) {
  floor_z = -1.0f;
  EXPECT_EQ(probe({1, 0, -0.5f, 0}, 1), 0u);
  EXPECT_EQ(step()[2], -0.5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FALLING}));  // 0.5 below the feet, falling
  log.clear();
  EXPECT_EQ(probe({1, 0, -0.95f, 0}, 1), 0u);  // only 0.05 above it: no event
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(GroundProbe, MovingUpNeitherSnapsNorLands) {
  put_f32(o.o + LOBJ_VELOCITY_Z, 1.0f);
  floor_z = -0.5f;
  EXPECT_EQ(probe({0, 0, 0, 0}), 0u);
  EXPECT_EQ(step()[2], 0.0f);
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(GroundProbe, NoGroundWhileGoingDownFallsEveryFrame) {
  floor_z = -100.0f;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(probe({0, 0, -0.1f, 0}), 0u);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FALLING, EV_FALLING}));
  log.clear();
  probe({0, 0, 0, 0});
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(GroundProbe, ATinySnapLandsButCountsAsNoAdjustment) {
  floor_z = -0.0005f;
  EXPECT_EQ(probe({0, 0, 0, 0}), 0u);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
  floor_z = -0.002f;
  EXPECT_EQ(probe({0, 0, 0, 0}), 1u);
}

TEST_F(GroundProbe, TheTriangleGivesMaterialAndColour) {
  floor_tri = TRI;
  put_u8(TRI + TRI_MATERIAL, 6);
  probe({0, 0, 0, 0});
  EXPECT_EQ(last(model_op(32)).a[1], 6u);
  const Call colour = last(CALL_COLL_HIT_COLOR);
  EXPECT_EQ(colour.a[0], TRI);
  EXPECT_EQ(colour.a[2], 0u);
  EXPECT_EQ(colour.a[4], FLOOR_ITEM);
  const Call vectors = last(CALL_LOBJ_SET_VOLUME_VECTORS);
  EXPECT_EQ(vectors.a[0], o.o);
  EXPECT_EQ(vectors.a[1], colour.a[3]);  // the colour sampled
  EXPECT_EQ(vectors.a[2], colour.a[1]);  // the contact point
}

TEST_F(Mover, TheLongStepGuardStopsACrossingStep) {
  EXPECT_EQ(call<u32>(GUARD, o.o, Q, STEP), 0u);  // floor_z 0 is not crossed: z from Q
  put_vec4(STEP, {3, 0, -4, 0});
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 0});
  EXPECT_EQ(call<u32>(GUARD, o.o, Q, STEP), 1u);
  EXPECT_EQ(step(), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_LANDED}));
}

}  // namespace mover_test
}  // namespace sh_test
