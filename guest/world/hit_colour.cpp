// The colour of the world at a collision hit: from the surface colour record that the hit
// triangle names (a patch texture's colour, a texture projected by the world matrix or a patch
// texture's alpha as grey), or else from the triangle's vertex colours; clamped to [0.2, 1].
#include "guest/display/display.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;

namespace {

constexpr u32 TEXEL_WHITE = 0xffffffff;
enum Formats : u32 { FMT_RGBA32 = 0, FMT_RGB24 = 1, FMT_IDX8 = 4, FMT_IDX4 = 6 };

f32 unit_clamp(f32 v) { return fpu_min(fpu_max(v, 0.0f), 1.0f); }

// The point's offset from the patch origin projected on the two patch axes (vector steps).
void patch_projections(GuestContext& c, u32 rec, u32 point, f32& a, f32& b) {
  using namespace vu0;
  lqc2(c, 1, point);
  lqc2(c, 2, rec + SCR_ORIGIN);
  vsub(c, XYZ, 3, 1, 2);
  lqc2(c, 4, rec + SCR_AXIS_A);
  lqc2(c, 5, rec + SCR_AXIS_B);
  a = dot(c, 6, 3, 4);
  b = dot(c, 7, 3, 5);
}

// The texel at (s, t) of the texture registered under `id`; `tex` is 0 when there is none.
// Formats the source does not handle give white, and so does a texture of no Surface.
u32 sample_texture(GuestContext& c, u32 tex, bool rgba32, bool idx4, f32 s, f32 t) {
  const u32 surface = mem_load32(tex + DTYPE_SURFACE);
  if (surface == 0) return TEXEL_WHITE;
  switch (mem_load32(surface + SURFACE_FORMAT)) {
    case FMT_RGBA32: return rgba32 ? surface_sample_rgba32(c, surface, s, t) : TEXEL_WHITE;
    case FMT_RGB24: return surface_sample_rgb24(c, surface, s, t);
    case FMT_IDX8: return surface_sample_idx8(c, surface, s, t);
    case FMT_IDX4: return idx4 ? surface_sample_idx4(c, surface, s, t) : TEXEL_WHITE;
    default: return TEXEL_WHITE;
  }
}

void store_rgb(u32 out, f32 r, f32 g, f32 b) {
  mem_storef(out, r);
  mem_storef(out + 4, g);
  mem_storef(out + 8, b);
}

void store_grey(u32 out, u32 texel) {
  const f32 g = fpu_div(fpu_cvt_s(s32(texel >> 24)), 255.0f);
  store_rgb(out, g, g, g);
}

void store_white(u32 out) {
  store_rgb(out, 1.0f, 1.0f, 1.0f);
  mem_storef(out + 12, 0.0f);
}

// Into [0, 1] by whole steps: below 0 up past it, above 1 down to its fraction (1 stays 1).
f32 wrap_unit(f32 v) {
  if (v < 0.0f) v = fpu_sub(v, fpu_sub(fpu_cvt_s(fpu_cvt_w(v)), 1.0f));
  if (v > 1.0f) v = fpu_sub(v, fpu_cvt_s(fpu_cvt_w(v)));
  return v;
}

void source_patch_colour(GuestContext& c, u32 rec, u32 point, u32 out) {
  f32 da, db;
  patch_projections(c, rec, point, da, db);
  const f32 sa = mem_loadf(rec + SCR_SCALE_A), sb = mem_loadf(rec + SCR_SCALE_B);
  const f32 u = unit_clamp(fpu_mul(fpu_mul(sa, sa), da));
  const f32 v = unit_clamp(fpu_mul(fpu_mul(sb, sb), db));
  const f32 s =
      fpu_add(fpu_mul(fpu_add(fpu_mul(u, mem_loadf(rec + SCR_MUL1)), mem_loadf(rec + SCR_OFS1)),
                      mem_loadf(rec + SCR_MUL2)),
              mem_loadf(rec + SCR_OFS2));
  const f32 t = fpu_add(
      fpu_mul(fpu_add(fpu_mul(v, mem_loadf(rec + SCR_MUL1 + 4)), mem_loadf(rec + SCR_OFS1 + 4)),
              mem_loadf(rec + SCR_MUL2 + 4)),
      mem_loadf(rec + SCR_OFS2 + 4));
  const u32 tex = dtype_lookup_indexed(c, s32(mem_load32(rec + SCR_TEX1)));
  if (tex == 0) return store_white(out);
  const u32 texel = sample_texture(c, tex, true, true, s, t);
  store_rgb(out, fpu_div(fpu_cvt_s(s32(texel & 0xff)), 128.0f),
            fpu_div(fpu_cvt_s(s32((texel >> 8) & 0xff)), 128.0f),
            fpu_div(fpu_cvt_s(s32((texel >> 16) & 0xff)), 128.0f));
}

void source_projected_alpha(GuestContext& c, u32 rec, u32 point, u32 out) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  world_get_matrix(c, m);
  const f32 px = mem_loadf(point), py = mem_loadf(point + 4);
  f32 st[2];
  for (u32 k = 0; k < 2; ++k)
    st[k] = wrap_unit(
        fpu_add(fpu_add(fpu_mul(mem_loadf(m + 4 * k), px), fpu_mul(mem_loadf(m + 16 + 4 * k), py)),
                mem_loadf(m + 32 + 4 * k)));
  const u32 tex = dtype_lookup_indexed(c, s32(mem_load32(rec + SCR_TEX2)));
  if (tex == 0) return store_white(out);
  store_grey(out, sample_texture(c, tex, false, false, st[0], st[1]));
}

