#include <algorithm>
#include <string>

#include "tests/runtime/gs/gs_fixture.h"

namespace {

using namespace gstest;

class Transfer : public GsTest {};

TEST_F(Transfer, HostToLocalPerFormat) {
  struct Case {
    u32 psm;
    std::vector<u8> bytes;
    std::vector<u32> pixels;  // the stored field of pixels 0..n-1 of a 4-wide rectangle
  } cases[] = {
      {PSMCT32, {1, 2, 3, 4, 5, 6, 7, 8}, {0x04030201, 0x08070605}},
      {PSMZ32, {1, 2, 3, 4}, {0x04030201}},
      {PSMCT24, {1, 2, 3, 4, 5, 6, 7}, {0x030201, 0x060504}},
      {PSMZ24, {9, 8, 7}, {0x070809}},
      {PSMCT16, {0x34, 0x12, 0x78, 0x56}, {0x1234, 0x5678}},
      {PSMCT16S, {0x34, 0x12}, {0x1234}},
      {PSMZ16, {0xCD, 0xAB}, {0xABCD}},
      {PSMZ16S, {0x01, 0x80}, {0x8001}},
      {PSMT8, {0x11, 0x22, 0x33}, {0x11, 0x22, 0x33}},
      {PSMT8H, {0xAB, 0xCD}, {0xAB, 0xCD}},
      {PSMT4, {0x21, 0x43}, {1, 2, 3, 4}},
      {PSMT4HL, {0x21}, {1, 2}},
      {PSMT4HH, {0xFE}, {0xE, 0xF}},
  };
  for (const Case& c : cases) {
    std::memset(vram_base(), 0, VRAM_BYTES);
    start_upload(64, 2, c.psm, 8, 4, 4, 2);
    gs_xfer_data(c.bytes.data(), u32(c.bytes.size()));
    for (u32 i = 0; i < c.pixels.size(); ++i) {
      VramWordMask m = vram_word_mask(c.psm, 64, 2, 8 + i % 4, 4 + i / 4);
      u32 field = (g_vram[m.word] & m.mask) >> __builtin_ctz(m.mask);
      EXPECT_EQ(field, c.pixels[i]) << std::hex << "psm " << c.psm << " pixel " << i;
    }
    EXPECT_EQ(vram_read(c.psm, 64, 2, 12, 4), 0u) << "outside the rectangle";
  }
}

TEST_F(Transfer, Psmct24PixelStraddlingTwoQuadwordsIsKept) {
  start_upload(0, 1, PSMCT24, 0, 0, 8, 1);
  g_vram[vram_word_mask(PSMCT24, 0, 1, 5, 0).word] = 0xEE000000;
  u8 a[16], b[16];
  for (u32 i = 0; i < 16; ++i) a[i] = u8(i + 1), b[i] = u8(i + 17);
  gs_xfer_data(a, 16);  // five pixels and one byte of the sixth
  gs_xfer_data(b, 16);
  EXPECT_EQ(vram_read(PSMCT24, 0, 1, 4, 0), 0x0F0E0Du);
  EXPECT_EQ(vram_read(PSMCT24, 0, 1, 5, 0), 0xEE121110u);  // bits 24-31 kept
  EXPECT_EQ(vram_read(PSMCT24, 0, 1, 7, 0), 0x181716u);
  EXPECT_EQ(gs.xfer_active, 0);  // 8 pixels done; the rest is dropped
  EXPECT_EQ(gs_image_bytes, 32u);
}

TEST_F(Transfer, RectangleWrapsAtColumnAndRow2048) {
  start_upload(0, 32, PSMCT32, 2046, 2047, 4, 2);
  u32 px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  gs_xfer_data(reinterpret_cast<const u8*>(px), sizeof px);
  const u32 xs[4] = {2046, 2047, 0, 1};
  for (u32 i = 0; i < 8; ++i)
    EXPECT_EQ(vram_read(PSMCT32, 0, 32, xs[i % 4], i < 4 ? 2047 : 0), i + 1) << i;
}

TEST_F(Transfer, DataOutsideAnActiveRectangleIsDropped) {
  u32 px[4] = {0xA, 0xB, 0xC, 0xD};
  gs_xfer_data(reinterpret_cast<const u8*>(px), 16);  // no transfer yet
  EXPECT_EQ(gs_image_bytes, 0u);
  start_upload(0, 1, PSMCT32, 0, 0, 2, 1);
  gs_xfer_data(reinterpret_cast<const u8*>(px), 16);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 1, 0), 0xBu);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 2, 0), 0u);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 0, 1), 0u);
  EXPECT_EQ(gs.xfer_active, 0);
  gs_xfer_data(reinterpret_cast<const u8*>(px), 16);
  EXPECT_EQ(gs_image_bytes, 16u);

  start_upload(0, 1, 0x03, 0, 0, 2, 1);  // unsupported format
  gs_xfer_data(reinterpret_cast<const u8*>(px), 16);
  EXPECT_EQ(std::count_if(g_vram, g_vram + 4096, [](u32 w) { return w != 0; }), 2);

  start_upload(0, 1, PSMCT32, 8, 0, 0, 5);  // no width: no data is taken
  gs_xfer_data(reinterpret_cast<const u8*>(px), 16);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 8, 0), 0u);
  EXPECT_EQ(gs.xfer_active, 0);
}

