#include "tests/guest/tables/nav_fixture.h"

namespace nav_test {
namespace geometry_test {

using namespace guest;

constexpr u32 TRI = 0x510000, TRI2 = TRI + 60, LIST = 0x511000, POS = 0x512000;

class NavGeometry : public NavTest {
 protected:
  // A triangle record at `at` from three vertices (lengths of its edges in x-y).
  void put_tri(u32 at, const Tri& t) {
    for (u32 n = 0; n < 3; ++n)
      put_vec4(at + 16 * n, {t.v[n].x, t.v[n].y, t.v[n].z, t.v[n].h});
    for (u32 k = 0; k < 3; ++k) {
      const Vtx &a = t.v[k], &b = t.v[(k + 1) % 3];
      put_f32(at + 48 + 4 * k, std::hypot(b.x - a.x, b.y - a.y));
    }
  }
  f32 dist_sq(u32 tri, f32 x, f32 y) { return call<f32>(RES_TRI_DISTANCE_SQ, tri, x, y); }
};

const Tri UNIT{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}};

TEST_F(NavGeometry, TriangleDistanceIsMeasuredToTheFirstEdgeOutside) {
  put_tri(TRI, UNIT);
  struct Case {
    f32 x, y, expected;
  };
  const Case cases[] = {
      {2, 2, 0.0f},      // inside
      {5, 0, 0.0f},      // on edge 0
      {5, 5, 0.0f},      // on edge 1
      {5, -3, 9.0f},     // below edge 0: its foot
      {-2, -1, 5.0f},    // before vertex 0 along edge 0
      {13, -4, 25.0f},   // past vertex 1 along edge 0
      {-3, 5, 9.0f},     // outside edge 2 only
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
    EXPECT_EQ(dist_sq(TRI, k.x, k.y), k.expected);
  }
  // Outside edge 0 and edge 1 (an obtuse corner): edge 0 decides, though the foot on edge 1
  // lies nearer (7.2).
  put_tri(TRI, {{{0, 0, 0}, {10, 0, 0}, {20, 5, 0}}});
  EXPECT_EQ(dist_sq(TRI, 15, -0.5f), 25.25f);
  // A stored edge length of 0 stands as 0.0001 in the projection: a foot far along the edge
  // (5 x 10^10), not the largest value a division by zero would give.
  put_tri(TRI, UNIT);
  put_f32(TRI + 48, 0.0f);
  const f32 d = dist_sq(TRI, 5, -3);
  EXPECT_GT(d, 2.4e21f);
  EXPECT_LT(d, 2.6e21f);
}

TEST_F(NavGeometry, NearestTriangleStopsAtTheFirstThatHoldsThePoint) {
  put_tri(TRI, {{{20, 0, 0}, {30, 0, 0}, {20, 10, 0}}});  // 10 away in x
  put_tri(TRI2, UNIT);
  put_tri(TRI2 + 60, UNIT);
  put_u32(LIST, 3);
  put_u32(LIST + 4, TRI);
  put_pos(POS, 5, 0, 0);  // on edge 0 of both later triangles
  put_f32(OUT, -1.0f);
  EXPECT_EQ(call<s32>(RES_TRILIST_NEAREST, LIST, POS, OUT), 1);
  EXPECT_EQ(get_f32(OUT), 0.0f);
  // Equal distances keep the lower index.
  put_pos(POS, 10, 20, 0);
  put_tri(TRI, UNIT);
  EXPECT_EQ(call<s32>(RES_TRILIST_NEAREST, LIST, POS, 0), 0);
  // An empty list: -1 and the root of FLT_MAX.
  put_u32(LIST, 0);
  EXPECT_EQ(call<s32>(RES_TRILIST_NEAREST, LIST, POS, OUT), -1);
  EXPECT_EQ(get_u32(OUT), F(1.8446743e19f));
}

TEST_F(NavGeometry, RegionDistanceAddsTheHeightBand) {
  MeshBuilder b;
  Region r = strip_region(1, 1, 0.0f, 2.0f);
  r.variants[0].tris[0].v[1].h = 3.0f;  // z + h up to 5.0
  b.regions.push_back(r);
  load(b);
  ASSERT_TRUE(loaded());
  struct Case {
    f32 x, y, z;
    s32 t;
    f32 distance;
  };
  const Case cases[] = {
      {8, 2, 1.5f, 0, 0.0f},   // 0.5 below the lowest vertex: inside the band once raised
      {8, 2, 0.5f, 0, 0.5f},   // q = 1.5, 0.5 below the band
      {8, 2, -2.0f, 0, 3.0f},  // q = -1.0, 3.0 below
      {8, 2, 6.0f, 0, 2.0f},   // q = 7.0, 2.0 above z + h = 5.0
      {13, 2, 2.0f, 0, 3.0f},  // 3.0 away in x-y, inside the band
      {13, 6, 6.0f, 0, 3.6055512f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << ", " << k.y << ", " << k.z);
    put_pos(POS, k.x, k.y, k.z);
    put_u32(OUT, 77);
    EXPECT_EQ(call<f32>(RES_REGION_NEAREST_TRI, region(0), POS, OUT), k.distance);
    EXPECT_EQ(get_s32(OUT), k.t);
  }
}

TEST_F(NavGeometry, BoxDistanceLowersBothBoundsByOne) {
  MeshBuilder b;
  b.regions.push_back({1, {}, {strip(1)}, {0, 0, 0, 10, 10, 10}});
  load(b);
  ASSERT_TRUE(loaded());
  struct Case {
    f32 x, y, z, expected;
  };
  const Case cases[] = {
      {5, 5, 5, 0.0f}, {-1, 5, 5, 0.0f}, {-3, 5, 5, 2.0f},
      {9, 9, 9, 0.0f}, {9.5f, 5, 5, 0.5f}, {5, 5, 12, 3.0f}, {-4, 5, 14, 5.0f},
  };
  for (const Case& k : cases) {
    put_pos(POS, k.x, k.y, k.z);
    EXPECT_EQ(call<f32>(RES_BOX_DISTANCE, region(0), POS), k.expected)
        << k.x << ", " << k.y << ", " << k.z;
  }
}

TEST_F(NavGeometry, LocateTakesAtMostFourCandidates) {
  // Five regions whose boxes all hold the position; only the fifth has a triangle under it.
  MeshBuilder b;
  for (s32 id = 1; id <= 4; ++id) b.regions.push_back(strip_region(id, 1, 30.0f));
  b.regions.push_back(strip_region(5, 1));
  for (Region& r : b.regions) r.box = {-100, -100, -100, 100, 100, 100};
  load(b);
  ASSERT_TRUE(loaded());
  put_pos(POS, 5, 2, -1);
  put_u32(OUT, 77);
  EXPECT_EQ(call<u32>(RES_LOCATE, POS, OUT, OUT + 4), region(0)) << "the first of equals";
  EXPECT_EQ(get_s32(OUT), 1);
  EXPECT_EQ(get_f32(OUT + 4), 25.0f);
}

TEST_F(NavGeometry, LocateOutsideEveryBoxTakesTheNearestBox) {
  MeshBuilder b;
  b.regions.push_back(strip_region(1, 1));
  b.regions.push_back(strip_region(2, 1, 100.0f));
  b.regions.push_back(strip_region(3, 1, 50.0f));
  load(b);
  ASSERT_TRUE(loaded());
  put_pos(POS, 75, 5, 0);  // 15 from region 3's box, 24 from region 2's
  EXPECT_EQ(call<u32>(RES_LOCATE, POS, OUT, OUT + 4), region(2));
  EXPECT_EQ(get_s32(OUT), 0);
  EXPECT_GT(get_f32(OUT + 4), 1.0f);
  // Inside one box, on the diagonal of its first square.
  put_pos(POS, 5, 5, -1);
  EXPECT_EQ(call<u32>(RES_LOCATE, POS, OUT, OUT + 4), region(0));
  EXPECT_EQ(get_f32(OUT + 4), 0.0f);
}

TEST_F(NavGeometry, LocateWithoutTrianglesOrRegions) {
  put_u32(OUT, 0xdead);
  put_u32(OUT + 4, 0xbeef);
  EXPECT_EQ(call<u32>(RES_LOCATE, POS, OUT, OUT + 4), 0u);
  EXPECT_EQ(get_u32(OUT), 0xdeadu);
  EXPECT_EQ(get_u32(OUT + 4), 0xbeefu);
  MeshBuilder b;
  b.regions.push_back({1, {}, {Variant{}}, {0, 0, 0, 10, 10, 10}});
  load(b);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(call<u32>(RES_LOCATE, POS, OUT, OUT + 4), 0u);
  EXPECT_EQ(get_u32(OUT + 4), F(NAV_FLT_MAX));
}

TEST_F(NavGeometry, TriangleVerticesCentroidRangeAndNormal) {
  put_tri(TRI, {{{1, 2, 3, 0.5f}, {4, 5, 9, 1.0f}, {7, 8, -6, 2.0f}}});
  for (s32 v : {3, -1}) {
    call<void>(RES_TRI_VERTEX, OUT, TRI, v);
    EXPECT_EQ(get_f32(OUT), 1.0f);
    EXPECT_EQ(get_f32(OUT + 8), 3.0f);
    EXPECT_EQ(get_f32(OUT + 12), 0.0f);
  }
  call<void>(RES_TRI_VERTEX, OUT, TRI, 2);
  EXPECT_EQ(get_f32(OUT + 4), 8.0f);
  EXPECT_EQ(call<f32>(RES_TRI_VERTEX_Z, TRI, 1), 9.0f);
  EXPECT_EQ(call<f32>(RES_TRI_VERTEX_H, TRI, 2), 2.0f);
  call<void>(RES_TRI_CENTROID, OUT, TRI);
  EXPECT_EQ(get_f32(OUT), (1.0f + 4.0f + 7.0f) * 0.33333334f);
  EXPECT_EQ(get_f32(OUT + 4), 15.0f * 0.33333334f);
  EXPECT_EQ(get_f32(OUT + 8), 6.0f * 0.33333334f);
  call<void>(RES_TRI_Z_RANGE, TRI, OUT, OUT + 4);
  EXPECT_EQ(get_f32(OUT), -6.0f);
  EXPECT_EQ(get_f32(OUT + 4), 9.0f);
  // Clockwise seen from above: the normal still points up.
  for (const Tri& t : {Tri{{{0, 0, 0}, {0, 4, 0}, {3, 0, 0}}},
                       Tri{{{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}}}) {
    put_tri(TRI, t);
    call<void>(RES_TRI_NORMAL, OUT, TRI);
    EXPECT_EQ(get_f32(OUT), 0.0f);
    EXPECT_EQ(get_f32(OUT + 8), 1.0f);
    EXPECT_EQ(get_f32(OUT + 12), 0.0f);
  }
  put_tri(TRI, {{{0, 0, 0}, {4, 0, 0}, {0, 0, 3}}});  // upright: a normal of z 0 is kept
  call<void>(RES_TRI_NORMAL, OUT, TRI);
  EXPECT_EQ(get_f32(OUT + 4), -1.0f);
  EXPECT_EQ(get_f32(OUT + 8), 0.0f);
}

TEST_F(NavGeometry, NextTriangleFollowsTheEdgeTable) {
  MeshBuilder b;
  b.regions.push_back(strip_region(1, 3));  // triangles 0..5 in a row
  load(b);
  ASSERT_TRUE(loaded());
  const u32 table = get_u32(region(0) + NREG_EDGE_TABLES);
  const u32 nbrs = get_u32(region(0) + NREG_NBR_LISTS);
  EXPECT_EQ(call<s32>(RES_NEXT_TRI, table, 0, 5), 3);  // across edge 1 into the next square
  EXPECT_EQ(call<s32>(RES_NEXT_TRI, table, 0, 1), 1);
  EXPECT_EQ(call<s32>(RES_NEXT_TRI, table, 5, 0), 2);
  EXPECT_EQ(call<s32>(RES_NEXT_TRI, 0x7ff000, 4, 4), 4) << "no table read";
  EXPECT_EQ(call<u32>(RES_EDGETAB_ENTRY, table, 2, 3), get_u32(table) + 2 * 6 + 3);
  EXPECT_EQ(call<u32>(RES_NBRLIST_ENTRY, nbrs, 5), get_u32(nbrs + 4) + 60);
  EXPECT_EQ(call<u32>(RES_NBRLIST_ENTRY, nbrs, 6), 0u);
  EXPECT_EQ(call<u32>(RES_NBRLIST_ENTRY, nbrs, -1), 0u);
  // -1 in the table, and an edge number outside 0..2, are unreachable.
  const u32 entry = call<u32>(RES_EDGETAB_ENTRY, table, 0, 5);
  for (u8 e : {u8(0xff), u8(3), u8(0x80)}) {
    put_u8(entry, e);
    EXPECT_EQ(call<s32>(RES_NEXT_TRI, table, 0, 5), -1) << int(e);
  }
  // The centroid of a triangle of the current variant.
  put_u32(OUT, 0xdead);
  call<void>(RES_TRI_CENTROID_AT, OUT, region(0), 1);
  EXPECT_EQ(get_f32(OUT), 10.0f * 0.33333334f);
  EXPECT_EQ(get_f32(OUT + 4), 20.0f * 0.33333334f);
}

}  // namespace geometry_test
}  // namespace nav_test
