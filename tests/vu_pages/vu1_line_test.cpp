// The VU1 programs of page image 9973ddfd and the line (segment) program that starts there:
// the triangle-emit tail, the register set-up program, the segment extrusion quad of page 4,
// the quad's trivial reject and clip dispatch of page 5 and the x and y outcode of page 6.
// Code of pages these do not translate is stood in for by small routines or end pairs.
#include <cmath>
#include <gtest/gtest.h>

#include <cfloat>

#include "tests/vu_pages/vu1_program.h"

namespace vu1_line_test {

using namespace vu1_program;

constexpr u64 EMIT_P3 = 0x9973ddfdb9d41cb8, QUAD_P4 = 0xbd377fb8e7d4c45f;
constexpr u64 REJECT_P5 = 0x5baad5cc3168ce00, OUTCODE_P6 = 0xe317feefc9f64e04;
constexpr u32 OUTSIDE = 0xffff8000, INSIDE = 0x00007fff;

// ---- triangle-emit tail (192 to 212) ----

TEST_F(Vu1Program, TriangleTailShadesByFacingAndKicks) {
  load(3, EMIT_P3);
  struct Case {
    f32 newest_y;  // the newest vertex at (0, y, 0): the cross product's z is y
    u32 vi8;
    u32 shade;
  } cases[] = {{1, 32, 100 - 16}, {-1, 32, 100 - 48}, {-1, 0, 100 - 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.newest_y << " " << c.vi8);
    set_vf(8, 0, 0, 0, 1);
    set_vf(10, 1, 0, 0, 1);
    set_vf(7, 0, c.newest_y, 0, 1);
    set_vf(14, 2, 4, 6, 2);
    vu1_vi[VU_REG_Q] = f32_bits(0.5f);  // 1 / vf14.w, as the pages before leave it
    set_vf(16, 1.5f, 2.5f, 3.0f, 0);
    vu1_vf[16][3] = f32_from_bits(0x1234);
    set_vf(6, 0, 0, 4, 0);
    vi(1) = 100;
    vi(8) = c.vi8;
    vi(7) = 5;
    vi(5) = 300;
    vi(2) = 400;
    vi(3) = 10;
    gif_tag(410, 4);
    kicks.clear();
    EXPECT_EQ(run(192).pc, 36u);  // B 34
    expect_qw(295, c.shade, c.shade, c.shade, c.shade, "shade");
    expect_qw(297, 24, 40, 48, 0x1234, "vertex from vf16");
    expect_qw(298, 0, u32(s32(16 * c.newest_y)), 64, 0, "newest vertex, z' = 4 - 0");
    expect_qw(299, 16, 32, 16, 0, "vertex divided by w, z' = 4 - 3");
    EXPECT_EQ(vi(2), 410u);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_EQ(kicks[0].size(), 20u);
  }
}

// ---- register set-up program (213 to 232) ----

TEST_F(Vu1Program, SetUpProgramLoadsTheConstantRegisters) {
  load(3, EMIT_P3);
  for (u32 q = 1; q <= 21; ++q) putf(q, f32(q), f32(q) + 0.25f, f32(q) + 0.5f, f32(q) + 0.75f);
  set_vf(14, -1, -2, -3, -4);
  const Outcome r = run(213);
  EXPECT_EQ(r.pc, 233u);
  EXPECT_EQ(r.steps, 20u);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(vf(r, 1), f32(r) + 0.25f) << r;
  for (int r = 5; r <= 12; ++r) EXPECT_EQ(vf(r, 3), f32(r + 8) + 0.75f) << r;
  EXPECT_EQ(vf(13, 0), 9.0f);
  EXPECT_EQ(vf(13, 2), 9.5f);
  EXPECT_EQ(vf(14, 0), -1.0f);
  EXPECT_EQ(vf(14, 2), 12.5f);
  EXPECT_EQ(vf(14, 3), -4.0f);
  expect_qw(21, 60, 72, f32_bits(21.5f), f32_bits(21.75f));
  EXPECT_EQ(vi(2), 60u);
  EXPECT_EQ(vi(1), 72u);
}

// ---- the line program: start in page 3, one record in page 4 ----

class LineProgram : public Vu1Program {
 protected:
  static constexpr u32 TOP = 600, ITOP = 100;
  void SetUp() override {
    Vu1Program::SetUp();
    load(3, EMIT_P3);
    load(4, QUAD_P4);
    // Screen and clip matrices both the identity (w = 1), reference point 0, plane height
    // 0.75, depth reference 1.0; the set-up program loads them.
    for (u32 base : {1u, 13u}) {
      putf(base + 0, 1, 0, 0, 0);
      putf(base + 1, 0, 1, 0, 0);
      putf(base + 2, 0, 0, 1, 0);
      putf(base + 3, 0, 0, 0, 1);
    }
    putf(9, 0, 0, 0, 0);
    putf(10, 0, 0, 0, 0.75f);
    putf(12, 0, 0, 1.0f, 0);
    run(213);
    vif_state[1].top = TOP;
    vif_state[1].itop = ITOP;
  }
  u32 record(const f32 p0[3], const f32 p1[3], u32 header_x = 0x8001) {
    put(TOP, header_x, 0x10000000, 0, 0);
    putf(TOP + 1, p0[0], p0[1], p0[2], 0);
    putf(TOP + 2, p1[0], p1[1], p1[2], 0);
    return run(233).pc;
  }
  static constexpr u32 OUT = TOP + ITOP;
};

TEST_F(LineProgram, AnUnclippedQuadGoesToPage7) {
  const f32 p0[3] = {0.25f, 0.125f, 0.5f}, p1[3] = {-0.25f, 0.125f, 0.5f};
  EXPECT_EQ(record(p0, p1, 0x8005), 489u);
  expect_qw(OUT, 0x8005, 0x10000000, 0, 0, "header copy");
  // E = P + (P - R) * (h - P.z) / (P.z - R.z): the points projected to the plane z = 0.75.
  expect_qw(OUT + 1, 0xfff0, 0xfff0, 0xfff0, 0xfff0, "facing: a x b has a negative z");
  expect_qw(OUT + 2, 4, 2, 8, OUTSIDE, "P0, z' = 1 - 0.5");
  expect_qw(OUT + 3, u32(-4), 2, 8, OUTSIDE, "P1");
  expect_qw(OUT + 4, 6, 3, 4, INSIDE, "E0");
  expect_qw(OUT + 5, u32(-6), 3, 4, INSIDE, "E1");
  EXPECT_EQ(vi(1), 0u);
  EXPECT_EQ(vi(2), TOP + 3);
  EXPECT_EQ(vi(3), OUT + 6);
  EXPECT_EQ(vi(4), 4u);  // five records in the header, one done
}

TEST_F(LineProgram, AClippedQuadRunsOnIntoPage5) {
  const f32 p0[3] = {0.9f, 0.125f, 0.5f}, p1[3] = {-0.25f, 0.125f, 0.5f};
  EXPECT_EQ(record(p0, p1), 322u);  // E0.x = 1.35 lies beyond x = w
  EXPECT_EQ(word(OUT + 2, 3), OUTSIDE);
  EXPECT_EQ(word(OUT + 3, 3), OUTSIDE);
  EXPECT_EQ(word(OUT + 4, 3), OUTSIDE);
  EXPECT_EQ(word(OUT + 5, 3), OUTSIDE);
  EXPECT_EQ(word(OUT + 4, 0), 21u);  // the record is written in full: 1.35 * 16
  EXPECT_EQ(vi(1), 1u);
  EXPECT_EQ(vi(5), 0x8000u);
  // The clipping flag holds the record's four judgements: E0 beyond +x in bits 6 to 11.
  EXPECT_EQ(vu1_vi[VU_REG_CLIP], 0x000040u);
}

TEST_F(LineProgram, FacingWordOfEachSign) {
  struct Case {
    f32 p0[3], p1[3];
    u32 facing;
  } cases[] = {
      {{-0.25f, 0.125f, 0.5f}, {0.25f, 0.125f, 0.5f}, 0x0010},   // the other way round
      {{0.25f, -0.125f, 0.5f}, {0.25f, -0.125f, 0.5f}, 0xfff0},  // z = -0.0 counts as negative
      {{0.25f, 0.125f, 0.5f}, {0.25f, 0.125f, 0.5f}, 0x0010},    // z = +0.0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p0[0]);
    record(c.p0, c.p1);
    expect_qw(OUT + 1, c.facing, c.facing, c.facing, c.facing);
  }
}

TEST_F(LineProgram, StartHandsThePointsToPage4) {
  for (u32 i = 256; i < 320; ++i) plant(i, VU_LOWER_NOP, op::END_UPPER);
  const f32 p0[3] = {0.25f, 0.5f, 0.5f}, p1[3] = {1, 2, 3};
  putf(9, 0.125f, 0.25f, 0.25f, 0);  // R
  run(213);
  EXPECT_EQ(record(p0, p1, 0x8005), 258u);
  EXPECT_EQ(vi(2), TOP + 1);
  EXPECT_EQ(vi(3), OUT + 1);
  EXPECT_EQ(vi(4), 5u);
  EXPECT_EQ(vi(5), 0x8005u);
  EXPECT_EQ(vi(6), 0x7fffu);
  EXPECT_EQ(vi(1), 0x8000u);
  EXPECT_EQ(vfw(16, 3), OUTSIDE);
  EXPECT_EQ(vfw(17, 3), OUTSIDE);
  EXPECT_EQ(vf(15, 1), 0.75f);
  EXPECT_EQ(vf(18, 0), 0.125f);
  EXPECT_EQ(vf(18, 2), 0.25f);
  EXPECT_EQ(vf(17, 1), 1.75f);
  EXPECT_EQ(vf(24, 0), 0.25f);   // h - P0.z
  EXPECT_EQ(vf(16, 2), -2.25f);  // h - P1.z
  EXPECT_EQ(acc(2), 0.5f);      // vf4 + vf3 * z + vf2 * y, x term still to come
  EXPECT_EQ(acc(3), 1.0f);
  EXPECT_EQ(vu1_vi[VU_REG_Q], f32_bits(4.0f));  // 1 / d0.z
  EXPECT_EQ(vu1_vi[VU_REG_CLIP], 0u);

  // A first point level with the reference point divides by zero: the largest float, and the
  // divide-by-zero status bits.
  const f32 level[3] = {0.25f, 0.5f, 0.25f};
  record(level, p1);
  EXPECT_EQ(vu1_vi[VU_REG_Q], f32_bits(FLT_MAX));
  EXPECT_EQ(vu1_vi[VU_REG_STATUS] & 0x820u, 0x820u);
}

// ---- trivial reject and clip-code dispatch of page 5 (320 to 383) ----

class QuadReject : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(5, REJECT_P5);
    // The near-plane clipping routines of pages 7 and 9: the one at 496 hands back the polygon
    // that qw 500 names (count in x, address in y) and records its argument vi1 in z.
    plant(496, op::ilw(8, 5, 500, 0));
    plant(497, op::ilw(4, 6, 500, 0));
    plant(498, op::isw(2, 1, 500, 0));
    plant(499, op::jr(9));
    plant(500, VU_LOWER_NOP);
    plant(594, op::jr(1));
    plant(595, VU_LOWER_NOP);
    set_vf(18, 1.5f, 0, 0, 1);
    set_vf(19, 2, 0, 0, 1);
    set_vf(20, 3, 0, 0, 1);
    set_vf(21, 4, 0, 0, 1);
    vi(2) = 11;
    vi(3) = 0xfff0;
    vi(4) = 7;
  }
  u32 quad(u32 clip) {
    vu1_vi[VU_REG_CLIP] = clip;
    return run(320).pc;
  }
};

