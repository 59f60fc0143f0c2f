// Host-to-local, local-to-local and local-to-host transfers, and the CLUT loads.
#include "runtime/gs/transfer.h"

#include <smmintrin.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/gs/display.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_kick.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

std::atomic<u64> gs_image_bytes{0};
u64 clut_hash = 0;
u32 clut_generation = 1;

namespace gs_xfer {

struct TallyEntry {
  u64 key, count;
};
TallyEntry tally[64];
int tally_count = 0;
int transfer_count = 0;
char seq_log[201];
int seq_len = 0;

// The current transfer's registers, decoded once at its start, the blocks its rectangle may
// write, and whether its data has changed a word of VRAM yet.
struct Xfer {
  u32 dbp, dbw, dpsm, dsax, dsay, rrw, rrh;
  VramSpan dst;
  bool changed;
};
Xfer cur{};

// A host-to-local transfer counts its pages in the page write counters once its data first
// changes a pixel: a texture uploaded again as it was keeps its decoded image.
inline void count_change() {
  if (cur.changed) return;
  cur.changed = true;
  vram_pages_touch(cur.dst.lo, cur.dst.hi);
}

// What the transfer's data last found of the batches and, with the GPU, of the copies of VRAM:
// the pending batch's primitives and the hand-overs so far, one of which changes at every
// primitive kicked, and the uploads of CPU-newer pages so far.
struct Seen {
  int count;
  u64 flushes, uploads;
  bool operator==(const Seen&) const = default;
};
Seen seen{};
inline Seen now_seen() { return {gs_batch.count, raster_flush_number(), gpu_uploads}; }

// Primitives kicked since the data last came (or the transfer started) come before the data that
// follows them: those that read or write the destination are drawn first. With the GPU they were
// drawn at their hand-over, and pages drawn or uploaded since are made ready again for the rest
// of the rectangle. A texture decoded since may hold the destination's pixels so far: the next
// change counts its pages again.
[[gnu::noinline]] void after_batches() {
  if (cur.dst.hi != cur.dst.lo) gs_batch_wait_access(cur.dst.lo, cur.dst.hi);
  if (raster_flush_number() != seen.flushes || gpu_uploads != seen.uploads)
    gpu_xfer_upload_resume(cur.dbp, cur.dbw, cur.dpsm, cur.dsax, cur.dsay, cur.rrw, cur.rrh, gs.xfer_x,
                           gs.xfer_row);
  cur.changed = false;
  seen = now_seen();
}

s64 trace_frame = -1;  // PS2_TRACE_DRAW
bool gfxstats = false;
int gfxstats_lines = 0;

// The VIF1 output FIFO: filled on the thread that owns the GS, read by DMA channel 1 on the
// guest's thread.
struct HostFifo {
  std::mutex lock;
  std::vector<u8> bytes;  // a whole number of quadwords
  size_t read = 0;
};
HostFifo host_fifo;

void tally_add(u64 key) {
  for (int i = 0; i < tally_count; ++i)
    if (tally[i].key == key) {
      ++tally[i].count;
      return;
    }
  if (tally_count < 64) tally[tally_count++] = {key, 1};
}

// Bits per pixel of the formats transfers carry; 0 for any other.
u32 xfer_bits(u32 psm) {
  switch (psm) {
    case PSMCT32: case PSMZ32: return 32;
    case PSMCT24: case PSMZ24: return 24;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: return 16;
    case PSMT8: case PSMT8H: return 8;
    case PSMT4: case PSMT4HL: case PSMT4HH: return 4;
    default: return 0;
  }
}

// A pixel as a transfer carries it: the bits a host-to-local transfer of the format writes.
u32 xfer_value(u32 psm, u32 stored) {
  switch (psm) {
    case PSMCT24: case PSMZ24: return stored & 0xFFFFFF;
    case PSMT8H: return stored >> 24;
    case PSMT4HL: return (stored >> 24) & 0xF;
    case PSMT4HH: return stored >> 28;
    default: return stored;
  }
}

// Local to host: the source rectangle read in transfer order (rows from the top, each row from
// the left, coordinates wrapping at 2048 like a local-to-local copy's) into the FIFO.
void xfer_to_host(u64 blt, u64 pos, u32 rrw, u32 rrh, VramSpan src) {
  const u32 sbp = u32(blt & 0x3FFF), sbw = u32((blt >> 16) & 0x3F), spsm = u32((blt >> 24) & 0x3F);
  const u32 ssax = u32(pos & 0x7FF), ssay = u32((pos >> 16) & 0x7FF);
  const u32 bits = xfer_bits(spsm);
  u64 pixels = u64(rrw) * rrh;
  if (bits == 0) pixels = 0;  // a format transfers do not carry: nothing to read
  const u64 limit = u64(GS_XFER_HOST_LIMIT) * 8 / (bits ? bits : 1);
  if (pixels > limit) {
    static host::DiagLimit lines(10);
    if (lines.take())
      host::diag("[gs] local->host transfer of %llu pixels cut to %llu (limit %u bytes)\n",
                 (unsigned long long)pixels, (unsigned long long)limit, GS_XFER_HOST_LIMIT);
    pixels = limit;
  }
  gpu_xfer_host_begin(src.lo, src.hi);
  const size_t size = size_t((pixels * bits + 7) / 8 + 15) & ~size_t(15);
  std::lock_guard<std::mutex> lk(host_fifo.lock);
  std::vector<u8>& out = host_fifo.bytes;
  out.assign(size, 0);
  host_fifo.read = 0;
  u8* p = out.data();
  u64 n = 0;
  for (u32 j = 0; j < rrh && n < pixels; ++j) {
    const u32 y = (ssay + j) & 0x7FF;
    for (u32 k = 0; k < rrw && n < pixels; ++k, ++n) {
      const u32 v = xfer_value(spsm, vram_read(spsm, sbp, sbw, (ssax + k) & 0x7FF, y));
      switch (bits) {
        case 32: std::memcpy(p, &v, 4), p += 4; break;
        case 24: p[0] = u8(v), p[1] = u8(v >> 8), p[2] = u8(v >> 16), p += 3; break;
        case 16: p[0] = u8(v), p[1] = u8(v >> 8), p += 2; break;
        case 8: *p++ = u8(v); break;
        default:  // two pixels a byte, the first in the low four bits
          if (n & 1)
            *p++ |= u8(v << 4);
          else
            *p = u8(v & 0xF);
          break;
      }
    }
  }
}

u64 fnv1a(const void* data, size_t n, u64 h) {
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace gs_xfer

using namespace gs_xfer;

void gs_xfer_reset() {
  trace_frame = host::env_int("PS2_TRACE_DRAW", -1);
  gfxstats = host::env_set("PS2_GFXSTATS");
  gfxstats_lines = 0;
  cur = {};
  tally_count = 0;
  transfer_count = 0;
  seq_len = 0;
  gs_image_bytes.store(0);
  clut_hash = 0;
  clut_generation = 1;
  gpu_clut_reset();
  std::lock_guard<std::mutex> lk(host_fifo.lock);
  host_fifo.bytes.clear();
  host_fifo.read = 0;
}

u32 gs_xfer_host_take(void* dst, u32 qwords) {
  std::lock_guard<std::mutex> lk(host_fifo.lock);
  const size_t left = (host_fifo.bytes.size() - host_fifo.read) / 16;
  const u32 n = left < qwords ? u32(left) : qwords;
  if (n) std::memcpy(dst, host_fifo.bytes.data() + host_fifo.read, size_t(n) * 16);
  host_fifo.read += size_t(n) * 16;
  return n;
}

u32 gs_xfer_host_pending() {
  std::lock_guard<std::mutex> lk(host_fifo.lock);
  return u32((host_fifo.bytes.size() - host_fifo.read) / 16);
}

void gs_xfer_start() {
  gpu_xfer_settle();  // the last upload's position is still the GS's
  const u64 blt = gs.bitbltbuf, pos = gs.trxpos, reg = gs.trxreg;
  const u32 dir = u32(gs.trxdir & 3);
  const u32 rrw = u32(reg & 0xFFF), rrh = u32((reg >> 32) & 0xFFF);
  // The blocks the rectangle may lie in at the source and the destination: up to the page its
  // last column and row reach, which past the buffer's width lies in a later row of pages.
  const VramSpan src = psm_xfer_span(u32((blt >> 24) & 0x3F), u32(blt & 0x3FFF), u32((blt >> 16) & 0x3F),
                                     u32(pos & 0x7FF), u32((pos >> 16) & 0x7FF), rrw, rrh);
  const VramSpan dst = psm_xfer_span(u32((blt >> 56) & 0x3F), u32((blt >> 32) & 0x3FFF),
                                     u32((blt >> 48) & 0x3F), u32((pos >> 32) & 0x7FF),
                                     u32((pos >> 48) & 0x7FF), rrw, rrh);
  // What the transfer reads must be drawn, and what it writes no longer read or drawn by queued
  // primitives (the pending ones are handed over first when they touch it).
  if ((dir == 1 || dir == 2) && src.hi != src.lo) gs_batch_wait_writes(src.lo, src.hi);
  if ((dir == 0 || dir == 2) && dst.hi != dst.lo) gs_batch_wait_access(dst.lo, dst.hi);
  gs_stats.transfers.fetch_add(1, std::memory_order_relaxed);

  if (trace_frame >= 0 && s64(vsync_count.load()) == trace_frame)
    host::diag("[xfer] dir=%u BITBLTBUF=%016llx TRXPOS=%016llx TRXREG=%016llx\n", dir,
               (unsigned long long)blt, (unsigned long long)pos, (unsigned long long)reg);
  if (gfxstats && gfxstats_lines < 12) {
    ++gfxstats_lines;
    host::diag("[gs] TRXDIR %u: BITBLTBUF=%016llx TRXPOS=%016llx TRXREG=%016llx\n", dir,
               (unsigned long long)blt, (unsigned long long)pos, (unsigned long long)reg);
  }

  tally_add((blt >> 32) | u64(rrw) << 40 | u64(rrh & 0x3FF) << 52 | u64(dir) << 62);
  if (host::env_set("PS2_XFERTALLY") && ++transfer_count % 2000 == 0) {
    host::diag("[xfer-tally] after %d transfers:\n", transfer_count);
    for (int i = 0; i < tally_count; ++i) {
      u64 k = tally[i].key;
      host::diag("   dbp=%04llx dbw=%llu dpsm=%02llx w=%llu h=%llu dir=%llu  x%llu\n",
                 (unsigned long long)(k & 0x3FFF), (unsigned long long)((k >> 16) & 0x3F),
                 (unsigned long long)((k >> 24) & 0x3F), (unsigned long long)((k >> 40) & 0xFFF),
                 (unsigned long long)((k >> 52) & 0x3FF), (unsigned long long)(k >> 62),
                 (unsigned long long)tally[i].count);
    }
  }

  cur.dbp = u32((blt >> 32) & 0x3FFF);
  cur.dbw = u32((blt >> 48) & 0x3F);
  cur.dpsm = u32((blt >> 56) & 0x3F);
  cur.dsax = u32((pos >> 32) & 0x7FF);
  cur.dsay = u32((pos >> 48) & 0x7FF);
  cur.rrw = rrw;
  cur.rrh = rrh;
  cur.dst = dst;
  cur.changed = false;
  gs.xfer_x = 0;
  gs.xfer_row = 0;
  gs.xfer_acc_n = 0;
  // An empty rectangle takes no data: with no width the position would never reach a row end.
  gs.xfer_active = dir == 0 && rrw != 0 && rrh != 0;

  if (dir == 2 && dst.hi != dst.lo) vram_pages_touch(dst.lo, dst.hi);
  // With the GPU rasterizer: the destination pages are made ready for CPU writes.
  if (dir == 0) gpu_xfer_upload_begin(cur.dbp, cur.dbw, cur.dpsm, cur.dsax, cur.dsay, rrw, rrh);
  seen = now_seen();  // what the data finds changed from here on came before it

  if (dir == 0 && cur.dbp == 0x3480 && rrw == 640 && seq_len < 200) {
    seq_log[seq_len++] = 'U';
    seq_log[seq_len] = 0;
    if (seq_len == 200) host::diag("[seq] %s\n", seq_log);
  }

  if (dir == 2) {
    const u32 sbp = u32(blt & 0x3FFF), sbw = u32((blt >> 16) & 0x3F), spsm = u32((blt >> 24) & 0x3F);
    const u32 ssax = u32(pos & 0x7FF), ssay = u32((pos >> 16) & 0x7FF);
    gpu_xfer_local_begin(src.lo, src.hi, dst.lo, dst.hi);
    for (u32 j = 0; j < rrh; ++j)
      for (u32 k = 0; k < rrw; ++k)
        vram_write(cur.dpsm, cur.dbp, cur.dbw, (cur.dsax + k) & 0x7FF, (cur.dsay + j) & 0x7FF,
                   vram_read(spsm, sbp, sbw, (ssax + k) & 0x7FF, (ssay + j) & 0x7FF));
    gpu_xfer_local_end(dst.lo, dst.hi);
  } else if (dir == 1) {
    xfer_to_host(blt, pos, rrw, rrh, src);
  }
}

void gs_xfer_pixel(u32 value) {
  if (!gs.xfer_active || gs.xfer_row >= cur.rrh) return;
  const u32 x = (cur.dsax + gs.xfer_x) & 0x7FF, y = (cur.dsay + gs.xfer_row) & 0x7FF;
  const u32 bits = xfer_bits(cur.dpsm);
  const u32 mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  if (!cur.changed && xfer_value(cur.dpsm, vram_read(cur.dpsm, cur.dbp, cur.dbw, x, y)) != (value & mask))
    count_change();
  vram_write(cur.dpsm, cur.dbp, cur.dbw, x, y, value);
  if (gpu_scatter_recording) {  // the GPU holds newer pixels around this one
    const VramWordMask m = vram_word_mask(cur.dpsm, cur.dbp, cur.dbw, x, y);
    if (m.mask) gpu_xfer_word(m.word, m.mask);
  }
  if (++gs.xfer_x == cur.rrw) {
    gs.xfer_x = 0;
    if (++gs.xfer_row == cur.rrh) gs.xfer_active = 0;
  }
}

namespace gs_xfer {

// The transfer position moves n pixels along its row (to the next row at the row's end).
void advance(u32 n) {
  gs.xfer_x += n;
  if (gs.xfer_x == cur.rrw) {
    gs.xfer_x = 0;
    if (++gs.xfer_row == cur.rrh) gs.xfer_active = 0;
  }
}

}  // namespace gs_xfer

void gs_xfer_data(const u8* bytes, u32 length) {
  if (!gs.xfer_active) return;
  if (!(now_seen() == seen)) after_batches();
  gs_image_bytes.fetch_add(length, std::memory_order_relaxed);
  u32 i = 0;
  switch (cur.dpsm) {
    case PSMCT32:
    case PSMZ32: {
      if (gpu_scatter_recording) break;  // pixel by pixel, each word also sent to the GPU
      // Whole words, a row run at a time, straight to their swizzled addresses.
      const VramLayout layout = cur.dpsm == PSMZ32 ? VL_Z32 : VL_CT32;
      u32* v = vram_base();
      while (gs.xfer_active && i + 4 <= length) {
        // Per row: the row's first word and its line of the page table; per pixel only the
        // page column and the in-page offset.
        const u32 y = (cur.dsay + gs.xfer_row) & 0x7FF;
        const u32 row_base = cur.dbp * 64 + (y >> 5) * cur.dbw * 2048;
        const u16* line = vram_page_offset[layout] + ((y & 31) << 6);
        // Two whole rows from an even one, of runs of eight only, at once: the runs of a row
        // and of the next fill the sixteen words of one part of a block together.
        if (gs.xfer_x == 0 && !(y & 1) && gs.xfer_row + 1 < cur.rrh && !((cur.dsax | cur.rrw) & 7) &&
            (length - i) / 8 >= cur.rrw) {
          const u32 next = cur.rrw * 4;  // bytes a row
          __m128i changed = _mm_setzero_si128();
          for (u32 k = 0; k < cur.rrw; k += 8) {
            const u32 xs = (cur.dsax + k) & 0x7FF;
            __m128i* to = reinterpret_cast<__m128i*>(v + ((row_base + (xs >> 6) * 2048 + line[xs & 63]) & (VRAM_WORDS - 1)));
            const u8* a = bytes + i + k * 4;
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + next));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + next + 16));
            const auto put = [&](__m128i* at, __m128i now) {
              changed = _mm_or_si128(changed, _mm_xor_si128(_mm_loadu_si128(at), now));
              _mm_storeu_si128(at, now);
            };
            put(to, _mm_unpacklo_epi64(a0, b0)), put(to + 1, _mm_unpackhi_epi64(a0, b0));
            put(to + 2, _mm_unpacklo_epi64(a1, b1)), put(to + 3, _mm_unpackhi_epi64(a1, b1));
          }
          if (!_mm_testz_si128(changed, changed)) count_change();
          i += 2 * next;
          advance(cur.rrw);
          advance(cur.rrw);
          continue;
        }
        u32 n = cur.rrw - gs.xfer_x;
        if (n > (length - i) / 4) n = (length - i) / 4;
        u32 x = cur.dsax + gs.xfer_x;
        u64 differ = 0;
        auto word_at = [&](u32 xs) -> u32* {
          return v + ((row_base + (xs >> 6) * 2048 + line[xs & 63]) & (VRAM_WORDS - 1));
        };
        auto one = [&] {
          u32 w;
          std::memcpy(&w, bytes + i, 4);
          u32* to = word_at(x & 0x7FF);
          differ |= *to ^ w;
          *to = w;
          i += 4, ++x;
        };
        // A column pair (even, odd) is one aligned doubleword of a block, in either layout.
        auto pair = [&] {
          u64 w, old;
          std::memcpy(&w, bytes + i, 8);
          u32* to = word_at(x & 0x7FF);
          std::memcpy(&old, to, 8);
          differ |= old ^ w;
          std::memcpy(to, &w, 8);
          i += 8, x += 2;
        };
        u32 k = 0;
        if ((x & 1) && n) one(), ++k;  // to an even column, where pairs begin
        for (; (x & 7) && k + 2 <= n; k += 2) pair();
        // Eight columns at a time from a multiple of eight: four pairs, four words apart in one
        // block.
        __m128i changed = _mm_setzero_si128();
        for (; k + 8 <= n; k += 8, i += 32, x += 8) {
          u32* to = word_at(x & 0x7FF);
          const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
          const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16));
          __m128i* at[4];
          for (int p = 0; p < 4; ++p) at[p] = reinterpret_cast<__m128i*>(to + 4 * p);
          const __m128i old_lo = _mm_unpacklo_epi64(_mm_loadl_epi64(at[0]), _mm_loadl_epi64(at[1]));
          const __m128i old_hi = _mm_unpacklo_epi64(_mm_loadl_epi64(at[2]), _mm_loadl_epi64(at[3]));
          changed = _mm_or_si128(changed, _mm_xor_si128(lo, old_lo));
          changed = _mm_or_si128(changed, _mm_xor_si128(hi, old_hi));
          _mm_storel_epi64(at[0], lo);
          _mm_storel_epi64(at[1], _mm_unpackhi_epi64(lo, lo));
          _mm_storel_epi64(at[2], hi);
          _mm_storel_epi64(at[3], _mm_unpackhi_epi64(hi, hi));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) != 0xFFFF) differ = 1;
        for (; k + 2 <= n; k += 2) pair();
        if (k < n) one();
        if (differ) count_change();
        advance(n);
      }
      return;
    }
    case PSMCT24:
    case PSMZ24:
      for (; i < length && gs.xfer_active; ++i) {
        gs.xfer_acc[gs.xfer_acc_n++] = bytes[i];
        if (gs.xfer_acc_n == 3) {
          gs.xfer_acc_n = 0;
          gs_xfer_pixel(u32(gs.xfer_acc[0]) | u32(gs.xfer_acc[1]) << 8 | u32(gs.xfer_acc[2]) << 16);
        }
      }
      return;
    case PSMCT16:
    case PSMCT16S:
    case PSMZ16:
    case PSMZ16S:
      for (; i + 2 <= length && gs.xfer_active; i += 2) gs_xfer_pixel(u32(bytes[i]) | u32(bytes[i + 1]) << 8);
      return;
    case PSMT8: {
      if (gpu_scatter_recording) {  // pixel by pixel, each byte's word also sent to the GPU
        for (; i < length && gs.xfer_active; ++i) gs_xfer_pixel(bytes[i]);
        return;
      }
      // Bytes, a row run at a time, as the 32-bit words above.
      u8* v = reinterpret_cast<u8*>(vram_base());
      const u32 pages_per_row = (cur.dbw + 1) >> 1;  // 128-pixel pages
      while (gs.xfer_active && i < length) {
        const u32 y = (cur.dsay + gs.xfer_row) & 0x7FF;
        const u32 row_base = cur.dbp * 256 + (y >> 6) * pages_per_row * 8192;
        const u16* line = vram_page_offset[VL_T8] + ((y & 63) << 7);
        u32 n = cur.rrw - gs.xfer_x;
        if (n > length - i) n = length - i;
        u32 x = cur.dsax + gs.xfer_x;
        u32 differ = 0;
        auto byte_at = [&](u32 xs) -> u8* {
          return v + ((row_base + (xs >> 7) * 8192 + line[xs & 127]) & (VRAM_BYTES - 1));
        };
        auto one = [&] {
          u8* to = byte_at(x & 0x7FF);
          differ |= u32(*to ^ bytes[i]);
          *to = bytes[i];
          ++i, ++x;
        };
        // A column pair (even, odd) lies four bytes apart within a block.
        auto pair = [&] {
          u8* to = byte_at(x & 0x7FF);
          differ |= u32(to[0] ^ bytes[i]) | u32(to[4] ^ bytes[i + 1]);
          to[0] = bytes[i];
          to[4] = bytes[i + 1];
          i += 2, x += 2;
        };
        u32 k = 0;
        if ((x & 1) && n) one(), ++k;  // to an even column, where pairs begin
        for (; (x & 15) && k + 2 <= n; k += 2) pair();
        if (k + 16 <= n) {
          // Sixteen columns at a time from a multiple of sixteen: shuffled into the four
          // quadwords of their column of one block, and blended with what the others hold.
          const VramT8Run& run = vram_t8_runs[y & 7];
          const auto mask = [](const u8* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); };
          const __m128i pick0 = mask(run.pick[0]), pick1 = mask(run.pick[1]),
                        pick2 = mask(run.pick[2]), pick3 = mask(run.pick[3]), take = mask(run.take);
          __m128i changed = _mm_setzero_si128();
          for (; k + 16 <= n; k += 16, i += 16, x += 16) {
            const u32 xs = x & 0x7FF;
            u8* column = v + ((row_base + (xs >> 7) * 8192 + (line[xs & 127] & ~63u)) & (VRAM_BYTES - 1));
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const auto put = [&](u8* to, __m128i pick) {
              __m128i* at = reinterpret_cast<__m128i*>(to);
              const __m128i old = _mm_loadu_si128(at);
              const __m128i now = _mm_blendv_epi8(old, _mm_shuffle_epi8(in, pick), take);
              changed = _mm_or_si128(changed, _mm_xor_si128(old, now));
              _mm_storeu_si128(at, now);
            };
            put(column, pick0), put(column + 16, pick1), put(column + 32, pick2), put(column + 48, pick3);
          }
          if (!_mm_testz_si128(changed, changed)) differ = 1;
        }
        for (; k + 2 <= n; k += 2) pair();
        if (k < n) one();
        if (differ) count_change();
        advance(n);
      }
      return;
    }
    case PSMT8H:
      for (; i < length && gs.xfer_active; ++i) gs_xfer_pixel(bytes[i]);
      return;
    case PSMT4:
    case PSMT4HL:
    case PSMT4HH:
      for (; i < length && gs.xfer_active; ++i) {
        gs_xfer_pixel(bytes[i] & 0xF);
        gs_xfer_pixel(bytes[i] >> 4);
      }
      return;
    default:
      return;  // unsupported format: the data is dropped
  }
  for (; i + 4 <= length && gs.xfer_active; i += 4) {  // 32-bit pixels one at a time
    u32 w;
    std::memcpy(&w, bytes + i, 4);
    gs_xfer_pixel(w);
  }
}

