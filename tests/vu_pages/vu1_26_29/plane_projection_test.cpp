// The plane-projection programs: the end of program 1576 (page 26), the last record of program
// 1594 and of its copy 1741 (page 26 slot 51 on, page 27; page 29), the start of program 1741
// (page 27), and a step-limit stop with a quotient in flight.
#include "tests/vu_pages/vu1_26_29/band_fixture.h"

namespace band2629 {
namespace {

// Program 1576 on page 26: the last vertex of its loop, entered at 1664 from page 25.
class TwoStreamEnd : public Vu1Band2629 {
 protected:
  static constexpr u32 TOP = 50, OUT1 = 700;
  // cross1: sign of z of vf15 x vf20 (page 25's edges); cross2: of vf17 x vf18; below: the
  // transformed w (2) below the threshold vf09.w.
  void prepare(bool cross1, bool cross2, bool below, u32 out2, u32 left = 1) {
    reset();
    load(26, P26_TWO_STREAM_END);
    identity_rows(2.0f);
    set_vfw(19, f32_bits(1.5f), f32_bits(2.5f), f32_bits(3.0f), 0x11111111);
    set_vf(15, 1, 0, 0, 0);
    set_vf(20, 0, cross1 ? -1.0f : 1.0f, 0, 0);
    set_vf(23, 2, 3, 4, 0);
    set_vf(31, 100, 100, 100, 0);
    set_vf(9, 10, 20, 30, below ? 4.0f : 1.0f);
    set_vf(18, 1, 1, 0, 0);
    set_vf(17, cross2 ? 0.0f : 1.0f, cross2 ? 1.0f : 0.0f, 0, 0);
    set_vf(8, 0, 0, 20, 0);
    vi(10) = 0x20, vi(11) = 0x10, vi(9) = 0, vi(5) = left, vi(14) = 3, vi(15) = 0x100;
    vi(12) = 0x7ff0, vi(13) = 0x40, vi(3) = OUT1, vi(6) = out2, vi(2) = TOP;
    gif_tag(TOP + 223, 0);
  }
};

TEST_F(TwoStreamEnd, LastVertexFlagWordsStoresAndKick) {
  for (bool cross1 : {false, true})
    for (bool cross2 : {false, true})
      for (bool below : {false, true})
        for (u32 out2 : {600u, 1023u}) {
          SCOPED_TRACE(testing::Message() << cross1 << cross2 << below << " " << out2);
          prepare(cross1, cross2, below, out2);
          EXPECT_EQ(run(1664).pc, ended_at(1574));
          // The winding words: 16 while the strip parity and the cross product's sign agree.
          const u32 w1 = cross1 ? 0xfffffff0 : 0x10, w2 = cross2 ? 0xfffffff0 : 0x10;
          const u32 wtest = (below ? 0x8000 : 0x7ff0) | 0x43;  // | vi13 | the old vi14
          expect_qw(OUT1, splat(w1), "stream 1 winding");
          expect_qw(OUT1 + 1, 32, 48, 64, 0x7ff3, "stream 1 position");
          expect_qw(out2, 24, 40, 48, 0x11111111, "stream 2, the vertex before");
          expect_qw(out2 + 1, splat(w2), "stream 2 winding");
          // (10, 20, 30, 2) divided by w, z = 20 - z, in 12.4 fixed point.
          expect_qw(out2 + 2, 80, 160, 80, sext(wtest), "stream 2 position");
          EXPECT_EQ(vi(6), out2 + 3);  // the pointer counts on in 16 bits
          EXPECT_EQ(vi(3), TOP + 223);
          ASSERT_EQ(kicks.size(), 1u);
          EXPECT_TRUE(kicked(0, TOP + 223, 1));
        }
}

TEST_F(TwoStreamEnd, AnotherVertexBranchesBackToPage25) {
  prepare(true, false, false, 600, 2);
  const Outcome out = run(1664);
  EXPECT_EQ(out.pc, ended_at(1629));
  EXPECT_EQ(out.steps, 15u + 2u);
  expect_qw(600, 24, 40, 48, 0x11111111);
  EXPECT_EQ(vi(14), 0x20u);  // z of vf15 x vf20 negative
  EXPECT_EQ(vi(9), 0x20u);
  EXPECT_EQ(vi(5), 1u);
  EXPECT_EQ(vf_bits(23), (fq(10, 20, 30, 2)));
  EXPECT_EQ(vf(20, 2), 4.0f);
  EXPECT_TRUE(kicks.empty());
}

// The content with the jump stub holds the same tail from 1668: entered there, both do the same.
TEST_F(TwoStreamEnd, TailFrom1668HeldByBothContents) {
  for (bool cross1 : {false, true}) {
    prepare(cross1, true, true, 600);
    const Vu1Snapshot before = capture();
    EXPECT_EQ(run(1668).pc, ended_at(1574));
    const Vu1Snapshot one = capture();
    restore(before);
    load(26, P26_STUB_STRIP_END);
    EXPECT_EQ(run(1668).pc, ended_at(1574));
    expect_same(capture(), one, false);
    EXPECT_EQ(kicks.size(), 1u);
  }
}

// The last record of the point-pair program: in the copy at 1594 page 25 branches to 1715 (one
// pair) or its loop falls through, page 26 finishes the pair's values and page 27 stores the
// record, kicks and ends the program; the copy at 1741 does the same on page 29 from 1862.
struct PairCopy {
  u8 page;
  u64 hash;
  u32 entry, end;
};
constexpr PairCopy PAIR_COPIES[] = {{26, P26_KICK_PAIR_LOOP, 1715, 1594},
                                    {26, P26_PAIR_LOOP, 1715, 1594},
                                    {26, P26_STUB_PAIR_LOOP, 1715, 1594},
                                    {29, P29_PAIR_END, 1862, 1741}};

class PairRecordEnd : public Vu1Band2629 {
 protected:
  static constexpr u32 TOP = 40, OUT = 600;
  void prepare(bool wound, u32 a_test, u32 b_test, const PairCopy& copy = PAIR_COPIES[0]) {
    reset();
    load(copy.page, copy.hash);
    load(27, P27_PAIR_END_START);
    vi(3) = TOP, vi(4) = 223, vi(6) = OUT, vi(8) = 0x8000, vi(2) = 0x20, vi(10) = 0x20;
    vi(11) = b_test, vi(12) = a_test;
    vi(VU_REG_MAC) = wound ? 0x20 : 0;  // the winding product's flags, from page 25
    set_vf(14, 1.5f, 2.25f, 3, 0);      // A, clamped
    set_vf(17, 5, 200, 7, 0);           // B, clamped below
    set_vf(8, 2, 3, 4, 0);              // A'
    set_vf(15, -1, 150, 12, 0);         // B'
    set_vf(7, 0, 0, 10, 0);
    set_vf(31, 100, 100, 100, 0);
    gif_tag(TOP + 223, 0);
  }
};

TEST_F(PairRecordEnd, StoresTheRecordKicksAndEnds) {
  for (const PairCopy& copy : PAIR_COPIES)
    for (bool wound : {false, true})
      for (u32 a_test : {0u, 0x10u})
        for (u32 b_test : {0u, 0x10u}) {
          SCOPED_TRACE(testing::Message() << std::hex << copy.hash << std::dec << " " << wound
                                          << " " << a_test << " " << b_test);
          prepare(wound, a_test, b_test, copy);
          EXPECT_EQ(run(copy.entry).pc, copy.end);  // the end pair before the entry
          expect_qw(OUT - 5, splat(wound ? 0xfff0 : 0x10), "colour, zero-extended");
          expect_qw(OUT - 4, 24, 36, 48, 0xffff8000, "A");
          expect_qw(OUT - 3, 80, 1600, 112, 0xffff8000, "B, clamped to vf31");
          expect_qw(OUT - 2, 32, 48, 96, a_test ? 0xffff8000 : 0x7ff0, "A', depth 10 - 4");
          expect_qw(OUT - 1, 0, 1600, 0, b_test ? 0xffff8000 : 0x7ff0, "B', clamped both ways");
          ASSERT_EQ(kicks.size(), 1u);
          EXPECT_TRUE(kicked(0, TOP + 223, 1));
        }
}

TEST_F(PairRecordEnd, StoresOfTheLoopWrapAtTheEndOfDataMemory) {
  // One pass from 1668 with vi06 = 5: the previous pair's B, A' and B' at 5 - 8, 5 - 7, 5 - 6.
  prepare(false, 0x10, 0);
  identity_rows();
  vi(6) = 5, vi(7) = 2, vi(13) = 0;
  set_vf(16, 1.5f, 2.25f, 3, 0);  // B of the previous pair, clamped
  set_vf(8, 2, 3, 4, 0);          // A' of the previous pair, depth replaced
  set_vf(15, 6, 7, 4, 0);         // B' of the previous pair
  set_vf(20, 0, 0, 1, 0), set_vf(22, 1, 1, 1, 0);
  EXPECT_EQ(run(1668).pc, ended_at(1655));  // another pair: back to page 25
  expect_qw(1021, 24, 36, 48, 0xffff8000, "B");
  expect_qw(1022, 32, 48, 64, 0xffff8000, "A' (vi12 was 0x10)");
  expect_qw(1023, 96, 112, 96, 0x7ff0, "B', depth 10 - 4");
  EXPECT_EQ(vi(7), 1u);
}

TEST_F(PairRecordEnd, EndPairOfProgram1741) {
  prepare(false, 0, 0);
  const Outcome out = run(1739);
  EXPECT_EQ(out.pc, 1741u);
  EXPECT_EQ(out.steps, 2u);
}

// The loop test of either copy: another pair leaves for the loop head, the last one runs on into
// the epilogue in the same call.
TEST_F(PairRecordEnd, LoopTestOfEitherCopy) {
  struct Case {
    u8 page;
    u64 hash;
    u32 entry, head, after_last;
  } cases[] = {{26, P26_PAIR_LOOP, 1664, 1655, 1728},
               {26, P26_STUB_PAIR_LOOP, 1667, 1655, 1728},
               {29, P29_PAIR_END, 1856, 1802, 1739}};
  for (const Case& c : cases)
    for (u32 left : {1u, 2u, 0u}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.hash << std::dec << " " << left);
      prepare(false, 0, 0);
      vi(7) = left;
      const VuStep st = call(*vu_page_image_find(1, c.page, c.hash), c.entry);
      EXPECT_EQ(st.pc, left == 1 ? c.after_last : c.head);
      EXPECT_EQ(vi(7), (left - 1) & 0xffff);
      EXPECT_EQ(kicks.size(), c.page == 29 && left == 1 ? 1u : 0u);
    }
}

TEST_F(PairRecordEnd, ZeroPairsAfterTheEpilogueOfPage29) {
  const VuPageImage& page = *vu_page_image_find(1, 29, P29_PAIR_END);
  const VuStep st = call(page, 1886);
  EXPECT_EQ(st.pc, 1920u);
  EXPECT_EQ(st.steps, VU_STEP_LIMIT - 100000 + 34);
  EXPECT_EQ(mac_pushes(page, 1916, false), (std::vector<u32>{1916, 1917, 1918, 1919}));
}

// Page 28 slots 50 to 63 of the content that ends the vertex-strip routine hold the pairs of
// program 1741's loop body.
TEST_F(Vu1Band2629, LoopBodyPairsOfPage28HeldByBothContents) {
  for (int r = 1; r < 32; ++r) set_vf(r, 1.0f + r, 2.0f - r, 0.5f * r, 4.0f + r);
  for (int r = 1; r < 16; ++r) vi(r) = 40 + 3 * r;
  const Vu1Snapshot before = capture();
  const VuStep a = call(*vu_page_image_find(1, 28, P28_PAIR_LOOP), 1842);
  const Vu1Snapshot after = capture();
  const u64 cycles = state.cycle;
  restore(before);
  const VuStep b = call(*vu_page_image_find(1, 28, P28_STRIP_PAIR), 1842);
  EXPECT_EQ(a.pc, 1856u);
  EXPECT_EQ(b.pc, 1856u);
  EXPECT_EQ(b.steps - (VU_STEP_LIMIT - 100000), 14u);
  EXPECT_EQ(state.cycle, cycles);
  expect_same(capture(), after, false);
}

// Program 1741 from its entry: set-up, the first pair's transforms and shadow points, up to the
// start of page 28 (not loaded).
class PairProgramStart : public Vu1Band2629 {
 protected:
  void prepare(u32 top, f32 threshold) {
    reset();
    load(27, P27_PAIR_END_START);
    set_top(top);
    identity_rows();
    put(top, 0x8002, 0x10000000, 7, 8);  // pair count 2, bit 15 set
    putf(top + 1, 1, 2, 5, 0);           // A
    putf(top + 2, 4, 8, 1, 0);           // B
    putf(118, 0, 0, 9, 2);               // L = (0, 0, 9), plane z = 2
    putf(120, 0, 0, 10, 0);
    putf(121, 0, 0, 0, threshold);
    putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 0, 0, 0, 0);
  }
};