TEST_F(QuadReject, TrivialRejectTests) {
  struct Case {
    u32 clip;
    u32 end;
    u32 vi1;  // after the flag instruction in the delay slot of the taken branch
  } cases[] = {
      {0x820820, 489, 0},  // all four beyond -z: dropped at 321; 322 still runs
      {0xa28a28, 489, 0},  // the same with more bits
      {0x000010, 489, 0},  // one corner beyond +z: dropped at 323
      {0x208208, 489, 0},  // all beyond -y
      {0x104104, 489, 0},  // all beyond +y
      {0x082082, 489, 0},  // all beyond -x
      {0x041041, 489, 1},  // all beyond +x: the last test, 332 is a NOP
      {0x041082, 386, 4},  // beyond -x and +x, not all on one side: the quad goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.clip);
    EXPECT_EQ(quad(c.clip), c.end);
    EXPECT_EQ(vi(1), c.vi1);
  }
}

TEST_F(QuadReject, WithoutNearClippingTheQuadIsReloadedAndJudged) {
  EXPECT_EQ(quad(0), 386u);  // on into page 6 at 384
  EXPECT_EQ(fword(40, 0), 1.5f);
  EXPECT_EQ(fword(41, 0), 2.0f);
  EXPECT_EQ(fword(42, 0), 4.0f);
  EXPECT_EQ(fword(43, 0), 3.0f);
  EXPECT_EQ(vf(21, 0), 1.5f);
  EXPECT_EQ(vf(20, 0), 2.0f);
  EXPECT_EQ(vf(19, 0), 4.0f);
  EXPECT_EQ(vf(18, 0), 3.0f);
  EXPECT_EQ(vi(5), 4u);
  EXPECT_EQ(vi(6), 40u);
  EXPECT_EQ(vi(8), 32u);
  EXPECT_EQ(vi(2), 44u);
  EXPECT_EQ(vfw(14, 0), 0xfffffff0u);  // vi3 saved sign-extended
  EXPECT_EQ(vfw(16, 1), 11u);
  EXPECT_EQ(vfw(17, 2), 7u);
  // The judgement of vf21, (1.5, 0, 0, 1): beyond +x.
  EXPECT_EQ(vu1_vi[VU_REG_CLIP], 1u);
}

