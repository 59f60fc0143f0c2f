// The three-pass triangle-strip program of pages 18 to 22: `vu1_strip_setup` (1161), then per
// batch from 1170 the first pass (per-vertex matrix and facing bit, page 18 into 19), the second
// (screen and clip positions, triangle classes, the first packet, pages 19 and 20), the clip scan
// of the straddling triangles (page 20, calling `vu1_tri_outcode` on page 22), the third pass
// (projection onto the plane z = h, the second packet, pages 20 and 21) and the clip scan of
// page 22, which stops at 1168 so that the next batch starts at 1170. `vu1_tri_outcode`
// continues on page 23; a stand-in there records the plane mask it has built so far (-z, +z, -y)
// and returns to the caller.
#include <vector>

#include "tests/vu_pages/vu1_18_22/strip_program_pages.h"

namespace strip_pages {
namespace triangle_strip {

constexpr u32 TOP = 100, ITOP = 200;
constexpr u32 CALLS = 899;  // the stand-in's call count (word x); masks from CALLS + 1 on
constexpr f32 LZ = -16, H = 0, DEPTH_OFFSET = 50, DEPTH_SCALE = 2;
constexpr V3 L{0, 0, LZ};

struct Matrix {
  V3 x, y, z, t;  // columns applied to x, y, z, and the translation
};
const Matrix MATRICES[2] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}},
                            {{2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {10, -5, 0}}};  // at 40 and 44

struct Input {
  s32 x, y, z;
  u32 matrix;  // 0 or 1
  bool no_draw;
};

// Screen matrix S (x + 100, y + 100, z, 1 + z / 16) and clip matrix C (x, y, z) / 32, w = 1.
struct Four {
  f32 v[4];
};
Four screen_of(V3 p) {
  // ACC = col3; + col2 z; + col1 y; + col0 x
  Four r;
  const f32 c3[4] = {100, 100, 0, 1}, c2[4] = {0, 0, 1, 0.0625f}, c1[4] = {0, 1, 0, 0},
            c0[4] = {1, 0, 0, 0};
  for (int l = 0; l < 4; ++l) {
    f32 a = c3[l] * 1.0f;
    a = a + c2[l] * p.z;
    a = a + c1[l] * p.y;
    r.v[l] = a + c0[l] * p.x;
  }
  return r;
}
Four clip_of(V3 p) {
  // ACC = col0 x; + col1 y; + col2 z; + col3
  Four r;
  const f32 c0[4] = {0.03125f, 0, 0, 0}, c1[4] = {0, 0.03125f, 0, 0},
            c2[4] = {0, 0, 0.03125f, 0}, c3[4] = {0, 0, 0, 1};
  for (int l = 0; l < 4; ++l) {
    f32 a = c0[l] * p.x;
    a = a + c1[l] * p.y;
    a = a + c2[l] * p.z;
    r.v[l] = a + c3[l] * 1.0f;
  }
  return r;
}
u32 judgement(V3 p) {
  const Four c = clip_of(p);
  return clip_bits(c.v[0], c.v[1], c.v[2], c.v[3]);
}

struct Pass {  // one vertex pass's packet and the markers it leaves
  std::vector<Qword> packet;
  std::vector<u32> markers;
};

struct Model {
  std::vector<V3> first;        // first-pass vertices
  std::vector<u32> first_w;     // their w words
  Pass second, third;
  std::vector<V3> projected;    // third-pass points
  std::vector<u32> masks;       // recorded per call of tri_outcode, in order
  u32 parity1 = 0, parity2 = 0;  // vi03 and vi02 after the batch

