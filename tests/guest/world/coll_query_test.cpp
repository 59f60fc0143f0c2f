// Collision queries: begin and end, the node test, the tree kernels and entry points, and the
// triangle batch tests on VU0 (through the real scratchpad channel and program selection) and in
// main memory.
#include "tests/guest/world/coll_fixture.h"

namespace world_test {
namespace {

using namespace guest;

using CollQueries = CollTest;

TEST_F(CollQueries, BeginResetsTheResultAndSelectsThePrograms) {
  const u32 q = alloc(CQ_BYTES);
  for (u32 i = 96; i < 176; i += 4) put_u32(q + i, 0xabababab);
  put_f32(q + CQ_RADIUS, 1.5f);
  put_u32(COLL_BEGIN_WORD, 7);
  call<void>(0x229a60, q, 0);
  EXPECT_EQ(get_u32(q + CQ_T), 0x4b189680u);
  for (u32 f : {CQ_TRI, CQ_BODY, CQ_ELEMENT, CQ_HIT, CQ_FEATURE, CQ_MOTION, CQ_MOTION + 12})
    EXPECT_EQ(get_u32(q + f), 0u) << f;
  for (u32 f : {CQ_NORMAL, CQ_ITEM, CQ_EXTRA_A, CQ_EXTRA_B}) EXPECT_EQ(get_u32(q + f), 0xababababu) << f;
  EXPECT_EQ(get_f32(q + CQ_RADIUS_SQ), 2.25f);
  EXPECT_EQ(get_u32(COLL_BEGIN_WORD), 0u);
  EXPECT_EQ(get_u32(VU0PROG_CURRENT), 4u);
  EXPECT_EQ(g_vu_code[0][0], 0x11);  // program 4's code went to VU0
  for (auto [mode, program] : {std::pair{1, 5u}, {0, 4u}, {2, 5u}, {3, 5u}}) {
    call<void>(0x229a60, q, mode);
    EXPECT_EQ(get_u32(VU0PROG_CURRENT), program) << mode;
  }
  call<void>(0x229b90);  // the end waits for VU0

  const u32 bq = alloc(CBQ_BYTES);
  put_vec4(bq + CBQ_CENTRE, {1, 2, 3, 1});
  put_vec4(bq + CBQ_HALF, {2, 3, 6, 0});
  put_u32(bq + CBQ_HIT, 1), put_u32(bq + CBQ_COUNT, 5);
  call<void>(0x229b30, bq);
  EXPECT_EQ(get_vec4(bq + CBQ_BOUND_CENTRE), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_f32(bq + CBQ_BOUND_RADIUS), 7.0f);
  EXPECT_EQ(get_f32(bq + CBQ_BOUND_RADIUS_SQ), 49.0f);
  EXPECT_EQ(get_u32(bq + CBQ_HIT) | get_u32(bq + CBQ_COUNT), 0u);
  EXPECT_EQ(get_u32(VU0PROG_CURRENT), 4u);

  put_u32(COLL_LAST_HIT_NODE, 0x1234);
  EXPECT_EQ(call<u32>(0x229730), 0x1234u);
  call<void>(0x229740);
  EXPECT_EQ(call<u32>(0x229730), 0u);
}

// The separating-axis test of a segment and a box (margin 0.25 added by the node test).
TEST_F(CollQueries, NodeBoxTest) {
  const u32 n = node(0, {0, 0, 0, 0}, {1, 1, 1, 0}, 0);
  const u32 a = alloc(16), b = alloc(16);
  struct Case {
    Vec4 s, e;
    f32 r;
    u32 hit;
  } cases[] = {
      {{-1, 0.5f, 0.5f, 0}, {2, 0.5f, 0.5f, 0}, 0, 1},
      {{-1, 2, 0.5f, 0}, {2, 2, 0.5f, 0}, 0, 0},          // passes beside it
      {{-1, 1.25f, 0.5f, 0}, {2, 1.25f, 0.5f, 0}, 0, 1},  // exactly on the widened face
      {{-1, 2, 0.5f, 0}, {2, 2, 0.5f, 0}, 0.75f, 1},      // the radius widens it
      {{0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, 0, 1},   // a point inside
      {{1.3f, 0.5f, 0.5f, 0}, {1.3f, 0.5f, 0.5f, 0}, 0, 0},   // a point outside
      {{2, 2, -1, 0}, {3, 3, -1, 0}, 0, 0},               // far away
  };
  for (const Case& k : cases) {
    put_vec4(a, k.s), put_vec4(b, k.e);
    EXPECT_EQ(call<u32>(0x2299f0, n, a, b, k.r), k.hit) << k.s[0] << "," << k.s[1] << " r " << k.r;
  }
  // The cross axes are one-sided: X = h x T against e_j|h_k| + e_k|h_j|, never |X|. A diagonal
  // segment passing 0.7 beyond the corner (1, 1) is separated; the same one beyond the corner
  // (0, 0) is kept though it misses the box as well.
  const u32 lo = alloc(16), hi = alloc(16), s = alloc(16), d = alloc(16);
  put_vec4(lo, {0, 0, 0, 0}), put_vec4(hi, {1, 1, 1, 0});
  put_vec4(d, {1, -1, 0, 0});
  put_vec4(s, {0.7f, 1.7f, 0.5f, 0});
  EXPECT_EQ(call<u32>(0x229930, s, d, lo, hi), 0u);
  put_vec4(s, {-0.7f, 0.3f, 0.5f, 0});
  EXPECT_EQ(call<u32>(0x229930, s, d, lo, hi), 1u);
}

// A world of two present items and one absent: the nearest triangle wins, equal fractions keep
// the first found, masks and bodies as the kernels pass them.
TEST_F(CollQueries, SegmentQueryTakesTheNearestHit) {
  const Vec4 lo = {-10, -10, -10, 0}, hi = {10, 10, 10, 0};
  const u32 r0 = node(0, lo, hi, 0), c0 = node(r0, lo, hi, 1);
  const u32 r1 = node(0, lo, hi, 1u << 16), r2 = node(0, lo, hi, 2u << 16);
  batch({{{}, {}, {}, 1, {1, 0.5f, 0, 0}}, {{}, {}, {}, 160, {1, 0.1f, 0, 0}}}, r0);  // masked
  batch({{{}, {}, {}, 1, {1, 0.3f, 0, 0}}, {{}, {}, {}, 1, {1, 0.3f, 0, 0}}}, c0);
  const u32 tie = batch({{{}, {}, {}, 1, {1, 0.3f, 0, 0}}}, r1);
  batch({{{}, {}, {}, 1, {1, 0.05f, 0, 0}}}, r2);  // absent item
  world({r0, r1, r2}, 0x3);
  const u32 q = query({1, 2, 3, 0}, {1, 2, -7, 0});
  put_u32(q + CQ_BODY, 0x99);
  call<void>(0x225c90, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_f32(q + CQ_T), 0.3f);
  EXPECT_EQ(get_u32(q + CQ_TRI), get_u32(get_u32(c0 + CN_TRI_BATCH) + CTB_TRIS));
  EXPECT_EQ(get_u32(q + CQ_ITEM), 0u);
  EXPECT_EQ(get_vec4(q + CQ_NORMAL), (Vec4{0, 0, -10, 1}));
  EXPECT_EQ(get_u32(q + CQ_BODY), 0u);
  EXPECT_EQ(get_f32(q + CQ_RADIUS), 0.0f);
  (void)tie;
  // Nothing present: the reset result.
  world({r0, r1, r2}, 0x0);
  call<void>(0x225c90, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 0u);
  EXPECT_EQ(get_f32(q + CQ_T), 1e7f);
}

TEST_F(CollQueries, KernelsPruneSkipAndOrderTheirVisits) {
  const u32 root = node(0, {100, 100, 100, 0}, {101, 101, 101, 0}, 5u << 16);  // away from the segment
  const u32 near = node(root, {-1, -1, -1, 0}, {1, 1, 1, 0}, (5u << 16) | 1);
  const u32 far = node(root, {50, 50, 50, 0}, {51, 51, 51, 0}, (5u << 16) | 2);
  batch({{{}, {}, {}, 1, {1, 0.9f, 0, 0}}}, root);
  batch({{{}, {}, {}, 1, {1, 0.7f, 0, 0}}}, near);
  batch({{{}, {}, {}, 1, {1, 0.1f, 0, 0}}}, far);
  const u32 q = query({0, 0, 1, 0}, {0, 0, -1, 0});
  call<void>(0x229a60, q, 0);
  // Started with the skip flag, the root's own triangles are tested; its children by their boxes.
  call<void>(0x229ee0, root, 1u, q, 1u, 0u);
  EXPECT_EQ(get_f32(q + CQ_T), 0.7f);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 5u);
  call<void>(0x229a60, q, 0);
  call<void>(0x229ee0, root, 0u, q, 1u, 0u);  // without it nothing is visited
  EXPECT_EQ(get_u32(q + CQ_HIT), 0u);

  // First hit: the remembered node, the item index, and no bodies of a node whose triangles hit.
  const u32 b = body(SHAPE_SPHERE, {0, 0, 0, 1}, 3);
  put_f32(b + CB_BOUND, 5.0f), put_f32(b + CB_SPHERE_RADIUS, 5.0f);
  link_body(near, b);
  put_vec4(get_u32(get_u32(near + CN_TRI_BATCH) + CTB_TRIS), {0, 0, 0, 1.0f});  // code 1
  put_f32(q + CQ_RADIUS_H, 0.5f), put_f32(q + CQ_RADIUS_V, 0.5f);
  call<void>(0x229a60, q, 1);
  call<void>(0x229ba0, root, 1u, q, 1u, 1u);
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(COLL_LAST_HIT_NODE), near);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 5u);
  EXPECT_EQ(get_u32(q + CQ_BODY), 0u);  // its body was not tested
  // Bodies only: the body hits, the node is remembered, the item is the node's.
  call<void>(0x229a60, q, 1);
  call<void>(0x229ba0, root, 1u, q, 0u, 1u);
  EXPECT_EQ(get_u32(q + CQ_BODY), b);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 5u);
  // An excluded body, or one whose mask the query excludes, is never tested.
  for (auto [exclude_a, exclude_mask] : {std::pair{b, 0u}, {0u, 1u}}) {
    put_u32(q + CQ_EXCLUDE_A, exclude_a);
    put_u32(q + CQ_BODY_EXCLUDE, exclude_mask);
    call<void>(0x229a60, q, 1);
    call<void>(0x229ba0, root, 1u, q, 0u, 1u);
    EXPECT_EQ(get_u32(q + CQ_HIT), 0u);
  }
}

