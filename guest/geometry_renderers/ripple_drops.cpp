// Module j's drops: a ring of 128 requests (at most 127 waiting), each drawn into the velocity
// field as a scaled copy of the brush that wraps around the field's right and bottom edges, and
// aged and retired after every step call.
#include "guest/geometry_renderers/ripple_private.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {
namespace ripple_drops_detail {

using namespace ripple;

constexpr f32 J_INV_FIELD = 0.0078125f;  // 1 / 128
constexpr u32 J_BRUSH_FIRST_TEXEL = 16;  // texel 1.0 in 12.4

u32 j_drop(s32 i) { return J_DROPS + J_DROP_BYTES * u32(i); }
s32 j_next(s32 i) { return (i + 1) % s32(J_RING_SIZE); }

// A coordinate's cell: the coordinate modulo 128, wrapping both ways.
s32 j_cell(f32 v) {
  const f32 q = fpu_mul(v, J_INV_FIELD);
  const f32 f = fpu_sub(q, fpu_cvt_s(fpu_cvt_w(q)));
  const s32 cell = fpu_cvt_w(fpu_mul(f, 128.0f));
  return cell < 0 ? cell + 128 : cell;
}

u64 j_u(GuestContext& c, f32 v) { return __fixunssfdi(c, v); }
u64 j_uv(u64 u, u64 v) { return u | v << 16; }
u64 j_xyz(s32 x, s32 y) { return u64(u32(x * 16)) | u64(u32(y * 16)) << 16; }

// The brush texels of a span of `pixels` pixels: pixels / size x 16.
u64 j_span(GuestContext& c, f32 inv, s32 pixels) {
  return j_u(c, fpu_mul(fpu_mul(inv, fpu_cvt_s(pixels)), 16.0f));
}
// Where a wrapped piece starts in the brush: after the `cut` pixels of the main piece.
u64 j_start(GuestContext& c, f32 inv, s32 cut) {
  return j_u(c, fpu_add(fpu_mul(fpu_mul(inv, fpu_cvt_s(cut)), 16.0f), 16.0f));
}

void j_sprite(u64 uv0, u64 xy0, u64 uv1, u64 xy1) {
  direct_pkt_ad(GSR_UV, uv0);
  direct_pkt_ad(GSR_XYZ3, xy0);
  direct_pkt_ad(GSR_UV, uv1);
  direct_pkt_ad(GSR_XYZ2, xy1);
}

// One drop: the main sprite and the pieces that wrap past the right edge, the bottom edge and
// the corner.
void j_splat(GuestContext& c, u32 drop, u32 velocity, u32 brush) {
  const f32 v = mem_loadf(drop + WDROP_SIZE);
  const f32 inv = fpu_div(1.0f, v);
  const f32 sx = fpu_mul(v, fpu_cvt_s(s32(width(brush))));
  const f32 sy = fpu_mul(v, fpu_cvt_s(s32(height(brush))));
  const f32 half = fpu_div(sx, 2.0f);  // the half width serves both axes
  s32 x0 = fpu_cvt_w(fpu_sub(fpu_cvt_s(s32(mem_load32(drop + WDROP_X))), half));
  s32 y0 = fpu_cvt_w(fpu_sub(fpu_cvt_s(s32(mem_load32(drop + WDROP_Y))), half));
  if (x0 < 0) x0 += 128;
  if (y0 < 0) y0 += 128;
  const f32 fw = fpu_cvt_s(s32(width(velocity))), fh = fpu_cvt_s(s32(height(velocity)));
  const f32 x1 = fpu_add(fpu_cvt_s(x0), sx), y1 = fpu_add(fpu_cvt_s(y0), sy);
  const s32 xe = fpu_cvt_w(fw > x1 ? x1 : fw), ye = fpu_cvt_w(fh > y1 ? y1 : fh);
  const u64 first = j_uv(J_BRUSH_FIRST_TEXEL, J_BRUSH_FIRST_TEXEL);
  direct_pkt_open(c);
  j_sprite(first, j_xyz(x0, y0), j_uv(j_span(c, inv, xe - x0), j_span(c, inv, ye - y0)),
           j_xyz(xe, ye));
  const bool right = x1 > fw, bottom = y1 > fh;
  s32 ow = 0, k = 0, oh = 0, kv = 0;
  if (right) {
    ow = fpu_cvt_w(fpu_sub(x1, fw));
    k = fpu_cvt_w(fpu_sub(sx, fpu_cvt_s(ow)));
    j_sprite(j_uv(j_start(c, inv, k), J_BRUSH_FIRST_TEXEL), j_xyz(0, y0),
             j_uv(j_span(c, inv, ow + k), j_span(c, inv, ye - y0)), j_xyz(ow, ye));
  }
  if (bottom) {
    oh = fpu_cvt_w(fpu_sub(y1, fh));
    kv = fpu_cvt_w(fpu_sub(sy, fpu_cvt_s(oh)));
    j_sprite(j_uv(J_BRUSH_FIRST_TEXEL, j_start(c, inv, kv)), j_xyz(x0, 0),
             j_uv(j_span(c, inv, xe - x0), j_span(c, inv, oh + kv)), j_xyz(xe, oh));
  }
  if (right && bottom)
    j_sprite(j_uv(j_start(c, inv, k), j_start(c, inv, kv)), j_xyz(0, 0),
             j_uv(j_span(c, inv, ow + k), j_span(c, inv, oh + kv)), j_xyz(ow, oh));
  direct_pkt_close(c);
}

}  // namespace ripple_drops_detail

