// The lit vertex program's last stages: the page-15 gather of vertex slots by an index list and the
// kick that ends the program (B 811), and the page-16/17 culling gather that gives each gathered
// vertex the ADC bit of its strip triangle and comes back to that kick; the page-16 clip-test pass
// that writes the outside words, and the clip-coded strip program's closing code in the same image.
#include "tests/vu_pages/vu1_15_17/band_fixture.h"

namespace band1517 {
namespace lit_gather {

constexpr u32 TOP = 100, ITOP = 20, TAG = TOP + ITOP, LIST = 300;
constexpr u32 slot_addr(u32 i) { return 400 + 3 * i; }

class LitGather : public Vu1Band {
 protected:
  // n vertex slots at 400, 403, ... named by the index list at 300 in order; the packet's tag at
  // TOP + ITOP, the gathered vertices behind it.
  void batch(u32 n) {
    for (u32 i = 0; i < 8; ++i) fill(slot_addr(i), 3, 0x1000 * (i + 1));
    for (u32 q = 0; q < 2; ++q)
      put(LIST + q, slot_addr(4 * q), slot_addr(4 * q + 1), slot_addr(4 * q + 2), slot_addr(4 * q + 3));
    gif_tag(TAG, n, 3);
    set_top(TOP, ITOP);
    vi(4) = n, vi(5) = LIST, vi(3) = TAG + 1, vi(2) = ITOP, vi(6) = TOP;
  }
  // Gathered vertex i of the packet: the slot's STQ and colour, then its position with the slot
  // address as an integer in w.
  void expect_gathered(u32 i, u32 addr) {
    const Qword pos = qword(addr);
    EXPECT_EQ(qword(TAG + 1 + 3 * i), qword(addr + 1)) << "STQ of " << i;
    EXPECT_EQ(qword(TAG + 2 + 3 * i), qword(addr + 2)) << "colour of " << i;
    expect_qw(TAG + 3 + 3 * i, pos[0], pos[1], pos[2], sext16(addr), "position");
  }
};

TEST_F(LitGather, CompletesTheLastSlotGathersInGroupsAndOnesAndKicks) {
  for (u32 n : {0u, 1u, 3u, 4u, 5u, 8u}) {
    SCOPED_TRACE(n);
    reset();
    load(15, P15_LIT_GATHER);
    batch(n);
    set_vf(9, 1, 2, 3, 4);
    set_vf(7, 5, 6, 7, 8);
    vi(7) = 450;
    EXPECT_EQ(run(960).pc, 812u);  // B 811 (the end) after its delay slot 1024
    expect_qwf(451, 1, 2, 3, 4, "the last slot's STQ");
    expect_qwf(452, 5, 6, 7, 8, "the last slot's colour");
    for (u32 i = 0; i < n; ++i) expect_gathered(i, slot_addr(i));
    EXPECT_TRUE(qw_zero(TAG + 1 + 3 * n)) << "nothing past the gathered vertices";
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, TAG, 1 + 3 * n));
    EXPECT_EQ(vi(3), TAG + 1 + 3 * n);
    EXPECT_EQ(vi(5), LIST + n / 4);  // the remainder reads its index quadword without advancing
    EXPECT_EQ(vi(1), TAG);
    EXPECT_EQ(vi(7), 0u);
  }
}

TEST_F(LitGather, ANonzeroModeWordLeavesFor1025) {
  load(15, P15_LIT_GATHER);
  batch(5);
  put(12, 1, 0, 0, 0);
  EXPECT_EQ(run(962).pc, ended_at(1025));
  EXPECT_TRUE(kicks.empty());
  EXPECT_TRUE(qw_zero(TAG + 1));
  EXPECT_EQ(vi(7), 1u);  // the delay slot's n AND 3
}

