// The textured vertex programs of pages 23 to 25 (sets A and B): program 1495 turning one batch
// into one GIF packet and kicking it once or three times, the tail of program 1447 (its loop's
// second half and kicks), and the clip-marking programs 1546 and 1547 (their first vertex in page
// 24, the vertex loop, the clip words and the kicks in page 25).
#include "tests/vu_pages/vu1_23_25/band_fixture.h"

namespace band2325 {
namespace {

struct Vertex {
  V4 pos;  // x, y, z; w is the raw word below
  u32 w_word;
  f32 s, t;
  Qword colour;
};

// The transform of vf01 to vf04: C = (x, y, z, z + 2).
constexpr V4 ROWS[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 2}};
constexpr u32 TAG_Y = 3u << 28, TAG_Z = 0x412;  // three PACKED registers per vertex

const std::vector<Vertex> BATCH = {
    {{8, -4, 2, 0}, 0x00001234, 4, 8, {10, 20, 30, 0xaa}},         // below 0 in y
    {{1000, 4, 6, 0}, 0xdeadbeef, 16, 24, {40, 50, 60, 0xbb}},     // beyond vf31 in x
    {{3, 5, 0, 0}, 7, 1, 3, {70, 80, 90, 0xcc}},
};

class VertexBatch : public Band2325 {
 protected:
  void set_matrix() {
    for (int r = 0; r < 4; ++r) set_vf(r + 1, ROWS[r].x, ROWS[r].y, ROWS[r].z, ROWS[r].w);
  }
  // The kick packets at 1, 6 and 11 (a batch near the top of memory wraps over them), the batch
  // at top, its header word, the pass-mode word and the tag template.
  void plant_batch(u32 top, u32 header, u32 pass_mode) {
    for (u32 q : {1u, 6u, 11u}) gif_tag(q, 0, 1);
    set_top(top);
    set_matrix();
    set_vf(30, 0, 0, 0, 100.7f);  // the common alpha: 100
    set_vf(31, 100, 100, 100, 0);
    put(top, header, 0, 0, 0);
    for (u32 k = 0; k < BATCH.size(); ++k) {
      const Vertex& v = BATCH[k];
      put(top + 1 + 3 * k, f32_bits(v.pos.x), f32_bits(v.pos.y), f32_bits(v.pos.z), v.w_word);
      putf(top + 2 + 3 * k, v.s, v.t, 99, 99);
      put(top + 3 + 3 * k, v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
    }
    put(110, pass_mode, 0, 0, 0);
    put(112, 0xffff, TAG_Y, TAG_Z, 0);
  }
  // The packet at top + 223: the tag, then texture, colour and position of every vertex.
  void expect_packet(u32 top, bool common_alpha, bool clamp) {
    const u32 at = top + 223;
    expect_qw(at, sext16(word(top, 0)), TAG_Y, TAG_Z, 0, "tag");
    for (u32 k = 0; k < BATCH.size(); ++k) {
      SCOPED_TRACE(k);
      const Vertex& v = BATCH[k];
      const V4 s = divide(transform(ROWS, v.pos));
      const f32 q = 1.0f / s.w;
      expect_qwf(at + 1 + 3 * k, v.s * q, v.t * q, q, 0, "texture");
      expect_qw(at + 2 + 3 * k, v.colour[0], v.colour[1], v.colour[2],
                common_alpha ? 100 : v.colour[3], "colour");
      const f32 x = clamp ? clamp_to(s.x, 100) : s.x, y = clamp ? clamp_to(s.y, 100) : s.y,
                z = clamp ? clamp_to(s.z, 100) : s.z;
      expect_qw(at + 3 + 3 * k, ftoi4(x), ftoi4(y), ftoi4(z), v.w_word, "position");
    }
  }
};

struct Set {
  const char* name;
  u64 p23, p24, p25;
  bool common_alpha;
  u32 clip_program;  // the entry of the clip-marking program (its end pair two pairs before)
};
const Set SETS[] = {{"set A", P23_VERTEX_A, P24_VERTEX_A, P25_VERTEX_A, true, 1546},
                    {"set B", P23_VERTEX_B, P24_VERTEX_B, P25_VERTEX_B, false, 1547}};

TEST_F(VertexBatch, Program1495BuildsAndKicksThePacket) {
  struct Mode {
    u32 word;
    bool once;
  } modes[] = {{5, true}, {0x7fff, true}, {0, false}, {0x8000, false}};
  for (const Set& set : SETS)
    for (const Mode& m : modes) {
      SCOPED_TRACE(testing::Message() << set.name << " pass mode " << m.word);
      reset();
      load(23, set.p23);
      load(24, set.p24);
      plant_batch(40, 0x8003, m.word);
      EXPECT_EQ(run(1495).pc, 1495u);  // the end pair before the entry
      expect_packet(40, set.common_alpha, true);
      EXPECT_EQ(word(109, 1), 40u);  // TOP as a 16-bit integer
      EXPECT_EQ(vi(3), 263u);        // the packet start, kicked last
      const u32 packet = 1 + 3 * u32(BATCH.size());
      if (m.once) {
        ASSERT_EQ(kicks.size(), 1u);
        EXPECT_TRUE(kicked(0, 263, packet));
      } else {
        ASSERT_EQ(kicks.size(), 6u);
        const u32 order[6] = {1, 263, 6, 263, 11, 263};
        for (u32 k = 0; k < 6; ++k)
          EXPECT_TRUE(kicked(k, order[k], order[k] == 263 ? packet : 1)) << k;
      }
    }
  // The literal values of the first vertex: (8, -4, 2) / 4 clamped below in y.
  expect_qw(264, f32_bits(1), f32_bits(2), f32_bits(0.25f), 0, "vertex 0 texture");
  expect_qw(266, 32, 0, 8, 0x1234, "vertex 0 position");
}

TEST_F(VertexBatch, InputNearTheTopOfDataMemoryWraps) {
  load(23, P23_VERTEX_A);
  load(24, P24_VERTEX_A);
  plant_batch(1020, 0x8003, 1);
  EXPECT_EQ(run(1495).pc, 1495u);
  expect_packet(1020, true, true);
  EXPECT_EQ(word(109, 1), 1020u);
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_TRUE(kicked(0, 219, 10));  // 1243 modulo 1024
}

// Program 1447 enters page 23 from its loop head in page 22 with the pipeline as that page leaves
// it: the texture and colour qwords and the position to convert are stored, the next texture
// qword and projected position are formed; the loop branch goes back to 1468 or the kicks follow.
TEST_F(VertexBatch, Program1447LoopTailAndKicks) {
  struct Regs {
    int texture, colour, position, previous, st, current;
  };
  const Regs set_a{10, 6, 8, 9, 7, 13}, set_b{9, 13, 7, 8, 6, 12};
  for (const Set& set : SETS)
    for (u32 loop_end : {100u, 103u}) {
      SCOPED_TRACE(testing::Message() << set.name << " loop end " << loop_end);
      const Regs& r = set.common_alpha ? set_a : set_b;
      reset();
      load(23, set.p23);
      load(24, set.p24);
      vi(2) = 40, vi(3) = 300, vi(4) = 100, vi(5) = loop_end;
      put(110, 0, 0, 0, 0);
      for (u32 q : {1u, 6u, 11u}) gif_tag(q, 0, 1);
      gif_tag(263, 0, 1);
      putf(92, 6, 10, 99, 99);  // (s, t) of the next texture qword
      set_vf(r.st, 0, 0, 1, 0);
      set_vf(r.texture, 1, 2, 3, 4);
      set_vfw(r.colour, 5, 6, 7, 8);
      set_vf(r.position, 2.5f, 3.25f, 0.5f, 0);
      vu1_vf[r.position][3] = f32_from_bits(0x777);
      set_vf(r.previous, 4, 8, 12, 0);
      set_vf(r.current, 3, 0, 0, 0);
      vi(VU_REG_Q) = f32_bits(0.5f);
      const Outcome out = run(1472);
      expect_qwf(300, 1, 2, 3, 4, "texture");
      expect_qw(301, 5, 6, 7, 8, "colour");
      expect_qw(302, 40, 52, 8, 0x777, "position, unclamped");
      for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(vf(r.texture, l), (V4{3, 5, 0.5f, 0}[l])) << l;  // (s, t, 1, 0) * Q
        if (l < 3) {
          EXPECT_EQ(vf(r.position, l), 2.0f * f32(l + 1)) << l;
        }
      }
      if (loop_end == 103) {
        EXPECT_EQ(out.pc, 1470u);  // back at 1468 after the delay slot: page 22's filler
        EXPECT_TRUE(kicks.empty());
      } else {
        EXPECT_EQ(out.pc, 1447u);  // the end pair of program 1447 at 1445
        ASSERT_EQ(kicks.size(), 6u);
        const u32 order[6] = {1, 263, 6, 263, 11, 263};
        for (u32 k = 0; k < 6; ++k) EXPECT_TRUE(kicked(k, order[k], 1)) << k;
      }
    }
}

// Page 24 entered where program 1495 enters it: set A after its first kick, set B before it
// (vi02 = 1), or at the branch to the end pair for a single pass; and the end pair of the
// clip-marking program.
TEST_F(VertexBatch, Page24KicksAndEndPair) {
  for (const Set& set : SETS) {
    SCOPED_TRACE(set.name);
    reset();
    load(24, set.p24);
    for (u32 q : {1u, 6u, 11u}) gif_tag(q, 0, 1);
    gif_tag(263, 0, 1);
    vi(2) = 1, vi(3) = 263;
    EXPECT_EQ(run(1536).pc, 1495u);
    const std::vector<u32> order = set.common_alpha ? std::vector<u32>{263, 6, 263, 11, 263}
                                                    : std::vector<u32>{1, 263, 6, 263, 11, 263};
    ASSERT_EQ(kicks.size(), order.size());
    for (u32 k = 0; k < order.size(); ++k) EXPECT_TRUE(kicked(k, order[k], 1)) << k;
    kicks.clear();
    EXPECT_EQ(run(set.common_alpha ? 1542 : 1543).pc, 1495u);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, 263, 1));
    const Outcome end = run(set.clip_program - 2);
    EXPECT_EQ(end.pc, set.clip_program);
    EXPECT_EQ(end.steps, 2u);
  }
}

