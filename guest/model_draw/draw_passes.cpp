// The six draw passes that the model draw callbacks hand a visible model to: how often its
// pre-built packets go to VU1 and under which GS state (plain, dissolve with afterimages,
// alpha threshold, translucent, additive, ghost).
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/oslib/oslib.h"
#include "guest/render/render.h"
#include "guest/script/script.h"

namespace guest {

// Draws a model by kicking its mesh's packets once or several times, changing GS state, texture or
// VU1 program between the kicks. The shared helpers keep one order: lights, matrices and specular
// are set, mdraw_params_send follows, and the kick comes last. Render state is staged by the
// rstate setters and sent by rstate_emit, so a pop with no emit after it leaves the last sent
// state in force for the next kick. Tint and opacity come from a display component found through
// the draw object's owner and that owner's scene; the lookup gives 0 when either link is 0.
u32 mdraw_display_component(GuestContext& c, u32 object) {
  const u32 owner = mem_load32(object + MDRAW_OWNER);
  const u32 scene = owner != 0 ? mem_load32(owner + MODEL_OBJ_SCENE) : 0;
  return scene != 0 ? obj_find_component(c, scene, MDISPLAY_COMPONENT_KEY) : 0;
}

// Without a display component the tint is 1.0 in all three channels, so the multiplication in
// mdraw_tint leaves the object's own colour as it is.
void mdraw_display_tint(GuestContext& c, u32 object, f32 tint[3]) {
  const u32 k = mdraw_display_component(c, object);
  for (u32 i = 0; i < 3; ++i) tint[i] = k != 0 ? mem_loadf(k + MDISPLAY_TINT + 4 * i) : 1.0f;
}

// Keeps the low byte of the converted integer and does not clamp: 0.5 * 128 gives 64, but an input
// of 256.0 would wrap to 0.
u32 mdraw_f2i8(f32 x) { return u32(fpu_cvt_w(x)) & 0xff; }

// For 3000000000.0 the subtraction leaves 852516352, which fits a signed conversion, and the XOR
// puts bit 31 back to give 3000000000.
u32 mdraw_f2u(f32 x) {
  // The compiler's float to unsigned conversion: values from 2^31 up go through a bias.
  if (x >= 2147483648.0f) return u32(fpu_cvt_w(fpu_sub(x, 2147483648.0f))) ^ 0x80000000u;
  return u32(fpu_cvt_w(x));
}

void mdraw_tint(GuestContext& c, u32 object, u32 out) {
  f32 tint[3];
  mdraw_display_tint(c, object, tint);
  for (u32 i = 0; i < 3; ++i)
    mem_storef(out + 4 * i, fpu_mul(mem_loadf(object + MDRAW_COLOR + 4 * i), tint[i]));
  // The fourth word is copied as raw bits and takes no tint; a caller that needs a fixed value
  // there must overwrite it afterwards.
  mem_store32(out + 12, mem_load32(object + MDRAW_COLOR + 12));
}

// The matrix is copied first because the multiplication works in place; m itself must stay intact
// for later use. Returning out lets the call stand directly as an argument.
u32 mdraw_model_view(GuestContext& c, u32 out, u32 m, u32 camera) {
  for (u32 i = 0; i < 16; ++i) mem_store32(out + 4 * i, mem_load32(m + 4 * i));
  mat4_mul_inplace(c, out, camera + CAM_OBJECT_TO_CAMERA);
  return out;
}

namespace draw_passes_detail {

u32 dp_mesh(u32 d) { return mem_load32(d + MDRAW_MESH); }
u32 dp_palette_count(u32 d) { return mem_load16(dp_mesh(d) + MESH_PALETTE_A); }
u32 dp_owner(u32 d) { return mem_load32(d + MDRAW_OWNER); }
// The two fades multiply, so 0.5 and 0.5 give an opacity of 0.25, which the translucent pass turns
// into a blend value of 32.
f32 dp_opacity(GuestContext& c, u32 d) {
  const u32 k = mdraw_display_component(c, d);
  return fpu_mul(mem_loadf(k + MDISPLAY_FADE_A), mem_loadf(k + MDISPLAY_FADE_B));
}

// Skinning matrices to the scratchpad and VU1, then the model's matrices.
u32 dp_bones_and_matrices(GuestContext& c, u32 d, u32 camera, u32 m) {
  // The address of the skinning matrices is handed back to the caller, because the dissolve pass
  // records the same matrices in the afterimage ring after its draw.
  const u32 bones = mdraw_palette_a_to_spr(c, mem_load32(d + MDRAW_INSTANCE));
  mdraw_matrices_send(c, s32(dp_palette_count(d)), bones, 0);
  mdraw_params_set_matrices(c, camera, m);
  return bones;
}

// The standard draw: lights at pos, tint, matrices, specular, parameters, the kick.
u32 dp_standard(GuestContext& c, u32 d, u32 camera, u32 m, u32 pos, u32 mask, u32 sel) {
  GuestFrame f(c, 16);
  mdraw_lights_setup(c, d, pos, camera, m, mask);
  mdraw_tint(c, d, f.at(0));
  const u32 bones = dp_bones_and_matrices(c, d, camera, m);
  mdraw_params_set_specular(c, 0, 0, f.at(0), mem_loadf(d + MDRAW_SPECULAR),
                            mem_loadf(d + MDRAW_SPEC_EXP));
  // The send must follow the light, matrix and specular setters and precede the kick, or the
  // packets would run with the parameters of an earlier draw.
  mdraw_params_send(c);
  mdraw_kick_packets(c, dp_mesh(d), d, sel);
  return bones;
}

// Depth only: no colour channel written, no texture.
void dp_depth_state(GuestContext& c) {
  // Both settings are only staged here. The caller emits them, and must undo both before a kick
  // that is to show colour.
  rstate_set_frame_mask(c, 0xffffffff);
  rstate_set_texture_enable(c, 0);
}

// The depth-only kick of the translucent and additive passes.
void dp_depth_kick(GuestContext& c, u32 d, u32 camera, u32 m, u32 sel) {
  // The caller must have emitted the depth state already. The matrices and zero specular sent here
  // stay in place, and the colour kick that follows in both callers relies on them without a new
  // send.
  dp_bones_and_matrices(c, d, camera, m);
  mdraw_params_set_specular(c, 0, 0, MDRAW_ZERO_VECTOR, 0.0f, 0.0f);
  mdraw_params_send(c);
  mdraw_kick_packets(c, dp_mesh(d), d, sel);
}

// The Surface taken up again for this frame: image and palette uploaded into transient memory.
void dp_acquire(GuestContext& c, u32 s) {
  render_tex_acquire(c, s, TEX_POOL_TRANSIENT, TEX_PART_IMAGE | TEX_PART_PALETTE, TEX_LEVELS_ALL,
                     0);
}

// The binding comes after the upload, since the surface gets its transient memory there. The
// texture state still has to be emitted by the caller.
void dp_retexture(GuestContext& c, u32 s) {
  dp_acquire(c, s);
  render_tex_bind(c, s, 0, 0);
}

// Draws the recorded poses of the ring, two kicks for each live slot: one for depth without
// colour, then one that blends the copy in. The specular and light parameters are those left by
// the standard draw, so this must run after it.
void dp_afterimages(GuestContext& c, u32 d, u32 camera) {
  const u32 n = dp_palette_count(d), mesh = dp_mesh(d);
  os_syscall(c, 0x20be30, SYS_FLUSH_CACHE, 0);
  rstate_push(c);
  for (u32 i = 0; i < TRAIL_SLOTS; ++i) {
    const f32 age = mem_loadf(TRAIL_RING + TRAIL_AGES + 4 * i);
    // Ages of zero or below, and ages at or past the limit, are skipped, so the weight computed
    // below stays between 0 and 0.5.
    if (!(age > 0.0f && age < f32_from_bits(TRAIL_AGE_BITS))) continue;
    const u32 bones = mdraw_trail_fetch(c, TRAIL_RING, i, n);
    mdraw_matrices_send(c, s32(n), bones, 0);
    mdraw_params_set_matrices(c, camera, TRAIL_RING + TRAIL_WORLD + 64 * i);
    os_syscall(c, 0x20be30, SYS_FLUSH_CACHE, 0);
    mdraw_params_send(c);
    // The slot before this one left texture and blending switched on, so the depth kick starts
    // again from the defaults.
    rstate_load_defaults(c);
    dp_depth_state(c);
    rstate_set_depth_test(c, 3);
    rstate_set_depth_write(c, 1);
    rstate_emit(c);
    mdraw_kick_packets(c, mesh, d, 0);
    // An age of half the limit gives 0.5 * 0.5 = 0.25, and so a blend value of 32 out of 128.
    const f32 w = fpu_div(fpu_mul(age, 0.5f), f32_from_bits(TRAIL_AGE_BITS));
    rstate_set_frame_mask(c, 0);
    rstate_set_texture_enable(c, 1);
    rstate_set_blend(c, 0, 1, 2, 1, mdraw_f2i8(fpu_mul(w, 128.0f)));
    rstate_set_blend_enable(c, 1);
    rstate_set_depth_test(c, 2);
    rstate_emit(c);
    mdraw_kick_packets(c, mesh, d, 0);
    guest_back_edge(c, 0x20be30);
  }
  rstate_pop(c);
  rstate_emit(c);
}

}  // namespace draw_passes_detail

// The pop puts the caller's staged state back but nothing is emitted after it, so the overlay
// state holds for the kicks that follow until the next rstate_emit.
void mdraw_overlay_state(GuestContext& c) {
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_texture_enable(c, 0);
  rstate_set_depth_test(c, 2);
  rstate_set_depth_write(c, 1);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  rstate_emit(c);
  rstate_pop(c);
}

void mdraw_pass_basic(GuestContext& c, u32 d, u32 camera, u32 m, u32, u32 mask, u32 sel) {
  GuestFrame f(c, 16);
  // This pass has no scene position to give the lights, so it passes a zero vector built in the
  // frame.
  for (u32 i = 0; i < 4; ++i) mem_store32(f.at(4 * i), 0);
  draw_passes_detail::dp_standard(c, d, camera, m, f.at(0), mask, sel);
}
GUEST_FUNCTION(mdraw_pass_basic, 0x20bd30)

void mdraw_pass_dissolve_trail(GuestContext& c, u32 d, u32 camera, u32 m, u32 s, u32 mask,
                               u32 sel) {
  using namespace draw_passes_detail;
  const u32 owner = dp_owner(d);
  u32 saved = 0;
  if (mem_loadf(owner + MODEL_OBJ_DISSOLVE) > 0.0f) {
    rstate_set_alpha_test(c, 1);
    rstate_set_alpha_method(c, 5);
    // The reference follows the share of the dissolve time: a value of 30 with a length of 60
    // gives 0.5 and a reference of 64.
    const f32 ratio =
        fpu_div(mem_loadf(owner + MODEL_OBJ_DISSOLVE), mem_loadf(owner + MODEL_OBJ_DISSOLVE_LEN));
    rstate_set_alpha_ref(c, mdraw_f2i8(fpu_mul(ratio, 128.0f)));
    rstate_emit(c);
    // The surface is released before its data word changes, so that the acquire below uploads the
    // dissolve image in place of the old one.
    render_tex_release_a(c, s);
    saved = mem_load32(s + MDRAW_SURF_DATA);
    mem_store32(s + MDRAW_SURF_DATA, owner + MODEL_OBJ_DISSOLVE_IMAGE);
    mem_store32(s + MDRAW_SURF_FORMAT, 10);
    dp_retexture(c, s);
    texstate_emit(c);
  }
  const u32 scene = mem_load32(owner + MODEL_OBJ_SCENE);
  const u32 bones = dp_standard(c, d, camera, m, scene + GOBJ_POSITION, mask, sel);
  // Ageing comes before recording, so the pose added here is not stepped in the same call.
  // Recording needs the matrices that the standard draw returned.
  if (sel == 0 && mem_load8(mdraw_display_component(c, d) + MDISPLAY_TRAIL) != 0) {
    mdraw_trail_age(c, TRAIL_RING, mem_loadf(MDRAW_FRAME_STEP));
    mdraw_trail_record(c, TRAIL_RING, bones, dp_palette_count(d), m);
  }
  if (sel == 0 && mem_load8(mdraw_display_component(c, d) + MDISPLAY_TRAIL) != 0) {
    dp_afterimages(c, d, camera);
  }
  // This must agree with the test at the top, since saved holds the surface's data word only if
  // that branch ran. The format goes back as a constant 4, so the surface is expected to arrive
  // with that format.
  if (mem_loadf(owner + MODEL_OBJ_DISSOLVE) > 0.0f) {
    render_tex_release_a(c, s);
    mem_store32(s + MDRAW_SURF_DATA, saved);
    mem_store32(s + MDRAW_SURF_FORMAT, 4);
    dp_acquire(c, s);
    texstate_emit(c);
  }
}
GUEST_FUNCTION(mdraw_pass_dissolve_trail, 0x20be30)

void mdraw_pass_threshold(GuestContext& c, u32 d, u32 camera, u32 m, u32 s, u32 mask) {
  using namespace draw_passes_detail;
  const u32 owner = dp_owner(d);
  rstate_push(c);
  texstate_push(c);
  // The threshold becomes the alpha reference of the first kick, and a slightly lower one serves
  // the second: 0.5 gives 64, then 62.
  const u32 r = mdraw_f2i8(
      fpu_mul(mem_loadf(mdraw_display_component(c, d) + MDISPLAY_THRESHOLD), 128.0f));
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, r);
  rstate_set_depth_test(c, 3);
  rstate_emit(c);
  render_tex_release_a(c, s);
  // The word read through MODEL_RES_MESH is used as a surface here: the layer's record holds a
  // texture, not a mesh.
  const u32 l1 = mem_load32(mem_load32(owner + MODEL_OBJ_LAYER_A) + MODEL_RES_MESH);
  dp_retexture(c, l1);
  texstate_emit(c);
  const u32 scene = mem_load32(owner + MODEL_OBJ_SCENE);
  dp_standard(c, d, camera, m, scene + GOBJ_POSITION, mask, 0);
  render_tex_release_a(c, l1);
  const u32 l2 = mem_load32(mem_load32(owner + MODEL_OBJ_LAYER_B) + MODEL_RES_MESH);
  dp_retexture(c, l2);
  texstate_set_tfx(c, 1);
  texstate_emit(c);
  GuestFrame f(c, 16);
  // The second layer gets its parameters sent again, but the skinning matrices are still those
  // that dp_standard sent, so they are not repeated.
  mdraw_tint(c, d, f.at(0));
  mdraw_params_set_specular(c, 0, 0, f.at(0), mem_loadf(d + MDRAW_SPECULAR),
                            mem_loadf(d + MDRAW_SPEC_EXP));
  mdraw_params_send(c);
  // References 0 and 1 go to 0, because the unsigned subtraction would otherwise wrap to a huge
  // value.
  rstate_set_alpha_ref(c, r >= 2 ? r - 2 : 0);
  rstate_emit(c);
  mdraw_kick_packets(c, dp_mesh(d), d, 0);
  render_tex_release_a(c, l2);
  dp_acquire(c, s);
  texstate_pop(c);
  // The bind follows the pop so that it acts on the restored texture state, with the surface
  // already uploaded again.
  render_tex_bind(c, s, 0, 0);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(mdraw_pass_threshold, 0x20c250)

void mdraw_pass_translucent(GuestContext& c, u32 d, u32 camera, u32 m, u32, u32 t, u32 mask,
                            u32 sel) {
  using namespace draw_passes_detail;
  const f32 f = dp_opacity(c, d);
  // Byte 48 of the matrix is its fourth row, the translation, which serves as the light position.
  // The lights are set first so that the send inside the depth kick carries them.
  mdraw_lights_setup(c, d, m + 48, camera, m, mask);
  rstate_push(c);
  dp_depth_state(c);
  rstate_emit(c);
  dp_depth_kick(c, d, camera, m, sel);
  rstate_set_frame_mask(c, 0);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend(c, 0, 1, 2, 1, mdraw_f2i8(fpu_mul(f, 128.0f)));
  rstate_set_blend_enable(c, 1);
  rstate_set_depth_test(c, 2);
  rstate_emit(c);
  texstate_set_tcc(c, 0);
  texstate_emit(c);
  mdraw_kick_packets(c, dp_mesh(d), d, sel);
  // The second surface is optional: with t at 0 the model gets just the depth kick and one blended
  // kick.
  if (t != 0) {
    rstate_set_blend(c, 0, 2, 0, 1, 0);
    rstate_emit(c);
    render_tex_bind(c, t, 0, 0);
    mdraw_params_send(c);
    mdraw_kick_packets(c, dp_mesh(d), d, sel);
  }
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(mdraw_pass_translucent, 0x20c510)

void mdraw_pass_additive(GuestContext& c, u32 d, u32 camera, u32 m, u32, u32, u32, u32 sel) {
  using namespace draw_passes_detail;
  const f32 f = dp_opacity(c, d);
  rstate_push(c);
  dp_depth_state(c);
  rstate_emit(c);
  dp_depth_kick(c, d, camera, m, sel);
  rstate_set_frame_mask(c, 0);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, 1);
  // Opacity is scaled by 255 here, not 128 as in the other passes: 1.0 gives 255 and 0.5 gives 127
  // after truncation.
  rstate_set_blend(c, 0, 2, 2, 1, mdraw_f2u(fpu_mul(f, 255.0f)) & 0xff);
  rstate_set_depth_test(c, 2);
  rstate_emit(c);
  texstate_set_tcc(c, 1);
  texstate_set_tfx(c, 1);
  texstate_emit(c);
  mdraw_kick_packets(c, dp_mesh(d), d, sel);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(mdraw_pass_additive, 0x20c700)

void mdraw_pass_ghost(GuestContext& c, u32 d, u32 camera, u32 m, u32, u32, u32 mask, u32 sel) {
  using namespace draw_passes_detail;
  const f32 f = dp_opacity(c, d);
  mdraw_lights_setup(c, d, m + 48, camera, m, mask);
  dp_bones_and_matrices(c, d, camera, m);
  mdraw_params_send(c);
  // Outside a queue flush the ghost lays down depth alone and returns. Its colour and overlay
  // kicks happen when it is drawn while mdraw_queue_flush has the flag set.
  if (mem_load8(MDQ_FLUSHING) == 0) {
    rstate_push(c);
    rstate_load_defaults(c);
    dp_depth_state(c);
    rstate_set_depth_test(c, 3);
    rstate_set_depth_write(c, 1);
    rstate_emit(c);
    rstate_pop(c);
    mdraw_kick_packets(c, dp_mesh(d), d, 0);
    return;
  }
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_depth_test(c, 2);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 2, 1, mdraw_f2i8(fpu_mul(f, 128.0f)));
  rstate_emit(c);
  rstate_pop(c);
  mdraw_kick_packets(c, dp_mesh(d), d, sel);
  const u32 prev = mdraw_vu1prog_select(c, 4);
  GuestFrame fr(c, 80);
  mdraw_params_set_aux_matrix(c, mdraw_model_view(c, fr.at(0), m, camera));
  mdraw_overlay_state(c);
  // This works out to (1 - f) * 0.75, so the overlay grows as the model fades: nothing at f = 1.0,
  // 0.6 at f = 0.2.
  const f32 g = fpu_mul(fpu_sub(0.75f, fpu_sub(f, 0.25f)), 0.75f);
  for (u32 i = 0; i < 4; ++i) mem_storef(fr.at(64 + 4 * i), fpu_mul(mem_loadf(MDRAW_ONE_VECTOR + 4 * i), g));
  mdraw_params_set_aux_color(c, fr.at(64));
  mdraw_params_send(c);
  mdraw_kick_packets(c, dp_mesh(d), d, 0);
  // Program 4 is wanted for the overlay kick alone; later draws expect the one selected before it.
  mdraw_vu1prog_select(c, prev);
}
GUEST_FUNCTION(mdraw_pass_ghost, 0x20c8b0)

}  // namespace guest
