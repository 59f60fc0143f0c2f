// The ballistic movers drag their trails, turn their angles and grow the bounds; the lightning
// chain re-lays its points each period with random offsets and widens the bounds by them.
#include <algorithm>

#include "tests/guest/particles/behaviours_fixture.h"

namespace pt_test {
namespace behaviours_motion_test {

using namespace guest;

constexpr u32 TRAIL = 0x1faf20, MODEL = 0x1fb120, QUAD = 0x1fb710, LIGHTNING = 0x1fb2a0;

class Motion : public Behaviours {
 public:
  // A chain of n nodes at the given positions hung from particle p (newest first).
  void chain(u32 p, std::initializer_list<test::Vec4> points) {
    // prev is 0 for the first node, which gives it a zero PN_PREV as the front of the chain. Nodes
    // are taken from node(0) upward on every call, so a second chain in the same test overwrites
    // the first.
    u32 i = 0, prev = 0;
    for (const test::Vec4& v : points) {
      const u32 n = node(i++);
      put_vec4(n, v);
      put_u32(n + PN_PREV, prev);
      put_u32(n + PN_NEXT, 0);
      // The forward link can only be set once the next node is known, so the last node keeps the 0
      // written to its PN_NEXT.
      if (prev) put_u32(prev + PN_NEXT, n);
      prev = n;
    }
    // An empty list writes 0 to both end words and to the count, which is the state of a particle
    // without a chain.
    put_u32(p + PT_CHAIN_FIRST, points.size() ? node(0) : 0);
    put_u32(p + PT_CHAIN_LAST, prev);
    put_u32(p + PT_CHAIN_COUNT, i);
  }
};

// The first four rows run on an empty list and expect 1. The last three put a particle on the list
// under a kind the mover does not take: it returns 0 and must leave the particle, its angles and
// the bounds as they were.
TEST_F(Motion, KindsAndEmptyLists) {
  struct Case {
    u32 address;
    u8 kind;
    bool with_particle;
    u32 result;
  };
  const Case cases[] = {
      {TRAIL, 0, false, 1}, {MODEL, 2, false, 1},     {QUAD, 4, false, 1},
      {LIGHTNING, 3, false, 1}, {MODEL, 4, true, 0},  {QUAD, 2, true, 0},
      {LIGHTNING, 1, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.address);
    // Without this reset, adding particle 0 a second time would store its own address in its
    // PT_NEXT, and the list would loop for ever.
    put_u32(EMITTER + EM_HEAD, 0);
    kind(k.kind);
    u32 p = 0;
    if (k.with_particle) {
      p = add(0, {1, 2, 3, 4}, {1, 1, 1, 1}, 1);
      chain(p, {{0, 0, 0, 0}});
      // If the mover did run, the time step of 1 would turn the orientation from 0 to 5.
      put_floats(p + PT_B_SPIN, {5, 5, 5});
    }
    EXPECT_EQ(run(k.address, 1.0f), k.result);
    EXPECT_EQ(box_min()[0], BIG);
    if (p) {
      EXPECT_EQ(position(p), (test::Vec4{1, 2, 3, 4}));
      EXPECT_EQ(get_f32(p + PT_B_ORIENT), 0.0f);
    }
  }
}

// The chain runs 0, -1, -2 in x. The oldest node, n2, becomes the first and takes the particle's
// position before the move, so the trail keeps its length without a new node.
TEST_F(Motion, TrailRecyclesItsOldestPointAndBoundsEveryPoint) {
  const u32 p = add(0, {1, 1, 1, 9}, {2, 0, 0, 0}, 0.5f);
  chain(p, {{0, 1, 1, 0}, {-1, 1, 1, 0}, {-2, 1, 1, 0}});
  put_floats(REC + BAL_ACCEL, {0, 0, -8});
  EXPECT_EQ(run(TRAIL, 0.5f), 1u);
  const u32 n0 = node(0), n1 = node(1), n2 = node(2);
  EXPECT_EQ(get_u32(p + PT_CHAIN_FIRST), n2);
  EXPECT_EQ(get_u32(p + PT_CHAIN_LAST), n1);
  EXPECT_EQ(get_u32(n2 + PN_NEXT), n0);
  EXPECT_EQ(get_u32(n2 + PN_PREV), 0u);
  EXPECT_EQ(get_u32(n0 + PN_PREV), n2);
  EXPECT_EQ(get_u32(n1 + PN_NEXT), 0u);
  EXPECT_EQ(get_vec4(n2), (test::Vec4{1, 1, 1, 9}));  // where the particle was
  EXPECT_EQ(position(p), (test::Vec4{2, 1, 1, 9}));
  // The z position is still 1 although z now has a velocity of -4: the move uses the old velocity,
  // and the acceleration (-8 * 0.5) counts from the next step.
  EXPECT_EQ(velocity(p), (test::Vec4{2, 0, -4, 0}));
  // The lowest x is n1 less the size, -1 - 0.5. Had n2 been folded before it was recycled, its old
  // -2 would give -2.5.
  expect_xyz(box_min(), -1.5f, 0.5f, 0.5f);  // n1 at -1 is still on the trail
  expect_xyz(box_max(), 2.5f, 1.5f, 1.5f);
}

// A recycle needs a positive time step; the particle itself moves by any step, even backwards.
// With one point, or with no last word, the first node takes the position in place and stays
// first.
TEST_F(Motion, TrailEdgeCases) {
  struct Case {
    const char* what;
    f32 dt;
    int points;       // chain length
    bool clear_last;  // the last word 0 while the first is set
    bool moved_first; // the first point received the particle's position
  };
  const Case cases[] = {
      {"no time step", 0.0f, 2, false, false},
      {"negative time step", -1.0f, 2, false, false},
      {"one point", 1.0f, 1, false, true},
      {"no last word", 1.0f, 2, true, true},
      {"no chain", 1.0f, 0, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(EMITTER + EM_HEAD, 0);
    empty_bounds();
    const u32 p = add(0, {4, 0, 0, 0}, {1, 0, 0, 0});
    // add does not touch the chain words, so the row without a chain would otherwise inherit the
    // first node of the row before it.
    put_u32(p + PT_CHAIN_FIRST, 0);
    if (k.points == 1) chain(p, {{-4, 0, 0, 0}});
    if (k.points == 2) chain(p, {{-4, 0, 0, 0}, {-5, 0, 0, 0}});
    if (k.clear_last) put_u32(p + PT_CHAIN_LAST, 0);
    run(TRAIL, k.dt);
    EXPECT_EQ(position(p)[0], fpu_add(4, k.dt));
    if (k.points > 0) {
      EXPECT_EQ(get_u32(p + PT_CHAIN_FIRST), node(0));
      EXPECT_EQ(get_f32(node(0)), k.moved_first ? 4.0f : -4.0f);
    }
    // The lowest trail point. With two points it is the second node at -5, which none of these
    // rows moves. With one point it is that node after the update, at 4. The particle's size is 0,
    // so nothing widens the box.
    const f32 lowest = k.points == 0 ? fpu_add(4, k.dt) : k.points == 2 ? -5.0f
                       : k.moved_first ? 4.0f : -4.0f;
    EXPECT_EQ(box_min()[0], std::min(lowest, fpu_add(4, k.dt)));
  }
}

// A main-pool record on a model emitter's list (its spawner's pool, not the kind its
// parameters give) is not turned: what lies at its +272 is two records on.
TEST_F(Motion, ModelTurnsAndBoundsByTwoWhateverItsSize) {
  kind(PK_MODEL);
  turned_frame();
  // Both records carry the same spin, so the unchanged angles of the main-pool record show that
  // the mover tells the two pools apart.
  const u32 main = add(1, {1, 0, 0, 0}, {0, 0, 0, 0}, 7.0f);
  const u32 p = add_record(model_particle(0), {1, 0, 0, 0}, {0, 0, 0, 0}, 7.0f);
  put_vec4(p + PT_B_ORIENT, {10, 20, 30, 40});
  put_vec4(p + PT_B_SPIN, {2, -4, 8, 16});
  put_vec4(main + PT_B_ORIENT, {10, 20, 30, 40});
  put_vec4(main + PT_B_SPIN, {2, -4, 8, 16});
  EXPECT_EQ(run(MODEL, 0.5f), 1u);
  // Each angle gains its spin times 0.5, as in 10 + 2 * 0.5 = 11; the fourth word stays 40 despite
  // a spin of 16.
  EXPECT_EQ(get_vec4(p + PT_B_ORIENT), (test::Vec4{11, 18, 34, 40}));
  EXPECT_EQ(get_vec4(main + PT_B_ORIENT), (test::Vec4{10, 20, 30, 40}));
  // The emitter frame takes (1, 0, 0) to (0, 1, 0) and then to (10, 1, 0). The box is that point
  // plus and minus 2; the size of 7 plays no part.
  expect_xyz(box_min(), 8, -1, -2);
  expect_xyz(box_max(), 12, 3, 2);
}

TEST_F(Motion, QuadTurnsAndLeavesTheBounds) {
  kind(PK_QUAD);
  const u32 p = add(0, {1, 0, 0, 3}, {2, 0, 0, 5}, 7.0f);
  put_vec4(p + PT_ORIENT, {10, 20, 30, 40});
  put_vec4(p + PT_SPIN, {2, -4, 8, 16});
  put_floats(REC + BAL_ACCEL, {4, 0, 0});
  EXPECT_EQ(run(QUAD, 0.5f), 1u);
  EXPECT_EQ(get_vec4(p + PT_ORIENT), (test::Vec4{11, 18, 34, 40}));
  // 1 + 2 * 0.5: the old velocity moves it. The new velocity of 4 would have given 3.
  EXPECT_EQ(position(p), (test::Vec4{2, 0, 0, 3}));
  EXPECT_EQ(velocity(p), (test::Vec4{4, 0, 0, 5}));
  EXPECT_EQ(box_min()[0], BIG);
}

class Lightning : public Motion {
 public:
  void SetUp() override {
    Motion::SetUp();
    kind(PK_CHAIN_B);
    // The offset minimum, the offset maximum, then the period. With a period of 0 a run need not
    // wait to lay the points out.
    put_floats(REC + LTN_OFFSET_MIN, {-1, -2, -3, 1, 2, 3, 0});  // period 0
  }
  // A bolt from (0, 0, 0) to its last point at (6, 0, 0) over n points.
  u32 bolt(u32 n, f32 size = 0.5f) {
    // Only lengths 1 and 3 build a chain. The 9s mark points that no layout has written yet.
    const u32 p = add(0, {0, 0, 0, 0}, {0, 0, 0, 0}, size);
    if (n == 1) chain(p, {{6, 0, 0, 0}});
    if (n == 3) chain(p, {{9, 9, 9, 0}, {9, 9, 9, 0}, {6, 0, 0, 0}});
    return p;
  }
};

TEST_F(Lightning, LayoutOffsetsEveryPointButTheLast) {
  const u32 p = bolt(3);
  put_f32(p + PT_LAYOUT_TIME, 0.25f);
  const std::vector<f32> r = draws(7);
  EXPECT_EQ(run(LIGHTNING, 0.5f), 1u);
  EXPECT_EQ(get_f32(p + PT_LAYOUT_TIME), 0.0f);
  const f32 lo[3] = {-1, -2, -3}, spread[3] = {2, 4, 6};
  for (u32 i = 0; i < 2; ++i) {
    // Point i lies (i + 1) / 3 of the way along the bolt, so the first two are at x = 2 and x = 4
    // before their offsets.
    const f32 on_line[3] = {fpu_mul(6, fpu_div(f32(i + 1), 3)), 0, 0};
    // Each point draws for z, then y, then x. For the second point, x therefore uses r[5] and z
    // uses r[3].
    for (u32 k = 0; k < 3; ++k)
      EXPECT_EQ(get_f32(node(i) + 4 * k),
                fpu_add(fpu_add(on_line[k], fpu_mul(spread[k], r[3 * i + 2 - k])), lo[k]))
          << i << k;
  }
  expect_xyz(get_vec4(node(2)), 6, 0, 0);
  EXPECT_EQ(call<f32>(MATH_RANDOM_FLOAT), r[6]);  // 3 draws for each of the first two
  // Bounds: each point widened by its size and the offset range.
  EXPECT_EQ(box_max()[0], 6.0f + 0.5f + 1.0f);
  // The start at x = 0 sets this side: the first point is at 2 with an offset of at least -1, so
  // it cannot lie lower.
  EXPECT_EQ(box_min()[0], 0.0f - 0.5f - 1.0f);
  EXPECT_EQ(box_min()[2], std::min({get_f32(node(0) + 8), get_f32(node(1) + 8), 0.0f}) - 3.5f);
}

TEST_F(Lightning, PointsWaitForThePeriod) {
  const u32 p = bolt(3);
  put_f32(REC + LTN_PERIOD, 1.0f);
  const u32 seed = get_u32(RNG_SEED);
  // Below the period only the timer advances; the bounds still grow from the points as they stand.
  run(LIGHTNING, 0.75f);
  EXPECT_EQ(get_f32(p + PT_LAYOUT_TIME), 0.75f);
  expect_xyz(get_vec4(node(0)), 9, 9, 9);
  EXPECT_EQ(get_u32(RNG_SEED), seed);
  EXPECT_EQ(box_max()[1], 9.0f + 0.5f + 2.0f);
  run(LIGHTNING, 0.25f);  // reaches the period: a layout, the timer starts again at 0
  EXPECT_EQ(get_f32(p + PT_LAYOUT_TIME), 0.0f);
  EXPECT_NE(get_u32(RNG_SEED), seed);
}

TEST_F(Lightning, SinglePointGoesToTheEndWithoutDraws) {
  const u32 p = bolt(1);
  // The 3s make the copy of the end visible in all four words. As the only point is also the last,
  // it gets no offset and needs no draw.
  put_vec4(node(0), {3, 3, 3, 3});
  put_vec4(p + PT_POSITION, {2, 0, 0, 1});
  put_vec4(EMITTER + EM_TARGET, {6, 0, 0, 1});
  put_u8(EMITTER + EM_STATUS, u8(EMS_TARGET_SET));
  const u32 seed = get_u32(RNG_SEED);
  run(LIGHTNING, 0.0f);
  EXPECT_EQ(get_vec4(node(0)), (test::Vec4{6, 0, 0, 1}));
  EXPECT_EQ(get_u32(RNG_SEED), seed);
}

TEST_F(Lightning, EndsFollowTheEmitterWhenItsBitsSaySo) {
  struct Case {
    u8 status;
    test::Vec4 start, end;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}, {6, 0, 0, 0}},
      {u8(EMS_START_FOLLOWS), {1, 2, 3, 4}, {6, 0, 0, 0}},
      {u8(EMS_TARGET_SET), {0, 0, 0, 0}, {5, 6, 7, 8}},
  };
  put_vec4(EMITTER + EM_POSITION, {1, 2, 3, 4});
  put_vec4(EMITTER + EM_TARGET, {5, 6, 7, 8});
  put_f32(REC + LTN_PERIOD, 100.0f);  // no layout
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.status));
    // Rebuilding the bolt also puts back the start and end that the row before may have replaced.
    put_u32(EMITTER + EM_HEAD, 0);
    const u32 p = bolt(3);
    put_u8(EMITTER + EM_STATUS, k.status);
    run(LIGHTNING, 0.0f);
    EXPECT_EQ(position(p), k.start);
    EXPECT_EQ(get_vec4(node(2)), k.end);
  }
}