  // A screen-space vertex pass over points p with w words w (shared by the second and third
  // pass; they differ in the ADC word).
  Pass draw_pass(const std::vector<V3>& p, const std::vector<u32>& w, u32 parity, bool third,
                 const Qword& header) {
    Pass out;
    out.packet.push_back(header);
    V3 prev{0, 0, 0}, prev_edge{0, 0, 0};
    u32 j1 = 0, j2 = 0;  // judgements of the two vertices before: (0, 0, 0, 1) is inside
    for (size_t k = 0; k < p.size(); ++k) {
      const u32 w16 = w[k] & 0xffff;
      const Four s4 = screen_of(p[k]);
      const f32 q = 1.0f / s4.v[3];
      const V3 s{clamp(s4.v[0] * q, 4095), clamp(s4.v[1] * q, 4095), s4.v[2] * q};
      const V3 edge = s - prev;
      const bool negative = sign(cross_z(edge, prev_edge));
      prev = s, prev_edge = edge;
      const u32 j0 = judgement(p[k]);
      const bool any = (j0 | j1 | j2) != 0, straddle = any && !(j0 & j1 & j2);
      j2 = j1, j1 = j0;
      const u32 facing_part = third ? 128 - (w16 & 128) + 0x7f80 : (w16 & 128) + 0x7f80;
      const u32 adc = w16 | facing_part | (any ? 0x8000 : 0x7fff);
      const u32 flag = strip_flag(negative, parity);
      parity = 32 - parity;
      out.packet.push_back({flag, flag, flag, 0});
      const f32 depth = (DEPTH_OFFSET - s.z) * DEPTH_SCALE;
      out.packet.push_back({ftoi4(s.x), ftoi4(s.y), ftoi4(depth), sext16(adc)});
      out.markers.push_back((w16 & 0x8080) | (straddle ? 64 : 63));
    }
    return out;
  }
  // The plane mask so far of tri_outcode for the triangle ending at k of points p.
  static u32 mask(const std::vector<V3>& p, size_t k) {
    const u32 j = judgement(p[k - 2]) | judgement(p[k - 1]) | judgement(p[k]);
    return ((j >> 5 & 1) << 3) | ((j >> 4 & 1) << 2) | ((j >> 3 & 1) << 1);
  }

  Model(const std::vector<Input>& in, bool merge_facing, u32 parity1_start, u32 parity2_start,
        const Qword& header) {
    // First pass: the vertex by its matrix, the facing bit of the triangle it closes.
    const size_t n = in.size();
    u32 p1 = parity1_start;
    V3 prev_edge{0, 0, 0};
    for (size_t k = 0; k < n; ++k) {
      const Matrix& m = MATRICES[in[k].matrix];
      const f32 x = f32(in[k].x), y = f32(in[k].y), z = f32(in[k].z);
      V3 v;
      f32* out[3] = {&v.x, &v.y, &v.z};
      const f32 t[3] = {m.t.x, m.t.y, m.t.z}, cz[3] = {m.z.x, m.z.y, m.z.z},
                cy[3] = {m.y.x, m.y.y, m.y.z}, cx[3] = {m.x.x, m.x.y, m.x.z};
      for (int l = 0; l < 3; ++l) {
        f32 a = t[l] * 1.0f;
        a = a + cz[l] * z;
        a = a + cy[l] * y;
        *out[l] = a + cx[l] * x;
      }
      first.push_back(v);
      p1 = 128 - p1;
      const V3 e = v - first[k ? k - 1 : 0];
      const V3& a = prev_edge;  // the normal: previous edge x this edge
      const V3 nrm{a.y * e.z - e.y * a.z, a.z * e.x - e.z * a.x, a.x * e.y - e.x * a.y};
      prev_edge = e;
      const V3 d = v - L;
      const V3 pr{nrm.x * d.x, nrm.y * d.y, nrm.z * d.z};
      const f32 sum = (pr.x + pr.y) + 1.0f * pr.z;
      const u32 facing = (p1 - (sign(sum) ? 128u : 0u)) & 128;
      const u32 w16 = (in[k].no_draw ? 0x8000 : 0) | (merge_facing ? facing : 0);
      first_w.push_back(sext16(w16));
    }
    parity1 = p1;
    second = draw_pass(first, first_w, parity2_start, false, header);
    for (size_t k = 2; k < n; ++k)
      if (second.markers[k] == 64) masks.push_back(mask(first, k));
    // Third pass: each vertex projected from L onto the plane z = h.
    for (size_t k = 0; k < n; ++k) {
      const V3 v = first[k], d = v - L;
      const f32 q = 1.0f / d.z;
      const f32 e = (H - v.z) * q;
      projected.push_back({d.x * e + v.x, d.y * e + v.y, d.z * e + v.z});
    }
    third = draw_pass(projected, second.markers, parity2_start, true, header);
    for (size_t k = 2; k < n; ++k)
      if (third.markers[k] == 192) masks.push_back(mask(projected, k));
    parity2 = n % 2 ? 32 - parity2_start : parity2_start;  // toggled n - 2 times by the scan
  }
};

