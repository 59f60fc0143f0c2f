// The two shadow routines from their entries to their ends: the edge-quad routine 1741 (pages 27,
// 28 and 29) and the vertex-strip routine 1711 (pages 26, 27 and 28), with the contents that
// hold the same code.
#include <array>

#include "tests/vu_pages/vu1_26_29/band_fixture.h"

namespace band2629 {
namespace {

struct P3 {
  f32 x, y, z;
};

// The edge-quad routine: one five-quadword record per input edge (P0, P1): the winding colour,
// the two points and their shadows on the plane z = H seen from L, projected by the identity.
class EdgeQuad : public Vu1Band2629 {
 protected:
  static constexpr u32 TOP = 40;
  static constexpr f32 LZ = 9, H = 2, REF = 10, CLAMP = 50;

  void prepare(const std::vector<std::array<P3, 2>>& edges, f32 threshold) {
    reset();
    load(27, P27_PAIR_END_START);
    load(28, P28_PAIR_LOOP);
    load(29, P29_PAIR_END);
    set_top(TOP);
    identity_rows();
    set_vf(31, CLAMP, CLAMP, CLAMP, 0);
    const u32 n = u32(edges.size());
    put(TOP, 0x8000 | n, 5u << 28, 0, 0);  // the packet's tag: n loops of 5 registers
    for (u32 k = 0; k < n; ++k)
      for (u32 e = 0; e < 2; ++e)
        putf(TOP + 1 + 2 * k + e, edges[k][e].x, edges[k][e].y, edges[k][e].z, 0);
    putf(118, 0, 0, LZ, H);
    putf(120, 0, 0, REF, 0);
    putf(121, 0, 0, 0, threshold);
    putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 0, 0, 0, 0);
  }
  static P3 shadow(P3 p) {
    const f32 t = (H - p.z) * (1.0f / (p.z - LZ));
    return {p.x + p.x * t, p.y + p.y * t, p.z + (p.z - LZ) * t};
  }
  static u32 coord(f32 v) { return ftoi4(std::min(std::max(v, 0.0f), CLAMP)); }
  static Qword vertex(P3 p, u32 w) { return {coord(p.x), coord(p.y), coord(REF - p.z), w}; }
  void expect_record(u32 at, const std::array<P3, 2>& e, f32 threshold) {
    const P3 a = e[0], b = e[1], sa = shadow(a), sb = shadow(b);
    const f32 z = (b.x - a.x) * (sa.y - a.y) - (sa.x - a.x) * (b.y - a.y);
    const u32 w = threshold > 1 ? 0xffff8000 : 0x7ff0;  // every clip w is 1
    expect_qw(at, splat(z < 0 ? 0xfff0 : 0x10), "winding colour");
    expect_qw(at + 1, vertex(a, 0xffff8000), "P0");
    expect_qw(at + 2, vertex(b, 0xffff8000), "P1");
    expect_qw(at + 3, vertex(sa, w), "shadow of P0");
    expect_qw(at + 4, vertex(sb, w), "shadow of P1");
  }
};

const std::vector<std::array<P3, 2>> EDGES = {
    {{{1, 2, 5}, {4, 2, 1}}}, {{{8, 4, 8}, {2, 6, 7}}}, {{{3, 1, 5}, {5, 5, 1}}}};

TEST_F(EdgeQuad, OneRecordPerEdgeThenTheKick) {
  for (u32 n : {1u, 2u, 3u})
    for (f32 threshold : {0.5f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << n << " edges, threshold " << threshold);
      const std::vector<std::array<P3, 2>> edges(EDGES.begin(), EDGES.begin() + n);
      prepare(edges, threshold);
      const Outcome out = run(1741);
      EXPECT_EQ(out.pc, 1741u);  // its end pair lies just before its entry
      for (u32 k = 0; k < n; ++k) expect_record(TOP + 224 + 5 * k, edges[k], threshold);
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_TRUE(kicked(0, TOP + 223, 1 + 5 * n));
      EXPECT_EQ(word(TOP + 223, 0), 0x8000 | n);
    }
  // The records differ in what they test: both windings, a shadow clamped to vf31.
  EXPECT_EQ(shadow(EDGES[1][0]).x, 56.0f);
}

// The vertex-strip routine: two streams of two quadwords per vertex after the packet's tag.
// Vertex 0 sits at p = (4, 6, 5) after the first transform; its second quadword dots with
// (1, 1, 1) to dot_y + 2, its w word is in_w, and its clip w (1) is tested against threshold.
class VertexStrip : public Vu1Band2629 {
 protected:
  static constexpr u32 TOP = 40;
  void prepare(u64 page26, u64 page28, u32 n, f32 threshold = 0.5f, f32 dot_y = -4, u32 in_w = 0) {
    reset();
    load(26, page26);
    load(27, P27_TWO_STREAM);
    if (page28) load(28, page28);
    set_top(TOP);
    identity_rows();
    set_vf(31, 100, 100, 100, 0);
    put(TOP, 0x8000 | n, 0, 0, 0);  // bit 15 is not counted
    const f32 in[3][6] = {{3, 4, 5, 1, dot_y, 1}, {1, 1, 7, 1, 4, 1}, {5, 0, 1, -2, 1, 0}};
    for (u32 i = 0; i < n; ++i) {
      put(TOP + 1 + 2 * i, f32_bits(in[i][0]), f32_bits(in[i][1]), f32_bits(in[i][2]),
          i ? 0 : in_w);
      putf(TOP + 2 + 2 * i, in[i][3], in[i][4], in[i][5], 0);
    }
    put(112, 0, 2u << 28, 0x2000, 0x3000);  // 2n loops of two registers: both streams
    putf(118, 0, 0, 9, 2);                  // L and the plane height
    putf(119, 1, 1, 1, 0);
    putf(120, 0, 0, 8, 0);
    putf(121, 0, 0, 0, threshold);
    putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 1, 2, 0, 0);
  }
};

