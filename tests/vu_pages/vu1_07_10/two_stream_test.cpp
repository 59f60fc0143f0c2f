// The two-stream program: the page-7 vertex-loop tail, batch end and per-batch set-up (SQRT and
// two ERLENG), the page-8 vertex-pair set-up and loop head, the page-9 loop tail and batch end,
// and the page-10 packet kick with its double-buffered copy loop and single-point path.
#include <cmath>

#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band710 {
namespace {

using TwoStream = Vu1Band;

TEST_F(TwoStream, VertexLoopTailWritesBothStreams) {
  for (u32 clipped : {0u, 1u}) {
    SCOPED_TRACE(clipped);
    reset();
    load(7, P7_TWO_STREAM);
    vi(1) = clipped, vi(14) = 0x10, vi(4) = 300, vi(10) = 400, vi(11) = 1;
    vi(VU_REG_Q) = f32_bits(0.5f);
    set_vf(24, 2, 4, 6, 9);
    set_vf(20, 1, 2, 3, 4);
    set_vf(16, 5, 6, 7, 8);
    set_vf(17, 9, 10, 11, 12);
    set_vf(22, 13, 14, 15, 16);
    set_vf(15, 0, 0, 0, 0.25f);
    EXPECT_EQ(run(448).pc, 369u);  // vertices left: back to 367 in page 5
    expect_qwf(300, 1, 2, 3, 4, "stream 1: first quadword");
    expect_qwf(301, 9, 10, 11, 12, "stream 1: second");
    expect_qw(302, 16, 32, 48, clipped ? 0xffff8010 : 0x7fff, "stream 1: XYZ2");
    expect_qwf(400, 1, 2, 3, 4, "stream 2: first quadword");
    expect_qwf(401, 5, 6, 7, 8, "stream 2: second");
    expect_qwf(402, 13, 14, 15, 16, "stream 2: XYZ2");
    EXPECT_EQ(vi(14), 0u);
    EXPECT_EQ(vf(16, 1), 6.25f);  // the steps come after the stores
    EXPECT_EQ(vf(17, 1), 10.25f);
    EXPECT_EQ(vi(4), 303u);
    EXPECT_EQ(vi(10), 403u);
  }
}

TEST_F(TwoStream, BatchEndKicksThenCopiesRecordsOrLeaves) {
  // The last batch: the packet at vi09 is kicked in the branch's delay slot, then page 10.
  load(7, P7_TWO_STREAM);
  vi(8) = 1, vi(9) = 200, vi(7) = 4;
  gif_tag(200, 0, 1);
  set_vf(11, 1, 2, 3, 4);
  EXPECT_EQ(run(459).pc, 678u);
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_TRUE(kicked(0, 200, 1));
  EXPECT_EQ(vi(7), 5u);
  EXPECT_EQ(vf(7, 3), 4.0f);

  // More batches: 20.x + 1 records copied with stride 6, word x replaced by the fraction of
  // vf08.x less 35.x; then the per-batch set-up reads the next record at vi02.
  reset();
  load(7, P7_TWO_STREAM);
  vi(8) = 2, vi(9) = 200, vi(4) = 300, vi(2) = 700;
  gif_tag(200, 0, 1);
  set_vf(11, 1, 1, 1, 2);
  set_vf(12, 2.75f, 0, 0, 0);
  put(20, 1, 0, 0, 0);
  put(31, 0, 500, 0, 0);
  putf(35, 0.25f, 0, 0, 0);
  put(42, 20, 0, 0, 0);
  put(33, 0xffffffff, 7, 8, 9);
  for (u32 r = 0; r < 2; ++r)
    for (u32 q = 0; q < 3; ++q) putf(500 + 6 * r + q, f32(10 * r + q), 1, 2, 3);
  putf(700, 1, 0, 0, 0), putf(701, 0, 1, 0, 0), putf(702, 0, 0, 1, 0);
  putf(703, 4, 5, 1, 0), putf(704, 0, 0, 0, 0);
  putf(21, 4, 5, 1, 0), putf(22, 1, 1, 3, 0);
  EXPECT_EQ(run(459).pc, 514u);
  for (u32 r = 0; r < 2; ++r) {
    expect_qwf(300 + 6 * r, f32(10 * r), 1, 2, 3, "copied");
    expect_qwf(301 + 6 * r, 0.5f, 1, 2, 3, "copied, x replaced");
    expect_qwf(302 + 6 * r, f32(10 * r + 2), 1, 2, 3, "copied");
    EXPECT_TRUE(qw_zero(303 + 6 * r));
  }
  expect_qw(33, 320, 7, 8, 9, "the stream pointer, 300 + 42.x");
  EXPECT_EQ(vi(8), 2u);
  EXPECT_EQ(vi(11), 20u);
  EXPECT_EQ(vi(9), 80u);
  EXPECT_EQ(vi(14), 0x8000u);
  EXPECT_EQ(vi(VU_REG_Q), f32_bits(5.0f));             // |(4, 5, 1) - (1, 1, 1)|
  EXPECT_EQ(f32_bits(vu_saved_p[1]), f32_bits(0.5f));  // the second ERLENG: 1 / |(0, 0, 2)|
}

// Per-batch set-up (page 7 from 481) and one pass of the loop head (page 8), up to page 9.
class BatchFactors : public Vu1Band {
 protected:
  void prepare() {
    reset();
    load({{7, P7_TWO_STREAM}, {8, P8_PAIR_POSITIONS}});
    vi(2) = 700, vi(4) = 300;
    set_vf(7, 1, 1, 1, 2);  // C and the factor in w
    set_vf(6, 0, 0.5f, 0, 0);
    set_vf(5, 0, 2, 0, 0);                                                // s
    putf(700, 1, 0, 0, 0), putf(701, 0, 1, 0, 0), putf(702, 0, 0, 1, 0);  // the frame
    putf(703, 4, 5, 1, 0), putf(704, 0, 0, 0, 0);
    putf(21, 4, 5, 1, 0);  // L1: |L1 - C| = 5
    putf(22, 1, 1, 3, 0);  // L2: |L2 - C| = 2
    put(42, 20, 0, 0, 0);
    putf(19, 1, 0, 0, 0);
    putf(23, 50, 0.5f, 0, 0);
    putf(24, 20, 0, 0, 0);
    putf(5, 1, 0, 0, 0), putf(6, 0, 1, 0, 0), putf(7, 0, 0, 1, 0), putf(8, 0, 0, 0, 1);
    putf(80, 1, 2, 3, 0);     // v
    putf(90, 1, 0.5f, 1, 0);  // u
  }
};

TEST_F(BatchFactors, SetUpAndTheFirstVertexPair) {
  prepare();
  EXPECT_EQ(run(481).pc, 578u);
  EXPECT_EQ(vf(9, 3), 5.0f);   // Q
  EXPECT_EQ(vf(5, 3), 10.0f);  // t = Q * 2
  EXPECT_EQ(vf(14, 1), 1.0f);  // h
  // MFP at 521 still reads the first ERLENG (1/5), the one at 525 the second (1/2).
  const f32 l1 = 1.0f / std::sqrt(25.0f);
  EXPECT_EQ(vf(17, 0), 3 * l1);
  EXPECT_EQ(vf(17, 1), 4 * l1);
  EXPECT_EQ(vf(17, 2), 0.0f);
  EXPECT_EQ(vf(18, 2), 1.0f);
  EXPECT_EQ(vf(7, 3), 0.5f);
  expect_qw(31, 300, 303, 0, 0, "stream pointers");
  expect_qw(32, 283, 320, 0, 0, "stream pointers");
  // P1 = C + (s v.x, v.y + h, s v.z), P2 = C + (s u.x, t u.y - h, s u.z)
  const f32 p1[3] = {3, 4, 7}, p2[3] = {3, 5, 3};
  for (int l = 0; l < 3; ++l) EXPECT_EQ(vf(8, l), p1[l]) << l;
  for (int l = 0; l < 3; ++l) EXPECT_EQ(vf(19, l), p2[l]) << l;
  const f32 k_p1[4] = {3, 4, 7, 1};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(vf(27, l), k_p1[l]) << l;
  EXPECT_EQ(vf(20, 0), 1.0f);                                  // max(d0 . n, 0)
  EXPECT_EQ(vf(14, 0), (3 * l1 * 1 + 4 * l1 * 2) + 0.0f * 3);  // l1 . n
  EXPECT_EQ(vf(22, 0), 3.0f);                                  // l2 . n
  EXPECT_EQ(vf(21, 0), 6.0f);                                  // (50 - 38) * 0.5
  EXPECT_EQ(vf(6, 0), 0.0f);                                   // 20 - 29 clamped to 0
  EXPECT_EQ(vu1_acc[0], 3.0f);                                // row 5 * P2.x
  EXPECT_EQ(vi(1), 9u);
  EXPECT_EQ(vi(9), 81u);
  EXPECT_EQ(vi(11), 91u);
}

TEST_F(BatchFactors, ALightAtTheReferencePointGivesNoTerm) {
  prepare();
  putf(21, 1, 1, 1, 0);  // L1 = C: ERLENG of a zero vector gives 3.4e38, times 0
  EXPECT_EQ(run(481).pc, 578u);
  for (int l = 0; l < 3; ++l) EXPECT_EQ(vfw(17, l), 0u) << l;
  EXPECT_EQ(vfw(14, 0), 0u);
  EXPECT_EQ(vf(18, 2), 1.0f);  // l2 as before
}

// One pass of the loop tail (page 9 from 576) with the batch ending after it.
class PairTail : public Vu1Band {
 protected:
  void prepare(bool p1_outside, u32 carry, u32 mask) {
    reset();
    load(9, P9_PAIR_TAIL);
    const f32 p1[3] = {2, 4, 6}, p1_in[3] = {0.25f, 0.5f, 0.75f}, p2[3] = {0.5f, 0.25f, 0.75f};
    const f32* a = p1_outside ? p1 : p1_in;
    set_vf(8, a[0], a[1], a[2], 0);
    set_vf(27, a[0], a[1], a[2], 1);  // K (P1, 1) with K the identity
    set_vf(19, p2[0], p2[1], p2[2], 0);
    set_acc(p2[0], 0, 0, 0);
    set_vf(26, 1, 0, 0, 0), set_vf(25, 0, 1, 0, 0), set_vf(24, 0, 0, 1, 0), set_vf(23, 0, 0, 0, 1);
    // G: w = 2 + x, so P1 and P2 divide by different w
    set_vf(1, 1, 0, 0, 1), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    set_vf(20, 0, 0, 0, 0), set_vf(21, 0, 0, 0, 0), set_vf(14, 0, 0, 0, 0), set_vf(22, 0, 0, 0, 0);
    set_vf(6, 0, 0, 0, 0.125f);
    set_vf(15, 0.1f, 0.2f, 7, 8);
    set_vf(16, 0.3f, 0.4f, 9, 10);
    set_vf(12, 1, 2, 3, 4), set_vf(13, 5, 6, 7, 8);
    putf(17, 0.5f, 0.25f, 2.0f, 0);
    putf(34, 0, 0, 0, 0.5f);
    vi(4) = 300, vi(12) = 400, vi(6) = mask, vi(14) = carry, vi(8) = 1, vi(10) = 1, vi(7) = 3;
  }
};

TEST_F(PairTail, ColoursPositionsAndAdcWords) {
  struct Case {
    bool p1_outside;
    u32 carry, mask, adc1, adc2;
  } cases[] = {
      {true, 0, 0xffff, 0xffff8001, 0xffff8001},        // P1 clipped: both vertices of the pass
      {false, 0, 0xffff, 0x00007fff, 0x00007fff},       // nothing clipped
      {false, 0x8000, 0xffff, 0xffffffff, 0xffffffff},  // the carry-in forces bit 15
      {true, 0, 0x7fff, 0x00000001, 0x00000001},        // the mask drops bit 15, not the clip bit
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.p1_outside << " " << k.carry << " " << k.mask);
    prepare(k.p1_outside, k.carry, k.mask);
    const f32 p1x = vf(8, 0), p1y = vf(8, 1), p1z = vf(8, 2);
    EXPECT_EQ(run(576).pc, 678u);  // the last pass of the last batch: to 676
    const u32 rgba[4] = {64, 32, 128, 64};
    for (u32 at : {300u, 303u, 400u}) expect_qw(at, rgba[0], rgba[1], rgba[2], rgba[3], "colour");
    expect_qwf(301, 0.1f, 0.2f, 7, 8, "texture of P1");
    expect_qwf(401, 0.1f, 0.2f, 7, 8, "texture of P1");
    expect_qwf(304, 0.3f, 0.4f, 9, 10, "texture of P2");
    // each MULq uses the quotient of its own DIV (596 for P1, 604 for P2)
    const f32 q1 = 1.0f / (2 + p1x), q2 = 1.0f / (2 + 0.5f);
    expect_qw(302, ftoi4(p1x * q1), ftoi4(p1y * q1), ftoi4(p1z * q1), k.adc1, "P1");
    expect_qw(402, ftoi4(p1x * q1), ftoi4(p1y * q1), ftoi4(p1z * q1), k.adc1, "P1");
    expect_qw(305, ftoi4(0.5f * q2), ftoi4(0.25f * q2), ftoi4(0.75f * q2), k.adc2, "P2");
    EXPECT_EQ(vi(4), 306u);
    EXPECT_EQ(vi(12), 406u);
    EXPECT_EQ(vi(14), 0u);
    EXPECT_EQ(vf(15, 1), 0.2f + 0.125f);
    EXPECT_EQ(vf(16, 1), 0.4f + 0.125f);
    EXPECT_EQ(vi(7), 5u);
    EXPECT_EQ(vf(7, 3), 4.0f);  // vf12 copied
    EXPECT_EQ(vf(8, 3), 8.0f);  // vf13 copied
  }
}

