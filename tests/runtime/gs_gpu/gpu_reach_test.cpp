// Rectangles of GS memory reach up to the page of their last column and row: columns past a
// buffer's width lie in the pages of later rows, columns and rows of a transfer wrap at 2048,
// page 512 is page 0, and the formats stored in 32-bit words have pages of 32 rows. Each stream
// below touches such pages from two sides (a texture and the frame drawn over it, a transfer or
// a CLUT and what a batch draws, the display and its buffer); with the GPU as the renderer it
// gives the GS memory, the local-to-host read-back and the picture the software rasterizer gives,
// and both give the values worked out by hand.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/gs/display.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_display.h"
#include "tests/runtime/gs_gpu/gpu_render.h"

using namespace gputest;

namespace gpu_reach {

constexpr u32 kBlocks = VRAM_BYTES / 256;
constexpr u32 kLast = 511 * 32;  // the last page of GS memory
constexpr u32 kWide = 0x2000;    // a buffer of width 1 whose columns 192-255 lie at kFar
constexpr u32 kFar = 0x2060;
constexpr u32 kOut = 0x3000;     // where the textured sprites draw
constexpr u32 kColour = 0x80C0FFEEu;
constexpr u32 kOld = 0xFF0000AAu;  // what the GPU drew before a transfer
constexpr u32 kLower = 12 * 10 * 32;  // row 384 of a frame at block 0, width 10

enum Form {
  kTexelsPastTheWidthInTheFrame,  // a mirrored read of columns 192-255 into the page they lie in
  kTexelsAroundTheEndInTheFrame,  // a 64 x 64 texture at page 511 read into page 0
  kLaterFillPastTheWidth,         // a sprite reads columns 192-255, a later sprite fills them
  kLaterFillAroundTheEnd,         // ... reads page 0, a later frame at page 510 reaches it
  kDisplayFarRight,               // PSMCT16, width 1, DBX 1984: page 31 of the buffer
  kDisplayAroundTheEnd,           // FBP 510, DBX 128: page 512 is page 0
  kDisplayOfWidthZero,            // FBW 0 and 1024 columns: a width of 16
  kUploadAroundTheEnd,            // 64 x 64 at page 511, then page 0 sampled
  kUploadColumnsWrap,             // 64 x 8 from column 2016, then both pages sampled
  kUploadRowsWrap,                // 8 x 64 from row 2016, then both pages sampled
  kDrawAroundTheEndThenRead,      // 64 x 64 drawn at page 511, page 0 read to the host
  kClutAroundTheEnd,              // a CLUT at block 16382 whose last blocks the batch draws
  kEightBitHighRows,              // a PSMT8H frame of 448 rows, its row 384 then sampled
  kFrameOfWidthZero,              // a frame of width 0, read to the host
  kPartWordUploadOverDrawnPage,   // a 24-bit upload over a whole page the GPU drew
};

struct Case {
  const char* name;
  Form form;
};
const Case kCases[] = {
    {"TexelsPastTheWidthInTheDrawnPage", kTexelsPastTheWidthInTheFrame},
    {"TexelsAroundTheEndInTheDrawnPage", kTexelsAroundTheEndInTheFrame},
    {"SampledColumnsPastTheWidthFilledLater", kLaterFillPastTheWidth},
    {"SampledPageFilledLaterAroundTheEnd", kLaterFillAroundTheEnd},
    {"DisplayFarRight", kDisplayFarRight},
    {"DisplayAroundTheEnd", kDisplayAroundTheEnd},
    {"DisplayOfWidthZero", kDisplayOfWidthZero},
    {"UploadAroundTheEnd", kUploadAroundTheEnd},
    {"UploadColumnsWrap", kUploadColumnsWrap},
    {"UploadRowsWrap", kUploadRowsWrap},
    {"DrawAroundTheEndThenReadToTheHost", kDrawAroundTheEndThenRead},
    {"ClutAroundTheEnd", kClutAroundTheEnd},
    {"EightBitHighFrameCountsAllItsRows", kEightBitHighRows},
    {"FrameOfWidthZero", kFrameOfWidthZero},
    {"PartWordUploadOverADrawnPage", kPartWordUploadOverDrawnPage},
};

// An uploaded word: its upload, its column and its row in the transfer.
u32 up(u32 tag, u32 x, u32 y) { return tag << 24 | y << 12 | x; }

struct Outcome {
  std::vector<u32> vram;
  std::vector<u8> readback;  // the VIF1 output FIFO after a local-to-host transfer
  std::vector<u32> picture;  // the display read-out
  int width = 0, height = 0;
};

class GpuReach : public GpuRender, public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    GpuRender::SetUp();
    if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  }
  void TearDown() override {
    gs_renderer.store(0);
    GpuRender::TearDown();
  }

  void upload32(u32 dbp, u32 dbw, u32 x, u32 y, u32 w, u32 h, u32 tag) {
    std::vector<u32> words;
    for (u32 j = 0; j < h; ++j)
      for (u32 k = 0; k < w; ++k) words.push_back(up(tag, k, j));
    start_upload(dbp, dbw, PSMCT32, x, y, w, h);
    gs_xfer_data(reinterpret_cast<const u8*>(words.data()), u32(words.size() * 4));
  }
  void fill(f32 x0, f32 y0, f32 x1, f32 y1, u32 rgba) {
    attr(0);
    sprite(vtx(x0, y0, 0, rgba), vtx(x1, y1, 0, rgba));
  }
  // A DECAL sprite over [x0, x1) x [y0, y1) whose texel coordinates run from (u0, v0) to (u1, v1):
  // the texels as they are (half-texel offsets put each pixel on one texel).
  void textured(f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1) {
    attr(A_TME | A_FST);
    sprite(vtx(x0, y0, 0, 0x80808080u, u0, v0), vtx(x1, y1, 0, 0x80808080u, u1, v1));
  }
  void texture(u32 tbp, u32 tbw, u32 psm, u32 tw_log, u32 th_log, u32 cbp = 0, u32 cld = 0) {
    tex0(tex0_value(tbp, tbw, psm, tw_log, th_log, 1, 1, cbp, 0, 0, 0, cld));
  }
  void show(Outcome& o, u64 dispfb, u64 display) {
    gs_priv.pmode.store(1);
    gs_priv.smode2.store(0);
    gs_priv.dispfb1.store(dispfb);
    gs_priv.display1.store(display);
    gs_vsync();
    gpu_display_ring_drain();  // a staged picture is shown
    o.width = display_width;
    o.height = display_height;
    o.picture.assign(display_pixels, display_pixels + display_width * display_height);
  }
  void read_to_host(Outcome& o, u32 sbp, u32 sbw, u32 x, u32 y, u32 w, u32 h) {
    gs_reg_write(GS_BITBLTBUF, gstest::bitbltbuf(0, 0, 0, sbp, sbw, PSMCT32));
    gs_reg_write(GS_TRXPOS, gstest::trxpos(0, 0, x, y));
    gs_reg_write(GS_TRXREG, gstest::trxreg(w, h));
    gs_reg_write(GS_TRXDIR, 1);
    o.readback.resize(size_t(gs_xfer_host_pending()) * 16);
    gs_xfer_host_take(o.readback.data(), u32(o.readback.size() / 16));
  }

  // The stream on a GS started afresh, both copies of GS memory zero, with the renderer given.
  Outcome run(Form f, bool gpu) {
    gs_renderer.store(0);
    gs_init();
    gpu_coherence_reset();
    gs_renderer.store(gpu ? 1 : 0);
    if (gpu) gpu_sync_for_cpu_write(0, kBlocks);  // the zeroed memory goes up first
    Outcome o;
    switch (f) {
      case kTexelsPastTheWidthInTheFrame:
        upload32(kWide, 1, 0, 0, 256, 8, 0xA1);
        frame(kFar / 32, 1, PSMCT32);
        scissor(0, 63, 0, 7);
        texture(kWide, 1, PSMCT32, 8, 3);
        textured(0, 0, 64, 8, 255.5f, 0.5f, 191.5f, 8.5f);  // pixel x takes texel 255 - x
        break;
      case kTexelsAroundTheEndInTheFrame:
        upload32(kLast, 1, 0, 0, 64, 32, 0xB2);
        upload32(0, 1, 0, 0, 64, 32, 0xC3);  // the texture's rows 32-63
        frame(0, 1, PSMCT32);
        scissor(0, 63, 0, 31);
        texture(kLast, 1, PSMCT32, 6, 6);
        textured(0, 0, 64, 32, 0.5f, 63.5f, 64.5f, 31.5f);  // row y takes texel row 63 - y
        break;
      case kLaterFillPastTheWidth:
        upload32(kWide, 1, 0, 0, 256, 8, 0xA1);
        frame(kOut / 32, 1, PSMCT32);
        scissor(0, 63, 0, 7);
        texture(kWide, 1, PSMCT32, 8, 3);
        textured(0, 0, 64, 8, 255.5f, 0.5f, 191.5f, 8.5f);
        frame(kFar / 32, 1, PSMCT32);
        fill(0, 0, 64, 8, kColour);
        break;
      case kLaterFillAroundTheEnd:
        upload32(0, 1, 0, 0, 64, 32, 0xC3);
        frame(kOut / 32, 4, PSMCT32);
        scissor(0, 191, 0, 31);
        texture(0, 1, PSMCT32, 6, 5);
        textured(128, 0, 192, 32, 63.5f, 0.5f, -0.5f, 32.5f);  // pixel 128 + i takes texel 63 - i
        frame(510, 2, PSMCT32);                                // its columns 128-191 lie in page 0
        fill(128, 0, 192, 32, kColour);
        break;
      case kDisplayFarRight:
        frame(kWide / 32 + 31, 1, PSMCT16);
        scissor(0, 63, 0, 7);
        fill(0, 0, 64, 8, 0x804080F8u);
        show(o, kWide / 32 | u64(1) << 9 | u64(PSMCT16) << 15 | u64(1984) << 32,
             u64(63) << 32 | u64(7) << 44);
        break;
      case kDisplayAroundTheEnd:
        frame(0, 1, PSMCT32);
        scissor(0, 63, 0, 7);
        fill(0, 0, 64, 8, kColour);
        show(o, 510 | u64(1) << 9 | u64(PSMCT32) << 15 | u64(128) << 32,
             u64(63) << 32 | u64(7) << 44);
        break;
      case kDisplayOfWidthZero:
        frame(0, 16, PSMCT32);
        scissor(0, 1023, 0, 1023);
        fill(512, 700, 576, 708, kColour);
        show(o, u64(PSMCT32) << 15, u64(1023) << 32 | u64(1023) << 44);
        break;
      case kUploadAroundTheEnd:
      case kUploadColumnsWrap:
      case kUploadRowsWrap: {
        // What the transfer lands on was drawn by the batches before it.
        const u32 first = f == kUploadAroundTheEnd ? 0 : kWide;
        const u32 second = f == kUploadAroundTheEnd  ? kLast
                           : f == kUploadColumnsWrap ? kWide + 31 * 32
                                                     : kWide + 63 * 32;
        for (u32 bp : {first, second}) {
          frame(bp / 32, 1, PSMCT32);
          scissor(0, 63, 0, 31);
          fill(0, 0, 64, 32, kOld);
        }
        gs_batch_flush();
        if (f == kUploadAroundTheEnd)
          upload32(kLast, 1, 0, 0, 64, 64, 0xD4);
        else if (f == kUploadColumnsWrap)
          upload32(kWide, 1, 2016, 0, 64, 8, 0xD4);
        else
          upload32(kWide, 1, 0, 2016, 8, 64, 0xD4);
        // Both pages sampled: the second into rows 0-31, the first into rows 32-63.
        frame(kOut / 32, 1, PSMCT32);
        scissor(0, 63, 0, 63);
        texture(second, 1, PSMCT32, 6, 5);
        textured(0, 0, 64, 32, 0.5f, 0.5f, 64.5f, 32.5f);
        texture(first, 1, PSMCT32, 6, 5);
        textured(0, 32, 64, 64, 0.5f, 0.5f, 64.5f, 32.5f);
        break;
      }
      case kDrawAroundTheEndThenRead:
        frame(511, 1, PSMCT32);
        scissor(0, 63, 0, 63);
        fill(0, 0, 64, 64, kColour);
        read_to_host(o, 0, 1, 0, 0, 64, 32);
        break;
      case kClutAroundTheEnd: {
        // 16 x 16 indices 200 at kWide: entry 200 is pixel (0, 13) of the palette, in its third
        // block, which lies at block 16384: block 0 of page 0.
        start_upload(kWide, 2, PSMT8, 0, 0, 16, 16);
        const std::vector<u8> indices(256, 200);
        gs_xfer_data(indices.data(), 256);
        frame(0, 1, PSMCT32);
        scissor(0, 63, 0, 31);
        fill(0, 0, 64, 32, kColour);  // queued: it draws the palette's last blocks
        texture(kWide, 2, PSMT8, 4, 4, 16382, 1);  // loads the palette
        frame(kOut / 32, 1, PSMCT32);
        scissor(0, 15, 0, 15);
        textured(0, 0, 16, 16, 0.5f, 0.5f, 16.5f, 16.5f);
        break;
      }
      case kEightBitHighRows:
        frame(0, 10, PSMT8H);
        scissor(0, 639, 0, 447);
        fill(0, 0, 640, 448, 0x5A);
        gs_reg_write(GS_FINISH, 0);
        // Its row 384 through a base of its own: 64 x 8 words of width 1 at kLower.
        frame(kOut / 32, 1, PSMCT32);
        scissor(0, 63, 0, 7);
        texture(kLower, 1, PSMCT32, 6, 3);
        textured(0, 0, 64, 8, 0.5f, 0.5f, 64.5f, 8.5f);
        break;
      case kFrameOfWidthZero:
        frame(0, 0, PSMCT32);
        scissor(0, 127, 0, 63);
        fill(64, 32, 128, 64, kColour);
        read_to_host(o, 0, 0, 64, 32, 64, 32);
        break;
      case kPartWordUploadOverDrawnPage: {
        frame(0, 1, PSMCT32);
        scissor(0, 63, 0, 31);
        fill(0, 0, 64, 32, kOld);
        gs_batch_flush();
        start_upload(0, 1, PSMCT24, 0, 0, 64, 32);
        std::vector<u8> bytes;
        for (u32 i = 0; i < 64 * 32; ++i) bytes.insert(bytes.end(), {0x33, 0x22, 0x11});
        gs_xfer_data(bytes.data(), u32(bytes.size()));
        break;
      }
    }
    gs_batch_flush();
    if (gpu) gpu_readback_all();
    o.vram.assign(g_vram, g_vram + VRAM_WORDS);
    gs_renderer.store(0);
    return o;
  }

  // The stream's result worked out by hand.
  static void expect_by_hand(Form f, const Outcome& o) {
    auto word = [&o](u32 bp, u32 bw, u32 x, u32 y) { return image_pixel(o.vram, PSMCT32, bp, bw, x, y); };
    auto readback_all = [&o](u32 pixels, u32 value) {
      ASSERT_EQ(o.readback.size(), pixels * 4);
      for (size_t i = 0; i < o.readback.size(); i += 4) {
        u32 w;
        std::memcpy(&w, &o.readback[i], 4);
        ASSERT_EQ(w, value) << "pixel " << i / 4;
      }
    };
    auto picture = [&o](int width, int height, auto expected) {
      ASSERT_EQ(o.width, width);
      ASSERT_EQ(o.height, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(o.picture[size_t(y * width + x)], expected(x, y)) << "shown " << x << "," << y;
    };
    switch (f) {
      case kTexelsPastTheWidthInTheFrame:
        for (u32 y = 0; y < 8; ++y)
          for (u32 x = 0; x < 256; ++x)
            ASSERT_EQ(word(kWide, 1, x, y), up(0xA1, x < 192 ? x : 447 - x, y)) << x << "," << y;
        break;
      case kTexelsAroundTheEndInTheFrame:
        for (u32 y = 0; y < 32; ++y)
          for (u32 x = 0; x < 64; ++x) {
            ASSERT_EQ(word(kLast, 1, x, y), up(0xB2, x, y)) << x << "," << y;
            ASSERT_EQ(word(0, 1, x, y), up(0xC3, x, 31 - y)) << x << "," << y;
          }
        break;
      case kLaterFillPastTheWidth:
        for (u32 y = 0; y < 8; ++y)
          for (u32 x = 0; x < 64; ++x) {
            ASSERT_EQ(word(kOut, 1, x, y), up(0xA1, 255 - x, y)) << x << "," << y;
            ASSERT_EQ(word(kFar, 1, x, y), kColour) << x << "," << y;
          }
        break;
      case kLaterFillAroundTheEnd:
        for (u32 y = 0; y < 32; ++y)
          for (u32 x = 0; x < 64; ++x) {
            ASSERT_EQ(word(kOut, 4, 128 + x, y), up(0xC3, 63 - x, y)) << x << "," << y;
            ASSERT_EQ(word(0, 1, x, y), kColour) << x << "," << y;
          }
        break;
      case kDisplayFarRight:
        picture(64, 8, [](int, int) { return 0x4080F8u; });
        break;
      case kDisplayAroundTheEnd:
        picture(64, 8, [](int, int) { return kColour & 0xFFFFFFu; });
        break;
      case kDisplayOfWidthZero:
        picture(1024, 1024, [](int x, int y) {
          return x >= 512 && x < 576 && y >= 700 && y < 708 ? kColour & 0xFFFFFFu : 0u;
        });
        break;
      case kUploadAroundTheEnd:
        for (u32 y = 0; y < 32; ++y)
          for (u32 x = 0; x < 64; ++x) {
            ASSERT_EQ(word(kLast, 1, x, y), up(0xD4, x, y)) << x << "," << y;
            ASSERT_EQ(word(0, 1, x, y), up(0xD4, x, 32 + y)) << x << "," << y;
            ASSERT_EQ(word(kOut, 1, x, y), up(0xD4, x, y)) << "sampled " << x << "," << y;
            ASSERT_EQ(word(kOut, 1, x, 32 + y), up(0xD4, x, 32 + y)) << "sampled " << x << "," << y;
          }
        break;
      case kUploadColumnsWrap:
        // Transfer columns 0-31 at columns 2016-2047 (page 31's right half), 32-63 at 0-31.
        for (u32 y = 0; y < 32; ++y)
          for (u32 x = 0; x < 64; ++x) {
            const u32 far = y < 8 && x >= 32 ? up(0xD4, x - 32, y) : kOld;
            const u32 near = y < 8 && x < 32 ? up(0xD4, x + 32, y) : kOld;
            ASSERT_EQ(word(kWide + 31 * 32, 1, x, y), far) << x << "," << y;
            ASSERT_EQ(word(kWide, 1, x, y), near) << x << "," << y;
            ASSERT_EQ(word(kOut, 1, x, y), far) << "sampled " << x << "," << y;
            ASSERT_EQ(word(kOut, 1, x, 32 + y), near) << "sampled " << x << "," << y;
          }
        break;
      case kUploadRowsWrap:
        // Transfer rows 0-31 at rows 2016-2047 (page row 63), 32-63 at rows 0-31.
        for (u32 y = 0; y < 32; ++y)
          for (u32 x = 0; x < 64; ++x) {
            const u32 far = x < 8 ? up(0xD4, x, y) : kOld, near = x < 8 ? up(0xD4, x, 32 + y) : kOld;
            ASSERT_EQ(word(kWide + 63 * 32, 1, x, y), far) << x << "," << y;
            ASSERT_EQ(word(kWide, 1, x, y), near) << x << "," << y;
            ASSERT_EQ(word(kOut, 1, x, y), far) << "sampled " << x << "," << y;
            ASSERT_EQ(word(kOut, 1, x, 32 + y), near) << "sampled " << x << "," << y;
          }
        break;
      case kDrawAroundTheEndThenRead:
        readback_all(64 * 32, kColour);
        for (u32 y = 0; y < 32; ++y)
          for (u32 x = 0; x < 64; ++x) {
            ASSERT_EQ(word(kLast, 1, x, y), kColour) << x << "," << y;
            ASSERT_EQ(word(0, 1, x, y), kColour) << x << "," << y;
          }
        break;
      case kClutAroundTheEnd:
        for (u32 y = 0; y < 16; ++y)
          for (u32 x = 0; x < 16; ++x)
            ASSERT_EQ(word(kOut, 1, x, y), kColour) << "sampled " << x << "," << y;
        break;
      case kEightBitHighRows:
        for (u32 y = 0; y < 448; ++y)
          for (u32 x = 0; x < 640; ++x) ASSERT_EQ(word(0, 10, x, y), 0x5A000000u) << x << "," << y;
        for (u32 y = 0; y < 8; ++y)
          for (u32 x = 0; x < 64; ++x)
            ASSERT_EQ(word(kOut, 1, x, y), 0x5A000000u) << "sampled " << x << "," << y;
        break;
      case kFrameOfWidthZero: {
        readback_all(64 * 32, kColour);
        // Every row of a width of 0 lies over the first row of pages: the sprite fills page 1.
        for (u32 y = 0; y < 32; ++y)
          for (u32 x = 0; x < 64; ++x) ASSERT_EQ(word(0, 1, 64 + x, y), kColour) << x << "," << y;
        int others = 0;
        for (u32 w = 0; w < VRAM_WORDS; ++w) others += (w < 2048 || w >= 4096) && o.vram[w] != 0;
        EXPECT_EQ(others, 0);
        break;
      }
      case kPartWordUploadOverDrawnPage:
        for (u32 y = 0; y < 32; ++y)
          for (u32 x = 0; x < 64; ++x) ASSERT_EQ(word(0, 1, x, y), 0xFF112233u) << x << "," << y;
        break;
    }
  }
};

TEST_P(GpuReach, GpuGivesWhatTheSoftwareRasterizerAndTheHandGive) {
  const Form f = GetParam().form;
  const Outcome cpu = run(f, false);
  {
    SCOPED_TRACE("software rasterizer");
    expect_by_hand(f, cpu);
  }
  const Outcome gpu = run(f, true);
  {
    SCOPED_TRACE("GPU rasterizer");
    expect_by_hand(f, gpu);
  }
  int n = 0;
  EXPECT_EQ(word_diffs(cpu.vram, gpu.vram, 8, &n), "") << n << " words differ";
  EXPECT_EQ(gpu.readback, cpu.readback);
  EXPECT_EQ(gpu.width, cpu.width);
  EXPECT_EQ(gpu.height, cpu.height);
  EXPECT_TRUE(gpu.picture == cpu.picture);
}

INSTANTIATE_TEST_SUITE_P(Forms, GpuReach, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace gpu_reach