TEST_F(Transfer, HwregAndRestart) {
  start_upload(0, 1, PSMCT32, 0, 0, 4, 1);
  gs_reg_write(GS_HWREG, 0x2222222211111111ull);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 1, 0), 0x22222222u);
  start_upload(0, 1, PSMCT32, 0, 0, 4, 1);  // a new TRXDIR restarts at the corner
  gs_reg_write(GS_HWREG, 0x4444444433333333ull);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 0, 0), 0x33333333u);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 2, 0), 0u);
}

TEST_F(Transfer, LocalToLocalCopiesRawValues) {
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 3; ++x) vram_write(PSMCT32, 0, 1, 10 + x, 10 + y, 0xAB000000 | (y << 8) | x);
  gs_reg_write(GS_BITBLTBUF, bitbltbuf(320, 2, PSMCT32, 0, 1, PSMCT32));
  gs_reg_write(GS_TRXPOS, trxpos(2047, 50, 10, 10));  // the destination wraps to column 0
  gs_reg_write(GS_TRXREG, trxreg(3, 2));
  gs_reg_write(GS_TRXDIR, 2);
  const u32 dx[3] = {2047, 0, 1};
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 3; ++x)
      EXPECT_EQ(vram_read(PSMCT32, 320, 2, dx[x], 50 + y), 0xAB000000 | (y << 8) | x);
  EXPECT_EQ(gs.xfer_active, 0);

  // No format conversion: a 32-bit source into a 16-bit destination keeps the low half.
  gs_reg_write(GS_BITBLTBUF, bitbltbuf(640, 1, PSMCT16, 0, 1, PSMCT32));
  gs_reg_write(GS_TRXPOS, trxpos(0, 0, 10, 11));
  gs_reg_write(GS_TRXREG, trxreg(1, 1));
  gs_reg_write(GS_TRXDIR, 2);
  EXPECT_EQ(vram_read(PSMCT16, 640, 1, 0, 0), 0x0100u);
}

// What a local-to-host transfer put in the VIF1 output FIFO, as bytes.
std::vector<u8> take_fifo() {
  std::vector<u8> out(16 * size_t(gs_xfer_host_pending()));
  EXPECT_EQ(gs_xfer_host_take(out.data(), u32(out.size() / 16)), out.size() / 16);
  return out;
}

void start_download(u32 sbp, u32 sbw, u32 spsm, u32 x, u32 y, u32 w, u32 h) {
  gs_reg_write(GS_BITBLTBUF, bitbltbuf(0, 0, 0, sbp, sbw, spsm));
  gs_reg_write(GS_TRXPOS, trxpos(0, 0, x, y));
  gs_reg_write(GS_TRXREG, trxreg(w, h));
  gs_reg_write(GS_TRXDIR, 1);
}