void vu1draw_j_drop_add(GuestContext&, f32 x, f32 y, f32 size) {
  using namespace ripple_drops_detail;
  const s32 cx = j_cell(x), cy = j_cell(y);
  const s32 h = s32(mem_load32(J_RING_HEAD)), next = j_next(h);
  if (next == s32(mem_load32(J_RING_TAIL))) return;  // full: the request is lost
  mem_store32(J_RING_HEAD, u32(next));
  const u32 d = j_drop(h);
  mem_store32(d + WDROP_X, u32(cx));
  mem_store32(d + WDROP_Y, u32(cy));
  mem_storef(d + WDROP_SIZE, size);
  mem_store32(d + WDROP_AGE, 0);
}
GUEST_FUNCTION(vu1draw_j_drop_add, 0x25eb10)

void vu1draw_j_drop_age(GuestContext& c) {
  using namespace ripple_drops_detail;
  s32 i = s32(mem_load32(J_RING_TAIL));
  const s32 h = s32(mem_load32(J_RING_HEAD));
  if (i == h) return;
  // Ages grow from head to tail, so the expired ones leave from the tail. At most one lap of
  // the ring: a head outside it would never be met.
  for (u32 n = 0; n < J_RING_SIZE; ++n) {
    const u32 d = j_drop(i);
    const f32 age = fpu_add(mem_loadf(d + WDROP_AGE), sys_clock_step(FRAME_TIME_STEP));
    mem_storef(d + WDROP_AGE, age);
    if (age > mem_loadf(J_MAX_AGE))
      mem_store32(J_RING_TAIL, u32(j_next(s32(mem_load32(J_RING_TAIL)))));
    i = j_next(i);
    if (i == h) break;
    guest_back_edge(c, 0x25ec00);
  }
}
GUEST_FUNCTION(vu1draw_j_drop_age, 0x25ec00)

void vu1draw_j_drop_splat(GuestContext& c, u32 velocity) {
  using namespace ripple_drops_detail;
  s32 i = s32(mem_load32(J_RING_TAIL));
  if (i == s32(mem_load32(J_RING_HEAD))) return;
  // No brush (the set-up had no room for it): the drops wait undrawn until they age out.
  const u32 brush = mem_load32(J_BRUSH);
  if (brush == 0) return;
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_texture_enable(c, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 2, 1, 128);
  rstate_set_viewport(c, s32(width(velocity)), s32(height(velocity)), 3);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(velocity, psm(velocity), FBMSK_BLUE_ONLY));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX1_1, PASS_TEX1_BILINEAR);
  direct_pkt_ad(GSR_TEX0_1, tex0_of(brush, 1));
  direct_pkt_close(c);
  // The head is read again after each drop; one lap of the ring at most.
  for (u32 n = 0; n < J_RING_SIZE && i != s32(mem_load32(J_RING_HEAD)); ++n) {
    j_splat(c, j_drop(i), velocity, brush);
    i = j_next(i);
    guest_back_edge(c, 0x25ec90);
  }
}
GUEST_FUNCTION(vu1draw_j_drop_splat, 0x25ec90)

}  // namespace guest
