#include "tests/guest/tables/nav_fixture.h"

namespace nav_test {
namespace hidden_test {

using namespace guest;

class NavHidden : public NavTest {
 protected:
  Vec4 centroid(u32 i, s32 t) {
    call<void>(RES_TRI_CENTROID_AT, TMP, region(i), t);
    return get_vec4(TMP);
  }
  void remember(u32 slot, u32 region_record, s32 t) {
    put_u32(NAV_RING + 8 * slot, region_record);
    put_u32(NAV_RING + 8 * slot + 4, u32(t));
  }
  static constexpr Vec4 UNTOUCHED{-9, -9, -9, -9};
};

TEST_F(NavHidden, RegionOutOfViewGivesItsNearestTriangle) {
  MeshBuilder b;
  b.regions.push_back(strip_region(1, 3));
  load(b);
  set_view(500.0f, 600.0f);  // far from the region
  put_pos(START, 27, 3, -1);  // over triangle 4
  put_vec4(OUT, UNTOUCHED);
  EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_NEAR, START, OUT, 0u), 1u);
  EXPECT_EQ(get_vec4(OUT), centroid(0, 4));
}

TEST_F(NavHidden, RegionInViewGivesTheNearestHiddenCentroid) {
  MeshBuilder b;
  b.regions.push_back(strip_region(1, 5));  // x 0..50
  load(b);
  put_pos(START, 25, 5, 0);
  put_u32(OBJSLOT_ENTRY0, 0);  // no default view: the given one is used
  // Everything in view: nothing found, out unchanged.
  put_vec4(OUT, UNTOUCHED);
  EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_NEAR, START, OUT, VIEW), 0u);
  EXPECT_EQ(get_vec4(OUT), UNTOUCHED);
  // The view ends at x = 20: centroids 10.0 beyond it are hidden (squares 3 and 4, x >= 30);
  // the nearest of them to the position is triangle 7's.
  set_view_box({-100, -100, -100}, {20, 100, 100});
  EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_NEAR, START, OUT, VIEW), 1u);
  EXPECT_EQ(get_vec4(OUT), centroid(0, 7));
}

TEST_F(NavHidden, OverlappingBoxesSearchTheRegionWithTheNearerTriangle) {
  MeshBuilder b;
  b.regions.push_back(strip_region(1, 1, 100.0f));
  b.regions.push_back(strip_region(2, 1));
  for (Region& r : b.regions) r.box = {-200, -200, -200, 200, 200, 200};
  load(b);
  set_view(500.0f, 600.0f);
  put_pos(START, 3, 8, -1);  // over triangle 1 of the second region
  EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_NEAR, START, OUT, VIEW), 1u);
  EXPECT_EQ(get_vec4(OUT), centroid(1, 1));
}

TEST_F(NavHidden, RecentTrianglesNewestFirst) {
  MeshBuilder b;
  b.regions.push_back(strip_region(1, 5));
  load(b);
  put_vec4(OUT, UNTOUCHED);
  EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_RECENT, OUT), 0u) << "the ring is empty after a load";
  EXPECT_EQ(get_vec4(OUT), UNTOUCHED);
  // Entries 39 (oldest), 0 and 1 (newest); the head at 2. The view ends at x = 20.
  set_view_box({-100, -100, -100}, {20, 100, 100});
  remember(39, region(0), 9);
  remember(0, region(0), 8);
  remember(1, region(0), 0);
  put_u32(NAV_RING_HEAD, 2);
  EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_RECENT, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), centroid(0, 8)) << "the newest hidden one";
  // None hidden: the walk ends at the empty entry 38, out holds the last centroid examined.
  set_view(-1000.0f, 1000.0f);
  EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_RECENT, OUT), 0u);
  EXPECT_EQ(get_vec4(OUT), centroid(0, 9));
  // A head of 0 starts at entry 39 and wraps.
  put_u32(NAV_RING_HEAD, 0);
  set_view_box({-100, -100, -100}, {20, 100, 100});
  EXPECT_EQ(call<u32>(RES_FIND_HIDDEN_RECENT, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), centroid(0, 9));
}

}  // namespace hidden_test
}  // namespace nav_test
