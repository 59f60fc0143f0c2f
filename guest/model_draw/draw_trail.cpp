// The draw callback of models that fade, glow and leave an afterimage trail: a depth-only
// pre-pass before a translucent model, an additive highlight with VU1 program 4 that grows as
// the model fades, and the ten recorded poses of the afterimage ring drawn as fading copies.
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/render/render.h"
#include "guest/script/script.h"

namespace guest {
namespace draw_trail_detail {

// Draws one queued model in its current pose and then, if its display component asks for a trail,
// again in the poses kept in the shared afterimage ring. The callback gathers addresses and
// textures into one record that the helpers read. For each pose the matrices, specular and
// material are set first, dt_lights then sends the parameters, and the kick follows. A depth pass
// may come before that kick and a highlight after it, depending on the fade and on a switch in the
// display component.
struct DtDraw {
  // The fields m, t and colour point into the guest frame of mdraw_draw_trail, and t lies inside
  // m, so a record must not outlive that call.
  u32 camera, object, mesh, tex_a, tex_b, selector, m, t, colour;
};

// Uses the matrices and parameters already sent, so it must come after dt_lights and before the
// colour kick.
void dt_depth_prepass(GuestContext& c, const DtDraw& d) {
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_frame_mask(c, 0xffffffff);
  rstate_set_texture_enable(c, 0);
  rstate_set_depth_test(c, 3);
  rstate_set_depth_write(c, 1);
  rstate_emit(c);
  rstate_pop(c);
  mdraw_material_set_mask(c, 0, 0xffffffff, 1);
  mdraw_kick_packets(c, d.mesh, d.object, d.selector);
  // The pop above restored the staged state without sending it. This emit ends the depth-only
  // state, so the next kick writes colour again.
  rstate_set_depth_test(c, 2);
  rstate_set_depth_write(c, 1);
  rstate_emit(c);
  mdraw_material_set_mask(c, 1, 0, 1);
}

// The glow scales all four components of the highlight colour, so a glow of 0 adds a zero colour.
// The earlier VU1 program is put back for the kicks that follow.
void dt_highlight(GuestContext& c, const DtDraw& d, f32 glow) {
  const u32 previous = mdraw_vu1prog_select(c, 4);
  GuestFrame f(c, 80);
  mdraw_params_set_aux_matrix(c, mdraw_model_view(c, f.at(0), d.m, d.camera));
  mdraw_overlay_state(c);
  for (u32 i = 0; i < 4; ++i) {
    mem_storef(f.at(64 + 4 * i), fpu_mul(mem_loadf(MDRAW_HIGHLIGHT_COLOR + 4 * i), glow));
  }
  mdraw_params_set_aux_color(c, f.at(64));
  mdraw_params_send(c);
  mdraw_kick_packets(c, d.mesh, d.object, d.selector);
  mdraw_vu1prog_select(c, previous);
}

// Lights and shadow of the current pose, then the parameter upload.
void dt_lights(GuestContext& c, const DtDraw& d) {
  mem_store8(MDRAW_SHADOW_KEEP_OUT, 0);
  mdraw_shadow_setup(c, d.object, d.t, d.camera, d.m);
  mdraw_lights_setup(c, d.object, d.t, d.camera, d.m,
                     mem_load32(mem_load32(d.object + MDRAW_OWNER) + MODEL_OBJ_LIGHT_MASK));
  mdraw_params_send(c);
}

void dt_afterimages(GuestContext& c, const DtDraw& d, f32 fade, u8 alpha, f32 glow) {
  const u32 n = mem_load16(d.mesh + MESH_PALETTE_A);
  const f32 life = f32_from_bits(TRAIL_AGE_BITS);
  for (u32 i = 0; i < TRAIL_SLOTS; ++i, guest_back_edge(c, 0x20a050)) {
    const f32 age = mem_loadf(TRAIL_RING + TRAIL_AGES + 4 * i);
    if (!(age > 0.0f && age < life)) continue;
    // The weight stays below 0.5: an age of half the life gives 0.25, which turns an alpha of 100
    // into 25.
    const f32 weight = fpu_div(fpu_mul(age, 0.5f), life);
    const u32 bones = mdraw_trail_fetch(c, TRAIL_RING, i, n);
    mdraw_matrices_send(c, s32(n), bones, 0);
    mdraw_params_set_matrices(c, d.camera, TRAIL_RING + TRAIL_WORLD + 64 * i);
    // Specular fades with both the copy's age and the model: weight 0.25 and fade 0.8 leave a
    // fifth of it.
    mdraw_params_set_specular(c, 0, d.tex_b, d.colour,
                              fpu_mul(fpu_mul(weight, fade), mem_loadf(d.object + MDRAW_SPECULAR)),
                              mem_loadf(d.object + MDRAW_SPEC_EXP));
    // alpha as an unsigned integer, to float, scaled, truncated back to unsigned
    const u8 alpha_i = u8(mdraw_f2u(fpu_mul(fpu_cvt_s(s32(alpha)), weight)));
    mdraw_material_packet_a(c, d.tex_a, d.tex_b, alpha_i);
    // Must follow the setters above, as it holds the parameter send for this copy.
    dt_lights(c, d);
    const bool alt = mem_load8(mdraw_display_component(c, d.object) + MDISPLAY_ALT) != 0;
    if (alt) dt_depth_prepass(c, d);
    mdraw_kick_packets(c, d.mesh, d.object, d.selector);
    if (alt) dt_highlight(c, d, glow);
  }
}

}  // namespace draw_trail_detail

// Returns 1 whether or not the model was drawn.
u32 mdraw_draw_trail(GuestContext& c, u32 call) {
  using namespace draw_trail_detail;
  DtDraw d;
  const u32 item = mem_load32(call + MDCALL_ITEM), material = mem_load32(item + MDITEM_MATERIAL);
  d.camera = mem_load32(call + MDCALL_CAMERA);
  d.object = mem_load32(call + MDCALL_OBJECT);
  d.mesh = mem_load32(d.object + MDRAW_MESH);
  d.tex_a = mat_surface_word(material, MAT_SURFACE);
  d.tex_b = mat_surface_word(material, MAT_SURFACE2);
  d.selector = mem_load32(mem_load32(item + 0) + 4) != 0 ? 1 : 0;
  // The frame holds the model matrix in bytes 0 to 63, the clip result from 64 and the colour from
  // 80.
  GuestFrame f(c, 96);
  d.m = f.at(0);
  d.t = f.at(48);  // row 3 of M is its translation
  d.colour = f.at(80);
  const u32 clip = f.at(64);
  // Has to run before the matrix, its translation row or the clip word is read, since it is what
  // fills them.
  if (!mdraw_callback_begin(c, call, d.m, clip, true)) return 1;
  const f32 fade = mdraw_fade(c, d.object);
  const bool faded = fade != 1.0f;
  const u8 alpha = mdraw_fade_alpha(fade);
  // Equals 1 - fade: a model at full strength has no glow, and one at 0.6 has 0.4.
  const f32 glow = fpu_sub(0.75f, fpu_sub(fade, 0.25f));
  mdraw_lod_setup(c, d.object, mem_load32(clip), d.camera, d.m);
  mdraw_tint(c, d.object, d.colour);
  // Clears the fourth word that mdraw_tint copied from the object's colour.
  mem_storef(d.colour + 12, 0.0f);
  const u32 n = mem_load16(d.mesh + MESH_PALETTE_A);
  const u32 bones = mdraw_palette_a_to_spr(c, mem_load32(d.object + MDRAW_INSTANCE));
  mdraw_matrices_send(c, s32(n), bones, 0);
  mdraw_params_set_matrices(c, d.camera, d.m);
  mdraw_params_set_specular(c, 0, d.tex_b, d.colour,
                            fpu_mul(fade, mem_loadf(d.object + MDRAW_SPECULAR)),
                            mem_loadf(d.object + MDRAW_SPEC_EXP));
  mdraw_material_packet_a(c, d.tex_a, d.tex_b, alpha);
  dt_lights(c, d);
  const bool alt = mem_load8(mdraw_display_component(c, d.object) + MDISPLAY_ALT) != 0;
  // A fading model needs its depth laid down first so that its own hidden faces do not show
  // through the blend. With the switch set, this step is left out for the current pose.
  if (faded && !alt) dt_depth_prepass(c, d);
  mdraw_kick_packets(c, d.mesh, d.object, d.selector);
  // The highlight waits for the queue flush; a direct draw of the current pose goes without it.
  if (alt && mem_load8(MDQ_FLUSHING) != 0) dt_highlight(c, d, glow);
  const bool trail = mem_load8(mdraw_display_component(c, d.object) + MDISPLAY_TRAIL) != 0;
  // The ring is stepped and the pose recorded for either selector, but the copies are drawn for
  // selector 0 alone.
  if (trail) {
    mdraw_trail_age(c, TRAIL_RING, mem_loadf(MDRAW_FRAME_STEP));
    mdraw_trail_record(c, TRAIL_RING, bones, n, d.m);
  }
  if (d.selector == 0 && trail) dt_afterimages(c, d, fade, alpha, glow);
  return 1;
}
GUEST_FUNCTION(mdraw_draw_trail, 0x20a050)

}  // namespace guest
