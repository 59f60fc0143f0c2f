// The collision programs on VU0: the segment against triangle test (one page) and the collision
// triangle program (pages 0 to 3: set-up and facing test, edge regions, closest point, hit count).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/vu_pages/vu0_page_fixture.h"

namespace vu0_collision_test {

using vu0_page_test::FLT_MAX_F;
using V3 = std::array<f32, 3>;

constexpr u64 SEGMENT_P0 = 0x1fa187081659d100;
constexpr u64 TRIANGLE_P0 = 0x9866b39901fa3eb2, TRIANGLE_P1 = 0x73c4615df8628878;
constexpr u64 TRIANGLE_P2 = 0x029f1974111b0a81, TRIANGLE_P3 = 0xd02cbac48e6262c9;

// ---- segment against triangle ----

struct Segment {
  V3 a, b, c;
  f32 s;
  V3 o, d;
};

constexpr Segment FRONT = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0f, {0.25f, 0.25f, 1}, {0, 0, -2}};

class SegmentTriangle : public vu0_page_test::Vu0PageTest {
 protected:
  void SetUp() override {
    Vu0PageTest::SetUp();
    load(SEGMENT_P0, 0);
    set(26, 0, 0, 0, 77.0f);  // t is written only past the facing test
    ctx.vi[VU_REG_I] = 0x12345678;
  }
  // Entry 0 takes the triangle from vf01-vf04, entry 3 from vf05-vf08.
  void run(const Segment& k, int bank = 0) {
    const int r = bank == 0 ? 1 : 5;
    set(r, k.a[0], k.a[1], k.a[2], 9);
    set(r + 1, k.b[0], k.b[1], k.b[2], 9);
    set(r + 2, k.c[0], k.c[1], k.c[2], 9);
    set(r + 3, k.s, 5, 5, 5);
    set(17, k.d[0], k.d[1], k.d[2], 0);
    set(18, k.o[0], k.o[1], k.o[2], 0);
    start(bank == 0 ? 0 : 3);
    expect_translated(0, SEGMENT_P0);
  }
  bool hit() const { return f(19, 0) == 1.0f; }
  f32 t() const { return f(26, 3); }
};

TEST_F(SegmentTriangle, AFrontCrossingHitsOnBothBanks) {
  for (int bank : {0, 1}) {
    run(FRONT, bank);
    EXPECT_TRUE(hit()) << bank;
    EXPECT_EQ(end_pc(), 62u);
    EXPECT_EQ(t(), 0.5f);
    EXPECT_EQ(ctx.vi[VU_REG_Q], f32_bits(0.5f));
    for (int l = 0; l < 3; ++l) {
      EXPECT_EQ(f(31, l), (V3{0, 0, 1})[l]) << l;      // n
      EXPECT_EQ(f(28, l), (V3{0.25f, 0.25f, 0})[l]) << l;  // the hit point
    }
    EXPECT_EQ(bits(25, 3), 0x3f8020c5u);  // 1.001, the upper bound of t
    EXPECT_EQ(f(13, 0), 1.0f);
    EXPECT_EQ(ctx.vi[VU_REG_I], 0xba83126fu);  // -0.001
    EXPECT_EQ(ctx.vi[6], 0u);
    EXPECT_EQ(ctx.vi[7], 128u);
    EXPECT_EQ(ctx.vi[8], 16u);
  }
  // The scale multiplies the normal.
  Segment k = FRONT;
  k.s = 2.5f;
  run(k, 1);
  EXPECT_TRUE(hit());
  EXPECT_EQ(f(31, 2), 2.5f);
  EXPECT_EQ(t(), 0.5f);
}

