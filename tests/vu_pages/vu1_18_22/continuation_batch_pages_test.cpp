// The page-22 contents of the batch programs entered through `vu1_continuation_stubs`: a start
// at a stub stores its continuation word and stops where the selected batch routine begins (the
// routines' own stop pairs lie on later pages, E-bit filler here); the first 25 pairs of each
// content's first batch routine (`vu1_tex_batch`, `vu1_tex_batch_fixed_alpha`,
// `vu1_pair_batch`, `vu1_plane_project_batch`) up to page 23; and the remains of other programs
// left beneath them (the all-zero pairs, the start of the strip clip scan).
#include "tests/vu_pages/vu1_18_22/strip_program_pages.h"

namespace strip_pages {
namespace continuation_batches {

constexpr u32 TOP = 100;

struct Stubs {
  u64 hash;
  u32 second_stop, third_stop;  // where the runs of stubs 1429 and 1434 stop
};
constexpr Stubs CONTENTS[] = {{P22_TEX_BATCH, 1495, 1547},
                              {P22_TEX_BATCH_OVER_SCAN, 1495, 1547},
                              {P22_FIXED_ALPHA, 1495, 1546},
                              {P22_PAIR_BATCH, 1576, 1711},
                              {P22_PLANE_PROJECT, 1594, 1741}};

class ContinuationBatches : public Vu1Band {
 protected:
  void start(u64 hash) {
    reset();
    load(22, hash);
    set_top(TOP);
    put(112, 0, 0x1234, 0x5678, 0x9abc);
  }
  // A run started at stub 1424 selects the content's first batch routine; the next continued
  // run executes its first 25 pairs and leaves the page (filler at 1472).
  void run_first_batch() {
    EXPECT_EQ(run(1424).pc, 1447u);
    EXPECT_EQ(resume().pc, 1474u);
  }
};

TEST_F(ContinuationBatches, StubsSelectTheBatchRoutineAndStop) {
  for (const Stubs& c : CONTENTS) {
    SCOPED_TRACE(testing::Message() << std::hex << c.hash);
    start(c.hash);
    struct Run {
      u32 stub, stop;
    } runs[] = {{1424, 1447}, {1429, c.second_stop}, {1434, c.third_stop}, {1439, 1443}};
    for (const Run& r : runs) {
      put(109, 0, 7, 0, 0);
      EXPECT_EQ(run(r.stub).pc, r.stop) << r.stub;
      EXPECT_EQ(word(109, 0), r.stub + 2) << "the continuation word, zero-extended";
      EXPECT_EQ(word(109, 1), 7u);
      EXPECT_EQ(vi(1), r.stub + 2);
    }
    // Stub 1439 selected nothing: each continued run only re-arms itself.
    put(109, 0, 0, 0, 0);
    const Outcome out = resume();
    EXPECT_EQ(out.pc, 1443u);
    EXPECT_EQ(out.steps, 6u);
    EXPECT_EQ(word(109, 0), 1441u);
  }
}

TEST_F(ContinuationBatches, ZeroPairsChangeNothingButTheMacFlags) {
  start(P22_TEX_BATCH);
  vi(VU_REG_MAC) = 0xff;
  set_vf(5, 1, 2, 3, 4);
  vi(3) = 9;
  const Outcome out = run(1408);  // the sixteen zero pairs, then the stub at 1424
  EXPECT_EQ(out.pc, 1447u);
  EXPECT_EQ(out.steps, 16u + 4u + 2u);
  EXPECT_EQ(vi(VU_REG_MAC), 0u);
  EXPECT_EQ(vf_bits(5), fq(1, 2, 3, 4));
  EXPECT_EQ(vi(3), 9u);
}

TEST_F(ContinuationBatches, ClipScanRemainsRunIntoTheStubs) {
  // The first sixteen pairs of the strip clip scan: the marker test of the triangle ending at
  // TOP + 2 either branches to the third stub's action or falls into stub 1424.
  struct Case {
    u64 hash;
    u32 other_stop;
  } cases[] = {{P22_FIXED_ALPHA, 1546}, {P22_PAIR_BATCH, 1711},
               {P22_TEX_BATCH_OVER_SCAN, 1547}, {P22_PLANE_PROJECT, 1741}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.hash);
    for (u32 marker : {192u, 64u}) {
      start(c.hash);
      set_top(TOP, 50);
      vi(6) = 5, vi(8) = 32;
      put(TOP + 2, 0, 0, 0, 0x10000 | marker);  // only the low 16 bits count
      EXPECT_EQ(run(1408).pc, marker == 192 ? 1447u : c.other_stop) << marker;
      if (marker == 192) {
        EXPECT_EQ(vi(5), TOP + 50 - 1) << "the polygon buffer";
      }
    }
  }
}

TEST_F(ContinuationBatches, TexBatchStartsItsVertexPipeline) {
  for (u64 hash : {P22_TEX_BATCH, P22_TEX_BATCH_OVER_SCAN}) {
    SCOPED_TRACE(testing::Message() << std::hex << hash);
    start(hash);
    // Matrix (2x, 2y, z, 4): q = 1/4.
    set_vf(1, 2, 0, 0, 0), set_vf(2, 0, 2, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 4);
    put(TOP, 0x8003, 0, 0, 0);
    put(TOP + 1, f32_bits(1), f32_bits(2), f32_bits(3), 0x00008000);
    putf(TOP + 2, 8, 12, 99, 99);
    put(TOP + 3, 10, 20, 30, 40);
    put(TOP + 4, f32_bits(4), f32_bits(-2), f32_bits(6), 0x1234);
    putf(TOP + 7, 0.5f, 0.5f, 0.5f, 0);
    run_first_batch();
    expect_qw(TOP + 223, 0xffff8003, 0x1234, 0x5678, 0x9abc, "GIF tag");
    EXPECT_EQ(word(109, 1), TOP);
    EXPECT_EQ(vf_bits(7), (Qword{f32_bits(0.5f), f32_bits(1), f32_bits(0.75f), 0x8000}))
        << "vertex 0 divided, its w word carried";
    EXPECT_EQ(vf_bits(9), fq(2, 3, 0.25f, 0)) << "STQ";
    EXPECT_EQ(vf_bits(13), (Qword{10, 20, 30, 40})) << "colour";
    EXPECT_EQ(vf_bits(8), (Qword{f32_bits(8), f32_bits(-4), f32_bits(6), 0x1234})) << "vertex 1";
    EXPECT_EQ(vi(VU_REG_Q), f32_bits(0.25f));
    EXPECT_EQ(vi(5), TOP + 10 + 9);
    EXPECT_EQ(vi(4), TOP + 13);
    EXPECT_EQ(vi(3), TOP + 224);
  }
}

TEST_F(ContinuationBatches, FixedAlphaIsAtLeastOne) {
  for (auto [alpha, want] : {std::pair{0.25f, 1u}, {200.75f, 200u}}) {
    SCOPED_TRACE(alpha);
    start(P22_FIXED_ALPHA);
    set_vf(1, 2, 0, 0, 0), set_vf(2, 0, 2, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 4);
    set_vf(30, 0, 0, 0, alpha);
    put(TOP, 2, 0, 0, 0);
    put(TOP + 1, f32_bits(1), f32_bits(2), f32_bits(3), 0x77);
    putf(TOP + 2, 8, 12, 0, 0);
    put(TOP + 3, 10, 20, 30, 0xdead);  // word w is not read
    put(TOP + 4, f32_bits(4), f32_bits(-2), f32_bits(6), 0x1234);
    run_first_batch();
    expect_qw(TOP + 223, 2, 0x1234, 0x5678, 0x9abc, "GIF tag");
    EXPECT_EQ(vf_bits(6), (Qword{10, 20, 30, want})) << "colour with the fixed alpha";
    EXPECT_EQ(vf_bits(8), (Qword{f32_bits(0.5f), f32_bits(1), f32_bits(0.75f), 0x77}));
    EXPECT_EQ(vf_bits(10), fq(2, 3, 0.25f, 0)) << "STQ";
    EXPECT_EQ(vf_bits(9), (Qword{f32_bits(8), f32_bits(-4), f32_bits(6), 0x1234}));
    EXPECT_EQ(vi(5), TOP + 10 + 6);
    EXPECT_EQ(word(109, 1), TOP);
  }
}

TEST_F(ContinuationBatches, PairBatchTransformsTheFirstPointTwice) {
  // The w test against the limit: equal gives the zero flag of w, smaller its sign flag.
  for (auto [limit, mac] : {std::pair{6.0f, 0x1u}, {7.0f, 0x10u}, {5.0f, 0x0u}}) {
    for (u32 count : {5u, 0x8005u}) {
      SCOPED_TRACE(testing::Message() << limit << " " << count);
      start(P22_PAIR_BATCH);
      set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 1), set_vf(4, 0, 0, 0, 2);
      set_vf(29, 5, 6, 7, 8);
      put(TOP, count, 0, 0, 0);
      put(TOP + 1, f32_bits(1), f32_bits(2), f32_bits(1), 0xabc);
      putf(TOP + 2, 7, 8, 9, 0);
      putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 1, 2, 3, 0);
      putf(118, 0, 0, 2, 0.5f);
      putf(119, 3, 4, 5, 0);
      putf(121, 0, 0, 0, limit);
      run_first_batch();
      // A = (2, 4, 4); M A = (2, 4, 4, 6); A - (0, 0, 2) = (2, 4, 2).
      expect_qw(TOP + 223, 0xffff800a, 0x1234, 0x5678, 0x9abc, "GIF tag: 2n, end of packet");
      EXPECT_EQ(vf_bits(23), (Qword{f32_bits(2), f32_bits(4), f32_bits(4), 0xabc}));
      EXPECT_EQ(vf_bits(29), fq(1, 6, 7, 8));
      EXPECT_EQ(vf_bits(20), fq(2, 4, 4, 6));
      EXPECT_EQ(vf(19, 2), 2.0f);
      EXPECT_EQ(vf(14, 0), 0.5f);
      EXPECT_EQ(vf_bits(7), (Qword{f32_bits(3), f32_bits(4), f32_bits(5), 0x9abc}));
      EXPECT_EQ(vf_bits(9), fq(7, 8, 9, limit));
      EXPECT_EQ(vi(VU_REG_Q), f32_bits(0.5f));
      EXPECT_EQ(vi(VU_REG_MAC), mac);
      EXPECT_EQ(vi(5), 5u);
      EXPECT_EQ(vi(6), TOP + 223 + 5);
      EXPECT_EQ(vi(3), TOP + 224);
      EXPECT_EQ(vi(8), 128u);
    }
  }
}

