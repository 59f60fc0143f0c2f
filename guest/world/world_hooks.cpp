// The world's per-frame and per-view hooks: the frame step of the driver and the world-related
// modules, item selection, the view preparation and the draws of the visible items' render
// passes and layer entries, the driver's tests and the world callback.
#include "guest/draw_methods/draw_items.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_private.h"
#include "guest/world/world_view.h"

namespace guest {

using namespace world;

namespace {

// The keys one draw hook has handled. A view shows at most one key per world item.
struct KeyList {
  s32 keys[WORLD_ITEM_LIMIT];
  u32 n = 0;
  bool has(s32 key) const {
    for (u32 i = 0; i < n; ++i)
      if (keys[i] == key) return true;
    return false;
  }
  void add(s32 key) {
    if (n < WORLD_ITEM_LIMIT) keys[n++] = key;
  }
};

// The camera an item is drawn with: the view's own, or the secondary camera that sees it (0
// when that camera is not in use); the camera selection follows.
u32 item_camera(GuestContext& c, u32 entry, u32 camera) {
  if (mem_load8(entry + VIS_CAMERA_FLAG) == 0) {
    world_view_slot_select(c, -1);
    return camera;
  }
  const s32 index = s32(mem_load32(entry + VIS_CAMERA_INDEX));
  world_view_slot_select(c, index);
  return world_view_slot_camera(c, index);
}

u32 vis_entry(s32 item) { return mem_load32(WORLD_STATE + WS_VISIT_ENTRIES) + VIS_BYTES * u32(item); }

}  // namespace

void world_frame_update(GuestContext& c, f32 step) {
  wstream_update(c, step);
  wphase_update(c, step);
  draw_clock_step(c, step);
  mdraw_frame_step(c, step);
  vu1draw_a_update(c, step);
  drift_update(c, step);
  dtype_index_animate(c, step);
  world_ramp_update(c, step);
  env_sway_update_all(c);
  world_view_slot_select(c, -1);
  mem_store32(WORLD_STATE + WS_CAMERA_COUNT, 0);
  world_view_slot_select(c, -1);
}
GUEST_FUNCTION(world_frame_update, 0x223cd0)

// An index that names none of the world's items (or no world) selects nothing.
u8 world_select_item(GuestContext& c, s32 item) {
  const u32 record = world_item_record(c, item);
  if (record == 0) return 0;
  return u8(wstream_select(c, item, mem_load32(record + WI_WANTED), 0u));
}
GUEST_FUNCTION(world_select_item, 0x223d50)

void world_item_log_and_select(GuestContext& c, s32 item) {
  const u32 record = world_item_record(c, item);
  if (record == 0) return;
  world_log(c, "world: selecting item %s\n", record + WI_NAME);
  wstream_select(c, item, mem_load32(record + WI_WANTED), 1u);
}
GUEST_FUNCTION(world_item_log_and_select, 0x224e80)

void world_view_prepare(GuestContext& c, s32 item, u32 camera, s32) {  // the view pass has no mode
  mem_store32(WORLD_VIEW_COUNTER, mem_load32(WORLD_VIEW_COUNTER) + 1);
  world_visit_reset(c, WORLD_STATE + WS_VISIT_COUNT);
  if (world_loaded()) world_draw_view(c, world_data(), item, camera);
  vu1draw_a_draw(c, camera);
  if (!world_loaded()) return;
  world_fog_update(c, world_data(), item);
  world_overlay_update(c, world_data(), item);
}
GUEST_FUNCTION(world_view_prepare, 0x223d90)

void world_forget_view_count() { mem_store32(WORLD_VIEW_COUNTER, 0); }

// Each distinct pass key is drawn once per list: list 0 for items seen through a secondary
// camera, list 1 for items seen with the view's camera. A world without a pass table has no
// pass to draw (its keys are still listed); a level without a world none at all.
void world_draw_item_passes(GuestContext& c, u32 camera) {
  if (!world_loaded()) return;
  const u32 table = mem_load32(world_data() + WD_PASS_RECORD);
  KeyList lists[2];
  for (s32 i = 0; i < s32(mem_load32(WORLD_STATE + WS_VISIT_COUNT)); ++i) {
    const u32 e = vis_entry(i);
    if (mem_load8(e + VIS_VISIBLE) != 0) {
      KeyList& list = lists[mem_load8(e + VIS_CAMERA_FLAG) != 0 ? 0 : 1];
      const s32 key = s32(mem_load32(world_item_record(c, i) + WI_PASS_KEY));
      if (!list.has(key)) {
        const u32 cam = item_camera(c, e, camera);
        if (cam != 0) {
          dtype_set_current(c, cam, 0);
          if (table != 0) rpass_backdrop_submit(c, mem_load32(table + 4 * u32(key)), cam);
        }
        list.add(key);
      }
    }
    guest_back_edge(c, 0x223e20);
  }
  if (lists[1].n == 0 && mem_load32(world_data() + WD_PASS_VALUE) != 0 && table != 0)
    rpass_backdrop_submit(c, mem_load32(table + 4 * mem_load32(WORLD_PASS_STATE)), camera);
}
GUEST_FUNCTION(world_draw_item_passes, 0x223e20)

void world_draw_item_layers(GuestContext& c, u32 camera) {
  if (!world_loaded() || mem_load32(world_data() + WD_MODULE_N) == 0) return;
  KeyList list;
  for (s32 i = 0; i < s32(mem_load32(WORLD_STATE + WS_VISIT_COUNT)); ++i) {
    const u32 e = vis_entry(i);
    if (mem_load8(e + VIS_VISIBLE) != 0) {
      const s32 key = s32(mem_load32(world_item_record(c, i) + WI_LAYER_KEY));
      if (key != -1 && !list.has(key)) {
        const u32 cam = item_camera(c, e, camera);
        if (cam != 0) {
          dtype_set_current(c, cam, 0);
          vu1draw_n_dome_queue(c, key);
        }
        list.add(key);
      }
    }
    guest_back_edge(c, 0x224030);
  }
  if (list.n == 0) {
    dtype_set_current(c, camera, 0);
    vu1draw_n_dome_queue(c, 0);
  }
}
GUEST_FUNCTION(world_draw_item_layers, 0x224030)

u32 world_driver_settled(GuestContext& c) { return wstream_is_settled(c); }
GUEST_FUNCTION(world_driver_settled, 0x224240)

u32 world_driver_any_state3(GuestContext& c) {
  return wstream_any_item_present(c);
}
GUEST_FUNCTION(world_driver_any_state3, 0x224e60)

void world_set_callback(GuestContext&, u32 fn) { mem_store32(WORLD_STATE + WS_CALLBACK, fn); }
GUEST_FUNCTION(world_set_callback, 0x224200)

void world_run_callback(GuestContext& c, u32 arg) {
  const u32 fn = mem_load32(WORLD_STATE + WS_CALLBACK);
  if (fn != 0) ps2_invoke<void>(c, fn, arg);
}
GUEST_FUNCTION(world_run_callback, 0x224210)

}  // namespace guest