// The clip-marking programs, first vertex (page 24; page 25 not loaded, so the run ends in its
// filler): the tag, the texture and colour qwords of the output, the input record rewritten, and
// the output w word marking a vertex outside the clip volume.
class ClipMarking : public VertexBatch {
 protected:
  // Clip-space transform: the identity (quadwords 99 to 102); screen transform: C = (x, y, z, 4).
  void transforms() {
    putf(99, 1, 0, 0, 0), putf(100, 0, 1, 0, 0), putf(101, 0, 0, 1, 0), putf(102, 0, 0, 0, 1);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 4);
    set_vf(30, 0, 0, 0, 3.5f);  // set A's common alpha: 3
    put(112, 0xffff, TAG_Y, TAG_Z, 0);
  }
};

TEST_F(ClipMarking, FirstVertex) {
  struct Case {
    const char* what;
    u32 count;
    V4 p;
    u32 w_word;
    u32 tag_x, vi04, judgement, out_w;
  } cases[] = {
      {"inside", 3, {0.5f, 0.25f, 0.5f, 0}, 0x3f800000, 3, 2, 0, 0x00007fff},
      {"outside +x", 0x8005, {2, 0, 0, 0}, 0x3f800000, 0xffff8005, 4, 0x01, 0xffff8000},
      {"outside -y, w word bit 15", 0, {0, -3, 0, 0}, 0x00018000, 0, 0xffff, 0x08, 0xffff8000},
      {"inside, w word bit 15", 1, {0, 0, 0, 0}, 0x00008123, 1, 0, 0, 0xffffffff},
  };
  constexpr u32 TOP = 20;
  for (const Set& set : SETS)
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << set.name << " " << k.what);
      reset();
      load(24, set.p24);
      transforms();
      set_top(TOP);
      put(TOP, k.count, 0, 0, 0);
      put(TOP + 1, f32_bits(k.p.x), f32_bits(k.p.y), f32_bits(k.p.z), k.w_word);
      putf(TOP + 2, 8, 12, 55, 66);
      put(TOP + 3, 10, 20, 30, 40);
      EXPECT_EQ(run(set.clip_program).pc, 1602u);
      const u32 out = TOP + 223, alpha = set.common_alpha ? 3 : 40;
      expect_qw(out, k.tag_x, TAG_Y, TAG_Z, 0, "tag");
      expect_qwf(out + 1, 2, 3, 0.25f, 0, "texture: (S, T) / w, 1 / w");
      expect_qw(out + 2, 10, 20, 30, alpha, "colour");
      // The input record: the low bits of the w word into the texture qword's z, the colour as
      // floats.
      expect_qw(TOP + 2, f32_bits(8), f32_bits(12), k.w_word & 0xffff, f32_bits(66), "input +1");
      expect_qwf(TOP + 3, 10, 20, 30, f32(alpha), "input +2");
      EXPECT_EQ(word(109, 1), TOP);
      EXPECT_EQ(vi(4), k.vi04);
      EXPECT_EQ(vi(11), k.judgement);       // FCGET: the one judgement since FCSET 0
      EXPECT_EQ(vi(12), k.judgement != 0);  // some of the newest three outside
      EXPECT_EQ(vfw(13, 3), k.out_w);
      for (int l = 0; l < 3; ++l) EXPECT_EQ(vf(13, l), k.p[l]) << l;
      // Not all three newest outside one plane: set A already inverts the test.
      EXPECT_EQ(vi(13), set.common_alpha ? 0xffffu : 0u);
      EXPECT_EQ(vi(14), 0u);
      EXPECT_EQ(vi(5), TOP + 4);
      EXPECT_EQ(vi(3), TOP + 226);
    }
}