TEST_F(ContinuationBatches, PlaneProjectBatchStartsBothProjections) {
  // W0 and W1 by the model matrix (translation (0, 0, 1)); L = (0, 0, -2), h = 3.
  for (f32 z0 : {1.0f, 2.0f}) {  // z0 = 2 puts W0 on the plane: t0 = 0
    SCOPED_TRACE(z0);
    start(P22_PLANE_PROJECT);
    set_vf(3, 0, 0, 1, 0), set_vf(4, 1, 1, 1, 1);
    put(TOP, 0x00018005, 0x11, 0x22, 0x33);
    putf(TOP + 1, 1, 2, z0, 0);
    putf(TOP + 2, -1, 5, 5, 0);
    putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 0, 0, 1, 0);
    putf(118, 0, 0, -2, 3);
    put(109, 0x1426, 0, 0, 0);
    EXPECT_EQ(run(1447).pc, 1474u);
    expect_qw(TOP + 223, 0x00018005, 0x11, 0x22, 0x33, "the header, bit for bit");
    EXPECT_EQ(word(109, 0), 0x1426u);
    EXPECT_EQ(vi(7), 0x8005u);
    EXPECT_EQ(vi(6), TOP + 224);
    EXPECT_EQ(vi(2), 32u);
    const f32 w0z = z0 + 1;
    EXPECT_EQ(vf(14, 2), w0z);
    EXPECT_EQ(vf(8, 2), 6.0f);
    EXPECT_EQ(vf(18, 2), w0z + 2);
    EXPECT_EQ(vf(16, 2), 8.0f);
    EXPECT_EQ(vf(17, 0), 3 - w0z);
    EXPECT_EQ(vf(19, 1), -3.0f);
    EXPECT_EQ(vf(20, 2), (3 - w0z) * (1.0f / (w0z + 2)));
    EXPECT_EQ(vf(13, 1), 3.0f);
    EXPECT_EQ(vi(VU_REG_Q), f32_bits(1.0f / 8));
    EXPECT_EQ(acc(2), 1 + w0z);  // ACC = vf04 + vf03 W0.z
  }
}

}  // namespace continuation_batches
}  // namespace strip_pages