class TriangleStrip : public Vu1Band {
 protected:
  void load_program(u64 page19) {
    reset();
    load({{18, P18_STRIP_SETUP}, {19, page19}, {20, P20_CLIP_SCAN}, {21, P21_PROJECT_PASS},
          {22, P22_STRIP_CLIP_SCAN}});
    // Stand-in for the rest of vu1_tri_outcode on page 23: count the call, record vi09, return.
    plant(1472, op::ilw(8, 15, CALLS, 0));
    plant(1473, op::iaddiu(15, 15, 1));
    plant(1474, op::isw(8, 15, CALLS, 0));
    plant(1475, op::isw(8, 9, CALLS, 15));
    plant(1476, op::jr(12));
    plant(1477, VU_LOWER_NOP);
    set_top(TOP, ITOP);
    const Matrix* m = MATRICES;
    for (u32 i = 0; i < 2; ++i) {
      putf(40 + 4 * i, m[i].x.x, m[i].x.y, m[i].x.z, 0);
      putf(41 + 4 * i, m[i].y.x, m[i].y.y, m[i].y.z, 0);
      putf(42 + 4 * i, m[i].z.x, m[i].z.y, m[i].z.z, 0);
      putf(43 + 4 * i, m[i].t.x, m[i].t.y, m[i].t.z, 0);
    }
    putf(1, 1, 0, 0, 0), putf(2, 0, 1, 0, 0), putf(3, 0, 0, 1, 0.0625f), putf(4, 100, 100, 0, 1);
    putf(13, 0.03125f, 0, 0, 0), putf(14, 0, 0.03125f, 0, 0), putf(15, 0, 0, 0.03125f, 0);
    putf(16, 0, 0, 0, 1);
    putf(9, L.x, L.y, L.z, DEPTH_SCALE);
    putf(10, 0, 0, 0, H);
    putf(12, 0, 0, DEPTH_OFFSET, 0);
    set_vf(31, 1, 0, 0, 0);  // the weight of z in the facing sum
  }
  Qword batch(const std::vector<Input>& in) {
    const u32 n = u32(in.size());
    const Qword header = {0x8000 | n, 2u << 28, 0x51, 0};  // PACKED, two registers per vertex
    put(TOP, header[0], header[1], header[2], header[3]);
    for (u32 k = 0; k < n; ++k) {
      const Input& v = in[k];
      put(TOP + 1 + k, u32(v.x), u32(v.y), u32(v.z), 4 * v.matrix | (v.no_draw ? 0x8000 : 0));
    }
    put(CALLS, 0, 0, 0, 0);
    return header;
  }
  // Everything the batch leaves against the model.
  void check(const Model& m, const Outcome& out) {
    const size_t n = m.first.size();
    EXPECT_EQ(out.pc, 1170u);
    for (size_t k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "vertex " << k);
      const V3& p = m.projected[k];
      expect_qw(TOP + u32(k), f32_bits(p.x), f32_bits(p.y), f32_bits(p.z), m.third.markers[k],
                "projected point and third-pass marker");
    }
    ASSERT_EQ(kicks.size(), 2u);
    expect_packet(kicks[0], m.second, "second pass");
    expect_packet(kicks[1], m.third, "third pass");
    ASSERT_EQ(word(CALLS, 0), m.masks.size()) << "calls of tri_outcode";
    for (size_t c = 0; c < m.masks.size(); ++c)
      EXPECT_EQ(word(CALLS + 1 + u32(c), 0), m.masks[c]) << "plane mask of call " << c;
    EXPECT_EQ(vi(3), m.parity1);
    EXPECT_EQ(vi(2), m.parity2);
  }
  static void expect_packet(const std::vector<u32>& got, const Pass& want, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.size(), 4 * want.packet.size());
    for (size_t q = 0; q < want.packet.size(); ++q)
      for (int l = 0; l < 4; ++l) {
        if (q % 2 == 1 && l == 3) continue;  // the flag qword's w word is left as it was
        EXPECT_EQ(got[4 * q + l], want.packet[q][l]) << "qword " << q << " word " << l;
      }
  }
};

