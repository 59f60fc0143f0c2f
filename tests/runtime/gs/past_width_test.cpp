// Rectangles whose columns run past their buffer's width reach the pages of later rows: with
// width 1 (64 pixels), pixel (192 + u, v) of the buffer at block 0x2000 is pixel (u, v) of the one
// at block 0x2060. A transfer out of, within or into such a rectangle, the display read-out of
// it and a texture uploaded there meet what a queued batch draws or reads at 0x2060: each stream
// below gives, whatever the team, the queue's depth and the vector path, what it gives drawn one
// primitive at a time, and that is the value worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/host/window.h"
#include "tests/runtime/gs/raster_fixture.h"

namespace {

using namespace gstest;

constexpr u32 kWide = 0x2000;  // the 64-wide buffer the rectangles lie in, from column 192 on
constexpr u32 kFar = 0x2060;   // its fourth page: pixel (u, v) here is kWide's (192 + u, v)
constexpr u32 kColour = 0x80C0FFEEu;
constexpr u32 kCopy = 0x3000;   // where the local copy goes
constexpr u32 kFirst = 0x3000;  // the frames of the two textured sprites
constexpr u32 kSecond = 0x3100;

enum Stream {
  kDownload,          // local to host from kWide, columns 192-255
  kLocalCopy,         // the same rectangle copied to kCopy
  kDisplay,           // kWide shown 256 wide
  kDisplayOffset,     // a buffer a page row above kWide shown from DBX 192, DBY 32
  kUploadUnderVram,   // uploads over a 1024 x 512 texture at kFar, read from VRAM
  kUploadUnderImage,  // the same with a 64 x 8 texture: a decoded image
};

struct Case {
  const char* name;
  Stream stream;
};
const Case kCases[] = {
    {"DownloadReadsTheDrawnWords", kDownload},
    {"LocalCopyCopiesTheDrawnWords", kLocalCopy},
    {"DisplayShowsTheDrawnColumns", kDisplay},
    {"DisplayCountsDbxAndDby", kDisplayOffset},
    {"UploadWaitsForTheSpriteThatReadsItFromVram", kUploadUnderVram},
    {"UploadMakesTheDecodedImageStale", kUploadUnderImage},
};

// The two uploads' pixels: each word tells the upload, its column and its row.
u32 upload_word(int which, u32 x, u32 y) { return (which ? 0xB2000000u : 0xA1000000u) | y << 12 | x; }

struct Outcome {
  std::vector<u32> vram;
  std::vector<u8> readback;    // the VIF1 output FIFO after the download
  std::vector<u32> picture;    // the display read-out
  int width = 0, height = 0;   // of the picture
};

u64 tex0(u32 tbp, u32 tw_log, u32 th_log) {
  // 32-bit, width 1, TCC, DECAL: the sprite draws the texels as they are.
  return u64(tbp) | u64(1) << 14 | u64(PSMCT32) << 20 | u64(tw_log) << 26 | u64(th_log) << 30 |
         u64(1) << 34 | u64(1) << 35;
}

class PastWidth : public RasterTest, public testing::WithParamInterface<Case> {
 protected:
  static void SetUpTestSuite() { setenv("PS2_NOWINDOW", "1", 1); }
  void SetUp() override {
    RasterTest::SetUp();
    host::win_init();  // the window-less frame buffer
  }
  void TearDown() override {
    gs_batch_flush();
    raster_set_queue_depth(4);
    raster_set_vectors(-1);
    RasterTest::TearDown();
  }

