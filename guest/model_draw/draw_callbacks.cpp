// The model draw callbacks without decisions of their own beyond the choice and order of their
// steps: the one that picks a draw pass from the display component, the unlit view-space draw,
// the draw textured with a picture composed for it this frame and the lit additive draw. The
// flush of the model draw queue calls them with a ModelDrawCall.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_callbacks_detail {

struct DcCall {
  u32 item, camera, object, owner, scene, mesh, material, selector;
};

DcCall dc_read(u32 call) {
  DcCall r;
  r.item = mem_load32(call + MDCALL_ITEM);
  r.camera = mem_load32(call + MDCALL_CAMERA);
  r.object = mem_load32(call + MDCALL_OBJECT);
  r.owner = mem_load32(r.object + MDRAW_OWNER);
  r.scene = mem_load32(r.owner + MODEL_OBJ_SCENE);
  r.mesh = mem_load32(r.object + MDRAW_MESH);
  r.material = mem_load32(r.item + MDITEM_MATERIAL);
  r.selector = mem_load32(mem_load32(r.item + 0) + 4) != 0 ? 1 : 0;
  return r;
}

}  // namespace draw_callbacks_detail

// Shared steps 1-3: M copied to m, the clip flags to clip; false when the model is not visible.
bool mdraw_callback_view(GuestContext& c, u32 call, u32 m, u32 clip) {
  const u32 object = mem_load32(call + MDCALL_OBJECT);
  const u32 scene = mem_load32(mem_load32(object + MDRAW_OWNER) + MODEL_OBJ_SCENE);
  for (u32 i = 0; i < 16; ++i) mem_store32(m + 4 * i, mem_load32(scene + GOBJ_MATRIX + 4 * i));
  return mdraw_view_test(c, object, mem_load32(call + MDCALL_CAMERA), m, clip) != 0;
}

// Shared step 5: the display component's alpha reference, when it has one.
void mdraw_callback_aref(GuestContext& c, u32 object) {
  const f32 a = mem_loadf(mdraw_display_component(c, object) + MDISPLAY_AREF);
  if (a > 0.0f) mdraw_params_set_aref(c, mdraw_f2u(a) & 0xff);
}

// Shared steps 1-3 and 4-5 (the alpha reference only when asked); false when the model is not
// visible.
bool mdraw_callback_begin(GuestContext& c, u32 call, u32 m, u32 clip, bool aref) {
  // A draw object without a mesh taken up draws nothing.
  if (mem_load32(mem_load32(call + MDCALL_OBJECT) + MDRAW_MESH) == 0) return false;
  if (!mdraw_callback_view(c, call, m, clip)) return false;
  mdraw_params_reset(c);
  if (aref) mdraw_callback_aref(c, mem_load32(call + MDCALL_OBJECT));
  return true;
}

f32 mdraw_fade(GuestContext& c, u32 object) {
  const u32 k = mdraw_display_component(c, object);
  return fpu_mul(mem_loadf(k + MDISPLAY_FADE_A), mem_loadf(k + MDISPLAY_FADE_B));
}

u8 mdraw_fade_alpha(f32 fade) { return fade == 1.0f ? 128 : u8(mdraw_f2i8(fpu_mul(fade, 128.0f))); }

u32 mdraw_draw_by_component(GuestContext& c, u32 call) {
  const auto r = draw_callbacks_detail::dc_read(call);
  GuestFrame f(c, 80);
  const u32 m = f.at(0), clip = f.at(64);
  if (!mdraw_callback_begin(c, call, m, clip, true)) return 1;
  const bool faded = mdraw_fade(c, r.object) != 1.0f;
  if (mem_load8(mdraw_display_component(c, r.object) + MDISPLAY_TRAIL) != 0) mem_store32(clip, 63);
  mdraw_lod_setup(c, r.object, mem_load32(clip), r.camera, m);
  const bool positive = mem_loadf(mdraw_display_component(c, r.object) + MDISPLAY_THRESHOLD) > 0.0f;
  const u32 tex_a = mat_surface_word(r.material, MAT_SURFACE), mask = mem_load32(r.owner + MODEL_OBJ_LIGHT_MASK);
  if (!faded) {
    if (positive) {
      mdraw_pass_threshold(c, r.object, r.camera, m, tex_a, mask);
    } else {
      mdraw_pass_dissolve_trail(c, r.object, r.camera, m, tex_a, mask, r.selector);
    }
  } else if (mem_load8(mdraw_display_component(c, r.object) + MDISPLAY_ALT) == 0) {
    mdraw_pass_translucent(c, r.object, r.camera, m, tex_a, 0, mask, r.selector);
  } else {
    mdraw_pass_ghost(c, r.object, r.camera, m, tex_a, 0, mask, r.selector);
  }
  return 1;
}
GUEST_FUNCTION(mdraw_draw_by_component, 0x209d90)

