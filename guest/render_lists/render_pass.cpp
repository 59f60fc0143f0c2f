// The render-pass module's shared state and set-up (the radial falloff texture of the light
// spots, the current view, the light program variant) and the light-spot pass: batches of the
// lit type queued per light while the frame is filed, then drawn again once per light with the
// falloff texture through the VU1 call table.
#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/oslib/oslib.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "runtime/core/jump_cases.h"
#include "runtime/host/diag.h"

namespace guest {
namespace render_pass_detail {

constexpr u32 SPOT_FORMAT = 1;
constexpr u32 UNCACHED = 0x20000000;
constexpr u32 RPASS_LIGHT_DRAW_END = 0x1edfa0;  // the function after rpass_light_draw
// Call-table selectors of the two light programs, by light program variant.
constexpr u32 SELECTOR_ONE = 1, SELECTOR_ONE_ALT = 37, SELECTOR_TWO = 3, SELECTOR_TWO_ALT = 38;

// The falloff value of texel (x, y): (1 - d)^2 x 128 with d the distance from the centre,
// normalised to the half size and kept in 0..1.
u8 rp_spot_texel(u32 x, u32 y) {
  const f32 v = fpu_mul(fpu_div(fpu_sub(fpu_cvt_s(s32(y)), 63.5f), 127.0f), 2.0f);
  const f32 u = fpu_mul(fpu_div(fpu_sub(fpu_cvt_s(s32(x)), 63.5f), 127.0f), 2.0f);
  const f32 q = fpu_add(fpu_mul(u, u), fpu_add(fpu_mul(v, v), 0.0f));
  f32 d = fpu_sqrt(q);
  d = fpu_min(fpu_max(d, 0.0f), 1.0f);
  const f32 r = fpu_sub(1.0f, d);
  return u8(fpu_cvt_w(fpu_mul(fpu_mul(r, r), 128.0f)));
}

// A quadword of four floats.
void rp_store_vec(u32 at, f32 x, f32 y, f32 z, f32 w) {
  mem_storef(at, x);
  mem_storef(at + 4, y);
  mem_storef(at + 8, z);
  mem_storef(at + 12, w);
}
void rp_copy(u32 dst, u32 src, u32 bytes) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(dst + i, mem_load32(src + i));
}

}  // namespace render_pass_detail

using namespace render_pass_detail;

