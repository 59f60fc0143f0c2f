// VRAM pixel addressing. Every layout's in-page offsets are tabulated once (built at compile
// time from the block tables and the in-block position formulas), so a pixel address is one
// multiply, a few shifts and one table read.
#include "runtime/gs/vram.h"

#include <array>
#include <cstdlib>
#include <cstring>

// (at the start of a cache line: the team reads it for every row it draws, and a GS thread's store
// to a variable beside it would take the line from every worker's cache)
alignas(64) u32* g_vram = nullptr;

u32* vram_base() {
  if (!g_vram) g_vram = static_cast<u32*>(std::calloc(VRAM_WORDS, 4));
  return g_vram;
}

namespace gs_vram {

constexpr u8 kBlockCt32[4][8] = {{0, 1, 4, 5, 16, 17, 20, 21},
                                 {2, 3, 6, 7, 18, 19, 22, 23},
                                 {8, 9, 12, 13, 24, 25, 28, 29},
                                 {10, 11, 14, 15, 26, 27, 30, 31}};
constexpr u8 kBlockZ32[4][8] = {{24, 25, 28, 29, 8, 9, 12, 13},
                                {26, 27, 30, 31, 10, 11, 14, 15},
                                {16, 17, 20, 21, 0, 1, 4, 5},
                                {18, 19, 22, 23, 2, 3, 6, 7}};
constexpr u8 kBlockCt16[8][4] = {{0, 2, 8, 10},   {1, 3, 9, 11},   {4, 6, 12, 14},
                                 {5, 7, 13, 15},  {16, 18, 24, 26}, {17, 19, 25, 27},
                                 {20, 22, 28, 30}, {21, 23, 29, 31}};
constexpr u8 kBlockCt16s[8][4] = {{0, 2, 16, 18},  {1, 3, 17, 19},  {8, 10, 24, 26},
                                  {9, 11, 25, 27}, {4, 6, 20, 22},  {5, 7, 21, 23},
                                  {12, 14, 28, 30}, {13, 15, 29, 31}};
constexpr u8 kBlockZ16[8][4] = {{24, 26, 16, 18}, {25, 27, 17, 19}, {28, 30, 20, 22},
                                {29, 31, 21, 23}, {8, 10, 0, 2},    {9, 11, 1, 3},
                                {12, 14, 4, 6},   {13, 15, 5, 7}};
constexpr u8 kBlockZ16s[8][4] = {{24, 26, 8, 10}, {25, 27, 9, 11}, {16, 18, 0, 2},
                                 {17, 19, 1, 3},  {28, 30, 12, 14}, {29, 31, 13, 15},
                                 {20, 22, 4, 6},  {21, 23, 5, 7}};

constexpr u32 pos32(u32 x, u32 y) {
  return ((y >> 1) << 4) | ((x >> 1) << 2) | ((y & 1) << 1) | (x & 1);
}
constexpr u32 pos16(u32 x, u32 y) {
  return (y >> 1) * 32 + (y & 1) * 4 + ((x & 7) >> 1) * 8 + (x & 1) * 2 + (x >> 3);
}
constexpr u32 pos8(u32 x, u32 y) {
  u32 r = ((y >> 1) & 1) ^ ((y >> 2) & 1);
  u32 xs = (x & 7) ^ (r ? 4 : 0);
  return (y >> 2) * 64 + (xs >> 1) * 16 + (x & 1) * 4 + (x >> 3) * 2 + (y & 1) * 8 + ((y >> 1) & 1);
}
constexpr u32 pos4(u32 x, u32 y) {
  u32 r = ((y >> 1) & 1) ^ ((y >> 2) & 1);
  u32 xs = (x & 7) ^ (r ? 4 : 0);
  return (y >> 2) * 128 + (xs >> 1) * 32 + (x & 1) * 8 + (x >> 3) * 2 + (y & 1) * 16 + ((y >> 1) & 1);
}

// 64 x 32 page of 8 x 8 blocks.
template <const u8 (&Blocks)[4][8]>
constexpr std::array<u16, 2048> page32() {
  std::array<u16, 2048> t{};
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 64; ++x)
      t[y * 64 + x] = u16(Blocks[y >> 3][x >> 3] * 64 + pos32(x & 7, y & 7));
  return t;
}
// 64 x 64 page of 16 x 8 blocks.
template <const u8 (&Blocks)[8][4]>
constexpr std::array<u16, 4096> page16() {
  std::array<u16, 4096> t{};
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x)
      t[y * 64 + x] = u16(Blocks[y >> 3][x >> 4] * 128 + pos16(x & 15, y & 7));
  return t;
}
// 128 x 64 page of 16 x 16 blocks, arranged as the 32-bit block table.
constexpr std::array<u16, 8192> page8() {
  std::array<u16, 8192> t{};
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 128; ++x)
      t[y * 128 + x] = u16(kBlockCt32[y >> 4][x >> 4] * 256 + pos8(x & 15, y & 15));
  return t;
}
// 128 x 128 page of 32 x 16 blocks, arranged as the CT16 block table.
constexpr std::array<u16, 16384> page4() {
  std::array<u16, 16384> t{};
  for (u32 y = 0; y < 128; ++y)
    for (u32 x = 0; x < 128; ++x)
      t[y * 128 + x] = u16(kBlockCt16[y >> 4][x >> 5] * 512 + pos4(x & 31, y & 15));
  return t;
}

