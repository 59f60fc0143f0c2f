#include "guest/math/math.h"
#include "tests/guest/tables/nav_fixture.h"

namespace nav_test {
namespace steering_test {

using namespace guest;

constexpr f32 HEADING = 0.75f;
constexpr u32 AIM = 0x500080;

class NavSteering : public NavTest {
 protected:
  // Region 1: three squares at x 0..30; region 2: two squares at x 40..60; a link from
  // triangle 4 of region 1 (x 20..30) to triangle 1 of region 2, P at (28, 5), Q at (42, 5).
  MeshBuilder world() {
    MeshBuilder b;
    b.regions.push_back(strip_region(1, 3));
    b.regions.push_back(strip_region(2, 2, 40.0f));
    b.links.push_back({1, 4, {28, 5, 0}, 2, 1, {42, 5, 0}, 1});
    return b;
  }
  s32 evaluate() {
    put_f32(OUT_ANG, -9.0f);
    put_vec4(OUT_POS, {-9, -9, -9, -9});
    put_f32(OUT_CLIMB, -9.0f);
    return call<s32>(RES_EVALUATE, START, GOAL, OUT_ANG, OUT_POS, OUT_CLIMB, HEADING);
  }
  // The centroid of triangle t of region i, as a vector at `at`.
  Vec4 centroid(u32 i, s32 t) {
    call<void>(RES_TRI_CENTROID_AT, TMP, region(i), t);
    return get_vec4(TMP);
  }
  f32 angle(u32 from, const Vec4& to) {
    put_vec4(AIM, to);
    return vec3_xy_angle_between(ctx, from, AIM);
  }
};

TEST_F(NavSteering, NothingLoadedOrOffTheMesh) {
  put_pos(START, 5, 2, -1);
  put_vec4(GOAL, {55, 5, -1, 7});
  EXPECT_EQ(evaluate(), 2);
  EXPECT_EQ(get_f32(OUT_ANG), HEADING);
  EXPECT_EQ(get_vec4(OUT_POS), (Vec4{55, 5, -1, 7}));
  EXPECT_EQ(get_f32(OUT_CLIMB), -9.0f) << "only the route step writes it";
  load(world());
  ASSERT_TRUE(loaded());
  put_pos(START, 5, 2, 0.5f);  // 1.5 above the triangle as the locate measures
  EXPECT_EQ(evaluate(), 3);
  EXPECT_EQ(get_f32(OUT_ANG), HEADING);
  EXPECT_EQ(get_vec4(OUT_POS), (Vec4{55, 5, -1, 7}));
}

TEST_F(NavSteering, StartAndGoalOnOneTriangle) {
  load(world());
  put_pos(START, 5, 2, -1);
  struct Case {
    f32 goal_z;
    s32 result;
  };
  for (const Case& k : {Case{-0.5f, 0}, Case{2.0f, 6}}) {  // goal 0.5 and 3.0 from the mesh
    SCOPED_TRACE(k.goal_z);
    put_vec4(GOAL, {8, 1, k.goal_z, 3});
    EXPECT_EQ(evaluate(), k.result);
    EXPECT_EQ(get_f32(OUT_ANG), HEADING);
    EXPECT_EQ(get_vec4(OUT_POS), (Vec4{8, 1, k.goal_z, 3}));
  }
}

TEST_F(NavSteering, WalksToTheLinkFirst) {
  load(world());
  put_pos(START, 5, 2, -1);  // triangle 0 of region 1
  put_pos(GOAL, 55, 5, -1);  // region 2
  EXPECT_EQ(evaluate(), 0);
  // The goal is now the link's start triangle; the next triangle is 3, then 2.
  const Vec4 target = centroid(0, 4), c1 = centroid(0, 3), c2 = centroid(0, 2);
  EXPECT_EQ(get_vec4(GOAL), target);
  EXPECT_EQ(get_vec4(OUT_POS), (Vec4{c1[0], c1[1], -1, c1[3]})) << "at the start's height";
  const Vec4 aim{(c1[0] + c2[0]) * 0.5f, (c1[1] + c2[1]) * 0.5f, (c1[2] + c2[2]) * 0.5f, 0};
  EXPECT_EQ(get_f32(OUT_ANG), angle(START, aim));
  EXPECT_EQ(get_f32(OUT_CLIMB), 0.0f);
}

TEST_F(NavSteering, OnTheLinkTriangleTheLinkDecides) {
  struct Case {
    const char* what;
    u8 active;
    f32 pz, qz, qx;
    s32 result;
  };
  const Case cases[] = {
      {"inactive", 0, 0, 0, 42, 5},
      {"rise of 5", 1, 0, 5, 42, 1},
      {"rise of 8 over 10", 1, 0, 8, 38, 1},
      {"rise of 8 over 4", 1, 0, 8, 32, 7},
      {"a drop", 1, 8, 0, 32, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MeshBuilder b = world();
    b.links[0].active = k.active;
    b.links[0].p = {28, 5, k.pz};
    b.links[0].q = {k.qx, 5, k.qz};
    load(b);
    put_pos(START, 28, 2, -1);  // triangle 4 of region 1
    put_pos(GOAL, 55, 5, -1);
    EXPECT_EQ(evaluate(), k.result);
    const Vec4 arrival = centroid(1, 1);
    EXPECT_EQ(get_vec4(OUT_POS), arrival);
    EXPECT_EQ(get_f32(OUT_ANG), angle(START, arrival));
    EXPECT_EQ(get_vec4(GOAL), (Vec4{55, 5, -1, 0})) << "the goal stays";
  }
}

TEST_F(NavSteering, LinksWithoutAWayThroughGiveNoRoute) {
  MeshBuilder b = world();
  b.links[0].tb = -1;
  load(b);
  put_pos(START, 5, 2, -1);
  put_pos(GOAL, 55, 5, -1);
  EXPECT_EQ(evaluate(), 4);
  // No link at all, or a routing matrix that names no region.
  b = world();
  b.links.clear();
  load(b);
  EXPECT_EQ(evaluate(), 4);
  b = world();
  b.routes = {1, 9, 2, 2};
  load(b);
  EXPECT_EQ(evaluate(), 4);
}

// An arrival triangle that the arrival region's current variant lacks gives no route.
TEST_F(NavSteering, ArrivalTriangleOutsideTheCurrentVariantGivesNoRoute) {
  MeshBuilder b = world();
  b.regions[1].switches = {0};
  b.regions[1].variants.push_back(drop_last(drop_last(strip(2, 40.0f))));  // triangles 0, 1
  b.switches = 1;
  b.links[0].tb = 3;
  load(b);
  ASSERT_TRUE(loaded());
  put_pos(START, 28, 2, -1);
  put_pos(GOAL, 55, 5, -1);
  EXPECT_EQ(evaluate(), 1);
  call<void>(RES_SWITCH_SET, 0, 1);
  put_pos(GOAL, 45, 8, -1);  // triangle 1, still there
  EXPECT_EQ(evaluate(), 4);
}

TEST_F(NavSteering, AnActiveLinkIsPreferredToANearerInactiveOne) {
  MeshBuilder b = world();
  b.links.insert(b.links.begin(), {1, 2, {18, 5, 0}, 2, 0, {42, 5, 0}, 0});  // square 1
  load(b);
  put_pos(START, 5, 2, -1);
  EXPECT_EQ(call<u32>(RES_LINK_CHOOSE, START, 1, 2), call<u32>(RES_LINK_GET, 1));
  put_pos(GOAL, 55, 5, -1);
  EXPECT_EQ(evaluate(), 0);
  EXPECT_EQ(get_vec4(GOAL), centroid(0, 4)) << "walking to the active link's triangle";
  call<void>(RES_LINK_SET_ACTIVE, 1, 0);
  EXPECT_EQ(call<u32>(RES_LINK_CHOOSE, START, 1, 2), call<u32>(RES_LINK_GET, 0)) << "nearer";
  EXPECT_EQ(call<u32>(RES_LINK_CHOOSE, START, 2, 1), 0u);
}

// The next triangle is the goal's, and steep: the climb to its highest vertex is reported, the
// heading points at the goal and the aim point stays the goal.
TEST_F(NavSteering, SteepNextTriangleReportsTheClimb) {
  MeshBuilder b;
  Variant v;
  v.tris.push_back({{{0, 0, 0, 100}, {10, 0, 0, 100}, {0, 10, 0, 100}}});
  v.tris.push_back({{{10, 0, 0}, {10, 10, 22.5f}, {0, 10, 0}}});  // normal z about 0.3
  v.nbrs = {{-1, 1, -1}, {-1, -1, 0}};
  b.regions.push_back({1, {}, {v}, {0, 0, -5, 11, 11, 30}});
  load(b);
  ASSERT_TRUE(loaded());
  put_pos(START, 3, 3, 20);
  put_vec4(GOAL, {8, 8, 5, 1});
  EXPECT_EQ(evaluate(), 0);
  EXPECT_EQ(get_f32(OUT_CLIMB), 2.5f);
  EXPECT_EQ(get_f32(OUT_ANG), vec3_xy_angle_between(ctx, START, GOAL));
  EXPECT_EQ(get_vec4(OUT_POS), (Vec4{8, 8, 5, 1}));
  // The route step's own entry takes outClimb from the stack.
  put_u32(reg_u32(ctx, R_SP), OUT_CLIMB);
  put_f32(OUT_CLIMB, -9.0f);
  EXPECT_EQ(call<u32>(RES_ROUTE_STEP, region(0), START, GOAL, 0, 1, 0, OUT_ANG, OUT_POS, HEADING),
            1u);
  EXPECT_EQ(get_f32(OUT_CLIMB), 2.5f);
  // No way from triangle 0 to 1: the heading stays, 0.
  put_u8(call<u32>(RES_EDGETAB_ENTRY, get_u32(region(0) + NREG_EDGE_TABLES), 0, 1), 0xff);
  put_f32(OUT_ANG, -9.0f);
  EXPECT_EQ(call<u32>(RES_ROUTE_STEP, region(0), START, GOAL, 0, 1, 0, OUT_ANG, OUT_POS, HEADING),
            0u);
  EXPECT_EQ(get_f32(OUT_ANG), HEADING);
  EXPECT_EQ(get_f32(OUT_CLIMB), 0.0f);
  EXPECT_EQ(evaluate(), 4);
}

}  // namespace steering_test
}  // namespace nav_test
