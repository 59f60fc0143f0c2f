// The instance-drawing program's page 12: per instance the combined matrix, the alternating output
// packet and its header; per vertex the transform, the divide, the clamp, the depth test over
// three vertices, the projected texture coordinates and the faded colour. The batch starts on
// page 11 at 759; page 13 (here the filler) would store each vertex and loop back.
#include "tests/vu_pages/vu1_11_12/band_fixture.h"

namespace band1112 {
namespace {

constexpr u32 TOP = 300;

class Instances : public Band {
 protected:
  // Three instances of four vertices. Every instance has the rows R = (identity, (10, 20, 30, 1))
  // scaled by m = 2 and offset by o = (1, 2, 3); with G below the combined rows are
  // C0 = (2, 0, 0, 0), C1 = (0, 2, 0, 0), C2 = (0, 0, 2, 0.5), C3 = (11, 22, 33, 9.25).
  void batch(u64 page11) {
    load(11, page11);
    load(12, P12_INSTANCE);
    set_top(TOP);
    put(TOP, 0x8004, 0x30000000, 0, 0);  // GIF tag: four loops of three registers
    put(28, 3, 0, 0, 0);
    putf(1, 1, 0, 0, 0), putf(2, 0, 1, 0, 0), putf(3, 0, 0, 1, 0.25f), putf(4, 0, 0, 0, 1);
    put(27, 0, 7, 7, 7);
    putf(29, 100, 2.5f, 100, -1.5f);
    putf(100, 2, 2, 2, 99), putf(101, 1, 2, 3, 99);
    const f32 fade[3][5] = {  // alpha, then c and k of the texture projection
        {0.75f, 0.5f, 1, -2.5f, 0.5f},
        {0.25f, 0.5f, 1, -1.5f, 0.5f},
        {1, 0.5f, 1, -1.5f, 2}};
    for (u32 i = 0; i < 3; ++i) {
      const u32 r = 40 + 7 * i;
      putf(r, 1, 0, 0, 0), putf(r + 1, 0, 1, 0, 0), putf(r + 2, 0, 0, 1, 0);
      putf(r + 3, 10, 20, 30, 1);
      putf(r + 4, 9, 9, 9, fade[i][0]);
      putf(r + 5, fade[i][1], fade[i][2], fade[i][3], fade[i][4]);
      putf(r + 6, 0.5f, 0.25f, 1, 9);
    }
    // h = (16, 24, 28, 8) for the vertex (2.5, 1, -2.5): P = (2, 3 -> 2.5, 3.5), beyond 1.5 in z
    vertex(0, 2.5f, 1, -2.5f, 0x12340005);
    vertex(1, 0.5f, -1, -2.5f, 0);
    vertex(2, 2.5f, 1, -2.5f, 2);
    vertex(3, 2.5f, 1, -2.5f, 0x8001);
  }
  void vertex(u32 k, f32 x, f32 y, f32 z, u32 w) {
    put(TOP + 1 + 3 * k, f32_bits(x), f32_bits(y), f32_bits(z), w);
  }
  // What page 13 does between two vertices, then the next vertex.
  void next_vertex() {
    vi(9) += 3, vi(8) -= 1, vi(10) += 3;
    EXPECT_EQ(run(807).pc, 834u);
  }
  void expect_rows() {
    EXPECT_EQ(vf_bits(11), fq(2, 0, 0, 0));
    EXPECT_EQ(vf_bits(12), fq(0, 2, 0, 0));
    EXPECT_EQ(vf_bits(13), fq(0, 0, 2, 0.5f));
    EXPECT_EQ(vf_bits(14), fq(11, 22, 33, 9.25f));
  }
};

struct Prepared {
  Qword xyz;  // vf16: 12.4 position, ADC word
  f32 stq[2];
  f32 colour;  // the fade applied to (0.5, 0.25, 1) x 128
};

TEST_F(Instances, EachInstanceGetsItsPacketAndItsVertices) {
  for (u64 page11 : {P11_TRANSFORM, P11_COPY_TAIL}) {
    SCOPED_TRACE(testing::Message() << std::hex << page11);
    reset();
    batch(page11);
    EXPECT_EQ(run(759).pc, 834u);  // the batch set-up on page 11, then this page
    expect_rows();
    EXPECT_EQ(qword(332), qword(TOP)) << "header copied as the packet's GIF tag";
    expect_qw(27, 1, 7, 7, 7, "toggle (0 - 1)^2");
    expect_vi({{7, 0x8000u}, {5, 3u}, {6, 47u}, {8, 4u}, {9, TOP + 1}, {10, 333u}, {11, 332u}});
    EXPECT_EQ(vf_bits(7), fq(100, 2.5f, 100, -1.5f));
    EXPECT_EQ(vf(8, 3), 0.75f);
    // The ADC word: set unless this vertex and the two before passed the depth test, and the
    // vertex's own bit 15 always counts.
    const Prepared vertices[] = {
        {{32, 40, 56, 0xffff8005}, {1, 0.5f}, 1},
        {{24, 40, 56, 0xffff8000}, {0.5f, 0}, 1},
        {{32, 40, 56, 0x00007fff}, {1, 0.5f}, 1},
        {{32, 40, 56, 0xffffffff}, {1, 0.5f}, 1},
    };
    for (u32 k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "vertex " << k);
      if (k) next_vertex();
      const Prepared& v = vertices[k];
      EXPECT_EQ(vf_bits(16), v.xyz);
      EXPECT_EQ(vf_bits(17), fq(v.stq[0] / 8, v.stq[1] / 8, 0.125f, 0));
      EXPECT_EQ(vf(15, 0), 64.0f);
      EXPECT_EQ(vf(15, 1), 32.0f);
      EXPECT_EQ(vf(15, 2), 128.0f);
    }
    // The next instances: the toggle alternates the packet between 793 and 332, the clip
    // history starts empty, the fade follows each instance's centre and scale.
    struct Next {
      u32 packet, toggle;
      f32 alpha, s, t, colour;
    } next[] = {{793, 0, 0.25f, 1, 0.5f, 0.5f}, {332, 1, 1, 2.5f, 0.5f, 0}};
    for (const Next& n : next) {
      SCOPED_TRACE(testing::Message() << "instance at " << n.packet);
      put(n.packet, 0, 0, 0, 0);
      EXPECT_EQ(run(770).pc, 834u);
      expect_rows();
      EXPECT_EQ(qword(n.packet), qword(TOP));
      EXPECT_EQ(word(27, 0), n.toggle);
      expect_vi({{11, n.packet}, {10, n.packet + 1}, {9, TOP + 1}, {8, 4u}});
      EXPECT_EQ(vf(8, 3), n.alpha);
      EXPECT_EQ(vf_bits(16), (Qword{32, 40, 56, 0xffff8005}));
      EXPECT_EQ(vf_bits(17), fq(n.s / 8, n.t / 8, 0.125f, 0));
      EXPECT_EQ(vf(15, 0), 64 * n.colour);
      EXPECT_EQ(vf(15, 2), 128 * n.colour);
    }
  }
}

TEST_F(Instances, ToggleOtherThanZeroOrOne) {
  batch(P11_TRANSFORM);
  EXPECT_EQ(run(759).pc, 834u);
  put(27, 2, 0, 0, 0);
  EXPECT_EQ(run(770).pc, 834u);
  EXPECT_EQ(vi(11), 1254u);  // 461 x 2 + 332; the stores wrap to 230
  EXPECT_EQ(qword(230), qword(TOP));
  EXPECT_EQ(word(27, 0), 1u);
}

// h.w = 0: the divide saturates; the projection clamps to the bounds or to 0.
TEST_F(Instances, VertexAtInfinity) {
  batch(P11_TRANSFORM);
  EXPECT_EQ(run(759).pc, 834u);
  vertex(1, 0, -11, -18.5f, 0x0003);  // h = (11, 0, -4, 0)
  next_vertex();
  EXPECT_EQ(vi(VU_REG_Q), 0x7f7fffffu);
  EXPECT_EQ(vi(VU_REG_STATUS) & 0x820u, 0x820u);
  EXPECT_EQ(vf_bits(16), (Qword{1600, 0, 0, 0xffff8003}));
  EXPECT_EQ(vf_bits(17), fq(0.375f * FLT_MAX_F, -FLT_MAX_F, FLT_MAX_F, 0));
  EXPECT_EQ(vf_bits(15), fq(0, 0, 0, vf(15, 3)));  // |v.z - c.z| x k = 8: faded out
}

}  // namespace
}  // namespace band1112
