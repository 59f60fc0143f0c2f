// The strip renderer with clip flags: its per-vertex loop (page 15) and its end (page 16): the
// GIF packet of textured, coloured strip vertices with the ADC bit on every triangle that has a
// vertex outside the view volume, the records rewritten for the clipping pass (flag word, clip
// word with the needs-clipping bit, float colour), the one or three kicks, and the way out:
// the program's end marker when no triangle needs clipping, else the jump to instruction 5.
// The runs start at page 15 with the registers that the program's start in page 14 leaves.
#include <vector>

#include "tests/vu_pages/vu1_15_17/clip_strip_programs.h"

namespace clip_strips {
namespace clip_flag_strip {

constexpr u32 B = 300;  // buffer base (TOP); the packet is built at B + 223
constexpr u32 ALPHA = 0x80;

struct Vertex {
  f32 x, y, z;
  u32 flag;  // low 16 bits of the position's w word
  f32 s, t;
  u32 r, g, b;
};

struct Batch {
  const char* what;
  std::vector<Vertex> v;
  u32 earlier[2];  // CLIP results left in the clip register by earlier work, oldest first
  u32 pass_word;   // qword 110 x: above 0 one pass, else three
};

// What the program computes, triangle by triangle: the strip triangle closed by vertex k has
// vertices k, k-1, k-2 (the earlier CLIP results stand in before vertex 2).
struct Expected {
  std::vector<u32> adc, clip_word;
  bool any_needs = false;
};

Expected expected(const Batch& bt) {
  std::vector<u32> c = {bt.earlier[0], bt.earlier[1]};
  for (const Vertex& v : bt.v) c.push_back(clip_bits(v.x, v.y, v.z, 1.0f));  // clip matrix: I
  Expected e;
  for (size_t k = 0; k < bt.v.size(); ++k) {
    const u32 a = c[k + 2], b = c[k + 1], d = c[k];
    const bool outside = (a | b | d) != 0;
    const bool rejected = (a & b & d) != 0;  // all three beyond one plane
    const bool needs = outside && !rejected;
    e.adc.push_back(bt.v[k].flag | (outside ? 0x8000u : 0x7fffu));
    e.clip_word.push_back(a | (needs ? 0x40u : 0u));
    e.any_needs |= needs;
  }
  return e;
}

class ClipFlagStrip : public Vu1Band {
 protected:
  // Screen matrix (2x + 100, 2y + 200, z + 8, 2), so q = 0.5 and the divided position is
  // (x + 50, y + 100, z / 2 + 4); clip matrix the identity (w = 1).
  void start(const Batch& bt) {
    reset();
    load({{15, P15_CLIP_STRIP_LOOP}, {16, P16_CLIP_STRIP_END}});
    const u32 n = u32(bt.v.size());
    set_vf(1, 2, 0, 0, 0), set_vf(2, 0, 2, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 100, 200, 8, 2);
    set_vf(6, 1, 0, 0, 0), set_vf(7, 0, 1, 0, 0), set_vf(8, 0, 0, 1, 0), set_vf(9, 0, 0, 0, 1);
    for (u32 k = 0; k < n; ++k) {
      const Vertex& v = bt.v[k];
      const u32 rec = B + 1 + 3 * k;
      put(rec, f32_bits(v.x), f32_bits(v.y), f32_bits(v.z), 0x5a5a0000 | v.flag);
      put(rec + 1, f32_bits(v.s), f32_bits(v.t), 0xdead, 0xbeef);
      put(rec + 2, v.r, v.g, v.b, 0x77);
    }
    put(B + 223, 0xffff8000 | n, 3u << 28, 0x512, 0);  // the tag the start wrote, 3 registers
    put(110, bt.pass_word, 0, 0, 0);
    for (u32 q : {1u, 6u, 11u}) gif_tag(q, 0);  // register packets: a tag alone
    // What the start in page 14 leaves: vertex 0 loaded, transformed and clipped, its divide
    // under way (landed in Q before page 15 reads it).
    const Vertex& v0 = bt.v[0];
    const u32 c0 = clip_bits(v0.x, v0.y, v0.z, 1.0f);
    const u32 clip = (bt.earlier[0] << 12 | bt.earlier[1] << 6 | c0) & 0xffffff;
    vi(VU_REG_CLIP) = clip;
    vi(VU_REG_Q) = f32_bits(0.5f);
    set_vfw(10, v0.r, v0.g, v0.b, ALPHA);
    set_vf(11, v0.s, v0.t, 1, 0);
    set_vf(13, 2 * v0.x + 100, 2 * v0.y + 200, v0.z + 8, 2);
    const u32 any0 = (clip & 0x3ffff) != 0;
    vi(2) = B, vi(3) = B + 224, vi(4) = n - 1, vi(5) = B + 4;
    vi(6) = 0xffff, vi(7) = 1, vi(8) = 0x40, vi(9) = 0x3f, vi(10) = 0;
    vi(11) = clip & 0xfff, vi(12) = any0, vi(13) = v0.flag | (0x7fff + any0);
  }

