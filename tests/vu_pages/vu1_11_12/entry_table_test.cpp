// Page 12's entry tables: four mode entries that record their branch pair in qword 109.x and stop
// before (or branch to) the batch routine they select, and the batch heads that the continues run.
#include <cstring>

#include "tests/vu_pages/vu1_11_12/band_fixture.h"

namespace band1112 {
namespace {

struct Table {
  u64 hash;
  u32 first, second;  // targets of the branches at 807 and 812: stop pairs of other pages
};
constexpr Table TABLES[] = {
    {P12_EMPTY_ENTRIES, 869, 920}, {P12_HEAD_A, 968, 1115}, {P12_HEAD_B, 950, 1085},
    {P12_HEAD_C, 869, 920},        {P12_ENTRIES, 869, 920},  {P12_ENTRIES_2, 869, 921},
    {P12_INDEXED_COPY, 869, 920},
};

using EntryTable = Band;

TEST_F(EntryTable, EachEntryRecordsItsModeAndStopsOrBranches) {
  for (const Table& t : TABLES) {
    SCOPED_TRACE(testing::Message() << std::hex << t.hash);
    reset();
    load(12, t.hash);
    put(109, 0xdead0000, 0x1234, 5, 6);
    vi(VU_REG_MAC) = 0x1234;
    const Vu1Snapshot before = capture();
    const Outcome batch = run(800);  // six pairs: 800-803, then the stop pair 821 and 822
    EXPECT_EQ(batch.pc, 823u);
    EXPECT_EQ(batch.steps, 6u);
    EXPECT_EQ(vi(1), 802u);
    expect_qw(109, 802, 0x1234, 5, 6, "mode 802, upper half cleared");
    EXPECT_EQ(std::memcmp(before.vf, vu1_vf, sizeof before.vf), 0);
    EXPECT_EQ(std::memcmp(before.acc, vu1_acc, sizeof before.acc), 0);
    EXPECT_EQ(vi(VU_REG_MAC), 0x1234u);

    // 805 and 810 branch to the stop pair of their routine (here the filler, which stops there
    // too), and a start one pair earlier runs one NOP first.
    struct Start {
      u32 start, mode, end, steps;
    } starts[] = {{805, 807, t.first + 2, 6},   {804, 807, t.first + 2, 7},
                  {810, 812, t.second + 2, 6},  {809, 812, t.second + 2, 7},
                  {815, 817, 819, 4},           {814, 817, 819, 5}};
    for (const Start& s : starts) {
      put(109, 0, 0x1234, 5, 6);
      const Outcome out = run(s.start);
      EXPECT_EQ(out.pc, s.end) << s.start;
      EXPECT_EQ(out.steps, s.steps) << s.start;
      EXPECT_EQ(vi(1), s.mode) << s.start;
      expect_qw(109, s.mode, 0x1234, 5, 6, "mode");
    }
    // Parked after 815: each continue runs 819, 820, 815-818 and stops at 819 again.
    for (int n = 0; n < 3; ++n) {
      put(109, 0, 0, 0, 0);
      const Outcome out = resume();
      EXPECT_EQ(out.pc, 819u);
      EXPECT_EQ(out.steps, 6u);
      EXPECT_EQ(word(109, 0), 817u);
    }
    // A later program jumps through the recorded mode: no store, straight to the branch or stop.
    plant(0, op::ilw(8, 1, 109, 0));
    plant(1, op::jr(1));
    plant(2, VU_LOWER_NOP);
    struct Back {
      u32 mode, end, steps;
    } backs[] = {{812, t.second + 2, 7}, {817, 819, 5}};
    for (const Back& b : backs) {
      put(109, b.mode, 0x1234, 0, 0);
      const Outcome back = run(0);
      EXPECT_EQ(back.pc, b.end) << b.mode;
      EXPECT_EQ(back.steps, b.steps) << b.mode;
      expect_qw(109, b.mode, 0x1234, 0, 0, "not rewritten");
    }
  }
}

// Pairs left in the first half by other programs run into the first entry when control falls
// through from page 11 (or a start comes one pair early).
TEST_F(EntryTable, FallingIntoTheTable) {
  // all-zero pairs: nothing but MAC values of 0
  load(12, P12_EMPTY_ENTRIES);
  vi(VU_REG_MAC) = 0xffff;
  vi(7) = 5;
  EXPECT_EQ(run(768).pc, 823u);
  EXPECT_EQ(vi(VU_REG_MAC), 0u);
  EXPECT_EQ(vi(7), 5u);
  EXPECT_EQ(word(109, 0), 802u);
  // the instance program's set-up
  reset();
  load(12, P12_ENTRIES);
  putf(29, 1, 2, 3, 4);
  vi(7) = 0x7fff;
  const Outcome out = run(768);
  EXPECT_EQ(out.pc, 823u);
  EXPECT_EQ(out.steps, 38u);
  EXPECT_EQ(vi(7), 0x8000u);
  EXPECT_EQ(vf_bits(7), fq(1, 2, 3, 4));
  EXPECT_EQ(word(109, 0), 802u);
  // the palette block's last pair, one before the first entry
  reset();
  load(12, P12_HEAD_A);
  set_vf(4, 1, 2, 3, 4);
  set_vfw(17, 0, 0, 0, 0x10033);
  EXPECT_EQ(run(799).pc, 823u);
  EXPECT_EQ(vi(9), 0x33u);
  EXPECT_EQ(acc(3), 4.0f);
}

// Head C: the first vertex transformed by vf01-vf04, TOP kept in qword 109.y; the same pairs in
// four contents.
class HeadC : public Band {
 protected:
  void block(u32 header) {
    set_top(600);
    put(600, header, 0x11, 0x22, 0x33);
    putf(601, 1, 2, 3, 0.5f);
    fill(604, 1, 0x700);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 2, 0, 0), set_vf(3, 0, 0, 3, 1), set_vf(4, 10, 20, 30, 1);
  }
  // The first entry's start, then the block for the continue.
  void start(u64 page, u32 header) {
    reset();
    load(12, page);
    put(109, 0, 0x5555, 0, 0);
    EXPECT_EQ(run(800).pc, 823u);
    block(header);
  }
};

TEST_F(HeadC, ContinueAfterTheFirstEntryStartsTheBatch) {
  struct Case {
    f32 vf30w;
    u32 count;  // vf06.w
  } cases[] = {{3.7f, 3}, {0.5f, 1}, {-2, 1}, {1e10f, 0x7fffffff}};
  for (u64 page : {P12_HEAD_C, P12_EMPTY_ENTRIES, P12_ENTRIES, P12_INDEXED_COPY}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << page << " vf30.w " << k.vf30w);
      start(page, 0xabcd8005);
      set_vf(30, 0, 0, 0, k.vf30w);
      EXPECT_EQ(resume().pc, 834u);  // falls into page 13 (here the filler)
      expect_vi({{1, 802u}, {2, 600u}, {3, 601u}, {4, 0x8005u}, {5, 0x7fffu}});
      expect_qw(109, 802, 600, 0, 0, "TOP in qword 109.y");
      EXPECT_EQ(vfw(6, 3), k.count);
      EXPECT_EQ(vfw(8, 0), 0xffff8005u);  // bit 15 of the header: negative
      EXPECT_EQ(vf_bits(13), fq(1, 2, 3, 0.5f));
      EXPECT_EQ(vf_bits(10), fq(11, 24, 39, 4));
      EXPECT_EQ(vf_bits(11), filled(0, 0x700));
      EXPECT_EQ(acc(0), 10.0f);
      EXPECT_EQ(acc(1), 24.0f);
      EXPECT_EQ(acc(2), 39.0f);
      EXPECT_EQ(acc(3), 4.0f);
    }
  }
}

