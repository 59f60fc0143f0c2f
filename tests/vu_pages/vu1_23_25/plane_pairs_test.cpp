// The plane projection of point pairs (set D): page 23 fills the pipeline from the two world
// points page 22 prepared and runs the first half of the loop body, page 24 the second half, the
// loop exit with the last record and the kick, and the start of program 1594, whose first pass
// page 25 runs. Each pass writes one record of five quadwords: a header from the facing test,
// the two points and their plane points, in fixed point.
#include <cmath>

#include "tests/vu_pages/vu1_23_25/band_fixture.h"

namespace band2325 {
namespace {

// C = (x, x + y + 1, z, y); the world transform is the identity.
constexpr V4 PAIR_ROWS[4] = {{1, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}};
constexpr V4 CENTRE{0, 0, 4, 0};  // plane z = h = 0
constexpr f32 DEPTH = 2, THRESHOLD = 8, BOUND = 8;
constexpr u32 BASE = 100, OUT = 424, IN = 300, KICK_BASE = 200;
// Two world points: their records hold (8, 32, 16), (8, 28, 32) and (0, 4, 20), (0, 1, 32).
constexpr V4 WA{1, 2, 2, 0}, WB{-4, 4, 3, 0};

V4 plane_point(V4 w) {
  const f32 t = (0 - w.z) * (1.0f / (w.z - CENTRE.z));
  return {w.x + (w.x - CENTRE.x) * t, w.y + (w.y - CENTRE.y) * t, w.z + (w.z - CENTRE.z) * t, 0};
}
V4 screen(V4 w) { return divide(transform(PAIR_ROWS, w)); }
Qword fixed(V4 w, u32 w_word) {
  const V4 s = screen(w);
  return {ftoi4(clamp_to(s.x, BOUND)), ftoi4(clamp_to(s.y, BOUND)),
          ftoi4(clamp_to(DEPTH - s.z, BOUND)), w_word};
}
u32 w_test(V4 w) { return std::signbit(transform(PAIR_ROWS, w).w - THRESHOLD) ? 0xffff8000 : 0x7ff0; }
// The record of a pass: the header from the sign of the z of (S(B) - S(A)) x (S(A') - S(A)).
std::vector<Qword> record(V4 a, V4 b, u32 base) {
  const V4 sa = screen(a), sb = screen(b), spa = screen(plane_point(a));
  const f32 e1x = sb.x - sa.x, e1y = sb.y - sa.y, e2x = spa.x - sa.x, e2y = spa.y - sa.y;
  const f32 z = e1x * e2y - e2x * e1y;
  const u32 h = (base - (std::signbit(z) ? 32 : 0) - 16) & 0xffff;
  return {{h, h, h, h},
          fixed(a, 0xffff8000),
          fixed(b, 0xffff8000),
          fixed(plane_point(a), w_test(plane_point(a))),
          fixed(plane_point(b), w_test(plane_point(b)))};
}

class PlanePairs : public Band2325 {
 protected:
  // Pages 23 and 24, the constants, and the pipeline as page 22 leaves it for the world points a
  // and b: C of a begun in ACC, a - centre and t(a), b - centre, h - b.z, Q = 1 / (b.z - 4).
  void prepare(V4 a, V4 b, u32 count, u32 base) {
    reset();
    load(23, P23_PAIRS);
    load(24, P24_PAIRS);
    for (int r = 0; r < 4; ++r) set_vf(r + 1, PAIR_ROWS[r].x, PAIR_ROWS[r].y, PAIR_ROWS[r].z, PAIR_ROWS[r].w);
    set_vf(9, 1, 0, 0, 0), set_vf(10, 0, 1, 0, 0), set_vf(11, 0, 0, 1, 0), set_vf(12, 0, 0, 0, 0);
    set_vf(6, CENTRE.x, CENTRE.y, CENTRE.z, 0);
    set_vf(13, 0, 0, 0, 0);
    set_vf(31, BOUND, BOUND, BOUND, 0);
    putf(120, 0, 0, DEPTH, 0);
    putf(121, 0, 0, 0, THRESHOLD);
    set_vf(14, a.x, a.y, a.z, 0);
    set_vf(8, b.x, b.y, b.z, 0);
    set_vf(18, a.x - CENTRE.x, a.y - CENTRE.y, a.z - CENTRE.z, 0);
    const f32 ta = (0 - a.z) * (1.0f / (a.z - CENTRE.z));
    set_vf(20, ta, ta, ta, 0);
    set_vf(16, b.x - CENTRE.x, b.y - CENTRE.y, b.z - CENTRE.z, 0);
    set_vf(19, 0 - b.z, 0 - b.z, 0 - b.z, 0);
    vi(VU_REG_Q) = f32_bits(1.0f / (b.z - CENTRE.z));
    set_acc(PAIR_ROWS[3].x + PAIR_ROWS[2].x * a.z, PAIR_ROWS[3].y + PAIR_ROWS[2].y * a.z,
            PAIR_ROWS[3].z + PAIR_ROWS[2].z * a.z, PAIR_ROWS[3].w + PAIR_ROWS[2].w * a.z);
    vi(2) = base, vi(3) = KICK_BASE, vi(5) = IN, vi(6) = OUT, vi(7) = count;
  }
};

TEST_F(PlanePairs, RecordsOfOneAndTwoPasses) {
  // The first record by hand: the facing test is positive; A' lies below the w threshold.
  const std::vector<Qword> first = record(WA, WB, BASE);
  const std::vector<Qword> by_hand = {{84, 84, 84, 84},
                                      {8, 32, 16, 0xffff8000},
                                      {0, 4, 20, 0xffff8000},
                                      {8, 28, 32, 0xffff8000},
                                      {0, 1, 32, 0x7ff0}};
  EXPECT_EQ(first, by_hand);

  struct Case {
    u32 count, base;
  } cases[] = {{1, BASE}, {0x8001, BASE}, {2, BASE}, {2, 16}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "count " << k.count << " base " << k.base);
    prepare(WA, WB, k.count, k.base);
    // The second pass reads its points from the input, in the other order: facing negative.
    putf(IN + 2, WB.x, WB.y, WB.z, 0);
    putf(IN + 3, WA.x, WA.y, WA.z, 0);
    const u32 records = (k.count & 0x7fff);
    gif_tag(KICK_BASE + 223, records, 5);
    EXPECT_EQ(run(1472).pc, 1447u);  // B to the end pair at 1445 in page 22
    std::vector<Qword> want = record(WA, WB, k.base);
    if (records == 2) {
      const std::vector<Qword> second = record(WB, WA, k.base);
      EXPECT_EQ(second[0][0], (k.base - 48) & 0xffff);  // 16 - 48 wraps to 0xffe0
      want.insert(want.end(), second.begin(), second.end());
    }
    for (u32 q = 0; q < want.size(); ++q) expect_record(OUT + q, want[q], "record");
    EXPECT_TRUE(qw_zero(OUT + u32(want.size())));
    EXPECT_EQ(word(109, 1), KICK_BASE);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, KICK_BASE + 223, 1 + 5 * records));
    EXPECT_EQ(vi(7), 0u);
    EXPECT_EQ(vi(6), OUT + 5 * records);
  }
}

