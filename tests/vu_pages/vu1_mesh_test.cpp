// The lit mesh programs of VU1 through their translated pages: the set-up with the output
// buffer toggle and the object matrix (page 4), the lit and projected vertex loop with the
// batch kick (page 5), and the second program's per-instance transform (pages 5 and 6).
#include <gtest/gtest.h>

#include <cfloat>

#include "tests/vu_pages/vu1_program.h"

namespace vu1_mesh_test {

using namespace vu1_program;

constexpr u64 PATCH_P3 = 0x2ed7791a7469924c, SETUP_P4 = 0x9a80dcb840283022;
constexpr u64 LOOP_P5 = 0xb267d404ee1a4787, INSTANCE_P6 = 0xc17ddbeaf2ec777b;
constexpr u32 TOP = 600;

class MeshSetUp : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(4, SETUP_P4);
    vif_state[1].top = TOP;
    put(TOP, 0x8010, 0x10000000, 0, 0);  // 16 vertices
    putf(TOP + 1, 1, 2, 3, 4);
    // B: the identity with a translation; A: the identity; scale and position.
    for (u32 r = 0; r < 4; ++r) {
      putf(1 + r, r == 0, r == 1, r == 2, r == 3);
      putf(40 + r, r == 0, r == 1, r == 2, r == 3);
    }
    putf(4, 10, 20, 30, 1);
    putf(100, 2, 3, 4, 0);
    putf(101, 5, 6, 7, 0);
    // Lights: N the identity, K twice the identity, L = (1, 2, 3); colours.
    for (u32 r = 0; r < 3; ++r) {
      putf(45 + r, r == 0, r == 1, r == 2, 0);
      putf(36 + r, 2.0f * (r == 0), 2.0f * (r == 1), 2.0f * (r == 2), 0);
    }
    putf(32, 1, 2, 3, 0);
    putf(31, 0.5f, 2, 4, 0);
    putf(49, 4, 0.25f, 0.5f, 0);
    putf(44, 0, 0, 0, 0.75f);
    put(48, 0x7f800000, 1, 2, 3);  // skipped
    put(28, 9, 0, 0, 0);
    putf(29, 1, 2, 3, 4);
  }
};

