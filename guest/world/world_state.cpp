// The world-state block: the module's start-up, loading a world (read, check, fix-up, driver,
// visibility table, lights, the per-item tables and the portal surfaces), its reset and unload,
// and the light direction and height of the loaded world.
#include <cstring>

#include "guest/draw_methods/draw_items.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/libc.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "guest/world/world_private.h"
#include "runtime/host/diag.h"
#include "guest/world/world_view.h"

namespace guest {

using namespace world;

namespace {

// What a world's load made on the heap and what walks it each frame (the streaming driver, the
// material index, the portal ramps) is forgotten with the level: the heap takes it back, and a
// level without a world walks none of it.
void forget_world_tables(GuestContext& c) {
  wstream_forget(c);
  dtype_index_clear(c);
  // A count of 0 leaves no ramps to walk; world_register_portal_surfaces makes the same call with
  // the count of the world being loaded.
  world_ramp_init(c, 0);
}

}  // namespace

namespace world {

// log_printf takes the format as a guest address, so the host string is first copied, with its end
// byte, into a guest stack frame. The frame size is rounded up to 16: "world: read\n" has 12
// characters, so n is 13 and the frame takes 16 bytes. One argument is passed even when the format
// uses none.
void world_log(GuestContext& c, const char* format, u64 argument) {
  const u32 n = u32(std::strlen(format)) + 1;
  GuestFrame frame(c, (n + 15) & ~15u);
  mem_write_block(frame.at(0), format, n);
  log_printf(c, frame.at(0), argument);
}

}  // namespace world

void world_module_init(GuestContext& c, f32 value) {
  pagemap_reset(c);
  forget_world_tables(c);
  wphase_init(c);
  draw_clock_reset(c);
  mdraw_clock_reset(c);
  vu1draw_b_init(c);
  precip_module_init(c);
  vu1draw_i_init(c);
  mem_store32(WORLD_STATE + WS_STATE, 0);
  mem_store32(WORLD_STATE + WS_WORD_3F9C, 0xffffffff);
  // world_load reads this value back and hands it to world_data_setup.
  mem_storef(WORLD_STATE + WS_MODULE_N_VALUE, value);
  mat4_identity(c, WORLD_STATE + WS_MATRIX);
  mem_store8(WORLD_STATE + WS_BYTE_3FAA, 0);
  mem_store32(WORLD_STATE + WS_CALLBACK, 0);
}
GUEST_FUNCTION(world_module_init, 0x2236f0)

void world_reset_transition_time(GuestContext&) { mem_storef(WORLD_DRIVER_TRANSITION_TIME, 0.0f); }
GUEST_FUNCTION(world_reset_transition_time, 0x224270)

void world_reset_state(GuestContext& c) {
  // State 0 stands until world_load has finished and stores 1. The load starts with this reset, so
  // one that fails on its file leaves the state at 0.
  mem_store32(WORLD_STATE + WS_STATE, 0);
  world_reset_transition_time(c);
}
GUEST_FUNCTION(world_reset_state, 0x223a50)

void world_get_light_dir(GuestContext&, u32 out) {
  const u32 d = world_data();
  // The three components are copied as raw words, and the fourth is then set to 0, so `out` needs
  // room for 16 bytes, not 12.
  for (u32 k = 0; k < 12; k += 4) mem_store32(out + k, mem_load32(d + WD_LIGHT_DIR + k));
  mem_storef(out + 12, 0.0f);
}
GUEST_FUNCTION(world_get_light_dir, 0x224940)

u32 world_get_light_height(GuestContext&, u32 out) {
  const u32 env = mem_load32(world_data() + WD_ENV);
  // Without an environment record `out` is left untouched, and the 0 returned tells the caller to
  // supply its own height.
  if (env == 0) return 0;
  mem_store32(out, mem_load32(env + WE_LIGHT_HEIGHT));
  return 1;
}
GUEST_FUNCTION(world_get_light_height, 0x224980)

s32 world_mark_portal_items(GuestContext& c) {
  // Both words are cleared first, so that the early return below cannot leave the table address of
  // an earlier world behind.
  mem_store8(WORLD_STATE + WS_HAS_PORTALS, 0);
  mem_store32(WORLD_STATE + WS_PORTAL_BYTES, 0);
  const u32 d = world_data();
  s32 n = 0;
  for (s32 s = 0; s < s32(mem_load32(d + WD_PORTAL_COUNT)); ++s) {
    if (mem_load16(surface_record(d, s) + WP_FLAGS) & WP_FLAG_LINKED) {
      mem_store8(WORLD_STATE + WS_HAS_PORTALS, 1);
      ++n;
    }
    guest_back_edge(c, 0x223790);
  }
  if (mem_load8(WORLD_STATE + WS_HAS_PORTALS) == 0) return n;
  const s32 items = s32(mem_load32(d + WD_ITEM_COUNT));
  const u32 bytes = heap_alloc(c, u32(items));
  mem_store32(WORLD_STATE + WS_PORTAL_BYTES, bytes);
  // If the heap has no room the table address stays 0 and no byte is written, but the count is
  // still returned, so the ramps are registered all the same.
  for (s32 i = 0; i < items && bytes != 0; ++i) {
    mem_store8(bytes + u32(i), 0);
    const u32 item = world_item_record(c, i);
    const u32 refs = mem_load32(item + WI_PORTAL_LIST);
    for (s32 k = 0; k < s32(mem_load32(item + WI_PORTAL_COUNT)); ++k) {
      const u32 s = surface_record(d, s32(mem_load32(refs + 4 * u32(k))));
      if (mem_load16(s + WP_FLAGS) & WP_FLAG_LINKED) mem_store8(bytes + u32(i), 1);
      guest_back_edge(c, 0x223790);
    }
    guest_back_edge(c, 0x223790);
  }
  return n;
}
GUEST_FUNCTION(world_mark_portal_items, 0x223790)

void world_register_portal_surfaces(GuestContext& c, s32 count) {
  // This runs before the test for 0, so a world without linked surfaces also resets the ramps.
  world_ramp_init(c, count);
  if (count == 0) return;
  const u32 d = world_data();
  for (s32 s = 0; s < s32(mem_load32(d + WD_PORTAL_COUNT)); ++s) {
    const u32 surface = surface_record(d, s);
    // The flag test has to match the one in world_mark_portal_items, because the ramps were set up
    // for exactly the number counted there.
    if (mem_load16(surface + WP_FLAGS) & WP_FLAG_LINKED)
      world_ramp_add(c, mem_load32(surface + WP_NUMBER), mem_loadf(surface + WP_RAMP_VALUE),
                     mem_loadf(surface + WP_RAMP_SPEED));
    guest_back_edge(c, 0x223940);
  }
}
GUEST_FUNCTION(world_register_portal_surfaces, 0x223940)

u32 world_load(GuestContext& c, u32 name) {
  world_reset_state(c);
  world_log(c, "world: loading %s\n", name);
  // The read checks the image before anything follows its offsets (world_image_ok).
  if (world_file_load(c, WORLD_STATE, name) == 0) return 0;
  const u32 d = world_data();
  world_log(c, "world: read\n", 0);
  world_log(c, "world: relocating\n", 0);
  world_data_setup(c, d, mem_loadf(WORLD_STATE + WS_MODULE_N_VALUE));
  wstream_init(c, mem_load32(d + WD_RESIDENT_SIZE), mem_load32(d + WD_CHUNK_SIZE),
               mem_load32(d + WD_CHUNK_COUNT));
  world_item_entries_alloc(c, WORLD_STATE + WS_VISIT_COUNT, d);

  {
    GuestFrame frame(c, LREC_BYTES);
    const u32 light = frame.at(0);
    // Clearing the record makes each field not set below 0.
    memset(c, light, 0, LREC_BYTES);
    world_get_light_dir(c, light + LREC_DIR);
    mem_store32(light + LREC_KIND, 1);
    for (u32 k = 0; k < 12; k += 4)
      mem_store32(light + LREC_COLOUR + k, mem_load32(d + WD_LIGHT_COLOUR + k));
    mem_storef(light + LREC_RANGE, LREC_DIR_RANGE);
    lightset_set_a(c, light);
    // Cleared again so that the direction and range of the first light do not carry over; the
    // second one has only a kind and a colour.
    memset(c, light, 0, LREC_BYTES);
    mem_store32(light + LREC_KIND, 2);
    for (u32 k = 0; k < 12; k += 4)
      mem_store32(light + LREC_COLOUR + k, mem_load32(d + WD_LIGHT2_COLOUR + k));
    lightset_set_b(c, light);
  }

  const s32 items = s32(mem_load32(d + WD_ITEM_COUNT));
  // A world without surfaces has no portals to decide what is drawn, so each item gets a draw flag
  // of 1. Otherwise the table address is set to 0.
  if (mem_load32(d + WD_PORTAL_COUNT) == 0) {
    mem_store8(WORLD_STATE + WS_NO_SURFACES, 1);
    const u32 all = heap_alloc(c, u32(items));
    mem_store32(WORLD_STATE + WS_ALL_ITEMS, all);
    // Without its item flags a world of no surfaces draws none of its items.
    if (all == 0 && items > 0) {
      static host::DiagLimit limit(4);
      if (limit.take())
        host::diag("[world] no room in the heap for the draw flags of %d items: none is drawn\n",
                   items);
    }
    for (s32 i = 0; i < items && all != 0; ++i) {
      mem_store8(all + u32(i), 1);
      guest_back_edge(c, 0x223ab0);
    }
  } else {
    mem_store8(WORLD_STATE + WS_NO_SURFACES, 0);
    mem_store32(WORLD_STATE + WS_ALL_ITEMS, 0);
  }

  // The light point is the light direction times a fixed distance, with its third component then
  // replaced by a height. A direction of (0.6, 0, 0.8) at distance D gives (0.6 D, 0, 0.8 D), and
  // 0.8 D gives way to the height.
  const u32 point = WORLD_STATE + WS_LIGHT_POINT;
  world_get_light_dir(c, point);
  for (u32 k = 0; k < 12; k += 4)
    mem_storef(point + k, fpu_mul(mem_loadf(point + k), WORLD_LIGHT_DISTANCE));
  // On success the height has already been written into the point, so only the failing case needs
  // the default.
  if (world_get_light_height(c, point + 8) == 0) mem_storef(point + 8, WORLD_DEFAULT_LIGHT_HEIGHT);

  world_view_slot_select(c, -1);
  // The inner call must finish first: its count sizes the ramps.
  world_register_portal_surfaces(c, world_mark_portal_items(c));
  world_log(c, "world: %s ready\n", name);
  // Stored only after the tables, lights and ramps are set up, so a state of 1 means that the load
  // has run through them.
  mem_store32(WORLD_STATE + WS_STATE, 1);
  world_log_summary(c, d, name);
  return 1;
}
GUEST_FUNCTION(world_load, 0x223ab0)

void world_unload(GuestContext& c) {
  // The request word belongs to the world state, so the file call has to come before the block is
  // cleared.
  if (mem_load32(WORLD_STATE + WS_FILE_REQUEST) != 0) iopcmd_file_read_sync(c, WORLD_STATE + WS_FILE_REQUEST);
  memset(c, WORLD_STATE, 0, WS_BYTES);
  mem_store32(WORLD_STATE + WS_STATE, 0);
  forget_world_tables(c);
}
GUEST_FUNCTION(world_unload, 0x2239f0)

void world_clear_item_marks(GuestContext& c) {
  for (s32 i = 0; i < world_item_count(c); ++i) {
    world_item_set_mark(c, 0, i);
    guest_back_edge(c, 0x223a60);
  }
}
GUEST_FUNCTION(world_clear_item_marks, 0x223a60)

}  // namespace guest
