// Page 11's transform batch (one GIF packet per batch, three qwords per vertex) with the stop pair
// and the start of the instance program, the strided copy with its GIF tag patch, and the page
// that joins the copy with the transform loop's tail.
#include "tests/vu_pages/vu1_11_12/band_fixture.h"

namespace band1112 {
namespace {

constexpr u32 PACKET = 100 + 332;  // output packet: int(vf06.x) + 230 + 102

struct Vertex {
  f32 x, y, z;
  u32 flag;  // low 16 bits of the position's w word
  f32 s, t;
  // expected
  u32 xyz[3];  // FTOI4 of the clamped projection
  u32 w;       // flag word: ADC bit set unless the +z test held for it and the two before
  f32 stq[3];  // (s, t, 1) / h.w
};

// Through the concatenated rows below, h = (2 + 2x + 4z, 4 + 2y + 8z, 2z, 1 + 2z); P = h.xyz / h.w
// clamped to 0..(100, 4.5, 100); the +z judgement is P.z > |-0.25|.
constexpr Vertex VERTICES[] = {
    {1, 1, 0.5f, 0x10, 0.5f, 0.25f, {48, 72, 8}, 0xffff8010, {0.25f, 0.125f, 0.5f}},
    {0, 2, 1.5f, 0x20, 1, 1, {32, 72, 12}, 0xffff8020, {0.25f, 0.25f, 0.25f}},
    {-8, 0, 0.5f, 0x30, 2, 4, {0, 64, 8}, 0x00007fff, {1, 2, 0.5f}},  // third +z in a row
    {0, 0, 0, 0x40, 0, 0, {32, 64, 0}, 0xffff8040, {0, 0, 1}},
};

class TransformBatch : public Band {
 protected:
  // M at 200, the four vectors it is applied to, the per-batch values and the input block at 300.
  void batch(u32 batches) {
    putf(200, 1, 0, 0, 0), putf(201, 0, 1, 0, 0), putf(202, 0, 0, 1, 0), putf(203, 4, 8, 0, 2);
    vi(10) = 200;
    set_vf(12, 2, 0, 0, 0);
    set_vf(9, 0, 4, 0, 0);
    set_vf(16, 0, 0, 1, 0.5f);
    set_vf(17, 0, 0, 0, 0.5f);
    set_vf(8, 0, 0.5f, 2, 0);
    set_vf(6, 100.7f, -3, 1, 0);  // packet at 100 + 332; (-3)^2 into qword 27
    set_vf(7, 100, 4.5f, 100, -0.25f);
    putf(250, 9, 9, 9, 0.5f);  // colour factor: alpha 0.5 x 128
    vi(6) = 250;
    vi(7) = 0x8000;
    vi(3) = 300;
    gif_tag(300, 4, 3);
    for (u32 k = 0; k < 4; ++k) {
      const Vertex& v = VERTICES[k];
      put(301 + 3 * k, f32_bits(v.x), f32_bits(v.y), f32_bits(v.z), 0xabcd0000 | v.flag);
      putf(302 + 3 * k, v.s, v.t, 77, 77);
      put(303 + 3 * k, 0xdead, 0xdead, 0xdead, 0xdead);
    }
    vi(4) = 4;
    vi(5) = batches;
    put(27, 0, 0x1111, 0x2222, 0x3333);
  }
  void expect_packet() {
    EXPECT_EQ(qword(PACKET), qword(300)) << "GIF tag copied";
    for (u32 k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "vertex " << k);
      const Vertex& v = VERTICES[k];
      const u32 q = PACKET + 1 + 3 * k;
      expect_qwf(q, v.stq[0], v.stq[1], v.stq[2], 0, "STQ");
      expect_qw(q + 1, 128, 128, 128, 64, "RGBA");
      expect_qw(q + 2, v.xyz[0], v.xyz[1], v.xyz[2], v.w, "XYZ2");
    }
  }
};

TEST_F(TransformBatch, ConcatenatesTransformsProjectsAndKicks) {
  struct Case {
    u32 batches, end;
  } cases[] = {{1, 677}, {2, 690}};  // last batch: B 675; else back to 688
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "batches " << k.batches);
    reset();
    load(11, P11_TRANSFORM);
    batch(k.batches);
    vi(VU_REG_CLIP) = 0xffffff;  // judgements of an earlier batch: cleared before the first vertex
    EXPECT_EQ(run(704).pc, k.end);
    expect_packet();
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, PACKET, 13));
    expect_qw(27, 9, 0x1111, 0x2222, 0x3333, "square of vf06.y");
    // rows of the vertex transform: M applied to the old vf12, vf09 x 0.5, vf16 x 2 and vf17
    EXPECT_EQ(vf_bits(9), fq(2, 0, 0, 0));
    EXPECT_EQ(vf_bits(10), fq(0, 2, 0, 0));
    EXPECT_EQ(vf_bits(11), fq(4, 8, 2, 2));
    EXPECT_EQ(vf_bits(12), fq(2, 4, 0, 1));
    expect_vi({{11, PACKET}, {10, PACKET + 13}, {9, 313u}, {8, 0u}, {6, 251u}, {5, k.batches - 1}});
  }
}