TEST_F(MeshSetUp, TheOutputBufferToggles) {
  struct Case {
    u32 n, start, written_at, next;
  } cases[] = {{0, 332, 332, 1}, {1, 793, 793, 0}, {2, 1254, 230, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    put(27, c.n, 0, 0, 0);
    put(c.written_at, 0, 0, 0, 0);
    EXPECT_EQ(run(256).pc, 322u);  // on into page 5
    EXPECT_EQ(vi(11), c.start);
    EXPECT_EQ(vi(10), c.start + 1);
    expect_qw(c.written_at, 0x8010, 0x10000000, 0, 0, "header copy");
    EXPECT_EQ(word(27, 0), c.next);
  }
}

TEST_F(MeshSetUp, ObjectMatrixLightsAndRegistersForTheLoop) {
  put(27, 0, 0, 0, 0);
  EXPECT_EQ(run(256).pc, 322u);
  // C0..C2 = B x (A rows scaled by s), C3 = B x (A x (p, 1)).
  const f32 c[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {15, 26, 37, 1}};
  for (int r = 0; r < 4; ++r)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(vf(5 + r, l), c[r][l]) << r << l;
  for (int l = 0; l < 4; ++l) EXPECT_EQ(acc(l), c[3][l]);  // the vertex loop's first step
  // d1 = N x L = (1, 2, 3), d2 = K x d1 = (2, 4, 6), transposed into lanes x and y.
  EXPECT_EQ(vf(10, 0), 1.0f);
  EXPECT_EQ(vf(10, 1), 2.0f);
  EXPECT_EQ(vf(11, 0), 2.0f);
  EXPECT_EQ(vf(11, 1), 4.0f);
  EXPECT_EQ(vf(12, 0), 3.0f);
  EXPECT_EQ(vf(12, 1), 6.0f);
  EXPECT_EQ(vf(11, 2), 1.0f);
  EXPECT_EQ(vf(10, 2), 1.0f);  // B2.zw, left by the row load
  EXPECT_EQ(vf(10, 3), 0.0f);
  EXPECT_EQ(vf(9, 0), 2.0f);  // c1 * c2
  EXPECT_EQ(vf(9, 1), 0.5f);
  EXPECT_EQ(vf(9, 2), 2.0f);
  EXPECT_EQ(vf(3, 3), 0.75f);
  EXPECT_EQ(vfw(1, 1), 1u);  // (n - 1)^2 as an integer
  EXPECT_EQ(vf(1, 2), 1.0f);
  EXPECT_EQ(vf(1, 3), 0.0f);
  EXPECT_EQ(vf(2, 3), 4.0f);
  EXPECT_EQ(vf(13, 2), 3.0f);  // the first vertex
  EXPECT_EQ(vi(3), TOP);
  EXPECT_EQ(vi(4), 16u);
  EXPECT_EQ(vi(8), 16u);
  EXPECT_EQ(vi(5), 9u);
  EXPECT_EQ(vi(6), 50u);
  EXPECT_EQ(vi(7), 0x8000u);
  EXPECT_EQ(vi(9), TOP + 1);
  EXPECT_EQ(vi(2), 39u);
  EXPECT_EQ(word(26, 1), TOP);
  EXPECT_EQ(vu1_vi[VU_REG_CLIP], 0u);
  // Quadword 48 is skipped: vf0 keeps (0, 0, 0, 1).
  EXPECT_EQ(vf(0, 0), 0.0f);
  EXPECT_EQ(vf(0, 3), 1.0f);
}

TEST_F(MeshSetUp, ASecondPassTakesTheNextRowsAndTheOtherBuffer) {
  put(27, 0, 0, 0, 0);
  run(256);
  // The pass loop at 353 comes back to 268 with vi6 at 50.
  for (u32 r = 0; r < 4; ++r)
    putf(50 + r, 3.0f * (r == 0), 3.0f * (r == 1), 3.0f * (r == 2), r == 3);
  EXPECT_EQ(run(268).pc, 322u);
  EXPECT_EQ(vi(11), 793u);
  EXPECT_EQ(vf(5, 0), 6.0f);  // A0 * 3 scaled by s.x = 2
  EXPECT_EQ(word(27, 0), 0u);
}

TEST_F(MeshSetUp, TheVertexLoopHead) {
  set_vf(8, 1, 2, 3, 4);
  vi(9) = 700;
  putf(700, 5, 6, 7, 8);
  EXPECT_EQ(run(319).pc, 322u);
  for (int l = 0; l < 4; ++l) EXPECT_EQ(acc(l), f32(l + 1));
  EXPECT_EQ(vf(13, 3), 8.0f);
  EXPECT_EQ(vi(9), 700u);
}

// ---- the lit vertex loop and the batch end (320 to 357) ----

class LitLoop : public Vu1Program {
 protected:
  static constexpr u32 IN = 300, PACKET = 460;
  void SetUp() override {
    Vu1Program::SetUp();
    load(3, PATCH_P3);  // its E pair at 255 ends the program
    load(4, SETUP_P4);  // the loop head at 319
    load(5, LOOP_P5);
    // Position transform with w = 2, lights L0 = +z and L1 = -z.
    set_vf(5, 1, 0, 0, 0);
    set_vf(6, 0, 1, 0, 0);
    set_vf(7, 0, 0, 1, 0);
    set_vf(8, 0, 0, 0, 2);
    set_vf(10, 0, 0, 0, 0);
    set_vf(11, 0, 0, 0, 0);
    set_vf(12, 1, -1, 0, 0);
    set_vf(9, 0.5f, 0.25f, 0.125f, 0);
    set_vf(4, 1, 2, 4, 0);
    putf(30, 0.25f, 0.25f, 0.25f, 0);
    set_vf(2, 100, 100, 0.75f, 0.25f);  // clamps and the depth threshold
    set_vf(1, 0, 0, 1, 0);
    set_vf(3, 0, 0, 0, 0.5f);
    vi(7) = 0x8000;
    vi(9) = IN;
    vi(10) = PACKET + 1;
    vi(11) = PACKET;
    vi(5) = 1;
    vu1_vi[VU_REG_CLIP] = 0;  // page 4 clears it before a batch
  }
  void vertex(u32 k, f32 x, f32 y, f32 z, u32 flag) {
    put(IN + 3 * k, f32_bits(x), f32_bits(y), f32_bits(z), flag);
    putf(IN + 3 * k + 1, f32(k + 1), f32(2 * k), 0, 0);
    putf(IN + 3 * k + 2, 0, 0, 1, 0);
  }
};

TEST_F(LitLoop, ABatchOfVerticesIsLitProjectedAndKicked) {
  struct Vertex {
    f32 x, y, z;
    u32 flag;
    u32 screen[3];  // clamped to [0, vf2.xyz] after the divide by w = 2, times 16
    u32 adc;        // (0x8000 - t) | flag, sign-extended; t = 1 from the third vertex on
  } v[] = {{10, 300, 1, 0, {80, 1600, 8}, 0xffff8000},
           {-4, 2, 1, 3, {0, 16, 8}, 0xffff8003},
           {2, 2, 4, 0, {16, 16, 12}, 0x00007fff},
           {2, 2, 4, 0x8000, {16, 16, 12}, 0xffffffff}};
  for (u32 k = 0; k < 4; ++k) vertex(k, v[k].x, v[k].y, v[k].z, v[k].flag);
  gif_tag(PACKET, 12);
  vi(8) = 4;
  EXPECT_EQ(run(319).pc, 257u);  // B 255, whose E pair ends the program after 256
  for (u32 k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const u32 o = PACKET + 1 + 3 * k;
    expect_qwf(o, (k + 1) / 2.0f, f32(k), 0.5f, 0, "s/w, t/w, 1/w, 0");
    // Colour: 0.5 * max(L0.n, 0) + 0.1 * max(L1.n, 0) + [30] * vf4, at most 1.0, times 128;
    // alpha vf3.w * 128.
    expect_qw(o + 1, 96, 96, 128, 64, "colour");
    expect_qw(o + 2, v[k].screen[0], v[k].screen[1], v[k].screen[2], v[k].adc, "position");
  }
  EXPECT_EQ(vi(9), IN + 12);
  EXPECT_EQ(vi(5), 0u);
  ASSERT_EQ(kicks.size(), 1u);
  ASSERT_EQ(kicks[0].size(), 4u * 13);
  EXPECT_EQ(kicks[0][4 * 12 + 3], 0xffffffffu);
}

TEST_F(LitLoop, ACountOfOneRunsOneVertex) {
  vertex(0, 1, 1, 1, 0);
  vertex(1, 1, 1, 1, 0);
  put(PACKET + 4, 0xeeee, 0, 0, 0);
  gif_tag(PACKET, 3);
  vi(8) = 1;
  run(319);
  EXPECT_EQ(vi(10), PACKET + 4);
  EXPECT_EQ(word(PACKET + 4, 0), 0xeeeeu);
}

// ---- the second program: start at 360 and the per-instance set-up of page 6 ----

class Instance : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(5, LOOP_P5);
    load(6, INSTANCE_P6);
    vif_state[1].top = TOP;
    put(TOP, 0x8000 | 7, 0x10000000, 0, 0);
    put(28, 5, 0, 0, 0);
    for (u32 r = 0; r < 4; ++r) {
      putf(1 + r, r == 0, r == 1, r == 2, r == 3);   // A
      putf(40 + r, r == 0, r == 1, r == 2, r == 3);  // M
    }
    putf(44, 0, 0, 0, 9);
    for (u32 r = 0; r < 3; ++r) {
      putf(45 + r, r == 0, r == 1, r == 2, 0);                                 // R
      putf(36 + r, 2.0f * (r == 0), 2.0f * (r == 1), 2.0f * (r == 2), 0);  // B
    }
    put(48, 0x7fc00000, 0, 0, 0);  // block word 8: skipped
    putf(49, 0.5f, 0.25f, 2, 0);     // c
    putf(100, 2, 3, 4, 0);           // s
    putf(101, 1, 2, 3, 0);           // t: P0 = M (t, 1) = t
    putf(50, 1, 6, 3, 0);            // p1 = P0 + (0, 4, 0)
    putf(51, 1, 2, 1, 0);            // p2 = P0 + (0, 0, -2)
    putf(52, 7, 7, 7, 0);
    putf(53, 8, 8, 8, 0);
    putf(32, 1, 2, 3, 0);  // v
    putf(31, 4, 4, 4, 0);
    set_vf(29, 1, 0, 0, 0);
  }
};