// Every format a host-to-local transfer takes comes back out of VRAM byte for byte, packed at
// its size in transfer order, whatever the stored word holds beside the pixel's own bits.
TEST_F(Transfer, LocalToHostGivesBackWhatHostToLocalWrote) {
  const struct {
    u32 psm, bits;
  } formats[] = {{PSMCT32, 32}, {PSMZ32, 32},  {PSMCT24, 24}, {PSMZ24, 24},  {PSMCT16, 16},
                 {PSMCT16S, 16}, {PSMZ16, 16}, {PSMZ16S, 16}, {PSMT8, 8},    {PSMT8H, 8},
                 {PSMT4, 4},     {PSMT4HL, 4}, {PSMT4HH, 4}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.psm);
    for (u32 i = 0; i < VRAM_WORDS; ++i) g_vram[i] = 0xA5C3E187u * (i + 1);
    // A 5 x 3 rectangle: rows that end inside a quadword, and a last nibble on its own.
    std::vector<u8> up(size_t(5 * 3 * f.bits + 7) / 8);
    for (size_t i = 0; i < up.size(); ++i) up[i] = u8(i * 37 + f.psm);
    if (f.bits == 4) up.back() &= 0x0F;
    start_upload(64, 2, f.psm, 9, 5, 5, 3);
    gs_xfer_data(up.data(), u32(up.size()));
    start_download(64, 2, f.psm, 9, 5, 5, 3);
    std::vector<u8> expected = up;
    expected.resize((up.size() + 15) / 16 * 16, 0);
    EXPECT_EQ(take_fifo(), expected);
  }
}