TEST_F(PlanePairs, RecordsWrapBelowZero) {
  // vi06 = 2 after the fill's + 5: the record's stores from -5 on land at quadwords 1021 to 1023,
  // 0 and 1.
  prepare(WA, WB, 1, BASE);
  vi(6) = 0xfffd;
  gif_tag(KICK_BASE + 223, 1, 5);
  run(1472);
  const std::vector<Qword> want = record(WA, WB, BASE);
  for (u32 q = 0; q < 5; ++q) expect_record(1021 + q, want[q], "record");
}

// Program 1594 (pages 24 and 25; page 26 not loaded): the buffer's first quadword copied ahead of
// the records, the first pair taken through its world and plane points, and, when a second pass
// follows, the record's header and the converted A point; one pass leaves for the loop exit at
// 1715 before them.
TEST_F(PlanePairs, Program1594FirstPass) {
  constexpr u32 TOP = 600;
  const std::vector<Qword> want = record(WA, WB, 32);  // the header's base is 32 here
  for (u32 count : {0x8001u, 2u, 0x8000u}) {
    SCOPED_TRACE(count);
    reset();
    load(24, P24_PAIRS);
    load(25, P25_PAIRS);
    for (int r = 0; r < 4; ++r) set_vf(r + 1, PAIR_ROWS[r].x, PAIR_ROWS[r].y, PAIR_ROWS[r].z, PAIR_ROWS[r].w);
    set_vf(31, BOUND, BOUND, BOUND, 0);
    putf(118, CENTRE.x, CENTRE.y, CENTRE.z, 0);  // w: h = 0
    putf(120, 0, 0, DEPTH, 0);
    putf(121, 0, 0, 0, THRESHOLD);
    putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 0, 0, 0, 0);
    set_top(TOP);
    put(TOP, count, 11, 22, 33);
    putf(TOP + 1, WA.x, WA.y, WA.z, 0);
    putf(TOP + 2, WB.x, WB.y, WB.z, 0);
    const bool one = (count & 0x7fff) == 1;
    EXPECT_EQ(run(1594).pc, one ? 1717u : 1666u);  // page 26's filler after 1715 or 1664
    expect_qw(TOP + 223, count, 11, 22, 33, "the buffer's first quadword");
    EXPECT_EQ(word(109, 1), TOP);
    EXPECT_EQ(vi(7), ((count & 0x7fff) - 1) & 0xffff);  // a count of 0 wraps to 0xffff
    EXPECT_EQ(vi(6), TOP + 229);
    EXPECT_EQ(vi(4), 223u);
    EXPECT_EQ(vi(12), 16u);  // C(W'(A)).w below the threshold
    EXPECT_EQ(vi(11), 0u);
    if (one) {
      EXPECT_TRUE(qw_zero(TOP + 224));
      continue;
    }
    expect_record(TOP + 224, want[0], "header");
    EXPECT_EQ(vf_bits(20), want[1]);  // the A point, converted, with its w word
    for (int l = 0; l < 3; ++l) EXPECT_EQ(ftoi4(vf(16, l)), want[2][l]) << l;  // B, clamped
    EXPECT_EQ(vi(5), TOP + 5);
  }
}

TEST_F(PlanePairs, Program1594StartsFromTheInputBuffer) {
  load(24, P24_PAIRS);
  set_top(700);
  put(700, 0x8006, 1, 2, 3);
  putf(123, 1, 2, 3, 4);
  putf(126, 5, 6, 7, 8);
  EXPECT_EQ(run(1594).pc, 1602u);  // page 25 not loaded: its filler ends the run
  EXPECT_EQ(vi(3), 700u);
  EXPECT_EQ(vi(5), 701u);
  EXPECT_EQ(vi(7), 0x8006u);
  EXPECT_EQ(vf_bits(13), (Qword{0x8006, 1, 2, 3}));
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(vf(9, l), f32(l + 1));
    EXPECT_EQ(vf(12, l), f32(l + 5));
  }
  EXPECT_EQ(run(1592).pc, 1594u);  // the end pair before it
}

}  // namespace
}  // namespace band2325
