// The VU1 command routines of pages 3 and 4 that copy what VIF1 has just unpacked (the buffer
// at TOP) into fixed quadwords, kick a GIF packet and go on at a continuation the program keeps
// in data memory; the packet copy; the vertex-loop tail with its kick; and the lookup that
// picks every translated image of pages 3 to 6 by content.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/vu_pages/vu1_program.h"

namespace vu_page {
void u1_p03_23645b1a174641e3(VuRunState*, VuStep*);
void u1_p04_4fa581b583d8e830(VuRunState*, VuStep*);
}  // namespace vu_page

namespace vu1_upload_test {

using namespace vu1_program;

constexpr u64 TAIL_P3 = 0x23645b1a174641e3, PATCH_P3 = 0x2ed7791a7469924c;
constexpr u64 UPLOAD_P3 = 0x8bd27a67eb7a6c42, TRIANGLE_P4 = 0x4fa581b583d8e830;
constexpr u64 ITEM_P3 = 0xb26c0a4bbf76fa1b;
constexpr u32 CONT = 40;  // a continuation index: the run ends two pairs later

struct Image {
  u8 page;
  u64 hash;
};
constexpr Image ALL_IMAGES[] = {
    {3, 0x23645b1a174641e3}, {3, 0x2ed7791a7469924c}, {3, 0x6e94068463f34979}, {3, 0x8bd27a67eb7a6c42},
    {3, 0x9973ddfdb9d41cb8}, {3, 0xb26c0a4bbf76fa1b}, {4, 0x4fa581b583d8e830}, {4, 0x9a80dcb840283022},
    {4, 0xbd377fb8e7d4c45f}, {4, 0xc4e798144e15173d}, {4, 0xe218d1550e7691f4}, {5, 0x047eb5f2d52e3cdb},
    {5, 0x51a3c187165f2505}, {5, 0x5baad5cc3168ce00}, {5, 0xa95732efda72626b}, {5, 0xb267d404ee1a4787},
    {6, 0x60fdc551b74f4d9c}, {6, 0x91480254b6e5c93f}, {6, 0x93cc4dfa5ee04051}, {6, 0xc17ddbeaf2ec777b},
    {6, 0xe317feefc9f64e04}};

TEST_F(Vu1Program, TheLookupChoosesEachPageFunctionByContent) {
  use_game_table();
  for (const Image& img : ALL_IMAGES) {
    load(img.page, img.hash);
    vu1_start(CONT * 8);  // any start looks the written pages up
    EXPECT_EQ(vu_page_slots[1][img.page], vu_page_image_find(1, img.page, img.hash)->fn) << std::hex << img.hash;
  }
  // One byte changed: the page runs interpreted.
  load(3, TAIL_P3);
  load(4, TRIANGLE_P4);
  vu1_start(CONT * 8);
  EXPECT_EQ(vu_page_slots[1][3], &vu_page::u1_p03_23645b1a174641e3);
  EXPECT_EQ(vu_page_slots[1][4], &vu_page::u1_p04_4fa581b583d8e830);
  g_vu_code[1][512 * 3 + 100] ^= 1;
  vu_code_dirty[1] = true;
  vu1_start(CONT * 8);
  EXPECT_EQ(vu_page_slots[1][3], nullptr);
}

// ---- packet-patch routines (two images hold them from 202 on) ----

struct PatchRoutine {
  u64 image;
  u32 entry;
  std::vector<u32> dest;  // packet quadwords that receive input 0, 1, ...
};

class PatchRoutines : public Vu1Program {
 protected:
  // A packet at 0 of 101 quadwords after its tag, the continuation in qw 26.x, inputs at top.
  void prepare(u32 top, u32 inputs) {
    gif_tag(0, 101);
    for (u32 q = 1; q <= 101; ++q) put(q, q, 0, 0, 0);
    put(26, 0x10000 | CONT, 0, 0, 0);  // low 16 bits are the index
    vif_state[1].top = top;
    for (u32 i = 0; i < inputs; ++i) put(top + i, 0x7fc00000 | i, 0xffffffff, i * 3, 0x80000000);
  }
};

TEST_F(PatchRoutines, EachRoutineCopiesItsInputsKicksOnceAndGoesOn) {
  const PatchRoutine routines[] = {
      {TAIL_P3, 221, {15, 16, 17}},  {TAIL_P3, 235, {33}},  {TAIL_P3, 247, {100, 101}},
      {PATCH_P3, 196, {5, 6, 7, 8, 18, 19, 20, 21}},          {PATCH_P3, 221, {15, 16, 17}},
      {PATCH_P3, 235, {33}},         {PATCH_P3, 247, {100, 101}}};
  for (const PatchRoutine& r : routines) {
    SCOPED_TRACE(testing::Message() << std::hex << r.image << std::dec << " at " << r.entry);
    load(3, r.image);
    const u32 top = 500;
    prepare(top, u32(r.dest.size()));
    kicks.clear();
    EXPECT_EQ(run(r.entry).pc, CONT + 2);
    EXPECT_EQ(vi(1), CONT);
    EXPECT_EQ(vi(2), top + r.dest.size());
    ASSERT_EQ(kicks.size(), 1u);
    ASSERT_EQ(kicks[0].size(), 4u * 102);
    for (u32 i = 0; i < r.dest.size(); ++i) {
      expect_qw(r.dest[i], 0x7fc00000 | i, 0xffffffff, i * 3, 0x80000000);  // bit patterns unchanged
      EXPECT_EQ(kicks[0][4 * r.dest[i]], 0x7fc00000 | i);  // the packet went out patched
    }
    EXPECT_EQ(word(22, 0), 22u);  // quadwords no routine names stay
  }
}

TEST_F(PatchRoutines, InputsWrapAtTheEndOfDataMemory) {
  load(3, PATCH_P3);
  prepare(1022, 2);
  put(0, 0x8065, 0x10000000, 0, 0);  // the tag is also the third input, at 1024 = 0
  run(221);
  expect_qw(15, 0x7fc00000, 0xffffffff, 0, 0x80000000);
  expect_qw(16, 0x7fc00001, 0xffffffff, 3, 0x80000000);
  expect_qw(17, 0x8065, 0x10000000, 0, 0);
}

TEST_F(PatchRoutines, TheEndPairAndTheFallThroughEntry) {
  for (u64 image : {TAIL_P3, PATCH_P3}) {
    load(3, image);
    // 255 has the E bit: the pair at 256 still runs, then the run ends.
    plant(256, op::iaddiu(5, 0, 7));
    vi(5) = 0;
    EXPECT_EQ(run(255).pc, 257u);
    EXPECT_EQ(vi(5), 7u);
  }
  // Entering the patch image at 192 runs the continuation jump of the routine before it.
  load(3, PATCH_P3);
  prepare(500, 0);
  kicks.clear();
  EXPECT_EQ(run(192).pc, CONT + 2);
  EXPECT_TRUE(kicks.empty());
}

// ---- the vertex-loop tail of image 23645b1a (192 to 201) ----

class VertexLoopTail : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(3, TAIL_P3);
    vi(5) = 200;
    vi(4) = 400;
    set_vf(24, 1, 2, 3, 4);
    set_vf(22, 5, 6, 7, 8);
    set_vf(23, 9, 10, 11, 12);
    set_vfw(21, 0xaaaa, 0xbbbb, 0xcccc, 0xdddd);
    put(400, 0xffffffff, 0x10000000, 0, 0);  // the output packet's tag: x still to be written
  }
};

