// Engine hook routines: short bundles of start-up and per-frame calls that the game reaches only
// through function pointers in its data.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/effects/effects.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"

namespace guest {

// Groups calls into other modules behind single entry points, each group running in a fixed order.
// The pass reset ends with the pool reset, which itself goes through the guarded pool set-up, so
// the pool can be reset whichever of these hooks runs first. The only state used directly here is
// a few guest memory words, among them the byte that guards the set-up.
void hook_render_startup(GuestContext& c) {
  fxr_fog_reset(c);
  dtype_registry_init(c);
  dtype_register_all(c);
  draw_vu1_blocks_init(c);
  mdraw_params_init(c);
  vu1draw_j_init(c);
}
GUEST_FUNCTION(hook_render_startup, 0x2743c0)

void hook_pool_ready(GuestContext& c) {
  if (mem_load8(HOOK_POOL_READY) != 0) return;
  objhelper_pool_init(c, HOOK_POOL);
  // Stored after the init call; while it stays non-zero, later calls return before touching the
  // pool again.
  mem_store8(HOOK_POOL_READY, 1);
}
GUEST_FUNCTION(hook_pool_ready, 0x2744f0)

void hook_pool_reset(GuestContext& c) {
  // On the first call the pool is initialised and then reset; afterwards only the reset happens.
  hook_pool_ready(c);
  objhelper_pool_reset(c, HOOK_POOL);
}
GUEST_FUNCTION(hook_pool_reset, 0x274460)

void hook_pass_reset(GuestContext& c) {
  mem_store32(HOOK_PASS_LEVEL, 64);
  mem_store8(HOOK_PASS_RECOMPUTE, 0);
  rpass_init(c);
  hook_pool_reset(c);
}
GUEST_FUNCTION(hook_pass_reset, 0x274410)

void hook_fx_slots_clear(GuestContext& c) { fx_collider_free_all(c); }
GUEST_FUNCTION(hook_fx_slots_clear, 0x2744a0)

void hook_sound_frame_end(GuestContext& c) {
  sound_update(c);
  iopcmd_file_cmd12(c);
  iopcmd_flush(c);
}
GUEST_FUNCTION(hook_sound_frame_end, 0x2744c0)

}  // namespace guest