TEST_F(SegmentTriangle, MissesAndWhereTheyStop) {
  struct Case {
    const char* name;
    Segment k;
    bool past_facing;  // t was written
    f32 t;
    u32 vi6;  // as the miss branch's delay slot leaves it
  } cases[] = {
      // from behind: n.D > 0
      {"reversed", {FRONT.a, FRONT.b, FRONT.c, 1, {0.25f, 0.25f, -1}, {0, 0, 2}}, false, 77, 0},
      // parallel to the plane with n.D = +0
      {"parallel", {FRONT.a, FRONT.b, FRONT.c, 1, {0.25f, 0.25f, 1}, {1, 0, 0}}, false, 77, 0},
      // degenerate triangle and zero scale: n = 0
      {"degenerate", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, 1, FRONT.o, FRONT.d}, false, 77, 0},
      {"zero scale", {FRONT.a, FRONT.b, FRONT.c, 0, FRONT.o, FRONT.d}, false, 77, 0},
      // the plane is reached before the start or after the end
      {"too early", {FRONT.a, FRONT.b, FRONT.c, 1, {0.25f, 0.25f, -1}, {0, 0, -2}}, true, -0.5f, 0},
      {"too late", {FRONT.a, FRONT.b, FRONT.c, 1, {0.25f, 0.25f, 3}, {0, 0, -2}}, true, 1.5f, 16},
      // in range but outside an edge
      {"outside", {FRONT.a, FRONT.b, FRONT.c, 1, {0.75f, 0.75f, 1}, {0, 0, -2}}, true, 0.5f, 0},
      // a negative scale turns the face: the back side passes the facing test, an edge fails
      {"negative scale", {FRONT.a, FRONT.b, FRONT.c, -1, {0.25f, 0.25f, -1}, {0, 0, 2}}, true, 0.5f, 128},
  };
  for (const Case& c : cases) {
    run(c.k);
    EXPECT_FALSE(hit()) << c.name;
    EXPECT_EQ(f(19, 0), 0.0f) << c.name;
    EXPECT_EQ(end_pc(), 64u) << c.name;
    EXPECT_EQ(t(), c.t) << c.name;
    EXPECT_EQ(ctx.vi[6], c.vi6) << c.name;
    if (!c.past_facing) {
      EXPECT_EQ(ctx.vi[VU_REG_I], 0x12345678u) << c.name;
    }
  }
}

TEST_F(SegmentTriangle, ASignedZeroFacingValue) {
  // n = (-0, +0, 1); D = (+0, -0, -0) gives n.D = -0, which passes the facing test. The division
  // by zero gives +FLT_MAX (both signs negative) and the range test misses.
  Segment k = FRONT;
  k.d = {0.0f, -0.0f, -0.0f};
  run(k);
  EXPECT_FALSE(hit());
  EXPECT_EQ(t(), FLT_MAX_F);
  EXPECT_EQ(ctx.vi[VU_REG_STATUS] & 0x820u, 0x820u);  // division by zero
  EXPECT_EQ(ctx.vi[6], 16u);
}

TEST_F(SegmentTriangle, TheBoundsOfTAreInclusive) {
  const f32 upper = f32_from_bits(0x3f8020c5), lower = f32_from_bits(0xba83126f);
  const f32 above = f32_from_bits(0x3f8020c6), below = f32_from_bits(0xba831270);
  // t = O.z for D = (0, 0, -1) and the triangle in z = 0
  for (auto [tz, in] : {std::pair{upper, true}, {above, false}, {lower, true}, {below, false}}) {
    Segment k = FRONT;
    k.o = {0.25f, 0.25f, tz};
    k.d = {0, 0, -1};
    run(k);
    EXPECT_EQ(hit(), in) << tz;
    EXPECT_EQ(t(), tz) << tz;
  }
  // Beyond 1 the edge tests use the end point; vf26.w keeps the unclamped t.
  Segment k = FRONT;
  k.o = {0.25f, 0.25f, upper};
  k.d = {0, 0, -1};
  run(k);
  EXPECT_EQ(f(28, 2), upper - 1.0f);
}

TEST_F(SegmentTriangle, APointOnAnEdgeHits) {
  // The hit point (0.5, 0, 0) lies on the edge from A to B: its edge value is +0.
  Segment k = FRONT;
  k.o = {0.5f, 0, 1};
  run(k);
  EXPECT_TRUE(hit());
  EXPECT_EQ(bits(30, 0), 0u);
}