TEST_F(CollQueries, TouchKernelDescendsOnlyWhereBodiesAre) {
  const u32 root = node(0, {100, 100, 100, 0}, {101, 101, 101, 0}, 0);
  const u32 child = node(root, {-5, -5, -5, 0}, {5, 5, 5, 0}, 1);
  const u32 b0 = body(SHAPE_SPHERE, {0, 0, 0, 1}), b1 = body(SHAPE_SPHERE, {0, 0, 0, 1});
  for (u32 b : {b0, b1}) put_f32(b + CB_BOUND, 1.0f), put_f32(b + CB_SPHERE_RADIUS, 1.0f);
  link_body(root, b0);
  link_body(child, b1);
  put_u32(root + CN_BODY_COUNT, 0);  // the touch kernel does not look at the count
  const u32 q = query({0, 0, 3, 0}, {0, 0, -3, 0});
  put_f32(q + CQ_RADIUS, 0.5f);
  call<void>(0x22a4d0, root, 1u, q);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_COUNT), 1u);  // the root's box missed: no descent
  EXPECT_EQ(get_u32(q + CQ_TOUCH_BODIES), b0);
  put_vec4(root + CN_BOX_MIN, {-10, -10, -10, 0});
  put_vec4(root + CN_BOX_MAX, {10, 10, 10, 0});
  put_u32(q + CQ_TOUCH_COUNT, 0);
  call<void>(0x22a4d0, root, 1u, q);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_COUNT), 1u);  // no bodies below: still no descent
  put_u32(root + CN_BODY_BELOW, 1);
  put_u32(q + CQ_TOUCH_COUNT, 0);
  call<void>(0x22a4d0, root, 1u, q);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_COUNT), 2u);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_BODIES + 4), b1);
}