TEST_F(PairProgramStart, SetUpAndTheFirstPair) {
  for (u32 top : {40u, 1000u})
    for (f32 threshold : {0.5f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << top << " " << threshold);
      prepare(top, threshold);
      EXPECT_EQ(run(1741).pc, ended_at(1792));
      expect_qw(top + 223, 0x8002, 0x10000000, 7, 8, "the block's first quadword");
      EXPECT_EQ(word(109, 1), top);
      EXPECT_EQ(vi(3), top);
      EXPECT_EQ(vi(5), top + 1);
      EXPECT_EQ(vi(6), top + 224);
      EXPECT_EQ(vi(7), 2u);  // bit 15 cleared
      EXPECT_EQ(vi(2), 0x20u);
      EXPECT_EQ(vi(4), 223u);
      EXPECT_EQ(vi(12), threshold > 1 ? 0x10u : 0u);  // A'.w = 1 below the threshold
      // A' = A + (A - L) (2 - A.z) / (A.z - L.z), B' likewise, after the (identity) 4x4.
      EXPECT_EQ(vf_bits(14), (fq(1.75f, 3.5f, 2, 1)));
      EXPECT_EQ(vf_bits(15), (fq(3.5f, 7, 2, 1)));
      const f32 a[3] = {1, 2, 5}, b[3] = {4, 8, 1};  // divided by w = 1
      for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(vf(8, l), a[l]) << l;
        EXPECT_EQ(vf(17, l), b[l]) << l;
        EXPECT_EQ(vf(16, l), b[l] - a[l]) << l;  // the first winding edge
      }
      EXPECT_EQ(vf(18, 2), 5.0f);               // 10 - A.z
      EXPECT_EQ(vi(VU_REG_Q), f32_bits(1.0f));  // 1 / A'.w, landed at the end
    }
}

