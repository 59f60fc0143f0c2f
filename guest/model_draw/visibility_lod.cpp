// Visibility of a model against the camera's view volume with its clip flags, the guard-band
// refinement of those flags, the small-model flag and the choice of the level of detail with its
// cross-fade factor, all published into the VU1 parameter block.
#include <algorithm>
#include <cmath>

#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"

namespace guest {
namespace visibility_lod_detail {

constexpr f32 VL_FLT_MAX = 3.40282347e38f;
constexpr f32 VL_GUARD_LO = 100.0f, VL_GUARD_HI = 3995.0f, VL_SMALL_DIAGONAL = 75.0f;

void vl_copy_quad(u32 dst, u32 src) {
  Reg128 q;
  mem_load128(&q, src);
  mem_store128(dst, &q);
}
// The model box into box (min) and box + 16 (max): the active animations' box, or the
// instance's stored box when they give none.
void vl_model_box(GuestContext& c, u32 object, u32 box) {
  const u32 inst = mem_load32(object + MDRAW_INSTANCE);
  if (model_anim_bounds(c, inst, box, box + 16) != 0) return;
  vl_copy_quad(box, inst + MINST_REF_BOX_MIN);
  vl_copy_quad(box + 16, inst + MINST_REF_BOX_MAX);
}
// (x, y, z, w) through the matrix at m on VU0: x r0 + y r1 + z r2 + w r3, all four lanes.
void vl_transform(GuestContext& c, u32 m, const f32 p[4], f32 out[4]) {
  using namespace vu0;
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  for (int i = 0; i < 4; ++i) c.vf[5].f[i] = p[i];
  vmulabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddabc(c, XYZW, 3, 5, BZ);
  vmaddbc(c, XYZW, 6, 4, 5, BW);
  for (int i = 0; i < 4; ++i) out[i] = c.vf[6].f[i];
}
f32 vl_diagonal(u32 bmin, u32 bmax) {
  f32 sum = 0.0f;
  for (u32 i = 0; i < 3; ++i) {
    const f32 e = fpu_sub(mem_loadf(bmax + 4 * i), mem_loadf(bmin + 4 * i));
    sum = i == 0 ? fpu_mul(e, e) : fpu_add(sum, fpu_mul(e, e));
  }
  return std::sqrt(sum);
}
// Small-model flag, guard-band refinement and level of detail: the common tail of both set-ups.
void vl_lod_common(GuestContext& c, u32 object, u32 flags, u32 camera, u32 m, u32 size_box,
                   u32 clip_box, bool switch_on) {
  mdraw_set_small_flag(c, vl_diagonal(size_box, size_box + 16) <= VL_SMALL_DIAGONAL ? 1 : 0);
  if (flags != 0 && (flags & 1) == 0) {
    const u32 g = mdraw_box_guard_flags(c, object, camera, m, clip_box, clip_box + 16);
    flags = (flags & ~63u) | g;
  }
  f32 dist = 0.0f;
  if (mem_load8(object + MDRAW_DETACHED) == 0 && switch_on)
    dist = mem_loadf(object + MDRAW_LOD_DISTANCE);
  mdraw_lod_select(c, flags, dist);
}

}  // namespace visibility_lod_detail

u32 mdraw_view_test(GuestContext& c, u32 object, u32 camera, u32 m, u32 flags_out) {
  using namespace visibility_lod_detail;
  GuestFrame frame(c, 64);
  const u32 box = frame.at(0), lo = frame.at(32), hi = frame.at(48);
  vl_model_box(c, object, box);
  f32 bmin[3], e[3], low[3], high[3];
  for (u32 i = 0; i < 3; ++i) {
    bmin[i] = mem_loadf(box + 4 * i);
    e[i] = fpu_sub(mem_loadf(box + 16 + 4 * i), bmin[i]);
    low[i] = VL_FLT_MAX;
    high[i] = -VL_FLT_MAX;
  }
  for (u32 k = 0; k < 8; ++k) {
    f32 p[4], q[4];
    for (u32 i = 0; i < 3; ++i) p[i] = fpu_add(bmin[i], fpu_mul(e[i], f32((k >> i) & 1)));
    p[3] = 1.0f;
    vl_transform(c, m, p, q);
    for (u32 i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], q[i]);
      high[i] = std::max(high[i], q[i]);
    }
  }
  for (u32 i = 0; i < 3; ++i) {
    mem_storef(lo + 4 * i, low[i]);
    mem_storef(hi + 4 * i, high[i]);
  }
  mem_storef(lo + 12, 0.0f);
  mem_storef(hi + 12, 0.0f);
  return view_test_box(c, camera + CAM_FRUSTUM, lo, hi, flags_out) != 0 ? 1 : 0;
}
GUEST_FUNCTION(mdraw_view_test, 0x208cf0)

