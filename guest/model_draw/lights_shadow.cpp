// The four directional lights and the ambient colour of one model draw, in the model's object
// space (a key light and ambient from a light-set pair, a fill or camera-relative second light,
// up to two attenuated point lights), and the object-space point from which the streamed draw
// type casts its shadow.
#include <algorithm>
#include <cmath>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {
namespace lights_shadow_detail {

// The radius at 92 directly follows the three colour floats at 80, so a light's colour is read as
// three components, not as a whole quad.
constexpr u32 LS_MAX_POINT_LIGHTS = 2, LS_LIGHT_POS = 16, LS_LIGHT_COLOR = 80;
constexpr u32 LS_LIGHT_RADIUS = 92, LS_SET_DIR = 16, LS_SET_COLOR = 80;
constexpr f32 LS_FILL_FACTOR = 0.2f;

void ls_copy_quad(u32 dst, u32 src) {
  Reg128 q;
  mem_load128(&q, src);
  mem_store128(dst, &q);
}
// Directions and colours take the default w of 0; the shadow point passes 1.
void ls_store3(u32 a, const f32 v[3], f32 w = 0.0f) {
  for (u32 i = 0; i < 3; ++i) mem_storef(a + 4 * i, v[i]);
  mem_storef(a + 12, w);
}
void ls_load3(u32 a, f32 v[3]) {
  for (u32 i = 0; i < 3; ++i) v[i] = mem_loadf(a + 4 * i);
}
// v through the 3 x 3 part of the matrix at m (point = true adds row 3) on VU0.
void ls_apply(GuestContext& c, u32 m, const f32 v[3], f32 out[3], bool point) {
  using namespace vu0;
  // Uses vf1 to vf6 and the accumulator, so nothing a caller keeps there survives.
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  for (int i = 0; i < 3; ++i) c.vf[5].f[i] = v[i];
  c.vf[5].f[3] = 1.0f;
  vmulabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  // The final multiply-add writes vf6 from the accumulated sum, so a direction ends at the z term,
  // while a point accumulates z too and ends with row 3 times the w of 1.
  if (point) {
    vmaddabc(c, XYZW, 3, 5, BZ);
    vmaddbc(c, XYZW, 6, 4, 5, BW);
  } else {
    vmaddbc(c, XYZW, 6, 3, 5, BZ);
  }
  for (int i = 0; i < 3; ++i) out[i] = c.vf[6].f[i];
}
f32 ls_length(const f32 v[3]) {
  return std::sqrt(fpu_add(fpu_add(fpu_mul(v[0], v[0]), fpu_mul(v[1], v[1])), fpu_mul(v[2], v[2])));
}
void ls_divide(f32 v[3], f32 d) {
  for (int i = 0; i < 3; ++i) v[i] = fpu_div(v[i], d);
}
// Inverts a copy, leaving m intact: the light set-up still reads its translation afterwards.
void ls_rigid_inverse(GuestContext& c, u32 inv, u32 m) {
  for (u32 r = 0; r < 4; ++r) ls_copy_quad(inv + 16 * r, m + 16 * r);
  mat4_invert_rigid(c, inv);
}

}  // namespace lights_shadow_detail