TEST_F(CollQueries, ItemsQueryTakesTheNearestElement) {
  const Vec4 lo = {-10, -10, -10, 0}, hi = {10, 10, 10, 0};
  const u32 root = node(0, lo, hi, 0), child = node(root, lo, hi, 1);
  auto elements = [&](u32 n, std::vector<std::pair<Vec4, Vec4>> segs) {
    const u32 block = alloc(CEB_BYTES), e = alloc(64 * u32(segs.size()));
    put_u32(block + CEB_COUNT, u32(segs.size()));
    put_u32(block + CEB_ELEMS, e);
    for (size_t i = 0; i < segs.size(); ++i) {
      put_vec4(e + 64 * u32(i), segs[i].first);
      put_vec4(e + 64 * u32(i) + 16, segs[i].second);
    }
    put_u32(n + CN_ELEM_BLOCK, block);
    return e;
  };
  elements(root, {{{-5, 3, 0, 0}, {5, 3, 0, 0}}});
  const u32 near = elements(child, {{{-5, 1, 0, 0}, {5, 1, 0, 0}}, {{-5, 7, 0, 0}, {5, 7, 0, 0}}});
  world({root}, 0x1);
  const u32 q = alloc(CQ_BYTES);
  put_vec4(q + CQ_END, {0, 0, 0, 0});
  put_f32(q + CQ_RADIUS, 4.0f);
  put_f32(q + CQ_RADIUS_V, 1.0f);  // no further condition
  call<void>(0x225d30, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(q + CQ_ELEMENT), near);
  EXPECT_FLOAT_EQ(get_f32(q + CQ_T), 1.0f);
}

