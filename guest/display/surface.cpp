// The Surface record: made at run time for render targets and palettes, or laid out once after
// a resource load, which turns the stored data offsets into pointers. A laid-out Surface is not
// resident in GS memory: the GS memory manager assigns its GS addresses when a texture use
// acquires it. A stored Surface comes from a file: it is laid out only when everything its
// layout writes lies in the bytes that came with it.
#include <algorithm>

#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace surface_detail {

constexpr u32 PALETTE_BYTES_256 = 1024, PALETTE_BYTES_16 = 64;

// Palette bytes per palette of a format: 0 when it has none.
u32 surface_palette_bytes(s32 format) {
  if (format == SURFACE_FMT_IDX8 || format == SURFACE_FMT_IDX8_PAL256) return PALETTE_BYTES_256;
  if (format == SURFACE_FMT_IDX4) return PALETTE_BYTES_16;
  return 0;
}

// Zeroed header with the magic bytes and version.
void surface_header_clear(u32 s) {
  for (u32 i = 0; i < SURFACE_HEADER_BYTES; i += 4) mem_store32(s + i, 0);
  mem_store8(s + SURFACE_MAGIC0, SURFACE_MAGIC0_VALUE);
  mem_store8(s + SURFACE_MAGIC1, SURFACE_MAGIC1_VALUE);
  mem_store16(s + SURFACE_VERSION, SURFACE_VERSION_VALUE);
}

// The compiler's float to unsigned conversion: through 2^31 for the upper half.
u32 surface_f32_to_u32(f32 v) {
  constexpr f32 TWO_POW_31 = 2147483648.0f;
  if (v >= TWO_POW_31) return u32(fpu_cvt_w(fpu_sub(v, TWO_POW_31))) | 0x80000000u;
  return u32(fpu_cvt_w(v));
}

void surface_layout_at(GuestContext& c, u32 s, u32 depth);

void surface_layout_planes(GuestContext& c, u32 s, u32 depth) {
  for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i) {
    const u32 word = s + SURFACE_PLANES + 4 * i;
    mem_store32(word, mem_load32(word) + s);
  }
  if (depth >= SURFACE_PLANE_NESTING) {
    static host::DiagLimit limit(10);
    if (limit.take())
      host::diag("[surface] three-plane image at 0x%08x nested deeper than %u levels: its planes "
                 "are not laid out\n",
                 s, SURFACE_PLANE_NESTING);
    return;
  }
  for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i)
    surface_layout_at(c, mem_load32(s + SURFACE_PLANES + 4 * i), depth + 1);
}

void surface_layout_at(GuestContext& c, u32 s, u32 depth) {
  const s32 format = s32(mem_load32(s + SURFACE_FORMAT));
  if (surface_format_is_planar(format)) surface_layout_planes(c, s, depth);
  const u32 p = surface_palette_bytes(format);
  const u32 palettes = mem_load8(s + SURFACE_PALETTE_COUNT);
  const u32 q = (palettes & 1) != 0 && p == PALETTE_BYTES_16 ? 64 : 0;
  const u32 levels = mem_load8(s + SURFACE_LEVEL_COUNT);
  // Level 0's stored offset is 0: only data not relocated yet moves.
  if (mem_load32(s + SURFACE_LEVEL_DATA) == 0) {
    const u32 base = s + SURFACE_HEADER_BYTES + p * palettes + q;
    for (u32 i = 0; i < levels; ++i) {
      const u32 word = s + SURFACE_LEVEL_DATA + 4 * i;
      mem_store32(word, mem_load32(word) + base);
    }
  }
  for (u32 i = 0; i < levels; ++i)
    mem_store32(s + SURFACE_LEVEL_GS_ADDR + 4 * i, SURFACE_NOT_RESIDENT);
  mem_store32(s + SURFACE_PALETTE_DATA, p != 0 && palettes != 0 ? s + SURFACE_HEADER_BYTES : 0);
  mem_store32(s + SURFACE_PALETTE_GS_ADDR, SURFACE_NOT_RESIDENT);
  u32 w = mem_load16(s + SURFACE_WIDTH);
  const bool even = format == SURFACE_FMT_IDX8 || format == SURFACE_FMT_IDX4;
  for (u32 i = 0; i < levels; ++i) {
    u8 tbw = u8((w + 63) >> 6);
    if (even) tbw = u8((tbw + 1) & ~1u);
    mem_store8(s + SURFACE_LEVEL_TBW + i, tbw);
    w >>= 1;
  }
}

}  // namespace surface_detail