TEST_F(VertexLoopTail, StoresThePassAndLoopsOrKicksThePacket) {
  struct Case {
    u32 vi3;
    u32 end;
    size_t kicks;
  } cases[] = {{401, 39, 0}, {400, 28, 1}};  // on to 37, or the packet end and on to 26
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vi3);
    set_vf(15, 1.5f, -0.99f, 0, 0);
    vi(3) = c.vi3;
    vi(6) = 0x8000;
    vi(2) = 2;
    kicks.clear();
    EXPECT_EQ(run(192).pc, c.end);
    expect_qwf(194, 1, 2, 3, 4);
    expect_qwf(197, 5, 6, 7, 8);
    expect_qwf(196, 9, 10, 11, 12);
    expect_qw(199, 24, u32(-15), 0xcccc, 0xdddd);  // FTOI4: times 16, toward zero
    EXPECT_EQ(kicks.size(), c.kicks);
    // NLOOP 2 with EOP, bits 16-31 clear
    EXPECT_EQ(word(400, 0), c.kicks ? 0x00008002u : 0xffffffffu);
    if (c.kicks) {
      EXPECT_EQ(kicks[0].size(), 12u);
    }
  }
}

TEST_F(VertexLoopTail, FixedPointSaturates) {
  struct Case {
    f32 x;
    u32 want;
  } cases[] = {{134217728.0f, 0x7fffffff}, {-134217728.0f, 0x80000000}, {std::nanf(""), 0x80000000},
               {-std::nanf(""), 0x80000000}, {100.03f, 1600}, {-0.0f, 0}};
  for (const Case& c : cases) {
    set_vf(15, c.x, 1, 0, 0);
    vi(3) = 401;
    run(192);
    EXPECT_EQ(word(199, 0), c.want) << c.x;
  }
}