TEST_F(Vu1Band, PairTailBatchEndChoosesTheNextStep) {
  struct Case {
    u32 vi07, vi10, end;
    f32 vf06x;
  } cases[] = {{0, 1, 678, 0}, {0, 2, 665, 0}, {3, 2, 642, 70}, {4, 2, 642, 84}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.vi07 << " " << k.vi10);
    reset();
    load(9, P9_PAIR_TAIL);
    vi(7) = k.vi07, vi(10) = k.vi10, vi(5) = 250;
    put(20, 41, 0, 0, 0);
    put(31, 0, 42, 0, 0);
    put(32, 0, 43, 0, 0);
    put(250, 0x8123, 0, 0, 0);
    EXPECT_EQ(run(620).pc, k.end);
    EXPECT_EQ(vi(7), k.vi07 + 2);
    EXPECT_EQ(vi(10), k.vi10 - 1);
    if (k.end == 678) continue;
    EXPECT_EQ(vi(11), (8 - (k.vi07 + 5)) & 0xffffu);
    EXPECT_EQ(vi(9), 42u);
    EXPECT_EQ(vi(1), 42u);
    EXPECT_EQ(vi(8), 43u);
    if (k.end == 642) {
      EXPECT_EQ(vf(6, 0), k.vf06x);
      EXPECT_EQ(vi(4), 0x8123u);
    }
  }
}

