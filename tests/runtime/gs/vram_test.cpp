#include <set>
#include <utility>
#include <vector>

#include "tests/runtime/gs/gs_fixture.h"

namespace {

using namespace gstest;

class Vram : public GsTest {};

// The addressing written out from the block tables and in-block formulas, one pixel at a time:
// returns the unit index (word, half-word, byte or nibble) and the unit size in bits.
struct Ref {
  u64 unit;
  u32 bits;
};

Ref reference_address(u32 psm, u32 bp, u32 bw, u32 x, u32 y) {
  static const u32 ct32[4][8] = {{0, 1, 4, 5, 16, 17, 20, 21}, {2, 3, 6, 7, 18, 19, 22, 23},
                                 {8, 9, 12, 13, 24, 25, 28, 29}, {10, 11, 14, 15, 26, 27, 30, 31}};
  static const u32 z32[4][8] = {{24, 25, 28, 29, 8, 9, 12, 13}, {26, 27, 30, 31, 10, 11, 14, 15},
                                {16, 17, 20, 21, 0, 1, 4, 5}, {18, 19, 22, 23, 2, 3, 6, 7}};
  static const u32 t16[4][8][4] = {
      {{0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15},
       {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31}},
      {{0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26}, {9, 11, 25, 27},
       {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31}},
      {{24, 26, 16, 18}, {25, 27, 17, 19}, {28, 30, 20, 22}, {29, 31, 21, 23},
       {8, 10, 0, 2}, {9, 11, 1, 3}, {12, 14, 4, 6}, {13, 15, 5, 7}},
      {{24, 26, 8, 10}, {25, 27, 9, 11}, {16, 18, 0, 2}, {17, 19, 1, 3},
       {28, 30, 12, 14}, {29, 31, 13, 15}, {20, 22, 4, 6}, {21, 23, 5, 7}}};
  switch (psm) {
    case PSMCT32: case PSMCT24: case PSMT8H: case PSMT4HL: case PSMT4HH: case PSMZ32: case PSMZ24: {
      u64 page = (y >> 5) * bw + (x >> 6);
      u32 bx = (x & 63) >> 3, by = (y & 31) >> 3, px = x & 7, py = y & 7;
      u32 block = (psm == PSMZ32 || psm == PSMZ24) ? z32[by][bx] : ct32[by][bx];
      u32 pos = ((py >> 1) << 4) | ((px >> 1) << 2) | ((py & 1) << 1) | (px & 1);
      return {((bp + page * 32 + block) * 64 + pos) % (1u << 20), 32};
    }
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: {
      int t = psm == PSMCT16 ? 0 : psm == PSMCT16S ? 1 : psm == PSMZ16 ? 2 : 3;
      u64 page = (y >> 6) * bw + (x >> 6);
      u32 bx = (x & 63) >> 4, by = (y & 63) >> 3, px = x & 15, py = y & 7;
      u32 pos = (py >> 1) * 32 + (py & 1) * 4 + ((px & 7) >> 1) * 8 + (px & 1) * 2 + (px >> 3);
      return {((bp + page * 32 + t16[t][by][bx]) * 128 + pos) % (1u << 21), 16};
    }
    case PSMT8: {
      u64 page = (y >> 6) * ((bw + 1) >> 1) + (x >> 7);
      u32 bx = (x & 127) >> 4, by = (y & 63) >> 4, px = x & 15, py = y & 15;
      u32 r = ((py >> 1) & 1) ^ ((py >> 2) & 1), xs = (px & 7) ^ (r ? 4 : 0);
      u32 pos = (py >> 2) * 64 + (xs >> 1) * 16 + (px & 1) * 4 + (px >> 3) * 2 + (py & 1) * 8 +
                ((py >> 1) & 1);
      return {((bp + page * 32 + ct32[by][bx]) * 256 + pos) % (1u << 22), 8};
    }
    case PSMT4: {
      u64 page = (y >> 7) * ((bw + 1) >> 1) + (x >> 7);
      u32 bx = (x & 127) >> 5, by = (y & 127) >> 4, px = x & 31, py = y & 15;
      u32 r = ((py >> 1) & 1) ^ ((py >> 2) & 1), xs = (px & 7) ^ (r ? 4 : 0);
      u32 pos = (py >> 2) * 128 + (xs >> 1) * 32 + (px & 1) * 8 + (px >> 3) * 2 + (py & 1) * 16 +
                ((py >> 1) & 1);
      return {((bp + page * 32 + t16[0][by][bx]) * 512 + pos) % (1u << 23), 4};
    }
  }
  return {0, 0};
}

const u32 kFormats[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8,  PSMT4,  PSMT8H,
                        PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,   PSMZ16, PSMZ16S};

u32 field_mask(u32 psm) {
  switch (psm) {
    case PSMCT24: case PSMZ24: return 0x00FFFFFF;
    case PSMT8H: return 0xFF000000;
    case PSMT4HL: return 0x0F000000;
    case PSMT4HH: return 0xF0000000;
    default: return 0xFFFFFFFF;
  }
}

TEST_F(Vram, KnownAddresses) {
  struct Case {
    u32 psm, bp, bw, x, y, word;
  } cases[] = {
      {PSMCT32, 0, 1, 0, 0, 0},      {PSMCT32, 0, 1, 8, 0, 64},    {PSMCT32, 0, 1, 0, 8, 128},
      {PSMCT32, 0, 1, 1, 1, 3},      {PSMCT32, 0, 2, 64, 0, 2048}, {PSMCT32, 0, 1, 0, 32, 2048},
      {PSMCT32, 5, 1, 0, 0, 320},    {PSMZ32, 0, 1, 0, 0, 1536},   {PSMZ24, 0, 1, 32, 0, 512},
      {PSMCT16, 0, 1, 0, 0, 0},      {PSMCT16, 0, 1, 8, 0, 0},     {PSMCT16, 0, 1, 16, 0, 128},
      {PSMCT16S, 0, 1, 32, 0, 1024},  {PSMZ16, 0, 1, 0, 0, 1536},   {PSMZ16S, 0, 1, 32, 0, 512},
      {PSMT8, 0, 2, 0, 0, 0},        {PSMT8, 0, 2, 16, 0, 64},     {PSMT8, 0, 2, 0, 16, 128},
      {PSMT4, 0, 2, 0, 0, 0},        {PSMT4, 0, 2, 32, 0, 128},    {PSMT4, 0, 2, 0, 16, 64},
      {PSMCT32, 16383, 1, 8, 0, 0},  // past the end of VRAM: wraps to its start
  };
  for (const Case& c : cases)
    EXPECT_EQ(vram_word_mask(c.psm, c.bp, c.bw, c.x, c.y).word, c.word)
        << std::hex << c.psm << " " << c.x << "," << c.y;
}

TEST_F(Vram, EveryFormatMatchesTheSwizzleFormulas) {
  // Two page rows of three pages, at a base and width that exercise the page arithmetic.
  for (u32 psm : kFormats)
    for (u32 bw : {1u, 3u, 6u})
      for (u32 bp : {0u, 96u, 16320u}) {
        u32 ph = psm_page_height(psm), pw = (psm == PSMT8 || psm == PSMT4) ? 128 : 64;
        for (u32 y = 0; y < 2 * ph; y += (y % 7 == 0) ? 1 : 3)
          for (u32 x = 0; x < 3 * pw; ++x) {
            Ref r = reference_address(psm, bp, bw, x, y);
            VramWordMask m = vram_word_mask(psm, bp, bw, x, y);
            u64 word = r.unit * r.bits / 32;
            u32 mask = r.bits == 32 ? field_mask(psm)
                                    : ((1u << r.bits) - 1) << (r.unit * r.bits % 32);
            ASSERT_EQ(m.word, word) << std::hex << psm << " bp " << bp << " " << x << "," << y;
            ASSERT_EQ(m.mask, mask) << std::hex << psm << " " << x << "," << y;
          }
      }
}

TEST_F(Vram, EachPageIsAPermutationOfItsUnits) {
  for (u32 psm : {PSMCT32, PSMZ32, PSMCT16, PSMCT16S, PSMZ16, PSMZ16S, PSMT8, PSMT4}) {
    u32 ph = psm_page_height(psm), pw = (psm == PSMT8 || psm == PSMT4) ? 128 : 64;
    std::set<u64> seen;
    for (u32 y = 0; y < ph; ++y)
      for (u32 x = 0; x < pw; ++x) {
        VramWordMask m = vram_word_mask(psm, 32, 1, x, y);
        seen.insert(u64(m.word) << 32 | m.mask);
        ASSERT_GE(m.word, 2048u);
        ASSERT_LT(m.word, 4096u);  // inside page 1
      }
    EXPECT_EQ(seen.size(), size_t(ph) * pw) << std::hex << psm;
  }
}

TEST_F(Vram, WritesRoundTripAndLandAtTheirAddress) {
  for (u32 psm : kFormats) {
    std::memset(vram_base(), 0, VRAM_BYTES);
    const u32 bp = 64, bw = 2;
    u32 bits = psm == PSMT8 || psm == PSMT8H ? 8
               : psm == PSMT4 || psm == PSMT4HL || psm == PSMT4HH ? 4
               : psm == PSMCT24 || psm == PSMZ24 ? 24
               : psm == PSMCT16 || psm == PSMCT16S || psm == PSMZ16 || psm == PSMZ16S ? 16 : 32;
    u32 vmask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    auto value = [&](u32 x, u32 y) { return (x * 2654435761u ^ y * 40503u) & vmask; };
    // The buffer is 128 pixels wide in every format: no two pixels share a unit.
    for (u32 y = 0; y < 70; ++y)
      for (u32 x = 0; x < 128; ++x) vram_write(psm, bp, bw, x, y, value(x, y));
    for (u32 y = 0; y < 70; ++y)
      for (u32 x = 0; x < 128; ++x) {
        VramWordMask m = vram_word_mask(psm, bp, bw, x, y);
        u32 word = g_vram[m.word];
        u32 shift = __builtin_ctz(m.mask);
        ASSERT_EQ((word & m.mask) >> shift, value(x, y)) << std::hex << psm << " " << x << "," << y;
        u32 read = vram_read(psm, bp, bw, x, y);
        u32 field = (psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH) ? (read & m.mask) >> shift
                    : (psm == PSMCT24 || psm == PSMZ24) ? read & 0xFFFFFF : read;
        ASSERT_EQ(field, value(x, y)) << std::hex << psm << " " << x << "," << y;
      }
  }
}

TEST_F(Vram, PartialFormatsKeepTheOtherBits) {
  struct Case {
    u32 psm;
    u32 value;
    u32 after;
  } cases[] = {
      {PSMCT24, 0xAABBCCDD, 0x11BBCCDD}, {PSMZ24, 0x00ABCDEF, 0x11ABCDEF},
      {PSMT8H, 0x1FF, 0xFF223344},       {PSMT4HL, 0xFA, 0x1A223344},
      {PSMT4HH, 0xF5, 0x51223344},       {PSMCT32, 0xCAFEBABE, 0xCAFEBABE},
  };
  for (const Case& c : cases) {
    u32 w = vram_word_mask(c.psm, 0, 1, 3, 5).word;
    g_vram[w] = 0x11223344;
    vram_write(c.psm, 0, 1, 3, 5, c.value);
    EXPECT_EQ(g_vram[w], c.after) << std::hex << c.psm;
    EXPECT_EQ(vram_read(c.psm, 0, 1, 3, 5), c.after) << "raw word";
  }
}

TEST_F(Vram, NibblesAndUnknownFormats) {
  u8* bytes = reinterpret_cast<u8*>(vram_base());
  vram_write(PSMT4, 0, 1, 0, 0, 0xA);  // nibble 0: low bits of byte 0
  vram_write(PSMT4, 0, 1, 4, 2, 0xFB);  // nibble 1: the high bits, the value masked to 4 bits
  EXPECT_EQ(bytes[0], 0xBA);
  EXPECT_EQ(vram_read(PSMT4, 0, 1, 4, 2), 0xBu);
  EXPECT_EQ(vram_word_mask(PSMT4, 0, 1, 4, 2).mask, 0xF0u);
  for (u32 psm : {0x03u, 0x12u, 0x3Bu, 0x40u, 0xFFFFu}) {
    vram_write(psm, 0, 1, 0, 0, 0x55);
    EXPECT_EQ(vram_read(psm, 0, 1, 0, 0), 0u);
    VramWordMask m = vram_word_mask(psm, 0, 1, 0, 0);
    EXPECT_EQ(m.word, 0u);
    EXPECT_EQ(m.mask, 0u);
  }
  EXPECT_EQ(bytes[0], 0xBA);
}

TEST_F(Vram, HugeCoordinatesStayInsideVram) {
  for (u32 psm : kFormats) {
    vram_write(psm, 16383, 63, 0xFFFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF);
    EXPECT_LT(vram_word_mask(psm, 16383, 63, 0xFFFFFFFF, 0xFFFFFFF0).word, VRAM_WORDS);
  }
}

TEST_F(Vram, Extents) {
  EXPECT_EQ(psm_page_height(PSMCT32), 32u);
  EXPECT_EQ(psm_page_height(PSMT4HH), 32u);
  EXPECT_EQ(psm_page_height(PSMT4), 128u);
  EXPECT_EQ(psm_page_height(PSMT8), 64u);
  EXPECT_EQ(psm_page_height(PSMZ16), 64u);
  struct Case {
    u32 psm, bw, h, blocks;
  } extents[] = {
      {PSMCT32, 10, 448, (14 * 32 + 32) * 10}, {PSMCT32, 0, 1, 64},
      {PSMT8, 3, 64, (32 + 32) * 2},           {PSMT4, 0, 200, (2 * 32 + 32) * 1},
      {PSMCT16, 4, 0, 32 * 4},
  };
  for (const Case& c : extents) EXPECT_EQ(psm_extent_blocks(c.psm, c.bw, c.h), c.blocks);
  struct RectCase {
    u32 psm, bw;
    s32 x1, y1;
    u32 end;
  } rects[] = {
      {PSMCT32, 10, 639, 447, 10 * 14 * 32},       // max(10*13+9+1, 10*14) pages
      {PSMCT32, 0, 639, 447, 10 * 14 * 32},        // width 0 counts as 10
      {PSMCT16, 10, 639, 447, 10 * 7 * 32},        // 64-row pages
      {PSMCT32, 4, 511, 0, (4 * 0 + 7 + 1) * 32},  // the column term wins
      {PSMZ24, 10, -5, -5, 10 * 32},               // negative coordinates count as 0
      // Stored in 32-bit words: pages of 32 rows, as the other 32-bit formats have.
      {PSMT8H, 2, 0, 63, 2 * 2 * 32},
      {PSMT4HL, 10, 639, 447, 10 * 14 * 32},
      {PSMT4HH, 1, 63, 32, 2 * 32},
      // In their own pages of 128 columns: a width of 10 holds five of them.
      {PSMT8, 10, 639, 447, 5 * 7 * 32},
      {PSMT4, 0, 639, 447, 5 * 4 * 32},
  };
  for (const RectCase& c : rects)
    EXPECT_EQ(psm_rect_end(c.psm, c.bw, c.x1, c.y1), c.end) << std::hex << c.psm;
}

// An area of any format ends after the last page a pixel of it lies in, and no earlier than the
// end of its last row of pages: past the buffer's width its columns lie in the pages of later
// rows. The rectangles' spans take all of VRAM where they wrap at 2048 or pass VRAM's end.
TEST_F(Vram, AreasEndAfterThePageOfTheirLastColumnAndRow) {
  for (u32 psm : kFormats)
    for (u32 bw : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << std::hex << "psm " << psm << std::dec << " width " << bw);
      const u32 ph = psm_page_height(psm);
      const u32 per_row = psm == PSMT8 || psm == PSMT4 ? (bw + 1) / 2 : bw;
      for (u32 y1 : {0u, 31u, 32u, 70u, 130u})
        for (u32 x1 : {0u, 63u, 64u, 130u, 200u, 450u}) {
          u32 last = 0;  // the last page a pixel of the area lies in
          for (u32 y = 0; y <= y1; ++y)
            for (u32 x = 0; x <= x1; ++x) {
              const u32 page = vram_word_mask(psm, 0, bw, x, y).word / 2048;
              last = page > last ? page : last;
            }
          const u32 rows = (y1 / ph + 1) * per_row;
          ASSERT_EQ(psm_area_end(psm, bw, x1, y1), (last + 1 > rows ? last + 1 : rows) * 32)
              << x1 << "," << y1;
        }
    }
  struct Case {
    const char* what;
    u32 psm, bp, bw, x, y, w, h;
    VramSpan span;
  } cases[] = {
      {"columns 192-255 of a 64-wide buffer: its fourth page", PSMCT32, 0x2000, 1, 192, 0, 64, 2, {0x2000, 0x2080}},
      {"rows of 32 in 8-bit-high words", PSMT8H, 0x100, 2, 0, 0, 1, 64, {0x100, 0x100 + 4 * 32}},
      {"an empty rectangle", PSMCT32, 0x2000, 1, 192, 0, 0, 2, {0x2000, 0x2000}},
      {"columns that wrap at 2048", PSMCT32, 0x2000, 1, 2040, 0, 16, 2, {0, VRAM_BLOCKS}},
      {"rows that wrap at 2048", PSMCT16, 0, 1, 0, 2040, 4, 16, {0, VRAM_BLOCKS}},
      {"pages past VRAM's end", PSMCT32, 0x3FE0, 1, 64, 0, 1, 1, {0, VRAM_BLOCKS}},
      {"the last page of VRAM", PSMCT32, 0x3FE0, 1, 0, 0, 64, 32, {0x3FE0, VRAM_BLOCKS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VramSpan got = psm_xfer_span(c.psm, c.bp, c.bw, c.x, c.y, c.w, c.h);
    EXPECT_EQ(got.lo, c.span.lo);
    EXPECT_EQ(got.hi, c.span.hi);
  }
  // A range of all of VRAM meets any other; ranges past the end meet the first blocks.
  EXPECT_TRUE(blocks_meet(0, VRAM_BLOCKS, 0x1234, 0x1235));
  EXPECT_TRUE(blocks_meet(0x3FE0, 0x4010, 0x0, 0x8));
  EXPECT_FALSE(blocks_meet(0x3FE0, 0x4010, 0x10, 0x20));
}

// The reach of an area's end: from (x1, y1) to its last column and row the end stays as it is,
// one column or row past them it grows (within the width and past it, 32- and 64-row pages,
// width 0, negative coordinates); an earlier reach only lowers it.
TEST_F(Vram, RectReachEndsWhereTheAreasEndMoves) {
  struct Case {
    u32 psm, bw;
    s32 x1, y1, last_x, last_y;
  } cases[] = {
      {PSMCT32, 10, 0, 0, 639, 31},     {PSMCT32, 10, 639, 447, 639, 447},
      {PSMCT32, 10, 100, 32, 639, 63},  {PSMCT16, 10, 5, 100, 639, 127},
      {PSMZ32, 1, 64, 10, 127, 31},     {PSMZ16, 1, 200, 70, 255, 127},
      {PSMCT32, 0, 700, 3, 703, 31},    {PSMCT24, 4, -5, -40, 255, 31},
      {PSMT8H, 2, 127, 64, 127, 95},    {PSMCT16S, 2, 130, 64, 191, 127},
      {PSMT4HH, 1, 10, 40, 63, 63},     {PSMT4HL, 10, 639, 0, 639, 31},
      {PSMT8, 2, 100, 10, 127, 63},     {PSMT4, 2, 200, 10, 255, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "psm " << c.psm << std::dec << " width " << c.bw
                                    << " from " << c.x1 << "," << c.y1);
    s32 rx = 0x7FFFFFFF, ry = 0x7FFFFFFF;
    psm_rect_reach(c.psm, c.bw, c.x1, c.y1, rx, ry);
    EXPECT_EQ(rx, c.last_x);
    EXPECT_EQ(ry, c.last_y);
    const u32 end = psm_rect_end(c.psm, c.bw, c.x1, c.y1);
    for (s32 y = c.y1; y <= ry; ++y)
      for (s32 x = c.x1;; x = x + 7 < rx ? x + 7 : rx) {
        ASSERT_EQ(psm_rect_end(c.psm, c.bw, x, y), end) << x << "," << y;
        if (x == rx) break;
      }
    EXPECT_GT(psm_rect_end(c.psm, c.bw, rx + 1, c.y1), end);
    EXPECT_GT(psm_rect_end(c.psm, c.bw, c.x1, ry + 1), end);
    s32 lx = c.last_x - 1, ly = c.last_y + 1;
    psm_rect_reach(c.psm, c.bw, c.x1, c.y1, lx, ly);
    EXPECT_EQ(lx, c.last_x - 1);
    EXPECT_EQ(ly, c.last_y);
  }
}

// The pages a rectangle's pixels lie in, page by page: each pixel's page is visited, nothing but
// those pages and their neighbours where the base lies inside a page is, and a page called whole
// has every bit of it in the rectangle (past the width, around VRAM's end, width 0, every format).
TEST_F(Vram, RectanglePagesAreThePagesItsPixelsLieIn) {
  struct Rect {
    u32 x0, y0, x1, y1;
  };
  const Rect rects[] = {{0, 0, 63, 31}, {0, 0, 127, 127}, {10, 5, 300, 70}, {130, 40, 140, 200},
                        {0, 0, 255, 7}};
  for (u32 psm : kFormats)
    for (u32 bw : {0u, 1u, 3u})
      for (u32 bp : {0u, 16u, 511u * 32, 511u * 32 + 8})
        for (const Rect& r : rects) {
          SCOPED_TRACE(testing::Message() << std::hex << "psm " << psm << " bp " << bp << std::dec
                                          << " width " << bw << " rect " << r.x0 << "," << r.y0
                                          << ".." << r.x1 << "," << r.y1);
          // Per page: the bits of it the rectangle's pixels own.
          static std::vector<u32> owned(VRAM_WORDS);
          std::vector<u32> touched, units(VRAM_PAGES);
          for (u32 y = r.y0; y <= r.y1; ++y)
            for (u32 x = r.x0; x <= r.x1; ++x) {
              const VramWordMask m = vram_word_mask(psm, bp, bw, x, y);
              if (!owned[m.word]) touched.push_back(m.word);
              owned[m.word] |= m.mask;
            }
          for (u32 w : touched) {
            units[w / 2048] += u32(__builtin_popcount(owned[w]));
            owned[w] = 0;
          }
          const VramFormat& f = vram_format(psm);
          const u32 per_page = 2048 * (f.kind == VK_32 ? u32(__builtin_popcount(f.mask)) : 32);
          std::set<u32> visited;
          int strays = 0, not_whole = 0;
          psm_rect_pages(psm, bp, bw, r.x0, r.y0, r.x1, r.y1, [&](u32 page, bool whole) {
            ASSERT_LT(page, VRAM_PAGES);
            visited.insert(page);
            // A base inside a page: a cell's blocks lie in its page and the next.
            const bool beside = (bp & 31) && (units[(page + VRAM_PAGES - 1) % VRAM_PAGES] ||
                                              units[(page + 1) % VRAM_PAGES]);
            if (!units[page] && !beside) ++strays;
            if (whole && units[page] != per_page) ++not_whole;
          });
          EXPECT_EQ(strays, 0) << "pages no pixel lies in";
          EXPECT_EQ(not_whole, 0) << "pages called whole that the pixels do not fill";
          for (u32 p = 0; p < VRAM_PAGES; ++p)
            if (units[p]) {
              ASSERT_TRUE(visited.count(p)) << "page " << p;
            }
        }
  // Whole pages: a page's own rectangle, with the base at a page's first block.
  struct Case {
    const char* what;
    u32 psm, bp, bw, x0, y0, x1, y1;
    std::vector<std::pair<u32, bool>> pages;
  };
  const Case cases[] = {
      {"one page whole", PSMCT32, 0, 1, 0, 0, 63, 31, {{0, true}}},
      {"a page row and a part", PSMCT32, 64, 2, 0, 0, 127, 40, {{2, true}, {3, true}, {4, false}, {5, false}}},
      {"8-bit-high words: 32 rows", PSMT8H, 0, 1, 0, 0, 63, 63, {{0, true}, {1, true}}},
      {"past the width: later rows", PSMCT32, 0x2000, 1, 192, 0, 255, 31, {{0x103, true}}},
      {"around VRAM's end", PSMCT32, 511 * 32, 1, 0, 0, 63, 63, {{511, true}, {0, true}}},
      {"a base inside a page: both pages, neither whole", PSMCT32, 8, 1, 0, 0, 63, 31, {{0, false}, {1, false}}},
      {"width 0: every row over the first", PSMCT32, 0, 0, 64, 32, 127, 63, {{1, true}}},
      {"128-column pages", PSMT8, 32, 2, 0, 0, 255, 63, {{1, true}, {2, true}}},
      {"an empty rectangle", PSMCT32, 0, 1, 10, 0, 9, 31, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<u32, bool>> got;
    psm_rect_pages(c.psm, c.bp, c.bw, c.x0, c.y0, c.x1, c.y1,
                   [&got](u32 page, bool whole) { got.emplace_back(page, whole); });
    EXPECT_EQ(got, c.pages);
  }
}

// The page runs of a block range: one, two around VRAM's end, all pages for all of VRAM.
TEST_F(Vram, SpanPagesWrapAtVramsEnd) {
  struct Case {
    const char* what;
    u32 lo, hi;
    std::vector<std::pair<u32, u32>> runs;
  };
  const Case cases[] = {
      {"inside a page", 40, 41, {{1, 2}}},
      {"up to a page's end", 32, 96, {{1, 3}}},
      {"the last page", VRAM_BLOCKS - 32, VRAM_BLOCKS, {{511, 512}}},
      {"past the end: the first pages", VRAM_BLOCKS - 8, VRAM_BLOCKS + 40, {{511, 512}, {0, 2}}},
      {"all of VRAM", 100, 100 + VRAM_BLOCKS, {{0, 512}}},
      {"empty", 70, 70, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<u32, u32>> got;
    vram_span_pages(c.lo, c.hi, [&got](u32 first, u32 end) { got.emplace_back(first, end); });
    EXPECT_EQ(got, c.runs);
  }
}

TEST_F(Vram, DestinationRangesMergeAndOverflowIntoTheLast) {
  vram_ranges_reset();
  dst_range_add(100, 200, PSMCT32, 100, 10);
  dst_range_add(200, 250, PSMCT32, 100, 10);  // touching: merged
  dst_range_add(50, 60, PSMCT32, 100, 10);    // same buffer, apart: new entry
  dst_range_add(120, 130, PSMZ32, 120, 10);   // overlapping, other buffer: new entry
  ASSERT_EQ(dst_range_count, 3);
  EXPECT_EQ(dst_ranges[0].lo, 100u);
  EXPECT_EQ(dst_ranges[0].hi, 250u);
  EXPECT_EQ(dst_range_conflict(240, 260, PSMCT32, 100, 10), 0);
  EXPECT_EQ(dst_range_conflict(125, 126, PSMCT32, 100, 10), 1);  // overlaps the Z entry
  EXPECT_EQ(dst_range_conflict(250, 300, PSMCT16, 0, 1), 0);     // touching only
  EXPECT_EQ(dst_range_conflict(249, 300, PSMCT16, 0, 1), 1);
  for (u32 i = 3; i < 16; ++i) dst_range_add(1000 * i, 1000 * i + 10, PSMCT16, i, 1);
  ASSERT_EQ(dst_range_count, 16);
  EXPECT_EQ(dst_range_conflict(90000, 90001, PSMCT16, 77, 1), 1);  // full, no same buffer
  EXPECT_EQ(dst_range_conflict(15005, 15020, PSMCT16, 15, 1), 0);  // full, same buffer touching
  dst_range_add(90000, 90100, PSMT8, 9, 2);  // seventeenth: widens the sixteenth
  EXPECT_EQ(dst_range_count, 16);
  EXPECT_EQ(dst_ranges[15].lo, 15000u);
  EXPECT_EQ(dst_ranges[15].hi, 90100u);
  EXPECT_EQ(dst_ranges[15].psm, PSMCT16);
}

TEST_F(Vram, TextureRangesAreRefusedWhenFull) {
  vram_ranges_reset();
  EXPECT_EQ(tex_range_add(10, 20), 1);
  EXPECT_EQ(tex_range_add(20, 30), 1);  // touching: merged
  EXPECT_EQ(tex_range_count, 1);
  EXPECT_EQ(tex_ranges[0].hi, 30u);
  for (u32 i = 1; i < 32; ++i) EXPECT_EQ(tex_range_add(100 * i, 100 * i + 5), 1);
  EXPECT_EQ(tex_range_count, 32);
  EXPECT_EQ(tex_range_add(5000, 5001), 0);  // the 33rd
  EXPECT_EQ(tex_range_add(205, 210), 1);    // still merges
  EXPECT_EQ(tex_range_count, 32);
}

TEST_F(Vram, PageCounters) {
  vram_pages_touch(0, 1);       // page 0
  vram_pages_touch(40, 100);    // pages 1..3
  vram_pages_touch(16000, 99999);  // up to the last page only
  EXPECT_EQ(vram_page_writes[0], 1u);
  EXPECT_EQ(vram_page_writes[1], 1u);
  EXPECT_EQ(vram_page_writes[3], 1u);
  EXPECT_EQ(vram_page_writes[4], 0u);
  EXPECT_EQ(vram_page_writes[500], 1u);
  EXPECT_EQ(vram_page_writes[511], 1u);
  EXPECT_EQ(vram_write_gen, 4u);
  EXPECT_EQ(vram_pages_sum(0, 4), 4u);
  EXPECT_EQ(vram_pages_sum(0, 9999), 4u + 12u);
}

}  // namespace
