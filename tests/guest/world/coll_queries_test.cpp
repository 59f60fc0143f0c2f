#include <set>

#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace coll_queries_cases {

constexpr u32 Q = 0x5b0000, SCAN = 0x5b2000, ASKER = 0x5b3000, BODIES = 0x5c0000;

// A kernel call: which kernel, the node and its three flags.
struct Walk {
  u32 kernel, node, skip, statics, bodies;
  bool operator==(const Walk&) const = default;
};

class WorldCollQueries : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    world(3);
    put_u32(WORLD_DRIVER_STATES + 12, 0);  // item 1 is not present
    stubs({COLL_QUERY_END, COLL_QUERY_BEGIN_EXTENT});
    stub(COLL_QUERY_BEGIN, [](GuestContext& c) {
      mem_store32(reg_u32(c, R_A0) + CQ_HIT, 0);
      return 0u;
    });
    stub(COLL_HIT_CACHE_GET, [this](GuestContext&) { return cached; });
    for (u32 k : {COLL_NODE_QUERY_FIRST, COLL_NODE_QUERY_SEGMENT, COLL_NODE_QUERY_EXTENT,
                  COLL_NODE_QUERY_NEAREST})
      on_call(k, [this, k](GuestContext& c) {
        const u32 node = reg_u32(c, R_A0), q = reg_u32(c, R_A2);
        walks.push_back({k, node, reg_u32(c, R_A1),
                         k == COLL_NODE_QUERY_NEAREST ? 0 : reg_u32(c, R_A3),
                         k == COLL_NODE_QUERY_NEAREST ? 0 : reg_u32(c, R_T0)});
        if (hits.count(node)) put_u32(q + CQ_HIT, 1);
      });
  }
  std::vector<Walk> run(u32 entry) {
    walks.clear();
    call<void>(entry, BODY_POOL, Q);
    return walks;
  }
  // Body i in the pool's chain (i = 0 first) with its owner and flag word.
  void bodies(std::vector<std::pair<u32, u32>> owner_flags) {
    put_u32(BODY_POOL + 12, owner_flags.empty() ? 0 : BODIES);
    for (u32 i = 0; i < owner_flags.size(); ++i) {
      const u32 b = BODIES + 0x180 * i;
      put_u32(b + 4, owner_flags[i].first);
      put_u32(b + CB_MASK, owner_flags[i].second);
      put_u32(b + 8, i + 1 < owner_flags.size() ? b + 0x180 : 0);
    }
  }
  std::vector<u32> owners(u32 at) {
    std::vector<u32> out;
    for (u32 i = 0; i < get_u32(at); ++i) out.push_back(get_u32(at + 4 + 4 * i));
    return out;
  }

  u32 cached = 0;
  std::set<u32> hits;
  std::vector<Walk> walks;
};

TEST_F(WorldCollQueries, FirstHitTriesTheCachedNodeThenThePresentItems) {
  const u32 F1 = COLL_NODE_QUERY_FIRST;
  put_f32(Q + CQ_RADIUS_H, 2.0f);
  put_f32(Q + CQ_RADIUS_V, 3.0f);
  EXPECT_EQ(run(0x143260), (std::vector<Walk>{{F1, node(0), 0, 1, 1}, {F1, node(2), 0, 1, 1}}));
  EXPECT_EQ(get_f32(Q + CQ_RADIUS), 3.0f);
  EXPECT_EQ(calls_to(COLL_QUERY_BEGIN)[0].a[1], CQ_MODE_RADII);
  EXPECT_EQ(calls_to(COLL_QUERY_END).size(), 1u);
  hits = {node(0)};
  EXPECT_EQ(run(0x143260), (std::vector<Walk>{{F1, node(0), 0, 1, 1}}));  // stops at a hit
  cached = 0x5d0000;
  hits = {cached};
  EXPECT_EQ(run(0x143260), (std::vector<Walk>{{F1, cached, 0, 1, 1}}));
  // equal radii: the second is taken
  put_f32(Q + CQ_RADIUS_H, 0.0f);
  put_f32(Q + CQ_RADIUS_V, -0.0f);
  run(0x143260);
  EXPECT_EQ(get_u32(Q + CQ_RADIUS), 0x80000000u);
  put_f32(Q + CQ_RADIUS, 5.0f);
  run(0x143240);
  EXPECT_EQ((std::vector<f32>{get_f32(Q + CQ_RADIUS_H), get_f32(Q + CQ_RADIUS_V)}),
            (std::vector<f32>{5, 5}));
}