constexpr auto kCt32 = page32<kBlockCt32>();
constexpr auto kZ32 = page32<kBlockZ32>();
constexpr auto kCt16 = page16<kBlockCt16>();
constexpr auto kCt16s = page16<kBlockCt16s>();
constexpr auto kZ16 = page16<kBlockZ16>();
constexpr auto kZ16s = page16<kBlockZ16s>();
constexpr auto kT8 = page8();
constexpr auto kT4 = page4();

// Columns 2k and 2k + 1 of every row lie `step` apart in one block (of `block` units), the first
// at a multiple of `align`: the uploads and decodes take them as pairs, whatever the block's
// address and its wrap at the end of VRAM.
template <size_t N>
constexpr bool pairs_apart(const std::array<u16, N>& t, u32 step, u32 align, u32 block) {
  for (size_t i = 0; i < N; i += 2)
    if (t[i + 1] != t[i] + step || t[i] % align != 0 || t[i] / block != t[i + 1] / block)
      return false;
  return true;
}
static_assert(pairs_apart(kCt32, 1, 2, 64) && pairs_apart(kZ32, 1, 2, 64),
              "32-bit column pairs: one aligned doubleword");
static_assert(pairs_apart(kT8, 4, 1, 256), "8-bit column pairs: four bytes apart");

// 32-bit runs of eight columns from a multiple of eight: four column pairs, four words apart,
// in one block (the uploads and decodes look up a run's first column only).
constexpr bool runs_of_eight(const std::array<u16, 2048>& t) {
  for (size_t i = 0; i < t.size(); i += 8)
    for (u32 k = 0; k < 8; ++k)
      if (t[i + k] != t[i] + (k >> 1) * 4 + (k & 1) || t[i + k] / 64 != t[i] / 64) return false;
  return true;
}
static_assert(runs_of_eight(kCt32) && runs_of_eight(kZ32), "32-bit runs: pairs at 0, 4, 8, 12");
// ... and from an even row, with the next row's run two words on: the two fill sixteen words
// from a multiple of sixteen.
constexpr bool run_pairs_of_rows(const std::array<u16, 2048>& t) {
  for (size_t i = 0; i < t.size(); i += 128)
    for (size_t x = 0; x < 64; x += 8)
      if (t[i + x] % 16 != 0 || t[i + 64 + x] != t[i + x] + 2) return false;
  return true;
}
static_assert(run_pairs_of_rows(kCt32) && run_pairs_of_rows(kZ32), "32-bit runs of two rows: 16 words");
// 8-bit runs of sixteen columns from a multiple of sixteen: in one block, at the offsets from
// the run's first column that the row's first run has.
constexpr bool runs_of_sixteen(const std::array<u16, 8192>& t) {
  for (size_t row = 0; row < t.size(); row += 128)
    for (size_t i = row; i < row + 128; i += 16)
      for (u32 k = 0; k < 16; ++k)
        if (t[i + k] - t[i] != t[row + k] - t[row] || t[i + k] / 256 != t[i] / 256) return false;
  return true;
}
static_assert(runs_of_sixteen(kT8), "8-bit runs: one block, the row's pattern");
// ... in one 64-byte column, at places in it that rows with the same y & 7 share, four in each
// quadword, at the same places in each.
constexpr bool runs_share_columns(const std::array<u16, 8192>& t) {
  for (size_t row = 0; row < t.size(); row += 128)
    for (size_t i = row; i < row + 128; i += 16)
      for (u32 k = 0; k < 16; ++k)
        if (t[i + k] / 64 != t[i] / 64 || t[i + k] % 64 != t[(row / 128 % 8) * 128 + k] % 64)
          return false;
  for (size_t row = 0; row < 8 * 128; row += 128) {
    u32 places[4] = {};
    for (u32 k = 0; k < 16; ++k) places[t[row + k] % 64 / 16] |= 1u << (t[row + k] % 16);
    for (u32 q = 0; q < 4; ++q)
      if (places[q] != places[0] || __builtin_popcount(places[q]) != 4) return false;
  }
  return true;
}
static_assert(runs_share_columns(kT8), "8-bit runs: one column, placed by y & 7");

