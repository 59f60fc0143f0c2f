// The third instance of `vu1_edge_quad_pass` from its entry at 1117 (page 17) through its pair
// loop (pages 18 and 19) to the kick and the end stub at 1115: one quad record per pair of
// points a, b, with a' and b' pushed from the centre C onto the plane z = h, the colour from the
// screen orientation of (b - a) x (a' - a) and the ADC words of a' and b' from their w tests.
#include <vector>

#include "tests/vu_pages/vu1_18_22/strip_program_pages.h"

namespace strip_pages {
namespace edge_quad_pass {

constexpr u32 TOP = 300;
constexpr f32 CZ = 4, H = 0, DEPTH = 1, CLAMP = 2;  // centre (0, 0, CZ), plane z = H

struct Quad {
  u32 colour;
  Qword pos[4];  // a, b, a', b'
};

// Clip matrix (2x, 2y, z, z + 2); object matrix the identity.
V3 pushed(V3 p) {
  const f32 q = 1.0f / (p.z - CZ);
  const f32 e = (H - p.z) * q;
  return {p.x + p.x * e, p.y + p.y * e, p.z + (p.z - CZ) * e};
}
f32 clip_w(V3 p) { return p.z + 2; }
V3 screen(V3 p) {
  const f32 q = 1.0f / clip_w(p);
  return {2 * p.x * q, 2 * p.y * q, p.z * q};
}
Qword xyz2(V3 s, u32 adc) {
  return {ftoi4(clamp(s.x, CLAMP)), ftoi4(clamp(s.y, CLAMP)), ftoi4(clamp(DEPTH - s.z, CLAMP)),
          adc};
}
Quad expected(V3 a, V3 b, f32 threshold) {
  const V3 a2 = pushed(a), b2 = pushed(b);
  const V3 sa = screen(a), sb = screen(b), sa2 = screen(a2), sb2 = screen(b2);
  auto adc = [&](V3 p) { return sign(clip_w(p) - threshold) ? 0xffff8000u : 0x7ff0u; };
  return {sign(cross_z(sb - sa, sa2 - sa)) ? 0xfff0u : 16u,
          {xyz2(sa, 0xffff8000), xyz2(sb, 0xffff8000), xyz2(sa2, adc(a2)), xyz2(sb2, adc(b2))}};
}

class EdgeQuadPass : public Vu1Band {
 protected:
  void prepare(const std::vector<std::pair<V3, V3>>& pairs, f32 threshold) {
    reset();
    load({{17, P17_EDGE_QUAD_2_3}, {18, P18_EDGE_QUAD}, {19, P19_EDGE_QUAD_END}});
    set_top(TOP);
    const u32 n = u32(pairs.size());
    put(TOP, 0x8000 | n, 5u << 28, 0x5551, 0);  // the header: a PACKED tag of five registers
    for (u32 j = 0; j < n; ++j) {
      putf(TOP + 1 + 2 * j, pairs[j].first.x, pairs[j].first.y, pairs[j].first.z, 0);
      putf(TOP + 2 + 2 * j, pairs[j].second.x, pairs[j].second.y, pairs[j].second.z, 0);
    }
    putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 0, 0, 0, 0);
    putf(118, 0, 0, CZ, H);
    putf(120, 0, 0, DEPTH, 0);
    putf(121, 0, 0, 0, threshold);
    set_vf(1, 2, 0, 0, 0), set_vf(2, 0, 2, 0, 0), set_vf(3, 0, 0, 1, 1), set_vf(4, 0, 0, 0, 2);
    set_vf(31, CLAMP, CLAMP, CLAMP, 0);
  }
  void check(const std::vector<std::pair<V3, V3>>& pairs, f32 threshold) {
    const u32 n = u32(pairs.size());
    for (u32 j = 0; j < n; ++j) {
      SCOPED_TRACE(testing::Message() << "pair " << j);
      const Quad q = expected(pairs[j].first, pairs[j].second, threshold);
      const u32 rec = TOP + 224 + 5 * j;
      expect_qw(rec, q.colour, q.colour, q.colour, q.colour, "colour");
      const char* what[4] = {"a", "b", "a'", "b'"};
      for (u32 v = 0; v < 4; ++v) {
        const Qword& p = q.pos[v];
        expect_qw(rec + 1 + v, p[0], p[1], p[2], p[3], what[v]);
      }
    }
    expect_qw(TOP + 223, 0x8000 | n, 5u << 28, 0x5551, 0, "the header as the tag");
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, TOP + 223, 1 + 5 * n));
  }
};

TEST_F(EdgeQuadPass, EveryPairBecomesAQuadRecord) {
  // Both colours, points clamped at 0 and at the bound, a' and b' above and below the w
  // threshold (their clip w is 2 on the plane; a and b are 4 and 8 deep).
  const std::vector<std::pair<V3, V3>> pairs = {
      {{1, 2, 2}, {1, -1, 6}}, {{1, 1, 2}, {-2, 1, 6}}, {{3, 0.5f, 6}, {0.25f, 3, 2}}};
  for (f32 threshold : {1.0f, 3.0f}) {
    for (u32 n : {1u, 3u}) {
      SCOPED_TRACE(testing::Message() << n << " pairs, threshold " << threshold);
      const std::vector<std::pair<V3, V3>> batch(pairs.begin(), pairs.begin() + n);
      prepare(batch, threshold);
      EXPECT_EQ(run(1117).pc, 1117u);  // the end stub at 1115 leaves the entry for the next batch
      check(batch, threshold);
      EXPECT_EQ(word(109, 1), TOP);
      if (n == 3) {
        EXPECT_EQ(word(TOP + 224 + 5, 0), 0xfff0u) << "the second quad faces away";
      }
    }
  }
}

TEST_F(EdgeQuadPass, PlaneAtTheThresholdIsNotBelowIt) {
  // a' and b' lie on the plane, where the clip w is 2: w - threshold = +0 sets no sign flag.
  const std::vector<std::pair<V3, V3>> pairs = {{{1, 2, 2}, {1, -1, 6}}, {{0.5f, 1, 6}, {1, 1, 2}}};
  prepare(pairs, 2);
  EXPECT_EQ(run(1117).pc, 1117u);
  check(pairs, 2);
  EXPECT_EQ(word(TOP + 224 + 3, 3), 0x7ff0u);
}

}  // namespace edge_quad_pass
}  // namespace strip_pages
