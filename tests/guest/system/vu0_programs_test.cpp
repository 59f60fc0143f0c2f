// The VU0 program table (instruction counts, the upload of program 0 through the real DMAC and
// VIF0 into VU0 micro memory, the per-frame counters) and the flipbook frame stepper.
#include <cstring>
#include <vector>

#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/system/display_test_support.h"

namespace vu0_programs_test {

using namespace display_test;

constexpr u32 FRAME_STEP = 0x1d3fb0, TABLE_INIT = 0x1d4630, RESET_COUNTERS = 0x1d4740;
constexpr u32 TABLE = 0x35d100, DONE = 0x399b40, BUSY = 0x399b38, SELECT_STATE = 0x399b3c;
constexpr u32 IMAGES = 0x300000;
constexpr u32 D0_CHCR = 0x10008000, D0_MADR = 0x10008010, D0_QWC = 0x10008020, CHCR_STR = 0x100;

class Vu0Programs : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // Each start of DMA channel 0 (VIF0) is noted with its address, size and the busy byte,
    // and goes on to the run-time's DMAC.
    static Vu0Programs* self;
    static bool (*dmac_write)(u32, u64);
    self = this;
    dmac_write = io_handlers.reg_write;
    io_handlers.reg_write = [](u32 a, u64 v) {
      if (a == D0_CHCR && (v & CHCR_STR) != 0)
        self->sends.push_back({mem_load32(D0_MADR), mem_load32(D0_QWC), mem_load8(BUSY)});
      return dmac_write(a, v);
    };
    restore_dmac_write = [] { io_handlers.reg_write = dmac_write; };
    mem_store32(D_CTRL, 1);  // the DMAC enabled, as start-up leaves it
  }
  void TearDown() override {
    restore_dmac_write();
    DisplayTest::TearDown();
  }
  void (*restore_dmac_write)() = nullptr;
  void record(u32 i, u32 image, s16 qwords) {
    put_u32(TABLE + 16 * i + 4, image);
    put_u16(TABLE + 16 * i + 8, u16(qwords));
    put_u16(TABLE + 16 * i + 10, 0xdead);
  }
  u16 instructions(u32 i) { return get_u16(TABLE + 16 * i + 10); }
  // An MPG code loading n instruction pairs at `at`, followed by the pairs.
  static void mpg(std::vector<u32>& w, u32 n, u32 at, u32 first_id) {
    w.push_back(0x4a000000u | (n & 0xff) << 16 | at);
    for (u32 i = 0; i < (n ? n : 256); ++i) {
      w.push_back(first_id + i);              // lower
      w.push_back(test::UNOP | (i << 12));    // upper
    }
  }
  void put_image(u32 at, std::vector<u32> w) {
    while (w.size() % 4) w.push_back(0);
    for (size_t i = 0; i < w.size(); ++i) put_u32(at + u32(4 * i), w[i]);
  }

  struct Send {
    u32 address, qwords;
    u8 busy;
  };
  std::vector<Send> sends;
};

TEST_F(Vu0Programs, CountsInstructionsAndUploadsProgramZeroOnce) {
  std::vector<u32> p0{0, 0, 0};  // three NOPs, then MPG 2 at 0
  mpg(p0, 2, 0, 0x8000033c);
  put_image(IMAGES, p0);
  record(0, IMAGES, 2);
  record(1, IMAGES + 0x100, 0);  // size 0: no instructions
  std::vector<u32> p2;
  mpg(p2, 0, 0, 0x1000);  // NUM 0: 256 pairs, 513 words
  p2.insert(p2.end(), {0, 0, 0});
  put_image(IMAGES + 0x200, p2);
  record(2, IMAGES + 0x200, 129);
  std::vector<u32> p3;
  mpg(p3, 1, 0, 1);
  mpg(p3, 3, 1, 2);
  p3.push_back(0);
  put_image(IMAGES + 0x1400, p3);
  record(3, IMAGES + 0x1400, 3);
  for (u32 i = 4; i < 7; ++i) record(i, IMAGES + 0x200, 0);
  put_u16(TABLE + 16 * 7 + 10, 0x7777);  // past the table

  call<u32>(TABLE_INIT);
  EXPECT_EQ(instructions(0), 2);
  EXPECT_EQ(instructions(1), 0);
  EXPECT_EQ(instructions(2), 256);
  EXPECT_EQ(instructions(3), 4);
  EXPECT_EQ(instructions(4), 0);
  EXPECT_EQ(get_u16(TABLE + 16 * 7 + 10), 0x7777);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].address, IMAGES);
  EXPECT_EQ(sends[0].qwords, 2u);
  EXPECT_EQ(sends[0].busy, 1);  // busy while the upload runs
  EXPECT_EQ(get_u8(BUSY), 0);
  EXPECT_EQ(get_u8(DONE), 1);
  // VIF0 put program 0 into VU0 micro memory.
  u32 code[4];
  std::memcpy(code, g_vu_code[0], sizeof code);
  EXPECT_EQ(code[0], 0x8000033cu);
  EXPECT_EQ(code[1], test::UNOP);
  EXPECT_EQ(code[2], 0x8000033du);
  EXPECT_EQ(code[3], test::UNOP | 1u << 12);

  // Once only.
  put_u16(TABLE + 10, 99);
  call<u32>(TABLE_INIT);
  EXPECT_EQ(sends.size(), 1u);
  EXPECT_EQ(instructions(0), 99);
}