// Writes all four light slots on each call: key in 0, fill or camera light in 1, point lights or
// defaults in 2 and 3. World-space vectors go through the inverse of m, and dir and col are reused
// as guest-memory arguments for each slot.
void mdraw_lights_setup(GuestContext& c, u32 object, u32 position, u32 camera, u32 m, u32 mask) {
  using namespace lights_shadow_detail;
  GuestFrame frame(c, 192);
  const u32 inv = frame.at(0), rot = frame.at(64), dir = frame.at(128), col = frame.at(144);
  const u32 vec = frame.at(160), axis = frame.at(176);
  const u32 owner = mem_load32(object + MDRAW_OWNER);
  // The owner is tested before its flags are read; without one, the a and b tables apply.
  const bool second = owner != 0 && (mem_load8(owner + MODEL_OBJ_FLAGS) & MODEL_OBJ_FLAG_LIGHTSET2);
  const u32 key = second ? lightset_table_c(c) : lightset_table_a(c);
  const u32 amb = second ? lightset_table_d(c) : lightset_table_b(c);
  ls_rigid_inverse(c, inv, m);
  f32 tint[3];
  mdraw_display_tint(c, object, tint);
  mdraw_params_set_ambient(c, fpu_mul(tint[0], mem_loadf(amb + LS_SET_COLOR)),
                           fpu_mul(tint[1], mem_loadf(amb + LS_SET_COLOR + 4)),
                           fpu_mul(tint[2], mem_loadf(amb + LS_SET_COLOR + 8)));
  // Light 0: the key light, pointing from the model toward the light.
  f32 d0[3], v[3], w[3], col0[3], c1[3];
  ls_load3(key + LS_SET_DIR, d0);
  // d0 stays in world space because the fill light starts from it again below.
  for (f32& x : d0) x = -x;
  ls_apply(c, inv, d0, v, false);
  for (u32 i = 0; i < 3; ++i) col0[i] = fpu_mul(mem_loadf(key + LS_SET_COLOR + 4 * i), tint[i]);
  ls_store3(dir, v);
  ls_store3(col, col0);
  mdraw_params_set_light(c, 0, dir, col);
  // Light 1: the fill light, or a light placed relative to the camera.
  if (mlight_enabled(c) == 0) {
    ls_apply(c, MDRAW_FILL_LIGHT_MATRIX, d0, w, false);
    ls_apply(c, inv, w, v, false);
    // col0 already carries the tint, so it is not applied again: a key colour of 1.0 with tint 0.8
    // gives 0.8, and a fill of 0.16.
    for (u32 i = 0; i < 3; ++i) c1[i] = fpu_mul(col0[i], LS_FILL_FACTOR);
    ls_store3(col, c1);
  } else {
    camera_get_vec(c, vec, camera);
    f32 h[3];
    for (u32 i = 0; i < 3; ++i) h[i] = fpu_sub(mem_loadf(vec + 4 * i), mem_loadf(position + 4 * i));
    // Dropping z leaves a horizontal heading from the model to the camera: (3, 4, 7) becomes (3,
    // 4, 0), then (0.6, 0.8, 0), and the cross product below gives the axis (0.8, -0.6, 0).
    h[2] = 0.0f;
    ls_divide(h, ls_length(h));
    // h x (0, 0, 1)
    f32 a[3] = {fpu_sub(fpu_mul(h[1], 1.0f), fpu_mul(h[2], 0.0f)),
                fpu_sub(fpu_mul(h[2], 0.0f), fpu_mul(h[0], 1.0f)),
                fpu_sub(fpu_mul(h[0], 0.0f), fpu_mul(h[1], 0.0f))};
    ls_divide(a, ls_length(a));
    ls_store3(axis, a);
    mat4_identity(c, rot);
    // Rotations about different axes do not commute in general, so keep this order; the axis quad
    // is also overwritten for the second one.
    mat4_rotate_axis(c, rot, axis, mlight_angle_b_rad(c));
    const f32 up[3] = {0.0f, 0.0f, 1.0f};
    ls_store3(axis, up);
    mat4_rotate_axis(c, rot, axis, mlight_angle_a_rad(c));
    ls_apply(c, rot, h, w, false);
    ls_apply(c, inv, w, v, false);
    mlight_color_vec(c, col);
    // An unmodulated colour is used as mlight_color_vec left it, without the tint.
    if (mlight_modulated(c) != 0) {
      ls_load3(col, c1);
      for (u32 i = 0; i < 3; ++i) c1[i] = fpu_mul(c1[i], tint[i]);
      ls_store3(col, c1);
    }
  }
  ls_store3(dir, v);
  mdraw_params_set_light(c, 1, dir, col);
  // Point lights: the first two of the mask, attenuated by distance, as directions.
  u32 n = 0;
  const f32 tx = mem_loadf(m + 48), ty = mem_loadf(m + 52), tz = mem_loadf(m + 56);
  // Low bits win: a mask of 0b10110 uses lights 1 and 2 and ignores 4.
  for (u32 i = 0; i < 32 && n < LS_MAX_POINT_LIGHTS; ++i) {
    if ((mask >> i & 1) == 0) continue;
    const u32 light = light_entry(c, s32(i));
    f32 p[3];
    ls_load3(light + LS_LIGHT_POS, p);
    const f32 dx = fpu_sub(p[0], tx), dy = fpu_sub(p[1], ty), dz = fpu_sub(p[2], tz);
    const f32 d2 = fpu_add(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)), fpu_mul(dz, dz));
    const f32 radius = mem_loadf(light + LS_LIGHT_RADIUS), r2 = fpu_mul(radius, radius);
    // Falls off with squared distance: radius 10 at distance 5 gives 1 - 25/100 = 0.75. Beyond the
    // radius the factor is 0, yet the light still takes its slot, with a black colour.
    f32 a = r2 >= d2 ? fpu_sub(1.0f, fpu_div(d2, r2)) : 0.0f;
    a = std::max(std::min(a, 1.0f), 0.0f);
    // The model's origin is zero in object space, so the transformed light position is itself the
    // direction toward the light.
    ls_apply(c, inv, p, v, true);
    ls_divide(v, ls_length(v));
    for (u32 k = 0; k < 3; ++k) c1[k] = fpu_mul(mem_loadf(light + LS_LIGHT_COLOR + 4 * k), a);
    ls_store3(dir, v);
    ls_store3(col, c1);
    mdraw_params_set_light(c, 2 + n, dir, col);
    ++n;
  }
  // Fills what the mask left free: with one point light only slot 3, with two none.
  for (u32 s = n + 2; s <= 3; ++s)
    mdraw_params_set_light(c, s, MDRAW_DEFAULT_LIGHT_DIR, MDRAW_DEFAULT_LIGHT_COLOR);
}
GUEST_FUNCTION(mdraw_lights_setup, 0x2098d0)

