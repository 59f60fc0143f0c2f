// Texel decoding and the decoded-texture cache.
#include "runtime/gs/texture.h"

#include <tmmintrin.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "runtime/host/env.h"

std::atomic<u64> tex_cache_uses{0}, tex_cache_decodes{0};

namespace gs_tex {

TexCacheEntry cache[TEX_CACHE_ENTRIES];
u64 use_clock = 0;
// The primitives of one draw sample the same texture.
TexCacheEntry* last_used = nullptr;

inline bool matches(const TexCacheEntry& e, u64 key, const GsDrawCtx& ctx, u32 texa_key, u32 gen) {
  return e.texels && e.key == key && e.tw == ctx.tw && e.th == ctx.th && e.texa_key == texa_key &&
         e.clut_gen == gen;
}

// The key of an image no look-up may find (real keys leave the top bits clear).
constexpr u64 kDeadKey = ~u64(0);
// Texels an entry's buffer holds at least (128 x 128).
constexpr u64 kMinTexels = 0x4000;

// Whether decode_rows writes the texture's rows in whole aligned quadwords (a run of a block row
// at a time), so that it can stream them.
inline bool decodes_in_runs(const GsDrawCtx& ctx) {
  return (ctx.tpsm == PSMCT32 && ctx.tw >= 8) ||
         (ctx.tpsm == PSMT8 && ctx.cpsm < 2 && ctx.tw >= 16);
}

// Four texels at out (16-byte aligned when streamed).
template <bool Stream>
inline void put4(u32* out, __m128i v) {
  if constexpr (Stream)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out), v);
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

// Rows y0..y1-1 of the texture's texels into out, row by row. 32-bit textures and 8-bit ones
// with a 32-bit CLUT go a row at a time, the row's page line looked up once (what tex_texel
// reads, without its per-texel address work); every other format texel by texel. Stream: the
// runs' texels go out with streaming stores (decodes_in_runs holds, out is 16-byte aligned).
template <bool Stream = false>
void decode_rows(const GsDrawCtx& ctx, u32* out, u32 y0, u32 y1) {
  const u32 tw = u32(ctx.tw), bp = ctx.tbp0, bw = ctx.tbw;
  const u32* words = vram_base();
  if (ctx.tpsm == PSMCT32) {
    for (u32 y = y0; y < y1; ++y) {
      const u32 row = bp * 64 + (y >> 5) * bw * 2048;
      const u16* line = vram_page_offset[VL_CT32] + ((y & 31) << 6);
      if (tw == 1) {
        *out++ = words[(row + line[0]) & (VRAM_WORDS - 1)];
        continue;
      }
      auto at = [&](u32 x) {
        return words + ((row + (x >> 6) * 2048 + line[x & 63]) & (VRAM_WORDS - 1));
      };
      if (tw < 8) {
        // A column pair (even, odd) is one aligned doubleword of a block.
        for (u32 x = 0; x < tw; x += 2, out += 2) std::memcpy(out, at(x), 8);
        continue;
      }
      // Eight columns at a time: four pairs, four words apart in one block.
      for (u32 x = 0; x < tw; x += 8, out += 8) {
        const u32* from = at(x);
        auto pair = [from](int k) {
          return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k));
        };
        put4<Stream>(out, _mm_unpacklo_epi64(pair(0), pair(4)));
        put4<Stream>(out + 4, _mm_unpacklo_epi64(pair(8), pair(12)));
      }
    }
    return;
  }
  if (ctx.tpsm == PSMT8 && ctx.cpsm < 2) {
    const u8* bytes = reinterpret_cast<const u8*>(words);
    const u32 pages_per_row = (bw + 1) >> 1;  // 128-texel pages
    for (u32 y = y0; y < y1; ++y) {
      const u32 row = bp * 256 + (y >> 6) * pages_per_row * 8192;
      const u16* line = vram_page_offset[VL_T8] + ((y & 63) << 7);
      if (tw == 1) {
        *out++ = gs.clut32[bytes[(row + line[0]) & (VRAM_BYTES - 1)]];
        continue;
      }
      auto at = [&](u32 x) {
        return bytes + ((row + (x >> 7) * 8192 + line[x & 127]) & (VRAM_BYTES - 1));
      };
      if (tw < 16) {
        // A column pair (even, odd) lies four bytes apart within a block.
        for (u32 x = 0; x < tw; x += 2, out += 2) {
          const u8* from = at(x);
          out[0] = gs.clut32[from[0]];
          out[1] = gs.clut32[from[4]];
        }
        continue;
      }
      // Sixteen columns at a time: the four quadwords of the run's 64-byte column of its block,
      // each shuffled to the columns it holds, merged into the run's sixteen indices.
      const VramT8Run& run = vram_t8_runs[y & 7];
      const auto mask = [](const u8* m) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
      };
      const __m128i gather0 = mask(run.gather[0]), gather1 = mask(run.gather[1]),
                    gather2 = mask(run.gather[2]), gather3 = mask(run.gather[3]);
      for (u32 x = 0; x < tw; x += 16, out += 16) {
        const __m128i* column = reinterpret_cast<const __m128i*>(
            bytes + ((row + (x >> 7) * 8192 + (line[x & 127] & ~63u)) & (VRAM_BYTES - 1)));
        const auto quad = [column](int q) { return _mm_loadu_si128(column + q); };
        alignas(16) u8 index[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(quad(0), gather0),
                                                  _mm_shuffle_epi8(quad(1), gather1)),
                                     _mm_or_si128(_mm_shuffle_epi8(quad(2), gather2),
                                                  _mm_shuffle_epi8(quad(3), gather3))));
        if constexpr (Stream) {
          for (int k = 0; k < 16; k += 4) {
            auto texel = [&](int j) { return s32(gs.clut32[index[k + j]]); };
            put4<true>(out + k, _mm_setr_epi32(texel(0), texel(1), texel(2), texel(3)));
          }
        } else {
#pragma GCC unroll 16
          for (int k = 0; k < 16; ++k) out[k] = gs.clut32[index[k]];
        }
      }
    }
    return;
  }
  GsDrawCtx plain = ctx;
  plain.tex = nullptr;
  for (u32 y = y0; y < y1; ++y)
    for (s32 x = 0; x < ctx.tw; ++x) *out++ = tex_texel(plain, x, s32(y));
}

