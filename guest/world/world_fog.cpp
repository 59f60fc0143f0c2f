// The fog and screen overlay of the item that holds the camera, applied after the world is
// drawn: the fog changes (blending) only when the item names another fog entry, the overlay is
// set every frame.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/world/world_view.h"

namespace guest {

namespace {

u32 camera_item(s32 index) {
  return mem_load32(mem_load32(world_data() + WD_ITEMS) + 4 * u32(index));
}

}  // namespace

void world_fog_update(GuestContext& c, u32, s32 index) {
  const u32 table = mem_load32(world_data() + WD_FOG_TABLE);
  if (table == 0) return;
  const s32 f = s32(mem_load32(camera_item(index) + WI_FOG_INDEX));
  const s32 current = s32(mem_load32(WORLD_STATE + WS_FOG_CURRENT));
  if (f == -1 || f == current) return;
  const f32 time = current == -1 ? 0.0f : WORLD_FOG_BLEND_TIME;
  mem_store32(WORLD_STATE + WS_FOG_CURRENT, u32(f));
  const u32 e = table + FE_BYTES * u32(f);
  const u32 mode = mem_load32(e + FE_MODE);
  fxr_fog_set_mode(c, mode);
  fxr_param_flag_set(c, (mode >> 16) & 1);
  fxr_fog_set_depth_range(c, mem_loadf(e + FE_VALUE_A));
  fxr_fog_set_density(c, mem_loadf(e + FE_VALUE_B));
  fxr_fog_set_ramp_distance(c, mem_loadf(e + FE_VALUE_C));
  const u32 a = mem_load32(e + FE_COLOUR_A), b = mem_load32(e + FE_COLOUR_B);
  fxr_fog_start_transition(c, a & 0xff, (a >> 8) & 0xff, (a >> 16) & 0xff, b & 0xff,
                           (b >> 8) & 0xff, (b >> 16) & 0xff, mem_loadf(e + FE_VALUE_A),
                           mem_loadf(e + FE_VALUE_B), time);
}
GUEST_FUNCTION(world_fog_update, 0x2284d0)

void world_overlay_update(GuestContext& c, u32, s32 index) {
  const u32 table = mem_load32(world_data() + WD_OVERLAY_TABLE);
  const s32 o = s32(mem_load32(camera_item(index) + WI_OVERLAY_INDEX));
  if (table == 0 || o == -1) return fxr_overlay_color_set(c, 0, 0, 0, 0);
  const u32 w = mem_load32(table + OVERLAY_BYTES * u32(o) + OVERLAY_COLOUR);
  fxr_overlay_color_set(c, 1, w & 0xff, (w >> 8) & 0xff, (w >> 16) & 0xff);
}
GUEST_FUNCTION(world_overlay_update, 0x2285f0)

}  // namespace guest
