// GS local memory: 4 MiB of VRAM in swizzled pages, pixel access in every storage format, the
// extents and ranges the batch uses to find hazards, and the per-page write counters.
#pragma once
#include <array>

#include "runtime/core/types.h"

// Pixel storage formats.
enum : u32 {
  PSMCT32 = 0x00,
  PSMCT24 = 0x01,
  PSMCT16 = 0x02,
  PSMCT16S = 0x0A,
  PSMT8 = 0x13,
  PSMT4 = 0x14,
  PSMT8H = 0x1B,
  PSMT4HL = 0x24,
  PSMT4HH = 0x2C,
  PSMZ32 = 0x30,
  PSMZ24 = 0x31,
  PSMZ16 = 0x32,
  PSMZ16S = 0x3A,
};

constexpr u32 VRAM_BYTES = 4u << 20;
constexpr u32 VRAM_WORDS = VRAM_BYTES / 4;
constexpr u32 VRAM_PAGES = 512;  // 8 KiB each, 32 blocks of 256 bytes

// The VRAM block, allocated zeroed on first use and kept until exit.
u32* vram_base();
extern u32* g_vram;

// Offset of a pixel within its page for each swizzle layout, indexed by (y within page) x page
// width + (x within page): words for the 32-bit layouts, half-words for the 16-bit ones, bytes
// for PSMT8, nibbles for PSMT4.
enum VramLayout { VL_CT32, VL_Z32, VL_CT16, VL_CT16S, VL_Z16, VL_Z16S, VL_T8, VL_T4, VL_COUNT };
extern const u16* const vram_page_offset[VL_COUNT];

// A row's runs of columns that start at a multiple of the run's length lie in one block, at
// the same offsets from their first column all along the row: eight 32-bit columns as four
// pairs four words apart, sixteen 8-bit columns at the offsets from the first that the row's
// first run has (vram.cpp checks both for every row).
// Such a run of 8-bit columns fills four bytes of each quadword of one 64-byte column of its
// block (the column of the run's first byte), the same four places in each quadword, which
// depend only on the row's y & 7.
struct alignas(16) VramT8Run {
  u8 pick[4][16];    // per quadword of the column: the run's column each byte takes (0x80: none)
  u8 take[16];       // 0xFF at the run's places in a quadword
  u8 gather[4][16];  // the reverse: per quadword, the byte of it each column takes (0x80: none)
};
extern const std::array<VramT8Run, 8> vram_t8_runs;

// Word index of a 32-bit family pixel (PSMCT32 layout, or the Z layout when z is set).
inline u32 vram_addr32(u32 bp, u32 bw, u32 x, u32 y, VramLayout layout = VL_CT32) {
  u32 page = (y >> 5) * bw + (x >> 6);
  return (bp * 64 + page * 2048 + vram_page_offset[layout][((y & 31) << 6) | (x & 63)]) &
         (VRAM_WORDS - 1);
}
// Half-word index of a 16-bit family pixel.
inline u32 vram_addr16(u32 bp, u32 bw, u32 x, u32 y, VramLayout layout) {
  u32 page = (y >> 6) * bw + (x >> 6);
  return (bp * 128 + page * 4096 + vram_page_offset[layout][((y & 63) << 6) | (x & 63)]) &
         (VRAM_WORDS * 2 - 1);
}
// Byte index of a PSMT8 pixel.
inline u32 vram_addr8(u32 bp, u32 bw, u32 x, u32 y) {
  u32 page = (y >> 6) * ((bw + 1) >> 1) + (x >> 7);
  return (bp * 256 + page * 8192 + vram_page_offset[VL_T8][((y & 63) << 7) | (x & 127)]) &
         (VRAM_BYTES - 1);
}
// Nibble index of a PSMT4 pixel.
inline u32 vram_addr4(u32 bp, u32 bw, u32 x, u32 y) {
  u32 page = (y >> 7) * ((bw + 1) >> 1) + (x >> 7);
  return (bp * 512 + page * 16384 + vram_page_offset[VL_T4][((y & 127) << 7) | (x & 127)]) &
         (VRAM_BYTES * 2 - 1);
}

// How each format is addressed, and which bits of its 32-bit word it owns.
enum VramKind : u8 { VK_NONE, VK_32, VK_16, VK_8, VK_4 };
struct VramFormat {
  VramKind kind;
  u8 shift;  // 32-bit family: position of the value in the word
  VramLayout layout;
  u32 mask;  // 32-bit family: the bits owned
};
extern const std::array<VramFormat, 64> vram_formats;