TEST_F(Transfer, LocalToHostWrapsTakesInPiecesAndIsReplacedByTheNext) {
  for (u32 y = 0; y < 2; ++y)
    for (u32 x : {2046u, 2047u, 0u, 1u}) vram_write(PSMCT32, 0, 32, x, 100 + y, x << 8 | y);
  start_download(0, 32, PSMCT32, 2046, 100, 4, 2);  // columns 2046, 2047, 0, 1
  EXPECT_EQ(gs.xfer_active, 0);
  EXPECT_EQ(gs_xfer_host_pending(), 2u);
  u32 q[8] = {};
  EXPECT_EQ(gs_xfer_host_take(q, 1), 1u);
  EXPECT_EQ(gs_xfer_host_take(q + 4, 5), 1u);
  const u32 expected[8] = {2046u << 8, 2047u << 8, 0, 1u << 8, 2046u << 8 | 1, 2047u << 8 | 1, 1,
                           1u << 8 | 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], expected[i]) << i;
  EXPECT_EQ(gs_xfer_host_take(q, 1), 0u);

  // Leftovers are dropped by the next download; other transfers leave the FIFO alone; a format
  // transfers do not carry, or an empty rectangle, gives nothing.
  start_download(0, 32, PSMCT32, 2046, 100, 4, 2);
  start_download(0, 32, PSMCT32, 0, 101, 1, 1);
  start_upload(0, 1, PSMCT32, 0, 0, 1, 1);
  EXPECT_EQ(take_fifo(), (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  start_download(0, 32, 0x3F, 0, 0, 4, 4);
  EXPECT_EQ(gs_xfer_host_pending(), 0u);
  start_download(0, 32, PSMCT32, 0, 0, 0, 4);
  EXPECT_EQ(gs_xfer_host_pending(), 0u);
}

// The batch is drawn before the pixels are read; a rectangle larger than the limit is cut.
TEST_F(Transfer, LocalToHostReadsAfterTheBatchAndStopsAtTheLimit) {
  gs_reg_write(GS_FRAME_1, u64(1) << 16);  // base 0, width 64
  gs_reg_write(GS_SCISSOR_1, u64(63) << 16 | u64(63) << 48);
  gs_reg_write(GS_PRIM, 6);
  gs_reg_write(GS_RGBAQ, 0x80402010);
  gs_reg_write(GS_XYZ2, 0);
  gs_reg_write(GS_XYZ2, u64(4 << 4) | u64(2 << 4) << 16);
  ASSERT_EQ(gs_batch.count, 1);
  start_download(0, 1, PSMCT32, 2, 0, 3, 2);  // the sprite covers columns 0-3, rows 0-1
  const std::vector<u8> px = take_fifo();
  ASSERT_EQ(px.size(), 32u);
  u32 w[6];
  std::memcpy(w, px.data(), sizeof w);
  EXPECT_EQ(std::vector<u32>(w, w + 6),
            (std::vector<u32>{0x80402010, 0x80402010, 0, 0x80402010, 0x80402010, 0}));

  testing::internal::CaptureStderr();
  start_download(0, 32, PSMT4, 0, 0, 4095, 4095);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[gs] local->host transfer of 16769025 pixels cut to 8388608 (limit 4194304 bytes)\n");
  EXPECT_EQ(gs_xfer_host_pending(), GS_XFER_HOST_LIMIT / 16);
}

// A transfer hands the pending batch over only when the batch draws where the transfer writes.
TEST_F(Transfer, StartHandsOverOnlyABatchThatDrawsItsDestination) {
  gs_reg_write(GS_FRAME_1, 0x100);  // the point's own written range lies far away
  gs_reg_write(GS_PRIM, 0);
  gs_reg_write(GS_XYZ2, 0);
  start_upload(64, 1, PSMCT32, 0, 0, 8, 40);
  EXPECT_EQ(gs_flush_stats.flushes.load(), 0u);
  EXPECT_EQ(gs_batch.count, 1);
  start_upload(0x100 * 32, 1, PSMCT32, 0, 0, 8, 8);  // into the point's frame buffer
  EXPECT_EQ(gs_flush_stats.flushes.load(), 1u);
  EXPECT_EQ(gs_batch.count, 0);
}

// The pages an upload may write count in the page write counters once its data changes a pixel
// there (decoded textures of them are decoded again), in every format the upload takes.
TEST_F(Transfer, PagesCountOnceTheDataChangesAPixel) {
  struct Case {
    u32 psm, bytes_per_row;
    u32 pages;  // of rows 0-39, 128 wide: two rows of two 32-row pages, two 64-row, one 128 wide
  } cases[] = {{PSMCT32, 32, 4}, {PSMCT24, 24, 4}, {PSMCT16, 16, 2}, {PSMT8, 8, 1}, {PSMT4, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.psm);
    std::memset(vram_base(), 0, VRAM_BYTES);
    std::memset(vram_page_writes, 0, sizeof vram_page_writes);
    std::vector<u8> rows(size_t(c.bytes_per_row) * 40, 0);  // 8 pixels a row, rows 0..39
    start_upload(64, 2, c.psm, 0, 0, 8, 40);
    gs_xfer_data(rows.data(), u32(rows.size()));  // what VRAM holds already
    EXPECT_EQ(vram_pages_sum(0, VRAM_PAGES), 0u);
    rows[rows.size() - 1] = 0x10;  // the last pixel differs
    start_upload(64, 2, c.psm, 0, 0, 8, 40);
    gs_xfer_data(rows.data(), u32(rows.size()));
    EXPECT_EQ(vram_page_writes[1], 0u);
    EXPECT_EQ(vram_pages_sum(2, 2 + c.pages), c.pages);  // each once
    EXPECT_EQ(vram_page_writes[2 + c.pages], 0u);
    u32 gen = vram_write_gen;
    gs_reg_write(GS_TRXDIR, 3);  // no transfer: no page counted
    EXPECT_EQ(vram_write_gen, gen);
  }
}

// 32-bit and 8-bit uploads from any column, of any width, in pieces that end between pixel
// pairs, store what pixel-by-pixel writes store, and count their pages only when a pixel changes
// (one in an odd column too).
TEST_F(Transfer, UploadsMatchPixelWritesFromAnyColumn) {
  struct Case {
    u32 psm, x, y, w, h, piece;  // piece: bytes per gs_xfer_data call
  } cases[] = {
      {PSMCT32, 0, 0, 8, 3, 16},  {PSMCT32, 1, 2, 8, 3, 16}, {PSMCT32, 3, 0, 5, 4, 8},
      {PSMCT32, 62, 1, 5, 2, 4},  {PSMCT32, 2045, 0, 6, 2, 16}, {PSMZ32, 1, 0, 7, 3, 12},
      {PSMZ32, 63, 31, 3, 3, 16}, {PSMCT32, 0, 0, 1, 5, 4},     {PSMT8, 0, 0, 16, 3, 16},
      {PSMT8, 1, 5, 17, 3, 16},   {PSMT8, 127, 63, 5, 2, 3},    {PSMT8, 2046, 0, 7, 2, 16},
      {PSMT8, 3, 0, 1, 4, 1},
      // Runs of eight (32-bit) and sixteen (8-bit) columns: begun off a run's start, cut by
      // the pieces, across pages and the wrap at column 2048.
      {PSMCT32, 5, 3, 37, 3, 20},  {PSMCT32, 56, 30, 24, 4, 36}, {PSMCT32, 2040, 7, 24, 2, 64},
      {PSMZ32, 8, 0, 64, 2, 100},  {PSMT8, 9, 6, 61, 5, 7},      {PSMT8, 112, 60, 48, 6, 40},
      {PSMT8, 2032, 1, 40, 3, 16}, {PSMT8, 0, 0, 128, 9, 64},
      // 32-bit rows two at a time from an even row, whole in one piece or not: from an odd
      // row, across a page's last row and the wrap at column 2048, a last row alone.
      {PSMCT32, 0, 0, 16, 4, 256},  {PSMZ32, 64, 2, 128, 5, 4096}, {PSMCT32, 8, 1, 24, 6, 1000},
      {PSMCT32, 2040, 30, 16, 4, 512}, {PSMZ32, 0, 7, 8, 4, 96},  {PSMCT32, 16, 0, 40, 3, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "psm " << c.psm << " x " << c.x << " w " << c.w);
    const u32 size = c.psm == PSMT8 ? 1 : 4;  // bytes a pixel
    for (u32 i = 0; i < VRAM_WORDS; ++i) g_vram[i] = i * 0x9E3779B9u;
    std::vector<u8> data(size_t(c.w) * c.h * size);
    for (size_t i = 0; i < data.size(); ++i) data[i] = u8(i * 7 + 3);
    std::vector<u32> want(g_vram, g_vram + VRAM_WORDS);
    std::swap_ranges(want.begin(), want.end(), g_vram);
    for (u32 j = 0; j < c.h; ++j)
      for (u32 k = 0; k < c.w; ++k) {
        u32 v = 0;
        std::memcpy(&v, &data[(size_t(j) * c.w + k) * size], size);
        vram_write(c.psm, 64, 32, (c.x + k) & 0x7FF, (c.y + j) & 0x7FF, v);
      }
    std::swap_ranges(want.begin(), want.end(), g_vram);
    auto upload = [&] {
      start_upload(64, 32, c.psm, c.x, c.y, c.w, c.h);
      const u32 n = u32(data.size());
      for (u32 at = 0; at < n; at += c.piece) gs_xfer_data(&data[at], std::min(c.piece, n - at));
    };
    std::memset(vram_page_writes, 0, sizeof vram_page_writes);
    upload();
    EXPECT_EQ(gs.xfer_active, 0);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), g_vram));
    EXPECT_GT(vram_pages_sum(0, VRAM_PAGES), 0u);
    std::memset(vram_page_writes, 0, sizeof vram_page_writes);
    upload();  // the same data again: nothing changes
    EXPECT_EQ(vram_pages_sum(0, VRAM_PAGES), 0u);
    const size_t odd = (c.x & 1) ? 0 : c.w > 1 ? 1 : size_t(c.h - 1) * c.w;  // an odd column's
    data[odd * size] ^= 0x80;
    upload();
    EXPECT_GT(vram_pages_sum(0, VRAM_PAGES), 0u);
  }
}