TEST_F(Instance, TransformDirectionsAndOutputArea) {
  for (u32 n : {0u, 1u}) {
    SCOPED_TRACE(n);
    put(27, n, 0, 0, 0);
    EXPECT_EQ(run(360).pc, 450u);  // on into page 7 at 448
    // C = A M S(s, t) with A = M = I.
    const f32 c[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
      for (int l = 0; l < 4; ++l) EXPECT_EQ(vf(12 + r, l), c[r][l]) << r << l;
    // d = R v = (1, 2, 3), e = B d = (2, 4, 6), u1 = (0, 1, 0), u2 = (0, 0, -1).
    const f32 row_x[4] = {1, 2, 0, 0}, row_y[4] = {2, 4, 1, 0}, acc_z[4] = {3, 6, 0, 0};
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(vf(17, l), row_x[l]) << l;
      EXPECT_EQ(vf(18, l), row_y[l]) << l;
      EXPECT_EQ(acc(l), acc_z[l]) << l;
    }
    EXPECT_EQ(vf(8, 2), -1.0f);
    EXPECT_EQ(vf(16, 0), 2.0f);  // data 31 * c
    EXPECT_EQ(vf(16, 2), 8.0f);
    const u32 start = 332 + 461 * n;
    EXPECT_EQ(vi(11), start);
    EXPECT_EQ(vi(10), start + 1);
    expect_qw(start, 0x8007, 0x10000000, 0, 0, "the input's tag opens the packet");
    EXPECT_EQ(word(27, 0), n ^ 1);
    EXPECT_EQ(vi(8), 7u);
    EXPECT_EQ(vi(9), TOP + 1);
    EXPECT_EQ(vi(6), 54u);
    EXPECT_EQ(vi(2), 39u);
    EXPECT_EQ(word(26, 1), TOP);
    EXPECT_EQ(vf(10, 0), 7.0f);
    EXPECT_EQ(vf(11, 0), 8.0f);
    EXPECT_EQ(vf(0, 0), 0.0f);  // block word 8 went nowhere
  }
}

TEST_F(Instance, DirectionsFromThePointsAndTheirWeight) {
  put(27, 0, 0, 0, 0);
  // vf29.x weights z squared: 4 * (-2)^2 = 16, so u2 = (0, 0, -2) / 4.
  set_vf(29, 4, 0, 0, 0);
  run(360);
  EXPECT_EQ(vf(8, 2), -0.5f);
  EXPECT_EQ(vf(17, 2), 0.0f);  // u1 = (0, 4, 0) / 4 is unchanged: z is 0
  EXPECT_EQ(vf(18, 2), 1.0f);
  // A point at the instance origin: a sum of 0, RSQRT gives the largest float and the
  // divide status bits (the second RSQRT clears D again; the sticky DS stays), and the
  // direction is 0.
  set_vf(29, 1, 0, 0, 0);
  putf(50, 1, 2, 3, 0);
  put(27, 0, 0, 0, 0);
  run(360);
  EXPECT_EQ(vf(17, 2), 0.0f);
  EXPECT_EQ(vf(18, 2), 0.0f);
  EXPECT_EQ(vu1_vi[VU_REG_STATUS] & 0x800u, 0x800u);
}

}  // namespace vu1_mesh_test
