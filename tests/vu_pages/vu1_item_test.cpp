// The VU1 item program through its translated pages 3 to 6: the start with the packet-buffer
// toggle (page 3), the packet set-up, room check and flush (page 4), the item's centre vertex
// and coordinate step (page 5) and the first lit vertex of its strip (page 6). Page 7, which
// closes the strip loop, is not loaded here: runs end two pairs after 448.
#include <gtest/gtest.h>

#include <cfloat>

#include "tests/vu_pages/vu1_program.h"

namespace vu1_item_test {

using namespace vu1_program;

constexpr u64 ITEM_P3 = 0xb26c0a4bbf76fa1b, ITEM_P4 = 0xc4e798144e15173d;
constexpr u64 ITEM_P5 = 0xa95732efda72626b, ITEM_P6 = 0x93cc4dfa5ee04051;
constexpr u32 TOP = 600;

class ItemProgram : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(3, ITEM_P3);
    load(4, ITEM_P4);
    vif_state[1].top = TOP;
    put(TOP, 0x1234, 0, 0, 0);
    // M1 (screen) the identity with w = 2; M2 (clip) the identity with z halved.
    for (u32 r = 0; r < 4; ++r) putf(1 + r, r == 0, r == 1, r == 2, r == 3 ? 2.0f : 0.0f);
    for (u32 r = 0; r < 4; ++r) putf(5 + r, r == 0, r == 1, r == 2 ? 0.5f : 0.0f, r == 3);
    put(20, 0, 0, 0, f32_bits(3.0f));  // n = 0: item count 6, strip passes 1
    putf(27, 27, 27, 27, 27);
    put(28, 0x8000, 0x10000000, 0, 0);  // the tag template
    putf(29, 0, 0, 5, 6);                 // selectors: x for the centre block, y for the kicks
    // The item: scale s = 0.5, alpha 3.0, centre (0, 0, 1) with h = 2, q2 with start 1.0, the
    // identity basis, q6 at distance 5 from the centre, end coordinate 11.
    const f32 item[8][4] = {{3, 0.5f, 0, 3}, {0, 0, 1, 2}, {1, 7, 8, 9}, {1, 0, 0, 0},
                            {0, 1, 0, 0},    {0, 0, 1, 0}, {0, 3, 5, 0}, {11, 0, 0, 0}};
    for (u32 q = 0; q < 8; ++q) putf(TOP + 1 + q, item[q][0], item[q][1], item[q][2], item[q][3]);
    // Lighting: ambient (also the centre's base colour), no directional light, light A at
    // (0, 1, 3) in range with colour 0.5 in x, light B out of range.
    putf(17, 0.5f, 1.5f, 2.0f, 0);
    putf(18, 0, 0, 0, 0);
    putf(19, 0, 0, 1, 0);
    putf(21, 0, 1, 3, 0);
    putf(22, 5, 5, 5, 0);
    putf(23, 3.25f, 0.5f, 0, 0);
    putf(24, 0, 1, 0, 0);
    putf(25, 0.5f, 0, 0, 0);
    putf(26, 1, 1, 1, 0);
    putf(80, 0, 0, 1, 0);
    putf(90, 0, 0, 0, 0);
  }
  u32 run_item() {
    load(5, ITEM_P5);
    load(6, ITEM_P6);
    return run(234).pc;
  }
};