TEST_F(WorldCollQueries, EachQueryWalksItsTreesWithItsFlags) {
  const u32 F1 = COLL_NODE_QUERY_FIRST, SEG = COLL_NODE_QUERY_SEGMENT;
  const u32 EXT = COLL_NODE_QUERY_EXTENT, NEAR = COLL_NODE_QUERY_NEAREST;
  hits = {node(0)};  // only the first-hit query stops at a hit
  put_u32(Q + CQ_EXCLUDE_A, 0x5d1000);
  put_u32(0x5d1000 + CB_NODE, 0x5d2000);
  EXPECT_EQ(run(0x143350), (std::vector<Walk>{{F1, 0x5d2000, 1, 0, 1},
                                              {F1, node(0), 1, 0, 1},
                                              {F1, node(1), 1, 0, 1},
                                              {F1, node(2), 1, 0, 1}}));
  hits = {0x5d2000};
  EXPECT_EQ(run(0x143350).size(), 1u);
  hits = {node(0)};
  put_f32(Q + CQ_RADIUS, 9.0f);
  EXPECT_EQ(run(0x143420), (std::vector<Walk>{{SEG, node(0), 1, 1, 1}, {SEG, node(2), 1, 1, 1}}));
  EXPECT_EQ(get_f32(Q + CQ_RADIUS), 0.0f);
  EXPECT_EQ(calls_to(COLL_QUERY_BEGIN).back().a[1], CQ_MODE_SEGMENT);
  EXPECT_EQ(run(0x1434c0), (std::vector<Walk>{{SEG, node(0), 1, 0, 1}, {SEG, node(2), 1, 0, 1}}));
  EXPECT_EQ(run(0x143560),
            (std::vector<Walk>{
                {EXT, node(0), 1, 1, 1}, {EXT, node(1), 1, 1, 1}, {EXT, node(2), 1, 1, 1}}));
  EXPECT_EQ(calls_to(COLL_QUERY_BEGIN_EXTENT).size(), 1u);
  EXPECT_EQ(run(0x1435f0),
            (std::vector<Walk>{
                {NEAR, node(0), 1, 0, 0}, {NEAR, node(1), 1, 0, 0}, {NEAR, node(2), 1, 0, 0}}));
}

TEST_F(WorldCollQueries, NearestStartsAtTheSegmentsEnd) {
  world(0);
  for (u32 k = 112; k < 180; k += 4) put_u32(Q + k, 0x11);
  put_f32(Q + CQ_RADIUS, 2.0f);
  EXPECT_TRUE(run(0x1435f0).empty());
  EXPECT_EQ(get_f32(Q + CQ_T), 1.0f);
  EXPECT_EQ(get_f32(Q + CQ_RADIUS_SQ), 4.0f);
  for (u32 f : {112u, 116u, 120u, 124u, 136u, 140u, 144u, 148u, 152u, 176u})
    EXPECT_EQ(get_u32(Q + f), 0u) << f;
  EXPECT_TRUE(calls_to(COLL_QUERY_BEGIN).empty());
}

