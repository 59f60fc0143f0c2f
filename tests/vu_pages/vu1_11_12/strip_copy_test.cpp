// The indexed strip expansion across pages 11 and 12: groups of four vertices copied with their
// drawing-kick words, then the zero to three left over; and the rest of the two page-12 contents
// that end it: the first entry's reload of vf02, and the fixed-point constants program with the
// batch start that writes a GIF tag at TOP + ITOP.
#include <vector>

#include "tests/vu_pages/vu1_11_12/band_fixture.h"

namespace band1112 {
namespace {

class StripCopy : public Band {
 protected:
  // Strip vertex j: record at 400 + 10j, qword 0 = (0x1000 + j, 5, -5, outside word); indices
  // from qword 300, four to a qword.
  void strip(const std::vector<s32>& outside) {
    const u32 n = u32(outside.size());
    for (u32 j = 0; j < n; ++j) {
      put(record(j), 0x1000 + j, 5, u32(-5), u32(outside[j]));
      fill(record(j) + 1, 2, 0x100 * (j + 1));
    }
    for (u32 q = 0; q < (n + 3) / 4; ++q) {
      u32 a[4] = {};
      for (u32 l = 0; l < 4; ++l) a[l] = 4 * q + l < n ? record(4 * q + l) : 0xdead;
      put(300 + q, a[0], a[1], a[2], a[3]);
    }
    vi(6) = 300, vi(5) = n, vi(4) = 500;
  }
  static u32 record(u32 j) { return 400 + 10 * j; }
  // Output of strip vertex j at 500 + 3i: its qwords 1 and 2, then qword 0 with the kick word.
  void expect_copy(u32 i, u32 j, bool f) {
    SCOPED_TRACE(testing::Message() << "copy " << i << " of vertex " << j);
    EXPECT_EQ(qword(500 + 3 * i), filled(0, 0x100 * (j + 1)));
    EXPECT_EQ(qword(501 + 3 * i), filled(1, 0x100 * (j + 1)));
    expect_qw(502 + 3 * i, 0x1000 + j, 5, u32(-5), f ? 0xffff8000 | record(j) : 0x7fff);
  }
};

// The clip history carries from one group to the next and into the remainder: each vertex's
// word covers it and the two strip vertices before it.
TEST_F(StripCopy, GroupsThenRemainder) {
  struct Case {
    std::vector<s32> outside;
    std::vector<bool> f;
  } cases[] = {
      {{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 0, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
      {{0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 0, 0}},
      {{0, 0, 0, 0, 2, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 1, 0}},
      {{0, 0, 0, 7, 0}, {0, 0, 0, 1, 1}},
  };
  for (u64 page12 : {P12_INDEXED_COPY, P12_COPY_CONSTANTS}) {
    for (const Case& k : cases) {
      const u32 n = u32(k.outside.size());
      SCOPED_TRACE(testing::Message() << std::hex << page12 << std::dec << " " << n << " vertices");
      reset();
      load(11, P11_CLIP_STRIP);
      load(12, page12);
      strip(k.outside);
      EXPECT_EQ(run(724).pc, 693u);  // B 691 on page 10 (here the filler)
      for (u32 j = 0; j < n; ++j) expect_copy(j, j, k.f[j]);
      EXPECT_TRUE(qw_zero(500 + 3 * n));
      expect_vi({{4, 500 + 3 * n}, {6, 300 + n / 4}, {7, 0u}, {8, 0u}});
    }
  }
}

// Entered at 778 with a remainder count and a threshold of its own: the index qword rotates, so a
// fifth vertex is the first again; a w equal to the threshold is not beyond it.
TEST_F(StripCopy, RemainderLoopAlone) {
  load(12, P12_INDEXED_COPY);
  strip({2, 3, 0, 0});
  set_vf(1, 0, 0, 0, -2);  // |w| is the threshold
  struct Case {
    u32 count;
    std::vector<bool> f;
  } cases[] = {{5, {0, 1, 1, 1, 0}}, {0, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.count << " vertices");
    vi(4) = 500, vi(6) = 300, vi(8) = k.count;
    vi(VU_REG_CLIP) = 0;
    for (u32 q = 500; q < 520; ++q) put(q, 0, 0, 0, 0);
    EXPECT_EQ(run(778).pc, 693u);
    for (u32 i = 0; i < k.count; ++i) expect_copy(i, i % 4, k.f[i]);
    EXPECT_TRUE(qw_zero(500 + 3 * k.count));
    EXPECT_EQ(vi(4), 500 + 3 * k.count);
  }
}

// The first entry of this table reloads vf02 first.
TEST_F(StripCopy, FirstEntryReloadsVf02) {
  load(12, P12_INDEXED_COPY);
  putf(20, 1, 2, 3, 4);
  set_vf(2, -1, -1, -1, -1);
  const Outcome out = run(799);
  EXPECT_EQ(out.pc, 823u);
  EXPECT_EQ(out.steps, 7u);
  EXPECT_EQ(vf_bits(2), fq(1, 2, 3, -1));
  EXPECT_EQ(vi(1), 802u);
  EXPECT_EQ(word(109, 0), 802u);
}

TEST_F(StripCopy, FixedPointConstantsThenGifTagBatchStart) {
  load(12, P12_COPY_CONSTANTS);
  putf(16, 1, 2, 3, 9), putf(17, 0.5f, 0.25f, -1, 9), putf(18, 4, 8, 16, 9);
  putf(19, -2, -4, 0.125f, 9), putf(20, 1, -2, 0.5f, 9);
  for (int r = 1; r <= 7; ++r) set_vf(r, -1, -1, -1, -1);
  const Outcome setup = run(799);
  EXPECT_EQ(setup.pc, 813u);
  EXPECT_EQ(setup.steps, 14u);
  constexpr f32 TWO23 = 8388608.0f;
  EXPECT_EQ(vf_bits(1), fq(TWO23 + 128, TWO23 + 128, TWO23 + 128, TWO23 + 128));
  EXPECT_EQ(vf_bits(2), fq(128, 256, 384, -1));
  EXPECT_EQ(vf_bits(3), fq(64, 32, -128, -1));
  EXPECT_EQ(vf_bits(4), fq(512, 1024, 2048, -1));
  EXPECT_EQ(vf_bits(5), fq(-256, -512, 16, -1));
  // 2^23 plus the scaled value: its low mantissa bits hold 128, -256 and 64
  EXPECT_EQ(vf_bits(6), fq(TWO23 + 128, TWO23 - 256, TWO23 + 64, -1));
  EXPECT_EQ(vf_bits(7), fq(1, 2, 3, TWO23 + 128));
  EXPECT_EQ(vi(VU_REG_I), f32_bits(TWO23));

  // The continue: the count word copied into a GIF tag at TOP + ITOP with qword 11's y, z, w.
  set_top(600, 40);
  put(600, 0x12348005, 0xffff, 0x77, 0x77);
  put(11, 0x99, 0x11, 0x22, 0x33);
  fill(1, 2, 0x500);
  set_vf(8, 5, 5, 5, 5);
  EXPECT_EQ(resume().pc, 834u);  // into page 13 (here the filler)
  expect_qw(640, 0x12348005, 0x11, 0x22, 0x33, "GIF tag");
  expect_vi({{1, 601u}, {2, 40u}, {3, 641u}, {4, 5u}, {5, 727u}, {6, 600u}, {7, 0x3fffu},
             {8, 0x3fffu}});
  EXPECT_EQ(vf_bits(8), fq(5, 5, 1, 0));
  EXPECT_EQ(vf_bits(9), filled(0, 0x500));
  EXPECT_EQ(vf_bits(10), filled(1, 0x500));
  EXPECT_EQ(vf_bits(1), fq(TWO23 + 128, TWO23 + 128, TWO23 + 128, TWO23 + 128));  // kept
}

}  // namespace
}  // namespace band1112
