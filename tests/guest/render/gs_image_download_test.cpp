// GS image download: the set-up packet that reaches the GIF, the size of the read, the FINISH
// and bus-direction steps in order, and the registers restored afterwards.
#include "guest/render/render.h"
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
    EXPECT_EQ(mem_load32(D1_CHCR + CH_MADR), DEST + 16 * k.qwc);
    EXPECT_EQ(mem_load32(D1_CHCR), 0x44u);
    EXPECT_EQ(gif_rec.priv_writes,
              (std::vector<std::pair<u32, u64>>{{CSR, 2}, {BUSDIR, 1}, {BUSDIR, 0}}));
    EXPECT_EQ(call(0x108538), imr);
  }
}

}  // namespace gs_image_download_test