// ---- upload routines and the packet copy of image 8bd27a67, with the copy loop of page 4 ----

class UploadRoutines : public Vu1Program {
 protected:
  void SetUp() override {
    Vu1Program::SetUp();
    load(3, UPLOAD_P3);
    load(4, TRIANGLE_P4);
    gif_tag(0, 2);
    put(109, CONT, 0, 0, 0);
  }
  void inputs(u32 top, u32 n) {
    vif_state[1].top = top;
    for (u32 i = 0; i < n; ++i) put(top + i, 0x100 + i, i, 0x7f800001, 0xffffffff);
  }
};

TEST_F(UploadRoutines, EachRoutineStoresItsInputsWhereTheTableSays) {
  const PatchRoutine routines[] = {{UPLOAD_P3, 198, {119, 120, 121, 122}},
                                   {UPLOAD_P3, 210, {123, 124, 125, 126, 128, 127}},
                                   {UPLOAD_P3, 226, {127, 128}},
                                   {UPLOAD_P3, 251, {122, 123, 124, 125, 126, 127, 128, 129}}};
  for (const PatchRoutine& r : routines) {
    SCOPED_TRACE(r.entry);
    for (u32 q = 118; q <= 130; ++q) put(q, 0xeeee, 0, 0, 0);
    inputs(600, u32(r.dest.size()));
    vi(4) = 0xfff0;  // routine 251 sets its own count
    kicks.clear();
    EXPECT_EQ(run(r.entry).pc, CONT + 2);
    for (u32 i = 0; i < r.dest.size(); ++i) expect_qw(r.dest[i], 0x100 + i, i, 0x7f800001, 0xffffffff);
    EXPECT_EQ(word(118, 0), 0xeeeeu);
    EXPECT_EQ(word(130, 0), 0xeeeeu);
    ASSERT_EQ(kicks.size(), 1u);  // the packet at 0, kicked in the jump's delay slot
    EXPECT_EQ(kicks[0].size(), 12u);
  }
}

TEST_F(UploadRoutines, EnteredAtTheFirstPairItStoresWhatTheRegistersHold) {
  set_vf(6, 1, 2, 3, 4);
  set_vf(7, 5, 6, 7, 8);
  set_vf(8, 9, 10, 11, 12);
  set_vf(9, 13, 14, 15, 16);
  vi(1) = CONT;
  EXPECT_EQ(run(192).pc, CONT + 2);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(fword(118 + i, 0), 1 + 4.0f * i);
}

