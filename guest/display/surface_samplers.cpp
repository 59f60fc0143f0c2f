// Texel samplers of a Surface in main memory: the colour at normalised coordinates, one sampler
// per stored pixel format, for the world's hit-colour query. Indexed images uploaded in the
// 32-bit layout are found through the executable's position tables.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "runtime/core/fpu.h"
#include "runtime/host/diag.h"

namespace guest {
namespace surface_sampler_detail {

constexpr u32 SS_IDX8_TABLE_ENTRIES = 8192;

// Integer division and remainder as the R5900 gives them (no host trap).
s32 ss_div(s32 a, s32 b) {
  if (b == 0) return a >= 0 ? -1 : 1;
  if (b == -1) return s32(0u - u32(a));
  return a / b;
}
s32 ss_rem(s32 a, s32 b) {
  if (b == 0) return a;
  if (b == -1) return 0;
  return a % b;
}

struct SsTexel {
  s32 x, y;
};

s32 ss_width(u32 s) { return s32(mem_load16(s + SURFACE_WIDTH)); }
s32 ss_height(u32 s) { return s32(mem_load16(s + SURFACE_HEIGHT)); }
u32 ss_data(u32 s) { return mem_load32(s + SURFACE_LEVEL_DATA); }

// Whether `bytes` at `offset` of level 0's image (width x height texels of `bits` bits) lie in
// it. A Surface whose image lives only in GS memory has no data word (0): nothing of it is read
// in main memory, and no texel position past the image reads the records behind it. Such a
// texel samples as white, with one line.
u64 ss_image_bytes(u32 s, u32 bits) {
  return (u64(ss_width(s)) * u64(ss_height(s)) * bits + 7) / 8;
}
bool ss_outside(u32 s, s64 offset, u32 bits) {
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[surface] texel at %+lld of Surface 0x%08x lies outside its image (data 0x%08x, "
               "%llu bytes): sampled as white\n",
               (long long)offset, s, ss_data(s), (unsigned long long)ss_image_bytes(s, bits));
  return false;
}
bool ss_inside(u32 s, s64 offset, u32 bytes, u32 bits) {
  if (ss_data(s) != 0 && offset >= 0 && u64(offset) + bytes <= ss_image_bytes(s, bits))
    return true;
  return ss_outside(s, offset, bits);
}
s64 ss_texel_offset(u32 s, SsTexel t, u32 bytes) {
  return (s64(t.x) + s64(t.y) * ss_width(s)) * bytes;
}

// Nearest texel with the half-texel pull toward the origin, clamped at 0 only.
SsTexel ss_position(u32 s, f32 u, f32 v) {
  f32 fx = fpu_mul(fpu_sub(f32(ss_width(s) - 1), 0.5f), u);
  f32 fy = fpu_mul(fpu_sub(f32(ss_height(s) - 1), 0.5f), v);
  if (0.0f > fx) fx = 0.0f;
  if (0.0f > fy) fy = 0.0f;
  return {fpu_cvt_w(fx), fpu_cvt_w(fy)};
}

// The palette of an indexed image: 0 for one laid out with no palettes, which has no colours to
// give (the sampler answers white).
u32 ss_palette(u32 s) {
  const u32 palette = mem_load32(s + SURFACE_PALETTE_DATA);
  if (palette == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[surface] indexed Surface 0x%08x has no palette: sampled as white\n", s);
  }
  return palette;
}

// Palette index of an 8-bit texel with bits 3 and 4 exchanged (CSM1 order).
u32 ss_csm1_index(u32 b) { return (b & ~0x18u) | (b & 8) << 1 | (b & 0x10) >> 1; }

}  // namespace surface_sampler_detail

void surface_remap_idx8(GuestContext&, u32 s, u32 px, u32 py) {
  using namespace surface_sampler_detail;
  const s32 width = ss_width(s);
  const s32 x = s32(mem_load32(px)), y = s32(mem_load32(py));
  const s32 index = width * ss_rem(y, 64) + x;
  // Beyond the table (images wider than 128 texels) the texel keeps its row-by-row position.
  if (index < 0 || u32(index) >= SS_IDX8_TABLE_ENTRIES) return;
  const s32 t = s16(mem_load16(SURFACE_IDX8_POSITIONS + 2 * u32(index)));
  mem_store32(px, u32(ss_rem(t, width)));
  mem_store32(py, u32(ss_div(y, 64) * 64 + ss_div(t, width)));
}
GUEST_FUNCTION(surface_remap_idx8, 0x1cfcb0)

u32 surface_sample_idx8(GuestContext& c, u32 s, f32 u, f32 v) {
  using namespace surface_sampler_detail;
  const u32 palette = ss_palette(s);
  if (palette == 0) return 0xffffffff;
  const s32 width = ss_width(s), height = ss_height(s);
  const SsTexel p = ss_position(s, u, v);
  const bool shaped = width >= 9 && height >= 9 &&
                      (height == width || height == ss_div(width, 2) || height == 2 * width);
  const bool remap =
      shaped && mem_load32(s + SURFACE_STORED_FORMAT) != mem_load32(s + SURFACE_FORMAT);
  const SsTexel candidates[4] = {{p.x, p.y}, {p.x, p.y + 1}, {p.x + 1, p.y}, {p.x + 1, p.y + 1}};
  u32 sum[4] = {0, 0, 0, 0};
  u32 n = 0;
  for (const SsTexel& t : candidates) {
    if (!(0 < t.x && t.x < width && 0 < t.y && t.y < height)) continue;
    s32 cx = t.x, cy = t.y;
    if (remap) {
      // The remap works on two words of the caller's frame.
      GuestFrame frame(c, 16);
      mem_store32(frame.at(0), u32(cx));
      mem_store32(frame.at(4), u32(cy));
      surface_remap_idx8(c, s, frame.at(0), frame.at(4));
      cx = s32(mem_load32(frame.at(0)));
      cy = s32(mem_load32(frame.at(4)));
    }
    const s64 at = s64(cy) * width + cx;
    if (!ss_inside(s, at, 1, 8)) return 0xffffffff;
    const u32 b = mem_load8(ss_data(s) + u32(at));
    const u32 colour = mem_load32(palette + 4 * ss_csm1_index(b));
    for (u32 k = 0; k < 4; ++k) sum[k] += (colour >> (8 * k)) & 0xff;
    ++n;
  }
  if (n == 0) return 0xffffffff;
  return (sum[3] / n) << 24 | (sum[2] / n) << 16 | (sum[1] / n) << 8 | sum[0] / n;
}
GUEST_FUNCTION(surface_sample_idx8, 0x1cef10)

u32 surface_sample_idx4(GuestContext&, u32 s, f32 u, f32 v) {
  using namespace surface_sampler_detail;
  const u32 palette = ss_palette(s);
  if (palette == 0) return 0xffffffff;
  const s32 width = ss_width(s), height = ss_height(s);
  const s32 x = fpu_cvt_w(fpu_mul(f32(width - 1), u));
  const s32 y = fpu_cvt_w(fpu_mul(f32(height - 1), v));
  const bool linear = mem_load32(s + SURFACE_STORED_FORMAT) == mem_load32(s + SURFACE_FORMAT) ||
                      width < 9 || height < 9 ||
                      (height != width && height != ss_div(width, 2) && width <= 64);
  u32 texel;
  if (x < 0 || y < 0) {
    ss_outside(s, s64(x) + s64(width) * y, 4);
    return 0xffffffff;
  }
  if (linear) {
    const s64 at = (s64(x) + s64(width) * y) >> 1;
    if (!ss_inside(s, at, 1, 4)) return 0xffffffff;
    const u32 b = mem_load8(ss_data(s) + u32(at));
    texel = (x & 1) != 0 ? b >> 4 : b & 0xf;
  } else {
    const u32 pos = mem_load16(SURFACE_IDX4_POSITIONS +
                               2 * u32(ss_rem(y, 128) * 128 + ss_rem(x, 128)));
    const s32 row = s32((pos >> 8) & 0x3f);
    const s64 at = (s64(row) + s64(ss_div(y, 128)) * 32) * (2 * s64(width)) +
                   s64(ss_div(x, 128)) * 256 + s32(pos & 0xff);
    if (!ss_inside(s, at, 1, 4)) return 0xffffffff;
    const u32 b = mem_load8(ss_data(s) + u32(at));
    texel = (pos & 0x4000) != 0 ? b >> 4 : b & 0xf;
  }
  return mem_load32(palette + 4 * texel);
}
GUEST_FUNCTION(surface_sample_idx4, 0x1cf970)

u32 surface_sample_rgb24(GuestContext&, u32 s, f32 u, f32 v) {
  using namespace surface_sampler_detail;
  const s64 at = ss_texel_offset(s, ss_position(s, u, v), 3);
  if (!ss_inside(s, at, 3, 24)) return 0xffffffff;
  const u32 p = ss_data(s) + u32(at);
  return u32(mem_load8(p)) | u32(mem_load8(p + 1)) << 8 | u32(mem_load8(p + 2)) << 16 |
         0xff000000u;
}
GUEST_FUNCTION(surface_sample_rgb24, 0x1cfb30)

u32 surface_sample_rgba32(GuestContext&, u32 s, f32 u, f32 v) {
  using namespace surface_sampler_detail;
  const s64 at = ss_texel_offset(s, ss_position(s, u, v), 4);
  if (!ss_inside(s, at, 4, 32)) return 0xffffffff;
  const u32 p = ss_data(s) + u32(at);
  return u32(mem_load8(p)) | u32(mem_load8(p + 1)) << 8 | u32(mem_load8(p + 2)) << 16 |
         u32(mem_load8(p + 3)) << 24;
}
GUEST_FUNCTION(surface_sample_rgba32, 0x1cfbf0)

}  // namespace guest
