// The draw types' begin and end callbacks of this module: the render, texture and vector-unit
// state each group of types draws with, set before their batches and restored after them.
#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/effects/effects.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"

namespace guest {
namespace type_callbacks_detail {

// These are guest addresses, not thresholds: the two begin callbacks that use them load the byte
// when they run, so a value changed in guest memory takes effect at the next begin.
constexpr u32 ALPHA_REF_1090 = 0x399c30, ALPHA_REF_2050 = 0x399c3c;  // u8
// The VU0 programs' labels (game data, carried to the program selection).
constexpr u32 LABEL_MODE5 = 0x381778, LABEL_CUTOUT = 0x381788, LABEL_ADDITIVE = 0x381798,
              LABEL_OPAQUE = 0x3817a8, LABEL_BLENDED = 0x3817c0, LABEL_TEXSTATE = 0x3817d0;
// Depth and alpha tests number their methods separately: greater is 3 for depth but 6 for alpha,
// so the constants can't be exchanged between the two setters.
constexpr u32 ZTEST_ALWAYS = 1, ZTEST_GEQUAL = 2, ZTEST_GREATER = 3, ATEST_GREATER = 6;

// Saves the current render state before the defaults replace it; each call needs one matching
// rstate_pop. Nothing is emitted here, so the caller can still adjust the defaults and then send
// the result once.
void tc_push_defaults(GuestContext& c) {
  rstate_push(c);
  rstate_load_defaults(c);
}
// The alpha test every VU0 model type draws with: on, GREATER than `ref`.
void tc_alpha_greater(GuestContext& c, u32 ref) {
  // With the destination alpha test off, the frame buffer's stored alpha has no say, and the
  // fragment's own alpha decides alone.
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, ATEST_GREATER);
  // The comparison is strict: a ref of 0 drops just the fragments with alpha 0, while a ref of 16
  // drops 0 to 16 and keeps 17 upwards.
  rstate_set_alpha_ref(c, ref);
}
// Opens in the order program, pass, render state, which tc_vu0_end closes in reverse. The state is
// not emitted here; a caller that changes the defaults has to emit afterwards.
void tc_vu0_begin(GuestContext& c, u32 label, u32 mode) {
  vu0prog_select(c, label, 2);
  mdraw_pass_begin(c, mode);
  tc_push_defaults(c);
}
// Needs the label its begin selected, since that is the program released. The restored state is
// emitted while the pass is still open.
void tc_vu0_end(GuestContext& c, u32 label) {
  rstate_pop(c);
  rstate_emit(c);
  mdraw_pass_end(c);
  vu0prog_release(c, label);
}

}  // namespace type_callbacks_detail

using namespace type_callbacks_detail;

void dtype_cb_tex_begin_fwd(GuestContext& c, u32 material) { rpass_material_begin(c, material); }
GUEST_FUNCTION(dtype_cb_tex_begin_fwd, 0x1ef9c0)

void dtype_cb_tex_end_fwd(GuestContext& c, u32 material) { rpass_material_end(c, material); }
GUEST_FUNCTION(dtype_cb_tex_end_fwd, 0x1ef9d0)

void dtype_cb_begin_default(GuestContext& c) {
  tc_push_defaults(c);
  rstate_emit(c);
}
GUEST_FUNCTION(dtype_cb_begin_default, 0x1efa80)

void dtype_cb_end_default(GuestContext& c) { rstate_pop(c); }
// The pop balances a single rstate_push. The default, opaque, additive_date, blend_atest and
// sorted begins each push once and have no end of their own in this module.
GUEST_FUNCTION(dtype_cb_end_default, 0x1efab0, 0x1efb30, 0x1efbe0, 0x1efc80, 0x1f0ee0)

void dtype_cb_begin_opaque(GuestContext& c) {
  tc_push_defaults(c);
  rstate_set_depth_test(c, ZTEST_GEQUAL);
  rstate_set_depth_write(c, 1);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_alpha_test(c, 0);
  // With alpha test, blending and texturing all off, a fragment that passes the depth test simply
  // replaces the pixel.
  rstate_set_blend_enable(c, 0);
  rstate_set_texture_enable(c, 0);
  rstate_emit(c);
  draw_vu1_set_programs(c);
}
GUEST_FUNCTION(dtype_cb_begin_opaque, 0x1efac0)

