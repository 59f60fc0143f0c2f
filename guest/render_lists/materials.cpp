// Material set-ups and tear-downs: the alpha test and wrap of a material's texture Surface, its
// texture made resident and bound with its filtering and level-of-detail constant (from a table
// by texture height), and the variants the batches name as their material callbacks.
#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"

namespace guest {
namespace materials_detail {

constexpr u32 TS_MIN_FILTER = 16, TS_MAG_FILTER = 20, TS_VU1_MODE = 29, TS_LOD_SCALE = 30,
              TS_ALPHA_REF = 31, TS_ACQUIRE_ARG = 111, TS_FLAGS = 120, TS_WRAP_T = 124,
              TS_WRAP_S = 126;
constexpr u32 ANIMATED_FLAG = 2, VU1_TEXTURE_MODE = 4;
constexpr u32 LOD_TABLE = 0x35dff0, LOD_TABLE_ENTRIES = 8, LOD_SCALE = 0x399228;
constexpr u32 MT_FRAME_TIME_STEP = 0x39992c;

void mt_head(GuestContext& c, u32 t) {
  const u32 ref = mem_load8(t + TS_ALPHA_REF);
  if (ref == 0) {
    rstate_set_alpha_test(c, 0);
  } else {
    rstate_set_alpha_test(c, 1);
    rstate_set_alpha_method(c, 5);
    rstate_set_alpha_ref(c, ref);
  }
  rstate_set_wrap_s(c, mem_load16(t + TS_WRAP_S));
  rstate_set_wrap_t(c, mem_load16(t + TS_WRAP_T));
  rstate_emit(c);
  texstate_push(c);
  render_tex_acquire(c, t, 0, 3, 0, mem_load8(t + TS_ACQUIRE_ARG));
}
void mt_filter(GuestContext& c, u32 t) {
  texstate_set_filter(c, mem_load32(t + TS_MIN_FILTER), mem_load32(t + TS_MAG_FILTER));
}
u32 mt_surface(u32 material) { return mat_surface_word(material, MAT_SURFACE); }
bool mt_animated(u32 t) { return (mem_load32(t + TS_FLAGS) & ANIMATED_FLAG) != 0; }
// A material without a Surface (its model's skin had none: no pack data, or a Surface refused) is
// drawn without a texture: its calls push and pop the texture state and read nothing of it.
bool mt_untextured(GuestContext& c, u32 t) {
  if (t != 0) return false;
  texstate_push(c);
  return true;
}

}  // namespace materials_detail

using namespace materials_detail;

// A batch's word of no material (0, or the word its binding leaves as the file gave it) has no
// Surface.
u32 mat_surface_word(u32 material, u32 field) {
  return material != 0 && material != DB_KEPT_MATERIAL ? mem_load32(material + field) : 0;
}

void mat_set_tex_lod(GuestContext& c, u32 material) {
  const u32 t = mt_surface(material);
  if (t == 0 || mem_load32(t + TS_MIN_FILTER) == 1) return;
  const u32 h = mem_load16(t + SURFACE_HEIGHT);
  s32 cls = s32(h < 2 ? 0 : tex_bit_length(h - 1)) - 3;
  if (cls < 0) cls = 0;
  const u32 scale_byte = mem_load8(t + TS_LOD_SCALE);
  const f32 s = scale_byte == 0 ? 1.0f : fpu_mul(fpu_div(fpu_cvt_s(s32(scale_byte)), 256.0f), 3.0f);
  texstate_set_lod(c, 0, fpu_mul(s, mem_loadf(LOD_TABLE + 4 * u32(cls))));
}
GUEST_FUNCTION(mat_set_tex_lod, 0x1f0f00)

void mat_begin(GuestContext& c, u32 material, u32 lod) {
  const u32 t = mt_surface(material);
  if (mt_untextured(c, t)) return;
  mt_head(c, t);
  if (lod == 0)
    texstate_set_filter(c, 1, 1);
  else
    mat_set_tex_lod(c, material);
  render_tex_bind(c, t, 0, 0);
}
GUEST_FUNCTION(mat_begin, 0x1f0fe0)

void mat_begin_animated(GuestContext& c, u32 material) {
  const u32 t = mt_surface(material);
  if (mt_untextured(c, t)) return;
  if (mt_animated(t)) {
    vu1draw_j_refresh_height_texture(c);
    vu1draw_j_water_step(c, mem_loadf(MT_FRAME_TIME_STEP));
  }
  mt_head(c, t);
  texstate_set_tfx(c, 0);
  mt_filter(c, t);
  mat_set_tex_lod(c, material);
  if (!mt_animated(t))
    render_tex_bind(c, t, 0, 0);
  else
    vu1draw_j_bind_height_texture(c, mem_load32(t + SURFACE_PALETTE_GS_ADDR));
  if (mem_load8(t + TS_VU1_MODE) == VU1_TEXTURE_MODE)
    draw_vu1_channel_texture(c, 1, t, 0, 0);
  else
    shared_return_void(c);  // the channel texture's clear, an empty routine
}
GUEST_FUNCTION(mat_begin_animated, 0x1f10c0)

void mat_begin_highlight2(GuestContext& c, u32 material) {
  const u32 t = mt_surface(material);
  if (mt_untextured(c, t)) return;
  mt_head(c, t);
  texstate_set_tfx(c, 3);
  texstate_set_tcc(c, 1);
  mt_filter(c, t);
  mat_set_tex_lod(c, material);
  render_tex_bind(c, t, 0, 0);
}
GUEST_FUNCTION(mat_begin_highlight2, 0x1f1210)

void mat_begin_dual(GuestContext& c, u32 material) {
  const u32 t = mt_surface(material);
  const u32 t2 = t != 0 ? mem_load32(material + MAT_SURFACE2) : 0;
  if (mt_untextured(c, t)) return;
  mt_head(c, t);
  if (t2 != 0) render_tex_acquire(c, t2, 0, 3, 0, mem_load8(t2 + TS_ACQUIRE_ARG));
  texstate_set_tfx(c, 0);
  mt_filter(c, t);
  mat_set_tex_lod(c, material);
  render_tex_bind(c, t, 0, 0);
}
GUEST_FUNCTION(mat_begin_dual, 0x1f12f0)

void mat_end(GuestContext& c, u32 material) {
  const u32 t = mt_surface(material);
  if (t != 0) {
    render_tex_release_a(c, t);
    if (mt_animated(t)) vu1draw_j_release_height_texture(c);
  }
  texstate_pop(c);
}
GUEST_FUNCTION(mat_end, 0x1f13e0)

// A second Surface of 0 was never acquired (mat_begin_dual): nothing to release.
void mat_end_dual(GuestContext& c, u32 material) {
  if (const u32 t = mt_surface(material); t != 0) {
    render_tex_release_a(c, t);
    if (const u32 t2 = mem_load32(material + MAT_SURFACE2); t2 != 0) render_tex_release_a(c, t2);
  }
  texstate_pop(c);
}
GUEST_FUNCTION(mat_end_dual, 0x1f1430)

void mat_set_lod_table(GuestContext&, u32 values, f32 scale) {
  mem_storef(LOD_SCALE, scale);
  for (u32 i = 0; i < LOD_TABLE_ENTRIES; ++i)
    mem_storef(LOD_TABLE + 4 * i, fpu_mul(mem_loadf(values + 4 * i), scale));
}
GUEST_FUNCTION(mat_set_lod_table, 0x1f1470)

}  // namespace guest
