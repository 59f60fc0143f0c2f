/*
 * Each test puts values into the GS privileged registers, and often pixels into VRAM, calls
 * gs_vsync() to run one vertical blank, then checks what came out: the display size and pixels,
 * the window frame, files on disk or lines on stderr. The two overlay suites of checks call
 * overlay_text() instead, on a clock moved by hand. Frame numbers come from the shared
 * vsync_count, so tests preset it to reach a late frame cheaply. Settings travel through
 * environment variables, which a test sets before the blank that should see them and unsets at its
 * end.
 */
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/host/clock.h"
#include "runtime/host/window.h"
#include "tests/runtime/gs/gs_fixture.h"
#include "tests/support/wait.h"

namespace {

using namespace gstest;

// Packs a DISPFB value without masking, so a field that is too large would spill into its
// neighbour. dispfb(0, 1, PSMCT32) is 1 << 9 = 0x200, the "dispfb1=200" that the log tests expect.
u64 dispfb(u32 fbp, u32 fbw, u32 psm, u32 dbx = 0, u32 dby = 0) {
  return u64(fbp) | u64(fbw) << 9 | u64(psm) << 15 | u64(dbx) << 32 | u64(dby) << 43;
}
// Sizes and magnifications are passed as the register holds them, one less than the real number:
// display(3, 1) is a picture of 4 x 2 and packs to 0x100300000000.
u64 display(u32 dw, u32 dh, u32 magh = 0, u32 magv = 0) {
  return u64(magh) << 23 | u64(magv) << 27 | u64(dw) << 32 | u64(dh) << 44;
}

// A file that can't be opened gives an empty vector, so callers check the size before they index
// into it.
std::vector<u8> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
bool file_exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}
// There is no bounds check: at + 3 must lie inside b.
u32 le32(const std::vector<u8>& b, size_t at) {
  return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

// Fixture for the read-out tests, also the base of Capture and Overlay, which inherit its
// windowless setup.
class Display : public GsTest {
 protected:
  void SetUp() override {
    GsTest::SetUp();
    host::win_init();  // PS2_NOWINDOW: the frame buffer only
  }
  // Runs once before the first SetUp() of a suite, so the variable is in place when win_init() is
  // called.
  static void SetUpTestSuite() { setenv("PS2_NOWINDOW", "1", 1); }
  // Turns on circuit 1 alone and leaves the circuit 2 registers as they were. Nothing is read out
  // until the next gs_vsync().
  void set_circuit1(u64 fb, u64 disp, u64 smode2 = 0) {
    gs_priv.pmode.store(1);
    gs_priv.smode2.store(smode2);
    gs_priv.dispfb1.store(fb);
    gs_priv.display1.store(disp);
  }
};

TEST_F(Display, VsyncSetsStatusBitsAndCountsFrames) {
  // The flip is checked against the state before the blank, so the test doesn't depend on which
  // field comes first.
  const u64 csr = gs_priv.csr.load();
  gs_vsync();
  EXPECT_EQ(vsync_count.load(), 1u);
  EXPECT_EQ(gs_priv.csr.load() & 8, 8u);                         // VSINT
  EXPECT_EQ(gs_priv.csr.load() & 0x2000, (csr & 0x2000) ^ 0x2000);  // FIELD flips
  gs_vsync();
  EXPECT_EQ(vsync_count.load(), 2u);
  EXPECT_EQ(gs_priv.csr.load() & 0x2000, csr & 0x2000);
}

// The displayed rectangle from DISPFB, DISPLAY and SMODE2.
TEST_F(Display, GeometryOfTheReadOut) {
  // Expected size is (DW + 1) / (MAGH + 1) by (DH + 1) / (MAGV + 1): 2560 / 4 = 640 and 896 / 2 =
  // 448. Two cases fall back to a default: a width of 1280 becomes 640, and a height of 1 / 4 = 0
  // becomes 448. With smode2 1 the 447 lines are cut to 446; with 3 they stay 447.
  struct Case {
    const char* what;
    u64 smode2, display;
    int width, height;
  } cases[] = {
      {"plain 640x448", 0, display(639, 447), 640, 448},
      {"horizontal magnification", 0, display(2559, 447, 3), 640, 448},
      {"vertical magnification", 0, display(639, 895, 0, 1), 640, 448},
      {"width above 1024", 0, display(1279, 447), 640, 448},
      {"height rounds to 0", 0, display(639, 0, 0, 3), 640, 448},
      {"interlaced frame mode drops an odd last line", 1, display(639, 446), 640, 446},
      {"interlaced field mode keeps it", 3, display(639, 446), 640, 447},
      {"small picture", 0, display(7, 4), 8, 5},
  };
  for (const Case& c : cases) {
    set_circuit1(dispfb(0, 10, PSMCT32), c.display, c.smode2);
    gs_vsync();
    EXPECT_EQ(display_width, c.width) << c.what;
    EXPECT_EQ(display_height, c.height) << c.what;
    // The window must follow every change of size, as the cases share one running display.
    host::WindowFrame f = host::window_frame();
    EXPECT_EQ(f.width, c.width) << c.what;
    EXPECT_EQ(f.height, c.height) << c.what;
  }
}

TEST_F(Display, PixelsComeFromTheBufferWithItsWidthAndOffset) {
  // FBW 0 with a 640-wide picture reads with a buffer width of 10 (the pixel lies on page 1
  // of row 1 only with that width).
  vram_write(PSMCT32, 64, 10, 70, 40, 0xAA112233);
  // FBP counts pages and vram_write counts blocks, 32 to a page, so FBP 2 is the block base 64
  // used above.
  set_circuit1(dispfb(2, 0, PSMCT32), display(639, 447));
  gs_vsync();
  EXPECT_EQ(display_pixels[40 * 640 + 70], 0x112233u);  // the top byte is dropped
  // DBX and DBY move the read-out window.
  set_circuit1(dispfb(2, 10, PSMCT32, 60, 30), display(639, 447));
  gs_vsync();
  // The pixel at (70, 40) moves to (70 - 60, 40 - 30) = (10, 10).
  EXPECT_EQ(display_pixels[10 * 640 + 10], 0x112233u);
  // PSMCT24 reads the same 24 bits.
  set_circuit1(dispfb(2, 10, PSMCT24), display(639, 447));
  gs_vsync();
  EXPECT_EQ(display_pixels[40 * 640 + 70], 0x112233u);
}

TEST_F(Display, SixteenBitFormatsWidenEachChannel) {
  // Each 5-bit channel is shifted left by 3 and its low bits stay 0, so 31 gives 0xF8 and not
  // 0xFF. The last case uses a different value per channel to catch a swap: 1, 2, 3 become 0x08,
  // 0x10, 0x18, which is 0x181008 with red in the low byte.
  struct Case {
    u32 psm, value, pixel;
  } cases[] = {
      {PSMCT16, 0x7FFF, 0xF8F8F8},
      {PSMCT16S, 0xFFFF, 0xF8F8F8},                                  // alpha bit dropped
      {PSMCT16, 1 | 2 << 5 | 3 << 10, 1 << 3 | 2 << 11 | 3 << 19},   // R, G, B in place
  };
  for (const Case& c : cases) {
    vram_write(c.psm, 0, 10, 5, 3, c.value);
    set_circuit1(dispfb(0, 10, c.psm), display(639, 447));
    gs_vsync();
    EXPECT_EQ(display_pixels[3 * 640 + 5], c.pixel) << c.psm;
  }
}

TEST_F(Display, BothCircuitsShowCircuitTwo) {
  vram_write(PSMCT32, 0, 1, 0, 0, 0x111111);
  // Block 32 * 100 is the start of page 100, where circuit 2 reads. The two circuits also differ
  // in size, 4 x 4 against 8 x 8, so both the width and the colour tell which one is shown.
  vram_write(PSMCT32, 32 * 100, 1, 0, 0, 0x222222);
  gs_priv.pmode.store(3);
  gs_priv.dispfb1.store(dispfb(0, 1, PSMCT32));
  gs_priv.display1.store(display(3, 3));
  gs_priv.dispfb2.store(dispfb(100, 1, PSMCT32));
  gs_priv.display2.store(display(7, 7));
  gs_vsync();
  EXPECT_EQ(display_width, 8);
  EXPECT_EQ(display_pixels[0], 0x222222u);
}

TEST_F(Display, BothCircuitsOffClearTheWindowAndWriteNoShot) {
  setenv("PS2_SHOT", "1", 1);
  // Drops cached environment values so that the PS2_SHOT just set takes effect.
  host::env_reset_cache();
  vram_write(PSMCT32, 0, 1, 0, 0, 0x123456);
  set_circuit1(dispfb(0, 1, PSMCT32), display(3, 1));
  gs_vsync();
  EXPECT_EQ(host::window_frame().pixels[0], 0x563412u);  // the window's blue-first order
  EXPECT_TRUE(file_exists("frames/f00001.bmp"));
  gs_priv.pmode.store(0);
  gs_vsync();
  host::WindowFrame f = host::window_frame();
  EXPECT_EQ(f.width, 4);  // the last size, cleared
  EXPECT_EQ(f.pixels[0], 0u);
  EXPECT_FALSE(file_exists("frames/f00002.bmp"));
  unsetenv("PS2_SHOT");
}

TEST_F(Display, ShotsEveryIntervalFrames) {
  setenv("PS2_SHOT", "60", 1);
  host::env_reset_cache();
  set_circuit1(dispfb(0, 1, PSMCT32), display(3, 1));
  // The blank raises the count first and then uses it as the frame number, so 58 makes the next
  // frame 59. Of the frames run here only 60 and 120 are multiples of the interval.
  vsync_count.store(58);
  for (int i = 0; i < 3; ++i) gs_vsync();  // frames 59, 60, 61
  vsync_count.store(119);
  gs_vsync();
  EXPECT_FALSE(file_exists("frames/f00059.bmp"));
  EXPECT_TRUE(file_exists("frames/f00060.bmp"));
  EXPECT_FALSE(file_exists("frames/f00061.bmp"));
  EXPECT_TRUE(file_exists("frames/f00120.bmp"));
  unsetenv("PS2_SHOT");
}

TEST_F(Display, BmpRowsArePaddedToFourBytes) {
  // Rows are width * 3 bytes rounded up to a multiple of 4: 3 pixels take 9 bytes and fill 12, 5
  // take 15 and fill 16, while 4 need exactly 12 and get no padding.
  struct Case {
    int width;
    u32 row;
  } cases[] = {{3, 12}, {4, 12}, {1, 4}, {5, 16}};
  for (const Case& c : cases) {
    std::vector<u32> px(size_t(c.width) * 2);
    // Gives every pixel its own value, with three different channels, so a wrong stride or channel
    // order shows.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0x030201 + u32(i) * 0x101010;
    ASSERT_TRUE(bmp_write("t.bmp", px.data(), c.width, 2));
    std::vector<u8> b = file_bytes("t.bmp");
    EXPECT_EQ(bmp_row_bytes(c.width), c.row);
    // 54 is the 14-byte file header plus the 40-byte info header. This has to be an ASSERT, since
    // the reads below index into b unchecked.
    ASSERT_EQ(b.size(), 54 + 2 * c.row) << c.width;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 54 + 2 * c.row);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(s32(le32(b, 18)), c.width);
    // A negative height is how BMP marks rows stored from the top down.
    EXPECT_EQ(s32(le32(b, 22)), -2);  // top-down
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    // Row 1 starts after row 0's padding; pixels are B, G, R.
    const size_t row1 = 54 + c.row;
    // The first pixel of the second row. Its blue is in bits 16 to 23 and its red in the low byte,
    // so the file's B, G, R order reads it from the top down.
    const u32 v = px[size_t(c.width)];
    EXPECT_EQ(b[row1], u8(v >> 16));
    EXPECT_EQ(b[row1 + 1], u8(v >> 8));
    EXPECT_EQ(b[row1 + 2], u8(v));
    for (u32 pad = u32(c.width) * 3; pad < c.row; ++pad) EXPECT_EQ(b[54 + pad], 0) << c.width;
  }
}