inline const VramFormat& vram_format(u32 psm) { return vram_formats[psm < 64 ? psm : 0x3F]; }

// A pixel's index in a format stored in words or half-words (VK_32, VK_16) as a part from its
// column plus a part from its row, modulo the memory: in those layouts the bits of a pixel's
// offset within its page that come from its column and those from its row lie apart (vram.cpp
// checks it), so (vram_row_term(y) + vram_col_term(x)) & mask is the index vram_addr32 or
// vram_addr16 gives. The pixel-by-pixel sprites work each term out once per column and per row.
struct VramAxes {
  const u16* off;  // in-page offsets of the layout
  u32 base;        // the buffer's first unit
  u32 bw;
  u32 page_shift;  // units per page: 2^11 words or 2^12 half-words
  u32 row_shift;   // rows per page: 2^5 or 2^6
  u32 mask;        // units in VRAM less one
};
inline VramAxes vram_axes(u32 psm, u32 bp, u32 bw) {
  const VramFormat& f = vram_format(psm);
  const bool h = f.kind == VK_16;
  return {vram_page_offset[f.layout], bp * (h ? 128u : 64u), bw, h ? 12u : 11u, h ? 6u : 5u,
          h ? 2 * VRAM_WORDS - 1 : VRAM_WORDS - 1};
}
inline u32 vram_col_term(const VramAxes& a, u32 x) {
  return ((x >> 6) << a.page_shift) + a.off[x & 63];
}
// The page's first offset (not 0 in the depth layouts) is in both terms: it is taken off once.
inline u32 vram_row_term(const VramAxes& a, u32 y) {
  const u32 row = y & ((1u << a.row_shift) - 1);
  return a.base + (((y >> a.row_shift) * a.bw) << a.page_shift) + a.off[row << 6] - a.off[0];
}

// Stores value in word w of a format stored in 32-bit words, keeping the bits it does not own.
inline void vram_put32(u32& w, const VramFormat& f, u32 value) {
  if (f.mask == 0xFFFFFFFFu)
    w = value;  // whole words need no read
  else
    w = (w & ~f.mask) | ((value << f.shift) & f.mask);
}

// The raw stored value of a pixel (whole word for the 32-bit family, 0 for unknown formats).
inline u32 vram_read(u32 psm, u32 bp, u32 bw, u32 x, u32 y) {
  const VramFormat& f = vram_format(psm);
  const u32* v = g_vram ? g_vram : vram_base();
  switch (f.kind) {
    case VK_32:
      return v[vram_addr32(bp, bw, x, y, f.layout)];
    case VK_16:
      return reinterpret_cast<const u16*>(v)[vram_addr16(bp, bw, x, y, f.layout)];
    case VK_8:
      return reinterpret_cast<const u8*>(v)[vram_addr8(bp, bw, x, y)];
    case VK_4: {
      u32 n = vram_addr4(bp, bw, x, y);
      return (reinterpret_cast<const u8*>(v)[n >> 1] >> ((n & 1) * 4)) & 0xF;
    }
    default:
      return 0;
  }
}

// Stores a pixel, keeping the bits of the word that the format does not own.
inline void vram_write(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 value) {
  const VramFormat& f = vram_format(psm);
  u32* v = g_vram ? g_vram : vram_base();
  switch (f.kind) {
    case VK_32:
      vram_put32(v[vram_addr32(bp, bw, x, y, f.layout)], f, value);
      return;
    case VK_16:
      reinterpret_cast<u16*>(v)[vram_addr16(bp, bw, x, y, f.layout)] = u16(value);
      return;
    case VK_8:
      reinterpret_cast<u8*>(v)[vram_addr8(bp, bw, x, y)] = u8(value);
      return;
    case VK_4: {
      u32 n = vram_addr4(bp, bw, x, y);
      u8& b = reinterpret_cast<u8*>(v)[n >> 1];
      const u32 s = (n & 1) * 4;
      b = u8((b & ~(0xFu << s)) | ((value & 0xF) << s));
      return;
    }
    default:
      return;
  }
}

struct VramWordMask {
  u32 word;  // 32-bit word index in VRAM
  u32 mask;  // bits of that word the pixel occupies; 0 for unknown formats
};
VramWordMask vram_word_mask(u32 psm, u32 bp, u32 bw, u32 x, u32 y);