// The segment batch: chunks of 64 through the scratchpad, every record run on VU0, the results
// of records that take part read, the nearest kept (the first of equals).
TEST_F(CollQueries, SegmentBatchStreamsChunksOfSixtyFour) {
  std::vector<Tri> tris(65);
  tris[3].data = {1, 0.5f, 0, 0};
  tris[10].data = {1, 0.5f, 0, 0};     // equal: the lower index stays
  tris[20].data = {1, 0.75f, 0, 0};
  tris[64].data = {1, 0.25f, 0, 0};    // the second chunk's only record
  tris[40].flags = 0x80;               // masked out: its run is never read
  tris[40].data = {1, 0.01f, 0, 0};
  const u32 b = batch(tris);
  const u32 q = query({1, 0, 0, 0}, {1, 0, -1, 0});
  call<void>(0x229a60, q, 0);
  EXPECT_EQ(call<u32>(0x228a30, b, q, 9u), 1u);
  const u32 records = get_u32(b + CTB_TRIS);
  EXPECT_EQ(get_u32(q + CQ_TRI), records + 64 * 64);
  EXPECT_EQ(get_f32(q + CQ_T), 0.25f);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 9u);
  // Each chunk of k records runs k + 1 times (the last record again), alternating A and B.
  EXPECT_EQ(g_vu_runs.segment_a + g_vu_runs.segment_b, 65u + 2u);

  put_f32(q + CQ_T, 0.6f);
  put_u32(q + CQ_HIT, 0);
  tris[64].data = {};
  const u32 b2 = batch(tris);
  EXPECT_EQ(call<u32>(0x228a30, b2, q, 9u), 1u);
  EXPECT_EQ(get_u32(q + CQ_TRI), get_u32(b2 + CTB_TRIS) + 64 * 3);
  // Nothing nearer than the stored fraction: no change.
  EXPECT_EQ(call<u32>(0x228a30, b2, q, 9u), 0u);
  for (Tri& t : tris) t.flags = 0x80;
  g_vu_runs = {};
  put_f32(q + CQ_T, 1e7f);
  EXPECT_EQ(call<u32>(0x228a30, batch(tris), q, 9u), 0u);
  EXPECT_EQ(g_vu_runs.segment_a + g_vu_runs.segment_b, 67u);
  EXPECT_EQ(call<u32>(0x228a30, batch({}), q, 9u), 0u);
}

