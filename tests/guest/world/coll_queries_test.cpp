// The collision queries over the world's items on the real tree kernels and triangle batches
// (the query's set-up and program, the items walked, the trees' flags, the first hit's stop and
// the remembered node), and the four scans of the body pool on the real body tests.
#include <tuple>

#include "guest/render/render.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/world/world.h"
#include "tests/guest/world/coll_fixture.h"
#include "tests/support/null_page.h"

namespace world_test {
namespace {

using namespace guest;

constexpr Vec4 LO = {-10, -10, -10, 0}, HI = {10, 10, 10, 0};

// Three items, item 1 not present. Each item's collision tree is a root over [-10, 10] with a
// triangle batch of one record: the first-hit program's code in its first corner's w, the
// segment program's outcome in its data (a hit at a fraction per item).
class WorldQueries : public CollTest {
 protected:
  void SetUp() override {
    CollTest::SetUp();
    for (u32 i = 0; i < 3; ++i) {
      roots[i] = node(0, LO, HI, i << 16);
      tris[i] = get_u32(batch({{{0, 0, 0, 1.0f}, {}, {}, 1, {1, FRACTIONS[i], 0, 0}}}, roots[i]) +
                        CTB_TRIS);
    }
    world({roots[0], roots[1], roots[2]}, 0x5);
    q = query({0, 0, 1, 0}, {0, 0, -1, 0});
  }
  // A sphere body of radius 5 at the origin in item `item`, linked to `n`.
  u32 sphere(u32 n, u32 item) {
    const u32 b = body(SHAPE_SPHERE, {0, 0, 0, 1}, item);
    put_f32(b + CB_BOUND, 5.0f), put_f32(b + CB_SPHERE_RADIUS, 5.0f);
    link_body(n, b);
    return b;
  }
  static constexpr f32 FRACTIONS[3] = {0.5f, 0.1f, 0.3f};
  u32 roots[3] = {}, tris[3] = {}, q = 0;
};

TEST_F(WorldQueries, FirstHitStopsAtTheFirstTreeWithAHit) {
  put_f32(q + CQ_RADIUS_H, 2.0f), put_f32(q + CQ_RADIUS_V, 3.0f);
  call<void>(0x143260, BODY_POOL, q);
  EXPECT_EQ(get_f32(q + CQ_RADIUS), 3.0f);  // the larger radius bounds it
  EXPECT_EQ(get_u32(VU0PROG_CURRENT), u32(COLL_VU0_SPHEROID));
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(q + CQ_TRI), tris[0]);  // item 2's hit was not looked for
  EXPECT_EQ(get_u32(q + CQ_ITEM), 0u);
  EXPECT_EQ(get_u32(COLL_LAST_HIT_NODE), roots[0]);
  // Without a hit in item 0 the walk passes the absent item 1 and ends at item 2.
  put_f32(tris[0] + CTRI_A + 12, 0.0f);
  call<void>(0x143260, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_TRI), tris[2]);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 2u);
  // The node that answered last is tried before the items, its box tested like theirs.
  const u32 last = node(0, LO, HI, 7u << 16);
  const u32 cached = get_u32(batch({{{0, 0, 0, 1.0f}, {}, {}}}, last) + CTB_TRIS);
  put_u32(COLL_LAST_HIT_NODE, last);
  call<void>(0x143260, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_TRI), cached);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 7u);
  put_vec4(last + CN_BOX_MIN, {50, 50, 50, 0}), put_vec4(last + CN_BOX_MAX, {60, 60, 60, 0});
  call<void>(0x143260, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_TRI), tris[2]);
  // Equal radii: the second is taken; the uniform entry sets both from the radius.
  put_f32(q + CQ_RADIUS_H, 0.0f), put_f32(q + CQ_RADIUS_V, -0.0f);
  call<void>(0x143260, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_RADIUS), 0x80000000u);
  put_f32(q + CQ_RADIUS, 5.0f);
  call<void>(0x143240, BODY_POOL, q);
  EXPECT_EQ((std::vector<f32>{get_f32(q + CQ_RADIUS_H), get_f32(q + CQ_RADIUS_V)}),
            (std::vector<f32>{5, 5}));
}