// Texels decoded at a time into the staging rows (in the first level of cache).
constexpr u32 kStagingTexels = 2048;

// The texture's texels into out. With a team, the texels are streamed into the buffer: the
// buffer's lines were last read by the team, from other processors' caches, and an ordinary
// store waits for those copies to go (doubling the decode's time). Runs of a block row are
// streamed as they are decoded; other rows go through staging rows. The fence orders the
// streamed texels before the hand-over of the batches that sample them. Alone, the GS thread
// draws the image itself, and ordinary stores leave it in its cache.
void decode(const GsDrawCtx& ctx, u32* out) {
  const u32 tw = u32(ctx.tw), th = u32(ctx.th);
  const bool team = raster_threads() >= 2 && !(reinterpret_cast<uintptr_t>(out) & 15);
  if (team && decodes_in_runs(ctx)) {
    decode_rows<true>(ctx, out, 0, th);
    _mm_sfence();
    return;
  }
  if (!team || tw < 4 || tw > kStagingTexels) {
    decode_rows(ctx, out, 0, th);
    return;
  }
  alignas(64) static u32 staging[kStagingTexels];
  const u32 rows = kStagingTexels / tw;
  for (u32 y = 0; y < th; y += rows) {
    const u32 end = y + rows < th ? y + rows : th;
    decode_rows(ctx, staging, y, end);
    const __m128i* from = reinterpret_cast<const __m128i*>(staging);
    __m128i* to = reinterpret_cast<__m128i*>(out + size_t(y) * tw);
    const u32 quads = (end - y) * tw / 4;  // tw is a power of two of at least 4
    for (u32 i = 0; i < quads; ++i) _mm_stream_si128(to + i, _mm_load_si128(from + i));
  }
  _mm_sfence();
}

// The entry a new image goes to: the least recently used one that no queued batch samples (an
// empty one first), else the least recently used one once the batches that sample it are drawn.
TexCacheEntry* entry_to_reuse() {
  const u64 drawn = raster_batches_drawn();
  TexCacheEntry* lru = nullptr;
  TexCacheEntry* unused = nullptr;
  for (TexCacheEntry& e : cache) {
    if (!lru || e.stamp < lru->stamp) lru = &e;
    if ((!e.texels || e.last_batch <= drawn) && (!unused || e.stamp < unused->stamp)) unused = &e;
  }
  if (unused) return unused;
  gs_batch_wait_drawn(lru->last_batch);
  return lru;
}

inline bool indexed(u32 psm) {
  return psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
}

}  // namespace gs_tex

using namespace gs_tex;

u32 tex_texel(const GsDrawCtx& ctx, s32 xs, s32 ys) {
  return tex_decode(ctx, vram_read(ctx.tpsm, ctx.tbp0, ctx.tbw, u32(xs), u32(ys)));
}

void tex_cache_reset() {
  raster_drain();  // queued batches sample the images freed here
  for (TexCacheEntry& e : cache) {
    std::free(e.texels);
    e = TexCacheEntry{};
  }
  use_clock = 0;
  last_used = nullptr;
  tex_cache_uses.store(0);
  tex_cache_decodes.store(0);
}