TEST_F(Display, FlipsCountNewBuffersAndDrawsIntoTheShownOne) {
  host::clock_use_manual(0);
  set_circuit1(dispfb(0, 1, PSMCT32), display(3, 1));
  gs_vsync();  // first read-out: a new DISPFB value (from 0)
  EXPECT_EQ(display_frames.load(), 1u);
  host::clock_advance_ns(50 * 1000000);
  gs_vsync();  // same buffer, nothing drawn: no flip
  EXPECT_EQ(display_frames.load(), 1u);
  // A new buffer address alone counts as a flip, with nothing drawn.
  gs_priv.dispfb1.store(dispfb(64, 1, PSMCT32));
  host::clock_advance_ns(50 * 1000000);
  gs_vsync();
  EXPECT_EQ(display_frames.load(), 2u);
  // The flips came at 0 and 100 ms. The blank at 50 ms was no flip, so it doesn't split the
  // interval.
  EXPECT_EQ(display_max_interval_us.load(), 100000);
  // Stands for drawing into the buffer on show: DISPFB stays the same, yet the next blank counts a
  // flip and clears the flag.
  display_drawn.store(true);
  host::clock_advance_ns(20 * 1000000);
  gs_vsync();
  EXPECT_EQ(display_frames.load(), 3u);
  EXPECT_FALSE(display_drawn.load());
  EXPECT_EQ(display_max_interval_us.load(), 100000);  // the longest stays
  // The clock is shared by the whole process, so the tests after this one need the real one back.
  host::clock_use_real();
}

