// The capture cross-fade: the frame drawn so far is copied once into a buffer in main memory (two
// half-width images), then drawn over the following frames with a blend factor that falls from
// opaque to clear over the fade's duration. Start, step and reset drive its mode.
#include "guest/display/display.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render/render.h"

namespace guest {
namespace capture_fade_detail {

constexpr u32 FADE_PAGE_BYTES = 8192;  // one 64-pixel column page of a 32-bit frame
constexpr u32 FADE_STRIP = 64;
// Caps the strips drawn per half, so one half covers at most 127 * 64 = 8128 pixels across.
constexpr u32 FADE_MAX_STRIPS = 127;  // what the packet's room holds
constexpr u64 FADE_FAR_Z = 0xffffffffull << 32;

// The picture is split at width / 2, rounded down, and bytes is the size of one half at 4 bytes
// per pixel. A 640 x 448 frame gives half 320 and bytes 573440, so the capture buffer must hold
// 1146880 bytes.
struct Halves {
  u32 width, height, half, bytes;
};

Halves halves() {
  const u32 w = mem_load16(DISP_BACK + SURFACE_WIDTH), h = mem_load16(DISP_BACK + SURFACE_HEIGHT);
  return {w, h, w >> 1, (w >> 1) * h * 4};
}

// Screen positions are fixed point with 4 fraction bits in 16-bit fields: x = 64 is stored as
// 1024, and x = 4096 would wrap to 0. uv() does the same in 14 bits, so a texel coordinate wraps
// at 1024.
u64 xy(u32 x, u32 y) { return u64(16 * x & 0xffff) | u64(16 * y & 0xffff) << 16; }
u64 uv(u32 u, u32 v) { return u64(16 * u & 0x3fff) | u64(16 * v & 0x3fff) << 16; }

}  // namespace capture_fade_detail

void fxr_fade_capture(GuestContext& c) {
  using namespace capture_fade_detail;
  const u32 buffer = mem_load32(FXR_FADE_BUFFER);
  if (buffer == 0) return;  // no buffer set: nothing to capture into
  // The frame is ended and its packets waited for before the download, so that the picture read
  // back holds what was drawn so far.
  disp_frame_end(c);
  disp_wait_packets(c);
  disp_frame_begin(c);
  const Halves f = halves();
  const u32 gs = mem_load32(DISP_BACK + SURFACE_LEVEL_GS_ADDR);
  for (u32 k = 0; k < 2; ++k) {
    const u32 column = k * f.half;
    // The source address counts in 256-byte units. For half 320 the second half starts 5 pages in,
    // at 40960 bytes or 160 units; the division is exact when half is a multiple of 64.
    render_download_image(c, buffer + k * f.bytes, (gs + column / 64 * FADE_PAGE_BYTES) >> 8, 0,
                          0, 0, f.half, f.height, f.width);
  }
}
GUEST_FUNCTION(fxr_fade_capture, 0x271c90)

void fxr_fade_blit(GuestContext& c) {
  using namespace capture_fade_detail;
  const u32 buffer = mem_load32(FXR_FADE_BUFFER);
  if (buffer == 0) return;  // no captured picture to draw
  const Halves f = halves();
  surface_init(c, FXR_FADE_SURFACE, 1, f.half, f.height, 0);
  mem_store32(FXR_FADE_SURFACE + SURFACE_LEVEL_DATA, buffer);
  // Both state stacks are pushed here and popped and emitted again at the end, so callers get
  // their render and texture state back.
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_viewport(c, s32(f.width), s32(f.height), 3);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_blend_enable(c, 1);
  // The weight falls linearly and 128 stands for fully opaque: 0.5 s into a 2 s fade, 0.75 * 128
  // gives 96.
  const f32 left = fpu_sub(1.0f, fpu_div(mem_loadf(FXR_FADE_ELAPSED), mem_loadf(FXR_FADE_DURATION)));
  const u32 fix = u32(fpu_cvt_w(fpu_mul(left, 128.0f))) & 0xff;
  // As GS blend selectors these give (source - frame) * fix / 128 + frame.
  rstate_set_blend(c, 0, 1, 2, 1, fix);
  rstate_emit(c);
  const u32 strips = f.half / FADE_STRIP < FADE_MAX_STRIPS ? f.half / FADE_STRIP : FADE_MAX_STRIPS;
  u32 x = 0;
  for (u32 k = 0; k < 2; ++k) {
    // One surface header serves both halves, so its data address changes before each acquire, and
    // the texture is released before the next half.
    mem_store32(FXR_FADE_SURFACE + SURFACE_LEVEL_DATA, buffer + k * f.bytes);
    render_tex_acquire(c, FXR_FADE_SURFACE, 1, 3, 0, 0);
    render_tex_bind(c, FXR_FADE_SURFACE, 0, 0);
    texstate_set_tfx(c, 1);
    texstate_set_filter(c, 0, 0);
    texstate_emit(c);
    direct_pkt_open(c);
    // x runs on across both halves while u restarts at 0: with half 320, the second image begins
    // at x = 320.
    for (u32 j = 0; j < strips; ++j, x += FADE_STRIP) {
      const u32 u = FADE_STRIP * j;
      direct_pkt_ad(GSR_UV, uv(u, 0));
      // XYZ3 queues the first corner without a drawing kick; XYZ2 below queues the opposite corner
      // and draws the sprite. Each UV must precede its vertex.
      direct_pkt_ad(GSR_XYZ3, xy(x, 0) | FADE_FAR_Z);
      direct_pkt_ad(GSR_UV, uv(u + FADE_STRIP, f.height));
      direct_pkt_ad(GSR_XYZ2, xy(x + FADE_STRIP, f.height) | FADE_FAR_Z);
    }
    direct_pkt_close(c);
    render_tex_release_b(c, FXR_FADE_SURFACE);
  }
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
}
GUEST_FUNCTION(fxr_fade_blit, 0x271d80)

void fxr_fade_reset(GuestContext&) {
  // With the buffer at 0, capture and blit both return early, so a later fade shows nothing until
  // a buffer is set again.
  mem_store32(FXR_FADE_BUFFER, 0);
  mem_store32(FXR_FADE_MODE, FADE_IDLE);
  mem_store8(FXR_FADE_RESTART, 0);
}
GUEST_FUNCTION(fxr_fade_reset, 0x272310)

void fxr_fade_set_buffer(GuestContext&, u32 buffer) { mem_store32(FXR_FADE_BUFFER, buffer); }
GUEST_FUNCTION(fxr_fade_set_buffer, 0x272320)

void fxr_fade_draw(GuestContext& c) {
  const s32 mode = s32(mem_load32(FXR_FADE_MODE));
  if (mode == FADE_FADING)
    fxr_fade_blit(c);
  else if (mode == FADE_CAPTURE)
    fxr_fade_capture(c);
}
GUEST_FUNCTION(fxr_fade_draw, 0x272330)

void fxr_fade_start(GuestContext&, f32 duration) {
  mem_store8(FXR_FADE_RESTART, 0);
  mem_storef(FXR_FADE_DURATION, duration);
  mem_store32(FXR_FADE_MODE, FADE_ARMED);
}
GUEST_FUNCTION(fxr_fade_start, 0x2723a0)

void fxr_fade_step(GuestContext& c, f32 dt) {
  // A restart request reuses the stored duration. The start clears the flag, and the switch below
  // then moves ARMED on to CAPTURE in this same step.
  if (mem_load8(FXR_FADE_RESTART) != 0) fxr_fade_start(c, mem_loadf(FXR_FADE_DURATION));
  switch (s32(mem_load32(FXR_FADE_MODE))) {
    case FADE_FADING: {
      const f32 elapsed = fpu_add(mem_loadf(FXR_FADE_ELAPSED), dt);
      mem_storef(FXR_FADE_ELAPSED, elapsed);
      // The fade still runs when elapsed equals the duration. The negated comparison also ends it
      // when elapsed is NaN.
      if (!(elapsed <= mem_loadf(FXR_FADE_DURATION))) mem_store32(FXR_FADE_MODE, FADE_IDLE);
      break;
    }
    case FADE_CAPTURE:
      // Capture mode lasts one step, and elapsed starts at 0, so the first blit is fully opaque.
      mem_store32(FXR_FADE_MODE, FADE_FADING);
      mem_storef(FXR_FADE_ELAPSED, 0.0f);
      break;
    case FADE_ARMED:
      mem_store32(FXR_FADE_MODE, FADE_CAPTURE);
      break;
    default:
      break;
  }
}
GUEST_FUNCTION(fxr_fade_step, 0x2723c0)

}  // namespace guest