TEST_F(LitGather, AnAddressWithBit15IsSignExtendedAndWraps) {
  load(15, P15_LIT_GATHER);
  batch(1);
  put(LIST, 0x8000 | slot_addr(2), 0, 0, 0);
  run(962);
  const Qword pos = qword(slot_addr(2));
  expect_qw(TAG + 3, pos[0], pos[1], pos[2], 0xffff8000u | slot_addr(2), "position");
}

TEST_F(LitGather, EnteredAtSlot61OnlyKicksAndEnds) {
  load(15, P15_LIT_GATHER);
  batch(3);
  vi(4) = 0x7777, vi(5) = 0, vi(3) = 0;
  EXPECT_EQ(run(1021).pc, 812u);
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_TRUE(kicked(0, TAG, 10));
  EXPECT_TRUE(qw_zero(TAG + 1));
}

TEST_F(LitGather, AStepLimitInsideEitherLoopResumesWhereItStopped) {
  load(15, P15_LIT_GATHER);
  batch(7);
  const Vu1Snapshot start = capture();
  run(962);
  const Vu1Snapshot straight = capture();
  for (u32 budget : {12u, 30u, 45u}) {  // in the group loop, at its end, in the remainder loop
    SCOPED_TRACE(budget);
    restore(start);
    const VuStep st = call(*vu_page_image_find(1, 15, P15_LIT_GATHER), 962, false, budget);
    EXPECT_FALSE(st.done);
    EXPECT_EQ(st.branch_pending, 0);
    run(st.pc);
    EXPECT_TRUE(capture().data == straight.data);
    EXPECT_TRUE(kicks == straight.kicks);
  }
}

// The culling gather: records R+0 (words y, z, w integers; w > 0 marks the vertex outside), R+1,
// R+2; each vertex goes out as R+1, R+2 and R+0 with the ADC word in w.
class CullingGather : public LitGather {
 protected:
  void load_program() { load({{15, P15_LIT_GATHER}, {16, P16_CLIP_TEST_GATHER}, {17, P17_GATHER_END}}); }
  void records(u32 n, std::initializer_list<u32> outside) {
    batch(n);
    for (u32 i = 0; i < 8; ++i) put(slot_addr(i), 0x3f800000, 0, 0, 0);
    for (u32 i : outside) put(slot_addr(i), 0x3f800000, 0, 0, 1);
  }
  // The ADC word: set when the vertex or one of the two before it in index order is outside.
  void expect_culled(u32 i, bool adc) {
    const u32 r = slot_addr(i);
    EXPECT_EQ(qword(TAG + 1 + 3 * i), qword(r + 1)) << i;
    EXPECT_EQ(qword(TAG + 2 + 3 * i), qword(r + 2)) << i;
    expect_qw(TAG + 3 + 3 * i, 0x3f800000, 0, 0, adc ? 0xffff8000u | r : 0x7fff, "R+0 with its ADC word");
  }
};

TEST_F(CullingGather, EachVertexCarriesTheOutsideBitsOfItsTriangle) {
  struct Case {
    u32 n;
    std::initializer_list<u32> outside;
  };
  const Case cases[] = {{6, {1}}, {8, {3, 7}}, {2, {0}}, {4, {}}, {7, {5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    reset();
    load_program();
    records(c.n, c.outside);
    vi(VU_REG_CLIP) = 0xffffff;  // earlier judgements are cleared before the first vertex
    // B 811's delay slot is this page 16's first pair: its SQI of vf13 lands behind the packet.
    EXPECT_EQ(run(1054).pc, ended_at(811));
    for (u32 i = 0; i < c.n; ++i) {
      bool adc = false;
      for (u32 o : c.outside) adc |= o <= i && i <= o + 2;
      expect_culled(i, adc);
    }
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, TAG, 1 + 3 * c.n));
    EXPECT_EQ(qword(TAG + 1 + 3 * c.n), vf_bits(13)) << "the delay slot's store";
    EXPECT_EQ(vi(3), TAG + 2 + 3 * c.n);
  }
}

