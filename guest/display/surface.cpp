// The Surface record: made at run time for render targets and palettes, or laid out once after
// a resource load, which turns the stored data offsets into pointers. A laid-out Surface is not
// resident in GS memory: the GS memory manager assigns its GS addresses when a texture use
// acquires it. A stored Surface comes from a file: it is laid out only when everything its
// layout writes, and for a resource's what texture uses then read of it (its palettes and the
// texels of its levels), lies in the bytes that came with it.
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

// Where the levels' data starts after the header: past the palettes, and for 16-colour palettes
// of an odd count 64 bytes of padding.
u32 surface_levels_after(s32 format, u32 palettes) {
  const u32 p = surface_palette_bytes(format);
  return p * palettes + ((palettes & 1) != 0 && p == PALETTE_BYTES_16 ? 64 : 0);
}

// How far image n's palette and data lie past image 0's (formats 4 and 6 store several images,
// each its palette then its pixels), as the console's 32-bit arithmetic wraps it.
s64 surface_image_offset(u32 s, s32 n) {
  const s32 format = s32(mem_load32(s + SURFACE_FORMAT));
  const s64 texels = s32(u32(mem_load16(s + SURFACE_WIDTH)) * mem_load16(s + SURFACE_HEIGHT));
  if (format == SURFACE_FMT_IDX8) return n * (texels + 1024);
  if (format == SURFACE_FMT_IDX4) return n * (texels / 2 + 128);
  return 0;
}

// The images texture uses may ask for: the frame its byte names and, while it counts two frames
// or more, each frame its animation steps it to (the byte wraps at 256).
u32 surface_images(u32 s) {
  constexpr u32 FRAME_BYTE_VALUES = 256;
  const u32 count = mem_load32(s + SURFACE_FRAME_COUNT), frame = mem_load8(s + SURFACE_FRAME);
  if (count < 2) return frame + 1;
  return frame < count && count <= FRAME_BYTE_VALUES ? count : FRAME_BYTE_VALUES;
}

// Zeroed header with the magic bytes and version.
void surface_header_clear(u32 s) {
  for (u32 i = 0; i < SURFACE_HEADER_BYTES; i += 4) mem_store32(s + i, 0);
  mem_store8(s + SURFACE_MAGIC0, SURFACE_MAGIC0_VALUE);
  mem_store8(s + SURFACE_MAGIC1, SURFACE_MAGIC1_VALUE);
  mem_store16(s + SURFACE_VERSION, SURFACE_VERSION_VALUE);
}

