// The fog and screen overlay of the item that holds the camera, applied after the world is
// drawn: the fog changes (blending) only when the item names another fog entry, the overlay is
// set every frame.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/world/world.h"
#include "guest/world/world_view.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

// The entry of its table that the camera's item names at `field`, -1 for none: the index is
// none for an item index that names no item (a world of no items has none), for -1, and for any
// other index below 0 (one line per item). The world check holds each table to every entry at 0
// or above that an item names.
s32 named_entry(GuestContext& c, s32 index, u32 field, const char* what, host::DiagOnce& once) {
  const u32 item = world_item_record(c, index);
  if (item == 0) return -1;
  const s32 e = s32(mem_load32(item + field));
  if (e < -1 && once.take(u32(index)))
    host::diag("[world] item %d names %s entry %d: it has none\n", index, what, e);
  return e < 0 ? -1 : e;
}

}  // namespace

void world_fog_update(GuestContext& c, u32, s32 index) {
  static host::DiagOnce once(8);
  const u32 table = mem_load32(world_data() + WD_FOG_TABLE);
  if (table == 0) return;
  const s32 f = named_entry(c, index, WI_FOG_INDEX, "fog", once);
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
  static host::DiagOnce once(8);
  const u32 table = mem_load32(world_data() + WD_OVERLAY_TABLE);
  const s32 o = table == 0 ? -1 : named_entry(c, index, WI_OVERLAY_INDEX, "overlay", once);
  if (o == -1) return fxr_overlay_color_set(c, 0, 0, 0, 0);
  const u32 w = mem_load32(table + OVERLAY_BYTES * u32(o) + OVERLAY_COLOUR);
  fxr_overlay_color_set(c, 1, w & 0xff, (w >> 8) & 0xff, (w >> 16) & 0xff);
}
GUEST_FUNCTION(world_overlay_update, 0x2285f0)

}  // namespace guest