void rpass_init(GuestContext& c) {
  mem_store32(RPASS_LIGHT_POOL_USED, 0);
  for (u32 i = 0; i < 64; ++i) mem_store32(RPASS_LIGHT_LISTS + 4 * i, 0);
  u32 levels = 0;
  for (u32 s = RPASS_SPOT_SIZE; s >= 8; s >>= 1) ++levels;
  const u32 t = RPASS_SPOT_SURFACE;
  mem_store8(t + SURFACE_MAGIC0, SURFACE_MAGIC0_VALUE);
  mem_store8(t + SURFACE_MAGIC1, SURFACE_MAGIC1_VALUE);
  mem_store16(t + SURFACE_VERSION, SURFACE_VERSION_VALUE);
  const f32 texel_bytes = mem_loadf(SURFACE_TEXEL_BYTES_TABLE + 4 * SPOT_FORMAT);
  const u32 bytes = u32(fpu_cvt_w(fpu_mul(16384.0f, texel_bytes)));
  mem_store32(t + SURFACE_IMAGE_BYTES, bytes);
  mem_store16(t + SURFACE_WIDTH, RPASS_SPOT_SIZE);
  mem_store16(t + SURFACE_HEIGHT, RPASS_SPOT_SIZE);
  mem_store32(t + SURFACE_FORMAT, SPOT_FORMAT);
  mem_store32(t + SURFACE_WORD_16, 3);
  mem_store32(t + SURFACE_WORD_20, 1);
  mem_store32(t + SURFACE_WORD_24, 1);
  mem_store8(t + SURFACE_LEVEL_COUNT, u8(levels));
  mem_store8(t + SURFACE_PALETTE_COUNT, 0);
  mem_store8(t + SURFACE_BYTE_30, 0);
  const u32 image = heap_alloc_aligned(c, bytes, 128);
  mem_store32(t + SURFACE_LEVEL_DATA, image);
  mem_store32(t + SURFACE_LEVEL_GS_ADDR, 0xffffffff);
  mem_store32(t + SURFACE_PALETTE_GS_ADDR, 0xffffffff);
  mem_store32(t + SURFACE_STORED_FORMAT, SPOT_FORMAT);
  mem_store32(t + SURFACE_PALETTE_DATA, 0xffffffff);
  mem_store32(t + 124, 0x00010001);
  // Without an image (the heap had no room) the Surface keeps level data 0: laid out, it would
  // take the bytes after its header for its texels. Nothing uploads or binds it then.
  if (image != 0) surface_layout(c, t);
  kcall_flush_cache(c, 0);
  if (image == 0) {
    static host::DiagLimit limit(1);
    if (limit.take())
      host::diag("[draw] no room on the heap for the light-spot texture (%u bytes): light spots "
                 "are not drawn\n", bytes);
  } else {
    for (u32 y = 0; y < RPASS_SPOT_SIZE; ++y, guest_back_edge(c, 0x1ed850))
      for (u32 x = 0; x < RPASS_SPOT_SIZE; ++x) {
        const u8 value = rp_spot_texel(x, y);
        const u32 at = (image | UNCACHED) + 3 * RPASS_SPOT_SIZE * y + 3 * x;
        mem_store8(at, value);
        mem_store8(at + 1, value);
        mem_store8(at + 2, value);
      }
  }
  mem_store8(RPASS_LIGHT_MODE, 0);
}
GUEST_FUNCTION(rpass_init, 0x1ed850)

void rpass_set_view(GuestContext&, u32 view) { mem_store32(RPASS_VIEW, view); }
GUEST_FUNCTION(rpass_set_view, 0x1edbc0)

void rpass_set_light_mode(GuestContext&, u32 mode) { mem_store8(RPASS_LIGHT_MODE, u8(mode)); }
GUEST_FUNCTION(rpass_set_light_mode, 0x1edfa0)

void rpass_light_queue(GuestContext&, u32 data, u32 qwords, u32 mask, u32 flags, u32 matrix) {
  const u32 view = mem_load32(RPASS_VIEW);
  const u32 block = RPASS_LIGHT_LISTS + RPASS_LIGHT_LIST_BLOCK * mem_load32(view + VIEW_PASS);
  for (u32 i = 0; i < LIGHT_COUNT; ++i) {
    if ((mask >> i & 1) == 0) continue;
    const u32 used = mem_load32(RPASS_LIGHT_POOL_USED);
    // The pool's 1024 records end where its count and lists begin: more are dropped.
    if (used >= RPASS_LIGHT_POOL_MAX) return;
    const u32 r = RPASS_LIGHT_POOL + LDR_BYTES * used;
    mem_store32(RPASS_LIGHT_POOL_USED, used + 1);
    mem_store32(r + LDR_NEXT, mem_load32(block + 4 * i));
    mem_store16(r + LDR_FLAGS, u16(flags));
    mem_store16(r + LDR_QWORDS, u16(qwords));
    mem_store32(r + LDR_DATA, data);
    mem_store32(r + LDR_MATRIX, matrix);
    mem_store32(block + 4 * i, r);
    mem_store32(r + LDR_VIEW, view);
  }
}
GUEST_FUNCTION(rpass_light_queue, 0x1edbd0)

bool rpass_spot_ready() { return mem_load32(RPASS_SPOT_SURFACE + SURFACE_LEVEL_DATA) != 0; }