void surface_init(GuestContext& c, u32 s, u32 levels, u32 width, u32 height, s32 format) {
  using namespace surface_detail;
  surface_header_clear(s);
  const f32 texels = fpu_cvt_s(s32(width * height));
  mem_store32(s + SURFACE_IMAGE_BYTES,
              surface_f32_to_u32(fpu_mul(texels, mem_loadf(SURFACE_TEXEL_BYTES_TABLE +
                                                           4 * u32(format)))));
  mem_store16(s + SURFACE_WIDTH, u16(width));
  mem_store16(s + SURFACE_HEIGHT, u16(height));
  mem_store32(s + SURFACE_FORMAT, u32(format));
  mem_store32(s + SURFACE_WORD_16, 1);
  mem_store32(s + SURFACE_WORD_20, 1);
  mem_store32(s + SURFACE_WORD_24, 0);
  mem_store8(s + SURFACE_LEVEL_COUNT, u8(levels));
  const bool indexed8 = mem_loadf(SURFACE_INDEX_BYTES_TABLE + 4 * u32(format)) == 1.0f;
  mem_store8(s + SURFACE_PALETTE_COUNT, indexed8 ? 1 : 0);
  mem_store8(s + SURFACE_BYTE_30, 0);
  mem_store32(s + SURFACE_LEVEL_DATA, 0);
  mem_store32(s + SURFACE_LEVEL_GS_ADDR, SURFACE_NOT_RESIDENT);
  mem_store32(s + SURFACE_STORED_FORMAT, u32(format));
  mem_store32(s + SURFACE_PALETTE_GS_ADDR, SURFACE_NOT_RESIDENT);
  mem_store32(s + SURFACE_WORD_100, 1);
  surface_layout(c, s);
}
GUEST_FUNCTION(surface_init, 0x1cfd30)

void SurfaceCheck::keep(u64 at, u64 bytes) { writes_.trusted(at, bytes); }

void SurfaceCheck::writes(u64 at, u64 bytes) { writes_.writes(at, bytes); }

bool SurfaceCheck::add(u32 s) { return why_ == nullptr && visit(s, 0); }

bool SurfaceCheck::inside(u64 at, u64 bytes) const {
  return at >= lo_ && at + bytes <= hi_ && at <= 0xffffffffu && mem_region_left(u32(at)) >= bytes;
}

u32 SurfaceCheck::trusted(u64 at, u32 bytes) {
  writes_.trusted(at, bytes);
  const u32 a = u32(at);
  return bytes == 1 ? mem_load8(a) : bytes == 2 ? mem_load16(a) : mem_load32(a);
}

// As surface_layout walks it. A plain Surface laid out again writes what it wrote before; a
// three-plane image laid out again would move its planes twice.
bool SurfaceCheck::visit(u64 s, u32 depth) {
  if (!inside(s, SURFACE_HEADER_BYTES)) return fail("its header does not lie in its bytes");
  const bool planar = surface_format_is_planar(s32(trusted(s + SURFACE_FORMAT, 4)));
  if (planar && !inside(s, SURFACE_HEADER_BYTES + 4 * SURFACE_PLANE_COUNT))
    return fail("its plane words do not lie in its bytes");
  if (std::find(seen_.begin(), seen_.end(), s) != seen_.end())
    return planar ? fail("a three-plane image is laid out twice") : true;
  seen_.push_back(s);
  if (trusted(s + SURFACE_LEVEL_COUNT, 1) > SURFACE_MAX_LEVELS) return fail("more than 7 levels");
  trusted(s + SURFACE_PALETTE_COUNT, 1);
  trusted(s + SURFACE_WIDTH, 2);
  // The level, palette and buffer-width words.
  writes(s + SURFACE_LEVEL_DATA, SURFACE_HEADER_BYTES - SURFACE_LEVEL_DATA);
  if (!planar) return true;
  writes(s + SURFACE_PLANES, 4 * SURFACE_PLANE_COUNT);
  if (depth >= SURFACE_PLANE_NESTING) return true;
  for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i) {
    const u32 offset = mem_load32(u32(s) + SURFACE_PLANES + 4 * i);
    const u64 plane = forward_ ? s + offset : u64(u32(s) + offset);
    if (!visit(plane, depth + 1)) return false;
  }
  return true;
}