  void check(const Batch& bt, const Outcome& out) {
    const Expected e = expected(bt);
    const u32 n = u32(bt.v.size());
    for (u32 k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "vertex " << k);
      const Vertex& v = bt.v[k];
      const u32 o = B + 224 + 3 * k, rec = B + 1 + 3 * k;
      expect_qwf(o, v.s * 0.5f, v.t * 0.5f, 0.5f, 0, "texture (S q, T q, q)");
      expect_qw(o + 1, v.r, v.g, v.b, ALPHA, "colour");
      expect_qw(o + 2, ftoi4(v.x + 50), ftoi4(v.y + 100), ftoi4(v.z / 2 + 4), sext16(e.adc[k]),
                "position with its ADC word");
      EXPECT_EQ(word(rec + 1, 3), e.clip_word[k]) << "clip word";
      if (k == 0) continue;  // the start rewrote record 0's flag word and colour
      EXPECT_EQ(word(rec + 1, 2), v.flag) << "flag word";
      expect_qwf(rec + 2, f32(v.r), f32(v.g), f32(v.b), f32(ALPHA), "float colour");
    }
    // No triangle to clip: the end marker at 920, so the next start is the program's entry.
    EXPECT_EQ(out.pc, e.any_needs ? 7u : 922u);
    EXPECT_EQ(vi(10) != 0, e.any_needs);
    const u32 packet = 1 + 3 * n;
    if (s16(u16(bt.pass_word)) > 0) {
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_TRUE(kicked(0, B + 223, packet));
    } else {
      ASSERT_EQ(kicks.size(), 6u);
      for (u32 p = 0; p < 3; ++p) {
        EXPECT_TRUE(kicked(2 * p, 1 + 5 * p, 1)) << "register packet " << p;
        EXPECT_TRUE(kicked(2 * p + 1, B + 223, packet)) << "geometry, pass " << p;
      }
    }
  }
};

TEST_F(ClipFlagStrip, BatchesGiveTheirPacketsRecordsAndExit) {
  const Vertex in0{0.5f, -0.25f, 0.5f, 0, 4, 8, 10, 20, 30};
  const Vertex in1{-0.75f, 0.125f, -0.5f, 0x12, 2, 6, 40, 50, 60};
  const Vertex in2{0.0625f, 0.875f, 0, 0, 1, 3, 70, 80, 90};
  const Vertex plus_x{1.5f, 0, 0.25f, 0x12, 8, 2, 1, 2, 3};     // beyond +x only
  const Vertex minus_z{0.25f, 0.5f, -2, 0x34, 2, 2, 5, 6, 7};  // beyond -z only
  const Vertex no_draw{0.25f, 0.25f, 0.25f, 0x8000, 6, 4, 9, 9, 9};
  const Batch batches[] = {
      {"inside, one pass", {in0, in1, in2}, {0, 0}, 1},
      {"one vertex beyond +x: its triangle and the next need clipping, three passes",
       {in0, in1, plus_x, in2}, {0, 0}, 0},
      {"two vertices (one loop pass); bit 15 of the flag word marks a vertex inside",
       {in0, no_draw}, {0, 0}, 0xffff},
      {"the first triangle with stale CLIP results is rejected (all beyond -z), the second "
       "needs clipping",
       {minus_z, in1, in2}, {0x20, 0x20}, 7},
      {"stale results outside mark the first two triangles, which need clipping",
       {in0, in1, in2, in0}, {0x01, 0x08}, 1},
  };
  for (const Batch& bt : batches) {
    SCOPED_TRACE(bt.what);
    start(bt);
    check(bt, run(960));
  }
}

TEST_F(ClipFlagStrip, ThreeVerticesOutsideOnePlaneAreRejectedNotClipped) {
  // Vertices 1 to 3 all beyond -z: the triangle of vertex 3 lies wholly outside, the two before
  // it have vertex 0 inside; the whole batch beyond -z needs no clipping at all.
  const Vertex in{0.5f, 0.5f, 0.5f, 0, 2, 2, 1, 1, 1};
  const Vertex out{0.5f, 0.5f, -3, 0, 2, 2, 1, 1, 1};
  for (const Batch& bt : {Batch{"three beyond -z after one inside", {in, out, out, out}, {0, 0}, 1},
                          Batch{"all beyond -z", {out, out, out}, {0x20, 0x20}, 1}}) {
    SCOPED_TRACE(bt.what);
    start(bt);
    check(bt, run(960));
  }
}

TEST_F(ClipFlagStrip, TheZeroPairsAfterTheEndOnlyCountAndFallThrough) {
  // Reached only by a branch from elsewhere: 45 pairs that change no register, then page 17.
  load(16, P16_CLIP_STRIP_END);
  set_vf(5, 1, 2, 3, 4);
  vi(3) = 77;
  const Outcome out = run(1024 + 19);
  EXPECT_EQ(out.pc, 1090u);  // the filler at 1088 ends the run one pair later
  EXPECT_EQ(out.steps, 45u + 2u);
  EXPECT_EQ(vf(5, 3), 4.0f);
  EXPECT_EQ(vi(3), 77u);
  EXPECT_TRUE(kicks.empty());
}

}  // namespace clip_flag_strip
}  // namespace clip_strips
