// The two extrusion programs whose loops run across pages 13 and 14: the edge extrusion (one
// five-qword block per edge: colour, A', B', A'', B'') and the vertex-strip extrusion (a strip of
// the transformed vertices and a strip of their projections, two qwords per vertex).
#include <algorithm>
#include <vector>

#include "tests/vu_pages/vu1_13_14/band_fixture.h"

namespace band1314 {
namespace {

constexpr u32 EXT_TOP = 200;

// Screen matrix: identity with w = 1 + z / 8; L = (0, 0, 10), plane z = 0, zc = 100.
class Extrusion : public Band1314 {
 protected:
  static constexpr P3 L{0, 0, 10};
  static f32 clip_w(P3 p) { return 1 + p.z * 0.125f; }
  static P3 screen(P3 p) {
    const f32 q = 1.0f / clip_w(p);
    return {p.x * q, p.y * q, p.z * q};
  }
  void common(f32 wmin) {
    set_top(EXT_TOP);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0.125f);
    set_vf(4, 0, 0, 0, 1);
    set_vf(31, 50, 50, 50, 0);
    putf(118, L.x, L.y, L.z, 0);
    putf(120, 0, 0, 100, 0);
    putf(121, 0, 0, 0, wmin);
  }
};

// Edges (A, B); the object matrix adds (1, 1, 1).
const std::vector<std::pair<P3, P3>> EDGES = {
    {{1, 3, 4}, {5, 1, 3}}, {{5, 1, 3}, {-2, 2, 5}}, {{0, 0, -3}, {2, 2, 7}}};

class EdgeExtrusion : public Extrusion {
 protected:
  void prepare(u32 n, f32 wmin) {
    reset();
    load(13, P13_EDGE);
    load(14, P14_EDGE);
    common(wmin);
    set_vf(9, 1, 0, 0, 0), set_vf(10, 0, 1, 0, 0), set_vf(11, 0, 0, 1, 0), set_vf(12, 1, 1, 1, 0);
    put(EXT_TOP, 0x8000 | n, 0x20000000, 0x41, 0);
    for (u32 k = 0; k < n; ++k) {
      putf(EXT_TOP + 1 + 2 * k, EDGES[k].first.x, EDGES[k].first.y, EDGES[k].first.z, 0);
      putf(EXT_TOP + 2 + 2 * k, EDGES[k].second.x, EDGES[k].second.y, EDGES[k].second.z, 0);
    }
    // As page 12 leaves them: the input tag, A_0, EXT_TOP and the pointers.
    set_vfw(13, 0x8000 | n, 0x20000000, 0x41, 0);
    set_vf(14, EDGES[0].first.x, EDGES[0].first.y, EDGES[0].first.z, 0);
    vi(3) = EXT_TOP, vi(5) = EXT_TOP + 1, vi(7) = 0x8000 | n;
  }
  static P3 world(P3 p) { return {p.x + 1, p.y + 1, p.z + 1}; }
  static Qword xyz2(P3 p, u32 w) {
    const P3 s = screen(p);
    auto c = [](f32 v) { return std::min(std::max(v, 0.0f), 50.0f); };
    return {ftoi4(c(s.x)), ftoi4(c(s.y)), ftoi4(c(100 - s.z)), w};
  }
};

TEST_F(EdgeExtrusion, BlocksOfEveryEdge) {
  for (u32 n : {1u, 2u, 3u})
    for (f32 wmin : {0.5f, 1.5f}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " wmin " << wmin);
      prepare(n, wmin);
      EXPECT_EQ(run(832).pc, 962u);  // on into page 15, which ends the last block
      expect_qw(EXT_TOP + 223, 0x8000 | n, 0x20000000, 0x41, 0, "tag");
      EXPECT_EQ(word(109, 1), EXT_TOP);
      for (u32 k = 0; k < n; ++k) {
        SCOPED_TRACE(testing::Message() << "edge " << k);
        const P3 a = world(EDGES[k].first), b = world(EDGES[k].second);
        const P3 a2 = project(a, L, 0), b2 = project(b, L, 0);
        auto near = [&](P3 p) { return clip_w(p) - wmin < 0 ? 0xffff8000u : 0x00007ff0u; };
        const u32 blk = EXT_TOP + 224 + 5 * k;
        const f32 c = cross_z(screen(b) - screen(a), screen(a2) - screen(a));
        const Qword cb = xyz2(b, 0xffff8000), ca2 = xyz2(a2, near(a2));
        if (k + 1 < n) {
          const u32 colour = negative(c) ? 0xfff0 : 0x10;
          expect_qw(blk, colour, colour, colour, colour, "colour");
          const Qword ca = xyz2(a, 0xffff8000), cb2 = xyz2(b2, near(b2));
          expect_qw(blk + 1, ca[0], ca[1], ca[2], ca[3], "A'");
          expect_qw(blk + 4, cb2[0], cb2[1], cb2[2], cb2[3], "B''");
        } else {  // page 15 stores colour, A' and B'' of the last block from these
          EXPECT_EQ(vi(2), negative(c) ? 0u : 32u);
          EXPECT_EQ(vf_bits(14), xyz2(a, 0xffff8000));
          EXPECT_EQ(vf_bits(8), xyz2(b2, near(b2)));
          EXPECT_TRUE(qw_zero(blk));
        }
        expect_qw(blk + 2, cb[0], cb[1], cb[2], cb[3], "B'");
        expect_qw(blk + 3, ca2[0], ca2[1], ca2[2], ca2[3], "A''");
      }
    }
}

