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
    case VK_32: {
      u32& w = v[vram_addr32(bp, bw, x, y, f.layout)];
      if (f.mask == 0xFFFFFFFFu)
        w = value;  // whole words need no read
      else
        w = (w & ~f.mask) | ((value << f.shift) & f.mask);
      return;
    }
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

// Rows per page used for extents.
u32 psm_page_height(u32 psm);
// Blocks from the base that a buffer of h rows may occupy (errs on the large side).
u32 psm_extent_blocks(u32 psm, u32 bw, u32 h);
// End block (exclusive, from the base) of the pages that pixels (0, 0)..(x1, y1) of a buffer of
// any format lie in: whole rows of pages down to y1's, and further on to the page x1 reaches on
// y1's row where x1 lies past the buffer's width (columns past it lie in the pages of later
// rows). psm_rect_end's rule in the format's own pages: rows as psm_page_height, 128 columns a
// page for PSMT8 and PSMT4, pages per row as psm_extent_blocks counts them; at most all of VRAM.
u32 psm_area_end(u32 psm, u32 bw, u32 x1, u32 y1);
// Blocks [lo, hi) of VRAM; all of it is [0, VRAM_BLOCKS).
constexpr u32 VRAM_BLOCKS = VRAM_WORDS / 64;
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
// Whether two block ranges [lo, hi) meet, VRAM addresses wrapping at its end (hi may lie past
// it); a range of all of VRAM meets every other.
inline bool blocks_meet(u32 alo, u32 ahi, u32 blo, u32 bhi) {
  if (ahi - alo >= VRAM_BLOCKS || bhi - blo >= VRAM_BLOCKS) return true;
  for (u32 sa = 0; sa < 2; ++sa)
    for (u32 sb = 0; sb < 2; ++sb)
      if (alo + sa * VRAM_BLOCKS < bhi + sb * VRAM_BLOCKS &&
          blo + sb * VRAM_BLOCKS < ahi + sa * VRAM_BLOCKS)
        return true;
  return false;
}
// Rows per page of a frame or depth buffer as psm_rect_end takes them, as a shift (64 or 32).
inline u32 psm_rect_row_shift(u32 psm) { return ((psm >= 0x02 && psm <= 0x2F) || psm >= 0x32) ? 6 : 5; }
// End block (exclusive, from the base) of the area (0,0)..(x1,y1) of a frame or depth buffer:
// whole rows of pages down to y1's, or past x1's page where that lies beyond the width.
inline u32 psm_rect_end(u32 psm, u32 bw, s32 x1, s32 y1) {
  const u32 sh = psm_rect_row_shift(psm);
  if (bw == 0) bw = 10;
  const u32 x = x1 < 0 ? 0 : u32(x1), y = y1 < 0 ? 0 : u32(y1);
  const u32 a = bw * (y >> sh) + (x >> 6) + 1;
  const u32 b = bw * ((y >> sh) + 1);
  return (a > b ? a : b) * 32;
}
// Lowers rx and ry to the last column and row at which psm_rect_end's area, from (x1, y1) on,
// ends where that of (x1, y1) does: the end of y1's row of pages, the width's last column or,
// past it, x1's page's.
inline void psm_rect_reach(u32 psm, u32 bw, s32 x1, s32 y1, s32& rx, s32& ry) {
  const u32 sh = psm_rect_row_shift(psm);
  if (bw == 0) bw = 10;
  const u32 x = x1 < 0 ? 0 : u32(x1), y = y1 < 0 ? 0 : u32(y1);
  const s32 last_x = (x >> 6) < bw ? s32(bw * 64 - 1) : s32(x | 63);
  const s32 last_y = s32((((y >> sh) + 1) << sh) - 1);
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
