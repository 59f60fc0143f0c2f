// The VU1 geometry programs of pages 0 to 2 on worked inputs: ribbon strips, subdivided quads,
// segment quads projected onto a plane, two-corner elements with their clipping and strip split,
// and the header-decode program with its routine chains and matrix blend. Matrices are chosen so
// that the expected vertices can be written down exactly.
#include <algorithm>

#include "tests/vu_pages/vu1_program.h"

namespace vu1_geometry_programs {

using namespace vu1_program;

constexpr u64 RIBBON_P0 = 0x8c732e9ff144a761, RIBBON_P1 = 0x4fa03c3b092f7359,
              RIBBON_P2 = 0xb12e3ad06d3a125d;
constexpr u64 QUAD_P0 = 0xa33b541593212ba4, QUAD_P1 = 0x8f7b9956dd0c37d7,
              QUAD_P2 = 0x73794f26db2e2dc3;
constexpr u64 SEGMENT_P0 = 0xaec2e778f754517f, SEGMENT_P1 = 0xe5ac455ac8229fdf,
              SEGMENT_P2 = 0x1a77dbf24b91e9d7;
constexpr u64 CORNER_P0 = 0xd8df2fc585c5a422, CORNER_P1 = 0xcb57afa9d2db81df,
              CORNER_P2 = 0xc3be5d693cd69abd;
constexpr u64 HEADER_P0 = 0xbfde49b7b9bebd8c, HEADER_P1 = 0x6f0634395c3b7402,
              HEADER_P2 = 0xa185a0a9a1eb2dc6;

constexpr u32 STATUS_D_STICKY = 0x800;  // a division by zero happened during the run
constexpr u32 KICK_OFF = 0xffff8000;   // a w word with the drawing-kick-disable bit

Qword ints(u32 x, u32 y, u32 z, u32 w) { return {x, y, z, w}; }

// ---------------------------------------------------------------------------------------------
// Ribbon strips

class Vu1Ribbon : public Vu1Program {
 protected:
  static constexpr u32 TOP = 1000;  // the output packet at TOP + 72 wraps to quadword 48
  void SetUp() override {
    Vu1Program::SetUp();
    // projection rows (x, y, z, added) and the reference vector with its w threshold
    putf(0, 1, 0, 0, 0);
    putf(1, 0, 1, 0, 0);
    putf(2, 0, 0, 1, 0);
    putf(3, 0, 0, 0, 1);
    putf(4, 0, 0, 1, 0.5f);
    // batch: GIF tag, local-to-world rows and translation, one polyline
    put(TOP, 0x8004, 0x30000000, 0x512, 0);  // packed, 3 registers, 4 vertices, end of packet
    putf(TOP + 1, 1, 0, 0, 0);
    putf(TOP + 2, 0, 1, 0, 0);
    putf(TOP + 3, 0, 0, 1, 0);
    putf(TOP + 4, 1, 2, 3, 0);
    put(TOP + 5, 1, 0, 0, 0);
    polyline(TOP + 6, 1.0f);
    set_top(TOP);
  }
  // colour, colour step, texture parameters, count and half-width, the first point with its
  // flag word, the direction point, one further point
  void polyline(u32 at, f32 count, f32 far_x = 163) {
    putf(at, 128, 64, 32, 128);
    putf(at + 1, 2, 4, 8, 0);
    putf(at + 2, 0.25f, 0, 1, 0.5f);
    putf(at + 3, count, 0, 0, 8.0f);
    putf(at + 4, 99, 98, 2, 32768.0f);  // world (100, 100, 5)
    putf(at + 5, 163, 98, 2, 0);        // world (164, 100, 5)
    putf(at + 6, far_x, 98, 2, 0);
  }
  // The twelve quadwords of one polyline of two points (identity projection, w = 1).
  static std::vector<Qword> two_points() {
    return {fq(0.25f, 0, 1, 0), ints(128, 64, 32, 128), ints(1600, 1472, 80, 0x8000),
            fq(0.25f, 1, 1, 0), ints(128, 64, 32, 128), ints(1600, 1728, 80, 0x8000),
            fq(0.75f, 0, 1, 0), ints(130, 68, 40, 128), ints(2624, 1472, 80, 0x7ff0),
            fq(0.75f, 1, 1, 0), ints(130, 68, 40, 128), ints(2624, 1728, 80, 0x7ff0)};
  }
  static std::vector<u32> words(const Qword& tag, const std::vector<Qword>& body, int times) {
    std::vector<u32> out(tag.begin(), tag.end());
    for (int t = 0; t < times; ++t)
      for (const Qword& q : body) out.insert(out.end(), q.begin(), q.end());
    return out;
  }
};

TEST_F(Vu1Ribbon, SetUpProgram) {
  load(0, RIBBON_P0);
  set_vf(1, 9, 9, 7, 8);
  const Outcome r = run(0);
  EXPECT_EQ(r.pc, 10u);  // the next continue runs a batch
  EXPECT_EQ(r.steps, 10u);
  EXPECT_EQ(r.cycles, 10u);
  EXPECT_EQ(vi(VU_REG_I), 0x457ff000u);
  EXPECT_EQ(vi(1), 16u);
  EXPECT_EQ(vf_bits(1), fq(4095, 4095, 7, 8));
  EXPECT_EQ(vf_bits(2), fq(0, 0, 1, 0));
  for (int k = 0; k < 5; ++k) EXPECT_EQ(vf_bits(3 + k), qword(k)) << k;
}

TEST_F(Vu1Ribbon, FirstPointOfABatch) {
  load(0, RIBBON_P0);
  putf(1, 0, 1, 0, 0.25f);  // w = y / 4: the two edge vertices get different w
  putf(3, 0, 0, 0, 0);
  run(0);
  const Outcome r = resume();
  EXPECT_EQ(r.pc, 66u);  // ran on into 64 (not loaded here)
  const f32 q1 = 1.0f / 23.0f, q2 = 1.0f / 27.0f;  // edges at y = 92 and 108
  EXPECT_EQ(qword(TOP + 72), qword(TOP));
  // The texture quadword of the first edge, divided by its own w (not the second edge's).
  EXPECT_EQ(qword(TOP + 73), fq(0.25f * q1, 0 * q1, 1 * q1, 0));
  EXPECT_EQ(vf_bits(15)[0], f32_bits(100 * q1));
  EXPECT_EQ(vf_bits(15)[1], f32_bits(92 * q1));
  EXPECT_EQ(vf_bits(15)[2], f32_bits(5 * q1));
  EXPECT_EQ(vf_bits(15)[3], f32_bits(8.0f));  // the half-width
  EXPECT_EQ(vf_bits(25), fq(100 * q2, 108 * q2, 5 * q2, 0));
  EXPECT_EQ(vi(VU_REG_Q), f32_bits(q2));
  EXPECT_EQ(vf_bits(26), (Qword{f32_bits(100), f32_bits(100), f32_bits(5), 0x8000}));
  EXPECT_EQ(vf_bits(27), fq(0, 0, 1, 0));
  EXPECT_EQ(vi(2), TOP + 72);
  EXPECT_EQ(vi(4), TOP + 74);
  EXPECT_EQ(vi(5), TOP + 12);
  EXPECT_EQ(vi(6), 1u);
  EXPECT_EQ(vi(3), 1u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(vf_bits(12 + k), qword(TOP + 6 + k)) << k;
  EXPECT_EQ(vi(VU_REG_STATUS) & STATUS_D_STICKY, 0u);
}

TEST_F(Vu1Ribbon, ZeroSideVectorPutsBothEdgesOnThePoint) {
  load(0, RIBBON_P0);
  putf(TOP + 11, 99, 98, 2, 0);  // the direction point equals the first point
  run(0);
  resume();
  EXPECT_EQ(vf_bits(15), fq(100, 100, 5, 8.0f));
  EXPECT_EQ(vf_bits(25), fq(100, 100, 5, 0));
  EXPECT_NE(vi(VU_REG_STATUS) & STATUS_D_STICKY, 0u);  // rsqrt of 0
}

TEST_F(Vu1Ribbon, BatchesKickTheirPacket) {
  load(0, RIBBON_P0);
  load(1, RIBBON_P1);
  load(2, RIBBON_P2);
  struct Case {
    f32 count;  // passes of the per-point loop: 0 runs once, like 1
    u32 polylines;
  } cases[] = {{1, 1}, {0, 1}, {1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polylines * 10 + u32(c.count));
    kicks.clear();
    polyline(TOP + 6, c.count);
    polyline(TOP + 13, c.count);
    put(TOP + 5, c.polylines, 0, 0, 0);
    put(TOP, 0x8000 | (4 * c.polylines), 0x30000000, 0x512, 0);
    run(0);
    const Outcome r = resume();
    EXPECT_EQ(r.pc, 10u);  // ended through pair 8 again
    EXPECT_EQ(vi(3), 0u);
    EXPECT_EQ(vi(5), TOP + 6 + 7 * c.polylines);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_EQ(kicks[0], words(qword(TOP), two_points(), int(c.polylines)));
    // the packet stays in data memory at TOP + 72 (wrapped)
    for (u32 q = 0; q < 1 + 12 * c.polylines; ++q) {
      const u32* w = &kicks[0][4 * q];
      const Qword kicked = {w[0], w[1], w[2], w[3]};
      EXPECT_EQ(qword(TOP + 72 + q), kicked) << q;
    }
  }
  // A continue runs the next batch.
  kicks.clear();
  EXPECT_EQ(resume().pc, 10u);
  EXPECT_EQ(kicks.size(), 1u);
}

TEST_F(Vu1Ribbon, VertexFlagWordsAndClamps) {
  load(0, RIBBON_P0);
  load(1, RIBBON_P1);
  load(2, RIBBON_P2);
  struct Case {
    f32 threshold;  // w threshold of the flag test; the projected w is 1.0
    f32 far_x;      // local x of the loop's point
    Qword a, b;     // the loop's two position quadwords
  } cases[] = {
      {0.5f, 163, ints(2624, 1472, 80, 0x7ff0), ints(2624, 1728, 80, 0x7ff0)},
      {1.0f, 163, ints(2624, 1472, 80, 0x7ff0), ints(2624, 1728, 80, 0x7ff0)},  // zero: drawn
      {2.0f, 163, ints(2624, 1472, 80, KICK_OFF), ints(2624, 1728, 80, KICK_OFF)},
      {0.5f, 4195, ints(65520, 1472, 80, 0x7ff0), ints(65520, 1728, 80, 0x7ff0)},  // x > 4095
      // x < 0; the segment runs the other way, so the two sides swap
      {0.5f, -157, ints(0, 1728, 80, 0x7ff0), ints(0, 1472, 80, 0x7ff0)},
      {0.5f, 99, ints(1600, 1600, 80, 0x7ff0), ints(1600, 1600, 80, 0x7ff0)},      // no side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold + c.far_x);
    putf(4, 0, 0, 1, c.threshold);
    polyline(TOP + 6, 1.0f, c.far_x);
    run(0);
    ASSERT_EQ(resume().pc, 10u);
    EXPECT_EQ(qword(TOP + 72 + 9), c.a);
    EXPECT_EQ(qword(TOP + 72 + 12), c.b);
  }
}

// With w = y / 4 the two edges of every point have different w (23 and 27): each vertex is
// divided, and its texture quadword scaled, by the quotient of its own w.
TEST_F(Vu1Ribbon, PerspectiveDivides) {
  load(0, RIBBON_P0);
  load(1, RIBBON_P1);
  load(2, RIBBON_P2);
  putf(1, 0, 1, 0, 0.25f);
  putf(3, 0, 0, 0, 0);
  run(0);
  ASSERT_EQ(resume().pc, 10u);
  const f32 qa = 1.0f / 23, qb = 1.0f / 27;
  auto pos = [](f32 x, f32 y, f32 q, u32 w) {
    return ints(u32(s32(x * q * 16)), u32(s32(y * q * 16)), u32(s32(5 * q * 16)), w);
  };
  const std::vector<Qword> body = {
      fq(0.25f * qa, 0, qa, 0), ints(128, 64, 32, 128), pos(100, 92, qa, 0x8000),
      fq(0.25f * qb, qb, qb, 0), ints(128, 64, 32, 128), pos(100, 108, qb, 0x8000),
      fq(0.75f * qa, 0, qa, 0), ints(130, 68, 40, 128), pos(164, 92, qa, 0x7ff0),
      fq(0.75f * qb, qb, qb, 0), ints(130, 68, 40, 128), pos(164, 108, qb, 0x7ff0)};
  for (u32 q = 0; q < 12; ++q) EXPECT_EQ(qword(TOP + 73 + q), body[q]) << q;
}

// ---------------------------------------------------------------------------------------------
// Subdivided quads

class Vu1Quads : public Vu1Program {
 protected:
  static constexpr u32 TOP = 500, OFFSET = 20;
  static constexpr u32 BLOCK = TOP + OFFSET + 1;  // after the copied GIF tag
  void corners(f32 z0, f32 z1, f32 z2, f32 z3) {
    putf(0, 0, 0, z0, 0);
    putf(1, 8, 0, z1, 0);
    putf(2, 0, 8, z2, 0);
    putf(3, 8, 8, z3, 0);
  }
  // Header (output offset, clip bound), tag, matrix rows x, y, z and added, colour, the
  // texture coordinates of the four corners.
  void batch(const Qword& row_x, const Qword& row_y, const Qword& row_z, const Qword& row_add) {
    put(TOP, OFFSET, 0, 0, f32_bits(3.0f));
    put(TOP + 1, 0xabc0, 0xabc1, 0xabc2, 0xabc3);
    const Qword* rows[] = {&row_x, &row_y, &row_z, &row_add};
    for (u32 r = 0; r < 4; ++r) {
      const Qword& row = *rows[r];
      put(TOP + 2 + r, row[0], row[1], row[2], row[3]);
    }
    putf(TOP + 6, 1.0f, 0.5f, 2.0f, 0.25f);
    putf(TOP + 7, 0.25f, 0.5f, 0, 0);
    putf(TOP + 8, 1, 0, 0, 0);
    putf(TOP + 9, 0, 1, 0, 0);
    putf(TOP + 10, 1, 1, 0, 0);
    set_top(TOP);
  }
};

TEST_F(Vu1Quads, SetUpProgram) {
  load(0, QUAD_P0);
  corners(4, 4, 8, 8);
  const Outcome r = run(0);
  EXPECT_EQ(r.pc, 28u);
  EXPECT_EQ(r.steps, 28u);
  // m01, m02, m23, m13, m03
  const f32 mid[5][3] = {{4, 0, 4}, {0, 4, 6}, {4, 8, 8}, {8, 4, 6}, {4, 4, 6}};
  for (int k = 0; k < 5; ++k)
    for (int l = 0; l < 3; ++l) EXPECT_EQ(vf(7 + k, l), mid[k][l]) << k << l;
  EXPECT_EQ(vf(1, 0), 4095.0f);
  EXPECT_EQ(vf(1, 1), 4095.0f);
  EXPECT_EQ(vf(2, 0), 128.0f);
  EXPECT_EQ(vi(VU_REG_I), f32_bits(0.5f));
  EXPECT_EQ(vi(2), 0x8000u);
  for (int reg = 12; reg <= 20; ++reg) {
    EXPECT_EQ(vf(reg, 2), 1.0f) << reg;
    EXPECT_EQ(vf(reg, 3), 1.0f) << reg;
  }
}

TEST_F(Vu1Quads, FirstVerticesOfABatch) {
  load(0, QUAD_P0);
  corners(4, 4, 8, 8);
  struct Case {
    const char* what;
    Qword row_z;  // matrix row of z (x, y and added rows fixed)
    Qword vf27;   // p0: x, y clamped, z as an integer, w
    bool zero_w;
  };
  const u32 F0 = f32_bits(0), F2 = f32_bits(2), F50 = f32_bits(50), F4095 = f32_bits(4095);
  const Case cases[] = {
      {"plain", fq(0, 0, 1, 0.5f), {F0, F50, 2, F2}, false},
      {"z beyond the integer range", fq(0, 0, 1e10f, 0.5f), {F0, F50, 0x7fffffff, F2}, false},
      {"z below it", fq(0, 0, -1e10f, 0.5f), {F0, F50, 0x80000000, F2}, false},
      {"zero w", fq(0, 0, 1, 0), {F0, F4095, 0x7fffffff, F0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(0);
    batch(fq(1000, 0, 0, 0), fq(0, 1000, 0, 0), c.row_z, fq(-500, 100, 0, 0));
    const Outcome r = resume();
    EXPECT_EQ(r.pc, 66u);  // ran on into 64 (not loaded here)
    EXPECT_EQ(vi(4), TOP + OFFSET);  // the header's x read twice
    EXPECT_EQ(vi(5), BLOCK);
    EXPECT_EQ(vi(3), TOP + 11);
    EXPECT_EQ(vi(6), 0u);
    EXPECT_EQ(qword(TOP + OFFSET), qword(TOP + 1));  // the tag, copied before vf21 was reloaded
    EXPECT_EQ(vf_bits(27), c.vf27);
    EXPECT_EQ(vf_bits(25), ints(128, 64, 256, 32));  // colour x 128 as integers
    EXPECT_EQ(vi(VU_REG_STATUS) & STATUS_D_STICKY, c.zero_w ? STATUS_D_STICKY : 0u);
    if (c.zero_w) {
      EXPECT_EQ(vf(28, 0), -FLT_MAX_F);  // unclamped, but limited to the largest float
      EXPECT_EQ(vf(28, 1), FLT_MAX_F);
      continue;
    }
    // p0 = (-500, 100, ., 2) and m02 = (-500, 4100, ., 3) before the division
    EXPECT_EQ(vf(28, 0), -250.0f);
    EXPECT_EQ(vf(28, 1), 50.0f);
    EXPECT_EQ(vf_bits(29), fq(0.125f, 0.25f, 0.5f, 0.5f));  // (s0, t0, 1, 1) / w of p0
    const f32 third = 1.0f / 3.0f;
    EXPECT_EQ(vf(26, 0), -500 * third);
    EXPECT_EQ(vf(26, 1), 4100 * third);
    EXPECT_EQ(vf(26, 3), 3.0f);
    EXPECT_EQ(vi(VU_REG_Q), f32_bits(third));
    // fcset 0, then the judgements of p0 and m02: x < -3, y > 3, and z beyond +-3
    const u32 judged = c.row_z[2] == f32_bits(-1e10f) ? 0x26u : 0x16u;
    EXPECT_EQ(vi(VU_REG_CLIP), (judged << 6) | judged);
    const f32 diffs[5][2] = {{0, 1}, {-0.25f, 0.5f}, {1, 0}, {0.75f, 0.5f}, {0.75f, -0.5f}};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(vf(16 + k, 0), diffs[k][0]) << k;
      EXPECT_EQ(vf(16 + k, 1), diffs[k][1]) << k;
    }
  }
}

TEST_F(Vu1Quads, BlockVerticesAndKickWords) {
  load(0, QUAD_P0);
  load(1, QUAD_P1);
  load(2, QUAD_P2);
  corners(0, 0, 0, 0);
  // grid point of each vertex: x, y and texture coordinates
  // (texture coordinates of the corners: p0 (0.25, 0.5), p1 (1, 0), p2 (0, 1), p3 (1, 1))
  const f32 grid[12][4] = {{0, 0, 0.25f, 0.5f},    {0, 4, 0.125f, 0.75f}, {4, 0, 0.625f, 0.25f},
                           {4, 4, 0.625f, 0.75f},  {8, 0, 1, 0},          {8, 4, 1, 0.5f},
                           {0, 4, 0.125f, 0.75f},  {0, 8, 0, 1},          {4, 4, 0.625f, 0.75f},
                           {4, 8, 0.5f, 1},        {8, 4, 1, 0.5f},       {8, 8, 1, 1}};
  struct Case {
    const char* what;
    f32 zx, zy, z0;  // screen z = z0 + zx * x + zy * y; the clip bound is 3
    u32 vi02;
    u32 kick[10];  // w word of vertices 0 to 9
  };
  // 0x7fff draws; KICK_OFF skips the triangle; a strip start (vi02 0x8000) has both bits
  const u32 D = 0x7fff, K = KICK_OFF, S = 0xffffffff;
  const Case cases[] = {
      {"all inside, strip starts", 0, 0, 0, 0x8000, {S, S, D, D, D, D, S, S, D, D}},
      {"p0 beyond", -0.5f, -0.5f, 4, 0, {K, K, K, D, D, D, D, D, D, D}},
      {"p1 beyond", 0.5f, -0.5f, 0, 0, {D, D, D, D, K, K, K, D, D, D}},
      {"p1 beyond, strip starts", 0.5f, -0.5f, 0, 0x8000, {S, S, D, D, K, K, K, S, D, D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(0);
    vi(2) = c.vi02;
    // x: 500 x - 1000 (p0 clamps to 0), y: 600 y (y = 8 clamps to 4095), w = 1 + x / 8 + y / 16,
    // different for any two vertices in a row, so each division shows whose w it used
    batch(fq(500, 0, c.zx, 0.125f), fq(0, 600, c.zy, 0.0625f), fq(0, 0, 1, 0),
          fq(-1000, 0, c.z0, 1));
    const Outcome r = resume();
    EXPECT_EQ(r.pc, 194u);  // ran on into 192 (not loaded here)
    EXPECT_EQ(vi(5), BLOCK + 36);
    EXPECT_EQ(vi(6), 12u);
    for (u32 k = 0; k < 12; ++k) EXPECT_EQ(qword(BLOCK + 3 * k + 1), ints(128, 64, 256, 32)) << k;
    for (u32 k = 0; k < 10; ++k) {
      const f32 q = 1.0f / (1 + grid[k][0] / 8 + grid[k][1] / 16);
      const f32 x = std::min(std::max((500 * grid[k][0] - 1000) * q, 0.0f), 4095.0f);
      const f32 y = std::min(600 * grid[k][1] * q, 4095.0f);
      const s32 z = s32((c.z0 + c.zx * grid[k][0] + c.zy * grid[k][1]) * q);
      EXPECT_EQ(qword(BLOCK + 3 * k), fq(grid[k][2] * q, grid[k][3] * q, q, q)) << k;
      const Qword screen = ints(u32(s32(x * 16)), u32(s32(y * 16)), u32(z), c.kick[k]);
      EXPECT_EQ(qword(BLOCK + 3 * k + 2), screen) << k;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Segment quads projected onto a plane

class Vu1Segments : public Vu1Program {
 protected:
  static constexpr u32 TOP = 300, ITOP = 100;
  void SetUp() override {
    Vu1Program::SetUp();
    putf(1, 1, 0, 0, 0);  // matrix: identity
    putf(2, 0, 1, 0, 0);
    putf(3, 0, 0, 1, 0);
    putf(4, 0, 0, 0, 1);
    putf(9, 0, 0, 0, 0);    // centre C
    putf(10, 0, 0, 0, 2);   // plane z = 2
    putf(12, 0, 0, 100, 0);  // depth base
    set_top(TOP, ITOP);
  }
  void segments(std::initializer_list<std::array<f32, 6>> list) {
    u32 at = TOP + 1;
    for (const auto& s : list) {
      putf(at++, s[0], s[1], s[2], 0);
      putf(at++, s[3], s[4], s[5], 0);
    }
  }
  static u32 record(u32 j) { return TOP + ITOP + 1 + 5 * j; }
};

TEST_F(Vu1Segments, EntryTableSetUpAndRegisterLoad) {
  load(0, SEGMENT_P0);
  const u32 jumps[][2] = {{5, 213}, {8, 736}, {11, 923}, {14, 1161}, {17, 1721}, {20, 1721}};
  for (const auto& j : jumps) {
    SCOPED_TRACE(j[0]);
    const Outcome r = run(j[0]);
    EXPECT_EQ(r.pc, j[1] + 2);
    EXPECT_EQ(r.steps, 5u);
    EXPECT_EQ(vi(1), j[1]);
  }
  put(0, 7, 8, 9, 10);
  Outcome r = run(0);
  EXPECT_EQ(r.pc, 27u);
  EXPECT_EQ(vf_bits(31), fq(1, 1, 1, 1));
  EXPECT_EQ(vi(1), 32768u);
  EXPECT_EQ(qword(0), ints(0x8000, 8, 9, 10));
  r = resume();  // the register load, as a start at 2 does
  EXPECT_EQ(r.pc, 36u);
  EXPECT_EQ(vi(1), 32u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(vf_bits(1 + k), qword(1 + k)) << k;
  r = run(2);
  EXPECT_EQ(r.pc, 36u);
  EXPECT_EQ(r.steps, 12u);
  EXPECT_EQ(vf(6, 2), 100.0f);
}

TEST_F(Vu1Segments, FirstSegmentOnPage0) {
  load(0, SEGMENT_P0);
  struct Case {
    f32 az;
    Qword vf15;  // M(A'), A' the first point projected onto the plane
    bool divides_by_zero;
  } cases[] = {{0.5f, fq(4, 8, 2, 1), false},                          // A' = 4 A
               {2.0f, fq(1, 2, 2, 1), false},                          // A on the plane
               {0.0f, fq(FLT_MAX_F, FLT_MAX_F, 0, 1), true}};           // A.z = C.z
  for (const Case& c : cases) {
    SCOPED_TRACE(c.az);
    set_top(1020, 10);  // the copy lands at 1030, wrapped to 6
    put(1020, 0x8001, 1, 2, 3);
    putf(1021, 1, 2, c.az, 0);
    putf(1022, 3, 1, 0.5f, 0);
    run(2);
    const Outcome r = resume();
    EXPECT_EQ(r.pc, 66u);  // ran on into 64 (not loaded here)
    EXPECT_EQ(qword(6), ints(0x8001, 1, 2, 3));
    EXPECT_EQ(vi(2), 1020u);
    EXPECT_EQ(vi(3), 10u);
    EXPECT_EQ(vi(4), 1021u);
    EXPECT_EQ(vi(5), 1036u);
    EXPECT_EQ(vi(6), 0x8001u);
    EXPECT_EQ(vi(7), 32767u);
    EXPECT_EQ(vi(8), 32767u);
    EXPECT_EQ(vf_bits(15), c.vf15);
    EXPECT_EQ(vf_bits(14), fq(3, 1, 0.5f, 1));        // M(B), its division still pending
    EXPECT_EQ(vf(16, 0), 12.0f);                      // B' = 4 B
    EXPECT_EQ(vf(16, 2), 2.0f);
    EXPECT_EQ(vf_bits(8), fq(1, 2, c.az, 1));         // M(A) divided by its w
    EXPECT_EQ(vi(VU_REG_STATUS) & STATUS_D_STICKY, c.divides_by_zero ? STATUS_D_STICKY : 0u);
  }
}

TEST_F(Vu1Segments, RecordsAndFacingWords) {
  load(0, SEGMENT_P0);
  load(1, SEGMENT_P1);
  load(2, SEGMENT_P2);
  const u32 AB = KICK_OFF;
  // seg0 faces one way, seg1 the other, seg2 has A on the plane and a zero cross product
  const std::vector<Qword> expected[3] = {
      {ints(0x10, 0x10, 0x10, 0x10), ints(16, 32, 1592, AB), ints(48, 16, 1592, AB),
       ints(64, 128, 1568, 0), ints(192, 64, 1568, 0)},
      {ints(0xfff0, 0xfff0, 0xfff0, 0xfff0), ints(48, 16, 1592, AB), ints(16, 32, 1592, AB),
       ints(192, 64, 1568, 0), ints(64, 128, 1568, 0)},
      {ints(0x10, 0x10, 0x10, 0x10), ints(80, 80, 1568, AB), ints(96, 80, 1584, AB),
       ints(80, 80, 1568, 0), ints(192, 160, 1568, 0)}};
  struct Case {
    u32 n;
    bool flags;
    u32 end;
  } cases[] = {{3, false, 211}, {3, true, 211}, {2, false, 211}, {1, false, 194}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n * 10 + c.flags);
    fill(ITOP + TOP, 20, 0x33330000);
    flags_on(c.flags);
    segments({{1, 2, 0.5f, 3, 1, 0.5f}, {3, 1, 0.5f, 1, 2, 0.5f}, {5, 5, 2, 6, 5, 1}});
    put(TOP, 0xabcd8000 | c.n, 0, 0, 0);  // the count is the low 15 bits
    run(2);
    const Outcome r = resume();
    EXPECT_EQ(r.pc, c.end);  // 209 after the drain, or 192 for a single segment
    // the copy of the first input quadword
    EXPECT_EQ(qword(TOP + ITOP), ints(0xabcd8000 | c.n, 0, 0, 0));
    if (c.n == 1) {
      // only vertex A is stored here; the rest of the record is left to page 3
      EXPECT_EQ(qword(record(0) + 1), expected[0][1]);
      EXPECT_EQ(qword(record(0) + 2), filled(3, 0x33330000));
      continue;
    }
    for (u32 j = 0; j < c.n; ++j)
      for (u32 q = 0; q < 5; ++q) EXPECT_EQ(qword(record(j) + q), expected[j][q]) << j << q;
    EXPECT_EQ(qword(record(c.n)), filled(1 + 5 * c.n, 0x33330000));
  }
}

// With a w that differs for every point each divide shows whose quotient it used.
TEST_F(Vu1Segments, PerspectiveDividesUseTheirOwnQuotients) {
  load(0, SEGMENT_P0);
  load(1, SEGMENT_P1);
  load(2, SEGMENT_P2);
  putf(1, 1, 0, 0, 0.125f);  // w = 1 + x / 8 + y / 16
  putf(2, 0, 1, 0, 0.0625f);
  const f32 points[3][4][3] = {// A, B, A', B' of each segment (A' and B' on the plane z = 2)
                               {{1, 2, 0.5f}, {3, 1, 0.5f}, {4, 8, 2}, {12, 4, 2}},
                               {{3, 1, 0.5f}, {1, 2, 0.5f}, {12, 4, 2}, {4, 8, 2}},
                               {{5, 5, 2}, {6, 5, 1}, {5, 5, 2}, {12, 10, 2}}};
  const u32 facing[3] = {0x10, 0xfff0, 0x10};
  auto screen = [](const f32 p[3], u32 w_word) {
    const f32 q = 1.0f / (1 + p[1] / 16 + p[0] / 8);
    const s32 z = s32((100 - p[2] * q) * 16);
    return ints(u32(s32(p[0] * q * 16)), u32(s32(p[1] * q * 16)), u32(z), w_word);
  };
  segments({{1, 2, 0.5f, 3, 1, 0.5f}, {3, 1, 0.5f, 1, 2, 0.5f}, {5, 5, 2, 6, 5, 1}});
  put(TOP, 3, 0, 0, 0);
  run(2);
  EXPECT_EQ(resume().pc, 211u);
  for (u32 j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(qword(record(j)), ints(facing[j], facing[j], facing[j], facing[j]));
    for (u32 v = 0; v < 4; ++v) {
      EXPECT_EQ(qword(record(j) + 1 + v), screen(points[j][v], v < 2 ? KICK_OFF : 0)) << v;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Two-corner elements: set-up and screen tests, clipping, strip split

class Vu1Corners : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    putf(0, 1, 0, 0, 0);
    putf(1, 0, 1, 0, 0);
    putf(2, 0, 0, 1, 0);
    putf(3, 0, 0, 0, 1);
    putf(4, -1, -1, 0, 0);          // corner offsets
    putf(5, 1, 1, 0, 0);
    put(6, 10, 100, 20, 200);       // bounds as integers
    putf(7, 0, 0, 0, 0.5f);         // w threshold
  }
};

TEST_F(Vu1Corners, SetUpProgram) {
  load(0, CORNER_P0);
  const Outcome r = run(0);
  EXPECT_EQ(r.pc, 20u);
  EXPECT_EQ(r.steps, 20u);
  const u32 vis[] = {0, 32767, 32768, 16, 128, 64};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(vi(k), vis[k]) << k;
  EXPECT_EQ(vi(VU_REG_I), f32_bits(0.015625f));
  EXPECT_EQ(vf(2, 0), 64.0f);
  EXPECT_EQ(vf(3, 1), 0.015625f);
  EXPECT_EQ(vf(1, 2), 1.0f);
  EXPECT_EQ(vf_bits(11), fq(10, 100, 20, 200));
  EXPECT_EQ(vf(13, 0), 100.0f);
  EXPECT_EQ(vf(12, 1), 20.0f);
  EXPECT_EQ(vf(14, 1), 200.0f);
  EXPECT_EQ(vf(10, 3), 0.5f);
}

TEST_F(Vu1Corners, ElementScreenTests) {
  load(0, CORNER_P0);
  constexpr u32 TOP = 1020;  // the header copy at TOP + 16 wraps to 12
  struct Case {
    const char* what;
    u32 header;
    f32 px, s, h;
    u32 end;  // 66: on into page 1; 76: towards 74; 181: towards 179
    u32 vi09;
  } cases[] = {
      {"passes, first corner outside the bound", 0x8003, 5, 1, 0.5f, 66, 2},
      {"first corner on the bound", 0x8003, 11, 1, 0.5f, 66, 2},
      {"corners equal in x", 0x8000, 5, 0, 0.5f, 66, 0xffff},
      {"first corner inside the bound", 0x8003, 20, 1, 0.5f, 76, 2},
      {"w below the threshold", 0x8003, 5, 1, 2.0f, 181, 2},
      {"corners in the wrong order", 0x8003, 5, -1, 0.5f, 181, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putf(7, 0, 0, 0, c.h);
    run(0);
    set_top(TOP);
    put(TOP, c.header, 1, 2, 3);
    putf(TOP + 1, 1.5f, -2.5f, 3, 4);
    putf(TOP + 2, 0.125f, 0.25f, 0.375f, 0.5f);
    putf(TOP + 3, c.px, 50, 0, c.s);
    const Outcome r = resume();
    EXPECT_EQ(r.pc, c.end);
    EXPECT_EQ(qword(12), ints(c.header, 1, 2, 3));
    EXPECT_EQ(vi(6), TOP + 4);
    EXPECT_EQ(vi(7), TOP + 17);
    EXPECT_EQ(vi(8), TOP + 16);
    EXPECT_EQ(vi(9), c.vi09);
    EXPECT_EQ(vf_bits(10)[0], f32_bits(c.px - c.s));  // C1'
    EXPECT_EQ(vf_bits(18)[0], f32_bits(c.px + c.s));  // C2', divided also on the early exit
    EXPECT_EQ(vf_bits(16)[0], f32_bits(0.375f));
    EXPECT_EQ(vf_bits(16)[1], f32_bits(0.5f));
    if (c.end == 181) continue;
    EXPECT_EQ(vf_bits(17), ints(1, u32(-2), 3, 4));
    EXPECT_EQ(vf_bits(15), fq(0.125f, 0.25f, 1, 0.5f));
    EXPECT_EQ(vf_bits(16), fq(0.375f, 0.5f, 1, 0.5f));
    EXPECT_EQ(vf(1, 0), 10 - (c.px - c.s));
    if (c.end == 66) {
      EXPECT_EQ(vi(11), 32752u);
      EXPECT_EQ(vi(12), 0u);
    }
  }
}

TEST_F(Vu1Corners, SegmentClipping) {
  load(1, CORNER_P1);
  struct Case {
    const char* what;
    u32 start, mac;
    f32 d;                 // vf01.x, the distance of page 0's test
    f32 a[2], b[2];        // end points (x, y)
    u32 end;               // 181: towards 179; 136: towards 134; 130: on into 128
    f32 a_out[2], b_out[2], ca_out[2], cb_out[2];
  } cases[] = {
      {"both outside the lower x bound", 64, 0, 0, {0, 5}, {8, 5},
       181, {0, 5}, {8, 5}, {100, 7}, {200, 9}},
      {"A clipped to the lower x bound", 64, 0x80, 2, {0, 5}, {8, 5},
       136, {2, 5}, {8, 5}, {125, 7}, {200, 9}},
      {"B clipped to the upper x bound", 74, 0, 0, {2, 5}, {34, 5},
       136, {2, 5}, {20, 5}, {100, 7}, {156.25f, 9}},
      {"both beyond the upper x bound", 74, 0, 0, {25, 5}, {30, 5},
       181, {25, 5}, {30, 5}, {100, 7}, {200, 9}},
      {"B on the upper x bound is inside", 74, 0, 0, {2, 5}, {20, 5},
       136, {2, 5}, {20, 5}, {100, 7}, {200, 9}},
      {"A on the lower y bound moves by 0", 74, 0, 0, {2, 0}, {4, 8},
       136, {2, 0}, {4, 8}, {100, 7}, {200, 9}},
      {"both below the lower y bound", 74, 0, 0, {2, -5}, {4, -3},
       181, {2, -5}, {4, -3}, {100, 7}, {200, 9}},
      {"B beyond the upper y bound", 74, 0, 0, {2, 5}, {4, 25},
       130, {2, 5}, {4, 25}, {100, 7}, {200, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vi(4) = 0x80;
    vi(5) = 0x40;
    vi(12) = 0x5555;
    vi(VU_REG_MAC) = c.mac;
    set_vf(13, 20, 0, 0, 0);  // upper x
    set_vf(12, 0, 0, 0, 0);   // lower y
    set_vf(14, 0, 20, 0, 0);  // upper y
    set_vf(1, c.d, 0, 0, 0);
    set_vf(10, c.a[0], c.a[1], 0, 0);
    set_vf(18, c.b[0], c.b[1], 0, 0);
    set_vf(15, 100, 7, 0, 0);
    set_vf(16, 200, 9, 0, 0);
    const Outcome r = run(c.start);
    EXPECT_EQ(r.pc, c.end);
    const f32* want[4] = {c.a_out, c.b_out, c.ca_out, c.cb_out};
    const int regs[4] = {10, 18, 15, 16};
    for (int k = 0; k < 4; ++k)
      for (int l = 0; l < 2; ++l) EXPECT_EQ(vf(regs[k], l), want[k][l]) << regs[k] << l;
    if (c.end == 130) {
      EXPECT_EQ(vf(1, 1), -5.0f);  // the distance for the clip on page 2
    }
    if (c.start == 64 && c.end == 181) {
      EXPECT_EQ(vi(12), 0u);
    }
  }
}

// The strip split shared by the ribbon program's and the two-corner program's page 2: entered
// at 132 (the end points given) or at 128 (B first moved along y by the division of page 1's
// clip).
TEST_F(Vu1Corners, StripSplitAndPacketKick) {
  struct Case {
    u64 hash;
    u32 start;
    f32 ax, bx;
    u32 pieces;
    u32 more_quads;  // vi09: above 0 goes back to 28 without a kick
  } cases[] = {{RIBBON_P2, 132, 8, 40, 3, 0}, {CORNER_P2, 128, 8, 40, 3, 0},
               {RIBBON_P2, 132, 20, 30, 1, 0}, {CORNER_P2, 128, 20, 30, 1, 0},
               {CORNER_P2, 128, 8, 40, 3, 1}};
  const Qword head = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hash == RIBBON_P2 ? "ribbon page" : "corner page");
    SCOPED_TRACE(c.pieces * 10 + c.more_quads);
    load(2, c.hash);
    kicks.clear();
    put(600, 0xffff0000, 0x50000000, 0, 0);  // the tag: packed, 5 registers
    fill(601, 20, 0x77770000);
    // B.y and its attribute's y reach 6 and 4 on both entries
    if (c.start == 132) {
      set_vf(1, 0, -4, 0, 0);
      set_vf(2, 16, -3, 0, 0);
    } else {
      set_vf(1, 0, -4, 0, 0);
      set_vf(2, 16, 0, 0, 0);
    }
    set_vf(3, 0, 1.0f / 16, 0, 0);
    set_vf(10, c.ax, 2, 3, 0);
    set_vf(18, c.bx, 10, 5, 0);
    set_vf(15, 100, 1, 2, 3);
    set_vf(16, 164, 7, 5, 6);
    std::memcpy(vu1_vf[17], head.data(), 16);
    vi(2) = 0x8000;
    vi(11) = 0x1234;
    vi(7) = 601;
    vi(8) = 600;
    vi(9) = c.more_quads;
    vi(10) = 0;
    const Outcome r = run(c.start);
    EXPECT_EQ(r.pc, c.more_quads ? 30u : 20u);  // 28 or 18 on page 0 (not loaded here)
    EXPECT_EQ(vf(18, 1), 6.0f);
    EXPECT_EQ(vf(16, 1), 4.0f);
    EXPECT_EQ(vi(10), c.pieces);
    EXPECT_EQ(vi(7), 601 + 5 * c.pieces);
    std::vector<Qword> groups;
    if (c.pieces == 1) {
      groups = {head, fq(100, 1, 2, 3), ints(320, 32, 48, KICK_OFF), fq(164, 4, 5, 6),
                ints(480, 96, 80, 0x1234)};
    } else {
      groups = {head, fq(100, 1, 2, 3), ints(128, 32, 48, KICK_OFF),
                fq(116, 4, 5, 6), ints(256, 96, 48, 0),
                head, fq(116, 1, 2, 3), ints(256, 32, 48, KICK_OFF),
                fq(148, 4, 5, 6), ints(512, 96, 48, 0),
                head, fq(148, 1, 2, 3), ints(512, 32, 48, KICK_OFF),
                fq(164, 4, 5, 6), ints(640, 96, 80, 0x1234)};
    }
    for (u32 q = 0; q < groups.size(); ++q) EXPECT_EQ(qword(601 + q), groups[q]) << q;
    if (c.more_quads) {
      EXPECT_TRUE(kicks.empty());
      EXPECT_EQ(qword(600), ints(0xffff0000, 0x50000000, 0, 0));
      continue;
    }
    // the group count with vi02 in the tag's x word, upper half cleared; one kick of the packet
    EXPECT_EQ(qword(600), ints(0x8000 | c.pieces, 0x50000000, 0, 0));
    ASSERT_EQ(kicks.size(), 1u);
    std::vector<u32> packet = {0x8000 | c.pieces, 0x50000000, 0, 0};
    for (const Qword& g : groups) packet.insert(packet.end(), g.begin(), g.end());
    EXPECT_EQ(kicks[0], packet);
  }
}

TEST_F(Vu1Corners, DrawingDisableWordFromClipFlags) {
  const u64 pages[] = {RIBBON_P2, CORNER_P2};
  const u32 cases[][2] = {{0, 0x7fff},     {0x10, KICK_OFF},  {0x400, KICK_OFF},
                          {0x10000, KICK_OFF}, {0x20, 0x7fff}, {0x1, 0x7fff}};
  for (u64 page : pages) {
    load(2, page);
    for (const auto& c : cases) {
      SCOPED_TRACE(c[0]);
      vi(VU_REG_CLIP) = c[0];
      vi(1) = 0x2222;
      set_vf(1, 4095, 4095, 0, 0);
      set_vf(19, 5000, 10, 0, 0);
      set_vf(15, -3, 6000, 0, 0);
      set_vf(21, 0, 0, 7.9f, 0);
      const Outcome r = run(186);
      EXPECT_EQ(r.pc, 194u);  // on into 192 (not loaded here)
      EXPECT_EQ(vfw(21, 3), c[1]);
      EXPECT_EQ(vfw(21, 2), 7u);
      EXPECT_EQ(vf_bits(23), ints(65520, 160, vfw(23, 2), 0x2222));
      EXPECT_EQ(vf(15, 0), -3.0f);
      EXPECT_EQ(vf(15, 1), 4095.0f);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Header decode, routine chains and the four-matrix blend

class Vu1Headers : public Vu1Program {
 protected:
  static constexpr u32 IN = 1000, ITOP = 100;  // the output tag at 1100 wraps to 76
  void vectors() {
    putf(16, 1, 2, 3, 0);
    putf(17, 4, 5, 6, 0);
    putf(18, 7, 8, 9, 0);
    putf(19, 10, 11, 12, 0);
    putf(20, 0.5f, 1, 2, 0);
  }
};

TEST_F(Vu1Headers, EntryStubs) {
  load(0, HEADER_P0);
  put(0, 1, 2, 3, 4);
  Outcome r = run(0);
  EXPECT_EQ(r.pc, 12u);
  EXPECT_EQ(r.steps, 6u);
  EXPECT_EQ(vf_bits(31), fq(1, 1, 1, 1));
  EXPECT_EQ(qword(0), ints(0x8000, 2, 3, 4));
  r = run(5);
  EXPECT_EQ(r.pc, 801u);
  EXPECT_EQ(vi(1), 799u);
  EXPECT_EQ(run(2).pc, 63u);  // the set-up, through the jump to 12
}

TEST_F(Vu1Headers, DispatchSelection) {
  load(0, HEADER_P0);
  vectors();
  const u32 cases[][2] = {{0, 91},         {0x4000, 91}, {0x8000, 91},  {1, 107},      {0x4001, 99},
                          {2, 121},        {0x4002, 114}, {3, 135},     {0x4003, 128}, {16383, 135},
                          {0x7fff, 128},   {0xc001, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    put(11, 5, 6, 7, 0);
    put(12, 8, c[0], 9, 10);
    const Outcome r = run(12);
    EXPECT_EQ(r.pc, 63u);
    EXPECT_EQ(qword(11), ints(5, 6, 7, 1));  // marked as computed
    EXPECT_EQ(qword(12), ints(8, c[1], 9, 10));
  }
  EXPECT_EQ(vf_bits(1), fq(8388736.0f, 8388736.0f, 8388736.0f, 8388736.0f));
  const f32 scaled[4][3] = {
      {128, 256, 384}, {512, 640, 768}, {896, 1024, 1152}, {1280, 1408, 1536}};
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l < 3; ++l) EXPECT_EQ(vf(2 + k, l), scaled[k][l]) << k << l;
  EXPECT_EQ(vf(6, 0), 8388672.0f);  // 128 x data 20 + 2^23
  EXPECT_EQ(vf(6, 1), 8388736.0f);
  EXPECT_EQ(vf(6, 2), 8388864.0f);
  EXPECT_EQ(vf_bits(7), fq(1, 2, 3, 8388736.0f));
  EXPECT_EQ(vi(VU_REG_I), f32_bits(8388608.0f));

  // Marked already: the vectors are computed again, the index stays.
  put(12, 8, 2, 9, 10);
  const Outcome again = run(12);
  EXPECT_EQ(again.pc, 63u);
  EXPECT_EQ(again.steps, 15u);
  EXPECT_EQ(word(12, 1), 2u);
}

class Vu1HeaderChains : public Vu1Headers {
 protected:
  void SetUp() override {
    Vu1Headers::SetUp();
    load(0, HEADER_P0);
    load(1, HEADER_P1);
    set_top(IN, ITOP);
    put(11, 0, 0x1111, 0x2222, 0x3333);
    put(23, 0, 0, 0x4444, 0x5555);
  }
};

TEST_F(Vu1HeaderChains, DecodeAndDispatch) {
  for (u32 at : {140u, 182u, 225u, 278u, 332u, 445u}) subroutine(at);
  struct Case {
    u32 hy, hw, index;
    std::vector<std::pair<u32, u32>> calls;
    u32 vi09, vi11, vi07;
  } cases[] = {
      {0x8000, 0x302, 91, {{140, 93}, {225, 95}, {445, 97}}, 2, 3, 255},
      {0, 0x302, 99, {{182, 101}, {225, 103}, {445, 105}}, 2, 3, 255},
      {0, 0x302, 107, {{225, 110}, {445, 112}}, 5, 3, 255},
      {0, 0xff01, 114, {{278, 117}, {445, 119}}, 1, 0xff, 0x100},
      {0, 0x302, 121, {{332, 124}, {445, 126}}, 2, 3, 5},
      {0x4000, 0x302, 91, {}, 0x4000, 0, 0},  // early branch to 525 after the tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index + c.hy);
    vi(14) = 0;
    vi(11) = 0;
    put(12, 0, c.index, 0, 0);
    put(IN, 0xabcd8005, c.hy, 0x1234, c.hw);
    const Outcome r = run(63);
    EXPECT_EQ(r.pc, 527u);  // 525 (not loaded here)
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(qword(76), ints(0xabcd8005, 0x1111, 0x2222, 0x3333));
    EXPECT_EQ(vi(4), IN + ITOP + 1);
    EXPECT_EQ(vi(1), IN + 1);
    EXPECT_EQ(vi(3), IN + 1);
    EXPECT_EQ(vi(6), IN + 127);
    EXPECT_EQ(vi(2), ITOP);
    EXPECT_EQ(vi(5), 5u);
    EXPECT_EQ(vi(8), 0x34u);
    EXPECT_EQ(vi(9), c.vi09);
    if (c.hy == 0x4000) continue;
    EXPECT_EQ(vi(10), 0x12u);
    EXPECT_EQ(vi(11), c.vi11);
    EXPECT_EQ(vi(7), c.vi07);
    EXPECT_EQ(vi(12), c.index);
    EXPECT_EQ(vf_bits(10), ints(0xabcd8005, 0x1111, 0x4444, 0x5555));
    EXPECT_EQ(vi(VU_REG_I), f32_bits(0.00390625f));
  }
}

TEST_F(Vu1HeaderChains, ChainsOfPage2) {
  load(2, HEADER_P2);
  for (u32 at : {373u, 415u, 484u}) subroutine(at);
  struct Case {
    u32 index;
    std::vector<std::pair<u32, u32>> calls;
    u32 vi08;
  } cases[] = {{128, {{373, 131}, {484, 133}}, 0x34}, {135, {{415, 138}}, 0x34 + 0x12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    vi(14) = 0;
    put(12, 0, c.index, 0, 0);
    put(IN, 5, 0, 0x1234, 0x302);
    EXPECT_EQ(run(63).pc, 527u);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(vi(7), 5u);  // vi11 + vi09
    EXPECT_EQ(vi(8), c.vi08);
  }
}

class Vu1Blend : public Vu1Headers {
 protected:
  static constexpr u32 BASE = 200;
  void SetUp() override {
    Vu1Headers::SetUp();
    load(2, HEADER_P2);
    vertices();
  }
  void vertices() {
    // matrix 0 (index 0): a quarter turn about z; matrices 1 to 3 (4, 8, 12): translations
    putf(40, 0, 1, 0, 0);
    putf(41, -1, 0, 0, 0);
    putf(42, 0, 0, 1, 0);
    putf(43, 0, 0, 0, 1);
    for (int k = 1; k < 4; ++k) {
      putf(40 + 4 * k, 1, 0, 0, 0);
      putf(41 + 4 * k, 0, 1, 0, 0);
      putf(42 + 4 * k, 0, 0, 1, 0);
      putf(43 + 4 * k, 8.0f * k, 16.0f * k, 32.0f * k, 1);
    }
    // vertex 0: weights 0.5, 0.25, 0.125 (so 0.125 for matrix 3); vertex 1: 0.5 each (-0.5)
    put(BASE, 1, 2, 3, 0x7fc01234);
    put(BASE + 1, 4096, u32(-2048), 2048, 1024);
    put(BASE + 2, 5, 0, 7, 512);
    put(BASE + 3, 0, 4, 8, 12);
    put(BASE + 4, 1, 2, 3, 0);
    put(BASE + 5, 0, 0, 2048, 2048);
    put(BASE + 6, 0, 0, 0, 2048);
    put(BASE + 7, 0, 4, 8, 12);
    vi(15) = 600;
    vi(1) = vi(3) = BASE;  // in place, as the chain at 91 calls it
  }
};

TEST_F(Vu1Blend, FourMatrixVertexBlend) {
  // per vertex: blended position; (a, b, weight 0, input w bits); normal by matrix 0
  const std::vector<Qword> out = {
      fq(6.5f, 15.5f, 31, 1), {f32_bits(1), f32_bits(-0.5f), f32_bits(0.5f), 0x7fc01234},
      fq(0, 5, 7, 0),         fq(-0.5f, 1.5f, 3, 1),
      fq(0, 0, 0.5f, 0),      fq(0, 0, 0, 0)};
  for (u32 count : {0u, 1u, 2u}) {
    SCOPED_TRACE(count);
    vertices();
    set_vf(10, 9, 9, 9, 9);
    const std::vector<Qword> before = snapshot();
    vi(11) = count;
    const Outcome r = run(140);
    EXPECT_EQ(r.pc, 602u);  // returned through vi15 to 600 (not loaded here)
    EXPECT_EQ(vi(11), 0u);
    EXPECT_EQ(vi(1), BASE + 4 * count);
    EXPECT_EQ(vi(3), BASE + 3 * count);
    if (count == 0) {
      EXPECT_EQ(r.steps, 6u);
      EXPECT_EQ(vf_bits(10), fq(9, 9, 9, 9));
      for (u32 q = 0; q < 1024; ++q) ASSERT_EQ(qword(q), before[q]) << q;
      continue;
    }
    for (u32 q = 0; q < 3 * count; ++q) EXPECT_EQ(qword(BASE + q), out[q]) << q;
    EXPECT_EQ(qword(BASE + 3 * count), before[BASE + 3 * count]);
  }
}

TEST_F(Vu1Blend, SecondBlendHead) {
  vi(11) = 0;
  EXPECT_EQ(run(182).pc, 225u);  // no vertices: to 223
  vi(11) = 1;
  EXPECT_EQ(run(182).pc, 194u);  // on into page 3 (not loaded here)
  EXPECT_EQ(vi(13), 12u);
  EXPECT_EQ(vf_bits(14), fq(24, 48, 96, 1));
  EXPECT_EQ(vf_bits(16), fq(0, 0, 1, 0));
  EXPECT_EQ(vf_bits(15), fq(0, 1, 0, 0));
  EXPECT_EQ(vf(7, 0), 1.0f);
  EXPECT_EQ(vf(7, 2), 3.0f);
  EXPECT_EQ(vf(8, 0), 5.0f);
  EXPECT_EQ(vf(8, 2), 7.0f);
  EXPECT_EQ(vf_bits(9), fq(1, -0.5f, 0.5f, 0.25f));
  EXPECT_EQ(vf(1, 3), 0.125f);
}

}  // namespace vu1_geometry_programs