TEST_F(Lightning, ParticleWithoutBothChainWordsIsLeftAlone) {
  // Clears one word at a time, since either of them being 0 must be enough to skip the particle,
  // even its move to the emitter's position.
  for (u32 word : {PT_CHAIN_FIRST, PT_CHAIN_LAST}) {
    put_u32(EMITTER + EM_HEAD, 0);
    const u32 p = bolt(3);
    put_u32(p + word, 0);
    put_u8(EMITTER + EM_STATUS, u8(EMS_START_FOLLOWS));
    put_vec4(EMITTER + EM_POSITION, {1, 2, 3, 4});
    EXPECT_EQ(run(LIGHTNING, 1.0f), 1u);
    EXPECT_EQ(position(p), (test::Vec4{0, 0, 0, 0}));
    EXPECT_EQ(get_f32(p + PT_LAYOUT_TIME), 0.0f);
    expect_xyz(get_vec4(node(0)), 9, 9, 9);
    EXPECT_EQ(box_min()[0], BIG);
  }
}

TEST_F(Lightning, ShortChainStopsTheLayoutAtItsEnd) {
  const u32 p = bolt(3);
  put_u32(p + PT_CHAIN_COUNT, 5);  // more than the chain holds
  // The last node's PN_NEXT is 0, so a layout that trusted the count of 5 would go on to write its
  // fourth point at address 0.
  put_u32(0, 0x12345678);
  run(LIGHTNING, 1.0f);
  EXPECT_EQ(get_u32(0), 0x12345678u);
  // The bolt has y = 0 all along, so a y other than 0 can only come from an offset.
  EXPECT_NE(get_f32(node(2) + 4), 0.0f);  // the last point is an ordinary point of 5
}

}  // namespace behaviours_motion_test
}  // namespace pt_test