// Uploads of whole runs (sixteen 8-bit columns, eight 32-bit ones, 32-bit rows two at a time)
// count their pages when any one byte of a run changes, whichever column and row placement it
// lies in, and store it there.
TEST_F(Transfer, RunsCountAChangeInAnyColumnAndRow) {
  struct Case {
    u32 psm, size, w;  // size: bytes a pixel
  } cases[] = {{PSMT8, 1, 32}, {PSMCT32, 4, 16}, {PSMZ32, 4, 16}};
  constexpr u32 H = 8, X = 16, Y = 8;  // rows of every placement, two runs a row
  for (const Case& c : cases) {
    std::vector<u8> data(size_t(c.w) * H * c.size);
    for (size_t i = 0; i < data.size(); ++i) data[i] = u8(i * 13 + 5);
    auto upload = [&] {
      std::memset(vram_page_writes, 0, sizeof vram_page_writes);
      start_upload(64, 4, c.psm, X, Y, c.w, H);
      gs_xfer_data(data.data(), u32(data.size()));
      return vram_pages_sum(0, VRAM_PAGES);
    };
    upload();
    ASSERT_EQ(upload(), 0u);  // the same data again
    for (u32 row = 0; row < H; ++row)
      for (u32 col = 0; col < c.w; ++col) {
        SCOPED_TRACE(testing::Message() << "psm " << c.psm << " row " << row << " column " << col);
        const size_t at = (size_t(row) * c.w + col) * c.size;
        u8& b = data[at + (row + col) % c.size];  // each byte of a pixel in turn
        auto stored = [&] {
          u32 v = 0;
          std::memcpy(&v, &data[at], c.size);
          return vram_read(c.psm, 64, 4, X + col, Y + row) == v;
        };
        b ^= 0x21;
        EXPECT_GT(upload(), 0u);
        EXPECT_TRUE(stored());
        b ^= 0x21;
        EXPECT_GT(upload(), 0u);  // back as it was: a change again
        EXPECT_TRUE(stored());
      }
  }
}