TEST_F(WorldCollQueries, CylinderScanSkipsTheAskerAndFiltersByMask) {
  std::vector<std::vector<u32>> tested;
  on_call(COLL_BODY_CYLINDER_SECTOR_TEST, [&](GuestContext& c) {
    const u32 body = reg_u32(c, R_A0), p = reg_u32(c, R_A1);
    tested.push_back({body, get_u32(p), get_u32(p + 8), reg_u32(c, R_A2), f32_bits(c.fpr[12].f),
                      f32_bits(c.fpr[13].f), f32_bits(c.fpr[14].f), f32_bits(c.fpr[15].f)});
    reg_set_u32(c, R_V0, body != BODIES + 0x180 * 3);
  });
  put_vec4(ASKER + 112, {1, 2, 3, 1});
  put_f32(ASKER + 136, 0.5f);
  put_words(SCAN, {ASKER, F(4), F(5), F(6), 4, 1});
  bodies({{ASKER, 4}, {0x71, 2}, {0x72, 4}, {0x73, 0xffffffff}, {0x74, 0xffffffff}});
  put_u32(BODY_POOL + BPOOL_FLAG_OR, 2);
  EXPECT_EQ(call<u32>(0x1436b0, BODY_POOL, SCAN), 0u);  // no chained body carries bit 2
  EXPECT_TRUE(tested.empty());
  EXPECT_EQ(get_u32(SCAN + 24), 0u);
  put_u32(BODY_POOL + BPOOL_FLAG_OR, 0xffffffff);
  EXPECT_EQ(call<u32>(0x1436b0, BODY_POOL, SCAN), 1u);
  EXPECT_EQ(owners(SCAN + 24), (std::vector<u32>{0x72, 0x74}));
  ASSERT_EQ(tested.size(), 3u);
  EXPECT_EQ(tested[0],
            (std::vector<u32>{BODIES + 0x180 * 2, F(1), F(3), 1, F(0.5f), F(4), F(5), F(6)}));
}

TEST_F(WorldCollQueries, PointScansCollectAtMost32Owners) {
  // (test, body, a1, and a2 for the box test or the float arguments for the others)
  std::vector<std::pair<u32, std::vector<u32>>> tested;
  for (u32 k : {COLL_BODY_CYLINDER_TEST, COLL_BODY_CIRCLE_TEST, COLL_BODY_BOX_TEST})
    on_call(k, [&, k](GuestContext& c) {
      std::vector<u32> args = {reg_u32(c, R_A0), reg_u32(c, R_A1)};
      if (k == COLL_BODY_BOX_TEST)
        args.push_back(reg_u32(c, R_A2));
      else
        args.insert(args.end(), {f32_bits(c.fpr[12].f), f32_bits(c.fpr[13].f)});
      tested.push_back({k, args});
      reg_set_u32(c, R_V0, 1);
    });
  std::vector<std::pair<u32, u32>> many;
  for (u32 i = 0; i < 33; ++i) many.push_back({0x100 + i, 1});
  bodies(many);
  put_u32(BODY_POOL + BPOOL_FLAG_OR, 1);
  put_vec4(SCAN, {7, 8, 9, 1});
  put_words(SCAN + 16, {F(2), F(3)});
  put_vec4(SCAN + 32, {1, 2, 3, 0});
  put_words(SCAN + 48, {F(0), 1});
  EXPECT_EQ(call<u32>(0x1437d0, BODY_POOL, SCAN), 1u);
  EXPECT_EQ(get_u32(SCAN + 56), 32u);
  EXPECT_EQ(get_u32(SCAN + 60 + 4 * 31), 0x100u + 31);
  ASSERT_EQ(tested.size(), 32u);  // the 33rd body is not tested
  EXPECT_EQ(tested[0].second, (std::vector<u32>{BODIES, SCAN, F(2), F(3)}));
  tested.clear();
  bodies({{0x200, 1}});
  EXPECT_EQ(call<u32>(0x1438c0, BODY_POOL, SCAN), 1u);
  EXPECT_EQ(tested[0].first, COLL_BODY_CIRCLE_TEST);
  EXPECT_EQ((std::vector<u32>{tested[0].second[0], tested[0].second[1], tested[0].second[2]}),
            (std::vector<u32>{BODIES, SCAN, F(2)}));
  tested.clear();
  EXPECT_EQ(call<u32>(0x1439b0, BODY_POOL, SCAN), 1u);
  ASSERT_EQ(tested.size(), 1u);
  EXPECT_EQ(tested[0].second[2], SCAN + 32);  // the half-extents
  // the box frame: the point moved to the origin (no turn)
  const Mat4 m = get_mat4(tested[0].second[1]);
  const Mat4 want = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-7, -8, -9, 1}}};
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k) EXPECT_NEAR(m[r][k], want[r][k], 1e-4) << r << k;
  EXPECT_EQ(get_u32(SCAN + 56), 1u);
}

}  // namespace coll_queries_cases
}  // namespace world_module_test