TEST_F(Display, FbLogListsTheFrameTargets) {
  setenv("PS2_FBLOG", "2", 1);
  host::env_reset_cache();
  set_circuit1(dispfb(0, 1, PSMCT32), display(3, 1));
  gs_reg_write(GS_SCISSOR_1, 63ull << 48 | 63ull << 16);
  testing::internal::CaptureStderr();
  gs_reg_write(GS_FRAME_1, 1 | 1ull << 16);
  submit(1, ad_packet({{GS_PRIM, 0}, {GS_XYZ2, 0}}));
  gs_vsync();  // frame 1: not logged, the list is cleared anyway
  // PRIM is still 0 (points) from the first packet, so each XYZ2 is one draw. Together with the
  // draw in frame 1 there were three to this target; the expected "x2" proves that the list was
  // emptied at the blank.
  submit(1, ad_packet({{GS_XYZ2, 0}, {GS_XYZ2, 0}}));
  gs_reg_write(GS_FRAME_1, 2 | 1ull << 16);
  submit(1, ad_packet({{GS_XYZ2, 0}}));
  gs_vsync();  // frame 2
  // The log prints targets as block addresses in hex: FRAME's FBP 1 is block 0x20 and FBP 2 is
  // block 0x40.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[fb] f2 pmode=1 dispfb1=200 dispfb2=0 draws: fbp20 x2 fbp40 x1\n");
  unsetenv("PS2_FBLOG");
}