TEST_F(Transfer, SequenceLogPrintsOnceAtTwoHundred) {
  testing::internal::CaptureStderr();
  for (int i = 0; i < 230; ++i) start_upload(0x3480, 10, PSMCT32, 0, 0, 640, 1);
  start_upload(0x3480, 10, PSMCT32, 0, 0, 320, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[seq] " + std::string(200, 'U') + "\n");
}

TEST_F(Transfer, TallyAndStatsLines) {
  setenv("PS2_XFERTALLY", "1", 1);
  setenv("PS2_GFXSTATS", "1", 1);
  host::env_reset_cache();
  gs_init();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2000; ++i) {
    gs_reg_write(GS_BITBLTBUF, bitbltbuf(0x100 + (i & 1), 1, PSMCT16));
    gs_reg_write(GS_TRXREG, trxreg(16, 8));
    gs_reg_write(GS_TRXDIR, 3);
  }
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_XFERTALLY");
  unsetenv("PS2_GFXSTATS");
  std::string stats =
      "[gs] TRXDIR 3: BITBLTBUF=0201010000000000 TRXPOS=0000000000000000 TRXREG=0000000800000010\n"
      "[gs] TRXDIR 3: BITBLTBUF=0201010100000000 TRXPOS=0000000000000000 TRXREG=0000000800000010\n";
  std::string twelve;
  for (int i = 0; i < 6; ++i) twelve += stats;
  EXPECT_EQ(err, twelve +
                     "[xfer-tally] after 2000 transfers:\n"
                     "   dbp=0100 dbw=1 dpsm=02 w=16 h=8 dir=3  x1000\n"
                     "   dbp=0101 dbw=1 dpsm=02 w=16 h=8 dir=3  x1000\n");
}

class Clut : public GsTest {
 protected:
  // Fills 16 x 16 PSMCT32 pixels at block bp with tag << 24 | y << 8 | x.
  void fill32(u32 bp, u32 tag, u32 bw = 1) {
    for (u32 y = 0; y < 16; ++y)
      for (u32 x = 0; x < 16; ++x) vram_write(PSMCT32, bp, bw, x, y, tag << 24 | y << 8 | x);
  }
  static u64 tex0(u32 psm, u32 cbp, u32 cpsm, u32 csm, u32 csa, u32 cld) {
    return u64(psm) << 20 | u64(cbp) << 37 | u64(cpsm) << 51 | u64(csm) << 55 | u64(csa) << 56 |
           u64(cld) << 61;
  }
};

TEST_F(Clut, LoadModes) {
  fill32(0x100, 1);
  fill32(0x200, 2);
  struct Step {
    u32 cld, cbp;
    u32 entry0_tag;  // tag of Clut32[0] afterwards
    bool loaded;
  } steps[] = {
      {0, 0x100, 0, false}, {6, 0x100, 0, false}, {7, 0x100, 0, false},
      {2, 0x100, 1, true},   // remembered as CBP0
      {4, 0x100, 1, false},  // same as CBP0
      {4, 0x200, 2, true},   // differs: load, remember
      {4, 0x200, 2, false},
      {3, 0x100, 1, true},   // CBP1
      {5, 0x100, 1, false},
      {5, 0x200, 2, true},
      {1, 0x100, 1, true},   // always
      {1, 0x100, 1, true},
      {4, 0x100, 1, true},   // CLD 1 did not change CBP0 (still 0x200)
  };
  int i = 0;
  for (const Step& s : steps) {
    u64 h = clut_load(tex0(PSMT8, s.cbp, 0, 0, 0, s.cld));
    EXPECT_EQ(h != 0, s.loaded) << "step " << i;
    EXPECT_EQ(gs.clut32[0] >> 24, s.entry0_tag) << "step " << i;
    ++i;
  }
}