TEST_F(WorldQueries, BodyHitTestsBodiesOnlyFromTheExcludedBodysNode) {
  put_f32(q + CQ_RADIUS_H, 0.5f), put_f32(q + CQ_RADIUS_V, 0.5f);
  // The asking body's own node (outside every item's tree) holds a second body that is hit.
  const u32 own = node(0, {100, 100, 100, 0}, {101, 101, 101, 0}, 9u << 16);
  const u32 asker = sphere(own, 9), near = sphere(own, 9);
  put_u32(q + CQ_EXCLUDE_A, asker);
  call<void>(0x143350, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_BODY), near);  // its node is walked whatever its box
  EXPECT_EQ(get_u32(q + CQ_ITEM), 9u);
  EXPECT_EQ(get_u32(q + CQ_TRI), 0u);  // no triangle is tested
  // Without it, every item's tree is walked, the absent item's too.
  put_u32(own + CN_BODY_HEAD, 0), put_u32(own + CN_BODY_COUNT, 0);
  call<void>(0x143350, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 0u);
  const u32 absent = sphere(roots[1], 1);
  call<void>(0x143350, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_BODY), absent);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 1u);
}

TEST_F(WorldQueries, SegmentQueriesTakeTheNearestHitOfThePresentItems) {
  q = query({0, 0, 20, 0}, {0, 0, -20, 0});  // through a body's sphere at 0.375
  put_f32(q + CQ_RADIUS, 9.0f);
  call<void>(0x143420, BODY_POOL, q);
  EXPECT_EQ(get_f32(q + CQ_RADIUS), 0.0f);
  EXPECT_EQ(get_u32(VU0PROG_CURRENT), u32(COLL_VU0_SEGMENT));
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_f32(q + CQ_T), 0.3f);  // item 2's, not the absent item 1's 0.1
  EXPECT_EQ(get_u32(q + CQ_TRI), tris[2]);
  // The bodies' entry tests no triangle: a body of item 0 is what it finds.
  call<void>(0x1434c0, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 0u);
  const u32 b = sphere(roots[0], 0);
  call<void>(0x1434c0, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(q + CQ_BODY), b);
  EXPECT_EQ(get_u32(q + CQ_TRI), 0u);
  // Both kinds: the triangle of item 2 lies nearer than the body's surface.
  call<void>(0x143420, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_TRI), tris[2]);
  EXPECT_EQ(get_u32(q + CQ_BODY), 0u);
}

// An item without a collision tree (its root 0) holds nothing to meet, and an asker without a
// body of its own starts at the items: each query walks the other items' trees and reads nothing
// through the missing root or body.
TEST_F(WorldQueries, AnItemWithoutATreeAndAnAskerWithoutABodyLeadNowhere) {
  world({0, roots[1], roots[2]}, 0x5);  // item 0 present, without a tree
  const u64 reached = test::null_page_reached();
  call<void>(0x225c90, q);  // the present items' segment query
  EXPECT_EQ(get_u32(q + CQ_TRI), tris[2]);
  call<void>(0x143420, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_TRI), tris[2]);
  put_f32(q + CQ_RADIUS_H, 0.5f), put_f32(q + CQ_RADIUS_V, 0.5f);
  call<void>(0x143260, BODY_POOL, q);  // the first hit
  EXPECT_EQ(get_u32(q + CQ_TRI), tris[2]);
  const u32 b = sphere(roots[2], 2);
  put_u32(q + CQ_EXCLUDE_A, 0);
  call<void>(0x143350, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_BODY), b);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 2u);
  put_f32(q + CQ_RADIUS, 2.0f);
  call<void>(0x1435f0, BODY_POOL, q);  // the touched bodies
  EXPECT_EQ(get_u32(q + CQ_TOUCH_COUNT), 1u);
  call<void>(0x225db0, q);  // the ellipsoid and the items' elements
  call<void>(0x225d30, q);
  EXPECT_EQ(test::null_page_reached(), reached);
}