u64 clut_load(u64 tex0) {
  const u32 cld = u32(tex0 >> 61);
  const s32 cbp = s32((tex0 >> 37) & 0x3FFF);
  switch (cld) {
    case 1: break;
    case 2: gs.clut_cbp0 = cbp; break;
    case 3: gs.clut_cbp1 = cbp; break;
    case 4:
      if (cbp == gs.clut_cbp0) return 0;
      gs.clut_cbp0 = cbp;
      break;
    case 5:
      if (cbp == gs.clut_cbp1) return 0;
      gs.clut_cbp1 = cbp;
      break;
    default:
      return 0;
  }
  // The CLUT may have been drawn by queued primitives, and primitives that read a texture from
  // VRAM read the CLUT buffers while they are drawn. With the GPU rasterizer the batch is drawn
  // only when it writes the CLUT's pages (primitives keep their own CLUT copies), and the CLUT's
  // pages come back from the GPU when it holds them, unless the GPU copies the entries into a
  // palette of its own: the CLUT buffers then keep what they hold (so that a later load's hash
  // still tells what it changes), and the contents count as new.
  if (gs_renderer.load(std::memory_order_relaxed) == 1) {
    if (gpu_clut_load_prepare(tex0)) {
      ++clut_generation;
      return clut_hash;
    }
  } else {
    const VramSpan e = clut_span(tex0);
    gs_batch_wait_writes(e.lo, e.hi);
    gs_batch_wait_clut();
  }
  return clut_read(tex0);
}

