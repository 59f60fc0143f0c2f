// Textured 2D drawing at integer screen positions: one image (a Surface, or the Surface of an
// image holder) drawn as a sprite with its own set-up, or many sprites inside a batch that sets
// the state up once (the text module's glyphs). Colours arrive as 0..255 bytes and are converted
// for the MODULATE texture function on copies; the caller's records are never written. And the
// Surface and the size of an image holder the keyed directory made, as its takers may take them.
#include "guest/display/draw2d_support.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw2d_image_detail {

// Copies the vertex record `from` to `to` with its colour converted for textured drawing.
void image_vertex_copy(u32 to, u32 from) {
  mem_store16(to + D2V_X, mem_load16(from + D2V_X));
  mem_store16(to + D2V_Y, mem_load16(from + D2V_Y));
  mem_store16(to + D2V_U, mem_load16(from + D2V_U));
  mem_store16(to + D2V_V, mem_load16(from + D2V_V));
  mem_store32(to + D2V_COLOUR, draw2d_support::d2s_texture_colour(mem_load32(from + D2V_COLOUR)));
}

void image_vertex(u32 v, s32 x, s32 y, u32 u, u32 t, u32 colour) {
  mem_store16(v + D2V_X, u16(x));
  mem_store16(v + D2V_Y, u16(y));
  mem_store16(v + D2V_U, u16(u));
  mem_store16(v + D2V_V, u16(t));
  for (u32 i = 0; i < 4; ++i) mem_store8(v + D2V_COLOUR + i, mem_load8(colour + i));
}

}  // namespace draw2d_image_detail

// The holder is asked its class before its word is read.
u32 keyed_image_surface(u32 holder, bool say) {
  if (holder == 0) return 0;
  static host::DiagLimit limit(8);
  if (!res_holder_of(holder, RES_CLASS_SURFACE)) {
    if (say && limit.take())
      host::diag("[image] image: %s: not drawn\n", res_holder_refusal(holder).c_str());
    return 0;
  }
  const u32 s = mem_load32(holder + IMAGE_HOLDER_SURFACE);
  if (s == 0) return 0;
  u32 bytes = 0;
  const bool start = res_bytes_starts(s, &bytes);
  const u32 cls = res_bytes_class(s);
  if (start && cls == RES_CLASS_SURFACE && bytes >= SURFACE_HEADER_BYTES && res_laid_out(s))
    return s;
  if (say && limit.take()) {
    if (!start)
      host::diag("[image] image at %08x: its Surface word %08x names no pack resource's start: "
                 "not drawn\n",
                 holder, s);
    else if (cls != RES_CLASS_SURFACE)
      host::diag("[image] image at %08x: its Surface word %08x names a resource of another class "
                 "(%08x): not drawn\n",
                 holder, s, cls);
    else if (bytes < SURFACE_HEADER_BYTES)
      host::diag("[image] image at %08x: its Surface at %08x lies in a resource of %u bytes, "
                 "short of its header: not drawn\n",
                 holder, s, bytes);
    else
      host::diag("[image] image at %08x: its Surface at %08x is none its class laid out: not "
                 "drawn\n",
                 holder, s);
  }
  return 0;
}

void keyed_image_size(GuestContext& c, u32 holder, u32 width_out, u32 height_out) {
  if (keyed_image_surface(holder, false) != 0) {
    cxx_vcall(c, holder, IMAGE_HOLDER_OP_SIZE, width_out, height_out);
    return;
  }
  mem_store32(width_out, 0);
  mem_store32(height_out, 0);
}

void draw2d_surface_rect(GuestContext& c, u32 surface, u32 first, u32 second) {
  using namespace draw2d_image_detail;
  GuestFrame frame(c, 2 * D2V_BYTES + 8);
  const u32 a = frame.at(0), b = a + D2V_BYTES;
  image_vertex_copy(a, first);
  image_vertex_copy(b, second);
  draw2d_sprites(c, a, b, surface);
}
GUEST_FUNCTION(draw2d_surface_rect, 0x1bfcc0)

void draw2d_image_rect(GuestContext& c, u32 holder, u32 first, u32 second) {
  draw2d_surface_rect(c, mem_load32(holder + IMAGE_HOLDER_SURFACE), first, second);
}
GUEST_FUNCTION(draw2d_image_rect, 0x1bfeb0)

// The whole image texel for texel with its top left corner at (x, y).
void draw2d_image_at(GuestContext& c, u32 holder, s32 x, s32 y, u32 colour) {
  using namespace draw2d_image_detail;
  const u32 s = mem_load32(holder + IMAGE_HOLDER_SURFACE);
  const u32 w = mem_load16(s + SURFACE_WIDTH), h = mem_load16(s + SURFACE_HEIGHT);
  GuestFrame frame(c, 2 * D2V_BYTES + 8);
  const u32 a = frame.at(0), b = a + D2V_BYTES;
  image_vertex(a, x, y, 0, 0, colour);
  image_vertex(b, x + s32(w), y + s32(h), w, h, colour);
  draw2d_surface_rect(c, s, a, b);
}
GUEST_FUNCTION(draw2d_image_at, 0x1bfe10)

// Leaves both stacks one level deeper until draw2d_batch_end. No alpha test and no depth
// writes: glyphs overlap.
void draw2d_batch_begin(GuestContext& c, u32 holder) {
  using namespace draw2d_support;
  draw2d_setup(c, {.texture = mem_load32(holder + IMAGE_HOLDER_SURFACE),
                   .bind_texture = true,
                   .tfx = 0,
                   .load_defaults = true,
                   .tme = 1,
                   .blend_preset = 1,
                   .alpha_test = false,
                   .alpha_method_ref = false,
                   .depth_write = 0,
                   .prim = 6});
}
GUEST_FUNCTION(draw2d_batch_begin, 0x1c0140)

void draw2d_batch_rect(GuestContext& c, u32 first, u32 second) {
  using namespace draw2d_image_detail;
  GuestFrame frame(c, 2 * D2V_BYTES + 8);
  const u32 a = frame.at(0), b = a + D2V_BYTES;
  image_vertex_copy(a, first);
  image_vertex_copy(b, second);
  draw2d_sprite_packet(c, a, b);
}
GUEST_FUNCTION(draw2d_batch_rect, 0x1c0000)

void draw2d_batch_end(GuestContext& c) { draw2d_support::draw2d_restore(c, true); }
GUEST_FUNCTION(draw2d_batch_end, 0x1c0230)

}  // namespace guest
