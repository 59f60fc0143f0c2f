// Begin and end callbacks of several draw types: each begin pushes the render state, loads the
// defaults, sets the few GS options of its look and emits it; the pass-texture type also binds
// the render-pass module's Surface as its texture until its end callback releases it.
#include "guest/draw_methods/draw_items.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace draw_state_detail {

void ds_begin(GuestContext& c) {
  rstate_push(c);
  rstate_load_defaults(c);
}
// Depth test GEQUAL with writes, no destination alpha test.
void ds_depth(GuestContext& c) {
  rstate_set_depth_test(c, 2);
  rstate_set_depth_write(c, 1);
  rstate_set_dest_alpha_test(c, 0);
}
void ds_alpha_test_greater(GuestContext& c, u32 ref) {
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, ref);
}
void ds_wrap(GuestContext& c, u32 mode) {
  rstate_set_wrap_s(c, mode);
  rstate_set_wrap_t(c, mode);
}

}  // namespace draw_state_detail

void draw_state_begin_alpha(GuestContext& c) {
  using namespace draw_state_detail;
  ds_begin(c);
  ds_depth(c);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 0, 1, 0);
  ds_wrap(c, 0);
  ds_alpha_test_greater(c, 0);
  rstate_emit(c);
}
GUEST_FUNCTION(draw_state_begin_alpha, 0x230990)

void draw_state_begin_additive_ref(GuestContext& c) {
  using namespace draw_state_detail;
  ds_begin(c);
  ds_depth(c);
  ds_alpha_test_greater(c, mem_load8(DRAW_ADDITIVE_AREF));
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  rstate_set_texture_enable(c, 1);
  ds_wrap(c, 0);
  rstate_emit(c);
}
GUEST_FUNCTION(draw_state_begin_additive_ref, 0x230a30)

void draw_state_begin_additive(GuestContext& c) {
  draw_state_detail::ds_begin(c);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 2, 1, 128);
  rstate_set_texture_enable(c, 0);
  rstate_emit(c);
}
GUEST_FUNCTION(draw_state_begin_additive, 0x230ad0)

void draw_state_begin_pass_texture(GuestContext& c) {
  draw_state_detail::ds_begin(c);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 2, 1, 48);
  draw_state_detail::ds_wrap(c, 1);
  rstate_emit(c);
  // Without its image the falloff Surface is neither uploaded nor bound: the batches keep the
  // texture state they have.
  if (!rpass_spot_ready()) return;
  const u32 surface = light_falloff_texture(c);
  render_tex_acquire(c, surface, 0, 1, 1, 0);
  texstate_set_tfx(c, 0);
  render_tex_bind(c, surface, 0, 0);
}
GUEST_FUNCTION(draw_state_begin_pass_texture, 0x230b30)

void draw_state_end_pass_texture(GuestContext& c) {
  if (rpass_spot_ready()) render_tex_release_a(c, light_falloff_texture(c));
  rstate_pop(c);
}
GUEST_FUNCTION(draw_state_end_pass_texture, 0x230bd0)

}  // namespace guest
