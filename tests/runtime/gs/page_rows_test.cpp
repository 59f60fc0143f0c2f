// Frames in PSMT8H, PSMT4HL and PSMT4HH are stored in the 32-bit layout: their pages hold 32
// rows, so a 640 x 448 frame of width 10 fills 14 rows of pages, blocks [0, 4480). Its lower
// rows are reached through another base too (block 3840 is its row 384): an upload there after
// the sprite, with the sprite handed over (FINISH) or still pending, and a texture decoded
// there, meet what the sprite draws. Each stream below gives, whatever the team, what it gives
// drawn one primitive at a time, and that is the value worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/gs/raster_fixture.h"

namespace page_rows {

using namespace gstest;

constexpr u32 kLower = 12 * 10 * 32;  // row 384 of the frame at block 0, width 10
constexpr u32 kOut = 0x3000;          // where the textured sprite draws
constexpr u32 kRed = 0x5A;            // the sprite's colour: the frame formats keep its red

enum Stream {
  kUploadAfterFinish,  // the sprite handed over, then 64 x 8 pixels uploaded at kLower
  kUploadWhilePending,  // the same without FINISH: the sprite is still pending
  kDecodeUnderSprite,   // a 32-bit texture at kLower sampled after the sprite
};

struct Case {
  const char* name;
  u32 psm;
  Stream stream;
};
const Case kCases[] = {
    {"EightBitHighUploadAfterFinish", PSMT8H, kUploadAfterFinish},
    {"EightBitHighUploadWhilePending", PSMT8H, kUploadWhilePending},
    {"EightBitHighDecodeUnderSprite", PSMT8H, kDecodeUnderSprite},
    {"LowNibbleUploadAfterFinish", PSMT4HL, kUploadAfterFinish},
    {"LowNibbleUploadWhilePending", PSMT4HL, kUploadWhilePending},
    {"LowNibbleDecodeUnderSprite", PSMT4HL, kDecodeUnderSprite},
    {"HighNibbleUploadAfterFinish", PSMT4HH, kUploadAfterFinish},
    {"HighNibbleUploadWhilePending", PSMT4HH, kUploadWhilePending},
    {"HighNibbleDecodeUnderSprite", PSMT4HH, kDecodeUnderSprite},
};

// The field a format owns in a stored word.
u32 field(u32 psm, u32 word) {
  const VramFormat& f = vram_format(psm);
  return (word & f.mask) >> f.shift;
}
bool nibbles(u32 psm) { return psm != PSMT8H; }
// The uploaded value of pixel x: the byte 0xC3, or its nibbles low first.
u32 uploaded(u32 psm, u32 x) { return nibbles(psm) ? (x & 1 ? 0xC : 0x3) : 0xC3; }

class PageRows : public RasterTest, public testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    raster_hold(false);
    gs_batch_flush();
    RasterTest::TearDown();
  }

  // The stream on a GS started afresh. One by one: every primitive is drawn as it is kicked.
  // Held: the workers leave handed-over batches queued until the GS thread waits for them.
  std::vector<u32> run(const Case& c, bool one_by_one, bool held = false) {
    gs_init();
    raster_hold(held);
    auto drawn = [one_by_one] {
      if (one_by_one) gs_batch_flush();
    };
    frame(0, 10, c.psm);
    gs_reg_write(GS_SCISSOR_1, u64(639) << 16 | u64(447) << 48);
    attr(0);
    sprite(vtx(0, 0, 0, kRed), vtx(640, 448, 0, kRed));
    drawn();
    switch (c.stream) {
      case kUploadAfterFinish:
      case kUploadWhilePending: {
        if (c.stream == kUploadAfterFinish) gs_reg_write(GS_FINISH, 0);
        start_upload(kLower, 10, c.psm, 0, 0, 64, 8);
        const std::vector<u8> bytes(nibbles(c.psm) ? 64 * 8 / 2 : 64 * 8, 0xC3);
        gs_xfer_data(bytes.data(), u32(bytes.size()));
        break;
      }
      case kDecodeUnderSprite:
        frame(kOut / 32, 1, PSMCT32);
        gs_reg_write(GS_SCISSOR_1, u64(63) << 16 | u64(7) << 48);
        // 64 x 8 texels of width 1 at kLower, DECAL with their alpha: the words as they are.
        gs_reg_write(GS_TEX0_1, u64(kLower) | u64(1) << 14 | u64(PSMCT32) << 20 | u64(6) << 26 |
                                    u64(3) << 30 | u64(1) << 34 | u64(1) << 35);
        attr(1 << 4 | 1 << 8);  // TME, FST
        sprite(vtx(0, 0, 0, 0x80808080u, 0.5f, 0.5f), vtx(64, 8, 0, 0x80808080u, 64.5f, 8.5f));
        drawn();
        break;
    }
    gs_batch_flush();
    return std::vector<u32>(g_vram, g_vram + VRAM_WORDS);
  }

  static void expect_by_hand(const Case& c, const std::vector<u32>& vram) {
    const u32 red = kRed & (nibbles(c.psm) ? 0xF : 0xFF);
    for (u32 y = 0; y < 448; ++y)
      for (u32 x = 0; x < 640; ++x) {
        const bool up = c.stream != kDecodeUnderSprite && x < 64 && y >= 384 && y < 392;
        ASSERT_EQ(field(c.psm, vram[vram_addr32(0, 10, x, y)]), up ? uploaded(c.psm, x) : red)
            << "frame pixel " << x << "," << y;
      }
    if (c.stream != kDecodeUnderSprite) return;
    for (u32 y = 0; y < 8; ++y)
      for (u32 x = 0; x < 64; ++x)
        ASSERT_EQ(vram[vram_addr32(kOut, 1, x, y)], red << vram_format(c.psm).shift)
            << "sampled texel " << x << "," << y;
  }
};

TEST_P(PageRows, AnyTeamGivesTheStreamDrawnOneByOne) {
  const Case& c = GetParam();
  raster_set_threads(1);
  const std::vector<u32> want = run(c, true);
  {
    SCOPED_TRACE("drawn one primitive at a time");
    expect_by_hand(c, want);
  }
  for (int workers : {1, 2, 4, RASTER_MAX_THREADS})
    for (bool held : {false, true}) {
      SCOPED_TRACE(testing::Message() << workers << " workers" << (held ? ", held off the queue" : ""));
      raster_set_threads(workers);
      const std::vector<u32> got = run(c, false, held);
      raster_hold(false);
      expect_by_hand(c, got);
      EXPECT_TRUE(got == want);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, PageRows, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace page_rows