// The page-10 batch path: finish and kick the tag, flip the buffer flag, copy the records.
TEST_F(TwoStream, BatchPathFlipsTheBufferAndCopiesRecords) {
  struct Case {
    f32 flag;
    u32 buffer;
  } cases[] = {{0.0f, 350}, {1.0f, 687}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.buffer);
    reset();
    load(10, P10_COPY_POINT);
    set_vf(6, 14.0f, 0, 0, 0);  // 14 * vi07 from page 9
    vi(4) = 0x8000, vi(5) = 200, vi(9) = 2, vi(1) = 100;
    put(200, 0, 0x10000000, 0, 0);  // one register per loop
    putf(29, 9, k.flag, 7, 6);
    put(28, 0xa, 0xb, 0xc, 0xd);
    put(42, 5, 0, 0, 0);
    set_vf(5, 0.5f, 0, 0, 0);
    for (u32 r = 0; r < 2; ++r)
      for (u32 q = 0; q < 3; ++q) putf(100 + 6 * r + q, f32(10 * r + q), 1, 2, 3);
    EXPECT_EQ(run(640).pc, 483u);  // back to 481 in page 7
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_EQ(word(200, 0), 0x800eu);
    EXPECT_TRUE(kicked(0, 200, 15));
    expect_qwf(29, 9, 1.0f - k.flag, 7, 6, "the batch flag flipped");
    expect_qw(k.buffer, 0xa, 0xb, 0xc, 0xd, "template");
    for (u32 r = 0; r < 2; ++r) {
      expect_qwf(k.buffer + 1 + 6 * r, f32(10 * r), 1, 2, 3, "copied");
      expect_qwf(k.buffer + 2 + 6 * r, 0.5f, 1, 2, 3, "copied, x replaced");
      expect_qwf(k.buffer + 3 + 6 * r, f32(10 * r + 2), 1, 2, 3, "copied");
    }
    EXPECT_EQ(vi(5), k.buffer);
    EXPECT_EQ(vi(4), k.buffer + 1 + 5);
    EXPECT_EQ(vi(1), 5u);
    EXPECT_EQ(vi(9), 0u);
  }
}