TEST_F(CullingGather, ANegativeOrZeroTestValueIsInside) {
  load_program();
  records(3, {});
  put(slot_addr(0), 0x3f800000, 0, 0, 0xffffffff);
  put(slot_addr(1), 0x3f800000, 5, 7, 0);  // words y and z judge other planes, never read
  run(1054);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(word(TAG + 3 + 3 * i, 3), 0x7fffu) << i;
}

// The clip-test pass: each record's position, transformed by vf08-vf11, is clipped against its own
// w; the outside word (0 or 1) goes into word w of the quadword that the record's R+1.w names.
TEST_F(CullingGather, TheClipTestPassWritesTheOutsideWordsThenGathers) {
  load_program();
  records(0, {});
  set_vf(8, 1, 0, 0, 0), set_vf(9, 0, 1, 0, 0), set_vf(10, 0, 0, 1, 0), set_vf(11, 0, 0, 0, 1);
  constexpr u32 REC = 600;
  const f32 pos[3][3] = {{0.5f, 0.5f, 0.5f}, {2, 0, 0}, {0, -1.5f, 0}};
  for (u32 j = 0; j < 3; ++j) {
    putf(REC + 3 * j, pos[j][0], pos[j][1], pos[j][2], 0);
    put(REC + 3 * j + 1, 0, 0, 0, 700 + j);
    put(700 + j, 9, 9, 9, 9);
  }
  // Record 0 transformed, record 1's x term in ACC, its position in vf07.
  set_vf(12, 0.5f, 0.5f, 0.5f, 1);
  set_acc(2, 0, 0, 0);
  set_vf(7, 2, 0, 0, 0);
  vi(1) = REC, vi(7) = 9;
  EXPECT_EQ(run(1044).pc, ended_at(811));
  expect_qw(700, 9, 9, 9, 0, "record 0 inside");
  expect_qw(701, 9, 9, 9, 1, "record 1 beyond +x");
  expect_qw(702, 9, 9, 9, 1, "record 2 beyond -y");
  ASSERT_EQ(kicks.size(), 1u);  // no index: the tag alone
}

// The clip-coded strip program's closing code in the same page-16 image.
TEST_F(CullingGather, ClosingCodeKicksOnceOrInThreePassesAndLeaves) {
  for (u32 pass : {1u, 0x7fffu, 0u, 0x8000u})
    for (u32 exit_word : {0u, 0x40u}) {
      SCOPED_TRACE(testing::Message() << pass << " " << exit_word);
      reset();
      load(16, P16_CLIP_TEST_GATHER);
      for (u32 q : {1u, 6u, 11u}) gif_tag(q, 0, 1);
      gif_tag(TOP + 223, 1, 1);
      put(110, pass, 0, 0, 0);
      set_vfw(13, 16, 32, 48, 0x7fff);
      vi(2) = TOP, vi(3) = TOP + 224, vi(10) = exit_word;
      EXPECT_EQ(run(1024).pc, exit_word ? ended_at(5) : ended_at(920));
      expect_qw(TOP + 224, 16, 32, 48, 0x7fff, "the last vertex");
      EXPECT_EQ(vi(3), TOP + 223);
      if (s16(pass) > 0) {
        ASSERT_EQ(kicks.size(), 1u);
        EXPECT_TRUE(kicked(0, TOP + 223, 2));
        EXPECT_EQ(vi(2), TOP);
      } else {
        const u32 order[] = {1, TOP + 223, 6, TOP + 223, 11, TOP + 223};
        ASSERT_EQ(kicks.size(), 6u);
        for (int k = 0; k < 6; ++k) EXPECT_TRUE(kicked(k, order[k], order[k] > 11 ? 2 : 1)) << k;
        EXPECT_EQ(vi(2), 11u);
      }
      if (exit_word) {
        EXPECT_EQ(vi(1), 5u);
      }
    }
}

}  // namespace lit_gather
}  // namespace band1517
