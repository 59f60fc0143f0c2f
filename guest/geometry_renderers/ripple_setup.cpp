// Module j's start-up: the four 128 x 128 working Surfaces, the drop brush, the three palettes,
// the drop ring and the prebuilt register packets (the per-pass records, empty, and the two
// geometry blocks that never change); and the three routines through which a water batch uses
// the height field as its texture.
#include "guest/geometry_renderers/ripple_private.h"
#include "guest/math/math_approx.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace ripple_setup_detail {

using namespace ripple;

constexpr u32 J_SURFACE_ALIGN = 128, J_BRUSH_BYTES = 1152, J_BRUSH_PIXEL_BYTES = 1024;
constexpr s32 J_PALETTE_FORMAT = 10;
constexpr u32 J_PALETTE_BYTES = 1024, J_PALETTE_COUNT = 3;
constexpr s32 J_GATHER_QWORDS = 8, J_GATHER_SLOTS = 2, J_ACCUM_QWORDS = 73, J_ACCUM_SLOTS = 8,
              J_PAGE_QWORDS = 6, J_PAGE_SLOTS = 2, J_NEIGHBOUR_QWORDS = 34,
              J_PAGE_BLOCK_QWORDS = 386;
constexpr u32 J_PAGES = 8;
constexpr s32 J_DROPS_AT_START = 20;
constexpr f32 J_BRUSH_WEIGHT = 0.4f;     // 0x3ecccccd
constexpr f32 J_PALETTE_STEP = 127.5f;   // 0x42ff0000

// One pass of the brush: every pixel within the radius gains (1 - d^2 / r^2) x 0.4 x 127 in
// all four bytes, each byte the low 8 bits of the truncated sum.
void j_brush_pass(u32 pixels, f32 radius2) {
  for (u32 y = 0; y < J_BRUSH_PIXELS; ++y)
    for (u32 x = 0; x < J_BRUSH_PIXELS; ++x) {
      const f32 dx = fpu_cvt_s(s32(x) - 8), dy = fpu_cvt_s(s32(y) - 8);
      const f32 d2 = fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
      if (!(d2 <= radius2)) continue;
      const f32 f =
          fpu_mul(fpu_mul(fpu_sub(1.0f, fpu_div(d2, radius2)), J_BRUSH_WEIGHT), 127.0f);
      const u32 p = pixels + 4 * (J_BRUSH_PIXELS * y + x);
      for (u32 b = 0; b < 4; ++b)
        mem_store8(p + b, u8(fpu_cvt_w(fpu_add(fpu_cvt_s(s32(mem_load8(p + b))), f))));
    }
}

// A palette byte: the value truncated, its low 8 bits.
u8 j_palette_byte(f32 v) { return u8(geo_f32_to_u32(v)); }

// One sprite of a geometry block: UV and XYZ3 of the first corner, UV and XYZ2 of the second.
void j_sprite(GuestContext& c, u32 packet, u64 uv0, u64 xy0, u64 uv1, u64 xy1) {
  regpkt_add(c, packet, GSR_UV, uv0, 0, 0, 0);
  regpkt_add(c, packet, GSR_XYZ3, xy0, 0, 0, 0);
  regpkt_add(c, packet, GSR_UV, uv1, 0, 0, 0);
  regpkt_add(c, packet, GSR_XYZ2, xy1, 0, 0, 0);
}

// A 128 x 128 working Surface (or the brush) from the heap's top, laid out. With no room its
// static holds 0 and what needs it is left out (one line).
u32 j_surface(GuestContext& c, u32 holder, u32 bytes, u32 size, const char* name,
              const char* left_out) {
  const u32 s = heap_alloc_top(c, bytes, J_SURFACE_ALIGN);
  mem_store32(holder, s);
  if (s == 0) {
    static host::DiagLimit limit(5);
    if (limit.take())
      host::diag("[ripple] no room on the heap top for %s (%u bytes): %s\n", name, bytes,
                 left_out);
    return 0;
  }
  surface_init(c, s, 1, size, size, 0);
  surface_layout(c, s);
  return s;
}

}  // namespace ripple_setup_detail

void vu1draw_j_init(GuestContext& c) {
  using namespace ripple_setup_detail;
  // A block the heap cannot supply is left out and the set-up goes on: the water draws with
  // what it has.
  const struct {
    u32 holder;
    const char* name;
  } fields[] = {{J_SURF_A, "Surface A"}, {J_SURF_D, "Surface D"}, {J_SURF_C, "Surface C"},
                {J_SURF_B, "Surface B"}};
  for (const auto& f : fields)
    j_surface(c, f.holder, SURFACE_HEADER_BYTES, J_FIELD, f.name,
              f.holder == J_SURF_D ? "the height texture and the ripple steps are left out"
                                   : "the ripple steps are left out");
  const u32 brush = j_surface(c, J_BRUSH, J_BRUSH_BYTES, J_BRUSH_PIXELS, "the drop brush",
                              "drops are not drawn");
  if (brush != 0) {
    const u32 pixels = brush + SURFACE_HEADER_BYTES;
    for (u32 i = 0; i < J_BRUSH_PIXEL_BYTES; i += 4) mem_store32(pixels + i, 0);
    j_brush_pass(pixels, 64.0f);
    j_brush_pass(pixels, 16.0f);
  }
  vu1draw_j_build_palettes(c);
  vu1draw_j_build_geometry(c);
  vu1draw_j_init_packets(c);
  vu1draw_j_start_state(c);
}
GUEST_FUNCTION(vu1draw_j_init, 0x25de30)

