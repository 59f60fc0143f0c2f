// The lit and textured vertex loop of page 13 (its pipeline fill, its exits for one to three
// vertices and its loop) and the batch tail that stores and kicks the vertices of the instanced
// program.
#include <cmath>
#include <vector>

#include "tests/vu_pages/vu1_13_14/band_fixture.h"

namespace band1314 {
namespace {

constexpr u32 REC = 100;          // first input record
constexpr f32 BIAS = 8388608.0f;  // 2^23: colours carry it, so the low mantissa bits hold R, G, B

struct Vertex {
  f32 x, y, z;     // position; clip w = 2 + x
  f32 nx, ny, nz;  // normal
  s32 s, t;        // texture coordinates, 12 fraction bits
  u32 out;         // output entry
};

class LitLoop : public Band1314 {
 protected:
  // Transform rows x -> (1, 0, 0, 1), y, z, translation (0, 0, 0, 2); lights 0-3 along +x, +y,
  // +z and -x with colours (64, 0, 0), (0, 64, 0), (0, 0, 64), (32, 32, 32); ambient 40.
  void prepare(const std::vector<Vertex>& vs, bool delay_slot = true) {
    reset();
    load(13, P13_LIT);
    // The loop's delay slot on page 14: ITOF12.xy vf08, vf08 with IADDIU vi09, vi10, 0.
    if (delay_slot) plant(896, op::iaddiu(9, 10, 0), 0x0188413e);
    set_vf(9, 1, 0, 0, 1);
    set_vf(10, 0, 1, 0, 0);
    putf(3, 0, 0, 1, 0);
    putf(4, 0, 0, 0, 2);
    putf(13, 1, 0, 0, -1);
    putf(14, 0, 1, 0, 0);
    putf(15, 0, 0, 1, 0);
    set_vf(1, BIAS + 128, BIAS + 128, BIAS + 128, 0);
    set_vf(2, 64, 0, 0, 0);
    set_vf(3, 0, 64, 0, 0);
    set_vf(4, 0, 0, 64, 0);
    set_vf(5, 32, 32, 32, 0);
    set_vf(6, BIAS + 40, BIAS + 40, BIAS + 40, 0);
    set_vf(7, 0, 0, 0, BIAS + 128);
    set_vf(8, 0, 0, 1, 0);
    for (size_t k = 0; k < vs.size(); ++k) {
      const Vertex& v = vs[k];
      const u32 r = REC + 3 * u32(k);
      putf(r, v.x, v.y, v.z, 0);
      putf(r + 1, v.nx, v.ny, v.nz, 7);
      put(r + 2, u32(v.s), u32(v.t), v.out, 0x55);
    }
    vi(1) = REC;
    vi(7) = u32(vs.size());
  }
  static u32 colour(const Vertex& v, int l) {
    const f32 d[4] = {v.nx, v.ny, v.nz, -v.nx};
    f32 in[4];
    for (int c = 0; c < 4; ++c) in[c] = std::max(d[c], 0.0f);
    const f32 light[4][3] = {{64, 0, 0}, {0, 64, 0}, {0, 0, 64}, {32, 32, 32}};
    f32 acc = light[0][l] * in[0];
    for (int c = 1; c < 4; ++c) acc = acc + light[c][l] * in[c];
    return f32_bits(std::min(acc + (BIAS + 40), BIAS + 128));
  }
  // Output entry and rewritten record of vertex k; colour only when `lit`.
  void expect_vertex(const std::vector<Vertex>& vs, u32 k, bool lit, bool addr_in_record) {
    SCOPED_TRACE(testing::Message() << "vertex " << k);
    const Vertex& v = vs[k];
    const f32 w = 2 + v.x, q = 1.0f / w;
    expect_qw(v.out, ftoi4(v.x * q), ftoi4(v.y * q), ftoi4(v.z * q), f32_bits(w), "XYZ");
    const f32 s = f32(v.s) / 4096.0f, t = f32(v.t) / 4096.0f;
    expect_qwf(v.out + 1, s * q, t * q, q, 0, "STQ");
    if (lit)
      expect_qw(v.out + 2, colour(v, 0), colour(v, 1), colour(v, 2), f32_bits(BIAS + 128), "RGBA");
    else
      EXPECT_TRUE(qw_zero(v.out + 2));
    const u32 r = REC + 3 * k;
    expect_qwf(r, v.x, v.y, v.z, 0, "record position");
    expect_qw(r + 1, f32_bits(s), f32_bits(t), f32_bits(v.nz), addr_in_record ? v.out : f32_bits(7),
              "record +1");
    expect_qw(r + 2, f32_bits(v.nx), f32_bits(v.ny), f32_bits(v.nz), 0x55, "record +2");
  }
};

const std::vector<Vertex> VERTS = {
    {0, 2, 1, 1, 0, 0, 4096, 8192, 300},          // w 2; lit by light 0 only
    {2, -4, 8, 0.6f, 0.8f, 0, 2048, -4096, 310},  // w 4; two lights
    {6, 8, -16, -1, 0, 0, 12288, 0, 320},         // w 8; light 3 only
    {-1, 3, 5, -1, 1, 0, 0, 409, 330},            // w 1; lights 1 and 3: clamped
    {0, 0, 0, 0, 0, -1, 4096, 4096, 340},         // w 2; no light: ambient only
    {2, 2, 2, 0, 0, 1, -8192, 1, 350},            // w 4
};

TEST_F(LitLoop, ColourFormCarriesTheChannelsInTheLowBits) {
  EXPECT_EQ(colour(VERTS[0], 0), 0x4b000068u);  // 64 + 40
  EXPECT_EQ(colour(VERTS[1], 1), 0x4b00005bu);  // 0.8 x 64 + 40 = 91.2, to nearest
  EXPECT_EQ(colour(VERTS[3], 1), 0x4b000080u);  // 64 + 32 + 40 limited to 128
  EXPECT_EQ(colour(VERTS[4], 2), 0x4b000028u);  // ambient alone
}

TEST_F(LitLoop, EveryVertexCountLeavesThroughItsOwnExit) {
  struct Case {
    u32 n, end;
    u32 stored;  // vertices with XYZ and STQ stored
    u32 lit;     // vertices with their colour and address stored
  } cases[] = {{0, 964, 0, 0}, {1, 948, 0, 0}, {2, 924, 1, 0},
               {3, 899, 2, 0}, {4, 899, 3, 1}, {6, 899, 5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n);
    std::vector<Vertex> vs(VERTS.begin(), VERTS.begin() + c.n);
    prepare(vs);
    EXPECT_EQ(run(832).pc, c.end);
    EXPECT_EQ(vi(7), 0u);
    EXPECT_EQ(vi(1), REC + 3 * c.n);
    EXPECT_EQ(vf(15, 2), 1.0f);  // the last light row, loaded for n = 0 as well
    for (u32 k = 0; k < c.n; ++k) {
      if (k < c.stored) {
        expect_vertex(vs, k, k < c.lit, k < c.lit);
      } else {
        EXPECT_TRUE(qw_zero(vs[k].out)) << k;
        EXPECT_EQ(word(REC + 3 * k + 1, 3), f32_bits(7)) << k;
      }
    }
    if (c.n >= 1) {  // the newest vertex waits divided by its w, with its own Q
      const Vertex& v = vs[c.n - 1];
      const f32 q = 1.0f / (2 + v.x);
      EXPECT_EQ(vf(16, 0), v.x * q);
      EXPECT_EQ(vf(16, 3), 2 + v.x);
      EXPECT_EQ(f32_bits(vf(8, 0)), f32_bits(f32(v.s) / 4096.0f));
    }
  }
}

TEST_F(LitLoop, ZeroClipWDividesByZero) {
  std::vector<Vertex> vs(VERTS.begin(), VERTS.begin() + 4);
  vs[0].x = -2;  // w = 0: Q = +FLT_MAX, x saturates, y and z are 0 x FLT_MAX
  prepare(vs);
  EXPECT_EQ(run(832).pc, 899u);
  expect_qw(300, 0x80000000u, 0x7fffffffu, 0x7fffffffu, 0);
  EXPECT_EQ(word(301, 2), FLT_MAX_BITS);
  EXPECT_NE(vi(VU_REG_STATUS) & 0x820, 0u);  // D and its sticky copy
  expect_vertex(vs, 1, false, false);        // the next vertex is untouched by it
}

// With the drain of page 14 every vertex gets its colour and its address in its record: the
// paths for three (entered at 896 and 897), two and one vertices in flight.
TEST_F(LitLoop, DrainOnPage14CompletesEveryVertex) {
  for (u32 n : {1u, 2u, 3u, 4u, 6u}) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    std::vector<Vertex> vs(VERTS.begin(), VERTS.begin() + n);
    prepare(vs, false);
    load(14, P14_LIT_DRAIN);
    EXPECT_EQ(run(832).pc, n == 1 ? 962u : 964u);
    for (u32 k = 0; k < n; ++k) {
      if (n == 1) break;  // page 15 stores the one vertex's STQ and colour
      expect_vertex(vs, k, true, true);
    }
    if (n == 1) {
      const Vertex& v = vs[0];
      const f32 q = 1.0f / (2 + v.x);
      expect_qw(v.out, ftoi4(v.x * q), ftoi4(v.y * q), ftoi4(v.z * q), f32_bits(2 + v.x), "XYZ");
      EXPECT_EQ(vfw(9, 2), f32_bits(q));  // STQ and colour wait in vf09 and vf07 for page 15
      EXPECT_EQ(vfw(7, 0), colour(v, 0));
      EXPECT_EQ(vi(7), v.out);
      EXPECT_EQ(word(REC + 1, 3), v.out);
    }
  }
}

// Slots 0-14 of three page-13 contents: per vertex the colour is converted (alpha x 128) and
// the three qwords go out; the vertex, instance and batch loops go back to page 12 and 11.
class BatchTail : public Band1314 {
 protected:
  void prepare(u64 hash, u32 vertices, u32 instances) {
    reset();
    load(13, hash);
    set_vfw(17, 1, 2, 3, 4);
    set_vf(15, 10.9f, -3.5f, 300, 0);
    set_vf(8, 0, 0, 0, 1.999f);
    set_vfw(16, 16, 32, 48, 0xffff8000);
    vi(8) = vertices, vi(5) = instances;
    vi(9) = 100, vi(10) = 500, vi(11) = 400;
    packet(400, 3);
    vu1_vi[VU_REG_I] = f32_bits(-5);  // whatever page 12 left in I
  }
};

TEST_F(BatchTail, StoresOneVertexAndTakesTheRightLoop) {
  struct Case {
    u32 vertices, instances, end, kicks, vi5;
  } cases[] = {{3, 2, 809, 0, 2}, {1, 2, 772, 1, 1}, {1, 1, 759, 1, 0}, {0, 1, 809, 0, 1}};
  for (u64 hash : {P13_LIT_TAIL, P13_PAIR_TAIL, P13_STRIP_TAIL, P13_TEX_TAIL})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << hash << std::dec << " vertices " << c.vertices
                                      << " instances " << c.instances);
      prepare(hash, c.vertices, c.instances);
      EXPECT_EQ(run(832).pc, c.end);
      expect_qw(500, 1, 2, 3, 4, "texture");
      expect_qw(501, 10, u32(-3), 300, 255, "colour: FTOI0, alpha 1.999 x 128");
      expect_qw(502, 16, 32, 48, 0xffff8000, "position");
      EXPECT_EQ(vi(10), 503u);
      EXPECT_EQ(vi(9), 103u);
      EXPECT_EQ(vi(8), (c.vertices - 1) & 0xffff);
      EXPECT_EQ(vi(5), c.vi5);
      EXPECT_EQ(vu1_vi[VU_REG_I], f32_bits(128));
      ASSERT_EQ(kicks.size(), c.kicks);
      if (c.kicks) {
        EXPECT_TRUE(kicked(0, 400, 4));
      }
    }
}