TEST_F(CollQueries, FirstHitBatchStopsAtTheFirstHit) {
  std::vector<Tri> tris(200);
  tris[128 + 7].a = {0, 0, 0, 2.0f};  // code 2
  tris[128 + 7].b = {0, 0, 0, 3.0f};
  tris[128 + 7].c = {0, 0, 0, 4.0f};
  tris[150].a = {0, 0, 0, 1.0f};
  const u32 b = batch(tris);
  const u32 q = query({0, 0, 2, 0}, {4, 6, 8, 0});
  put_f32(q + CQ_RADIUS_H, 2.0f), put_f32(q + CQ_RADIUS_V, 4.0f);
  call<void>(0x229a60, q, 1);
  EXPECT_EQ(call<u32>(0x228d20, b, q, 0u), 1u);
  EXPECT_EQ(get_u32(q + CQ_TRI), get_u32(b + CTB_TRIS) + 64 * (128 + 7));
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(q + CQ_FEATURE), 1u);
  EXPECT_EQ(get_f32(q + CQ_T), 0.0f);
  EXPECT_EQ(get_f32(q + CQ_EXTRA_A), 2.0f);  // the end's x, scaled by 1/2
  EXPECT_EQ(get_f32(q + CQ_EXTRA_B), 2.0f);  // the direction's x, scaled
  // The normal (3, 4, 0) scaled again by (1/2, 1/2, 1/4) and made unit: (0.6, 0.8, 0).
  const Vec4 n = get_vec4(q + CQ_NORMAL);
  EXPECT_FLOAT_EQ(n[0], 0.6f);
  EXPECT_FLOAT_EQ(n[1], 0.8f);
  EXPECT_EQ(n[2], 0.0f);
  EXPECT_EQ(g_vu_runs.spheroid, 129u + 8u);  // the first chunk whole, the second to the hit
  // With a matrix: its rows go to VU0 data memory and the matrix entries run.
  g_vu_runs = {};
  const u32 m = alloc(64);
  put_mat4(m, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {9, 8, 7, 1}}});
  put_u32(q + CQ_HIT, 0);
  EXPECT_EQ(call<u32>(0x228d20, b, q, m), 1u);
  EXPECT_EQ(get_f32(q + CQ_EXTRA_B), 9.0f);
  EXPECT_EQ(g_vu_runs.spheroid, 0u);
  EXPECT_EQ(ctx.vi[1], 4u);
  // No hit anywhere.
  tris[128 + 7].a[3] = 0.0f;
  tris[150].a[3] = 0.0f;
  put_u32(q + CQ_HIT, 0);
  EXPECT_EQ(call<u32>(0x228d20, batch(tris), q, 0u), 0u);
  EXPECT_EQ(get_u32(q + CQ_HIT), 0u);
}