// A step-limit stop right after a DIV leaves the quotient in flight; the page function resumed
// from there waits for it and reads what an uninterrupted call reads.
TEST_F(Vu1Band2629, StepLimitStopWithAQuotientInFlight) {
  struct Case {
    u8 page;
    u64 hash;
    u32 pc, budget;
  } cases[] = {
      {26, P26_TWO_STREAM_END, 1679, 1},  {26, P26_STRIP_FTOI, 1664, 10},
      {26, P26_KICK_PAIR_LOOP, 1668, 3},  {27, P27_TWO_STREAM, 1728, 9},
      {27, P27_PAIR_END_START, 1741, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.hash);
    reset();
    for (int r = 1; r < 32; ++r) set_vf(r, 1.0f + r, 2.0f - r, 0.5f * r, 4.0f + r);
    for (int r = 1; r < 16; ++r) vi(r) = 40 + 3 * r;
    vi(11) = 2;
    for (u32 qw : {0u, 21u, 22u, vi(1), vi(2) + 223, vi(3)}) gif_tag(qw, 0);  // what the kicks find
    const VuPageImage& page = *vu_page_image_find(1, c.page, c.hash);
    const Vu1Snapshot before = capture();
    const VuStep whole = call(page, c.pc);
    const Vu1Snapshot after = capture();
    const u64 cycles = state.cycle;
    restore(before);
    VuStep part = call(page, c.pc, false, c.budget);
    EXPECT_EQ(part.pc, c.pc + c.budget);
    EXPECT_TRUE(state.q_pending);
    part.steps = VU_STEP_LIMIT - 100000;
    page.fn(&state, &part);
    EXPECT_EQ(part.pc, whole.pc);
    EXPECT_EQ(state.cycle, cycles);
    expect_same(capture(), after, false);
  }
}

}  // namespace
}  // namespace band2629