void vu1draw_j_start_state(GuestContext&) {
  using namespace ripple_setup_detail;
  mem_store32(J_RING_HEAD, 0);
  mem_store32(J_RING_TAIL, 0);
  for (u32 i = 0; i < J_RING_SIZE; ++i) {
    const u32 d = J_DROPS + J_DROP_BYTES * i;
    mem_store32(d + WDROP_X, 0);
    mem_store32(d + WDROP_Y, 0);
    mem_store32(d + WDROP_AGE, 0);
  }
  mem_store32(J_BUFFER_INDEX, 0);
  mem_store32(J_DROPS_LEFT, u32(J_DROPS_AT_START));
  mem_store32(J_STEP_TIMER, 0);
  mem_store8(J_RESET_REQUEST, 1);
  mem_store32(J_CLOCK_SEEN, mem_load32(GEO_CLOCK_TIME));
}

void vu1draw_j_forget_level(GuestContext& c) {
  using namespace ripple_setup_detail;
  // The per-pass packets the level's steps built are emptied on the blocks they were given at
  // start-up, and both buffer indexes build theirs again at their next step.
  for (u32 x = 0; x < 2; ++x) {
    mem_store8(J_BUILD_FLAGS + x, 1);
    regpkt_empty(c, J_PK_GATHER + REGPKT_RECORD_BYTES * x);
    for (u32 r : J_PK_ACCUMULATE) regpkt_empty(c, r + REGPKT_RECORD_BYTES * x);
    for (u32 j = 0; j < J_PAGES; ++j) {
      const u32 at = J_PK_PAGES_STRIDE * x + REGPKT_RECORD_BYTES * j;
      regpkt_empty(c, J_PK_PAGES_D + at);
      regpkt_empty(c, J_PK_PAGES_C + at);
    }
  }
  // The drop timer and the drops' sizes are 0 at the machine's start.
  mem_store32(J_DROP_TIMER, 0);
  for (u32 i = 0; i < J_RING_SIZE; ++i)
    for (u32 at = 0; at < J_DROP_BYTES; at += 4) mem_store32(J_DROPS + J_DROP_BYTES * i + at, 0);
  vu1draw_j_start_state(c);
}

void vu1draw_j_build_palettes(GuestContext& c) {
  using namespace ripple_setup_detail;
  const f32 k = mem_loadf(J_PALETTE_SLOPE);
  const u32 table0 = J_PALETTE_COLOURS, table1 = table0 + J_PALETTE_BYTES,
            table2 = table1 + J_PALETTE_BYTES;
  for (u32 i = 0; i < 256; ++i) {
    const f32 fi = fpu_cvt_s(s32(i));
    const f32 angle = fpu_add(fpu_div(fpu_mul(fi, MATH_PI), J_PALETTE_STEP), MATH_HALF_PI);
    const f32 cw = fpu_add(0.5f, fpu_mul(0.5f, math_sin_approx(angle)));
    f32 w, v;
    if (i < 128) {
      w = fpu_sub(128.0f, fpu_mul(64.0f, cw));
      v = fpu_sub(128.0f, fpu_mul(k, fpu_cvt_s(128 - s32(i))));
    } else {
      w = fpu_add(128.0f, fpu_mul(64.0f, cw));
      v = fpu_add(128.0f, fpu_mul(k, fpu_cvt_s(s32(i) - 128)));
    }
    const u8 vb = j_palette_byte(v), wb = j_palette_byte(w);
    for (u32 b = 0; b < 4; ++b) mem_store8(table2 + 4 * i + b, vb);
    for (u32 b = 0; b < 4; ++b) mem_store8(table1 + 4 * i + b, wb);
    for (u32 b = 0; b < 4; ++b) mem_store8(table0 + 4 * i + b, u8(i));
    guest_back_edge(c, 0x25d8b0);
  }
  // The palette Surface keeps pointing at its colours (a palette format whose colours are not
  // reordered).
  for (u32 j = 0; j < J_PALETTE_COUNT; ++j) {
    const u32 colours = J_PALETTE_COLOURS + J_PALETTE_BYTES * j;
    surface_init_clut(c, J_PALETTE_P1 + SURFACE_HEADER_BYTES * j, colours, J_PALETTE_FORMAT,
                      colours);
  }
}
GUEST_FUNCTION(vu1draw_j_build_palettes, 0x25d8b0)