void dtype_cb_begin_additive_date(GuestContext& c) {
  // The fill is issued before the additive state below is set up, so it is not drawn with that
  // state.
  draw2d_fill_strips(c, DISP_BACK, 0x00ffffff, 0, 0, 0, 0);
  tc_push_defaults(c);
  rstate_set_blend_enable(c, 1);
  // In the GS blend form (A - B) * C / 128 + D this picks source, zero, the fixed factor 128 and
  // destination, so the source is added at full strength: 100 over 50 gives 150.
  rstate_set_blend(c, 0, 2, 2, 1, 128);
  rstate_set_dest_alpha_test(c, 1);
  // On the GS, mode 0 passes pixels whose stored alpha has its top bit clear, and the alpha
  // correction set next turns that bit on in what is written. Together they let a pixel take light
  // once.
  rstate_set_dest_alpha_mode(c, 0);
  rstate_set_alpha_correction(c, 1);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  rstate_emit(c);
  // The begin callback does the light drawing itself, so the state has to be emitted before this
  // call.
  rpass_light_draw(c);
}
GUEST_FUNCTION(dtype_cb_begin_additive_date, 0x1efb40)

void dtype_cb_begin_blend_atest(GuestContext& c) {
  tc_push_defaults(c);
  rstate_set_depth_test(c, ZTEST_GEQUAL);
  rstate_set_depth_write(c, 1);
  tc_alpha_greater(c, mem_load8(ALPHA_REF_1090));
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  rstate_set_texture_enable(c, 1);
  rstate_emit(c);
}
GUEST_FUNCTION(dtype_cb_begin_blend_atest, 0x1efbf0)

void dtype_cb_vu1_param_on(GuestContext& c) { draw_vu1_send_setup(c, 1); }
GUEST_FUNCTION(dtype_cb_vu1_param_on, 0x1f0280, 0x1f0cf0)

void dtype_cb_vu1_param_off(GuestContext& c) { draw_vu1_send_setup(c, 0); }
GUEST_FUNCTION(dtype_cb_vu1_param_off, 0x1f0290, 0x1f0d00)

void dtype_cb_vu0_mode5_begin(GuestContext& c) {
  // This pair leaves the render state alone: nothing is pushed, so its end must not pop, which is
  // why neither uses the shared tc_vu0 helpers.
  vu0prog_select(c, LABEL_MODE5, 3);
  mdraw_pass_begin(c, 5);
}
GUEST_FUNCTION(dtype_cb_vu0_mode5_begin, 0x1f02a0, 0x1f0d10)

void dtype_cb_vu0_mode5_end(GuestContext& c) {
  mdraw_pass_end(c);
  vu0prog_release(c, LABEL_MODE5);
}
GUEST_FUNCTION(dtype_cb_vu0_mode5_end, 0x1f02d0, 0x1f0d40)

void dtype_cb_vu0_cutout_begin(GuestContext& c) {
  tc_vu0_begin(c, LABEL_CUTOUT, 0);
  // Stricter than the GEQUAL of the additive, opaque and blended begins: a fragment at exactly the
  // stored depth is rejected here.
  rstate_set_depth_test(c, ZTEST_GREATER);
  rstate_set_depth_write(c, 1);
  tc_alpha_greater(c, 0);
  rstate_emit(c);
}
GUEST_FUNCTION(dtype_cb_vu0_cutout_begin, 0x1f0300)

void dtype_cb_vu0_cutout_end(GuestContext& c) { tc_vu0_end(c, LABEL_CUTOUT); }
GUEST_FUNCTION(dtype_cb_vu0_cutout_end, 0x1f0380)