// A format's pages as its addresses lay them out: 2^col_shift columns by 2^row_shift rows (64 x 32
// for the formats stored in 32-bit words, PSMT8H, PSMT4HL and PSMT4HH among them; 64 x 64 for the
// 16-bit ones; 128 x 64 for PSMT8; 128 x 128 for PSMT4; unknown formats as 16-bit).
struct PsmPage {
  u32 col_shift, row_shift;
};
constexpr PsmPage psm_page(u32 psm) {
  switch (psm) {
    case PSMCT32: case PSMCT24: case PSMZ32: case PSMZ24: case PSMT8H: case PSMT4HL: case PSMT4HH:
      return {6, 5};
    case PSMT8:
      return {7, 6};
    case PSMT4:
      return {7, 7};
    default:
      return {6, 6};
  }
}
// Rows per page used for extents.
constexpr u32 psm_page_height(u32 psm) { return 1u << psm_page(psm).row_shift; }
// Pages one row of a buffer of width bw (64-pixel units) holds, as its addresses count them:
// bw, or (bw + 1) >> 1 for the 128-column pages; 0 for a width of 0, which lays every row of
// pages over the first.
constexpr u32 psm_row_pages(u32 psm, u32 bw) { return psm_page(psm).col_shift == 7 ? (bw + 1) >> 1 : bw; }
// Blocks from the base that a buffer of h rows may occupy (errs on the large side).
u32 psm_extent_blocks(u32 psm, u32 bw, u32 h);
// Blocks [lo, hi) of VRAM; all of it is [0, VRAM_BLOCKS).
constexpr u32 VRAM_BLOCKS = VRAM_WORDS / 64;
// End block (exclusive, from the base) of the pages that pixels (0, 0)..(x1, y1) of a buffer of
// any format lie in: whole rows of pages down to y1's, and further on to the page x1 reaches on
// y1's row where x1 lies past the buffer's width (columns past it lie in the pages of later
// rows). In the format's own pages (psm_page), a width of 0 counting as 1; at most all of VRAM.
// The one rule by which both rasterizers size a rectangle of VRAM.
inline u32 psm_area_end(u32 psm, u32 bw, u32 x1, u32 y1) {
  const PsmPage g = psm_page(psm);
  const u32 n = psm_row_pages(psm, bw);
  const u64 per_row = n ? n : 1, row = y1 >> g.row_shift;
  const u64 reach = row * per_row + (x1 >> g.col_shift) + 1, rows = (row + 1) * per_row;
  const u64 end = (reach > rows ? reach : rows) * 32;
  return end < VRAM_BLOCKS ? u32(end) : VRAM_BLOCKS;  // past all of VRAM: all of it
}
struct VramSpan {
  u32 lo, hi;
};
// The blocks that pixels (0, 0)..(x1, y1) of a buffer at block bp lie in: bp to psm_area_end's
// end, or all of VRAM where that end passes VRAM's (the addresses wrap to its first pages).
VramSpan psm_area_span(u32 psm, u32 bp, u32 bw, u32 x1, u32 y1);
// The blocks a transfer's rectangle of w x h pixels from (x, y) may lie in (its columns and rows
// wrap at 2048): its area's span up to its last column and row, all of VRAM where the rectangle
// wraps, none ([bp, bp)) when it is empty.
VramSpan psm_xfer_span(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h);
// Whether a block range [lo, hi) holds all of VRAM: a buffer's range that does may reach one
// word from two of its pixels (past VRAM's end its addresses wrap onto its first pages).
inline bool blocks_hold_all(u32 lo, u32 hi) { return hi - lo >= VRAM_BLOCKS; }
// Whether two block ranges [lo, hi) meet, VRAM addresses wrapping at its end (hi may lie past
// it); a range of all of VRAM meets every other.
inline bool blocks_meet(u32 alo, u32 ahi, u32 blo, u32 bhi) {
  if (blocks_hold_all(alo, ahi) || blocks_hold_all(blo, bhi)) return true;
  for (u32 sa = 0; sa < 2; ++sa)
    for (u32 sb = 0; sb < 2; ++sb)
      if (alo + sa * VRAM_BLOCKS < bhi + sb * VRAM_BLOCKS &&
          blo + sb * VRAM_BLOCKS < ahi + sa * VRAM_BLOCKS)
        return true;
  return false;
}
// Calls fn(first, end) for the runs of pages [first, end) that blocks [lo, hi) lie in, VRAM
// addresses wrapping at its end (hi may lie past it): one run, two where the range wraps, all
// pages where it holds all of VRAM; none for an empty range.
template <class Fn>
inline void vram_span_pages(u32 lo, u32 hi, Fn&& fn) {
  if (hi <= lo) return;
  if (hi - lo >= VRAM_BLOCKS) {
    fn(0u, VRAM_PAGES);
    return;
  }
  lo &= VRAM_BLOCKS - 1;
  const u32 end = lo + (hi - lo);  // at most twice VRAM's blocks
  const u32 first = lo >> 5, last = (end + 31) >> 5;
  if (last <= VRAM_PAGES) {
    fn(first, last);
    return;
  }
  fn(first, VRAM_PAGES);
  fn(0u, last - VRAM_PAGES < first ? last - VRAM_PAGES : first);
}
// Calls fn(page, whole) for each page that pixels (x0, y0)..(x1, y1) of a buffer at block bp lie
// in, by page row and column, page numbers as the addresses have them: columns past the width in
// the pages of later rows, the page after each where bp is not a page's first block, and
// wrapping at VRAM's end. whole: the page's every word lies in the rectangle (bp is a page's
// first block and the rectangle holds the page's columns and rows). A page may come more than
// once. Coordinates are those of the GS (below 2048).
template <class Fn>
inline void psm_rect_pages(u32 psm, u32 bp, u32 bw, u32 x0, u32 y0, u32 x1, u32 y1, Fn&& fn) {
  if (x1 < x0 || y1 < y0) return;
  const PsmPage g = psm_page(psm);
  const u32 per_row = psm_row_pages(psm, bw), base = bp >> 5, off = bp & 31;
  for (u32 r = y0 >> g.row_shift; r <= y1 >> g.row_shift; ++r)
    for (u32 c = x0 >> g.col_shift; c <= x1 >> g.col_shift; ++c) {
      const u32 page = (base + r * per_row + c) & (VRAM_PAGES - 1);
      const bool whole = !off && x0 <= c << g.col_shift && ((c + 1) << g.col_shift) - 1 <= x1 &&
                         y0 <= r << g.row_shift && ((r + 1) << g.row_shift) - 1 <= y1;
      fn(page, whole);
      if (off) fn((page + 1) & (VRAM_PAGES - 1), false);
    }
}
// End block (exclusive, from the base) of the area (0,0)..(x1,y1) of a frame or depth buffer:
// psm_area_end's (rows per page from the format's layout: 32 for PSMT8H, PSMT4HL and PSMT4HH as
// for the other formats stored in 32-bit words), a width of 0 counting as 10 and negative
// coordinates as 0.
inline u32 psm_rect_end(u32 psm, u32 bw, s32 x1, s32 y1) {
  return psm_area_end(psm, bw ? bw : 10, x1 < 0 ? 0u : u32(x1), y1 < 0 ? 0u : u32(y1));
}
// Lowers rx and ry to the last column and row at which psm_rect_end's area, from (x1, y1) on,
// ends where that of (x1, y1) does: the end of y1's row of pages, the width's last column or,
// past it, x1's page's.
inline void psm_rect_reach(u32 psm, u32 bw, s32 x1, s32 y1, s32& rx, s32& ry) {
  const PsmPage g = psm_page(psm);
  const u32 n = psm_row_pages(psm, bw ? bw : 10), per_row = n ? n : 1;
  const u32 x = x1 < 0 ? 0 : u32(x1), y = y1 < 0 ? 0 : u32(y1);
  const u32 pw_mask = (1u << g.col_shift) - 1;
  const s32 last_x = (x >> g.col_shift) < per_row ? s32((per_row << g.col_shift) - 1) : s32(x | pw_mask);
  const s32 last_y = s32((((y >> g.row_shift) + 1) << g.row_shift) - 1);
  if (last_x < rx) rx = last_x;
  if (last_y < ry) ry = last_y;
}

// Destination and texture ranges of the pending batch, in blocks, hi exclusive.
struct DstRange {
  u32 lo, hi, psm, bp, bw;
};
struct TexRange {
  u32 lo, hi;
};
constexpr int DST_RANGE_MAX = 16;
constexpr int TEX_RANGE_MAX = 32;
extern DstRange dst_ranges[DST_RANGE_MAX];
extern int dst_range_count;
extern TexRange tex_ranges[TEX_RANGE_MAX];
extern int tex_range_count;

void dst_range_add(u32 lo, u32 hi, u32 psm, u32 bp, u32 bw);
int dst_range_conflict(u32 lo, u32 hi, u32 psm, u32 bp, u32 bw);
int tex_range_add(u32 lo, u32 hi);
// Empties both range tables (batch flush).
void vram_ranges_reset();

// Page write counters: one per 8 KiB page, and the write generation (starts at 1).
extern u32 vram_page_writes[VRAM_PAGES];
extern u32 vram_write_gen;
void vram_pages_touch(u32 lo, u32 hi);
u32 vram_pages_sum(u32 first, u32 end);
