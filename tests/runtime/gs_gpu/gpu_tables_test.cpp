// The swizzle tables the compute program addresses VRAM with: the layouts the software
// rasterizer uses, at the offsets the program names.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_device.h"

namespace {

// The buffer is set to 0xAB before gpu_tables_fill runs, so a word the fill leaves alone can't
// pass for a zero. The eight words past GPU_TABLE_WORDS show what the fill does with a larger
// buffer.
struct Tables {
  u32 t[GPU_TABLE_WORDS + 8];
  Tables() {
    std::memset(t, 0xAB, sizeof t);
    gpu_tables_fill(t, GPU_TABLE_WORDS + 8);
  }
  // The program's address functions over these tables.
  u32 addr32(u32 bp, u32 bw, u32 x, u32 y, u32 blk) const {
    // bp counts blocks of 64 words, and a page is 64 x 32 pixels, 2048 words. With bp 0, bw 3, x
    // 70, y 33: page 1 + 1 * 3 = 4, block entry 0, column entry 14, so 8192 + 0 + 14 = 8206.
    const u32 page = (x >> 6) + (y >> 5) * bw;
    return (bp * 64 + page * 2048 + t[blk + ((y >> 3) & 3) * 8 + ((x >> 3) & 7)] * 64 +
            t[T_COL32 + (y & 7) * 8 + (x & 7)]) & 0xFFFFF;
  }
  // Counts halfwords: a page is 64 x 64 pixels, a block 16 x 8, and the mask wraps at the same 4
  // MB as in addr32.
  u32 addr16(u32 bp, u32 bw, u32 x, u32 y, u32 blk) const {
    const u32 page = (x >> 6) + (y >> 6) * bw;
    return (bp * 128 + page * 4096 + t[blk + ((y >> 3) & 7) * 4 + ((x >> 4) & 3)] * 128 +
            t[T_COL16 + (y & 7) * 16 + (x & 15)]) & 0x1FFFFF;
  }
  u32 addr8(u32 bp, u32 bw, u32 x, u32 y) const {
    // bw counts units of 64 pixels but these pages are 128 wide, so it is halved rounding up: bw 3
    // gives 2 pages a row, bw 1 gives 1 rather than 0.
    const u32 page = (x >> 7) + (y >> 6) * ((bw + 1) >> 1);
    return (bp * 256 + page * 8192 + t[T_BLK8 + ((y >> 4) & 3) * 8 + ((x >> 4) & 7)] * 256 +
            t[T_COL8 + (y & 15) * 16 + (x & 15)]) & 0x3FFFFF;
  }
  // The result counts nibbles, hence 512 to a block and a mask of 0x7FFFFF.
  u32 addr4(u32 bp, u32 bw, u32 x, u32 y) const {
    const u32 page = (x >> 7) + (y >> 7) * ((bw + 1) >> 1);
    return (bp * 512 + page * 16384 + t[T_BLK4 + ((y >> 4) & 7) * 4 + ((x >> 5) & 3)] * 512 +
            t[T_COL4 + (y & 15) * 32 + (x & 31)]) & 0x7FFFFF;
  }
};

TEST(GpuTables, BlockAndColumnTablesAsLaidOut) {
  const Tables tb;
  const u32 blk32[32] = {0, 1, 4, 5, 16, 17, 20, 21, 2,  3,  6,  7,  18, 19, 22, 23,
                         8, 9, 12, 13, 24, 25, 28, 29, 10, 11, 14, 15, 26, 27, 30, 31};
  for (u32 i = 0; i < 32; ++i) {
    EXPECT_EQ(tb.t[T_BLK32 + i], blk32[i]) << i;
    // Xor 24 flips bits 3 and 4: entry 0 becomes 24, entry 20 becomes 12.
    EXPECT_EQ(tb.t[T_BLKZ32 + i], blk32[i] ^ 24) << i;
    EXPECT_EQ(tb.t[T_BLK8 + i], blk32[i]) << i;  // PSMT8 pages arrange blocks as PSMCT32
  }
  const u32 col32[16] = {0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(tb.t[T_COL32 + i], col32[i]) << i;
  const u32 blk16_rows[2][4] = {{0, 2, 8, 10}, {1, 3, 9, 11}};
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(tb.t[T_BLK16 + i], blk16_rows[i / 4][i % 4]) << i;
    EXPECT_EQ(tb.t[T_BLK4 + i], blk16_rows[i / 4][i % 4]) << i;  // PSMT4 as PSMCT16
  }
  EXPECT_EQ(tb.t[T_BLK16S + 2], 16u);
  EXPECT_EQ(tb.t[T_BLKZ16 + 0], 24u);
  EXPECT_EQ(tb.t[T_BLKZ16S + 2], 8u);
  for (u32 i = GPU_TABLE_WORDS; i < GPU_TABLE_WORDS + 8; ++i) EXPECT_EQ(tb.t[i], 0u);  // zeroed
}

// The program's addresses equal the software rasterizer's for every pixel of a few pages of
// buffers with odd bases and widths, in every layout.
TEST(GpuTables, AddressesMatchTheSoftwareLayouts) {
  const Tables tb;
  // Base 16380 lies four blocks before the end of memory: (16380 + 4) * 64 = 0x100000, so from
  // block 4 on the addresses wrap to 0.
  const u32 bases[] = {0, 37, 16380};
  const u32 widths[] = {1, 3, 10};
  for (u32 bp : bases)
    for (u32 bw : widths)
      for (u32 y = 0; y < 256; ++y)
        for (u32 x = 0; x < 256; ++x) {
          ASSERT_EQ(tb.addr32(bp, bw, x, y, T_BLK32), vram_addr32(bp, bw, x, y, VL_CT32));
          ASSERT_EQ(tb.addr32(bp, bw, x, y, T_BLKZ32), vram_addr32(bp, bw, x, y, VL_Z32));
          ASSERT_EQ(tb.addr16(bp, bw, x, y, T_BLK16), vram_addr16(bp, bw, x, y, VL_CT16));
          ASSERT_EQ(tb.addr16(bp, bw, x, y, T_BLK16S), vram_addr16(bp, bw, x, y, VL_CT16S));
          ASSERT_EQ(tb.addr16(bp, bw, x, y, T_BLKZ16), vram_addr16(bp, bw, x, y, VL_Z16));
          ASSERT_EQ(tb.addr16(bp, bw, x, y, T_BLKZ16S), vram_addr16(bp, bw, x, y, VL_Z16S));
          ASSERT_EQ(tb.addr8(bp, bw, x, y), vram_addr8(bp, bw, x, y));
          ASSERT_EQ(tb.addr4(bp, bw, x, y), vram_addr4(bp, bw, x, y));
        }
}

}  // namespace