TEST_F(ItemProgram, StartTogglesThePacketBuffer) {
  // Page 4 as end pairs: the registers page 3 hands over.
  for (u32 i = 256; i < 320; ++i) plant(i, VU_LOWER_NOP, op::END_UPPER);
  struct Case {
    f32 selector;
    u32 offset;
    f32 next;
  } cases[] = {{0.0f, 0, 1.0f}, {1.0f, 337, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    putf(29, 7, c.selector, 5, 6);
    put(20, 0xffff, 0, 0, 0);  // n + 1 in 16 bits: 0
    EXPECT_EQ(run(234).pc, 258u);
    expect_qwf(29, 7, c.next, 5, 6);
    EXPECT_EQ(vfw(7, 0), c.offset);
    EXPECT_EQ(word(15, 1), TOP);
    EXPECT_EQ(vi(3), 0x1234u);
    EXPECT_EQ(vi(2), TOP + 1);
    EXPECT_EQ(vi(4), 350u);
    EXPECT_EQ(vfw(6, 0), 0u);
    EXPECT_EQ(vfw(6, 1), 6u);
    EXPECT_EQ(vu1_vi[VU_REG_I], f32_bits(-1.0f));
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(vf(r, r - 1), 1.0f) << r;
    EXPECT_EQ(vf(4, 3), 2.0f);
  }
  put(20, 0x7fff, 0, 0, 0);
  run(234);
  EXPECT_EQ(vfw(6, 0), 0xffff8000u);  // n + 1 = 0x8000, sign-extended
}

TEST_F(ItemProgram, OneItemThroughItsFirstStripPass) {
  EXPECT_EQ(run_item(), 450u);
  // Packet set-up (page 4): quadword 27 copied, the tag template opens the packet at 350, the
  // item count (n + 1) * 6.
  expect_qwf(325, 27, 27, 27, 27);
  expect_qw(350, 0x8000, 0x10000000, 0, 0, "tag template");
  EXPECT_EQ(word(42, 0), 6u);
  EXPECT_EQ(word(29, 1), f32_bits(1.0f));  // page 3 flipped the packet selector
  // Centre vertex (page 5) in block 300: colour 128 * max([17], 1) and 128 * alpha, q2, the
  // projected centre (0, 0, 1) / 2 with the inside clip word.
  expect_qwf(300, 27, 27, 27, 27, "block + 0 keeps the copy of 27");
  expect_qw(301, 128, 192, 256, 384, "centre colour");
  expect_qwf(302, 1, 7, 8, 9, "q2 unchanged");
  expect_qw(303, 0, 0, 8, 0x00007fff, "centre position");
  EXPECT_EQ(fword(29, 0), 1.0f);  // the block selector flipped
  // Coordinate step d = s (q7.x - q2.x) / |q6 - q1| = 0.5 * 10 / 5.
  expect_qwf(35, 1, 0, 1, 0, "(d, 0, 1, 0)");
  expect_qwf(34, 3, 0.5f, 0, 3, "q0");
  EXPECT_EQ(word(31, 1), 354u);  // packet pointer + 3
  EXPECT_EQ(word(33, 0), 351u);
  // First strip vertex P1 = q1 + (0, s h, s) = (0, 1, 1.5) (page 6), written at the packet.
  // Colour: ambient 0.5 + light A 0.5 * 0.5 * uA.N (2 / sqrt 5) in x; y and z clamp to 1;
  // alpha 3.0 unclamped.
  expect_qw(351, 92, 128, 128, 384, "P1 colour");
  expect_qwf(352, 2, 7, 8, 9, "q2 with x + d");
  // (0, 1, 1.5) / 2 in 12.4; first pass, all three newest judgements inside: ADC 0xffffffff.
  expect_qw(353, 0, 8, 12, 0xffffffff, "P1 position");
  EXPECT_EQ(vi(4), 354u);
  EXPECT_EQ(vi(11), 0u);
}

TEST_F(ItemProgram, AdcWordOfTheStripVertex) {
  struct Case {
    f32 clip_z;  // M2's z row: 1.0 puts P1 (z = 1.5) beyond +z
    u32 vi14;    // 0x8000 on the first pass, 0 on later ones
    u32 adc;
  } cases[] = {{0.5f, 0x8000, 0xffffffff}, {1.0f, 0x8000, 0xffff8000}, {0.5f, 0, 0x00007fff},
               {1.0f, 0, 0xffff8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clip_z << " " << c.vi14);
    putf(7, 0, 0, c.clip_z, 0);
    putf(29, 0, 0, 5, 6);
    run_item();
    if (c.vi14 == 0) {
      // A later pass enters at 367 with the next table entries; page 7 has cleared vi14.
      putf(81, 0, 0, 1, 0);
      putf(91, 0, 0, 0, 0);
      vi(14) = 0;
      vi(4) = 351;
      EXPECT_EQ(run(367).pc, 450u);
    }
    EXPECT_EQ(word(353, 3), c.adc);
  }
}

TEST_F(ItemProgram, ALightOutOfRangeAddsNothing) {
  putf(23, 2.0f, 0.5f, 0, 0);  // range 2.0 < dA^2 = 2.25
  run_item();
  EXPECT_EQ(word(351, 0), 64u);  // the ambient 0.5 alone
}

TEST_F(ItemProgram, DegenerateItems) {
  // q6 = q1: L = 0, the step divides by zero; d = s * FLT_MAX stays finite.
  putf(TOP + 7, 0, 0, 1, 0);
  run_item();
  EXPECT_EQ(fword(35, 0), 0.5f * FLT_MAX);
  EXPECT_EQ(fword(35, 2), 1.0f);

  // (M1 q1).w = 0: the centre's divide is by zero, its depth saturates in 12.4.
  putf(TOP + 7, 0, 3, 5, 0);
  putf(4, 0, 0, 0, 0);
  putf(29, 0, 0, 5, 6);
  run_item();
  expect_qw(303, 0, 0, 0x7fffffff, 0x00007fff);
  // The strip vertex (0, 1, 1.5) divides by the same zero w: y and z saturate too.
  EXPECT_EQ(word(353, 0), 0u);
  EXPECT_EQ(word(353, 1), 0x7fffffffu);
  EXPECT_EQ(word(353, 2), 0x7fffffffu);
}

TEST_F(ItemProgram, RoomCheckAndFlush) {
  for (u32 i = 320; i < 384; ++i) plant(i, VU_LOWER_NOP, op::END_UPPER);
  struct Case {
    u32 items;
    f32 selector;
    bool flush;
    u32 next_packet;
  } cases[] = {{0, 0, false, 0},       {4, 0, false, 0},     {5, 0, true, 350},
               {5, 1, true, 687},      {0x8005, 1, true, 687}, {0x8006, 0, false, 0},
               {0xffff, 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " " << c.selector);
    put(500, 0xabc00000 | 0x8000 | 0x0103, 0x10000000, 0, 0);  // the open packet's tag
    putf(29, 7, c.selector, 5, 6);
    vi(5) = 500;
    vi(4) = 520;
    vi(7) = c.items;
    vi(2) = TOP + 1;
    kicks.clear();
    EXPECT_EQ(run(273).pc, 322u);
    EXPECT_EQ(kicks.size(), c.flush ? 1u : 0u);
    if (!c.flush) {
      EXPECT_EQ(vi(7), c.items);
      EXPECT_EQ(vi(5), 500u);
      continue;
    }
    // 14 x items, computed in floats from the sign-extended count, ORed into the tag word;
    // its upper 16 bits cleared.
    const u32 nloop = u32(s32(f32(s16(c.items)) * 14.0f)) & 0xffff;
    EXPECT_EQ(word(500, 0), 0x8103u | nloop);
    EXPECT_EQ(vi(7), 0u);
    EXPECT_EQ(vi(5), c.next_packet);
    EXPECT_EQ(vi(4), c.next_packet + 1);
    expect_qw(c.next_packet, 0x8000, 0x10000000, 0, 0, "tag template");
    expect_qwf(29, 7, 1 - c.selector, 5, 6);
  }
}

}  // namespace vu1_item_test