// Without Surface D (the heap had no room for it) the height texture is left out: the water
// batch keeps the texture state it has.
void vu1draw_j_bind_height_texture(GuestContext& c, u32 palette) {
  const u32 d = mem_load32(J_SURF_D);
  if (d != 0) texstate_bind_surface(c, d, PSM_T8H, palette, 1);
}
GUEST_FUNCTION(vu1draw_j_bind_height_texture, 0x25e550)

void vu1draw_j_refresh_height_texture(GuestContext& c) {
  using namespace ripple;
  const u32 d = mem_load32(J_SURF_D);
  if (d == 0) return;
  render_tex_acquire(c, d, TEX_POOL_PERSISTENT, 0, 0, 0);
  render_tex_acquire(c, J_PALETTE_P1, TEX_POOL_TRANSIENT, TEX_PART_PALETTE, 0, 0);
  vu1draw_j_store_unpack(c, d, 0, 0, s32(width(d)), s32(height(d)), 0);
  render_tex_release_a(c, J_PALETTE_P1);
}
GUEST_FUNCTION(vu1draw_j_refresh_height_texture, 0x25e570)

void vu1draw_j_release_height_texture(GuestContext& c) {
  const u32 d = mem_load32(J_SURF_D);
  if (d != 0) render_tex_release_b(c, d);
}
GUEST_FUNCTION(vu1draw_j_release_height_texture, 0x25e5e0)

void vu1draw_j_init_packets(GuestContext& c) {
  using namespace ripple_setup_detail;
  for (u32 x = 0; x < 2; ++x) {
    mem_store8(J_BUILD_FLAGS + x, 1);
    regpkt_init(c, J_PK_GATHER + REGPKT_RECORD_BYTES * x, J_GATHER_QWORDS, J_GATHER_SLOTS);
    for (u32 r : J_PK_ACCUMULATE)
      regpkt_init(c, r + REGPKT_RECORD_BYTES * x, J_ACCUM_QWORDS, J_ACCUM_SLOTS);
    for (u32 j = 0; j < J_PAGES; ++j) {
      const u32 at = J_PK_PAGES_STRIDE * x + REGPKT_RECORD_BYTES * j;
      regpkt_init(c, J_PK_PAGES_D + at, J_PAGE_QWORDS, J_PAGE_SLOTS);
      regpkt_init(c, J_PK_PAGES_C + at, J_PAGE_QWORDS, J_PAGE_SLOTS);
    }
  }
}
GUEST_FUNCTION(vu1draw_j_init_packets, 0x25d2c0)

void vu1draw_j_build_geometry(GuestContext& c) {
  using namespace ripple_setup_detail;
  // Neighbour block: per offset a full copy of the source shifted by it, in 64-pixel strips.
  regpkt_init(c, J_PK_NEIGHBOURS, J_NEIGHBOUR_QWORDS, 0);
  // Its sizes are D's and A's; without them no step runs that would send it.
  const u32 d = mem_load32(J_SURF_D), a = mem_load32(J_SURF_A);
  for (u32 e = 0; e < 4 && d != 0 && a != 0; ++e) {
    const u32 xe = mem_load32(J_NEIGHBOUR_OFFSETS + 8 * e);
    const u32 ye = mem_load32(J_NEIGHBOUR_OFFSETS + 8 * e + 4);
    const u32 w = width(d), hd = height(d), ha = height(a);
    // The block has room for the four copies of a 128-pixel-wide field.
    for (u32 k = 0; k < (w >> 6) && k < 2; ++k)
      j_sprite(c, J_PK_NEIGHBOURS, xy((xe + 64 * k) * 16 + 8, ye * 16 + 8), xy(64 * k * 16, 0),
               xy((xe + 64 * k + 64) * 16 + 8, (ye + hd) * 16 + 8),
               xy((64 * k + 64) * 16, ha * 16));
  }
  // Page block: one GS page of 32-bit pixels redrawn from the same page read as 8-bit texels.
  regpkt_init(c, J_PK_PAGE, J_PAGE_BLOCK_QWORDS, 0);
  for (u32 r = 0; r < 32; r += 2) {
    const bool wide = r % 4 == 0;
    const u32 sprites = wide ? 4 : 8, texels = wide ? 32 : 16, first = wide ? 8 : 4;
    const u32 span = wide ? 16 : 8, pixels = wide ? 16 : 8;
    for (u32 k = 0; k < sprites; ++k) {
      const u32 u0 = first + texels * k, x0 = pixels * k;
      j_sprite(c, J_PK_PAGE, xy(u0 * 16 + 8, 2 * r * 16 + 8), xy(x0 * 16, r * 16),
               xy((u0 + span) * 16 + 8, (2 * r + 2) * 16 + 8), xy((x0 + pixels) * 16, (r + 2) * 16));
    }
  }
}
GUEST_FUNCTION(vu1draw_j_build_geometry, 0x25d440)

}  // namespace guest
