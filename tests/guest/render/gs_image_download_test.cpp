// GS image download: the set-up packet that reaches the GIF, the size of the read, the FINISH
// and bus-direction steps in order, and the registers restored afterwards; then, with the real
// GS, the pixels it drew read back into guest memory, for a rectangle and for the two halves of
// a frame as the effect renderers' capture reads them.
#include <cstring>

#include "guest/render/render.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/transfer.h"
#include "tests/guest/render/render_test_support.h"

namespace gs_image_download_test {

using namespace render_test;
using test::gif_rec;

constexpr u32 DOWNLOAD = 0x1cc8e0;
constexpr u32 DEST = 0x400000;
constexpr u32 CSR = 0x12001000, BUSDIR = 0x12001040;

class Download : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    // A GS that has finished: CSR FINISH reads set.
    gif_link.priv_read = [](u32 a) {
      gif_rec.priv_reads.push_back(a);
      return u64(a == CSR ? 2 : 0);
    };
  }
};

TEST_F(Download, SizesAndSetUpPacketPerFormat) {
  struct Case {
    u32 psm, width, height, buffer_width, qwc, sbw;
  };
  const Case cases[] = {
      {0x00, 640, 32, 640, 5120, 10}, {0x01, 640, 32, 640, 3840, 10},
      {0x02, 640, 32, 32, 2560, 1},   {0x13, 64, 64, 64, 256, 1},
      {0x14, 64, 64, 128, 128, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.psm);
    SetUp();
    mem_store32(D1_CHCR, 0x44);  // left as the caller had it, not started
    const u32 imr = call(0x108538);
    gif_rec = {};
    // The GS's pixels waiting in the VIF1 output FIFO, one quadword more than the read takes.
    for (u32 i = 0; i <= k.qwc; ++i) gif_rec.fifo.push_back({i, ~i, k.psm, 0x5a5a5a5a});
    call(DOWNLOAD, DEST, 0x1a00u, k.psm, 16u, 8u, k.width, k.height, k.buffer_width);

    const std::vector<Qword> expected = {
        {0x8005, 0x10000000, 0xe, 0},
        ad(0x50, 0x1a00 | u64(k.sbw) << 16 | u64(k.psm) << 24),
        ad(0x51, 16 | 8ull << 16),
        ad(0x52, k.width | u64(k.height) << 32),
        ad(0x61, 0),
        ad(0x53, 1)};
    EXPECT_EQ(gif_rec.path2, expected);
    // The read moved qwc qwords into the destination.
    EXPECT_EQ(gif_rec.fifo_reads, std::vector<u32>{k.qwc});
    EXPECT_EQ(gif_rec.fifo.size(), 1u);
    EXPECT_EQ(get_u32(DEST + 16 * (k.qwc - 1)), k.qwc - 1);
    EXPECT_EQ(get_u32(DEST + 16 * k.qwc), 0u);
    EXPECT_EQ(mem_load32(D1_CHCR + CH_MADR), DEST + 16 * k.qwc);
    EXPECT_EQ(mem_load32(D1_CHCR), 0x44u);
    EXPECT_EQ(gif_rec.priv_writes,
              (std::vector<std::pair<u32, u64>>{{CSR, 2}, {BUSDIR, 1}, {BUSDIR, 0}}));
    EXPECT_EQ(call(0x108538), imr);
  }
}

// The real GS: sprites drawn into a frame through PATH3, read back with the download.
class DownloadFromGs : public Download {
 protected:
  void SetUp() override {
    Download::SetUp();
    use_real_gs();
    std::memset(vram_base(), 0, VRAM_BYTES);
  }
  // One PATH3 packet of A+D writes.
  static void gs_writes(std::initializer_list<std::pair<u32, u64>> writes) {
    std::vector<Qword> packet{gif_tag(u32(writes.size()), 0, 1, 0xe)};
    for (const auto& [reg, value] : writes) packet.push_back(ad(reg, value));
    gif_submit(3, packet.data(), u32(packet.size()));
  }
  // A sprite from (x0, y0) up to, not including, (x1, y1) in one colour.
  static void sprite(s32 x0, s32 y0, s32 x1, s32 y1, u32 rgba) {
    gs_writes({{GS_PRIM, 6}, {GS_RGBAQ, rgba}, {GS_XYZ2, u64(x0 << 4) | u64(y0 << 4) << 16},
               {GS_XYZ2, u64(x1 << 4) | u64(y1 << 4) << 16}});
  }
  static void frame(u32 fbp_pages, u32 fbw, u32 psm) {
    gs_writes({{GS_FRAME_1, fbp_pages | u64(fbw) << 16 | u64(psm) << 24},
               {GS_SCISSOR_1, u64(639) << 16 | u64(447) << 48},
               {GS_TEST_1, 0}});
  }
};