TEST_F(BatchTail, AlphaBeyondTheIntegerRangeSaturates) {
  const std::pair<f32, u32> cases[] = {
      {1e30f, 0x7fffffffu}, {-1e30f, 0x80000000u}, {-0.5f, u32(-64)}};
  for (auto [alpha, word_w] : cases) {
    prepare(P13_LIT_TAIL, 1, 1);
    set_vf(8, 0, 0, 0, alpha);
    run(832);
    EXPECT_EQ(word(501, 3), word_w) << alpha;
  }
}

// The remainder of the lit loop in the tail content runs as in the loop content when entered.
TEST_F(BatchTail, LitLoopRemainderRunsWhenEntered) {
  for (u64 hash : {P13_LIT, P13_LIT_TAIL}) {
    reset();
    load(13, hash);
    plant(896, op::iaddiu(9, 10, 0), 0x0188413e);
    putf(3, 0, 0, 1, 0), putf(4, 0, 0, 0, 2);
    putf(13, 1, 0, 0, 0), putf(14, 0, 1, 0, 0), putf(15, 0, 0, 1, 0);
    set_vf(9, 1, 0, 0, 1), set_vf(10, 0, 1, 0, 0), set_vf(11, 0, 0, 1, 0), set_vf(12, 0, 0, 0, 2);
    set_vf(13, 1, 0, 0, 0), set_vf(14, 0, 1, 0, 0), set_vf(15, 0, 0, 1, 0);
    set_vf(16, 0.5f, 1, 1.5f, 4);  // a vertex already divided by w = 4
    set_vf(7, 2, 4, 6, 0);         // the next vertex: x 2, y 4, z 6
    set_vf(8, 0.25f, 0.5f, 1, 0);
    vu1_vi[VU_REG_Q] = f32_bits(0.25f);
    vi(1) = 106;
    putf(104, 0, 1, 0, 0);   // normal of the entered vertex
    put(105, 0, 0, 200, 0);  // its output address
    put(108, 0, 0, 210, 0);
    vi(7) = 1;
    EXPECT_EQ(run(847).pc, 924u) << std::hex << hash;  // the count reaches 0: exit to 922
    expect_qw(200, 8, 16, 24, f32_bits(4), "XYZ of the entered vertex");
    expect_qwf(105, 0, 1, 0, 0, "its normal in the record");
  }
}

}  // namespace
}  // namespace band1314