// Every offset of a 32- or 16-bit layout is the offset of its row's first column plus that of
// its column in the page's first row, less the page's first (see VramAxes).
template <size_t N>
constexpr bool axes_apart(const std::array<u16, N>& t) {
  for (size_t i = 0; i < N; ++i)
    if (t[i] != t[i & ~size_t(63)] + t[i & 63] - t[0]) return false;
  return true;
}
static_assert(axes_apart(kCt32) && axes_apart(kZ32) && axes_apart(kCt16) && axes_apart(kCt16s) &&
                  axes_apart(kZ16) && axes_apart(kZ16s),
              "32- and 16-bit offsets: a column's part plus a row's");

constexpr std::array<VramT8Run, 8> t8_runs() {
  std::array<VramT8Run, 8> r{};
  for (u32 y = 0; y < 8; ++y) {
    for (u32 q = 0; q < 4; ++q)
      for (u32 b = 0; b < 16; ++b) r[y].pick[q][b] = r[y].gather[q][b] = 0x80;
    for (u32 k = 0; k < 16; ++k) {
      const u32 at = kT8[y * 128 + k] % 64;
      r[y].pick[at / 16][at % 16] = u8(k);
      r[y].take[at % 16] = 0xFF;
      r[y].gather[at / 16][k] = u8(at % 16);
    }
  }
  return r;
}
constexpr auto kT8Runs = t8_runs();
// Each column of a run is gathered from exactly one byte of one quadword, the byte the upload
// puts it in; so a run read back through gather is the run written through pick.
constexpr bool gather_undoes_pick(const std::array<VramT8Run, 8>& r) {
  for (const VramT8Run& run : r)
    for (u32 k = 0; k < 16; ++k) {
      u32 from = 0;
      for (u32 q = 0; q < 4; ++q) {
        const u8 b = run.gather[q][k];
        if (b == 0x80) continue;
        if (b > 15 || run.pick[q][b] != k || run.take[b] != 0xFF) return false;
        ++from;
      }
      if (from != 1) return false;
    }
  return true;
}
static_assert(gather_undoes_pick(kT8Runs), "8-bit runs: gather is the inverse of pick");

constexpr std::array<VramFormat, 64> make_formats() {
  std::array<VramFormat, 64> f{};
  for (auto& e : f) e = {VK_NONE, 0, VL_CT32, 0};  // 0x3F stays unknown: out-of-range formats
  f[PSMCT32] = {VK_32, 0, VL_CT32, 0xFFFFFFFFu};
  f[PSMCT24] = {VK_32, 0, VL_CT32, 0x00FFFFFFu};
  f[PSMT8H] = {VK_32, 24, VL_CT32, 0xFF000000u};
  f[PSMT4HL] = {VK_32, 24, VL_CT32, 0x0F000000u};
  f[PSMT4HH] = {VK_32, 28, VL_CT32, 0xF0000000u};
  f[PSMZ32] = {VK_32, 0, VL_Z32, 0xFFFFFFFFu};
  f[PSMZ24] = {VK_32, 0, VL_Z32, 0x00FFFFFFu};
  f[PSMCT16] = {VK_16, 0, VL_CT16, 0};
  f[PSMCT16S] = {VK_16, 0, VL_CT16S, 0};
  f[PSMZ16] = {VK_16, 0, VL_Z16, 0};
  f[PSMZ16S] = {VK_16, 0, VL_Z16S, 0};
  f[PSMT8] = {VK_8, 0, VL_T8, 0};
  f[PSMT4] = {VK_4, 0, VL_T4, 0};
  return f;
}
}  // namespace gs_vram

using namespace gs_vram;

const u16* const vram_page_offset[VL_COUNT] = {kCt32.data(), kZ32.data(),  kCt16.data(),
                                               kCt16s.data(), kZ16.data(), kZ16s.data(),
                                               kT8.data(),   kT4.data()};

const std::array<VramFormat, 64> vram_formats = make_formats();
const std::array<VramT8Run, 8> vram_t8_runs = kT8Runs;