// ---- the collision triangle program ----

class CollisionTriangle : public vu0_page_test::Vu0PageTest {
 protected:
  // The triangle in bank A (vf08-vf10) or B (vf13-vf15), with integer flag words in w; the scale
  // in vf05, the motion in vf06 and the end point in vf07, both already scaled.
  void triangle(int bank, const V3& a, const V3& b, const V3& c, u32 wa = 0, u32 wb = 0,
                u32 wc = 0) {
    const int r = bank == 0 ? 8 : 13;
    set(r, a[0], a[1], a[2], 0), ctx.vf[r].w[3] = wa;
    set(r + 1, b[0], b[1], b[2], 0), ctx.vf[r + 1].w[3] = wb;
    set(r + 2, c[0], c[1], c[2], 0), ctx.vf[r + 2].w[3] = wc;
  }
  void query(const V3& scale, const V3& motion, const V3& end) {
    set(5, scale[0], scale[1], scale[2], 0);
    set(6, motion[0], motion[1], motion[2], 0);
    set(7, end[0], end[1], end[2], 0);
  }
  void matrix(const V3& translation) {
    put_dataf(0, 1, 0, 0, 0);
    put_dataf(1, 0, 1, 0, 0);
    put_dataf(2, 0, 0, 1, 0);
    put_dataf(3, translation[0], translation[1], translation[2], 1);
  }
};

// Page 0 alone: the run is ended at 64 to look at what it leaves for page 1.
class TriangleSetUp : public CollisionTriangle {
 protected:
  void SetUp() override {
    CollisionTriangle::SetUp();
    load(TRIANGLE_P0, 0);
    end_at(64);
    end_at(222);
  }
};

TEST_F(TriangleSetUp, DotProductsDeterminantAndSigns) {
  triangle(0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  query({1, 1, 1}, {0, 0, -1}, {0.2f, 0.3f, 0.5f});
  start(0);
  expect_translated(0, TRIANGLE_P0);
  EXPECT_EQ(end_pc(), 66u);
  const f32 want[][3] = {{-0.2f, -0.3f, -0.5f}, {1, 0, 0}, {0, 1, 0}, {1, -1, 0}, {0, 0, 1}};
  const int regs[] = {11, 29, 28, 16, 30};  // w, e1, e2, b - c, n
  for (int i = 0; i < 5; ++i)
    for (int l = 0; l < 3; ++l) EXPECT_EQ(f(regs[i], l), want[i][l]) << regs[i] << l;
  EXPECT_EQ(f(31, 2), -1.0f);  // n.D per component
  EXPECT_EQ(f(4, 0), 1.0f);
  EXPECT_EQ(f(12, 0), 0.0f);
  const f32 dots[] = {1, 0, 1, -0.2f, -0.3f};  // d11, d12, d22, d1w, d2w in vf22-vf26
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f(22 + i, 0), dots[i]) << 22 + i;
  EXPECT_EQ(f(21, 0), 1.0f);
  EXPECT_EQ(f(20, 0), 0.3f);
  EXPECT_EQ(f(19, 0), 0.2f);
  EXPECT_EQ(f(31, 0), 0.3f + 0.2f);
  EXPECT_EQ(ctx.vi[1], 128u);  // d1w < 0
  EXPECT_EQ(ctx.vi[2], 128u);  // d2w < 0 (read a pair late behind the stall)
  EXPECT_EQ(ctx.vi[9], 0u);
  EXPECT_EQ(ctx.vi[8], 0u);
  EXPECT_EQ(ctx.vi[10], 128u);
  const u32 consts[] = {128, 1, 8, 136};  // vi11-vi14
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx.vi[11 + i], consts[i]) << 11 + i;
  EXPECT_EQ(ctx.vi[VU_REG_I], f32_bits(2.0f));
}