// The compiler's unsigned conversions to and from single precision: through 2^31 for the upper
// half.
u32 surface_f32_to_u32(f32 v) {
  constexpr f32 TWO_POW_31 = 2147483648.0f;
  if (v >= TWO_POW_31) return u32(fpu_cvt_w(fpu_sub(v, TWO_POW_31))) | 0x80000000u;
  return u32(fpu_cvt_w(v));
}
f32 surface_u32_to_f32(u32 v) {
  if (s32(v) >= 0) return fpu_cvt_s(s32(v));
  const f32 half = fpu_cvt_s(s32((v >> 1) | (v & 1)));
  return fpu_add(half, half);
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
  const u32 levels = mem_load8(s + SURFACE_LEVEL_COUNT);
  // Level 0's stored offset is 0: only data not relocated yet moves.
  if (mem_load32(s + SURFACE_LEVEL_DATA) == 0) {
    const u32 base = s + SURFACE_HEADER_BYTES + surface_levels_after(format, palettes);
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

SurfaceLevels::SurfaceLevels(u32 s)
    : format(s32(mem_load32(s + SURFACE_FORMAT))),
      stored(s32(mem_load32(s + SURFACE_STORED_FORMAT))),
      same(format == stored),
      texel_bytes(mem_loadf(SURFACE_TEXEL_BYTES_TABLE + 4 * u32(stored))),
      index_bytes(mem_loadf(SURFACE_INDEX_BYTES_TABLE + 4 * u32(format))),
      w(mem_load16(s + SURFACE_WIDTH)),
      h(mem_load16(s + SURFACE_HEIGHT)) {
  if (!same && index_bytes == 0.5f) {
    w >>= 1;
    h >>= 2;
  } else if (!same && index_bytes == 1.0f) {
    w >>= 1;
    h >>= 1;
  }
}

u32 SurfaceLevels::bytes() const {
  using namespace surface_detail;
  return surface_f32_to_u32(fpu_mul(surface_u32_to_f32(w * h), texel_bytes));
}

u32 SurfaceLevels::stride(u32 bytes) const {
  using surface_detail::PALETTE_BYTES_256;
  if (format == SURFACE_FMT_IDX8) return bytes + PALETTE_BYTES_256;
  if (format == SURFACE_FMT_IDX4) return bytes + 128;
  return bytes;
}

const char* surface_data_outside(u32 s, u64 lo, u64 hi, bool plane) {
  using namespace surface_detail;
  const s32 format = s32(mem_load32(s + SURFACE_FORMAT));
  if ((!plane && surface_format_is_planar(format)) || format == SURFACE_FMT_IN_GS) return nullptr;
  const u32 stored = mem_load32(s + SURFACE_STORED_FORMAT);
  // The upload reads the tables' rows of both formats.
  if (u32(format) >= SURFACE_FORMATS || stored >= SURFACE_FORMATS)
    return "its format is none of the format tables'";
  const u64 images = surface_images(s);
  const u64 data = u64(s) + SURFACE_HEADER_BYTES;
  const u32 p = surface_palette_bytes(format), palettes = mem_load8(s + SURFACE_PALETTE_COUNT);
  if (p != 0 && palettes != 0) {
    const s64 last = surface_image_offset(s, s32(images - 1));
    if (last < 0 || data + u64(last) + u64(p) * palettes > hi)
      return "its palettes do not lie in its bytes";
  }
  // Data already laid out keeps its addresses; else the levels' offsets count from past the
  // palettes.
  const bool relocated = mem_load32(s + SURFACE_LEVEL_DATA) != 0;
  const u64 base = data + surface_levels_after(format, palettes);
  SurfaceLevels level(s);
  for (u32 i = 0; i < mem_load8(s + SURFACE_LEVEL_COUNT); ++i, level.next()) {
    const u32 bytes = level.bytes();
    if (bytes == 0) continue;
    const u64 word = mem_load32(s + SURFACE_LEVEL_DATA + 4 * i);
    const u64 at = relocated ? word : base + word;
    if (at < lo || at + (images - 1) * level.stride(bytes) + bytes > hi)
      return "a level's texels do not lie in its bytes";
  }
  return nullptr;
}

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

// The page at address 0 is no one's: no Surface or plane lies there, through any view of RAM,
// whatever holds it.
bool SurfaceCheck::inside(u64 at, u64 bytes) const {
  return at >= lo_ && at + bytes <= hi_ && at <= 0xffffffffu && !mem_null_page(u32(at)) &&
         mem_region_left(u32(at)) >= bytes;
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
  // What texture uses read of a file's Surface (settled() holds it to its bytes): a plain image's
  // palettes and levels, and a plane's levels whatever its format; the height sizes them.
  if (forward_ && (!planar || depth > 0)) {
    trusted(s + SURFACE_HEIGHT, 2);
    uploaded_.push_back({u32(s), depth > 0});
  }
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
    case WriteCheck::Fault::NONE: break;
  }
  // A file's texels and palettes, as the words that place them stay.
  for (const auto& [s, plane] : uploaded_)
    if (const char* outside = surface_data_outside(s, lo_, hi_, plane)) return fail(outside);
  return true;
}

namespace surface_detail {

// Why surface_layout refuses the Surface at s, or nullptr; `*bytes` what it is held to: a
// resource's Surface to its resource, from itself on, any other to its memory region.
const char* surface_refusal(u32 s, u32* bytes) {
  const bool noted = res_bytes_noted(s, bytes);
  if (!noted) *bytes = mem_region_left(s);
  if (s == 0) return "no Surface";
  SurfaceCheck check(noted ? s : 0, u64(s) + *bytes, noted);
  return check.add(s) && check.settled() ? nullptr : check.why();
}

}  // namespace surface_detail

const char* surface_layout_refusal(u32 s) {
  u32 bytes = 0;
  return surface_detail::surface_refusal(s, &bytes);
}

bool surface_layout_checked(GuestContext& c, u32 s) {
  u32 bytes = 0;
  if (const char* why = surface_detail::surface_refusal(s, &bytes)) {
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
  return mem_load32(s + SURFACE_PALETTE_DATA) + u32(surface_detail::surface_image_offset(s, n));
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