// Two overlapping sprites drawn into a 640-wide frame of each format the download sizes for a
// drawn frame (32, 24 and 16 bits): the rectangle around them comes back row by row, packed at
// the format's size, the later sprite over the earlier one, nothing past the rectangle.
TEST_F(DownloadFromGs, RectangleTheGsDrewComesBackPixelForPixel) {
  constexpr u32 FBP = 0x40;  // pages: block 0x800
  constexpr u32 RED = 0x80201080, GREEN = 0x4010f020;
  struct Case {
    u32 psm, bytes;
  };
  for (const Case& k : {Case{0, 4}, Case{1, 3}, Case{2, 2}}) {
    SCOPED_TRACE(k.psm);
    std::memset(vram_base(), 0, VRAM_BYTES);
    frame(FBP, 10, k.psm);
    sprite(16, 8, 48, 24, RED);
    sprite(40, 16, 64, 40, GREEN);
    ASSERT_GT(gs_batch.count, 0) << "the sprites wait in the batch until the download";
    constexpr u32 X = 8, Y = 4, W = 64, H = 40;
    const u32 size = W * H * k.bytes;
    for (u32 a = DEST; a < DEST + size + 64; a += 4) put_u32(a, 0xdddddddd);
    call(DOWNLOAD, DEST, FBP * 32, k.psm, X, Y, W, H, 640u);
    for (u32 y = Y; y < Y + H; ++y)
      for (u32 x = X; x < X + W; ++x) {
        const bool green = x >= 40 && x < 64 && y >= 16 && y < 40;
        const bool red = x >= 16 && x < 48 && y >= 8 && y < 24;
        const u32 c = green ? GREEN : red ? RED : 0;
        u32 want = c;
        if (k.psm == 1) want = c & 0xffffff;
        if (k.psm == 2)
          want = (c & 0xff) >> 3 | ((c >> 8) & 0xff) >> 3 << 5 | ((c >> 16) & 0xff) >> 3 << 10 |
                 (c >> 31) << 15;
        u32 got = 0;
        mem_read_block(DEST + ((y - Y) * W + (x - X)) * k.bytes, &got, k.bytes);
        ASSERT_EQ(got, want) << std::hex << "pixel " << std::dec << x << "," << y;
      }
    EXPECT_EQ(get_u32(DEST + size), 0xddddddddu) << "nothing past the rectangle";
    EXPECT_EQ(gs_xfer_host_pending(), 0u);
  }
}

// The capture of the effect renderers: a 640 x 448 frame read in two halves of 320 x 448, the
// right half addressed by the page column it starts at (320 / 64 = 5 pages on). Every pixel
// of the frame (a pattern uploaded, a sprite drawn over it) lands in the buffer: the left half's
// rows, then the right half's.
TEST_F(DownloadFromGs, HalfFramesAsTheCaptureReadsThem) {
  constexpr u32 FBP = 0x68, W = 640, H = 448, HALF = W / 2, BUFFER = 0x800000;
  constexpr u32 BYTES = HALF * H * 4;
  auto pattern = [](u32 x, u32 y) { return x | y << 12 | 0x5a000000u; };
  std::vector<u32> pixels(W * H);
  for (u32 y = 0; y < H; ++y)
    for (u32 x = 0; x < W; ++x) pixels[y * W + x] = pattern(x, y);
  gs_writes({{GS_BITBLTBUF, u64(FBP * 32) << 32 | u64(10) << 48},
             {GS_TRXPOS, 0},
             {GS_TRXREG, W | u64(H) << 32},
             {GS_TRXDIR, 0}});
  std::vector<Qword> image;  // an IMAGE tag per 32 rows (a tag counts at most 32767 qwords)
  for (size_t i = 0; i < pixels.size(); i += 4) {
    if (i % (W * 32) == 0) image.push_back(gif_tag(W * 32 / 4, 2, 0, 0));
    image.push_back({pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]});
  }
  gif_submit(3, image.data(), u32(image.size()));
  frame(FBP, 10, 0);
  constexpr u32 SPRITE = 0x80ff8040;
  sprite(300, 200, 340, 260, SPRITE);  // across the middle column
  for (u32 k = 0; k < 2; ++k) {
    const u32 column = k * HALF;
    call(DOWNLOAD, BUFFER + k * BYTES, (FBP * 8192 + column / 64 * 8192) >> 8, 0u, 0u, 0u, HALF,
         H, W);
  }
  std::vector<u32> got(2 * HALF * H);
  mem_read_block(BUFFER, got.data(), got.size() * 4);
  for (u32 k = 0; k < 2; ++k)
    for (u32 y = 0; y < H; ++y)
      for (u32 x = 0; x < HALF; ++x) {
        const u32 fx = k * HALF + x;
        const bool drawn = fx >= 300 && fx < 340 && y >= 200 && y < 260;
        ASSERT_EQ(got[k * HALF * H + y * HALF + x], drawn ? SPRITE : pattern(fx, y))
            << "half " << k << " pixel " << x << "," << y;
      }
}

// The indexed formats the download sizes at 8 and 4 bits: what an upload put there comes back
// packed the same way.
TEST_F(DownloadFromGs, IndexedFormatsComeBackPacked) {
  for (u32 psm : {0x13u, 0x14u}) {
    SCOPED_TRACE(psm);
    const u32 bytes = psm == 0x13 ? 64 * 16 : 64 * 16 / 2;
    std::vector<Qword> image{gif_tag(bytes / 16, 2, 0, 0)};
    for (u32 i = 0; i < bytes / 16; ++i)
      image.push_back({0x03020100u + i * 0x04040404u, 0x13121110u + i, 0x23222120u ^ i, ~i});
    gs_writes({{GS_BITBLTBUF, u64(0x2000) << 32 | u64(2) << 48 | u64(psm) << 56},
               {GS_TRXPOS, u64(5) << 32 | u64(3) << 48},
               {GS_TRXREG, 64 | u64(16) << 32},
               {GS_TRXDIR, 0}});
    gif_submit(3, image.data(), u32(image.size()));
    call(DOWNLOAD, DEST, 0x2000u, psm, 5u, 3u, 64u, 16u, 128u);
    for (u32 i = 0; i < bytes / 16; ++i)
      ASSERT_EQ(get_qword(DEST + 16 * i), image[1 + i]) << "quadword " << i;
  }
}

}  // namespace gs_image_download_test
