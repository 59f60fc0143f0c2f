// Texel samplers: the nearest-texel position with its half-texel pull, the four-texel average
// of 8-bit images (with the CSM1 palette order and the skipped row and column 0), the position
// tables of the 32-bit stored layout, and the 4-bit sampler's two layouts.
#include <gtest/gtest.h>

#include <string>

#include "guest/display/display.h"
#include "runtime/host/diag.h"
#include "tests/support/guest_fixture.h"

namespace surface_samplers_test {

constexpr u32 IDX8 = 0x1cef10, IDX4 = 0x1cf970, RGB24 = 0x1cfb30, RGBA32 = 0x1cfbf0,
              REMAP = 0x1cfcb0;
constexpr u32 S = 0x200000, DATA = 0x210000, PALETTE = 0x220000, XY = 0x230000;
constexpr u32 IDX8_TABLE = 0x373f60, IDX4_TABLE = 0x377f60;

class Samplers : public test::GuestTest {
 protected:
  void surface(u16 w, u16 h, s32 format, s32 stored) {
    for (u32 i = 0; i < 128; i += 4) put_u32(S + i, 0);
    put_u16(S + guest::SURFACE_WIDTH, w);
    put_u16(S + guest::SURFACE_HEIGHT, h);
    put_u32(S + guest::SURFACE_FORMAT, u32(format));
    put_u32(S + guest::SURFACE_STORED_FORMAT, u32(stored));
    put_u32(S + guest::SURFACE_LEVEL_DATA, DATA);
    put_u32(S + guest::SURFACE_PALETTE_DATA, PALETTE);
  }
  u32 sample(u32 fn, f32 u, f32 v) { return call<u32>(fn, S, u, v); }
};

TEST_F(Samplers, NearestTexelOfDirectFormats) {
  surface(4, 4, 0, 0);
  for (u32 i = 0; i < 16; ++i) put_u32(DATA + 4 * i, 0xa0b0c000u | i);
  EXPECT_EQ(sample(RGBA32, 1.0f, 1.0f), 0xa0b0c000u | 10);  // (2.5, 2.5) gives texel (2, 2)
  EXPECT_EQ(sample(RGBA32, 0.0f, 0.0f), 0xa0b0c000u);
  EXPECT_EQ(sample(RGBA32, -1.0f, 0.4f), 0xa0b0c000u | 4);  // clamped at 0; y trunc(1.0)
  surface(4, 4, 1, 1);
  put_bytes(DATA, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  EXPECT_EQ(sample(RGB24, 0.0f, 0.0f), 0xff332211u);
  EXPECT_EQ(sample(RGB24, 0.5f, 0.0f), 0xff665544u);  // x trunc(1.25) = 1
}

TEST_F(Samplers, EightBitAverageSkipsRowAndColumnZeroAndSwapsPaletteBits) {
  for (u32 i = 0; i < 256; ++i) put_u32(PALETTE + 4 * i, 0x01010101u * i);
  put_u32(PALETTE + 4 * 16, 0x80402010);  // entry 16: what index 8 reads
  put_u32(PALETTE + 4 * 8, 0x08080808);   // entry 8: what index 16 reads
  surface(8, 8, 4, 4);
  for (u32 i = 0; i < 64; ++i) put_u8(DATA + i, 0x1f);
  put_u8(DATA + 8 * 1 + 1, 8);
  EXPECT_EQ(sample(IDX8, 0.0f, 0.0f), 0x80402010u);  // only (1, 1) counts
  put_u8(DATA + 8 * 1 + 1, 16);
  EXPECT_EQ(sample(IDX8, 0.0f, 0.0f), 0x08080808u);
  // (x, y) = (3, 3): four texels averaged per channel, truncating.
  put_u8(DATA + 8 * 3 + 3, 2);
  put_u8(DATA + 8 * 4 + 3, 3);
  put_u8(DATA + 8 * 3 + 4, 4);
  put_u8(DATA + 8 * 4 + 4, 4);
  EXPECT_EQ(sample(IDX8, 3.2f / 6.5f, 3.2f / 6.5f), 0x03030303u);
  surface(1, 1, 4, 4);
  EXPECT_EQ(sample(IDX8, 0.5f, 0.5f), 0xffffffffu);
}

TEST_F(Samplers, EightBitStoredLayoutGoesThroughThePositionTable) {
  for (u32 i = 0; i < 256; ++i) put_u32(PALETTE + 4 * i, 0x01000000u * i);
  surface(16, 16, 4, 0);  // square, stored in the 32-bit layout
  for (u32 i = 0; i < 256; ++i) put_u8(DATA + i, u8(i & 0xe7));
  // Texel (1, 1) of the image is stored at column 5, row 2 of its band.
  put_u16(IDX8_TABLE + 2 * (16 * 1 + 1), 2 * 16 + 5);
  EXPECT_EQ(sample(IDX8, 0.0f, 0.0f), u32((2 * 16 + 5) & 0xe7) << 24);

  // The remap itself, in the second band of 64 rows.
  put_u16(S + guest::SURFACE_WIDTH, 16);
  put_u32(XY, 3);
  put_u32(XY + 4, 64 + 2);
  put_u16(IDX8_TABLE + 2 * (16 * 2 + 3), 7 * 16 + 9);
  call(REMAP, S, XY, XY + 4);
  EXPECT_EQ(get_u32(XY), 9u);
  EXPECT_EQ(get_u32(XY + 4), 64u + 7);
  // Wider than the table reaches: the position is kept.
  put_u16(S + guest::SURFACE_WIDTH, 200);
  put_u32(XY, 150);
  put_u32(XY + 4, 63);
  call(REMAP, S, XY, XY + 4);
  EXPECT_EQ(get_u32(XY), 150u);
  EXPECT_EQ(get_u32(XY + 4), 63u);
}

TEST_F(Samplers, FourBitLayouts) {
  for (u32 i = 0; i < 16; ++i) put_u32(PALETTE + 4 * i, 0xc0000000u | i);
  struct Case {
    u16 w, h;
    bool table;
  };
  const Case cases[] = {{64, 32, true}, {128, 16, true}, {64, 16, false}, {8, 64, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
    surface(k.w, k.h, 6, 0);
    for (u32 i = 0; i < 0x1000; ++i) put_u8(DATA + i, 0);
    for (u32 i = 0; i < 128 * 128; ++i) put_u16(IDX4_TABLE + 2 * i, 0);
    // Texel (x, y) = trunc((w - 1) * 0.5), trunc((h - 1) * 0.5).
    const u32 x = (k.w - 1) / 2, y = (k.h - 1) / 2;
    if (k.table) {
      put_u16(IDX4_TABLE + 2 * (y * 128 + x), 0x4000 | 3 << 8 | 0x21);
      put_u8(DATA + 3 * 2 * k.w + 0x21, 0xa5);  // high nibble
    } else {
      put_u8(DATA + ((x + k.w * y) >> 1), (x & 1) != 0 ? 0xa5 : 0x5a);
    }
    EXPECT_EQ(sample(IDX4, 0.5f, 0.5f), 0xc000000au);
  }
  // Stored as its own format: always row by row.
  surface(64, 32, 6, 6);
  put_u8(DATA + ((31 + 64 * 15) >> 1), 0x70);
  EXPECT_EQ(sample(IDX4, 0.5f, 0.5f), 0xc0000007u);
}

// An indexed image laid out with no palettes has no palette word: it samples as white, with a
// line, and no colour is read from the page at address 0.
TEST_F(Samplers, AnIndexedImageWithoutAPaletteIsWhite) {
  struct Case {
    u32 fn;
    s32 format;
  };
  for (const Case& k : {Case{IDX8, 4}, Case{IDX4, 6}}) {
    SCOPED_TRACE(k.format);
    surface(16, 16, k.format, k.format);
    for (u32 i = 0; i < 256; ++i) put_u8(DATA + i, 0x21);
    put_u32(S + guest::SURFACE_PALETTE_DATA, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sample(k.fn, 0.5f, 0.5f), 0xffffffffu);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[surface] indexed Surface 0x00200000 has no palette"), std::string::npos)
        << err;
  }
}

// A Surface whose image lives only in GS memory (data word 0), or a position past the last texel
// of its image (coordinates past 1 that the patch colour does not clamp), samples as white with a
// line: nothing is read at the page at address 0 or from the records behind the image. A
// position past a row's end but inside the image still reads it, as it always has.
TEST_F(Samplers, ATexelOutsideItsImageIsWhite) {
  struct Case {
    const char* what;
    u32 fn;
    s32 format;
    bool data;
    f32 u, v;
    u32 want;  // 0: white with the line
  };
  const Case cases[] = {
      {"rgba32, no data", RGBA32, 0, false, 0.0f, 0.0f, 0},
      {"rgba32, past the last row", RGBA32, 0, true, 1.0f, 2.0f, 0},
      {"rgba32, past a row's end, inside", RGBA32, 0, true, 2.0f, 1.0f, 0x1000000du},
      {"rgba32, the last texel", RGBA32, 0, true, 1.5f, 1.5f, 0x1000000fu},
      {"rgb24, no data", RGB24, 1, false, 0.0f, 0.0f, 0},
      {"rgb24, past the last row", RGB24, 1, true, 0.0f, 3.0f, 0},
      {"idx8, no data", IDX8, 4, false, 0.5f, 0.5f, 0},
      {"idx4, no data", IDX4, 6, false, 0.5f, 0.5f, 0},
      {"idx4, past the last row", IDX4, 6, true, 0.0f, 3.0f, 0},
      {"idx4, below 0", IDX4, 6, true, -1.0f, 0.0f, 0},
  };
  for (u32 i = 0; i < 256; ++i) put_u32(PALETTE + 4 * i, 0x01010101u * i);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    surface(4, 4, k.format, k.format);
    for (u32 i = 0; i < 16; ++i) put_u32(DATA + 4 * i, 0x10000000u | i);
    for (u32 i = 64; i < 128; i += 4) put_u32(DATA + i, 0x5a5a5a5a);  // behind the image
    if (!k.data) put_u32(S + guest::SURFACE_LEVEL_DATA, 0);
    testing::internal::CaptureStderr();
    const u32 got = sample(k.fn, k.u, k.v);
    const std::string err = testing::internal::GetCapturedStderr();
    if (k.want != 0) {
      EXPECT_EQ(got, k.want);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(got, 0xffffffffu);
      EXPECT_NE(err.find("lies outside its image"), std::string::npos) << err;
    }
  }
}

}  // namespace surface_samplers_test