VramWordMask vram_word_mask(u32 psm, u32 bp, u32 bw, u32 x, u32 y) {
  const VramFormat& f = vram_format(psm);
  switch (f.kind) {
    case VK_32:
      return {vram_addr32(bp, bw, x, y, f.layout), f.mask};
    case VK_16: {
      u32 h = vram_addr16(bp, bw, x, y, f.layout);
      return {h >> 1, 0xFFFFu << ((h & 1) * 16)};
    }
    case VK_8: {
      u32 b = vram_addr8(bp, bw, x, y);
      return {b >> 2, 0xFFu << ((b & 3) * 8)};
    }
    case VK_4: {
      u32 n = vram_addr4(bp, bw, x, y);
      return {n >> 3, 0xFu << ((n & 7) * 4)};
    }
    default:
      return {0, 0};
  }
}

u32 psm_extent_blocks(u32 psm, u32 bw, u32 h) {
  const u32 ph = psm_page_height(psm), per_row = psm_row_pages(psm, bw);
  return ((h + ph - 1) / ph * 32 + 32) * (per_row ? per_row : 1);
}

VramSpan psm_area_span(u32 psm, u32 bp, u32 bw, u32 x1, u32 y1) {
  const u32 end = psm_area_end(psm, bw, x1, y1);
  if (end > VRAM_BLOCKS - bp) return {0, VRAM_BLOCKS};
  return {bp, bp + end};
}

VramSpan psm_xfer_span(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h) {
  if (w == 0 || h == 0) return {bp, bp};
  const u32 x1 = x + w - 1, y1 = y + h - 1;
  if (x1 > 0x7FF || y1 > 0x7FF) return {0, VRAM_BLOCKS};
  return psm_area_span(psm, bp, bw, x1, y1);
}

DstRange dst_ranges[DST_RANGE_MAX];
int dst_range_count = 0;
TexRange tex_ranges[TEX_RANGE_MAX];
int tex_range_count = 0;

void dst_range_add(u32 lo, u32 hi, u32 psm, u32 bp, u32 bw) {
  for (int i = 0; i < dst_range_count; ++i) {
    DstRange& e = dst_ranges[i];
    if (e.psm == psm && e.bp == bp && e.bw == bw && lo <= e.hi && hi >= e.lo) {
      if (lo < e.lo) e.lo = lo;
      if (hi > e.hi) e.hi = hi;
      return;
    }
  }
  if (dst_range_count < DST_RANGE_MAX) {
    dst_ranges[dst_range_count++] = {lo, hi, psm, bp, bw};
    return;
  }
  DstRange& last = dst_ranges[DST_RANGE_MAX - 1];
  if (lo < last.lo) last.lo = lo;
  if (hi > last.hi) last.hi = hi;
}

int dst_range_conflict(u32 lo, u32 hi, u32 psm, u32 bp, u32 bw) {
  bool same_touching = false;
  for (int i = 0; i < dst_range_count; ++i) {
    const DstRange& e = dst_ranges[i];
    bool same = e.psm == psm && e.bp == bp && e.bw == bw;
    if (!same && blocks_meet(lo, hi, e.lo, e.hi)) return 1;  // also around VRAM's end
    if (same && lo <= e.hi && hi >= e.lo) same_touching = true;
  }
  return (dst_range_count == DST_RANGE_MAX && !same_touching) ? 1 : 0;
}

int tex_range_add(u32 lo, u32 hi) {
  for (int i = 0; i < tex_range_count; ++i) {
    TexRange& e = tex_ranges[i];
    if (lo <= e.hi && hi >= e.lo) {
      if (lo < e.lo) e.lo = lo;
      if (hi > e.hi) e.hi = hi;
      return 1;
    }
  }
  if (tex_range_count == TEX_RANGE_MAX) return 0;
  tex_ranges[tex_range_count++] = {lo, hi};
  return 1;
}

void vram_ranges_reset() {
  dst_range_count = 0;
  tex_range_count = 0;
}

u32 vram_page_writes[VRAM_PAGES];
u32 vram_write_gen = 1;

void vram_pages_touch(u32 lo, u32 hi) {
  u64 end = (u64(hi) + 31) >> 5;
  if (end > VRAM_PAGES) end = VRAM_PAGES;
  for (u64 p = lo >> 5; p < end; ++p) ++vram_page_writes[p];  // vectorised by the compiler
  ++vram_write_gen;
}

u32 vram_pages_sum(u32 first, u32 end) {
  if (end > VRAM_PAGES) end = VRAM_PAGES;
  u32 sum = 0;
  for (u32 p = first; p < end; ++p) sum += vram_page_writes[p];
  return sum;
}