// Vertices (position, w flags, direction); the object matrix is the identity.
struct SV {
  P3 p;
  u32 flags;
  P3 n;
};
const std::vector<SV> STRIP = {{{2, 4, 5}, 0x0001, {0, 0, 1}},
                               {{6, 2, 4}, 0x0002, {0, 0, -1}},
                               {{1, 7, 6}, 0x8000, {1, 0, 0}},
                               {{4, 4, 3}, 0x0000, {0, 1, 0}}};

class StripExtrusion : public Extrusion {
 protected:
  static constexpr P3 D{1, 1, -1};  // direction of the facing test
  void prepare(u32 n, f32 wmin) {
    reset();
    load(13, P13_STRIP_EXTRUDE);
    load(14, P14_STRIP_EXTRUDE);
    common(wmin);
    putf(119, D.x, D.y, D.z, 0);
    put(112, 0, 0x20000000, 0x51, 0);  // template: two PACKED registers per loop
    put(EXT_TOP, 0x12340000 | n, 0, 0, 0);
    for (u32 k = 0; k < n; ++k) {
      put(EXT_TOP + 1 + 2 * k, f32_bits(STRIP[k].p.x), f32_bits(STRIP[k].p.y),
          f32_bits(STRIP[k].p.z), 0xabcd0000 | STRIP[k].flags);
      putf(EXT_TOP + 2 + 2 * k, STRIP[k].n.x, STRIP[k].n.y, STRIP[k].n.z, 0);
    }
    // As page 12 leaves them: the object matrix, P(0), the facing weight, EXT_TOP, the count word.
    set_vf(10, 1, 0, 0, 0), set_vf(11, 0, 1, 0, 0), set_vf(12, 0, 0, 1, 0), set_vf(13, 0, 0, 0, 0);
    set_vfw(23, f32_bits(STRIP[0].p.x), f32_bits(STRIP[0].p.y), f32_bits(STRIP[0].p.z),
            0xabcd0000 | STRIP[0].flags);
    set_vf(29, 1, 0, 0, 0);
    vi(2) = EXT_TOP, vi(6) = n, vi(7) = EXT_TOP + 1;
  }
};

TEST_F(StripExtrusion, BothStripsWithTheirWordsAndOneKick) {
  for (u32 n : {2u, 3u, 4u})
    for (f32 wmin : {0.5f, 1.6f}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " wmin " << wmin);
      prepare(n, wmin);
      EXPECT_EQ(run(832).pc, 823u);  // kicked, then the common end at 821
      expect_qw(EXT_TOP + 223, 0xffff8000 | (2 * n), 0x20000000, 0x51, 0, "tag");
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_TRUE(kicked(0, EXT_TOP + 223, 1 + 4 * n));
      P3 e_prev{0, 0, 0}, e2_prev{0, 0, 0}, s_prev{0, 0, 0}, s2_prev{0, 0, 0};
      for (u32 k = 0; k < n; ++k) {
        SCOPED_TRACE(testing::Message() << "vertex " << k);
        const SV& v = STRIP[k];
        const P3 v2 = project(v.p, L, 0);
        const P3 s = screen(v.p), s2 = screen(v2);
        const P3 e = s - s_prev, e2 = s2 - s2_prev;
        const u32 parity = k % 2 == 0 ? 0x20 : 0;
        auto colour = [&](f32 cz) {
          return ((negative(cz) ? 0x20 : 0) != parity) ? 0x00000010u : 0xfffffff0u;
        };
        const P3 dn = {D.x * v.n.x, D.y * v.n.y, D.z * v.n.z};
        const bool f_neg = negative((dn.x + dn.y) + 1.0f * dn.z);
        auto near = [&](P3 p) { return clip_w(p) - wmin < 0 ? 0x8000u : 0x7ff0u; };
        const u32 w1 = sext16(near(v.p) | (f_neg ? 0 : 0x8000) | v.flags);
        const u32 w2 = sext16(near(v2) | (f_neg ? 0x8000 : 0) | v.flags);
        const u32 c1 = colour(cross_z(e_prev, e)), c2 = colour(cross_z(e2_prev, e2));
        const u32 q1 = EXT_TOP + 224 + 2 * k, q2 = EXT_TOP + 224 + 2 * n + 2 * k;
        expect_qw(q1, c1, c1, c1, c1, "first strip colour");
        expect_qw(q1 + 1, ftoi4(s.x), ftoi4(s.y), ftoi4(100 - s.z), w1, "first strip XYZ2");
        expect_qw(q2, c2, c2, c2, c2, "second strip colour");
        expect_qw(q2 + 1, ftoi4(s2.x), ftoi4(s2.y), ftoi4(100 - s2.z), w2, "second strip XYZ2");
        e_prev = e, e2_prev = e2, s_prev = s, s2_prev = s2;
      }
    }
}

}  // namespace
}  // namespace band1314