// A code other than NOP and MPG, or an MPG running past the image, ends the count instead of
// the loop running on through memory.
TEST_F(Vu0Programs, MalformedImagesEndTheCount) {
  std::vector<u32> bad{0, 0x01000101, 0};  // STCYCL is not expected in an upload image
  put_image(IMAGES, bad);
  record(0, IMAGES, 1);
  std::vector<u32> over;
  mpg(over, 4, 0, 1);  // 9 words in an image of 4
  put_image(IMAGES + 0x100, over);
  record(1, IMAGES + 0x100, 1);
  record(2, IMAGES, -1);  // negative size: nothing
  for (u32 i = 3; i < 7; ++i) record(i, IMAGES, 0);
  call<u32>(TABLE_INIT);
  EXPECT_EQ(instructions(0), 0);
  EXPECT_EQ(instructions(1), 4);
  EXPECT_EQ(instructions(2), 0);
}

// A record whose image word is 0 has no image: no instructions are counted from address 0, and
// without program 0's image nothing is sent.
TEST_F(Vu0Programs, ARecordWithoutAnImageCountsNoneAndSendsNothing) {
  std::vector<u32> p1;
  mpg(p1, 2, 0, 1);
  put_image(IMAGES, p1);
  record(0, 0, 4);
  record(1, IMAGES, 2);
  for (u32 i = 2; i < 7; ++i) record(i, 0, 8);
  put_words(0, {0, 0x4a030000, 0, 0});  // what address 0 would count
  call<u32>(TABLE_INIT);
  EXPECT_EQ(instructions(0), 0);
  EXPECT_EQ(instructions(1), 2);
  EXPECT_EQ(instructions(2), 0);
  EXPECT_TRUE(sends.empty());
  EXPECT_EQ(get_u8(BUSY), 0);
  EXPECT_EQ(get_u8(DONE), 1);
}

TEST_F(Vu0Programs, ResetClearsBothCountersOfEveryRecord) {
  for (u32 a = TABLE; a < TABLE + 16 * 8; a += 2) put_u16(a, 0x1111);
  put_u32(SELECT_STATE, 7);
  call<u32>(RESET_COUNTERS);
  for (u32 i = 0; i < 7; ++i) {
    const u32 r = TABLE + 16 * i;
    EXPECT_EQ(get_u16(r + 12), 0) << i;
    EXPECT_EQ(get_u16(r + 14), 0) << i;
    EXPECT_EQ(get_u16(r + 8), 0x1111) << i;
    EXPECT_EQ(get_u16(r + 10), 0x1111) << i;
  }
  EXPECT_EQ(get_u16(TABLE + 16 * 7 + 12), 0x1111);
  EXPECT_EQ(get_u32(SELECT_STATE), 0u);
}

TEST_F(Vu0Programs, FrameStepAdvancesAtMostOneFramePerCall) {
  constexpr u32 R = 0x240000;
  struct Case {
    u32 frames;
    u8 current;
    f32 period, left, dt;
    f32 left_after;
    u8 current_after;
  };
  const f32 a = 0.05f - 0.3f;
  const Case cases[] = {
      {1, 0, 0.1f, 0.05f, 0.3f, 0.05f, 0},        // one frame: nothing changes
      {0, 3, 0.1f, 0.05f, 0.3f, 0.05f, 3},
      {4, 1, 0.1f, 0.05f, 0.3f, a + 0.1f, 2},     // one frame only, however large the step
      {4, 1, 0.1f, a + 0.1f, 0.0f, (a + 0.1f) + 0.1f, 2},  // still due: advances again
      {4, 1, 0.1f, 0.05f, 0.01f, 0.05f - 0.01f, 1},
      {4, 3, 0.1f, 0.05f, 0.05f, 0.1f, 0},        // exactly due; wraps to 0
      {300, 255, 0.1f, 0.0f, 0.0f, 0.1f, 0},      // 256 % 300, kept in its byte
  };
  for (const Case& k : cases) {
    put_u32(R + 100, k.frames);
    put_u8(R + 111, k.current);
    put_f32(R + 112, k.period);
    put_f32(R + 116, k.left);
    call<u32>(FRAME_STEP, R, k.dt);
    EXPECT_EQ(f32_bits(get_f32(R + 116)), f32_bits(k.left_after)) << k.frames << " " << k.dt;
    EXPECT_EQ(get_u8(R + 111), k.current_after) << k.frames << " " << k.dt;
  }
  call<u32>(FRAME_STEP, 0u, 0.5f);  // a record of 0 steps nothing
}

}  // namespace vu0_programs_test