void dtype_cb_vu0_additive_begin(GuestContext& c) {
  tc_vu0_begin(c, LABEL_ADDITIVE, 1);
  rstate_set_frame_mask(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_depth_test(c, ZTEST_GEQUAL);
  rstate_set_depth_write(c, 1);
  // Here the factor is the source's own alpha, with 128 as one: a source of 100 with alpha 64 over
  // 50 gives 100.
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  tc_alpha_greater(c, 0);
  rstate_emit(c);
}
GUEST_FUNCTION(dtype_cb_vu0_additive_begin, 0x1f03c0)

void dtype_cb_vu0_additive_end(GuestContext& c) { tc_vu0_end(c, LABEL_ADDITIVE); }
GUEST_FUNCTION(dtype_cb_vu0_additive_end, 0x1f0460)

void dtype_cb_vu0_opaque_begin(GuestContext& c) {
  tc_vu0_begin(c, LABEL_OPAQUE, 2);
  rstate_set_depth_test(c, ZTEST_GEQUAL);
  rstate_set_depth_write(c, 1);
  tc_alpha_greater(c, 0);
  rstate_set_blend_enable(c, 0);
  rstate_emit(c);
}
GUEST_FUNCTION(dtype_cb_vu0_opaque_begin, 0x1f04a0)

void dtype_cb_vu0_opaque_end(GuestContext& c) { tc_vu0_end(c, LABEL_OPAQUE); }
GUEST_FUNCTION(dtype_cb_vu0_opaque_end, 0x1f0520)

void dtype_cb_vu0_blended_begin(GuestContext& c) {
  tc_vu0_begin(c, LABEL_BLENDED, 3);
  rstate_set_depth_test(c, ZTEST_GEQUAL);
  rstate_set_depth_write(c, 1);
  tc_alpha_greater(c, mem_load8(ALPHA_REF_2050));
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  rstate_set_texture_enable(c, 1);
  rstate_emit(c);
}
GUEST_FUNCTION(dtype_cb_vu0_blended_begin, 0x1f0560)

void dtype_cb_vu0_blended_end(GuestContext& c) { tc_vu0_end(c, LABEL_BLENDED); }
GUEST_FUNCTION(dtype_cb_vu0_blended_end, 0x1f0600)

void dtype_cb_vu0_texstate_begin(GuestContext& c) {
  // Pushes both the render and the texture state but emits neither; the matching end has to pop
  // both stacks.
  tc_vu0_begin(c, LABEL_TEXSTATE, 0);
  texstate_push(c);
}
GUEST_FUNCTION(dtype_cb_vu0_texstate_begin, 0x1f0640)

void dtype_cb_vu0_texstate_end(GuestContext& c) {
  // Written out instead of calling tc_vu0_end because the texture state must also be restored and
  // emitted before the pass ends.
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
  mdraw_pass_end(c);
  vu0prog_release(c, LABEL_TEXSTATE);
}
GUEST_FUNCTION(dtype_cb_vu0_texstate_end, 0x1f0690)

void dtype_cb_model_fwd(GuestContext& c) { mdraw_queue_flush(c); }
GUEST_FUNCTION(dtype_cb_model_fwd, 0x1f06e0)

void dtype_cb_world_effect(GuestContext& c) {
  if (world_get_state(c) != 1) return;
  // Either sub-state is enough; the effect is skipped just when both tests answer 0.
  if (world_sub_state_is0(c) == 0 && world_sub_state_is1(c) == 0) return;
  precip_draw(c, draw_vu1_current_camera(c));
}
GUEST_FUNCTION(dtype_cb_world_effect, 0x1f0d70)

void dtype_cb_effect_pass2(GuestContext& c) {
  fx_render_pass_entry(c, s32(mem_load32(DTYPE_PASS)), 2);
}
GUEST_FUNCTION(dtype_cb_effect_pass2, 0x1f0dd0)

void dtype_cb_effect_pass10(GuestContext& c) {
  // Part 1 is rendered before part 0, and the pass word is loaded again for the second call.
  fx_render_pass_entry(c, s32(mem_load32(DTYPE_PASS)), 1);
  fx_render_pass_entry(c, s32(mem_load32(DTYPE_PASS)), 0);
}
GUEST_FUNCTION(dtype_cb_effect_pass10, 0x1f0de0)

void dtype_cb_pass_begin_fwd(GuestContext& c) { rpass_type_begin(c); }
GUEST_FUNCTION(dtype_cb_pass_begin_fwd, 0x1f0e10)

void dtype_cb_pass_end_fwd(GuestContext& c) { rpass_type_end(c); }
GUEST_FUNCTION(dtype_cb_pass_end_fwd, 0x1f0e20)

void dtype_cb_sorted_begin(GuestContext& c) {
  const u32 p = mem_load32(DTYPE_PASS);
  // The push comes before the early return so that the end callback's pop stays balanced even for
  // a pass without records.
  rstate_push(c);
  if (rlist_pass_has_records(c, p) == 0) return;
  rstate_load_defaults(c);
  rstate_set_depth_test(c, ZTEST_GEQUAL);
  rstate_set_depth_write(c, 1);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_blend_enable(c, 1);
  // Mixes source and destination by source alpha: 100 with alpha 64 over 200 gives (100 - 200) *
  // 64 / 128 + 200 = 150.
  rstate_set_blend(c, 0, 1, 0, 1, 0);
  rstate_set_texture_enable(c, 1);
  rstate_emit(c);
  // On the GS, function 0 with TCC 1 multiplies texture and vertex colour, alpha included, so the
  // texture's alpha takes part in the blend.
  texstate_set_tfx(c, 0);
  texstate_set_tcc(c, 1);
  texstate_set_filter(c, 1, 1);
  texstate_emit(c);
  rlist_draw_sorted(c, p);
}
GUEST_FUNCTION(dtype_cb_sorted_begin, 0x1f0e30)

}  // namespace guest