VramSpan clut_span(u64 tex0) {
  const u32 psm = u32((tex0 >> 20) & 0x3F), cbp = u32((tex0 >> 37) & 0x3FFF);
  const u32 cpsm = u32((tex0 >> 51) & 0xF), csm = u32((tex0 >> 55) & 1);
  const u32 n = (psm == PSMT8 || psm == PSMT8H) ? 256 : 16;
  const u32 fmt = cpsm < 2 ? PSMCT32 : cpsm == 2 ? PSMCT16 : PSMCT16S;  // as clut_read reads it
  if (csm) {  // a row of entries from column COU x 16 of row COV
    const u32 cbw = u32(gs.texclut & 0x3F), cou = u32((gs.texclut >> 6) & 0x3F),
              cov = u32((gs.texclut >> 12) & 0x3FF);
    return psm_area_span(fmt, cbp, cbw, cou * 16 + n - 1, cov);
  }
  return n == 256 ? psm_area_span(fmt, cbp, 1, 15, 15) : psm_area_span(fmt, cbp, 1, 7, 1);
}

u64 clut_read(u64 tex0) {
  const s32 cbp = s32((tex0 >> 37) & 0x3FFF);
  const u32 psm = u32((tex0 >> 20) & 0x3F);
  const u32 n = (psm == PSMT8 || psm == PSMT8H) ? 256 : 16;
  const u32 cpsm = u32((tex0 >> 51) & 0xF);
  const bool c32 = cpsm < 2;
  const u32 fmt16 = cpsm == 2 ? PSMCT16 : PSMCT16S;
  const u32 csm = u32((tex0 >> 55) & 1), csa = u32((tex0 >> 56) & 0x1F);
  const u32 cbw = u32(gs.texclut & 0x3F), cou = u32((gs.texclut >> 6) & 0x3F),
            cov = u32((gs.texclut >> 12) & 0x3FF);
  // Each entry's pixel read through the address of its format (what vram_read does, without
  // its choice of format per entry).
  const u32* v = g_vram ? g_vram : vram_base();
  const u16* v16 = reinterpret_cast<const u16*>(v);
  const VramLayout layout16 = vram_format(fmt16).layout;
  auto load = [&](auto pixel) {
    u32 x, y, bw;
    if (c32) {
      u32* to = gs.clut32 + (n == 256 ? 0 : (csa & 15) * 16);
      for (u32 i = 0; i < n; ++i) {
        pixel(i, x, y, bw);
        to[i] = v[vram_addr32(u32(cbp), bw, x, y)];
      }
    } else {
      u16* to = gs.clut16 + (n == 256 ? 0 : csa * 16);
      for (u32 i = 0; i < n; ++i) {
        pixel(i, x, y, bw);
        to[i] = v16[vram_addr16(u32(cbp), bw, x, y, layout16)];
      }
    }
  };
  if (csm) {
    load([&](u32 i, u32& x, u32& y, u32& bw) { x = cou * 16 + i, y = cov, bw = cbw; });
  } else {
    load([n](u32 i, u32& x, u32& y, u32& bw) {
      clut_csm1_pixel(i, n, x, y);
      bw = 1;
    });
  }

  const u64 h = clut_buffers_hash();
  if (h != clut_hash) {
    clut_hash = h;
    ++clut_generation;
  }
  return h;
}

u64 clut_buffers_hash() {
  return fnv1a(gs.clut16, sizeof gs.clut16, fnv1a(gs.clut32, sizeof gs.clut32, 0x14650FB0739D0383ull));
}

