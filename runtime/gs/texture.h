// Texture sampling: texel decoding in every storage format (CLUT, TEXA), the CLAMP wrap modes,
// bilinear filtering, and the cache of decoded textures that spares decoding per pixel.
#pragma once
#include <atomic>
#include <cmath>

#include "runtime/core/types.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs/vram.h"

// One decoded texture; an entry with no texels is empty. The team reads the image's size and
// texels while it draws; the GS thread writes the use marks at every look-up, so they are on a
// line of their own (alone with the size and texels, a worker's copy would be taken away each
// time).
struct alignas(64) TexCacheEntry {
  u32* texels;      // tw x th, row by row, and one spare texel after them
  s32 tw, th;
  u64 key;          // TBP0, TBW, TPSM, TW, TH, and CPSM/CSA for indexed formats
  u32 texa_key;     // TA0 | AEM << 8 | TA1 << 16 where the decoding uses TEXA, else 0
  u32 clut_gen;     // CLUT generation for indexed formats, else 0
  u32 first_page, end_page;
  s32 page_sum;     // page write counters over the extent when decoded
  u64 capacity;     // texels the buffer holds
  alignas(64) u64 last_batch;  // the last batch that samples it (its hand-over number)
  u64 stamp;        // use clock
  s32 write_gen;    // write generation at the last validation
};

constexpr int TEX_CACHE_ENTRIES = 64;
constexpr u32 TEX_CACHE_MAX_TEXELS = 0x40000;

// Look-ups that returned an image, and decodes (read by the frame statistics).
extern std::atomic<u64> tex_cache_uses, tex_cache_decodes;