// The loop tail alone (from the WAITQ pair on), with what earlier code left in the registers. On
// the page that joins it with the copy program, a taken loop branch runs the copy's kick of vi05.
TEST_F(TransformBatch, LoopTailOnBothPages) {
  struct Case {
    u64 page;
    u32 left;  // vi08 on entry
    u32 clip;  // clip flags on entry
    u32 end, w;
  } cases[] = {
      {P11_TRANSFORM, 1, 0, 677, 0xffff8010},
      {P11_TRANSFORM, 1, 0x410, 677, 0x7fff},  // two +z judgements before this vertex
      {P11_COPY_TAIL, 1, 0x410, 677, 0x7fff},
      {P11_COPY_TAIL, 2, 0, 234, 0xffff8010},  // the branch to 725 leads into the copy's kick
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.page << " vi08 " << k.left);
    reset();
    load(11, k.page);
    vi(VU_REG_Q) = f32_bits(0.5f);
    vi(VU_REG_CLIP) = k.clip;
    set_vf(15, 6, 10, 1, 2);  // h of the first vertex above
    set_vf(6, 0.5f, 0.25f, 1, 0);
    set_vf(7, 100, 4.5f, 100, -0.25f);
    set_vf(8, 0, 0, 0, 0.5f);
    set_vf(13, 1.5f, 2.5f, -3.5f, 0);
    vi(2) = 0x10, vi(7) = 0x8000, vi(8) = k.left, vi(10) = 433, vi(11) = 432;
    vi(5) = k.left == 2 ? 600 : 1;  // the copy's packet, or the batch counter
    gif_tag(432, 1, 3);
    gif_tag(600, 1);
    EXPECT_EQ(run(731).pc, k.end);
    expect_qwf(433, 0.25f, 0.125f, 0.5f, 0, "STQ");
    expect_qw(434, 1, 2, u32(-3), 64, "RGBA");
    expect_qw(435, 48, 72, 8, k.w, "XYZ2");
    ASSERT_EQ(kicks.size(), 1u);
    if (k.end == 234)
      EXPECT_TRUE(kicked(0, 600, 2));
    else
      EXPECT_TRUE(kicked(0, 432, 4));
  }
}