TEST_F(QuadReject, NearClippingAndTheDispatchByVertexCount) {
  for (u32 q = 200; q < 205; ++q) putf(q, f32(q), 0, 0, 1);
  struct Case {
    u32 count;
    u32 end;
  } cases[] = {{0, 489}, {5, 404}, {4, 386}, {3, 438}, {6, 438}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    put(500, c.count, 200, 0, 0);
    EXPECT_EQ(quad(0x000020), c.end);  // one corner beyond -z
    EXPECT_EQ(word(500, 2), 599u);       // the argument of the routine at 496
    EXPECT_EQ(vi(8), 32u);
    EXPECT_EQ(vi(5), c.count);
    if (c.count == 5) {
      EXPECT_EQ(vi(2), 200u);
    }
    if (c.count == 4) {
      EXPECT_EQ(vf(21, 0), 200.0f);
    }
  }
}

TEST_F(QuadReject, ThreeVertexPlaneCode) {
  put(500, 3, 200, 0, 0);
  putf(200, 0, 2, 0, 1);   // beyond +y
  putf(201, 0, 0, 0, 1);   // inside
  putf(202, -2, 0, 0, 1);  // beyond -x
  // The newest of the four older judgements has +x besides -z; the empty judgement that the
  // CLIP of vf0 pushes first keeps it out of the code.
  EXPECT_EQ(quad(0x000021), 438u);
  EXPECT_EQ(vi(3), 6u);
  EXPECT_EQ(vu1_vi[VU_REG_CLIP], u32(0x004 << 12 | 0x002));
}