u32 mdraw_draw_view_space(GuestContext& c, u32 call) {
  const auto r = draw_callbacks_detail::dc_read(call);
  GuestFrame f(c, 144);
  const u32 m = f.at(0), clip = f.at(64), mv = f.at(80);
  if (!mdraw_callback_begin(c, call, m, clip, false)) return 1;
  mdraw_lod_setup(c, r.object, mem_load32(clip), r.camera, m);
  const u32 bones = mdraw_palette_a_to_spr(c, mem_load32(r.object + MDRAW_INSTANCE));
  mdraw_matrices_send(c, s32(mem_load16(r.mesh + MESH_PALETTE_A)), bones, 0);
  mdraw_params_set_matrices(c, r.camera, m);
  // The game also hands the opacity byte over; this packet form does not read it.
  mdraw_material_packet_b(c, mat_surface_word(r.material, MAT_SURFACE),
                          mat_surface_word(r.material, MAT_SURFACE2));
  mdraw_params_set_aux_matrix(c, mdraw_model_view(c, mv, m, r.camera));
  mdraw_params_send(c);
  mdraw_kick_packets(c, r.mesh, r.object, r.selector);
  return 1;
}
GUEST_FUNCTION(mdraw_draw_view_space, 0x20a930)

// The model drawn with a 256 x 256 texture composed for this draw from the owner's decals; the
// mesh is the one of the owner's render-to-texture record, not the draw object's own. The draw
// type's begin and end callbacks bracket the item, so no state is pushed here. An owner without
// that record, or a record without its mesh, has nothing to draw (one line).
u32 mdraw_draw_render_texture(GuestContext& c, u32 call) {
  const auto r = draw_callbacks_detail::dc_read(call);
  const u32 record = mem_load32(r.owner + MODEL_OBJ_RT_RECORD);
  const u32 mesh = record == 0 ? 0 : mem_load32(record + MODEL_OBJ_RT_MESH);
  if (mesh == 0) {
    static host::DiagOnce once(16);  // one line for each owner, as every frame draws it
    if (once.take(r.owner))
      host::diag("[model] model object at %08x: %s, so its composed texture's draw draws "
                 "nothing\n",
                 r.owner, record == 0 ? "no decal mesh holder" : "its decal mesh holder holds none");
    return 1;
  }
  GuestFrame f(c, 224);
  const u32 m = f.at(0), clip = f.at(64), surface = f.at(80);
  if (!mdraw_callback_view(c, call, m, clip)) return 1;
  surface_init(c, surface, 1, 256, 256, 0);
  render_tex_acquire(c, surface, TEX_POOL_PERSISTENT, 0, TEX_LEVELS_ALL, 0);
  draw2d_fill_strips(c, surface, 0, 0, 0, 0, 0);
  model_obj_draw_decals(c, r.owner, surface);
  rstate_load_defaults(c);
  rstate_set_blend_enable(c, 1);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);  // greater
  rstate_set_alpha_ref(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 0, 1, 0);  // (source - destination) * source alpha + destination
  rstate_emit(c);
  render_tex_bind(c, surface, 0, 0);
  texstate_set_tfx(c, 0);  // modulate
  texstate_emit(c);
  mdraw_params_reset(c);
  mdraw_lod_setup(c, r.object, mem_load32(clip), r.camera, m);
  mdraw_callback_aref(c, r.object);
  mdraw_lights_setup(c, r.object, r.scene + GOBJ_POSITION, r.camera, m,
                     mem_load32(r.owner + MODEL_OBJ_LIGHT_MASK));
  const u32 bones = mdraw_palette_a_to_spr(c, mem_load32(r.object + MDRAW_INSTANCE));
  mdraw_matrices_send(c, s32(mem_load16(mesh + MESH_PALETTE_A)), bones, 0);
  mdraw_params_set_matrices(c, r.camera, m);
  mdraw_params_send(c);
  mdraw_kick_packets(c, mesh, r.object, r.selector);
  render_tex_release_b(c, surface);
  return 1;
}
GUEST_FUNCTION(mdraw_draw_render_texture, 0x20b9c0)

u32 mdraw_draw_lit(GuestContext& c, u32 call) {
  const auto r = draw_callbacks_detail::dc_read(call);
  GuestFrame f(c, 80);
  const u32 m = f.at(0), clip = f.at(64);
  if (!mdraw_callback_begin(c, call, m, clip, false)) return 1;
  const u32 mask = mem_load32(r.owner + MODEL_OBJ_LIGHT_MASK);
  mdraw_lights_setup(c, r.object, r.scene + GOBJ_POSITION, r.camera, m, mask);
  mdraw_lod_setup(c, r.object, mem_load32(clip), r.camera, m);
  mdraw_pass_additive(c, r.object, r.camera, m, mat_surface_word(r.material, MAT_SURFACE), 0, mask,
                      r.selector);
  return 1;
}
GUEST_FUNCTION(mdraw_draw_lit, 0x20bc20)

}  // namespace guest