void rpass_light_draw(GuestContext& c) {
  if (mem_load32(RPASS_LIGHT_POOL_USED) == 0) return;
  const u32 p = mem_load32(DTYPE_PASS);
  const u32 block = RPASS_LIGHT_LISTS + RPASS_LIGHT_LIST_BLOCK * p;
  // The pass's lists are emptied, and the pool after the second pass, whether drawn or not.
  const auto done = [&] {
    for (u32 i = 0; i < LIGHT_COUNT; ++i) mem_store32(block + 4 * i, 0);
    if (p == 1) mem_store32(RPASS_LIGHT_POOL_USED, 0);
  };
  // Without the falloff texture the spots have nothing to draw with.
  if (!rpass_spot_ready()) {
    done();
    return;
  }
  render_tex_acquire(c, RPASS_SPOT_SURFACE, 0, 1, 1, 0);
  texstate_set_tfx(c, 0);
  render_tex_bind(c, RPASS_SPOT_SURFACE, 0, 0);
  GuestFrame frame(c, 128);
  const u32 lw = frame.at(0), colour = frame.at(16), pos_copy = frame.at(32),
            colour_copy = frame.at(48), a = frame.at(64);
  s32 selector = -1;  // none until a light's kind chooses one
  for (u32 i = 0; i < LIGHT_COUNT; ++i, guest_back_edge(c, 0x1edc80)) {
    u32 r = mem_load32(block + 4 * i);
    if (r == 0) continue;
    const u32 e = light_entry(c, s32(i));
    rp_store_vec(lw, mem_loadf(e + LE_POSITION), mem_loadf(e + LE_POSITION + 4),
                 mem_loadf(e + LE_POSITION + 8), 1.0f);
    for (u32 k = 0; k < 4; ++k)
      mem_storef(colour + 4 * k, fpu_mul(mem_loadf(e + LE_COLOUR + 4 * k), 255.0f));
    const f32 range = mem_loadf(e + LE_RADIUS);
    const auto upload = [&](u32 position) {
      rp_copy(pos_copy, position, 16);
      rp_copy(colour_copy, colour, 16);
      draw_vu1_upload_vec_pair(c, pos_copy, colour_copy, range);
    };
    upload(lw);
    const u32 kind = mem_load32(e + LE_KIND);
    if (kind < RPASS_LIGHT_KINDS) {
      const bool alt = mem_load8(RPASS_LIGHT_MODE) != 0;
      switch (jump_case_rank(RPASS_LIGHT_KIND_TABLE, RPASS_LIGHT_KINDS, kind, 0x1edc80,
                           RPASS_LIGHT_DRAW_END)) {
        case 0: selector = s32(alt ? SELECTOR_ONE_ALT : SELECTOR_ONE); break;
        case 1: selector = s32(alt ? SELECTOR_TWO_ALT : SELECTOR_TWO); break;
        default: break;
      }
    }
    bool world = true;
    for (; r != 0; r = mem_load32(r + LDR_NEXT), guest_back_edge(c, 0x1edc80)) {
      const u32 matrix = mem_load32(r + LDR_MATRIX), view = mem_load32(r + LDR_VIEW);
      if (matrix != 0) {
        rp_copy(a, matrix, 64);
        mat4_invert_rigid(c, a);
        mat4_translate(c, a, mem_loadf(lw), mem_loadf(lw + 4), mem_loadf(lw + 8));
        const u32 lo = frame.at(112);
        rp_store_vec(lo, mem_loadf(a + 48), mem_loadf(a + 52), mem_loadf(a + 56), 1.0f);
        upload(lo);
        draw_vu1_upload_matrix2(c, view, matrix);
        world = true;
      } else if (world) {
        draw_vu1_upload_matrix3(c, view);
        upload(lw);
        world = false;
      }
      // A kind without a program draws with the last light's; the first light of a pass has none.
      if (selector >= 0)
        draw_vu1_call_table(c, selector, mem_load32(r + LDR_DATA), u32(mem_load16(r + LDR_QWORDS)),
                            s32(s16(mem_load16(r + LDR_FLAGS))));
    }
  }
  render_tex_release_a(c, RPASS_SPOT_SURFACE);
  done();
}
GUEST_FUNCTION(rpass_light_draw, 0x1edc80)

}  // namespace guest