TEST_F(Display, StatisticsEvery120thFrame) {
  setenv("PS2_GFXSTATS", "1", 1);
  set_circuit1(dispfb(0, 1, PSMCT32), display(3, 1));
  vsync_count.store(118);
  testing::internal::CaptureStderr();
  gs_vsync();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  gs_vsync();
  const std::string out = testing::internal::GetCapturedStderr();
  // rfind with position 0 can match only at the start, so this is a prefix test. The text after
  // it, like the GS time below, is left unchecked.
  EXPECT_EQ(out.rfind("[gs] f120 pmode=1 smode2=0 dispfb1=200 display1=", 0), 0u) << out;
  EXPECT_NE(out.find("\n[gs]   transfers 0, image bytes 0, GS time"), std::string::npos);
  EXPECT_NE(out.find("\n[gs]   readbacks by site: clut 0 fallback 0"), std::string::npos);
  unsetenv("PS2_GFXSTATS");
}

TEST_F(Display, VramDumpAtItsFrame) {
  setenv("PS2_VRAMDUMP", "2", 1);
  host::env_reset_cache();
  vram_write(PSMCT32, 0, 16, 65, 33, 0xDEADBEEF);
  gs_vsync();
  EXPECT_FALSE(file_exists("vram.raw"));
  gs_vsync();
  std::vector<u8> b = file_bytes("vram.raw");
  ASSERT_EQ(b.size(), 4u << 20);
  // The dump is a plain picture 1024 pixels wide with 4 bytes per pixel, not VRAM's own page
  // order. Pixel (65, 33) is past the first page both ways, so the two orders would put it in
  // different places. All 32 bits are kept, the top byte too.
  EXPECT_EQ(le32(b, (33 * 1024 + 65) * 4), 0xDEADBEEFu);
  unsetenv("PS2_VRAMDUMP");
}

