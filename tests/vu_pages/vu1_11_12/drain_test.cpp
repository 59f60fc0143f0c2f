// Page 11's projection loop half and the three drains of its pipeline, the packet kick and the
// return through vi01, the register set-up program and the start of the palette transform.
#include "tests/vu_pages/vu1_11_12/band_fixture.h"

namespace band1112 {
namespace {

class Projection : public Band {
 protected:
  void SetUp() override {
    Band::SetUp();
    load(11, P11_DRAIN);
  }
  // The pipeline as page 10 leaves it at 704: the next vertex in vf21 with its transform begun
  // in ACC, the newest transformed vertex O in vf20, a projected vertex in vf19 and the Q of O.
  void pipeline(u32 left) {
    set_vf(9, 1, 0, 0, 0), set_vf(10, 0, 1, 0, 0), set_vf(11, 0, 0, 1, 0);
    set_vf(21, 1, 2, 3, 1);
    set_acc(0, 0, 10, 2);  // vf12 x vf21.w; the new vertex N = (1, 2, 13, 2)
    set_vf(20, 4, 8, 2, 4);
    set_vf(19, 3, 4, 5, 0);
    vi(VU_REG_Q) = f32_bits(0.25f);
    set_vfw(18, 0, 0, 0, 0x12345);
    set_vf(14, 0, 0, 16, 0);
    vi(8) = left, vi(7) = 500, vi(4) = 77, vi(1) = 0;
    vi(3) = 499;
    gif_tag(499, 3);
  }
};

// O x 1/4 = (1, 2, 0.5) and N x 1/2 = (0.5, 1, 6.5), each z turned into 16 - z, in 12.4 fixed
// point.
constexpr Qword STORED_VF19 = {48, 64, 80, 0x12345};
constexpr Qword STORED_O = {16, 32, 248, 0x12345};
constexpr Qword STORED_N = {8, 16, 152, 0x12345};

TEST_F(Projection, LastVertexDrainsThreeQwordsKicksAndReturns) {
  pipeline(1);
  EXPECT_EQ(run(704).pc, 2u);  // JR vi01 = 0: the filler at pair 0 ends the run
  EXPECT_EQ(qword(500), STORED_VF19);
  EXPECT_EQ(qword(501), STORED_O);
  EXPECT_EQ(qword(502), STORED_N);
  EXPECT_EQ(vi(7), 503u);
  EXPECT_EQ(vf_bits(20), fq(1, 2, 13, 2));
  EXPECT_EQ(vi(VU_REG_Q), f32_bits(0.5f));
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_TRUE(kicked(0, 499, 4));
  expect_qw(21, 77, 499, 0, 0, "vi04 and vi03 kept");
}

TEST_F(Projection, LoopGoesBackToPageTen) {
  pipeline(2);
  EXPECT_EQ(run(704).pc, 701u);  // 699 on page 10 (here the filler)
  EXPECT_EQ(vi(8), 1u);
  EXPECT_EQ(vfw(18, 0), 48u);
  EXPECT_EQ(vf_bits(19), fq(1, 2, 0.5f, 0));  // O x Q, its z not yet turned
  EXPECT_TRUE(qw_zero(500));
  EXPECT_TRUE(kicks.empty());
}

// Page 10 branches into the drains when its pipeline holds fewer vertices, or straight to the kick.
TEST_F(Projection, ShorterDrainsAndTheBareKick) {
  struct Case {
    u32 entry;
    std::vector<Qword> stored;
  } cases[] = {
      {717, {STORED_O, STORED_N}},  // vf19 is projected but not stored
      {725, {STORED_N}},            // only vf20, projected here
      {731, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << k.entry);
    reset();
    load(11, P11_DRAIN);
    pipeline(0);
    set_vf(20, 1, 2, 13, 2);  // N
    if (k.entry == 717) set_vf(19, 1, 2, 0.5f, 0);  // O x 1/4
    EXPECT_EQ(run(k.entry).pc, 2u);
    for (u32 i = 0; i < k.stored.size(); ++i) EXPECT_EQ(qword(500 + i), k.stored[i]) << i;
    EXPECT_TRUE(qw_zero(500 + u32(k.stored.size())));
    EXPECT_EQ(vi(7), 500 + k.stored.size());
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, 499, 4));
  }
}

TEST_F(Projection, RegisterSetUpThenPaletteTransformStart) {
  putf(1, 1, 2, 3, 4), putf(2, 5, 6, 7, 8), putf(3, 9, 10, 11, 12), putf(4, 13, 14, 15, 16);
  putf(9, 17, 18, 19, 20);
  putf(12, 21, 22, 23, 24);
  set_vf(5, -1, -1, -1, -1), set_vf(6, -1, -1, -1, -1), set_vf(7, -1, -1, -1, -1);
  vi(1) = vi(2) = vi(3) = vi(4) = 9;
  const Outcome setup = run(736);
  EXPECT_EQ(setup.pc, 750u);
  EXPECT_EQ(setup.steps, 14u);
  expect_vi({{1, 0u}, {2, 128u}, {3, 128u}, {4, 32u}});
  EXPECT_EQ(vf_bits(1), fq(1, 2, 3, 4));
  EXPECT_EQ(vf_bits(4), fq(13, 14, 15, 16));
  EXPECT_EQ(vf_bits(5), fq(17, 18, 19, -1));
  EXPECT_EQ(vf_bits(6), fq(-1, -1, 23, -1));
  EXPECT_EQ(vf_bits(7), fq(-1, -1, -1, 20));

  // The continue runs the palette transform's start on the block at TOP: a count and three header
  // words, then vertices of three integers and a palette offset m (rows at m + 40 to m + 43).
  set_top(600, 40);
  put(600, 0x10003, 0xa, 0xb, 0xc);
  put(601, 2, 3, u32(-4), 8);
  put(602, 7, 7, 7, 9);
  putf(48, 1, 0, 0, 99), putf(49, 0, 2, 0, 99), putf(50, 0, 0, 0.5f, 99), putf(51, 10, 20, 30, 99);
  set_vf(10, 5, 5, 5, 5), set_vf(11, 5, 5, 5, 5), set_vf(13, 5, 5, 5, 5);
  set_vf(9, 5, 5, 5, 5);
  EXPECT_EQ(resume().pc, 770u);  // falls into page 12 (here the filler)
  expect_vi({{5, 601u}, {6, 640u}, {7, 0x7fffu}, {8, 3u}, {9, 8u}});
  EXPECT_EQ(vf_bits(7), fq(12, 26, 28, 20));  // translation + z, y, x rows; w as the set-up left it
  EXPECT_EQ(vf_bits(17), (Qword{f32_bits(2), f32_bits(3), f32_bits(-4), 8}));
  EXPECT_EQ(vf_bits(14), (Qword{f32_bits(0), f32_bits(0), f32_bits(0.5f), 8}));  // w: m
  EXPECT_EQ(vf_bits(15), fq(10, 20, 30, 0));
  EXPECT_EQ(vf_bits(18), fq(0, 2, 0, 0));
  EXPECT_EQ(vf_bits(9), (Qword{f32_bits(5), 0xa, 0xb, 0xc}));
  for (int r : {10, 11, 13}) EXPECT_EQ(vf_bits(r), fq(0, 0, 0, 5)) << r;

  // After the set-up, the return of the kick goes to instruction 0.
  gif_tag(128, 0);
  EXPECT_EQ(run(731).pc, 2u);
  EXPECT_TRUE(kicked(0, 128, 1));
}

}  // namespace
}  // namespace band1112