// The decoded image of the draw state's texture, or none (at queue time, GS thread only). An
// image stays as it is until the batches that sample it are drawn.
const TexCacheEntry* tex_cache_get(const GsDrawCtx& ctx);
// Another use of the image tex_cache_get gave, for the same draw state in the same batch (inline:
// most primitives make one).
namespace gs_tex {
extern u64 use_clock;
extern TexCacheEntry* last_used;  // the entry returned last
}  // namespace gs_tex
// Counts n uses of entry e (primitives drawn with it).
[[gnu::always_inline]] inline void tex_cache_use(const TexCacheEntry* e, u32 n = 1) {
  // The entry used last holds the latest stamp already: another leaves the order as it is, and
  // would write, per primitive, the line the team reads the image's size and texels from.
  if (e != gs_tex::last_used) {
    TexCacheEntry* used = const_cast<TexCacheEntry*>(e);  // an entry of the cache's own table
    used->stamp = ++gs_tex::use_clock;
    gs_tex::last_used = used;
  }
  // The GS thread is the only writer: a plain store spares a locked add per primitive.
  tex_cache_uses.store(tex_cache_uses.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}
// Empties every entry once the queued batches are drawn (GS start-up, tests).
void tex_cache_reset();

// Texel at an integer coordinate, decoded from VRAM, no wrapping.
u32 tex_texel(const GsDrawCtx& ctx, s32 x, s32 y);

namespace gs_tex {
inline u32 clut8(const GsDrawCtx& ctx, u32 i) {
  return ctx.cpsm < 2 ? gs.clut32[i & 0xFF] : c16_to_32(ctx, gs.clut16[i & 0xFF]);
}
inline u32 clut4(const GsDrawCtx& ctx, u32 i) {
  return ctx.cpsm < 2 ? gs.clut32[(i & 15) + (ctx.csa & 15) * 16]
                      : c16_to_32(ctx, gs.clut16[((i & 15) + ctx.csa * 16) & 511]);
}
}  // namespace gs_tex

// The texel of a value stored in the texture's format (what vram_read gives: the whole word of
// the formats stored in words, the index of PSMT8 and PSMT4), through TEXA and the CLUT.
[[gnu::always_inline]] inline u32 tex_decode(const GsDrawCtx& ctx, u32 raw) {
  switch (ctx.tpsm) {
    case PSMCT32:
    case PSMZ32:
      return raw;
    case PSMCT24:
    case PSMZ24: {
      const u32 c = raw & 0xFFFFFF;
      if (((ctx.texa >> 15) & 1) && c == 0) return 0;
      return c | u32(ctx.texa & 0xFF) << 24;
    }
    case PSMCT16:
    case PSMCT16S:
    case PSMZ16:
    case PSMZ16S:
      return c16_to_32(ctx, raw);
    case PSMT8:
      return gs_tex::clut8(ctx, raw);
    case PSMT8H:
      return gs_tex::clut8(ctx, raw >> 24);
    case PSMT4:
      return gs_tex::clut4(ctx, raw);
    case PSMT4HL:
      return gs_tex::clut4(ctx, raw >> 24);
    case PSMT4HH:
      return gs_tex::clut4(ctx, raw >> 28);
    default:
      return 0xFFFF00FFu;
  }
}

namespace gs_tex {

// floor() into an int, saturated so that wild coordinates stay defined.
inline s32 floor_int(f32 v) {
  if (!(v > -1073741824.0f)) return v != v ? 0 : -1073741824;
  if (v >= 1073741824.0f) return 1073741824;
  return s32(std::floor(v));
}

// Bilinear weight 0..256 of coordinate a past texel x0; a huge or NaN coordinate gives a defined
// weight instead of an out-of-range float-to-int conversion.
inline u32 weight256(f32 a, s32 x0) {
  const f32 w = (a - f32(x0)) * 256.0f;
  return !(w > 0.0f) ? 0 : w >= 256.0f ? 256 : u32(w);
}

inline s32 wrap(s32 c, u32 mode, s32 n, s32 lo, s32 hi) {
  switch (mode) {
    case 0: return c & (n - 1);
    case 1: return c < 0 ? 0 : c > n - 1 ? n - 1 : c;
    case 2: return c < lo ? lo : c > hi ? hi : c;
    default: return hi | (c & lo);
  }
}

inline u32 fetch(const GsDrawCtx& ctx, s32 x, s32 y) {
  const TexCacheEntry* e = ctx.tex;
  if (e && u32(x) < u32(e->tw) && u32(y) < u32(e->th)) return e->texels[y * e->tw + x];
  return tex_texel(ctx, x, y);
}

// Two 8-bit channels per 32-bit lane pair: exact per-channel results of the weighted sums.
inline u32 bilerp(u32 t00, u32 t10, u32 t01, u32 t11, u32 fx, u32 fy) {
  const u32 m = 0x00FF00FFu, ix = 256 - fx, iy = 256 - fy;
  u32 tl = (((t00 & m) * ix + (t10 & m) * fx) >> 8) & m;
  u32 th = ((((t00 >> 8) & m) * ix + ((t10 >> 8) & m) * fx) >> 8) & m;
  u32 bl = (((t01 & m) * ix + (t11 & m) * fx) >> 8) & m;
  u32 bh = ((((t01 >> 8) & m) * ix + ((t11 >> 8) & m) * fx) >> 8) & m;
  u32 lo = ((tl * iy + bl * fy + 0x00800080u) >> 8) & m;
  u32 hi = ((th * iy + bh * fy + 0x00800080u) >> 8) & m;
  return lo | hi << 8;
}

}  // namespace gs_tex

// Texel at texel coordinate (u, v), filtered and wrapped by the draw state.
inline u32 tex_sample(const GsDrawCtx& ctx, f32 u, f32 v) {
  using namespace gs_tex;
  const s32 minu = s32(ctx.minu), maxu = s32(ctx.maxu), minv = s32(ctx.minv), maxv = s32(ctx.maxv);
  if (ctx.bilinear) {
    const f32 a = u - 0.5f, b = v - 0.5f;
    const s32 x0 = floor_int(a), y0 = floor_int(b);
    const s32 xa = wrap(x0, ctx.wms, ctx.tw, minu, maxu), xb = wrap(x0 + 1, ctx.wms, ctx.tw, minu, maxu);
    const s32 ya = wrap(y0, ctx.wmt, ctx.th, minv, maxv), yb = wrap(y0 + 1, ctx.wmt, ctx.th, minv, maxv);
    const u32 t00 = fetch(ctx, xa, ya), t10 = fetch(ctx, xb, ya);
    const u32 t01 = fetch(ctx, xa, yb), t11 = fetch(ctx, xb, yb);
    if (t00 == t10 && t00 == t01 && t00 == t11) return t00;
    return bilerp(t00, t10, t01, t11, weight256(a, x0), weight256(b, y0));
  }
  const s32 x = floor_int(u), y = floor_int(v);
  const TexCacheEntry* e = ctx.tex;
  // The decoded image's own sizes bound the index, whatever the draw state says.
  if (e && ctx.wms == 0 && ctx.wmt == 0)
    return e->texels[(y & (e->th - 1)) * e->tw + (x & (e->tw - 1))];
  if (!e && ctx.tpsm == PSMCT32 && ctx.wms < 2 && ctx.wmt < 2 && u32(x) < u32(ctx.tw) &&
      u32(y) < u32(ctx.th))
    return g_vram[vram_addr32(ctx.tbp0, ctx.tbw, u32(x), u32(y))];
  return fetch(ctx, wrap(x, ctx.wms, ctx.tw, minu, maxu), wrap(y, ctx.wmt, ctx.th, minv, maxv));
}