// A whole batch through pages 24 and 25, with page 26's first pairs planted (set A: IADDIU vi01,
// vi00, 5 and JR vi01; set B: XGKICK vi03 before them), so that a batch with a triangle to clip
// ends in the filler at 5. The clip word of vertex k, written into its texture qword's w, is its
// judgement OR 64 when the triangle of vertices k - 2 to k (older judgements 0) has a vertex
// outside and does not lie wholly outside one plane; that triangle's "some vertex outside" sets
// bit 15 of the vertex's output w word.
TEST_F(ClipMarking, WholeBatchMarksTrianglesToClip) {
  struct Case {
    const char* what;
    std::vector<V4> ps;
    u32 pass_mode;
    std::vector<u32> judgements, clip_words;
    bool to_clip;
  } cases[] = {
      {"all inside", {{0.5f, 0.5f, 0, 0}, {-0.5f, 0.5f, 0, 0}, {0, -0.5f, 0.5f, 0}}, 5, {0, 0, 0},
       {0, 0, 0}, false},
      {"one vertex beyond +x", {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {2, 0, 0, 0}, {0, 0.5f, 0, 0}}, 0,
       {0, 0, 1, 0}, {0, 0, 1 | 64, 64}, true},
      {"all beyond +x: the last triangle is dropped", {{2, 0, 0, 0}, {3, 1, 0, 0}, {4, 0, 0, 0}}, 1,
       {1, 1, 1}, {1 | 64, 1 | 64, 1}, true},
  };
  constexpr u32 TOP = 20;
  for (const Set& set : SETS)
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << set.name << " " << k.what);
      reset();
      load(23, set.p23);
      load(24, set.p24);
      load(25, set.p25);
      u32 at = 1664;
      if (!set.common_alpha) plant(at++, xgkick(3));
      plant(at, op::iaddiu(1, 0, 5));
      plant(at + 1, op::jr(1));
      plant(at + 2, VU_LOWER_NOP);
      transforms();
      set_top(TOP);
      const u32 n = u32(k.ps.size());
      put(TOP, 0x8000 | n, 0, 0, 0);
      for (u32 v = 0; v < n; ++v) {
        const V4& p = k.ps[v];
        put(TOP + 1 + 3 * v, f32_bits(p.x), f32_bits(p.y), f32_bits(p.z), 0x100 * v + 0x3f800000);
        putf(TOP + 2 + 3 * v, f32(v), 2.0f * f32(v), 99, 99);
        put(TOP + 3 + 3 * v, 10 * v, 10 * v + 1, 10 * v + 2, 10 * v + 3);
      }
      put(110, k.pass_mode, 0, 0, 0);
      for (u32 q : {1u, 6u, 11u}) gif_tag(q, 0, 1);
      EXPECT_EQ(run(set.clip_program).pc, k.to_clip ? 7u : set.clip_program);
      const u32 out = TOP + 223;
      for (u32 v = 0; v < n; ++v) {
        SCOPED_TRACE(v);
        const V4& p = k.ps[v];
        const bool any = (k.judgements[v] | (v >= 1 ? k.judgements[v - 1] : 0) |
                          (v >= 2 ? k.judgements[v - 2] : 0)) != 0;
        expect_qwf(out + 1 + 3 * v, 0.25f * f32(v), 0.5f * f32(v), 0.25f, 0, "texture");
        const u32 alpha = set.common_alpha ? 3 : 10 * v + 3;
        expect_qw(out + 2 + 3 * v, 10 * v, 10 * v + 1, 10 * v + 2, alpha, "colour");
        expect_qw(out + 3 + 3 * v, ftoi4(p.x / 4), ftoi4(p.y / 4), ftoi4(p.z / 4),
                  sext16(0x100 * v | (any ? 0x8000 : 0x7fff)), "position");
        expect_qw(TOP + 2 + 3 * v, f32_bits(f32(v)), f32_bits(2.0f * f32(v)), 0x100 * v,
                  k.clip_words[v], "input texture qword: the w word's low bits, the clip word");
        expect_qwf(TOP + 3 + 3 * v, f32(10 * v), f32(10 * v + 1), f32(10 * v + 2), f32(alpha),
                   "input colour as floats");
      }
      EXPECT_EQ(vi(10), k.to_clip ? 1u : 0u);
      const u32 packet = 1 + 3 * n;
      if (k.pass_mode > 0 && k.pass_mode < 0x8000) {
        ASSERT_EQ(kicks.size(), 1u);
        EXPECT_TRUE(kicked(0, out, packet));
      } else {
        ASSERT_EQ(kicks.size(), 6u);
        const u32 order[6] = {1, out, 6, out, 11, out};
        for (u32 q = 0; q < 6; ++q)
          EXPECT_TRUE(kicked(q, order[q], order[q] == out ? packet : 1)) << q;
      }
    }
}

TEST_F(ClipMarking, OutputPointerWraps) {
  // TOP 900: the tag goes to quadword 99 (1123 modulo 1024), where the clip-space transform is
  // read from right after, so its first row is the tag.
  for (const Set& set : SETS) {
    SCOPED_TRACE(set.name);
    reset();
    load(24, set.p24);
    set_top(900);
    put(900, 0x8001, 0, 0, 0);
    put(112, 0xffff, TAG_Y, TAG_Z, 0);
    set_vf(4, 0, 0, 0, 1);
    run(set.clip_program);
    expect_qw(99, 0xffff8001, TAG_Y, TAG_Z, 0, "tag");
    EXPECT_EQ(vfw(6, 0), 0xffff8001u);  // row x of the clip-space transform
    EXPECT_EQ(vi(3), 1126u);
  }
}

}  // namespace
}  // namespace band2325