void mdraw_box_corner(GuestContext&, u32 k, u32 bmin, u32 bmax, u32 out) {
  using namespace visibility_lod_detail;
  if (k >= 8) return;
  if (k == 0) return vl_copy_quad(out, bmin);
  if (k == 7) return vl_copy_quad(out, bmax);
  for (u32 i = 0; i < 3; ++i)
    mem_store32(out + 4 * i, mem_load32(((k >> i) & 1 ? bmax : bmin) + 4 * i));
  mem_storef(out + 12, 0.0f);
}
GUEST_FUNCTION(mdraw_box_corner, 0x208e90)

u32 mdraw_box_guard_flags(GuestContext& c, u32, u32 camera, u32 m, u32 bmin, u32 bmax) {
  using namespace visibility_lod_detail;
  GuestFrame frame(c, 80);
  const u32 t = frame.at(0), corner = frame.at(64);
  mat4_identity(c, t);
  mat4_mul_inplace(c, t, m);
  mat4_mul_inplace(c, t, camera + CAM_SCREEN);
  u32 flags = 0;
  for (u32 k = 0; k < 8; ++k) {
    mdraw_box_corner(c, k, bmin, bmax, corner);
    const f32 p[4] = {mem_loadf(corner), mem_loadf(corner + 4), mem_loadf(corner + 8), 1.0f};
    f32 h[4];
    vl_transform(c, t, p, h);
    if (0.0f > h[3]) flags |= 1;
    const f32 inv = fpu_div(1.0f, h[3]);
    const f32 x = fpu_mul(h[0], inv), y = fpu_mul(h[1], inv);
    if (VL_GUARD_LO > x) flags |= 0x20;
    if (!(VL_GUARD_HI >= x)) flags |= 8;
    if (VL_GUARD_LO > y) flags |= 4;
    if (!(VL_GUARD_HI >= y)) flags |= 0x10;
  }
  return flags;
}
GUEST_FUNCTION(mdraw_box_guard_flags, 0x208fe0)

void mdraw_lod_setup(GuestContext& c, u32 object, u32 flags, u32 camera, u32 m) {
  using namespace visibility_lod_detail;
  GuestFrame frame(c, 32);
  const u32 box = frame.at(0);
  vl_model_box(c, object, box);
  vl_lod_common(c, object, flags, camera, m, box, box, mem_load8(object + MDRAW_LOD_SWITCH) != 0);
}
GUEST_FUNCTION(mdraw_lod_setup, 0x209160)

void mdraw_lod_setup_boxed(GuestContext& c, u32 object, u32 flags, u32 camera, u32 m) {
  using namespace visibility_lod_detail;
  const u32 record = mem_load32(object + MDRAW_INSTANCE);
  // The display component is looked up only for an attached model; without one the switch is
  // on, as in a component at rest.
  bool switch_on = false;
  if (mem_load8(object + MDRAW_DETACHED) == 0) {
    const u32 display = mdraw_display_component(c, object);
    switch_on = display == 0 || mem_load8(display + MDISPLAY_LOD_SWITCH) != 0;
  }
  vl_lod_common(c, object, flags, camera, m, record + 96, record, switch_on);
}
GUEST_FUNCTION(mdraw_lod_setup_boxed, 0x2092b0)

void mdraw_lod_select(GuestContext&, u32 flags, f32 distance) {
  u32 level = 0;
  f32 blend = 0.0f;
  bool stopped = false;
  u32 i = 0;
  for (; i < MDRAW_LOD_LEVELS; ++i) {
    if (mem_loadf(MDRAW_LOD_TABLE + MDRAW_LOD_ENTRY_BYTES * i) > distance) {
      stopped = true;
      break;
    }
    level = i + 1;
  }
  if (stopped) {
    const u32 entry = MDRAW_LOD_TABLE + MDRAW_LOD_ENTRY_BYTES * i;
    const f32 range = mem_loadf(entry + 4), rem = fpu_sub(mem_loadf(entry), distance);
    if (range > rem) {
      blend = fpu_div(rem, range);
      level = (i + 1) | MDRAW_LOD_CROSSFADE;
    } else {
      level = i;
    }
  }
  mem_store32(MVP_CLIP_FLAGS, flags & 0x3d);
  mem_store32(MVP_LOD, level);
  mem_storef(MVP_LOD_BLEND, blend);
  mem_storef(MVP_LOD_BLEND_INV, fpu_sub(1.0f, blend));
}
GUEST_FUNCTION(mdraw_lod_select, 0x210e80)

void mdraw_set_small_flag(GuestContext&, u32 value) { mem_store32(MDRAW_SMALL_MODEL, value); }
GUEST_FUNCTION(mdraw_set_small_flag, 0x211390)

}  // namespace guest