TEST_F(WorldQueries, ExtentQueryCollectsContactsOfEveryItem) {
  // Each item's triangle lies flat under the box, the absent item's too.
  for (u32 t : tris) {
    put_vec4(t + CTRI_A, {-5, -5, 0, 0}), put_vec4(t + CTRI_B, {5, -5, 0, 0});
    put_vec4(t + CTRI_C, {0, 5, 0, 0});
  }
  const u32 bq = alloc(CBQ_BYTES);
  put_mat4(bq + CBQ_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_vec4(bq + CBQ_HALF, {1, 1, 1, 0});
  put_u32(bq + CBQ_TRI_INCLUDE, 0xff);
  put_u32(bq + CBQ_HIT, 1), put_u32(bq + CBQ_COUNT, 9);
  call<void>(0x143560, BODY_POOL, bq);
  EXPECT_FLOAT_EQ(get_f32(bq + CBQ_BOUND_RADIUS_SQ), 3.0f);  // the box query's own start
  EXPECT_EQ(get_u32(bq + CBQ_HIT), 1u);
  EXPECT_EQ(get_u32(bq + CBQ_COUNT), 3u);
}

TEST_F(WorldQueries, NearestResetsTheResultAndCountsTheTouchedBodies) {
  for (u32 k = 112; k < 180; k += 4) put_u32(q + k, 0x11);
  put_f32(q + CQ_RADIUS, 2.0f);
  call<void>(0x1435f0, BODY_POOL, q);
  EXPECT_EQ(get_f32(q + CQ_T), 1.0f);
  EXPECT_EQ(get_f32(q + CQ_RADIUS_SQ), 4.0f);
  for (u32 f : {112u, 116u, 120u, 124u, 136u, 140u, 144u, 148u, 152u, 176u})
    EXPECT_EQ(get_u32(q + f), 0u) << f;
  EXPECT_EQ(get_u32(VU0PROG_CURRENT), 0xffffffffu);  // no program for the touch test
  // The bodies the query's sphere touches, the absent item's too.
  const u32 b0 = sphere(roots[0], 0), b1 = sphere(roots[1], 1);
  call<void>(0x1435f0, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_COUNT), 2u);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_BODIES), b0);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_BODIES + 4), b1);
  world({}, 0);
  call<void>(0x1435f0, BODY_POOL, q);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_COUNT), 0u);
}

// ---- scans of the body pool ----

constexpr u32 SCAN = 0x5b2000, ASKER = 0x5b3000;

class BodyScans : public CollTest {
 protected:
  // Bodies chained in the body pool in order: {owner, flag word, centre}; their extents and
  // bounding radius 0.1.
  void bodies(const std::vector<std::tuple<u32, u32, Vec4>>& list) {
    u32 prev = 0;
    for (const auto& [owner, mask, centre] : list) {
      const u32 b = alloc(CB_BYTES);
      put_u32(b + CLINK_OWNER, owner);
      put_u32(b + CB_MASK, mask);
      put_vec4(b + CB_CENTRE, centre);
      put_f32(b + CB_EXTENT_H, 0.1f), put_f32(b + CB_EXTENT_V, 0.1f), put_f32(b + CB_BOUND, 0.1f);
      put_u32(prev == 0 ? BODY_POOL + CMGR_CHAIN : prev + CLINK_CHAIN, b);
      prev = b;
    }
    if (list.empty()) put_u32(BODY_POOL + CMGR_CHAIN, 0);
  }
  std::vector<u32> owners(u32 at) {
    std::vector<u32> out;
    for (u32 i = 0; i < get_u32(at); ++i) out.push_back(get_u32(at + 4 + 4 * i));
    return out;
  }
};