// ---- x and y outcode of page 6 (384 to 447) ----

class Outcode : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(6, OUTCODE_P6);
    plant(496, op::isw(2, 1, 500, 0));  // records the argument vi1 = 606
    plant(497, op::jr(9));
    plant(498, VU_LOWER_NOP);
    plant(594, op::jr(1));
    plant(595, VU_LOWER_NOP);
  }
  static u32 judge(const f32 p[4]) {
    const f32 a = std::fabs(p[3]);
    return (p[0] > a) | (p[0] < -a) << 1 | (p[1] > a) << 2 | (p[1] < -a) << 3 | (p[2] > a) << 4 |
           (p[2] < -a) << 5;
  }
};

TEST_F(Outcode, FourPoints) {
  struct Case {
    f32 p[4][4];  // point 1 was judged in page 5; its judgement is in the clipping flag
    u32 vi3;
  } cases[] = {
      {{{0, 0, 0, 1}, {0.5f, 0, 0, 1}, {0, -0.5f, 0, 1}, {0, 0, 0.9f, 1}}, 0},
      {{{0, 0, 0, 1}, {0, -2, 0, 1}, {2, 0, 0, 1}, {0, 0, 0, 1}}, 9},
      {{{0, 0, 5, 1}, {0, 0, -5, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 0},  // z bits do not count
      {{{0, 3, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 4},
      {{{0, 3, 0, -1}, {0, -3, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 12},  // |w|
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vi3);
    put(500, 0, 0, 0, 0);
    vu1_vi[VU_REG_CLIP] = judge(c.p[0]);
    for (int k = 1; k < 4; ++k) set_vf(21 - k, c.p[k][0], c.p[k][1], c.p[k][2], c.p[k][3]);
    EXPECT_EQ(run(384).pc, 450u);
    EXPECT_EQ(vi(3), c.vi3);
    EXPECT_EQ(vi(8), 4u);
    EXPECT_EQ(word(500, 2), c.vi3 & 8 ? 606u : 0u);  // the calls only for a point beyond -y
    if (!(c.vi3 & 8)) {
      EXPECT_EQ(vi(1), 0u);
    }
  }
}

TEST_F(Outcode, FivePoints) {
  struct Case {
    f32 p[5][4];
    u32 vi2, vi3;  // the outcode of the four, of all five
  } cases[] = {
      {{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {-2, 0, 0, 1}}, 0, 2},
      // The +x test of the four runs before the fifth judgement is visible: point 1 counts.
      {{{2, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 1, 1},
      {{{0, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vi3);
    for (int k = 0; k < 5; ++k) putf(200 + k, c.p[k][0], c.p[k][1], c.p[k][2], c.p[k][3]);
    vi(2) = 200;
    EXPECT_EQ(run(402).pc, 450u);
    EXPECT_EQ(vi(2), c.vi2);
    EXPECT_EQ(vi(3), c.vi3);
    EXPECT_EQ(vi(1), 0u);  // the -y test of the tail: no point beyond -y
  }
}

TEST_F(Outcode, TheOutcodeSurvivesTheCallsInVf13) {
  vu1_vi[VU_REG_CLIP] = 0;
  set_vf(20, 0, -2, 0, 1);
  set_vf(19, 2, 0, 0, 1);
  set_vf(18, 0, 0, 0, 1);
  // The routine at 594 clobbers vi3; 446 takes it back from vf13.w.
  plant(594, op::iaddiu(3, 0, 0x1234));
  plant(595, op::jr(1));
  plant(596, VU_LOWER_NOP);
  EXPECT_EQ(run(384).pc, 450u);
  EXPECT_EQ(vi(3), 9u);
  EXPECT_EQ(vfw(13, 3), 9u);
  EXPECT_EQ(vi(1), 446u);  // the link of the second call
  EXPECT_EQ(vi(9), 444u);
}

}  // namespace vu1_line_test