// On VU0 XTOP reads 0: the block at qword 0.
TEST_F(HeadC, OnUnitZeroTheBlockIsAtZero) {
  const VuPageImage& img = load(12, P12_HEAD_C);
  put(0, 7, 0, 0, 0);
  putf(1, 1, 1, 1, 1);
  fill(4, 1, 0x900);
  put(109, 0, 0x5555, 0, 0);
  VuRunState& s = call_state(false);
  s.unit = 0;
  VuStep st{};
  st.pc = 823;
  img.fn(&s, &st);
  EXPECT_EQ(st.pc, 832u);
  expect_vi({{2, 0u}, {3, 1u}, {4, 7u}});
  EXPECT_EQ(word(109, 1), 0u);
  EXPECT_EQ(vf_bits(13), fq(1, 1, 1, 1));
  EXPECT_EQ(vf_bits(11), filled(0, 0x900));
}

// Heads A and B keep the header and the first vertex and load a 3x4 transform from qwords
// 123-126, each into its own registers.
TEST_F(HeadC, HeadsAAndBLoadTheTransform) {
  for (u64 page : {P12_HEAD_A, P12_HEAD_B}) {
    SCOPED_TRACE(testing::Message() << std::hex << page);
    reset();
    load(12, page);
    EXPECT_EQ(run(800).pc, 823u);
    set_top(600);
    put(600, 0x12348003, 0x11, 0x22, 0x33);
    putf(601, 1, 2, 3, 4);
    putf(123, 1, 2, 3, 9), putf(124, 4, 5, 6, 9), putf(125, 7, 8, 9, 9), putf(126, 10, 11, 12, 9);
    for (int r = 9; r <= 14; ++r) set_vf(r, -1, -1, -1, -1);
    set_vf(29, 5, 5, 5, 5);
    EXPECT_EQ(resume().pc, 834u);
    const int rows = page == P12_HEAD_A ? 9 : 10;  // x, y, z rows, then the translation
    EXPECT_EQ(vf_bits(rows), fq(1, 2, 3, -1));
    EXPECT_EQ(vf_bits(rows + 1), fq(4, 5, 6, -1));
    EXPECT_EQ(vf_bits(rows + 2), fq(7, 8, 9, -1));
    EXPECT_EQ(vf_bits(rows + 3), fq(10, 11, 12, -1));
    if (page == P12_HEAD_A) {
      expect_vi({{3, 600u}, {5, 601u}, {7, 0x8003u}});
      EXPECT_EQ(vf_bits(13), (Qword{0x12348003, 0x11, 0x22, 0x33}));
      EXPECT_EQ(vf_bits(14), fq(1, 2, 3, -1));
    } else {
      expect_vi({{2, 600u}, {7, 601u}, {6, 0x8003u}});
      EXPECT_EQ(vf_bits(23), fq(1, 2, 3, 4));
      EXPECT_EQ(vf_bits(29), fq(1, 5, 5, 5));
    }
    expect_qw(109, 802, 0, 0, 0, "TOP not recorded");
  }
}

// The second version of the table: the count masked without its EOP bit, doubled, the first
// vertex in vf12 and its transform in vf11; qword 109.y left alone.
TEST_F(HeadC, SecondVersionMasksTheCount) {
  struct Case {
    u32 header, n;
    u32 x;  // vf10.x
  } cases[] = {{0x12348005, 5, 0xffff8005}, {0x00000005, 5, 5}, {0x8000, 0, 0xffff8000}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.header);
    start(P12_ENTRIES_2, k.header);
    EXPECT_EQ(resume().pc, 834u);
    expect_vi({{2, 600u}, {6, 601u}, {5, k.n}, {3, 2 * k.n}});
    EXPECT_EQ(vfw(10, 0), k.x);
    EXPECT_EQ(vf_bits(12), fq(1, 2, 3, 0.5f));
    EXPECT_EQ(vf_bits(11), fq(11, 24, 39, 4));
    expect_qw(109, 802, 0x5555, 0, 0, "TOP not recorded");
  }
}

}  // namespace
}  // namespace band1112