// The stop pair at 757 ends a program with pc 759, where the instance program's set-up starts.
TEST_F(TransformBatch, StopPairAndInstanceProgramStart) {
  for (u64 page : {P11_TRANSFORM, P11_COPY_TAIL}) {
    SCOPED_TRACE(testing::Message() << std::hex << page);
    reset();
    load(11, page);
    const Outcome stop = run(757);
    EXPECT_EQ(stop.pc, 759u);
    EXPECT_EQ(stop.steps, 2u);
    set_top(600);
    put(600, 0x12348005, 1, 2, 3);  // count 5 with bit 15 (EOP) masked off
    put(28, 7, 0, 0, 0);
    set_vf(6, 9, 8, 7, 6);
    put(26, 1, 2, 3, 4);
    EXPECT_EQ(resume().pc, 770u);  // falls into page 12 (here the filler)
    expect_vi({{3, 600u}, {4, 5u}, {5, 7u}, {6, 40u}, {7, 0x7fffu}});
    expect_qw(26, 1, 600, 3, 4, "TOP in qword 26.y");
    EXPECT_EQ(vf_bits(6), fq(9, 8, 1, 0));
  }
}

// The strided copy: three qwords copied and three skipped per pass, a kick, the outer loop, then
// the GIF tag at vi05 patched with 14 x vi07 and kicked.
class StridedCopy : public Band {
 protected:
  void copy(u32 passes, u32 outer, u32 count) {
    fill(100, 40, 0x1000);
    vi(10) = 100, vi(8) = 400, vi(9) = passes, vi(3) = outer, vi(7) = count;
    gif_tag(50, 1);
    vi(1) = 50;
    put(60, 0xabcd8000, 0x10000000, 5, 6);  // EOP, NLOOP 0, one register; junk in bits 16-31
    vi(5) = 60;
  }
};

TEST_F(StridedCopy, CopiesPatchesAndKicksOnBothPages) {
  struct Case {
    u32 passes, outer, count, end, tag_x, kicks;
  } cases[] = {
      {1, 1, 1, 234, 0x800e, 2},
      {3, 1, 2, 234, 0x801c, 2},
      {2, 2, 1, 275, 0xabcd8000, 1},   // outer loop goes on at 273
      {1, 0, 1, 275, 0xabcd8000, 1},   // 0 wraps to 0xffff: goes on too
      {1, 1, 0xfffe, 234, 0xffe4, 1},  // -2 x 14: NLOOP too long to kick
  };
  for (u64 page : {P11_COPY, P11_COPY_TAIL}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << page << std::dec << " passes " << k.passes
                                      << " outer " << k.outer << " count " << k.count);
      reset();
      load(11, page);
      copy(k.passes, k.outer, k.count);
      const Outcome out = run(704);
      EXPECT_EQ(out.pc, k.end);
      for (u32 p = 0; p < k.passes; ++p)
        for (u32 q = 0; q < 3; ++q) EXPECT_EQ(qword(400 + 3 * p + q), filled(6 * p + q, 0x1000));
      EXPECT_TRUE(qw_zero(400 + 3 * k.passes));
      expect_vi({{10, 100 + 6 * k.passes}, {8, 400 + 3 * k.passes}, {9, 0u}});
      expect_qw(60, k.tag_x, 0x10000000, 5, 6, "patched tag");
      ASSERT_EQ(kicks.size(), k.kicks);
      EXPECT_TRUE(kicked(0, 50, 2));
      if (k.kicks == 2) {
        EXPECT_TRUE(kicked(1, 60, 1 + (k.tag_x & 0x7fff)));
      }
      EXPECT_EQ(out.steps, 9 * k.passes + (k.end == 234 ? 20 : 7));
    }
  }
}

// The zero pairs after the copy write nothing, set the MAC flags to 0 and fall into page 12.
TEST_F(StridedCopy, ZeroPairsOnlyClearTheMacFlags) {
  load(11, P11_COPY);
  for (bool flags : {false, true}) {
    flags_on(flags);
    vi(VU_REG_MAC) = 0xffff;
    set_vf(1, 1, 2, 3, 4);
    const auto before = snapshot();
    const Outcome out = run(731);
    EXPECT_EQ(out.pc, 770u);
    EXPECT_EQ(vi(VU_REG_MAC), 0u);
    EXPECT_EQ(vf_bits(1), fq(1, 2, 3, 4));
    EXPECT_TRUE(snapshot() == before);
  }
}

}  // namespace
}  // namespace band1112