TEST_F(UploadRoutines, ThePacketCopyTakesNloopFromTheTag) {
  struct Case {
    u32 top;
    u32 tag_x;
    u32 copied;  // the tag and NLOOP quadwords
  } cases[] = {{600, 0x8000, 1}, {600, 0x8003, 4}, {800, 0x8003, 4}};  // 800 + 223 + 3 wraps
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag_x);
    inputs(c.top, 8);
    put(c.top, c.tag_x, 0x10000000, 0, 0);
    const u32 copy = (c.top + 223) & 1023;
    put((copy + c.copied) & 1023, 0xeeee, 0, 0, 0);
    kicks.clear();
    EXPECT_EQ(run(234).pc, CONT + 2);
    expect_qw(copy, c.tag_x, 0x10000000, 0, 0, "tag");
    for (u32 i = 1; i < c.copied; ++i) expect_qw(copy + i, 0x100 + i, i, 0x7f800001, 0xffffffff);
    EXPECT_EQ(word(copy + c.copied, 0), 0xeeeeu);
    EXPECT_EQ(vi(4), 0xffffu);  // the delay slot of the loop test counts down once more
    ASSERT_EQ(kicks.size(), 1u);  // the copy is what goes out
    EXPECT_EQ(kicks[0].size(), 4u * c.copied);
    if (c.copied > 1) {
      EXPECT_EQ(kicks[0][4], 0x101u);
    }
  }
}

TEST_F(UploadRoutines, ALongPacketCopyReadsWhatItHasWritten) {
  vif_state[1].top = 0;
  for (u32 q = 0; q < 240; ++q) put(q, 1000 + q, 0, 0, 0);
  put(0, 0x8000 | 230, 0x10000000, 0, 0);
  run(234);
  for (u32 i = 1; i < 223; ++i) ASSERT_EQ(word(223 + i, 0), 1000 + i) << i;
  for (u32 i = 223; i <= 230; ++i) {
    const u32 src = i - 223;  // quadword i of the copy repeats quadword i - 223 of the copy
    EXPECT_EQ(word(223 + i, 0), src ? 1000 + src : 0x8000u | 230) << i;
  }
}

TEST_F(UploadRoutines, TheCopyLoopCopiesAtLeastOneQuadword) {
  struct Case {
    u32 vi4;
    u32 copied;
  } cases[] = {{3, 3}, {1, 1}, {0, 1}, {0xfffb, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vi4);
    inputs(600, 4);
    for (u32 q = 700; q < 705; ++q) put(q, 0xeeee, 0, 0, 0);
    vi(2) = 600;
    vi(3) = 700;
    vi(4) = c.vi4;
    vi(1) = CONT;
    kicks.clear();
    EXPECT_EQ(run(255).pc, CONT + 2);
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(word(700 + i, 0), i < c.copied ? 0x100 + i : 0xeeeeu) << i;
    EXPECT_EQ(kicks.size(), 1u);  // every return through 260 kicks the packet at 0
  }
}

// ---- the upload routines of image b26c0a4b ----

TEST_F(Vu1Program, ItemProgramUploadsAndItsEndStub) {
  load(3, ITEM_P3);
  gif_tag(0, 1);
  put(15, CONT, 0, 0, 0);
  vif_state[1].top = 640;
  for (u32 i = 0; i < 8; ++i) put(640 + i, 50 + i, 0, 0, 0);
  EXPECT_EQ(run(209).pc, CONT + 2);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(word(21 + i, 0), 50 + i) << i;
  EXPECT_EQ(kicks.size(), 1u);

  // Routine 183 from page 2 runs on into 192 with rows 3 and 4 and its last four inputs.
  set_vf(3, 3, 0, 0, 0);
  set_vf(4, 4, 0, 0, 0);
  vi(6) = 3;
  vi(2) = 644;
  EXPECT_EQ(run(192).pc, CONT + 2);
  EXPECT_EQ(fword(3, 0), 3.0f);
  EXPECT_EQ(fword(4, 0), 4.0f);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(word(5 + i, 0), 54 + i) << i;
  EXPECT_EQ(kicks.size(), 2u);

  // The end stub: 232 and 233 run, the next pc is 234.
  EXPECT_EQ(run(232).pc, 234u);
}

}  // namespace vu1_upload_test
