// Movie frames: the decoder's due picture is decoded, copied into the frame buffer as 32-bit
// pixels and drawn as two textured sprites, the upper and the lower half of the picture.
#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/oslib/oslib.h"
#include "guest/render/render.h"
#include "runtime/core/memory.h"

namespace guest {

namespace movie_frames_impl {

// R = G = B = 128, A = 64: white at full alpha as the GS counts colour.
constexpr u32 SPRITE_COLOUR = 0x40808080;
constexpr u32 BLACK = 0xff000000;  // R 0, G 0, B 0, A 255

void put_corner(u32 at, s32 x, s32 y, u32 u, u32 v) {
  mem_store16(at + MC_X, u16(x));
  mem_store16(at + MC_Y, u16(y));
  mem_store32(at + MC_COLOUR, SPRITE_COLOUR);
  mem_store16(at + MC_U, u16(u));
  mem_store16(at + MC_V, u16(v));
}

void draw_half(GuestContext& c, u32 pixels, u32 corners, s32 x0, s32 y0, s32 x1, s32 y1) {
  const u32 surface = MOVIE_PLAYER + MP_SURFACE;
  mem_store32(surface + MOVIE_SURFACE_PIXELS, pixels);
  render_tex_acquire(c, surface, 1, 1, 0, 0);
  render_tex_bind(c, surface, 0, 0);
  const u32 width = mem_load32(MOVIE_PLAYER + MP_MOVIE_WIDTH);
  const u32 half = mem_load32(MOVIE_PLAYER + MP_HALF_HEIGHT);
  put_corner(corners, x0, y0, 0, 0);
  put_corner(corners + 16, x1, y1, width, half);
  movie_draw_sprite(c, surface, corners, corners + 16);
  render_tex_release_b(c, surface);
}

}  // namespace movie_frames_impl

s32 movie_decode_frame(GuestContext& c) {
  const u32 h = mem_load32(MOVIE_PLAYER + MP_HANDLE);
  if (h == 0) return MOVIE_FAILED;
  if (bink_should_wait(c, h) == 0) {
    u32 skipped;
    do {
      bink_decode_frame(c, h);
      skipped = 0;
      // Without a frame buffer (the heap top had no room) no picture is copied or drawn.
      const u32 frame_buffer = mem_load32(MOVIE_PLAYER + MP_FRAME_BUFFER);
      if (mem_load8(MOVIE_PLAYER + MP_SUPPRESS) == 0 && frame_buffer != 0) {
        const u32 buffer = frame_buffer | 0x20000000;
        const u32 width = mem_load32(MOVIE_PLAYER + MP_MOVIE_WIDTH);
        const u32 copied = bink_copy_frame(c, h, buffer, s32(width * 4),
                                           mem_load32(MOVIE_PLAYER + MP_HALF_HEIGHT), 0, 0, 3);
        if (copied == 0) {
          movie_draw_frame(c, s32(mem_load32(MOVIE_PLAYER + MP_X)),
                           s32(mem_load32(MOVIE_PLAYER + MP_Y)),
                           s32(mem_load32(MOVIE_PLAYER + MP_WIDTH)),
                           s32(mem_load32(MOVIE_PLAYER + MP_HEIGHT)));
        } else {
          skipped = 1;
        }
      }
      bink_advance_frame(c, h);
      guest_back_edge(c, 0x28ec60);
      // A copy the decoder refused makes the next picture decode at once, until the end.
    } while (skipped != 0 && mem_load32(h + BK_STOP) == 0 &&
             s32(mem_load32(h + BK_CURRENT)) < s32(mem_load32(h + BK_FRAMES)));
  }
  if (mem_load32(h + BK_STOP) != 0) return MOVIE_FAILED;
  return s32(mem_load32(h + BK_CURRENT)) < s32(mem_load32(h + BK_FRAMES)) ? MOVIE_PLAYING
                                                                          : MOVIE_ENDED;
}
GUEST_FUNCTION(movie_decode_frame, 0x28ec60)

s32 movie_frame_step(GuestContext& c) {
  if (mem_load32(MOVIE_PLAYER + MP_HANDLE) == 0) return MOVIE_FAILED;
  const s32 result = movie_decode_frame(c);
  if (result != MOVIE_PLAYING) movie_release(c);
  return result;
}
GUEST_FUNCTION(movie_frame_step, 0x28ed70)

void movie_draw_frame(GuestContext& c, s32 x, s32 y, s32 w, s32 h) {
  using namespace movie_frames_impl;
  movie_render_begin(c);
  const u32 buffer = mem_load32(MOVIE_PLAYER + MP_FRAME_BUFFER);
  const u32 lower = buffer + mem_load32(MOVIE_PLAYER + MP_MOVIE_WIDTH) * 4 *
                                 mem_load32(MOVIE_PLAYER + MP_HALF_HEIGHT);
  const u32 corners = os_frame_push(c, 48), black = corners + 32;
  draw_half(c, buffer, corners, x, y, x + w, y + h / 2);
  draw_half(c, lower, corners, x, y + h / 2, x + w, y + h);
  movie_render_end(c);
  if (y > 0 && mem_load32(DISP_ASPECT_MODE) < 2) {
    const s32 dw = s32(mem_load32(DISP_WIDTH)), dh = s32(mem_load32(DISP_HEIGHT));
    mem_store32(black, BLACK);
    draw2d_fill_rect(c, 0, 0, dw, y, black);
    draw2d_fill_rect(c, 0, dh - y, dw, y, black);
  }
  os_frame_pop(c, 48);
}
GUEST_FUNCTION(movie_draw_frame, 0x28edd0)

void movie_render_begin(GuestContext& c) {
  texstate_push(c);
  texstate_set_tfx(c, 0);
  texstate_set_filter(c, 0, 0);
  texstate_set_lod(c, 0, 0.0f);
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_texture_enable(c, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 0);
  rstate_set_blend_preset(c, 1);
  const s32 w = s32(mem_load32(DISP_WIDTH)), h = s32(mem_load32(DISP_HEIGHT));
  rstate_set_viewport(c, w, h, 1);
  rstate_set_scissor(c, 0, 0, u32(w - 1), u32(h - 1));
  rstate_set_alpha_test(c, 0);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 1);
  rstate_set_gouraud(c, 1);
  rstate_set_prim_type(c, 6, 1);
  rstate_emit(c);
}
GUEST_FUNCTION(movie_render_begin, 0x28eb40)

void movie_render_end(GuestContext& c) {
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
}
GUEST_FUNCTION(movie_render_end, 0x28ec20)

void movie_draw_sprite(GuestContext& c, u32, u32 a, u32 b) {
  const s32 ox = rstate_get_origin_x(c), oy = rstate_get_origin_y(c);
  direct_pkt_open(c);
  auto corner = [&](u32 at, u32 xyz_reg) {
    direct_pkt_ad(0x01, u64(mem_load32(at + MC_COLOUR)) | (u64(0x3f800000) << 32));
    const u32 u = mem_load16(at + MC_U), v = mem_load16(at + MC_V);
    direct_pkt_ad(0x03, u64(((v * 16) << 16) | (u * 16)));
    const u32 x = u32(ox + s32(mem_load16(at + MC_X))), y = u32(oy + s32(mem_load16(at + MC_Y)));
    direct_pkt_ad(xyz_reg, u64(((y * 16) << 16) | (x * 16)) | (u64(0xffffffff) << 32));
  };
  corner(a, 0x0d);
  corner(b, 0x05);
  direct_pkt_close(c);
}
GUEST_FUNCTION(movie_draw_sprite, 0x28f0b0)

}  // namespace guest