TEST_F(Clut, Csm1PaletteOrderAndSmallPalettes) {
  fill32(0x100, 1);
  clut_load(tex0(PSMT8, 0x100, 0, 0, 0, 1));
  EXPECT_EQ(gs.clut32[8], 0x01000100u);   // pixel (0, 1)
  EXPECT_EQ(gs.clut32[16], 0x01000008u);  // pixel (8, 0)
  EXPECT_EQ(gs.clut32[255], 0x01000F0Fu);
  // 16 entries of 32 bits with CSA 3 fill entries 48..63 from an 8 x 2 block.
  clut_load(tex0(PSMT4, 0x100, 1, 0, 3, 1));
  EXPECT_EQ(gs.clut32[48], 0x01000000u);
  EXPECT_EQ(gs.clut32[63], 0x01000107u);
  EXPECT_EQ(gs.clut32[64], 0x01000400u);  // untouched: still the 256-entry load
  // 16 entries of 16 bits with CSA 17 fill Clut16[272..287].
  for (u32 i = 0; i < 16; ++i) vram_write(PSMCT16, 0x300, 1, i & 7, i >> 3, 0x8000 | i);
  clut_load(tex0(PSMT4, 0x300, 2, 0, 17, 1));
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(gs.clut16[272 + i], 0x8000 | i);
  EXPECT_EQ(gs.clut16[271], 0u);
  // A texture format without a palette still loads 16 entries.
  std::memset(gs.clut32, 0, sizeof gs.clut32);
  clut_load(tex0(PSMCT32, 0x100, 0, 0, 0, 1));
  EXPECT_EQ(gs.clut32[15], 0x01000107u);
  EXPECT_EQ(gs.clut32[16], 0u);
}

TEST_F(Clut, Csm2ReadsARowOfTheTexclutBuffer) {
  // CBW 2, COU 1 (16 pixels), COV 3; a 16-bit palette in the PSMCT16S layout (CPSM 0xA).
  for (u32 x = 0; x < 128; ++x) vram_write(PSMCT16S, 0x400, 2, x, 3, 0x4000 | x);
  gs_reg_write(GS_TEXCLUT, 3 << 12 | 1 << 6 | 2);
  clut_load(tex0(PSMT8, 0x400, 0xA, 1, 0, 1));
  EXPECT_EQ(gs.clut16[0], 0x4010u);
  EXPECT_EQ(gs.clut16[100], 0x4000u + 116);
  EXPECT_EQ(gs.clut16[111], 0x4000u + 127);
}

// Every entry of every kind of load holds its pixel as vram_read gives it (32- and 16-bit
// layouts, both storage modes, offsets, a buffer at the end of VRAM whose pixels wrap).
TEST_F(Clut, EveryEntryHoldsItsPixel) {
  for (u32 i = 0; i < VRAM_WORDS; ++i) g_vram[i] = i * 0x9E3779B9u ^ 0x5A5A5A5Au;
  struct Case {
    u32 psm, cbp, cpsm, csm, csa;
    u64 texclut = 0;
  } cases[] = {
      {PSMT8, 0x100, 0, 0, 0},     {PSMT8, 0x3FFC, 0, 0, 0},  {PSMT8, 0x123, 2, 0, 0},
      {PSMT8, 0x200, 0xA, 0, 0},   {PSMT4, 0x100, 0, 0, 7},   {PSMT4, 0x3FFF, 1, 0, 15},
      {PSMT4, 0x40, 2, 0, 31},     {PSMT4, 0x40, 0xA, 0, 5},  {PSMT8H, 0x80, 0, 0, 0},
      {PSMT8, 0x400, 0, 1, 0, 3 << 12 | 1 << 6 | 2},         {PSMT8, 0x400, 0, 1, 0, 40 << 12 | 1 << 6 | 3},
      {PSMT8, 0x400, 0xA, 1, 0, 70 << 12 | 2 << 6 | 4},      {PSMT4, 0x500, 2, 1, 9, 7 << 12 | 3 << 6 | 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "psm " << c.psm << " cbp " << c.cbp << " cpsm "
                                    << c.cpsm << " csm " << c.csm << " csa " << c.csa);
    gs_reg_write(GS_TEXCLUT, c.texclut);
    std::memset(gs.clut32, 0, sizeof gs.clut32);
    std::memset(gs.clut16, 0, sizeof gs.clut16);
    clut_load(tex0(c.psm, c.cbp, c.cpsm, c.csm, c.csa, 1));
    const u32 n = c.psm == PSMT4 ? 16 : 256;
    const u32 cbw = u32(c.texclut & 0x3F), cou = u32((c.texclut >> 6) & 0x3F),
              cov = u32((c.texclut >> 12) & 0x3FF);
    for (u32 i = 0; i < n; ++i) {
      const u32 s = (i & ~0x18u) | ((i & 8) << 1) | ((i & 16) >> 1);
      const u32 x = c.csm ? cou * 16 + i : n == 256 ? s & 15 : i & 7;
      const u32 y = c.csm ? cov : n == 256 ? s >> 4 : i >> 3;
      const u32 bw = c.csm ? cbw : 1;
      if (c.cpsm < 2)
        ASSERT_EQ(gs.clut32[n == 256 ? i : i + (c.csa & 15) * 16], vram_read(PSMCT32, c.cbp, bw, x, y))
            << "entry " << i;
      else
        ASSERT_EQ(gs.clut16[n == 256 ? i : i + c.csa * 16],
                  vram_read(c.cpsm == 2 ? PSMCT16 : PSMCT16S, c.cbp, bw, x, y))
            << "entry " << i;
    }
  }
}