// The ellipsoid batch with the vector library's sweep: a unit spheroid dropped onto two
// horizontal triangles at the same height keeps the first; masked records are not passed.
TEST_F(CollQueries, EllipsoidBatchKeepsTheNearest) {
  const Tri low = {{-5, -5, 0, 0}, {5, -5, 0, 0}, {0, 5, 0, 0}};
  Tri masked = low;
  masked.flags = 160;
  masked.a[2] = masked.b[2] = masked.c[2] = 2.0f;
  const u32 b = batch({masked, low, low});
  const u32 q = query({0, 0, 5, 0}, {0, 0, -5, 0});
  put_f32(q + CQ_RADIUS_H, 1.0f), put_f32(q + CQ_RADIUS_V, 1.0f);
  call<void>(0x229a60, q, 2);
  EXPECT_EQ(call<u32>(0x229130, b, q, 0u), 1u);
  EXPECT_EQ(get_u32(q + CQ_TRI), get_u32(b + CTB_TRIS) + 64);
  EXPECT_NEAR(get_f32(q + CQ_T), 0.4f, 1e-6);
  const Vec4 n = get_vec4(q + CQ_NORMAL);
  EXPECT_NEAR(n[2], 1.0f, 1e-6);

  // The entry point sets the bounding radius and walks the present items' trees.
  const u32 root = node(0, {-10, -10, -10, 0}, {10, 10, 10, 0}, 3u << 16);
  put_u32(root + CN_TRI_BATCH, b);
  world({root}, 0x1);
  put_f32(q + CQ_RADIUS_H, 0.5f), put_f32(q + CQ_RADIUS_V, 1.5f);
  call<void>(0x225db0, q);
  EXPECT_EQ(get_f32(q + CQ_RADIUS), 1.5f);
  EXPECT_EQ(get_f32(q + CQ_RADIUS_SQ), 2.25f);
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(q + CQ_ITEM), 3u);
  EXPECT_EQ(get_u32(COLL_LAST_HIT_NODE), root);
}

TEST_F(CollQueries, BoxBatchKeepsSixteenContacts) {
  std::vector<Tri> tris(20, {{-5, -5, 0, 0}, {5, -5, 0, 0}, {0, 5, 0, 0}});
  tris[0].flags = 0x100;  // not in the include mask
  const u32 b = batch(tris);
  const u32 q = alloc(CBQ_BYTES);
  put_mat4(q + CBQ_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_vec4(q + CBQ_HALF, {1, 1, 1, 0});
  put_u32(q + CBQ_TRI_INCLUDE, 0xff);
  call<void>(0x229b30, q);
  call<void>(0x2292b0, b, q, 0u);
  EXPECT_EQ(get_u32(q + CBQ_HIT), 1u);
  EXPECT_EQ(get_u32(q + CBQ_COUNT), 16u);
  for (u32 i = 0; i < 16; ++i) {
    const u32 e = q + CBQ_CONTACTS + CONTACT_BYTES * i;
    EXPECT_EQ(get_u32(e + CONTACT_BODY), 0u);
    EXPECT_EQ(get_vec4(e + CONTACT_MOTION), (Vec4{}));
  }
  // The tree kernel with the box's bounding sphere.
  const u32 root = node(0, {-1, -1, -1, 0}, {1, 1, 1, 0}, 0);
  put_u32(root + CN_TRI_BATCH, b);
  call<void>(0x229b30, q);
  put_vec4(q + CBQ_BOUND_CENTRE, {2.5f, 0, 0, 0});  // within 1 + 0.25 + sqrt 3 of the middle
  call<void>(0x22a060, root, 0u, q, 1u, 1u);
  EXPECT_EQ(get_u32(q + CBQ_COUNT), 16u);
  call<void>(0x229b30, q);
  put_vec4(q + CBQ_BOUND_CENTRE, {4, 0, 0, 0});
  call<void>(0x22a060, root, 0u, q, 1u, 1u);
  EXPECT_EQ(get_u32(q + CBQ_COUNT), 0u);
}

}  // namespace
}  // namespace world_test