TEST_F(BodyScans, CylinderSectorAboutTheAskersHeadingSkipsTheAsker) {
  // The asker at (1, 2, 3) faces -y (heading 0); the sector: radius 4, height 5 from its feet
  // (centred: the point lowered by half the height), a quarter turn wide, mask 4.
  put_vec4(ASKER + SCAN_OBJECT_POSITION, {1, 2, 3, 1});
  put_f32(ASKER + SCAN_OBJECT_HEADING, 0.0f);
  put_words(SCAN, {ASKER, f32_bits(4), f32_bits(5), f32_bits(1.5707964f), 4, 1});
  const Vec4 ahead = {1, -1, 0.5f, 0}, behind = {1, 5, 0.5f, 0}, above = {1, -1, 9, 0};
  bodies({{ASKER, 4, ahead}, {0x71, 2, ahead}, {0x72, 4, ahead}, {0x73, 0xffffffff, behind},
          {0x75, 0xffffffff, above}, {0x74, 0xffffffff, ahead}});
  put_u32(BODY_POOL + BPOOL_FLAG_OR, 2);
  EXPECT_EQ(call<u32>(0x1436b0, BODY_POOL, SCAN), 0u);  // no chained body carries bit 2
  EXPECT_EQ(get_u32(SCAN + OKS_COUNT), 0u);
  put_u32(BODY_POOL + BPOOL_FLAG_OR, 0xffffffff);
  EXPECT_EQ(call<u32>(0x1436b0, BODY_POOL, SCAN), 1u);
  EXPECT_EQ(owners(SCAN + OKS_COUNT), (std::vector<u32>{0x72, 0x74}));
  // Turned to face +y, the sector holds the body behind.
  put_f32(ASKER + SCAN_OBJECT_HEADING, 3.14159274f);
  EXPECT_EQ(call<u32>(0x1436b0, BODY_POOL, SCAN), 1u);
  EXPECT_EQ(owners(SCAN + OKS_COUNT), (std::vector<u32>{0x73}));
}

TEST_F(BodyScans, PointScansCollectAtMost32Owners) {
  put_vec4(SCAN + BSCAN_POINT, {7, 8, 9, 1});
  put_f32(SCAN + BSCAN_RADIUS, 2.0f), put_f32(SCAN + BSCAN_HEIGHT, 3.0f);
  put_vec4(SCAN + BSCAN_HALF, {1, 2, 3, 0});
  put_words(SCAN + BSCAN_TURN, {f32_bits(0), 1});
  // The upright cylinder stands on the point: 33 bodies in it, the 33rd left out.
  std::vector<std::tuple<u32, u32, Vec4>> many;
  for (u32 i = 0; i < 33; ++i) many.push_back({0x100 + i, 1, Vec4{7, 8, 10.5f, 0}});
  bodies(many);
  put_u32(BODY_POOL + BPOOL_FLAG_OR, 1);
  EXPECT_EQ(call<u32>(0x1437d0, BODY_POOL, SCAN), 1u);
  EXPECT_EQ(get_u32(SCAN + BSCAN_COUNT), 32u);
  EXPECT_EQ(get_u32(SCAN + BSCAN_OWNERS + 4 * 31), 0x100u + 31);
  // Its height and the column's reach: a body above the cylinder and one beyond the radius.
  bodies({{0x200, 1, {7, 8, 13, 0}}, {0x201, 1, {7, 10.5f, 9, 0}}, {0x202, 1, {8, 8, 40, 0}}});
  EXPECT_EQ(call<u32>(0x1437d0, BODY_POOL, SCAN), 0u);
  EXPECT_EQ(call<u32>(0x1438c0, BODY_POOL, SCAN), 1u);  // the column: any height
  EXPECT_EQ(owners(SCAN + BSCAN_COUNT), (std::vector<u32>{0x200, 0x202}));
  // The turned box about the point: half extents (1, 2, 3), turned a quarter about z.
  bodies({{0x300, 1, {8.5f, 8, 9, 0}}, {0x301, 1, {7, 9.5f, 9, 0}}});
  EXPECT_EQ(call<u32>(0x1439b0, BODY_POOL, SCAN), 1u);
  EXPECT_EQ(owners(SCAN + BSCAN_COUNT), (std::vector<u32>{0x301}));
  put_f32(SCAN + BSCAN_TURN, 1.5707964f);
  EXPECT_EQ(call<u32>(0x1439b0, BODY_POOL, SCAN), 1u);
  EXPECT_EQ(owners(SCAN + BSCAN_COUNT), (std::vector<u32>{0x300}));
}

}  // namespace
}  // namespace world_test