TEST_F(Clut, HashAndGeneration) {
  fill32(0x100, 1);
  const u32 gen0 = clut_generation;
  u64 h1 = clut_load(tex0(PSMT8, 0x100, 0, 0, 0, 1));
  u64 expect = 0x14650FB0739D0383ull;
  for (const u8* p : {reinterpret_cast<const u8*>(gs.clut32), reinterpret_cast<const u8*>(gs.clut16)})
    for (u32 i = 0; i < 1024; ++i) expect = (expect ^ p[i]) * 0x100000001B3ull;
  EXPECT_EQ(h1, expect);
  EXPECT_EQ(clut_hash, expect);
  EXPECT_EQ(clut_generation, gen0 + 1);
  EXPECT_EQ(clut_load(tex0(PSMT8, 0x100, 0, 0, 0, 1)), h1);  // same contents
  EXPECT_EQ(clut_generation, gen0 + 1);
  vram_write(PSMCT32, 0x100, 1, 0, 0, 0x12345678);
  EXPECT_NE(clut_load(tex0(PSMT8, 0x100, 0, 0, 0, 1)), h1);
  EXPECT_EQ(clut_generation, gen0 + 2);
}

TEST_F(Clut, LoadingFlushesThePendingBatchAndTex0WritesLoad) {
  fill32(0x100, 5);
  gs_reg_write(GS_PRIM, 0);
  gs_reg_write(GS_XYZ2, 0);
  gs_reg_write(GS_TEX0_1, tex0(PSMT8, 0x100, 0, 0, 0, 1));
  EXPECT_EQ(gs_flush_stats.flushes.load(), 1u);
  EXPECT_EQ(gs.clut32[0] >> 24, 5u);
  fill32(0x100, 6);
  gs_reg_write(GS_TEX2_2, tex0(PSMT8, 0x100, 0, 0, 0, 1));  // TEX2 loads with the merged TEX0
  EXPECT_EQ(gs.clut32[0] >> 24, 6u);
}

TEST_F(Clut, C16To32) {
  GsDrawCtx c{};
  struct Case {
    u64 texa;
    u32 v, out;
  } cases[] = {
      {0x80ull << 32 | 0x40, 0x801F, 0x800000F8},       // bit 15: TA1
      {0x80ull << 32 | 0x40, 0x03E0, 0x4000F800},       // TA0
      {0x80ull << 32 | 0x8000 | 0x40, 0x0000, 0x0},     // AEM and black: transparent
      {0x80ull << 32 | 0x8000 | 0x40, 0x8000, 0x80000000},
      {0x80ull << 32 | 0x40, 0x0000, 0x40000000},       // no AEM: TA0
      {0xFFull << 32 | 0x8000 | 0x12, 0x7C00, 0x12F80000},
  };
  for (const Case& k : cases) {
    c.texa = k.texa;
    EXPECT_EQ(c16_to_32(c, k.v), k.out) << std::hex << k.v;
  }
}

}  // namespace
