// `vu1_plane_twin_strip`, the copy whose loop runs from page 17 (content 0e972adf, slots 41 to
// 63) into page 18 (content 3f3a5323) and which ends through the stub at 1085 (page 16 content
// 362abe1a): every input vertex V and its copy V'' on the plane z = h, on the line from L
// through V, as two strips of (flag qword, position qword) pairs in one packet. The run starts at
// the prologue (1129) with the registers that the program's set-up leaves for vertex 0.
#include <vector>

#include "tests/vu_pages/vu1_18_22/strip_program_pages.h"

namespace strip_pages {
namespace plane_twin {

constexpr u32 TOP = 300;
constexpr V3 L{0, 0, 8};
constexpr f32 H = 0, DEPTH = 4, CLAMP = 16;
constexpr V3 D{1, 1, 1};  // scales the second input vector

struct Input {
  V3 p;
  u32 w;  // low 16 bits of the position's w word
  V3 n;
};

// Clip matrix M: (x, y, z, 1 + z / 4); the first matrix is the identity.
struct Clip {
  f32 x, y, z, w;
};
Clip clip(V3 p) {
  const f32 a = 1.0f * 1.0f;  // ACC = vf04 (w 1); + vf03 z (w 0.25 z); + vf02 y; + vf01 x
  return {p.x, p.y, p.z, (a + 0.25f * p.z) + 0.0f * p.y + 0.0f * p.x};
}
V3 screen(V3 p) {
  const Clip c = clip(p);
  const f32 q = 1.0f / c.w;
  return {c.x * q, c.y * q, c.z * q};
}
V3 copy_of(V3 v) {
  const V3 d = v - L;
  const f32 q = 1.0f / d.z;
  const f32 e = (H - v.z) * q;
  return {v.x + e * d.x, v.y + e * d.y, v.z + e * d.z};
}
Qword position(V3 s, u32 adc) {
  return {ftoi4(clamp(s.x, CLAMP)), ftoi4(clamp(s.y, CLAMP)), ftoi4(clamp(DEPTH - s.z, CLAMP)),
          sext16(adc)};
}

struct Strips {
  std::vector<Qword> p, copies;  // two qwords per vertex
};

Strips expected(const std::vector<Input>& in, f32 threshold) {
  Strips out;
  V3 prev_s{0, 0, 0}, prev_e{0, 0, 0}, prev_s2{0, 0, 0}, prev_e2{0, 0, 0};
  for (size_t k = 0; k < in.size(); ++k) {
    const V3 v = in[k].p, v2 = copy_of(v);
    const V3 s = screen(v), s2 = screen(v2);
    const V3 e = s - prev_s, e2 = s2 - prev_s2;
    const u32 parity = k % 2 ? 0 : 32;
    const u32 f = strip_flag(sign(cross_z(prev_e, e)), parity);
    const u32 f2 = strip_flag(sign(cross_z(prev_e2, e2)), parity);
    prev_s = s, prev_e = e, prev_s2 = s2, prev_e2 = e2;
    const V3 sn{D.x * in[k].n.x, D.y * in[k].n.y, D.z * in[k].n.z};
    const u32 t = sign((sn.x + sn.y) + 1.0f * sn.z) ? 0x8000 : 0;
    auto w_word = [&](V3 x) { return sign(clip(x).w - threshold) ? 0x8000u : 0x7ff0u; };
    out.p.push_back({f, f, f, f});
    out.p.push_back(position(s, w_word(v) | (0x8000 - t) | in[k].w));
    out.copies.push_back({f2, f2, f2, f2});
    out.copies.push_back(position(s2, w_word(v2) | t | in[k].w));
  }
  return out;
}

class PlaneTwinStrip : public Vu1Band {
 protected:
  void start(const std::vector<Input>& in, f32 threshold) {
    reset();
    load({{16, P16_TWIN_STRIP_2}, {17, P17_COPIER_END}, {18, P18_TWIN_STRIP}});
    plant(1216, VU_LOWER_NOP);  // the delay slot of the branch to 1085 lies in page 19
    const u32 n = u32(in.size());
    for (u32 k = 0; k < n; ++k) {
      const Input& v = in[k];
      put(TOP + 1 + 2 * k, f32_bits(v.p.x), f32_bits(v.p.y), f32_bits(v.p.z), 0x77770000 | v.w);
      putf(TOP + 2 + 2 * k, v.n.x, v.n.y, v.n.z, 0);
    }
    put(TOP + 223, 0xffff8000 | 2 * n, 2u << 28, 0x51, 0);  // the tag the set-up wrote
    // Constants: the first matrix, the clip matrix M, L and h, D, the depth base, the threshold.
    set_vf(10, 1, 0, 0, 0), set_vf(11, 0, 1, 0, 0), set_vf(12, 0, 0, 1, 0), set_vf(13, 0, 0, 0, 0);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0.25f), set_vf(4, 0, 0, 0, 1);
    set_vf(6, L.x, L.y, L.z, H);
    set_vf(14, H, H, H, 0);
    set_vf(7, D.x, D.y, D.z, 0);
    set_vf(8, 0, 0, DEPTH, 0);
    set_vf(31, CLAMP, CLAMP, CLAMP, 0);
    set_vf(29, 1, 0, 0, 0);
    // What the set-up leaves for vertex 0: its screen position and edge, its copy, its side
    // test and w test, the pointers and masks.
    const V3 v0 = in[0].p, s0 = screen(v0), c0 = copy_of(v0);
    set_vfw(19, f32_bits(s0.x), f32_bits(s0.y), f32_bits(s0.z), 0x77770000 | in[0].w);
    set_vf(23, s0.x, s0.y, s0.z, 0);
    set_vf(16, s0.x, s0.y, s0.z, 0);
    set_vf(15, 0, 0, 0, 0), set_vf(17, 0, 0, 0, 0);
    set_vf(9, c0.x, c0.y, c0.z, threshold);
    const V3 sn{D.x * in[0].n.x, D.y * in[0].n.y, D.z * in[0].n.z};
    vi(13) = sign((sn.x + sn.y) + 1.0f * sn.z) ? 0x80 : 0;
    vi(12) = sign(clip(v0).w - threshold) ? 0x10 : 0;
    vi(2) = TOP, vi(3) = TOP + 224, vi(6) = TOP + 224 + 2 * n, vi(7) = TOP + 1, vi(5) = n;
    vi(4) = 0x8000, vi(8) = 0x80, vi(9) = vi(10) = 0x20, vi(11) = 0x10;
  }
};

TEST_F(PlaneTwinStrip, BothStripsAndTheKick) {
  const std::vector<Input> strip = {{{1, 2, 4}, 0, {1, 0, 0}},
                                    {{3, 1, 4}, 0, {-1, 0, 0}},
                                    {{2, 5, 6}, 5, {0, -2, 1}},
                                    {{-4, 3, 4}, 0, {0, 0, 1}},
                                    {{40, 6, 4}, 0x8000, {1, 1, -3}}};
  for (f32 threshold : {0.5f, 1.0f, 1.5f}) {  // the copies' clip w is 1: above, at, below it
    for (size_t n : {size_t(2), strip.size()}) {
      SCOPED_TRACE(testing::Message() << n << " vertices, threshold " << threshold);
      const std::vector<Input> in(strip.begin(), strip.begin() + n);
      start(in, threshold);
      EXPECT_EQ(run(1129).pc, 1087u);  // the stub at 1085: the next start continues at 1087
      const Strips want = expected(in, threshold);
      for (u32 q = 0; q < 2 * n; ++q) {
        SCOPED_TRACE(q);
        const Qword& p = want.p[q];
        const Qword& c = want.copies[q];
        expect_qw(TOP + 224 + q, p[0], p[1], p[2], p[3], "vertex strip");
        expect_qw(TOP + 224 + 2 * u32(n) + q, c[0], c[1], c[2], c[3], "copy strip");
      }
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_TRUE(kicked(0, TOP + 223, 1 + 4 * u32(n)));
    }
  }
}

}  // namespace plane_twin
}  // namespace strip_pages