void mdraw_shadow_setup(GuestContext& c, u32 object, u32 position, u32, u32 m) {
  using namespace lights_shadow_detail;
  GuestFrame frame(c, 144);
  const u32 inv = frame.at(0), light = frame.at(64), point = frame.at(80);
  const u32 lo = frame.at(96), hi = frame.at(112), dir = frame.at(128);
  ls_rigid_inverse(c, inv, m);
  if (world_get_state(c) == 0)
    ls_copy_quad(light, MDRAW_DEFAULT_SHADOW);
  else
    world_get_light_point(c, light);
  f32 l[3], p[3], s[3], v[3];
  ls_load3(light, l);
  ls_load3(position, p);
  // The light quad is an offset from the model's position, not an absolute place.
  for (u32 i = 0; i < 3; ++i) s[i] = fpu_add(p[i], l[i]);
  ls_apply(c, inv, s, v, true);
  if (mem_load8(MDRAW_SHADOW_KEEP_OUT) != 0) {
    model_obj_get_bounds(c, mem_load32(object + MDRAW_OWNER), lo, hi, 0u);
    f32 a[3], b[3];
    for (u32 i = 0; i < 3; ++i) {
      // Makes the bounds relative to the position, for comparison with v.
      a[i] = fpu_sub(mem_loadf(lo + 4 * i), p[i]);
      b[i] = fpu_sub(mem_loadf(hi + 4 * i), p[i]);
    }
    if (mem_load8(MDRAW_SHADOW_MODE) == 0) {
      for (u32 i = 0; i < 3; ++i) {
        // Each axis is tested on its own against the box widened by 1. With bounds -2 and 2, 0.5
        // moves to 3, -0.5 to -3, 0 to 3, and 4 stays.
        const f32 below = fpu_sub(a[i], 1.0f), above = fpu_add(b[i], 1.0f);
        if (below < v[i] && v[i] < above) v[i] = v[i] < 0.0f ? below : above;
      }
    } else {
      // This mode only raises z to the box top and leaves x and y alone.
      v[2] = std::max(v[2], b[2]);
    }
  }
  ls_store3(point, v, 1.0f);
  ls_copy_quad(object + MDRAW_SHADOW, point);
  // Negated only now, after the point has used the offset. The direction runs from light to model
  // and ignores any shift made by the keep-out step.
  for (f32& x : l) x = -x;
  ls_apply(c, inv, l, s, false);
  ls_store3(dir, s);
  mdraw_params_set_shadow(c, point, dir);
}
GUEST_FUNCTION(mdraw_shadow_setup, 0x209670)

}  // namespace guest
