// The directed drifts push particles, trail nodes and node-list nodes along one drawn direction
// in the emitter's frame; the collider clip stops moves at spheres, cylinders and planes; the
// trail re-spacing lays the nodes out along a cardinal curve at one spacing.
#include <cmath>

#include "tests/guest/particles/behaviours_fixture.h"

namespace pt_test {
namespace behaviours_drift_test {

using namespace guest;

constexpr u32 DIRECTED = 0x1fce90, TRAIL = 0x1fc9e0, SUBLIST = 0x1fd5f0, CLIP = 0x204e30,
              RESAMPLE = 0x1fc460;
constexpr u32 FIRST_SLOT = 0x500800, A = 0x700000, B = 0x700010;
constexpr f32 SIXTIETH = 0.016666668f;

class Drift : public Behaviours {
 public:
  void SetUp() override {
    Behaviours::SetUp();
    put_u32(EMITTER + EM_SPAWNER, FIRST_SLOT);
    for (u32 i = 0; i < PARTICLE_COLLIDER_COUNT; ++i) collider(i, -1);
  }
  // The direction's Euler angles in degrees (lo = hi).
  void angles(f32 x, f32 y, f32 z) { put_floats(FIRST_SLOT + DR_ANGLE_MIN, {x, y, z, x, y, z}); }
  void collider(u32 i, s32 kind, const test::Vec4& centre_or_normal = {}, f32 radius_or_d = 0) {
    const u32 slot = PARTICLE_COLLIDERS + PARTICLE_COLLIDER_BYTES * i;
    put_u32(slot + PC_KIND, u32(kind));
    put_vec4(slot + (kind == PCK_PLANE ? PC_NORMAL : PC_CENTRE), centre_or_normal);
    put_f32(slot + (kind == PCK_PLANE ? PC_DISTANCE : PC_RADIUS), radius_or_d);
  }
  // A trail of nodes at the given positions hung from particle p (node +84 links).
  void trail(u32 p, const std::vector<test::Vec4>& points) {
    for (u32 i = 0; i < points.size(); ++i) {
      put_vec4(node(i), points[i]);
      put_u32(node(i) + PN_NEXT, i + 1 < points.size() ? node(i + 1) : 0);
    }
    put_u32(p + PT_CHAIN_FIRST, points.empty() ? 0 : node(0));
  }
  test::Vec4 clip(const test::Vec4& a, const test::Vec4& b) {
    put_vec4(A, a);
    put_vec4(B, b);
    EXPECT_EQ(call(CLIP, A, B), B);
    EXPECT_EQ(get_vec4(A), a);
    return get_vec4(B);
  }
};

// ---- directed drift ----

TEST_F(Drift, TooSmallATimeStepDoesNothing) {
  for (u32 address : {DIRECTED, TRAIL}) {
    put_u32(EMITTER + EM_HEAD, 0);
    kind(PK_CHAIN);
    const u32 p = add(0, {1, 2, 3, 0});
    trail(p, {{0, 0, 0, 0}});
    put_floats(REC + DR_JITTER, {1, 1, 1, 60});
    const u32 seed = get_u32(RNG_SEED);
    EXPECT_EQ(run(address, 0.00009f), 0u);
    EXPECT_EQ(position(p), (test::Vec4{1, 2, 3, 0}));
    EXPECT_EQ(get_u32(RNG_SEED), seed);
    EXPECT_EQ(run(address, 0.0001f), 0u);
    EXPECT_NE(get_u32(RNG_SEED), seed);
  }
}

TEST_F(Drift, DirectionIsTheDrawnRotationInTheEmitterFrame) {
  struct Case {
    f32 ax;
    bool turned;
    test::Vec4 want;
  };
  // A quarter turn about x sends the z axis to -y; the turned frame sends -y to +x.
  const Case cases[] = {{0, false, {0, 0, 1, 0}},
                        {90, false, {0, -1, 0, 0}},
                        {90, true, {1, 0, 0, 0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ax);
    put_u32(EMITTER + EM_HEAD, 0);
    if (k.turned) turned_frame();
    angles(k.ax, 0, 0);
    const u32 p = add(0, {0, 0, 0, 0});
    put_f32(REC + DR_DRIFT, 60);  // one unit per call
    run(DIRECTED, 1.0f);
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(position(p)[i], k.want[i], 1e-5) << i;
  }
}

TEST_F(Drift, DirectedDriftAddsJitterAndDroopWhateverTheTimeStep) {
  const u32 p = add(0, {1, 2, 3, 5}), q = add(1, {0, 0, 0, 0});
  put_f32(p + PT_AGE, 2);
  put_floats(REC + DR_JITTER, {6, 12, 18, 0, 1});
  const std::vector<f32> r = draws(8);  // the direction, then q's three, then p's three
  EXPECT_EQ(run(DIRECTED, 0.5f), 0u);
  const f32 start[3] = {1, 2, 3}, amp[3] = {6, 12, 18};
  const f32 droop = 12.8f * 1.0f * 2.0f * 2.0f * 2.0f * SIXTIETH;
  for (u32 k = 0; k < 3; ++k) {
    const f32 jp = fpu_mul(fpu_mul(amp[k], r[4 + k] - 0.5f), SIXTIETH);
    const f32 jq = fpu_mul(fpu_mul(amp[k], r[1 + k] - 0.5f), SIXTIETH);
    EXPECT_EQ(get_f32(p + 4 * k), start[k] + (jp + (k == 2 ? droop : 0.0f))) << k;
    EXPECT_EQ(get_f32(q + 4 * k), jq + 0.0f) << k;  // age 0: no droop
  }
  EXPECT_EQ(get_f32(p + 12), 5.0f);
  EXPECT_EQ(call<f32>(MATH_RANDOM_FLOAT), r[7]);
}

TEST_F(Drift, EmptyListStillDrawsTheDirection) {
  const u32 seed = get_u32(RNG_SEED);
  EXPECT_EQ(run(DIRECTED, 1.0f), 0u);
  EXPECT_NE(get_u32(RNG_SEED), seed);
}

// ---- trail drift ----

TEST_F(Drift, TrailDriftNeedsChainParticles) {
  kind(0);
  const u32 p = add(0, {1, 2, 3, 0});
  trail(p, {{0, 0, 0, 0}});
  const u32 seed = get_u32(RNG_SEED);
  EXPECT_EQ(run(TRAIL, 1.0f), 0u);
  EXPECT_EQ(position(p), (test::Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_u32(RNG_SEED), seed);
}

TEST_F(Drift, TrailHangsFromTheEmitterAndItsLinksAreClipped) {
  kind(PK_CHAIN);
  put_vec4(EMITTER + EM_POSITION, {0, 0, 10, 1});
  collider(1, PCK_PLANE, {0, 0, 1, 0}, -6);  // in front above z = 6
  const u32 p = add(0, {7, 7, 7, 7}), bare = add(1, {3, 3, 3, 3});
  trail(p, {{0, 0, 9, 0}, {0, 0, 5, 0}});
  put_u32(bare + PT_CHAIN_FIRST, 0);
  put_floats(REC + DR_SPACING_MIN, {1000, 1000});  // spacing past the trail: nodes stay
  EXPECT_EQ(run(TRAIL, 1.0f), 0u);
  EXPECT_EQ(position(p), (test::Vec4{0, 0, 10, 1}));
  EXPECT_EQ(get_vec4(node(0)), (test::Vec4{0, 0, 10, 1}));
  expect_xyz(get_vec4(node(1)), 0, 0, 6);  // the link from the first node crossed the plane
  EXPECT_EQ(position(bare), (test::Vec4{3, 3, 3, 3}));  // no trail: not placed
}

TEST_F(Drift, OneNodeTrailIsMovedAndPutBack) {
  kind(PK_CHAIN);
  angles(0, 0, 0);
  put_vec4(EMITTER + EM_POSITION, {1, 2, 3, 1});
  collider(0, PCK_PLANE, {0, 0, 1, 0}, -100);  // everything is behind it; only links clip
  const u32 p = add(0, {0, 0, 0, 0});
  trail(p, {{5, 5, 5, 0}});
  put_floats(REC + DR_JITTER, {1, 1, 1, 60, 1});
  run(TRAIL, 1.0f);
  EXPECT_EQ(get_vec4(node(0)), (test::Vec4{1, 2, 3, 1}));
}

TEST_F(Drift, TrailNodesSagWithTheCubeOfTheirDistance) {
  kind(PK_CHAIN);
  const u32 p = add(0, {0, 0, 0, 0});
  trail(p, {{0, 0, 0, 0}, {30, 0, 1, 0}});
  put_floats(REC + DR_DRIFT, {60, 1, 1000, 1000, 0});  // unit 60, droop 1, nodes stay
  run(TRAIL, 1.0f);
  // The second node is 30 from the first once that has moved: q = 2 * 30 / 60 = 1, droop
  // 12.8 / 60. The drift itself (60 / 60 along the direction) comes on top.
  const test::Vec4 moved = get_vec4(node(1));
  EXPECT_NEAR(moved[2] - 2.0f, 12.8f * SIXTIETH, 1e-4);
  EXPECT_NEAR(moved[0], 30.0f, 1e-5);
}

// ---- node-list drift ----

// The planted sine table makes the direction exact to about 1e-5.
class SublistDrift : public Drift {
 public:
  void SetUp() override {
    Drift::SetUp();
    kind(PK_NODES);
    put_vec4(EMITTER + EM_POSITION, {0, 0, 0, 1});
  }
  // Node j of the node lists (particle records, off the emitter's list).
  static u32 sub(u32 j) { return particle(10 + j); }
  // Particle i with the given node positions (node list through +48).
  u32 with_nodes(u32 i, std::initializer_list<test::Vec4> points, u32 first_node = 0) {
    const u32 p = add(i, {0, 0, 0, 0});
    u32 prev = 0, j = first_node;
    for (const test::Vec4& v : points) {
      const u32 n = sub(j++);
      put_vec4(n + SN_POSITION, v);
      put_vec4(n + SN_VELOCITY, {0, 0, 0, 0});
      put_f32(n + SN_TIMER, 0);
      put_u32(n + PT_NEXT, 0);
      if (prev) put_u32(prev + PT_NEXT, n);
      else put_u32(p + PT_CHAIN_FIRST, n);
      prev = n;
    }
    put_u32(p + PT_NODE_COUNT, u32(points.size()));
    put_u16(EMITTER + EM_LIVE, u16(get_u16(EMITTER + EM_LIVE) + 1));
    return p;
  }
};

TEST_F(SublistDrift, NeedsLiveParticlesOfItsKind) {
  const u32 p = with_nodes(0, {{1, 1, 1, 0}});
  const u32 seed = get_u32(RNG_SEED);
  put_u16(EMITTER + EM_LIVE, 0);
  EXPECT_EQ(run(SUBLIST, 1.0f), 0u);
  put_u16(EMITTER + EM_LIVE, 1);
  kind(PK_CHAIN);
  EXPECT_EQ(run(SUBLIST, 1.0f), 0u);
  EXPECT_EQ(get_u32(RNG_SEED), seed);
  expect_xyz(get_vec4(sub(0) + SN_POSITION), 1, 1, 1);
  EXPECT_EQ(get_u32(p + PT_NODE_COUNT), 1u);
}

TEST_F(SublistDrift, NodesRiseThenWanderAtTheirRate) {
  with_nodes(0, {{3, 4, 0, 9}});
  put_floats(REC + DR_JITTER, {2, 4, 8, 2, 5, 0.75f});  // rise 2, distance 5, rate 0.75
  // First call: timer 0.75, rise only (velocity 0).
  EXPECT_EQ(run(SUBLIST, 1.0f), 1u);
  const u32 n = sub(0);
  EXPECT_EQ(get_f32(n + SN_TIMER), 0.75f);
  EXPECT_NEAR(get_f32(n + SN_POSITION + 8), 2.0f, 1e-4);
  EXPECT_EQ(get_f32(n + SN_POSITION + 12), 9.0f);
  // Second call: the timer passes 1.0, a velocity is drawn (scaled by the squared distance
  // ratio in x and y), the timer restarts; the node moves by the rise and the old velocity.
  const test::Vec4 before = get_vec4(n + SN_POSITION);
  const std::vector<f32> r = draws(4);  // the direction, then x, y, z
  run(SUBLIST, 1.0f);
  EXPECT_EQ(get_f32(n + SN_TIMER), 0.0f);
  const f32 d = std::sqrt(before[0] * before[0] + before[1] * before[1] + before[2] * before[2]);
  const f32 s = (d / 5) * (d / 5);
  EXPECT_NEAR(get_f32(n + SN_VELOCITY), 2 * (r[1] - 0.5f) * s, 1e-4);
  EXPECT_NEAR(get_f32(n + SN_VELOCITY + 4), 4 * (r[2] - 0.5f) * s, 1e-4);
  EXPECT_EQ(get_f32(n + SN_VELOCITY + 8), fpu_mul(fpu_mul(8, fpu_sub(r[3], 0.5f)), 1.0f));
  EXPECT_NEAR(get_f32(n + SN_POSITION + 8), before[2] + 2.0f, 1e-4);
  EXPECT_NEAR(get_f32(n + SN_POSITION), before[0], 1e-4);
  // Third call: the new velocity (times the timer gain) shows in the position.
  const test::Vec4 vel = get_vec4(n + SN_VELOCITY), mid = get_vec4(n + SN_POSITION);
  run(SUBLIST, 1.0f);
  EXPECT_NEAR(get_f32(n + SN_POSITION), mid[0] + vel[0] * 0.75f, 1e-4);
  EXPECT_NEAR(get_f32(n + SN_POSITION + 4), mid[1] + vel[1] * 0.75f, 1e-4);
}

TEST_F(SublistDrift, NoRateNoDraws) {
  with_nodes(0, {{0, 0, 0, 0}, {1, 0, 0, 0}});
  put_floats(REC + DR_JITTER, {2, 4, 8, 1, 5, 0});
  const std::vector<f32> r = draws(4);
  for (int i = 0; i < 3; ++i) run(SUBLIST, 1.0f);
  EXPECT_EQ(get_f32(sub(0) + SN_TIMER), 0.0f);
  EXPECT_EQ(get_vec4(sub(1) + SN_VELOCITY), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(call<f32>(MATH_RANDOM_FLOAT), r[3]);  // three direction draws, nothing else
}

TEST_F(SublistDrift, JitterScaleIsMeasuredFromTheOrigin) {
  struct Case {
    u8 flags;
    f32 want_x;
  };
  // Node at (10, 0, 0), emitter at (10, 0, 0): distance 0 from the emitter, 10 from (0, 0, 0).
  const Case cases[] = {{0, 0.0f}, {u8(EPF_LOCAL), 1.0f}};
  for (const Case& k : cases) {
    put_u32(EMITTER + EM_HEAD, 0);
    put_u16(EMITTER + EM_LIVE, 0);
    put_u8(PARAMS + EP_FLAGS, k.flags);
    put_vec4(EMITTER + EM_POSITION, {10, 0, 0, 1});
    with_nodes(0, {{10, 0, 0, 0}});
    put_f32(sub(0) + SN_TIMER, 1);
    put_floats(REC + DR_JITTER, {2, 2, 2, 0, 10, 0});
    const std::vector<f32> r = draws(2);
    run(SUBLIST, 1.0f);
    EXPECT_EQ(get_f32(sub(0) + SN_VELOCITY), k.want_x * fpu_mul(2, r[1] - 0.5f)) << int(k.flags);
  }
}

TEST_F(SublistDrift, NodesGrowTheBoundsAndStopAtColliders) {
  angles(0, 0, 0);
  collider(2, PCK_SPHERE, {0, 0, 3, 0}, 1);  // in the way of the first node
  with_nodes(0, {{0, 0, 0, 0}, {5, 0, 0, 0}});
  put_floats(REC + DR_JITTER, {0, 0, 0, 4, 1, 0});  // rise 4
  run(SUBLIST, 1.0f);
  EXPECT_NEAR(get_f32(sub(0) + SN_POSITION + 8), 2.0f, 1e-4);  // stopped at the sphere
  EXPECT_NEAR(get_f32(sub(1) + SN_POSITION + 8), 4.0f, 1e-4);
  EXPECT_NEAR(box_min()[2], 2.0f, 1e-4);
  EXPECT_NEAR(box_max()[2], 4.0f, 1e-4);
  EXPECT_NEAR(box_max()[0], 5.0f, 1e-4);
  EXPECT_EQ(box_min()[3], 7.0f);
}

TEST_F(SublistDrift, WalksStopWhereTheListsEnd) {
  const u32 p = with_nodes(0, {{0, 0, 0, 0}});
  put_u32(p + PT_NODE_COUNT, 4);
  put_u16(EMITTER + EM_LIVE, 3);
  put_u32(0, 0x0badf00d);
  put_floats(REC + DR_JITTER, {0, 0, 0, 4, 1, 0});
  EXPECT_EQ(run(SUBLIST, 1.0f), 1u);
  EXPECT_EQ(get_u32(0), 0x0badf00du);
  EXPECT_NEAR(get_f32(sub(0) + SN_POSITION + 8), 4.0f, 1e-4);
}

// ---- collider clip ----

TEST_F(Drift, ClipAgainstEachShape) {
  struct Case {
    const char* what;
    s32 kind;
    test::Vec4 shape;
    f32 value;
    test::Vec4 a, b, want;
  };
  const Case cases[] = {
      {"free", -1, {0, 0, 0, 0}, 1, {0, 0, 0, 0}, {0, 0, 5, 0}, {0, 0, 5, 0}},
      {"plane crossed", PCK_PLANE, {0, 0, 1, 0}, -1, {0, 0, 3, 0}, {0, 2, -1, 0}, {0, 1, 1, 0}},
      {"plane, a behind", PCK_PLANE, {0, 0, 1, 0}, -1, {4, 0, -3, 0}, {9, 9, 9, 0}, {4, 0, 1, 0}},
      {"plane, both in front", PCK_PLANE, {0, 0, 1, 0}, -1, {0, 0, 3, 0}, {1, 1, 2, 0}, {1, 1, 2, 0}},
      {"sphere passed through", PCK_SPHERE, {0, 0, 5, 0}, 1, {0, 0, 0, 0}, {0, 0, 10, 0}, {0, 0, 4, 0}},
      {"sphere beyond b", PCK_SPHERE, {0, 0, 5, 0}, 1, {0, 0, 0, 0}, {0, 0, 3, 0}, {0, 0, 3, 0}},
      {"sphere behind a", PCK_SPHERE, {0, 0, -5, 0}, 1, {0, 0, 0, 0}, {0, 0, 3, 0}, {0, 0, 3, 0}},
      {"sphere missed", PCK_SPHERE, {3, 0, 5, 0}, 1, {0, 0, 0, 0}, {0, 0, 10, 0}, {0, 0, 10, 0}},
      {"no move", PCK_SPHERE, {0, 0, 0.5f, 0}, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"a inside: back to the entry", PCK_SPHERE, {0, 0, 0, 0}, 2, {0, 0, 1, 0}, {0, 0, 3, 0},
       {0, 0, -2, 0}},
      {"cylinder: z is free", PCK_CYLINDER, {5, 0, 100, 0}, 1, {0, 0, 0, 0}, {10, 0, 10, 0},
       {4, 0, 4, 0}},
      {"unknown kind", 3, {0, 0, 1, 0}, -1, {0, 0, 3, 0}, {0, 0, -1, 0}, {0, 0, -1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    collider(3, k.kind, k.shape, k.value);
    const test::Vec4 got = clip(k.a, k.b);
    for (u32 i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got[i], k.want[i]) << i;
  }
}

TEST_F(Drift, LaterSlotsClipWhatEarlierOnesLeft) {
  collider(0, PCK_PLANE, {0, 0, 1, 0}, -1);          // z >= 1
  collider(2, PCK_SPHERE, {0, 0, 3, 0}, 0.5f);       // between a and the plane's cut
  const test::Vec4 got = clip({0, 0, 5, 0}, {0, 0, -5, 0});
  EXPECT_FLOAT_EQ(got[2], 3.5f);
}

// ---- trail re-spacing ----

class Resample : public Drift {
 public:
  // Particle at the first position, trail nodes at x positions, spacing limits and tension.
  u32 respace(std::vector<f32> xs, f32 lo, f32 hi, f32 tension) {
    const u32 p = particle(0);
    put_vec4(p + PT_POSITION, {xs[0], 0, 0, 1});
    std::vector<test::Vec4> points;
    for (f32 x : xs) points.push_back({x, 0, 0, 1});
    points[0] = {-50, 0, 0, 1};  // the first node is put on the particle
    trail(p, points);
    put_floats(REC + DR_SPACING_MIN, {lo, hi, tension});
    call<void>(RESAMPLE, p, REC, 0.016666668f);
    return p;
  }
  f32 x(u32 i) { return get_f32(node(i)); }
};

TEST_F(Resample, NodesAreReSpacedAlongTheCurve) {
  struct Case {
    const char* what;
    std::vector<f32> nodes;
    f32 lo, hi, tension;
    std::vector<f32> want;
  };
  const Case cases[] = {
      {"two nodes, spacing in reach", {0, 4}, 1, 1, 0, {0, 0.625f}},
      {"two nodes, tension 1 keeps the straight line", {0, 4}, 1, 1, 1, {0, 1}},
      {"two nodes, spacing out of reach", {0, 0.5f}, 1, 1, 1, {0, 0.5f}},
      {"spacing from the node count", {0, 3}, 0, 100, 0, {0, 1.5f}},
      {"even straight trail stays", {0, 1, 2, 3}, 1, 1, 1, {0, 1, 2, 3}},
      {"cardinal tangents", {0, 2, 4}, 1, 1, 0.5f, {0, 0.875f, 2}},
      {"tangents averaged over passed segments", {0, 0.5f, 2.5f}, 1, 1, 1,
       {0, 0.9296875f, 2.0234375f}},
      {"short trail keeps its tail", {0, 0.5f, 1, 1.5f}, 1, 1, 1, {0, 1, 1, 1.5f}},
      {"one node", {7}, 1, 1, 1, {7}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    respace(k.nodes, k.lo, k.hi, k.tension);
    for (u32 i = 0; i < k.want.size(); ++i) EXPECT_EQ(x(i), k.want[i]) << i;
    EXPECT_EQ(get_f32(node(k.want.size() - 1) + 12), 1.0f);
  }
}

TEST_F(Resample, NoParticleOrNoTrailDoesNothing) {
  call<void>(RESAMPLE, 0u, REC, 0.0f);
  const u32 p = particle(0);
  put_u32(p + PT_CHAIN_FIRST, 0);
  put_f32(TRAIL_POINTS, 77);
  call<void>(RESAMPLE, p, REC, 0.0f);
  EXPECT_EQ(get_f32(TRAIL_POINTS), 77.0f);
}

TEST_F(Resample, LongTrailsStopAtTheScratchArrays) {
  std::vector<f32> xs;
  for (u32 i = 0; i < 130; ++i) xs.push_back(f32(i));
  put_u32(FX_RENDER_BLOCKS, 0x5eed);
  respace(xs, 1, 1, 1);
  EXPECT_EQ(get_u32(FX_RENDER_BLOCKS), 0x5eedu);
  EXPECT_EQ(x(127), 127.0f);
  EXPECT_EQ(x(129), 129.0f);
}

}  // namespace behaviours_drift_test
}  // namespace pt_test