// Vertices 2 and 5 lie beyond +x (and 2 beyond +y) in clip space; vertex 4 has its no-drawing
// flag; vertex 7's screen position is clamped to 0 in x and to 4095 in y.
const std::vector<Input> STRIP = {{10, 10, 16, 0, false}, {20, 12, 16, 0, false},
                                  {12, 24, 8, 1, false},  {25, 20, 16, 0, false},
                                  {5, 30, 0, 0, true},    {70, 5, 0, 0, false},
                                  {-20, 8, 16, 0, false}, {-150, 5000, 0, 0, false}};

TEST_F(TriangleStrip, SetUpLoadsTheConstantsAndStopsAtTheBatchEntry) {
  load_program(P19_DRAW_PASS);
  EXPECT_EQ(run(1161).pc, 1170u);
  EXPECT_EQ(vi(2), 32u);
  EXPECT_EQ(vi(3), 128u);
  EXPECT_EQ(vi(4), 128u);
  EXPECT_EQ(vi(5), 32u);
  EXPECT_EQ(vf(1, 2), LZ);
  EXPECT_EQ(vf(2, 2), DEPTH_OFFSET);
  EXPECT_EQ(vf(3, 3), DEPTH_SCALE);
}

TEST_F(TriangleStrip, BatchesRunAllThreePassesAndBothClipScans) {
  // Two batches in a row: the parities carry over from one to the next.
  for (u64 page19 : {P19_DRAW_PASS, P19_DRAW_PASS_NO_FACING}) {
    SCOPED_TRACE(testing::Message() << std::hex << page19);
    load_program(page19);
    run(1161);
    u32 parity1 = 128, parity2 = 32;
    for (size_t n : {STRIP.size(), size_t(4)}) {
      SCOPED_TRACE(n);
      const std::vector<Input> in(STRIP.begin(), STRIP.begin() + n);
      const Qword header = batch(in);
      kicks.clear();
      const Model m(in, page19 == P19_DRAW_PASS, parity1, parity2, header);
      check(m, resume());
      parity1 = m.parity1, parity2 = m.parity2;
    }
  }
}

TEST_F(TriangleStrip, TheBatchExercisesEveryClass) {
  // The model's view of the strip above: straddling triangles in both scans, with and without
  // the facing bit.
  const Qword header{};
  const Model facing(STRIP, true, 128, 32, header);
  const Model plain(STRIP, false, 128, 32, header);
  auto count = [](const std::vector<u32>& v, u32 x) { return std::count(v.begin(), v.end(), x); };
  EXPECT_GT(count(facing.second.markers, 64), 0);
  EXPECT_GT(count(facing.third.markers, 192), 0);
  EXPECT_GT(count(facing.second.markers, 128 | 63) + count(facing.second.markers, 128 | 64), 0);
  EXPECT_EQ(count(plain.third.markers, 192), 0);
  EXPECT_GT(count(plain.second.markers, 0x8000 | 64) + count(plain.second.markers, 0x8000 | 63),
            0);
}

}  // namespace triangle_strip
}  // namespace strip_pages