TEST_F(TriangleSetUp, EveryEntryBuildsTheSameTriangle) {
  const V3 a = {1, 2, 3}, b = {4, 6, 3}, c = {1, 8, 7};
  const V3 t = {10, -20, 30};
  query({0.5f, 2, 1}, {0, 0, -1}, {0, 0, 0});
  struct Case {
    u32 entry;
    int bank;
    bool moved;  // the entries 3 and 8 transform by the matrix in data memory
  } cases[] = {{0, 0, false}, {3, 0, true}, {5, 1, false}, {8, 1, true}};
  matrix(t);
  for (const Case& k : cases) {
    triangle(k.bank, a, b, c);
    triangle(1 - k.bank, {9, 9, 9}, {9, 9, 9}, {9, 9, 9});
    start(k.entry);
    const V3* in[] = {&a, &b, &c};
    for (int v = 0; v < 3; ++v)
      for (int l = 0; l < 3; ++l) {
        f32 p = (*in[v])[l] + (k.moved ? t[l] : 0.0f);
        EXPECT_EQ(f(1 + v, l), p * ctx.vf[5].f[l]) << k.entry << " vertex " << v << l;
      }
  }
}

TEST_F(TriangleSetUp, AFaceTurnedAwayEndsAt222) {
  // n = (0, 0, 1); a motion with n.D = +0 or positive ends the program with vf12.x = 0.
  for (V3 d : {V3{0, 0, 1}, V3{1, 0, 0}}) {
    triangle(0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    query({1, 1, 1}, d, {0.2f, 0.3f, 0.5f});
    set(12, 5, 0, 0, 0);
    start(0);
    EXPECT_EQ(end_pc(), 224u);
    EXPECT_EQ(f(12, 0), 0.0f);
    EXPECT_EQ(ctx.vi[10], 0u);
    EXPECT_EQ(ctx.vi[12], 1u);  // the delay slot still ran
    EXPECT_EQ(ctx.vi[14], 136u);
    EXPECT_EQ(f(26, 0), 0.0f);  // e2.w per component; x = 0 * -0.2
  }
}

// Page 1 on its own, started at 64 with the values page 0 leaves: a = e1.e1, b = e1.e2,
// c = e2.e2, d = e1.w, e = e2.w and the sign masks. The pages it leaves for are not loaded:
// their entries end the run.
class EdgeRegion : public CollisionTriangle {
 protected:
  void SetUp() override {
    CollisionTriangle::SetUp();
    load(TRIANGLE_P1, 1);
    for (u32 pair : {128u, 137u, 174u}) end_at(pair);
    ctx.vi[11] = 0x80;
    ctx.vi[14] = 0x88;
    ctx.vi[VU_REG_I] = f32_bits(2.0f);
    set(4, 1, 0, 0, 0);
  }
  // mac: the flags of abs(det) - (s + t); s_neg, t_neg, e_neg: the masks in vi08, vi09, vi02.
  void run(f32 a, f32 b, f32 c, f32 d, f32 e, u32 mac, bool s_neg, bool t_neg, bool e_neg) {
    set(22, a, 0, 0, 0);
    set(23, b, 0, 0, 0);
    set(24, c, 0, 0, 0);
    set(25, d, 0, 0, 0);
    set(26, e, 0, 0, 0);
    ctx.vi[8] = s_neg ? 0x80 : 0;
    ctx.vi[9] = t_neg ? 0x80 : 0;
    ctx.vi[2] = e_neg ? 0x80 : 0;
    ctx.vi[VU_REG_MAC] = mac;
    set(19, 7, 0, 0, 0);
    set(20, 7, 0, 0, 0);
    start(64);
    expect_translated(1, TRIANGLE_P1);
  }
};

TEST_F(EdgeRegion, InsideTheBorderGoesTo137) {
  // s + t equal to abs(det): only the zero flag, so the region test sends it to 137.
  for (u32 mac : {0x08u, 0x00u}) {
    run(3, 1, 2, 0, 0, mac, false, false, false);
    EXPECT_EQ(end_pc(), 139u);
    EXPECT_EQ(acc(0), 5.0f);      // a + c
    EXPECT_EQ(f(11, 0), 3.0f);   // (a + c) - 2b
    EXPECT_EQ(f(19, 0), 7.0f);   // untouched
  }
}

TEST_F(EdgeRegion, WeightsOfEachBorder) {
  struct Case {
    const char* name;
    f32 a, b, c, d, e;
    bool s_neg, t_neg, e_neg;
    u32 pc;      // 176: the weights are ready at 174; 130: on into page 2 at 128
    f32 w1, w2;  // vf19.x, vf20.x
  } cases[] = {
      {"both >= 0", 1, 0, 1, -1, -1, false, false, false, 176, 0.5f, 0.5f},
      {"both >= 0, capped at 1", 1, 0, 1, -3, -1, false, false, false, 176, 1, 0},
      {"both >= 0, held at 0", 1, 0, 1, 1, -1, false, false, false, 176, 0, 1},
      {"s < 0, quotient", 1, 0, 1, 0, 0, true, false, false, 176, 0.5f, 0.5f},
      // no lower clamp on this border: a negative denominator gives a negative weight
      {"s < 0, no lower clamp", -3, 0, 1, 0, 0, true, false, false, 176, -0.5f, 1.5f},
      {"s < 0, e + c = d + b, e >= 0", 1, 0, 1, 1, 0, true, false, false, 176, 0, 0},
      {"s < 0, e + c < 0", 1, 0, 1, 0, -3, true, false, false, 176, 0, 1},
      {"s < 0, e < 0 <= e + c", 1, 0, 2, 1, -1, true, false, true, 176, 0, 0.5f},
      {"t < 0, quotient", 1, 0, 3, 1, 0, false, true, false, 176, 0.5f, 0.5f},
      {"t < 0, nothing to the border", 1, 0, 1, -1, 0, false, true, false, 130, 7, 7},
      // den = 0: the division gives +FLT_MAX, capped at 1
      {"zero denominator", 1, 1, 1, -1, 0, false, false, false, 176, 1, 0},
  };
  for (const Case& k : cases) {
    run(k.a, k.b, k.c, k.d, k.e, 0x80, k.s_neg, k.t_neg, k.e_neg);
    EXPECT_EQ(end_pc(), k.pc) << k.name;
    EXPECT_EQ(f(19, 0), k.w1) << k.name;
    EXPECT_EQ(f(20, 0), k.w2) << k.name;
  }
}

// The tail page on its own, started at 192: the captures at 194 and 195 then read the MAC flag
// word as the start left it (vi13 = 8 masks the zero flag of x).
class HitCount : public CollisionTriangle {
 protected:
  void SetUp() override {
    CollisionTriangle::SetUp();
    load(TRIANGLE_P3, 3);
    ctx.vi[13] = 8;
    ctx.vi[11] = 128;
    set(4, 1, 0, 0, 0);
    set(12, 0, 0, 0, 0);
  }
  // on_edges: the zero flags seen at 194/195; w1 = vf19.x; vi01-vi03 the vertex masks;
  // toward: the final test's sign (vf18 . vf06 > 0).
  f32 run(bool on_edges, f32 w1, u32 vi1, u32 vi2, u32 vi3, V3 v18, V3 v6) {
    ctx.vi[VU_REG_MAC] = on_edges ? 8 : 0;
    set(19, w1, 0, 0, 0);
    ctx.vi[1] = vi1, ctx.vi[2] = vi2, ctx.vi[3] = vi3;
    set(18, v18[0], v18[1], v18[2], 0);
    set(6, v6[0], v6[1], v6[2], 0);
    set(12, 0, 0, 0, 0);
    start(192);
    expect_translated(3, TRIANGLE_P3);
    return f(12, 0);
  }
};

TEST_F(HitCount, DecisionPaths) {
  const V3 toward = {1, 0, 0}, away = {-1, 0, 0};
  // inside: one hit, ended by the E bit at 220
  EXPECT_EQ(run(false, 0.5f, 0, 0, 0, toward, toward), 1.0f);
  EXPECT_EQ(end_pc(), 222u);
  // on the edges with open vertex masks: the final test counts two when moving toward the point
  EXPECT_EQ(run(true, 0.5f, 0, 0, 0, toward, toward), 2.0f);
  EXPECT_EQ(end_pc(), 222u);
  EXPECT_EQ(run(true, 0.5f, 0, 0, 0, toward, away), 0.0f);
  EXPECT_EQ(end_pc(), 224u);
  // masks set on both vertices: no final test, one hit
  EXPECT_EQ(run(true, 0.5f, 1, 1, 0, toward, away), 1.0f);
  // the first weight zero: with vi03 clear the final test runs, with it set one hit
  EXPECT_EQ(run(false, 0.0f, 0, 0, 0, toward, toward), 2.0f);
  EXPECT_EQ(ctx.vi[5], 8u);
  EXPECT_EQ(run(false, 0.0f, 0, 0, 1, toward, away), 1.0f);
  // t = -0.0 counts as negative: -vf18 = +0 times -1 in every lane
  EXPECT_EQ(run(true, 0.5f, 0, 0, 0, {0, 0, 0}, {-1, -1, -1}), 2.0f);
  EXPECT_EQ(run(true, 0.5f, 0, 0, 0, {0, 0, 0}, {1, 1, 1}), 0.0f);
}

TEST_F(HitCount, EnteredAt222ItEndsAtOnce) {
  set(12, 3, 0, 0, 0);
  start(222);
  EXPECT_EQ(end_pc(), 224u);
  EXPECT_EQ(f(12, 0), 3.0f);
}

// The whole program on its four pages: a unit sphere (scale 1) at the end point, moving by D.
class TriangleProgram : public CollisionTriangle {
 protected:
  void SetUp() override {
    CollisionTriangle::SetUp();
    load(TRIANGLE_P0, 0);
    load(TRIANGLE_P1, 1);
    load(TRIANGLE_P2, 2);
    load(TRIANGLE_P3, 3);
  }
  f32 run(const V3& end, const V3& motion, u32 wb = 0, u32 entry = 0) {
    triangle(entry < 5 ? 0 : 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, wb, 0);
    query({1, 1, 1}, motion, end);
    matrix({0, 0, 0});  // the identity, for the entries 3 and 8
    set(12, 9, 0, 0, 0);
    start(entry);
    const u64 pages[] = {TRIANGLE_P0, TRIANGLE_P1, TRIANGLE_P2, TRIANGLE_P3};
    for (u8 p = 0; p < 4; ++p) expect_translated(p, pages[p]);
    return f(12, 0);
  }
};

TEST_F(TriangleProgram, HitCounts) {
  const V3 down = {0, 0, -1};
  // above the face, inside: one hit
  EXPECT_EQ(run({0.2f, 0.3f, 0.5f}, down), 1.0f);
  EXPECT_EQ(end_pc(), 222u);
  EXPECT_EQ(f(19, 0), 0.2f);
  EXPECT_EQ(f(20, 0), 0.3f);
  EXPECT_EQ(run({0.2f, 0.3f, 0.5f}, down, 0, 8), 1.0f);  // bank B with the identity matrix
  // too far above: no hit
  EXPECT_EQ(run({0.2f, 0.3f, 5}, down), 0.0f);
  EXPECT_EQ(end_pc(), 224u);
  // moving away from the face
  EXPECT_EQ(run({0.2f, 0.3f, 0.5f}, {0, 0, 1}), 0.0f);
  EXPECT_EQ(end_pc(), 224u);
  // beyond the edge from b to c: the closest point (0.5, 0.5, 0) lies on it; moving toward it
  // the final test counts two, unless vertex b's flag word masks the edge
  EXPECT_EQ(run({1, 1, 0.5f}, down), 2.0f);
  EXPECT_EQ(f(19, 0), 0.5f);
  EXPECT_EQ(f(20, 0), 0.5f);
  EXPECT_EQ(ctx.vi[4], 8u);
  EXPECT_EQ(run({1, 1, 0.5f}, down, 1), 1.0f);
}

}  // namespace vu0_collision_test