const TexCacheEntry* tex_cache_get(const GsDrawCtx& ctx) {
  static const bool disabled = host::env_set("PS2_NOTEXCACHE");
  if (disabled || u64(ctx.tw) * u64(ctx.th) > TEX_CACHE_MAX_TEXELS) return nullptr;

  const u32 psm = ctx.tpsm;
  const bool idx = indexed(psm);
  // Sizes are powers of two up to 32768: their exponents key them in full.
  u64 key = u64(ctx.tbp0 & 0x3FFF) | u64(ctx.tbw & 0x3F) << 14 | u64(psm & 0x3F) << 20 |
            u64(std::countr_zero(u32(ctx.tw))) << 26 | u64(std::countr_zero(u32(ctx.th))) << 38;
  if (idx) key |= u64(ctx.cpsm & 0xF) << 50 | u64(ctx.csa) << 54;
  const bool uses_texa = psm == PSMCT24 || psm == PSMCT16 || psm == PSMCT16S || psm == PSMZ24 ||
                         psm == PSMZ16 || psm == PSMZ16S || (idx && ctx.cpsm > 1);
  const u32 texa_key = uses_texa ? u32(ctx.texa & 0xFF) | u32((ctx.texa >> 15) & 1) << 8 |
                                       u32((ctx.texa >> 32) & 0xFF) << 16
                                 : 0;
  const u32 gen = idx ? clut_generation : 0;

  // The pages of the texels (up to the page of its last column and row, past the buffer's width
  // in a later row of pages). Drawing into them still pending: handed over, so that a decode
  // waits for it.
  const VramSpan texels = psm_area_span(psm, ctx.tbp0, ctx.tbw, u32(ctx.tw - 1), u32(ctx.th - 1));
  const u32 first_page = texels.lo >> 5;
  const u32 end_page = (texels.hi + 31) >> 5 < VRAM_PAGES ? (texels.hi + 31) >> 5 : VRAM_PAGES;
  const u32 e_block = end_page * 32;
  for (int i = 0; i < dst_range_count; ++i)
    if (blocks_meet(texels.lo, e_block, dst_ranges[i].lo, dst_ranges[i].hi)) {
      gs_batch_submit();
      break;
    }

  TexCacheEntry* hit = nullptr;
  bool stale = false;
  // Entries' keys are unique, so the last one used is the only one that can match.
  if (last_used && matches(*last_used, key, ctx, texa_key, gen)) {
    hit = last_used;
  } else {
    for (TexCacheEntry& e : cache)
      if (matches(e, key, ctx, texa_key, gen)) {
        hit = &e;
        break;
      }
  }
  if (hit && u32(hit->write_gen) != vram_write_gen) {
    if (vram_pages_sum(hit->first_page, hit->end_page) != u32(hit->page_sum))
      stale = true;
    else
      hit->write_gen = s32(vram_write_gen);
  }
  TexCacheEntry* e = hit;
  if (!hit || stale) {
    // A stale image that queued primitives still sample is left to them, under a key that
    // matches nothing, and the texture decoded into another entry.
    if (!hit || hit->last_batch > raster_batches_drawn()) {
      if (hit) hit->key = kDeadKey;
      e = entry_to_reuse();
    }
    // The decode reads what queued batches draw.
    gs_batch_wait_writes(texels.lo, e_block);
    const u64 n = u64(ctx.tw) * u64(ctx.th);
    if (e->capacity < n) {
      std::free(e->texels);
      // Room for the common sizes at once, so that images of them take turns in the entries
      // without growing them, and the pages written once. One texel more: the rasterizer's
      // bilinear rows read texel pairs, the last one past the image (and then replaced).
      const u64 room = n > kMinTexels ? n : kMinTexels;
      e->texels = static_cast<u32*>(std::malloc((room + 1) * 4));
      if (!e->texels) std::abort();
      std::memset(e->texels, 0, (room + 1) * 4);
      e->capacity = room;
    }
    decode(ctx, e->texels);
    e->key = key;
    e->texa_key = texa_key;
    e->clut_gen = gen;
    e->tw = ctx.tw;
    e->th = ctx.th;
    e->first_page = first_page;
    e->end_page = end_page;
    e->page_sum = s32(vram_pages_sum(first_page, end_page));
    e->write_gen = s32(vram_write_gen);
    tex_cache_decodes.fetch_add(1, std::memory_order_relaxed);
  }
  e->last_batch = raster_batches_queued() + 1;  // the pending batch's number
  tex_cache_use(e);
  return e;
}