bool SurfaceCheck::settled() {
  if (why_ != nullptr) return false;
  u64 at = 0;
  switch (writes_.settle(&at)) {
    case WriteCheck::Fault::OVERLAP: return fail("two records overlap");
    case WriteCheck::Fault::TRUSTED_WRITTEN: return fail("a layout writes what is read");
    case WriteCheck::Fault::NONE: return true;
  }
  return true;
}

bool surface_layout_checked(GuestContext& c, u32 s) {
  // A resource's Surface is held to its resource, from itself on; any other to its memory region.
  u32 bytes = 0;
  const bool noted = res_bytes_noted(s, &bytes);
  if (!noted) bytes = mem_region_left(s);
  SurfaceCheck check(noted ? s : 0, u64(s) + bytes, noted);
  const char* why = s == 0 ? "no Surface" : nullptr;
  if (why == nullptr && !(check.add(s) && check.settled())) why = check.why();
  if (why != nullptr) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[surface] Surface at %08x refused (%u bytes): %s\n", s, bytes, why);
    return false;
  }
  surface_detail::surface_layout_at(c, s, 0);
  return true;
}

void surface_layout(GuestContext& c, u32 s) { surface_layout_checked(c, s); }
GUEST_FUNCTION(surface_layout, 0x1cec40)

u32 surface_data_ptr(GuestContext&, u32 s, s32 n) {
  const u32 palette = mem_load32(s + SURFACE_PALETTE_DATA);
  const s32 format = s32(mem_load32(s + SURFACE_FORMAT));
  const s32 texels = s32(u32(mem_load16(s + SURFACE_WIDTH)) * mem_load16(s + SURFACE_HEIGHT));
  if (n == 0) return palette;
  if (format == SURFACE_FMT_IDX8) return palette + u32(n * (texels + 1024));
  if (format == SURFACE_FMT_IDX4) return palette + u32(n * (texels / 2 + 128));
  return palette;
}
GUEST_FUNCTION(surface_data_ptr, 0x1cee90)

void surface_init_clut(GuestContext& c, u32 s, u32 colours, s32 format, u32 palette) {
  using namespace surface_detail;
  surface_header_clear(s);
  mem_store32(s + SURFACE_IMAGE_BYTES, 0);
  mem_store16(s + SURFACE_WIDTH, 0);
  mem_store16(s + SURFACE_HEIGHT, 0);
  mem_store32(s + SURFACE_FORMAT, u32(format));
  mem_store32(s + SURFACE_WORD_16, 1);
  mem_store32(s + SURFACE_WORD_20, 1);
  mem_store32(s + SURFACE_WORD_24, 1);
  mem_store8(s + SURFACE_LEVEL_COUNT, 0);
  mem_store8(s + SURFACE_PALETTE_COUNT, 1);
  mem_store8(s + SURFACE_BYTE_30, 0);
  mem_store32(s + SURFACE_LEVEL_DATA, 0);
  mem_store32(s + SURFACE_LEVEL_GS_ADDR, SURFACE_NOT_RESIDENT);
  mem_store32(s + SURFACE_STORED_FORMAT, u32(format));
  mem_store32(s + SURFACE_PALETTE_GS_ADDR, SURFACE_NOT_RESIDENT);
  mem_store32(s + SURFACE_PALETTE_DATA, palette);
  if (format == SURFACE_FMT_IDX8) {
    // Reordered into a buffer on the stack first, so the colours may be the palette itself.
    GuestFrame frame(c, PALETTE_BYTES_256);
    const u32 buffer = frame.at(0);
    surface_swizzle_clut256(c, buffer, colours);
    alignas(16) u8 q[16];
    for (u32 i = 0; i < PALETTE_BYTES_256; i += 16) {
      mem_load128(q, (buffer + i) & ~15u);
      mem_store128((palette + i) & ~15u, q);
    }
  }
  mem_store32(s + SURFACE_WORD_100, 1);
}
GUEST_FUNCTION(surface_init_clut, 0x1cfeb0)

}  // namespace guest