TEST_F(Display, WithAGsThreadTheReadOutRunsThere) {
  // The mode is fixed by the first submission of a process: run it in a child of its own.
  auto child = [this] {
    unsetenv("PS2_GS_SYNC");
    host::env_reset_cache();
    set_circuit1(dispfb(0, 1, PSMCT32), display(3, 1));
    // The pixel is uploaded through the queue, then the blank wakes the idle GS thread.
    submit(3, ad_packet({{GS_BITBLTBUF, bitbltbuf(0, 1, PSMCT32)},
                         {GS_TRXPOS, trxpos(2, 1)},
                         {GS_TRXREG, trxreg(1, 1)},
                         {GS_TRXDIR, 0}},
                        false));
    // The transfer is a single pixel, so only the first word of this quadword counts.
    std::vector<Qw> image{tag(1, 2, 0, 0, true), {0x00ABCDEF, 0}};
    submit(3, image);
    gif_wait_idle();  // the blank comes after the GS has taken both packets
    gs_vsync();
    // The read-out runs on another thread, so its result has to be polled for. The width is tested
    // first, so the pixel is looked up only in the 4-wide picture. It was uploaded to (2, 1), and
    // 0xABCDEF turns into the window's 0xEFCDAB.
    test::wait_until([] {
      host::WindowFrame f = host::window_frame();
      return f.width == 4 && f.pixels[1 * 4 + 2] == 0xEFCDAB;
    });
    // The exit code tells the parent whether the queue really ran with a thread. _exit ends the
    // child without running exit handlers or static destructors.
    _exit(gif_queue.sync ? 1 : 0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// Capture sets: numbering, the pictures of the next four frames, one set at a time.
class Capture : public Display {};

TEST_F(Capture, NumbersAfterExistingSets) {
  ::mkdir("capture", 0777);
  std::fclose(std::fopen("capture/00_info.txt", "w"));
  std::fclose(std::fopen("capture/01_info.txt", "w"));
  set_circuit1(dispfb(0, 1, PSMCT32), display(3, 1));
  // Plants an object in guest RAM for the capture to find: a marker word at offset 8 and three
  // position floats from offset 112, which come back in the last line of the info file.
  put_u32(0x400010 + 8, 0x38B408);
  put_f32(0x400010 + 112, 1.5f);
  put_f32(0x400010 + 116, -2.0f);
  put_f32(0x400010 + 120, 3.25f);
  vsync_count.store(9);
  testing::internal::CaptureStderr();
  capture_request.store(1);
  // Frame 10 takes the request and writes the dumps, frames 11 to 14 give pictures 1 to 4, and
  // frame 15 reports the end.
  for (int i = 0; i < 6; ++i) gs_vsync();  // frames 10 to 15
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[gs] F9: capture 02 (frame 11)\n[gs] F9: capture done\n");
  EXPECT_EQ(file_bytes("capture/02_ram.bin").size(), size_t(RAM_SIZE));
  EXPECT_EQ(file_bytes("capture/02_vram.raw").size(), size_t(VRAM_BYTES));
  std::vector<u8> info = file_bytes("capture/02_info.txt");
  EXPECT_EQ(std::string(info.begin(), info.end()),
            "frame 10 renderer cpu\npmode 1 dispfb1 200 dispfb2 0 display1 100300000000\n"
            "tarvek obj 00400010 pos 1.500 -2.000 3.250\n");
  EXPECT_TRUE(file_exists("capture/02_draws.txt"));
  EXPECT_FALSE(file_exists("capture/02_frame_0.bmp"));
  for (const char* f : {"capture/02_frame_1.bmp", "capture/02_frame_2.bmp",
                        "capture/02_frame_3.bmp", "capture/02_frame_4.bmp"})
    EXPECT_TRUE(file_exists(f)) << f;
  EXPECT_FALSE(file_exists("capture/02_frame_5.bmp"));
}

TEST_F(Capture, SecondRequestWaitsForTheRunningCapture) {
  set_circuit1(dispfb(0, 1, PSMCT32), display(3, 1));
  testing::internal::CaptureStderr();
  capture_request.store(1);
  gs_vsync();  // frame 1: capture 00, frames 2..5
  // Made while frames 2 to 5 are still being taken, so the flag has to stay set until frame 6 ends
  // the first set and starts the second in the same blank.
  capture_request.store(1);
  gs_vsync();
  gs_vsync();
  EXPECT_EQ(capture_request.load(), 1);  // still pending
  for (int i = 0; i < 3; ++i) gs_vsync();  // frame 6: done, and the next starts
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[gs] F9: capture 00 (frame 2)\n[gs] F9: capture done\n"
            "[gs] F9: capture 01 (frame 7)\n");
  EXPECT_EQ(capture_request.load(), 0);
}

TEST_F(Capture, TriggerFramesFireOnce) {
  setenv("PS2_CAPTURE_AT", "3", 1);
  setenv("PS2_TOGGLE_GPU_AT", "2", 1);
  host::env_reset_cache();
  testing::internal::CaptureStderr();
  // The capture starts at frame 3 and ends at frame 8. The four frames after that would show a
  // second start if the trigger fired again.
  for (int i = 0; i < 12; ++i) gs_vsync();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "[gs] F9: capture 00 (frame 4)\n[gs] F9: capture done\n");
  unsetenv("PS2_CAPTURE_AT");
  unsetenv("PS2_TOGGLE_GPU_AT");
}

TEST_F(Capture, RendererSwitchWithoutGpuKeepsSoftware) {
  EXPECT_STREQ(gs_renderer_name(), "-");
  gs_vsync();  // the first read-out settles the choice
  EXPECT_STREQ(gs_renderer_name(), "software");
  renderer_switch_request.store(1);
  testing::internal::CaptureStderr();
  gs_vsync();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The request is used up even though the switch can't happen, so it isn't tried again at each
  // blank.
  EXPECT_EQ(renderer_switch_request.load(), 0);
  EXPECT_EQ(gs_renderer.load(), 0);
  EXPECT_STREQ(gs_renderer_name(), "software");
}

// The overlay's lines, with the host clock driven by hand.
class Overlay : public Display {};

TEST_F(Overlay, RatesOverHalfSecondPeriods) {
  host::clock_use_manual(1000);
  char l1[200], l2[200];
  overlay_text(l1, l2);  // starts the period
  EXPECT_STREQ(l1, " FPS   0.0   frame    0.0 ms (worst    0.0 ms)   vsync/s   0.0   - ");
  display_frames.store(30);
  vsync_count.store(60);
  display_max_interval_us.store(40000);
  // One second with 30 frames and 60 blanks: 30.0 FPS, 1000 / 30 = 33.3 ms per frame, and the
  // worst of 40000 us is 40.0 ms.
  host::clock_advance_ns(host::NS_PER_SECOND);
  overlay_text(l1, l2);
  EXPECT_STREQ(l1, " FPS  30.0   frame   33.3 ms (worst   40.0 ms)   vsync/s  60.0   - ");
  // Reading the worst interval resets it, so each period reports its own.
  EXPECT_EQ(display_max_interval_us.load(), 0);
  host::clock_advance_ns(host::NS_PER_SECOND / 4);
  overlay_text(l1, l2);  // within the next period: the last results again
  EXPECT_STREQ(l1, " FPS  30.0   frame   33.3 ms (worst   40.0 ms)   vsync/s  60.0   - ");
  host::clock_advance_ns(host::NS_PER_SECOND / 4);
  // The two quarter seconds complete a period. The counters haven't moved since the last one, so
  // the rates are 0, and the frame time is shown as 0.0 with no frame to divide by.
  overlay_text(l1, l2);  // no frame in this period
  EXPECT_STREQ(l1, " FPS   0.0   frame    0.0 ms (worst    0.0 ms)   vsync/s   0.0   - ");
  host::clock_use_real();
}

TEST_F(Overlay, PlayerLineSearchesAtMostOncePerSecond) {
  host::clock_use_manual(5000);
  char l1[200], l2[200];
  vsync_count.store(77);
  overlay_text(l1, l2);
  EXPECT_STREQ(l2, " Tarvek: not in a level   vsync 77   (F8 hides) ");
  const u32 obj = 0x1234560;
  put_u32(obj + 8, 0x38b408);
  put_f32(obj + 112, 1.0f);
  put_f32(obj + 116, 2.5f);
  put_f32(obj + 120, -3.0f);
  host::clock_advance_ns(500 * 1000000ll);
  overlay_text(l1, l2);  // too soon for another search
  EXPECT_STREQ(l2, " Tarvek: not in a level   vsync 77   (F8 hides) ");
  // Now 1.1 s after the first search, so a new one is allowed and finds the object.
  host::clock_advance_ns(600 * 1000000ll);
  overlay_text(l1, l2);
  EXPECT_STREQ(l2, " Tarvek  x 1.00  y 2.50  z -3.00   vsync 77   (F8 hides) ");
  put_u32(obj + 8, 0);  // gone: the cache is dropped, the next search is a second away
  // A second valid object 0x100 further on. It must not show up yet, because the search that found
  // the first one has only just run.
  put_u32(obj + 0x100 + 8, 0x38b408);
  overlay_text(l1, l2);
  EXPECT_STREQ(l2, " Tarvek: not in a level   vsync 77   (F8 hides) ");
  host::clock_use_real();
}

}  // namespace