// Its end pair, then its head (page 26) and its first vertex (page 27), page 28 not loaded.
TEST_F(VertexStrip, HeadAndFirstVertex) {
  struct Case {
    f32 threshold, dot_y;
    u32 in_w, w_word;
  } cases[] = {
      {0.5f, -4, 0, 0x00007ff0},  // drawn
      {2.0f, -4, 0, 0xffff8000},  // clip w below the threshold
      {0.5f, 4, 0, 0xfffffff0},   // x + y + z of the second quadword not negative
      {0.5f, -4, 5, 0x00007ff5},  // the input w word's low bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threshold << " " << c.dot_y << " " << c.in_w);
    prepare(P26_TWO_STREAM_END, 0, 3, c.threshold, c.dot_y, c.in_w);
    Outcome out = run(1709);  // the end pair that page 28 branches to
    EXPECT_EQ(out.pc, 1711u);
    EXPECT_EQ(out.steps, 2u);
    out = run(vu_saved_pc[1]);
    EXPECT_EQ(out.pc, ended_at(1792));
    expect_qw(TOP + 223, 0xffff8006, 2u << 28, 0x2000, 0x3000, "GIF tag: 2n loops, EOP");
    expect_qw(TOP + 224, splat(0x10), "the first vertex's winding quadword");
    EXPECT_EQ(word(109, 1), TOP);
    // p divided by w = 1, z = 8 - 5, in 12.4 fixed point, with its flag word.
    EXPECT_EQ(vf_bits(19), (Qword{64, 96, 48, c.w_word}));
    EXPECT_EQ(vf(29, 0), 1.0f);
    EXPECT_EQ(vi(2), TOP);
    EXPECT_EQ(vi(3), TOP + 225);
    EXPECT_EQ(vi(6), TOP + 223 + 3 + 3 + 1);
    EXPECT_EQ(vi(5), 2u);
    EXPECT_EQ(vi(7), TOP + 5);
    EXPECT_EQ(vi(4), 0x8000u);
  }
}

TEST_F(VertexStrip, BothStreamsAndTheKickWhicheverContentsHoldTheRoutine) {
  for (u32 n : {2u, 3u}) {
    std::vector<std::vector<u32>> first_kicks;
    std::vector<Qword> first_data;
    for (u64 page26 : {P26_TWO_STREAM_END, P26_STUB_STRIP_END})
      for (u64 page28 : {P28_STRIP_LOOP, P28_STRIP_PAIR}) {
        SCOPED_TRACE(testing::Message() << n << " " << std::hex << page26 << " " << page28);
        prepare(page26, page28, n);
        const Outcome out = run(1711);
        EXPECT_EQ(out.pc, 1711u);  // B 1709 to the end pair before the entry
        const u32 stream2 = TOP + 223 + 1 + 2 * n;
        EXPECT_EQ(vi(3), TOP + 223);
        EXPECT_EQ(vi(6), stream2 + 2 * n);
        expect_qw(TOP + 223, 0xffff8000 | 2 * n, 2u << 28, 0x2000, 0x3000, "GIF tag");
        // Vertex 0: p = (4, 6, 5), on screen z = 8 - 5; its shadow (7, 10.5, 2), z = 8 - 2.
        expect_qw(TOP + 225, 64, 96, 48, 0x7ff0, "stream 1: vertex 0");
        EXPECT_EQ(word(stream2 + 1, 0), 112u);
        EXPECT_EQ(word(stream2 + 1, 1), 168u);
        EXPECT_EQ(word(stream2 + 1, 2), 96u);
        ASSERT_EQ(kicks.size(), 1u);
        EXPECT_TRUE(kicked(0, TOP + 223, 1 + 4 * n));
        if (first_kicks.empty()) {
          first_kicks = kicks;
          first_data = snapshot();
        } else {
          EXPECT_EQ(kicks, first_kicks);
          EXPECT_TRUE(snapshot() == first_data);
        }
      }
  }
}

TEST_F(VertexStrip, LoopEndOfPage28) {
  // vi05 = 1: the loop ends and the epilogue kicks; vi05 = 0 wraps to 0xffff and loops.
  for (u64 hash : {P28_STRIP_LOOP, P28_STRIP_PAIR}) {
    const VuPageImage& page = *vu_page_image_find(1, 28, hash);
    reset();
    vi(2) = TOP, vi(5) = 1;
    gif_tag(TOP + 223, 0);
    VuStep st = call(page, 1792);
    EXPECT_EQ(st.pc, 1709u);
    EXPECT_EQ(kicks.size(), 1u);
    EXPECT_EQ(vi(3), TOP + 223);
    reset();
    vi(5) = 0;
    st = call(page, 1792);
    EXPECT_EQ(st.pc, 1764u);
    EXPECT_EQ(vi(5), 0xffffu);
    EXPECT_TRUE(kicks.empty());
  }
}

}  // namespace
}  // namespace band2629