TEST_F(TwoStream, SinglePointPathProjectsIntoTheFlaggedBuffer) {
  struct Case {
    f32 flag;
    u32 buffer;
  } cases[] = {{0.0f, 300}, {1.0f, 325}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.buffer);
    reset();
    load(10, P10_COPY_POINT);
    set_vf(7, 2, 0.5f, 0.25f, 0);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    putf(5, 1, 0, 0, 0), putf(6, 0, 1, 0, 0), putf(7, 0, 0, 1, 0), putf(8, 0, 0, 0, 1);
    set_vf(8, 11, 12, 13, 14);
    vi(14) = 0x1234;
    putf(29, k.flag, 3, 4, 5);
    putf(17, 0.5f, 0.25f, 1, 0.75f);
    put(20, 6, 0, 0, 0);
    put(31, 0, 77, 0, 0);
    vi(VU_REG_CLIP) = 0;
    EXPECT_EQ(run(676).pc, 706u);
    expect_qwf(29, 1.0f - k.flag, 3, 4, 5, "the point flag flipped");
    expect_qw(k.buffer + 1, 64, 32, 128, 96, "colour");
    expect_qwf(k.buffer + 2, 11, 12, 13, 14, "vf08");
    expect_qw(k.buffer + 3, ftoi4(1), ftoi4(0.25f), ftoi4(0.125f), 0x1234, "position");
    EXPECT_TRUE(qw_zero(k.buffer));
    EXPECT_EQ(vi(1), k.buffer);
    EXPECT_EQ(vi(8), k.buffer + 4);
    EXPECT_EQ(vi(9), 7u);
    EXPECT_EQ(vi(10), 77u);
    EXPECT_EQ(vi(VU_REG_CLIP), 1u);  // x > w in the clip position
  }
}

}  // namespace
}  // namespace band710