  // The stream on a GS started afresh. One by one: every primitive is drawn as it is kicked.
  Outcome run(Stream s, bool one_by_one) {
    gs_init();
    gs_reg_write(GS_SCISSOR_1, u64(63) << 16 | u64(63) << 48);
    auto drawn = [one_by_one] {
      if (one_by_one) gs_batch_flush();
    };
    // A 64 x 2 sprite at kFar.
    frame(kFar / 32, 1, PSMCT32);
    attr(0);
    sprite(vtx(0, 0, 0, kColour), vtx(64, 2, 0, kColour));
    drawn();
    Outcome o;
    switch (s) {
      case kDownload: {
        gs_reg_write(GS_BITBLTBUF, bitbltbuf(0, 0, 0, kWide, 1, PSMCT32));
        gs_reg_write(GS_TRXPOS, trxpos(0, 0, 192, 0));
        gs_reg_write(GS_TRXREG, trxreg(64, 2));
        gs_reg_write(GS_TRXDIR, 1);
        o.readback.resize(size_t(gs_xfer_host_pending()) * 16);
        gs_xfer_host_take(o.readback.data(), u32(o.readback.size() / 16));
        break;
      }
      case kLocalCopy:
        gs_reg_write(GS_BITBLTBUF, bitbltbuf(kCopy, 1, PSMCT32, kWide, 1, PSMCT32));
        gs_reg_write(GS_TRXPOS, trxpos(0, 0, 192, 0));
        gs_reg_write(GS_TRXREG, trxreg(64, 2));
        gs_reg_write(GS_TRXDIR, 2);
        break;
      case kDisplay:
      case kDisplayOffset: {
        const bool offset = s == kDisplayOffset;
        const u64 fbp = offset ? (kWide - 32) / 32 : kWide / 32, dbx = offset ? 192 : 0,
                  dby = offset ? 32 : 0, dw = offset ? 63 : 255;
        gs_priv.pmode.store(1);
        gs_priv.smode2.store(0);
        gs_priv.dispfb1.store(fbp | u64(1) << 9 | u64(PSMCT32) << 15 | dbx << 32 | dby << 43);
        gs_priv.display1.store(dw << 32 | u64(1) << 44);
        gs_vsync();
        o.width = display_width;
        o.height = display_height;
        o.picture.assign(display_pixels, display_pixels + display_width * display_height);
        break;
      }
      case kUploadUnderVram:
      case kUploadUnderImage: {
        const bool image = s == kUploadUnderImage;
        for (int which = 0; which < 2; ++which) {
          std::vector<u32> words;
          for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 256; ++x) words.push_back(upload_word(which, x, y));
          start_upload(kWide, 1, PSMCT32, 0, 0, 256, 8);
          gs_xfer_data(reinterpret_cast<const u8*>(words.data()), u32(words.size() * 4));
          frame((which ? kSecond : kFirst) / 32, 1, PSMCT32);
          gs_reg_write(GS_TEX0_1, image ? tex0(kFar, 6, 3) : tex0(kFar, 10, 9));
          attr(1 << 4 | 1 << 8);  // TME, FST
          sprite(vtx(0, 0, 0, 0x80808080u, 0.5f, 0.5f), vtx(64, 8, 0, 0x80808080u, 64.5f, 8.5f));
          if (which == 0) {
            EXPECT_EQ(gs_batch.prims[gs_batch.count - 1].ctx().tex == nullptr, !image);
          }
          drawn();
        }
        break;
      }
    }
    gs_batch_flush();
    o.vram.assign(g_vram, g_vram + VRAM_WORDS);
    return o;
  }

  // The stream's result worked out by hand.
  static void expect_by_hand(Stream s, const Outcome& o) {
    auto word = [&o](u32 bp, u32 x, u32 y) { return o.vram[vram_addr32(bp, 1, x, y)]; };
    switch (s) {
      case kDownload: {
        ASSERT_EQ(o.readback.size(), 64u * 2 * 4);
        for (size_t i = 0; i < o.readback.size(); i += 4) {
          u32 w;
          std::memcpy(&w, &o.readback[i], 4);
          ASSERT_EQ(w, kColour) << "pixel " << i / 4;
        }
        break;
      }
      case kLocalCopy:
        for (u32 y = 0; y < 2; ++y)
          for (u32 x = 0; x < 64; ++x) ASSERT_EQ(word(kCopy, x, y), kColour) << x << "," << y;
        break;
      case kDisplay:
      case kDisplayOffset: {
        const int first = s == kDisplay ? 192 : 0;  // the columns of the sprite
        ASSERT_EQ(o.width, s == kDisplay ? 256 : 64);
        ASSERT_EQ(o.height, 2);
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < o.width; ++x)
            ASSERT_EQ(o.picture[size_t(y * o.width + x)], x >= first ? kColour & 0xFFFFFF : 0u)
                << x << "," << y;
        break;
      }
      case kUploadUnderVram:
      case kUploadUnderImage:
        for (int which = 0; which < 2; ++which)
          for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 64; ++x)
              ASSERT_EQ(word(which ? kSecond : kFirst, x, y), upload_word(which, 192 + x, y))
                  << "sprite " << which << " at " << x << "," << y;
        break;
    }
  }
};

TEST_P(PastWidth, AnyTeamQueueAndVectorPathGivesTheStreamDrawnOneByOne) {
  const Stream s = GetParam().stream;
  raster_set_threads(1);
  raster_set_queue_depth(1);
  const Outcome want = run(s, true);
  {
    SCOPED_TRACE("drawn one primitive at a time");
    expect_by_hand(s, want);
  }
  const int best = raster_set_vectors(RASTER_VECTORS_AVX512);
  for (int level = RASTER_VECTORS_OFF; level <= best; ++level)
    for (int workers : {1, 2, 4, RASTER_MAX_THREADS})
      for (int depth : {1, RASTER_QUEUE_MAX}) {
        SCOPED_TRACE(testing::Message() << workers << " workers, " << depth << " batches, vectors "
                                        << level);
        ASSERT_EQ(raster_set_vectors(level), level);
        raster_set_threads(workers);
        raster_set_queue_depth(depth);
        const Outcome got = run(s, false);
        expect_by_hand(s, got);
        EXPECT_TRUE(got.vram == want.vram);
        EXPECT_EQ(got.readback, want.readback);
        EXPECT_EQ(got.picture, want.picture);
      }
}

INSTANTIATE_TEST_SUITE_P(Streams, PastWidth, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