void source_patch_alpha(GuestContext& c, u32 rec, u32 point, u32 out) {
  f32 da, db;
  patch_projections(c, rec, point, da, db);
  const f32 s = unit_clamp(fpu_add(da, mem_loadf(rec + SCR_OFS1)));
  const f32 t = unit_clamp(fpu_add(db, mem_loadf(rec + SCR_OFS1 + 4)));
  const u32 tex = dtype_lookup_indexed(c, s32(mem_load32(rec + SCR_TEX3)));
  if (tex == 0) return;  // out keeps what it held
  store_grey(out, sample_texture(c, tex, false, true, s, t));
}

void source_vertex_colours(GuestContext& c, u32 triangle, u32 point, u32 out) {
  GuestFrame frame(c, 16);
  vec3_triangle_lerp_params(c, triangle, point, frame.at(0), frame.at(4));
  const f32 w0 = mem_loadf(frame.at(0)), w1 = mem_loadf(frame.at(4));
  for (u32 k = 0; k < 3; ++k) {
    const f32 k0 = fpu_cvt_s(mem_load8(triangle + CT_COLOUR + k));
    const f32 k1 = fpu_cvt_s(mem_load8(triangle + 16 + CT_COLOUR + k));
    const f32 k2 = fpu_cvt_s(mem_load8(triangle + 32 + CT_COLOUR + k));
    const f32 inner = fpu_add(fpu_mul(k0, fpu_sub(1.0f, w1)), fpu_mul(k2, w1));
    const f32 colour = fpu_add(fpu_mul(k1, w0), fpu_mul(fpu_sub(1.0f, w0), inner));
    mem_storef(out + 4 * k, fpu_mul(colour, HIT_COLOUR_PER_BYTE));
  }
  mem_storef(out + 12, 0.0f);
}

}  // namespace

void coll_hit_color(GuestContext& c, u32 triangle, u32 point, u32, u32 out, s32 item) {
  const s32 id = s16(mem_load16(triangle + CTRI_REC96));
  const u32 rec = world_rec96_get(c, item, id);
  if (rec != 0 && s32(mem_load32(rec + SCR_TEX1)) > 0)
    source_patch_colour(c, rec, point, out);
  else if (rec != 0 && s32(mem_load32(rec + SCR_TEX2)) > 0)
    source_projected_alpha(c, rec, point, out);
  else if (rec != 0 && s32(mem_load32(rec + SCR_TEX3)) >= 1)
    source_patch_alpha(c, rec, point, out);
  else
    source_vertex_colours(c, triangle, point, out);
  for (u32 k = 0; k < 12; k += 4)
    mem_storef(out + k, fpu_min(fpu_max(mem_loadf(out + k), HIT_COLOUR_MIN), 1.0f));
}
GUEST_FUNCTION(coll_hit_color, 0x21df60)

}  // namespace guest
